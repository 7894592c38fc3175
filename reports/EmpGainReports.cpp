#include "reports/EmpGainReports.h"

#include "core/DataSetFields.h"
#include "core/Money.h"
#include "members/MemoryTable.h"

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

QString empGainDesignated()
{
    return QStringLiteral("case when c.bitIsAssigner is null or c.bitIsAssigner = 0 then '否' else '是' end");
}

// Shares of entries of settled live bills; "[sLookUp]" takes the condition.
QString empGainFromWhere()
{
    return QStringLiteral(" from Sale_Bill a left join Sale_BillEntry b on a.intID = b.intBillID"
                          " left join Sale_EntryEmployee c on b.intID = c.intSaleEntryID"
                          " where (a.intBackOut is null or a.intBackOut = 0) and (a.intIsAccount = 1)"
                          " and (c.intID > 0)[sLookUp] order by a.intID, b.intID, c.intID");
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
           QStringLiteral(" as 指定客, b.decDiscountTotal, coalesce(c.decGainMoney, 0) as 提成金额"
                          ", c.decTurnoverMoney as 业绩, a.decGainMoneyRote, a.vhrFillMan, a.dtmFillDate"
                          ", a.intBuyerSex, a.intID, b.intID as intEntryID") +
           empGainFromWhere();
}

QString TEmpGainReports::TotalSql()
{
    return QStringLiteral("select ") + empGainEmployeeColumns() + QStringLiteral(", ") + empGainItemName(1) +
           QStringLiteral(" as vhrServiceItem, ") + empGainItemName(2) +
           QStringLiteral(" as vhrProductItem, ") + empGainDesignated() +
           QStringLiteral(" as vhrIsAssigner, b.decAmount, b.decDiscountTotal"
                          ", coalesce(c.decGainMoney, 0) as decGainMoney, c.decTurnoverMoney"
                          ", a.decGainMoneyRote, a.vhrBillCode, a.vhrAddCode, a.vhrFillMan, a.dtmFillDate"
                          ", a.intBuyerSex, a.intID, b.intItemType, c.bitIsAssigner") +
           empGainFromWhere();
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

TEmpGainReports::EntryCounts TEmpGainReports::CountEntries(const QSqlDatabase& db, const QString& sql,
                                                           const QVariantMap& values)
{
    // Each entry once (its shares grouped), each amount at the four
    // decimals Money keeps, summed as whole numbers.
    const QVariantList v = TReportSql::Aggregates(
        db,
        QStringLiteral("select t.intEntryID, max(t.intID) as bill, max(t.intBuyerSex) as sex,"
                       " sum(t.指定客 = '是') as designated,"
                       " max(cast(round(t.decDiscountTotal * 10000) as integer)) as discount,"
                       " sum(cast(round(t.提成金额 * 10000) as integer)) as gain,"
                       " sum(cast(round(t.业绩 * 10000) as integer)) as turnover from (") +
            sql + QStringLiteral(") t group by t.intEntryID"),
        values,
        {QStringLiteral("count(distinct case when t.sex = 1 then t.bill end)"),
         QStringLiteral("count(distinct case when t.sex = 2 then t.bill end)"),
         QStringLiteral("sum(t.designated)"), QStringLiteral("sum(t.discount)"),
         QStringLiteral("sum(t.gain)"), QStringLiteral("sum(t.turnover)")});
    EntryCounts counts;
    counts.women = v.value(0).toInt();
    counts.men = v.value(1).toInt();
    counts.designated = v.value(2).toInt();
    counts.discountTotal = Money::fromRaw(v.value(3).toLongLong());
    counts.gainTotal = Money::fromRaw(v.value(4).toLongLong());
    counts.turnoverTotal = Money::fromRaw(v.value(5).toLongLong());
    return counts;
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
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const int id = MemoryTable::Value(m_table, row, QStringLiteral("ItemID")).toInt();
        if (itemId > 0
                ? id == itemId
                // Only per-item rows are found by name: an item may be
                // called like a fixed row.
                : id > ProductTotalRow &&
                      MemoryTable::Value(m_table, row, QStringLiteral("ItemName")).toString() == itemName)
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
    QVariant lastBill;
    for (int row = 0; row < result->rowCount(); ++row) {
        const auto value = [&](int c) { return result->index(row, c).data(Qt::EditRole); };
        const int flag = value(assigner).toInt() != 0 ? 1 : 0;
        const QVariant amount = value(amountColumn), discount = value(discountColumn),
                       gain = value(gainColumn), performance = value(performanceColumn);
        AddToSummary(TotalKind, TotalRow, QString(), performance, gain, discount, amount, flag);
        const QVariant bill = value(id);
        if (row == 0 || bill != lastBill) {
            const int s = value(sex).toInt();
            if (s == 1 || s == 2)
                AddToSummary(CustomerKind, s == 1 ? WomenRow : MenRow, QString(), {}, {}, {}, 1, {});
        }
        lastBill = bill;
        AddToSummary(AssignerKind, flag ? DesignatedRow : NotDesignatedRow, QString(), performance, gain,
                     discount, amount, 1);
        const int type = value(itemType).toInt();
        if (type == 1 || type == 2) {
            AddToSummary(ItemTypeKind, type == 1 ? ServiceTotalRow : ProductTotalRow, QString(), performance,
                         gain, discount, amount, flag);
            AddToSummary(type == 1 ? ServiceKind : ProductKind, 0,
                         value(type == 1 ? service : product).toString(), performance, gain, discount, amount,
                         flag);
        }
    }
}

QVariantMap TEmpGainSummary::Row(int itemId) const
{
    const int row = findRow(itemId, QString());
    return row < 0 ? QVariantMap() : MemoryTable::Row(m_table, row);
}

void TEmpGainSummary::AppendRows(QStandardItemModel* result) const
{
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
    MemoryTable::Append(result, {});
    const int women = Money::fromVariant(Row(WomenRow).value(QStringLiteral("Amount"))).toDouble();
    const int men = Money::fromVariant(Row(MenRow).value(QStringLiteral("Amount"))).toDouble();
    MemoryTable::Append(
        result, values(Row(TotalRow),
                       {{QStringLiteral("vhrEmployeeCode"), QStringLiteral("合计:")},
                        {QStringLiteral("vhrEmployeeName"), QStringLiteral("女客数:%1").arg(women)},
                        {QStringLiteral("vhrServiceItem"), QStringLiteral("男客数:%1").arg(men)},
                        {QStringLiteral("vhrProductItem"), QStringLiteral("总客数:%1").arg(women + men)}}));
    for (const int id : {DesignatedRow, NotDesignatedRow, ServiceTotalRow, ProductTotalRow}) {
        const QVariantMap summary = Row(id);
        MemoryTable::Append(result,
                            values(summary, {{id == ProductTotalRow ? QStringLiteral("vhrProductItem")
                                                                    : QStringLiteral("vhrServiceItem"),
                                              summary.value(QStringLiteral("ItemName"))}}));
    }
    if (m_table->rowCount() <= ProductTotalRow)
        return;
    MemoryTable::Append(result, {{QStringLiteral("vhrEmployeeCode"), QStringLiteral("项目汇总:")}});
    for (int row = ProductTotalRow; row < m_table->rowCount(); ++row) {
        const QVariantMap summary = MemoryTable::Row(m_table, row);
        const bool service = summary.value(QStringLiteral("Type")).toInt() == ServiceKind;
        MemoryTable::Append(result, values(summary, {{service ? QStringLiteral("vhrServiceItem")
                                                              : QStringLiteral("vhrProductItem"),
                                                      summary.value(QStringLiteral("ItemName"))}}));
    }
}
