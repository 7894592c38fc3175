/*
 * Serves the item and category data of the main database: three switches kept in the settings
 * table, item lookup, cost and stock figures, pick lists, uniqueness checks and the next free
 * codes. Statements run on the connection that is looked up by name for each use, with typed text
 * bound as a parameter. Single item records pass through a table model whose columns are built
 * from one field list; the cost and stock methods share one such model, fill it, read it and empty
 * it again. Most database errors are raised to the caller, while the uniqueness checks turn them
 * into a message.
 */
#include "core/DM_BaseData.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/DataSetFields.h"
#include "core/Errors.h"
#include "core/Model_BasicData_SystemProfile.h"
#include "core/vx_SQLTools.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItemModel>

// The constructor does not set this pointer, so the code that creates the module has to; the
// destructor clears it.
TDM_BaseData* DM_BaseData = nullptr;

namespace {

// Category stored with the three switches below. Getter and setter of a switch share its row
// number, so changing a number cuts the program off from values already saved under the old one.
const QString kCategory = QStringLiteral("BaseData");
constexpr int kDefaultCateUpdateItem = 701;
constexpr int kCMPSCardTypePrice = 702;
constexpr int kItemInfoShowMore = 703;

// These are the values of ProductItem.intDataType. Some statements below write 0 and 1 out as
// literals, so the constants cannot be changed on their own.
constexpr int kService = 0;
constexpr int kProduct = 1;

// One column of the item record. The name has to match a column of the item query for lookups by
// field name; an empty label makes the name serve as the heading; the type is one of the
// DataSetFields kinds.
struct ItemField
{
    const char* name;
    const char* label;
    int type;
};

using DataSetFields::Boolean;
using DataSetFields::Float;
using DataSetFields::Integer;
using DataSetFields::String;

// The item record's fields, in order.
const ItemField kItemFields[] = {
    {"intID", "", Integer},
    {"vhrCode", "编号", String},
    {"vhrName", "名称", String},
    {"vhrShortCode", "简码", String},
    {"vhrSpec", "简码", String},
    {"vhrModel", "型号", String},
    {"intProItemType", "分类ID", Integer},
    {"vhrProItemType", "分类", String},
    {"intUnit", "单位ID", Integer},
    {"vhrUnit", "单位", String},
    {"decOutPrice", "零售单价", Float},
    {"decLowerLimit", "下限", Float},
    {"decUpperLimit", "上限", Float},
    {"intProducerID", "生产商ID", Integer},
    {"vhrProducerName", "生产商", String},
    {"intProviderID", "供应商ID", Integer},
    {"vhrProviderName", "供应商", String},
    {"vhrProducingArea", "产地", String},
    {"intGainType", "提成方式", Integer},
    {"decGainValue", "提成参数", Float},
    {"vhrRemark", "说明", String},
    {"intDataType", "0=服务,1=产品", Integer},
    {"bitIsStop", "是否停用", Boolean},
    {"decCost", "成本价", Float},
    {"bitCostPercent", "是否成本%", Boolean},
    {"intGainType_A", "指定客|提成方式", Integer},
    {"decGainValue_A", "指定客|提成参数", Float},
    {"decGainRate", "提成率", Float},
    {"decTotalAmount", "库存量", Float},
    {"decCostPrice", "成本单价", Float},
    {"decTotalMoney", "金额", Float},
    {"intUnitUp", "采购单位ID", Integer},
    {"vhrUnitUp", "采购单位", String},
    {"decUnitChangeRate", "单位换算率", Float},
    {"uGUID", "GUID", String},
    {"vhrGlobalCode", "全局编号", String},
    {"intNotSell", "禁止外卖", Integer},
};

// The item with the names of its category, units, producer and provider.
const char* const kItemSql = "select a.*, c.vhrName as vhrProItemType, u.vhrName as vhrUnit,"
                             " uu.vhrName as vhrUnitUp, p.vhrName as vhrProducerName,"
                             " v.vhrName as vhrProviderName"
                             " from ProductItem a"
                             " left join BaseData c on c.intID = a.intProItemType"
                             " left join BaseData u on u.intID = a.intUnit"
                             " left join BaseData uu on uu.intID = a.intUnitUp"
                             " left join Material_Company p on p.intID = a.intProducerID"
                             " left join Material_Company v on v.intID = a.intProviderID"
                             " where a.intID = :nId";

// Reads a field of the first row only. A null table, a table without rows and an unknown field
// name all give an invalid QVariant, so an item that does not exist needs no separate test by the
// callers.
QVariant itemValue(const QAbstractItemModel* table, const char* field)
{
    if (!table || table->rowCount() == 0)
        return QVariant();
    const int c = DataSetFields::fieldIndex(table, QLatin1String(field));
    return c < 0 ? QVariant() : table->data(table->index(0, c));
}

} // namespace

// The item table is created once as a child of this object, so Qt deletes it together with the
// module.
TDM_BaseData::TDM_BaseData(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DM_BaseData"));
    m_itemInfo = CreateItemInfoTable(this);
}

TDM_BaseData::~TDM_BaseData()
{
    // Cleared only when the global points at this object, so destroying a second instance does not
    // take the pointer away from the one in use.
    if (DM_BaseData == this)
        DM_BaseData = nullptr;
}

QSqlDatabase TDM_BaseData::connection() const
{
    // The false argument stops Qt from opening a closed connection here; opening it is left to
    // other code, and a query on a closed connection fails.
    return QSqlDatabase::database(TDMSys::MainConnectionName(), false);
}

// ---------------------------------------------------------------- settings

void TDM_BaseData::LoadSettings()
{
    // Copies the three switches into members. The setters below write the row before they change
    // the member, so an exception from the write leaves the member as it was.
    m_defaultCateUpdateItem = GetDefaultCateUpdateItem();
    m_cmpsCardTypePrice = GetCMPSCardTypePrice();
    m_itemInfoShowMore = GetItemInfoShowMore();
}

bool TDM_BaseData::GetDefaultCateUpdateItem() const
{
    // Read as an integer although the setter writes a boolean: any non-zero number counts as on,
    // so -1 and 1 both give true. The other two switches are read the same way.
    return SettingsStore().GetInteger(kDefaultCateUpdateItem, 0) != 0;
}

void TDM_BaseData::SetDefaultCateUpdateItem(bool on)
{
    SettingsStore().SetBool(kDefaultCateUpdateItem, kCategory, QStringLiteral("DefaultCateUpdateItem"), on);
    m_defaultCateUpdateItem = on;
}

bool TDM_BaseData::GetCMPSCardTypePrice() const
{
    return SettingsStore().GetInteger(kCMPSCardTypePrice, 0) != 0;
}

void TDM_BaseData::SetCMPSCardTypePrice(bool on)
{
    SettingsStore().SetBool(kCMPSCardTypePrice, kCategory, QStringLiteral("CMPSCardTypePrice"), on);
    m_cmpsCardTypePrice = on;
}

bool TDM_BaseData::GetItemInfoShowMore() const
{
    return SettingsStore().GetInteger(kItemInfoShowMore, 0) != 0;
}

void TDM_BaseData::SetItemInfoShowMore(bool on)
{
    SettingsStore().SetBool(kItemInfoShowMore, kCategory, QStringLiteral("ItemInfoShowMore"), on);
    m_itemInfoShowMore = on;
}

// ---------------------------------------------------------------- items

int TDM_BaseData::FindProductId(const QString& text) const
{
    // Returns 0 when nothing matches, so 0 stands for "no product". The columns are tried one
    // after another and the first hit ends the search: if "100" is the bar code of item 7 and the
    // code of item 3, the answer is 7. Within one column the lowest intID wins.
    if (text.isEmpty())
        return 0;
    // Bar code first, then code, short code and name; the typed or scanned
    // text is bound, never written into the statement.
    for (const char* column : {"vhrBarCode", "vhrCode", "vhrShortCode", "vhrName"}) {
        // A column name cannot be bound as a parameter, so it is put in with arg; it comes only
        // from the fixed list above. Services and stopped products are left out, and a NULL
        // bitIsStop counts as not stopped.
        TDAOQuery q(connection(), QStringLiteral("select intID from ProductItem where (intDataType=1)"
                                                 " and (bitIsStop is null or bitIsStop=0)"
                                                 " and %1 = :text order by intID")
                                      .arg(QLatin1String(column)));
        q.bind(QStringLiteral("text"), text);
        q.open();
        if (q.next())
            return q.value(0).toInt();
    }
    return 0;
}

// Builds an empty model with RecId in column 0 and the item fields after it, each shifted by one:
// intID is column 1 and vhrCode column 2. That is why the column count is the list size plus one.
// With a null parent the caller owns the model.
QStandardItemModel* TDM_BaseData::CreateItemInfoTable(QObject* parent)
{
    auto* table = new QStandardItemModel(0, int(std::size(kItemFields)) + 1, parent);
    // The field name is stored under two roles, here and for the fields below, so that readers of
    // either role find the column. Both have to be kept the same.
    table->setHeaderData(0, Qt::Horizontal, QStringLiteral("RecId"), Qt::UserRole);
    table->setHeaderData(0, Qt::Horizontal, QStringLiteral("RecId"), DataSetFields::FieldNameRole);
    table->setHeaderData(0, Qt::Horizontal, int(DataSetFields::Integer), DataSetFields::FieldTypeRole);
    int c = 1;
    for (const ItemField& f : kItemFields) {
        const QString name = QLatin1String(f.name);
        // Labels hold Chinese text in UTF-8 and need fromUtf8, while the field names are plain
        // ASCII and can go through QLatin1String.
        const QString label = QString::fromUtf8(f.label);
        table->setHeaderData(c, Qt::Horizontal, label.isEmpty() ? name : label, Qt::DisplayRole);
        table->setHeaderData(c, Qt::Horizontal, name, Qt::UserRole);
        table->setHeaderData(c, Qt::Horizontal, name, DataSetFields::FieldNameRole);
        table->setHeaderData(c, Qt::Horizontal, f.type, DataSetFields::FieldTypeRole);
        ++c;
    }
    return table;
}

// Copies the record of one item, with the names its ids refer to, into the given model; a null
// model is ignored. The joins are left joins, so an item without a unit or producer is still
// found, with those names NULL. Prepare and execute are checked separately, and either failure
// raises with the query's own error.
void TDM_BaseData::LoadItemInfo(int itemId, QAbstractItemModel* itemInfo) const
{
    if (!itemInfo)
        return;
    QSqlQuery q(connection());
    if (!q.prepare(QLatin1String(kItemSql)))
        TDAOQuery::raiseSqlError(connection(), q.lastError());
    q.bindValue(QStringLiteral(":nId"), itemId);
    if (!q.exec())
        TDAOQuery::raiseSqlError(connection(), q.lastError());
    TDMSys::CopyQueryToDataSet(q, itemInfo);
    // RecId is no column of the query, so it is filled in afterwards, counting rows from 1.
    for (int r = 0; r < itemInfo->rowCount(); ++r)
        itemInfo->setData(itemInfo->index(r, 0), r + 1);
}

// Although const, it works through the shared m_itemInfo: the price is taken out before the rows
// are removed, and the table is left empty for the next call. Code that needs to keep an item
// record should pass its own model to LoadItemInfo.
Money TDM_BaseData::GetItemCostPrice(int itemId) const
{
    LoadItemInfo(itemId, m_itemInfo);
    const Money price = Money::fromVariant(itemValue(m_itemInfo, "decCostPrice"));
    m_itemInfo->removeRows(0, m_itemInfo->rowCount());
    return price;
}

// Takes the three figures from a single load, so they belong to the same state of the record. For
// an unknown item the amount becomes 0, because an invalid QVariant converts to 0.0.
void TDM_BaseData::GetItemStock(int itemId, double& amount, Money& value, Money& costPrice) const
{
    LoadItemInfo(itemId, m_itemInfo);
    amount = itemValue(m_itemInfo, "decTotalAmount").toDouble();
    value = Money::fromVariant(itemValue(m_itemInfo, "decTotalMoney"));
    costPrice = Money::fromVariant(itemValue(m_itemInfo, "decCostPrice"));
    m_itemInfo->removeRows(0, m_itemInfo->rowCount());
}

bool TDM_BaseData::IsItemNotForSale(int itemId) const
{
    TDAOQuery q(connection(), QStringLiteral("select intNotSell from ProductItem where intID = :id"));
    q.bind(QStringLiteral("id"), itemId);
    q.open();
    // Only a stored 1 blocks the sale. An unknown item, a NULL and any other number, such as 0 or
    // 2, give false; next() has to come first, since value() needs a current row.
    return q.next() && !q.value(0).isNull() && q.value(0).toInt() == 1;
}

// ---------------------------------------------------------------- pick lists

void TDM_BaseData::list(const QString& sql, const QString& param, const QVariant& value, QStringList& names,
                        QStringList& ids) const
{
    // Expects the name in column 0 and the id in column 1 of the statement. Both lists grow by one
    // entry per row, so equal positions belong together if they had equal lengths at the start.
    // They are not cleared, and existing entries stay in front.
    TDAOQuery q(connection(), sql);
    q.bind(param, value);
    q.open();
    while (q.next()) {
        names.append(q.value(0).toString());
        ids.append(q.value(1).toString());
    }
}

// A kind other than service or product returns at once and leaves both lists untouched.
void TDM_BaseData::ListItemCategories(int kind, QStringList& names, QStringList& ids) const
{
    QString root;
    if (kind == kService)
        root = QStringLiteral("服务项目分类");
    else if (kind == kProduct)
        root = QStringLiteral("产品项目分类");
    else
        return;
    // The root category is found by its name among the rows with parent 0, the lowest intID
    // winning if the name occurs twice. Only its direct children are listed. Without such a root
    // the subquery gives NULL, the comparison matches nothing and the lists gain no entries;
    // renaming the root in the table has the same effect.
    list(QStringLiteral("select vhrName, intID from BaseData where bitIsStoped = 0"
                        " and intParentID = (select intID from BaseData where intParentID = 0"
                        " and vhrName = :root order by intID limit 1)"
                        " order by intShowNO, vhrCode"),
         QStringLiteral("root"), root, names, ids);
}

void TDM_BaseData::ListItemsOfCategory(int categoryId, QStringList& names, QStringList& ids) const
{
    // There is no condition on intDataType, so the category alone decides whether services or
    // products appear. A NULL bitIsStop counts as not stopped.
    list(QStringLiteral("select vhrName, intID from ProductItem where (bitIsStop is null or bitIsStop=0)"
                        " and intProItemType = :cate order by vhrCode, vhrName"),
         QStringLiteral("cate"), categoryId, names, ids);
}

// ---------------------------------------------------------------- checks

bool TDM_BaseData::checkUnique(int dataType, const QString& column, int itemId, const QString& text,
                               const QString& emptyMessage, const QString& usedMessage,
                               QString& message) const
{
    // Cleared first, so a true result comes with an empty message and no text from an earlier
    // check remains.
    message.clear();
    if (text.trimmed().isEmpty()) {
        message = emptyMessage;
        return false;
    }
    try {
        // Only items of the same kind are compared, so a service and a product may share a code or
        // a name. Stopped items are not filtered out and still hold theirs. The column comes from
        // the four callers below as a fixed name.
        TDAOQuery q(connection(), QStringLiteral("select intID from ProductItem where intDataType = :kind"
                                                 " and %1 = :text order by intID")
                                      .arg(column));
        q.bind(QStringLiteral("kind"), dataType);
        q.bind(QStringLiteral("text"), text);
        q.open();
        while (q.next()) {
            // The item's own row is no conflict. With itemId 5, a code found only on row 5 passes,
            // while one found on rows 5 and 8 fails at 8. An id that no row has makes any hit a
            // conflict.
            if (q.value(0).toInt() != itemId) {
                message = usedMessage;
                return false;
            }
        }
    } catch (const std::exception& e) {
        // A database error counts as a failed check and its text becomes the message, so the
        // caller handles it like a duplicate and does not accept an unchecked value.
        message = ErrorText(e);
        return false;
    }
    return true;
}

bool TDM_BaseData::CheckServiceItemCode(int itemId, const QString& code, QString& message) const
{
    return checkUnique(kService, QStringLiteral("vhrCode"), itemId, code,
                       QStringLiteral("服务项目编号不能为空"),
                       QStringLiteral("服务项目编号已经存在,不能重复"), message);
}

bool TDM_BaseData::CheckServiceItemName(int itemId, const QString& name, QString& message) const
{
    return checkUnique(kService, QStringLiteral("vhrName"), itemId, name,
                       QStringLiteral("服务项目名称不能为空"),
                       QStringLiteral("服务项目名称已经存在,不能重复"), message);
}

bool TDM_BaseData::CheckProductCode(int itemId, const QString& code, QString& message) const
{
    return checkUnique(kProduct, QStringLiteral("vhrCode"), itemId, code, QStringLiteral("产品编号不能为空"),
                       QStringLiteral("产品编号已经存在,不能重复"), message);
}

bool TDM_BaseData::CheckProductName(int itemId, const QString& name, QString& message) const
{
    return checkUnique(kProduct, QStringLiteral("vhrName"), itemId, name, QStringLiteral("产品名称不能为空"),
                       QStringLiteral("产品项目名称已经存在,不能重复"), message);
}

// ---------------------------------------------------------------- next codes

QString TDM_BaseData::nextCode(int dataType, const QString& ruleName) const
{
    // The largest code by number ("10" after "9"), numeric codes only.
    if (!DMSys)
        RaiseError(QStringLiteral("系统数据模块未创建"));
    // The glob pattern matches text with any character that is not a digit, so "A12" is left out.
    // The cast makes the comparison numeric and drops leading zeros: "007" counts as 7. With no
    // numeric code at all, max gives NULL. Any kind other than product takes the service statement
    // below.
    if (dataType == kProduct)
        return DMSys->GenerateCode(
            "select max(cast(vhrCode as integer)) as maxcode from ProductItem"
            " where intDataType = 1 and (vhrCode <> '' and vhrCode not glob '*[^0-9]*')",
            ruleName);
    return DMSys->GenerateCode("select max(cast(vhrCode as integer)) as maxcode from ProductItem"
                               " where intDataType = 0 and (vhrCode <> '' and vhrCode not glob '*[^0-9]*')",
                               ruleName);
}

// Products and services are numbered independently: each has its own statement and its own rule
// name, which is passed on to GenerateCode.
QString TDM_BaseData::NextProductCode() const
{
    return nextCode(kProduct, QStringLiteral("产品项目编码"));
}

QString TDM_BaseData::NextServiceItemCode() const
{
    return nextCode(kService, QStringLiteral("服务项目编码"));
}
