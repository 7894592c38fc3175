/*
 * Brings item categories, items and their units from a server reply into BaseData and ProductItem,
 * and fills and filters the table that compares local items with the server's. A download runs
 * from the remote call through parsing and checks of the whole reply to the row writes. Categories
 * go first, because each item's category key is translated through the map they leave behind.
 * Before the items, the highest unit code is loaded, since writing an item may append units
 * numbered from it. Head-shop rows differ from the shop's own in matching, GUID and upload
 * queueing.
 */
#include "online/ItemDataSync.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/DataSetFields.h"
#include "core/Errors.h"
#include "core/dm_DAO.h"
#include "core/vx_StrTools.h"
#include "online/DataSyncTools.h"
#include "online/dm_RemoteSvr.h"
#include "online/dm_UploadRecords.h"

#include <QHash>

namespace {

using DataSync::TServerColumn;
using DS = DataSetFields::TypeCode;

// Both the download and the comparison read their category rows with this list, so a field that
// either asks for by name has to stay in it. The names are the reply's: intShowNo is stored in the
// local column intShowNO.
const QList<TServerColumn> kItemCategoryColumns{
    {"intID", DS::Integer},           {"vhrCode", DS::String, 50},     {"vhrName", DS::String, 50},
    {"vhrShortCode", DS::String, 10}, {"intShowNo", DS::Integer},      {"intParentID", DS::Integer},
    {"bitIsStoped", DS::Integer},     {"vhrGlobalCode", DS::String},   {"uGUID", DS::String},
    {"intID2", DS::Integer},          {"vhrGlobalCode_2", DS::String},
};

// Each unit comes twice, as a key (intUnit, intUnitUp) and as a name (vhrUnit, vhrUnitUp);
// writeItem goes by the names and finds the local keys itself. To store one more field of this
// list, add it to the columns and bindings of writeItem too.
const QList<TServerColumn> kItemColumns{
    {"vhrCode", DS::String, 50},     {"vhrShortCode", DS::String, 10}, {"vhrSpec", DS::String},
    {"vhrModel", DS::String},        {"intProItemType", DS::Integer},  {"intUnit", DS::Integer},
    {"decOutPrice", DS::Float},      {"decLowerLimit", DS::Float},     {"decUpperLimit", DS::Float},
    {"intProducerID", DS::Integer},  {"intProviderID", DS::Integer},   {"vhrProducingArea", DS::String, 50},
    {"intGainType", DS::Integer},    {"decGainValue", DS::Float},      {"vhrRemark", DS::String, 255},
    {"intDataType", DS::Integer},    {"bitIsStop", DS::Integer},       {"decCost", DS::Float},
    {"bitCostPercent", DS::Integer}, {"intGainType_A", DS::Integer},   {"decGainValue_A", DS::Float},
    {"decGainRate", DS::Float},      {"decTotalAmount", DS::Float},    {"decCostPrice", DS::Float},
    {"decTotalMoney", DS::Float},    {"intUnitUp", DS::Integer},       {"decUnitChangeRate", DS::Float},
    {"uGUID", DS::String},           {"vhrGlobalCode", DS::String},    {"vhrGlobalCode_2", DS::String},
    {"intID", DS::Integer},          {"vhrUnit", DS::String, 10},      {"vhrUnitUp", DS::String, 10},
    {"vhrName", DS::String, 50},     {"vhrBarCode", DS::String, 50},
};

const QString kCategoryWhat = QStringLiteral("项目分类");
const QString kItemWhat = QStringLiteral("项目");

} // namespace

// The link and the upload module are borrowed: the class keeps plain pointers and frees neither,
// so both must outlive it. Copying the QSqlDatabase shares the caller's connection rather than
// opening another.
TItemDataSync::TItemDataSync(const QSqlDatabase& db, Tdm_RemoteSvr* link, Tdm_UploadRecords* uploads)
    : m_db(db), m_link(link), m_uploads(uploads)
{}

void TItemDataSync::DownloadItems(const TDownloadOptions& options)
{
    // The null check stands inside the try, so a missing link is reported with the same prefix as
    // a failed call. A failure in ApplyDownload gets the prefix only when it is reached through
    // here.
    try {
        if (!m_link)
            RaiseError(QStringLiteral("服务端连接不可用"));
        QDomDocument reply;
        if (options.HeadShop) {
            QString args;
            Tvx_StrTools::SetEncodedParamValue(args, QStringLiteral("CommonOnly"),
                                               options.CommonOnly ? QStringLiteral("1")
                                                                  : QStringLiteral("0"));
            reply = m_link->RemoteCall(QStringLiteral("Shop_DownloadHeadShopItems"), args);
        } else {
            reply = m_link->RemoteCall(QStringLiteral("Shop_DownloadShopItems"), QString());
        }
        ApplyDownload(reply, options);
    } catch (const std::exception& e) {
        RaiseError(QStringLiteral("从服务端下载数据失败：") + ErrorText(e));
    }
}

// Every row is checked before the first one is written; then each row is
// written in a unit of its own, with its upload entry (a head shop's row is
// passed on to the server as the shop's own).
void TItemDataSync::ApplyDownload(const QDomDocument& reply, const TDownloadOptions& options)
{
    const bool own = !options.HeadShop;
    TServerRows categories(kItemCategoryColumns);
    categories.Read(reply, QStringLiteral("ItemCategorySet/RecordSet"));
    TServerRows items(kItemColumns);
    items.Read(reply, QStringLiteral("ItemSet/RecordSet"));
    // This must stay ahead of both loops. Each row is written in its own unit, so a bad item found
    // after the categories were written could no longer undo them.
    checkDownload(categories, items, own);

    QHash<int, int> localCategoryOf; // server key -> local key (written rows only)
    for (int r = 0; r < categories.Count(); ++r) {
        // The callback writes the row, queues it and answers its local key. Queueing inside it
        // keeps a head-shop row and its upload entry in one unit. Such a row passes 0 in place of
        // CorrItemCategory.
        const int localId = DataSync::WriteDownloadedRow(
            m_db, findLocalCategory(categories, r, own), options.InsertOnly,
            [&](int id) {
                const int written = writeCategory(categories, r, id, own);
                if (!own)
                    queueUpload(QStringLiteral("item_category"), written);
                return written;
            },
            m_uploads, own ? Tdm_UploadRecords::CorrItemCategory : 0, categories.Int(r, "intID"),
            categories.Text(r, "uGUID").trimmed());
        if (localId == 0)
            continue;
        categories.SetValue(r, "intID2", localId);
        localCategoryOf.insert(categories.Int(r, "intID"), localId);
    }

    LoadLastUnitCode();
    for (int r = 0; r < items.Count(); ++r) {
        const int serverCategory = items.Int(r, "intProItemType");
        // Turns the server's category key into the local one. If server category 12 was written as
        // local row 57, an item with intProItemType 12 gets 57. A key below 1, or one missing from
        // the map, gives a null of type int, so the item is stored without a category instead of
        // with a server key that means nothing locally.
        const QVariant category = serverCategory < 1 || !localCategoryOf.contains(serverCategory)
                                      ? QVariant(QMetaType(QMetaType::Int))
                                      : QVariant(localCategoryOf.value(serverCategory));
        DataSync::WriteDownloadedRow(
            m_db, findLocalItem(items, r, own, options.MatchByName), options.InsertOnly,
            [&](int id) {
                const int written = writeItem(items, r, id, category, options);
                if (!own)
                    queueUpload(QStringLiteral("productitem"), written);
                return written;
            },
            m_uploads, own ? Tdm_UploadRecords::CorrItem : 0, items.Int(r, "intID"),
            items.Text(r, "uGUID").trimmed());
    }
}

// A row just appended is queued with ActionUpdate as well. Without an upload module nothing is
// queued and the row stays written.
void TItemDataSync::queueUpload(const QString& table, int localId) const
{
    if (localId > 0 && m_uploads)
        m_uploads->EnqueueRecord(m_db, table, QString(), true, Tdm_UploadRecords::ActionUpdate, localId);
}

void TItemDataSync::checkDownload(const TServerRows& categories, const TServerRows& items, bool own)
{
    categories.CheckTextLengths(kCategoryWhat);
    categories.CheckPositiveKey(kCategoryWhat, "intID");
    // Parents 3 and 4 are the ones findLocalCategory searches under; a category stored under
    // another parent could not be found again by a later download.
    categories.CheckKeyIn(kCategoryWhat, "intParentID", {3, 4});
    items.CheckTextLengths(kItemWhat);
    items.CheckPositiveKey(kItemWhat, "intID");
    items.CheckKeyIn(kItemWhat, "intDataType", {0, 1});
    items.CheckNotNegative(kItemWhat, "decOutPrice", QStringLiteral("销售价格"));
    items.CheckNotNegative(kItemWhat, "decUnitChangeRate", QStringLiteral("单位换算率"));
    // The shop's own rows are matched by uGUID and written with it. A head-shop row is matched by
    // code or name and its write is given a new GUID, so the check is left out there.
    if (own) {
        categories.CheckGuids(kCategoryWhat);
        items.CheckGuids(kItemWhat);
    }
}

// The local category of a server row: by its GUID for the shop's own
// download, else by its global code, else by name and kind; 0 when none.
int TItemDataSync::findLocalCategory(const TServerRows& categories, int r, bool own)
{
    // BaseData also holds the units, under parent 6, so each query is limited to parents 3 and 4.
    // Among duplicates the lowest intID wins, which makes repeated downloads pick the same row.
    TDAOQuery find(m_db);
    if (own) {
        find.setSql(QStringLiteral("select intID from BaseData where intParentID in (3,4) and uGUID=:g"
                                   " order by intID limit 1"));
        find.bind(QStringLiteral("g"), categories.Text(r, "uGUID").trimmed());
    } else if (!categories.Text(r, "vhrGlobalCode").isEmpty()) {
        find.setSql(QStringLiteral("select intID from BaseData where intParentID in (3,4)"
                                   " and vhrGlobalCode=:g order by intID limit 1"));
        find.bind(QStringLiteral("g"), categories.Text(r, "vhrGlobalCode"));
    } else {
        find.setSql(QStringLiteral("select intID from BaseData where intParentID in (3,4)"
                                   " and vhrName=:n and intParentID=:p order by intID limit 1"));
        find.bind(QStringLiteral("n"), categories.Text(r, "vhrName"));
        find.bind(QStringLiteral("p"), categories.Int(r, "intParentID"));
    }
    return DataSync::FirstKey(find);
}

// Updates the local category or appends it; answers its local key.
int TItemDataSync::writeCategory(const TServerRows& categories, int r, int localId, bool own)
{
    TDAOQuery write(m_db);
    // The names listed here are also the placeholders bound below, so a new column needs both an
    // entry and a binding. The last argument is the GUID: the reply's own, or a fresh one for a
    // head-shop row.
    DataSync::PrepareRowWrite(write, QStringLiteral("BaseData"),
                              {"vhrCode", "vhrName", "vhrShortCode", "intShowNO", "intParentID", "intType",
                               "bitIsStoped", "vhrGlobalCode"},
                              localId,
                              own ? categories.Text(r, "uGUID").trimmed() : Tdm_UploadRecords::NewGuidText());
    write.bind(QStringLiteral("intType"), 2);
    write.bind(QStringLiteral("vhrCode"), categories.Text(r, "vhrCode"));
    write.bind(QStringLiteral("vhrName"), categories.Text(r, "vhrName"));
    write.bind(QStringLiteral("vhrShortCode"), categories.Text(r, "vhrShortCode"));
    write.bind(QStringLiteral("intShowNO"), categories.Int(r, "intShowNo"));
    write.bind(QStringLiteral("intParentID"), categories.Int(r, "intParentID"));
    write.bind(QStringLiteral("bitIsStoped"), categories.Int(r, "bitIsStoped") != 0 ? 1 : 0);
    write.bind(QStringLiteral("vhrGlobalCode"), DataSync::TextOrNull(categories.Text(r, "vhrGlobalCode_2")));
    return DataSync::ExecuteRowWrite(write, localId);
}

// The local item of a server row: by its GUID for the shop's own download,
// else by its global code, else by name where asked; 0 when none.
int TItemDataSync::findLocalItem(const TServerRows& items, int r, bool own, bool matchByName)
{
    const QString serverCode = items.Text(r, "vhrGlobalCode");
    TDAOQuery find(m_db);
    // The branches exclude each other: a head-shop row whose global code matches nothing is not
    // tried by name, even with matchByName set. It then counts as not found.
    if (own) {
        find.setSql(QStringLiteral("select intID from ProductItem where uGUID=:g order by intID limit 1"));
        find.bind(QStringLiteral("g"), items.Text(r, "uGUID").trimmed());
    } else if (!serverCode.isEmpty()) {
        find.setSql(
            QStringLiteral("select intID from ProductItem where vhrGlobalCode=:g order by intID limit 1"));
        find.bind(QStringLiteral("g"), serverCode);
    } else if (matchByName) {
        find.setSql(QStringLiteral("select intID from ProductItem where vhrName=:n order by intID limit 1"));
        find.bind(QStringLiteral("n"), items.Text(r, "vhrName"));
    } else {
        return 0;
    }
    return DataSync::FirstKey(find);
}

// Updates the local item or appends it, its units appended where missing;
// a found item of the head shop keeps its price and bar code unless the
// options overwrite them. Answers its local key.
int TItemDataSync::writeItem(const TServerRows& items, int r, int localId, const QVariant& category,
                             const TDownloadOptions& options)
{
    const bool own = !options.HeadShop;
    const bool found = localId > 0;
    // Decides whether the column enters the statement at all. For a found head-shop item with
    // OverwritePrice false, decOutPrice is left out and so keeps its local value; a new item has
    // no value to keep.
    const bool writePrice = own || !found || options.OverwritePrice;
    const bool writeBarCode = own || !found || options.OverwriteBarCode;
    const int unitId = GetUnitID(items.Text(r, "vhrUnit"));
    const int unitUpId = GetUnitID(items.Text(r, "vhrUnitUp"));
    // The list is split at comma plus space, so every entry, also at the seams between the
    // literals, needs exactly that separator; the two optional columns bring it along in front.
    QString columns = QStringLiteral("vhrCode, vhrName, vhrShortCode, vhrSpec, vhrModel, intProItemType,"
                                     " intUnit, intUnitUp, vhrRemark, intDataType, bitIsStop,"
                                     " decUnitChangeRate, vhrGlobalCode");
    if (writePrice)
        columns += QStringLiteral(", decOutPrice");
    if (writeBarCode)
        columns += QStringLiteral(", vhrBarCode");
    TDAOQuery write(m_db);
    DataSync::PrepareRowWrite(write, QStringLiteral("ProductItem"), columns.split(QStringLiteral(", ")),
                              localId,
                              own ? items.Text(r, "uGUID").trimmed() : Tdm_UploadRecords::NewGuidText());
    // A typed null for a missing unit: GetUnitID answers 0 for an empty name, and the column
    // should then hold null rather than a key 0.
    const QVariant noKey(QMetaType(QMetaType::Int));
    write.bind(QStringLiteral("vhrCode"), items.Text(r, "vhrCode"));
    write.bind(QStringLiteral("vhrName"), items.Text(r, "vhrName"));
    write.bind(QStringLiteral("vhrShortCode"), items.Text(r, "vhrShortCode"));
    write.bind(QStringLiteral("vhrSpec"), items.Text(r, "vhrSpec"));
    write.bind(QStringLiteral("vhrModel"), items.Text(r, "vhrModel"));
    write.bind(QStringLiteral("intProItemType"), category);
    write.bind(QStringLiteral("intUnit"), unitId > 0 ? QVariant(unitId) : noKey);
    write.bind(QStringLiteral("intUnitUp"), unitUpId > 0 ? QVariant(unitUpId) : noKey);
    write.bind(QStringLiteral("vhrRemark"), items.Text(r, "vhrRemark"));
    write.bind(QStringLiteral("intDataType"), items.Int(r, "intDataType"));
    write.bind(QStringLiteral("bitIsStop"), items.Int(r, "bitIsStop") != 0 ? 1 : 0);
    write.bind(QStringLiteral("decUnitChangeRate"), items.Value(r, "decUnitChangeRate"));
    write.bind(QStringLiteral("vhrGlobalCode"), DataSync::TextOrNull(items.Text(r, "vhrGlobalCode_2")));
    if (writePrice)
        write.bind(QStringLiteral("decOutPrice"), items.Value(r, "decOutPrice").toDouble());
    if (writeBarCode)
        write.bind(QStringLiteral("vhrBarCode"), items.Text(r, "vhrBarCode"));
    return DataSync::ExecuteRowWrite(write, localId);
}

void TItemDataSync::LoadLastUnitCode()
{
    // Takes the highest code in text order, which agrees with number order while the codes have
    // equal length, as with 00609 and 00610. Without units the code becomes empty.
    TDAOQuery q(m_db, QStringLiteral("select vhrCode from BaseData where intParentID=6 order by vhrCode desc"
                                     " limit 1"));
    q.open();
    m_lastUnitCode = q.next() ? q.value(0).toString() : QString();
}

// Relies on m_lastUnitCode and does not load it. A caller outside ApplyDownload must call
// LoadLastUnitCode first, or the first new unit would be given 00601 although units exist.
int TItemDataSync::GetUnitID(const QString& name)
{
    if (name.isEmpty())
        return 0;
    TDAOQuery find(m_db, QStringLiteral("select intID from BaseData where intParentID=6 and vhrName=:n"
                                        " order by intID limit 1"));
    find.bind(QStringLiteral("n"), name);
    const int id = DataSync::FirstKey(find);
    if (id > 0)
        return id;
    // The width handed over is the current code's own length. An empty answer is taken to mean
    // that no code is left, and is raised before anything is inserted.
    const QString code = m_lastUnitCode.isEmpty()
                             ? QStringLiteral("00601")
                             : TDMSys::IncrementCode(m_lastUnitCode, int(m_lastUnitCode.size()));
    if (code.isEmpty())
        RaiseError(QStringLiteral("单位编号已用完，无法新增单位“%1”").arg(name));
    TDAOQuery add(m_db,
                  QStringLiteral("insert into BaseData (vhrName, intParentID, vhrCode) values (:n, 6, :c)"));
    add.bind(QStringLiteral("n"), name);
    add.bind(QStringLiteral("c"), code);
    add.execute();
    // Moved on only after the insert, so the next new name in the same download gets the following
    // code without another query.
    m_lastUnitCode = code;
    return int(add.lastInsertId());
}

void TItemDataSync::DeleteNonRefItems()
{
    try {
        if (!m_link)
            RaiseError(QStringLiteral("服务端连接不可用"));
        // The server goes first: if the call raises, the local correspondences stay as they were.
        m_link->RemoteCall(QStringLiteral("Shop_DeleteAllNonRefItems"), QString());
        // Only the items' and their categories' correspondences go: the
        // employees and jobs on the server are not touched by this call.
        TDAOQuery clear(m_db,
                        QStringLiteral("delete from Sys_GlobalKeyCorrRecords where intTableID in (:a, :b)"));
        clear.bind(QStringLiteral("a"), int(Tdm_UploadRecords::CorrItem));
        clear.bind(QStringLiteral("b"), int(Tdm_UploadRecords::CorrItemCategory));
        clear.execute();
    } catch (const std::exception& e) {
        RaiseError(QStringLiteral("服务端执行调用失败：") + ErrorText(e));
    }
}

void TItemDataSync::UploadAll(bool enqueue, bool activeOnly)
{
    if (!m_uploads)
        RaiseError(QStringLiteral("上传模块不可用"));
    m_uploads->RebuildItemCorrespondence(enqueue, activeOnly);
}

void TItemDataSync::FillComparison(const QString& replyText)
{
    TServerRows items(kItemColumns);
    // The comparison reply names its category set ItemCateSet, where the download reply has
    // ItemCategorySet. The resulting map gives server rows their category names.
    const QHash<int, QString> categoryName = DataSync::ReadComparisonReply(
        replyText, kItemCategoryColumns, QStringLiteral("ItemCateSet/RecordSet"), items,
        QStringLiteral("ItemSet/RecordSet"));
    // The first statement copies the local items; its left joins keep those without a
    // correspondence or a category, with 0 as intGlobalID2 where no server key is recorded. The
    // second adds a reply row with intLocalID 0. The callback leaves :k and :g to
    // RefillComparison.
    DataSync::RefillComparison(
        m_db, QStringLiteral("CltSvrCompare_Item"),
        QStringLiteral(
            "insert into CltSvrCompare_Item (intLocalID, intGlobalID, intGlobalID2, vhrCode, vhrName,"
            " intItemCate, vhrCateName, bitIsStop, intDataType, intHasCorr, uGUID, vhrGlobalCode)"
            " select a.intID, 0, coalesce(b.intGlobalKey, 0), a.vhrCode, a.vhrName, c.intID, c.vhrName,"
            " a.bitIsStop, a.intDataType, 0, a.uGUID, a.vhrGlobalCode"
            " from ProductItem a left join (select intLocalKey, intGlobalKey from Sys_GlobalKeyCorrRecords"
            " where intTableID=:t) b on a.intID=b.intLocalKey left join BaseData c on "
            "a.intProItemType=c.intID"
            " order by a.intID"),
        Tdm_UploadRecords::CorrItem, items,
        QStringLiteral("insert into CltSvrCompare_Item (intLocalID, intGlobalID, intGlobalID2, vhrCode,"
                       " vhrName, vhrCateName, bitIsStop, intDataType, intHasCorr, uGUID, vhrGlobalCode)"
                       " values (0, :k, 0, :code, :name, :cate, :stop, :kind, 0, :g, :gc)"),
        [&](TDAOQuery& append, int r) {
            append.bind(QStringLiteral("code"), items.Text(r, "vhrCode"));
            append.bind(QStringLiteral("name"), items.Text(r, "vhrName"));
            append.bind(QStringLiteral("cate"), categoryName.value(items.Int(r, "intProItemType")));
            append.bind(QStringLiteral("stop"), items.Int(r, "bitIsStop") != 0 ? 1 : 0);
            append.bind(QStringLiteral("kind"), items.Int(r, "intDataType"));
            append.bind(QStringLiteral("gc"), DataSync::TextOrNull(items.Text(r, "vhrGlobalCode")));
        });
}

void TItemDataSync::OpenComparison(QSqlQueryModel* model, const TCompareFilter& filter)
{
    QString where;
    if (filter.Common == 1)
        Tvx_StrTools::AppendAndCondition(where, QStringLiteral("vhrGlobalCode IS NOT NULL"));
    else if (filter.Common == 2)
        Tvx_StrTools::AppendAndCondition(where, QStringLiteral("vhrGlobalCode IS NULL"));
    Tvx_StrTools::AppendAndCondition(where, DataSync::ExistenceCondition(filter.Existence));
    // A chosen category replaces the test for the kind rather than adding to it. Category 0 with
    // Products set gives intDataType = 1; Category 12 gives intItemCate = 12, whatever Products
    // says. The binds below repeat this choice, so the value fits the placeholder used.
    if (filter.Category == 0)
        Tvx_StrTools::AppendAndCondition(where, QStringLiteral("intDataType = :kind"));
    else
        Tvx_StrTools::AppendAndCondition(where, QStringLiteral("intItemCate = :cate"));
    const QVariantHash binds = filter.Category == 0
                                   ? QVariantHash{{QStringLiteral("kind"), filter.Products ? 1 : 0}}
                                   : QVariantHash{{QStringLiteral("cate"), filter.Category}};
    DataSync::OpenComparisonRows(model, m_db, QStringLiteral("CltSvrCompare_Item"),
                                 QStringLiteral("vhrCode, vhrName, vhrCateName, vhrGlobalCode"), where,
                                 binds);
}

QString TItemDataSync::ServerOnlyKeys()
{
    return DataSync::ServerOnlyKeys(m_db, QStringLiteral("CltSvrCompare_Item"));
}

// Only builds the text, with the keys encoded under ItemIDSet; the call itself is left to the
// caller.
QString TItemDataSync::DeleteServerOnlyArgs(const QString& keys)
{
    QString args;
    Tvx_StrTools::SetEncodedParamValue(args, QStringLiteral("ItemIDSet"), keys);
    return args;
}
