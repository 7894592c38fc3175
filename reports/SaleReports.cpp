#include "reports/SaleReports.h"

#include "core/DataSetFields.h"
#include "core/Errors.h"
#include "core/ParallelRead.h"
#include "core/SqlDates.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>

QString TSaleReports::LiveBill()
{
    return QStringLiteral("(a.intBackOut is null or a.intBackOut = 0)");
}

QString TSaleReports::UnmergedTotal(const QString& column)
{
    return QStringLiteral(
               "(case when a.intParentBillID is null or a.intParentBillID = 0 then a.%1 else 0 end)")
        .arg(column);
}

namespace {

// The value a pay line "y" gives a payment column.
enum class LineValue
{
    Paid,     // y.decPayMoney
    Cash,     // y.decCashMoney, the money tendered
    Change,   // the money tendered less the amount
    Points,   // y.decCentDesc, points taken off
    Times,    // y.intPayTime, a count card's uses
    Real,     // y.decRealMoney
    AddPoints // y.decAddCent, points earned
};

QString lineValueSql(LineValue v)
{
    switch (v) {
    case LineValue::Paid:
        return QStringLiteral("y.decPayMoney");
    case LineValue::Cash:
        return QStringLiteral("y.decCashMoney");
    case LineValue::Change:
        return QStringLiteral("y.decCashMoney - y.decPayMoney");
    case LineValue::Points:
        return QStringLiteral("y.decCentDesc");
    case LineValue::Times:
        return QStringLiteral("y.intPayTime");
    case LineValue::Real:
        return QStringLiteral("y.decRealMoney");
    case LineValue::AddPoints:
        break;
    }
    return QStringLiteral("y.decAddCent");
}

struct PaySum
{
    QString name;
    QString sum; // the sum over the pay lines "y" of a bill or a day
    bool nullWithoutLines = true;
    // The same sum over the lines of its pay mode only: empty, not 0, where
    // there are none.
    QString filtered;
    int payMode = 0; // the lines' mode it sums, 0 every line
    LineValue value = LineValue::Paid;
};

// The sale payment of the bills' lines "y" split by pay mode, in the order
// of the columns.
QList<PaySum> salePaySums()
{
    const auto paid = [](LineValue v, int payMode, const QString& name) {
        const QString value = lineValueSql(v);
        return PaySum{
            name,
            QStringLiteral("sum(case when y.intPayMode = %1 then %2 else 0 end)").arg(payMode).arg(value),
            true,
            QStringLiteral("sum(%2) filter (where y.intPayMode = %1)").arg(payMode).arg(value),
            payMode,
            v};
    };
    return {paid(LineValue::Cash, 1, QStringLiteral("现金实收")),
            paid(LineValue::Change, 1, QStringLiteral("现金找零")),
            paid(LineValue::Paid, 1, QStringLiteral("现金")),
            paid(LineValue::Paid, 2, QStringLiteral("会员储值卡")),
            paid(LineValue::Points, 3, QStringLiteral("积分冲减")),
            paid(LineValue::Times, 4, QStringLiteral("次卡")),
            paid(LineValue::Paid, 5, QStringLiteral("优惠券")),
            paid(LineValue::Paid, 6, QStringLiteral("银行卡")),
            paid(LineValue::Paid, 10, QStringLiteral("会员挂账")),
            paid(LineValue::Paid, 8, QStringLiteral("免单")),
            paid(LineValue::Paid, 7, QStringLiteral("计次结算账户额")),
            paid(LineValue::Real, 7, QStringLiteral("计次结算实收额")),
            PaySum{QStringLiteral("积分"), QStringLiteral("sum(y.decAddCent)"), false,
                   QStringLiteral("sum(y.decAddCent)"), 0, LineValue::AddPoints}};
}

// A count card's uses shown as a real number, as the money beside them.
bool timesColumn(const PaySum& p)
{
    return p.value == LineValue::Times;
}

// The payment columns, each a sum over the lines of one bill or day; a
// bill or day without sale pay lines shows empty sums (its lines are joined
// on the left).
QStringList saleReportPayColumns(bool timesAsDecimal)
{
    QStringList columns;
    for (const PaySum& p : salePaySums()) {
        const QString sum = timesAsDecimal && timesColumn(p) ? p.sum + QStringLiteral(" * 1.00") : p.sum;
        columns << (p.nullWithoutLines
                        ? QStringLiteral("case when count(y.intBillID) = 0 then null else %1 end as %2")
                              .arg(sum, p.name)
                        : sum + QStringLiteral(" as ") + p.name);
    }
    return columns;
}

} // namespace

QString TSaleReports::BillTotalSql()
{
    // One row per bill: its lines' payment added up as the bill's rows are
    // read (a bill's pay lines found by the bill), in the order the bills
    // were made.
    const QStringList pays = saleReportPayColumns(true);
    const auto pay = [&pays](const char* name) {
        for (const QString& c : pays)
            if (c.endsWith(QStringLiteral(" as ") + QString::fromUtf8(name)))
                return c;
        return QString();
    };
    QString sql =
        QStringLiteral(
            "select a.vhrBillCode, a.vhrAddCode, a.vhrBuyerCode, a.vhrBuyerName, a.vhrBuyerCardCode, ") +
        UnmergedTotal(QStringLiteral("decSaleTotal")) + QStringLiteral(" as decSaleTotal, ") +
        UnmergedTotal(QStringLiteral("decDiscountTotal")) + QStringLiteral(" as decDiscountTotal, ") +
        UnmergedTotal(QStringLiteral("decPreferentialMoney")) + QStringLiteral(" as decPreferentialMoney");
    for (const char* name : {"现金实收", "现金找零", "现金", "会员储值卡", "积分冲减", "次卡", "优惠券",
                             "银行卡", "会员挂账", "免单", "计次结算账户额", "计次结算实收额", "积分"})
        sql += QStringLiteral(", ") + pay(name);
    // The bills of the condition found first (along the date index) and
    // their ids kept in order, so that the rows come in the bills' order
    // without sorting every row of a long range before the first is shown.
    return sql + QStringLiteral(", a.intID, a.intBuyerSex") +
           QStringLiteral(" from Sale_Bill a left join Sale_BillPayDetails y on y.intBillID = a.intID"
                          " and y.intType = 1 where a.intID in (select a.intID from Sale_Bill a where ") +
           LiveBill() + QStringLiteral("[sLookUp]) group by a.intID order by a.intID");
}

QStringList TSaleReports::BillTotalFooterSql()
{
    // The bills' own totals in one pass over the bills, their payment in
    // one pass over their pay lines: a sum over every line of the range is
    // the sum of the bills' sums, with no bill grouped on the way. Two
    // statements, not one joining their rows: each row of a join of two
    // aggregates is first written to a temporary table, which costs a day's
    // footers more than a third again.
    const auto billSum = [](const QString& column) {
        return QStringLiteral("sum(") + UnmergedTotal(column) + QStringLiteral(") as ") + column;
    };
    const QString bills =
        QStringLiteral("select count(*) as n, ") + billSum(QStringLiteral("decSaleTotal")) +
        QStringLiteral(", ") + billSum(QStringLiteral("decDiscountTotal")) + QStringLiteral(", ") +
        billSum(QStringLiteral("decPreferentialMoney")) +
        QStringLiteral(", coalesce(sum(case when a.intBuyerSex = 1 then 1 else 0 end), 0) as 女客"
                       ", coalesce(sum(case when a.intBuyerSex = 2 then 1 else 0 end), 0) as 男客"
                       " from Sale_Bill a where ") +
        LiveBill() + QStringLiteral("[sLookUp]");
    // Each pay mode's sums over that mode's lines only (a line adds to the
    // sums of its own mode, not a nought to every other): the same sums.
    QStringList paySums;
    for (const PaySum& p : salePaySums())
        paySums << p.filtered + QStringLiteral(" as ") + p.name;
    const QString pays =
        QStringLiteral("select ") + paySums.join(QStringLiteral(", ")) +
        QStringLiteral(" from Sale_Bill a join Sale_BillPayDetails y on y.intBillID = a.intID"
                       " and y.intType = 1 where ") +
        LiveBill() + QStringLiteral("[sLookUp]");
    return {bills, pays};
}

QString TSaleReports::BillTotalByDaySql()
{
    // Three sums per day, each in one pass over the day's bills: the bills'
    // own totals, their pay lines by pay mode and their entries by kind.
    const QString day = SqlDates::DateOf(QStringLiteral("a.dtmFillDate"));
    const QString bills =
        QStringLiteral("select ") + day + QStringLiteral(" as d, sum(") +
        UnmergedTotal(QStringLiteral("decSaleTotal")) + QStringLiteral(") as decSaleTotal, sum(") +
        UnmergedTotal(QStringLiteral("decDiscountTotal")) + QStringLiteral(") as decDiscountTotal, sum(") +
        UnmergedTotal(QStringLiteral("decPreferentialMoney")) +
        QStringLiteral(") as decPreferentialMoney from Sale_Bill a where ") + LiveBill() +
        QStringLiteral("[sLookUp] group by 1");
    const QString pays =
        QStringLiteral("select ") + day + QStringLiteral(" as d, ") +
        saleReportPayColumns(false).join(QStringLiteral(", ")) +
        QStringLiteral(" from Sale_Bill a join Sale_BillPayDetails y on y.intBillID = a.intID"
                       " and y.intType = 1 where ") +
        LiveBill() + QStringLiteral("[sLookUp] group by 1");
    // The entries, several to a bill, first added up per stored fill time
    // as the date index gives the bills (no sorting of every entry of the
    // range), then those rows per day.
    const QString entries =
        QStringLiteral("select ") + SqlDates::DateOf(QStringLiteral("z.t")) +
        QStringLiteral(
            " as d, sum(z.s1) as 服务消费合计, sum(z.s2) as 服务折后合计,"
            " sum(z.s3) as 产品消费合计, sum(z.s4) as 产品折后合计 from (select a.dtmFillDate as t,"
            " sum(case when e.intItemType = 1 then e.decTotal end) as s1,"
            " sum(case when e.intItemType = 1 then e.decDiscountTotal end) as s2,"
            " sum(case when e.intItemType = 2 then e.decTotal end) as s3,"
            " sum(case when e.intItemType = 2 then e.decDiscountTotal end) as s4"
            " from Sale_Bill a join Sale_BillEntry e on e.intBillID = a.intID where ") +
        LiveBill() + QStringLiteral("[sLookUp] group by a.dtmFillDate) z group by 1");
    return QStringLiteral(
               "select t.d as dtmFillDate, p.现金, p.会员储值卡, p.积分冲减, p.次卡, p.优惠券, p.银行卡,"
               " p.会员挂账, p.免单, p.计次结算账户额, p.计次结算实收额, p.积分, t.decSaleTotal,"
               " t.decDiscountTotal, e.服务消费合计, e.服务折后合计, e.产品消费合计, e.产品折后合计,"
               " t.decPreferentialMoney, p.现金实收, p.现金找零 from (") +
           bills + QStringLiteral(") t left join (") + pays + QStringLiteral(") p on p.d = t.d left join (") +
           entries + QStringLiteral(") e on e.d = t.d order by t.d");
}

QString TSaleReports::ItemTotalSql()
{
    // Entries of settled live bills; a bill without entries has no row.
    return QStringLiteral("select case when b.intItemType = 1 then b.vhrItemName else '' end as 服务项目"
                          ", case when b.intItemType = 2 then b.vhrItemName else '' end as 销售产品"
                          ", b.vhrItemType as 分类, sum(b.decAmount) as 数量, sum(b.decTotal) as 金额"
                          ", sum(b.decDiscountTotal) as 折后金额, b.intItemID"
                          " from Sale_Bill a join Sale_BillEntry b on a.intID = b.intBillID where ") +
           LiveBill() +
           QStringLiteral(" and (a.intIsAccount = 1)[sLookUp]"
                          " group by b.intItemID, 服务项目, 销售产品, b.vhrItemType");
}

namespace {

// The entries of the condition's settled live bills added up per item, read
// along the item index (which holds every column the sums need), so that
// they come out grouped by item without sorting every entry of the range.
// Whether an entry's bill is one of the condition's is asked of the few
// bills it is not: the bills' ids are bounded by the condition's first and
// last bill ("r"), and the ids within those bounds that are not counted
// ("skip") are the bills that fail the test and the ids no bill has (an
// entry left of a deleted bill is not counted). Over years nearly every
// bill is counted, and a look in that short list is much cheaper than one
// in the list of every counted bill. Gives "with ... <select> t".
QString itemSumsInItemOrder(TSaleReports::ItemKind kind, const QString& select)
{
    const QString kindTest = kind == TSaleReports::ServiceItems ? QStringLiteral(" and b.intItemType = 1")
                             : kind == TSaleReports::Products   ? QStringLiteral(" and b.intItemType = 2")
                                                                : QString();
    return QStringLiteral(
               "with recursive r(lo, hi) as (select min(a.intID), max(a.intID) from Sale_Bill a"
               " where 1 = 1[sLookUp]),"
               " gap(id, last) as (select (select max(z.intID) from Sale_Bill z"
               " where z.intID < a.intID) + 1, a.intID - 1 from r, Sale_Bill a"
               " where a.intID > r.lo and a.intID <= r.hi"
               " and not exists (select 1 from Sale_Bill y where y.intID = a.intID - 1)"
               " union all select id + 1, last from gap where id < last),"
               " skip(id) as (select a.intID from r, Sale_Bill a where a.intID between r.lo and r.hi"
               " and not coalesce((") +
           TSaleReports::LiveBill() +
           QStringLiteral(" and (a.intIsAccount = 1)[sLookUp]), 0)"
                          " union all select id from gap) ") +
           select +
           QStringLiteral(
               " from (select b.intItemID, b.intItemType, b.vhrItemName, b.vhrItemType,"
               " sum(b.decAmount) as decAmount, sum(b.decTotal) as decTotal,"
               " sum(b.decDiscountTotal) as decDiscountTotal from r, Sale_BillEntry b"
               " where +b.intBillID between r.lo and r.hi and b.intBillID not in (select id from skip)") +
           kindTest + QStringLiteral(" group by b.intItemID, b.intItemType, b.vhrItemName, b.vhrItemType) t");
}

} // namespace

QString TSaleReports::ItemTotalInItemOrderSql(ItemKind kind)
{
    // The few groups of the items are then put in the order and the
    // columns of the date-ordered statement.
    return itemSumsInItemOrder(
               kind,
               QStringLiteral("select case when t.intItemType = 1 then t.vhrItemName else '' end as 服务项目"
                              ", case when t.intItemType = 2 then t.vhrItemName else '' end as 销售产品"
                              ", t.vhrItemType as 分类, sum(t.decAmount) as 数量, sum(t.decTotal) as 金额"
                              ", sum(t.decDiscountTotal) as 折后金额, t.intItemID")) +
           QStringLiteral(" group by t.intItemID, 服务项目, 销售产品, t.vhrItemType");
}

QString TSaleReports::ItemTypeTotalInItemOrderSql(ItemKind kind)
{
    return itemSumsInItemOrder(
               kind, QStringLiteral(
                         "select case when t.intItemType = 1 then t.vhrItemType else '' end as 服务项目分类"
                         ", case when t.intItemType = 2 then t.vhrItemType else '' end as 销售产品分类"
                         ", sum(t.decAmount) as 数量, sum(t.decTotal) as 金额"
                         ", sum(t.decDiscountTotal) as 折后金额")) +
           QStringLiteral(" group by 服务项目分类, 销售产品分类");
}

bool TSaleReports::ReadsItemsInItemOrder(const QDate& first, const QDate& last)
{
    return !first.isValid() || !last.isValid() || first.daysTo(last) > kItemOrderDays;
}

QString TSaleReports::ItemTypeTotalSql()
{
    return QStringLiteral("select case when b.intItemType = 1 then b.vhrItemType else '' end as 服务项目分类"
                          ", case when b.intItemType = 2 then b.vhrItemType else '' end as 销售产品分类"
                          ", sum(b.decAmount) as 数量, sum(b.decTotal) as 金额"
                          ", sum(b.decDiscountTotal) as 折后金额"
                          " from Sale_Bill a join Sale_BillEntry b on a.intID = b.intBillID where ") +
           LiveBill() +
           QStringLiteral(" and (a.intIsAccount = 1)[sLookUp] group by 服务项目分类, 销售产品分类");
}

namespace {

// The values of a part of the condition's days: the condition's own when
// the range is read in one part.
QVariantMap saleConditionValuesOfPart(const TReportCondition& condition,
                                      const QList<ParallelRead::Part>& parts, const ParallelRead::Part& part)
{
    return parts.size() == 1 ? condition.Values() : condition.ValuesWithin(part.first, part.last);
}

struct SaleDayRowsOfPart
{
    QStringList fields;
    QList<QVariantList> rows;
};

} // namespace

void TSaleReports::ReadBillTotalByDay(const QSqlDatabase& db, const TReportCondition& condition,
                                      QStandardItemModel* table)
{
    const QString sql = TReportSql::Build(BillTotalByDaySql(), TReportSqlMode::LookUp, condition.Text());
    const QList<ParallelRead::Part> parts =
        ParallelRead::SplitByBills(db, condition.RangeFirst(), condition.RangeLast());
    // A day's bills are all in one part, so each part's days follow the
    // days of the parts before it.
    const QList<SaleDayRowsOfPart> read = ParallelRead::Map<SaleDayRowsOfPart>(
        db, parts, [&](const QSqlDatabase& c, const ParallelRead::Part& part) {
            QSqlQuery q = TReportSql::Run(c, sql, saleConditionValuesOfPart(condition, parts, part));
            SaleDayRowsOfPart out;
            const QSqlRecord record = q.record();
            for (int f = 0; f < record.count(); ++f)
                out.fields << record.fieldName(f);
            while (q.next()) {
                QVariantList row;
                row.reserve(record.count());
                for (int f = 0; f < record.count(); ++f)
                    row << q.value(f);
                out.rows << row;
            }
            if (q.lastError().isValid())
                RaiseError(q.lastError().text());
            return out;
        });

    table->clear();
    const QStringList& fields = read.first().fields;
    table->setColumnCount(int(fields.size()));
    for (int f = 0; f < fields.size(); ++f) {
        table->setHeaderData(f, Qt::Horizontal, fields.at(f), Qt::DisplayRole);
        table->setHeaderData(f, Qt::Horizontal, fields.at(f), DataSetFields::FieldNameRole);
    }
    for (const SaleDayRowsOfPart& part : read)
        for (const QVariantList& row : part.rows) {
            QList<QStandardItem*> items;
            items.reserve(row.size());
            for (const QVariant& v : row) {
                // An empty value holds no item, as a query's null shows.
                if (v.isNull()) {
                    items << nullptr;
                    continue;
                }
                auto* item = new QStandardItem;
                item->setData(v, Qt::EditRole);
                items << item;
            }
            table->appendRow(items);
        }
}

TReportSql::TTotals TSaleReports::BillTotalFooters(const QSqlDatabase& db, const TReportCondition& condition)
{
    const QStringList sql = BillTotalFooterSql();
    const QString bills = TReportSql::Build(sql.at(0), TReportSqlMode::LookUp, condition.Text());
    const QString pays = TReportSql::Build(sql.at(1), TReportSqlMode::LookUp, condition.Text());
    const QList<ParallelRead::Part> parts =
        ParallelRead::SplitByBills(db, condition.RangeFirst(), condition.RangeLast());
    // Counts and sums: the parts' added up.
    const QList<TReportSql::TTotals> read = ParallelRead::Map<TReportSql::TTotals>(
        db, parts, [&](const QSqlDatabase& c, const ParallelRead::Part& part) {
            const QVariantMap values = saleConditionValuesOfPart(condition, parts, part);
            TReportSql::TTotals totals = TReportSql::TTotals::Read(c, bills, values);
            totals.Add(TReportSql::TTotals::ReadSums(c, pays, values));
            return totals;
        });
    TReportSql::TTotals totals = read.first();
    for (qsizetype i = 1; i < read.size(); ++i)
        totals.Add(read.at(i));
    return totals;
}

QStringList TSaleReports::BillTotalFields()
{
    QStringList fields{QStringLiteral("vhrBillCode"),      QStringLiteral("vhrAddCode"),
                       QStringLiteral("vhrBuyerCode"),     QStringLiteral("vhrBuyerName"),
                       QStringLiteral("vhrBuyerCardCode"), QStringLiteral("decSaleTotal"),
                       QStringLiteral("decDiscountTotal"), QStringLiteral("decPreferentialMoney")};
    for (const PaySum& p : salePaySums())
        fields << p.name;
    return fields << QStringLiteral("intID") << QStringLiteral("intBuyerSex");
}

bool TSaleReports::ReadsBillTotalWhole(const TReportCondition& condition)
{
    // A week of the busiest salon is a few thousand bills.
    return condition.RangeFirst().isValid() && condition.RangeLast().isValid() &&
           condition.RangeFirst().daysTo(condition.RangeLast()) < 7;
}

namespace {

// A number as SQLite's sum() adds it up: integers exactly, every value also
// as a real; the sum is real once a real was added, null with no value.
struct SqlSum
{
    qint64 whole = 0;
    double real = 0;
    bool approx = false;
    bool any = false;

    // False where the sum would leave what an integer holds (the statement
    // then fails) or the value is not a number.
    bool Add(const QVariant& v)
    {
        if (v.isNull())
            return true;
        any = true;
        if (v.typeId() == QMetaType::LongLong) {
            const qint64 i = v.toLongLong();
            real += double(i);
            return approx || !__builtin_add_overflow(whole, i, &whole);
        }
        if (v.typeId() != QMetaType::Double)
            return false;
        real += v.toDouble();
        approx = true;
        return true;
    }
    QVariant Value() const
    {
        if (!any)
            return QVariant();
        return approx ? QVariant(real) : QVariant(whole);
    }
};

// Whether a pay line's mode is the column's (its stored number).
bool isMode(const QVariant& mode, int k)
{
    if (mode.typeId() == QMetaType::LongLong)
        return mode.toLongLong() == k;
    if (mode.typeId() == QMetaType::Double)
        return mode.toDouble() == double(k);
    return false;
}

// cash - paid as SQLite works it out; false where it would not be a
// plain number (not a number, out of range).
bool difference(const QVariant& cash, const QVariant& paid, QVariant* out)
{
    if (cash.isNull() || paid.isNull()) {
        *out = QVariant();
        return true;
    }
    const auto number = [](const QVariant& v) {
        return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double;
    };
    if (!number(cash) || !number(paid))
        return false;
    if (cash.typeId() == QMetaType::LongLong && paid.typeId() == QMetaType::LongLong) {
        qint64 d = 0;
        if (__builtin_sub_overflow(cash.toLongLong(), paid.toLongLong(), &d))
            return false;
        *out = QVariant(d);
        return true;
    }
    *out = QVariant(cash.toDouble() - paid.toDouble());
    return true;
}

} // namespace

bool TSaleReports::ReadBillTotalWhole(const QSqlDatabase& db, const TReportCondition& condition,
                                      TRecordTable* table, TReportSql::TTotals* footers)
{
    table->Clear();
    // The bills in the order they were made, then their sale pay lines in
    // the bills' order (each bill's as its statement reads them), as the
    // plain figures are read: no bill grouped nor any payment pivoted in
    // the statements.
    const QString bills = QStringLiteral(" where a.intID in (select a.intID from Sale_Bill a where ") +
                          LiveBill() + condition.Text() + QStringLiteral(") order by a.intID");
    const QString billSql =
        QStringLiteral("select a.intID, a.vhrBillCode, a.vhrAddCode, a.vhrBuyerCode, a.vhrBuyerName,"
                       " a.vhrBuyerCardCode, ") +
        UnmergedTotal(QStringLiteral("decSaleTotal")) + QStringLiteral(", ") +
        UnmergedTotal(QStringLiteral("decDiscountTotal")) + QStringLiteral(", ") +
        UnmergedTotal(QStringLiteral("decPreferentialMoney")) +
        QStringLiteral(", a.intBuyerSex from Sale_Bill a") + bills;
    // A line's bill, its mode, then its values in the order of LineValue
    // (the change worked out here).
    const QString lineSql =
        QStringLiteral("select y.intBillID, y.intPayMode, y.decPayMoney, y.decCashMoney, null,"
                       " y.decCentDesc, y.intPayTime, y.decRealMoney, y.decAddCent from Sale_Bill a"
                       " join Sale_BillPayDetails y on y.intBillID = a.intID and y.intType = 1") +
        bills;
    const QVariantMap& values = condition.Values();
    // Both read from one state of the file: a bill settled in between would
    // have lines and no row. (Already in a transaction, the reads are in
    // it.)
    QSqlDatabase connection(db);
    const bool reading = connection.transaction();
    const auto end = qScopeGuard([&] {
        if (reading && !connection.commit())
            connection.rollback();
    });

    // Each bill's own columns (its texts, then its totals); the pay columns
    // follow.
    constexpr int kTexts = 5;
    constexpr int kOwn = 8;
    const QList<PaySum> pays = salePaySums();
    const QStringList allFields = BillTotalFields();
    const int columns = int(allFields.size());
    QList<QVariant> cells;
    QList<qint64> ids;
    qint64 women = 0;
    qint64 men = 0;
    QList<Money> sums(kOwn - kTexts + pays.size());
    TReportSql::ForEachRow(db, billSql, values, [&](const QSqlRecord&, const QVariant* bill) {
        ids << bill[0].toLongLong();
        for (int c = 1; c <= kOwn; ++c)
            cells << bill[c];
        for (int c = kOwn; c < columns - 2; ++c)
            cells << QVariant();
        cells << bill[0] << bill[9];
        women += isMode(bill[9], 1);
        men += isMode(bill[9], 2);
    });

    // Each bill's pay lines summed into its pay columns, as the summary's
    // statement does: every line adds its value to the columns of its mode
    // and a nought to the others; a bill without lines has empty pay
    // columns.
    bool exact = true;
    qsizetype bill = -1;
    qint64 billId = 0;
    QList<SqlSum> acc(pays.size());
    const auto flush = [&] {
        if (bill < 0)
            return;
        const qsizetype at = bill * columns + kOwn;
        for (qsizetype j = 0; j < acc.size(); ++j) {
            QVariant v = acc.at(j).Value();
            if (timesColumn(pays.at(j)) && !v.isNull())
                v = QVariant(v.toDouble() * 1.00);
            cells[at + j] = v;
            acc[j] = SqlSum();
        }
    };
    const QVariant nought(qint64(0));
    TReportSql::ForEachRow(db, lineSql, values, [&](const QSqlRecord&, const QVariant* line) {
        if (!exact)
            return;
        const qint64 id = line[0].toLongLong();
        if (bill < 0 || id != billId) {
            flush();
            bill = ids.indexOf(id, bill < 0 ? 0 : bill);
            billId = id;
            if (bill < 0) {
                exact = false;
                return;
            }
        }
        const QVariant* lineValues = line + 2;
        QVariant change;
        if (!difference(lineValues[int(LineValue::Cash)], lineValues[int(LineValue::Paid)], &change))
            change = QVariant(QStringLiteral("?")); // not a number: refused below when taken
        for (qsizetype j = 0; j < acc.size() && exact; ++j) {
            const PaySum& p = pays.at(j);
            const QVariant* value = &nought;
            if (p.payMode == 0 || isMode(line[1], p.payMode))
                value = p.value == LineValue::Change ? &change : &lineValues[int(p.value)];
            exact = acc[j].Add(*value);
        }
    });
    flush();
    if (!exact)
        return false;

    // The footers: the count, the sums of the bills' totals and of the
    // payment (the columns after the texts), the women's and men's bills.
    QStringList fields = allFields.mid(kTexts, sums.size());
    const qsizetype rows = ids.size();
    for (qsizetype r = 0; r < rows; ++r)
        for (qsizetype f = 0; f < fields.size(); ++f)
            sums[f] += Money::fromVariant(cells.at(r * columns + kTexts + f));
    fields << QStringLiteral("女客") << QStringLiteral("男客");
    sums << Money::fromInt(women) << Money::fromInt(men);
    *footers = TReportSql::TTotals::Of(rows, fields, sums);
    table->AppendRows(std::move(cells));
    return true;
}

void TSaleReports::AppendBillDates(TReportCondition& condition, const QDate& first, const QDate& last)
{
    condition.AppendDateRange(QStringLiteral("a.dtmFillDate"), first, last);
}

void TSaleReports::AppendSettleState(TReportCondition& condition, SettleState state)
{
    if (state == Settled)
        condition.Append(QStringLiteral(" and a.intIsAccount = 1"));
    else if (state == Unsettled)
        condition.Append(QStringLiteral(" and a.intIsAccount = 0"));
}

void TSaleReports::AppendOperator(TReportCondition& condition, qintptr userId)
{
    if (userId > 0)
        condition.AppendEquals(QStringLiteral("a.intAccountManID"), qlonglong(userId));
}

void TSaleReports::AppendItemKind(TReportCondition& condition, ItemKind kind)
{
    if (kind == ServiceItems)
        condition.Append(QStringLiteral(" and (b.intItemType = 1)"));
    else if (kind == Products)
        condition.Append(QStringLiteral(" and (b.intItemType = 2)"));
}
