/*
 * Keeps the payment lines of a sale bill in a model and settles them in the database. Binding a
 * card, setting the bill's figures or picking a pay mode changes the model and then calls
 * OnChanged; loading a saved bill fills the same model and makes it read-only. Saving first undoes
 * the bookings of the stored lines and deletes them, then books each new line through the model's
 * callbacks, reads the balances left, and writes the lines and the entries they paid. Bank-card
 * sales stand apart: the terminal has to be asked before the save opens its transaction, and the
 * save then finds each sale by its line position. m_committing holds back balance refreshes and
 * payment notices while a save runs, and m_forceReset makes the next figures rebuild the lines
 * even when they are equal.
 */
#include "sales/BillMultiPay.h"

#include "cards/AccountRecords.h"
#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/SharedCodes.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"
#include "devices/dm_BankPosMachine.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <utility>

namespace {

using namespace PayModeCodes;

// Line type of a sale bill's payment lines.
constexpr int kSaleLine = 1;

// GetBoundCardKind returns one of these as a plain int, and bind and readSavedBalances take one as
// their kind.
enum CardKind
{
    NoCard = 0,
    MoneyCard = 1,
    TimeCard = 2,
    PackageCard = 3
};

// An amount that was never set is written as NULL, while a set amount of zero is written as zero;
// optMoney reads the difference back.
QVariant moneyOrNull(const std::optional<Money>& m)
{
    return m ? m->toVariant() : QVariant();
}

std::optional<Money> optMoney(const QVariant& v)
{
    return v.isNull() ? std::nullopt : std::optional<Money>(Money::fromVariant(v));
}

// For ids, where 0 means none: 0 becomes NULL. Figures for which zero is a real value go through
// optOrNull instead, so a time card with 0 times left stores 0, while a line without a card stores
// NULL in intCardID.
QVariant intOrNull(int v)
{
    return v ? QVariant(v) : QVariant();
}

template <typename T> QVariant optOrNull(const std::optional<T>& v)
{
    return v ? QVariant(*v) : QVariant();
}

} // namespace

// A payment line as it is written, with what the compensation of a failed
// commit needs.
struct TBillMultiPay::TNewRow
{
    // Also the key by which bookPayment finds the line's terminal sale.
    int line = 0; // position in the model
    // The line's id in the model. The paid entries point at it through intPayDetailID, so
    // insertPaidEntries can match them once the row has its database id.
    int intTempID = 0;
    int intPayMode = 0;
    Money decPayMoney;
    // The optional fields stay empty where the pay mode has no such figure, and are then written
    // as NULL rather than as zero.
    std::optional<double> decPayTime;
    std::optional<Money> decCashMoney;
    std::optional<double> decCentDesc;
    std::optional<int> intPayTime;
    int intCorrItemID = 0;
    int intCardDetailID = 0;
    QString vhrCardNo;
    QString vhrMemberName;
    std::optional<Money> decMoneyCardSurplus;
    std::optional<double> decCardCentSurplus;
    int intCardID = 0;
    std::optional<int> intTimeCardSurplus;
    std::optional<Money> decRealMoney;
    std::optional<Money> decAccountMoney;
    std::optional<Money> decAddCent;
    // Filled by awardLinePoints when points were booked; cancelNewBookings skips the points of a
    // line where it is still 0.
    int intAddCentDetailID = 0;
    std::optional<double> decCentExchangeRate;
    std::optional<Money> decBandCardSurplus;
    // The terminal's record of the bank-card sale. VoidStoredTerminalSales later looks for lines
    // where it is above 0.
    int intPosOperateID = 0;
    int intID = 0; // once written
    // The card (or credit member) whose balance the line keeps: the one its
    // booking took from.
    int balanceOwner = 0;
};

TBillMultiPay::TBillMultiPay() = default;

// A connection given to this object wins; without a valid one the application's shared connection
// is used.
QSqlDatabase TBillMultiPay::db() const
{
    return m_db.isValid() ? m_db : DMSys->Connection();
}

void TBillMultiPay::changed()
{
    if (OnChanged)
        OnChanged();
}

// Drops the payment lines without calling OnChanged, so a caller can make further changes and
// announce them once. The notice about time-item payments is held back during a save, which sends
// its own just before it commits.
void TBillMultiPay::resetLines()
{
    m_model.ResetLines();
    if (m_model.IsReady() && !m_committing && m_model.OnTimeItemPaymentsChanged)
        m_model.OnTimeItemPaymentsChanged();
}

void TBillMultiPay::ResetLines()
{
    resetLines();
    changed();
}

// A saved bill keeps the balances stored with it, so a read-only model is not refreshed; neither
// is one in the middle of a save, whose bookings are moving those balances.
void TBillMultiPay::FollowBalances()
{
    if (IsReadOnly() || m_committing || !m_model.IsReady())
        return;
    m_model.RefreshBalances();
    changed();
}

void TBillMultiPay::ApplyCountedSettlement(int line, const QList<TTimePayableEntry>& paid)
{
    // A bill whose total before discount is zero is paid in times alone: its entries then carry no
    // money, whatever amount the chosen entries came with, and keep their times.
    const bool priced = !m_model.Totals().decBeforePreferentMoney.isZero();
    QList<TPaidEntry> entries;
    for (const TTimePayableEntry& e : paid) {
        TPaidEntry p;
        p.intAccountID = e.intAccountID;
        p.intItemDetailID = e.intItemDetailID;
        p.intItemID = e.intItemID;
        p.decPayMoney = priced ? e.decPayMoney : Money();
        p.decPayTime = e.decAmount;
        p.decTimeSurplus = e.decCardPayItemSurplus;
        entries.append(p);
    }
    m_model.SetCountedSettlement(line, entries);
    changed();
}

// ---------------------------------------------------------------- loading

void TBillMultiPay::LoadBill(int billId)
{
    // Kept for readSavedBalances, which looks up the stored balances of this bill when a card is
    // bound later.
    m_billId = billId;
    m_selectedMode = 0;
    if (billId <= 0) {
        // Asked before Reset, which starts the model afresh. The notice below is needed only if
        // entries had been shown as paid by time items.
        const bool hadPaid = !m_model.PaidEntries().isEmpty();
        m_model.readOnly = false;
        m_model.Reset(Money(), 0, Money());
        if (hadPaid && !m_committing && m_model.OnTimeItemPaymentsChanged)
            m_model.OnTimeItemPaymentsChanged();
        changed();
        return;
    }

    TDAOQuery q(db(),
                QStringLiteral("select * from Sale_BillPayDetails where intType=:type and intBillID=:bill"
                               " order by intID"));
    q.bind(QStringLiteral("type"), kSaleLine);
    q.bind(QStringLiteral("bill"), billId);
    q.open();
    QList<TPayLine> lines;
    // Runs parallel to lines, one card for each, and must be appended to and shortened together
    // with it, because the merge below compares the last card of one with the last line of the
    // other.
    QList<int> lineCards;  // intCardID of each memory line
    QHash<int, int> keyOf; // a saved line merged into the next: its kept key
    while (q.next()) {
        TPayLine l;
        l.intID = q.value(QStringLiteral("intID")).toInt();
        l.intPayMode = q.value(QStringLiteral("intPayMode")).toInt();
        // Stays empty for a NULL column, so a line saved without an amount differs from one saved
        // with zero.
        l.decPayMoney = optMoney(q.value(QStringLiteral("decPayMoney")));
        const QVariant payTime = q.value(QStringLiteral("decPayTime"));
        if (!payTime.isNull())
            l.decPayTime = payTime.toDouble();
        const QVariant times = q.value(QStringLiteral("intPayTime"));
        if (!times.isNull())
            l.intPayTime = times.toInt();
        l.intCorrItemID = q.value(QStringLiteral("intCorrItemID")).toInt();
        l.intCardDetailID = q.value(QStringLiteral("intCardDetailID")).toInt();
        l.vhrCardCode = q.value(QStringLiteral("vhrCardNo")).toString();
        l.vhrMemberName = q.value(QStringLiteral("vhrMemberName")).toString();
        l.decRealMoney = Money::fromVariant(q.value(QStringLiteral("decRealMoney")));
        l.decAccountMoney = Money::fromVariant(q.value(QStringLiteral("decAccountMoney")));
        l.decAddCent = Money::fromVariant(q.value(QStringLiteral("decAddCent")));
        l.bitPayComplete = true;
        // One column serves two balances: the stored value of a card or the credit left to a
        // member. The pay mode decides which field of the line receives it.
        const Money surplus = Money::fromVariant(q.value(QStringLiteral("decMoneyCardSurplus")));
        if (l.intPayMode == kStoredValue)
            l.decCardSurplusMoney = surplus;
        else if (l.intPayMode == kOldTimeCard)
            l.intCardSurplusTime = q.value(QStringLiteral("intTimeCardSurplus")).toInt();
        else if (l.intPayMode == kCredit)
            l.decMemberCreditAccountSurplus = surplus;
        const int card = q.value(QStringLiteral("intCardID")).toInt();

        // Consecutive counted settlements of one card show as one line.
        if (l.intPayMode == kCounted && !lines.isEmpty() && lines.last().intPayMode == kCounted &&
            lineCards.last() == card) {
            const TPayLine& before = lines.last();
            // The later line takes over the sums and its own id stays, so the earlier line can be
            // removed. Two settlements of 30 and 20 on one card show as a single line of 50.
            l.decPayMoney = before.PayMoney() + l.PayMoney();
            l.decPayTime = before.decPayTime.value_or(0) + l.decPayTime.value_or(0);
            keyOf.insert(before.intID, l.intID);
            for (auto it = keyOf.begin(); it != keyOf.end(); ++it)
                if (it.value() == before.intID)
                    it.value() = l.intID;
            lines.removeLast();
            lineCards.removeLast();
        }
        // Counted after a merge has removed the earlier line, so the numbers shown run from 1
        // without gaps.
        l.intIndex = int(lines.size()) + 1;
        lines.append(l);
        lineCards.append(card);
    }
    q.close();

    TDAOQuery p(db(), QStringLiteral("select a.* from Sale_PayItemTimeDetails a where a.intPayDetailID in ("
                                     " select b.intID from Sale_BillPayDetails b"
                                     " where b.intType=:type and b.intBillID=:bill) order by a.intID"));
    p.bind(QStringLiteral("type"), kSaleLine);
    p.bind(QStringLiteral("bill"), billId);
    p.open();
    QList<TPaidEntry> paid;
    while (p.next()) {
        TPaidEntry e;
        // The entries are numbered afresh from 1 within the model; the id of their database row is
        // not kept.
        e.intID = int(paid.size()) + 1;
        const int line = p.value(QStringLiteral("intPayDetailID")).toInt();
        // An entry of a merged line moves to the line that took it over; for a line that was not
        // merged the lookup falls back to its own id.
        e.intPayDetailID = keyOf.value(line, line);
        e.intItemDetailID = p.value(QStringLiteral("intSaleEntryID")).toInt();
        e.decPayMoney = Money::fromVariant(p.value(QStringLiteral("decPayMoney")));
        e.decPayTime = p.value(QStringLiteral("decTime")).toDouble();
        e.decFundMoney = Money::fromVariant(p.value(QStringLiteral("decFundMoney")));
        e.decAccountMoney = Money::fromVariant(p.value(QStringLiteral("decAccountMoney")));
        e.decTimeSurplus = p.value(QStringLiteral("decTimeSurplus")).toDouble();
        e.intAccountDetailID = p.value(QStringLiteral("intAccountDetailID")).toInt();
        // Not stored as such: an entry saved without money is one that was paid in times alone,
        // which is how ApplyCountedSettlement leaves the entries of an unpriced bill.
        e.intItemTimePayOnly = e.decPayMoney.isZero() ? 1 : 0;
        paid.append(e);
    }
    p.close();

    m_model.readOnly = true;
    m_model.LoadSavedLines(lines, paid);
    if (!m_committing && m_model.OnTimeItemPaymentsChanged)
        m_model.OnTimeItemPaymentsChanged();
    m_selectedMode = lines.isEmpty() ? 0 : lines.first().intPayMode;
    changed();
}

// Sets what a money bill has to collect. Figures equal to the model's leave the payment lines
// alone, so repeating the call does not wipe what the cashier has entered; a change in receivable,
// quantity or time-only items drops the lines and the picked mode. The total before discount is
// not compared, so a change in it alone has no effect here.
void TBillMultiPay::SetBillTotals(int timeOnlyItems, Money beforeDiscount, Money receivable, double quantity)
{
    if (IsReadOnly())
        return;
    const TPayTotals& t = m_model.Totals();
    if (!m_forceReset && receivable == t.decShouldPayMoney && quantity == t.decShouldPayAmount &&
        timeOnlyItems == t.intShouldItemTimePayItems)
        return;
    resetLines();
    m_forceReset = false;
    // The last figure is the old time card's times: a bill collected in money owes none.
    // SetOldTimeCardTimes does the reverse and sets the receivable to zero.
    m_model.SetBillFigures(receivable, quantity, beforeDiscount, 0);
    m_model.SetShouldItemTimePayItems(timeOnlyItems);
    m_selectedMode = 0;
    changed();
}

// Sets what a bill paid by an old time card has to collect, in times instead of money. As in
// SetBillTotals, an equal figure keeps the lines unless a reset is forced.
void TBillMultiPay::SetOldTimeCardTimes(int times)
{
    if (IsReadOnly())
        return;
    const TPayTotals& t = m_model.Totals();
    if (!m_forceReset && times == t.intShouldPayTime_Old)
        return;
    resetLines();
    m_forceReset = false;
    // The quantity and the total before discount are handed back as the model holds them, so this
    // call replaces just the receivable and the times.
    m_model.SetBillFigures(Money(), t.decShouldPayAmount, t.decBeforePreferentMoney, times);
    m_model.SetShouldItemTimePayItems(0);
    m_selectedMode = 0;
    changed();
}

// ---------------------------------------------------------------- binding

void TBillMultiPay::BindMoneyCard(int cardId)
{
    bind(MoneyCard, cardId);
}

void TBillMultiPay::BindTimeCard(int cardId)
{
    bind(TimeCard, cardId);
}

void TBillMultiPay::BindPackageCard(int cardId)
{
    bind(PackageCard, cardId);
}

// Binding a card of a kind that had none, or removing the bound cards, sets m_forceReset, so the
// next figures rebuild the payment lines even if the amounts are the same. Going from one card to
// another of the same kind does not set it, and binding the card already bound does nothing, not
// even OnChanged.
void TBillMultiPay::bind(int kind, int cardId)
{
    const TPayTotals& t = m_model.Totals();
    const int current = kind == MoneyCard  ? t.intCurrMoneyCardID
                        : kind == TimeCard ? t.intCurrTimeCardID
                                           : t.intCurrAvailableCardID;
    if (cardId <= 0) {
        // No card: whatever card of any kind was bound goes.
        if (GetBoundCardKind() == NoCard)
            return;
        m_model.BindMoneyCard(0);
        m_model.BindTimeCard(0);
        m_model.BindAvailableCard(0);
        m_forceReset = true;
        changed();
        return;
    }
    if (cardId == current)
        return;
    if (current == 0)
        m_forceReset = true;
    if (kind == MoneyCard)
        m_model.BindMoneyCard(cardId);
    else if (kind == TimeCard)
        m_model.BindTimeCard(cardId);
    else
        m_model.BindAvailableCard(cardId);
    // A saved bill shows the balance the card had when the bill was paid, so the figures stored
    // with its lines are put over those of the newly bound card.
    if (IsReadOnly())
        readSavedBalances(kind, cardId);
    changed();
}

// Takes the balances from the bill's first line paid by this card, in old-time-card mode for a
// time card and in stored-value mode for the other kinds. If the card paid no such line, the model
// keeps what binding the card gave it.
void TBillMultiPay::readSavedBalances(int kind, int cardId)
{
    TDAOQuery q(db(), QStringLiteral("select decMoneyCardSurplus, decBandCardSurplus, intTimeCardSurplus"
                                     " from Sale_BillPayDetails where intType=:type and intBillID=:bill"
                                     " and intPayMode=:mode and intCardID=:card order by intID limit 1"));
    q.bind(QStringLiteral("type"), kSaleLine);
    q.bind(QStringLiteral("bill"), m_billId);
    q.bind(QStringLiteral("mode"), kind == TimeCard ? kOldTimeCard : kStoredValue);
    q.bind(QStringLiteral("card"), cardId);
    q.open();
    if (!q.next())
        return;
    // For a money card this one figure serves as both amounts of SetBandCardMoney; a package card
    // has its total in a column of its own.
    const Money own = Money::fromVariant(q.value(0));
    if (kind == MoneyCard)
        m_model.SetBandCardMoney(own, own);
    else if (kind == TimeCard)
        m_model.SetBandCardTime(q.value(2).toInt());
    else
        m_model.SetBandCardMoney(Money::fromVariant(q.value(1)), own);
}

// ---------------------------------------------------------------- pay modes

void TBillMultiPay::applyPickedMode(int mode)
{
    resetLines();
    // A mode the model does not offer at the moment counts as no choice: the lines stay reset and
    // no error is raised.
    m_selectedMode = m_model.OfferedPayModes().indexOfId(mode) >= 0 ? mode : 0;
    if (m_selectedMode == 0)
        return;
    try {
        m_model.SetPayMode(0, mode);
    } catch (const EKorvaneError&) {
        // The line keeps no mode.
        try {
            m_model.SetPayMode(0, 0);
        } catch (const EKorvaneError&) {
        }
        throw;
    }
}

void TBillMultiPay::PickPayMode(int mode)
{
    if (IsReadOnly())
        return;
    try {
        applyPickedMode(mode);
    } catch (const EKorvaneError&) {
        // The lines were already reset when the mode failed, so the listener is told before the
        // error leaves.
        changed();
        throw;
    }
    changed();
}

void TBillMultiPay::SelectPayMode(int mode)
{
    if (IsReadOnly())
        return;
    // The failure is held back as text, because the fall-back to cash may make it pointless. It is
    // raised last, when the model is settled and OnChanged has run.
    QString failure;
    try {
        applyPickedMode(mode);
    } catch (const EKorvaneError& e) {
        failure = e.message();
    }
    // An empty or exhausted stored-value card falls back to cash.
    if (mode == kStoredValue && m_model.NonPayMoney() == m_model.Totals().decShouldPayMoney) {
        failure.clear();
        try {
            applyPickedMode(kCash);
        } catch (const EKorvaneError& e) {
            failure = e.message();
        }
    }
    changed();
    if (!failure.isEmpty())
        RaiseError(failure);
}

// ---------------------------------------------------------------- questions

int TBillMultiPay::GetBoundCardKind() const
{
    const TPayTotals& t = m_model.Totals();
    if (t.intCurrMoneyCardID > 0)
        return MoneyCard;
    if (t.intCurrTimeCardID > 0)
        return TimeCard;
    if (t.intCurrAvailableCardID > 0)
        return PackageCard;
    return NoCard;
}

// True once the bill is fully paid and at least one line names a card of the bound kind. While
// money is still open the answer is false, even if the card already pays a part.
bool TBillMultiPay::IsBoundCardUsed() const
{
    const int kind = GetBoundCardKind();
    if (!IsPayComplete() || kind == NoCard)
        return false;
    for (int i = 0; i < m_model.LineCount(); ++i) {
        const TPayLine& l = m_model.Line(i);
        if ((kind == MoneyCard && l.intMoneyCardID > 0) || (kind == TimeCard && l.intTimeCardID > 0) ||
            (kind == PackageCard && l.intAvailableCardID > 0))
            return true;
    }
    return false;
}

bool TBillMultiPay::NeedsCreditAuthorisation() const
{
    int sum = 0;
    for (int i = 0; i < m_model.LineCount(); ++i)
        sum += m_model.Line(i).intShouldCheckAuthor;
    return sum > 0;
}

// Tells whether the bound package card holds time items for at least one entry of the bill, by
// comparing item ids. A missing callback, or one that returns no answer, counts as no.
bool TBillMultiPay::HasTimeCardPayableItems()
{
    const int card = m_model.Totals().intCurrAvailableCardID;
    if (!m_model.IsReady() || card <= 0 || !m_model.OnGetTimeCardPayItems || !m_model.OnGetCardTimeItems)
        return false;
    const std::optional<QStringList> entries = m_model.OnGetTimeCardPayItems();
    const std::optional<TStringObjectList> items = m_model.OnGetCardTimeItems(card);
    if (!entries || !items)
        return false;
    QSet<int> cardItems;
    for (const TStringObjectItem& item : *items)
        cardItems.insert(TTimeItemAccountLine(item.text).ItemID());
    return std::any_of(entries->cbegin(), entries->cend(), [&](const QString& text) {
        return cardItems.contains(TArgRecord(text).IntOrZero(QStringLiteral("intItemID")));
    });
}

bool TBillMultiPay::IsEntryPaidByTimeItem(int entryId) const
{
    const QList<TPaidEntry>& paid = m_model.PaidEntries();
    return std::any_of(paid.cbegin(), paid.cend(),
                       [entryId](const TPaidEntry& p) { return p.intItemDetailID == entryId; });
}

// ---------------------------------------------------------------- the commit

namespace {

// Voids a terminal sale whose bill was not settled; the cashier is told when
// the terminal refuses the void (the money stays taken on the card).
void voidTerminalSale(const QString& billCode, Money amount)
{
    if (!dm_BankPosMachine)
        return;
    try {
        // An error is shown to the cashier instead of being passed on, because this runs while
        // another failure is being handled or a transaction is being rolled back, and the voids
        // that follow must still get their turn.
        dm_BankPosMachine->CancelConsume(billCode, amount);
    } catch (const std::exception& e) {
        Messenger().showMessage(
            QStringLiteral("结算未完成,银行卡消费%1元撤销失败,请在Pos机上撤销: ").arg(amount.toString()) +
            ErrorText(e));
    }
}

} // namespace

// Charges each bank-card line on the terminal and remembers its sale under the line's position.
// Call it before SaveBillPayments and leave the lines as they are in between: a line added,
// removed or moved would no longer match its sale. Without an enabled terminal it just forgets the
// earlier sales.
void TBillMultiPay::RunTerminalSales(const QString& billCode)
{
    m_terminalSales.clear();
    if (!dm_BankPosMachine || !dm_BankPosMachine->IsEnabled())
        return;
    for (int i = 0; i < m_model.LineCount(); ++i) {
        const TPayLine& l = m_model.Line(i);
        if (l.intPayMode != kBankCard)
            continue;
        const Money amount = l.PayMoney();
        try {
            const int record = dm_BankPosMachine->Consume(billCode, amount);
            // Added only after Consume has returned, so a sale that threw is not in the list, and
            // the handler below voids just those that went through before it.
            m_terminalSales.append({i, record, amount});
        } catch (...) {
            VoidTerminalSales(billCode);
            throw;
        }
    }
}

void TBillMultiPay::VoidTerminalSalesOnRollback(const QString& billCode)
{
    for (const TTerminalSale& t : std::as_const(m_terminalSales)) {
        const Money amount = t.amount;
        // The callback holds its own copies of the code and the amount, so it still works after
        // m_terminalSales has been emptied or filled for another bill.
        TransactionGuard::onRollback(db(), [billCode, amount] { voidTerminalSale(billCode, amount); });
    }
}

void TBillMultiPay::VoidTerminalSales(const QString& billCode)
{
    // The list is emptied before the first void, so a second call finds nothing and no sale is
    // voided twice.
    const QList<TTerminalSale> made = std::exchange(m_terminalSales, {});
    for (const TTerminalSale& t : made)
        voidTerminalSale(billCode, t.amount);
}

// Takes back the terminal sales of a bill already saved. It returns the amounts voided and, if the
// terminal could not be reached or refused, the reason; it stops at the first refusal, so both can
// be filled and the caller has to look at both.
TBillMultiPay::TTerminalVoids TBillMultiPay::VoidStoredTerminalSales(int billId, const QString& billCode)
{
    TTerminalVoids out;
    const QSqlDatabase conn = DMSys->Connection();
    // The bank-card lines whose sale the terminal recorded.
    struct Line
    {
        Money amount;
        int record;
    };
    QList<Line> lines;
    {
        TDAOQuery q(conn, QStringLiteral("select decPayMoney, intPosOperateID from Sale_BillPayDetails"
                                         " where intType=:type and intBillID=:bill and intPayMode=:mode"
                                         " and intPosOperateID > 0 order by intID"));
        q.bind(QStringLiteral("type"), kSaleLine);
        q.bind(QStringLiteral("bill"), billId);
        q.bind(QStringLiteral("mode"), kBankCard);
        q.open();
        while (q.next())
            lines.append({Money::fromVariant(q.value(0)), q.value(1).toInt()});
    }
    if (lines.isEmpty() || !dm_BankPosMachine)
        return out;
    try {
        if (!dm_BankPosMachine->IsEnabled())
            return out;
    } catch (const std::exception& e) {
        out.refusal = ErrorText(e);
        return out;
    }

    // What is still charged of each amount: the lines' sales, and the
    // terminal's records of the bill since the first of them (a sale the
    // terminal approved only after the wait ended, with its void; the voids
    // of an earlier back-out whose unit failed).
    QHash<qint64, int> charged;
    QSet<int> lineRecords;
    // Terminal records older than the bill's first stored sale are left out of the count, even if
    // they carry the same bill code.
    int firstRecord = lines.first().record;
    for (const Line& l : std::as_const(lines)) {
        // Counted by amount, because a void is matched to a sale by bill code and amount and not
        // by record. Two lines of 50 with one later void of 50 give 2 - 1 = 1, so the loop further
        // down voids one of them and skips the other.
        ++charged[Tdm_BankPosMachine::AmountInFen(l.amount)];
        lineRecords.insert(l.record);
        firstRecord = std::min(firstRecord, l.record);
    }
    {
        TDAOQuery q(conn,
                    QStringLiteral("select intID, intTransType, decMoney from Dev_PosMachineOperateRecord"
                                   " where intID >= :first and vhrBillCode = :code"
                                   " and intTransType in (:sale, :voided)"));
        q.bind(QStringLiteral("first"), firstRecord);
        q.bind(QStringLiteral("code"), billCode);
        q.bind(QStringLiteral("sale"), int(Tdm_BankPosMachine::Sale));
        q.bind(QStringLiteral("voided"), int(Tdm_BankPosMachine::SaleVoid));
        q.open();
        while (q.next()) {
            // The lines' own sales were counted above; counting their records again would void
            // more than was charged.
            if (lineRecords.contains(q.value(0).toInt()))
                continue;
            const qint64 fen = Tdm_BankPosMachine::AmountInFen(Money::fromVariant(q.value(2)));
            charged[fen] += q.value(1).toInt() == Tdm_BankPosMachine::Sale ? 1 : -1;
        }
    }

    for (const Line& l : std::as_const(lines)) {
        // A reference into the table, so lowering it also counts for the next line of the same
        // amount.
        int& left = charged[Tdm_BankPosMachine::AmountInFen(l.amount)];
        if (left <= 0)
            continue;
        --left;
        try {
            dm_BankPosMachine->CancelConsume(billCode, l.amount);
        } catch (const std::exception& e) {
            const QString reason = dm_BankPosMachine->LastRefusal();
            out.refusal = QStringLiteral("%1(银行卡消费%2元)").arg(ErrorText(e), l.amount.toString()) +
                          (reason.isEmpty() ? QString() : QStringLiteral("：") + reason);
            break;
        }
        out.voided.append(l.amount);
    }
    return out;
}

// Saving a bill's payments runs in one unit: the saved lines' card bookings
// are undone and the lines go, then each new line is booked on its card and
// written. A booking that fails undoes the bookings made so far.
void TBillMultiPay::SaveBillPayments(int billId, const QString& billCode, bool undoOnly)
{
    // A bill without any line in the model is left untouched, stored payments included.
    if (billId <= 0 || m_model.LineCount() == 0)
        return;
    m_committing = true;
    struct CommitFlag
    {
        bool& flag;
        // Runs on each way out, errors included; a flag left set would silence balance refreshes
        // and payment notices for good.
        ~CommitFlag() { flag = false; }
    } commitFlag{m_committing};

    QSqlDatabase conn = db();
    // Declared after the flag's guard and therefore destroyed before it, so m_committing is still
    // set while the unit ends.
    TransactionGuard unit(conn);

    undoSavedPayments(conn, billId);
    // With undoOnly, or while the bill is not fully paid, the save ends here: the old payments are
    // gone and no new ones are written.
    if (undoOnly || !m_model.IsPayComplete()) {
        unit.commit();
        return;
    }

    QList<TNewRow> rows;
    try {
        // The order matters. Bookings come first because the balances are read after them, the
        // lines are written with those balances, and the entries need the row ids the lines get
        // when written.
        bookNewPayments(billCode, rows);
        readBalancesAfterPayment(rows);
        insertPaymentRows(conn, billId, rows);
        insertPaidEntries(conn, rows);
    } catch (const std::exception& e) {
        // The text is taken before the bookings are undone. RaiseError then leaves before the
        // commit, so the unit is not committed.
        const QString message = ErrorText(e);
        cancelNewBookings(rows);
        RaiseError(QStringLiteral("结算失败: ") + message);
    }

    if (m_model.OnTimeItemPaymentsChanged)
        m_model.OnTimeItemPaymentsChanged();
    unit.commit();
}

// The saved lines: their card bookings are undone, then they go.
void TBillMultiPay::undoSavedPayments(const QSqlDatabase& conn, int billId)
{
    TBillMultiPayModel& m = m_model;
    struct Saved
    {
        int id, mode, detail, times, pointsDetail;
        Money pay, points;
    };
    // All rows are read before the first callback runs, so the query is finished by the time the
    // bookings and the lines are changed.
    QList<Saved> saved;
    {
        TDAOQuery q(conn, QStringLiteral("select intID, intPayMode, intCardDetailID, intPayTime, decPayMoney,"
                                         " intAddCentDetailID, decAddCent"
                                         " from Sale_BillPayDetails where intType=:type and intBillID=:bill"
                                         " order by intID"));
        q.bind(QStringLiteral("type"), kSaleLine);
        q.bind(QStringLiteral("bill"), billId);
        q.open();
        // The values follow the order of the struct's fields, not that of the select, which is why
        // column 5 comes before column 4. Keep both in step when a column is added.
        while (q.next())
            saved.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(),
                          q.value(5).toInt(), Money::fromVariant(q.value(4)),
                          Money::fromVariant(q.value(6))});
    }
    for (const Saved& s : saved) {
        if (m.OnCancelPayment) {
            // A counted line has no single booking: each entry it paid keeps its own booking id,
            // so the line's id is passed where other modes pass the card booking.
            if (s.mode == kCounted)
                m.OnCancelPayment(kCounted, s.id, s.times, s.pay);
            else
                m.OnCancelPayment(s.mode, s.detail, s.times, s.pay);
        }
        if (m.OnCancelAwardedPoints && s.pointsDetail > 0)
            m.OnCancelAwardedPoints(s.pointsDetail, s.points);
    }
    // The entries go in a second pass, after the bookings of all lines were cancelled, and before
    // the lines they hang on.
    for (const Saved& s : saved)
        if (s.mode == kCounted)
            dm_DAO->DeletePayTimeDetails(s.id);
    TDAOQuery del(conn, QStringLiteral("delete from Sale_BillPayDetails where intType=:type"
                                       " and intBillID=:bill"));
    del.bind(QStringLiteral("type"), kSaleLine);
    del.bind(QStringLiteral("bill"), billId);
    del.execute();
}

// Each line with a mode is booked on its card and remembered at once, so a
// later failure undoes its booking too; then the points it earned.
void TBillMultiPay::bookNewPayments(const QString& billCode, QList<TNewRow>& rows)
{
    for (int i = 0; i < m_model.LineCount(); ++i) {
        // A line without a mode pays nothing and gets no row.
        if (m_model.Line(i).intPayMode == 0)
            continue;
        TNewRow r = newPaymentRow(i);
        bookPayment(billCode, r);
        rows.append(r);
        // Works on the row in the list, not on the local copy, so the points booking it records is
        // there for cancelNewBookings and for the insert.
        awardLinePoints(rows.last());
    }
}

// The fields a line carries as it stands, before its booking.
TBillMultiPay::TNewRow TBillMultiPay::newPaymentRow(int i) const
{
    const TBillMultiPayModel& m = m_model;
    const TPayLine& l = m.Line(i);
    TNewRow r;
    r.line = i;
    r.intTempID = l.intID;
    r.intPayMode = l.intPayMode;
    r.decPayMoney = l.PayMoney();
    r.decPayTime = l.decPayTime;
    // What was handed over is kept just for cash and coupons; for other modes the column stays
    // NULL.
    if (l.intPayMode == kCash || l.intPayMode == kCoupon)
        r.decCashMoney = l.decCashMoney;
    if (l.intPayMode == kPoints)
        r.decCentDesc = m.CentDesc(i);
    if (l.intPayMode == kOldTimeCard) {
        r.intPayTime = l.intPayTime;
        r.intCorrItemID = l.intCorrItemID;
    }
    r.intCardDetailID = l.intCardDetailID;
    r.vhrCardNo = l.vhrCardCode;
    r.vhrMemberName = l.vhrMemberName;
    return r;
}

// Books the line on what pays it (card, terminal, credit) and fills in the
// real and account money it brought.
void TBillMultiPay::bookPayment(const QString& billCode, TNewRow& r)
{
    TBillMultiPayModel& m = m_model;
    const int i = r.line;
    const TPayLine& l = m.Line(i);
    // The money card comes before the package card when a line names both.
    const int card = l.intMoneyCardID > 0 ? l.intMoneyCardID : l.intAvailableCardID;
    switch (l.intPayMode) {
    case kStoredValue:
        if (card > 0) {
            r.intCardID = card;
            // Names the account whose balance readBalancesAfterPayment reads once all lines are
            // booked. Modes that leave it at 0 get no balance of their own.
            r.balanceOwner = card;
            Money real;
            // The callback reports through real how much of the payment was real money; the
            // account money is the whole amount taken.
            if (m.OnPayStoredValue)
                r.intCardDetailID = m.OnPayStoredValue(false, card, &real, r.decPayMoney);
            r.decRealMoney = real;
            r.decAccountMoney = r.decPayMoney;
        }
        break;
    case kPoints:
        if (card > 0) {
            r.intCardID = card;
            // Here the package card comes first, the other way round from intCardID: points are
            // taken from it when the line names both cards, and the balance is read from the same
            // account.
            r.balanceOwner = l.intAvailableCardID > 0 ? l.intAvailableCardID : l.intMoneyCardID;
            r.decCentExchangeRate = m.pointsRate;
            if (m.OnPayPoints)
                r.intCardDetailID =
                    m.OnPayPoints(false, r.balanceOwner, Money::fromDouble(r.decCentDesc.value_or(0)));
            // The line pays its full value as real money and nothing as account money; the points
            // taken are kept apart in decCentDesc.
            r.decRealMoney = r.decPayMoney;
            r.decAccountMoney = Money();
        }
        break;
    case kOldTimeCard: {
        r.intCardID = l.intTimeCardID;
        r.balanceOwner = r.intCardID;
        Money real;
        // The card is charged in times, and the money those times are worth comes back from the
        // callback. It serves as both the real and the account money.
        if (m.OnPayTimeCard)
            r.intCardDetailID = m.OnPayTimeCard(false, r.intCardID, &real, l.intPayTime.value_or(0));
        r.decRealMoney = real;
        r.decAccountMoney = real;
        break;
    }
    case kBankCard:
        // Looks for the sale RunTerminalSales made for this position. Without an enabled terminal
        // the line is accepted with no record, and its record id is written as NULL.
        if (const auto made = std::find_if(m_terminalSales.cbegin(), m_terminalSales.cend(),
                                           [i](const TTerminalSale& t) { return t.line == i; });
            made != m_terminalSales.cend()) {
            r.intPosOperateID = made->recordId;
        } else if (dm_BankPosMachine && dm_BankPosMachine->IsEnabled()) {
            // The terminal is never asked inside the unit (its wait would
            // hold the database): a line without its sale made before the
            // unit opened is refused.
            RaiseError(
                QStringLiteral("银行卡收款%1元尚未在Pos机上消费,请重新结算.").arg(r.decPayMoney.toString()));
        }
        // Money received like cash: it counts as real money.
        r.decRealMoney = r.decPayMoney;
        r.decAccountMoney = l.decAccountMoney;
        break;
    case kCounted:
        bookCountedPayment(billCode, r);
        break;
    case kCredit: {
        r.intCardID = l.intCreditMemberID;
        r.balanceOwner = r.intCardID;
        Money paidPart;
        if (m.OnPayMemberCredit)
            r.intCardDetailID = m.OnPayMemberCredit(false, r.intCardID, &paidPart, r.decPayMoney);
        // The amount charged is money the bill received.
        r.decRealMoney = r.decPayMoney;
        r.decAccountMoney = r.decPayMoney;
        break;
    }
    default: // cash, coupon, free of charge
        r.decRealMoney = r.decPayMoney;
        r.decAccountMoney = l.decAccountMoney;
        break;
    }
}

// A counted settlement books the entries it paid on the package card; what
// each booking took is kept on its entry.
void TBillMultiPay::bookCountedPayment(const QString& billCode, TNewRow& r)
{
    TBillMultiPayModel& m = m_model;
    const TPayLine& l = m.Line(r.line);
    r.intCardID = l.intAvailableCardID;
    if (!m.OnPayTimeItems)
        RaiseError(QStringLiteral("记次结算不能生成明细"));
    QStringList records;
    for (const TPaidEntry& p : m.PaidEntries()) {
        // The bill may have several counted settlements; each books only the entries that point at
        // it.
        if (p.intPayDetailID != l.intID)
            continue;
        TArgRecord rec;
        rec.SetInt(QStringLiteral("ID"), p.intID);
        rec.SetInt(QStringLiteral("AccountID"), p.intAccountID);
        // Fifteen digits, because the default of six would round the times: 1234.567 would be sent
        // as 1234.57.
        rec.SetValue(QStringLiteral("Time"), QString::number(p.decPayTime, 'g', 15));
        records << rec.Text();
    }
    m.OnPayTimeItems(false, r.intCardID, records, billCode);
    Money fund, account;
    for (const QString& text : records) {
        const TArgRecord rec(text);
        const Money f = rec.MoneyOrZero(QStringLiteral("FundMoney"));
        const Money a = rec.MoneyOrZero(QStringLiteral("AccountMoney"));
        // The record's ID leads back to the model's entry. Booking id and amounts are stored there
        // because insertPaidEntries later writes them from the model, not from these records.
        m.SetPaidEntryBooking(rec.IntOrZero(QStringLiteral("ID")), rec.IntOrZero(QStringLiteral("DetailID")),
                              f, a);
        fund += f;
        account += a;
    }
    r.decRealMoney = fund;
    r.decAccountMoney = account;
}

// Points earned by the line, on the bill's card.
void TBillMultiPay::awardLinePoints(TNewRow& row)
{
    const TPayTotals& totals = m_model.Totals();
    // The points go to the bill's bound card, which need not be the card that paid the line. With
    // neither a money card nor a package card bound, no points are given.
    const int pointsCard =
        totals.intCurrMoneyCardID > 0 ? totals.intCurrMoneyCardID : totals.intCurrAvailableCardID;
    if (!m_model.OnAwardPoints || pointsCard <= 0)
        return;
    Money points;
    const int detail = m_model.OnAwardPoints(false, row.intPayMode, &points,
                                             row.decRealMoney.value_or(Money()), row.decPayMoney, pointsCard);
    // Zero points leave the field empty, so the column is NULL.
    if (points > Money())
        row.decAddCent = points;
    if (detail > 0)
        row.intAddCentDetailID = detail;
}

// The balances a line keeps are its account's after the bill's bookings,
// read from the ledger inside this unit: whatever moved the account since
// the payment read it (a top-up, another desk) counts, and so does this
// bill. Stored value and member credit in money, points, an old time card's
// times; a bill of the bound package card keeps on every line the card's
// total and its stored value.
void TBillMultiPay::readBalancesAfterPayment(QList<TNewRow>& rows) const
{
    // Runs after all lines are booked, so two lines on one account keep the same final balance: a
    // card with 100 that pays 30 and 20 shows 50 on both.
    for (TNewRow& r : rows) {
        if (r.balanceOwner <= 0)
            continue;
        switch (r.intPayMode) {
        case kStoredValue:
            r.decMoneyCardSurplus = dm_DAO->GetCardStoredValue(r.balanceOwner);
            break;
        case kPoints:
            r.decCardCentSurplus = dm_DAO->GetCardPointsSurplus(r.balanceOwner).toDouble();
            break;
        case kOldTimeCard:
            r.intTimeCardSurplus = dm_DAO->GetCardTimesLeft(r.balanceOwner);
            break;
        case kCredit:
            r.decMoneyCardSurplus = dm_DAO->GetMemberCreditSurplus(r.balanceOwner);
            break;
        default:
            break;
        }
    }
    const int package = m_model.Totals().intCurrAvailableCardID;
    if (package <= 0)
        return;
    const Money total = dm_DAO->GetPackageCardTotal(package);
    const Money stored = dm_DAO->GetCardStoredValue(package);
    // Comes after the loop above on purpose and replaces what it put in decMoneyCardSurplus,
    // whatever the line's mode.
    for (TNewRow& r : rows) {
        r.decBandCardSurplus = total;
        r.decMoneyCardSurplus = stored;
    }
}

// Writes the lines; each learns its row id.
void TBillMultiPay::insertPaymentRows(const QSqlDatabase& conn, int billId, QList<TNewRow>& rows)
{
    // Read once, so the lines of one settlement carry the same time.
    const QDateTime now = DMSys->GetNow();
    for (TNewRow& r : rows) {
        TDAOQuery ins(
            conn,
            QStringLiteral(
                "insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney, "
                "decCashMoney,"
                " intPayTime, decPayTime, intCorrItemID, intCardDetailID, decExchangeRate, vhrCardNo,"
                " vhrMemberName, decMoneyCardSurplus, intCardID, intTimeCardSurplus, decCardCentSurplus,"
                " decRealMoney, decAccountMoney, decAddCent, intAddCentDetailID, dtmPayTime,"
                " decCentExchangeRate, decCentDesc, intTempID, decBandCardSurplus, intPosOperateID)"
                " values (:intType, :intBillID, :intPayMode, :decPayMoney, :decCashMoney, :intPayTime,"
                " :decPayTime, :intCorrItemID, :intCardDetailID, 100, :vhrCardNo, :vhrMemberName,"
                " :decMoneyCardSurplus, :intCardID, :intTimeCardSurplus, :decCardCentSurplus,"
                " :decRealMoney, :decAccountMoney, :decAddCent, :intAddCentDetailID, :dtmPayTime,"
                " :decCentExchangeRate, :decCentDesc, :intTempID, :decBandCardSurplus, "
                ":intPosOperateID)"));
        ins.bind(QStringLiteral("intType"), kSaleLine);
        ins.bind(QStringLiteral("intBillID"), billId);
        ins.bind(QStringLiteral("intPayMode"), r.intPayMode);
        ins.bind(QStringLiteral("decPayMoney"), r.decPayMoney.toVariant());
        ins.bind(QStringLiteral("decCashMoney"), moneyOrNull(r.decCashMoney));
        ins.bind(QStringLiteral("intPayTime"), optOrNull(r.intPayTime));
        ins.bind(QStringLiteral("decPayTime"), optOrNull(r.decPayTime));
        ins.bind(QStringLiteral("intCorrItemID"), intOrNull(r.intCorrItemID));
        ins.bind(QStringLiteral("intCardDetailID"), intOrNull(r.intCardDetailID));
        ins.bind(QStringLiteral("vhrCardNo"), r.vhrCardNo);
        ins.bind(QStringLiteral("vhrMemberName"), r.vhrMemberName);
        ins.bind(QStringLiteral("decMoneyCardSurplus"), moneyOrNull(r.decMoneyCardSurplus));
        ins.bind(QStringLiteral("intCardID"), intOrNull(r.intCardID));
        ins.bind(QStringLiteral("intTimeCardSurplus"), optOrNull(r.intTimeCardSurplus));
        ins.bind(QStringLiteral("decCardCentSurplus"), optOrNull(r.decCardCentSurplus));
        ins.bind(QStringLiteral("decRealMoney"), moneyOrNull(r.decRealMoney));
        ins.bind(QStringLiteral("decAccountMoney"), moneyOrNull(r.decAccountMoney));
        ins.bind(QStringLiteral("decAddCent"), moneyOrNull(r.decAddCent));
        ins.bind(QStringLiteral("intAddCentDetailID"), intOrNull(r.intAddCentDetailID));
        ins.bind(QStringLiteral("dtmPayTime"), now);
        ins.bind(QStringLiteral("decCentExchangeRate"), optOrNull(r.decCentExchangeRate));
        ins.bind(QStringLiteral("decCentDesc"), optOrNull(r.decCentDesc));
        // The model's line id, stored beside the row's own new id.
        ins.bind(QStringLiteral("intTempID"), r.intTempID);
        ins.bind(QStringLiteral("decBandCardSurplus"), moneyOrNull(r.decBandCardSurplus));
        ins.bind(QStringLiteral("intPosOperateID"), intOrNull(r.intPosOperateID));
        ins.execute();
        // Needed by insertPaidEntries, which writes it as the line the entries belong to.
        r.intID = int(ins.lastInsertId());
    }
}

// The entries each counted settlement paid, under its written line.
void TBillMultiPay::insertPaidEntries(const QSqlDatabase& conn, const QList<TNewRow>& rows)
{
    TBillMultiPayModel& m = m_model;
    if (m.PaidEntries().isEmpty() || !m.OnGetSaleEntryID)
        return;
    for (const TNewRow& r : rows) {
        // A copy, because SetPaidEntryItemDetail changes the model's entries while this loop is
        // still running over them.
        const QList<TPaidEntry> paid = m.PaidEntries();
        for (const TPaidEntry& p : paid) {
            if (p.intPayDetailID != r.intTempID)
                continue;
            // Turns the id the model uses for an entry into the id of the saved sale entry. For a
            // negative id the model's entry is updated too, so it names the saved one from then
            // on.
            const int entry = m.OnGetSaleEntryID(p.intItemDetailID);
            if (p.intItemDetailID < 0)
                m.SetPaidEntryItemDetail(p.intID, entry);
            TDAOQuery ins(conn, QStringLiteral("insert into Sale_PayItemTimeDetails (intPayDetailID,"
                                               " intSaleEntryID, decPayMoney, decTime, decFundMoney,"
                                               " decAccountMoney, decTimeSurplus, intAccountDetailID)"
                                               " values (:line, :entry, :pay, :time, :fund, :account,"
                                               " :surplus, :detail)"));
            ins.bind(QStringLiteral("line"), r.intID);
            ins.bind(QStringLiteral("entry"), entry);
            ins.bind(QStringLiteral("pay"), p.decPayMoney.toVariant());
            ins.bind(QStringLiteral("time"), p.decPayTime);
            // Fund and account money and the booking id were put in the model by
            // bookCountedPayment, so the entries have to be written after the booking.
            ins.bind(QStringLiteral("fund"), p.decFundMoney.toVariant());
            ins.bind(QStringLiteral("account"), p.decAccountMoney.toVariant());
            ins.bind(QStringLiteral("surplus"), p.decTimeSurplus);
            ins.bind(QStringLiteral("detail"), intOrNull(p.intAccountDetailID));
            ins.execute();
        }
    }
}

// Undoes what a failed commit booked, each step on its own.
void TBillMultiPay::cancelNewBookings(const QList<TNewRow>& rows)
{
    TBillMultiPayModel& m = m_model;
    for (const TNewRow& r : rows) {
        // An error here is dropped, so the points of this line and the remaining lines are still
        // undone and the caller can report the failure that started it.
        try {
            if (m.OnCancelPayment)
                m.OnCancelPayment(r.intPayMode, r.intCardDetailID, r.intPayTime.value_or(0), r.decPayMoney);
        } catch (const std::exception&) {
        }
        try {
            if (m.OnCancelAwardedPoints && r.intAddCentDetailID > 0)
                m.OnCancelAwardedPoints(r.intAddCentDetailID, r.decAddCent.value_or(Money()));
        } catch (const std::exception&) {
        }
    }
}
