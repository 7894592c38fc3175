/*
 * Fetches the shop's open warehouse allots and confirms them singly, keeping the local booking and
 * the server's confirmation in step. OpenProducts has to run before Load, since Load copies the
 * product names into the lines; Records, LinesOf and Confirm then work on what Load kept. Confirm
 * checks the lines, books them through the posting action, calls the server and passes an error
 * after the booking to the rollback action. The AllotTables helpers turn record sets of a reply
 * into tables that are read by field name.
 */
#include "AllotConfirm.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/DataSetFields.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/vx_StrTools.h"
#include "online/RecordTable.h"
#include "online/dm_RemoteSvr.h"
#include "online/vx_XMLTools.h"

#include <QDomDocument>
#include <memory>

namespace AllotTables {

// Stores each name under two roles, one for the visible title and one that marks the field name.
// The caller owns the table.
TRecordTable* Create(const QList<TField>& fields)
{
    auto* table = new TRecordTable(int(fields.size()));
    for (int c = 0; c < fields.size(); ++c) {
        const QString name = QString::fromLatin1(fields.at(c).Name);
        table->setHeaderData(c, Qt::Horizontal, name, Qt::DisplayRole);
        table->setHeaderData(c, Qt::Horizontal, name, DataSetFields::FieldNameRole);
        table->setHeaderData(c, Qt::Horizontal, fields.at(c).Type, DataSetFields::FieldTypeRole);
    }
    return table;
}

QVariant Value(const QAbstractItemModel* table, int row, const char* field)
{
    const int column = DataSetFields::fieldIndex(table, QString::fromLatin1(field));
    if (column < 0)
        return QVariant();
    return table->index(row, column).data();
}

TRecordTable* Read(const QDomElement& root, const QString& path, const QList<TField>& fields)
{
    // The smart pointer frees the table if reading the rows raises; release then hands it to the
    // caller, who has to delete it.
    std::unique_ptr<TRecordTable> table(Create(fields));
    const QDomElement recordSet = Tvx_XMLTools::GetNodeByPath(root, path);
    if (!recordSet.isNull())
        Tvx_XMLTools::ReadRecordSet(recordSet, table.get());
    return table.release();
}

} // namespace AllotTables

namespace {

using AllotTables::TField;

const QList<TField>& allotRecordFields()
{
    static const QList<TField> fields{
        {"intID", DataSetFields::Integer},           {"vhrBillCode", DataSetFields::WideString},
        {"vhrAnnexCode", DataSetFields::WideString}, {"dtmBillDate", DataSetFields::DateTime},
        {"intProductCount", DataSetFields::Integer}, {"decTotalMoney", DataSetFields::Float}};
    return fields;
}

const QList<TField>& allotLineFields()
{
    static const QList<TField> fields{
        {"intID", DataSetFields::Integer},          {"intItemID", DataSetFields::Integer},
        {"decAmount", DataSetFields::Float},        {"vhrUnit", DataSetFields::WideString},
        {"decMoney", DataSetFields::Float},         {"intWHOptID", DataSetFields::Integer},
        {"decUnitChangeRate", DataSetFields::Float}};
    return fields;
}

// Keeps a date-time as it is and otherwise parses the text in this one pattern. Text in another
// form gives an invalid QDateTime.
QDateTime allotDateValue(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    return QDateTime::fromString(value.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

// Money 120 with Amount 8 gives 15. An Amount of 0 gives an invalid value instead of a division by
// zero.
QVariant TAllotConfirm::TLine::Price() const
{
    if (Amount == 0)
        return QVariant();
    return Money / Amount;
}

TAllotConfirm::TAllotConfirm(Tdm_RemoteSvr* link, const QSqlDatabase& db, TPostAction post,
                             TRollbackAction rollback)
    : m_link(link), m_db(db), m_post(std::move(post)), m_rollback(std::move(rollback))
{}

void TAllotConfirm::OpenProducts()
{
    QSqlDatabase db = m_db;
    if (!db.isValid())
        db = dm_Common ? dm_Common->Connection() : DMSys->Connection();
    // The left join keeps products whose category has no BaseData row; their category name is then
    // empty.
    TDAOQuery q(db, QStringLiteral("select a.intID, a.vhrName as vhrProductName,"
                                   " b.vhrName as vhrProductCateName"
                                   " from ProductItem a left join BaseData b on a.intProItemType=b.intID"
                                   " where a.intDataType=1"));
    q.open();
    m_products.clear();
    while (q.next())
        m_products.insert(q.value(0).toInt(), {q.value(1).toString(), q.value(2).toString()});
}

void TAllotConfirm::Load()
{
    // Emptied before the call, so that a raise further down leaves no rows of an earlier load
    // behind.
    m_records.clear();
    m_lines.clear();
    if (!m_link)
        throw TRemoteSvrException(QStringLiteral("当前主服务器无法访问，请稍后再试"));
    const QDomDocument reply =
        m_link->RemoteCall(QStringLiteral("Store_GetShopAllotProductOperateSet"), QString());
    QString cause;
    if (!Tvx_XMLTools::CheckResult(reply, cause))
        RaiseError(QStringLiteral("从服务端取得产品调拨数据失败：") + cause);
    const QDomElement root = reply.documentElement();
    const std::unique_ptr<TRecordTable> records(
        AllotTables::Read(root, QStringLiteral("AllotOperateSet/RecordSet"), allotRecordFields()));
    const std::unique_ptr<TRecordTable> lines(
        AllotTables::Read(root, QStringLiteral("AllotProductSet/RecordSet"), allotLineFields()));

    // Rows and lines are collected in local lists and taken over together at the end, so records
    // never appear without their lines when reading fails halfway.
    QList<TRecord> readRecords;
    for (int r = 0; r < records->rowCount(); ++r) {
        TRecord record;
        record.Id = AllotTables::Value(records.get(), r, "intID").toInt();
        record.BillCode = AllotTables::Value(records.get(), r, "vhrBillCode").toString();
        record.AnnexCode = AllotTables::Value(records.get(), r, "vhrAnnexCode").toString();
        record.BillDate = allotDateValue(AllotTables::Value(records.get(), r, "dtmBillDate"));
        record.ProductCount = AllotTables::Value(records.get(), r, "intProductCount").toInt();
        record.TotalMoney = AllotTables::Value(records.get(), r, "decTotalMoney").toDouble();
        readRecords.append(record);
    }
    QList<TLine> readLines;
    for (int r = 0; r < lines->rowCount(); ++r) {
        TLine line;
        line.Id = AllotTables::Value(lines.get(), r, "intID").toInt();
        line.ServerItemId = AllotTables::Value(lines.get(), r, "intItemID").toInt();
        // The server's key becomes the local product's id (0 when none).
        line.ItemId = dm_DAO ? dm_DAO->GetLocalKey(46, line.ServerItemId) : 0;
        // A line without a known local product is kept with empty names, so it can still be shown.
        // CheckLines refuses it when its ItemId is below 1.
        const auto names = m_products.constFind(line.ItemId);
        if (line.ItemId > 0 && names != m_products.cend()) {
            line.ProductName = names->Name;
            line.ProductCateName = names->CateName;
        }
        line.Amount = AllotTables::Value(lines.get(), r, "decAmount").toDouble();
        line.Unit = AllotTables::Value(lines.get(), r, "vhrUnit").toString();
        line.Money = AllotTables::Value(lines.get(), r, "decMoney").toDouble();
        line.WHOptId = AllotTables::Value(lines.get(), r, "intWHOptID").toInt();
        line.UnitChangeRate = AllotTables::Value(lines.get(), r, "decUnitChangeRate").toDouble();
        readLines.append(line);
    }
    m_records = readRecords;
    m_lines = readLines;
}

// Returns copies in the order loaded. Confirmed records stay in m_records and are just left out
// here.
QList<TAllotConfirm::TRecord> TAllotConfirm::Records() const
{
    QList<TRecord> open;
    for (const TRecord& record : m_records) {
        if (!record.Complete)
            open.append(record);
    }
    return open;
}

QList<TAllotConfirm::TLine> TAllotConfirm::LinesOf(int recordId) const
{
    QList<TLine> lines;
    // WHOptId ties a line to its record's Id, the same number that Confirm sends to the server.
    for (const TLine& line : m_lines) {
        if (line.WHOptId == recordId)
            lines.append(line);
    }
    return lines;
}

bool TAllotConfirm::CanConfirm() const
{
    return !Records().isEmpty();
}

// Stops at the first line that cannot be booked and counts lines from 1 in the message, so index 0
// is reported as 第1行.
QString TAllotConfirm::CheckLines(const QList<TLine>& lines)
{
    for (int i = 0; i < lines.size(); ++i) {
        const TLine& line = lines.at(i);
        if (line.ItemId < 1)
            return QStringLiteral("调拨记录第%1行的产品（服务端产品编号%2）在本店没有对应的产品，不能上帐")
                .arg(i + 1)
                .arg(line.ServerItemId);
        // The negated comparison refuses a NaN amount as well as 0 and negative ones.
        if (!(line.Amount > 0))
            return QStringLiteral("调拨记录第%1行的产品[%2]数量必须大于0，不能上帐")
                .arg(i + 1)
                .arg(line.ProductName);
    }
    return QString();
}

// Copies the local ItemId as it is, so the lines should have passed CheckLines first, as they do
// in Confirm.
QList<TDM_Material::TAllotRow> TAllotConfirm::PostingRows(const QList<TLine>& lines)
{
    QList<TDM_Material::TAllotRow> rows;
    for (const TLine& line : lines) {
        TDM_Material::TAllotRow row;
        row.ItemId = line.ItemId;
        row.Amount = line.Amount;
        row.TotalMoney = Money::fromDouble(line.Money);
        row.ProductName = line.ProductName;
        row.ProductCateName = line.ProductCateName;
        row.Unit = line.Unit;
        row.UnitChangeRate = line.UnitChangeRate;
        rows.append(row);
    }
    return rows;
}

// The pointer leads into m_records and is valid until Load replaces that list. A completed record
// is not found, which keeps Confirm from booking it twice.
TAllotConfirm::TRecord* TAllotConfirm::findRecord(int recordId)
{
    for (TRecord& record : m_records) {
        if (record.Id == recordId && !record.Complete)
            return &record;
    }
    return nullptr;
}

TAllotConfirm::TConfirmResult TAllotConfirm::Confirm(int recordId)
{
    TRecord* record = findRecord(recordId);
    if (!record || !m_post)
        return NotPosted;
    // The lines are checked before the posting action runs, so a refusal leaves nothing booked.
    const QList<TLine> lines = LinesOf(recordId);
    const QString refusal = CheckLines(lines);
    if (!refusal.isEmpty())
        RaiseError(refusal);
    const QString billCode = record->BillCode;
    if (!m_post(billCode, record->AnnexCode, PostingRows(lines)))
        return NotPosted;
    try {
        // Tested inside the try because the goods are already booked at this point: a missing link
        // has to reach the rollback just like a refusal by the server.
        if (!m_link)
            throw TRemoteSvrException(QStringLiteral("当前主服务器无法访问，请稍后再试"));
        QString args;
        Tvx_StrTools::SetEncodedParamValue(args, QStringLiteral("WHOptID"), QString::number(recordId));
        const QDomDocument reply = m_link->RemoteCall(QStringLiteral("Store_ProductAllotShopConfirm"), args);
        QString cause;
        if (!Tvx_XMLTools::CheckResult(reply, cause))
            RaiseError(QStringLiteral("服务端执行请求出错：") + cause);
        Messenger().showMessage(QStringLiteral("当前连锁仓库调拨确认操作完成"));
        // Set after the server has accepted; from then on Records and findRecord pass over the
        // record.
        record->Complete = true;
    } catch (const std::exception& e) {
        // Without a rollback action, or when it reports failure, the booking may still stand, so
        // the error goes on to the caller instead of being reported as RolledBack.
        if (m_rollback && m_rollback(billCode, ErrorText(e)))
            return RolledBack;
        throw;
    }
    return Confirmed;
}
