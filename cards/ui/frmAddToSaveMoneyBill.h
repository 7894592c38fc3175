#pragma once

#include "core/Money.h"

#include <QDialog>

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class QStandardItemModel;

// "追加存款单": writes a top-up bill, with its pay line, for money that
// already reached the card but left no bill; nothing is booked on the card.
class TfrmAddToSaveMoneyBill : public QDialog
{
    Q_OBJECT
public:
    // True when a bill was written. Without a card: "没有会员卡信息", not
    // opened.
    static bool AppendTopUpBill(const QStandardItemModel* card, int payMode, Money paid, Money credited,
                                QWidget* parent = nullptr);

    TfrmAddToSaveMoneyBill(const QStandardItemModel* card, int payMode, Money paid, Money credited,
                           QWidget* parent = nullptr);

    void btnOKClick();

    QDateTimeEdit* C_BillTime = nullptr;
    QLineEdit* C_FUNDMoney = nullptr;
    QLineEdit* C_AccountMoney = nullptr;
    QComboBox* C_PayMode = nullptr;
    QLineEdit* C_FundSurplus = nullptr;
    QLineEdit* C_AccountSurplus = nullptr;
    QLineEdit* C_TimeSurplus = nullptr;
    QLineEdit* C_DetailID = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const QStandardItemModel* m_card;
    bool m_timeSet = false;
};
