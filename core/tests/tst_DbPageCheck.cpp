// The page check of the database file in the background, and what stops
// when it finds damage: writing to the file, through every way a write
// takes.
#include "core/DAOQuery.h"
#include "core/DBHelper.h"
#include "core/DbPageCheck.h"
#include "core/Errors.h"
#include "core/TransactionGuard.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"

#include "core/testsupport/TestRegistry.h"
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace tst_DbPageCheck_unit {

namespace {

// Every test opens its live connection under this one name, so cleanup() can close it even when a
// failed check has left a test early.
const QString kLive = QStringLiteral("page_check_live");

QSqlDatabase openLive()
{
    return TDBHelper::OpenConnection(TDBHelper::BuildConnectionString(), kLive);
}

// The handle from database(name, false) is a temporary that does not open the connection. It is
// gone before removeDatabase() runs, which warns when a handle is still held. Callers must have
// dropped their own copies too.
void closeConnection(const QString& name)
{
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
}

// The message a write through the data-access query gives; empty when it
// was made.
QString writeThroughQuery(const QSqlDatabase& db)
{
    try {
        TDAOQuery(db, "INSERT INTO Sys_Log_Check (vhrText) VALUES ('x')").execute();
    } catch (const EKorvaneError& e) {
        return e.message();
    }
    return QString();
}

QString writeThroughGuard(const QSqlDatabase& db)
{
    try {
        // Opening the guard, the insert and the commit all lie inside the try, so whichever of
        // them refuses the write gives its message to the caller.
        TransactionGuard guard(db);
        TDAOQuery(db, "INSERT INTO Sys_Log_Check (vhrText) VALUES ('y')").execute();
        guard.commit();
    } catch (const EKorvaneError& e) {
        return e.message();
    }
    return QString();
}

} // namespace

class tst_DbPageCheck : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void findings_data();
    void findings();
    void backgroundCheckReportsOnce_data();
    void backgroundCheckReportsOnce();
    void stoppedCheckReportsNothing();
    void stoppedWritingRefusesEveryWriteToTheFile();
};

// Runs after each test and each data row. The stop on writing outlasts the connection, so without
// ResumeWriting() a test that failed halfway would make the later ones refuse their writes.
void tst_DbPageCheck::cleanup()
{
    closeConnection(kLive);
    TDBHelper::ResumeWriting();
}

void tst_DbPageCheck::findings_data()
{
    QTest::addColumn<QString>("damage"); // "" sound, "pages", "table"
    QTest::addColumn<bool>("sound");
    QTest::newRow("sound file") << "" << true;
    QTest::newRow("pages in the middle overwritten") << "pages" << false;
    QTest::newRow("a table's page overwritten") << "table" << false;
}

void tst_DbPageCheck::findings()
{
    QFETCH(QString, damage);
    QFETCH(bool, sound);
    TestHome home;
    if (damage == "pages")
        TestHome::damagePages(home.databasePath());
    else if (damage == "table")
        TestHome::damageTable(home.databasePath(), "Sys_SchemaVersion");
    QList<int> percents;
    // Run() hands back its result directly, so the percentages are complete once it returns.
    const TDatabaseCheck r = TDbPageCheck::Run(home.databasePath(), [&](int p) { percents << p; });
    QCOMPARE(r.Ok, sound);
    if (sound) {
        QVERIFY(r.Reason.isEmpty());
        // Has to come before last(), which needs a list that is not empty.
        QVERIFY(!percents.isEmpty());
        QCOMPARE(percents.last(), 100);
        // Equal neighbours pass here; only a percentage that falls back fails.
        QVERIFY(std::is_sorted(percents.begin(), percents.end()));
    } else {
        QVERIFY2(r.Reason.contains("已损坏") &&
                     r.Reason.contains(QDir::toNativeSeparators(home.databasePath())),
                 qPrintable(r.Reason));
    }
}

void tst_DbPageCheck::backgroundCheckReportsOnce_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::newRow("sound") << false;
    QTest::newRow("damaged") << true;
}

void tst_DbPageCheck::backgroundCheckReportsOnce()
{
    QFETCH(bool, damaged);
    TestHome home;
    if (damaged)
        TestHome::damageTable(home.databasePath(), "Sys_SchemaVersion");
    TDbPageCheck check;
    // Both spies are attached before Start(), so no signal can slip by unseen.
    QSignalSpy finished(&check, &TDbPageCheck::Finished);
    QSignalSpy progress(&check, &TDbPageCheck::Progress);
    check.Start(home.databasePath());
    QVERIFY(finished.wait(20000));
    QVERIFY(check.IsDone());
    const auto result = finished.first().first().value<TDatabaseCheck>();
    QCOMPARE(result.Ok, !damaged);
    QCOMPARE(result.Reason.contains("已损坏"), damaged);
    QVERIFY(!progress.isEmpty());
    // Gives a second Finished 100 ms to turn up. wait() returns false when none comes, and the
    // count then has to be still 1.
    QVERIFY(!finished.wait(100));
    QCOMPARE(finished.size(), 1);
}

void tst_DbPageCheck::stoppedCheckReportsNothing()
{
    TestHome home;
    TDbPageCheck check;
    QSignalSpy finished(&check, &TDbPageCheck::Finished);
    check.Start(home.databasePath());
    // Stop() directly after Start(): the check must no longer be running when the call returns.
    // The wait that follows runs the event loop, so a Finished still queued would show up there.
    check.Stop();
    QVERIFY(!check.IsRunning());
    QVERIFY(!finished.wait(200));
    QVERIFY(!check.IsDone());
}

void tst_DbPageCheck::stoppedWritingRefusesEveryWriteToTheFile()
{
    TestHome home;
    TestSql::execOnFile(home.databasePath(), {"CREATE TABLE Sys_Log_Check (vhrText TEXT)"});
    {
        // The block ends the life of this handle before closeConnection() removes the connection
        // below.
        const QSqlDatabase before = openLive();
        // This row, written before the stop, is the one counted in the loop below.
        QVERIFY(writeThroughQuery(before).isEmpty());

        const QString message = QStringLiteral("数据库已损坏，已停止写入。");
        TDBHelper::StopWriting(message);
        QVERIFY(TDBHelper::WritingStopped());
        QVERIFY(TDBHelper::WritingStopped(before));
        QCOMPARE(TDBHelper::WritingStoppedMessage(), message);
        // The connection open before, and one opened after.
        const QString after = QStringLiteral("page_check_after");
        for (const QSqlDatabase& db :
             {before, TDBHelper::OpenConnection(TDBHelper::BuildConnectionString(), after)}) {
            QCOMPARE(writeThroughQuery(db), message);
            QCOMPARE(writeThroughGuard(db), message);
            // Plain SQL is refused by the database itself.
            QSqlQuery q(db);
            // This statement goes round TDAOQuery and TransactionGuard, so neither of them can be
            // what refuses it. The count of 1 afterwards shows that no insert and no delete got
            // through.
            QVERIFY(!q.exec("DELETE FROM Sys_Log_Check"));
            // Reading goes on.
            QCOMPARE(TestSql::valueOn(db, "SELECT COUNT(*) FROM Sys_Log_Check").toInt(), 1);
        }
        closeConnection(after);
        // Another file (a backup copy, a restore) is written as before.
        const QString other = home.filePath("other.mdb");
        TestSql::execOnFile(other, {"CREATE TABLE T (a)", "INSERT INTO T VALUES (1)"});
        TDBHelper::WithFileConnection(other, false, [](QSqlDatabase& db) {
            QVERIFY(!TDBHelper::WritingStopped(db));
            // An error that names the missing table proves that the statement reached SQLite
            // instead of being turned away by the stop.
            QVERIFY(writeThroughGuard(db).contains(
                "Sys_Log_Check")); // the table is not there: SQLite's own error
            TestSql::execOn(db, "INSERT INTO T VALUES (2)");
        });
    }

    // A new session in the process writes again.
    closeConnection(kLive);
    TDBHelper::ResumeWriting();
    QVERIFY(writeThroughQuery(openLive()).isEmpty());
    // Two rows: the one from before the stop and the one just written. The refused writes left
    // nothing behind.
    QCOMPARE(
        TestSql::valueOn(QSqlDatabase::database(kLive, false), "SELECT COUNT(*) FROM Sys_Log_Check").toInt(),
        2);
}

KORVANE_TEST_MAIN(tst_DbPageCheck)

} // namespace tst_DbPageCheck_unit
#include "tst_DbPageCheck.moc"
