/*
 * Turns a search into a condition on Sale_Bill, then reads the matching bills through a page model
 * and their sums through a separate aggregate query. A search replaces the condition text and its
 * named values together, and loading and counting put that same pair into their SQL, so rows, sums
 * and count follow one condition. Setting a search reads nothing; the list changes when Load runs.
 * One static column table supplies the selected fields, the grid columns and the captions.
 */
#include "sales/SaleBillList.h"

#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/SqlPageModel.h"
#include "core/vx_SQLTools.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Call after prepare(). The map's keys carry no colon, so "dateFrom" is bound here as ":dateFrom".
void bindAll(QSqlQuery& q, const QVariantMap& values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), it.value());
}

struct TBillListColumn
{
    const char* field;
    const char* caption;
};

// The order here is both the select order and the grid order. Keep intID: it is the model's key
// field, from which BillIdAt gets the bill id.
const TBillListColumn kBillListColumns[] = {
    {"vhrBillCode", "单据号"},
    {"vhrBuyerCode", "顾客编码"},
    {"vhrBuyerName", "顾客"},
    {"vhrAddCode", "附加号"},
    {"vhrBuyerCardCode", "会员卡号"},
    {"intBuyerType", "顾客类型"},
    {"decSaleTotal", "消费合计"},
    {"decDiscountTotal", "折后合计"},
    {"decPreferentialMoney", "优惠金额"},
    {"decAccountReceivable", "应收"},
    {"vhrRemark", "说明"},
    {"vhrFillMan", "制单人"},
    {"dtmFillDate", "制单时间"},
    {"vhrAccountMan", "结算人"},
    {"dtmAccountTime", "结算时间"},
    {"intID", "ID"},
};

} // namespace

TSaleBillList::TSaleBillList(QObject* parent) : QObject(parent), m_model(new TSqlPageModel(this))
{
    QList<TSqlPageModel::TColumn> columns;
    for (const TBillListColumn& c : kBillListColumns)
        columns.append({QLatin1String(c.field), QString::fromUtf8(c.caption), {}, 0});
    m_model->SetColumns(columns);
    m_model->SetKeyField(QStringLiteral("intID"));
    m_model->SetDefaultOrder({{QStringLiteral("vhrAddCode"), false}, {QStringLiteral("vhrBillCode"), false}});
}

const QStringList& TSaleBillList::Fields()
{
    static const QStringList fields = [] {
        QStringList out;
        for (const TBillListColumn& c : kBillListColumns)
            out << QLatin1String(c.field);
        return out;
    }();
    return fields;
}

QStringList TSaleBillList::Captions()
{
    QStringList out;
    for (const TBillListColumn& c : kBillListColumns)
        out << QString::fromUtf8(c.caption);
    return out;
}

QSqlDatabase TSaleBillList::connection() const
{
    // Without a SetConnection call the name is empty and the data module's connection serves. The
    // false keeps the lookup from opening a closed connection.
    return m_connectionName.isEmpty() ? DMSys->Connection() : QSqlDatabase::database(m_connectionName, false);
}

// Text and values go together, because bindAll binds every value left in the map, even one the new
// text has no placeholder for.
void TSaleBillList::ClearCondition()
{
    m_condition.clear();
    m_values.clear();
}

void TSaleBillList::addCondition(const QString& clause)
{
    // Each clause brings its own leading " and ", so whereClause has to put a first term before
    // them.
    m_condition += QStringLiteral(" and ") + clause;
}

void TSaleBillList::SetFilter(const TFilter& filter)
{
    ClearCondition();
    if (filter.from.isValid() && filter.to.isValid()) {
        // Fill dates are stored "YYYY-MM-DD HH:MM:SS": their first ten
        // characters are the date, which compares as text. The range before
        // it lets the fill-date index find the days.
        addCondition(QStringLiteral("dtmFillDate >= :dateFrom and dtmFillDate < :dateAfter"
                                    " and substr(dtmFillDate, 1, 10) between :dateFrom and :dateTo"));
        m_values.insert(QStringLiteral("dateFrom"), DbTime::toText(filter.from));
        m_values.insert(QStringLiteral("dateTo"), DbTime::toText(filter.to));
        // Makes the last day inclusive: with to = 2024-03-03 the bound is 2024-03-04, so a bill
        // filled at 2024-03-03 23:59:59 is still found.
        m_values.insert(QStringLiteral("dateAfter"), DbTime::toText(filter.to.addDays(1)));
    }
    if (filter.bySettled) {
        // A null mark counts as unsettled. AllStates matches neither branch and adds no clause.
        if (filter.settledState == Unsettled)
            addCondition(QStringLiteral("coalesce(intIsAccount, 0) = 0"));
        else if (filter.settledState == Settled)
            addCondition(QStringLiteral("coalesce(intIsAccount, 0) = 1"));
    }
    addCondition(filter.backOut ? QStringLiteral("coalesce(intBackOut, 0) = 1")
                                : QStringLiteral("coalesce(intBackOut, 0) = 0"));
}

void TSaleBillList::SetAddCodeSearch(const QString& text)
{
    ClearCondition();
    addCondition(QStringLiteral("vhrAddCode like :addCode") + Tvx_SQLTools::LikeEscape());
    m_values.insert(QStringLiteral("addCode"), Tvx_SQLTools::LikeContaining(text));
}

QString TSaleBillList::whereClause() const
{
    return m_condition.isEmpty() ? QString() : QStringLiteral(" where intID > 0") + m_condition;
}

void TSaleBillList::Load()
{
    // Zeroed first, so a failed load leaves no sums of the previous search.
    m_saleTotal = Money();
    m_discountTotal = Money();
    TSqlPageModel::TParams params;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        params.append({QLatin1Char(':') + it.key(), it.value()});
    try {
        m_model->Open(connection(),
                      QStringLiteral("select ") + Fields().join(QStringLiteral(", ")) +
                          QStringLiteral(" from Sale_Bill") + whereClause(),
                      params);
        QSqlQuery q(connection());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("select sum(decSaleTotal), sum(decDiscountTotal) from Sale_Bill") +
                  whereClause());
        bindAll(q, m_values);
        // An aggregate without grouping returns one row even when no bill matches, so a missing
        // row is an error.
        if (!q.exec() || !q.next())
            RaiseError(q.lastError().text());
        m_saleTotal = Money::fromVariant(q.value(0));
        m_discountTotal = Money::fromVariant(q.value(1));
    } catch (...) {
        // Also reached when only the sums failed: rows are not left showing without their totals.
        m_model->Close();
        throw;
    }
}

int TSaleBillList::ShownCount() const
{
    return m_model->rowCount();
}

// Queries the table each time, so it can differ from ShownCount once bills change after Load.
int TSaleBillList::CountMatching() const
{
    QSqlQuery q(connection());
    q.prepare(QStringLiteral("select count(1) from Sale_Bill") + whereClause());
    bindAll(q, m_values);
    if (!q.exec() || !q.next())
        RaiseError(q.lastError().text());
    return q.value(0).toInt();
}

int TSaleBillList::BillIdAt(int row) const
{
    return m_model->Key(row).toInt();
}
