/*
 * Books a sale bill's payments on the customer's card or credit account and cancels them again.
 * SetCard comes first: the sale type, points ratio and card id it leaves behind steer the later
 * calls. Money of a package card is handled by dm_AccountMgr, while other cards go through two
 * replaceable hooks that lead to DM_Member by default. With checkOnly set, a payment is tried
 * without the card checks and demands of a real booking. The detail id that a booking returns is
 * what the cancel methods need to undo it.
 */
#include "cards/SaleCardPayments.h"

#include "cards/AccountRecords.h"
#include "cards/dm_AccountMgr.h"
#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/SharedCodes.h"
#include "core/dm_DAO.h"
#include "members/DM_Member.h"

#include <QSqlQueryModel>
#include <QSqlRecord>

namespace {

constexpr int kPackage = toInt(CardSaleType::Package);

// An empty hook raises here, so a payment cannot pass as settled without having been booked.
[[noreturn]] void notWired(const char* what)
{
    RaiseError(QStringLiteral("%1 is not wired").arg(QLatin1String(what)));
}

} // namespace

TSaleCardPayments::TSaleCardPayments()
{
    ChargeCardForSale = [](bool checkOnly, int card, Money amount, int times, const QString& code,
                           Money* charged) {
        // A check run is answered without calling DM_Member: the amount asked for counts as
        // charged and the detail id is 0. For a payment by times that amount is zero, which
        // PayFromTimeCard allows for.
        if (checkOnly) {
            if (charged)
                *charged = amount;
            return 0;
        }
        return DM_Member->ChargeCardForSale(card, amount, times, code, charged);
    };
    ReverseCardCharge = [](int payMode, int card, int times, const QString& code, int detailId) {
        DM_Member->ReverseCardCharge(payMode, card, times, code, detailId);
    };
}

// An empty map stands for no card: an id of 0 or less, no member module, or no such row. The
// values are copied out by field name, so they do not depend on the member module's next read.
QVariantMap TSaleCardPayments::ReadCard(int card)
{
    QVariantMap row;
    if (!DM_Member || card <= 0)
        return row;
    DM_Member->OpenCardById(card);
    const TRecordRows* q = DM_Member->MemberCardByID();
    if (q->rowCount() == 0)
        return row;
    const QSqlRecord r = q->record(0);
    for (int c = 0; c < r.count(); ++c)
        row.insert(r.fieldName(c), r.value(c));
    return row;
}

void TSaleCardPayments::SetCard(int card)
{
    takeCard(card, ReadCard(card));
}

// For a caller that has already read the row. Without an intID the id becomes 0 and the bill has
// no card.
void TSaleCardPayments::SetCard(const QVariantMap& card)
{
    takeCard(card.value(QStringLiteral("intID")).toInt(), card);
}

// All the card fields are overwritten even when the row is empty, since missing values read as 0.
// Nothing of the card before is left to steer a payment.
void TSaleCardPayments::takeCard(int card, const QVariantMap& r)
{
    cardId = card;
    m_card = card > 0 ? r : QVariantMap();
    cardSaleType = r.value(QStringLiteral("intSaleType")).toInt();
    pointsRatio = r.value(QStringLiteral("decJFRate")).toDouble();
    minimumBalance = Money::fromVariant(r.value(QStringLiteral("decAccountMinimumMoney")));
    shownBalance = Money::fromVariant(r.value(QStringLiteral("Balance")));
    if (!dm_AccountMgr)
        return;
    // A package card has its time items loaded for GetCardTimeItems. For another card the cache is
    // cleared, so that the items of the card before do not stay on offer.
    if (cardSaleType == kPackage)
        dm_AccountMgr->LoadTimeCardPayItems(card);
    else
        dm_AccountMgr->ClearCardCache();
}

// The source is chosen by the sale type of the card last given to SetCard, not by looking up the
// card passed in. The text stays empty when the card cannot be read.
QString TSaleCardPayments::GetPaymentCardSummary(int card)
{
    QString text;
    if (cardSaleType == kPackage) {
        dm_AccountMgr->GetCardAccountSummary(card, text);
        return text;
    }
    // The card on the bill was read when it was put there.
    const QVariantMap r = card == cardId && !m_card.isEmpty() ? m_card : ReadCard(card);
    if (r.isEmpty())
        return text;
    // Package cards have left above, so the summary only tells money cards from the rest, and the
    // two flags below are always opposites.
    const bool moneyCard = r.value(QStringLiteral("intSaleType")).toInt() == toInt(CardSaleType::Money);
    TArgRecord s;
    s.SetInt(QStringLiteral("nCardID"), card);
    s.SetValue(QStringLiteral("sMemberName"), r.value(QStringLiteral("vhrMemberName")).toString());
    s.SetValue(QStringLiteral("sCardTypeName"), r.value(QStringLiteral("vhrCardTypeName")).toString());
    s.SetValue(QStringLiteral("sCardNo"), r.value(QStringLiteral("vhrCardNO")).toString());
    s.SetValue(QStringLiteral("bIsMoneyCard"), moneyCard ? QStringLiteral("True") : QStringLiteral("False"));
    s.SetValue(QStringLiteral("bTimeCard"), moneyCard ? QStringLiteral("False") : QStringLiteral("True"));
    const Money balance = Money::fromVariant(r.value(QStringLiteral("Balance")));
    // The plain and the valid figure get the same amount, here and for times and credit: nothing
    // is held back from what the card shows.
    s.SetMoney(QStringLiteral("fSurplusMoney"), balance);
    s.SetMoney(QStringLiteral("fValidSurplusMoney"), balance);
    const int times = r.value(QStringLiteral("intTime")).toInt();
    s.SetInt(QStringLiteral("nSurplusTime"), times);
    s.SetInt(QStringLiteral("nVaildSurplusTime"), times);
    const Money credit = Money::fromVariant(r.value(QStringLiteral("decCredit")));
    s.SetMoney(QStringLiteral("fCreditMoney"), credit);
    s.SetMoney(QStringLiteral("fValidCreditMoney"), credit);
    s.SetMoney(QStringLiteral("fCentSurplus"), Money::fromVariant(r.value(QStringLiteral("JF"))));
    s.SetInt(QStringLiteral("nMemberID"), r.value(QStringLiteral("intMemberID")).toInt());
    return s.Text();
}

// A null status counts as active, just like 0. If several active cards share the number the lowest
// id wins; 0 means none was found.
int TSaleCardPayments::FindActiveCardIDByNumber(const QString& cardNo)
{
    TDAOQuery q(DMSys->Connection(), QStringLiteral("select intID from Member_CardInfo a"
                                                    " where (a.intStatus is null or a.intStatus=0)"
                                                    " and vhrCardNO=:no order by intID"));
    q.bind(QStringLiteral("no"), cardNo);
    q.open();
    return q.next() ? q.value(0).toInt() : 0;
}

bool TSaleCardPayments::CheckSwipedCardPassword(int card, const QString& password)
{
    return DM_Member->VerifyCardPassword(card, password);
}

// An empty optional is not the same as an empty list, which stands for a card without time items.
std::optional<TStringObjectList> TSaleCardPayments::GetCardTimeItems(int card)
{
    // Without the account module no card's times are known.
    if (!dm_AccountMgr)
        return std::nullopt;
    return dm_AccountMgr->CopyTimeCardPayItems(card);
}

void TSaleCardPayments::GetMemberCreditInfo(int memberId, QString& text)
{
    dm_AccountMgr->GetMemberCreditInfo(memberId, text);
}

int TSaleCardPayments::PayFromStoredValue(bool checkOnly, int card, Money* realMoney, Money money)
{
    // The balance and the card's state are checked by the booking itself,
    // inside the settle's unit, never against what the bill showed.
    int detail = 0;
    // A package card has its state checked here before a real booking. For other cards the hook
    // gets the amount with 0 times, which marks a payment by money.
    if (cardSaleType == kPackage) {
        if (!checkOnly)
            dm_DAO->RequireChargeableCard(card);
        detail = dm_AccountMgr->PayFromCardMoney(card, billCode, checkOnly, money, realMoney);
    } else {
        if (!ChargeCardForSale)
            notWired("ChargeCardForSale");
        detail = ChargeCardForSale(checkOnly, card, money, 0, billCode, realMoney);
    }
    // A real booking has to return a detail id above 0. Without one the payment could not be
    // cancelled later, so the settle is stopped. A check run may return 0.
    if (!checkOnly && detail <= 0)
        RaiseError(QStringLiteral("会员卡储值扣款没有记账,不能结算"));
    booked(QStringLiteral("stored value:%1").arg(detail));
    return detail;
}

int TSaleCardPayments::PayFromTimeCard(bool checkOnly, int card, Money* realMoney, int times)
{
    if (!ChargeCardForSale)
        notWired("ChargeCardForSale");
    // A local amount is used because realMoney may be null and the zero test below is needed all
    // the same.
    Money charged;
    const int detail = ChargeCardForSale(checkOnly, card, Money(), times, billCode, &charged);
    // When no amount was charged, as in a check run, the payment counts for the whole receivable:
    // with 80 due, realMoney becomes 80.
    if (realMoney)
        *realMoney = charged.isZero() ? receivable : charged;
    booked(QStringLiteral("time card:%1").arg(detail));
    return detail;
}

// The points are taken from the card through the account manager whatever its sale type, and the
// card's state is checked only for a real booking.
int TSaleCardPayments::PayWithPoints(bool checkOnly, int card, Money points)
{
    if (!checkOnly)
        dm_DAO->RequireChargeableCard(card);
    const int detail = dm_AccountMgr->DeductCardPoints(card, checkOnly, billCode, points);
    booked(QStringLiteral("points:%1").arg(detail));
    return detail;
}

// Books under the code passed in, not under billCode. The result is a constant 0, as no single
// detail id stands for several lines.
int TSaleCardPayments::PayWithTimeItems(bool checkOnly, int card, QStringList& lines, const QString& code)
{
    if (!checkOnly)
        dm_DAO->RequireChargeableCard(card);
    // The prepared text replaces the caller's own line, so the caller's list holds what was handed
    // to the booking.
    for (QString& text : lines) {
        TPayTimeLine line(text);
        line.PrepareConsumption();
        text = line.Text();
    }
    dm_AccountMgr->ApplyAccountOperations(card, code, checkOnly, lines);
    booked(QStringLiteral("time items:%1").arg(lines.size()));
    return 0;
}

// The charge goes to the member and not to a card, so there is no card state to check.
int TSaleCardPayments::ChargeMemberCredit(bool checkOnly, int memberId, Money* realMoney, Money money)
{
    const int detail = dm_AccountMgr->ChargeMemberCredit(memberId, billCode, checkOnly, money, realMoney);
    booked(QStringLiteral("member credit:%1").arg(detail));
    return detail;
}

// Points are a percentage of the money really received: 200 at a ratio of 5 earns 10. The award is
// booked even when nothing was earned, with an amount of zero.
int TSaleCardPayments::AwardPaymentPoints(bool checkOnly, int payMode, Money* points, Money realMoney,
                                          Money payMoney, int card)
{
    Q_UNUSED(payMoney);
    Money earned;
    // Payments by points, times card or time items are not in this list and earn nothing.
    const bool earning = payMode == toInt(PayMode::Cash) || payMode == toInt(PayMode::MemberCard) ||
                         payMode == toInt(PayMode::BankCard) || payMode == toInt(PayMode::MemberCredit);
    // A card that may not be charged (lost, returned) earns nothing either.
    if (cardId > 0 && earning && realMoney > Money() && dm_DAO->CardChargeRefusal(card).isEmpty())
        earned = realMoney.mul(pointsRatio).div(100);
    if (points)
        *points = earned;
    const int detail = dm_AccountMgr->AddCardPoints(card, billCode, checkOnly, earned);
    booked(QStringLiteral("award:%1").arg(detail));
    return detail;
}

// The detail id alone identifies the award, so the amount is not needed.
void TSaleCardPayments::CancelAwardedPoints(int detailId, Money points)
{
    Q_UNUSED(points);
    dm_AccountMgr->CancelPointsAddition(detailId);
    booked(QStringLiteral("cancel award:%1").arg(detailId));
}

// The card must be the one the payment was booked with, as its sale type picks the account to give
// back to and cardId goes to the hook.
void TSaleCardPayments::CancelPaymentBooking(int payMode, int detailId, int times, Money money)
{
    Q_UNUSED(money);
    // Reported before the work, unlike the payments, so the report is made even if the
    // cancellation raises.
    booked(QStringLiteral("cancel %1:%2").arg(payMode).arg(detailId));
    const bool package = cardSaleType == kPackage;
    switch (PayMode(payMode)) {
    case PayMode::MemberCard:
        // Mirrors PayFromStoredValue: package money was booked by the account manager. Other cards
        // were charged through the hook, for money and times alike, so they share the reversal
        // below.
        if (package) {
            dm_AccountMgr->CancelCardMoneyPayment(detailId);
            break;
        }
        [[fallthrough]];
    case PayMode::TimesCard:
        if (!ReverseCardCharge)
            notWired("ReverseCardCharge");
        ReverseCardCharge(payMode, cardId, times, billCode, detailId);
        break;
    // Points and member credit are given back whatever card the bill has.
    case PayMode::Points:
        dm_AccountMgr->CancelAccountConsumption(detailId);
        break;
    case PayMode::MemberCredit:
        dm_AccountMgr->CancelMemberCreditCharge(detailId);
        break;
    case PayMode::CountedSettlement:
        dm_AccountMgr->CancelTimeItemPayment(detailId);
        break;
    // Modes without a case, such as cash and bank card, have no account booking to give back here.
    default:
        break;
    }
}
