/*
 * Holds the payment lines of one bill and works out what each may pay, in money, points or times.
 * Reset or LoadSavedLines comes first and marks the model ready; until then the setters for cards,
 * members, amounts and times return without effect. A setter raises on a refused entry; otherwise
 * it changes the line and ends in post, which derives the booked money and points and refreshes
 * m_refs and m_totals. The checks against using a card or credit member twice read m_refs, while
 * m_payable and m_paid hold the entries settled in times, tied to a line by its id. Balances
 * arrive through callbacks as text records.
 */
#include "sales/BillMultiPayModel.h"

#include "cards/AccountRecords.h"
#include "core/Errors.h"
#include "core/SharedCodes.h"
#include "core/dm_DAO.h"

#include <algorithm>

namespace {

using namespace PayModeCodes;

const QString kAmountNotPositive = QStringLiteral("输入金额不能小于等于零");
const QString kAboveUnpaid = QStringLiteral("支付金额应该小于未结金额");

double numberOf(const TArgRecord& r, const char* name)
{
    return r.Value(QLatin1String(name)).toDouble();
}

} // namespace

// The change due: 100 handed over on a line that pays 80 gives 20. A line without a cash amount
// counts as 0 and so gives no change, never a negative one.
Money TPayLine::CashBackMoney() const
{
    const Money back = decCashMoney.value_or(Money()) - PayMoney();
    return back > Money() ? back : Money();
}

TBillMultiPayModel::TBillMultiPayModel()
{
    Tdm_DAO::FillSalePayModeList(m_payModes, true);
}

// ---------------------------------------------------------------- the payment

void TBillMultiPayModel::Reset(Money shouldPayMoney, double shouldPayAmount, Money beforePreferentMoney,
                               int shouldPayTimeOld)
{
    m_totals = TPayTotals{};
    m_totals.decShouldPayMoney = shouldPayMoney;
    m_totals.decShouldPayAmount = shouldPayAmount;
    m_totals.decBeforePreferentMoney = beforePreferentMoney;
    m_totals.intShouldPayTime_Old = shouldPayTimeOld;
    m_lines.clear();
    m_refs.clear();
    m_payable.clear();
    m_paid.clear();
    m_nextLineId = 1;
    m_nextPaidId = 1;
    m_ready = true;
    AppendLine();
}

// Changes what is owed without touching the lines. Their amounts are not cut to the new figure, so
// NonPayMoney can turn negative: lines paying 100 against a receivable lowered to 90 give -10.
void TBillMultiPayModel::SetBillFigures(Money shouldPayMoney, double shouldPayAmount,
                                        Money beforePreferentMoney, int shouldPayTimeOld)
{
    m_totals.decShouldPayMoney = shouldPayMoney;
    m_totals.decShouldPayAmount = shouldPayAmount;
    m_totals.decBeforePreferentMoney = beforePreferentMoney;
    m_totals.intShouldPayTime_Old = shouldPayTimeOld;
}

void TBillMultiPayModel::SetBandCardMoney(Money money, Money ownAccountMoney)
{
    m_totals.decBandCardMoney = money;
    m_totals.decBandCardMoneyAcountMoney = ownAccountMoney;
}

void TBillMultiPayModel::ResetLines()
{
    m_lines.clear();
    m_refs.clear();
    m_payable.clear();
    m_paid.clear();
    AppendLine();
    refreshSums();
}

// Takes over stored lines as they are, without running post, so their real money and points stay
// as stored. readOnly is not set here, although m_ready is.
void TBillMultiPayModel::LoadSavedLines(const QList<TPayLine>& lines, const QList<TPaidEntry>& paid)
{
    m_totals = TPayTotals{};
    m_lines = lines;
    m_paid = paid;
    m_refs.clear();
    m_payable.clear();
    Money sum;
    for (const TPayLine& l : m_lines) {
        sum += l.PayMoney();
        // The counters move past every loaded id, so that a line or paid entry added later cannot
        // share one; ids 4 and 7 make the next one at least 8.
        m_nextLineId = std::max(m_nextLineId, l.intID + 1);
        refreshRef(l);
    }
    for (const TPaidEntry& p : m_paid)
        m_nextPaidId = std::max(m_nextPaidId, p.intID + 1);
    // The amount owed is derived from the lines themselves: 60 and 40 give 100, which leaves
    // NonPayMoney at zero.
    m_totals.decShouldPayMoney = sum;
    if (!m_lines.isEmpty()) {
        m_totals.decBandCardMoney = m_lines.first().decCardSurplusMoney;
        m_totals.intBandCardTime = m_lines.first().intCardSurplusTime;
    }
    m_ready = true;
    refreshSums();
}

// At most one kind of card is bound at a time, so a non-zero id clears the other two. An id of 0
// clears this kind alone and leaves the others, which lets a caller unbind one kind without losing
// another. The two methods below follow the same rule.
void TBillMultiPayModel::BindMoneyCard(int cardId)
{
    m_totals.intCurrMoneyCardID = cardId;
    if (cardId) {
        m_totals.intCurrTimeCardID = 0;
        m_totals.intCurrAvailableCardID = 0;
    }
}

void TBillMultiPayModel::BindTimeCard(int cardId)
{
    m_totals.intCurrTimeCardID = cardId;
    if (cardId) {
        m_totals.intCurrMoneyCardID = 0;
        m_totals.intCurrAvailableCardID = 0;
    }
}

void TBillMultiPayModel::BindAvailableCard(int cardId)
{
    m_totals.intCurrAvailableCardID = cardId;
    if (cardId) {
        m_totals.intCurrMoneyCardID = 0;
        m_totals.intCurrTimeCardID = 0;
    }
}

// Adds up the lines afresh instead of reading decPayedMoney, so the result is right even between a
// change to a line and the next refreshSums.
Money TBillMultiPayModel::NonPayMoney() const
{
    Money paid;
    for (const TPayLine& l : m_lines)
        paid += l.PayMoney();
    return m_totals.decShouldPayMoney - paid;
}

// Empty both when no line has index 1 and when that line has no amount yet; OtherPayMoney counts
// either case as zero.
std::optional<Money> TBillMultiPayModel::FirstPayMoney() const
{
    for (const TPayLine& l : m_lines)
        if (l.intIndex == 1)
            return l.decPayMoney;
    return std::nullopt;
}

Money TBillMultiPayModel::OtherPayMoney() const
{
    return m_totals.decPayedMoney - FirstPayMoney().value_or(Money());
}

// ---------------------------------------------------------------- pay modes

QString TBillMultiPayModel::PayModeName(int mode) const
{
    const int i = m_payModes.indexOfId(mode);
    return i >= 0 ? m_payModes.textAt(i) : QString();
}

// The old time card depends on times being owed, whatever the money. With no money to collect, the
// counted mode is the one other choice, and it needs a bound package card and time-only items.
// With money to collect, every other mode is offered, the counted one again only with a package
// card.
TPickList TBillMultiPayModel::OfferedPayModes() const
{
    const bool timesToSettle = m_totals.intShouldPayTime_Old > 0;
    const bool package = m_totals.intCurrAvailableCardID != 0;
    const bool moneyToCollect = m_totals.decShouldPayMoney > Money();
    TPickList offered;
    for (int i = 0; i < m_payModes.count(); ++i) {
        const int mode = m_payModes.idAt(i);
        bool offer = false;
        if (mode == kOldTimeCard)
            offer = timesToSettle;
        else if (!moneyToCollect)
            offer = mode == kCounted && package && m_totals.intShouldItemTimePayItems > 0;
        else
            offer = mode != kCounted || package;
        if (offer)
            offered.append(m_payModes.textAt(i), mode);
    }
    return offered;
}

// ---------------------------------------------------------------- lines

TPayLine& TBillMultiPayModel::line(int i)
{
    return m_lines[i];
}

int TBillMultiPayModel::IndexOfLine(int lineId) const
{
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines.at(i).intID == lineId)
            return i;
    return -1;
}

// The new line has no entry in m_refs until post runs for it, and m_totals is not recomputed
// because an empty line adds nothing.
int TBillMultiPayModel::AppendLine()
{
    TPayLine l;
    l.intID = m_nextLineId++;
    l.intIndex = int(m_lines.size()) + 1;
    m_lines.append(l);
    return int(m_lines.size()) - 1;
}

// Hands the entries a line had paid back to the payable list and drops the matching paid entries.
// The listener is told once, and not at all when nothing changed. m_totals is not recomputed here:
// the callers do that afterwards, through refreshSums or post.
void TBillMultiPayModel::releasePaidEntries(int lineId)
{
    bool changed = false;
    for (TTimePayableEntry& e : m_payable)
        if (e.intPayDetailID == lineId) {
            e.intPayDetailID = 0;
            changed = true;
        }
    const auto paidBefore = m_paid.size();
    m_paid.removeIf([&](const TPaidEntry& p) { return p.intPayDetailID == lineId; });
    if ((changed || m_paid.size() != paidBefore) && OnTimeItemPaymentsChanged)
        OnTimeItemPaymentsChanged();
}

// Must run while the line still carries its old mode, because only a counted line has money made
// up of paid entries to give back. The completion flag is cleared here since post only ever turns
// it on.
void TBillMultiPayModel::releaseTimes(TPayLine& l)
{
    if (l.intPayMode == kCounted) {
        releasePaidEntries(l.intID);
        l.decPayMoney.reset();
        l.decCashMoney.reset();
    }
    l.intPayTime.reset();
    l.intInputPayTime = 0;
    l.decPayTime.reset();
    l.intTimeCardID = 0;
    l.vhrAfterPayTimeCardSurplus.clear();
    l.bitPayComplete = false;
}

void TBillMultiPayModel::DeleteLine(int i)
{
    // A copy, because the id is still needed while the line's traces are removed.
    const TPayLine l = m_lines.at(i);
    if (l.intPayMode == kCounted && l.intTimeCardID)
        releasePaidEntries(l.intID);
    m_refs.removeIf([&](const TPayLineRef& r) { return r.intID == l.intID; });
    m_lines.removeAt(i);
    refreshSums();
}

// The most this line may pay: what is unpaid plus what the line pays already, so that editing it
// does not count its own amount against it. On a bill of 100 with lines of 60 and 30, the second
// may go up to 10 + 30 = 40.
Money TBillMultiPayModel::LineMaximum(int i) const
{
    return NonPayMoney() + m_lines.at(i).PayMoney();
}

// The mode is part of the match, so one card may pay stored value on one line and points on
// another, but not the same mode twice.
bool TBillMultiPayModel::cardUsedByOtherLine(int lineId, int mode, int cardId) const
{
    return std::any_of(m_refs.cbegin(), m_refs.cend(), [&](const TPayLineRef& r) {
        return r.intID != lineId && r.intPayMode == mode && r.intCardID == cardId;
    });
}

// Both refusals come before the line is touched, so a mode they refuse leaves it as it was. A
// bound card is then loaded at once, unless another line already uses it for this mode; the line
// then keeps the mode and waits for another card.
void TBillMultiPayModel::SetPayMode(int i, int mode)
{
    if (readOnly)
        return;
    TPayLine& l = line(i);
    if (mode == kCounted) {
        // Lines that have no mode yet do not stand in the way of a counted settlement; a line with
        // any other mode does.
        for (const TPayLine& other : m_lines)
            if (other.intID != l.intID && other.intPayMode != 0 && other.intPayMode != kCounted)
                RaiseError(QStringLiteral("次卡必须最先进行结算"));
    }
    if (mode == kOldTimeCard && m_totals.intShouldPayTime_Old <= 0)
        RaiseError(QStringLiteral("无未结算的次数"));

    // A line that leaves the old time card or the counted settlement pays
    // none of their times, nor the money of the entries it paid, any more.
    if (l.intPayMode != mode && (l.intPayMode == kOldTimeCard || l.intPayMode == kCounted))
        releaseTimes(l);
    l.intPayMode = mode;
    if (mode == kCredit)
        l.intShouldCheckAuthor = 1;
    if (m_ready) {
        const int moneyCard = m_totals.intCurrMoneyCardID;
        const int package = m_totals.intCurrAvailableCardID;
        if ((mode == kStoredValue || mode == kPoints) && moneyCard &&
            !cardUsedByOtherLine(l.intID, mode, moneyCard))
            loadMoneyCard(i, moneyCard, false);
        else if ((mode == kStoredValue || mode == kPoints || mode == kCounted) && package &&
                 !cardUsedByOtherLine(l.intID, mode, package))
            loadMoneyCard(i, package, true);
        else if (mode == kFree && autoAmounts)
            setAutoAmount(line(i), LineMaximum(i));
        else if (mode == kOldTimeCard && m_totals.intCurrTimeCardID)
            SetTimeCard(i, m_totals.intCurrTimeCardID);
    }
    post(i);
}

// A package card adds its credit to the balance even when that is negative; another card with no
// positive balance offers its credit alone. With a balance of -30 and a credit of 100, a package
// card gives 70 and another card 100.
Money TBillMultiPayModel::availableStoredValue(const TPayLine& l) const
{
    if (l.intAvailableCardID)
        return l.decCardSurplusMoney + l.decMoneyCardCreditMoney;
    return l.decCardSurplusMoney > Money() ? l.decCardSurplusMoney + l.decMoneyCardCreditMoney
                                           : l.decMoneyCardCreditMoney;
}

// Cut down to the cent, never rounded up, so that points cannot pay more than they are worth: 155
// points at a rate of 0.015 are 2.325, which counts as 2.32.
Money TBillMultiPayModel::PointsValue(Money points) const
{
    return points.mul(pointsRate).truncated2();
}

// LineMaximum is negative when the other lines already pay more than the bill owes; the proposal
// is then zero.
void TBillMultiPayModel::setAutoAmount(TPayLine& l, Money amount)
{
    if (amount < Money())
        amount = Money();
    l.decPayMoney = amount;
    l.decCashMoney = amount;
}

// Checks the card, takes its name and balances onto the line and proposes an amount. It does not
// post: the callers do, and until then m_refs and the sums do not know the card. Without
// OnGetCardSummary the id is stored with whatever balances the line holds.
void TBillMultiPayModel::loadMoneyCard(int i, int cardId, bool package)
{
    TPayLine& l = line(i);
    if (cardUsedByOtherLine(l.intID, l.intPayMode, cardId))
        RaiseError(QStringLiteral("该卡之前已被用于该方式的支付"));
    if (OnGetCardSummary) {
        const QString text = OnGetCardSummary(cardId);
        if (text.trimmed().isEmpty())
            RaiseError(package ? QStringLiteral("未取到指定通卡信息")
                               : QStringLiteral("未取到指定储值卡信息"));
        const TArgRecord s(text);
        l.vhrMemberName = s.Value(QStringLiteral("sMemberName"));
        l.vhrCardCode = s.Value(QStringLiteral("sCardNo"));
        takeCardBalances(l, s, package);
    }
    // Stored before the amount is proposed, because availableStoredValue tells a package card by
    // this id.
    if (package)
        l.intAvailableCardID = cardId;
    // A package card paying stored value or points is entered as the money card too. refreshRef
    // reads that field for these modes, so without it cardUsedByOtherLine would miss the card.
    if (l.intPayMode == kStoredValue || l.intPayMode == kPoints || !package)
        l.intMoneyCardID = cardId;

    if (!m_ready || readOnly || !autoAmounts)
        return;
    const Money maximum = LineMaximum(i);
    // The card pays in cents what it shows: a balance with a part below
    // the cent pays the amount it shows, and the booking takes all of it.
    if (l.intPayMode == kStoredValue)
        setAutoAmount(l, std::min(availableStoredValue(l).rounded2(), maximum));
    else if (l.intPayMode == kPoints)
        setAutoAmount(l, std::min(PointsValue(l.decCentSurplus), maximum));
}

void TBillMultiPayModel::takeCardBalances(TPayLine& l, const TArgRecord& s, bool package)
{
    l.decCardSurplusMoney = s.MoneyOrZero(QStringLiteral("fValidSurplusMoney"));
    l.decMoneyCardCreditMoney = s.MoneyOrZero(QStringLiteral("fValidCreditMoney"));
    l.decCentSurplus = s.MoneyOrZero(QStringLiteral("fCentSurplus"));
    // The bill-wide figures follow the card read last. For a package card the total over its
    // accounts is shown, with the line's own balance kept beside it.
    m_totals.decBandCardMoney =
        package ? s.MoneyOrZero(QStringLiteral("fTotalAccountSurplus")) : l.decCardSurplusMoney;
    m_totals.decBandCardMoneyAcountMoney = l.decCardSurplusMoney;
}

// Updates balances without posting, so amounts, modes and awarded points stay as they are, even
// when a balance no longer covers the amount. A blank answer from a callback leaves the previous
// balance in place.
void TBillMultiPayModel::RefreshBalances()
{
    if (!m_ready || readOnly)
        return;
    for (TPayLine& l : m_lines) {
        const bool package = l.intAvailableCardID > 0;
        const int card = package ? l.intAvailableCardID : l.intMoneyCardID;
        if (card > 0 && OnGetCardSummary) {
            const QString text = OnGetCardSummary(card);
            if (!text.trimmed().isEmpty())
                takeCardBalances(l, TArgRecord(text), package);
        }
        if (l.intTimeCardID > 0 && l.intPayMode == kOldTimeCard && OnGetCardSummary) {
            const QString text = OnGetCardSummary(l.intTimeCardID);
            if (!text.trimmed().isEmpty())
                l.intCardSurplusTime = TArgRecord(text).IntOrZero(QStringLiteral("nVaildSurplusTime"));
        }
        if (l.intCreditMemberID > 0 && OnGetMemberCreditInfo) {
            QString text;
            OnGetMemberCreditInfo(l.intCreditMemberID, text);
            if (!text.trimmed().isEmpty())
                l.decMemberCreditAccountSurplus =
                    TArgRecord(text).MoneyOrZero(QStringLiteral("AccountSurplus"));
        }
    }
}

void TBillMultiPayModel::SetMoneyCard(int i, int cardId)
{
    if (!m_ready)
        return;
    if (cardId == 0) {
        line(i).intMoneyCardID = 0;
        post(i);
        return;
    }
    loadMoneyCard(i, cardId, false);
    post(i);
}

void TBillMultiPayModel::SetAvailableCard(int i, int cardId)
{
    if (!m_ready)
        return;
    const int mode = line(i).intPayMode;
    // Modes that do not draw on the package card just record its id; no balance is read and no
    // amount proposed.
    if (cardId == 0 || (mode != kStoredValue && mode != kPoints && mode != kCounted)) {
        line(i).intAvailableCardID = cardId;
        post(i);
        return;
    }
    loadMoneyCard(i, cardId, true);
    post(i);
}

// Fills in the times by itself only if the card covers all that is owed: with 3 times to settle, a
// card with 5 left pays 3, while one with 2 left gets nothing filled in.
void TBillMultiPayModel::SetTimeCard(int i, int cardId)
{
    if (!m_ready)
        return;
    TPayLine& l = line(i);
    if (cardId <= 0) {
        l.intTimeCardID = 0;
        post(i);
        return;
    }
    if (cardUsedByOtherLine(l.intID, l.intPayMode, cardId))
        RaiseError(QStringLiteral("该卡之前已被用于该方式的支付"));
    if (OnGetCardSummary) {
        const TArgRecord s(OnGetCardSummary(cardId));
        l.intCardSurplusTime = s.IntOrZero(QStringLiteral("nVaildSurplusTime"));
        l.vhrMemberName = s.Value(QStringLiteral("sMemberName"));
        l.vhrCardCode = s.Value(QStringLiteral("sCardNo"));
    }
    l.intTimeCardID = cardId;
    if (l.intPayMode == kOldTimeCard && !readOnly && autoAmounts) {
        // The line's own times are added back, so that choosing a card again on a line already
        // filled still sees the full number to settle.
        const int toSettle = NonPayTimeOld() + l.intPayTime.value_or(0);
        if (toSettle > 0 && l.intCardSurplusTime >= toSettle) {
            l.intPayTime = toSettle;
            l.intInputPayTime = toSettle;
            l.decPayTime = toSettle;
        }
    }
    post(i);
}

// Every refusal is raised before the line is changed, so a failed choice keeps the previous
// member.
void TBillMultiPayModel::SetCreditMember(int i, int memberId)
{
    if (!m_ready)
        return;
    TPayLine& l = line(i);
    if (memberId == 0) {
        l.intCreditMemberID = 0;
        post(i);
        return;
    }
    // A member may carry credit on one line of the bill only: each check reads the account as it
    // stood before the bill, so a second line could exceed the limit unnoticed.
    for (const TPayLineRef& r : m_refs)
        if (r.intID != l.intID && r.intMemberID == memberId)
            RaiseError(QStringLiteral("该会员在本次支付中已挂账，不能进行第二次挂帐"));
    QString text;
    if (OnGetMemberCreditInfo)
        OnGetMemberCreditInfo(memberId, text);
    // Also reached when no callback is set, since the text then stays empty.
    if (text.trimmed().isEmpty())
        RaiseError(QStringLiteral("未取到会员挂帐账户的信息"));
    const TArgRecord info(text);
    if (!info.FlagValue(QStringLiteral("CanUsed")))
        RaiseError(info.Value(QStringLiteral("Cause")));
    const Money surplus = info.MoneyOrZero(QStringLiteral("AccountSurplus"));
    const Money limit = info.MoneyOrZero(QStringLiteral("LimitMoney"));
    // A negative limit stands for no limit and is kept as an empty optional. A limit of 0 is a
    // real one: it leaves no room unless the account has a positive surplus.
    const bool hasLimit = !limit.isNegative();
    if (hasLimit && limit + surplus <= Money())
        RaiseError(QStringLiteral("选择的会员挂帐额度已满，请选择其他会员"));

    l.intCreditMemberID = memberId;
    l.vhrMemberName = info.Value(QStringLiteral("MemberName"));
    l.decMemberCreditAccountSurplus = surplus;
    l.decMemberCreditAccountLimit = hasLimit ? std::optional<Money>(limit) : std::nullopt;
    if (!readOnly && autoAmounts) {
        Money amount = LineMaximum(i);
        // The surplus falls as credit is used, so limit plus surplus is the room left. A limit of
        // 500 and a surplus of -450 leave 50, and a bill owing 80 gets a proposal of 50.
        if (hasLimit)
            amount = std::min(amount, limit + surplus);
        setAutoAmount(l, amount);
    }
    post(i);
}

// Checks a typed amount by the rules of the line's mode and stores both what was entered and what
// counts towards the bill. RaiseError leaves the method, so the assignments after a check run just
// for accepted amounts.
void TBillMultiPayModel::SetCashMoney(int i, Money amount)
{
    if (!m_ready || readOnly)
        return;
    // Money typed at the desk is money in cents.
    amount = amount.rounded2();
    TPayLine& l = line(i);
    const int mode = l.intPayMode;
    const Money maximum = LineMaximum(i);
    // Returns the entered amount to the last accepted one and posts before raising, so that the
    // line is consistent when the error reaches the screen.
    const auto putBack = [&](const QString& message) {
        l.decCashMoney = l.decPayMoney;
        post(i);
        RaiseError(message);
    };
    // Unlike putBack this gives up the earlier amount as well, leaving the line paying nothing.
    const auto resetToZero = [&](const QString& message) {
        l.decCashMoney = Money();
        l.decPayMoney = Money();
        post(i);
        RaiseError(message);
    };

    if (mode != kOldTimeCard && mode != kCounted && amount <= Money())
        RaiseError(kAmountNotPositive);

    // Cash may exceed what is owed: the full sum is kept as handed over, the payment is capped,
    // and CashBackMoney gives the difference.
    if (mode == kCash) {
        l.decCashMoney = amount;
        l.decPayMoney = amount >= maximum ? maximum : amount;
    } else if (mode == kCoupon) {
        // A coupon is issued against the price before discount, so its worth shrinks in the same
        // proportion as the bill. With 200 before and 160 after discount, a coupon of 50 pays 50 *
        // 160 / 200 = 40. The face value stays in decCashMoney. A zero price before discount skips
        // the conversion, which would divide by it.
        Money worth = amount;
        if (couponConversion && m_totals.decBeforePreferentMoney > Money())
            worth = amount.mulRatio(m_totals.decShouldPayMoney.raw(), m_totals.decBeforePreferentMoney.raw())
                        .rounded2();
        if (worth > maximum)
            resetToZero(QStringLiteral("优惠券金额不得大于优惠前的金额"));
        l.decCashMoney = amount;
        l.decPayMoney = worth;
    } else if (mode == kCredit) {
        const auto& limit = l.decMemberCreditAccountLimit;
        if (limit && amount > *limit + l.decMemberCreditAccountSurplus)
            RaiseError(QStringLiteral("该会员挂账额度不足"));
        // Credit never collects more than the bill still owes.
        if (amount > maximum)
            putBack(kAboveUnpaid);
        l.decCashMoney = amount;
        l.decPayMoney = amount;
    } else {
        // The card's balance counts at the cent, as it is shown.
        if (mode == kStoredValue && Money::compare2(amount, availableStoredValue(l)) > 0)
            putBack(QStringLiteral("卡内余额不足或信用额的不足"));
        if (mode == kPoints && amount > PointsValue(l.decCentSurplus))
            putBack(QStringLiteral("卡内积分余额不足"));
        if (amount > maximum)
            putBack(kAboveUnpaid);
        // Larger amounts were refused just above, so a free line ends up paying exactly the whole
        // remainder.
        if (mode == kFree && amount < maximum)
            resetToZero(QStringLiteral("使用“免单”方式结算时需要将未结金额一次结清"));
        l.decCashMoney = amount;
        l.decPayMoney = amount;
    }
    post(i);
}

// Times cannot be split: the entry must equal all that is unsettled, counting back the line's own,
// and the card must hold that many. A refused entry changes nothing.
void TBillMultiPayModel::SetInputPayTime(int i, int times)
{
    if (!m_ready || readOnly)
        return;
    TPayLine& l = line(i);
    if (times <= 0)
        RaiseError(QStringLiteral("结算次数数值有误"));
    if (times > l.intCardSurplusTime)
        RaiseError(QStringLiteral("结算次数超出卡内余额"));
    if (times != NonPayTimeOld() + l.intPayTime.value_or(0))
        RaiseError(QStringLiteral("结算次数应该等于未结次数"));
    l.intInputPayTime = times;
    l.intPayTime = times;
    l.decPayTime = times;
    post(i);
}

// ---------------------------------------------------------------- posting

void TBillMultiPayModel::post(int i)
{
    TPayLine& l = line(i);
    // A counted line may pay entries that cost no money, so its times alone are enough to complete
    // it.
    if (l.PayMoney() > Money() || l.intPayTime.value_or(0) > 0 ||
        (l.intPayMode == kCounted && l.decPayTime.value_or(0) > 0))
        l.bitPayComplete = true;

    if (m_ready && l.intPayMode != 0 && l.bitPayComplete) {
        const Money pay = l.PayMoney();
        // Points settle the bill but bring no money into the account. The two modes paid in times
        // are left alone here, so their real and account money are not overwritten.
        if (l.intPayMode == kPoints) {
            l.decRealMoney = pay;
            l.decAccountMoney = Money();
        } else if (l.intPayMode != kOldTimeCard && l.intPayMode != kCounted) {
            l.decRealMoney = pay;
            l.decAccountMoney = pay;
        }
        // Points are awarded to the bill's bound money or package card, not to the line's own.
        // Without such a card the award is set to zero, which also removes one from an earlier
        // post.
        if (OnAwardPoints) {
            const int card =
                m_totals.intCurrMoneyCardID ? m_totals.intCurrMoneyCardID : m_totals.intCurrAvailableCardID;
            Money points;
            if (l.intPayMode != kOldTimeCard && card)
                OnAwardPoints(true, l.intPayMode, &points, l.decRealMoney, pay, card);
            l.decAddCent = points;
        }
        if (l.intPayMode != kStoredValue && l.intPayMode != kPoints)
            l.intMoneyCardID = 0;
        if (l.intPayMode != kOldTimeCard && l.intPayMode != kCounted)
            l.intTimeCardID = 0;
    }
    refreshRef(l);
    refreshSums();
}

// Keeps one entry per line, replaced in place. The card or member is recorded just under a mode
// that uses it, so a line switched to cash frees its card for other lines.
void TBillMultiPayModel::refreshRef(const TPayLine& l)
{
    TPayLineRef ref;
    ref.intID = l.intID;
    ref.intPayMode = l.intPayMode;
    if (l.intPayMode == kStoredValue || l.intPayMode == kPoints)
        ref.intCardID = l.intMoneyCardID;
    else if (l.intPayMode == kOldTimeCard || l.intPayMode == kCounted)
        ref.intCardID = l.intTimeCardID;
    if (l.intPayMode == kCredit)
        ref.intMemberID = l.intCreditMemberID;
    for (TPayLineRef& r : m_refs)
        if (r.intID == l.intID) {
            r = ref;
            return;
        }
    m_refs.append(ref);
}

// Recomputes the sums from scratch, so it can be called after any change. The money of the paid
// entries is already inside the counted lines' amounts: decItemTimePayMoney is a part of
// decPayedMoney and must not be added to it.
void TBillMultiPayModel::refreshSums()
{
    Money paid, real, points, timePaid;
    int times = 0;
    for (const TPayLine& l : m_lines) {
        paid += l.PayMoney();
        real += l.decRealMoney;
        points += l.decAddCent;
        times += l.intPayTime.value_or(0);
    }
    for (const TPaidEntry& p : m_paid)
        timePaid += p.decPayMoney;
    m_totals.decPayedMoney = paid;
    m_totals.decRealMoney = real;
    m_totals.decAddCent = points;
    m_totals.intPayedTime = times;
    m_totals.decItemTimePayMoney = timePaid;
}

// ---------------------------------------------------------------- calculated fields

Money TBillMultiPayModel::AfterPayCardSurplusMoney(int i) const
{
    const TPayLine& l = m_lines.at(i);
    if (l.intPayMode != kStoredValue)
        return Money();
    // What the booking takes: the whole balance where the amount meets it
    // at the cent.
    return l.decCardSurplusMoney -
           Tdm_DAO::AmountAtTheCent(l.PayMoney(), l.decCardSurplusMoney, availableStoredValue(l));
}

// A payment beyond the balance eats into the credit: if it leaves the balance at -20, a credit of
// 100 drops to 80. Otherwise the credit is untouched.
Money TBillMultiPayModel::AfterPayCardCreditSurplus(int i) const
{
    const TPayLine& l = m_lines.at(i);
    if (l.intPayMode != kStoredValue)
        return Money();
    const Money after = AfterPayCardSurplusMoney(i);
    return after.isNegative() ? l.decMoneyCardCreditMoney + after : l.decMoneyCardCreditMoney;
}

int TBillMultiPayModel::AfterPayTimeCardSurplusTime(int i) const
{
    const TPayLine& l = m_lines.at(i);
    if (l.intPayMode != kOldTimeCard)
        return 0;
    // The times are taken off once the line is complete; before that the card's present count is
    // shown.
    return l.bitPayComplete ? l.intCardSurplusTime - l.intPayTime.value_or(0) : l.intCardSurplusTime;
}

// The reverse of PointsValue: 12.50 at a rate of 0.01 uses 1250 points. A zero rate returns 0 here
// rather than dividing by it.
double TBillMultiPayModel::CentDesc(int i) const
{
    const TPayLine& l = m_lines.at(i);
    if (l.intPayMode != kPoints || pointsRate == 0)
        return 0;
    return l.PayMoney().toDouble() / pointsRate;
}

double TBillMultiPayModel::AfterPayCentSurplus(int i) const
{
    const TPayLine& l = m_lines.at(i);
    if (l.intPayMode != kPoints)
        return 0;
    return l.decCentSurplus.toDouble() - CentDesc(i);
}

Money TBillMultiPayModel::AfterPayCentSurplusMoney(int i) const
{
    if (m_lines.at(i).intPayMode != kPoints)
        return Money();
    return PointsValue(Money::fromDouble(AfterPayCentSurplus(i)));
}

Money TBillMultiPayModel::AfterPayMCASurplus(int i) const
{
    const TPayLine& l = m_lines.at(i);
    return l.intPayMode == kCredit ? l.decMemberCreditAccountSurplus - l.PayMoney() : Money();
}

// ---------------------------------------------------------------- time items

void TBillMultiPayModel::LoadTimePayableEntries()
{
    m_payable.clear();
    if (!OnGetTimeCardPayItems)
        return;
    const std::optional<QStringList> lines = OnGetTimeCardPayItems();
    if (!lines)
        return;
    for (const QString& text : *lines) {
        const TArgRecord r(text);
        TTimePayableEntry e;
        e.intItemID = r.IntOrZero(QStringLiteral("intItemID"));
        e.intItemDetailID = r.IntOrZero(QStringLiteral("intItemDetailID"));
        e.intPayDetailID = r.IntOrZero(QStringLiteral("intPayDetailID"));
        e.vhrItemName = r.Value(QStringLiteral("vhrItemName"));
        e.intPayItemID = r.IntOrZero(QStringLiteral("intPayItemID"));
        e.vhrPayItemName = r.Value(QStringLiteral("vhrPayItemName"));
        e.decPayMoney = r.MoneyOrZero(QStringLiteral("decPayMoney"));
        e.decRate = numberOf(r, "decRate");
        e.decAmount = numberOf(r, "decAmount");
        const QString shouldPay = r.Value(QStringLiteral("bitShouldPay"));
        // A record without this field counts as payable; only an explicit value can say otherwise.
        e.bitShouldPay = shouldPay.isEmpty() || TArgRecord::ParseFlag(shouldPay);
        e.intCardID = r.IntOrZero(QStringLiteral("intCardID"));
        e.bitCurrCardCanPay = TArgRecord::ParseFlag(r.Value(QStringLiteral("bitCurrCardCanPay")));
        e.decShouldPayTime = numberOf(r, "decShouldPayTime");
        e.intAccountID = r.IntOrZero(QStringLiteral("intAccountID"));
        e.decCardPayItemSurplus = numberOf(r, "decCardPayItemSurplus");
        m_payable.append(e);
    }
}

// Assigns the id itself, overwriting any the caller set. An entry without money is marked as paid
// in times only, which IsPayComplete counts, and the payable entries with the same item detail are
// tied to the paying line.
void TBillMultiPayModel::AddPaidEntry(TPaidEntry entry)
{
    entry.intID = m_nextPaidId++;
    entry.intItemTimePayOnly = entry.decPayMoney.isZero() ? 1 : 0;
    m_paid.append(entry);
    for (TTimePayableEntry& e : m_payable)
        if (e.intItemDetailID == entry.intItemDetailID)
            e.intPayDetailID = entry.intPayDetailID;
    refreshSums();
}

// Makes the line pay the sum of its entries. One entry of 30 for 1 time and one of 0 for 2 times
// give a line of 30 and 3 times. The listener is told after post, when the totals already include
// them.
void TBillMultiPayModel::SetCountedSettlement(int i, QList<TPaidEntry> entries)
{
    TPayLine& l = line(i);
    Money money;
    double times = 0;
    for (TPaidEntry& e : entries) {
        e.intPayDetailID = l.intID;
        money += e.decPayMoney;
        times += e.decPayTime;
        AddPaidEntry(e);
    }
    l.decPayMoney = money;
    l.decCashMoney = money;
    l.decPayTime = times;
    post(i);
    if (OnTimeItemPaymentsChanged)
        OnTimeItemPaymentsChanged();
}

// Needs no refreshSums, because the sums are built from decPayMoney, which a booking leaves alone.
void TBillMultiPayModel::SetPaidEntryBooking(int paidId, int accountDetailId, Money fundMoney,
                                             Money accountMoney)
{
    for (TPaidEntry& p : m_paid)
        if (p.intID == paidId) {
            p.intAccountDetailID = accountDetailId;
            p.decFundMoney = fundMoney;
            p.decAccountMoney = accountMoney;
        }
}

void TBillMultiPayModel::SetPaidEntryItemDetail(int paidId, int itemDetailId)
{
    for (TPaidEntry& p : m_paid)
        if (p.intID == paidId)
            p.intItemDetailID = itemDetailId;
}

// ---------------------------------------------------------------- completeness

bool TBillMultiPayModel::IsPayComplete() const
{
    const TPayTotals& t = m_totals;
    if (t.intCurrTimeCardID && t.intShouldPayTime_Old == 0)
        return false;
    if (!t.intCurrTimeCardID && t.decShouldPayAmount == 0)
        return false;
    if (t.decShouldPayMoney > Money() && NonPayMoney() > Money())
        return false;
    if (t.intShouldPayTime_Old > 0 && NonPayTimeOld() > 0)
        return false;
    // A settlement in old times is finished at this point and is not tested for the package card's
    // items.
    if (t.intShouldPayTime_Old != 0)
        return true;
    if (!t.intCurrAvailableCardID)
        return true;
    // Items paid in times alone add nothing to the money, so NonPayMoney cannot reveal an open
    // one. They are counted instead: with 3 of them and 2 paid, the bill is still incomplete.
    if (t.intShouldItemTimePayItems > 0) {
        int timeOnlyPaid = 0;
        for (const TPaidEntry& p : m_paid)
            timeOnlyPaid += p.intItemTimePayOnly;
        if (timeOnlyPaid < t.intShouldItemTimePayItems)
            return false;
    }
    return true;
}
