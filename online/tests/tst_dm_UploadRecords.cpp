// The upload queue and the key correspondence: queuing with its switch,
// the UploadRecord documents, marking entries, GUIDs of prepared items, the
// correspondence check and its rebuild from a server download; and the
// change-record model of the daily summary tables.
#include "core/DMSys.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ErrorOf.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "online/DM_Model_TableUpdateRecord.h"
#include "online/RecordTable.h"
#include "online/UpLoadData.h"
#include "online/dm_UploadRecords.h"
#include "online/vx_XMLTools.h"

#include "core/DataSetFields.h"
#include "core/testsupport/TestRegistry.h"
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QXmlStreamWriter>
#include <QtTest>

namespace tst_dm_UploadRecords_unit {

namespace {

using TestSql::exec;
using TestSql::rows;

// A full GUID is 32 upper-case hex digits without braces or hyphens. The short GUIDs of the test
// rows, such as ITEM10, do not match, so a match also proves that a GUID was newly made.
const QRegularExpression kGuid32(QStringLiteral("^[0-9A-F]{32}$"));

// Operations "table:key:action[:guid]" queued in order.
void enqueueAll(const QStringList& ops)
{
    // The first three parts are required. The GUID may be left out, and value(3) then gives an
    // empty string. "productitem:10:2:G10" queues action 2, a delete, for key 10 with the GUID
    // G10; action 1 is an update.
    for (const QString& op : ops) {
        const QStringList p = op.split(QLatin1Char(':'));
        dm_UploadRecords->EnqueueRecord(p.at(0), p.value(3), false, p.at(2).toInt(), p.at(1).toInt());
    }
}

// Gives the whole queue as one line in the order of queuing: columns are parted by "|", entries by
// a blank, and a missing GUID is shown as "-".
QString queueRows()
{
    return rows("select vhrTable, intKeyID, intAction, vhrGUID, intStatus from sys_UploadRecordsQueue"
                " order by intID")
        .join(QLatin1Char(' '));
}

// A CorrSet part of a download: a RecordSet of (global key, GUID) rows
// under an element with the table id.
QString corrPart(int tableId, const QList<QPair<int, QString>>& serverRows)
{
    // The two columns are described through header roles, which give each its field name and type.
    // The names must be intID and uGUID for the rebuild to find key and GUID.
    TRecordTable table(2);
    table.setHeaderData(0, Qt::Horizontal, QStringLiteral("intID"), DataSetFields::FieldNameRole);
    table.setHeaderData(0, Qt::Horizontal, int(DataSetFields::Integer), DataSetFields::FieldTypeRole);
    table.setHeaderData(1, Qt::Horizontal, QStringLiteral("uGUID"), DataSetFields::FieldNameRole);
    table.setHeaderData(1, Qt::Horizontal, int(DataSetFields::String), DataSetFields::FieldTypeRole);
    // AppendRows gets one flat list, row after row, so two cells in turn make one row of this
    // two-column table.
    QList<QVariant> cells;
    for (const auto& r : serverRows)
        cells << r.first << r.second;
    table.AppendRows(cells);
    QString xml;
    QXmlStreamWriter w(&xml);
    w.writeStartElement(QStringLiteral("Corr"));
    w.writeAttribute(QStringLiteral("TableID"), QString::number(tableId));
    Tvx_XMLTools::WriteRecordSet(w, &table, QStringList(), true, false);
    w.writeEndElement();
    return xml;
}

// The body is placed inside the Result element as it is and the outcome of setContent is not
// checked, so it has to be well-formed XML. An empty body gives a successful reply without
// content.
QDomDocument replyOf(const QString& body)
{
    QDomDocument doc;
    doc.setContent(QStringLiteral("<Result Succeed=\"true\">") + body + QStringLiteral("</Result>"));
    return doc;
}

// Full-length GUIDs for the tests that check that a GUID is stored and compared whole, which the
// short ones of the other rows could not show.
const QString kItemGuid = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
const QString kEmplGuid = QStringLiteral("FEDCBA9876543210FEDCBA9876543210");

} // namespace

class tst_dm_UploadRecords : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void enqueueKeepsOnePendingEntryPerKey_data();
    void enqueueKeepsOnePendingEntryPerKey();
    void enqueueFromOtherThreads();
    void pendingCount();
    void updateDocumentCarriesTheRecord();
    void deleteDocumentCarriesGuidAndKey();
    void missingRecordIsNotSent_data();
    void missingRecordIsNotSent();
    void senderResultMarksTheEntry();
    void preparedItemGetsFullGuid_data();
    void preparedItemGetsFullGuid();
    void fullGuidRoundTripsThroughCorrespondence();
    void rebuildItemCorrespondence_data();
    void rebuildItemCorrespondence();
    void rebuildEmployeeCorrespondenceQueues();
    void queueAllProductStock();
    void shopTransferRegistry();
    void correspondenceCheck();
    void burstOfSavesGivesOneReport();
    void restructureKeepsRowsWithoutDownload_data();
    void restructureKeepsRowsWithoutDownload();
    void restructureFromDownload();
    void tableUpdateRecordModel_data();
    void tableUpdateRecordModel();
    void manualUploadBatch();

private:
    // Created by init before everything else and deleted by cleanup after everything else, so it
    // lives as long as the objects that work in it.
    TestHome* m_home = nullptr;
};

// Every test and every data row gets its own home, database and global objects. The order matters:
// dm_DAO is bound to the connection of DMSys, so DMSys has to exist first, and dm_UploadRecords
// comes last.
void tst_dm_UploadRecords::init()
{
    m_home = new TestHome;
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    dm_UploadRecords = new Tdm_UploadRecords;
    // Category 301 under the service root, 302 a job; item 10 in 301 with an
    // empty size (vhrSpec), item 11 without category.
    exec("insert into BaseData (intID, intParentID, vhrCode, vhrName, uGUID) values"
         " (301, 3, 'C1', '护理', 'CAT301'), (302, 2, 'J1', '技师', 'JOB302')");
    exec("insert into ProductItem (intID, vhrCode, vhrName, intDataType, intProItemType, vhrSpec, uGUID)"
         " values (10, 'P10', '洗发', 2, 301, null, 'ITEM10'), (11, 'P11', '剪发', 2, null, 'S', 'ITEM11')");
}

// Takes down in the reverse order of init, so that no object outlives one it was built on. The
// upload batch is held by its class and not by an object deleted here; without the reset, a
// function set by one test would still be there for the next.
void tst_dm_UploadRecords::cleanup()
{
    TUpLoadData::SetBatch(nullptr);
    delete dm_UploadRecords;
    dm_UploadRecords = nullptr;
    delete dm_DAO;
    dm_DAO = nullptr;
    delete DMSys;
    DMSys = nullptr;
    delete m_home;
    m_home = nullptr;
}

void tst_dm_UploadRecords::enqueueKeepsOnePendingEntryPerKey_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QStringList>("ops");
    QTest::addColumn<QString>("queue");

    // The switch is the only difference to the later rows: while it is off, neither an update nor
    // a delete leaves an entry.
    QTest::newRow("switch off adds nothing")
        << false << QStringList{"productitem:10:1", "productitem:10:2:G"} << "";
    // The table name is stored in lower case, which is why the two spellings meet in one entry.
    QTest::newRow("update twice, one entry")
        << true << QStringList{"ProductItem:10:1", "productitem:10:1"} << "productitem|10|1|-|0";
    // The pending update would find no record any more, so the delete takes its place and brings
    // the GUID, the server's only way to know the record.
    QTest::newRow("delete replaces the update")
        << true << QStringList{"productitem:10:1", "productitem:10:2:G10"} << "productitem|10|2|G10|0";
    // The pending delete stays the only entry and keeps its GUID; the later update neither
    // replaces it nor adds a second one.
    QTest::newRow("update after a delete stays behind it")
        << true << QStringList{"productitem:10:2:G10", "productitem:10:1"} << "productitem|10|2|G10|0";
    QTest::newRow("other key and other table are their own")
        << true << QStringList{"productitem:10:1", "productitem:11:1", "employee:10:1"}
        << "productitem|10|1|-|0 productitem|11|1|-|0 employee|10|1|-|0";
}

void tst_dm_UploadRecords::enqueueKeepsOnePendingEntryPerKey()
{
    QFETCH(bool, on);
    QFETCH(QStringList, ops);
    QFETCH(QString, queue);
    dm_UploadRecords->SetUploadEnabled(on);
    enqueueAll(ops);
    QCOMPARE(queueRows(), queue);
}

// Looking for a pending entry and adding a new one must act as one step across threads. If two
// threads could both look before either adds, a key would be queued twice.
void tst_dm_UploadRecords::enqueueFromOtherThreads()
{
    dm_UploadRecords->SetUploadEnabled(true);
    QList<QThread*> threads;
    // Three threads queue the keys 1 to 10 and the test thread adds 5 and 6 while they run: 32
    // calls for ten different keys.
    for (int t = 0; t < 3; ++t)
        threads << QThread::create([] {
            for (int key = 1; key <= 10; ++key)
                dm_UploadRecords->EnqueueRecord(QStringLiteral("productitem"), QString(), false, 1, key);
        });
    for (QThread* t : threads)
        t->start();
    enqueueAll({"productitem:5:1", "productitem:6:1"});
    for (QThread* t : threads) {
        // A thread object may only be deleted once its thread has ended. The time limit turns a
        // deadlock in the queue into a failed test instead of a hanging one.
        QVERIFY(t->wait(20000));
        delete t;
    }
    // Both numbers are needed: ten different keys show that no call was lost, ten rows that none
    // was stored twice.
    QCOMPARE(rows("select count(*), count(distinct intKeyID) from sys_UploadRecordsQueue"),
             QStringList{"10|10"});
}

void tst_dm_UploadRecords::pendingCount()
{
    QCOMPARE(dm_UploadRecords->GetPendingCount(), 0);
    // Status 0 and a null status both count as pending, status 1 as done, so these three rows give
    // 2.
    exec("insert into sys_UploadRecordsQueue (vhrTable, intKeyID, intAction, intStatus) values"
         " ('productitem', 1, 1, 0), ('productitem', 2, 1, null), ('productitem', 3, 1, 1)");
    QCOMPARE(dm_UploadRecords->GetPendingCount(), 2);
    // A database without the queue table has to give 0 and no error.
    exec("drop table sys_UploadRecordsQueue");
    QCOMPARE(dm_UploadRecords->GetPendingCount(), 0);
}

void tst_dm_UploadRecords::updateDocumentCarriesTheRecord()
{
    bool hasRecord = false;
    // The table name is given in mixed case on purpose; BuildDocument has to find it all the same.
    // Action 1 asks for an update document with the current values of item 10.
    const QDomDocument doc =
        dm_UploadRecords->BuildDocument(QStringLiteral("ProductItem"), QString(), 1, 10, &hasRecord);
    QVERIFY(hasRecord);
    const QDomElement root = doc.documentElement();
    QCOMPARE(root.tagName(), QStringLiteral("UploadRecord"));
    QCOMPARE(root.attribute("version"), QStringLiteral("1.0"));
    // In an update the GUID travels as a field of the record. The attribute on the root belongs to
    // the delete document.
    QVERIFY(!root.hasAttribute("GUID"));
    QCOMPARE(root.childNodes().count(), 1);
    const QDomElement recordSet = root.firstChildElement("RecordSet");
    QVERIFY(!recordSet.isNull());
    QCOMPARE(recordSet.attribute("Records"), QStringLiteral("1"));

    // Read back: the row's own GUID and its category's GUID ride along, the
    // empty size stays empty.
    TRecordTable back(4);
    // The names with a leading underscore carry GUIDs: _intID that of the row itself and
    // _intProItemType that of its category. The plain intID is the local key.
    const QStringList names{"intID", "_intID", "_intProItemType", "vhrSpec"};
    for (int c = 0; c < names.size(); ++c)
        back.setHeaderData(c, Qt::Horizontal, names.at(c), DataSetFields::FieldNameRole);
    Tvx_XMLTools::ReadRecordSet(recordSet, &back);
    QCOMPARE(back.rowCount(), 1);
    QCOMPARE(back.index(0, 0).data().toInt(), 10);
    QCOMPARE(back.index(0, 1).data().toString(), QStringLiteral("ITEM10"));
    QCOMPARE(back.index(0, 2).data().toString(), QStringLiteral("CAT301"));
    // Null and not merely an empty text: the difference has to survive writing and reading.
    QVERIFY(back.index(0, 3).data().isNull());

    // The null is marked in the record: "k,-1,;" for the size field's entry.
    const QDomNodeList fields = recordSet.firstChildElement("Fields").elementsByTagName("Field");
    // The position is looked up by name, so the test does not depend on the order of the select's
    // columns. With position 5, for example, the record must contain ";5,-1,;", where -1 stands in
    // the place of a length.
    int sizeEntry = -1;
    for (int i = 0; i < fields.count(); ++i)
        if (fields.at(i).toElement().attribute("Name") == QLatin1String("vhrSpec"))
            sizeEntry = i;
    QVERIFY(sizeEntry >= 0);
    const QString record = recordSet.firstChildElement("Records").firstChildElement("Record").text();
    QVERIFY2(record.contains(QStringLiteral(";%1,-1,;").arg(sizeEntry)), qPrintable(record));
}

void tst_dm_UploadRecords::deleteDocumentCarriesGuidAndKey()
{
    bool hasRecord = false;
    // The record itself is no longer needed for a delete.
    const QDomDocument doc = dm_UploadRecords->BuildDocument(QStringLiteral("productitem"),
                                                             QStringLiteral("G77"), 2, 77, &hasRecord);
    QVERIFY(hasRecord);
    const QDomElement root = doc.documentElement();
    QCOMPARE(root.attribute("GUID"), QStringLiteral("G77"));
    QCOMPARE(root.attribute("PKeyID"), QStringLiteral("77"));
    QCOMPARE(root.attribute("version"), QStringLiteral("1.0"));
    QVERIFY(root.firstChildElement().isNull());

    // The same unknown table is reported in two ways: BuildDocument raises an error with the name,
    // while UploadEntry catches it and returns false, so that a bad entry does not stop its
    // caller.
    QCOMPARE(ErrorOf([] {
                 dm_UploadRecords->BuildDocument(QStringLiteral("nosuchtable"), QString(), 1, 1, nullptr);
             }),
             QStringLiteral("无效的上传表名：nosuchtable"));
    int globalKey = 0;
    QVERIFY(
        !dm_UploadRecords->UploadEntry(0, QStringLiteral("nosuchtable"), globalKey, false, QString(), 1, 1));
}

void tst_dm_UploadRecords::missingRecordIsNotSent_data()
{
    QTest::addColumn<bool>("markDone");
    QTest::addColumn<QString>("entry");
    // The entry columns are status, order and cause. A failed entry stays pending with its order
    // raised by one and the cause noted; an entry marked done has status 1, the order unchanged
    // and no cause.
    QTest::newRow("failed") << false << "0|1|本地记录不存在";
    QTest::newRow("done when asked") << true << "1|0|-";
}

void tst_dm_UploadRecords::missingRecordIsNotSent()
{
    QFETCH(bool, markDone);
    QFETCH(QString, entry);
    int sent = 0;
    // The sender would report success, so only the counter can show that it was not called for a
    // record that is missing.
    dm_UploadRecords->SetSender([&](const QString&, int, QString&, int&, const QDomDocument&) {
        ++sent;
        return true;
    });
    exec("insert into sys_UploadRecordsQueue (intID, vhrTable, intKeyID, intAction) values (7, "
         "'productitem', 99, 1)");
    int globalKey = 0;
    // True means that the entry was dealt with, not that something was sent. The result is the
    // same for both rows; only the mark on the entry differs.
    QVERIFY(dm_UploadRecords->UploadEntry(7, QStringLiteral("productitem"), globalKey, markDone, QString(), 1,
                                          99));
    QCOMPARE(sent, 0);
    QCOMPARE(rows("select intStatus, intOrder, vhrFailCause from sys_UploadRecordsQueue"),
             QStringList{entry});
}

void tst_dm_UploadRecords::senderResultMarksTheEntry()
{
    exec("insert into sys_UploadRecordsQueue (intID, vhrTable, intKeyID, intAction) values (7, "
         "'productitem', 10, 1)");
    // 300 characters, of which 255 are kept: the 200 Chinese ones and 55 of the letters. The cut
    // counts characters; counted in UTF-8 bytes, it would already fall among the Chinese ones.
    const QString longCause = QString(200, QChar(u'甲')) + QString(100, QLatin1Char('b'));
    QStringList statuses;
    dm_UploadRecords->SetStatusReceiver([&](const QString& s) { statuses << s; });
    QStringList calls;
    bool succeed = false;
    dm_UploadRecords->SetSender(
        [&](const QString& table, int action, QString& error, int& key, const QDomDocument& doc) {
            // Notes the table name as the sender gets it. It must be the lower-case name of the
            // registry although the calls below use mixed case.
            calls << QStringLiteral("%1 %2 %3").arg(table).arg(action).arg(doc.documentElement().tagName());
            if (!succeed) {
                error = longCause;
                return false;
            }
            // The sender returns the server's key through this reference, and UploadEntry passes
            // it on to its caller in globalKey.
            key = 5001;
            return true;
        });

    int globalKey = 0;
    QVERIFY(
        !dm_UploadRecords->UploadEntry(7, QStringLiteral("ProductItem"), globalKey, false, QString(), 1, 10));
    QVERIFY(
        !dm_UploadRecords->UploadEntry(7, QStringLiteral("ProductItem"), globalKey, false, QString(), 1, 10));
    // After two failures the entry is still pending and its order has gone up once for each
    // attempt.
    QCOMPARE(rows("select intStatus, intOrder, length(vhrFailCause) from sys_UploadRecordsQueue"),
             QStringList{"0|2|255"});
    QCOMPARE(TestSql::value("select vhrFailCause from sys_UploadRecordsQueue").toString(),
             longCause.left(255));
    // One timing message for each of the two attempts, even though both failed.
    QCOMPARE(statuses.size(), 2);
    QVERIFY(statuses.first().startsWith(QStringLiteral("Upload Interval MSec: ")));

    succeed = true;
    QVERIFY(
        dm_UploadRecords->UploadEntry(7, QStringLiteral("ProductItem"), globalKey, false, QString(), 1, 10));
    QCOMPARE(globalKey, 5001);
    QCOMPARE(TestSql::value("select intStatus from sys_UploadRecordsQueue").toInt(), 1);
    QCOMPARE(calls, QStringList(3, QStringLiteral("productitem 1 UploadRecord")));

    // Without a sender nothing is dealt with and the entry stays as it is.
    dm_UploadRecords->SetSender(nullptr);
    // Puts the entry back to pending, so that a wrong mark made without a sender would show. The
    // order must stay at 2, as this attempt counts neither as done nor as failed.
    exec("update sys_UploadRecordsQueue set intStatus=0");
    QVERIFY(
        !dm_UploadRecords->UploadEntry(7, QStringLiteral("productitem"), globalKey, false, QString(), 1, 10));
    QCOMPARE(rows("select intStatus, intOrder from sys_UploadRecordsQueue"), QStringList{"0|2"});
}

void tst_dm_UploadRecords::preparedItemGetsFullGuid_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<int>("categoryParent");
    QTest::addColumn<bool>("categoryKnown");
    QTest::addColumn<bool>("categoryGetsGuid");
    QTest::addColumn<QString>("queue");

    QTest::newRow("switch off: GUIDs, no entries") << false << 3 << false << true << "";
    // The category has to reach the server before the item that refers to it. The 1 at the end of
    // each entry asks for the key correspondence to be updated once the upload has given a global
    // key.
    QTest::newRow("switch on: category first, then the item")
        << true << 4 << false << true << "item_category|400|1 productitem|20|1";
    // A known category is skipped altogether: it is not queued and does not even get a GUID.
    QTest::newRow("category the server knows is not queued")
        << true << 3 << true << false << "productitem|20|1";
    // Parent 2 is the one under which init puts a job, so this row is not treated as an item
    // category. The item itself is prepared all the same.
    QTest::newRow("not an item category: no GUID, not queued")
        << true << 2 << false << false << "productitem|20|1";
}

void tst_dm_UploadRecords::preparedItemGetsFullGuid()
{
    QFETCH(bool, on);
    QFETCH(int, categoryParent);
    QFETCH(bool, categoryKnown);
    QFETCH(bool, categoryGetsGuid);
    QFETCH(QString, queue);
    exec("insert into BaseData (intID, intParentID, vhrCode, vhrName) values (400, ?, 'C4', '类')",
         {categoryParent});
    exec("insert into ProductItem (intID, vhrCode, vhrName, intDataType, intProItemType) values (20, 'P20', "
         "'x', 1, 400)");
    // Table id 47 stands for item categories. A row with a global key for local key 400 is what
    // makes the category known to the server.
    if (categoryKnown)
        exec("insert into Sys_GlobalKeyCorrRecords (intTableID, intLocalKey, intGlobalKey) values (47, 400, "
             "9)");
    dm_UploadRecords->SetUploadEnabled(on);

    dm_UploadRecords->QueueProductItem(20);

    const QString itemGuid = TestSql::value("select uGUID from ProductItem where intID=20").toString();
    QVERIFY2(kGuid32.match(itemGuid).hasMatch(), qPrintable(itemGuid));
    const QVariant categoryGuid = TestSql::value("select uGUID from BaseData where intID=400");
    if (categoryGetsGuid)
        QVERIFY2(kGuid32.match(categoryGuid.toString()).hasMatch(), qPrintable(categoryGuid.toString()));
    else
        QVERIFY(categoryGuid.isNull());
    QCOMPARE(
        rows("select vhrTable, intKeyID, bitUpdateLocalGlobalCorr from sys_UploadRecordsQueue order by intID")
            .join(QLatin1Char(' ')),
        queue);

    // A GUID that is there stays.
    dm_UploadRecords->QueueProductItem(20);
    // The server knows the item by its GUID. A new one at each queuing would make the same item
    // look like another.
    QCOMPARE(TestSql::value("select uGUID from ProductItem where intID=20").toString(), itemGuid);
}

// Only global key and GUID are handed over. The local key 11 has to be found through the GUID in
// ProductItem, so a GUID cut short on its way into or out of the database would leave no row.
void tst_dm_UploadRecords::fullGuidRoundTripsThroughCorrespondence()
{
    const QString guid = Tdm_UploadRecords::NewGuidText();
    QVERIFY(kGuid32.match(guid).hasMatch());
    exec("update ProductItem set uGUID=? where intID=11", {guid});
    dm_UploadRecords->SaveGlobalKeyAndCheck(46, 7001, guid);
    QCOMPARE(rows("select intTableID, intLocalKey, intGlobalKey, uGUID from Sys_GlobalKeyCorrRecords"),
             QStringList{QStringLiteral("46|11|7001|") + guid});
    // The lookup goes the other way here, from the server's key back to the local one.
    QCOMPARE(dm_DAO->GetLocalKey(46, 7001), 11);
}

void tst_dm_UploadRecords::rebuildItemCorrespondence_data()
{
    QTest::addColumn<bool>("enqueue");
    QTest::addColumn<bool>("activeOnly");
    QTest::addColumn<QStringList>("corr");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("statuses");

    // Kept in both: the employee's row and a row of an item no longer there.
    QTest::newRow("upload at once, active items")
        << false << true << QStringList{"46|10|1010", "46|999|4", "47|301|2301", "63|40|3"}
        << QStringList{"item_category 301", "productitem 10", "productitem 11"}
        << QStringList{"Error: 当前服务端无法访问"};
    // The old rows go even though the switch keeps new entries out of the queue, so the items have
    // no correspondence until they are uploaded again.
    QTest::newRow("queue, switch off: nothing sent")
        << true << false << QStringList{"46|999|4", "63|40|3"} << QStringList{} << QStringList{};
}

void tst_dm_UploadRecords::rebuildItemCorrespondence()
{
    QFETCH(bool, enqueue);
    QFETCH(bool, activeOnly);
    QFETCH(QStringList, corr);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, statuses);
    // Item 12 is stopped. It shows the effect of activeOnly, which leaves it without a GUID.
    exec("insert into ProductItem (intID, vhrCode, vhrName, intDataType, bitIsStop) values (12, 'P12', 'x', "
         "1, 1)");
    exec("insert into Sys_GlobalKeyCorrRecords (intTableID, intLocalKey, intGlobalKey, uGUID) values"
         " (46, 10, 1, 'ITEM10'), (47, 301, 2, 'CAT301'), (63, 40, 3, 'E'), (46, 999, 4, 'GONE')");
    QStringList calls;
    dm_UploadRecords->SetSender([&](const QString& table, int, QString&, int& key, const QDomDocument&) {
        // The sender is not told the local key, so it is worked out from the order of the calls:
        // the category comes first, then item 10, then item 11. A change in the order of upload
        // has to be followed here.
        const int local = table == QLatin1String("item_category") ? 301 : (calls.size() == 1 ? 10 : 11);
        calls << QStringLiteral("%1 %2").arg(table).arg(local);
        // An exception from the sender must not end the rebuild or leave
        // RebuildItemCorrespondence. It becomes a status text, with this service message replaced
        // by the Chinese one in the data row.
        if (local == 11)
            throw EKorvaneError(QStringLiteral("#Service cannot access#"));
        // Makes keys that can be recognised in the result: 2000 + 301 = 2301 for the category and
        // 1000 + 10 = 1010 for the item.
        key = (table == QLatin1String("item_category") ? 2000 : 1000) + local;
        return true;
    });
    QStringList posted;
    dm_UploadRecords->SetStatusReceiver([&](const QString& s) { posted << s; });

    dm_UploadRecords->RebuildItemCorrespondence(enqueue, activeOnly);

    QCOMPARE(rows("select intTableID, intLocalKey, intGlobalKey from Sys_GlobalKeyCorrRecords"
                  " order by intTableID, intLocalKey"),
             corr);
    QCOMPARE(calls, sent);
    QCOMPARE(posted, statuses);
    // Holds in both rows for different reasons: the direct uploads do not pass through the queue,
    // and with the switch off nothing enters it.
    QCOMPARE(dm_UploadRecords->GetPendingCount(), 0);
    // Every item that was prepared has its GUID; a stopped one only when all were.
    QCOMPARE(
        kGuid32.match(TestSql::value("select uGUID from ProductItem where intID=12").toString()).hasMatch(),
        !activeOnly);
    QCOMPARE(TestSql::value("select uGUID from ProductItem where intID=10").toString(),
             QStringLiteral("ITEM10"));
}

void tst_dm_UploadRecords::rebuildEmployeeCorrespondenceQueues()
{
    // Employee 41 is marked as deleted and has no GUID. As activeOnly is false below, it must
    // still be prepared and queued. Both employees have job 302.
    exec("insert into Employee (intID, vhrCode, vhrName, intJobID, bitIsDel, uGUID) values"
         " (40, 'E40', '甲', 302, 0, 'E40'), (41, 'E41', '乙', 302, 1, null)");
    // Employees (63) and jobs (64) lose their rows in this rebuild. The item row (46) belongs to
    // the other rebuild and has to stay.
    exec("insert into Sys_GlobalKeyCorrRecords (intTableID, intLocalKey, intGlobalKey, uGUID) values"
         " (63, 40, 1, 'E40'), (64, 302, 2, 'JOB302'), (46, 10, 3, 'ITEM10')");
    dm_UploadRecords->SetUploadEnabled(true);

    dm_UploadRecords->RebuildEmployeeCorrespondence(true, false);

    QCOMPARE(rows("select intTableID, intLocalKey from Sys_GlobalKeyCorrRecords"), QStringList{"46|10"});
    // The job goes once: its entry is pending when the second employee comes.
    QCOMPARE(
        rows(
            "select vhrTable, intKeyID, bitUpdateLocalGlobalCorr from sys_UploadRecordsQueue order by intID"),
        (QStringList{"empl_category|302|1", "employee|40|1", "employee|41|1"}));
    QVERIFY(kGuid32.match(TestSql::value("select uGUID from Employee where intID=41").toString()).hasMatch());
}

void tst_dm_UploadRecords::queueAllProductStock()
{
    // Two active products, one stopped product added below and the two items of init with another
    // data type. Only 20 and 21 may ever come into the stock queue.
    exec("insert into ProductItem (intID, vhrCode, vhrName, intDataType, uGUID) values"
         " (20, 'P20', '膏', 1, 'ITEM20'), (21, 'P21', '露', 1, 'ITEM21')");
    exec("insert into ProductItem (intID, vhrCode, vhrName, intDataType, bitIsStop) values (22, 'P22', '停', "
         "1, 1)");
    // Makes product 20 known to the server while 21 stays unknown, which is the difference that
    // the parameter of QueueAllProductStock is about.
    exec("insert into Sys_GlobalKeyCorrRecords (intTableID, intLocalKey, intGlobalKey, uGUID) values"
         " (46, 20, 55, 'ITEM20')");
    dm_UploadRecords->SetUploadEnabled(true);
    QStringList calls;
    dm_UploadRecords->SetSender([&](const QString& table, int, QString&, int& key, const QDomDocument&) {
        calls << table;
        key = 77;
        return true;
    });

    // With true, products the server does not know are passed over, so 21 is missing from the
    // queue and the sender is not used.
    dm_UploadRecords->QueueAllProductStock(true);
    QCOMPARE(rows("select vhrTable, intKeyID from sys_UploadRecordsQueue order by intID"),
             QStringList{"product_shopstock|20"});
    QVERIFY(calls.isEmpty());

    // Unknown products are uploaded first; their key is kept.
    dm_UploadRecords->QueueAllProductStock(false);
    // Only product 21 is sent, at once and not through the queue, since its stock entry means
    // nothing to the server before the product has a global key. Product 20 is known already, and
    // its pending stock entry is not doubled.
    QCOMPARE(calls, QStringList{"productitem"});
    QCOMPARE(rows("select vhrTable, intKeyID from sys_UploadRecordsQueue order by intID"),
             (QStringList{"product_shopstock|20", "product_shopstock|21"}));
    QCOMPARE(dm_DAO->GetGlobalKey(46, 21), 77);
}

void tst_dm_UploadRecords::shopTransferRegistry()
{
    // The second registry holds the member rows of the shop data transfer;
    // the queue's registry does not know them.
    const QList<Tdm_UploadRecords::TRegistryRow> transfer =
        Tdm_UploadRecords::RegistryRows(Tdm_UploadRecords::ShopTransferRegistry);
    QCOMPARE(transfer.size(), 1);
    QCOMPARE(transfer[0].Name, QString("member_info"));
    QCOMPARE(transfer[0].RealName, QString("net_member.member_Info"));
    // 0 means that these rows have no table in the key correspondence.
    QCOMPARE(transfer[0].CorrTableId, 0);
    const QList<Tdm_UploadRecords::TRegistryRow> upload =
        Tdm_UploadRecords::RegistryRows(Tdm_UploadRecords::UploadRegistry);
    QCOMPARE(upload.size(), 20);
    QVERIFY(std::none_of(upload.cbegin(), upload.cend(),
                         [](const auto& r) { return r.Name == QLatin1String("member_info"); }));
    // The name is valid in the other registry only, so the upload queue must refuse it like any
    // unknown table.
    QCOMPARE(ErrorOf([] {
                 dm_UploadRecords->BuildDocument(QStringLiteral("member_info"), QString(), 1, 1, nullptr);
             }).isEmpty(),
             false);

    // Its select reads a member of the member database, its GUID column
    // first.
    const QString memberDb = m_home->filePath("net_member.db");
    TestSql::execOnFile(memberDb, {"CREATE TABLE member_Info (intID INTEGER PRIMARY KEY, vhrName TEXT)",
                                   "INSERT INTO member_Info VALUES (7, '王五')"});
    // The select names its table with the prefix net_member, so the separate file has to be
    // attached under exactly this name before the statement can be prepared.
    exec("ATTACH DATABASE ? AS net_member", {memberDb});
    QSqlQuery q(DMSys->Connection());
    QVERIFY(q.prepare(transfer[0].Sql));
    q.bindValue(":intID", 7);
    QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
    QCOMPARE(q.record().fieldName(0), QString("_intID"));
    QCOMPARE(q.value("_intID").toInt(), 7);
    QCOMPARE(q.value("vhrName").toString(), QString("王五"));
    // Ends the open select. SQLite refuses to detach a database while a statement is still reading
    // from it.
    q.finish();
    exec("DETACH DATABASE net_member");
}

void tst_dm_UploadRecords::correspondenceCheck()
{
    // Starts with values that cannot be a right result, so the zeros below prove that both were
    // written for an empty table.
    int count = -1;
    int check = -1;
    dm_UploadRecords->ComputeCorrespondenceCheck(count, check);
    QCOMPARE(count, 0);
    QCOMPARE(check, 0);
    exec("insert into Sys_GlobalKeyCorrRecords (intTableID, intLocalKey, intGlobalKey, uGUID) values"
         " (46, 3, 5, 'A'), (63, 6, 6, 'B')");
    // The check value is the exclusive or of all local and global keys: 3 ^ 5 = 6 and 6 ^ 6 = 0,
    // together 6.
    dm_UploadRecords->ComputeCorrespondenceCheck(count, check);
    QCOMPARE(count, 2);
    QCOMPARE(check, 6);
    // Keys that share bits cancel out.
    exec("insert into Sys_GlobalKeyCorrRecords (intTableID, intLocalKey, intGlobalKey, uGUID) values"
         " (46, 1, 2, 'C'), (47, 3, null, 'D')");
    // A null global key counts as 0 and its row still counts in the number. The new rows give 1 ^
    // 2 = 3 and 3 ^ 0 = 3, which cancel out, so the check value stays at 6 and only the count
    // tells the two states apart.
    dm_UploadRecords->ComputeCorrespondenceCheck(count, check);
    QCOMPARE(count, 4);
    QCOMPARE(check, 6);
}

// Each saved key asks for a report, but the first one starts a single-shot timer and those that
// follow while it runs join it. A long upload thus gives a report every 20 seconds at most and not
// one for each record.
void tst_dm_UploadRecords::burstOfSavesGivesOneReport()
{
    QList<QPair<int, int>> reports;
    dm_UploadRecords->SetCheckReceiver([&](int count, int check) { reports.append({count, check}); });
    exec("update ProductItem set uGUID=? where intID=10", {kItemGuid});
    QTimer* timer = dm_UploadRecords->CheckTimer();
    QVERIFY(!timer->isActive());
    dm_UploadRecords->SaveGlobalKeyAndCheck(46, 3, kItemGuid);
    QVERIFY(timer->isActive());
    QVERIFY(timer->isSingleShot());
    QCOMPARE(timer->interval(), 20000);
    // A restart by the second save would put the remaining time back to 20000, above this value.
    // Without this rule a steady flow of saves could put the report off for ever.
    const int remaining = timer->remainingTime();
    dm_UploadRecords->SaveGlobalKeyAndCheck(47, 5, QStringLiteral("CAT301"));
    QVERIFY(timer->remainingTime() <= remaining); // not started again
    QVERIFY(reports.isEmpty());

    // Let the running timer fall due now.
    timer->setInterval(5);
    // Item 10 gets the global key 8 in place of 3, so there are two rows and not three. The save
    // comes before the event loop runs again, so the coming report already includes it.
    dm_UploadRecords->SaveGlobalKeyAndCheck(46, 8, kItemGuid);
    QTRY_COMPARE(reports.size(), 1);
    // Leaves time for a second report, which must not come. The expected check value is 10 ^ 8 ^
    // 301 ^ 5 = 298.
    QTest::qWait(50);
    QCOMPARE(reports.size(), 1);
    // Rows (10, 8) and (301, 5).
    QCOMPARE(reports.first(), qMakePair(2, 10 ^ 8 ^ 301 ^ 5));
}

void tst_dm_UploadRecords::restructureKeepsRowsWithoutDownload_data()
{
    QTest::addColumn<int>("downloader"); // 0 none, 1 raises, 2 refused, 3 no CorrSet
    QTest::addColumn<QString>("error");
    QTest::newRow("no downloader") << 0 << "无法从服务端取得对应数据，原有对应数据未改动";
    QTest::newRow("download fails") << 1 << "当前服务端无法访问";
    QTest::newRow("server refuses") << 2 << "无此门店";
    QTest::newRow("reply without CorrSet") << 3 << "服务端对应数据无效，原有对应数据未改动";
}

// The old rows may only be deleted once a usable reply is there. Each way of not getting one must
// raise its error and leave both rows as they were.
void tst_dm_UploadRecords::restructureKeepsRowsWithoutDownload()
{
    QFETCH(int, downloader);
    QFETCH(QString, error);
    exec("insert into Sys_GlobalKeyCorrRecords (intTableID, intLocalKey, intGlobalKey, uGUID) values"
         " (46, 10, 500, 'ITEM10'), (64, 302, 600, 'JOB302')");
    int reports = 0;
    dm_UploadRecords->SetCheckReceiver([&](int, int) { ++reports; });
    // Case 0 falls to the default and sets no downloader at all. Case 2 shows that the server's
    // own cause becomes the error text, and case 3 that a successful reply without the CorrSet
    // element is still refused.
    switch (downloader) {
    case 1:
        dm_UploadRecords->SetDownloader(
            []() -> QDomDocument { throw EKorvaneError(QStringLiteral("当前服务端无法访问")); });
        break;
    case 2:
        dm_UploadRecords->SetDownloader([] {
            QDomDocument d;
            d.setContent(QStringLiteral("<Result Succeed=\"false\" Cause=\"无此门店\"/>"));
            return d;
        });
        break;
    case 3:
        dm_UploadRecords->SetDownloader([] { return replyOf(QString()); });
        break;
    default:
        break;
    }
    QCOMPARE(ErrorOf([] { dm_UploadRecords->RestructureCorrespondence(); }), error);
    QCOMPARE(
        rows("select intTableID, intLocalKey, intGlobalKey from Sys_GlobalKeyCorrRecords order by intID"),
        (QStringList{"46|10|500", "64|302|600"}));
    // Nothing changed, so no check values are reported either.
    QCOMPARE(reports, 0);
}

void tst_dm_UploadRecords::restructureFromDownload()
{
    exec("update ProductItem set uGUID=? where intID=10", {kItemGuid});
    exec("insert into Employee (intID, vhrCode, vhrName, uGUID) values (40, 'E40', '员工', ?)", {kEmplGuid});
    // Item 11 has a valid GUID locally but is not in the download. Its row must vanish, because
    // the rebuild replaces the table and does not merge into it.
    exec("insert into Sys_GlobalKeyCorrRecords (intTableID, intLocalKey, intGlobalKey, uGUID) values"
         " (46, 11, 900, 'ITEM11')");
    // A server row is taken over only if its GUID belongs to a local record of the right kind.
    // JOB302 does exist in BaseData, but under the job parent, so offering it for table 47 must
    // not match.
    dm_UploadRecords->SetDownloader([] {
        return replyOf(
            QStringLiteral("<CorrSet>") +
            corrPart(46, {{500, kItemGuid}, {501, QStringLiteral("99999999999999999999999999999999")}}) +
            corrPart(47, {{700, QStringLiteral("CAT301")}, {701, QStringLiteral("JOB302")}}) +
            corrPart(63, {{800, kEmplGuid}}) + corrPart(99, {{1, kItemGuid}}) + QStringLiteral("</CorrSet>"));
    });
    QList<QPair<int, int>> reports;
    dm_UploadRecords->SetCheckReceiver([&](int count, int check) { reports.append({count, check}); });

    dm_UploadRecords->RestructureCorrespondence();

    // The unknown GUID, the job offered as an item category and the unknown
    // table add nothing; the old row is gone; GUIDs are kept whole.
    QCOMPARE(rows("select intTableID, intLocalKey, intGlobalKey, uGUID from Sys_GlobalKeyCorrRecords"
                  " order by intTableID"),
             (QStringList{QStringLiteral("46|10|500|") + kItemGuid, "47|301|700|CAT301",
                          QStringLiteral("63|40|800|") + kEmplGuid}));
    // The report is there as soon as the rebuild returns, without the delay used for single saves.
    // Three rows give the check value 359.
    QCOMPARE(reports, (QList<QPair<int, int>>{{3, 10 ^ 500 ^ 301 ^ 700 ^ 40 ^ 800}}));
}

void tst_dm_UploadRecords::tableUpdateRecordModel_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("valid");
    QTest::newRow("business_day") << "business_day" << true;
    // The name differs from the row's title in upper case only, which shows that the check of
    // table names ignores case.
    QTest::newRow("Material_InOut_Category_Day") << "MATERIAL_INOUT_CATEGORY_DAY" << true;
    QTest::newRow("x") << "x" << false;
}

void tst_dm_UploadRecords::tableUpdateRecordModel()
{
    QFETCH(QString, table);
    QFETCH(bool, valid);
    // The model becomes a child of this object and is deleted with it, so the test must not delete
    // it itself.
    QObject owner;
    TDM_Model_TableUpdateRecord* model = TDM_Model_TableUpdateRecord::CreateForTable(&owner, false, table);
    QCOMPARE(model->parent(), &owner);
    QCOMPARE(model->IsValidTable(), valid);
    QVERIFY(!model->UploadTimer().isActive());
    QCOMPARE(model->UploadTimer().interval(), 60000);
    // Starts as true so that the false expected for a valid table must come from the call. For an
    // invalid name the call throws and the value is not looked at.
    bool added = true;
    QCOMPARE(ErrorOf([&] { added = model->AddToUploadQueue(); }),
             valid ? QString() : QStringLiteral("无效的表名"));
    if (valid) {
        QVERIFY(!added);
        QCOMPARE(model->AddedCount(), 0);
        QCOMPARE(model->FailedCount(), 0);
    }
    // Switching on starts the timer even for an invalid table name, since this part runs for all
    // rows. The interval is a minute, so the timer does not fall due within the test.
    model->SetAutoUpload(true);
    QVERIFY(model->UploadTimer().isActive());
    QVERIFY(model->AutoUpload());
    model->SetAutoUpload(false);
    QVERIFY(!model->UploadTimer().isActive());
}

void tst_dm_UploadRecords::manualUploadBatch()
{
    exec("insert into UpLoadData (bitIsUpLoad) values (0), (0), (1)");
    // Only rows whose flag is 0 are waiting, so the third is not counted.
    QCOMPARE(TUpLoadData::WaitingCount(), 2);
    // With no batch set there is nothing to run, and the result is an empty text and not an error.
    QCOMPARE(TUpLoadData::RunBatch(), QString());
    QString inner;
    // The batch calls RunBatch from inside itself. The inner call must return the busy text at
    // once; if it ran the batch again, it would go round without end.
    TUpLoadData::SetBatch([&] {
        inner = TUpLoadData::RunBatch();
        return QStringLiteral("上传成功");
    });
    QCOMPARE(TUpLoadData::RunBatch(), QStringLiteral("上传成功"));
    QCOMPARE(inner, QStringLiteral("正在上传数据，请稍等... ..."));
    QVERIFY(!TUpLoadData::IsBusy());
    // An error in the batch goes on to the caller, but the busy mark has to be cleared on this way
    // out as well. Otherwise each later call would only get the busy text.
    TUpLoadData::SetBatch([]() -> QString { throw EKorvaneError(QStringLiteral("断开")); });
    QCOMPARE(ErrorOf([] { TUpLoadData::RunBatch(); }), QStringLiteral("断开"));
    QVERIFY(!TUpLoadData::IsBusy());
}

KORVANE_TEST_MAIN(tst_dm_UploadRecords)

} // namespace tst_dm_UploadRecords_unit
#include "tst_dm_UploadRecords.moc"
