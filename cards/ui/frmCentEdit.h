#pragma once

#include "core/Money.h"

#include <QDialog>

class QDoubleSpinBox;
class QLineEdit;
class QPushButton;

// "修改积分": sets a card's points to a new value, booked as a points
// correction of the difference.
class TfrmCentEdit : public QDialog
{
    Q_OBJECT
public:
    TfrmCentEdit(int cardId, const QString& cardNo, const QString& memberName, const QString& cardTypeName,
                 Money currentPoints, QWidget* parent = nullptr);

    // Shows the dialog modally; true (with the new points) when a change was
    // booked.
    static bool EditPoints(int cardId, const QString& cardNo, const QString& memberName,
                           const QString& cardTypeName, Money currentPoints, Money& newPoints);

    // "确定": an unchanged value does nothing; else asks, books and closes
    // with OK. A refused booking is shown and the dialog stays open.
    void Confirm();
    Money NewPoints() const;

    QLineEdit* C_JF = nullptr;
    QDoubleSpinBox* C_JFNew = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    int m_cardId;
    QString m_cardNo;
    QString m_memberName;
    QString m_cardTypeName;
    Money m_current;
};
