// The unit of work on a connection: the open state asked of the connection,
// the writer lock taken at the begin, savepoint units, a unit that the
// database rolled back by itself, and announcements made after the commit.
#include "core/DBHelper.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Model_BasicData_SystemProfile.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"
#include "core/tests/AccountTestTools.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"

#include "core/testsupport/TestRegistry.h"
#include <QSignalSpy>
#include <QtTest>

namespace tst_TransactionGuard_unit {

using namespace AccountTest;

namespace {

const QString kSecond = QStringLiteral("second_program");

// A second program's connection to the same database file.
QSqlDatabase openSecond(int busyTimeoutMs)
{
    return TDBHelper::OpenConnection(TDBHelper::BuildConnectionString(), kSecond, busyTimeoutMs);
}

void closeSecond()
{
    if (QSqlDatabase::contains(kSecond)) {
        QSqlDatabase::database(kSecond, false).close();
        QSqlDatabase::removeDatabase(kSecond);
    }
}

bool run(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    return q.exec(sql);
}

int rowsOf(const QString& table)
{
    return scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt();
}

// How a unit that queued an announcement ends.
enum class Ending
{
    NoTransaction,
    Committed,
    RolledBack,
    SavepointReleasedThenCommitted,
    SavepointRolledBackThenCommitted,
    SameKeyTwice,
    PlainSqlCommitted,
    PlainSqlRolledBack,
    RolledBackByTheDatabase
};

} // namespace

} // namespace tst_TransactionGuard_unit

Q_DECLARE_METATYPE(tst_TransactionGuard_unit::Ending)

namespace tst_TransactionGuard_unit {

class tst_TransactionGuard : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void openStateIsAskedOfTheConnection_data();
    void openStateIsAskedOfTheConnection();
    void writerLockIsTakenAtTheBegin();
    void savepointUnitTakesBackOnlyItsOwnWork();
    void unitRolledBackByTheDatabaseRefusesUntilEnded();
    void unitLeavesTheConnectionsTemporaryStorage();
    void afterCommit_data();
    void afterCommit();
    void afterCommitActionThatFailsStopsNothing_data();
    void afterCommitActionThatFailsStopsNothing();
    void settingsAndUsersAreAnnouncedAfterCommit();
    void syncLaterUnitPutsTheSyncLevelBack_data();
    void syncLaterUnitPutsTheSyncLevelBack();

private:
    TestHome* m_home = nullptr;
};

void tst_TransactionGuard::init()
{
    m_home = new TestHome;
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
}

void tst_TransactionGuard::cleanup()
{
    closeSecond();
    delete dm_DAO;
    delete DMSys;
    delete m_home;
    m_home = nullptr;
}

void tst_TransactionGuard::openStateIsAskedOfTheConnection_data()
{
    QTest::addColumn<bool>("outerCommits");
    QTest::newRow("outer unit commits") << true;
    QTest::newRow("outer unit rolls back") << false;
}

// A transaction begun with plain SQL counts as open: a booking works under a
// savepoint of it, and the outer unit decides for everything.
void tst_TransactionGuard::openStateIsAskedOfTheConnection()
{
    QFETCH(bool, outerCommits);
    const int acc = insert("insert into Member_Account (intType) values (1)");
    QVERIFY(!TransactionGuard::isOpen(db()));
    QVERIFY(run(db(), "BEGIN"));
    QVERIFY(TransactionGuard::isOpen(db()));
    QVERIFY(TransactionGuard::isOpen(db().connectionName()));

    QVERIFY(dm_DAO->DepositAccount(acc, "D", M("10"), Money(), M("10")) > 0);
    QVERIFY(TransactionGuard::isOpen(db()));
    // A failing booking takes back only its own rows.
    QVERIFY(!errorOf([&] {
                 dm_DAO->ConsumeAccount(acc, 3, Money(), Money(), M("11"), Money(), "C", false);
             }).isEmpty());
    QCOMPARE(rowsOf("Member_AccountDetail"), 1);

    QVERIFY(run(db(), outerCommits ? "COMMIT" : "ROLLBACK"));
    QVERIFY(!TransactionGuard::isOpen(db()));
    QCOMPARE(rowsOf("Member_AccountDetail"), outerCommits ? 1 : 0);
}

// A unit is a writer from its first statement: another program cannot
// write in between, so what the unit read stays true until it commits.
void tst_TransactionGuard::writerLockIsTakenAtTheBegin()
{
    QSqlDatabase second = openSecond(0);
    {
        TransactionGuard unit(db());
        QVERIFY(unit.ownsTransaction());
        QVERIFY(!run(second, "BEGIN IMMEDIATE"));
        QVERIFY(!run(second, "insert into Member_Account (intType) values (1)"));
        unit.commit();
    }
    QVERIFY(run(second, "BEGIN IMMEDIATE"));
    QVERIFY(run(second, "ROLLBACK"));
}

void tst_TransactionGuard::savepointUnitTakesBackOnlyItsOwnWork()
{
    TransactionGuard outer(db());
    exec("insert into Member_Account (intType) values (1)");
    {
        TransactionGuard inner(db(), TransactionGuard::Savepoint);
        QVERIFY(!inner.ownsTransaction());
        exec("insert into Member_Account (intType) values (2)");
        // Not committed: gone with the guard.
    }
    {
        TransactionGuard joined(db());
        exec("insert into Member_Account (intType) values (3)");
        joined.commit();
    }
    {
        TransactionGuard inner(db(), TransactionGuard::Savepoint);
        exec("insert into Member_Account (intType) values (4)");
        inner.commit();
    }
    QVERIFY(TransactionGuard::isOpen(db()));
    outer.commit();
    QVERIFY(!TransactionGuard::isOpen(db()));
    QCOMPARE(scalar("select group_concat(intType) from (select intType from Member_Account order by intID)")
                 .toString(),
             QStringLiteral("1,3,4"));
}

// A unit leaves the connection's temporary storage as it was: a temporary
// table made before the first unit is still there after it, and a large
// savepoint unit taken back restores every row it changed.
void tst_TransactionGuard::unitLeavesTheConnectionsTemporaryStorage()
{
    const QString before = scalar("pragma temp_store").toString();
    exec("create temp table KeptKeys (intID INTEGER)");
    exec("insert into KeptKeys values (7)");
    TransactionGuard outer(db());
    exec("insert into Member_Account (intType) values (1)");
    exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
         "insert into Member_Account (intType, vhrMemberCardNO) select 2, hex(randomblob(200)) from n");
    {
        TransactionGuard inner(db(), TransactionGuard::Savepoint);
        exec("update Member_Account set vhrMemberCardNO = 'changed', intType = 3");
        QCOMPARE(scalar("select count(*) from Member_Account where intType = 3").toInt(), 3001);
    }
    outer.commit();
    QCOMPARE(scalar("select count(*) from Member_Account where intType = 2 and vhrMemberCardNO <> 'changed'")
                 .toInt(),
             3000);
    QCOMPARE(scalar("select count(*) from Member_Account where intType = 3").toInt(), 0);
    QCOMPARE(scalar("pragma temp_store").toString(), before);
    QCOMPARE(scalar("select intID from KeptKeys").toInt(), 7);
}

// When the database ends a unit by itself, nothing may be booked outside of
// it as though it were still open: every unit refuses until its owner ends
// it, and the owner's commit reports the loss.
void tst_TransactionGuard::unitRolledBackByTheDatabaseRefusesUntilEnded()
{
    exec("create table Probe (intID integer primary key, intValue integer)");
    exec("create trigger probe_rollback before insert on Probe when new.intValue < 0"
         " begin select raise(rollback, 'forced rollback'); end");
    {
        TransactionGuard owner(db());
        exec("insert into Probe (intValue) values (1)");
        QSqlQuery q(db());
        QVERIFY(!q.exec("insert into Probe (intValue) values (-1)"));
        QVERIFY(!TransactionGuard::isOpen(db()));

        for (auto nesting : {TransactionGuard::JoinOuter, TransactionGuard::Savepoint})
            QCOMPARE(errorOf([&] { TransactionGuard unit(db(), nesting); }),
                     TransactionGuard::LostUnitMessage());
        QCOMPARE(errorOf([&] { owner.commit(); }), TransactionGuard::LostUnitMessage());
    }
    QCOMPARE(rowsOf("Probe"), 0);
    // Ended: the connection takes units again.
    TransactionGuard next(db());
    exec("insert into Probe (intValue) values (2)");
    next.commit();
    QCOMPARE(rowsOf("Probe"), 1);
}

void tst_TransactionGuard::afterCommit_data()
{
    // runs: the after-commit action; undos: the on-rollback action queued
    // beside it (each queue() queues one of each).
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("undos");
    QTest::newRow("no transaction open: at once") << Ending::NoTransaction << 1 << 0;
    QTest::newRow("unit committed") << Ending::Committed << 1 << 0;
    QTest::newRow("unit rolled back") << Ending::RolledBack << 0 << 1;
    QTest::newRow("savepoint released, unit committed") << Ending::SavepointReleasedThenCommitted << 1 << 0;
    QTest::newRow("savepoint rolled back, unit committed")
        << Ending::SavepointRolledBackThenCommitted << 0 << 1;
    QTest::newRow("same key twice in one unit") << Ending::SameKeyTwice << 1 << 0;
    QTest::newRow("plain SQL transaction committed") << Ending::PlainSqlCommitted << 1 << 0;
    QTest::newRow("plain SQL transaction rolled back") << Ending::PlainSqlRolledBack << 0 << 1;
    QTest::newRow("unit rolled back by the database") << Ending::RolledBackByTheDatabase << 0 << 1;
}

void tst_TransactionGuard::afterCommit()
{
    QFETCH(Ending, ending);
    QFETCH(int, runs);
    QFETCH(int, undos);
    int count = 0;
    int undone = 0;
    // An undo of a step outside the database runs after the rollback of the
    // whole transaction: no transaction is open then.
    bool openAtUndo = false;
    const auto queue = [&] {
        TransactionGuard::afterCommit(
            db(), [&count] { ++count; }, QStringLiteral("probe"));
        TransactionGuard::onRollback(db(), [&] {
            ++undone;
            openAtUndo = openAtUndo || TransactionGuard::isOpen(db());
        });
    };
    exec("create table Probe (intID integer primary key, intValue integer)");
    exec("create trigger probe_rollback before insert on Probe when new.intValue < 0"
         " begin select raise(rollback, 'forced rollback'); end");

    switch (ending) {
    case Ending::NoTransaction:
        queue();
        QCOMPARE(count, 1);
        break;
    case Ending::Committed:
    case Ending::RolledBack: {
        TransactionGuard unit(db());
        queue();
        QCOMPARE(count, 0);
        if (ending == Ending::Committed)
            unit.commit();
        else
            unit.rollback();
        break;
    }
    case Ending::SavepointReleasedThenCommitted:
    case Ending::SavepointRolledBackThenCommitted: {
        TransactionGuard unit(db());
        {
            TransactionGuard inner(db(), TransactionGuard::Savepoint);
            queue();
            if (ending == Ending::SavepointReleasedThenCommitted)
                inner.commit();
        }
        QCOMPARE(count, 0);
        unit.commit();
        break;
    }
    case Ending::SameKeyTwice: {
        TransactionGuard unit(db());
        queue();
        queue();
        unit.commit();
        break;
    }
    case Ending::PlainSqlCommitted:
    case Ending::PlainSqlRolledBack:
        QVERIFY(run(db(), "BEGIN"));
        queue();
        QVERIFY(run(db(), "insert into Probe (intValue) values (1)"));
        QVERIFY(run(db(), ending == Ending::PlainSqlCommitted ? "COMMIT" : "ROLLBACK"));
        QCOMPARE(count, 0);
        // Handed to the event loop of the connection's thread.
        QTest::qWait(20);
        break;
    case Ending::RolledBackByTheDatabase: {
        TransactionGuard unit(db());
        queue();
        QVERIFY(!run(db(), "insert into Probe (intValue) values (-1)"));
        QVERIFY(!errorOf([&] { unit.commit(); }).isEmpty());
        break;
    }
    }
    QCOMPARE(count, runs);
    QCOMPARE(undone, undos);
    // A savepoint's undo runs while the outer unit goes on.
    if (ending != Ending::SavepointRolledBackThenCommitted)
        QVERIFY(!openAtUndo);
}

void tst_TransactionGuard::afterCommitActionThatFailsStopsNothing_data()
{
    QTest::addColumn<bool>("inUnit");
    QTest::newRow("queued in a unit that commits") << true;
    QTest::newRow("no unit open: run at once") << false;
}

// An action that raises after the commit is logged; the commit stays a
// commit and the actions queued after it still run.
void tst_TransactionGuard::afterCommitActionThatFailsStopsNothing()
{
    QFETCH(bool, inUnit);
    exec("create table Probe (intID integer primary key, intValue integer)");
    QStringList ran;
    const auto queue = [&] {
        TransactionGuard::afterCommit(db(), [&ran] { ran << "first"; });
        TransactionGuard::afterCommit(db(), [&ran] {
            ran << "failing";
            throw EKorvaneError(QStringLiteral("刷新失败"));
        });
        TransactionGuard::afterCommit(db(), [&ran] { ran << "last"; });
    };
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("刷新失败")));
    if (inUnit) {
        TransactionGuard unit(db());
        exec("insert into Probe (intValue) values (1)");
        queue();
        QCOMPARE(errorOf([&] { unit.commit(); }), QString());
    } else {
        QCOMPARE(errorOf(queue), QString());
    }
    QCOMPARE(ran, (QStringList{"first", "failing", "last"}));
    QCOMPARE(rowsOf("Probe"), inUnit ? 1 : 0);
    // The connection is free for the next unit.
    TransactionGuard next(db());
    exec("insert into Probe (intValue) values (2)");
    next.commit();
}

void tst_TransactionGuard::settingsAndUsersAreAnnouncedAfterCommit()
{
    QSignalSpy settings(DMSys, &TDMSys::SettingChanged);
    QSignalSpy users(DMSys, &TDMSys::UserChanged);
    TDM_Model_BasicData_SystemProfile store;
    {
        TransactionGuard unit(db());
        store.SetString(9901, "System", "Probe", "1");
        QCOMPARE(settings.count(), 0);
    }
    QCOMPARE(settings.count(), 0);
    QVERIFY(store.GetString(9901).isEmpty());

    {
        TransactionGuard unit(db());
        store.SetString(9901, "System", "Probe", "1");
        store.SetString(9901, "System", "Probe", "2");
        unit.commit();
    }
    QCOMPARE(settings.count(), 1);
    QCOMPARE(settings.at(0).at(0).toInt(), 9901);

    // A setter of the module that writes its row itself, outside any unit:
    // at once.
    DMSys->SetCanNewAttendance(true);
    QCOMPARE(settings.count(), 2);
    QCOMPARE(settings.at(1).at(0).toInt(), 917);

    TestSql::addUser(5, "收银员", "");
    TCurrentUser user;
    user.UserID = "5";
    user.UserName = "收银员";
    DMSys->SetCurrentUser(user);
    DMSys->MarkCurrentUserLoggedOut();
    QCOMPARE(users.count(), 1);
    QCOMPARE(users.at(0).at(0).toInt(), 5);
}

void tst_TransactionGuard::syncLaterUnitPutsTheSyncLevelBack_data()
{
    QTest::addColumn<bool>("commits");
    QTest::newRow("committed") << true;
    QTest::newRow("rolled back") << false;
}

// A unit whose commit does not wait for the disk lowers the connection's
// sync level for itself only: the level is back once it ends either way,
// a unit it joins keeps it, and its rows are kept or taken back as usual.
void tst_TransactionGuard::syncLaterUnitPutsTheSyncLevelBack()
{
    QFETCH(bool, commits);
    QCOMPARE(scalar("PRAGMA journal_mode").toString().toLower(), QString("wal"));
    QVERIFY(run(db(), "PRAGMA synchronous=FULL"));
    const int before = rowsOf("Member_Account");
    {
        TransactionGuard unit(db(), TransactionGuard::JoinOuter, TransactionGuard::SyncLater);
        QCOMPARE(scalar("PRAGMA synchronous").toInt(), 1);
        {
            TransactionGuard inner(db(), TransactionGuard::Savepoint);
            insert("insert into Member_Account (intType) values (1)");
            inner.commit();
        }
        if (commits)
            unit.commit();
    }
    QCOMPARE(scalar("PRAGMA synchronous").toInt(), 2);
    QCOMPARE(rowsOf("Member_Account"), before + (commits ? 1 : 0));
    QVERIFY(TransactionGuard::syncCommitted(db()));
    // A unit begun inside an open transaction leaves the level alone.
    QVERIFY(run(db(), "BEGIN"));
    {
        TransactionGuard joined(db(), TransactionGuard::JoinOuter, TransactionGuard::SyncLater);
        joined.commit();
    }
    QVERIFY(run(db(), "COMMIT"));
    QCOMPARE(scalar("PRAGMA synchronous").toInt(), 2);
}

KORVANE_TEST_MAIN(tst_TransactionGuard)

} // namespace tst_TransactionGuard_unit
#include "tst_TransactionGuard.moc"
