/*
 * Reads and maintains the ProductItem rows of services and products, together with the operation
 * steps of services in SvrItemOperate. The list is one SQL text built from a base query, a stop
 * filter and one condition whose values travel beside it as bound parameters. An edit starts with
 * NewItem or LoadItem, passes through the window as a map keyed by column name, and ends in
 * SaveItem. Writes that touch several rows or queue an upload run inside a TransactionGuard, so
 * they take effect together at its commit.
 */
#include "sales/ProductItemCatalogue.h"

#include "core/CommonFunctions.h"
#include "core/Conversion.h"
#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/DM_BaseData.h"
#include "core/Errors.h"
#include "core/Model_BasicData_SystemProfile.h"
#include "core/QueryListSource.h"
#include "core/TransactionGuard.h"
#include "core/vx_SQLTools.h"
#include "core/vx_StrTools.h"
#include "sales/SalesUpload.h"

#include <QSqlQueryModel>

namespace {

// Any data type other than Product takes the service numbering. The code is only asked for here;
// it is stored by whoever called.
QString nextItemCode(int dataType)
{
    if (!DM_BaseData)
        RaiseError(QStringLiteral("基础数据模块未创建"));
    return dataType == TProductItemCatalogue::Product ? DM_BaseData->NextProductCode()
                                                      : DM_BaseData->NextServiceItemCode();
}

} // namespace

TProductItemCatalogue::TProductItemCatalogue(const QSqlDatabase& db) : m_db(db) {}

void TProductItemCatalogue::CheckWriteRight(int dataType)
{
    if (!DMSys || DMSys->GetCurrentUserRight(RightId(dataType)) != TDMSys::RightWrite)
        RaiseError(QStringLiteral("没有操作权限"));
}

// These names serve three times in SaveItem: as map keys, as column names and as placeholder
// names. A new entry must therefore be a real ProductItem column. intID is left out because it is
// the key and is handled separately.
const QStringList& TProductItemCatalogue::ItemColumns()
{
    static const QStringList columns = {
        "intDataType",      "vhrCode",       "vhrName",       "vhrShortCode",  "vhrBarCode",
        "intProItemType",   "intUnit",       "decOutPrice",   "decCost",       "bitCostPercent",
        "vhrRemark",        "decGainRate",   "intGainType",   "decGainValue",  "intGainType_A",
        "decGainValue_A",   "vhrGlobalCode", "intProducerID", "intProviderID", "vhrSpec",
        "vhrModel",         "decLowerLimit", "decUpperLimit", "intUnitUp",     "decUnitChangeRate",
        "vhrProducingArea", "intNotSell",    "bitIsStop",     "uGUID"};
    return columns;
}

QString TProductItemCatalogue::Caption(int dataType)
{
    return dataType == Product ? QStringLiteral("产品项目") : QStringLiteral("服务项目");
}

// The names come from subselects and not from joins, so an item whose category, unit or company is
// gone still appears, with a null name. ListSql wraps this text as a derived table, which is why
// conditions can use the column names without a prefix.
QString TProductItemCatalogue::BaseQuery(int dataType)
{
    QString sql = QStringLiteral(
        "select a.*, (select vhrName from BaseData where intID = a.intProItemType) as vhrType, "
        "(select vhrName from BaseData where intID = a.intUnit) as vhrUnit, "
        "(select vhrName from BaseData where intID = a.intGainType) as vhrGainType");
    if (dataType == Product)
        sql += QStringLiteral(
            ", (select vhrName from BaseData where intID = a.intUnitUp) as vhrUnitUp, "
            "(select vhrName from Material_Company where intID = a.intProducerID) as vhrProducer, "
            "(select vhrName from Material_Company where intID = a.intProviderID) as vhrProvider");
    sql += QStringLiteral(" from ProductItem a where a.intDataType = %1").arg(dataType == Product ? 1 : 0);
    return sql;
}

TProductItemCatalogue::Condition TProductItemCatalogue::CategoryCondition(int categoryId)
{
    // Category 0 stands for all categories and adds no condition.
    if (categoryId == 0)
        return {};
    return {QStringLiteral(" and a.intProItemType = :qcate"), {{QStringLiteral(":qcate"), categoryId}}};
}

// Trimming only decides whether the key is empty; the search itself uses the key as typed. Each
// LIKE needs the escape clause after its placeholder, so that wildcard characters in the key match
// literally. The single arg call fills all three %1 marks.
TProductItemCatalogue::Condition TProductItemCatalogue::QuickSearchCondition(const QString& key)
{
    const QString k = key.trimmed();
    if (k.isEmpty())
        return {};
    const QString like = Tvx_SQLTools::LikeContaining(key);
    const QString escape = Tvx_SQLTools::LikeEscape();
    return {QStringLiteral(" And (vhrCode Like :qk1%1 Or vhrBarCode = :qk2 Or vhrName Like :qk3%1"
                           " Or vhrShortCode Like :qk4%1)")
                .arg(escape),
            {{QStringLiteral(":qk1"), like},
             {QStringLiteral(":qk2"), key},
             {QStringLiteral(":qk3"), like},
             {QStringLiteral(":qk4"), like}}};
}

TProductItemCatalogue::Condition TProductItemCatalogue::FilterCondition(const TQueryWhere& where)
{
    if (where.Text.trimmed().isEmpty())
        return {};
    // The brackets keep an "or" inside the filter from reaching past the stop filter: "x or y"
    // becomes " and (x or y)".
    return {QStringLiteral(" and (") + where.Text + QLatin1Char(')'), where.Params};
}

// The condition is appended straight after the Where clause, so its text must be empty or begin
// with "and". For category 5 the end reads "... a.bitIsStop=0) and a.intProItemType = :qcate order
// by vhrCode", with 5 bound later by LoadList. showStopped lists the stopped items alone, not both
// kinds; a null flag counts as not stopped.
QString TProductItemCatalogue::ListSql(int dataType, bool showStopped, const Condition& condition)
{
    return TQueryListSource::SelectText(
               QStringLiteral(" (") + BaseQuery(dataType) + QStringLiteral(") a "),
               showStopped ? QStringLiteral(" Where a.bitIsStop<>0")
                           : QStringLiteral(" Where (a.bitIsStop is null or a.bitIsStop=0)")) +
           condition.Text + QStringLiteral(" order by vhrCode ");
}

void TProductItemCatalogue::LoadList(QSqlQueryModel* model, int dataType, bool showStopped,
                                     const Condition& condition) const
{
    QString error;
    if (!TQueryListSource::Open(model, m_db, ListSql(dataType, showStopped, condition), condition.Params,
                                &error))
        RaiseError(error);
}

// Nothing is written yet. The id 0 is what later makes SaveItem insert a row instead of updating
// one.
QVariantMap TProductItemCatalogue::NewItem(int dataType, int categoryId) const
{
    QVariantMap item;
    item.insert(QStringLiteral("intID"), 0);
    item.insert(QStringLiteral("intDataType"), dataType);
    item.insert(QStringLiteral("intProItemType"), categoryId);
    item.insert(QStringLiteral("uGUID"), Tvx_StrTools::NewGuidHex());
    item.insert(QStringLiteral("bitIsStop"), 0);
    item.insert(QStringLiteral("bitCostPercent"), 0);
    item.insert(QStringLiteral("vhrCode"), nextItemCode(dataType));
    return item;
}

QVariantMap TProductItemCatalogue::LoadItem(int itemId) const
{
    TDAOQuery q(m_db, QStringLiteral("select * from ProductItem where intID = :id"));
    q.bind(QStringLiteral("id"), itemId);
    q.open();
    // An id of 0 or less raises the same error as a missing row, so a new item must come from
    // NewItem.
    if (itemId <= 0 || !q.next())
        RaiseError(QStringLiteral("编辑时，未找到相应的数据对象！"));
    QVariantMap item;
    item.insert(QStringLiteral("intID"), q.value(QStringLiteral("intID")));
    for (const QString& c : ItemColumns())
        item.insert(c, q.value(c));
    return item;
}

// Only the listed columns that the map contains are written, so an update leaves the others as
// stored. Checks come first and raise before the transaction opens. The map is changed on the way:
// bar code and global code become upper case, and intID receives the saved id.
int TProductItemCatalogue::SaveItem(QVariantMap& item, const Steps& steps)
{
    const int id = item.value(QStringLiteral("intID")).toInt();
    const int dataType = item.value(QStringLiteral("intDataType")).toInt();
    const QString code = item.value(QStringLiteral("vhrCode")).toString();
    const QString name = item.value(QStringLiteral("vhrName")).toString();
    QString message;
    // The checks receive the item's own id along with its code and name; for a new item that id is
    // 0.
    const bool valid = dataType == Product ? DM_BaseData->CheckProductCode(id, code, message) &&
                                                 DM_BaseData->CheckProductName(id, name, message)
                                           : DM_BaseData->CheckServiceItemCode(id, code, message) &&
                                                 DM_BaseData->CheckServiceItemName(id, name, message);
    if (!valid)
        RaiseError(message);
    // The steps are checked before anything is written.
    if (dataType == Service) {
        for (const Step& s : steps) {
            const QString refusal = CheckStep(s);
            if (!refusal.isEmpty())
                RaiseError(refusal);
        }
    }
    // Both codes are put into the map even when it lacked them, so they are part of every insert
    // and update. A caller with a partial map must supply them, or the stored values become empty.
    item.insert(QStringLiteral("vhrBarCode"), item.value(QStringLiteral("vhrBarCode")).toString().toUpper());
    item.insert(QStringLiteral("vhrGlobalCode"),
                item.value(QStringLiteral("vhrGlobalCode")).toString().toUpper());

    TransactionGuard unit(m_db);
    QStringList columns;
    for (const QString& c : ItemColumns()) {
        if (item.contains(c))
            columns << c;
    }
    TDAOQuery q(m_db);
    if (id == 0) {
        QStringList holders;
        for (const QString& c : columns)
            holders << QLatin1Char(':') + c;
        // The column list and the placeholder list come from the same sequence, for example
        // "vhrCode,vhrName" and ":vhrCode,:vhrName", so the loop after the branches can bind by
        // name for insert and update alike.
        q.setSql(QStringLiteral("insert into ProductItem (%1) values (%2)")
                     .arg(columns.join(','), holders.join(',')));
    } else {
        QStringList sets;
        for (const QString& c : columns)
            sets << c + QStringLiteral("=:") + c;
        q.setSql(QStringLiteral("update ProductItem set %1 where intID=:intID").arg(sets.join(',')));
        q.bind(QStringLiteral("intID"), id);
    }
    for (const QString& c : columns)
        q.bind(c, item.value(c));
    q.execute();
    // The new id is read before saveSteps, which inserts further rows on the same connection.
    const int savedId = id == 0 ? int(q.lastInsertId()) : id;
    if (dataType == Service)
        saveSteps(savedId, steps);
    // Queued before the commit, so the change and its upload entry are kept or dropped together.
    SalesUpload().ItemChanged(m_db, savedId);
    unit.commit();
    // Set only after the commit: when a save fails, a new item keeps id 0 and the next attempt
    // inserts again.
    item.insert(QStringLiteral("intID"), savedId);
    return savedId;
}

// The database flips the flag in one statement, without reading it first. A null flag counts as
// running and becomes 1; a second call sets it to 0.
void TProductItemCatalogue::StopOrStart(int itemId)
{
    TransactionGuard unit(m_db);
    TDAOQuery q(m_db, QStringLiteral("update ProductItem set bitIsStop = case when coalesce(bitIsStop,0)<>0 "
                                     "then 0 else 1 end where intID = :id"));
    q.bind(QStringLiteral("id"), itemId);
    q.execute();
    SalesUpload().ItemChanged(m_db, itemId);
    unit.commit();
}

bool TProductItemCatalogue::IsStopped(int itemId) const
{
    TDAOQuery q(m_db, QStringLiteral("select bitIsStop from ProductItem where intID = :id"));
    q.bind(QStringLiteral("id"), itemId);
    q.open();
    // An id without a row answers false, the same as a running item.
    return q.next() && q.value(0).toInt() != 0;
}

TProductItemCatalogue::Steps TProductItemCatalogue::LoadSteps(int itemId) const
{
    Steps steps;
    if (itemId <= 0)
        return steps;
    // The text order of the codes gives the step order, which works because StoredStepCode pads
    // them: "07" sorts before "10", while a bare "7" would sort after it.
    TDAOQuery q(m_db, QStringLiteral("select intID, vhrCode, vhrName, decRate, bitBeforeCostGain "
                                     "from SvrItemOperate where intItemID = :item order by vhrCode"));
    q.bind(QStringLiteral("item"), itemId);
    q.open();
    while (q.next())
        steps.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(),
                      q.value(3).isNull() ? QString() : QString::number(q.value(3).toDouble()),
                      q.value(4).toInt() != 0});
    return steps;
}

QString TProductItemCatalogue::NextStepCode(int stepCount)
{
    // The code follows from the number of steps alone: with 6 steps present the next one is "07".
    return TDMSys::PadLeftZeros(QString::number(stepCount + 1), 2);
}

QString TProductItemCatalogue::StoredStepCode(const QString& code)
{
    const QString t = code.trimmed();
    if (t.size() > 2)
        return QString();
    return TDMSys::PadLeftZeros(t, 2);
}

QString TProductItemCatalogue::CheckStep(const Step& step)
{
    if (step.Name.trimmed().isEmpty())
        return QStringLiteral("名称不能为空");
    // Both ends are allowed, so 0 and 100 pass while 100.5 is refused. Text that is not a number
    // gets the same message.
    double rate = 0;
    if (!Conversion::TryToFloat(step.Rate, &rate) || rate < 0 || rate > 100)
        return QStringLiteral("比例必须在0～100之间");
    return QString();
}

// Makes the stored steps equal to the list: rows missing from it are deleted, those with an id
// updated, the rest inserted. It opens no transaction and checks nothing, relying on SaveItem for
// both.
void TProductItemCatalogue::saveSteps(int itemId, const Steps& steps)
{
    QStringList kept;
    for (const Step& s : steps) {
        if (s.Id > 0)
            kept << QString::number(s.Id);
    }
    // Ids are numbers of the program: the list is built from integers.
    TDAOQuery drop(
        m_db,
        QStringLiteral("delete from SvrItemOperate where intItemID = :item%1")
            .arg(kept.isEmpty() ? QString() : QStringLiteral(" and intID not in (%1)").arg(kept.join(','))));
    drop.bind(QStringLiteral("item"), itemId);
    drop.execute();
    for (const Step& s : steps) {
        TDAOQuery q(m_db);
        if (s.Id > 0) {
            q.setSql(
                QStringLiteral("update SvrItemOperate set intItemID=:item, vhrCode=:code, vhrName=:name, "
                               "decRate=:rate, bitBeforeCostGain=:before where intID=:id"));
            q.bind(QStringLiteral("id"), s.Id);
        } else {
            q.setSql(QStringLiteral("insert into SvrItemOperate (intItemID, vhrCode, vhrName, decRate, "
                                    "bitBeforeCostGain) values (:item, :code, :name, :rate, :before)"));
        }
        q.bind(QStringLiteral("item"), itemId);
        q.bind(QStringLiteral("code"), StoredStepCode(s.Code));
        q.bind(QStringLiteral("name"), s.Name.trimmed());
        q.bind(QStringLiteral("rate"), s.Rate.trimmed().toDouble());
        q.bind(QStringLiteral("before"), s.BeforeCostGain ? 1 : 0);
        q.execute();
    }
}

// All codes are blanked first, so the old numbers no longer stand in the table when numbering
// begins again. Items get their codes in the order in which the database returns them.
void TProductItemCatalogue::RecalcCodes(int dataType)
{
    TransactionGuard unit(m_db);
    TDAOQuery blank(m_db, QStringLiteral("update ProductItem set vhrCode = ' ' where intDataType = :type"));
    blank.bind(QStringLiteral("type"), dataType);
    blank.execute();
    QList<int> ids;
    TDAOQuery all(m_db, QStringLiteral("select intID from ProductItem where intDataType = :type"));
    all.bind(QStringLiteral("type"), dataType);
    all.open();
    while (all.next())
        ids << all.value(0).toInt();
    // The ids are held in a list and the query is closed, so no read on the table stays open while
    // its rows are updated.
    all.close();
    for (int id : ids) {
        TDAOQuery set(m_db, QStringLiteral("update ProductItem set vhrCode = :code where intID = :id"));
        // Each code is stored before the next is asked for, so a numbering rule that looks at the
        // stored codes sees the one just given.
        set.bind(QStringLiteral("code"), nextItemCode(dataType));
        set.bind(QStringLiteral("id"), id);
        set.execute();
    }
    unit.commit();
}

// Derives the short code from the name for every item of the data type and replaces whatever was
// there, including codes typed by hand. As in RecalcCodes, the rows are collected before the
// updates start.
void TProductItemCatalogue::RecalcShortCodes(int dataType)
{
    TransactionGuard unit(m_db);
    QList<QPair<int, QString>> items;
    TDAOQuery all(m_db, QStringLiteral("select intID, vhrName from ProductItem where intDataType = :type"));
    all.bind(QStringLiteral("type"), dataType);
    all.open();
    while (all.next())
        items.append({all.value(0).toInt(), all.value(1).toString()});
    all.close();
    for (const auto& [id, name] : items) {
        TDAOQuery set(m_db, QStringLiteral("update ProductItem set vhrShortCode = :short where intID = :id"));
        set.bind(QStringLiteral("short"), GetPinyinInitials(name).toUpper());
        set.bind(QStringLiteral("id"), id);
        set.execute();
    }
    unit.commit();
}

QList<TProductItemCatalogue::Choice> TProductItemCatalogue::Categories(int dataType) const
{
    QList<Choice> out;
    // The inner select finds the top-level entry by name and takes the lowest id if the name
    // occurs twice. A null stop flag counts as active here, whereas Children accepts only a stored
    // 0.
    TDAOQuery q(m_db, QStringLiteral("Select intID, vhrCode, vhrName From BaseData "
                                     "Where (bitIsStoped is null or bitIsStoped=0) And intParentID = "
                                     "(Select intID From BaseData Where intParentID = 0 And vhrName = :root "
                                     "Order By intID Limit 1) Order By intShowNO, vhrCode"));
    q.bind(QStringLiteral("root"),
           dataType == Product ? QStringLiteral("产品项目分类") : QStringLiteral("服务项目分类"));
    q.open();
    while (q.next()) {
        if (!q.value(2).toString().isEmpty())
            out.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), QString()});
    }
    return out;
}

QList<TProductItemCatalogue::Choice> TProductItemCatalogue::Children(const QString& rootName) const
{
    QList<Choice> out;
    TDAOQuery q(m_db, QStringLiteral("Select intID, vhrCode, vhrName, vhrValue From BaseData "
                                     "Where bitIsStoped = 0 And intParentID = "
                                     "(Select intID From BaseData Where intParentID = 0 And vhrName = :root "
                                     "Order By intID Limit 1) Order By intShowNO, vhrCode"));
    q.bind(QStringLiteral("root"), rootName);
    q.open();
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    return out;
}

QList<TProductItemCatalogue::Choice> TProductItemCatalogue::Companies() const
{
    QList<Choice> out;
    // Code and Value stay empty in these choices, since only id and name are read.
    TDAOQuery q(m_db, QStringLiteral("select intID, vhrName from Material_Company order by intID"));
    q.open();
    while (q.next())
        out.append({q.value(0).toInt(), QString(), q.value(1).toString(), QString()});
    return out;
}

QStringList TProductItemCatalogue::UsedTexts(bool models) const
{
    QStringList out;
    // The comparison with '' also drops null values, because a comparison with null is never true
    // in SQL.
    TDAOQuery q(m_db, models
                          ? QStringLiteral("select distinct vhrModel from ProductItem where vhrModel <> ''")
                          : QStringLiteral("select distinct vhrSpec from ProductItem where vhrSpec <> ''"));
    q.open();
    while (q.next())
        out << q.value(0).toString();
    return out;
}

bool TProductItemCatalogue::ProductMultiSelect()
{
    return SettingsStore().GetBool(411, false);
}

void TProductItemCatalogue::SetProductMultiSelect(bool on)
{
    SettingsStore().SetBool(411, QStringLiteral("Material"), QStringLiteral("ProductMultiSelect"), on);
}
