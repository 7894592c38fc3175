#pragma once

#include "core/Money.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "积分操作": books one points operation of a kind (赠送积分, 积分冲减, …)
// on a card.
class TfrmCentOperate : public QDialog
{
    Q_OBJECT
public:
    TfrmCentOperate(int kind, int cardId, const QString& cardNo, const QString& memberName,
                    const QString& cardTypeName, Money currentPoints, QWidget* parent = nullptr);

    // Shows the dialog modally; true when the operation was booked.
    static bool Execute(int kind, int cardId, const QString& cardNo, const QString& memberName,
                        const QString& cardTypeName, Money currentPoints);

    // "确定": an amount not above 0 does nothing; else asks, books and
    // closes with OK. A refused booking is shown and the dialog stays open.
    void Confirm();

    QLineEdit* C_CardNO = nullptr;
    QLabel* lblCent = nullptr;
    QLineEdit* C_Cent = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    int m_kind;
    QString m_kindName;
    int m_cardId;
    QString m_cardNo;
    QString m_memberName;
    QString m_cardTypeName;
    Money m_current;
};
