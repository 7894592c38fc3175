#pragma once

#include "cards/ui/CardBillHistoryWindow.h"

// "会员卡充值账单": the top-up bills of a card number, with the reprint of
// the receipt and the resend of the top-up SMS.
class TfrmSaveMoneyBill : public TCardBillHistoryWindow
{
    Q_OBJECT
public:
    static void ShowTopUpBills(const QString& cardNo, QWidget* parent = nullptr);
    explicit TfrmSaveMoneyBill(const QString& cardNo, QWidget* parent = nullptr);

    void btnSendSMSClick();
    QPushButton* btnSendSMS = nullptr;

protected:
    void loadBills(int cardId) override;
    int printMode() const override;
};
