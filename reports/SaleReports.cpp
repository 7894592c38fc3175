#include "reports/SaleReports.h"

#include "core/SqlDates.h"

namespace {

// The per-pay-mode sums of a bill's sale payment lines.
QString saleReportPayModeSum(const QString& value, int payMode, const QString& name)
{
    return QStringLiteral(", sum(case when intPayMode = %1 then %2 else 0 end) as %3")
        .arg(payMode)
        .arg(value, name);
}

// The payment columns the bill reports take from the sub-query "b".
QString saleReportBillPayColumns()
{
    return QStringLiteral(
        ", b.现金实收, b.现金找零, b.现金, b.会员储值卡, b.积分冲减, b.次卡, b.优惠券, b.银行卡"
        ", b.会员挂账, b.免单, b.计次结算账户额, b.计次结算实收额, b.积分");
}

} // namespace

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

QString TSaleReports::PaymentSql(bool timesAsDecimal)
{
    QString sql = QStringLiteral("select intBillID");
    sql += saleReportPayModeSum(QStringLiteral("decCashMoney"), 1, QStringLiteral("现金实收"));
    sql += saleReportPayModeSum(QStringLiteral("decCashMoney - decPayMoney"), 1, QStringLiteral("现金找零"));
    sql += saleReportPayModeSum(QStringLiteral("decPayMoney"), 1, QStringLiteral("现金"));
    sql += saleReportPayModeSum(QStringLiteral("decPayMoney"), 2, QStringLiteral("会员储值卡"));
    sql += saleReportPayModeSum(QStringLiteral("decCentDesc"), 3, QStringLiteral("积分冲减"));
    if (timesAsDecimal)
        sql += QStringLiteral(", sum(case when intPayMode = 4 then intPayTime else 0 end) * 1.00 as 次卡");
    else
        sql += saleReportPayModeSum(QStringLiteral("intPayTime"), 4, QStringLiteral("次卡"));
    sql += saleReportPayModeSum(QStringLiteral("decPayMoney"), 5, QStringLiteral("优惠券"));
    sql += saleReportPayModeSum(QStringLiteral("decPayMoney"), 6, QStringLiteral("银行卡"));
    sql += saleReportPayModeSum(QStringLiteral("decPayMoney"), 10, QStringLiteral("会员挂账"));
    sql += saleReportPayModeSum(QStringLiteral("decPayMoney"), 8, QStringLiteral("免单"));
    sql += saleReportPayModeSum(QStringLiteral("decPayMoney"), 7, QStringLiteral("计次结算账户额"));
    sql += saleReportPayModeSum(QStringLiteral("decRealMoney"), 7, QStringLiteral("计次结算实收额"));
    sql += QStringLiteral(", sum(decAddCent) as 积分");
    sql += QStringLiteral(", max(case when intPayMode = 2 then decMoneyCardSurplus end) as 余额"
                          ", max(case when intPayMode = 4 then intTimeCardSurplus end) as 剩余次数");
    sql += QStringLiteral(" from Sale_BillPayDetails y where (intType = 1) group by intBillID");
    return sql;
}

QString TSaleReports::BillTotalSql()
{
    return QStringLiteral(
               "select a.vhrBillCode, a.vhrAddCode, a.vhrBuyerCode, a.vhrBuyerName, a.vhrBuyerCardCode, ") +
           UnmergedTotal(QStringLiteral("decSaleTotal")) + QStringLiteral(" as decSaleTotal, ") +
           UnmergedTotal(QStringLiteral("decDiscountTotal")) + QStringLiteral(" as decDiscountTotal, ") +
           UnmergedTotal(QStringLiteral("decPreferentialMoney")) +
           QStringLiteral(" as decPreferentialMoney") + saleReportBillPayColumns() +
           QStringLiteral(", a.intID, a.intBuyerSex from Sale_Bill a left join (") + PaymentSql(true) +
           QStringLiteral(") b on a.intID = b.intBillID where ") + LiveBill() +
           QStringLiteral("[sLookUp] order by a.intID");
}

QString TSaleReports::BillTotalByDaySql()
{
    const auto entrySum = [](const char* column, int itemType, const char* name) {
        return QStringLiteral(
                   ", (select sum(%1) from Sale_BillEntry where intBillID = a.intID and intItemType = %2)"
                   " as %3")
            .arg(QLatin1String(column))
            .arg(itemType)
            .arg(QString::fromUtf8(name));
    };
    QString inner = QStringLiteral("select a.intID, ") + SqlDates::DateOf(QStringLiteral("a.dtmFillDate")) +
                    QStringLiteral(" as dtmFillDate, ") + UnmergedTotal(QStringLiteral("decSaleTotal")) +
                    QStringLiteral(" as decSaleTotal, ") + UnmergedTotal(QStringLiteral("decDiscountTotal")) +
                    QStringLiteral(" as decDiscountTotal, ") +
                    UnmergedTotal(QStringLiteral("decPreferentialMoney")) +
                    QStringLiteral(" as decPreferentialMoney");
    inner += entrySum("decTotal", 1, "服务消费合计");
    inner += entrySum("decDiscountTotal", 1, "服务折后合计");
    inner += entrySum("decTotal", 2, "产品消费合计");
    inner += entrySum("decDiscountTotal", 2, "产品折后合计");
    inner += saleReportBillPayColumns();
    inner += QStringLiteral(" from Sale_Bill a left join (") + PaymentSql(false) +
             QStringLiteral(") b on a.intID = b.intBillID where ") + LiveBill() + QStringLiteral("[sLookUp]");

    QString sql = QStringLiteral("select dtmFillDate");
    for (const char* column : {"现金",
                               "会员储值卡",
                               "积分冲减",
                               "次卡",
                               "优惠券",
                               "银行卡",
                               "会员挂账",
                               "免单",
                               "计次结算账户额",
                               "计次结算实收额",
                               "积分",
                               "decSaleTotal",
                               "decDiscountTotal",
                               "服务消费合计",
                               "服务折后合计",
                               "产品消费合计",
                               "产品折后合计",
                               "decPreferentialMoney",
                               "现金实收",
                               "现金找零"}) {
        const QString name = QString::fromUtf8(column);
        sql += QStringLiteral(", sum(w.%1) as %1").arg(name);
    }
    sql +=
        QStringLiteral(" from (") + inner + QStringLiteral(") w group by dtmFillDate order by dtmFillDate");
    return sql;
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
