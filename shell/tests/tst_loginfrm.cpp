// The login window: counted tries, password checks, the automatic login of
// the only user without a password, the server-time requirement, the
// fingerprint login, the keys and the way out.
#include "core/DMSys.h"
#include "core/PasswordHash.h"
#include "core/Registry.h"
#include "core/RunDateTime.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "shell/ui/ClickLabel.h"
#include "shell/ui/frmPswPrompt.h"
#include "shell/ui/loginfrm.h"

#include "core/testsupport/TestRegistry.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

namespace tst_loginfrm_unit {

using namespace TestSql;

namespace {

// The arguments come as user then purview, but the statement binds them as {purview, user}, in
// column order. Swapping either side would give the right to another user without an SQL error.
void grantAll(int user, int purview)
{
    exec("INSERT INTO BasicData_UserPurview (intPurviewID, intUserID, bitRead, bitWrite, bitRefuse) "
         "VALUES (?, ?, 1, 1, 0)",
         {purview, user});
}

// Reads the stored row rather than what DMSys holds in memory, so a test sees whether a login or
// logout really reached the database.
QString userState(int id)
{
    return value("SELECT vhrUserState FROM BasicData_SysUser WHERE intID = ?", {id}).toString();
}

// Gives an empty string when the value was never written, which is how a test tells that a failed
// login left no last user behind.
QString registryLastUser()
{
    return Registry::OpenNorvKey()->value("LastLoginUser").toString();
}

// Returns null when no TClickLabel has that object name; click() checks for it before use.
TClickLabel* button(QWidget* frm, const char* name)
{
    return frm->findChild<TClickLabel*>(QString::fromLatin1(name));
}

// A missing label is recorded as a failure under its name, but QVERIFY2 returns from this helper
// only: the calling test runs on until one of its own checks stops it.
void click(QWidget* frm, const char* name)
{
    TClickLabel* label = button(frm, name);
    QVERIFY2(label, name);
    QTest::mouseClick(label, Qt::LeftButton);
}

// One try: "" presses "登 陆" with an empty name; "name|password" types both
// and presses Enter in the password field.
void tryLogin(Tloginfrm* frm, const QString& attempt)
{
    if (attempt.isEmpty()) {
        frm->UserList()->setEditText(QString());
        click(frm, "lblLogin");
        return;
    }
    // "收银员|x" gives the name 收银员 and the password x, while "张三|" gives an empty password. value()
    // returns an empty string for an absent part, so an attempt without a bar does not read past
    // the list.
    const QStringList parts = attempt.split('|');
    // This sets the text and leaves the combo box's current index alone, as typing would. A test
    // that means a particular item picks it with setCurrentIndex() instead.
    frm->UserList()->setEditText(parts.value(0));
    frm->PasswordField()->setText(parts.value(1));
    QTest::keyClick(frm->PasswordField(), Qt::Key_Return);
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and for data-driven ones
// around each row. Every row therefore starts with a new home, a new DMSys and the same users: 11
// and 12 active, 13 disabled. The slots ending in _data only supply the rows of the slot with the
// same name.
class tst_loginfrm : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void tries_data();
    void tries();
    void threeFailuresEndTheProgram();
    void loginSteps();
    void singleUserLogsInWithoutWindow();
    void startupShowsTheWindow_data();
    void startupShowsTheWindow();
    void preselection_data();
    void preselection();
    void serverTime_data();
    void serverTime();
    void fingerprint_data();
    void fingerprint();
    void fingerprintReceiverAndPicture();
    void keys();
    void exitMarksLoggedOut();
    void passwordQuestion();
    void usersThatReadAlikeLogInByKey();
    void localTimeQuestionShowsTheMachineClock();
    void reloginWindowLeavesTheEndToItsCaller();

private:
    // Made first in init() and released last in cleanup(), so that it outlives the DMSys working
    // on it.
    std::unique_ptr<TestHome> m_home;
    // Collects the messages and questions of the window and gives the scripted answers, so no box
    // waits for an operator.
    std::unique_ptr<ScriptedMessenger> m_msg;
    // Counts the calls of DMSys->TerminateApplication. The hook does nothing else, so the test
    // goes on after the program has been "ended" and can look at the window.
    int m_terminations = 0;
    // The lengths of the waits the window asked for, in order. They are noted and not slept
    // through.
    QList<int> m_waits;
};

void tst_loginfrm::init()
{
    m_home = std::make_unique<TestHome>();
    // QSettings objects that already exist keep their old path, so this comes before DMSys and any
    // window are made.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_home->path());
    DMSys = new TDMSys;
    m_terminations = 0;
    m_waits.clear();
    DMSys->TerminateApplication = [this] { ++m_terminations; };
    Tloginfrm::WaitMilliseconds = [this](int ms) { m_waits << ms; };
    m_msg = std::make_unique<ScriptedMessenger>();
    // The administrator (11, no password) comes with the database.
    addUser(12, "收银员", "Abc1", 0, "我的生日？", "0315");
    // The 1 disables the user. The password is as valid as that of user 12, so a refusal of 13 can
    // come only from being disabled.
    addUser(13, "停用", "Abc1", 1);
}

// Qt Test runs this after a failed test too, so what a test sets in the hooks below needs no
// clean-up of its own.
void tst_loginfrm::cleanup()
{
    // The three hooks are static and would pass into the next test. Some tests give them lambdas
    // that hold local variables by reference, which are gone once the test function has returned.
    Tloginfrm::WaitMilliseconds = nullptr;
    Tloginfrm::BeginEnrollSearch = nullptr;
    Tloginfrm::SetEnrollSearchReceiver = nullptr;
    m_msg.reset();
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
}

// Each row lists the attempts in tryLogin() form and every message expected, in order. An empty
// name counts as a try but does not itself bring the end: "", "", "收银员|x" makes three tries and
// the wrong password at the third ends the program, whereas three empty names also make three
// tries and the window stays.
void tst_loginfrm::tries_data()
{
    QTest::addColumn<QStringList>("attempts");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("ended");
    QTest::addColumn<QString>("loggedIn"); // user id, empty for nobody

    const QString empty = "请输入用户名!";
    const QString wrong = "密码错误,请重新输入...";
    const QString noUser = "操作员不存在!";
    const QString third = "您已经登陆失败三次,程序将关闭!";

    QTest::newRow("two empty names then a wrong password")
        << QStringList{"", "", "收银员|x"} << QStringList{empty, empty, wrong, third} << true << "";
    QTest::newRow("three empty names do not end the program")
        << QStringList{"", "", ""} << QStringList{empty, empty, empty} << false << "";
    QTest::newRow("letter case differs") << QStringList{"收银员|abc1"} << QStringList{wrong} << false << "";
    QTest::newRow("trailing blank") << QStringList{"收银员|Abc1 "} << QStringList{wrong} << false << "";
    QTest::newRow("unlisted name") << QStringList{"张三|Abc1"} << QStringList{noUser} << false << "";
    QTest::newRow("disabled user typed") << QStringList{"停用|Abc1"} << QStringList{noUser} << false << "";
    // The tries need not fail in the same way: wrong password, empty name and unknown user count
    // 1, 2 and 3, and the unknown user's own message comes before the closing one.
    QTest::newRow("third try by an unlisted name")
        << QStringList{"收银员|x", "", "张三|"} << QStringList{wrong, empty, noUser, third} << true << "";
    // The third try is still judged on its merits: after two wrong passwords the right one logs
    // in, and the limit does not cut it off.
    QTest::newRow("right password at the third try") << QStringList{"收银员|x", "收银员|ABC1", "收银员|Abc1"}
                                                     << QStringList{wrong, wrong} << false << "12";
    // The bar with nothing after it makes an empty password, which matches because user 11 has
    // none.
    QTest::newRow("empty password of the administrator")
        << QStringList{"管理员|"} << QStringList{} << false << "11";
}

void tst_loginfrm::tries()
{
    QFETCH(QStringList, attempts);
    QFETCH(QStringList, messages);
    QFETCH(bool, ended);
    QFETCH(QString, loggedIn);

    Tloginfrm frm;
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    for (const QString& attempt : attempts)
        tryLogin(&frm, attempt);

    QCOMPARE(m_msg->messages, messages);
    // Every try counts, the successful one included: two wrong passwords and a right one give 3.
    QCOMPARE(frm.AttemptCount(), int(attempts.size()));
    QCOMPARE(frm.HasEndedApplication(), ended);
    QCOMPARE(m_terminations, ended ? 1 : 0);
    QCOMPARE(DMSys->CurrentUser().UserID, loggedIn);
    QCOMPARE(frm.IsLoggedIn(), !loggedIn.isEmpty());
    // The window closes after a login or the end; else it stays.
    QCOMPARE(frm.isVisible(), !ended && loggedIn.isEmpty());
    if (ended)
        QCOMPARE(frm.result(), int(QDialog::Rejected));
    if (!loggedIn.isEmpty())
        QCOMPARE(frm.result(), int(QDialog::Accepted));
}

void tst_loginfrm::threeFailuresEndTheProgram()
{
    bool shown = false;
    // ShowLoginDialog() blocks in its modal loop, so the steps are armed beforehand and run once
    // the window is up. The returned object is kept in a variable so that it lives through that
    // call.
    auto timer = whenModal<Tloginfrm>([&](Tloginfrm* frm) {
        shown = true;
        tryLogin(frm, "");
        tryLogin(frm, "");
        tryLogin(frm, "收银员|ABC1");
    });
    QVERIFY(!ShowLoginDialog());
    // Without this check the test could not tell a refused login from a window that never
    // appeared.
    QVERIFY(shown);
    QCOMPARE(m_msg->messages.last(), QString("您已经登陆失败三次,程序将关闭!"));
    QCOMPARE(m_terminations, 1);
    QVERIFY(!DMSys->CurrentUser().IsLoggedIn());
    QCOMPARE(userState(12), QString("未登陆"));
    QVERIFY(registryLastUser().isEmpty());
}

// Follows one good login into each place that must know of it: the current user in memory, the
// state column of the user's row, and the last user, read both from the registry key and through
// DMSys.
void tst_loginfrm::loginSteps()
{
    auto timer = whenModal<Tloginfrm>([](Tloginfrm* frm) { tryLogin(frm, "收银员|Abc1"); });
    QVERIFY(ShowLoginDialog());
    QVERIFY(m_msg->messages.isEmpty());
    QCOMPARE(m_terminations, 0);
    const TCurrentUser& user = DMSys->CurrentUser();
    QCOMPARE(user.UserID, QString("12"));
    QCOMPARE(user.UserName, QString("收银员"));
    QCOMPARE(user.RoleID, QString("3"));
    QCOMPARE(user.Question, QString("我的生日？"));
    QCOMPARE(userState(12), QString("登陆"));
    QCOMPARE(registryLastUser(), QString("收银员"));
    QCOMPARE(DMSys->GetLastLoginUser(), QString("收银员"));
}

void tst_loginfrm::singleUserLogsInWithoutWindow()
{
    // User 13 is disabled from init() on, so stopping 12 leaves the administrator without a
    // password as the only active user.
    exec("UPDATE BasicData_SysUser SET bitIsStoped = 1 WHERE intID = 12");
    QVERIFY(DMSys->IsSingleUserWithoutPassword());
    bool shown = false;
    // Watches for any dialog, not just the login window. If the login window came up by mistake,
    // leaving it lets LoginOnStartup() return and the check of shown fail, instead of the test
    // hanging.
    auto timer = whenModal<QDialog>([&](QDialog* dialog) {
        shown = true;
        if (auto* frm = qobject_cast<Tloginfrm*>(dialog))
            frm->ExitProgram();
    });
    QVERIFY(LoginOnStartup());
    QVERIFY(!shown);
    QVERIFY(m_msg->messages.isEmpty());
    QCOMPARE(DMSys->CurrentUser().UserID, QString("11"));
    QCOMPARE(DMSys->CurrentUser().UserName, QString("管理员"));
    QCOMPARE(userState(11), QString("登陆"));
    QCOMPARE(registryLastUser(), QString("管理员"));

    // Logging in anew always shows the window.
    timer = whenModal<Tloginfrm>([&](Tloginfrm* frm) {
        shown = true;
        QCOMPARE(frm->UserList()->currentText(), QString("管理员"));
        // The password field is still empty, which is the administrator's password, so Enter alone
        // logs in.
        QTest::keyClick(frm->PasswordField(), Qt::Key_Return);
    });
    QVERIFY(ShowLoginDialog());
    QVERIFY(shown);
    QCOMPARE(m_terminations, 0);
}

// The automatic login needs both conditions, a single active user and no password. The first row
// breaks the one with 11 and 12 active; the second leaves only 12, who has a password.
void tst_loginfrm::startupShowsTheWindow_data()
{
    QTest::addColumn<QString>("setup");
    QTest::newRow("second active user") << "";
    QTest::newRow("only user has a password")
        << "UPDATE BasicData_SysUser SET bitIsStoped = 1 WHERE intID = 11";
}

void tst_loginfrm::startupShowsTheWindow()
{
    QFETCH(QString, setup);
    if (!setup.isEmpty())
        exec(setup);
    // Confirms that the row's setup has the intended effect before the window's appearance is
    // taken as its result.
    QVERIFY(!DMSys->IsSingleUserWithoutPassword());
    bool shown = false;
    auto timer = whenModal<Tloginfrm>([&](Tloginfrm* frm) {
        shown = true;
        tryLogin(frm, "收银员|Abc1");
    });
    QVERIFY(LoginOnStartup());
    QVERIFY(shown);
    QCOMPARE(DMSys->CurrentUser().UserID, QString("12"));
}

// When the last user cannot be offered, the choice falls back to the first item, 管理员. 停用 exists
// but is disabled, 张三 is not in the table at all, and the empty name stands for a first start.
void tst_loginfrm::preselection_data()
{
    QTest::addColumn<QString>("lastUser");
    QTest::addColumn<QString>("expected");
    QTest::newRow("last user is active") << "收银员"
                                         << "收银员";
    QTest::newRow("last user disabled") << "停用"
                                        << "管理员";
    QTest::newRow("last user gone") << "张三"
                                    << "管理员";
    QTest::newRow("no last user") << ""
                                  << "管理员";
}

void tst_loginfrm::preselection()
{
    QFETCH(QString, lastUser);
    QFETCH(QString, expected);
    // Stored before the window is made, since the selection is checked as soon as it is shown.
    DMSys->SetLastLoginUser(lastUser);
    Tloginfrm frm;
    frm.show();
    // Active users only, in the table's order, each with its id.
    QCOMPARE(frm.UserList()->count(), 2);
    QCOMPARE(frm.UserList()->itemText(0), QString("管理员"));
    // The id kept with the item is what tells users apart when their names read alike; see
    // usersThatReadAlikeLogInByKey().
    QCOMPARE(frm.UserList()->itemData(0).toString(), QString("11"));
    QCOMPARE(frm.UserList()->itemText(1), QString("收银员"));
    QCOMPARE(frm.UserList()->itemData(1).toString(), QString("12"));
    QCOMPARE(frm.UserList()->currentText(), expected);
    QVERIFY(frm.UserList()->isEditable());
    QCOMPARE(frm.PasswordField()->echoMode(), QLineEdit::Password);
    // The window's frame and texts.
    QCOMPARE(frm.size(), QSize(385, 255));
    QVERIFY(frm.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(frm.windowTitle(), QString("登陆"));
    QCOMPARE(button(&frm, "lblLogin")->text(), QString("登 陆"));
    QCOMPARE(button(&frm, "lblPrompt")->text(), QString("提 示"));
    QCOMPARE(button(&frm, "lblExit")->text(), QString("退 出"));
    QVERIFY(frm.findChild<QLabel*>("lblUser")->text() == "用户名：");
    QVERIFY(frm.findChild<QLabel*>("lblPassword")->text() == "密  码：");
}

// When the time is required, a completed fetch lets the login through and a running one is given
// time first. If there is still no time, a user with right 705 is asked whether to use the local
// clock, while a user without it gets the failure message and the program ends. A missing fetch
// source is treated like a failed one.
void tst_loginfrm::serverTime_data()
{
    QTest::addColumn<bool>("required"); // setting 925
    QTest::addColumn<QString>("fetch"); // none, failed, completed, running, running-then-completed
    QTest::addColumn<bool>("right705"); // user 12 holds 705
    QTest::addColumn<int>("answer");    // answer to the question
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("loggedIn");

    const QString failed = "读取服务器时间失败";
    const QString reading = "正在读取服务器时间，请稍候";
    const int yes = IMessenger::Yes;
    const int no = IMessenger::No;

    // The fetch has failed here as well, which shows that its state does not matter while the
    // setting is off.
    QTest::newRow("not required") << false << "failed" << false << yes << QStringList{} << false << true;
    QTest::newRow("fetch failed, no right")
        << true << "failed" << false << yes << QStringList{failed} << false << false;
    QTest::newRow("fetch failed, right, yes")
        << true << "failed" << true << yes << QStringList{} << true << true;
    QTest::newRow("fetch failed, right, no")
        << true << "failed" << true << no << QStringList{} << true << false;
    QTest::newRow("no client-access module, no right")
        << true << "none" << false << yes << QStringList{failed} << false << false;
    QTest::newRow("no client-access module, right, yes")
        << true << "none" << true << yes << QStringList{} << true << true;
    QTest::newRow("fetch completed") << true << "completed" << false << yes << QStringList{} << false << true;
    QTest::newRow("still running, completes while waiting")
        << true << "running-then-completed" << false << yes << QStringList{reading} << false << true;
    // Both messages appear: the one asking for patience before the waits, then the failure once
    // the state is still unfinished after them.
    QTest::newRow("still running after the wait, no right")
        << true << "running" << false << yes << QStringList{reading, failed} << false << false;
}

void tst_loginfrm::serverTime()
{
    QFETCH(bool, required);
    QFETCH(QString, fetch);
    QFETCH(bool, right705);
    QFETCH(int, answer);
    QFETCH(QStringList, messages);
    QFETCH(bool, asked);
    QFETCH(bool, loggedIn);

    DMSys->SetUseServiceTime(required);
    if (right705)
        grantAll(12, 705);
    // Left as it is, without a failure message or completion, the state means that the fetch is
    // still running.
    TDMSys::TServerInfoFetchState state;
    if (fetch == "failed")
        state.FailureMessage = "time-out";
    else if (fetch == "completed")
        state.Completed = true;
    // For "none" the source stays unset, as when no client-access module has installed one.
    if (fetch != "none")
        DMSys->ServerInfoFetchSource = [&state] { return state; };
    // Replaces the hook from init() but still notes the waits. The fetch completes during the
    // second wait of 2000 ms, and the source reads state by reference, so the login succeeds only
    // if the window asks for the state again after that wait.
    Tloginfrm::WaitMilliseconds = [&](int ms) {
        m_waits << ms;
        if (fetch == "running-then-completed" && ms == 2000)
            state.Completed = true;
    };
    // An answer is scripted even for rows that expect no question; whether one was asked is
    // checked by the count of questions below.
    m_msg->scriptAnswers({IMessenger::Button(answer)});

    Tloginfrm frm;
    frm.show();
    tryLogin(&frm, "收银员|Abc1");

    QCOMPARE(m_msg->messages, messages);
    QCOMPARE(m_msg->questions.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(m_msg->questionTitles.value(0), QString("询问"));
        // The time in the text is that of the run, so only its form is matched.
        // localTimeQuestionShowsTheMachineClock() checks the value against a fixed clock.
        static const QRegularExpression text(
            "^读取服务器时间失败，是否使用本机时间【\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d】运行系统？$");
        QVERIFY2(text.match(m_msg->questions.value(0)).hasMatch(), qPrintable(m_msg->questions.value(0)));
    }
    const QList<int> waits = fetch.startsWith("running") ? QList<int>{1000, 2000} : QList<int>{};
    QCOMPARE(m_waits, waits);
    QCOMPARE(frm.IsLoggedIn(), loggedIn);
    // A refusal for lack of the server time ends the program at the first try, although the
    // password was right; the limit of three plays no part.
    QCOMPARE(frm.HasEndedApplication(), !loggedIn);
    QCOMPARE(m_terminations, loggedIn ? 0 : 1);
    QCOMPARE(frm.isVisible(), false);
    // Refused for want of the server time, the operator is not left marked
    // as logged in.
    QCOMPARE(userState(12), loggedIn ? QString("登陆") : QString("未登陆"));
    QCOMPARE(DMSys->CurrentUser().IsLoggedIn(), loggedIn);
}

// Ids of 0 and below mean that no finger matched. 99 has no row and 13 is disabled, and both get
// the same message. In the last row no fetch source is set and 12 lacks right 705, so the
// server-time rule refuses a finger just as it refuses a password.
void tst_loginfrm::fingerprint_data()
{
    QTest::addColumn<int>("identity");
    QTest::addColumn<bool>("serverTimeRequired");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("loggedIn");

    QTest::newRow("nothing found") << 0 << false << QStringList{"没有找到对应的指纹身份"} << "";
    QTest::newRow("negative id") << -1 << false << QStringList{"没有找到对应的指纹身份"} << "";
    QTest::newRow("no such user") << 99 << false << QStringList{"操作员不存在!"} << "";
    QTest::newRow("disabled user refused") << 13 << false << QStringList{"操作员不存在!"} << "";
    QTest::newRow("active user") << 12 << false << QStringList{} << "12";
    QTest::newRow("active user without the server time")
        << 12 << true << QStringList{"读取服务器时间失败"} << "";
}

void tst_loginfrm::fingerprint()
{
    QFETCH(int, identity);
    QFETCH(bool, serverTimeRequired);
    QFETCH(QStringList, messages);
    QFETCH(QString, loggedIn);
    DMSys->SetUseServiceTime(serverTimeRequired);

    Tloginfrm frm;
    // A wrong password is left in the field to show that a fingerprint login does not look at it.
    frm.PasswordField()->setText("wrong, but not used");
    frm.OnSearchResult(identity); // not shown: ignored
    QVERIFY(m_msg->messages.isEmpty());

    frm.show();
    frm.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frm));
    frm.OnSearchResult(identity);
    QCOMPARE(m_msg->messages, messages);
    QCOMPARE(frm.IsLoggedIn(), !loggedIn.isEmpty());
    QCOMPARE(DMSys->CurrentUser().UserID, loggedIn);
    // Fingerprint results are not tries: neither a refused finger nor an accepted one moves the
    // counter towards the limit of three.
    QCOMPARE(frm.AttemptCount(), 0);
    if (!loggedIn.isEmpty())
        QCOMPARE(frm.result(), int(QDialog::Accepted));
    if (identity == 13)
        QCOMPARE(userState(13), QString("未登陆"));
}

// The window registers itself as receiver when it is made and registers an empty function when it
// is destroyed, which makes two registrations for one window. Without the second, a late result
// would call into a window that is gone.
void tst_loginfrm::fingerprintReceiverAndPicture()
{
    std::function<void(int)> receiver;
    int registrations = 0;
    QList<int> searches;
    Tloginfrm::SetEnrollSearchReceiver = [&](const std::function<void(int)>& r) {
        receiver = r;
        ++registrations;
    };
    Tloginfrm::BeginEnrollSearch = [&](int type) { searches << type; };
    {
        Tloginfrm frm;
        QVERIFY(receiver);
        // Making the window registers the receiver but starts no search; that waits until the
        // window is active.
        QVERIFY(searches.isEmpty());
        frm.show();
        frm.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frm));
        QCOMPARE(searches, QList<int>{1});
        // No fingerprint driver: the picture stays hidden.
        QVERIFY(!frm.findChild<QLabel*>("imgEnroll")->isVisible());
        // Delivers a result the way the reader's module would, through the registered function and
        // not through the window's own method.
        receiver(12);
        QVERIFY(frm.IsLoggedIn());
    }
    QVERIFY(!receiver); // cleared with the window
    QCOMPARE(registrations, 2);

    // The picture needs both the setting and a driver, so both are switched on before the second
    // window is made.
    DMSys->SetEnrollEnabled(true);
    DMSys->HasEnrollDriver = [] { return true; };
    // Declared after receiver and registrations, so it is destroyed before them. Its last
    // registration on the way out still writes to both through the hooks.
    Tloginfrm frm;
    frm.show();
    QVERIFY(frm.findChild<QLabel*>("imgEnroll")->isVisible());
}

void tst_loginfrm::keys()
{
    Tloginfrm frm;
    frm.show();
    frm.activateWindow();
    // Keyboard focus exists only in an active window; without this wait the focus checks below
    // would fail for no fault of the keys.
    QVERIFY(QTest::qWaitForWindowActive(&frm));

    // Enter in the user list with a name moves on to the password.
    frm.UserList()->setEditText("收银员");
    frm.UserList()->setFocus();
    // The key goes to the combo box's inner line edit, which is the widget that has the focus
    // while a name is typed.
    QTest::keyClick(frm.UserList()->lineEdit(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(frm.PasswordField()));
    QCOMPARE(frm.AttemptCount(), 0);

    // Without a name it stays.
    frm.UserList()->setEditText(QString());
    frm.UserList()->setFocus();
    QTest::keyClick(frm.UserList()->lineEdit(), Qt::Key_Return);
    QVERIFY(frm.UserList()->hasFocus());
    QVERIFY(!frm.PasswordField()->hasFocus());
    QCOMPARE(frm.UserList()->count(), 2); // nothing typed is added to the list

    // Esc does not close the window.
    QTest::keyClick(&frm, Qt::Key_Escape);
    QVERIFY(frm.isVisible());
    frm.close();
    QVERIFY(frm.isVisible());

    // Enter in the password field logs in.
    frm.UserList()->setEditText("收银员");
    frm.PasswordField()->setText("Abc1");
    // The keypad's Enter is a different key code from the main Return used by tryLogin(), and both
    // must log in.
    QTest::keyClick(frm.PasswordField(), Qt::Key_Enter);
    QVERIFY(frm.IsLoggedIn());
    QVERIFY(!frm.isVisible());
}

void tst_loginfrm::exitMarksLoggedOut()
{
    // Marks the user as logged in without a window, so that the change to 未登陆 can come only from
    // the exit button.
    QVERIFY(DMSys->LogInUser(12));
    QCOMPARE(userState(12), QString("登陆"));
    Tloginfrm frm;
    frm.show();
    click(&frm, "lblExit");
    QCOMPARE(userState(12), QString("未登陆"));
    QCOMPARE(m_terminations, 1);
    QVERIFY(frm.HasEndedApplication());
    QVERIFY(!frm.isVisible());
    QCOMPARE(frm.result(), int(QDialog::Rejected));
}

// The hint button first resolves the name to an active user. A disabled, an unknown and an empty
// name all give the same message and no dialog, and asking for the hint is not counted as a login
// try.
void tst_loginfrm::passwordQuestion()
{
    Tloginfrm frm;
    frm.show();

    // A name without an active user.
    for (const QString& name : {QString("停用"), QString("张三"), QString()}) {
        // Cleared on every pass, so the comparison sees the message of this name alone.
        m_msg->clear();
        frm.UserList()->setEditText(name);
        click(&frm, "lblPrompt");
        QCOMPARE(m_msg->messages, QStringList{"该用户不存在，请输入后再试！"});
    }

    // An active user: the dialog shows the user's question.
    m_msg->clear();
    QString question;
    auto timer = whenModal<TfrmPswPrompt>([&](TfrmPswPrompt* prompt) {
        question = prompt->QuestionField()->text();
        // Closes the prompt. The click that opened it returns only after this, so question is
        // already filled when it is compared.
        prompt->reject();
    });
    frm.UserList()->setEditText("收银员");
    click(&frm, "lblPrompt");
    QCOMPARE(question, QString("我的生日？"));
    QVERIFY(m_msg->messages.isEmpty());
    QVERIFY(frm.isVisible());
    QCOMPARE(frm.AttemptCount(), 0);
}

void tst_loginfrm::usersThatReadAlikeLogInByKey()
{
    // Two items read alike: 16's name repeats 15's and is listed with its id,
    // which reads like 14's name.
    addUser(14, "张三(16)", "pw14");
    addUser(15, "张三", "pw15");
    addUser(16, "张三", "pw16");
    Tloginfrm frm;
    frm.show();
    QStringList items;
    for (int i = 0; i < frm.UserList()->count(); ++i)
        items << frm.UserList()->itemText(i);
    // User 15 comes first and keeps the plain name; 16 repeats it and gets its id added. That
    // leaves user 14 at index 2 and user 16 at index 4 with the same text, and a lookup by text
    // would find the same one for both.
    QCOMPARE(items, QStringList({"管理员", "收银员", "张三(16)", "张三", "张三(16)"}));
    // The one the operator picks logs in with that user's own password.
    frm.UserList()->setCurrentIndex(4);
    frm.PasswordField()->setText("pw16");
    QTest::keyClick(frm.PasswordField(), Qt::Key_Return);
    QVERIFY(frm.IsLoggedIn());
    QCOMPARE(DMSys->CurrentUser().UserID, QString("16"));
    QVERIFY(m_msg->messages.isEmpty());

    Tloginfrm second;
    second.show();
    // The other item with the same text: index 2 must lead to user 14 and the password pw14. With
    // the first window, this shows that neither of the two hides the other.
    second.UserList()->setCurrentIndex(2);
    second.PasswordField()->setText("pw14");
    QTest::keyClick(second.PasswordField(), Qt::Key_Return);
    QVERIFY(second.IsLoggedIn());
    QCOMPARE(DMSys->CurrentUser().UserID, QString("14"));
}

void tst_loginfrm::localTimeQuestionShowsTheMachineClock()
{
    const QDateTime machine(QDate(2031, 2, 3), QTime(4, 5, 6));
    TRunDateTime::SetLocalClock([machine] { return machine; });
    // A failed QCOMPARE returns from the function early; the guard puts the real clock back in
    // that case too.
    auto restore = qScopeGuard([] { TRunDateTime::SetLocalClock({}); });
    DMSys->SetUseServiceTime(true);
    DMSys->LoadStartupSettings();
    // The program clock runs on another time (a server's of an earlier run).
    DMSys->RebaseRunClock(QDateTime(QDate(2001, 1, 1), QTime(12, 0)));
    // Makes sure that the two clocks really differ. With the program clock in 2001 and the machine
    // clock in 2031, the year in the question tells which one was used.
    QCOMPARE(DMSys->GetNow().date().year(), 2001);
    // Without right 705 the login would be refused with a message and the question under test
    // would never be asked.
    grantAll(12, 705);
    TDMSys::TServerInfoFetchState failed;
    failed.FailureMessage = "time-out";
    DMSys->ServerInfoFetchSource = [failed] { return failed; };
    m_msg->scriptAnswers({IMessenger::Yes});
    Tloginfrm frm;
    frm.show();
    tryLogin(&frm, "收银员|Abc1");
    QCOMPARE(m_msg->questions,
             QStringList{"读取服务器时间失败，是否使用本机时间【2031-02-03 04:05:06】运行系统？"});
    QVERIFY(frm.IsLoggedIn());
}

void tst_loginfrm::reloginWindowLeavesTheEndToItsCaller()
{
    // Leaving the re-login window: the caller ends the program with its own
    // close sequence, so the window does not end it first.
    QVERIFY(DMSys->LogInUser(12));
    // With false as the second argument the window still marks the user logged out and reports the
    // end through HasEndedApplication() and Rejected, but leaves TerminateApplication uncalled.
    Tloginfrm frm(nullptr, false);
    frm.show();
    click(&frm, "lblExit");
    QVERIFY(frm.HasEndedApplication());
    QCOMPARE(frm.result(), int(QDialog::Rejected));
    QCOMPARE(m_terminations, 0);
    QCOMPARE(userState(12), QString("未登陆"));

    Tloginfrm failing(nullptr, false);
    failing.show();
    // The third wrong password reaches the limit, as in tries(), and here too the end is only
    // reported to the caller.
    for (int i = 0; i < 3; ++i)
        tryLogin(&failing, "收银员|wrong");
    QVERIFY(failing.HasEndedApplication());
    QCOMPARE(m_terminations, 0);
}

KORVANE_TEST_MAIN(tst_loginfrm)

} // namespace tst_loginfrm_unit
#include "tst_loginfrm.moc"
