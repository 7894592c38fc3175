#include "reports/EmpGainReports.h"

#include "core/CreditedTurnover.h"
#include "core/DAOQuery.h"
#include "core/DataSetFields.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/Money.h"
#include "core/ParallelRead.h"
#include "members/MemoryTable.h"
#include "reports/SaleReports.h"
#include "reports/StatementStop.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <QHash>
#include <QSet>
#include <QStandardItemModel>

namespace {

// The columns both commission reports share, after their own first ones.
QString empGainEmployeeColumns()
{
    return QStringLiteral(
        "(select vhrCode from Employee where intID = c.intEmployeeID) as vhrEmployeeCode"
        ", (select vhrName from Employee where intID = c.intEmployeeID) as vhrEmployeeName");
}

QString empGainItemName(int itemType)
{
    return QStringLiteral("case when b.intItemType = %1 then b.vhrItemName else '' end").arg(itemType);
}

// The turnover credited to the share c of the entry b.
QString empGainTurnover()
{
    return CreditedTurnover::Sql(QStringLiteral("c"), QStringLiteral("b"));
}

QString empGainDesignated()
{
    return QStringLiteral("case when c.bitIsAssigner is null or c.bitIsAssigner = 0 then '否' else '是' end");
}

// Shares of entries of settled live bills; "[sLookUp]" takes the condition.
// Read in the bills' order (billsInOrder), the bills are walked by their
// number, their entries and shares by the indexes on their bill and entry:
// the rows come in the list's order as they are read, never sorted first,
// so that the first of years of them show at once (the condition bounds the
// bills' numbers, AppendBillNumbers).
QString empGainFrom(bool billsInOrder)
{
    return QStringLiteral(" from Sale_Bill a") + (billsInOrder ? QStringLiteral(" not indexed") : QString()) +
           QStringLiteral(" left join Sale_BillEntry b on a.intID = b.intBillID"
                          " left join Sale_EntryEmployee c on b.intID = c.intSaleEntryID"
                          " where (a.intBackOut is null or a.intBackOut = 0) and (a.intIsAccount = 1)"
                          " and (c.intID > 0)[sLookUp]");
}

QString empGainFromWhere(bool billsInOrder)
{
    return empGainFrom(billsInOrder) + QStringLiteral(" order by a.intID, b.intID, c.intID");
}

const QStringList& empGainSummaryFields()
{
    static const QStringList fields{QStringLiteral("Type"),      QStringLiteral("ItemID"),
                                    QStringLiteral("ItemName"),  QStringLiteral("AssignerCount"),
                                    QStringLiteral("Amount"),    QStringLiteral("DiscountTotal"),
                                    QStringLiteral("GainMoney"), QStringLiteral("Performance")};
    return fields;
}

// A summary number as the rows show it: an empty field counts 0.
QVariant empGainNumber(const QVariant& value)
{
    return Money::fromVariant(value).toVariant();
}

} // namespace

QString TEmpGainReports::EntrySql()
{
    return QStringLiteral("select a.vhrBillCode, a.vhrAddCode, ") + empGainEmployeeColumns() +
           QStringLiteral(", ") + empGainItemName(1) + QStringLiteral(" as 服务项目, ") + empGainItemName(2) +
           QStringLiteral(" as 销售产品, ") + empGainDesignated() +
           QStringLiteral(" as 指定客, b.decDiscountTotal, coalesce(c.decGainMoney, 0) as 提成金额, ") +
           empGainTurnover() +
           QStringLiteral(" as 业绩, a.decGainMoneyRote, a.vhrFillMan, a.dtmFillDate"
                          ", a.intBuyerSex, a.intID, b.intID as intEntryID") +
           empGainFromWhere(true);
}

QString TEmpGainReports::TotalSql(bool byEmployee)
{
    // By the employee: the same rows, found from the employee's shares by
    // their index and sorted, instead of from every bill of the days.
    const QString from =
        byEmployee
            ? QStringLiteral(
                  " from Sale_EntryEmployee c cross join Sale_BillEntry b on b.intID = c.intSaleEntryID"
                  " cross join Sale_Bill a on a.intID = b.intBillID"
                  " where (a.intBackOut is null or a.intBackOut = 0) and (a.intIsAccount = 1)"
                  " and (c.intID > 0)[sLookUp] order by a.intID, b.intID, c.intID")
            : empGainFromWhere(false);
    return QStringLiteral("select ") + empGainEmployeeColumns() + QStringLiteral(", ") + empGainItemName(1) +
           QStringLiteral(" as vhrServiceItem, ") + empGainItemName(2) +
           QStringLiteral(" as vhrProductItem, ") + empGainDesignated() +
           QStringLiteral(" as vhrIsAssigner, b.decAmount, b.decDiscountTotal"
                          ", coalesce(c.decGainMoney, 0) as decGainMoney, ") +
           empGainTurnover() +
           QStringLiteral(" as decTurnoverMoney, a.decGainMoneyRote, a.vhrBillCode, a.vhrAddCode, "
                          "a.vhrFillMan, a.dtmFillDate"
                          ", a.intBuyerSex, a.intID, b.intItemType, c.bitIsAssigner") +
           from;
}

QStringList TEmpGainReports::TotalFields()
{
    return {QStringLiteral("vhrEmployeeCode"),  QStringLiteral("vhrEmployeeName"),
            QStringLiteral("vhrServiceItem"),   QStringLiteral("vhrProductItem"),
            QStringLiteral("vhrIsAssigner"),    QStringLiteral("decAmount"),
            QStringLiteral("decDiscountTotal"), QStringLiteral("decGainMoney"),
            QStringLiteral("decTurnoverMoney"), QStringLiteral("decGainMoneyRote"),
            QStringLiteral("vhrBillCode"),      QStringLiteral("vhrAddCode"),
            QStringLiteral("vhrFillMan"),       QStringLiteral("dtmFillDate"),
            QStringLiteral("intBuyerSex"),      QStringLiteral("intID"),
            QStringLiteral("intItemType"),      QStringLiteral("bitIsAssigner")};
}

bool TEmpGainReports::ReadsByEmployee(const QSqlDatabase& db, qintptr employeeId, const QDate& first,
                                      const QDate& last)
{
    // From the bills, each bill's entries are looked up by the index on
    // their bill; from the employee, each share's entry and bill by their
    // numbers, at about four times the cost: the employee's way once the
    // days have more than four bills per share of the employee. The bills
    // are counted only that far, and days of a few bills go the bills' way
    // without counting the shares.
    TDAOQuery q(db,
                QStringLiteral(
                    "select case when (select count(*) from (select 1 from Sale_Bill"
                    "  where dtmFillDate >= :first and dtmFillDate < :after limit 2000)) < 2000 then 0"
                    " else (select count(*) from (select 1 from Sale_Bill"
                    "  where dtmFillDate >= :first and dtmFillDate < :after limit"
                    "  (select 4 * count(*) + 1 from Sale_EntryEmployee where intEmployeeID = :employee)))"
                    "  > (select 4 * count(*) from Sale_EntryEmployee where intEmployeeID = :employee) end"));
    q.bind(QStringLiteral("employee"), qlonglong(employeeId));
    q.bind(QStringLiteral("first"), DbTime::toText(first));
    q.bind(QStringLiteral("after"), DbTime::toText(last.addDays(1)));
    q.open();
    return q.next() && q.value(0).toInt() != 0;
}

void TEmpGainReports::ReadTotalRows(QStandardItemModel* result, const QSqlDatabase& db,
                                    const TReportCondition& condition, bool byEmployee)
{
    const QString sql = TReportSql::Build(TotalSql(byEmployee), TReportSqlMode::LookUp, condition.Text());
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        RaiseError(q.lastError().text());
    const QVariantMap values = condition.Values();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        q.bindValue(it.key(), it.value());
    if (!q.exec())
        RaiseError(q.lastError().text());
    // The query's column of each of the table's, read straight into a row.
    const QSqlRecord record = q.record();
    QList<int> columns;
    for (int c = 0; c < result->columnCount(); ++c)
        columns << record.indexOf(DataSetFields::fieldName(result, c));
    while (q.next()) {
        QList<QStandardItem*> items;
        items.reserve(columns.size());
        for (const int c : columns) {
            auto* item = new QStandardItem;
            if (c >= 0) {
                const QVariant v = q.value(c);
                if (!v.isNull())
                    item->setData(v, Qt::EditRole);
            }
            items << item;
        }
        result->appendRow(items);
    }
    // A database error ends the rows as their end does: the rows read so
    // far are not the summary.
    if (q.lastError().isValid())
        RaiseError(q.lastError().text());
}

void TEmpGainReports::AppendEmployee(TReportCondition& condition, qintptr employeeId)
{
    condition.AppendEquals(QStringLiteral("c.intEmployeeID"), qlonglong(employeeId));
}

TEmpGainReports::EntryCounts TEmpGainReports::CountEntries(const QAbstractItemModel* rows)
{
    EntryCounts counts;
    if (!rows)
        return counts;
    const int id = DataSetFields::fieldIndex(rows, QStringLiteral("intID"));
    const int sex = DataSetFields::fieldIndex(rows, QStringLiteral("intBuyerSex"));
    const int designated = DataSetFields::fieldIndex(rows, QStringLiteral("指定客"));
    const int entry = DataSetFields::fieldIndex(rows, QStringLiteral("intEntryID"));
    const int discounted = DataSetFields::fieldIndex(rows, QStringLiteral("decDiscountTotal"));
    const int gain = DataSetFields::fieldIndex(rows, QStringLiteral("提成金额"));
    const int turnover = DataSetFields::fieldIndex(rows, QStringLiteral("业绩"));
    // An entry shared by several employees has a row per share; its money
    // was taken once.
    QSet<qlonglong> entriesCounted;
    QVariant lastBill;
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QVariant bill = rows->index(row, id).data(Qt::EditRole);
        if (row == 0 || bill != lastBill) {
            const int s = rows->index(row, sex).data(Qt::EditRole).toInt();
            if (s == 1)
                ++counts.women;
            else if (s == 2)
                ++counts.men;
        }
        lastBill = bill;
        if (rows->index(row, designated).data(Qt::EditRole).toString() == QStringLiteral("是"))
            ++counts.designated;
        if (gain >= 0)
            counts.gainTotal += Money::fromVariant(rows->index(row, gain).data(Qt::EditRole));
        if (turnover >= 0)
            counts.turnoverTotal += Money::fromVariant(rows->index(row, turnover).data(Qt::EditRole));
        if (discounted >= 0) {
            const QVariant id = entry >= 0 ? rows->index(row, entry).data(Qt::EditRole) : QVariant();
            if (id.isNull() || !entriesCounted.contains(id.toLongLong())) {
                if (!id.isNull())
                    entriesCounted.insert(id.toLongLong());
                counts.discountTotal += Money::fromVariant(rows->index(row, discounted).data(Qt::EditRole));
            }
        }
    }
    return counts;
}

namespace {

// The footer's figures over the rows of the condition as whole numbers
// (the amounts in Money's units): women, men, designated, discounted money,
// commission, turnover. Raises when the statement fails or is broken off.
QList<qint64> empGainEntrySums(const QSqlDatabase& db, const TReportCondition& condition)
{
    // One pass over the rows in the list's order, a row per entry of a
    // bill: the bill and its buyer's sex, and the sums of the entry's shares
    // the condition keeps, each amount at the four decimals Money keeps as a
    // whole number. An entry's discounted money counts once, however many
    // employees share it; a bill counts once by its buyer's sex.
    const QString perEntry =
        QStringLiteral("select a.intID as bill, max(a.intBuyerSex) as sex,"
                       " sum(not (c.bitIsAssigner is null or c.bitIsAssigner = 0)) as designated,"
                       " max(cast(round(b.decDiscountTotal * 10000) as integer)) as discount,"
                       " sum(cast(round(coalesce(c.decGainMoney, 0) * 10000) as integer)) as gain,"
                       " sum(cast(round(") +
        empGainTurnover() + QStringLiteral(" * 10000) as integer)) as turnover") + empGainFrom(true) +
        QStringLiteral(" group by a.intID, b.intID");
    const QVariantList v = TReportSql::Aggregates(
        db, TReportSql::Build(perEntry, TReportSqlMode::LookUp, condition.Text()), condition.Values(),
        {QStringLiteral("count(distinct case when t.sex = 1 then t.bill end)"),
         QStringLiteral("count(distinct case when t.sex = 2 then t.bill end)"),
         QStringLiteral("sum(t.designated)"), QStringLiteral("sum(t.discount)"),
         QStringLiteral("sum(t.gain)"), QStringLiteral("sum(t.turnover)")});
    QList<qint64> sums;
    for (int i = 0; i < 6; ++i)
        sums << v.value(i).toLongLong();
    return sums;
}

TEmpGainReports::EntryCounts empGainEntryCounts(const QList<qint64>& sums)
{
    TEmpGainReports::EntryCounts counts;
    counts.women = int(sums.value(0));
    counts.men = int(sums.value(1));
    counts.designated = int(sums.value(2));
    counts.discountTotal = Money::fromRaw(sums.value(3));
    counts.gainTotal = Money::fromRaw(sums.value(4));
    counts.turnoverTotal = Money::fromRaw(sums.value(5));
    return counts;
}

} // namespace

TEmpGainReports::EntryCounts TEmpGainReports::CountEntries(const QSqlDatabase& db,
                                                           const TReportCondition& condition,
                                                           const std::atomic_bool* cancel)
{
    // Over years the pass runs for seconds: a stop breaks it off.
    const TStatementStop stop(db, cancel);
    QList<qint64> sums;
    try {
        sums = empGainEntrySums(db, condition);
    } catch (const EKorvaneError&) {
        if (stop.Stopped())
            return {};
        throw;
    }
    if (stop.Stopped())
        return {};
    return empGainEntryCounts(sums);
}

TEmpGainReports::EntryCounts TEmpGainReports::CountEntries(const QSqlDatabase& db,
                                                           const TReportCondition& filters,
                                                           const QDate& first, const QDate& last,
                                                           const std::atomic_bool* cancel)
{
    // Each part's bills by their dates and numbers, as the list walks them;
    // a bill is of one day, so of one part, and the parts' figures add up.
    QList<qint64> sums(6, 0);
    try {
        const QList<QList<qint64>> parts = ParallelRead::Map<QList<qint64>>(
            db, ParallelRead::SplitByBills(db, first, last),
            [&filters, cancel](const QSqlDatabase& c, const ParallelRead::Part& p) {
                const TStatementStop stop(c, cancel);
                TReportCondition condition = filters;
                TSaleReports::AppendBillDates(condition, p.first, p.last);
                AppendBillNumbers(condition, c, p.first, p.last);
                return empGainEntrySums(c, condition);
            });
        for (const QList<qint64>& part : parts)
            for (int i = 0; i < sums.size(); ++i)
                sums[i] += part.value(i);
    } catch (const std::exception&) {
        if (cancel && cancel->load())
            return {};
        throw;
    }
    if (cancel && cancel->load())
        return {};
    return empGainEntryCounts(sums);
}

void TEmpGainReports::AppendBillNumbers(TReportCondition& condition, const QSqlDatabase& db,
                                        const QDate& first, const QDate& last)
{
    // The first and last number of the bills of the days, by the index on
    // their date: the list walks the bills between them.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("select min(intID), max(intID) from Sale_Bill"
                                  " where dtmFillDate >= :first and dtmFillDate < :after")))
        RaiseError(q.lastError().text());
    q.bindValue(QStringLiteral(":first"), DbTime::toText(first));
    q.bindValue(QStringLiteral(":after"), DbTime::toText(last.addDays(1)));
    if (!q.exec() || !q.next())
        RaiseError(q.lastError().text());
    const QString from = condition.NewName();
    condition.Append(QStringLiteral(" and a.intID >= ") + from, {{from, q.value(0)}});
    const QString to = condition.NewName();
    condition.Append(QStringLiteral(" and a.intID <= ") + to, {{to, q.value(1)}});
}

// ---------------------------------------------------------------- summary

TEmpGainSummary::TEmpGainSummary() : m_table(MemoryTable::Create(empGainSummaryFields()))
{
    Reset();
}

TEmpGainSummary::~TEmpGainSummary()
{
    delete m_table;
}

void TEmpGainSummary::Reset()
{
    MemoryTable::Empty(m_table);
    const struct
    {
        int type;
        const char* name;
    } fixed[] = {
        {TotalKind, "合计"},           {CustomerKind, "女客数"},       {CustomerKind, "男客数"},
        {AssignerKind, "指定客合计"},  {AssignerKind, "非指定客合计"}, {ItemTypeKind, "服务项目合计"},
        {ItemTypeKind, "销售产品合计"}};
    int id = 0;
    for (const auto& row : fixed)
        MemoryTable::Append(m_table, {{QStringLiteral("Type"), row.type},
                                      {QStringLiteral("ItemID"), ++id},
                                      {QStringLiteral("ItemName"), QString::fromUtf8(row.name)}});
    m_nextId = 8;
}

int TEmpGainSummary::findRow(int itemId, const QString& itemName) const
{
    const int idColumn = DataSetFields::fieldIndex(m_table, QStringLiteral("ItemID"), Qt::CaseSensitive);
    const int nameColumn = DataSetFields::fieldIndex(m_table, QStringLiteral("ItemName"), Qt::CaseSensitive);
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const int id = m_table->index(row, idColumn).data().toInt();
        if (itemId > 0
                ? id == itemId
                // Only per-item rows are found by name: an item may be
                // called like a fixed row.
                : id > ProductTotalRow && m_table->index(row, nameColumn).data().toString() == itemName)
            return row;
    }
    return -1;
}

bool TEmpGainSummary::AddToSummary(int kind, int itemId, const QString& itemName, const QVariant& performance,
                                   const QVariant& gain, const QVariant& discountTotal,
                                   const QVariant& amount, const QVariant& assignerCount)
{
    int row = findRow(itemId, itemName);
    if (row < 0) {
        if (itemId > 0)
            return false;
        row = m_table->rowCount();
        MemoryTable::Append(m_table, {{QStringLiteral("Type"), kind},
                                      {QStringLiteral("ItemID"), m_nextId++},
                                      {QStringLiteral("ItemName"), itemName}});
    }
    const auto add = [&](const char* field, const QVariant& value) {
        const int column = DataSetFields::fieldIndex(m_table, QString::fromLatin1(field), Qt::CaseSensitive);
        const QModelIndex cell = m_table->index(row, column);
        m_table->setData(cell, (Money::fromVariant(cell.data()) + Money::fromVariant(value)).toVariant());
    };
    add("AssignerCount", assignerCount);
    add("Amount", amount);
    add("DiscountTotal", discountTotal);
    add("GainMoney", gain);
    add("Performance", performance);
    return true;
}

void TEmpGainSummary::Build(const QAbstractItemModel* result)
{
    Reset();
    if (!result)
        return;
    const auto column = [result](const char* field) {
        return DataSetFields::fieldIndex(result, QString::fromLatin1(field));
    };
    const int assigner = column("bitIsAssigner"), amountColumn = column("decAmount"),
              discountColumn = column("decDiscountTotal"), gainColumn = column("decGainMoney"),
              performanceColumn = column("decTurnoverMoney"), id = column("intID"),
              sex = column("intBuyerSex"), itemType = column("intItemType"),
              service = column("vhrServiceItem"), product = column("vhrProductItem");
    // The sums of each summary row as AddToSummary adds them, kept aside and
    // written into the table once: a year's rows add up without a search of
    // the table per row. Per-item rows are found by name.
    struct Sums
    {
        bool added = false;
        Money assigner, amount, discount, gain, performance;
    };
    QList<Sums> sums(m_table->rowCount());
    QHash<QString, int> itemRows;
    const auto add = [&sums](int row, Money performance, Money gain, Money discount, Money amount,
                             Money assignerCount) {
        Sums& s = sums[row];
        s.added = true;
        s.assigner += assignerCount;
        s.amount += amount;
        s.discount += discount;
        s.gain += gain;
        s.performance += performance;
    };
    const Money one = Money::fromInt(1);
    QVariant lastBill;
    for (int row = 0; row < result->rowCount(); ++row) {
        const auto value = [&](int c) { return result->index(row, c).data(Qt::EditRole); };
        const bool designated = value(assigner).toInt() != 0;
        const Money flag = designated ? one : Money();
        const Money amount = Money::fromVariant(value(amountColumn)),
                    discount = Money::fromVariant(value(discountColumn)),
                    gain = Money::fromVariant(value(gainColumn)),
                    performance = Money::fromVariant(value(performanceColumn));
        add(TotalRow - 1, performance, gain, discount, amount, flag);
        const QVariant bill = value(id);
        if (row == 0 || bill != lastBill) {
            const int s = value(sex).toInt();
            if (s == 1 || s == 2)
                add((s == 1 ? WomenRow : MenRow) - 1, {}, {}, {}, one, {});
        }
        lastBill = bill;
        add((designated ? DesignatedRow : NotDesignatedRow) - 1, performance, gain, discount, amount, one);
        const int type = value(itemType).toInt();
        if (type == 1 || type == 2) {
            add((type == 1 ? ServiceTotalRow : ProductTotalRow) - 1, performance, gain, discount, amount,
                flag);
            const QString name = value(type == 1 ? service : product).toString();
            auto it = itemRows.constFind(name);
            if (it == itemRows.cend()) {
                MemoryTable::Append(m_table, {{QStringLiteral("Type"), type == 1 ? ServiceKind : ProductKind},
                                              {QStringLiteral("ItemID"), m_nextId++},
                                              {QStringLiteral("ItemName"), name}});
                sums.append(Sums());
                it = itemRows.insert(name, m_table->rowCount() - 1);
            }
            add(it.value(), performance, gain, discount, amount, flag);
        }
    }
    const auto field = [this](const char* name) {
        return DataSetFields::fieldIndex(m_table, QString::fromLatin1(name), Qt::CaseSensitive);
    };
    const int assignerField = field("AssignerCount"), amountField = field("Amount"),
              discountField = field("DiscountTotal"), gainField = field("GainMoney"),
              performanceField = field("Performance");
    for (int row = 0; row < sums.size(); ++row) {
        const Sums& s = sums.at(row);
        if (!s.added)
            continue;
        m_table->setData(m_table->index(row, assignerField), s.assigner.toVariant());
        m_table->setData(m_table->index(row, amountField), s.amount.toVariant());
        m_table->setData(m_table->index(row, discountField), s.discount.toVariant());
        m_table->setData(m_table->index(row, gainField), s.gain.toVariant());
        m_table->setData(m_table->index(row, performanceField), s.performance.toVariant());
    }
}

QVariantMap TEmpGainSummary::Row(int itemId) const
{
    const int row = findRow(itemId, QString());
    return row < 0 ? QVariantMap() : MemoryTable::Row(m_table, row);
}

void TEmpGainSummary::AppendRows(QStandardItemModel* result) const
{
    if (!result)
        return;
    // The result's column of each field (the first of a name), found once
    // for all the rows.
    QHash<QString, int> columns;
    for (int c = result->columnCount() - 1; c >= 0; --c)
        columns.insert(DataSetFields::fieldName(result, c), c);
    const auto append = [result, &columns](const QVariantMap& row) {
        const int r = result->rowCount();
        result->insertRow(r);
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            const int column = columns.value(it.key(), -1);
            if (column >= 0 && !it.value().isNull())
                result->setData(result->index(r, column), it.value());
        }
    };
    const auto values = [](const QVariantMap& summary, QVariantMap row) {
        row.insert(
            QStringLiteral("vhrIsAssigner"),
            QString::number(Money::fromVariant(summary.value(QStringLiteral("AssignerCount"))).toDouble(),
                            'g', 15));
        row.insert(QStringLiteral("decAmount"), empGainNumber(summary.value(QStringLiteral("Amount"))));
        row.insert(QStringLiteral("decDiscountTotal"),
                   empGainNumber(summary.value(QStringLiteral("DiscountTotal"))));
        row.insert(QStringLiteral("decGainMoney"), empGainNumber(summary.value(QStringLiteral("GainMoney"))));
        row.insert(QStringLiteral("decTurnoverMoney"),
                   empGainNumber(summary.value(QStringLiteral("Performance"))));
        return row;
    };
    append({});
    const int women = Money::fromVariant(Row(WomenRow).value(QStringLiteral("Amount"))).toDouble();
    const int men = Money::fromVariant(Row(MenRow).value(QStringLiteral("Amount"))).toDouble();
    append(values(Row(TotalRow),
                  {{QStringLiteral("vhrEmployeeCode"), QStringLiteral("合计:")},
                   {QStringLiteral("vhrEmployeeName"), QStringLiteral("女客数:%1").arg(women)},
                   {QStringLiteral("vhrServiceItem"), QStringLiteral("男客数:%1").arg(men)},
                   {QStringLiteral("vhrProductItem"), QStringLiteral("总客数:%1").arg(women + men)}}));
    for (const int id : {DesignatedRow, NotDesignatedRow, ServiceTotalRow, ProductTotalRow}) {
        const QVariantMap summary = Row(id);
        append(values(summary, {{id == ProductTotalRow ? QStringLiteral("vhrProductItem")
                                                       : QStringLiteral("vhrServiceItem"),
                                 summary.value(QStringLiteral("ItemName"))}}));
    }
    if (m_table->rowCount() <= ProductTotalRow)
        return;
    append({{QStringLiteral("vhrEmployeeCode"), QStringLiteral("项目汇总:")}});
    for (int row = ProductTotalRow; row < m_table->rowCount(); ++row) {
        const QVariantMap summary = MemoryTable::Row(m_table, row);
        const bool service = summary.value(QStringLiteral("Type")).toInt() == ServiceKind;
        append(
            values(summary, {{service ? QStringLiteral("vhrServiceItem") : QStringLiteral("vhrProductItem"),
                              summary.value(QStringLiteral("ItemName"))}}));
    }
}
