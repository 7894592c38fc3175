// The turnover-tier commission of an employee over a period: the sales
// totals it rests on, the calculation from the totals (per category or over
// all sales) and the calculation per sale entry through a calculation table.
//
// The calculation table is a temporary table of the connection: each
// connection (each workstation) fills and sums its own rows, and the rows
// of one calculation stay for the sum that follows it.
#include "core/dm_DAO.h"

#include "core/CreditedTurnover.h"
#include "core/SharedCodes.h"

#include <algorithm>
#include <functional>

namespace {

// Sale bills that count: settled, not backed out, filled in the range.
const QString kCountingBill =
    QStringLiteral("coalesce(c.intBackOut,0)=0 and c.dtmAccountTime is not null"
                   " and c.dtmFillDate>=@dtmStartDate and c.dtmFillDate<@dtmEndDate");
// ... and marked for the statistics, as the totals need.
const QString kStatisticBill = kCountingBill + QStringLiteral(" and c.intInStati<>0");

// Bill kind 0 all, 1 bills without card (buyer not a member), 2 card bills.
const QString kBillKind =
    QStringLiteral("(@intBillKind=0 or (@intBillKind=1 and coalesce(c.intBuyerType,0)<>3)"
                   " or (@intBillKind=2 and c.intBuyerType=3))");

// Item kind (0 all) and statistics category (0 all) of the line's item.
const QString kItemKind = QStringLiteral(
    "(@intItemKind=0 or d.intProItemType=@intItemKind)"
    " and (@intTurnoverCate=0 or d.intProItemType in (select k.intKey2 from sys_KeyCorrelateSet k"
    " where k.intType=100 and k.intKey=@intTurnoverCate))");

// Shared by the functions that create, fill and sum the table, so that they work on the same one.
const QString kCalcTable = QStringLiteral("Calc_EmployeeTurnoverGainCalcDetails");

// The start belongs to the range and the end does not, so adjoining periods share no bill. Each
// statement built from kCountingBill or kStatisticBill names both parameters and needs this call
// before it is opened.
void bindRange(TDAOQuery& q, const QDateTime& start, const QDateTime& end)
{
    Tdm_DAO::SetAtParameter(q.Params(), QStringLiteral("dtmStartDate"), start);
    Tdm_DAO::SetAtParameter(q.Params(), QStringLiteral("dtmEndDate"), end);
}

// The sales totals of the employees' lines (bills, lines' totals, credited
// turnover) after the columns given, over the lines that pass the employee
// condition; a line counts once per employee, with his first row on it
// (whose row is first: the condition on the subquery's "x").
QString employeeTurnoverSql(const QString& columns, const QString& employee, const QString& firstRow,
                            const QString& tail)
{
    // Bills are counted distinct because a bill with three lines gives three joined rows, while
    // the sums take each row. The left join keeps lines whose item no longer exists; they pass
    // when item kind and category are 0. All the pieces go into one arg call, which replaces the
    // markers in a single pass, so markers inside an inserted text would not be replaced in turn.
    return QStringLiteral(
               "select %1count(distinct c.intID), sum(b.decDiscountTotal), sum(%8)"
               " from Sale_EntryEmployee a join Sale_BillEntry b on b.intID=a.intSaleEntryID"
               " join Sale_Bill c on c.intID=b.intBillID left join ProductItem d on d.intID=b.intItemID"
               " where %2 and %3 and %4%5"
               " and (@intSpecifyMode=0 or (@intSpecifyMode=1 and coalesce(a.bitIsAssigner,0)=0)"
               " or (@intSpecifyMode=2 and coalesce(a.bitIsAssigner,0)<>0))"
               " and a.intID=(select min(x.intID) from Sale_EntryEmployee x"
               " where x.intSaleEntryID=a.intSaleEntryID%6)%7")
        .arg(columns, kStatisticBill, kBillKind, kItemKind, employee, firstRow, tail,
             CreditedTurnover::Sql(QStringLiteral("a"), QStringLiteral("b")));
}

// The values a filter allows: 0 both, 1 or 2 that one.
QList<int> allowed(int filter)
{
    // A filter of 0, or another value outside 1 and 2, gives both values, and callers then
    // calculate the two kinds one after the other.
    if (filter == 1 || filter == 2)
        return {filter};
    return {1, 2};
}

// True when statistics categories group the item categories.
bool hasStatisticCategories(const QSqlDatabase& db, bool liveOnly)
{
    // With liveOnly a stopped category does not count. The caller that works from totals passes
    // false and the per-entry calculation passes true, so the two can choose different groupings
    // when all the categories are stopped.
    TDAOQuery q(db, liveOnly ? QStringLiteral(
                                   "select 1 from BaseData where intParentID=100 and bitIsStoped=0 limit 1")
                             : QStringLiteral("select 1 from BaseData where intParentID=100 limit 1"));
    q.open();
    const bool any = q.next();
    q.close();
    return any;
}

// One row of the per-entry calculation.
struct CalcRow
{
    // Id of the Sale_EntryEmployee row, not of the sale line: two employees on one line have two
    // different ids.
    int detailId = 0;
    // This and turnoverValue are kept as the database gave them, so that a NULL is written to the
    // calculation table as NULL; turnover is the same value as Money, for calculating.
    QVariant afterDiscount;
    QVariant turnoverValue;
    Money turnover;
    bool specify = false;
    int billKind = 1;
    int billId = 0;
    int itemId = 0;
    // Stays -1 when the line has no item or the item has no data type, so that such a row is not
    // mistaken for one of type 0.
    int dataType = -1;
    // Holds an id of one sort for all rows of a calculation, depending on whether statistics
    // categories are in use; it must not be compared between calculations.
    int category = 0; // statistics or item category; 0 none
    // Money-amount tier (index 0) and customer-count tier (index 1).
    double rate[2] = {0, 0};
    // A fixed amount from the tier. When it is above 0 it is the commission itself, and the rate
    // beside it is not applied.
    Money value[2];
    // Percentage taken off the turnover as cost before the rate is applied; a fixed amount ignores
    // it.
    double costRate[2] = {0, 0};
    Money gain[2];
};

// A stored calculation value: empty unless above 0.
QVariant positive(double v)
{
    // Gives a null of type double for 0 and below, so the column becomes NULL, which SQL sums
    // skip.
    return v > 0 ? QVariant(v) : QVariant(QMetaType(QMetaType::Double));
}

QVariant positive(Money v)
{
    return positive(v.toDouble());
}

} // namespace

// ---------------------------------------------------------------- sales totals

Tdm_DAO::TEmployeeTurnoverBatch::TEmployeeTurnoverBatch(Tdm_DAO* dao)
    : m_dao(dao), m_outer(dao && !dao->m_turnoverBatch)
{
    // Only the outermost batch object switches the cache on. One created while a batch is running,
    // or with a null dao, does nothing here or in its destructor, so an inner scope cannot end the
    // batch of the outer one.
    if (m_outer) {
        m_dao->m_batchTurnovers.clear();
        m_dao->m_turnoverBatch = true;
    }
}

Tdm_DAO::TEmployeeTurnoverBatch::~TEmployeeTurnoverBatch()
{
    // The cached totals are dropped with the batch. While it lasts, repeated questions are
    // answered from the cache, so bills changed in between do not show in totals already read.
    if (m_outer) {
        m_dao->m_turnoverBatch = false;
        m_dao->m_batchTurnovers.clear();
    }
}

// Returns the employee's sales total after discount and hands out the credited turnover and the
// number of distinct bills; both pointers may be null. Inside a batch the first question for a set
// of filters reads all employees at once, and later ones are lookups. Employee 0, meaning
// everybody, bypasses the batch: adding up the employees' totals would count a line shared by two
// of them twice.
Money Tdm_DAO::GetEmployeeItemKindTurnover(int employeeId, int itemKind, int turnoverCate,
                                           const QDateTime& start, const QDateTime& end, int billKind,
                                           int specifyMode, Money* turnover, int* customerCount)
{
    if (m_turnoverBatch && employeeId > 0) {
        // The key holds each argument that changes the query's result except the employee, since
        // one entry serves all of them. A new filter added to the query must be added here too, or
        // a total of other filters would be returned. Milliseconds keep close range limits apart.
        const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                                .arg(start.toString(Qt::ISODateWithMs), end.toString(Qt::ISODateWithMs))
                                .arg(itemKind)
                                .arg(turnoverCate)
                                .arg(billKind)
                                .arg(specifyMode);
        auto found = m_batchTurnovers.constFind(key);
        if (found == m_batchTurnovers.cend()) {
            // Every employee's, grouped: his first row on a line counts it.
            TDAOQuery q(Connection(),
                        employeeTurnoverSql(QStringLiteral("a.intEmployeeID, "), QString(),
                                            QStringLiteral(" and x.intEmployeeID=a.intEmployeeID"),
                                            QStringLiteral(" group by a.intEmployeeID")));
            bindRange(q, start, end);
            SetAtParameter(q.Params(), QStringLiteral("intItemKind"), itemKind);
            SetAtParameter(q.Params(), QStringLiteral("intTurnoverCate"), turnoverCate);
            SetAtParameter(q.Params(), QStringLiteral("intBillKind"), billKind);
            SetAtParameter(q.Params(), QStringLiteral("intSpecifyMode"), specifyMode);
            // The employee id comes first in this query, so the bill count, sales and credited
            // turnover sit one column further right than in the query for a single employee below.
            QHash<int, TBatchTurnover> employees;
            q.open();
            while (q.next())
                employees.insert(q.value(0).toInt(), {Money::fromVariant(q.value(2)),
                                                      Money::fromVariant(q.value(3)), q.value(1).toInt()});
            q.close();
            // The result is stored even when no employee had sales, so an empty period is not
            // queried again during the batch.
            found = m_batchTurnovers.insert(key, employees);
        }
        // An employee without matching lines is not in the hash, and value() then gives a
        // default-constructed entry.
        const TBatchTurnover t = found->value(employeeId);
        if (turnover)
            *turnover = t.credited;
        if (customerCount)
            *customerCount = t.bills;
        return t.sales;
    }
    // His first row on a line (the line's first row when all employees are
    // asked for).
    TDAOQuery q(Connection(),
                employeeTurnoverSql(
                    QString(), QStringLiteral(" and (@intEmployeeID=0 or a.intEmployeeID=@intEmployeeID)"),
                    QStringLiteral(" and (@intEmployeeID=0 or x.intEmployeeID=@intEmployeeID)"), QString()));
    TDAOParams& p = q.Params();
    bindRange(q, start, end);
    SetAtParameter(p, QStringLiteral("intEmployeeID"), employeeId);
    SetAtParameter(p, QStringLiteral("intItemKind"), itemKind);
    SetAtParameter(p, QStringLiteral("intTurnoverCate"), turnoverCate);
    SetAtParameter(p, QStringLiteral("intBillKind"), billKind);
    SetAtParameter(p, QStringLiteral("intSpecifyMode"), specifyMode);
    q.open();
    // An aggregate query without a group by returns one row even when no line matches, with a
    // count of 0 and sums of NULL, so the result of next() is not tested.
    q.next();
    const int count = q.value(0).toInt();
    const Money total = Money::fromVariant(q.value(1));
    const Money credited = Money::fromVariant(q.value(2));
    q.close();
    if (turnover)
        *turnover = credited;
    if (customerCount)
        *customerCount = count;
    return total;
}

// Works from the bill lines without joining their employees. A line with two employees therefore
// counts once, and a line with none counts as well, so the result need not equal the sum of the
// employees' totals.
Money Tdm_DAO::GetItemKindTurnover(int itemKind, int billKind, const QDateTime& start, const QDateTime& end,
                                   int* billCount)
{
    TDAOQuery q(Connection(),
                QStringLiteral("select count(distinct c.intID), sum(b.decDiscountTotal)"
                               " from Sale_BillEntry b join Sale_Bill c on c.intID=b.intBillID"
                               " left join ProductItem d on d.intID=b.intItemID"
                               " where %1 and %2 and (@intItemKind=0 or d.intProItemType=@intItemKind)")
                    .arg(kStatisticBill, kBillKind));
    bindRange(q, start, end);
    SetAtParameter(q.Params(), QStringLiteral("intItemKind"), itemKind);
    SetAtParameter(q.Params(), QStringLiteral("intBillKind"), billKind);
    q.open();
    q.next();
    const int count = q.value(0).toInt();
    const Money total = Money::fromVariant(q.value(1));
    q.close();
    if (billCount)
        *billCount = count;
    return total;
}

// For example, 8 in the morning of the 5th gives the 5th, and so does midnight itself, because the
// comparison includes it. The bare date of the 5th is a shorter text, sorts before that midnight
// and gives the 4th. The column text is inserted several times, so it must be an expression that
// can be repeated.
QString Tdm_DAO::DayOfTimeSql(const QString& column)
{
    // A time of the day's form sorts after its midnight; a date alone sorts
    // before it and so belongs to the day before.
    return QStringLiteral("(case when %1 >= substr(%1, 1, 10) || ' 00:00:00' then substr(%1, 1, 10)"
                          " else date(substr(%1, 1, 10), '-1 day') end)")
        .arg(column);
}

namespace {

// The key columns of the grouped totals, over the bill c and the item d.
QStringList turnoverKeyColumns(int keys)
{
    using K = Tdm_DAO::TTurnoverKey;
    // The order is fixed as employee, item kind, day, month, whatever way the caller combined the
    // flags. The parts of the result keys follow this order, so a change here changes how callers
    // must build their keys.
    QStringList columns;
    if (keys & int(K::Employee))
        columns << QStringLiteral("a.intEmployeeID");
    if (keys & int(K::ItemKind))
        columns << QStringLiteral("d.intProItemType");
    if (keys & int(K::Day))
        columns << Tdm_DAO::DayOfTimeSql(QStringLiteral("c.dtmFillDate"));
    if (keys & int(K::Month))
        columns
            << QStringLiteral("substr(%1, 1, 7)").arg(Tdm_DAO::DayOfTimeSql(QStringLiteral("c.dtmFillDate")));
    return columns;
}

// Expects the key columns first, then the bill count, the sales and, if asked for, the credited
// turnover. Employee 7 with item kind 12 is stored under "7|12"; a NULL part becomes empty, as in
// "7|". Bill counts of several keys must not be added up, because a bill with lines of two item
// kinds is counted under both.
Tdm_DAO::TTurnoverTotals readTurnoverTotals(TDAOQuery& q, int keyCount, bool credited)
{
    Tdm_DAO::TTurnoverTotals totals;
    q.open();
    while (q.next()) {
        QStringList key;
        for (int k = 0; k < keyCount; ++k)
            key << q.value(k).toString();
        Tdm_DAO::TTurnoverTotal& t = totals[key.join(QLatin1Char('|'))];
        t.bills = q.value(keyCount).toInt();
        t.sales = Money::fromVariant(q.value(keyCount + 1));
        if (credited)
            t.credited = Money::fromVariant(q.value(keyCount + 2));
    }
    q.close();
    return totals;
}

} // namespace

Tdm_DAO::TTurnoverTotals Tdm_DAO::GetEmployeeTurnoverTotals(int keys, int employeeId, int itemKind,
                                                            const QDateTime& start, const QDateTime& end,
                                                            int billKind)
{
    // The employee is part of the key even if the caller did not ask for it, since the credited
    // turnover belongs to one employee. Callers must expect the id as the first part of each key.
    keys |= int(TTurnoverKey::Employee);
    const QStringList columns = turnoverKeyColumns(keys);
    // The same text serves the select list and the group by, which keeps the two in step. In
    // SQLite a cross join also fixes the order in which the tables are read, so the narrow time
    // range is applied before lines and employees are visited.
    const QString key = columns.join(QStringLiteral(", "));
    // The bills of the range by their fill time, then their lines, then the
    // lines' employees, each line once per employee (his first row on it).
    TDAOQuery q(Connection(),
                QStringLiteral("select %1, count(distinct c.intID), sum(b.decDiscountTotal), sum(%5)"
                               " from Sale_Bill c cross join Sale_BillEntry b cross join Sale_EntryEmployee a"
                               " left join ProductItem d on d.intID=b.intItemID"
                               " where b.intBillID=c.intID and a.intSaleEntryID=b.intID and %2 and %3 and %4"
                               " and (@intEmployeeID=0 or a.intEmployeeID=@intEmployeeID)"
                               " and a.intID=(select min(x.intID) from Sale_EntryEmployee x where "
                               "x.intSaleEntryID=a.intSaleEntryID"
                               " and x.intEmployeeID=a.intEmployeeID)"
                               " group by %1")
                    .arg(key, kStatisticBill, kBillKind, kItemKind,
                         CreditedTurnover::Sql(QStringLiteral("a"), QStringLiteral("b"))));
    TDAOParams& p = q.Params();
    bindRange(q, start, end);
    SetAtParameter(p, QStringLiteral("intEmployeeID"), employeeId);
    SetAtParameter(p, QStringLiteral("intItemKind"), itemKind);
    // The shared item condition names this parameter, so it is bound although no category can be
    // chosen here; 0 lets all categories pass.
    SetAtParameter(p, QStringLiteral("intTurnoverCate"), 0);
    SetAtParameter(p, QStringLiteral("intBillKind"), billKind);
    return readTurnoverTotals(q, int(columns.size()), true);
}

Tdm_DAO::TTurnoverTotals Tdm_DAO::GetTurnoverTotals(int keys, const QDateTime& start, const QDateTime& end,
                                                    int billKind)
{
    // The employee flag is removed because this query does not join the employee rows, and the
    // column a.intEmployeeID would not exist in it.
    keys &= ~int(TTurnoverKey::Employee);
    QStringList columns = turnoverKeyColumns(keys);
    if (columns.isEmpty())
        columns << QStringLiteral("''"); // one row of all lines (none without lines)
    const QString key = columns.join(QStringLiteral(", "));
    TDAOQuery q(Connection(), QStringLiteral("select %1, count(distinct c.intID), sum(b.decDiscountTotal)"
                                             " from Sale_Bill c cross join Sale_BillEntry b"
                                             " left join ProductItem d on d.intID=b.intItemID"
                                             " where b.intBillID=c.intID and %2 and %3 group by %1")
                                  .arg(key, kStatisticBill, kBillKind));
    bindRange(q, start, end);
    SetAtParameter(q.Params(), QStringLiteral("intBillKind"), billKind);
    return readTurnoverTotals(q, int(columns.size()), false);
}

// ---------------------------------------------------------------- calculation from the totals

void Tdm_DAO::CalcItemKindTierGain(int employeeId, bool strictModes, int billKind, const QDateTime& start,
                                   const QDateTime& end, bool tierByTier, int specifyMode, int turnoverCate,
                                   int itemKind, Money* commission, Money* turnover)
{
    int count = 0;
    // The turnover is handed out before the mode is checked, so a caller gets it even when the
    // commission stays 0. Both result pointers must be valid, since they are written or read
    // without a test.
    GetEmployeeItemKindTurnover(employeeId, itemKind, turnoverCate, start, end, billKind, specifyMode,
                                turnover, &count);
    *commission = Money();
    // A mode outside the range from All to Designated has no tiers and earns nothing. Further
    // down, a bill kind of 0 uses the tiers for bills without card, and a kind at or above
    // CardBill uses the card tiers.
    if (specifyMode < toInt(SpecifyMode::All) || specifyMode > toInt(SpecifyMode::Designated))
        return;
    *commission = CalcTierGain(employeeId, strictModes, itemKind, turnoverCate,
                               billKind >= toInt(GainBillKind::CardBill) ? toInt(GainBillKind::CardBill)
                                                                         : toInt(GainBillKind::WithoutCard),
                               *turnover, specifyMode == toInt(SpecifyMode::Designated), tierByTier);
}

void Tdm_DAO::CalcItemKindTierGainWithCount(int employeeId, bool strictModes, int billKind,
                                            const QDateTime& start, const QDateTime& end, bool tierByTier,
                                            int specifyMode, int turnoverCate, int itemKind,
                                            Money* commission, Money* turnover, int* customerCount,
                                            Money* fourth)
{
    // This result is set to 0 when the caller asks for it; no other value is assigned to it here.
    if (fourth)
        *fourth = Money();
    *commission = Money();
    GetEmployeeItemKindTurnover(employeeId, itemKind, turnoverCate, start, end, billKind, specifyMode,
                                turnover, customerCount);
    // Without credited turnover the tiers are not looked up, so the commission remains 0 whatever
    // the lowest tier gives. CalcItemKindTierGain has no such exit and leaves that case to
    // CalcTierGain.
    if (turnover->isZero())
        return;
    if (specifyMode < toInt(SpecifyMode::All) || specifyMode > toInt(SpecifyMode::Designated))
        return;
    *commission = CalcTierGain(employeeId, strictModes, itemKind, turnoverCate,
                               billKind >= toInt(GainBillKind::CardBill) ? toInt(GainBillKind::CardBill)
                                                                         : toInt(GainBillKind::WithoutCard),
                               *turnover, specifyMode == toInt(SpecifyMode::Designated), tierByTier);
}

void Tdm_DAO::CalcEmployeeKindsTierGain(int employeeId, bool strictModes, int billKind,
                                        const QDateTime& start, const QDateTime& end, bool tierByTier,
                                        int specifyMode, Money* commission, Money* turnover)
{
    const QSqlDatabase db = Connection();
    // A stopped statistics category is enough to choose this grouping, but the list below leaves
    // stopped ones out, so their sales add neither turnover nor commission.
    const bool byStatistics = hasStatisticCategories(db, false);
    QList<int> categories;
    if (byStatistics) {
        TDAOQuery q(db, QStringLiteral("select intID from BaseData where intParentID=100 and bitIsStoped=0"
                                       " order by vhrCode, intID"));
        q.open();
        while (q.next())
            categories.append(q.value(0).toInt());
        q.close();
    } else {
        // The item categories the employee sold on counting bills.
        TDAOQuery q(
            db, QStringLiteral("select k.intID from BaseData k where k.intParentID in (3, 4)"
                               " and k.bitIsStoped=0 and exists (select 1 from Sale_EntryEmployee a"
                               " join Sale_BillEntry b on b.intID=a.intSaleEntryID"
                               " join Sale_Bill c on c.intID=b.intBillID"
                               " join ProductItem d on d.intID=b.intItemID"
                               " where a.intEmployeeID=@intEmployeeID and d.intProItemType=k.intID and %1)"
                               " order by k.vhrCode, k.intID")
                    .arg(kStatisticBill));
        // The condition inserted into the query contains the range parameters, so the list holds
        // just the categories with sales in this period.
        bindRange(q, start, end);
        SetAtParameter(q.Params(), QStringLiteral("intEmployeeID"), employeeId);
        q.open();
        while (q.next())
            categories.append(q.value(0).toInt());
        q.close();
    }

    Money totalGain;
    Money totalTurnover;
    // Each category reaches its tier on its own turnover: 600 in each of two categories is looked
    // up twice as 600, not once as 1200. An item kind assigned to two statistics categories adds
    // its sales to both, and so twice to the total.
    for (int category : std::as_const(categories)) {
        Money gain;
        Money credited;
        // The id goes into the parameter of its own sort and the other gets 0, which means no
        // restriction. Passing it in both would compare one id with two different kinds of
        // category.
        CalcItemKindTierGain(employeeId, strictModes, billKind, start, end, tierByTier, specifyMode,
                             byStatistics ? category : 0, byStatistics ? 0 : category, &gain, &credited);
        totalGain += gain;
        totalTurnover += credited;
    }
    *commission = totalGain;
    *turnover = totalTurnover;
}

void Tdm_DAO::CalcTurnoverGainFromTotals(int employeeId, bool strictModes, bool tierByTier,
                                         int billKindFilter, int specifyFilter, bool billKindsApart,
                                         bool designatedApart, bool perCategory, const QDateTime& start,
                                         const QDateTime& end, Money* commission, Money* turnover)
{
    Money totalGain;
    Money totalTurnover;
    // When designated sales are not kept apart, one pass with mode 0 covers all of them and the
    // filter is not used. When they are, a filter of 0 gives two passes, each finding its tier on
    // its own part of the turnover.
    const QList<int> specifyModes = designatedApart ? allowed(specifyFilter) : QList<int>{0};
    const QList<int> billKinds = billKindsApart ? allowed(billKindFilter) : QList<int>{0};
    for (int s : specifyModes) {
        if (perCategory) {
            // Bill kinds are split just in this branch. The calculation over all sales below reads
            // bill kind 0 and uses the tiers for bills without card, whatever the bill kind
            // settings say.
            for (int b : billKinds) {
                Money gain;
                Money credited;
                CalcEmployeeKindsTierGain(employeeId, strictModes, b, start, end, tierByTier, s, &gain,
                                          &credited);
                totalGain += gain;
                totalTurnover += credited;
            }
        } else {
            // Over all sales, on the general tiers.
            Money credited;
            GetEmployeeItemKindTurnover(employeeId, 0, 0, start, end, 0, s, &credited, nullptr);
            totalTurnover += credited;
            totalGain += CalcTierGain(employeeId, strictModes, 0, 0, toInt(GainBillKind::WithoutCard),
                                      credited, s == toInt(SpecifyMode::Designated), tierByTier);
        }
    }
    *commission = totalGain;
    *turnover = totalTurnover;
}

// ---------------------------------------------------------------- calculation per sale entry

namespace {

// The calculation table, emptied.
void ResetCalcDetailsTable(const QSqlDatabase& db)
{
    // Creating the table does nothing if the connection already has it from an earlier
    // calculation, which is why the rows must be deleted separately below. Without the delete, the
    // next sum would include the previous employee or period.
    TDAOQuery(db,
              QStringLiteral("create temp table if not exists %1 ("
                             "intID INTEGER PRIMARY KEY AUTOINCREMENT, intDetailID INTEGER,"
                             " decAfterDiscountMoney NUMERIC, decTurnoverMoney NUMERIC, bitSpecify INTEGER,"
                             " intBillKind INTEGER, decGainRate NUMERIC, decGainValue NUMERIC,"
                             " decCostRate NUMERIC, decGainMoney NUMERIC, decGainRate2 NUMERIC,"
                             " decGainValue2 NUMERIC, decCostRate2 NUMERIC, decGainMoney2 NUMERIC,"
                             " intBillID INTEGER, intItemID INTEGER)")
                  .arg(kCalcTable))
        .execute();
    TDAOQuery(db, QStringLiteral("delete from %1").arg(kCalcTable)).execute();
}

// The employee's sale entry rows of the period, in row order.
QList<CalcRow> ReadCalcRows(const QSqlDatabase& db, int employeeId, const QDateTime& start,
                            const QDateTime& end, bool byStatistics)
{
    // Uses the counting condition without the statistics mark, so bills left out of the totals are
    // included here. Each row of the employee counts, without the first-row rule of the totals.
    // The subquery picks the smallest statistics category of an item kind assigned to several, so
    // a row belongs to one category at most.
    TDAOQuery q(db,
                QStringLiteral("select a.intID, b.decDiscountTotal, %2, a.bitIsAssigner,"
                               " c.intBuyerType, c.intID, b.intItemID, d.intDataType, d.intProItemType,"
                               " (select min(k.intKey) from sys_KeyCorrelateSet k where k.intType=100"
                               " and k.intKey2=d.intProItemType)"
                               " from Sale_EntryEmployee a join Sale_BillEntry b on b.intID=a.intSaleEntryID"
                               " join Sale_Bill c on c.intID=b.intBillID"
                               " left join ProductItem d on d.intID=b.intItemID"
                               " where a.intEmployeeID=@intEmployeeID and %1 order by a.intID")
                    .arg(kCountingBill, CreditedTurnover::Sql(QStringLiteral("a"), QStringLiteral("b"))));
    bindRange(q, start, end);
    Tdm_DAO::SetAtParameter(q.Params(), QStringLiteral("intEmployeeID"), employeeId);
    QList<CalcRow> rows;
    q.open();
    while (q.next()) {
        CalcRow r;
        r.detailId = q.value(0).toInt();
        r.afterDiscount = q.value(1);
        r.turnoverValue = q.value(2);
        // Calculated from the stored variant, so the amount used for the tiers and the one written
        // to the table are the same figure.
        r.turnover = Money::fromVariant(r.turnoverValue);
        r.specify = q.value(3).toInt() != 0;
        // Buyer type 3 marks a card bill, as in the bill kind condition of the totals; a bill with
        // no buyer type counts as one without card.
        r.billKind =
            q.value(4).toInt() == 3 ? toInt(GainBillKind::CardBill) : toInt(GainBillKind::WithoutCard);
        r.billId = q.value(5).toInt();
        r.itemId = q.value(6).toInt();
        // The null test is needed because a NULL reads as 0, which is the data type of one of the
        // groups.
        r.dataType = q.value(7).isNull() ? -1 : q.value(7).toInt();
        // Column 9 is the statistics category and column 8 the item category; a NULL in either
        // becomes 0, the mark for none.
        r.category = byStatistics ? q.value(9).toInt() : q.value(8).toInt();
        rows.append(r);
    }
    q.close();
    return rows;
}

// The groups of rows computed together, by position in rows.
QList<QList<qsizetype>> CalcRowGroups(const QList<CalcRow>& rows, int calcMode)
{
    // Groups hold positions and not copies, so that the gains are written into the rows
    // themselves. The row list must not be reordered or shortened while the groups are in use. A
    // mode without a branch below gives no groups, and its rows keep gains of 0.
    QList<QList<qsizetype>> groups;
    auto groupWhere = [&](const std::function<bool(const CalcRow&)>& pick) {
        QList<qsizetype> g;
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (pick(rows.at(i)))
                g.append(i);
        // A group is added even when no row matches; the calculation then has nothing to loop
        // over.
        groups.append(g);
    };
    if (calcMode == toInt(TurnoverCalcMode::PerEntryAllItems)) {
        groupWhere([](const CalcRow&) { return true; });
    } else if (calcMode == toInt(TurnoverCalcMode::PerEntryServicesAndProducts)) {
        // Rows with neither data type 0 nor 1 fall in no group. They are still written to the
        // table, with their turnover but without a gain.
        groupWhere([](const CalcRow& r) { return r.dataType == 0; });
        groupWhere([](const CalcRow& r) { return r.dataType == 1; });
    } else if (calcMode == toInt(TurnoverCalcMode::PerEntryPerStatCategory)) {
        QList<int> categories;
        for (const CalcRow& r : std::as_const(rows))
            if (!categories.contains(r.category))
                categories.append(r.category);
        // Sorting puts category 0 in front, which the steps below depend on. With categories 0, 5
        // and 8 the groups are all rows, then 5, then 8; the later groups overwrite their rows'
        // results, and just the rows without a category keep those of the first group. In another
        // order the group of all rows would overwrite the others.
        std::sort(categories.begin(), categories.end());
        // Rows without a category are computed in a group of every row,
        // first; the rows with a category are then computed again in their
        // own groups.
        for (int category : std::as_const(categories)) {
            if (category == 0)
                groupWhere([](const CalcRow&) { return true; });
            else
                groupWhere([category](const CalcRow& r) { return r.category == category; });
        }
    }
    return groups;
}

using TCalcTierLookup =
    std::function<Tdm_DAO::TTierGain(const CalcRow& r, int billKind, int mode, double value)>;

// The commission of each row of a group on the money-amount and the
// customer-count tiers: the tier is found from the group's whole turnover
// and customers, or while running from those up to the row.
void SetGroupGains(QList<CalcRow>& rows, const QList<qsizetype>& group, bool running, bool billKindsApart,
                   bool designatedApart, const TCalcTierLookup& lookUp)
{
    // A first pass adds up the whole group, because without running totals even the first row
    // needs the final figures. Customers are counted as changes of bill along the rows, so the
    // rows of a bill must be adjacent to count once: bills 4, 4, 9 give 2 customers.
    Money wholeTurnover;
    int wholeCount = 0;
    int previousBill = 0;
    for (qsizetype i : group) {
        wholeTurnover += rows.at(i).turnover;
        // The test for 0 makes the first row count whatever its bill id is, even one equal to the
        // starting value of previousBill.
        if (wholeCount == 0 || rows.at(i).billId != previousBill)
            ++wholeCount;
        previousBill = rows.at(i).billId;
    }
    Money t;
    int n = 0;
    previousBill = 0;
    bool first = true;
    for (qsizetype i : group) {
        // A reference into the list, so the results land in the caller's rows and replace those of
        // an earlier group.
        CalcRow& r = rows[i];
        if (running) {
            // With turnovers of 300, 400 and 500, running totals look the tiers up at 300, 700 and
            // 1200, while otherwise all three rows use 1200. The row itself is included in its
            // running total.
            t += r.turnover;
            if (first || r.billId != previousBill)
                ++n;
            previousBill = r.billId;
            first = false;
        } else {
            t = wholeTurnover;
            n = wholeCount;
        }
        // When the bill kinds are not kept apart, card bills use the tiers for bills without card
        // too. The row keeps its real bill kind, which the later sum can still filter by.
        const int billKind = billKindsApart ? r.billKind : toInt(GainBillKind::WithoutCard);
        const bool designated = designatedApart && r.specify;
        const double values[2] = {t.toDouble(), double(n)};
        const int modes[2] = {toInt(TurnoverMode::Money), toInt(TurnoverMode::CustomerCount)};
        // The two measures are independent: each row gets one result from the money reached and
        // another from the customers reached, and they are stored and summed in separate columns.
        for (int k = 0; k < 2; ++k) {
            const Tdm_DAO::TTierGain g = lookUp(r, billKind, modes[k], values[k]);
            // Designated rows take the second pair of rate and amount of the same tier; the cost
            // rate on the third line is common to both.
            r.rate[k] = designated ? g.rateA : g.rate;
            r.value[k] = designated ? g.amountA : g.amount;
            r.costRate[k] = g.costRate;
            // A fixed amount comes before a percentage. The percentage applies to the row's own
            // turnover, not to the group's: with a turnover of 200, a cost rate of 10 and a rate
            // of 5 the gain is 200 x 0.9 x 0.05 = 9.
            if (r.value[k] > Money())
                r.gain[k] = r.value[k];
            else if (r.rate[k] > 0)
                r.gain[k] = r.turnover.mul((100 - r.costRate[k]) / 100).mul(r.rate[k] / 100);
            else
                r.gain[k] = Money();
        }
    }
}

void WriteCalcRows(const QSqlDatabase& db, const QList<CalcRow>& rows)
{
    // One insert statement is used for all rows, so each pass must bind every parameter again; one
    // left out could keep the value of the row before.
    TDAOQuery ins(
        db, QStringLiteral("insert into %1 (intDetailID, decAfterDiscountMoney, decTurnoverMoney,"
                           " bitSpecify, intBillKind, decGainRate, decGainValue, decCostRate, decGainMoney,"
                           " decGainRate2, decGainValue2, decCostRate2, decGainMoney2, intBillID, intItemID)"
                           " values (:intDetailID, :decAfterDiscountMoney, :decTurnoverMoney, :bitSpecify,"
                           " :intBillKind, :decGainRate, :decGainValue, :decCostRate, :decGainMoney,"
                           " :decGainRate2, :decGainValue2, :decCostRate2, :decGainMoney2, :intBillID,"
                           " :intItemID)")
                .arg(kCalcTable));
    for (const CalcRow& r : std::as_const(rows)) {
        ins.bind(QStringLiteral("intDetailID"), r.detailId);
        ins.bind(QStringLiteral("decAfterDiscountMoney"), r.afterDiscount);
        ins.bind(QStringLiteral("decTurnoverMoney"), r.turnoverValue);
        ins.bind(QStringLiteral("bitSpecify"), r.specify ? 1 : 0);
        ins.bind(QStringLiteral("intBillKind"), r.billKind);
        // From here index 0 fills the money-amount columns and index 1 the columns ending in 2.
        // Values of 0 and below become NULL in both sets.
        ins.bind(QStringLiteral("decGainRate"), positive(r.rate[0]));
        ins.bind(QStringLiteral("decGainValue"), positive(r.value[0]));
        ins.bind(QStringLiteral("decCostRate"), positive(r.costRate[0]));
        ins.bind(QStringLiteral("decGainMoney"), positive(r.gain[0]));
        ins.bind(QStringLiteral("decGainRate2"), positive(r.rate[1]));
        ins.bind(QStringLiteral("decGainValue2"), positive(r.value[1]));
        ins.bind(QStringLiteral("decCostRate2"), positive(r.costRate[1]));
        ins.bind(QStringLiteral("decGainMoney2"), positive(r.gain[1]));
        ins.bind(QStringLiteral("intBillID"), r.billId);
        ins.bind(QStringLiteral("intItemID"), r.itemId);
        ins.execute();
    }
}

} // namespace

void Tdm_DAO::BuildTurnoverGainCalcDetails(int calcMode, int employeeId, const QDateTime& start,
                                           const QDateTime& end, bool running, bool strictModes,
                                           bool billKindsApart, bool designatedApart)
{
    // The same connection must serve the reset, the writing and the sum that follows, as a
    // temporary table does not exist for other connections. The rows are read and calculated in
    // memory first and written at the end, when their gains are known.
    const QSqlDatabase db = Connection();
    ResetCalcDetailsTable(db);
    // Decides for the whole calculation what the category of a row means; reading the rows and
    // looking up their tiers must use the same answer.
    const bool byStatistics = hasStatisticCategories(db, true);
    QList<CalcRow> rows = ReadCalcRows(db, employeeId, start, end, byStatistics);
    const QList<QList<qsizetype>> groups = CalcRowGroups(rows, calcMode);

    // The tiers of a value are looked up once per calculation.
    QHash<QString, TTierGain> lookups;
    // Employee and strictModes are the same throughout a calculation and so are not part of the
    // key. Without running totals the rows of a group share their two values, so few different
    // lookups remain. The row's own category is used even in a group that spans all categories.
    auto lookUp = [&](const CalcRow& r, int billKind, int mode, double value) {
        const int itemKind = byStatistics ? 0 : r.category;
        const int cate = byStatistics ? r.category : 0;
        // Seventeen significant digits tell any two different doubles apart, so a value just below
        // a tier limit cannot share the entry of one that has reached it.
        const QString key = QStringLiteral("%1/%2/%3/%4/%5")
                                .arg(itemKind)
                                .arg(cate)
                                .arg(billKind)
                                .arg(mode)
                                .arg(QString::number(value, 'g', 17));
        auto it = lookups.constFind(key);
        if (it == lookups.constEnd())
            it = lookups.insert(
                key, LookupTurnoverTierGain(employeeId, strictModes, itemKind, cate, billKind, mode, value));
        // Returns a copy, so a later insert that rearranges the hash does not affect a result
        // already handed out.
        return it.value();
    };
    // The groups must be worked through in the given order, since a row in two groups keeps the
    // result of the later one.
    for (const QList<qsizetype>& group : std::as_const(groups))
        SetGroupGains(rows, group, running, billKindsApart, designatedApart, lookUp);
    WriteCalcRows(db, rows);
}

// Adds up the rows left by the last BuildTurnoverGainCalcDetails on this connection, which must
// have run before, as the table is created there. The filters choose among finished gains and do
// not change the tiers they were calculated on. It can be called several times with different
// filters after one build.
Tdm_DAO::TTurnoverGainSum Tdm_DAO::SumTurnoverGainCalcDetails(int specifyMode, int billKind, int itemKind,
                                                              int turnoverCate)
{
    TDAOQuery q(
        Connection(),
        QStringLiteral("select count(*), sum(a.decTurnoverMoney), sum(a.decGainMoney), sum(a.decGainMoney2)"
                       " from %1 a left join ProductItem d on d.intID=a.intItemID"
                       " where (@intSpecifyMode=0 or (@intSpecifyMode=1 and a.bitSpecify=0)"
                       " or (@intSpecifyMode=2 and a.bitSpecify<>0))"
                       " and (@intBillKind=0 or a.intBillKind=@intBillKind) and %2")
            .arg(kCalcTable, kItemKind));
    TDAOParams& p = q.Params();
    SetAtParameter(p, QStringLiteral("intSpecifyMode"), specifyMode);
    SetAtParameter(p, QStringLiteral("intBillKind"), billKind);
    SetAtParameter(p, QStringLiteral("intItemKind"), itemKind);
    SetAtParameter(p, QStringLiteral("intTurnoverCate"), turnoverCate);
    TTurnoverGainSum sum;
    q.open();
    if (q.next()) {
        // This is the number of table rows that pass the filters, so two lines of one bill count
        // as 2 here, unlike the customer count used for the tiers.
        sum.guestCount = q.value(0).toInt();
        // When no row passes, the query still returns one row, with a count of 0 and sums of NULL.
        sum.turnover = Money::fromVariant(q.value(1));
        sum.moneyGain = Money::fromVariant(q.value(2));
        sum.countGain = Money::fromVariant(q.value(3));
    }
    q.close();
    return sum;
}

// Chooses between the two ways of calculating. From the totals, the filters take part in finding
// the tiers, and itemKind and turnoverCate are not used. Per entry, the tiers are found on all of
// the employee's rows, and the filters apply to the sum afterwards; perCategory has no effect
// there, because calcMode decides the grouping.
Tdm_DAO::TTurnoverGainSum Tdm_DAO::CalcEmployeeTurnoverGain(int calcMode, int employeeId,
                                                            const QDateTime& start, const QDateTime& end,
                                                            bool tierByTier, int billKind, int specifyMode,
                                                            int turnoverCate, int itemKind, bool strictModes,
                                                            bool billKindsApart, bool designatedApart,
                                                            bool perCategory)
{
    TTurnoverGainSum sum;
    if (calcMode == toInt(TurnoverCalcMode::FromSalesTotals)) {
        // This way fills just the money gain and the turnover; the guest count and the count gain
        // keep the defaults of the structure.
        CalcTurnoverGainFromTotals(employeeId, strictModes, tierByTier, billKind, specifyMode, billKindsApart,
                                   designatedApart, perCategory, start, end, &sum.moneyGain, &sum.turnover);
        return sum;
    }
    // tierByTier is passed on as the running flag, so here it means that each row's tier follows
    // from the turnover and customers reached up to that row.
    BuildTurnoverGainCalcDetails(calcMode, employeeId, start, end, tierByTier, strictModes, billKindsApart,
                                 designatedApart);
    return SumTurnoverGainCalcDetails(specifyMode, billKind, itemKind, turnoverCate);
}
