#include "stock/MaterialReports.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "stock/DM_Material.h"
#include "stock/MaterialFindQueries.h"

#include <QLocale>

namespace {

// The base units of a bill line.
const char* const kLineUnits =
    "b.decAmount * (case when b.decUnitChangeRate is null or b.decUnitChangeRate <= 0 then 1"
    " else b.decUnitChangeRate end)";

QString isoDay(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QString andCondition(const QString& condition)
{
    return condition.trimmed().isEmpty() ? QString()
                                         : QStringLiteral(" and (") + condition + QLatin1Char(')');
}

} // namespace

TMaterialReports::TSql TMaterialReports::StockStatistics(int year, int month, const QString& condition,
                                                          const TParams& params)
{
    const QDate first(year, month, 1);
    const QDate after = first.addMonths(1);
    const QString units = QString::fromLatin1(kLineUnits);
    // Every figure from one pass over the audited lines up to the month's
    // end: the stock before the month, what came in and went out in it, and
    // the stock at its end. The bills are read by date and their lines by
    // bill, both from indexes that hold every column summed ("cross join"
    // keeps that order: by product, each line would look up its bill).
    const QString figures =
        QStringLiteral(
            "select b.intMaterialID,"
            " sum(case when a.dtmBillDate < :dFirst then %1 * t.intProperty end) as decLastAmount,"
            " sum(case when b.intProperty = 1 and a.dtmBillDate >= :dFirst then %1 end) as decInAmount,"
            " sum(case when b.intProperty = -1 and a.dtmBillDate >= :dFirst then %1 end)"
            " as decOutAmount,"
            " sum(%1 * t.intProperty) as decEndAmount"
            " from Material_Bill a"
            " cross join Material_BillEntry b on a.intID = b.intBillID"
            " join Material_ManageType t on t.intID = a.intBillType"
            " where a.intIsAudit = 1 and (a.intBackOut is null or a.intBackOut = 0)"
            " and a.dtmBillDate < :dAfter group by b.intMaterialID")
            .arg(units);
    TSql sql;
    sql.Text = QStringLiteral("select * from ( select :nYear as intYear, :nMonth as intMonth, p.intID,"
                              " (select vhrName from BaseData where intID = p.intProItemType) as vhrType,"
                              " p.vhrCode, p.vhrName, p.vhrSpec,"
                              " (select vhrName from BaseData where intID = p.intUnit) as vhrUnit,"
                              " s.decLastAmount, s.decInAmount, s.decOutAmount, s.decEndAmount"
                              " from ProductItem p left join (") +
               figures +
               QStringLiteral(") s on s.intMaterialID = p.intID"
                              " where p.intDataType = 1 and (p.bitIsStop is null or p.bitIsStop = 0)"
                              " ) as w where intID > 0") +
               andCondition(condition) + QStringLiteral(" order by vhrCode");
    sql.Params = {{QStringLiteral(":nYear"), year},
                  {QStringLiteral(":nMonth"), month},
                  {QStringLiteral(":dFirst"), isoDay(first)},
                  {QStringLiteral(":dAfter"), isoDay(after)}};
    sql.Params.append(params);
    return sql;
}

TMaterialReports::TSql TMaterialReports::ProductTotals(int billType, const QString& typeName,
                                                       const QDate& first, const QDate& last)
{
    TSql sql;
    QString where;
    if (billType > 0) {
        where += QStringLiteral(" and a.intBillType = :nBillType");
        sql.Params.append({QStringLiteral(":nBillType"), billType});
    }
    if (first.isValid() && last.isValid()) {
        where += QStringLiteral(" and a.dtmBillDate >= :dFirst and a.dtmBillDate < :dAfter");
        sql.Params.append({QStringLiteral(":dFirst"), isoDay(first)});
        sql.Params.append({QStringLiteral(":dAfter"), isoDay(last.addDays(1))});
    }
    sql.Params.append({QStringLiteral(":sTypeName"), billType > 0 ? typeName : QStringLiteral("所有")});
    // The price of an issued line's first lot; a line without lot records
    // (most of them) is told by the lot index alone, before the lookup.
    const QString lotPrice =
        QStringLiteral(
            "(case when b.intID in (select intBillEntryID from Material_ProductOutEntry) then (select ") +
        TDM_Material::LotUnitPriceSql(QStringLiteral("z"), QStringLiteral("y")) +
        QStringLiteral(
            " from Material_ProductOutEntry z left join Material_BillEntry y on z.intOutBillEntryID = y.intID"
            " where z.intBillEntryID = b.intID order by z.intID limit 1) end)");
    const QString cost =
        billType > 0 ? lotPrice
                     : QStringLiteral("(case when %1 > 0 then %1 else (select decCostPrice from ProductItem"
                                      " where intID = b.intMaterialID) end)")
                           .arg(lotPrice);
    const QString units = QString::fromLatin1(kLineUnits);
    // The lines are summed per product and direction first (the lines in
    // and the lines out of a product are each added up in the order read),
    // then the directions of each product are put side by side, and only
    // then are the product's names looked up: the per-line work stays the
    // sums themselves, and the product's cost price is read once the lines
    // are in product order.
    sql.Text = QStringLiteral(
                   "select c.intID, :sTypeName as vhrBillType, c.vhrName, c.vhrCode,"
                   " (select vhrName from BaseData where intID = c.intProItemType) as vhrType,"
                   " (select vhrName from BaseData where intID = c.intUnit) as vhrUnit,"
                   " s.decInAmount, s.decInTotal, s.decOutAmount, s.decOutTotal, s.decOutCost, s.decAmount,"
                   " s.decTotal from ( select intID,"
                   " sum(case when intProperty = 1 then decAmount else 0 end) as decInAmount,"
                   " sum(case when intProperty = 1 then decTotal else 0 end) as decInTotal,"
                   " sum(case when intProperty = -1 then decAmount else 0 end) as decOutAmount,"
                   " sum(case when intProperty = -1 then decTotal else 0 end) as decOutTotal,"
                   " sum(case when intProperty = -1 then decOutCost else 0 end) as decOutCost,"
                   " sum(decAmount * intProperty) as decAmount,"
                   " sum(decTotal * intProperty) as decTotal"
                   " from ( select b.intMaterialID as intID, b.intProperty, sum(") +
               units +
               QStringLiteral(") as decAmount, sum(b.decTotal) as decTotal,"
                              " sum(case when b.intProperty = -1 then ") +
               units + QStringLiteral(" * coalesce(") + cost +
               QStringLiteral(", 0) end) as decOutCost"
                              " from Material_Bill a join Material_BillEntry b on a.intID = b.intBillID"
                              " where a.intBackOut <> 1 and a.intIsAudit = 1 and b.intMaterialID > 0") +
               where +
               QStringLiteral(" group by b.intMaterialID, b.intProperty ) x group by intID ) s"
                              " join ProductItem c on c.intID = s.intID order by c.vhrCode");
    return sql;
}

QString TMaterialReports::ProductTotalsCaption(const QString& typeName, const QString& firstText,
                                               const QString& lastText)
{
    return QStringLiteral("单据类型是") + typeName + QStringLiteral(" 单据日期是从") + firstText +
           QStringLiteral("到") + lastText;
}

TMaterialReports::TSql TMaterialReports::StockList(const QString& condition, const TParams& params)
{
    TSql sql;
    sql.Text = QStringLiteral("select * from ( select *,"
                              " (select vhrName from BaseData where intID = a.intProItemType) as vhrType,"
                              " (select vhrName from BaseData where intID = a.intUnit) as vhrUnit,"
                              " (select vhrName from BaseData where intID = a.intUnitUp) as vhrUnitUp,"
                              " (select vhrName from BaseData where intID = a.intGainType) as vhrGainType,"
                              " (select vhrName from Material_Company where intID = a.intProducerID) as vhrProducer,"
                              " (select vhrName from Material_Company where intID = a.intProviderID) as vhrProvider"
                              " from ProductItem a where (intDataType = 1) ) z"
                              " where (bitIsStop is null or bitIsStop = 0)") +
               andCondition(condition) + QStringLiteral(" order by vhrCode");
    sql.Params = params;
    return sql;
}

TMaterialReports::TSql TMaterialReports::StockAlert(const QString& condition, const TParams& params)
{
    TSql sql;
    sql.Text = QStringLiteral("select * from (") + TMaterialFindQueries::ProductWarningSql() +
               QStringLiteral(" ) a where intID > 0") + andCondition(condition) + QStringLiteral(" order by vhrCode");
    sql.Params = params;
    return sql;
}

void TMaterialReports::ListBillTypes(QStringList& names, QStringList& ids)
{
    names.clear();
    ids.clear();
    TDAOQuery q(DMSys->Connection(), QStringLiteral("select intID, vhrDisplay from Material_ManageType order by vhrCode"));
    q.open();
    while (q.next()) {
        ids << q.value(0).toString();
        names << q.value(1).toString();
    }
}

QString TMaterialReports::AlertProductText(const QString& name, double amount, double lowerLimit)
{
    QLocale c(QLocale::C);
    c.setNumberOptions({});
    return QStringLiteral("[%1,库存量=%2,下限=%3]")
        .arg(name, c.toString(amount, 'f', 2), c.toString(lowerLimit, 'f', 2));
}

QString TMaterialReports::AlertOneText(const QString& productText, const QString& shopName)
{
    return productText + QLatin1Char('.') + shopName;
}

QString TMaterialReports::AlertAllText(const QStringList& productTexts, const QString& shopName)
{
    if (productTexts.isEmpty())
        return QString();
    return QStringLiteral("库存报警:%1个.").arg(productTexts.size()) + productTexts.join(QLatin1Char(';')) +
           QLatin1Char('.') + shopName;
}
