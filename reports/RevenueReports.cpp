#include "reports/RevenueReports.h"

#include "core/DataSetFields.h"
#include "core/DbTime.h"
#include "core/Money.h"
#include "core/SqlDates.h"
#include "core/StrTools.h"
#include "members/DM_Model_Member.h"
#include "members/MemoryTable.h"
#include "reports/SaleReports.h"
#include "sales/DM_Sale.h"

#include <QStandardItemModel>

namespace {

// One pay mode's sum over a bill's sale payment lines.
struct RevenuePayColumn
{
    const char* field; // of the detail table
    const char* name;  // of the daily sale query
    const char* value;
    int payMode;
};

constexpr RevenuePayColumn kRevenuePayColumns[] = {
    {"Cash", "现金收入", "decPayMoney", 1},
    {"CardMoney", "卡内消费", "decPayMoney", 2},
    {"JFMoney", "积分消费", "decCentDesc", 3},
    {"TimeCard", "次卡消费", "intPayTime", 4},
    {"TicketMoney", "优惠券", "decPayMoney", 5},
    {"BankMoney", "银行卡", "decPayMoney", 6},
    {"CreditMoney", "会员挂账", "decPayMoney", 10},
    {"FreeMoney", "免单", "decPayMoney", 8},
    {"NewTimeCardAccountMoney", "计次结算账户额", "decPayMoney", 7},
    {"NewTimeCardFundMoney", "计次结算实收额", "decRealMoney", 7},
};

// The daily table's field for each column of the daily sale query.
constexpr const char* kRevenueDayFields[] = {
    "Money_Cash",         "CardPay",    "CentPay", "TimeCardPay", "Money_Ticket", "Money_BankCard",
    "Money_MemberCredit", "Money_Free", "JCJSZHE", "JCJSSSE"};

QString revenuePaySum(const RevenuePayColumn& c)
{
    return QStringLiteral("(select sum(%1) from Sale_BillPayDetails where intBillID = a.intID and intType = 1"
                          " and intPayMode = %2)")
        .arg(QLatin1String(c.value))
        .arg(c.payMode);
}

QString revenueSaleWhere()
{
    return QStringLiteral(" from Sale_Bill a where ") + TSaleReports::LiveBill() +
           QStringLiteral(" and (a.intIsAccount = 1)[sLookUp]");
}

// Adds a value to a cell of the table; a null value leaves the cell as it is.
void addToRevenueCell(QStandardItemModel* table, int row, const QString& field, const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return;
    const int column = DataSetFields::fieldIndex(table, field);
    const QModelIndex index = table->index(row, column);
    const Money sum = Money::fromVariant(index.data(Qt::EditRole)) + Money::fromVariant(value);
    table->setData(index, sum.toVariant(), Qt::EditRole);
}

// The row of the day in the date-ordered daily table, appended in its place
// when missing.
int revenueDayRow(QStandardItemModel* table, const QDate& day)
{
    const int dateColumn = DataSetFields::fieldIndex(table, QStringLiteral("Date"));
    int row = 0;
    for (; row < table->rowCount(); ++row) {
        const QDate d = table->index(row, dateColumn).data(Qt::EditRole).toDate();
        if (d == day)
            return row;
        if (d > day)
            break;
    }
    QList<QStandardItem*> items;
    for (int c = 0; c < table->columnCount(); ++c)
        items << new QStandardItem;
    table->insertRow(row, items);
    table->setData(table->index(row, dateColumn), day, Qt::EditRole);
    return row;
}

QDate revenueDate(const QVariant& value)
{
    return DbTime::fromText(value.toString().trimmed()).date();
}

} // namespace

void TRevenueReports::CardMoneyBounds(const QDate& first, const QDate& last, bool useWorkday,
                                      QDateTime& start, QDateTime& end)
{
    if (useWorkday && DM_Sale && DM_Sale->GetWorkdayBeginTime() > QTime(0, 0)) {
        QDateTime unused;
        DM_Sale->GetWorkdayRange(start, unused, first);
        DM_Sale->GetWorkdayRange(unused, end, last);
        return;
    }
    start = QDateTime(first, QTime(0, 0));
    end = QDateTime(last, QTime(23, 59, 59));
}

QString TRevenueReports::ListCondition(const QDateTime& start, const QDateTime& end, qintptr userId)
{
    QString text;
    TStrTools::AddNameValue(text, QStringLiteral("BeginDate"), DbTime::toText(start));
    TStrTools::AddNameValue(text, QStringLiteral("EndDate"), DbTime::toText(end));
    if (userId > 0)
        TStrTools::AddNameValue(text, QStringLiteral("EmpId"), QString::number(userId));
    return text;
}

void TRevenueReports::AppendSaleCondition(TReportCondition& condition, const QDate& first, const QDate& last,
                                          qintptr userId)
{
    TSaleReports::AppendBillDates(condition, first, last);
    TSaleReports::AppendOperator(condition, userId);
}

QStringList TRevenueReports::EntryFields()
{
    return {QStringLiteral("DataTypeID"),
            QStringLiteral("DataTypeName"),
            QStringLiteral("Time"),
            QStringLiteral("BillCode"),
            QStringLiteral("AddCode"),
            QStringLiteral("MemberName"),
            QStringLiteral("MemberCardNO"),
            QStringLiteral("SItem"),
            QStringLiteral("PItem"),
            QStringLiteral("Amount"),
            QStringLiteral("Price"),
            QStringLiteral("SaleMoney"),
            QStringLiteral("Discount"),
            QStringLiteral("DiscountMoney"),
            QStringLiteral("PreferentialMoney"),
            QStringLiteral("Cash"),
            QStringLiteral("CardMoney"),
            QStringLiteral("JFMoney"),
            QStringLiteral("TimeCard"),
            QStringLiteral("TicketMoney"),
            QStringLiteral("BankMoney"),
            QStringLiteral("CreditMoney"),
            QStringLiteral("FreeMoney"),
            QStringLiteral("NewTimeCardAccountMoney"),
            QStringLiteral("NewTimeCardFundMoney"),
            QStringLiteral("SaveAccountMoney"),
            QStringLiteral("SaveFundMoney"),
            QStringLiteral("Withdrawal"),
            QStringLiteral("OpMan")};
}

QStringList TRevenueReports::EntrySumFields()
{
    return {QStringLiteral("SaleMoney"),
            QStringLiteral("DiscountMoney"),
            QStringLiteral("PreferentialMoney"),
            QStringLiteral("Cash"),
            QStringLiteral("CardMoney"),
            QStringLiteral("JFMoney"),
            QStringLiteral("TimeCard"),
            QStringLiteral("TicketMoney"),
            QStringLiteral("BankMoney"),
            QStringLiteral("CreditMoney"),
            QStringLiteral("FreeMoney"),
            QStringLiteral("NewTimeCardAccountMoney"),
            QStringLiteral("NewTimeCardFundMoney"),
            QStringLiteral("SaveAccountMoney"),
            QStringLiteral("SaveFundMoney"),
            QStringLiteral("Withdrawal")};
}

QStringList TRevenueReports::DayFields()
{
    QStringList fields{QStringLiteral("Date")};
    for (const char* f : kRevenueDayFields)
        fields << QLatin1String(f);
    fields << QStringLiteral("SaveMoney") << QStringLiteral("SaveMoney_Fund")
           << QStringLiteral("WithdrawalMoney");
    return fields;
}

QString TRevenueReports::EntrySql()
{
    const QString merged =
        QStringLiteral("case when a.intParentBillID is null or a.intParentBillID = 0 then a.%1 else 0 end");
    QString entries = QStringLiteral(
        "select 0 as DataTypeID, '前台' as DataTypeName, a.dtmFillDate as Time, a.vhrBillCode as BillCode"
        ", a.vhrAddCode as AddCode, a.vhrBuyerName as MemberName, a.vhrBuyerCardCode as MemberCardNO"
        ", case when b.intItemType = 1 then b.vhrItemName else '' end as SItem"
        ", case when b.intItemType = 2 then b.vhrItemName else '' end as PItem"
        ", b.decAmount as Amount, b.decPrice as Price, b.decTotal as SaleMoney, b.decDiscount as Discount"
        ", b.decDiscountTotal as DiscountMoney, null as PreferentialMoney");
    QString subtotals =
        QStringLiteral(
            "select -1, '前台', a.dtmFillDate, a.vhrBillCode || ':小计', a.vhrAddCode, a.vhrBuyerName"
            ", a.vhrBuyerCardCode, null, null, null, null, ") +
        merged.arg(QStringLiteral("decSaleTotal")) + QStringLiteral(", null, ") +
        merged.arg(QStringLiteral("decDiscountTotal")) + QStringLiteral(", ") +
        merged.arg(QStringLiteral("decPreferentialMoney"));
    for (const RevenuePayColumn& c : kRevenuePayColumns) {
        entries += QStringLiteral(", null as %1").arg(QLatin1String(c.field));
        subtotals += QStringLiteral(", ") + revenuePaySum(c);
    }
    entries +=
        QStringLiteral(", null as SaveAccountMoney, null as SaveFundMoney, null as Withdrawal"
                       ", b.vhrEmployeeName as OpMan, a.vhrBillCode as SortCode, a.intID as SortBill"
                       " from Sale_Bill a left join Sale_BillEntry b on a.intID = b.intBillID where ") +
        TSaleReports::LiveBill() + QStringLiteral(" and (a.intIsAccount = 1)[sLookUp]");
    subtotals += QStringLiteral(", null, null, null, '', a.vhrBillCode, a.intID") + revenueSaleWhere();
    // Each bill's subtotal row follows its entries.
    return QStringLiteral("select * from (") + entries + QStringLiteral(" union all ") + subtotals +
           QStringLiteral(") order by Time, SortCode, SortBill, DataTypeID desc");
}

QString TRevenueReports::DaySql()
{
    QString inner = QStringLiteral("select ") + SqlDates::DateOf(QStringLiteral("a.dtmFillDate")) +
                    QStringLiteral(" as 日期");
    QString sql = QStringLiteral("select 日期");
    for (const RevenuePayColumn& c : kRevenuePayColumns) {
        const QString name = QString::fromUtf8(c.name);
        inner += QStringLiteral(", ") + revenuePaySum(c) + QStringLiteral(" as ") + name;
        sql += QStringLiteral(", sum(%1) as %1").arg(name);
    }
    sql += QStringLiteral(", null as 充值金额, null as 实收金额, null as 取款金额 from (") + inner +
           revenueSaleWhere() + QStringLiteral(") y group by 日期 order by 日期");
    return sql;
}

void TRevenueReports::FillEntries(const QAbstractItemModel* saleRows, const QString& listCondition,
                                  QStandardItemModel* table)
{
    MemoryTable::Empty(table);
    const QStringList fields = EntryFields();
    if (saleRows) {
        QList<int> columns;
        for (const QString& f : fields)
            columns << DataSetFields::fieldIndex(saleRows, f);
        for (int row = 0; row < saleRows->rowCount(); ++row) {
            QVariantMap values;
            for (int i = 0; i < fields.size(); ++i) {
                if (columns.at(i) < 0)
                    continue;
                const QVariant v = saleRows->index(row, columns.at(i)).data(Qt::EditRole);
                if (!v.isNull())
                    values.insert(fields.at(i), v);
            }
            if (values.contains(QStringLiteral("Time")))
                values.insert(QStringLiteral("Time"), DbTime::fromText(values.value("Time").toString()));
            MemoryTable::Append(table, values);
        }
    }

    const auto number = [](const QString& row, const char* name) {
        return Money::fromVariant(TStrTools::GetNameValue(row, QString::fromUtf8(name))).toVariant();
    };
    QStringList list;
    TDM_Model_Member::ListTopUpBills(listCondition, list);
    for (const QString& row : std::as_const(list)) {
        MemoryTable::Append(
            table,
            {{QStringLiteral("DataTypeID"), int(TopUpRow)},
             {QStringLiteral("DataTypeName"), QStringLiteral("存款")},
             {QStringLiteral("Time"),
              DbTime::fromText(TStrTools::GetNameValue(row, QStringLiteral("dtmCreateTime")))},
             {QStringLiteral("BillCode"), TStrTools::GetNameValue(row, QStringLiteral("vhrCode"))},
             {QStringLiteral("MemberName"), TStrTools::GetNameValue(row, QStringLiteral("vhrMemberName"))},
             {QStringLiteral("MemberCardNO"),
              TStrTools::GetNameValue(row, QStringLiteral("vhrMemberCardNO"))},
             {QStringLiteral("Cash"), number(row, "现金收入")},
             {QStringLiteral("TicketMoney"), number(row, "优惠券")},
             {QStringLiteral("BankMoney"), number(row, "银行卡")},
             {QStringLiteral("CreditMoney"), number(row, "会员挂账")},
             {QStringLiteral("FreeMoney"), number(row, "免单")},
             {QStringLiteral("SaveAccountMoney"), number(row, "充值金额")},
             {QStringLiteral("SaveFundMoney"), number(row, "实收金额")},
             {QStringLiteral("OpMan"), TStrTools::GetNameValue(row, QStringLiteral("vhrCreateMan"))}});
    }
    TDM_Model_Member::ListWithdrawals(listCondition, list);
    for (const QString& row : std::as_const(list)) {
        MemoryTable::Append(
            table,
            {{QStringLiteral("DataTypeID"), int(WithdrawalRow)},
             {QStringLiteral("DataTypeName"), QStringLiteral("取款")},
             {QStringLiteral("Time"),
              DbTime::fromText(TStrTools::GetNameValue(row, QStringLiteral("dtmTime")))},
             {QStringLiteral("BillCode"), TStrTools::GetNameValue(row, QStringLiteral("vhrBillCode"))},
             {QStringLiteral("MemberName"), TStrTools::GetNameValue(row, QStringLiteral("vhrMemberName"))},
             {QStringLiteral("MemberCardNO"), TStrTools::GetNameValue(row, QStringLiteral("vhrCardNO"))},
             {QStringLiteral("Withdrawal"), number(row, "decMoney")},
             {QStringLiteral("OpMan"), TStrTools::GetNameValue(row, QStringLiteral("vhrCreateMan"))}});
    }
    if (table->rowCount() == 0)
        return;

    // The totals: sale subtotals, top-ups and withdrawals, then both.
    const QStringList sums = EntrySumFields();
    const int typeColumn = DataSetFields::fieldIndex(table, QStringLiteral("DataTypeID"));
    const auto appendTotal = [&](std::initializer_list<int> types, int totalType, const QString& name) {
        QList<Money> totals(sums.size());
        for (int row = 0; row < table->rowCount(); ++row) {
            const int type = table->index(row, typeColumn).data(Qt::EditRole).toInt();
            if (std::find(types.begin(), types.end(), type) == types.end())
                continue;
            for (int i = 0; i < sums.size(); ++i)
                totals[i] += Money::fromVariant(MemoryTable::Value(table, row, sums.at(i)));
        }
        QVariantMap values{{QStringLiteral("DataTypeID"), totalType}, {QStringLiteral("DataTypeName"), name}};
        for (int i = 0; i < sums.size(); ++i)
            values.insert(sums.at(i), totals.at(i).toVariant());
        MemoryTable::Append(table, values);
    };
    appendTotal({SubtotalRow}, SaleTotalRow, QStringLiteral("前台合计"));
    appendTotal({TopUpRow, WithdrawalRow}, CardTotalRow, QStringLiteral("存取款合计"));
    appendTotal({SaleTotalRow, CardTotalRow}, GrandTotalRow, QStringLiteral("总合计"));
}

QStringList TRevenueReports::SaleDayChartFields()
{
    QStringList fields{QStringLiteral("日期")};
    for (const RevenuePayColumn& c : kRevenuePayColumns)
        fields << QString::fromUtf8(c.name);
    return fields;
}

void TRevenueReports::FillSaleDayChart(const QAbstractItemModel* saleDays, QStandardItemModel* chart)
{
    MemoryTable::Empty(chart);
    const QStringList fields = SaleDayChartFields();
    for (int c = 0; c < chart->columnCount(); ++c)
        chart->setHeaderData(c, Qt::Horizontal,
                             c == 0 ? int(DataSetFields::DateTime) : int(DataSetFields::Float),
                             DataSetFields::FieldTypeRole);
    if (!saleDays)
        return;
    for (int row = 0; row < saleDays->rowCount(); ++row) {
        QVariantMap values;
        for (const QString& field : fields) {
            const QVariant v =
                saleDays->index(row, DataSetFields::fieldIndex(saleDays, field)).data(Qt::EditRole);
            if (field == fields.first())
                values.insert(field, QDateTime(revenueDate(v), QTime(0, 0)));
            else
                values.insert(field, Money::fromVariant(v).toVariant());
        }
        MemoryTable::Append(chart, values);
    }
}

void TRevenueReports::FillDays(const QAbstractItemModel* saleDays, const QString& listCondition,
                               QStandardItemModel* table)
{
    MemoryTable::Empty(table);
    if (saleDays) {
        const int dateColumn = DataSetFields::fieldIndex(saleDays, QStringLiteral("日期"));
        for (int row = 0; row < saleDays->rowCount(); ++row) {
            const int dayRow = revenueDayRow(table, revenueDate(saleDays->index(row, dateColumn).data()));
            for (std::size_t i = 0; i < std::size(kRevenuePayColumns); ++i) {
                const int column =
                    DataSetFields::fieldIndex(saleDays, QString::fromUtf8(kRevenuePayColumns[i].name));
                addToRevenueCell(table, dayRow, QLatin1String(kRevenueDayFields[i]),
                                 saleDays->index(row, column).data(Qt::EditRole));
            }
        }
    }

    const auto number = [](const QString& row, const char* name) {
        return Money::fromVariant(TStrTools::GetNameValue(row, QString::fromUtf8(name))).toVariant();
    };
    QStringList list;
    TDM_Model_Member::ListTopUpTotalsByDate(listCondition, list);
    for (const QString& row : std::as_const(list)) {
        const int dayRow =
            revenueDayRow(table, revenueDate(TStrTools::GetNameValue(row, QStringLiteral("日期"))));
        const std::pair<const char*, const char*> columns[] = {
            {"现金收入", "Money_Cash"},         {"优惠券", "Money_Ticket"}, {"银行卡", "Money_BankCard"},
            {"会员挂账", "Money_MemberCredit"}, {"免单", "Money_Free"},     {"充值金额", "SaveMoney"},
            {"实收金额", "SaveMoney_Fund"}};
        for (const auto& [name, field] : columns)
            addToRevenueCell(table, dayRow, QLatin1String(field), number(row, name));
    }
    TDM_Model_Member::ListWithdrawalTotalsByDate(listCondition, list);
    for (const QString& row : std::as_const(list)) {
        const int dayRow =
            revenueDayRow(table, revenueDate(TStrTools::GetNameValue(row, QStringLiteral("日期"))));
        addToRevenueCell(table, dayRow, QStringLiteral("WithdrawalMoney"), number(row, "取款金额"));
    }
}
