#include "stock/MaterialReports.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/DataSetFields.h"
#include "core/Errors.h"
#include "core/ParallelRead.h"
#include "core/SqlSum.h"
#include "core/SqlValueRows.h"
#include "core/StatementCache.h"
#include "online/RecordTable.h"
#include "stock/DM_Material.h"
#include "stock/MaterialFindQueries.h"

#include <QHash>
#include <QLocale>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <array>
#include <cmath>
#include <iterator>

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

// A product's stock figures over some of its lines: the stock before the
// month, the month's in- and out-lines and the stock at the month's end.
using TStockFigures = std::array<TSqlSum, 4>;
using TStockFigureMap = QHash<qint64, TStockFigures>;

// The figures of every product over the lines of the audited, valid bills
// dated from `from` (empty: from the first) up to before `to`. The lines
// are added up per product here as they are read: grouped by the
// statement, the lines of years would be sorted by product first.
TStockFigureMap readStockFigures(const QSqlDatabase& db, const QString& first, const QString& from,
                                 const QString& to)
{
    const QString units = QString::fromLatin1(kLineUnits);
    // The figures of a line: all of it is stock before the month in a part
    // of the days that ends before it.
    const bool beforeMonth = to <= first;
    const QString figures =
        beforeMonth ? QStringLiteral("%1 * t.intProperty").arg(units)
                    : QStringLiteral("case when a.dtmBillDate < :dFirst then %1 * t.intProperty end,"
                                     " case when b.intProperty = 1 and a.dtmBillDate >= :dFirst then %1 end,"
                                     " case when b.intProperty = -1 and a.dtmBillDate >= :dFirst then %1 end,"
                                     " %1 * t.intProperty")
                          .arg(units);
    // The bills are read by date and their lines by bill, both from indexes
    // that hold every column read ("cross join" keeps that order: by
    // product, each line would look up its bill).
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const QString sql =
        QStringLiteral("select b.intMaterialID, ") + figures +
        QStringLiteral(" from Material_Bill a"
                       " cross join Material_BillEntry b on a.intID = b.intBillID"
                       " join Material_ManageType t on t.intID = a.intBillType"
                       " where a.intIsAudit = 1 and (a.intBackOut is null or a.intBackOut = 0)") +
        (from.isEmpty() ? QString() : QStringLiteral(" and a.dtmBillDate >= :dFrom")) +
        QStringLiteral(" and a.dtmBillDate < :dTo");
    if (!q.prepare(sql))
        RaiseError(q.lastError().text());
    if (!beforeMonth)
        q.bindValue(QStringLiteral(":dFirst"), first);
    if (!from.isEmpty())
        q.bindValue(QStringLiteral(":dFrom"), from);
    q.bindValue(QStringLiteral(":dTo"), to);
    if (!q.exec())
        RaiseError(q.lastError().text());
    TStockFigureMap out;
    while (q.next()) {
        // Lines of no product belong to no row of the list.
        if (q.isNull(0))
            continue;
        TStockFigures& sums = out[q.value(0).toLongLong()];
        if (beforeMonth) {
            const QVariant stock = q.value(1);
            sums[0].Add(stock);
            sums[3].Add(stock);
        } else {
            for (int f = 0; f < 4; ++f)
                sums[f].Add(q.value(f + 1));
        }
    }
    if (q.lastError().isValid())
        RaiseError(q.lastError().text());
    return out;
}

} // namespace

std::unique_ptr<TRecordTable> TMaterialReports::ReadList(const QSqlDatabase& db, const TSql& sql)
{
    QVariantMap values;
    for (const auto& p : sql.Params)
        values.insert(p.first, p.second);
    QSqlRecord columns;
    QList<QVariant> cells;
    QSqlError error;
    const TStatementCache::TReadRows read = TStatementCache::ReadRows(
        db, sql.Text, values, &columns,
        [&](const QVariant* row) {
            for (int c = 0; c < columns.count(); ++c)
                cells << row[c];
        },
        &error);
    if (read == TStatementCache::TReadRows::Failed)
        RaiseError(error.text());
    if (read == TStatementCache::TReadRows::NotRun) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(sql.Text))
            RaiseError(q.lastError().text());
        for (const auto& p : sql.Params)
            q.bindValue(p.first, p.second);
        if (!q.exec())
            RaiseError(q.lastError().text());
        columns = q.record();
        while (q.next())
            for (int c = 0; c < columns.count(); ++c)
                cells << q.value(c);
        if (q.lastError().isValid())
            RaiseError(q.lastError().text());
    }
    auto table = std::make_unique<TRecordTable>(columns.count());
    for (int c = 0; c < columns.count(); ++c) {
        const QSqlField field = columns.field(c);
        table->setHeaderData(c, Qt::Horizontal, field.name(), Qt::DisplayRole);
        table->setHeaderData(c, Qt::Horizontal, field.name(), DataSetFields::FieldNameRole);
        table->setHeaderData(c, Qt::Horizontal, DataSetFields::schemaTypeCode(field),
                             DataSetFields::FieldTypeRole);
    }
    table->AppendRows(std::move(cells));
    return table;
}

TMaterialReports::TSql TMaterialReports::StockStatistics(const QSqlDatabase& db, int year, int month,
                                                         const QString& condition, const TParams& params)
{
    const QDate first(year, month, 1);
    const QDate last = first.addMonths(1).addDays(-1);
    const QString firstDay = isoDay(first);
    // The lines of every year up to the month's end, read in consecutive
    // parts at the same time (a short history in one, on db itself); the
    // first part also takes lines dated before any day. The parts begin at
    // the first bill dated in a year the year box offers.
    QDate earliest;
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("select min(dtmBillDate) from Material_Bill where dtmBillDate >= '1900'")))
            RaiseError(q.lastError().text());
        if (q.next())
            earliest = QDate::fromString(q.value(0).toString().left(10), Qt::ISODate);
    }
    const QList<ParallelRead::Part> parts =
        ParallelRead::Split(earliest.isValid() && earliest < last ? earliest : last, last);
    const QList<TStockFigureMap> read = ParallelRead::Map<TStockFigureMap>(
        db, parts, [&](const QSqlDatabase& c, const ParallelRead::Part& p) {
            return readStockFigures(c, firstDay, p.index == 0 ? QString() : isoDay(p.first),
                                    isoDay(p.last.addDays(1)));
        });
    // The parts' sums of each product added in the parts' order.
    TStockFigureMap all = read.value(0);
    for (qsizetype i = 1; i < read.size(); ++i)
        for (auto it = read.at(i).cbegin(); it != read.at(i).cend(); ++it) {
            TStockFigures& sums = all[it.key()];
            for (int f = 0; f < 4; ++f)
                sums[f].Add(it.value()[f]);
        }
    QStringList rows;
    rows.reserve(all.size());
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        rows << SqlValueRows::Row({QString::number(it.key()), SqlValueRows::Number(it.value()[0].Value()),
                                   SqlValueRows::Number(it.value()[1].Value()),
                                   SqlValueRows::Number(it.value()[2].Value()),
                                   SqlValueRows::Number(it.value()[3].Value())});

    // The products with their figures: the figures are looked up by the
    // product's id ("right join" reads the figures and finds each product
    // by its key, then adds the products without figures).
    TSql sql;
    sql.Text = QStringLiteral("with s as (") +
               SqlValueRows::Table(QStringLiteral(":sFigures"),
                                   {QStringLiteral("intMaterialID"), QStringLiteral("decLastAmount"),
                                    QStringLiteral("decInAmount"), QStringLiteral("decOutAmount"),
                                    QStringLiteral("decEndAmount")}) +
               QStringLiteral(")"
                              " select * from ( select :nYear as intYear, :nMonth as intMonth, p.intID,"
                              " (select vhrName from BaseData where intID = p.intProItemType) as vhrType,"
                              " p.vhrCode, p.vhrName, p.vhrSpec,"
                              " (select vhrName from BaseData where intID = p.intUnit) as vhrUnit,"
                              " s.decLastAmount, s.decInAmount, s.decOutAmount, s.decEndAmount"
                              " from s right join ProductItem p on s.intMaterialID = p.intID"
                              " where p.intDataType = 1 and (p.bitIsStop is null or p.bitIsStop = 0)"
                              " ) as w where intID > 0") +
               andCondition(condition) + QStringLiteral(" order by vhrCode");
    sql.Params = {{QStringLiteral(":nYear"), year},
                  {QStringLiteral(":nMonth"), month},
                  {QStringLiteral(":sFigures"), SqlValueRows::Text(rows)}};
    sql.Params.append(params);
    return sql;
}

namespace {

// The figures of the product summary, in the order of its columns.
const char* const kProductTotalFields[] = {"decInAmount", "decInTotal", "decOutAmount", "decOutTotal",
                                           "decOutCost",  "decAmount",  "decTotal"};
constexpr int kProductTotalFieldCount = int(std::size(kProductTotalFields));
using TProductTotals = std::array<TSqlSum, kProductTotalFieldCount>;
// In the order of the products' ids, as the statement groups them.
using TProductTotalMap = QMap<qint64, TProductTotals>;

// The statement of the summary's figures per product (intID and the
// figures) over the lines of the audited, valid bills of one type (0: all)
// and, when dated, of the bill dates from :dFirst up to before :dAfter.
QString productFiguresSql(int billType, bool dated)
{
    // The first lot an issued line drew on is joined to the line as the
    // line is read (the line's earliest lot record, then the lot's own
    // line). Looked up within the sum instead, it would be looked up after
    // the lines were sorted by product: years of lines each seeking lot
    // records far from the last. The bills are read by date and their lines
    // by bill ("cross join" keeps that order).
    const QString lotPrice = TDM_Material::LotUnitPriceSql(QStringLiteral("z"), QStringLiteral("y"));
    const QString cost = billType > 0
                             ? lotPrice
                             : QStringLiteral("(case when %1 > 0 then %1 else (select decCostPrice from"
                                              " ProductItem where intID = b.intMaterialID) end)")
                                   .arg(lotPrice);
    const QString units = QString::fromLatin1(kLineUnits);
    const QString inLine = QStringLiteral("b.intProperty = 1");
    const QString outLine = QStringLiteral("b.intProperty = -1");
    const QString figures[kProductTotalFieldCount] = {
        QStringLiteral("case when %1 then %2 else 0 end").arg(inLine, units),
        QStringLiteral("case when %1 then b.decTotal else 0 end").arg(inLine),
        QStringLiteral("case when %1 then %2 else 0 end").arg(outLine, units),
        QStringLiteral("case when %1 then b.decTotal else 0 end").arg(outLine),
        QStringLiteral("case when %1 then %2 * coalesce(%3, 0) else 0 end").arg(outLine, units, cost),
        units + QStringLiteral(" * b.intProperty"),
        QStringLiteral("b.decTotal * b.intProperty")};
    QString sums;
    for (int f = 0; f < kProductTotalFieldCount; ++f)
        sums += QStringLiteral(", sum(%1) as %2").arg(figures[f], QLatin1String(kProductTotalFields[f]));
    return QStringLiteral("select b.intMaterialID as intID") + sums +
           QStringLiteral(" from Material_Bill a cross join Material_BillEntry b"
                          " left join Material_ProductOutEntry z on ") +
           outLine +
           QStringLiteral(" and z.intID = (select min(m.intID) from Material_ProductOutEntry m"
                          " where m.intBillEntryID = b.intID)"
                          " left join Material_BillEntry y on y.intID = z.intOutBillEntryID"
                          " where b.intBillID = a.intID and a.intBackOut <> 1 and a.intIsAudit = 1"
                          " and b.intMaterialID > 0") +
           (billType > 0 ? QStringLiteral(" and a.intBillType = :nBillType") : QString()) +
           (dated ? QStringLiteral(" and a.dtmBillDate >= :dFirst and a.dtmBillDate < :dAfter") : QString()) +
           QStringLiteral(" group by b.intMaterialID");
}

// The bound values of the figures' statement over the days of a part (no
// part: every date).
TMaterialReports::TParams productFiguresParams(int billType, const ParallelRead::Part* part)
{
    TMaterialReports::TParams params;
    if (billType > 0)
        params.append({QStringLiteral(":nBillType"), billType});
    if (part) {
        params.append({QStringLiteral(":dFirst"), isoDay(part->first)});
        params.append({QStringLiteral(":dAfter"), isoDay(part->last.addDays(1))});
    }
    return params;
}

// The summary's figures per product over the days of a part.
TProductTotalMap readProductFigures(const QSqlDatabase& db, int billType, const ParallelRead::Part& part)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(productFiguresSql(billType, true)))
        RaiseError(q.lastError().text());
    for (const auto& [name, value] : productFiguresParams(billType, &part))
        q.bindValue(name, value);
    if (!q.exec())
        RaiseError(q.lastError().text());
    TProductTotalMap out;
    while (q.next()) {
        TProductTotals& sums = out[q.value(0).toLongLong()];
        for (int f = 0; f < kProductTotalFieldCount; ++f)
            sums[f].Add(q.value(f + 1));
    }
    if (q.lastError().isValid())
        RaiseError(q.lastError().text());
    return out;
}

} // namespace

TMaterialReports::TSql TMaterialReports::ProductTotals(const QSqlDatabase& db, int billType,
                                                       const QString& typeName, const QDate& first,
                                                       const QDate& last)
{
    TSql sql;
    // The figures of a range read in one part are summed by the statement
    // itself. A longer range is read in consecutive parts at the same time,
    // each product's sums of the parts added up in the parts' order, and
    // the statement is given those.
    const bool dated = first.isValid() && last.isValid();
    const QList<ParallelRead::Part> parts =
        dated ? ParallelRead::SplitByBills(db, first, last) : QList<ParallelRead::Part>();
    QString figures;
    if (parts.size() <= 1) {
        figures = QLatin1Char('(') + productFiguresSql(billType, dated) + QStringLiteral(") s");
        sql.Params = productFiguresParams(billType, dated ? &parts.first() : nullptr);
    } else {
        const QList<TProductTotalMap> read = ParallelRead::Map<TProductTotalMap>(
            db, parts, [&](const QSqlDatabase& c, const ParallelRead::Part& p) {
                return readProductFigures(c, billType, p);
            });
        TProductTotalMap all = read.first();
        for (qsizetype i = 1; i < read.size(); ++i)
            for (auto it = read.at(i).cbegin(); it != read.at(i).cend(); ++it) {
                TProductTotals& sums = all[it.key()];
                for (int f = 0; f < kProductTotalFieldCount; ++f)
                    sums[f].Add(it.value()[f]);
            }
        QStringList rows;
        rows.reserve(all.size());
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            QStringList row{QString::number(it.key())};
            for (const TSqlSum& sum : it.value())
                row << SqlValueRows::Number(sum.Value());
            rows << SqlValueRows::Row(row);
        }
        QStringList columns{QStringLiteral("intID")};
        for (const char* field : kProductTotalFields)
            columns << QString::fromLatin1(field);
        figures = QLatin1Char('(') + SqlValueRows::Table(QStringLiteral(":sFigures"), columns) +
                  QStringLiteral(") s");
        sql.Params.append({QStringLiteral(":sFigures"), SqlValueRows::Text(rows)});
    }
    sql.Params.append({QStringLiteral(":sTypeName"), billType > 0 ? typeName : QStringLiteral("所有")});

    // The products of the figures with their names.
    QString columns;
    for (const char* field : kProductTotalFields)
        columns += QStringLiteral(", s.") + QLatin1String(field);
    sql.Text = QStringLiteral("select c.intID, :sTypeName as vhrBillType, c.vhrName, c.vhrCode,"
                              " t.vhrName as vhrType, u.vhrName as vhrUnit") +
               columns + QStringLiteral(" from ") + figures +
               QStringLiteral(" join ProductItem c on c.intID = s.intID"
                              " left join BaseData t on t.intID = c.intProItemType"
                              " left join BaseData u on u.intID = c.intUnit order by c.vhrCode");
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
    sql.Text =
        QStringLiteral("select * from ( select *,"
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
               QStringLiteral(" ) a where intID > 0") + andCondition(condition) +
               QStringLiteral(" order by vhrCode");
    sql.Params = params;
    return sql;
}

void TMaterialReports::ListBillTypes(QStringList& names, QStringList& ids)
{
    names.clear();
    ids.clear();
    TDAOQuery q(DMSys->Connection(),
                QStringLiteral("select intID, vhrDisplay from Material_ManageType order by vhrCode"));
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
