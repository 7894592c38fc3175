// Backups of the database file and compaction.
#include "core/AccessDB.h"
#include "core/DBHelper.h"
#include "core/DbBackup.h"
#include "core/testsupport/TestHome.h"

#include "core/testsupport/TestRegistry.h"
#include <QDomDocument>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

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

KORVANE_TEST_MAIN(tst_DbBackup)
#include "tst_DbBackup.moc"
