// The main window: show sequence with the login and the clock guard, the
// close sequence with its backups, the navigation pages, about and help.
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/WhenModal.h"
#include "core/vx_StrTools.h"
#include "shell/ui/AppStartUp.h"
#include "shell/ui/ClickLabel.h"
#include "shell/ui/dmSystemWin.h"
#include "shell/ui/frmAbourt.h"
#include "shell/ui/frmClose.h"
#include "shell/ui/frmHelp.h"
#include "shell/ui/frmMDIMain.h"
#include "shell/ui/frmNavigation_Alder.h"

#include "core/testsupport/TestRegistry.h"
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QtTest>

namespace tst_frmMDIMain_unit {

namespace {

// A started program with an operator already logged in by the login hook.
struct Program
{
    // Brings the program up as far as a test needs it: writes the settings, starts, installs the
    // hooks, then shows the main window and waits for the outcome. A login of false plays an
    // operator who gives up at the login.
    explicit Program(const QString& config = QString(), bool login = true)
        : home(TestHome::WithDatabase, config)
    {
        // User settings in INI format go below the temporary home, so a test does not read or
        // change those of the person running it.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path() + "registry");
        // The operation guide would open modally 10 ms after the show.
        TDMSys::WriteIniString(home.configPath(), "System", "AutoShowOPNavigation", "0");
        startUp.hooks() = {};
        QVERIFY(startUp.Start() == TAppStartUp::Result::Started);
        // Counts the requests to end the program instead of ending the test process.
        DMSys->TerminateApplication = [this] { ++terminated; };
        // The hook must be set between Start(), after which the main window exists, and Finish(),
        // which runs the show sequence. It copies the login flag, because the hook outlives this
        // constructor's parameter.
        frmMDIMain->hooks().loginOnStartup = [this, login] {
            ++logins;
            if (login) {
                TCurrentUser u;
                // The rights and user rows that tests write by SQL refer to this id, 11.
                u.UserID = "11";
                u.UserName = "管理员";
                DMSys->SetCurrentUser(u);
            }
            return login;
        };
        startUp.Finish();
        // A refused login or the clock guard stops the show sequence before its end, so waiting
        // for ShowSequenceDone() alone would time out in those tests.
        QTRY_VERIFY(frmMDIMain->ShowSequenceDone() || terminated > 0 || !login || frmMDIMain->isMinimized());
    }
    // The order of the members matters: they are destroyed from the bottom up, so the started
    // program goes before the messenger and the home it uses.
    TestHome home;
    ScriptedMessenger msg;
    TAppStartUp startUp;
    int terminated = 0;
    int logins = 0;
};

// Runs the action once a modal window of the type is up (polling; gives up
// after 10 s).
template <typename T, typename F> void whenModal(F action)
{
    auto* timer = new QTimer(qApp);
    // Kept on the heap because the timer goes on counting after this function has returned.
    auto* tries = new int(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, action] {
        if (auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // The timer is stopped and the counter freed before the action runs. The action may
            // open another modal dialog with its own event loop, and a timer still running would
            // then fire a second time.
            timer->stop();
            timer->deleteLater();
            delete tries;
            action(dlg);
        } else if (++*tries > 200) {
            timer->stop();
            timer->deleteLater();
            delete tries;
        }
    });
    timer->start(50);
}

// Answers the next modal close dialog with a choice (0: cancel).
void answerCloseDialog(int code)
{
    // This only arms the answer and returns, so it has to come before close(). One call answers
    // one dialog; a second close needs a second call.
    whenModal<TfrmClose>([code](TfrmClose* dlg) {
        if (code == 0) {
            dlg->findChild<QPushButton*>("btnCancel")->click();
            return;
        }
        // Codes 1 to 4 are the radio buttons: close, upload, back up, and upload with backup.
        dlg->findChild<QRadioButton*>(QString("rbChoice%1").arg(code))->setChecked(true);
        dlg->findChild<QPushButton*>("btnOK")->click();
    });
}

int backupFiles(const TestHome& home)
{
    // Counts finished copies only: the pattern does not match a name ending in .mdbbak.new. A
    // folder that was not created counts as 0.
    return int(QDir(home.path() + "DataBack").entryList({"*.mdbbak"}, QDir::Files).size());
}

} // namespace

// Tests of the running program build a Program on the stack and then drive the global forms the
// start-up created. What happened is read from config.ini, the database, the backup folder and the
// messenger. As close() blocks while a dialog is open, the answers are armed before it is called.
class tst_frmMDIMain : public QObject
{
    Q_OBJECT
private slots:
    void startShowsTheMaximisedWindowOnTheFrontDesk();
    void failedLoginEndsTheProgram();
    void clockGuard_data();
    void clockGuard();
    void cancelledCloseKeepsRunning();
    void closeWithBackupChoiceBacksUp();
    void refusedBackupKeepsRunning();
    void undecidedAutoBackupAsksFirst();
    void navigationPagesAndAttendanceMode();
    void unavailableIdsStayHidden();
    void failedReloginEndsTheProgram();
    void helpFollowsHelpVisible();
    void aboutShowsFourPartVersion_data();
    void aboutShowsFourPartVersion();
    void closeDialogIsFixedAndStartsWithoutCode();
    void failedAutoBackupAtCloseIsShown_data();
    void failedAutoBackupAtCloseIsShown();
    void tilesShowWholePicturesAndCaptions();
    void pagesWithoutABrowserSaySo();
};

void tst_frmMDIMain::startShowsTheMaximisedWindowOnTheFrontDesk()
{
    Program p;
    QCOMPARE(p.logins, 1);
    QVERIFY(frmMDIMain->ShowSequenceDone());
    QVERIFY(frmMDIMain->isMaximized() || frmMDIMain->windowState() & Qt::WindowMaximized);
    // It fits a 1024x768 screen with its frame and a desktop panel.
    QVERIFY(frmMDIMain->minimumWidth() <= 1016 && frmMDIMain->minimumHeight() <= 700);
    // So it does while the status bar shows the database check of a start
    // after an unclean end.
    frmNavigation_Alder->ShowDatabaseCheck(50);
    // The status bar's minimum width carries over to the window, so a long check text could push
    // the window past the edge of the screen.
    const QWidget* status = frmNavigation_Alder->findChild<QWidget*>("sbNavigation");
    QVERIFY2(status->minimumSizeHint().width() <= 1016,
             qPrintable(QString::number(status->minimumSizeHint().width())));
    frmNavigation_Alder->EndDatabaseCheck(QString());
    QCOMPARE(frmMDIMain->windowTitle(), DMSys->GetSystemTitle() + "  " + DMSys->GetSystemEdition());
    QCOMPARE(frmNavigation_Alder->CurrentPage(), 5);
    QCOMPARE(frmNavigation_Alder->TitleText(), QString("        前台管理"));
    // The main window shows the very menu bar dmSystemWin holds, not a copy of it.
    QVERIFY(frmMDIMain->menuBar() == dmSystemWin->MainMenu());
    QVERIFY(frmMDIMain->NowTimer()->isActive());
    // The shop identity was generated once and kept in config.ini.
    QVERIFY(!DMSys->GetClientExtra().isEmpty());
    QCOMPARE(DMSys->GetShopIdentity(), DMSys->GetClientExtra());
    // The last-use time was saved at show.
    QVERIFY(p.home.readConfig().contains("LastSysteTime=2"));
    QCOMPARE(p.terminated, 0);
}

void tst_frmMDIMain::failedLoginEndsTheProgram()
{
    Program p(QString(), false);
    // With login refused the constructor does not wait for the end request, so the wait is here.
    QTRY_COMPARE_WITH_TIMEOUT(p.terminated, 1, 3000);
    QVERIFY(!frmMDIMain->ShowSequenceDone());
    QVERIFY(frmMDIMain->isMinimized());
    // With nobody logged in the clock pane shows the machine's clock.
    const QString year = QString::number(QDate::currentDate().year()) + "年";
    QVERIFY(frmNavigation_Alder->findChild<QLabel*>("paneClock")->text().startsWith(year));
}

void tst_frmMDIMain::clockGuard_data()
{
    QTest::addColumn<int>("less");
    QTest::addColumn<bool>("ends");
    QTest::newRow("guard on ends") << 1 << true;
    QTest::newRow("guard off starts") << 0 << false;
}

void tst_frmMDIMain::clockGuard()
{
    QFETCH(int, less);
    QFETCH(bool, ends);
    // One day ahead of the clock, so the stored last use lies in the future whatever time the test
    // runs.
    const QString ahead = DbTime::toText(QDateTime::currentDateTime().addDays(1));
    Program p(QString("[System]\nLessLastSysteTime=%1\nLastSysteTime=%2\n").arg(less).arg(ahead));
    if (ends) {
        QTRY_COMPARE_WITH_TIMEOUT(p.terminated, 1, 3000);
        // Exactly one message: the guard speaks once and the start goes no further.
        QCOMPARE(p.msg.messages, QStringList{"系统时间不能小于最后使用时间"});
        QVERIFY(frmMDIMain->isMinimized());
        QVERIFY(!frmMDIMain->ShowSequenceDone());
    } else {
        QVERIFY(frmMDIMain->ShowSequenceDone());
        // Gives a late check time to ask for the end; a finished show sequence alone would not
        // rule that out.
        QTest::qWait(1200);
        QCOMPARE(p.terminated, 0);
    }
}

void tst_frmMDIMain::cancelledCloseKeepsRunning()
{
    // A 0 in the settings is a decision against automatic backup. Without the key the close would
    // first ask about it, as undecidedAutoBackupAsksFirst() shows.
    Program p("[DBBackUp]\nAutoBackUp=0\n");
    answerCloseDialog(0);
    // close() returns false when the window refuses to close.
    QVERIFY(!frmMDIMain->close());
    QVERIFY(frmMDIMain->isVisible());
    answerCloseDialog(1);
    QVERIFY(frmMDIMain->close());
    // Choice 1 closes without a copy, and with automatic backup off none is made on the side
    // either.
    QCOMPARE(backupFiles(p.home), 0);
}

void tst_frmMDIMain::closeWithBackupChoiceBacksUp()
{
    Program p("[DBBackUp]\nAutoBackUp=0\n");
    QSqlQuery grant(DMSys->Connection());
    // The manual backup needs write right 706; without this row it is refused, as in
    // refusedBackupKeepsRunning().
    QVERIFY(grant.exec(
        "INSERT INTO BasicData_UserPurview (intPurviewID, intUserID, bitWrite) VALUES (706, 11, 1)"));
    const QString target = p.home.path() + "manual.mdbbak";
    // Two modal windows follow each other during the one close(). Both answers are armed in
    // advance, and as each waits for its own window type they do not get in each other's way.
    answerCloseDialog(3);
    // The manual backup asks where to write.
    whenModal<QFileDialog>([target](QFileDialog* dlg) { acceptFileDialog(dlg, target); });
    QVERIFY(frmMDIMain->close());
    // The copy lies where the file dialog pointed (its proposed name or the
    // one typed in).
    QCOMPARE(p.msg.messages, QStringList{"数据备份成功!"});
    // The file is looked for in the home folder itself, since a chosen backup goes where the
    // dialog points and not to DataBack.
    QCOMPARE(QDir(p.home.path()).entryList({"*.mdbbak"}, QDir::Files).size(), 1);
}

void tst_frmMDIMain::refusedBackupKeepsRunning()
{
    Program p("[DBBackUp]\nAutoBackUp=0\n");
    // No right on 706: the backup is refused, and the program does not close
    // without it.
    QSqlQuery q(DMSys->Connection());
    // Deletes the row in case the database comes with the right already granted.
    QVERIFY(q.exec("DELETE FROM BasicData_UserPurview WHERE intUserID = 11 AND intPurviewID = 706"));
    answerCloseDialog(3);
    // The refusal cancels the whole close, not just the backup.
    QVERIFY(!frmMDIMain->close());
    QCOMPARE(p.msg.messages, QStringList{"没有操作权限"});
    // Choice 1 needs no right, so the same window can still be closed afterwards.
    answerCloseDialog(1);
    QVERIFY(frmMDIMain->close());
}

void tst_frmMDIMain::undecidedAutoBackupAsksFirst()
{
    {
        // No AutoBackUp in the settings means undecided. The two answers run in blocks of their
        // own, so the first program is gone before the second sets up the globals again.
        Program p;
        // Answers the question about automatic backup; the close dialog is a separate window and
        // gets its answer on the next line.
        p.msg.scriptAnswers({IMessenger::Yes});
        answerCloseDialog(1);
        QVERIFY(frmMDIMain->close());
        QCOMPARE(p.msg.questions.size(), 1);
        QVERIFY(p.msg.questions.first().startsWith("是否设置数据自动备份？"));
        QCOMPARE(DMSys->GetAutoBackUp(), 1);
        QCOMPARE(backupFiles(p.home), 0); // only asked this time
        QVERIFY(p.home.readConfig().contains("AutoBackUp=1"));
        // The next close backs up.
        p.startUp.Shutdown();
        QVERIFY(p.startUp.Start() == TAppStartUp::Result::Started);
        // The constructor's hooks were set on the objects of the first start. The new ones need
        // theirs, again between Start() and Finish().
        DMSys->TerminateApplication = [] {};
        frmMDIMain->hooks().loginOnStartup = [] {
            TCurrentUser u;
            u.UserID = "11";
            DMSys->SetCurrentUser(u);
            return true;
        };
        p.startUp.Finish();
        QTRY_VERIFY(frmMDIMain->ShowSequenceDone());
        answerCloseDialog(1);
        QVERIFY(frmMDIMain->close());
        // The stored decision now works without a question: choice 1 alone leads to one copy.
        QCOMPARE(backupFiles(p.home), 1);
    }
    {
        Program p;
        p.msg.scriptAnswers({IMessenger::No});
        answerCloseDialog(1);
        QVERIFY(frmMDIMain->close());
        // No is stored as 0, a decision like Yes, and no longer counts as undecided.
        QCOMPARE(DMSys->GetAutoBackUp(), 0);
    }
}

void tst_frmMDIMain::navigationPagesAndAttendanceMode()
{
    Program p;
    auto* nav = frmNavigation_Alder;
    // Button, page and caption share one index from 0 to 7; the title is the caption behind eight
    // spaces.
    for (int i = 0; i < 8; ++i) {
        nav->findChild<QPushButton*>(QString("btnCategory%1").arg(i))->click();
        QCOMPARE(nav->CurrentPage(), i);
        QCOMPARE(nav->TitleText(), QString(8, ' ') + TfrmNavigation_Alder::CategoryCaptions().at(i));
    }
    // Setting 917 on (the default): 608 shown, 604 and 606 hidden; off: the reverse.
    auto cellVisible = [nav](int id) {
        // The label's parent is looked at because the whole cell is hidden, picture included.
        // isVisibleTo() asks about the state inside the navigation form, whether or not the form
        // itself is on screen. A label that does not exist counts as not visible.
        auto* l = nav->findChild<TClickLabel*>(QString("lblF6_%1").arg(id));
        return l && l->parentWidget()->isVisibleTo(nav);
    };
    // Shown first because a page is drawn when it is first shown; before that its labels may not
    // exist.
    nav->ShowPage(6);
    QVERIFY(cellVisible(608));
    QVERIFY(!cellVisible(604));
    QVERIFY(!cellVisible(606));
    DMSys->SetCanNewAttendance(false);
    // Applies the changed setting to the page already drawn.
    nav->ApplyAttendanceMode();
    QVERIFY(!cellVisible(608));
    QVERIFY(cellVisible(604));
    QVERIFY(cellVisible(606));
}

void tst_frmMDIMain::unavailableIdsStayHidden()
{
    Program p;
    // Stands in for the program's own rule on what is available, blocking one id on each of the
    // three pages tried below.
    dmSystemWin->IsAvailable = [](int id) { return id != 501 && id != 701 && id != 605; };
    // Applies the new rule to the controls that exist already; pages drawn later have to follow it
    // when they are built.
    dmSystemWin->BindFormControls(frmNavigation_Alder);
    // The page shown at start, and pages drawn when they are first shown.
    const struct
    {
        int page;
        // Object names without their prefix: img plus this is the picture, lbl plus this the
        // caption. F5_501 gives imgF5_501 and lblF5_501.
        const char* hidden;
        // A neighbour on the same page that must stay visible, so a page that came up empty does
        // not pass.
        const char* shown;
    } cases[] = {{5, "F5_501", "F5_508"}, {7, "F7_701", "F7_705"}, {6, "R6_605", "R6_607"}};
    for (const auto& c : cases) {
        frmNavigation_Alder->ShowPage(c.page);
        auto* pic = frmNavigation_Alder->findChild<TClickLabel*>(QString("img%1").arg(c.hidden));
        auto* lbl = frmNavigation_Alder->findChild<TClickLabel*>(QString("lbl%1").arg(c.hidden));
        // Blocked tiles still exist as widgets; they are hidden, not left out.
        QVERIFY2(pic && lbl, c.hidden);
        QVERIFY2(!pic->isVisibleTo(frmNavigation_Alder), c.hidden);
        QVERIFY2(!lbl->isVisibleTo(frmNavigation_Alder), c.hidden);
        QVERIFY2(frmNavigation_Alder->findChild<TClickLabel*>(QString("lbl%1").arg(c.shown))
                     ->isVisibleTo(frmNavigation_Alder),
                 c.shown);
    }
}

void tst_frmMDIMain::failedReloginEndsTheProgram()
{
    Program p("[DBBackUp]\nAutoBackUp=1\n");
    QSqlQuery q(DMSys->Connection());
    // Marks the operator as logged in, so the logged-out state found at the end must come from the
    // close sequence.
    QVERIFY(q.exec("UPDATE BasicData_SysUser SET vhrUserState = '登陆' WHERE intID = 11"));
    // The start has already saved a last-use time. Emptying it proves that the value found later
    // was written by the close.
    TDMSys::WriteIniString(p.home.configPath(), "System", "LastSysteTime", "");
    // A close dialog, should one come, is noted and cancelled.
    bool closeDialogShown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&closeDialogShown] {
        if (auto* dlg = qobject_cast<TfrmClose*>(QApplication::activeModalWidget())) {
            closeDialogShown = true;
            // Cancelling ends the modal loop, so an unexpected dialog makes the test fail instead
            // of hang.
            dlg->findChild<QPushButton*>("btnCancel")->click();
        }
    });
    // Unlike whenModal() this timer keeps polling through the whole test, as the point is that no
    // dialog comes at all.
    watch.start(20);
    // Plays an operator who leaves the new login without logging in.
    frmNavigation_Alder->actions().relogin = [] { return false; };
    frmNavigation_Alder->findChild<QAction*>("actRelogin")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(p.terminated, 1, 2000);
    // The close sequence of 安全退出 ran, without its dialog: last-use time,
    // logout mark, automatic backup.
    QVERIFY(!closeDialogShown);
    QVERIFY(!frmMDIMain->isVisible());
    // The 2 is the first digit of the year, so a saved time matches while the emptied value does
    // not.
    QVERIFY(p.home.readConfig().contains("LastSysteTime=2"));
    QVERIFY(q.exec("SELECT vhrUserState FROM BasicData_SysUser WHERE intID = 11") && q.next());
    QCOMPARE(q.value(0).toString(), QString("未登陆"));
    QCOMPARE(backupFiles(p.home), 1);
}

void tst_frmMDIMain::helpFollowsHelpVisible()
{
    QList<QUrl> opened;
    // Records the address instead of starting a browser; returning true reports that it was
    // opened.
    TfrmHelp::UrlOpener() = [&](const QUrl& u) {
        opened << u;
        return true;
    };
    {
        Program p;
        QVERIFY(TfrmHelp::ShowHelp());
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().path(), QString("/korvane/help/"));
    }
    opened.clear();
    {
        // SystemEx is stored scrambled.
        Program p(
            "[System]\nSystemEx=" +
            Tvx_StrTools::EncodeText(QString("Title=%1;HelpVisible=0").arg(TDMSys::DefaultSystemTitle())) +
            "\n");
        QVERIFY(!DMSys->IsHelpVisible());
        // With help switched off ShowHelp() returns false before any address is opened, and the
        // action is hidden as well.
        QVERIFY(!TfrmHelp::ShowHelp());
        QVERIFY(opened.isEmpty());
        QVERIFY(!frmNavigation_Alder->findChild<QAction*>("actHelp")->isVisible());
    }
}

void tst_frmMDIMain::aboutShowsFourPartVersion_data()
{
    QTest::addColumn<QString>("appVersion");
    QTest::addColumn<QString>("shown");
    QTest::newRow("missing parts are zero") << "1.2.3"
                                            << "1.2.3.0";
    QTest::newRow("numbers without leading zeros") << "01.02.3.4"
                                                   << "1.2.3.4";
    // Five parts are not cut down to four: the version stays empty.
    QTest::newRow("not a version") << "1.2.3.4.5"
                                   << "";
}

void tst_frmMDIMain::aboutShowsFourPartVersion()
{
    QFETCH(QString, appVersion);
    QFETCH(QString, shown);
    TestHome home(TestHome::WithDatabase);
    // The about box is tested without the whole program, so just the global DMSys is set up. It is
    // declared after the home and therefore destroyed before it.
    auto sys = std::make_unique<TDMSys>();
    DMSys = sys.get();
    // The application version belongs to the process and would carry over into later tests. The
    // guard saves it before the change below and restores it even when a comparison leaves the
    // function early.
    const auto restore = qScopeGuard(
        [saved = QCoreApplication::applicationVersion()] { QCoreApplication::setApplicationVersion(saved); });
    QCoreApplication::setApplicationVersion(appVersion);
    TfrmAbourt box;
    box.show();
    QCOMPARE(box.VersionText(), shown);
    QCOMPARE(box.windowTitle(), QString("关于"));
    // Equal minimum and maximum sizes mean the box cannot be resized.
    QCOMPARE(box.minimumSize(), box.maximumSize());
}

void tst_frmMDIMain::closeDialogIsFixedAndStartsWithoutCode()
{
    TfrmClose dlg;
    QCOMPARE(dlg.windowTitle(), QString("关闭系统"));
    QStringList captions;
    for (int code = 1; code <= 4; ++code)
        captions << dlg.findChild<QRadioButton*>(QString("rbChoice%1").arg(code))->text();
    QCOMPARE(captions, (QStringList{"直接关闭管理系统", "上传数据、关闭管理系统", "备份数据、关闭管理系统",
                                    "上传数据、备份数据、关闭管理系统"}));
    // The most complete choice, upload with backup, is the one preselected.
    QVERIFY(dlg.findChild<QRadioButton*>("rbChoice4")->isChecked());
    dlg.show();
    QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
    // The preselected button is not yet a chosen code: it stays 0 until OK.
    QCOMPARE(dlg.ChosenCode(), 0);
    // Selecting code 0 and pressing OK gives Accepted with code 0, so a caller cannot take
    // acceptance alone as proof that a choice was made.
    dlg.SelectCode(0);
    dlg.findChild<QPushButton*>("btnOK")->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.ChosenCode(), 0);
}

void tst_frmMDIMain::failedAutoBackupAtCloseIsShown_data()
{
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<QString>("message"); // the beginning of the one message
    QTest::newRow("copy not made") << true << "数据备份失败：不能创建备份文件";
    QTest::newRow("no folder") << false << "数据自动备份失败：备份文件夹不存在，也不能创建。";
}

void tst_frmMDIMain::failedAutoBackupAtCloseIsShown()
{
    QFETCH(bool, folderExists);
    QFETCH(QString, message);
    Program p("[DBBackUp]\nAutoBackUp=1\n");
    if (folderExists) {
        // The copy is first written under a name with .new at the end. Directories of that name
        // take its place, so the file cannot be created.
        const QString folder = p.home.filePath("auto/");
        DMSys->SetAutoBackUpPath(folder);
        // The copy of every second of the next minute cannot be written.
        const QDateTime now = DMSys->GetNow();
        // The name holds the time to the second, and the second of the close is not known
        // beforehand. From -1 to 59 this blocks 61 names, enough for the close to fall on one of
        // them.
        for (int s = -1; s < 60; ++s)
            QVERIFY(QDir().mkpath(folder + now.addSecs(s).toString("'d'yyyyMMdd_HHmmss'.mdbbak.new'")));
    } else {
        // config.ini is a file, so no folder can be made below it.
        DMSys->SetAutoBackUpPath(p.home.configPath() + "/not/a/folder/");
    }
    answerCloseDialog(1);
    // A failed automatic backup is reported but does not hold up the close, unlike a chosen backup
    // that was refused.
    QVERIFY(frmMDIMain->close());
    QCOMPARE(p.msg.messages.size(), 1);
    QVERIFY2(p.msg.messages.first().startsWith(message), qPrintable(p.msg.messages.first()));
}

void tst_frmMDIMain::tilesShowWholePicturesAndCaptions()
{
    Program p;
    auto* nav = frmNavigation_Alder;
    // Counts the tiles really compared, so the test cannot pass because the names matched nothing.
    int checked = 0;
    for (int page = 0; page < 8; ++page) {
        nav->ShowPage(page);
        // Lets pending layout work finish; the heights read below could otherwise be those from
        // before the page was laid out.
        QCoreApplication::processEvents();
        for (auto* caption : nav->findChildren<TClickLabel*>()) {
            const QString name = caption->objectName();
            if (!name.startsWith(QString("lblF%1_").arg(page)) &&
                !name.startsWith(QString("lblR%1_").arg(page)))
                continue;
            // Tiles hidden by settings or availability need not have a valid size.
            if (!caption->isVisibleTo(nav))
                continue;
            // Cutting off the three letters lbl leaves the shared part of the name: lblF6_608
            // leads to imgF6_608.
            auto* picture = nav->findChild<TClickLabel*>("img" + name.mid(3));
            QVERIFY(picture);
            // The contents rectangle is the room inside frame and margins; a picture taller than
            // that would be cut off.
            QVERIFY2(picture->contentsRect().height() >= picture->pixmap().height(), qPrintable(name));
            // A caption wraps at its width, so the height needed depends on it: a second line must
            // have room too.
            QVERIFY2(caption->height() >= caption->heightForWidth(caption->width()),
                     qPrintable(QString("%1 '%2': %3 < %4")
                                    .arg(name, caption->text())
                                    .arg(caption->height())
                                    .arg(caption->heightForWidth(caption->width()))));
            ++checked;
        }
    }
    QVERIFY(checked > 60);
}

void tst_frmMDIMain::pagesWithoutABrowserSaySo()
{
    // The opener is shared by the whole process, so it is put back at the end, also after a failed
    // check.
    const auto saved = TfrmHelp::UrlOpener();
    auto restore = qScopeGuard([saved] { TfrmHelp::UrlOpener() = saved; });
    QList<QUrl> asked;
    TfrmHelp::UrlOpener() = [&asked](const QUrl& url) {
        asked << url;
        // False stands for a system that could not open the address.
        return false;
    };
    // Created after the opener was replaced, so it is also destroyed while the replacement is
    // still in place.
    Program p;
    QVERIFY(!TfrmHelp::ShowHelp());
    QCOMPARE(p.msg.messages.size(), 1);
    QVERIFY2(p.msg.messages.first().contains("浏览器") && p.msg.messages.first().contains("/korvane/help/"),
             qPrintable(p.msg.messages.first()));
    for (const char* link : {"lblWebSite", "lblOnlineService"}) {
        // Clears the message of the step before, so the count of one holds for this link alone.
        p.msg.clear();
        auto* label = frmNavigation_Alder->findChild<QLabel*>(link);
        // With openExternalLinks on, QLabel would open the address itself and not emit
        // linkActivated, so the program could not report the failure.
        QVERIFY(label && !label->openExternalLinks());
        emit label->linkActivated("https://www.norv.example/");
        QCOMPARE(p.msg.messages.size(), 1);
        QVERIFY(p.msg.messages.first().contains("https://www.norv.example/"));
    }
    // One request for the help and one for each of the two links: a failed opening is not tried
    // again.
    QCOMPARE(asked.size(), 3);
}

KORVANE_TEST_MAIN(tst_frmMDIMain)

} // namespace tst_frmMDIMain_unit
#include "tst_frmMDIMain.moc"
