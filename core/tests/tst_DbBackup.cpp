// Backups of the database file and compaction.
#include "core/AccessDB.h"
#include "core/DBHelper.h"
#include "core/DbBackup.h"
#include "core/DbSchema.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"

#include "core/testsupport/TestRegistry.h"
#include <QDomDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QtTest>
#include <atomic>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>

namespace tst_DbBackup_unit {

namespace {

// Gives an empty array both for an empty file and for one that can't be opened, so a test that
// must tell the two apart also has to ask whether the file exists.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content. The QVERIFY here returns from this helper alone: the failure is
// recorded, but the calling test runs on.
void writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// Tag names of the root's children in document order, whatever the root is called. A log that is
// missing or isn't well-formed XML gives an empty list, the same as a log without entries.
QStringList logEntries(const QString& logFile)
{
    QDomDocument doc;
    QFile f(logFile);
    if (!f.open(QIODevice::ReadOnly) || !doc.setContent(&f))
        return {};
    QStringList out;
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        out << e.tagName();
    return out;
}

// Answers -1 when the query fails, as it does for a table that doesn't exist. The restore tests
// rely on the difference: -1 means the table is gone, 0 means it is there and empty.
int countRows(const QString& file, const QString& table)
{
    // A fresh name for each call keeps this connection apart from those a test still has open; Qt
    // replaces a connection when its name is added again.
    const QString name = QUuid::createUuid().toString();
    int n = -1;
    {
        // The connection and query objects live in a block of their own because
        // QSqlDatabase::removeDatabase must run after the last of them is destroyed; otherwise Qt
        // warns that the connection is still in use.
        QSqlDatabase db = TDBHelper::OpenConnection("Data Source=" + file, name, 1000, true);
        QSqlQuery q(db);
        if (q.exec("SELECT COUNT(*) FROM " + table) && q.next())
            n = q.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(name);
    return n;
}

// The database files in the data folder (SQLite's own journal files of the
// connections a test opened left out).
QStringList dataFolderFiles(const TestHome& home)
{
    // Sorted by name, so that tests can compare the result with a fixed list and notice a leftover
    // working file as well as a missing one.
    QStringList files = QDir(home.path() + "Data").entryList(QDir::Files, QDir::Name);
    files.removeIf([](const QString& f) { return f.endsWith("-wal") || f.endsWith("-shm"); });
    return files;
}

// Keeps just the group and other bits, so an empty result means owner-only. What the owner may do
// is not looked at.
QFile::Permissions othersOf(const QString& path)
{
    return QFile::permissions(path) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                       QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
}

// Files and folders made while it lives get the permissions asked for, nothing taken away.
struct OpenUmask
{
    // umask returns the mask it replaces, which the destructor puts back even when a failed check
    // leaves the test early. With a strict mask in force, such as 077, files would come out
    // owner-only whatever mode the code asked for, and the permission tests would prove nothing.
    OpenUmask() : previous(umask(0)) {}
    ~OpenUmask() { umask(previous); }
    mode_t previous;
};

// Rows enough for several steps of the page copy, with a total that every
// consistent state of the file agrees with.
void fillForSeveralSteps(const QString& file)
{
    // The recursive query counts from 1 to 5000 and each number becomes a row with 1500 random
    // bytes, about 7.5 MB together. These rows carry intBatch 0, which marks them as the ones
    // LedgerWriter removes later. LedgerTotal starts with a single row holding 5000.
    TestSql::execOnFile(file,
                        {"CREATE TABLE Ledger (intID INTEGER PRIMARY KEY, intBatch INTEGER, blbData BLOB)",
                         "CREATE TABLE LedgerTotal (intCount INTEGER)",
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)"
                         " INSERT INTO Ledger (intBatch, blbData) SELECT 0, randomblob(1500) FROM n",
                         "INSERT INTO LedgerTotal SELECT COUNT(*) FROM Ledger"});
}

// What a copy holds: its page check's verdict, its rows and their total.
struct CopyState
{
    QString verdict;
    // The two defaults differ on purpose: if the counts can't be read, rows and total stay -1 and
    // -2, and a check that they are equal fails.
    int rows = -1;
    int total = -2;
};

// Reads the number of rows and the stored total in one SELECT, so both come from the same state
// even if the file is being written to.
CopyState stateOf(const QString& file)
{
    CopyState s;
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = TDBHelper::OpenConnection("Data Source=" + file, name, 1000, true);
        QSqlQuery q(db);
        // SQLite answers a single row "ok" for a sound file and otherwise a list of problems, of
        // which the first is kept here.
        if (q.exec("PRAGMA integrity_check") && q.next())
            s.verdict = q.value(0).toString();
        if (q.exec("SELECT (SELECT COUNT(*) FROM Ledger), (SELECT intCount FROM LedgerTotal)") && q.next()) {
            s.rows = q.value(0).toInt();
            s.total = q.value(1).toInt();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return s;
}

// Another program writing to the database in its own thread: units that add
// rows, remove old ones and keep the total, until it is stopped.
class LedgerWriter
{
public:
    // With checkpoint, every unit is copied into the database file at once
    // (the pages a reader of an older state takes from the log).
    explicit LedgerWriter(const QString& file, bool checkpoint = false)
        : m_thread([this, file, checkpoint] {
              // The thread opens a connection of its own through the C interface, since a
              // QSqlDatabase connection may be used only in the thread that created it. If opening
              // fails the loop is skipped, no commit is ever counted, and waitForCommitAfter gives
              // false after its time limit.
              sqlite3* db = nullptr;
              if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
                  SQLITE_OK) {
                  // Waits up to 5 seconds for a lock held by someone else instead of failing at
                  // once, so a short collision with the copy does not count as a failure.
                  sqlite3_busy_timeout(db, 5000);
                  while (!m_stop.load()) {
                      // One unit adds 7 rows and removes the 3 oldest of batch 0, so the ledger
                      // goes from 5000 to 5004, then 5008, and keeps growing. The SELECT from
                      // Ledger merely supplies 7 rows to insert. BEGIN IMMEDIATE takes the write
                      // lock at the start, and the total is renewed before COMMIT, so no committed
                      // state has rows and total that disagree.
                      const int rc = sqlite3_exec(
                          db,
                          "BEGIN IMMEDIATE;"
                          "INSERT INTO Ledger (intBatch, blbData) SELECT 1, randomblob(1500) FROM Ledger "
                          "LIMIT 7;"
                          "DELETE FROM Ledger WHERE intID IN (SELECT intID FROM Ledger WHERE intBatch = 0"
                          " ORDER BY intID LIMIT 3);"
                          "UPDATE LedgerTotal SET intCount = (SELECT COUNT(*) FROM Ledger);"
                          "COMMIT;",
                          nullptr, nullptr, nullptr);
                      if (rc != SQLITE_OK) {
                          // sqlite3_exec stops at the first statement that fails and leaves the
                          // transaction open. Without the rollback the next BEGIN would fail too.
                          // If BEGIN itself was what failed, this does nothing and its error is
                          // ignored.
                          sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                          ++m_failures;
                      } else {
                          // A passive checkpoint copies what it can without waiting for readers or
                          // writers. It runs before the commit is counted, so whoever sees the new
                          // count knows the checkpoint has been attempted already.
                          if (checkpoint)
                              sqlite3_exec(db, "PRAGMA wal_checkpoint(PASSIVE)", nullptr, nullptr, nullptr);
                          ++m_commits;
                      }
                  }
              }
              // Also reached when opening failed, because SQLite may hand out a handle even then
              // that has to be released; closing a null handle does nothing.
              sqlite3_close_v2(db);
          })
    {}
    // Destroying a std::thread that is still joinable ends the whole program, so the thread is
    // joined here too, for tests that leave early on a failed check.
    ~LedgerWriter() { stop(); }
    // The flag is read between units, so a unit under way is finished or rolled back first. After
    // the return the counters no longer change. May be called more than once: the joinable test
    // skips a second join.
    void stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }
    int commits() const { return m_commits.load(); }
    int failures() const { return m_failures.load(); }
    // Waits until the writer has committed once more than seen.
    bool waitForCommitAfter(int seen) const
    {
        // Looks once per millisecond and gives up after 10 seconds, so a writer that is stuck
        // makes the test fail rather than hang. With seen = 0 it waits for the very first commit.
        QElapsedTimer t;
        t.start();
        while (m_commits.load() <= seen && t.elapsed() < 10000)
            QThread::msleep(1);
        return m_commits.load() > seen;
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_commits{0};
    std::atomic<int> m_failures{0};
    // Has to stay the last member: members are initialised in the order of declaration and the
    // thread starts running at once, so the flag and the counters must exist before it.
    std::thread m_thread;
};

// A backup as a version of the program that had only the given schema files
// made it, with rows of its own in the tables it has: a settings row, a
// member, a top-up bill and a sale bill where those tables exist.
void makeOldBackup(const QString& file, const QString& lastSchemaFile)
{
    // The schema stops at lastSchemaFile, so later tables may be absent; the rows below are
    // inserted according to what is really there.
    TestHome::createOlderDatabase(file, lastSchemaFile);
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(file);
        QVERIFY(db.open());
        // Asks the open database for its tables instead of deriving them from the schema file's
        // name, so one helper serves each of the old versions.
        const auto has = [&db](const QString& table) { return db.tables().contains(table); };
        QSqlQuery q(db);
        QVERIFY2(q.exec("INSERT INTO BasicData_SystemProfile (intID, vhrCategory, vhrKey, vhrValue)"
                        " VALUES (99901, 'Old', 'Kept', '留下的设置')"),
                 qPrintable(q.lastError().text()));
        QVERIFY(q.exec("INSERT INTO UseCompany (vhrCode, vhrName) VALUES ('S1', '老店')"));
        if (has("Member_Info"))
            QVERIFY(
                q.exec("INSERT INTO Member_Info (intID, vhrCode, vhrName) VALUES (9901, 'M9901', '老会员')"));
        // The bill gets a creation time and no bill date. The upgrade test checks that this gap
        // stays NULL after the restore.
        if (has("SaveMoneyBill"))
            QVERIFY2(q.exec("INSERT INTO SaveMoneyBill (intID, vhrCode, decFUNDMoney, dtmCreateTime)"
                            " VALUES (9901, '000001', 120.5, '2020-01-02 09:30:00')"),
                     qPrintable(q.lastError().text()));
        if (has("Sale_Bill"))
            QVERIFY(q.exec("INSERT INTO Sale_Bill (intID, vhrBillCode, dtmFillDate)"
                           " VALUES (9901, 'OLD0001', '2020-01-02 00:00:00')"));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// What a query answers on a file, each row its values joined by '|'.
QStringList rowsOf(const QString& file, const QString& sql)
{
    // A failed query yields one entry beginning with "error", so it can't be mistaken for a query
    // without rows; callers test for that prefix. A NULL value turns into an empty string.
    QStringList out;
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = TDBHelper::OpenConnection("Data Source=" + file, name, 1000, true);
        QSqlQuery q(db);
        if (!q.exec(sql))
            out << "error: " + q.lastError().text();
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            out << values.join('|');
        }
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

// The schema of a database: every table, index, trigger and view with its
// SQL, and the schema files it has had.
QStringList schemaOf(const QString& file)
{
    // Both queries are ordered, so two databases that got their objects in a different order still
    // compare equal. The SQL text is compared as stored, and a difference in a column definition
    // therefore shows up.
    return rowsOf(file, "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'"
                        " ORDER BY type, name") +
           rowsOf(file, "SELECT vhrFile FROM Sys_SchemaVersion ORDER BY vhrFile");
}

// Rows per table, of every table of a database.
QMap<QString, int> rowCountsOf(const QString& file)
{
    // The names are read first, and countRows then opens a connection for each table. SQLite's
    // internal tables are left out, as in schemaOf.
    QMap<QString, int> counts;
    for (const QString& table : rowsOf(file, "SELECT name FROM sqlite_master WHERE type = 'table'"
                                             " AND name NOT LIKE 'sqlite_%'"))
        counts.insert(table, countRows(file, table));
    return counts;
}

} // namespace

// Qt Test runs the private slots in the order declared and takes the rows for a test from the slot
// of the same name ending in _data. Each test builds its own TestHome, so none depends on files
// another one left behind.
class tst_DbBackup : public QObject
{
    Q_OBJECT
private slots:
    void copyIsAReadableDatabase();
    void missingDatabaseTouchesNothing();
    void failedCopyKeepsOldTarget();
    void autoBackupKeepsNewest_data();
    void autoBackupKeepsNewest();
    void sameSecondReusesEntry();
    void logWithoutRootIsReplaced();
    void failedAutoBackupPrunesNothing();
    void unreadableLogRaises();
    void compactionShrinksAndKeepsData();
    void failedCompactionLeavesFileIntact();
    void copyHoldsRowsNotYetCheckpointed();
    void backupsAreOwnerOnly();
    void restoreReplacesTheDatabaseAndKeepsTheOldOne();
    void olderBackupIsBroughtUpToDate_data();
    void olderBackupIsBroughtUpToDate();
    void badCopyChangesNothing_data();
    void badCopyChangesNothing();
    void restoreRefusedWhileAnotherProgramHasTheDatabase();
    void copyHoldsOneStateWhileAnotherConnectionWrites_data();
    void copyHoldsOneStateWhileAnotherConnectionWrites();
    void unfinishedCopyLeavesNothingUnderTheName_data();
    void unfinishedCopyLeavesNothingUnderTheName();
};

void tst_DbBackup::copyIsAReadableDatabase()
{
    TestHome home;
    const QString target = home.filePath("copy.mdbbak");
    // The result is a number: 1 for a finished backup, 0 in the tests below where it fails.
    QCOMPARE(BackupDatabaseFile(target), 1);
    QCOMPARE(countRows(target, "Sys_SchemaVersion"), countRows(home.databasePath(), "Sys_SchemaVersion"));
    // Over an existing target.
    QCOMPARE(BackupDatabaseFile(target), 1);
    // Neither working name may remain beside the target once the copy is done, also when it
    // replaced an earlier backup.
    QVERIFY(!QFile::exists(target + ".tmp"));
    QVERIFY(!QFile::exists(target + ".new"));
}

void tst_DbBackup::missingDatabaseTouchesNothing()
{
    TestHome home(TestHome::WithoutDatabase);
    const QString target = home.filePath("old.mdbbak");
    // An earlier backup under the same name, so that the test shows it survives when there is
    // nothing to copy.
    writeAll(target, "old backup");
    QCOMPARE(BackupDatabaseFile(target), 0);
    QCOMPARE(readAll(target), QByteArray("old backup"));
}

void tst_DbBackup::failedCopyKeepsOldTarget()
{
    TestHome home(TestHome::WithoutDatabase);
    // The database file is there but unreadable as a database: the copy fails.
    QDir().mkpath(home.path() + "Data");
    // 8192 times 'x' has no SQLite header. Unlike in missingDatabaseTouchesNothing the file
    // exists, so the failure comes from reading it and not from its absence.
    writeAll(home.databasePath(), QByteArray(8192, 'x'));
    const QString target = home.filePath("old.mdbbak");
    writeAll(target, "old backup");
    QCOMPARE(BackupDatabaseFile(target), 0);
    QCOMPARE(readAll(target), QByteArray("old backup"));
    QVERIFY(!QFile::exists(target + ".tmp"));
    QVERIFY(!QFile::exists(target + ".new"));
}

void tst_DbBackup::autoBackupKeepsNewest_data()
{
    QTest::addColumn<int>("existing");
    QTest::addColumn<int>("keep");
    // Expected is the smaller of existing + 1 and keep, but at least 1. With 5 and 3 there are 6
    // after the new backup and three go; with 1 and 3 there are 2 and none goes.
    QTest::addColumn<int>("entriesAfter");
    QTest::newRow("3 of 3: oldest goes") << 3 << 3 << 3;
    QTest::newRow("5 with keep lowered to 3") << 5 << 3 << 3;
    QTest::newRow("below the limit") << 1 << 3 << 2;
    // Keeping 0 still leaves one entry: the backup just made is not pruned.
    QTest::newRow("keep 0 on an empty log") << 0 << 0 << 1;
    QTest::newRow("keep 0 with entries") << 2 << 0 << 1;
}

void tst_DbBackup::autoBackupKeepsNewest()
{
    QFETCH(int, existing);
    QFETCH(int, keep);
    QFETCH(int, entriesAfter);
    TestHome home;
    const QString folder = home.path() + "DataBack/";
    const QDateTime t0(QDate(2024, 3, 1), QTime(18, 0, 0));
    // The limit of 100 keeps these preparing calls from pruning anything, and one second between
    // them gives each backup a name of its own.
    for (int i = 0; i < existing; ++i)
        QVERIFY(AutoBackupDatabase(folder, 100, t0.addSecs(i)));
    QCOMPARE(logEntries(AutoBackupLogFileName()).size(), existing);
    // An hour after 18:00:00, which gives the name d20240301_190000 checked below and sets it
    // apart from the prepared ones.
    const QDateTime now = t0.addSecs(3600);
    QVERIFY(AutoBackupDatabase(folder, keep, now));
    const QStringList entries = logEntries(AutoBackupLogFileName());
    QCOMPARE(entries.size(), entriesAfter);
    // New entries go to the end of the log, so the first ones are the oldest.
    QCOMPARE(entries.last(), QString("d20240301_190000"));
    QVERIFY(QFile::exists(folder + "d20240301_190000.mdbbak"));
    // Files of dropped entries are gone, files of kept entries stay.
    const QStringList files = QDir(folder).entryList({"*.mdbbak"}, QDir::Files, QDir::Name);
    // The count together with the loop shows that log and folder agree: no file without an entry,
    // no entry without a file.
    QCOMPARE(files.size(), entriesAfter);
    for (const QString& e : entries)
        QVERIFY(files.contains(e + ".mdbbak"));
}

void tst_DbBackup::sameSecondReusesEntry()
{
    TestHome home;
    const QString folder = home.path() + "DataBack/";
    const QDateTime t(QDate(2024, 3, 1), QTime(18, 30, 5));
    QVERIFY(AutoBackupDatabase(folder, 3, t));
    // Names go down to the second, so this call gets the same name as the one before. It has to
    // replace file and entry; a second entry would count one file twice when pruning.
    QVERIFY(AutoBackupDatabase(folder, 3, t));
    QCOMPARE(logEntries(AutoBackupLogFileName()), QStringList{"d20240301_183005"});
    // An entry whose file was deleted by hand is dropped without error.
    QVERIFY(QFile::remove(folder + "d20240301_183005.mdbbak"));
    // With a limit of 1 the entry of 18:30:05 has to go although its file no longer exists,
    // leaving just the one of 18:30:06.
    QVERIFY(AutoBackupDatabase(folder, 1, t.addSecs(1)));
    QCOMPARE(logEntries(AutoBackupLogFileName()), QStringList{"d20240301_183006"});
}

void tst_DbBackup::logWithoutRootIsReplaced()
{
    TestHome home;
    // Well-formed XML whose root isn't Log. It is replaced by a new log, whereas a file that can't
    // be parsed raises, as unreadableLogRaises shows.
    writeAll(AutoBackupLogFileName(), "<?xml version=\"1.0\"?><Other><x/></Other>");
    QVERIFY(AutoBackupDatabase(home.path() + "DataBack/", 3, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))));
    QDomDocument doc;
    QFile f(AutoBackupLogFileName());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(doc.setContent(&f));
    QCOMPARE(doc.documentElement().tagName(), QString("Log"));
    // Layout of an entry: the tag is the backup's name without its suffix, Time holds the readable
    // time and the text is the full path of the file.
    const QDomElement e = doc.documentElement().firstChildElement();
    QCOMPARE(e.tagName(), QString("d20240102_030405"));
    QCOMPARE(e.attribute("Time"), QString("2024-01-02 03:04:05"));
    QCOMPARE(e.text(), home.path() + "DataBack/d20240102_030405.mdbbak");
}

void tst_DbBackup::failedAutoBackupPrunesNothing()
{
    TestHome home;
    const QString folder = home.path() + "DataBack/";
    const QDateTime t0(QDate(2024, 3, 1), QTime(8, 0, 0));
    for (int i = 0; i < 3; ++i)
        QVERIFY(AutoBackupDatabase(folder, 3, t0.addSecs(i)));
    const QByteArray logBefore = readAll(AutoBackupLogFileName());
    writeAll(home.databasePath(), QByteArray(8192, 'x')); // the copy will fail
    // The log is full at 3 entries, so a successful backup would now drop the oldest. A failed one
    // must not, or repeated failures would use up the good backups one by one.
    QVERIFY(!AutoBackupDatabase(folder, 3, t0.addSecs(60)));
    QCOMPARE(readAll(AutoBackupLogFileName()), logBefore);
    QCOMPARE(QDir(folder).entryList({"*.mdbbak"}, QDir::Files).size(), 3);
}

void tst_DbBackup::unreadableLogRaises()
{
    TestHome home;
    // Neither element is closed, so parsing fails. The error reaches the caller as an exception
    // rather than as the false of a failed copy.
    writeAll(AutoBackupLogFileName(), "<Log><unclosed>");
    QVERIFY_THROWS_EXCEPTION(std::exception,
                             AutoBackupDatabase(home.path() + "DataBack/", 3, QDateTime::currentDateTime()));
}

void tst_DbBackup::compactionShrinksAndKeepsData()
{
    TestHome home;
    const QString name = "fill";
    {
        QSqlDatabase db = TDBHelper::OpenConnection("Data Source=" + home.databasePath(), name);
        QSqlQuery q(db);
        QVERIFY(q.exec("CREATE TABLE Junk (intID INTEGER PRIMARY KEY, txtData TEXT)"));
        // One transaction for all 6000 inserts; otherwise each would be committed by itself, which
        // takes far longer.
        QVERIFY(db.transaction());
        for (int i = 0; i < 6000; ++i)
            QVERIFY(q.exec(QString("INSERT INTO Junk (txtData) VALUES ('%1')").arg(QString(500, 'a'))));
        QVERIFY(db.commit());
        // Leaves rows 1 to 10 of about 3 MB of text. Deleting gives the pages back to SQLite for
        // reuse but doesn't make the file smaller, and that is the space compaction has to
        // recover.
        QVERIFY(q.exec("DELETE FROM Junk WHERE intID > 10"));
        // Moves the log's content into the database file and empties the log, so that the size
        // taken below is that of the full data.
        QVERIFY(q.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    const qint64 before = QFileInfo(home.databasePath()).size();
    QVERIFY(TAccessDB::CompactDatabase(home.databasePath(), "pw"));
    const qint64 after = QFileInfo(home.databasePath()).size();
    // Half is a wide margin: nearly all the text was deleted, so a file that was merely rewritten
    // with its free pages would fail here.
    QVERIFY2(after < before / 2, qPrintable(QString("%1 -> %2").arg(before).arg(after)));
    QCOMPARE(countRows(home.databasePath(), "Junk"), 10);
}

void tst_DbBackup::failedCompactionLeavesFileIntact()
{
    TestHome home(TestHome::WithoutDatabase);
    QDir().mkpath(home.path() + "Data");
    writeAll(home.databasePath(), QByteArray(4096, 'z'));
    // A failure is reported by the return value and the file keeps its bytes. The last check
    // covers a path where no file exists.
    QVERIFY(!TAccessDB::CompactDatabase(home.databasePath(), "pw"));
    QCOMPARE(readAll(home.databasePath()), QByteArray(4096, 'z'));
    QVERIFY(!TAccessDB::CompactDatabase(home.filePath("nothing.mdb"), "pw"));
}

void tst_DbBackup::copyHoldsRowsNotYetCheckpointed()
{
    TestHome home;
    // A connection that is still open has written rows that are only in the
    // write-ahead log, not yet in the database file.
    TDBHelper::WithFileConnection(home.databasePath(), false, [&](QSqlDatabase& db) {
        // Turns off the automatic checkpoint, which would otherwise move the rows into the
        // database file once the log has grown enough.
        TestSql::execOn(db, "PRAGMA wal_autocheckpoint=0");
        TestSql::execOn(db, "CREATE TABLE Fresh (intID INTEGER)");
        TestSql::execOn(db, "INSERT INTO Fresh VALUES (1), (2), (3)");
        // Confirms the starting point: if the log were empty, the test would pass even for a copy
        // that ignores it.
        QVERIFY(QFileInfo(home.databasePath() + "-wal").size() > 0);
        const QString target = home.filePath("live.mdbbak");
        // Made while the connection is still open. Copying the bytes of the database file alone
        // would miss the table, and the count below would be -1 instead of 3.
        QCOMPARE(BackupDatabaseFile(target), 1);
        QCOMPARE(countRows(target, "Fresh"), 3);
    });
}

void tst_DbBackup::backupsAreOwnerOnly()
{
    TestHome home;
    // From here on the mask no longer removes any permission, so the owner-only results below come
    // from the backup code itself.
    OpenUmask open;
    const QString target = home.filePath("manual.mdbbak");
    QCOMPARE(BackupDatabaseFile(target), 1);
    QCOMPARE(othersOf(target), QFile::Permissions());

    const QString folder = home.path() + "DataBack/";
    QVERIFY(AutoBackupDatabase(folder, 3, QDateTime(QDate(2024, 3, 1), QTime(8, 0))));
    QCOMPARE(othersOf(folder), QFile::Permissions());
    QCOMPARE(othersOf(folder + "d20240301_080000.mdbbak"), QFile::Permissions());

    // The program's backup folder made readable by hand is made owner-only again.
    QVERIFY(QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ReadOther | QFile::ExeOther));
    // The folder exists already, so this checks that its permissions are corrected and not just
    // set when it is created.
    QVERIFY(MakeBackupFolder(folder));
    QCOMPARE(othersOf(folder), QFile::Permissions());
    // A new folder of the operator's choice with its parents.
    const QString chosen = home.filePath("copies/daily/");
    QVERIFY(MakeBackupFolder(chosen));
    // The parent made on the way is checked as well: both levels were missing before the call.
    QCOMPARE(othersOf(home.filePath("copies")), QFile::Permissions());
    QCOMPARE(othersOf(chosen), QFile::Permissions());
}

void tst_DbBackup::restoreReplacesTheDatabaseAndKeepsTheOldOne()
{
    TestHome home;
    OpenUmask open;
    const QString copy = home.filePath("before.mdbbak");
    QCOMPARE(BackupDatabaseFile(copy), 1);
    // A table made after the backup tells the two databases apart: the restored one must lack it
    // (-1), the kept one must hold its single row.
    TestSql::execOnFile(home.databasePath(),
                        {"CREATE TABLE Later (intID INTEGER)", "INSERT INTO Later VALUES (7)"});

    const TRestoreResult r = RestoreDatabaseFile(copy, QDateTime(QDate(2024, 3, 1), QTime(18, 30, 5)));
    QVERIFY2(r.Ok, qPrintable(r.Reason));
    // The kept copy lies beside the database and is named after the time passed in, 18:30:05
    // becoming 183005.
    QCOMPARE(r.KeptCopy, home.path() + "Data/KorvaneDB_before_restore_20240301_183005.mdb");
    QCOMPARE(countRows(home.databasePath(), "Later"), -1);
    QCOMPARE(countRows(r.KeptCopy, "Later"), 1);
    // Exactly these two files: working files of the restore have to be gone.
    QCOMPARE(dataFolderFiles(home),
             QStringList({"KorvaneDB.mdb", "KorvaneDB_before_restore_20240301_183005.mdb"}));
    QCOMPARE(othersOf(home.databasePath()), QFile::Permissions());
    // The backup itself stays as it was, and the database keeps its journal mode.
    QVERIFY(QFileInfo(copy).size() > 0);
    QVERIFY(TDBHelper::CheckDatabaseFile(home.databasePath(), TDBHelper::FullIntegrity).Ok);
    TDBHelper::WithFileConnection(home.databasePath(), false, [](QSqlDatabase& db) {
        QSqlQuery q(db);
        QVERIFY(q.exec("PRAGMA journal_mode") && q.next());
        QCOMPARE(q.value(0).toString(), QString("wal"));
    });
}

void tst_DbBackup::olderBackupIsBroughtUpToDate_data()
{
    QTest::addColumn<QString>("lastFile"); // the newest schema file the backup's version had
    const QStringList files = DbSchema::files();
    QTest::newRow("the first schema version") << QFileInfo(files.first()).fileName();
    QTest::newRow("before the top-up bill dates") << QString("0270_member_card_manage.sql");
    // The files are listed from oldest to newest, so size - 2 is the one before the last and
    // leaves a single schema file to apply.
    QTest::newRow("one version behind") << QFileInfo(files.at(files.size() - 2)).fileName();
}

void tst_DbBackup::olderBackupIsBroughtUpToDate()
{
    QFETCH(QString, lastFile);
    TestHome home;
    const QString copy = home.filePath("old.mdbbak");
    makeOldBackup(copy, lastFile);
    // Taken from the backup before the restore. On the oldest schemas a table may be missing; the
    // list then holds an "error" entry and the comparison further down is skipped.
    const QMap<QString, int> before = rowCountsOf(copy);
    const QStringList oldMembers = rowsOf(copy, "SELECT intID, vhrCode, vhrName FROM Member_Info");
    const QStringList oldBills =
        rowsOf(copy, "SELECT intID, vhrCode, decFUNDMoney, dtmCreateTime FROM SaveMoneyBill");
    // Read before the restore, so the later comparison shows that the upgrade worked on a copy and
    // not on the backup file.
    const QByteArray backupBytes = readAll(copy);

    const TRestoreResult r = RestoreDatabaseFile(copy, QDateTime(QDate(2024, 3, 1), QTime(18, 30, 5)));
    QVERIFY2(r.Ok, qPrintable(r.Reason));

    // The schema of a new database, the backup itself untouched.
    const QString fresh = home.filePath("new.mdb");
    // A database built from all schema files serves as the reference, so the test needs no change
    // when a schema file is added.
    DbSchema::createDatabase(fresh);
    QCOMPARE(schemaOf(home.databasePath()), schemaOf(fresh));
    QCOMPARE(readAll(copy), backupBytes);
    QVERIFY(TDBHelper::CheckDatabaseFile(home.databasePath(), TDBHelper::FullIntegrity).Ok);

    // Every row of the backup is there, its own rows as they were.
    const QMap<QString, int> after = rowCountsOf(home.databasePath());
    // At least as many, not equally many, because schema files may insert rows of their own. A
    // table that has disappeared counts as 0 and fails if it had rows.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QVERIFY2(after.value(it.key()) >= it.value(), qPrintable(it.key()));
    QCOMPARE(rowsOf(home.databasePath(), "SELECT vhrValue FROM BasicData_SystemProfile WHERE intID = 99901"),
             QStringList{"留下的设置"});
    QCOMPARE(rowsOf(home.databasePath(), "SELECT vhrName FROM UseCompany WHERE vhrCode = 'S1'"),
             QStringList{"老店"});
    if (!oldMembers.first().startsWith("error"))
        QCOMPARE(rowsOf(home.databasePath(), "SELECT intID, vhrCode, vhrName FROM Member_Info"), oldMembers);
    if (!oldBills.first().startsWith("error")) {
        QCOMPARE(rowsOf(home.databasePath(),
                        "SELECT intID, vhrCode, decFUNDMoney, dtmCreateTime FROM SaveMoneyBill"),
                 oldBills);
        // A bill of the older version has no bill date: it counts in the day it was written.
        QCOMPARE(rowsOf(home.databasePath(), "SELECT dtmBillDate IS NULL FROM SaveMoneyBill"),
                 QStringList{"1"});
    }
    QCOMPARE(r.KeptCopy, home.path() + "Data/KorvaneDB_before_restore_20240301_183005.mdb");
}

void tst_DbBackup::badCopyChangesNothing_data()
{
    TestHome::addBrokenDatabaseRows();
    // The copy records a schema file that this program doesn't have. The expected text names both
    // versions, the copy's and the program's.
    QTest::newRow("made by a newer version")
        << "newer"
        << "是较新版本的程序做的：它的数据库版本是 9999_later.sql，本程序的数据库版本是 " +
               QFileInfo(DbSchema::files().last()).fileName();
    // Both versions in the text are the same file: the copy lacks the record of one earlier file,
    // while the newest one is still recorded as applied.
    QTest::newRow("older copy whose migration fails")
        << "unmigratable"
        << "的数据库版本（" + QFileInfo(DbSchema::files().last()).fileName() + "）升级到本程序的版本（" +
               QFileInfo(DbSchema::files().last()).fileName() + "）时失败：";
    QTest::newRow("the database itself") << "itself"
                                         << "正在使用";
}

void tst_DbBackup::badCopyChangesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    TestHome home;
    QString copy = home.filePath("bad.mdbbak");
    if (kind == "itself") {
        // The database is offered as its own backup and has to be refused before anything is moved
        // or replaced.
        copy = home.databasePath();
    } else {
        // The other kinds start from a good backup and are then spoiled in one respect, so the
        // refusal comes from that one defect.
        QCOMPARE(BackupDatabaseFile(copy), 1);
        if (kind == "newer")
            TestSql::execOnFile(copy, {"CREATE TABLE Later (intID INTEGER)",
                                       "INSERT INTO Sys_SchemaVersion (vhrFile, dtmApplied)"
                                       " VALUES ('9999_later.sql', '2030-01-01 00:00:00')"});
        else if (kind == "unmigratable")
            // Its columns are there, yet the record of the file that added
            // them is not: adding them again fails.
            TestSql::execOnFile(copy,
                                {"DELETE FROM Sys_SchemaVersion WHERE vhrFile = '0290_gift_exchange.sql'"});
        else
            TestHome::breakDatabase(copy, kind);
    }
    // Taken after the copy was prepared and right before the restore, so a difference can only
    // come from the restore.
    const QByteArray before = readAll(home.databasePath());
    const TRestoreResult r = RestoreDatabaseFile(copy, QDateTime::currentDateTime());
    QVERIFY(!r.Ok);
    QVERIFY2(r.Reason.contains(reason), qPrintable(r.Reason));
    // The message is for the operator and must speak of the chosen file, not of a working file
    // with .restore in its name.
    QVERIFY2(!r.Reason.contains(".restore"), qPrintable(r.Reason));
    QCOMPARE(readAll(home.databasePath()), before);
    // No kept copy and no working file: a refused restore leaves the folder as it was, and
    // KeptCopy is empty accordingly.
    QCOMPARE(dataFolderFiles(home), QStringList{"KorvaneDB.mdb"});
    QVERIFY(r.KeptCopy.isEmpty());
}

void tst_DbBackup::restoreRefusedWhileAnotherProgramHasTheDatabase()
{
    TestHome home;
    const QString copy = home.filePath("before.mdbbak");
    QCOMPARE(BackupDatabaseFile(copy), 1);
    // The connection stays open during the restore and plays the other program; replacing the file
    // under it would separate it from its database.
    TDBHelper::WithFileConnection(home.databasePath(), false, [&](QSqlDatabase& db) {
        TestSql::execOn(db, "CREATE TABLE Later (intID INTEGER)");
        const TRestoreResult r = RestoreDatabaseFile(copy, QDateTime::currentDateTime());
        QVERIFY(!r.Ok);
        QVERIFY2(r.Reason.contains("正被其他程序使用"), qPrintable(r.Reason));
    });
    // 0 and not -1: the table made before the attempt is still there, so the database was not
    // replaced.
    QCOMPARE(countRows(home.databasePath(), "Later"), 0);
    QCOMPARE(dataFolderFiles(home), QStringList{"KorvaneDB.mdb"});
}

void tst_DbBackup::copyHoldsOneStateWhileAnotherConnectionWrites_data()
{
    QTest::addColumn<bool>("checkpoint");
    QTest::newRow("units stay in the log") << false;
    QTest::newRow("units checkpointed into the file") << true;
}

void tst_DbBackup::copyHoldsOneStateWhileAnotherConnectionWrites()
{
    QFETCH(bool, checkpoint);
    TestHome home;
    fillForSeveralSteps(home.databasePath());
    const QString target = home.filePath("during.mdbbak");
    LedgerWriter writer(home.databasePath(), checkpoint);
    // Makes sure the writer really works before the copy starts; otherwise the copy could finish
    // without any competing write.
    QVERIFY(writer.waitForCommitAfter(0));
    // Another unit is committed between every two steps of the copy.
    int steps = 0;
    int commitsBefore = -1;
    const TBackupResult r = BackupDatabaseTo(target, [&](qint64 done, qint64 total) {
        // Counting starts with the first report, so commits made while the copy was being opened
        // don't help to meet the check below.
        if (commitsBefore < 0)
            commitsBefore = writer.commits();
        ++steps;
        // Holds the copy up until one more unit is committed. After the last step, when done
        // equals total, there is nothing left to disturb.
        if (done < total)
            writer.waitForCommitAfter(writer.commits());
        return true;
    });
    const int commitsDuring = writer.commits() - commitsBefore;
    writer.stop();
    QVERIFY2(r.Ok, qPrintable(r.Reason));
    // With a single step no write could fall between two steps, and the checks that follow would
    // say nothing.
    QVERIFY2(steps >= 2, "the copy took a single step");
    // Each step but the last waited for a commit: 4 steps need at least 3. If a wait had run out
    // of time, this would fail.
    QVERIFY(commitsDuring >= steps - 1);
    QCOMPARE(writer.failures(), 0);

    const CopyState copy = stateOf(target);
    QCOMPARE(copy.verdict, QString("ok"));
    // Pages taken from different states would leave the number of rows and the stored total apart,
    // even where the page check finds nothing wrong.
    QCOMPARE(copy.rows, copy.total);
    // The copy holds the state at its beginning, not the later one.
    const CopyState live = stateOf(home.databasePath());
    QCOMPARE(live.rows, live.total);
    // Each unit leaves more rows than it found, so a copy of the beginning has to be smaller than
    // the live database after the commits made in between.
    QVERIFY(live.rows > copy.rows);
    // A file of its own: no journal files beside it.
    QVERIFY(!QFile::exists(target + "-wal"));
    QVERIFY(!QFile::exists(target + ".new"));
}

void tst_DbBackup::unfinishedCopyLeavesNothingUnderTheName_data()
{
    QTest::addColumn<QString>("how");    // "cancel at step N", "no folder"
    QTest::addColumn<bool>("oldTarget"); // a backup of that name exists
    QTest::addColumn<QString>("reason");

    QTest::newRow("cancelled at the first step") << "cancel 1" << false << "已取消";
    // All pages are copied by then, but the backup doesn't have its final name yet; cancelling at
    // this point must still leave nothing.
    QTest::newRow("cancelled after the last step") << "cancel last" << false << "已取消";
    QTest::newRow("cancelled over an old backup") << "cancel 1" << true << "已取消";
    QTest::newRow("the target's folder is missing") << "no folder" << false << "不能创建备份文件";
}

void tst_DbBackup::unfinishedCopyLeavesNothingUnderTheName()
{
    QFETCH(QString, how);
    QFETCH(bool, oldTarget);
    QFETCH(QString, reason);
    TestHome home;
    fillForSeveralSteps(home.databasePath());
    // The folder "missing" is never made, so the copy can't create its file there. That is a
    // failure, not a cancellation.
    const QString target = home.filePath(how == "no folder" ? "missing/copy.mdbbak" : "copy.mdbbak");
    if (oldTarget)
        writeAll(target, "old backup");
    int calls = 0;
    const TBackupResult r = BackupDatabaseTo(target, [&](qint64 done, qint64 total) {
        ++calls;
        if (how == "cancel 1")
            return false;
        // Goes on while pages remain and says no at the report where done equals total.
        if (how == "cancel last")
            return done < total;
        return true;
    });
    QVERIFY(!r.Ok);
    // Cancelled is set just for a copy stopped by the callback, so a caller can tell it from an
    // error; Ok is false in both cases.
    QCOMPARE(r.Cancelled, how.startsWith("cancel"));
    QVERIFY2(r.Reason.contains(reason), qPrintable(r.Reason));
    // Shows that the copy went through earlier steps before it was cancelled; with one step this
    // row would repeat "cancel 1".
    if (how == "cancel last")
        QVERIFY(calls >= 2);
    // readAll gives an empty array for a missing file too, so the next check settles whether the
    // file exists at all.
    QCOMPARE(readAll(target), oldTarget ? QByteArray("old backup") : QByteArray());
    QCOMPARE(QFile::exists(target), oldTarget);
    // The pattern also matches working files such as copy.mdbbak.new. If the folder doesn't exist
    // the list is empty, which is what that row expects.
    const QStringList left = QDir(QFileInfo(target).absolutePath()).entryList({"copy.mdbbak*"}, QDir::Files);
    QCOMPARE(left, oldTarget ? QStringList{"copy.mdbbak"} : QStringList());

    // The automatic backup says the same and neither logs nor prunes.
    if (how == "cancel 1") {
        const QString folder = home.path() + "DataBack/";
        // The return value only says that the backup failed; the reason arrives through this
        // optional result.
        TBackupResult outcome;
        QVERIFY(!AutoBackupDatabase(
            folder, 3, QDateTime(QDate(2024, 3, 1), QTime(8, 0)), [](qint64, qint64) { return false; },
            &outcome));
        QVERIFY(outcome.Cancelled);
        QVERIFY(!QFile::exists(AutoBackupLogFileName()));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
    }
}

KORVANE_TEST_MAIN(tst_DbBackup)

} // namespace tst_DbBackup_unit
#include "tst_DbBackup.moc"
