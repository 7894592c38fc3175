#include "sales/SaleBillList.h"

#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/vx_SQLTools.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>

namespace {

void bindAll(QSqlQuery& q, const QVariantMap& values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), it.value());
}

} // namespace

TSaleBillList::TSaleBillList(QObject* parent) : QObject(parent), m_model(new QSqlQueryModel(this)) {}

QStringList TSaleBillList::Fields()
{
    return {QStringLiteral("vhrBillCode"),
            QStringLiteral("vhrBuyerCode"),
            QStringLiteral("vhrBuyerName"),
            QStringLiteral("vhrAddCode"),
            QStringLiteral("vhrBuyerCardCode"),
            QStringLiteral("intBuyerType"),
            QStringLiteral("decSaleTotal"),
            QStringLiteral("decDiscountTotal"),
            QStringLiteral("decPreferentialMoney"),
            QStringLiteral("decAccountReceivable"),
            QStringLiteral("vhrRemark"),
            QStringLiteral("vhrFillMan"),
            QStringLiteral("dtmFillDate"),
            QStringLiteral("vhrAccountMan"),
            QStringLiteral("dtmAccountTime"),
            QStringLiteral("intID")};
}

QSqlDatabase TSaleBillList::connection() const
{
    return m_connectionName.isEmpty() ? DMSys->Connection() : QSqlDatabase::database(m_connectionName, false);
}

void TSaleBillList::ClearCondition()
{
    m_condition.clear();
    m_values.clear();
}

void TSaleBillList::addCondition(const QString& clause)
{
    m_condition += QStringLiteral(" and ") + clause;
}

void TSaleBillList::SetFilter(const TFilter& filter)
{
    ClearCondition();
    if (filter.from.isValid() && filter.to.isValid()) {
        // Fill dates are stored "YYYY-MM-DD HH:MM:SS": their first ten
        // characters are the date, which compares as text.
        addCondition(QStringLiteral("substr(dtmFillDate, 1, 10) between :dateFrom and :dateTo"));
        m_values.insert(QStringLiteral("dateFrom"), DbTime::toText(filter.from));
        m_values.insert(QStringLiteral("dateTo"), DbTime::toText(filter.to));
    }
    if (filter.bySettled) {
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
    QSqlQuery q(connection());
    q.prepare(QStringLiteral("select ") + Fields().join(QStringLiteral(", ")) +
              QStringLiteral(" from Sale_Bill") + whereClause() +
              QStringLiteral(" order by vhrAddCode, vhrBillCode"));
    bindAll(q, m_values);
    if (!q.exec()) {
        const QString message = q.lastError().text();
        m_model->clear();
        RaiseError(message);
    }
    m_model->setQuery(std::move(q));
    while (m_model->canFetchMore())
        m_model->fetchMore();
}

int TSaleBillList::ShownCount() const
{
    return m_model->rowCount();
}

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
    if (row < 0 || row >= m_model->rowCount())
        return 0;
    return m_model->data(m_model->index(row, int(Fields().size()) - 1)).toInt();
}
