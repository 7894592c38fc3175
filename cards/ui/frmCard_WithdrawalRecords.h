#pragma once

#include "cards/ui/CardBillHistoryWindow.h"

// "取款账单": the withdrawal records of a card number, with the reprint of
// the receipt.
class TfrmCard_WithdrawalRecords : public TCardBillHistoryWindow
{
    Q_OBJECT
public:
    static void ShowWithdrawalRecords(const QString& cardNo, QWidget* parent = nullptr);
    explicit TfrmCard_WithdrawalRecords(const QString& cardNo, QWidget* parent = nullptr);

protected:
    void loadBills(int cardId) override;
    int printMode() const override;
};
