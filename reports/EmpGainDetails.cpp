#include "reports/EmpGainDetails.h"

#include "core/CreditedTurnover.h"
#include "core/DAOQuery.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/Money.h"
#include "core/ParallelRead.h"
#include "reports/StatementStop.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Runs a query with every placeholder bound by name.
QSqlQuery openGainDetailsQuery(const QSqlDatabase& db, const QString& sql, const QVariantMap& values)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        RaiseError(query.lastError().text());
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (sql.contains(it.key()))
            query.bindValue(it.key(), it.value());
    if (!query.exec())
        RaiseError(query.lastError().text());
    return query;
}

bool cancelledGainDetails(const std::atomic_bool* cancel)
{
    return cancel && cancel->load();
}

// The date bounds: none for all dates, else from the first day's start to
// the start of the day after the last.
void putGainDetailsDates(QVariantMap& values, bool allDates, const QDate& start, const QDate& end)
{
    if (allDates) {
        values.insert(QStringLiteral(":dtmSDate"), QVariant(QMetaType(QMetaType::QString)));
        values.insert(QStringLiteral(":dtmEDate"), QVariant(QMetaType(QMetaType::QString)));
    } else {
        values.insert(QStringLiteral(":dtmSDate"), DbTime::toText(start.startOfDay()));
        values.insert(QStringLiteral(":dtmEDate"), DbTime::toText(end.addDays(1).startOfDay()));
    }
}

QVariant moneyOrNull(const QVariant& v)
{
    return v.isNull() ? QVariant() : Money::fromVariant(v).toVariant();
}

} // namespace

namespace {

// The rows of the list as one compound statement without an order. Each of
// its parts gives its date as a stored column, so that ordered by it the
// parts are read in the order of their date indexes and merged: the first
// rows come at once, whatever the range. For the sums only the two amounts
// are read: the rows are then found from the indexes alone, without a visit
// to every bill for its codes.
QString gainDetailsRows(bool allDates, bool amountsOnly = false)
{
    // The days as ranges of the stored times, so that the sale bills and the
    // card operations of the days are found by their date indexes.
    const QString saleDays =
        allDates ? QString() : QStringLiteral("  and c.dtmFillDate>=:dtmSDate and c.dtmFillDate<:dtmEDate");
    // A sale row's base is the turnover credited to the employee.
    const QString credited = CreditedTurnover::Sql(QStringLiteral("a"), QStringLiteral("b"));
    const QString sale =
        (amountsOnly
             ? QStringLiteral(" select a.decGainMoney as decGainMoney, %1 as decBaseMoney").arg(credited)
             : QStringLiteral(" select c.vhrBillCode as vhrBillCode, c.vhrAddCode as vhrAddCode,"
                              "  d.vhrCode || ':' || d.vhrName as vhrEmployeeName, '' as vhrCardNo,"
                              "  c.dtmFillDate as dtmBillDate, iif(e.intDataType=0,1,2) as intType,"
                              "  e.vhrName as vhrItemName, a.decGainMoney as decGainMoney,"
                              "  %1 as decBaseMoney, iif(a.intGainType=19,a.decGainValue,null) as "
                              "decGainRate,"
                              "  iif(a.intGainType=20,a.decGainValue,null) as decGainValue,"
                              " b.decAmount as decAmount")
                   .arg(credited)) +
        QStringLiteral(" from Sale_EntryEmployee a"
                       "  inner join Sale_BillEntry b on a.intSaleEntryID=b.intID"
                       "  inner join Sale_Bill c on b.intBillID=c.intID"
                       "  inner join Employee d on a.intEmployeeID=d.intID"
                       "  inner join ProductItem e on b.intItemID=e.intID"
                       " where (c.intBackOut=0)") +
        saleDays +
        QStringLiteral("  and (:intGainCate=0 or (:intGainCate in (-1,1) and e.intDataType=0)"
                       "   or (:intGainCate in (-1,2) and e.intDataType=1))"
                       "  and (:intJobID=0 or d.intJobID=:intJobID)"
                       "  and (:intEmployeeID=0 or a.intEmployeeID=:intEmployeeID)"
                       "  and (:intHasGainMoneyOnly=0 or ifnull(a.decGainMoney,0)>0)");
    // A card operation's time is its record's, else the commission row's:
    // in days, the operations whose record has a time and those whose
    // record has none (or is gone), each found by its own date index.
    const auto cardRow = [amountsOnly](const QString& time) -> QString {
        if (amountsOnly)
            return QStringLiteral(" select a.decGainMoney as decGainMoney,"
                                  "  ifnull(c.decMoney,a.decAmount) as decBaseMoney");
        return QStringLiteral(" select '' as vhrBillCode, '' as vhrAddCode, b.vhrCode || ':' || b.vhrName as "
                              "vhrEmployeeName,"
                              "  ifnull(c.vhrCardNo,a.vhrCardNo) as vhrCardNo, ") +
               time +
               QStringLiteral(
                   " as dtmBillDate,"
                   "  iif(ifnull(c.intType,a.intGainType)=1,3,4) as intType, '' as vhrItemName,"
                   "  a.decGainMoney as decGainMoney, ifnull(c.decMoney,a.decAmount) as decBaseMoney,"
                   "  a.decGainRate as decGainRate, a.decGainValue as decGainValue, 1 as decAmount");
    };
    const QString cardWhere = QStringLiteral(
        "  and (:intGainCate=0 or (:intGainCate in (-2,3) and ifnull(c.intType,a.intGainType)=1)"
        "   or (:intGainCate in (-2,4) and ifnull(c.intType,a.intGainType)<>1))"
        "  and (:intJobID=0 or b.intJobID=:intJobID)"
        "  and (:intEmployeeID=0 or a.intEmployeeID=:intEmployeeID)"
        "  and (:intHasGainMoneyOnly=0 or ifnull(a.decGainMoney,0)>0)");
    QString card;
    if (allDates) {
        card = cardRow(QStringLiteral("ifnull(c.dtmTime,a.dtmTime)")) +
               QStringLiteral(" from Member_CardOperateGainDetails a"
                              "  inner join Employee b on a.intEmployeeID=b.intID"
                              "  left join Card_OperateRecords c on a.intCORID=c.intID"
                              " where (a.bitValid<>0)") +
               cardWhere;
    } else {
        // The record's time where it has one, the row's where it has none.
        // The rows of the second kind are found by their own time, the
        // commission rows first: by the employee, they are looked up all over
        // the table, at six times the cost.
        card = cardRow(QStringLiteral("c.dtmTime")) +
               QStringLiteral(" from Card_OperateRecords c"
                              "  inner join Member_CardOperateGainDetails a on a.intCORID=c.intID"
                              "  inner join Employee b on a.intEmployeeID=b.intID"
                              " where (a.bitValid<>0) and c.dtmTime>=:dtmSDate and c.dtmTime<:dtmEDate") +
               cardWhere + QStringLiteral(" union all") + cardRow(QStringLiteral("a.dtmTime")) +
               QStringLiteral(" from Member_CardOperateGainDetails a"
                              "  cross join Employee b on a.intEmployeeID=b.intID"
                              "  left join Card_OperateRecords c on a.intCORID=c.intID"
                              " where (a.bitValid<>0) and c.dtmTime is null"
                              "  and a.dtmTime>=:dtmSDate and a.dtmTime<:dtmEDate") +
               cardWhere;
    }
    return sale + QStringLiteral(" union all") + card;
}

} // namespace

QString TEmpSaleCardGainDetails::Sql(bool allDates)
{
    return gainDetailsRows(allDates) + QStringLiteral(" order by dtmBillDate");
}

QString TEmpSaleCardGainDetails::TotalsSql(bool allDates)
{
    // Each amount at the four decimals Money keeps, summed as whole numbers.
    return QStringLiteral("select count(*), sum(cast(round(decBaseMoney*10000) as integer)),"
                          " sum(cast(round(decGainMoney*10000) as integer)) from (") +
           gainDetailsRows(allDates, true) + QStringLiteral(")");
}

QVariantMap TEmpSaleCardGainDetails::Values(const Filter& filter)
{
    QVariantMap values;
    putGainDetailsDates(values, filter.AllDates, filter.Start, filter.End);
    values.insert(QStringLiteral(":intGainCate"), filter.GainCate);
    values.insert(QStringLiteral(":intJobID"), filter.EmployeeId == 0 ? filter.JobId : 0);
    values.insert(QStringLiteral(":intEmployeeID"), filter.EmployeeId);
    values.insert(QStringLiteral(":intHasGainMoneyOnly"), filter.HasGainMoneyOnly ? 1 : 0);
    return values;
}

namespace {

// The last time read and its text: the shares of a bill come together, in
// the order of their time, so most rows read the time of the row before.
struct GainDetailsTime
{
    QString text;
    QDateTime time;

    QDateTime read(const QString& stored)
    {
        if (stored != text || text.isNull()) {
            text = stored;
            time = DbTime::fromText(stored);
        }
        return time;
    }
};

TEmpSaleCardGainDetails::Row gainDetailsRow(const QSqlQuery& q, GainDetailsTime& lastTime)
{
    TEmpSaleCardGainDetails::Row r;
    r.BillCode = q.value(0).toString();
    r.AddCode = q.value(1).toString();
    r.EmployeeName = q.value(2).toString();
    r.CardNo = q.value(3).toString();
    r.BillDate = lastTime.read(q.value(4).toString());
    r.Type = q.value(5).toInt();
    r.ItemName = q.value(6).toString();
    r.GainMoney = moneyOrNull(q.value(7));
    r.BaseMoney = moneyOrNull(q.value(8));
    r.GainRate = moneyOrNull(q.value(9));
    r.GainValue = moneyOrNull(q.value(10));
    r.Amount = q.value(11);
    return r;
}

// The filter over the days of one part; all dates are one part.
TEmpSaleCardGainDetails::Filter gainDetailsOfPart(const TEmpSaleCardGainDetails::Filter& filter,
                                                  const ParallelRead::Part& part)
{
    TEmpSaleCardGainDetails::Filter f = filter;
    if (!f.AllDates) {
        f.Start = part.first;
        f.End = part.last;
    }
    return f;
}

// Years of days are read in parts at once, each on a connection of its own;
// a short range, or all dates, in one part on the caller's connection.
QList<ParallelRead::Part> gainDetailsParts(const QSqlDatabase& db,
                                           const TEmpSaleCardGainDetails::Filter& filter)
{
    return filter.AllDates ? ParallelRead::Split(QDate(), QDate())
                           : ParallelRead::SplitByBills(db, filter.Start, filter.End);
}

// The rows of a part's days, and whether they are all there: a stop ends
// them where it came.
struct GainDetailsPartRows
{
    QList<TEmpSaleCardGainDetails::Row> rows;
    bool whole = false;
};

GainDetailsPartRows readGainDetailsPart(const QSqlDatabase& db, const TEmpSaleCardGainDetails::Filter& filter,
                                        const std::atomic_bool* cancel)
{
    GainDetailsPartRows part;
    QSqlQuery q = openGainDetailsQuery(db, TEmpSaleCardGainDetails::Sql(filter.AllDates),
                                       TEmpSaleCardGainDetails::Values(filter));
    GainDetailsTime lastTime;
    while (!cancelledGainDetails(cancel)) {
        if (!q.next()) {
            if (q.lastError().isValid())
                RaiseError(q.lastError().text());
            part.whole = true;
            break;
        }
        part.rows.append(gainDetailsRow(q, lastTime));
    }
    return part;
}

// The count and sums of a part's days as whole numbers of Money's units.
// Raises when the statement fails or is broken off.
TEmpSaleCardGainDetails::Totals readGainDetailsTotals(const QSqlDatabase& db,
                                                      const TEmpSaleCardGainDetails::Filter& filter)
{
    // The statement is kept prepared: a day's sums cost as much again to
    // prepare as to read.
    TDAOQuery q(db, TEmpSaleCardGainDetails::TotalsSql(filter.AllDates));
    const QVariantMap values = TEmpSaleCardGainDetails::Values(filter);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        q.Params().setValue(it.key(), it.value());
    // The sums are worked out as the statement runs to its one row.
    q.open();
    if (!q.next())
        RaiseError(QStringLiteral("提成明细的合计未能读出"));
    TEmpSaleCardGainDetails::Totals totals;
    totals.Rows = q.value(0).toLongLong();
    totals.Base = Money::fromRaw(q.value(1).toLongLong());
    totals.Gain = Money::fromRaw(q.value(2).toLongLong());
    return totals;
}

} // namespace

QList<TEmpSaleCardGainDetails::Row>
TEmpSaleCardGainDetails::Read(const QSqlDatabase& db, const Filter& filter, const std::atomic_bool* cancel)
{
    // A part's days all come before the next part's: the parts' rows one
    // after the other are in the order of their date. After a stop the
    // rows end with the first part broken off, so that what was read is
    // the beginning of the list.
    const QList<GainDetailsPartRows> parts = ParallelRead::Map<GainDetailsPartRows>(
        db, gainDetailsParts(db, filter),
        [&filter, cancel](const QSqlDatabase& c, const ParallelRead::Part& p) {
            return readGainDetailsPart(c, gainDetailsOfPart(filter, p), cancel);
        });
    QList<Row> rows;
    qsizetype count = 0;
    for (const GainDetailsPartRows& part : parts)
        count += part.rows.size();
    rows.reserve(count);
    for (const GainDetailsPartRows& part : parts) {
        rows += part.rows;
        if (!part.whole)
            break;
    }
    return rows;
}

TEmpSaleCardGainDetails::Totals TEmpSaleCardGainDetails::ReadTotals(const QSqlDatabase& db,
                                                                    const Filter& filter,
                                                                    const std::atomic_bool* cancel)
{
    // The parts' counts and sums added up. A stop breaks off each part's
    // statement itself: over years it runs for seconds.
    Totals totals;
    try {
        const QList<Totals> parts =
            ParallelRead::Map<Totals>(db, gainDetailsParts(db, filter),
                                      [&filter, cancel](const QSqlDatabase& c, const ParallelRead::Part& p) {
                                          const TStatementStop stop(c, cancel);
                                          return readGainDetailsTotals(c, gainDetailsOfPart(filter, p));
                                      });
        for (const Totals& part : parts) {
            totals.Rows += part.Rows;
            totals.Base += part.Base;
            totals.Gain += part.Gain;
        }
    } catch (const std::exception&) {
        if (cancelledGainDetails(cancel))
            return {};
        throw;
    }
    if (cancelledGainDetails(cancel))
        return {};
    return totals;
}

TEmpSaleCardGainDetails::RowReader::RowReader(const QSqlDatabase& db, const Filter& filter)
    : m_query(std::make_unique<QSqlQuery>(openGainDetailsQuery(db, Sql(filter.AllDates), Values(filter))))
{}

TEmpSaleCardGainDetails::RowReader::~RowReader() = default;

QList<TEmpSaleCardGainDetails::Row> TEmpSaleCardGainDetails::RowReader::Next(int count)
{
    QList<Row> rows;
    if (!m_query)
        return rows;
    rows.reserve(count);
    GainDetailsTime lastTime;
    while (count-- > 0) {
        if (!m_query->next()) {
            const QSqlError error = m_query->lastError();
            m_query.reset();
            if (error.isValid())
                RaiseError(error.text());
            break;
        }
        rows.append(gainDetailsRow(*m_query, lastTime));
    }
    return rows;
}

QString TEmpSaleCardGainDetails::TypeText(int type)
{
    switch (type) {
    case ServiceRow:
        return QStringLiteral("服务项目");
    case ProductRow:
        return QStringLiteral("产品项目");
    case CardIssueRow:
        return QStringLiteral("办卡");
    case TopUpRow:
        return QStringLiteral("续卡充值");
    default:
        return QString();
    }
}

// ---- item turnover per employee ----

const TEmpItemTurnoverTotal::Totals* TEmpItemTurnoverTotal::Result::Find(int employeeId, int itemId) const
{
    const auto it = ByEmployeeItem.constFind(qMakePair(employeeId, itemId));
    return it == ByEmployeeItem.cend() ? nullptr : &it.value();
}

namespace {

// The source rows of the job's employees, the item kind and category and the
// days, as "from ... where ..." over t (the day rows), e (the employee) and
// p (the item).
QString itemTurnoverSource(bool allDates)
{
    // The days as a range of the day rows' date, which its index serves.
    return QStringLiteral(" from Empl_DayItemTurnover t"
                          "  inner join Employee e on t.intEmployeeID=e.intID"
                          "  inner join ProductItem p on t.intItemID=p.intID"
                          " where e.intJobID=:intJobID and p.intDataType=:intItemKind-1"
                          "  and (:intItemCate is null or p.intProItemType=:intItemCate)") +
           (allDates ? QString() : QStringLiteral("  and t.dtmDate>=:dtmSDate and t.dtmDate<:dtmEDate"));
}

} // namespace

QString TEmpItemTurnoverTotal::TotalsSql(bool allDates)
{
    return QStringLiteral(
               "select t.intEmployeeID, t.intItemID,"
               " sum(ifnull(t.intGCount_M,0)), sum(ifnull(t.intGCount_F,0)),"
               " sum(ifnull(t.intGCount_MS,0)), sum(ifnull(t.intGCount_FS,0)),"
               " sum(ifnull(t.decServeTurnover,0)+ifnull(t.decProductTurnover,0)) as decTurnover,"
               " sum(ifnull(t.decServeTurnover_S,0)+ifnull(t.decProductTurnover_S,0))"
               "  as decTurnover_S,"
               " sum(ifnull(t.decServeGainMoney,0)+ifnull(t.decServeGainMoney_S,0)"
               "  +ifnull(t.decProductGainMoney,0)+ifnull(t.decProductGainMoney_S,0)) as decGainMoney") +
           itemTurnoverSource(allDates) + QStringLiteral(" group by t.intEmployeeID, t.intItemID");
}

QString TEmpItemTurnoverTotal::ItemsSql(bool allDates)
{
    // The items read with their sums: one pass over the day rows.
    return QStringLiteral("select s.*, i.vhrCode, i.vhrName, k.vhrName as vhrCateName from (") +
           TotalsSql(allDates) +
           QStringLiteral(") s inner join ProductItem i on i.intID=s.intItemID"
                          " left join BaseData k on i.intProItemType=k.intID"
                          " order by i.vhrCode, i.vhrName, i.intID");
}

QVariantMap TEmpItemTurnoverTotal::Values(const Filter& filter)
{
    QVariantMap values;
    putGainDetailsDates(values, filter.AllDates, filter.Start, filter.End);
    values.insert(QStringLiteral(":intJobID"), filter.JobId);
    values.insert(QStringLiteral(":intItemKind"), filter.ItemKind);
    values.insert(QStringLiteral(":intItemCate"),
                  filter.ItemCate == 0 ? QVariant(QMetaType(QMetaType::Int)) : QVariant(filter.ItemCate));
    return values;
}

TEmpItemTurnoverTotal::Result TEmpItemTurnoverTotal::Load(const QSqlDatabase& db, const Filter& filter,
                                                          const std::atomic_bool* cancel)
{
    Result result;
    QSqlQuery q = openGainDetailsQuery(db, ItemsSql(filter.AllDates), Values(filter));
    while (!cancelledGainDetails(cancel) && q.next()) {
        Totals t;
        t.CountM = q.value(2).toLongLong();
        t.CountF = q.value(3).toLongLong();
        t.CountMS = q.value(4).toLongLong();
        t.CountFS = q.value(5).toLongLong();
        t.Turnover = Money::fromVariant(q.value(6)).toVariant();
        t.TurnoverS = Money::fromVariant(q.value(7)).toVariant();
        t.GainMoney = Money::fromVariant(q.value(8)).toVariant();
        const int item = q.value(1).toInt();
        result.ByEmployeeItem.insert(qMakePair(q.value(0).toInt(), item), t);
        // An item's rows come together, in the items' order.
        if (result.Items.isEmpty() || result.Items.constLast().Id != item)
            result.Items.append(
                {item, q.value(9).toString(), q.value(10).toString(), q.value(11).toString()});
    }
    if (q.lastError().isValid())
        RaiseError(q.lastError().text());
    return result;
}

QList<TEmpItemTurnoverTotal::Employee> TEmpItemTurnoverTotal::EmployeesOfJob(const QSqlDatabase& db,
                                                                             int jobId)
{
    QList<Employee> list;
    QSqlQuery q = openGainDetailsQuery(
        db, QStringLiteral("select intID, vhrName from Employee where intJobID=:intJobID order by intID"),
        {{QStringLiteral(":intJobID"), jobId}});
    while (q.next())
        list.append({q.value(0).toInt(), q.value(1).toString()});
    return list;
}

QList<TEmpItemTurnoverTotal::Field> TEmpItemTurnoverTotal::GroupFields(const Employee& employee,
                                                                       bool splitSex, bool splitDesignated)
{
    const QString id = QString::number(employee.Id);
    const QString& n = employee.Name;
    QList<Field> fields;
    auto count = [&](const QString& prefix, const QString& title) {
        fields.append({prefix + id, n + QStringLiteral("|客数") + title, true});
    };
    if (splitSex && splitDesignated) {
        count(QStringLiteral("C_M_"), QStringLiteral("|生客|男"));
        count(QStringLiteral("C_F_"), QStringLiteral("|生客|女"));
        count(QStringLiteral("C_S_M_"), QStringLiteral("|点客|男"));
        count(QStringLiteral("C_S_F_"), QStringLiteral("|点客|女"));
    } else if (splitDesignated) {
        count(QStringLiteral("C_"), QStringLiteral("|生客"));
        count(QStringLiteral("C_S_"), QStringLiteral("|点客"));
    } else if (splitSex) {
        count(QStringLiteral("C_M_"), QStringLiteral("|男"));
        count(QStringLiteral("C_F_"), QStringLiteral("|女"));
    } else {
        count(QStringLiteral("C_"), QString());
    }
    if (splitDesignated) {
        fields.append({QStringLiteral("T_") + id, n + QStringLiteral("|业绩|生客"), false});
        fields.append({QStringLiteral("T_S_") + id, n + QStringLiteral("|业绩|点客"), false});
    } else {
        fields.append({QStringLiteral("T_") + id, n + QStringLiteral("|业绩"), false});
    }
    fields.append({QStringLiteral("decGainMoney_") + id, n + QStringLiteral("|项目提成额"), false});
    return fields;
}

QVariantList TEmpItemTurnoverTotal::GroupValues(const Totals* t, bool splitSex, bool splitDesignated)
{
    const int size = (splitSex && splitDesignated     ? 4
                      : (splitSex || splitDesignated) ? 2
                                                      : 1) +
                     (splitDesignated ? 2 : 1) + 1;
    if (!t)
        return QVariantList(size);
    const QVariant allTurnover =
        (Money::fromVariant(t->Turnover) + Money::fromVariant(t->TurnoverS)).toVariant();
    QVariantList v;
    if (splitSex && splitDesignated)
        v << t->CountM << t->CountF << t->CountMS << t->CountFS;
    else if (splitDesignated)
        v << t->CountM + t->CountF << t->CountMS + t->CountFS;
    else if (splitSex)
        v << t->CountM + t->CountMS << t->CountF + t->CountFS;
    else
        v << t->CountM + t->CountF + t->CountMS + t->CountFS;
    if (splitDesignated)
        v << t->Turnover << t->TurnoverS;
    else
        v << allTurnover;
    v << t->GainMoney;
    return v;
}
