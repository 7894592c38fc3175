#pragma once

#include "core/Money.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

// "礼品信息": creates or edits one gift (name, points price, stock).
class TfrmGiftInfo : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmGiftInfo(int giftId, QWidget* parent = nullptr);

    // Shows the dialog modally for the gift (0 creates one); the saved
    // gift's id, else 0.
    static int EditGift(int giftId);

    // "保存": stores the typed gift and closes with OK; a refusal is shown
    // and the dialog stays open. Answers whether it was stored.
    bool Save();
    int SavedID() const { return m_savedId; }

    QLineEdit* C_Name = nullptr;
    QLineEdit* C_CentPrice = nullptr;
    QLineEdit* C_TotalAmount = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_giftId = 0;
    int m_savedId = 0;
    // The stock as loaded and as shown: a save stores the change typed.
    Money m_loadedAmount;
    QString m_shownAmount;
};
