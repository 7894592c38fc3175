/*
 * Queues local records for the server, turns each into an XML document for the m_sender hook, and
 * keeps the correspondence between local and server keys. A registry of selects drives both
 * queueing and sending: a queue row holds just a table name, a key and an action, and the record
 * itself is read when its document is built. Items and employees first get a GUID, and their group
 * is sent ahead of them, because correspondence rows are tied to local records by GUID. Worker
 * threads use connections of their own, while m_queueLock orders the queue writes that are not
 * part of a caller's transaction.
 */
#include "online/dm_UploadRecords.h"

#include "core/DAOQuery.h"
#include "core/DBHelper.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"
#include "online/RecordTable.h"
#include "online/vx_XMLTools.h"

#include "core/DataSetFields.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QThread>
#include <QUuid>
#include <QXmlStreamWriter>
#include <exception>

Tdm_UploadRecords* dm_UploadRecords = nullptr;

namespace {

// One upload select: the registry name (the key of the queue), the table's
// own name, the correspondence table id (0 none) and the select of the
// record with :intID the local key. Columns whose names begin with "_" carry
// GUIDs: "_intID" that of the row itself, "_" plus a key column that of the
// row the key points to.
struct TUploadTable
{
    // Must be in lower case: findUploadTable lowers its key and then compares exactly, so an entry
    // with a capital letter would not be found.
    const char* name;
    const char* realName;
    // Above 0, an immediate upload that brings back a server key also stores a correspondence row
    // under this id.
    int corrTableId;
    const char* sql;
};

// Three entries read sale_billpaydetails and differ in the parent they join, so the queue name
// decides which kind of bill a payment row is sent with. Child rows such as sale_billentry answer
// the GUID of their bill as _intID too.
const TUploadTable kUploadTables[] = {
    {"sale_bill", "sale_bill", 0,
     "select a.*,a.uGUID as _intID,b.uGUID as _intParentBillID from sale_bill a left join sale_bill b"
     " on a.intParentBillID=b.intID where a.intID=:intID"},
    {"sale_billentry", "sale_entry", 0,
     "select a.*,b.uGUID as _intID,b.uGUID as _intBillID from sale_billentry a left outer join sale_bill b"
     " on a.intBillID=b.intID where a.intID=:intID"},
    {"sale_entryemployee", "sale_entryemployee", 0,
     "select a.*,c.uGUID as _intID,c.uGUID as _intSaleBillID,c.uGUID as _intSaleEntryID from"
     " (sale_entryemployee a left outer join sale_billentry b on a.intSaleEntryID=b.intID)"
     " left outer join sale_bill c on b.intBillID=c.intID where a.intID=:intID"},
    {"sale_billpaydetails", "sale_billpaydetails", 0,
     "select a.*,b.uGUID as _intID,b.uGUID as _intBillID from sale_billpaydetails a left outer join"
     " sale_bill b on a.intBillID=b.intID where a.intID=:intID"},
    {"savemoneybill", "savemoneybill", 0, "select *,uGUID as _intID from SaveMoneyBill where intID=:intID"},
    {"savemoneybill_paydetails", "sale_billpaydetails", 0,
     "select a.*,b.uGUID as _intID,b.uGUID as _intBillID from sale_billpaydetails a left outer join"
     " SaveMoneyBill b on a.intBillID=b.intID where a.intID=:intID"},
    {"member_creditaccountbackmoneyrecords", "Member_CreditAccountBackMoneyRecords", 0,
     "select *,uGUID as _intID from Member_CreditAccountBackMoneyRecords where intID=:intID"},
    {"membercreditbackmoney_paydetails", "sale_billpaydetails", 0,
     "select a.*,b.uGUID as _intID,b.uGUID as _intBillID from sale_billpaydetails a left outer join"
     " Member_CreditAccountBackMoneyRecords b on a.intBillID=b.intID where a.intID=:intID"},
    {"productitem", "productitem", Tdm_UploadRecords::CorrItem,
     "select b.intID as intProItemType,a.*,a.uGUID as _intID,b.uGUID as _intProItemType,c.vhrName as"
     " vhrUnit,d.vhrName as vhrUnitUp from ((ProductItem a left join BaseData b on"
     " a.intProItemType=b.intID) left join BaseData c on a.intUnit=c.intID) left join BaseData d on"
     " a.intUnitUp=d.intID where a.intID=:intID"},
    {"expense_bill", "expense_bill", 0,
     "select *,a.uGUID as _intID from Expense_Bill a where a.intID=:intID"},
    {"expense_billentry", "expense_billentry", 0,
     "select a.*,b.uGUID as _intID,b.uGUID as _intBillID from Expense_BillEntry a left outer join"
     " Expense_Bill b on a.intBillID=b.intID where a.intID=:intID"},
    {"item_category", "BaseData", Tdm_UploadRecords::CorrItemCategory,
     "select *,uGUID as _intID from BaseData where intID=:intID"},
    {"card_withdrawalrecords", "Card_WithdrawalRecords", 0,
     "select *,uGUID as _intID from Card_WithdrawalRecords where intID=:intID"},
    {"sale_payitemtimedetails", "Sale_PayItemTimeDetails", 0,
     "select a.*,c.uGUID as _intID,c.uGUID as _intPayDetailID,c.uGUID as _intSaleEntryID from"
     " ((Sale_PayItemTimeDetails a left join Sale_BillPayDetails b on a.intPayDetailID=b.intID)"
     " left join sale_bill c on b.intBillID=c.intID) left join Sale_BillEntry d on"
     " a.intSaleEntryID=d.intID where a.intID=:intID"},
    {"product_shopstock", "ProductItem", Tdm_UploadRecords::CorrItem,
     "select b.intGlobalKey as intID,b.intGlobalKey as intProductID,b.intGlobalKey as intProductID2,"
     "a.decTotalAmount as decAmount,a.decTotalMoney as decCostTotal,'0' as _intID,'0' as _intProductID2"
     " from ProductItem a left join (select intLocalKey,intGlobalKey from Sys_GlobalKeyCorrRecords where"
     " intTableID=46) b on a.intID=b.intLocalKey where a.intID=:intID"},
    {"business_day", "Business_Day", 0, "select * from Business_Day where intID=:intID"},
    {"employee", "Employee", Tdm_UploadRecords::CorrEmployee,
     "select a.*,a.uGUID as _intID,b.uGUID as _intJobID from Employee a left join BaseData b on"
     " a.intJobID=b.intID where a.intID=:intID"},
    {"empl_category", "BaseData", Tdm_UploadRecords::CorrJob,
     "select *,uGUID as _intID from BaseData where intID=:intID"},
    {"material_inout_category_day", "Material_InOut_Category_Day", 0,
     "select * from Material_InOut_Category_Day where intID=:intID"},
    {"empl_dayitemturnover", "Empl_DayItemTurnover", 0,
     "select intEmployeeID_S as intEmployeeID,intItemID_S as intItemID,* from Empl_DayItemTurnover"
     " where intID=:intID"},
};

// The second registry, of the same shape: the shop data transfer's rows of
// the member database. The queue never reads it.
const TUploadTable kShopTransferTables[] = {
    {"member_info", "net_member.member_Info", 0,
     "select a.intID as _intID,a.* from net_member.member_Info a where a.intID=:intID"},
};

// Ignores case and surrounding blanks, so "Product_ShopStock" finds product_shopstock. An unknown
// name answers null, which each caller has to handle.
const TUploadTable* findUploadTable(const QString& name)
{
    const QString key = name.trimmed().toLower();
    for (const TUploadTable& t : kUploadTables)
        if (key == QLatin1String(t.name))
            return &t;
    return nullptr;
}

// The array size is deduced from the argument, so a new entry in either registry needs no change
// here.
template <std::size_t N> QList<Tdm_UploadRecords::TRegistryRow> registryRows(const TUploadTable (&tables)[N])
{
    QList<Tdm_UploadRecords::TRegistryRow> rows;
    for (const TUploadTable& t : tables)
        rows.append({QLatin1String(t.name), QLatin1String(t.realName), t.corrTableId, QLatin1String(t.sql)});
    return rows;
}

// The record of an upload select as a query model, fetched whole.
void openUploadSelect(QSqlQueryModel& model, const QSqlDatabase& db, const TUploadTable& table, int keyId)
{
    // Both a failed prepare and a failed execution raise, so a caller that gets past this call can
    // read an empty model as "no such record".
    QSqlQuery q(db);
    if (!q.prepare(QString::fromLatin1(table.sql)))
        TDAOQuery::raiseSqlError(db, q.lastError());
    q.bindValue(QStringLiteral(":intID"), keyId);
    if (!q.exec())
        TDAOQuery::raiseSqlError(db, q.lastError());
    model.setQuery(std::move(q));
    // The model fetches rows in batches where the driver cannot tell the size of a result, and
    // rowCount then counts just the rows fetched so far.
    while (model.canFetchMore())
        model.fetchMore();
}

// How the preparation of an item or an employee reads its record and its
// group (item category or job).
struct TPrepareKind
{
    // The correspondence table id of the group, not of the record. It decides whether the group
    // already has a server key.
    int groupTableId;
    // prepareRecord reads the first three columns by position: the record's GUID, the group's
    // GUID, the group's key. A new select must keep that order and name the joined key
    // intLocalKey.
    const char* readSql;
    // Answers a row when the group lies under one of the BaseData parents that hold this kind of
    // group.
    const char* groupCheckSql;
    const char* recordTable;
    // This and recordName are names of the upload registry, since they go to the queue and to
    // uploadNow; recordTable is the database table whose uGUID is written.
    const char* groupName;
    const char* recordName;
};

// Both joins are left joins, so an item without a category still answers a row. Its intGroupID is
// then null and read as 0, and intLocalKey is null when the category has no correspondence row.
const TPrepareKind kPrepareItem = {
    Tdm_UploadRecords::CorrItemCategory,
    "select a.uGUID, b.uGUID as uGUID2, b.intID as intGroupID, c.intLocalKey from (ProductItem a left join"
    " BaseData b on a.intProItemType=b.intID) left join (select intLocalKey from Sys_GlobalKeyCorrRecords"
    " where intTableID=:intGroupTableID) c on c.intLocalKey=b.intID where a.intID=:intRecordID",
    "select intID from BaseData where (intParentID in (3,4)) and (intID=:intGroupID)",
    "ProductItem",
    "item_category",
    "productitem"};

// The same shape for employees, with the job as the group and BaseData parent 2 instead of 3 and
// 4.
const TPrepareKind kPrepareEmployee = {
    Tdm_UploadRecords::CorrJob,
    "select a.uGUID, b.uGUID as uGUID2, b.intID as intGroupID, c.intLocalKey from (Employee a left join"
    " BaseData b on a.intJobID=b.intID) left join (select intLocalKey from Sys_GlobalKeyCorrRecords"
    " where intTableID=:intGroupTableID) c on c.intLocalKey=b.intID where a.intID=:intRecordID",
    "select intID from BaseData where (intParentID in (2)) and (intID=:intGroupID)",
    "Employee",
    "empl_category",
    "employee"};

// A table name cannot be a bound parameter, so it is put into the statement text. Pass table names
// fixed in the code here, not input.
void setGuidOf(const QSqlDatabase& db, const QString& table, int id, const QString& guid)
{
    TDAOQuery q(db, QStringLiteral("update %1 set uGUID=:uGUID where intID=:intID").arg(table));
    q.bind(QStringLiteral("uGUID"), guid);
    q.bind(QStringLiteral("intID"), id);
    q.execute();
}

// The local records of a correspondence table id by GUID; empty for an
// unknown table id.
QHash<QString, int> localKeysByGuid(const QSqlDatabase& db, int tableId)
{
    QString sql;
    switch (tableId) {
    case Tdm_UploadRecords::CorrItem:
        sql = QStringLiteral("select intID,uGUID from productitem");
        break;
    case Tdm_UploadRecords::CorrItemCategory:
        sql = QStringLiteral("select intID,uGUID from BaseData where intParentID in (3,4)");
        break;
    case Tdm_UploadRecords::CorrEmployee:
        sql = QStringLiteral("select intID,uGUID from employee");
        break;
    case Tdm_UploadRecords::CorrJob:
        sql = QStringLiteral("select intID,uGUID from BaseData where intParentID in (2)");
        break;
    default:
        // With no local keys, RestructureCorrespondence finds no match for such a table and stores
        // none of its rows.
        return {};
    }
    QHash<QString, int> keys;
    TDAOQuery q(db, sql);
    q.open();
    while (q.next()) {
        const QString guid = q.value(1).toString();
        // Records without a GUID cannot be matched. If two records share a GUID, the one read
        // first stays, and since the selects have no order by, which one that is is not fixed.
        if (!guid.isEmpty() && !keys.contains(guid))
            keys.insert(guid, q.value(0).toInt());
    }
    return keys;
}

// One matched row, held in memory so that the old correspondence is deleted only after the whole
// reply has been read.
struct TCorrRow
{
    int tableId;
    int localKey;
    int globalKey;
    QString guid;
};

} // namespace

Tdm_UploadRecords::Tdm_UploadRecords(QObject* parent) : QObject(parent)
{
    // One shot of 20 seconds: the first saved key starts it, and further saves do not restart it,
    // so a long run of saves still gets its report.
    m_checkTimer.setSingleShot(true);
    m_checkTimer.setInterval(20000);
    connect(&m_checkTimer, &QTimer::timeout, this, &Tdm_UploadRecords::reportCorrespondenceCheck);
}

Tdm_UploadRecords::~Tdm_UploadRecords() = default;

QString Tdm_UploadRecords::NewGuidText()
{
    // Id128 gives 32 hex digits without braces or hyphens. The upper case matters because
    // localKeysByGuid matches GUIDs by exact, case-sensitive text.
    return QUuid::createUuid().toString(QUuid::Id128).toUpper();
}

QSqlDatabase Tdm_UploadRecords::connection()
{
    // Qt allows a database connection to be used only in the thread that created it, so the shared
    // one is kept for the module's own thread.
    if (QThread::currentThread() == thread())
        return DMSys->Connection();
    // A thread of its own: a connection of that thread, removed when the
    // thread ends.
    const QString name = QStringLiteral("korvane_upload_%1").arg(quintptr(QThread::currentThread()), 0, 16);
    // The name is made from the address of the thread object, so a later call in the same thread
    // finds its connection again. One that is no longer open is dropped and opened anew.
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            return db;
        // Releases this handle first; removeDatabase warns and breaks the queries of a connection
        // that is still referenced.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    QSqlDatabase db = TDBHelper::OpenConnection(DMSys->ConnectionString(), name);
    // The QThread object lives in the thread that created it, so an automatic connection would be
    // queued there. The direct one runs the cleanup inside the ending thread, which owns the
    // connection.
    connect(
        QThread::currentThread(), &QThread::finished, QThread::currentThread(),
        [name] {
            {
                // The inner block ends the life of this handle before removeDatabase below.
                QSqlDatabase d = QSqlDatabase::database(name, false);
                if (d.isOpen())
                    d.close();
            }
            QSqlDatabase::removeDatabase(name);
        },
        Qt::DirectConnection);
    return db;
}

void Tdm_UploadRecords::showStatus(const QString& text)
{
    if (m_statusReceiver)
        m_statusReceiver(text);
}

// ---------------------------------------------------------------- the queue

QList<Tdm_UploadRecords::TRegistryRow> Tdm_UploadRecords::RegistryRows(Registry which)
{
    return which == ShopTransferRegistry ? registryRows(kShopTransferTables) : registryRows(kUploadTables);
}

void Tdm_UploadRecords::EnqueueRecord(const QString& table, const QString& guid, bool updateCorrespondence,
                                      int action, int keyId)
{
    // Writes through the calling thread's connection. A caller inside a transaction on another
    // connection must use the overload that takes the database, or the entry will not belong to
    // its unit.
    EnqueueRecord(connection(), table, guid, updateCorrespondence, action, keyId);
}

QString Tdm_UploadRecords::QueueFailedText()
{
    return QStringLiteral("上传队列写入失败,本次操作未完成: ");
}

void Tdm_UploadRecords::EnqueueRecord(const QSqlDatabase& db, const QString& table, const QString& guid,
                                      bool updateCorrespondence, int action, int keyId)
{
    // With uploading switched off the call succeeds without storing anything, and such changes are
    // not queued later.
    if (!m_uploadEnabled)
        return;
    try {
        if (TransactionGuard::isOpen(db)) {
            // The unit already holds the file for writing: no other
            // connection changes the queue until it ends, and nothing waits
            // for the lock inside it.
            enqueue(db, table.toLower(), guid, updateCorrespondence, action, keyId);
            return;
        }
        // Declared before the unit, so the lock is released after the unit has ended, also when an
        // exception leaves the block.
        QMutexLocker lock(&m_queueLock);
        TransactionGuard unit(db);
        enqueue(db, table.toLower(), guid, updateCorrespondence, action, keyId);
        unit.commit();
    } catch (const std::exception& e) {
        // The caller gets an exception, not a silent loss. Inside a caller's unit this lets the
        // business change fail together with its queue entry.
        RaiseError(QueueFailedText() + ErrorText(e));
    }
}

void Tdm_UploadRecords::enqueue(const QSqlDatabase& db, const QString& name, const QString& guid,
                                bool updateCorrespondence, int action, int keyId)
{
    // Looks for the oldest entry of the same table and key that is still waiting, which is status
    // 0. Entries marked done have status 1 and do not count.
    TDAOQuery find(db, QStringLiteral("select intID from sys_UploadRecordsQueue where (vhrTable=:vhrTable)"
                                      " and (intKeyID=:intKeyID) and (intStatus=0) order by intID limit 1"));
    find.bind(QStringLiteral("vhrTable"), name);
    find.bind(QStringLiteral("intKeyID"), keyId);
    find.open();
    const int pendingId = find.next() ? find.value(0).toInt() : 0;
    find.close();
    if (pendingId > 0) {
        // The waiting entry is enough, because BuildDocument reads the record when the document is
        // built and so picks up the newest values.
        if (action == ActionUpdate)
            return;
        if (action == ActionDelete) {
            // A deletion replaces the waiting entry: with an update waiting for key 7, deleting
            // record 7 removes that update and leaves one delete entry from the insert below.
            TDAOQuery drop(db, QStringLiteral("delete from sys_UploadRecordsQueue where intID=:intID"));
            drop.bind(QStringLiteral("intID"), pendingId);
            drop.execute();
        }
    }

    TDAOQuery add(db, QStringLiteral("insert into sys_UploadRecordsQueue (vhrTable, vhrGUID, intKeyID,"
                                     " intAction, bitUpdateLocalGlobalCorr) values (:vhrTable, :vhrGUID,"
                                     " :intKeyID, :intAction, :bitUpdateLocalGlobalCorr)"));
    add.bind(QStringLiteral("vhrTable"), name);
    // An empty GUID is stored as null.
    add.bind(QStringLiteral("vhrGUID"), guid.isEmpty() ? QVariant() : QVariant(guid));
    add.bind(QStringLiteral("intKeyID"), keyId);
    add.bind(QStringLiteral("intAction"), action);
    add.bind(QStringLiteral("bitUpdateLocalGlobalCorr"), updateCorrespondence ? 1 : 0);
    add.execute();
}

int Tdm_UploadRecords::GetPendingCount()
{
    try {
        // Counts a null status as waiting as well, unlike the lookup in enqueue, which takes
        // status 0 only.
        TDAOQuery q(connection(), QStringLiteral("select count(*) as intCount from sys_UploadRecordsQueue"
                                                 " where (intStatus is null) or (intStatus=0)"));
        q.open();
        return q.next() ? q.value(0).toInt() : 0;
    } catch (const std::exception&) {
        // A failed read also answers 0, so 0 does not prove that the queue is empty.
        return 0;
    }
}

void Tdm_UploadRecords::MarkDone(int queueId)
{
    const QSqlDatabase db = connection();
    QMutexLocker lock(&m_queueLock);
    // The row stays in the table with status 1. A later change of the same record no longer finds
    // it waiting and gets an entry of its own.
    TDAOQuery q(db, QStringLiteral("update sys_UploadRecordsQueue set intStatus=1 where intID=:intID"));
    q.bind(QStringLiteral("intID"), queueId);
    q.execute();
}

void Tdm_UploadRecords::MarkFailed(int queueId, const QString& cause)
{
    const QSqlDatabase db = connection();
    QMutexLocker lock(&m_queueLock);
    // The status is left alone, so the entry keeps waiting. intOrder counts the failures: null
    // becomes 1, the next failure makes it 2.
    TDAOQuery q(db, QStringLiteral("update sys_UploadRecordsQueue set intOrder=coalesce(intOrder,0)+1,"
                                   " vhrFailCause=:vhrFailCause where intID=:intID"));
    // Keeps the first 255 characters of the cause.
    q.bind(QStringLiteral("vhrFailCause"), cause.left(255));
    q.bind(QStringLiteral("intID"), queueId);
    q.execute();
}

// ---------------------------------------------------------------- documents and sending

QDomDocument Tdm_UploadRecords::BuildDocument(const QString& table, const QString& guid, int action,
                                              int keyId, bool* hasRecord)
{
    const TUploadTable* entry = findUploadTable(table);
    if (!entry)
        RaiseError(QStringLiteral("无效的上传表名：%1").arg(table));
    QDomDocument doc =
        Tvx_XMLTools::CreateDocument(this, QStringLiteral("UploadRecord"), QStringLiteral("GB2312"));
    QDomElement root = doc.documentElement();
    root.setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    // Stays true for every action but an update, since only an update reads the local record.
    bool found = true;
    if (action == ActionUpdate) {
        QSqlQueryModel model;
        openUploadSelect(model, connection(), *entry, keyId);
        found = model.rowCount() > 0;
        if (found) {
            QString xml;
            QXmlStreamWriter w(&xml);
            // The record set is written as text and parsed again. The R element is only a holder:
            // its first child goes into the document and R itself does not.
            w.writeStartElement(QStringLiteral("R"));
            Tvx_XMLTools::WriteRecordSet(w, &model, QStringList(), true, false);
            w.writeEndElement();
            QDomDocument part;
            QString message;
            if (!part.setContent(xml, &message))
                RaiseError(message);
            // A DOM node belongs to its document, so it is imported, with all its children, before
            // it is appended.
            root.appendChild(doc.importNode(part.documentElement().firstChildElement(), true));
        }
    } else if (action == ActionDelete) {
        // A deletion carries only the GUID and the local key, as the record itself may be gone by
        // now.
        root.setAttribute(QStringLiteral("GUID"), guid);
        root.setAttribute(QStringLiteral("PKeyID"), QString::number(keyId));
    }
    if (hasRecord)
        *hasRecord = found;
    return doc;
}

// Answers true when the entry needs no more work in this pass, which includes a missing record,
// and false when the table is unknown, no sender is set or the sender refused. The outcome is
// stored in the queue row; exceptions from building or sending pass through to the caller.
bool Tdm_UploadRecords::UploadEntry(int queueId, const QString& table, int& globalKey,
                                    bool markDoneWhenMissing, const QString& guid, int action, int keyId)
{
    const QString name = table.toLower();
    // Checked here because BuildDocument would raise for an unknown name, while this method
    // answers false.
    if (!findUploadTable(name))
        return false;
    bool hasRecord = true;
    const QDomDocument doc = BuildDocument(name, guid, action, keyId, &hasRecord);
    if (!hasRecord) {
        // The caller decides whether a record deleted since it was queued is finished or counts as
        // a failure.
        if (markDoneWhenMissing)
            MarkDone(queueId);
        else
            MarkFailed(queueId, QStringLiteral("本地记录不存在"));
        return true;
    }
    // Without a sender the entry is marked neither done nor failed, so it waits on without a
    // higher failure count.
    if (!m_sender)
        return false;
    QElapsedTimer clock;
    clock.start();
    QString error;
    if (m_sender(name, action, error, globalKey, doc)) {
        // Queue id 0 stands for an immediate upload from uploadNow, which has no queue row to
        // mark.
        if (queueId > 0)
            MarkDone(queueId);
        return true;
    }
    if (queueId > 0)
        MarkFailed(queueId, error);
    showStatus(QStringLiteral("Upload Interval MSec: %1").arg(clock.elapsed()));
    return false;
}

int Tdm_UploadRecords::uploadNow(const QString& table, const QString& guid, int action, int keyId)
{
    int globalKey = 0;
    const QString name = table.toLower().trimmed();
    try {
        // The result is not used: a refused send does not raise here, and the caller sees it as a
        // global key that is not above 0.
        UploadEntry(0, name, globalKey, false, guid, action, keyId);
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        // This fixed text is the mark of an unreachable server and is replaced by a readable
        // message. It is compared exactly, so whoever raises it must keep the wording.
        if (message == QLatin1String("#Service cannot access#"))
            RaiseError(QStringLiteral("当前服务端无法访问"));
        RaiseError(message);
    }
    // A deletion, or an upload that brought back no positive key, leaves the correspondence as it
    // was.
    if (action == ActionUpdate && globalKey > 0)
        updateCorrespondence(name, keyId, globalKey);
    return globalKey;
}

void Tdm_UploadRecords::updateCorrespondence(const QString& table, int keyId, int globalKey)
{
    const TUploadTable* entry = findUploadTable(table);
    if (!entry || entry->corrTableId <= 0)
        return;
    QSqlQueryModel model;
    // Reads the record again for its GUID, since the save below names the local record by GUID and
    // takes no local key.
    openUploadSelect(model, connection(), *entry, keyId);
    if (model.rowCount() == 0)
        return;
    const int guidColumn = DataSetFields::fieldIndex(&model, QStringLiteral("_intID"));
    const QString guid = guidColumn < 0 ? QString() : model.index(0, guidColumn).data().toString();
    SaveGlobalKeyAndCheck(entry->corrTableId, globalKey, guid);
}

// ---------------------------------------------------------------- items and employees

int Tdm_UploadRecords::prepareRecord(const QSqlDatabase& db, int recordId, bool uploadNowFlag, bool employee)
{
    // Answers the server key of an immediate upload. It answers 0 when the record is only queued,
    // when it does not exist, or when the server gave no key.
    const TPrepareKind& kind = employee ? kPrepareEmployee : kPrepareItem;
    const QString groupName = QString::fromLatin1(kind.groupName);
    const QString recordName = QString::fromLatin1(kind.recordName);
    bool uploadGroup = false;
    int groupId = 0;
    {
        // The GUIDs and the queue entries that carry them are stored
        // together.
        TransactionGuard unit(db);
        TDAOQuery read(db, QString::fromLatin1(kind.readSql));
        read.bind(QStringLiteral("intGroupTableID"), kind.groupTableId);
        read.bind(QStringLiteral("intRecordID"), recordId);
        read.open();
        // Nothing has been written yet, so leaving without a commit loses nothing.
        if (!read.next())
            return 0;
        const QString guid = read.value(0).toString();
        const QString groupGuid = read.value(1).toString();
        groupId = read.value(2).toInt();
        const bool groupKnown = !read.isNull(QStringLiteral("intLocalKey"));
        read.close();

        // The upload select sends this GUID as _intID and the correspondence is saved by it, so it
        // must exist before the record is sent.
        if (guid.isEmpty())
            setGuidOf(db, QString::fromLatin1(kind.recordTable), recordId, NewGuidText());
        // A group that already has a correspondence row is not sent again, and a record without a
        // group has group id 0.
        if (groupId > 0 && !groupKnown) {
            uploadGroup = true;
            if (groupGuid.isEmpty()) {
                // A group without a GUID gets one, and is sent, only if it lies under the expected
                // parents. One that already has a GUID is sent without this check.
                TDAOQuery check(db, QString::fromLatin1(kind.groupCheckSql));
                check.bind(QStringLiteral("intGroupID"), groupId);
                check.open();
                uploadGroup = check.next();
                check.close();
                if (uploadGroup)
                    setGuidOf(db, QStringLiteral("BaseData"), groupId, NewGuidText());
            }
        }
        if (!uploadNowFlag) {
            // The group goes in first and so gets the lower queue id. EnqueueRecord finds this
            // unit open on the connection and writes inside it.
            if (uploadGroup)
                EnqueueRecord(db, groupName, QString(), true, ActionUpdate, groupId);
            EnqueueRecord(db, recordName, QString(), true, ActionUpdate, recordId);
        }
        unit.commit();
    }
    if (!uploadNowFlag)
        return 0;
    // The server is asked once the unit is over.
    if (uploadGroup)
        uploadNow(groupName, QString(), ActionUpdate, groupId);
    return uploadNow(recordName, QString(), ActionUpdate, recordId);
}

void Tdm_UploadRecords::QueueProductItem(int itemId)
{
    QueueProductItem(connection(), itemId);
}

void Tdm_UploadRecords::QueueProductItem(const QSqlDatabase& db, int itemId)
{
    // The overload with a database lets a caller put the item's GUID and queue entries into its
    // own transaction.
    prepareRecord(db, itemId, false, false);
}

void Tdm_UploadRecords::queueProductStock(int productId, bool skipUnknown)
{
    // The stock select takes its product id from the correspondence rows, so stock of a product
    // without a server key would go out with null ids. Such a product is skipped or, without
    // skipUnknown, uploaded at once, and its stock is queued only if that brings back a key.
    if (dm_DAO->GetGlobalKey(CorrItem, productId) <= 0) {
        if (skipUnknown)
            return;
        if (prepareRecord(connection(), productId, true, false) <= 0)
            return;
    }
    EnqueueRecord(QStringLiteral("Product_ShopStock"), QString(), false, ActionUpdate, productId);
}

void Tdm_UploadRecords::QueueAllProductStock(bool skipUnknown)
{
    // The ids are collected and the query closed first, since the loop writes to the database and
    // may wait for the server.
    QList<int> ids;
    TDAOQuery q(connection(),
                QStringLiteral("select intID from ProductItem where (intDataType=1) and (bitIsStop=0)"));
    q.open();
    while (q.next())
        ids << q.value(0).toInt();
    q.close();
    for (int id : ids)
        queueProductStock(id, skipUnknown);
}

void Tdm_UploadRecords::rebuild(bool employee, bool enqueue, bool activeOnly)
{
    const QSqlDatabase db = connection();
    const TPrepareKind& kind = employee ? kPrepareEmployee : kPrepareItem;
    const QString groupRoots = employee ? QStringLiteral("2") : QStringLiteral("3,4");
    const QString table = QString::fromLatin1(kind.recordTable);
    {
        // Groups and records lose their correspondence in one unit, so a failure leaves both as
        // they were. The deletion is not limited by activeOnly: a stopped record loses its row and
        // is not prepared again when only active ones are asked for.
        TransactionGuard unit(db);
        TDAOQuery groups(db,
                         QStringLiteral("delete from Sys_GlobalKeyCorrRecords where (intTableID=:intTableID)"
                                        " and (intLocalKey in (select intID from BaseData where intParentID"
                                        " in (%1)))")
                             .arg(groupRoots));
        groups.bind(QStringLiteral("intTableID"), kind.groupTableId);
        groups.execute();
        TDAOQuery records(db,
                          QStringLiteral("delete from Sys_GlobalKeyCorrRecords where (intTableID=:intTableID)"
                                         " and (intLocalKey in (select intID from %1))")
                              .arg(table));
        records.bind(QStringLiteral("intTableID"), employee ? int(CorrEmployee) : int(CorrItem));
        records.execute();
        unit.commit();
    }

    QList<int> ids;
    // Items and employees mark inactive records in different columns.
    const QString stopColumn = employee ? QStringLiteral("bitIsDel") : QStringLiteral("bitIsStop");
    TDAOQuery list(db, activeOnly ? QStringLiteral("select intID from %1 where %2=0").arg(table, stopColumn)
                                  : QStringLiteral("select intID from %1").arg(table));
    list.open();
    while (list.next())
        ids << list.value(0).toInt();
    list.close();
    for (int id : ids) {
        // One failing record is reported and the rest go on. Every item finds its group without a
        // key again, but the queue takes a waiting group once: ten items of one new category give
        // one category entry and ten item entries.
        try {
            prepareRecord(db, id, !enqueue, employee);
        } catch (const std::exception& e) {
            showStatus(QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
        }
    }
}

void Tdm_UploadRecords::RebuildItemCorrespondence(bool enqueue, bool activeOnly)
{
    rebuild(false, enqueue, activeOnly);
}

void Tdm_UploadRecords::RebuildEmployeeCorrespondence(bool enqueue, bool activeOnly)
{
    rebuild(true, enqueue, activeOnly);
}

// ---------------------------------------------------------------- correspondence

void Tdm_UploadRecords::SaveGlobalKeyAndCheck(int tableId, int globalKey, const QString& guid)
{
    dm_DAO->SaveGlobalKey(tableId, globalKey, guid);
    // The timer belongs to the module's thread.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Saves at seconds 0, 5 and 15 lead to one report at second 20, which covers all
            // three.
            if (!m_checkTimer.isActive())
                m_checkTimer.start();
        },
        QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::QueuedConnection);
}

void Tdm_UploadRecords::ComputeCorrespondenceCheck(int& rowCount, int& checkValue)
{
    rowCount = 0;
    checkValue = 0;
    TDAOQuery q(connection(),
                QStringLiteral("select intLocalKey, intGlobalKey from Sys_GlobalKeyCorrRecords"));
    q.open();
    while (q.next()) {
        ++rowCount;
        // Exclusive or does not depend on row order, so no sorting is needed. Equal parts cancel,
        // which is why the count goes along: the rows (1,5) and (2,6) give 4 and 4, together 0
        // like an empty table, but the count is 2.
        checkValue ^= q.value(0).toInt() ^ q.value(1).toInt();
    }
}

void Tdm_UploadRecords::reportCorrespondenceCheck()
{
    int rowCount = 0;
    int checkValue = 0;
    try {
        ComputeCorrespondenceCheck(rowCount, checkValue);
        if (m_checkReceiver)
            m_checkReceiver(rowCount, checkValue);
    } catch (const std::exception&) {
        // The check is a courtesy to the server; a failed read is not reported.
    }
}

void Tdm_UploadRecords::RestructureCorrespondence()
{
    // Each check up to the deletion raises before anything is changed, which is what the messages
    // promise the user.
    if (!m_downloader)
        RaiseError(QStringLiteral("无法从服务端取得对应数据，原有对应数据未改动"));
    const QDomDocument reply = m_downloader();
    QString cause;
    if (!Tvx_XMLTools::CheckResult(reply, cause))
        RaiseError(cause.isEmpty() ? QStringLiteral("服务端对应数据取得失败，原有对应数据未改动") : cause);
    const QDomElement corrSet = Tvx_XMLTools::GetNodeByPath(reply, QStringLiteral("/CorrSet"));
    if (corrSet.isNull())
        RaiseError(QStringLiteral("服务端对应数据无效，原有对应数据未改动"));

    const QSqlDatabase db = connection();
    QList<TCorrRow> rows;
    for (QDomElement part = corrSet.firstChildElement(); !part.isNull(); part = part.nextSiblingElement()) {
        // Column 0 holds the server key and column 1 the GUID; the loop below reads them by these
        // positions.
        TRecordTable server(2);
        server.setHeaderData(0, Qt::Horizontal, QStringLiteral("intID"), DataSetFields::FieldNameRole);
        server.setHeaderData(0, Qt::Horizontal, int(DataSetFields::Integer), DataSetFields::FieldTypeRole);
        server.setHeaderData(1, Qt::Horizontal, QStringLiteral("uGUID"), DataSetFields::FieldNameRole);
        server.setHeaderData(1, Qt::Horizontal, int(DataSetFields::String), DataSetFields::FieldTypeRole);
        const QDomElement recordSet = part.firstChildElement(QStringLiteral("RecordSet"));
        // A part without a record set adds no rows, and since the table is cleared as a whole, its
        // old correspondence goes too.
        if (recordSet.isNull())
            continue;
        Tvx_XMLTools::ReadRecordSet(recordSet, &server);
        const int tableId = part.attribute(QStringLiteral("TableID")).toInt();
        const QHash<QString, int> local = localKeysByGuid(db, tableId);
        for (int r = 0; r < server.rowCount(); ++r) {
            const QString guid = server.index(r, 1).data().toString();
            const auto it = local.constFind(guid);
            // Only GUIDs known on both sides give a row: server key 900 and local key 12 with the
            // same GUID become local 12, global 900.
            if (guid.isEmpty() || it == local.cend())
                continue;
            rows.append({tableId, it.value(), server.index(r, 0).data().toInt(), guid});
        }
    }

    // Starts after the whole reply has been read and matched, so the download does not hold a
    // transaction open and a bad reply cannot leave the table half filled.
    TransactionGuard unit(db);
    // Clears every table id, so afterwards just the matches from this reply exist.
    TDAOQuery clear(db, QStringLiteral("delete from Sys_GlobalKeyCorrRecords"));
    clear.execute();
    TDAOQuery add(
        db, QStringLiteral("insert into Sys_GlobalKeyCorrRecords (intTableID, intLocalKey, intGlobalKey,"
                           " uGUID) values (:intTableID, :intLocalKey, :intGlobalKey, :uGUID)"));
    for (const TCorrRow& row : rows) {
        add.bind(QStringLiteral("intTableID"), row.tableId);
        add.bind(QStringLiteral("intLocalKey"), row.localKey);
        add.bind(QStringLiteral("intGlobalKey"), row.globalKey);
        add.bind(QStringLiteral("uGUID"), row.guid);
        add.execute();
    }
    unit.commit();
    // Runs after the commit and swallows its own errors, so a failed report cannot undo or hide
    // the finished rebuild.
    reportCorrespondenceCheck();
}
