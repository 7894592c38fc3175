/*
 * Connects a payment model's callbacks to one card payment object by storing a small lambda in
 * each event. A call the model makes goes straight to that object with its arguments unchanged and
 * the answer comes back the same way, so no state is kept here. Wiring the model again replaces
 * the earlier handlers.
 */
#include "sales/SaleCardPaymentEvents.h"

#include "cards/SaleCardPayments.h"
#include "sales/BillMultiPayModel.h"

// The lambdas hold a reference to o, not a copy, so o must live at least as long as m can still
// raise one of these events.
void WireSaleCardPayments(TBillMultiPayModel& m, TSaleCardPayments& o)
{
    m.OnGetCardSummary = [&o](int id) { return o.GetPaymentCardSummary(id); };
    m.OnFindCardByNumber = [&o](const QString& no) { return o.FindActiveCardIDByNumber(no); };
    m.OnCheckCardPassword = [&o](int id, const QString& pw) { return o.CheckSwipedCardPassword(id, pw); };
    m.OnGetCardTimeItems = [&o](int id) { return o.GetCardTimeItems(id); };
    m.OnPayStoredValue = [&o](bool c, int id, Money* real, Money pay) {
        return o.PayFromStoredValue(c, id, real, pay);
    };
    m.OnPayTimeCard = [&o](bool c, int id, Money* real, int times) {
        return o.PayFromTimeCard(c, id, real, times);
    };
    m.OnPayPoints = [&o](bool c, int id, Money points) { return o.PayWithPoints(c, id, points); };
    m.OnPayTimeItems = [&o](bool c, int id, QStringList& lines, const QString& code) {
        return o.PayWithTimeItems(c, id, lines, code);
    };
    m.OnGetMemberCreditInfo = [&o](int id, QString& text) { o.GetMemberCreditInfo(id, text); };
    m.OnPayMemberCredit = [&o](bool c, int id, Money* real, Money pay) {
        return o.ChargeMemberCredit(c, id, real, pay);
    };
    m.OnAwardPoints = [&o](bool c, int mode, Money* points, Money real, Money pay, int id) {
        return o.AwardPaymentPoints(c, mode, points, real, pay, id);
    };
    m.OnCancelPayment = [&o](int mode, int detail, int times, Money money) {
        o.CancelPaymentBooking(mode, detail, times, money);
    };
    m.OnCancelAwardedPoints = [&o](int detail, Money points) { o.CancelAwardedPoints(detail, points); };
}
