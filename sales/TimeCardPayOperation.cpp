/*
 * Settles the open entries of a bill with the counted items of a time card. Open ticks the unpaid
 * entries, and binding a card reads its item rows and matches them to the entries by item id. The
 * cashier may then change ticks on entries or rows before Complete writes the payment into the
 * entries and the pay line. Row ticks last only until the card's items are read again.
 */
#include "sales/TimeCardPayOperation.h"

#include "cards/AccountRecords.h"
#include "core/Errors.h"

TTimeCardPayOperation::TTimeCardPayOperation(TPayLine& line, QList<TTimePayableEntry>& entries,
                                             TCardPayHandlers handlers)
    : m_line(line), m_entries(entries), m_handlers(std::move(handlers))
{}

void TTimeCardPayOperation::Open(int boundCardId)
{
    for (TTimePayableEntry& e : m_entries) {
        e.bitShouldPay = !e.bitPayed();
        e.bitCurrCardCanPay = false;
    }
    if (boundCardId > 0)
        BindCard(boundCardId);
}

void TTimeCardPayOperation::BindCard(int cardId)
{
    // Returns before the card id is stored, so without this handler the pay line keeps the card it
    // had.
    if (!m_handlers.GetCardTimeItems)
        return;
    m_line.intTimeCardID = cardId;
    loadCardItems();
}

void TTimeCardPayOperation::loadCardItems()
{
    m_rows.clear();
    const std::optional<TStringObjectList> lines = m_handlers.GetCardTimeItems(m_line.intTimeCardID);
    // No result leaves the rows empty, and Match then unticks the entries.
    if (lines) {
        for (const TStringObjectItem& item : *lines) {
            const TTimeItemAccountLine l(item.text);
            TTimeCardItemRow row;
            row.intTimeCardPayItemID = l.ItemID();
            row.vhrPayItem = l.ItemName();
            row.decValidSurplusTime = l.ValidSurplusTime();
            row.intAccountID = l.AccountID();
            m_rows.append(row);
        }
    }
    Match();
}

// Sums the times of the ticked unpaid entries per card row: two such entries of 2 and 1 give a row
// 3 to pay. The row is ticked only when that sum is above zero and Covers() accepts it.
void TTimeCardPayOperation::Match()
{
    for (TTimePayableEntry& e : m_entries)
        e.bitCurrCardCanPay = false;
    for (TTimeCardItemRow& row : m_rows) {
        Money sum;
        for (TTimePayableEntry& e : m_entries) {
            if (e.intPayItemID != row.intTimeCardPayItemID || e.bitPayed())
                continue;
            if (e.bitShouldPay)
                sum += Money::fromDouble(e.decShouldPayTime);
            // Set for unticked entries too, so that SetEntryShouldPay lets them be ticked later.
            e.bitCurrCardCanPay = true;
            e.intAccountID = row.intAccountID;
        }
        row.decShouldPayTime = sum;
        row.bitPayed = sum > Money() && row.Covers();
    }
    for (TTimePayableEntry& e : m_entries)
        if (!e.bitCurrCardCanPay)
            e.bitShouldPay = false;
}

// Returns indexes into m_rows, which SetRowPayed expects: sums of 0, 2 and 1 give 1 and 2.
QList<int> TTimeCardPayOperation::ShownRows() const
{
    QList<int> shown;
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).decShouldPayTime > Money())
            shown.append(i);
    return shown;
}

void TTimeCardPayOperation::SetRowPayed(int row, bool payed)
{
    TTimeCardItemRow& r = m_rows[row];
    if (payed && !r.Covers())
        RaiseError(QStringLiteral("该计次项目余额不足"));
    r.bitPayed = payed;
}

void TTimeCardPayOperation::SetEntryShouldPay(int entry, bool shouldPay)
{
    TTimePayableEntry& e = m_entries[entry];
    if (shouldPay && e.bitPayed())
        RaiseError(QStringLiteral("该项目已经结算了"));
    // With no card rows loaded the tick is accepted; a later Match drops it if the card has no
    // such item.
    if (shouldPay && !e.bitCurrCardCanPay && !m_rows.isEmpty())
        RaiseError(QStringLiteral("当前卡不能用于支付该项目"));
    e.bitShouldPay = shouldPay;
    if (m_line.intTimeCardID > 0 && m_handlers.GetCardTimeItems)
        loadCardItems();
}

void TTimeCardPayOperation::Complete()
{
    Money total;
    QStringList summary;
    int paid = 0;
    // Works on a copy, so the refusal below leaves the entries unchanged.
    QList<TTimePayableEntry> entries = m_entries;
    for (const TTimeCardItemRow& row : m_rows) {
        if (!row.bitPayed)
            continue;
        for (TTimePayableEntry& e : entries) {
            if (e.intPayItemID != row.intTimeCardPayItemID || !e.bitShouldPay || e.bitPayed())
                continue;
            e.intPayDetailID = m_line.intID;
            e.intCardID = m_line.intTimeCardID;
            // Entries of one row get the same surplus, the one left after the whole row is paid.
            e.decCardPayItemSurplus = row.AfterPaySurplusTime().toDouble();
            total += e.decPayMoney;
            ++paid;
        }
        summary << QStringLiteral("%1,%2").arg(row.vhrPayItem, row.AfterPaySurplusTime().toString(2));
    }
    // Counts entries, not rows, so a ticked row without a ticked unpaid entry is refused as well.
    if (paid == 0)
        RaiseError(QStringLiteral("未选择当前次卡结算计次项目为支付"));
    m_entries = entries;
    if (m_handlers.GetCardSummary) {
        const TArgRecord info(m_handlers.GetCardSummary(m_line.intTimeCardID));
        m_line.decPayMoney = total;
        m_line.vhrCardCode = info.Value(QStringLiteral("sCardNo"));
        m_line.vhrMemberName = info.Value(QStringLiteral("sMemberName"));
        const QString text = summary.join(QLatin1Char(';'));
        if (!text.isEmpty())
            m_line.vhrAfterPayTimeCardSurplus = text;
    }
}

QList<TTimePayableEntry> TTimeCardPayOperation::PaidBy(const TPayLine& line,
                                                       const QList<TTimePayableEntry>& entries)
{
    QList<TTimePayableEntry> paid;
    for (const TTimePayableEntry& e : entries)
        if (e.bitShouldPay && e.bitCurrCardCanPay && e.intPayDetailID == line.intID)
            paid.append(e);
    return paid;
}
