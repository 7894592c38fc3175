/*
 * Works out an employee's commission on guest count and turnover, split by category and by
 * quarter, a quarter being one combination of card or other bill with designated or other
 * customer. CategoryMode and ResultRows choose the category rows, and Compute fills their quarters
 * through the DAO. In the per-entry modes Compute has the calculation details built first and then
 * sums them; CalcDetails reads the entry rows from a temporary table, so it must be given the
 * connection on which the calculation ran. The remaining functions filter, sort and title data
 * already in memory.
 */
#include "reports/EmpTurnoverGainCalc.h"

#include "core/DAOQuery.h"
#include "core/DbTime.h"
#include "core/dm_DAO.h"

#include <algorithm>

namespace {

// The per-entry calculation table lives on its connection as a temporary
// table; a connection that never calculated has none.
bool hasCalcTableGainCalc(const QSqlDatabase& db)
{
    // SQLite lists temporary tables in sqlite_temp_master, and a connection sees just its own
    // there. Asking first spares CalcDetails a statement on a table that does not exist.
    TDAOQuery q(db, QStringLiteral("select 1 from sqlite_temp_master where type='table'"
                                   " and name='Calc_EmployeeTurnoverGainCalcDetails'"));
    q.open();
    const bool found = q.next();
    q.close();
    return found;
}

} // namespace

// The three numbers are bill kind (2 for card bills), designation (2 for designated) and the
// quarter's index; 0 means the distinction is not made. The index keeps its place whichever
// distinctions are on, so with bill kind alone the quarters are 1 and 3, not 1 and 2.
// QuarterTitles relies on the same numbering.
QList<TEmpTurnoverGainCalc::Quarter> TEmpTurnoverGainCalc::QuartersInUse(bool distSpecify, bool distBillKind)
{
    if (distSpecify && distBillKind)
        return {{1, 1, 1}, {1, 2, 2}, {2, 1, 3}, {2, 2, 4}};
    if (distSpecify)
        return {{0, 1, 1}, {0, 2, 2}};
    if (distBillKind)
        return {{1, 0, 1}, {2, 0, 3}};
    return {{0, 0, 1}};
}

// Gives the four column titles of a quarter, the levels separated by "|". The list is empty when
// no distinction is made, or when the quarter is not in use under the single distinction chosen.
QStringList TEmpTurnoverGainCalc::QuarterTitles(int quarter, bool distSpecify, bool distBillKind)
{
    QString prefix;
    if (distSpecify && distBillKind) {
        static const char* const both[] = {"非划卡|非指定客|", "非划卡|指定客|", "划卡|非指定客|",
                                           "划卡|指定客|"};
        // The quarter must be 1 to 4 here, as it indexes the array directly.
        prefix = QString::fromUtf8(both[quarter - 1]);
    } else if (distSpecify) {
        if (quarter == 1)
            prefix = QStringLiteral("非指定客|");
        else if (quarter == 2)
            prefix = QStringLiteral("指定客|");
        else
            return {};
    } else if (distBillKind) {
        if (quarter == 1)
            prefix = QStringLiteral("非划卡|");
        else if (quarter == 3)
            prefix = QStringLiteral("划卡|");
        else
            return {};
    } else {
        return {};
    }
    return {prefix + QStringLiteral("员工业绩|客数"), prefix + QStringLiteral("员工业绩|业绩额"),
            prefix + QStringLiteral("提成额|客数"), prefix + QStringLiteral("提成额|业绩额")};
}

// The result is 2 as soon as one category under parent 100 is not stopped, otherwise 1. ResultRows
// and Compute take this number to decide which categories the rows stand for.
int TEmpTurnoverGainCalc::CategoryMode(const QSqlDatabase& db)
{
    TDAOQuery q(db, QStringLiteral("select 1 from BaseData where coalesce(bitIsStoped,0)=0"
                                   " and intParentID=100 limit 1"));
    q.open();
    const bool any = q.next();
    q.close();
    return any ? 2 : 1;
}

QList<TEmpTurnoverGainCalc::Employee> TEmpTurnoverGainCalc::Employees(const QSqlDatabase& db)
{
    TDAOQuery q(db, QStringLiteral("select intID, vhrCode, vhrName, intJobID from Employee"
                                   " where coalesce(bitIsDel,0)=0 order by vhrCode, intID"));
    QList<Employee> list;
    q.open();
    while (q.next())
        list.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt()});
    q.close();
    return list;
}

// In mode 2 the rows are the categories under parent 100, whoever the employee is. Otherwise they
// are those under parents 3 and 4, narrowed to what the employee served when an employee and a
// valid start are given; employee 0 lists them all. The end is exclusive and used as passed, so a
// whole last day needs the midnight after it.
QList<TEmpTurnoverGainCalc::Category> TEmpTurnoverGainCalc::ResultRows(const QSqlDatabase& db,
                                                                       int categoryMode, int employeeId,
                                                                       const QDateTime& start,
                                                                       const QDateTime& end)
{
    TDAOQuery q(db);
    if (categoryMode == 2) {
        q.setSql(
            QStringLiteral("select intID, intParentID, vhrCode, vhrName from BaseData"
                           " where intParentID=100 and coalesce(bitIsStoped,0)=0 order by vhrCode, intID"));
    } else if (employeeId != 0 && start.isValid()) {
        // Unsettled bills count here: the list shows what the employee served.
        q.setSql(QStringLiteral(
            "select k.intID, k.intParentID, k.vhrCode, k.vhrName from BaseData k"
            " where k.intParentID in (3, 4) and coalesce(k.bitIsStoped,0)=0 and exists (select 1"
            " from Sale_EntryEmployee a join Sale_BillEntry b on b.intID=a.intSaleEntryID"
            " join Sale_Bill c on c.intID=b.intBillID join ProductItem d on d.intID=b.intItemID"
            " where a.intEmployeeID=:employee and d.intProItemType=k.intID and coalesce(c.intBackOut,0)=0"
            " and c.dtmFillDate>=:start and c.dtmFillDate<:end)"
            " order by k.vhrCode, k.intID"));
        // Bound in this branch alone, because the other two statements have no placeholders.
        q.bind(QStringLiteral("employee"), employeeId);
        q.bind(QStringLiteral("start"), start);
        q.bind(QStringLiteral("end"), end);
    } else {
        q.setSql(QStringLiteral("select intID, intParentID, vhrCode, vhrName from BaseData"
                                " where intParentID in (3, 4) and coalesce(bitIsStoped,0)=0"
                                " order by vhrCode, intID"));
    }
    QList<Category> rows;
    q.open();
    while (q.next())
        rows.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toString()});
    q.close();
    return rows;
}

// Guest counts are simply added, so a guest counted in two quarters counts twice in the total.
// Quarters that Compute did not fill contribute their initial values.
TEmpTurnoverGainCalc::Figures TEmpTurnoverGainCalc::ResultRow::Total() const
{
    Figures t;
    for (const Figures& f : Quarters) {
        t.GuestCount += f.GuestCount;
        t.Turnover += f.Turnover;
        t.GuestGain += f.GuestGain;
        t.TurnoverGain += f.TurnoverGain;
    }
    return t;
}

QList<TEmpTurnoverGainCalc::ResultRow>
TEmpTurnoverGainCalc::Compute(Tdm_DAO& dao, const Options& options, int categoryMode, int employeeId,
                              const QDateTime& start, const QDateTime& end, const QList<Category>& rows,
                              const std::function<void()>& step)
{
    // Modes 2 to 4 work from per-entry details, built once before the loop because the sums inside
    // it depend on them. Other modes build nothing and calculate each quarter of each row
    // directly.
    const bool perEntry = options.CalcMode >= 2 && options.CalcMode <= 4;
    if (perEntry)
        dao.BuildTurnoverGainCalcDetails(options.CalcMode, employeeId, start, end, options.TierByTier,
                                         options.PerItemKindTiers, options.DistBillKind, options.DistSpecify);
    const QList<Quarter> quarters = QuartersInUse(options.DistSpecify, options.DistBillKind);
    QList<ResultRow> result;
    for (const Category& row : rows) {
        // The row's id goes to one of two filters and the other stays 0: id 105 in mode 2 gives
        // item kind 0 and turnover category 105, while id 12 in mode 1 gives 12 and 0.
        const int itemKind = categoryMode == 2 ? 0 : row.Id;
        const int turnoverCate = categoryMode == 2 ? row.Id : 0;
        ResultRow r;
        r.ItemKind = row.Id;
        for (const Quarter& q : quarters) {
            // Stored by quarter index rather than by loop position, so with bill kind alone slots
            // 0 and 2 are filled and still match their titles.
            Figures& f = r.Quarters[q.Index - 1];
            if (perEntry) {
                const Tdm_DAO::TTurnoverGainSum sum =
                    dao.SumTurnoverGainCalcDetails(q.SpecifyMode, q.BillKind, itemKind, turnoverCate);
                f.GuestCount = sum.guestCount;
                f.Turnover = sum.turnover;
                f.GuestGain = sum.countGain;
                f.TurnoverGain = sum.moneyGain;
            } else {
                dao.CalcItemKindTierGainWithCount(employeeId, options.PerItemKindTiers, q.BillKind, start,
                                                  end, options.TierByTier, q.SpecifyMode, turnoverCate,
                                                  itemKind, &f.TurnoverGain, &f.Turnover, &f.GuestCount,
                                                  &f.GuestGain);
            }
            // Called once per quarter of a row, in both ways of calculating: 10 rows with 4
            // quarters make 40 calls, which a progress display can take as its maximum.
            if (step)
                step();
        }
        result.append(r);
    }
    return result;
}

// ---------------------------------------------------------------- per-entry rows

Money TEmpTurnoverGainCalc::Detail::GainTotal() const
{
    return Money::fromVariant(GainMoney) + Money::fromVariant(GainMoney2);
}

// Gives an empty list when the connection has no calculation table. Entries whose product is gone
// are kept by the left joins and fall back to the item name stored on the bill; entries whose
// share, bill line or bill is gone drop out.
QList<TEmpTurnoverGainCalc::Detail> TEmpTurnoverGainCalc::CalcDetails(const QSqlDatabase& db)
{
    QList<Detail> list;
    if (!hasCalcTableGainCalc(db))
        return list;
    TDAOQuery q(
        db, QStringLiteral("select t.intID, c.vhrBillCode, c.vhrAddCode, c.dtmFillDate, t.intBillKind,"
                           " d.intProItemType, d.intDataType, k.vhrName, coalesce(d.vhrName, b.vhrItemName),"
                           " t.decAfterDiscountMoney,"
                           " a.vhrItemOperateName, t.decTurnoverMoney, t.bitSpecify,"
                           " t.decCostRate, t.decGainRate, t.decGainValue, t.decGainMoney,"
                           " t.decCostRate2, t.decGainRate2, t.decGainValue2, t.decGainMoney2"
                           " from temp.Calc_EmployeeTurnoverGainCalcDetails t"
                           " join Sale_EntryEmployee a on a.intID=t.intDetailID"
                           " join Sale_BillEntry b on b.intID=a.intSaleEntryID"
                           " join Sale_Bill c on c.intID=b.intBillID"
                           " left join ProductItem d on d.intID=b.intItemID"
                           " left join BaseData k on k.intID=d.intProItemType"
                           " order by t.intID"));
    q.open();
    while (q.next()) {
        Detail d;
        d.Id = q.value(0).toInt();
        d.BillCode = q.value(1).toString();
        d.AddCode = q.value(2).toString();
        // Reduced to the day, so that CalcFillDates and the date filter in Matches treat bills of
        // one day as equal.
        d.FillDate = DbTime::fromText(q.value(3).toString()).date();
        d.CardBill = q.value(4).toInt() == 2;
        d.ItemCate = q.value(5).toInt();
        // -1 marks a missing type and keeps it apart from type 0, which a filter can ask for.
        d.ItemType = q.value(6).isNull() ? -1 : q.value(6).toInt();
        d.ItemCateName = q.value(7).toString();
        d.ItemName = q.value(8).toString();
        // The amounts and rates stay variants, so a null from the database is not turned into
        // zero.
        d.AfterDiscountMoney = q.value(9);
        d.ItemOperateName = q.value(10).toString();
        d.TurnoverMoney = q.value(11);
        d.Specify = q.value(12).toInt() != 0;
        d.CostRate = q.value(13);
        d.GainRate = q.value(14);
        d.GainValue = q.value(15);
        d.GainMoney = q.value(16);
        d.CostRate2 = q.value(17);
        d.GainRate2 = q.value(18);
        d.GainValue2 = q.value(19);
        d.GainMoney2 = q.value(20);
        list.append(d);
    }
    q.close();
    return list;
}

QList<QDate> TEmpTurnoverGainCalc::CalcFillDates(const QList<Detail>& details)
{
    QList<QDate> dates;
    // Gives each day once and leaves out entries without a valid date: 5, 3 and 5 March become 3
    // and 5 March.
    for (const Detail& d : details)
        if (d.FillDate.isValid() && !dates.contains(d.FillDate))
            dates.append(d.FillDate);
    std::sort(dates.begin(), dates.end());
    return dates;
}

// A category in the filter overrides the type: with both set, only the category is compared. Zero
// for the category, a negative type and a null date each switch their test off.
bool TEmpTurnoverGainCalc::Matches(const Detail& d, const DetailFilter& filter)
{
    if (filter.ItemCate != 0 && d.ItemCate != filter.ItemCate)
        return false;
    if (filter.ItemCate == 0 && filter.ItemType >= 0 && d.ItemType != filter.ItemType)
        return false;
    // Specify 1 keeps the entries not designated and 2 the designated ones, as in QuartersInUse;
    // other values keep both.
    if (filter.Specify == 1 && d.Specify)
        return false;
    if (filter.Specify == 2 && !d.Specify)
        return false;
    return filter.FillDate.isNull() || d.FillDate == filter.FillDate;
}

// Order 1 sorts by bill code and 2 by the added code, with equal codes falling back to the id;
// other values sort by id alone. Codes compare as text, so "10" comes before "9".
void TEmpTurnoverGainCalc::Sort(QList<Detail>& details, int order)
{
    std::stable_sort(details.begin(), details.end(), [order](const Detail& a, const Detail& b) {
        if (order == 1 && a.BillCode != b.BillCode)
            return a.BillCode < b.BillCode;
        if (order == 2 && a.AddCode != b.AddCode)
            return a.AddCode < b.AddCode;
        return a.Id < b.Id;
    });
}
