// The operator login of the system data module: the built-in users of a new
// database, password and answer checks against the stored hashes, the steps
// of a successful login and the reset of a forgotten password.
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/PasswordHash.h"
#include "core/Registry.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"

#include "core/testsupport/TestRegistry.h"
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace tst_DMSysLogin_unit {

using namespace TestSql;

namespace {

// Reads the column straight from the table, past TDMSys, so that a test can look at the hash
// itself. A NULL column converts to an empty QString, so "no password" can be compared with
// QString().
QString storedPassword(int id)
{
    return value("SELECT vhrPassword FROM BasicData_SysUser WHERE intID = ?", {id}).toString();
}

} // namespace

// Qt Test runs init() and cleanup() around every test function and around every row of a _data
// table. Each row therefore starts with a database of its own, and loginPassword can add user 12
// again for every row.
class tst_DMSysLogin : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void newDatabaseUsers();
    void loginPassword_data();
    void loginPassword();
    void logInUser();
    void logInRefusesDisabledOrMissingUser();
    void findActiveUserByName();
    void passwordAnswer_data();
    void passwordAnswer();
    void resetPasswordByAnswer();
    void serverInfoFetchState();

private:
    // Must outlive the data module: it is created before TDMSys and released after it.
    std::unique_ptr<TestHome> m_home;
};

void tst_DMSysLogin::init()
{
    m_home = std::make_unique<TestHome>();
    // QSettings::setPath has no effect on QSettings objects that exist already, so it has to come
    // before the module or a test opens the settings. logInUser checks that the key file really
    // lies below this home.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_home->path());
    // The tests reach the module through this global pointer, so it has to be set before any test
    // body runs.
    DMSys = new TDMSys;
}

void tst_DMSysLogin::cleanup()
{
    delete DMSys;
    // Leaves no dangling global pointer behind between two tests.
    DMSys = nullptr;
    m_home.reset();
}

void tst_DMSysLogin::newDatabaseUsers()
{
    // The administrator: active, no password, the administrator's role.
    QCOMPARE(value("SELECT vhrName FROM BasicData_SysUser WHERE intID = 11").toString(), QString("管理员"));
    // bitIsStoped is 0 for an active user; a set flag disables the account.
    QCOMPARE(value("SELECT bitIsStoped FROM BasicData_SysUser WHERE intID = 11").toInt(), 0);
    QCOMPARE(storedPassword(11), QString());
    // The join shows that the role row exists too, not just that some role id was entered for the
    // user.
    QCOMPARE(value("SELECT r.vhrName FROM BasicData_SysUser u JOIN BasicData_UserRole r "
                   "ON r.intID = u.intUserRoleID WHERE u.intID = 11")
                 .toString(),
             QString("系统管理员"));
    // User 1: disabled, its password a hash nobody knows.
    QCOMPARE(value("SELECT bitIsStoped FROM BasicData_SysUser WHERE intID = 1").toInt(), 1);
    QVERIFY(storedPassword(1).startsWith("$argon2id$"));
    // An empty entry must not match this hash. With an empty stored password it would, as it does
    // for user 11 below.
    QVERIFY(!TPasswordHash::Verify(storedPassword(1), QString()));
    // The disabled state decides before the password does: the answer is "user missing", not
    // "password wrong".
    QCOMPARE(DMSys->CheckLoginPassword(1, QString()), TDMSys::LoginUserMissing);

    // The first start logs the administrator in without the window.
    QVERIFY(DMSys->IsSingleUserWithoutPassword());
    // An empty stored password accepts an empty entry.
    QCOMPARE(DMSys->CheckLoginPassword(11, QString()), TDMSys::LoginPasswordRight);

    // The administrator may use every module of the program, read and write.
    const int leaves = value("SELECT COUNT(*) FROM BasicData_Purview WHERE bitIsEndLv = 1").toInt();
    // Guards the comparisons that follow: with an empty module table 0 would equal 0 and the
    // checks would prove nothing.
    QVERIFY(leaves > 100);
    // Together with the next query this means exactly one row for each module: the totals are
    // equal, and no module lacks a row with full rights.
    QCOMPARE(value("SELECT COUNT(*) FROM BasicData_UserPurview WHERE intUserID = 11").toInt(), leaves);
    // Looks for a module without a row that reads, writes and does not refuse. No such module
    // gives a null value; otherwise the id found becomes the failure message.
    const QVariant notAllowed =
        value("SELECT p.intID FROM BasicData_Purview p WHERE p.bitIsEndLv = 1 AND p.intID NOT IN "
              "(SELECT intPurviewID FROM BasicData_UserPurview WHERE intUserID = 11 AND bitWrite = 1 "
              "AND bitRead = 1 AND bitRefuse = 0)");
    QVERIFY2(notAllowed.isNull(), qPrintable(notAllowed.toString()));
    for (const char* id : {"701", "705", "501", "708"})
        QCOMPARE(DMSys->GetUserRight(id, "11"), int(TDMSys::RightWrite));
    // The disabled user holds no rights at all.
    QCOMPARE(value("SELECT COUNT(*) FROM BasicData_UserPurview WHERE intUserID = 1").toInt(), 0);

    // A new user gets the next id after the built-in ones and role 3 exists.
    exec("INSERT INTO BasicData_SysUser (vhrName) VALUES ('新用户')");
    // 11 is the highest built-in id, so the next one is 12. The other tests here use ids from 12
    // on for their own users.
    QCOMPARE(value("SELECT intID FROM BasicData_SysUser WHERE vhrName = '新用户'").toInt(), 12);
    QCOMPARE(value("SELECT bitIsShow FROM BasicData_UserRole WHERE intID = 3").toInt(), 1);
}

void tst_DMSysLogin::loginPassword_data()
{
    // The ids refer to the rows loginPassword() adds: 12 has the password "Abc1", 13 has none, 14
    // is disabled, and 99 is never added.
    QTest::addColumn<int>("user");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expected");

    QTest::newRow("right password") << 12 << "Abc1" << int(TDMSys::LoginPasswordRight);
    QTest::newRow("letter case differs") << 12 << "abc1" << int(TDMSys::LoginPasswordWrong);
    // The entry is not trimmed before the check.
    QTest::newRow("trailing blank") << 12 << "Abc1 " << int(TDMSys::LoginPasswordWrong);
    QTest::newRow("empty typed") << 12 << "" << int(TDMSys::LoginPasswordWrong);
    QTest::newRow("no password, empty typed") << 13 << "" << int(TDMSys::LoginPasswordRight);
    // A blank is not taken as an empty entry, even where no password is set.
    QTest::newRow("no password, blank typed") << 13 << " " << int(TDMSys::LoginPasswordWrong);
    // The password is right, but a disabled user gets the same answer as one that does not exist.
    QTest::newRow("disabled user") << 14 << "Abc1" << int(TDMSys::LoginUserMissing);
    QTest::newRow("no such user") << 99 << "" << int(TDMSys::LoginUserMissing);
}

void tst_DMSysLogin::loginPassword()
{
    QFETCH(int, user);
    QFETCH(QString, typed);
    QFETCH(int, expected);
    addUser(12, "收银员", "Abc1");
    addUser(13, "学徒", "");
    addUser(14, "离职", "Abc1", 1);
    // The result is cast because the expected column holds an int and QCOMPARE wants the same type
    // on both sides.
    QCOMPARE(int(DMSys->CheckLoginPassword(user, typed)), expected);
}

void tst_DMSysLogin::logInUser()
{
    addUser(12, "收银员", "Abc1", 0, "我的生日？", "0315");
    // Role 3 is one of the roles of a new database, see newDatabaseUsers(). A value set here shows
    // that LogInUser reads the role from the row.
    exec("UPDATE BasicData_SysUser SET intUserRoleID = 3 WHERE intID = 12");
    QVERIFY(DMSys->LogInUser(12));

    const TCurrentUser& user = DMSys->CurrentUser();
    // The current user keeps its ids as text, so the integer 12 comes back as "12".
    QCOMPARE(user.UserID, QString("12"));
    QCOMPARE(user.UserName, QString("收银员"));
    QCOMPARE(user.RoleID, QString("3"));
    QCOMPARE(user.Question, QString("我的生日？"));
    QCOMPARE(value("SELECT vhrUserState FROM BasicData_SysUser WHERE intID = 12").toString(),
             QString("登陆"));
    // Other rows are left alone.
    QCOMPARE(value("SELECT vhrUserState FROM BasicData_SysUser WHERE intID = 11").toString(),
             QString("未登陆"));

    // The name is kept and written to the machine's key, which is created
    // when missing.
    QCOMPARE(DMSys->GetLastLoginUser(), QString("收银员"));
    QCOMPARE(Registry::OpenNorvKey()->value("LastLoginUser").toString(), QString("收银员"));
    QVERIFY(QFileInfo::exists(Registry::OpenNorvKey()->fileName()));
    // Shows that the path set in init() is in force and the test writes nothing into the real
    // settings of the person running it.
    QVERIFY(Registry::OpenNorvKey()->fileName().startsWith(m_home->path()));

    // Logging out marks the row again.
    DMSys->MarkCurrentUserLoggedOut();
    QCOMPARE(value("SELECT vhrUserState FROM BasicData_SysUser WHERE intID = 12").toString(),
             QString("未登陆"));
}

void tst_DMSysLogin::logInRefusesDisabledOrMissingUser()
{
    addUser(14, "离职", "Abc1", 1);
    // A refused login must leave no trace: no current user, no changed state in the row and no
    // remembered name. The checks below go through these one by one.
    QVERIFY(!DMSys->LogInUser(14));
    QVERIFY(!DMSys->LogInUser(99));
    QVERIFY(!DMSys->CurrentUser().IsLoggedIn());
    QCOMPARE(value("SELECT vhrUserState FROM BasicData_SysUser WHERE intID = 14").toString(),
             QString("未登陆"));
    QVERIFY(!Registry::OpenNorvKey()->contains("LastLoginUser"));
}

void tst_DMSysLogin::findActiveUserByName()
{
    addUser(12, "收银员", "Abc1");
    addUser(14, "离职", "Abc1", 1);
    QCOMPARE(DMSys->FindActiveUserByName("收银员"), 12);
    QCOMPARE(DMSys->FindActiveUserByName("管理员"), 11);
    // 0 stands for "nobody", here for a disabled user whose name does match.
    QCOMPARE(DMSys->FindActiveUserByName("离职"), 0);
    // Names are compared exactly, without trimming the blank.
    QCOMPARE(DMSys->FindActiveUserByName("收银员 "), 0);
    // Quotes in the name are plain text. The name has to reach the query as a bound value, or this
    // condition would match other rows.
    QCOMPARE(DMSys->FindActiveUserByName("' OR '1'='1"), 0);
    QCOMPARE(DMSys->FindActiveUserByName(QString()), 0);
}

void tst_DMSysLogin::passwordAnswer_data()
{
    // The ids refer to the users passwordAnswer() adds. Question and answer both have to match,
    // and the user has to be active.
    QTest::addColumn<int>("user");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("expected");

    QTest::newRow("right answer") << 12 << "我的生日？"
                                  << "0315" << true;
    QTest::newRow("other answer") << 12 << "我的生日？"
                                  << "0316" << false;
    QTest::newRow("answer with a blank") << 12 << "我的生日？"
                                         << "0315 " << false;
    // Answers are as strict about letter case as passwords.
    QTest::newRow("letter case of the answer") << 15 << "宠物的名字？"
                                               << "LUCKY" << false;
    QTest::newRow("right answer with letters") << 15 << "宠物的名字？"
                                               << "Lucky" << true;
    // Only the question mark at the end is missing, and that already makes it another question.
    QTest::newRow("other question") << 12 << "我的生日"
                                    << "0315" << false;
    // User 13 has no question. Asking with an empty one matches that text but still gives no
    // access.
    QTest::newRow("no question set") << 13 << ""
                                     << "x" << false;
    QTest::newRow("question without an answer") << 16 << "问题"
                                                << "x" << false;
    // An empty stored answer is not a valid one: neither "x" nor an empty entry passes for user
    // 16.
    QTest::newRow("empty answer") << 16 << "问题"
                                  << "" << false;
    QTest::newRow("disabled user") << 14 << "我的生日？"
                                   << "0315" << false;
}

void tst_DMSysLogin::passwordAnswer()
{
    QFETCH(int, user);
    QFETCH(QString, question);
    QFETCH(QString, answer);
    QFETCH(bool, expected);
    // After the password come the stop flag, the question and the answer.
    addUser(12, "收银员", "Abc1", 0, "我的生日？", "0315");
    addUser(13, "学徒", "Abc1");
    addUser(14, "离职", "Abc1", 1, "我的生日？", "0315");
    addUser(15, "店长", "Abc1", 0, "宠物的名字？", "Lucky");
    addUser(16, "助理", "Abc1", 0, "问题", "");
    QCOMPARE(DMSys->CheckPasswordAnswer(user, question, answer), expected);
}

void tst_DMSysLogin::resetPasswordByAnswer()
{
    addUser(12, "收银员", "Abc1", 0, "我的生日？", "0315");
    const QString before = storedPassword(12);

    QVERIFY(!DMSys->ResetPasswordByAnswer(12, "我的生日？", "0316", "Neu9Pw"));
    // Hashes are salted, so writing even the same password again would change the text. An equal
    // text means that the row was not written.
    QCOMPARE(storedPassword(12), before);

    QVERIFY(DMSys->ResetPasswordByAnswer(12, "我的生日？", "0315", "Neu9Pw"));
    const QString after = storedPassword(12);
    // Neither the password nor the answer is stored in clear.
    QVERIFY(after.startsWith("$argon2id$"));
    QVERIFY(!after.contains("Neu9Pw"));
    // vhrPrompt holds the hash of the answer, and it must still be a hash after the reset.
    const QString answer = value("SELECT vhrPrompt FROM BasicData_SysUser WHERE intID = 12").toString();
    QVERIFY(answer.startsWith("$argon2id$"));
    QVERIFY(!answer.contains("0315"));
    QCOMPARE(DMSys->CheckLoginPassword(12, "Neu9Pw"), TDMSys::LoginPasswordRight);
    // The old password ends with the reset; the two are not valid side by side.
    QCOMPARE(DMSys->CheckLoginPassword(12, "Abc1"), TDMSys::LoginPasswordWrong);
}

void tst_DMSysLogin::serverInfoFetchState()
{
    // Without a client-access module the fetch counts as failed.
    TDMSys::TServerInfoFetchState state = DMSys->GetServerInfoFetchState();
    // A failure is told by the message: not completed, not running, and a text that says why.
    QVERIFY(!state.Completed);
    QVERIFY(!state.IsRunning());
    QVERIFY(!state.FailureMessage.isEmpty());

    // A state with neither completion nor message counts as still running.
    DMSys->ServerInfoFetchSource = [] { return TDMSys::TServerInfoFetchState{}; };
    QVERIFY(DMSys->GetServerInfoFetchState().IsRunning());
    // The fields are given in the order Completed, FailureMessage. Completed ends the running
    // state without any message.
    DMSys->ServerInfoFetchSource = [] { return TDMSys::TServerInfoFetchState{true, QString()}; };
    state = DMSys->GetServerInfoFetchState();
    QVERIFY(state.Completed);
    QVERIFY(!state.IsRunning());
}

KORVANE_TEST_MAIN(tst_DMSysLogin)

} // namespace tst_DMSysLogin_unit
#include "tst_DMSysLogin.moc"
