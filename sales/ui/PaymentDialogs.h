#pragma once

#include "sales/BillMultiPayModel.h"

#include <QList>
#include <QSqlDatabase>
#include <functional>

class QWidget;

// The dialogs of other windows that the payment screens open: the card
// swipe check, the counted settlement of time items and the credit-member
// chooser. Whoever owns those dialogs installs them here once (the window
// registration); a screen whose dialog is not installed does nothing on
// that button.
struct TPaymentDialogs
{
    // The swipe check: kind 1 a money card, 2 any card; the payment's card
    // events serve the lookup, the password and the summary. The card id, 0
    // when cancelled.
    std::function<int(int kind, const TBillMultiPayModel& events, QWidget* parent)> SwipeCard;
    // The counted settlement of a line with the bound package card: the
    // payable entries come back marked (the ones to pay with bitShouldPay
    // and bitCurrCardCanPay); true when confirmed.
    std::function<bool(int packageCardId, TPayLine& line, QList<TTimePayableEntry>& entries,
                       const TBillMultiPayModel& events, QWidget* parent)>
        SettleTimeItems;
    // The credit-member chooser on the connection: the member id, 0 when
    // cancelled.
    std::function<int(const QSqlDatabase& db, QWidget* parent)> ChooseCreditMember;
};

TPaymentDialogs& PaymentDialogs();
