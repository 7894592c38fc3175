// Rights of the operators and the current operator of the system data module.
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/PasswordHash.h"
#include "core/testsupport/TestHome.h"

#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace tst_DMSysRights_unit {

namespace {

using TestSql::exec;

// flags: r read, w write, x refuse; "n" leaves all three NULL.
void addRight(int purview, int user, const QString& flags)
{
    // NULL flags need a statement of their own here, because the other branch turns each missing
    // letter into 0.
    if (flags == "n") {
        exec("INSERT INTO BasicData_UserPurview (intPurviewID, intUserID, bitRead, bitWrite, bitRefuse) "
             "VALUES (?, ?, NULL, NULL, NULL)",
             {purview, user});
        return;
    }
    // Set flags are stored as -1, while the rows of a new database use 1, so the rights code has
    // to accept both. "rw" gives -1, -1, 0 and "-" gives 0, 0, 0: a row that grants and refuses
    // nothing.
    exec("INSERT INTO BasicData_UserPurview (intPurviewID, intUserID, bitRead, bitWrite, bitRefuse) "
         "VALUES (?, ?, ?, ?, ?)",
         {purview, user, flags.contains('r') ? -1 : 0, flags.contains('w') ? -1 : 0,
          flags.contains('x') ? -1 : 0});
}

// Sets the current user directly, without LogInUser: no password, no state change and no look at
// the table. Only the id is filled in, so a test can also log in an id such as 99 that has no row.
void logIn(const QString& id)
{
    TCurrentUser u;
    u.UserID = id;
    DMSys->SetCurrentUser(u);
}

} // namespace

// Each test, and each row of a _data table, runs between its own init() and cleanup(), so users
// and rights never carry over.
class tst_DMSysRights : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void userRight_data();
    void userRight();
    void checkCurrentUserRight();
    void adminUser();
    void canSeeCost();
    void singleUserWithoutPassword_data();
    void singleUserWithoutPassword();
    void checkUserPassword();
    void markLoggedOut();
    void newDatabaseAdministratorMayChangeMembersAndCards();

private:
    // Created before the module and released after it.
    std::unique_ptr<TestHome> m_home;
};

void tst_DMSysRights::init()
{
    m_home = std::make_unique<TestHome>();
    DMSys = new TDMSys;
    // These cases make their own users: start without the built-in ones of a
    // new database.
    exec("DELETE FROM BasicData_UserPurview");
    // Left in place, the built-in administrator without a password would turn the case "no user"
    // of singleUserWithoutPassword true.
    exec("DELETE FROM BasicData_SysUser");
}

void tst_DMSysRights::cleanup()
{
    // The module goes first, while its home still exists.
    delete DMSys;
    m_home.reset();
}

void tst_DMSysRights::userRight_data()
{
    // The expected results are 0 for refused, 1 for write and 2 for read only. user, purview and
    // row are varied separately, so that each condition of the lookup is seen to matter.
    QTest::addColumn<QString>("row");     // flags of user 5's row on 501, "" for none
    QTest::addColumn<QString>("purview"); // asked purview id text
    QTest::addColumn<QString>("user");    // asked user id text
    QTest::addColumn<int>("expected");

    QTest::newRow("no row refuses") << ""
                                    << "501"
                                    << "5" << 0;
    QTest::newRow("refused row") << "x"
                                 << "501"
                                 << "5" << 0;
    // The refuse flag is looked at before the other two: -1, -1, -1 gives 0 and not 1.
    QTest::newRow("refuse wins over write") << "rwx"
                                            << "501"
                                            << "5" << 0;
    QTest::newRow("write") << "rw"
                           << "501"
                           << "5" << 1;
    // The write flag alone is enough; the read flag need not be set as well.
    QTest::newRow("write without read") << "w"
                                        << "501"
                                        << "5" << 1;
    QTest::newRow("read only") << "r"
                               << "501"
                               << "5" << 2;
    // An existing row that does not refuse already allows reading. Only a missing or a refusing
    // row gives 0.
    QTest::newRow("neither read nor write is read only") << "-"
                                                         << "501"
                                                         << "5" << 2;
    QTest::newRow("null flags are read only") << "n"
                                              << "501"
                                              << "5" << 2;
    QTest::newRow("another user's row") << "rw"
                                        << "501"
                                        << "6" << 0;
    QTest::newRow("another purview") << "rw"
                                     << "502"
                                     << "5" << 0;
    // Blanks around an id are ignored, unlike in IsAdminUser(), where "11 " is not the
    // administrator.
    QTest::newRow("spaces around ids") << "rw"
                                       << " 501 "
                                       << " 5" << 1;
    // 429, 430, 901 and 902 are granted to every user with an id, without any row.
    QTest::newRow("429 without a row") << ""
                                       << "429"
                                       << "5" << 1;
    QTest::newRow("430 without a row") << ""
                                       << "430"
                                       << "5" << 1;
    QTest::newRow("901 without a row") << ""
                                       << "901"
                                       << "5" << 1;
    QTest::newRow("902 without a row") << ""
                                       << "902"
                                       << "5" << 1;
    // Even an id that is granted to everybody needs a user.
    QTest::newRow("empty user id") << ""
                                   << "901"
                                   << "" << 0;
    QTest::newRow("blank purview id") << "rw"
                                      << "  "
                                      << "5" << 0;
    // The whole text has to be a number. Taking just the leading digits would find 501 and answer
    // 1.
    QTest::newRow("purview text that is no number") << "rw"
                                                    << "501 or 1=1"
                                                    << "5" << 0;
    QTest::newRow("user text that is no number") << "rw"
                                                 << "501"
                                                 << "5 or 1=1" << 0;
}

void tst_DMSysRights::userRight()
{
    QFETCH(QString, row);
    QFETCH(QString, purview);
    QFETCH(QString, user);
    QFETCH(int, expected);
    TestSql::addUserRow(5, "cashier");
    // User 6 exists but gets no rights row, so the case "another user's row" tests the filter on
    // the user and not a missing account.
    TestSql::addUserRow(6, "manager");
    // An empty text adds no row at all, whereas "-" adds one with all flags at 0. The results
    // differ: 0 against 2.
    if (!row.isEmpty())
        addRight(501, 5, row);
    QCOMPARE(DMSys->GetUserRight(purview, user), expected);
}

void tst_DMSysRights::checkCurrentUserRight()
{
    TestSql::addUserRow(5, "cashier");
    addRight(501, 5, "r");
    addRight(601, 5, "x");

    // Nobody logged in: every id is refused, also those granted to everybody.
    QCOMPARE(DMSys->GetCurrentUserRight(901), 0);

    logIn("5");
    QCOMPARE(DMSys->GetCurrentUserRight(501), 2);
    QCOMPARE(DMSys->GetCurrentUserRight(902), 1);
    DMSys->CheckCurrentUserRight(501); // read only passes
    DMSys->CheckCurrentUserRight(430);
    // Two ways to be refused: 601 has a row with the refuse flag, 701 has no row. Both must raise
    // the same message.
    for (int refused : {601, 701}) {
        try {
            DMSys->CheckCurrentUserRight(refused);
            // Reached only when the call returns without raising.
            QFAIL("a refused id must raise");
        } catch (const EKorvaneError& e) {
            QCOMPARE(e.message(), QString("没有操作权限"));
        }
    }
}

void tst_DMSysRights::adminUser()
{
    // Nobody is logged in yet.
    QVERIFY(!DMSys->IsAdminUser());
    // The id is compared as exact text. As a number "011" would be 11, trimmed "11 " would match,
    // and "111" merely begins with it. 1 is the other built-in user.
    for (const char* id : {"1", "011", "11 ", "111"}) {
        logIn(id);
        QVERIFY2(!DMSys->IsAdminUser(), id);
    }
    logIn("11");
    // init() has deleted every user row, so the answer comes from the id alone.
    QVERIFY(DMSys->IsAdminUser());
}

void tst_DMSysRights::canSeeCost()
{
    // The last argument is the flag for seeing costs: -1 allows it, 0 and NULL do not.
    TestSql::addUserRow(5, "cashier", QString(), 0, -1);
    TestSql::addUserRow(6, "manager", QString(), 0, 0);
    TestSql::addUserRow(7, "clerk", QString(), 0, QVariant());
    QVERIFY(!DMSys->CanCurrentUserSeeCost()); // nobody logged in
    logIn("5");
    QVERIFY(DMSys->CanCurrentUserSeeCost());
    logIn("6");
    QVERIFY(!DMSys->CanCurrentUserSeeCost());
    logIn("7");
    QVERIFY(!DMSys->CanCurrentUserSeeCost());
    // An id without a row in the user table is refused like a cleared flag.
    logIn("99");
    QVERIFY(!DMSys->CanCurrentUserSeeCost());
}

void tst_DMSysRights::singleUserWithoutPassword_data()
{
    // Users as name/password/stopped, separated by ';' ("-" for a NULL stop flag).
    QTest::addColumn<QString>("users");
    QTest::addColumn<bool>("expected");

    QTest::newRow("no user") << "" << false;
    QTest::newRow("one user without password") << "admin//0" << true;
    QTest::newRow("one user with password") << "admin/secret/0" << false;
    // An active row with an empty name does not count as the single user.
    QTest::newRow("one user without name") << "//0" << false;
    QTest::newRow("two active users") << "admin//0;cashier//0" << false;
    // Only active users are counted, so a disabled second one does not matter.
    QTest::newRow("second user disabled") << "admin//0;cashier//-1" << true;
    QTest::newRow("only disabled users") << "admin//-1" << false;
}

void tst_DMSysRights::singleUserWithoutPassword()
{
    QFETCH(QString, users);
    QFETCH(bool, expected);
    // The ids only have to differ; nothing in the check depends on their values.
    int id = 20;
    // Empty parts are skipped, so "" adds no user instead of one broken row.
    for (const QString& u : users.split(';', Qt::SkipEmptyParts)) {
        // Empty fields are kept here, because they carry meaning: "admin//0" splits into "admin",
        // "" and "0", which is a name, no password and not stopped.
        const QStringList f = u.split('/');
        TestSql::addUserRow(id++, f[0], TPasswordHash::Make(f[1]), f[2].toInt());
    }
    QCOMPARE(DMSys->IsSingleUserWithoutPassword(), expected);
}

void tst_DMSysRights::checkUserPassword()
{
    const QString stored = TPasswordHash::Make("Abc1");
    QVERIFY(!stored.contains("Abc1"));
    QVERIFY(stored != TPasswordHash::Make("Abc1")); // salted
    TestSql::addUserRow(5, "cashier", stored);
    // An empty stored text means that no password is set: the empty entry passes and "x" does not.
    TestSql::addUserRow(6, "nopassword", QString());
    TestSql::addUserRow(7, "plain", "Abc1"); // a stored text that is no hash

    QVERIFY(DMSys->CheckUserPassword("5", "Abc1"));
    QVERIFY(!DMSys->CheckUserPassword("5", "abc1"));
    QVERIFY(!DMSys->CheckUserPassword("5", "Abc1 "));
    QVERIFY(!DMSys->CheckUserPassword("5", ""));
    QVERIFY(DMSys->CheckUserPassword("6", ""));
    QVERIFY(!DMSys->CheckUserPassword("6", "x"));
    // The stored text equals the entry, yet it is refused, because entries are only checked
    // against hashes and never compared as plain text.
    QVERIFY(!DMSys->CheckUserPassword("7", "Abc1"));
    // An empty entry must not pass for a user that does not exist; a missing row is not the same
    // as a missing password.
    QVERIFY(!DMSys->CheckUserPassword("99", ""));
    QVERIFY(!DMSys->CheckUserPassword("", ""));
}

// The member list and the card dialog ask for rights of their own on
// existing members and cards; a new salon's administrator holds them all.
void tst_DMSysRights::newDatabaseAdministratorMayChangeMembersAndCards()
{
    // init() has emptied the user and rights tables, so this test needs a second, untouched
    // database. The old module has to go before its home, and the new home has to be there before
    // the new module.
    delete DMSys;
    m_home.reset();
    m_home = std::make_unique<TestHome>();
    DMSys = new TDMSys;
    logIn("11");
    // Read access would not do here: each id must give the write right.
    for (int purview : {301, 302, 323, 324, 325, 326, 327, 329, 330})
        QVERIFY2(DMSys->GetCurrentUserRight(purview) == TDMSys::RightWrite,
                 qPrintable(QString::number(purview)));
}

void tst_DMSysRights::markLoggedOut()
{
    TestSql::addUserRow(5, "cashier");
    TestSql::addUserRow(6, "manager");
    // Marks both rows as logged in, so that a change, or its absence, shows for either user.
    exec("UPDATE BasicData_SysUser SET vhrUserState = '登陆'");
    // Reads through the module's own connection, the one its updates go through.
    auto state = [](int id) {
        QSqlQuery q(DMSys->Connection());
        q.prepare("SELECT vhrUserState FROM BasicData_SysUser WHERE intID = ?");
        q.addBindValue(id);
        q.exec();
        // A query stands before its first row after exec(), so value() needs this step.
        q.next();
        return q.value(0).toString();
    };
    DMSys->MarkCurrentUserLoggedOut(); // nobody: nothing changes
    QCOMPARE(state(5), QString("登陆"));
    logIn("5");
    DMSys->MarkCurrentUserLoggedOut();
    QCOMPARE(state(5), QString("未登陆"));
    // Only the row of the current user is changed; user 6 stays logged in.
    QCOMPARE(state(6), QString("登陆"));
}

KORVANE_TEST_MAIN(tst_DMSysRights)

} // namespace tst_DMSysRights_unit
#include "tst_DMSysRights.moc"
