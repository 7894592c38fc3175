// What a write was based on, read again inside its unit: a record another
// workstation deleted or changed since it was loaded refuses the write with
// a message naming it, and nothing of the unit is stored. Messages asked
// for inside a unit wait until it has ended; a question asked there is
// noted as the fault it is.
#include "core/DBHelper.h"
#include "core/DMSys.h"
#include "core/Messenger.h"
#include "core/TransactionGuard.h"
#include "core/WriteChecks.h"
#include "core/tests/AccountTestTools.h"
#include "core/testsupport/ErrorOf.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_WriteChecks_unit {

using namespace AccountTest;

namespace {

// Name under which the second connection is registered with Qt. It differs from the name used by
// db(), so both connections are open side by side on one database file and see each other's work
// only through that file.
const QString kOther = QStringLiteral("other_desk");

// The 5000 is the busy timeout in milliseconds: a write from this connection waits up to five
// seconds for a lock before it fails.
QSqlDatabase otherDesk()
{
    return TDBHelper::OpenConnection(TDBHelper::BuildConnectionString(), kOther, 5000);
}

// Does nothing for a test that never opened the second connection. The false keeps database() from
// opening it again, and the temporary handle is gone before removeDatabase(), which needs every
// handle to the connection released. A test must therefore hold its own handle in a local
// variable.
void closeOtherDesk()
{
    if (QSqlDatabase::contains(kOther)) {
        QSqlDatabase::database(kOther, false).close();
        QSqlDatabase::removeDatabase(kOther);
    }
}

// Binds the values in order to the question marks. A statement that fails ends the whole test
// program through qFatal, so a typing error in the SQL cannot pass for a refused write.
void run(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

// An account (the record) with detail rows (its lines).
TLoadedState accountState(int account)
{
    // The text given here is the noun the refusals begin with, as in "账户已被其他工作站删除".
    TLoadedState state(QStringLiteral("账户"));
    // No connection is passed in, so this only describes the queries; the rows are read when
    // Take(db()) is called. The lines are ordered by intID so that two readings of the same rows
    // compare equal.
    state
        .Record(QStringLiteral("select intType, vhrMemberCardNO from Member_Account where intID = ?"),
                {account})
        .Lines(QStringLiteral("select intID, decAccountMoney from Member_AccountDetail where intAccountID = ?"
                              " order by intID"),
               {account});
    return state;
}

} // namespace

// QtTest runs init() and cleanup() around every test function and every data row, so each row
// works with its own TestHome and DMSys.
class tst_WriteChecks : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void changeOnTheOtherDeskRefusesTheWrite_data();
    void changeOnTheOtherDeskRefusesTheWrite();
    void ownSaveBecomesTheLoadedStateOnlyWhenCommitted();
    void checksRefuseOutsideAUnit();
    void messagesWaitUntilTheUnitEnds_data();
    void messagesWaitUntilTheUnitEnds();
    void questionInsideAUnitIsNoted();

private:
    TestHome* m_home = nullptr;
};

void tst_WriteChecks::init()
{
    m_home = new TestHome;
    DMSys = new TDMSys;
}

// Runs after a failed check too, which is why the second connection is closed here and not at the
// end of each test. The connection goes before the home, and the rest in the reverse order of
// init().
void tst_WriteChecks::cleanup()
{
    closeOtherDesk();
    delete DMSys;
    DMSys = nullptr;
    delete m_home;
    m_home = nullptr;
}

// The single question mark in otherWork is bound to the account's intID. An empty message means
// that the save must go through.
void tst_WriteChecks::changeOnTheOtherDeskRefusesTheWrite_data()
{
    QTest::addColumn<QString>("otherWork");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing changed") << QString() << QString();
    QTest::newRow("record deleted") << "delete from Member_Account where intID = ?"
                                    << "账户已被其他工作站删除";
    QTest::newRow("record changed") << "update Member_Account set vhrMemberCardNO = 'B' where intID = ?"
                                    << "账户已被其他工作站修改，请重新打开";
    // Values are compared, not the fact that a write took place: an update that leaves the same
    // values is no change.
    QTest::newRow("record written with its own values")
        << "update Member_Account set vhrMemberCardNO = vhrMemberCardNO where intID = ?" << QString();
    QTest::newRow("line added")
        << "insert into Member_AccountDetail (intAccountID, decAccountMoney) values (?, 800)"
        << "账户已被其他工作站修改，请重新打开";
    // Removes the older line (100) and leaves the one with 200.
    QTest::newRow("line removed")
        << "delete from Member_AccountDetail where intID = (select min(intID) from Member_AccountDetail"
           " where intAccountID = ?)"
        << "账户已被其他工作站修改，请重新打开";
    QTest::newRow("line changed")
        << "update Member_AccountDetail set decAccountMoney = 0 where intAccountID = ?"
        << "账户已被其他工作站修改，请重新打开";
    // The account is created with an empty card number, so this row requires null and empty text
    // to count as different values.
    QTest::newRow("null written for empty text")
        << "update Member_Account set vhrMemberCardNO = null where intID = ?"
        << "账户已被其他工作站修改，请重新打开";
}

// The window loaded the record, the other desk did its work, then this desk
// saves: the check inside the unit refuses, and the unit stores nothing.
void tst_WriteChecks::changeOnTheOtherDeskRefusesTheWrite()
{
    QFETCH(QString, otherWork);
    QFETCH(QString, message);
    const int account = insert("insert into Member_Account (intType, vhrMemberCardNO) values (1, '')");
    insert("insert into Member_AccountDetail (intAccountID, decAccountMoney) values (?, 100)", {account});
    insert("insert into Member_AccountDetail (intAccountID, decAccountMoney) values (?, 200)", {account});
    TLoadedState loaded = accountState(account);
    loaded.Take(db());
    QVERIFY(loaded.Existed());

    if (!otherWork.isEmpty())
        run(otherDesk(), otherWork, {account});
    // IsCurrent() answers with a bool and may be asked with no unit open, unlike Check().
    QCOMPARE(loaded.IsCurrent(db()), message.isEmpty());

    // Taken after the other desk's work, so that work belongs to the expected result. For "line
    // added" it already holds 100, 200 and 800, and only a stored 5 from this desk would make a
    // difference.
    const QString before =
        scalar("select group_concat(intID || ':' || decAccountMoney) from Member_AccountDetail").toString();
    QString refusal;
    // When Check() throws, the insert is not reached and the guard goes out of scope uncommitted
    // before the handler runs. Only EChangedElsewhere is caught, so an error of another type fails
    // the test.
    try {
        TransactionGuard unit(db());
        loaded.Check(db());
        run(db(), "insert into Member_AccountDetail (intAccountID, decAccountMoney) values (?, 5)",
            {account});
        unit.commit();
    } catch (const EChangedElsewhere& e) {
        refusal = e.message();
    }
    QCOMPARE(refusal, message);
    if (message.isEmpty())
        QCOMPARE(scalar("select count(*) from Member_AccountDetail where decAccountMoney = 5").toInt(), 1);
    else
        QCOMPARE(scalar("select group_concat(intID || ':' || decAccountMoney) from Member_AccountDetail")
                     .toString(),
                 before);
}

// A save's own writes do not refuse its next save; when its unit rolls
// back, the state stays as it was loaded.
void tst_WriteChecks::ownSaveBecomesTheLoadedStateOnlyWhenCommitted()
{
    const int account = insert("insert into Member_Account (intType, vhrMemberCardNO) values (1, 'A')");
    TLoadedState loaded = accountState(account);
    loaded.Take(db());
    {
        TransactionGuard unit(db());
        loaded.Check(db());
        run(db(), "update Member_Account set vhrMemberCardNO = 'A2' where intID = ?", {account});
        // Reads 'A2' inside the unit. The rollback puts 'A' back in the table, so IsCurrent()
        // below holds only if the retaken state is dropped with the unit.
        loaded.Retake(db());
        // Not committed.
    }
    QVERIFY(loaded.IsCurrent(db()));
    {
        TransactionGuard unit(db());
        loaded.Check(db());
        run(db(), "update Member_Account set vhrMemberCardNO = 'A3' where intID = ?", {account});
        loaded.Retake(db());
        unit.commit();
    }
    QVERIFY(loaded.IsCurrent(db()));
    // The loaded state is now 'A3', from the committed save, so a further check passes without a
    // new Take().
    const QString second = ErrorOf([&] {
        TransactionGuard unit(db());
        loaded.Check(db());
        unit.commit();
    });
    QCOMPARE(second, QString());
    run(otherDesk(), "update Member_Account set vhrMemberCardNO = 'B' where intID = ?", {account});
    QVERIFY(!loaded.IsCurrent(db()));
}

void tst_WriteChecks::checksRefuseOutsideAUnit()
{
    const int account = insert("insert into Member_Account (intType) values (1)");
    TLoadedState loaded = accountState(account);
    loaded.Take(db());
    // Nothing has changed in the record, so the error can only come from the missing unit. Outside
    // one, another desk could write between the check and the save.
    QVERIFY(!ErrorOf([&] { loaded.Check(db()); }).isEmpty());
    QVERIFY(!ErrorOf([&] {
                 WriteCheck::Value(db(), "select intType from Member_Account where intID = ?", {account},
                                   "gone");
             }).isEmpty());
    TransactionGuard unit(db());
    QCOMPARE(WriteCheck::Value(db(), "select intType from Member_Account where intID = ?", {account}, "gone")
                 .toInt(),
             1);
    // No account has the id account + 1, so the query finds no row and the caller's text becomes
    // the error message.
    QCOMPARE(ErrorOf([&] {
                 WriteCheck::Value(db(), "select intType from Member_Account where intID = ?", {account + 1},
                                   "账户已被其他工作站删除");
             }),
             QStringLiteral("账户已被其他工作站删除"));
}

void tst_WriteChecks::messagesWaitUntilTheUnitEnds_data()
{
    QTest::addColumn<bool>("commits");
    QTest::newRow("unit commits") << true;
    QTest::newRow("unit rolls back") << false;
}

// While the box is up the other desk can write: the unit has ended.
void tst_WriteChecks::messagesWaitUntilTheUnitEnds()
{
    QFETCH(bool, commits);
    ScriptedMessenger messenger;
    QSqlDatabase other = otherDesk();
    QStringList seen;
    // Runs while each message is up and tries a write from the other desk. If the unit were still
    // open, its writer lock would make the insert wait out the timeout and the entry would end in
    // " locked".
    messenger.whileShowing = [&](const QString& text) {
        QSqlQuery q(other);
        seen << text + (q.exec("insert into Member_Account (intType) values (9)") ? " written" : " locked");
    };
    Messenger().showMessage(QStringLiteral("before"));
    {
        TransactionGuard unit(db());
        run(db(), "insert into Member_Account (intType) values (1)");
        Messenger().showMessage(QStringLiteral("first"));
        {
            TransactionGuard inner(db(), TransactionGuard::Savepoint);
            // The savepoint is not committed, yet its message must still appear: rolling back work
            // does not drop what the user is to be told.
            Messenger().showMessage(QStringLiteral("second"));
        }
        QCOMPARE(messenger.messages, QStringList{"before"});
        if (commits)
            unit.commit();
    }
    // The order of asking is kept, and the result is the same for a commit and a rollback.
    QCOMPARE(messenger.messages, (QStringList{"before", "first", "second"}));
    QCOMPARE(seen, (QStringList{"before written", "first written", "second written"}));
    QVERIFY(PromptsInsideUnit().isEmpty());
}

void tst_WriteChecks::questionInsideAUnitIsNoted()
{
    ScriptedMessenger messenger;
    // One answer for each of the two questions below.
    messenger.scriptAnswers({IMessenger::Yes, IMessenger::Yes});
    QCOMPARE(Messenger().ask(QStringLiteral("outside"), IMessenger::Yes | IMessenger::No), IMessenger::Yes);
    QVERIFY(PromptsInsideUnit().isEmpty());
    {
        TransactionGuard unit(db());
        // The caller needs the answer to go on, so a question cannot be put off like a message: it
        // is answered at once and noted.
        QCOMPARE(Messenger().ask(QStringLiteral("inside"), IMessenger::Yes | IMessenger::No),
                 IMessenger::Yes);
    }
    QCOMPARE(PromptsInsideUnit(), QStringList{"question: inside"});
    // The note outlasts the unit, so it is cleared here; otherwise a later check that
    // PromptsInsideUnit() is empty would fail.
    ForgetPromptsInsideUnit();
}

KORVANE_TEST_MAIN(tst_WriteChecks)

} // namespace tst_WriteChecks_unit

#include "tst_WriteChecks.moc"
