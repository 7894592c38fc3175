/*
 * Divides a package card's top-up between its stored-value account and its time items. Load merges
 * the card's accounts, the type's rates and the incoming lines into one row per item. The setters
 * change one figure and then call recalc, which makes the stored value whatever the items leave of
 * the total. Paid parts follow the ratio of paid to total. Result writes the split back as encoded
 * lines but checks nothing itself, so CheckSave has to run before it.
 */
#include "cards/PackageTopUpSplit.h"

#include "cards/PackageItemRow.h"
#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/dm_DAO.h"
#include "core/vx_StrTools.h"

namespace {

// Item id that marks the stored-value line in Result. Load skips negative ids, because it works
// the stored value out anew.
const int kPackageTopUpSplitStoredValueItem = -1;

// A field that cannot be parsed counts as zero and does not raise.
Money lineMoney(const QString& line, const char* name)
{
    Money m;
    return Money::parse(Tvx_StrTools::GetEncodedParamValue(line, QLatin1String(name)), &m) ? m : Money();
}

QString numberTextPackageTopUpSplit(Money m)
{
    return m.toTrimmedString(4);
}

std::int64_t timesRawPackageTopUpSplit(double t)
{
    return Money::fromDouble(t).raw();
}

} // namespace

// The order of the steps sets the order of the rows: items with an account first, then further
// items of the type, then items found only in the lines.
void TPackageTopUpSplit::Load(int cardId, int cardTypeId, const QStringList& lines, Money paid, Money total)
{
    rows.clear();
    m_balance = Money();
    QSqlDatabase db = DMSys->Connection();
    // The pointer goes into rows and may be invalid after the next append, so each one is used up
    // before addRow is called again.
    auto rowOf = [this](int itemId) -> TSplitItemRow* {
        for (TSplitItemRow& r : rows)
            if (r.itemId == itemId)
                return &r;
        return nullptr;
    };
    auto addRow = [this, &rowOf](int itemId) {
        if (TSplitItemRow* r = rowOf(itemId))
            return r;
        TSplitItemRow r;
        r.itemId = itemId;
        rows.append(r);
        return &rows.last();
    };
    if (cardId > 0) {
        TDAOQuery q(
            db, QStringLiteral("select s.intItemID, s.intAccountCate, s.intAccountID, a.decMoneySurplus,"
                               " a.decTimeSurplus from Card_AccountSet s"
                               " left join Member_Account a on a.intID=s.intAccountID"
                               " where s.intCardID=:card and s.intAccountCate in (1, 3) order by s.intID"));
        q.bind(QStringLiteral("card"), cardId);
        q.open();
        while (q.next()) {
            // The row of category 1 gives the stored-value balance and no item row; category 3
            // rows become time items.
            if (q.value(1).toInt() == 1) {
                m_balance = Money::fromVariant(q.value(3));
                continue;
            }
            TSplitItemRow* r = addRow(q.value(0).toInt());
            r->accountId = q.value(2).toInt();
            r->timeSurplus = q.value(4).toDouble();
        }
    }
    {
        const int type = cardTypeId != 0 ? cardTypeId : dm_DAO->GetCardTypeOfCard(cardId);
        TDAOQuery q(db, QStringLiteral("select intItemID, decTime, decMoney from CardType_ConsumeItemSet"
                                       " where intCardTypeID=:type order by intID"));
        q.bind(QStringLiteral("type"), type);
        q.open();
        while (q.next()) {
            // An item of the type for which the card has no account gets a row too, with accountId
            // 0.
            TSplitItemRow* r = addRow(q.value(0).toInt());
            r->rateTime = q.value(1).toDouble();
            r->rateMoney = Money::fromVariant(q.value(2));
        }
    }
    m_paid = paid;
    // Only the total and the paid amount come in: 1200 with 1000 paid makes a gift of 200.
    m_gift = total - paid;
    for (const QString& line : lines) {
        const int item = Tvx_StrTools::GetEncodedParamValue(line, QStringLiteral("ItemID")).toInt();
        if (item < 0)
            continue;
        TSplitItemRow* r = addRow(item);
        // The amounts are taken as they come and not worked out from the rate, so account money
        // that departs from the rate survives a reload.
        r->fundTime = lineMoney(line, "FundTime").toDouble();
        r->accountMoney = lineMoney(line, "Money");
        r->fundMoney = lineMoney(line, "FundMoney");
    }
    // One query is run again for each row, so it is closed before the next binding. An item that
    // is not found keeps an empty code and name.
    TDAOQuery q(db, QStringLiteral("select vhrCode, vhrName from ProductItem where intID=:id"));
    for (TSplitItemRow& r : rows) {
        q.bind(QStringLiteral("id"), r.itemId);
        q.open();
        if (q.next()) {
            r.itemCode = q.value(0).toString();
            r.itemName = q.value(1).toString();
        }
        q.close();
    }
    recalc();
}

// With 1000 paid of a total of 1200, account money of 300 has a paid part of 250. A total of zero
// or less gives zero and avoids the division.
Money TPackageTopUpSplit::share(Money money) const
{
    return totalMoney() > Money() ? money.mulRatio(m_paid.raw(), totalMoney().raw()) : Money();
}

Money TPackageTopUpSplit::itemsAccountMoney() const
{
    Money sum;
    for (const TSplitItemRow& r : rows)
        sum += r.accountMoney;
    return sum;
}

// With a total of 1200, 1000 of it paid, and items worth 300, the stored value is 900 and its paid
// part 750.
void TPackageTopUpSplit::recalc()
{
    m_storedValue = totalMoney() - itemsAccountMoney();
    if (!totalMoney().isZero())
        m_storedValueFund = m_storedValue.mulRatio(m_paid.raw(), totalMoney().raw());
}

// The rows keep their money here; Result takes the paid parts afresh from the paid and total
// amounts of that moment.
void TPackageTopUpSplit::SetPaid(Money paid)
{
    m_paid = paid;
    recalc();
}

void TPackageTopUpSplit::SetGift(Money gift)
{
    m_gift = gift;
    recalc();
}

// At a rate of 300 for 10 times, 4 times set the account money to 120. Without a rate the account
// money stays as it was. The row must be a valid position in rows.
void TPackageTopUpSplit::SetFundTime(int row, double times)
{
    TSplitItemRow& r = rows[row];
    r.fundTime = times;
    if (r.rateMoney > Money() && r.rateTime > 0)
        SetAccountMoney(row, r.rateMoney.mulRatio(timesRawPackageTopUpSplit(times), timesRawPackageTopUpSplit(r.rateTime)));
    recalc();
}

// The times are not changed, so the amount may differ from the rate until SetFundTime overwrites
// it.
void TPackageTopUpSplit::SetAccountMoney(int row, Money money)
{
    TSplitItemRow& r = rows[row];
    r.accountMoney = money;
    if (!money.isZero())
        r.fundMoney = share(money);
    recalc();
}

// A duplicate raises before rows is touched. No recalc is needed, as the new row has no account
// money yet.
void TPackageTopUpSplit::AddItem(int itemId)
{
    TSplitItemRow r = PackageItemRow::Added(rows, itemId, QStringLiteral("该项目已存在"));
    PackageItemRow::LookUp(itemId, &r.itemCode, &r.itemName);
    rows.append(r);
}

// The stored value is negative when the items take more than the total: 1300 out of 1200 leaves
// -100.
void TPackageTopUpSplit::CheckSave() const
{
    if (m_storedValue < Money())
        RaiseError(QStringLiteral("储值账户充值金额不能小于零,请调整实收总金额或赠送金额或计次项目金额"));
    for (const TSplitItemRow& r : rows) {
        if (r.fundTime < 0)
            RaiseError(QStringLiteral("计次项目充值次数不能为负"));
        if (r.fundTime > 0 && r.itemId <= 0)
            RaiseError(QStringLiteral("不能给无效计次项目充值"));
    }
}

void TPackageTopUpSplit::Result(QStringList& lines, Money& paid, Money& total) const
{
    total = lastTotal();
    paid = m_paid;
    lines.clear();
    QList<Money> shares;
    // The paid part is held back in shares and written last, because the final share may still
    // change.
    auto add = [&](int item, double times, Money money) {
        QString line;
        Tvx_StrTools::SetEncodedParamValue(line, QStringLiteral("ItemID"), QString::number(item));
        if (item >= 0)
            Tvx_StrTools::SetEncodedParamValue(line, QStringLiteral("FundTime"),
                                               numberTextPackageTopUpSplit(Money::fromDouble(times)));
        Tvx_StrTools::SetEncodedParamValue(line, QStringLiteral("Money"), numberTextPackageTopUpSplit(money));
        lines << line;
        shares << share(money);
    };
    if (m_storedValue > Money() && totalMoney() > Money())
        add(kPackageTopUpSplitStoredValueItem, 0, m_storedValue);
    // Time items with 0 times are left out, and a row with item id 0 gets no line.
    for (const TSplitItemRow& r : rows)
        if ((r.itemId < 0 && r.fundMoney > Money()) || (r.itemId >= 1 && r.fundTime > 0))
            add(r.itemId, r.fundTime, r.accountMoney);
    // When the whole total is split the last share takes what the others
    // leave of the paid amount, so the paid parts add up exactly.
    if (!shares.isEmpty() && total == totalMoney()) {
        Money others;
        for (int i = 0; i + 1 < shares.size(); ++i)
            others += shares.at(i);
        // With shares rounded to four places, 100 paid on three amounts of 100 gives 33.3333
        // twice, and the last takes 33.3334.
        shares.last() = m_paid - others;
    }
    for (int i = 0; i < lines.size(); ++i)
        Tvx_StrTools::SetEncodedParamValue(lines[i], QStringLiteral("FundMoney"), numberTextPackageTopUpSplit(shares.at(i)));
}
