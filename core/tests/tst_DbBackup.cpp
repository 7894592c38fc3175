// Backups of the database file and compaction.
#include "core/AccessDB.h"
#include "core/DBHelper.h"
#include "core/DbBackup.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"

#include "core/testsupport/TestRegistry.h"
#include <QDomDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>
#include <sys/stat.h>

namespace tst_DbBackup_unit {

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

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

int countRows(const QString& file, const QString& table)
{
    const QString name = QUuid::createUuid().toString();
    int n = -1;
    {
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
    QStringList files = QDir(home.path() + "Data").entryList(QDir::Files, QDir::Name);
    files.removeIf([](const QString& f) { return f.endsWith("-wal") || f.endsWith("-shm"); });
    return files;
}

QFile::Permissions othersOf(const QString& path)
{
    return QFile::permissions(path) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                       QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
}

// Files and folders made while it lives get the permissions asked for, nothing taken away.
struct OpenUmask
{
    OpenUmask() : previous(umask(0)) {}
    ~OpenUmask() { umask(previous); }
    mode_t previous;
};

} // namespace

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
    void badCopyChangesNothing_data();
    void badCopyChangesNothing();
    void restoreRefusedWhileAnotherProgramHasTheDatabase();
};

void tst_DbBackup::copyIsAReadableDatabase()
{
    TestHome home;
    const QString target = home.filePath("copy.mdbbak");
    QCOMPARE(BackupDatabaseFile(target), 1);
    QCOMPARE(countRows(target, "Sys_SchemaVersion"), countRows(home.databasePath(), "Sys_SchemaVersion"));
    // Over an existing target.
    QCOMPARE(BackupDatabaseFile(target), 1);
    QVERIFY(!QFile::exists(target + ".tmp"));
    QVERIFY(!QFile::exists(target + ".new"));
}

void tst_DbBackup::missingDatabaseTouchesNothing()
{
    TestHome home(TestHome::WithoutDatabase);
    const QString target = home.filePath("old.mdbbak");
    writeAll(target, "old backup");
    QCOMPARE(BackupDatabaseFile(target), 0);
    QCOMPARE(readAll(target), QByteArray("old backup"));
}

void tst_DbBackup::failedCopyKeepsOldTarget()
{
    TestHome home(TestHome::WithoutDatabase);
    // The database file is there but unreadable as a database: the copy fails.
    QDir().mkpath(home.path() + "Data");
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
    QTest::addColumn<int>("entriesAfter");
    QTest::newRow("3 of 3: oldest goes") << 3 << 3 << 3;
    QTest::newRow("5 with keep lowered to 3") << 5 << 3 << 3;
    QTest::newRow("below the limit") << 1 << 3 << 2;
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
    for (int i = 0; i < existing; ++i)
        QVERIFY(AutoBackupDatabase(folder, 100, t0.addSecs(i)));
    QCOMPARE(logEntries(AutoBackupLogFileName()).size(), existing);
    const QDateTime now = t0.addSecs(3600);
    QVERIFY(AutoBackupDatabase(folder, keep, now));
    const QStringList entries = logEntries(AutoBackupLogFileName());
    QCOMPARE(entries.size(), entriesAfter);
    QCOMPARE(entries.last(), QString("d20240301_190000"));
    QVERIFY(QFile::exists(folder + "d20240301_190000.mdbbak"));
    // Files of dropped entries are gone, files of kept entries stay.
    const QStringList files = QDir(folder).entryList({"*.mdbbak"}, QDir::Files, QDir::Name);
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
    QVERIFY(AutoBackupDatabase(folder, 3, t));
    QCOMPARE(logEntries(AutoBackupLogFileName()), QStringList{"d20240301_183005"});
    // An entry whose file was deleted by hand is dropped without error.
    QVERIFY(QFile::remove(folder + "d20240301_183005.mdbbak"));
    QVERIFY(AutoBackupDatabase(folder, 1, t.addSecs(1)));
    QCOMPARE(logEntries(AutoBackupLogFileName()), QStringList{"d20240301_183006"});
}

void tst_DbBackup::logWithoutRootIsReplaced()
{
    TestHome home;
    writeAll(AutoBackupLogFileName(), "<?xml version=\"1.0\"?><Other><x/></Other>");
    QVERIFY(AutoBackupDatabase(home.path() + "DataBack/", 3, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))));
    QDomDocument doc;
    QFile f(AutoBackupLogFileName());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(doc.setContent(&f));
    QCOMPARE(doc.documentElement().tagName(), QString("Log"));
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
    QVERIFY(!AutoBackupDatabase(folder, 3, t0.addSecs(60)));
    QCOMPARE(readAll(AutoBackupLogFileName()), logBefore);
    QCOMPARE(QDir(folder).entryList({"*.mdbbak"}, QDir::Files).size(), 3);
}

void tst_DbBackup::unreadableLogRaises()
{
    TestHome home;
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
        QVERIFY(db.transaction());
        for (int i = 0; i < 2000; ++i)
            QVERIFY(q.exec(QString("INSERT INTO Junk (txtData) VALUES ('%1')").arg(QString(500, 'a'))));
        QVERIFY(db.commit());
        QVERIFY(q.exec("DELETE FROM Junk WHERE intID > 10"));
        QVERIFY(q.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    const qint64 before = QFileInfo(home.databasePath()).size();
    QVERIFY(TAccessDB::CompactDatabase(home.databasePath(), "pw"));
    const qint64 after = QFileInfo(home.databasePath()).size();
    QVERIFY2(after < before / 2, qPrintable(QString("%1 -> %2").arg(before).arg(after)));
    QCOMPARE(countRows(home.databasePath(), "Junk"), 10);
}

void tst_DbBackup::failedCompactionLeavesFileIntact()
{
    TestHome home(TestHome::WithoutDatabase);
    QDir().mkpath(home.path() + "Data");
    writeAll(home.databasePath(), QByteArray(4096, 'z'));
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
        TestSql::execOn(db, "PRAGMA wal_autocheckpoint=0");
        TestSql::execOn(db, "CREATE TABLE Fresh (intID INTEGER)");
        TestSql::execOn(db, "INSERT INTO Fresh VALUES (1), (2), (3)");
        QVERIFY(QFileInfo(home.databasePath() + "-wal").size() > 0);
        const QString target = home.filePath("live.mdbbak");
        QCOMPARE(BackupDatabaseFile(target), 1);
        QCOMPARE(countRows(target, "Fresh"), 3);
    });
}

void tst_DbBackup::backupsAreOwnerOnly()
{
    TestHome home;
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
    QVERIFY(MakeBackupFolder(folder));
    QCOMPARE(othersOf(folder), QFile::Permissions());
    // A new folder of the operator's choice with its parents.
    const QString chosen = home.filePath("copies/daily/");
    QVERIFY(MakeBackupFolder(chosen));
    QCOMPARE(othersOf(home.filePath("copies")), QFile::Permissions());
    QCOMPARE(othersOf(chosen), QFile::Permissions());
}

void tst_DbBackup::restoreReplacesTheDatabaseAndKeepsTheOldOne()
{
    TestHome home;
    OpenUmask open;
    const QString copy = home.filePath("before.mdbbak");
    QCOMPARE(BackupDatabaseFile(copy), 1);
    TestSql::execOnFile(home.databasePath(),
                        {"CREATE TABLE Later (intID INTEGER)", "INSERT INTO Later VALUES (7)"});

    const TRestoreResult r = RestoreDatabaseFile(copy, QDateTime(QDate(2024, 3, 1), QTime(18, 30, 5)));
    QVERIFY2(r.Ok, qPrintable(r.Reason));
    QCOMPARE(r.KeptCopy, home.path() + "Data/KorvaneDB_before_restore_20240301_183005.mdb");
    QCOMPARE(countRows(home.databasePath(), "Later"), -1);
    QCOMPARE(countRows(r.KeptCopy, "Later"), 1);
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

void tst_DbBackup::badCopyChangesNothing_data()
{
    TestHome::addBrokenDatabaseRows();
    QTest::newRow("another schema version") << "older"
                                            << "数据库版本";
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
        copy = home.databasePath();
    } else {
        QCOMPARE(BackupDatabaseFile(copy), 1);
        if (kind == "older")
            TestSql::execOnFile(
                copy,
                {"DELETE FROM Sys_SchemaVersion WHERE intID = (SELECT MAX(intID) FROM Sys_SchemaVersion)"});
        else
            TestHome::breakDatabase(copy, kind);
    }
    const QByteArray before = readAll(home.databasePath());
    const TRestoreResult r = RestoreDatabaseFile(copy, QDateTime::currentDateTime());
    QVERIFY(!r.Ok);
    QVERIFY2(r.Reason.contains(reason), qPrintable(r.Reason));
    QVERIFY2(!r.Reason.contains(".restore"), qPrintable(r.Reason));
    QCOMPARE(readAll(home.databasePath()), before);
    QCOMPARE(dataFolderFiles(home), QStringList{"KorvaneDB.mdb"});
    QVERIFY(r.KeptCopy.isEmpty());
}

void tst_DbBackup::restoreRefusedWhileAnotherProgramHasTheDatabase()
{
    TestHome home;
    const QString copy = home.filePath("before.mdbbak");
    QCOMPARE(BackupDatabaseFile(copy), 1);
    TDBHelper::WithFileConnection(home.databasePath(), false, [&](QSqlDatabase& db) {
        TestSql::execOn(db, "CREATE TABLE Later (intID INTEGER)");
        const TRestoreResult r = RestoreDatabaseFile(copy, QDateTime::currentDateTime());
        QVERIFY(!r.Ok);
        QVERIFY2(r.Reason.contains("正被其他程序使用"), qPrintable(r.Reason));
    });
    QCOMPARE(countRows(home.databasePath(), "Later"), 0);
    QCOMPARE(dataFolderFiles(home), QStringList{"KorvaneDB.mdb"});
}

KORVANE_TEST_MAIN(tst_DbBackup)

} // namespace tst_DbBackup_unit
#include "tst_DbBackup.moc"
