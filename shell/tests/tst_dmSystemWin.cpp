// The window registry and command dispatcher: rights, reasons, openers, the
// main menu and the tagged controls of forms.
#include "core/DMSys.h"
#include "core/DbBackup.h"
#include "core/DbSchema.h"
#include "core/Errors.h"
#include "core/Model_BasicData_SystemProfile.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "core/ui/GridFooter.h"
#include "core/ui/fQueryList.h"
#include "core/vx_StrTools.h"
#include "shell/ui/dmSystemWin.h"
#include "shell/ui/frmBackupProgress.h"
#include "shell/ui/frmClose.h"
#include "shell/ui/frmOPNavigation.h"

#include "core/SqlPageModel.h"
#include "core/testsupport/TestRegistry.h"
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace tst_dmSystemWin_unit {

namespace {

using TestSql::exec;

// Rights of user 5: "w" read and write, "r" read only, "x" refused.
void grant(int purview, const QString& right)
{
    // Flags are stored as -1 for true and 0 for false. "w" writes -1, -1, 0 and "r" writes -1, 0,
    // 0, while "x" writes 0, 0, -1. User 5 is the one init makes current.
    exec("INSERT INTO BasicData_UserPurview (intPurviewID, intUserID, bitRead, bitWrite, bitRefuse) "
         "VALUES (?, 5, ?, ?, ?)",
         {purview, right != "x" ? -1 : 0, right == "w" ? -1 : 0, right == "x" ? -1 : 0});
}

QAction* findAction(QMenuBar* bar, int id)
{
    // The search is recursive, so it reaches the items inside the menus as well as the top ones.
    // Callers use the result at once, so the id must be one the menu has, even if hidden.
    const QList<QAction*> all = bar->findChildren<QAction*>();
    for (QAction* a : all) {
        if (TdmSystemWin::TagOf(a) == id)
            return a;
    }
    return nullptr;
}

QMenu* topMenu(QMenuBar* bar, int id)
{
    // Looks only at the bar's own actions, so the result is the drop-down menu of a top item.
    for (QAction* a : bar->actions()) {
        if (TdmSystemWin::TagOf(a) == id)
            return a->menu();
    }
    return nullptr;
}

// Records what the waiting window showed.
class RecordingWaitingWindow : public IWaitingWindow
{
public:
    explicit RecordingWaitingWindow(QStringList* shown) : m_shown(shown) {}
    void SetInfoText(const QString& text) override { m_text = text; }
    void SetAnimationFile(const QString& fileName) override { m_animation = fileName; }
    // The setters only store their values; an entry is made when the window is shown. The folder
    // of the animation is dropped, which gives entries such as "text|write.avi" that don't depend
    // on where the program lies.
    void ShowAndRepaint() override { m_shown->append(m_text + "|" + QFileInfo(m_animation).fileName()); }
    bool IsShowing() const override { return true; }

private:
    QStringList* m_shown;
    QString m_text;
    QString m_animation;
};

// The factory keeps the bare pointer, so the list must outlive every waiting window made through
// it. It is set on the current DMSys and has to be set again in each test that wants it.
void recordWaiting(QStringList* shown)
{
    DMSys->CreateWaitingWindow = [shown] { return std::make_unique<RecordingWaitingWindow>(shown); };
}

} // namespace

// A picture or label that reports clicks, as the navigation pages have.
class ClickLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();
};

// Runs the dispatcher against a fresh home, database and messenger for each test. init registers
// openers that only record the request, so a test can tell from m_opened whether a window was
// reached and with which right. Real dialogs are answered by handlers set up with onModal, and
// messages are read back from m_msg.
class tst_dmSystemWin : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void openWindow_data();
    void openWindow();
    void unknownIdOpensNothing();
    void openerReasonAndCompletionText();
    void openerErrorsPassToTheCaller();
    void tagClickShowsTheMessage();
    void mainMenuTemplate();
    void mainMenuFollowsAttendanceMode();
    void mainMenuFollowsOnLineFlag();
    void unavailableTopItemHidesItsBranch();
    void separatorsKeepTheirVisibility();
    void menuItemOpensItsWindow();
    void formControls();
    void autoBackup();
    void manualBackup();
    void manualBackupCancelled();
    void compactDatabase();
    void closeQuery_data();
    void closeQuery();
    void closeQueryRefusedWhenTheBackupFails();
    void operationGuide();
    void failedAutoBackupRaises();
    void backupDialogStartsInTheBackupFolder();
    void backupProgressCancels();
    void restore_data();
    void restore();
    void stockReportLists_data();
    void stockReportLists();

private:
    // Must be called before the code that opens the dialog, since that code does not return until
    // the dialog closes. The timer is kept in m_timers because the handler would be lost with it.
    template <typename T> void onModal(std::function<void(T*)> action)
    {
        m_timers.emplace_back(whenModal(action));
    }
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_msg;
    std::unique_ptr<TdmSystemWin> m_win;
    QList<TWindowRequest> m_opened;
    std::vector<std::unique_ptr<QTimer>> m_timers;
};

void tst_dmSystemWin::init()
{
    // The home comes first because DMSys is built on it, and the window comes last because it
    // works through DMSys and its current user. cleanup takes them down in the reverse order.
    m_home = std::make_unique<TestHome>();
    m_msg = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
    exec("INSERT INTO BasicData_SysUser (intID, vhrName, bitIsStoped) VALUES (5, 'cashier', 0)");
    TCurrentUser user;
    user.UserID = "5";
    DMSys->SetCurrentUser(user);
    m_win = std::make_unique<TdmSystemWin>();
    m_opened.clear();
    // Every id of the test opens a recording window.
    for (int id : {209, 429, 501, 508, 602, 604, 606, 608, 701, 999})
        m_win->RegisterOpener(id, [this](TWindowRequest& r) {
            // A copy is stored so that the test can look at the request after OpenWindow has
            // returned. Returning true is what makes OpenWindow report success. 706, 707 and 712
            // are not in the list, so their tests reach the dispatcher's own openers unless they
            // register another.
            m_opened.append(r);
            return true;
        });
}

void tst_dmSystemWin::cleanup()
{
    // The timers go first, so that no pending handler fires while the objects it refers to are
    // being destroyed.
    m_timers.clear();
    m_win.reset();
    delete DMSys;
    m_msg.reset();
    m_home.reset();
}

void tst_dmSystemWin::openWindow_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("rights");   // "id:right,..." for user 5
    QTest::addColumn<QString>("settings"); // "211", "109", "917off"
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("openedRight"); // 0: no window opened

    QTest::newRow("no right refused") << 501 << ""
                                      << "" << false << "没有操作权限" << 0;
    QTest::newRow("refused right") << 501 << "501:x"
                                   << "" << false << "没有操作权限" << 0;
    // The last column is the right handed to the opener: 1 for read and write, 2 for read only.
    QTest::newRow("write opens") << 501 << "501:w"
                                 << "" << true << "" << 1;
    QTest::newRow("read only opens read only") << 701 << "701:r"
                                               << "" << true << "" << 2;
    // With setting 211 off the right on 508 itself counts for nothing, and the right on 501
    // decides.
    QTest::newRow("508 with 211 off and no right on 501") << 508 << "508:w"
                                                          << "" << false << "没有操作权限" << 0;
    // Not only the permission but also its level comes from 501: read only there opens 508 with
    // right 2.
    QTest::newRow("508 with 211 off follows 501") << 508 << "501:r"
                                                  << "" << true << "" << 2;
    QTest::newRow("508 with 211 on uses its own right") << 508 << "508:w"
                                                        << "211" << true << "" << 1;
    QTest::newRow("508 with 211 on ignores 501") << 508 << "501:w"
                                                 << "211" << false << "没有操作权限" << 0;
    QTest::newRow("209 with 109 off") << 209 << "209:w"
                                      << "" << false << "设置了区分项目类别后,才能使用!" << 0;
    QTest::newRow("209 with 109 on") << 209 << "209:w"
                                     << "109" << true << "" << 1;
    QTest::newRow("604 with 917 on") << 604 << "604:w"
                                     << "" << false << "该模块只能用于考勤旧方式" << 0;
    QTest::newRow("606 with 917 on") << 606 << "606:w"
                                     << "" << false << "该模块只能用于考勤旧方式" << 0;
    QTest::newRow("604 with 917 off") << 604 << "604:w"
                                      << "917off" << true << "" << 1;
    QTest::newRow("608 with 917 off") << 608 << "608:w"
                                      << "917off" << false << "该模块只能用于考勤新方式" << 0;
    QTest::newRow("608 with 917 on") << 608 << "608:w"
                                     << "" << true << "" << 1;
    QTest::newRow("602 in both modes") << 602 << "602:w"
                                       << "917off" << true << "" << 1;
    // 429 needs no rights row, so it passes the right check and stops at the next one, the upload
    // option. The message is therefore the one about the setting and not the refusal.
    QTest::newRow("429 allowed without a row, upload option off")
        << 429 << ""
        << "" << false << "没有在系统运行参数中设置" << 0;
    // Both obstacles are present here, no right and setting 109 off. The refusal must win, which
    // fixes the order of the two checks.
    QTest::newRow("refusal comes before the reason") << 209 << ""
                                                     << "" << false << "没有操作权限" << 0;
}

void tst_dmSystemWin::openWindow()
{
    QFETCH(int, id);
    QFETCH(QString, rights);
    QFETCH(QString, settings);
    QFETCH(bool, result);
    QFETCH(QString, message);
    QFETCH(int, openedRight);

    // "501:w" is cut at the colon into id 501 and right "w". An empty string gives no parts and so
    // grants nothing.
    for (const QString& r : rights.split(',', Qt::SkipEmptyParts))
        grant(r.section(':', 0, 0).toInt(), r.section(':', 1));
    // The settings change after init has built m_win, so these rows also prove that OpenWindow
    // looks at them when it is called and not when the object is made.
    TDM_Model_BasicData_SystemProfile store;
    if (settings == "211")
        store.SetBool(211, "Sale", "NewSalePurviewEnabled", true);
    if (settings == "109")
        store.SetBool(109, "Employee", "TurnoverGain_ItemKind", true);
    if (settings == "917off")
        DMSys->SetCanNewAttendance(false);

    QSignalSpy deactivated(m_win.get(), &TdmSystemWin::MainFormDeactivate);
    QSignalSpy activated(m_win.get(), &TdmSystemWin::MainFormActivate);
    // A marker value, so that the last check can tell a stored id from an untouched one.
    DMSys->SetCurrentWindowId("100");
    // Filled beforehand to prove that OpenWindow clears the text on success: the rows that open a
    // window expect an empty message.
    QString text = "stale";
    QCOMPARE(m_win->OpenWindow(id, text), result);
    QCOMPARE(text, message);
    // The deactivate signal comes once on each call, even when the window is refused. The activate
    // signal follows only when the window was opened, so listeners can't count on the two being
    // paired.
    QCOMPARE(deactivated.count(), 1);
    QCOMPARE(activated.count(), result ? 1 : 0);
    if (openedRight == 0) {
        QVERIFY(m_opened.isEmpty());
    } else {
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened[0].Id, id);
        QCOMPARE(m_opened[0].Right, openedRight);
    }
    // The current window id is stored once the right check passed.
    const bool refused = message == "没有操作权限";
    // An id stopped by its reason is stored although no window opened: 209 with setting 109 off
    // leaves "209", while a refused 501 leaves "100".
    QCOMPARE(DMSys->GetCurrentWindowId(), refused ? QString("100") : QString::number(id));
}

void tst_dmSystemWin::unknownIdOpensNothing()
{
    // Both ids get a full right, so the failure can't come from the right check and must come from
    // the missing window.
    grant(998, "w");
    grant(714, "w");
    QSignalSpy activated(m_win.get(), &TdmSystemWin::MainFormActivate);
    QString text;
    // Not in the table.
    QVERIFY(!m_win->OpenWindow(998, text));
    QCOMPARE(text, QString("该功能尚未提供"));
    // In the table, but its window is not part of this build.
    QVERIFY(!m_win->HasOpener(714));
    QVERIFY(!m_win->OpenWindow(714, text));
    QCOMPARE(text, QString("该功能尚未提供"));
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(activated.count(), 0);
}

void tst_dmSystemWin::openerReasonAndCompletionText()
{
    grant(706, "w");
    grant(315, "w");
    // The opener's Message reaches the caller on both outcomes: as a completion text when it
    // returns true, as the reason when it returns false.
    m_win->RegisterOpener(706, [](TWindowRequest& r) {
        r.Message = "数据备份成功!";
        return true;
    });
    m_win->RegisterOpener(315, [](TWindowRequest& r) {
        r.Message = "卡机没有初始化";
        return false;
    });
    QSignalSpy activated(m_win.get(), &TdmSystemWin::MainFormActivate);
    QString text;
    QVERIFY(m_win->OpenWindow(706, text));
    QCOMPARE(text, QString("数据备份成功!"));
    QVERIFY(!m_win->OpenWindow(315, text));
    QCOMPARE(text, QString("卡机没有初始化"));
    // Two calls were made but only the successful 706 activates the main form.
    QCOMPARE(activated.count(), 1);

    // Without its opener 315 falls back to the general text. The opener's earlier reason must not
    // linger in the reused string.
    m_win->UnregisterOpener(315);
    QVERIFY(!m_win->OpenWindow(315, text));
    QCOMPARE(text, QString("该功能尚未提供"));
}

void tst_dmSystemWin::openerErrorsPassToTheCaller()
{
    grant(706, "w");
    // The return type is spelled out because the body only throws. Without it the lambda would be
    // deduced as void and would not fit an opener that returns bool.
    m_win->RegisterOpener(706, [](TWindowRequest&) -> bool { RaiseError("数据备份文件不能为空"); });
    QSignalSpy activated(m_win.get(), &TdmSystemWin::MainFormActivate);
    QString text;
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, m_win->OpenWindow(706, text));
    // The exception leaves OpenWindow before the activate signal, so a caller that catches it gets
    // no activation.
    QCOMPARE(activated.count(), 0);
}

void tst_dmSystemWin::tagClickShowsTheMessage()
{
    grant(706, "w");
    m_win->RegisterOpener(706, [](TWindowRequest&) -> bool { RaiseError("数据备份失败"); });
    QObject source;
    TdmSystemWin::SetTag(&source, 501); // no right
    m_win->TagControlClick(&source);
    TdmSystemWin::SetTag(&source, 706);
    m_win->TagControlClick(&source);
    TdmSystemWin::SetTag(&source, 0);
    m_win->TagControlClick(&source);
    QObject untagged;
    m_win->TagControlClick(&untagged);
    // Four clicks give two messages. The refusal comes back as text and the error as an exception,
    // and TagControlClick shows both. A tag of 0 and a missing tag do nothing and stay silent.
    QCOMPARE(m_msg->messages, (QStringList{"没有操作权限", "数据备份失败"}));
}

void tst_dmSystemWin::mainMenuTemplate()
{
    QMenuBar* bar = m_win->MainMenu();
    QVERIFY(bar);
    QStringList tops;
    for (QAction* a : bar->actions())
        tops << QString::number(TdmSystemWin::TagOf(a)) + " " + a->text();
    // The order is that of the template and not of the numbers: 800 stands between 300 and 400.
    QCOMPARE(tops,
             (QStringList{"100 基础数据", "200 员工管理", "300 会员管理", "800 积分管理", "400 进销存管理",
                          "500 前台管理", "600 财务管理", "700 系统管理", "901 关于"}));
    // The system menu in its order, separators as tag 0.
    QStringList system;
    for (QAction* a : topMenu(bar, 700)->actions())
        system << (a->isSeparator() ? QString("-") : QString::number(TdmSystemWin::TagOf(a)));
    // Hidden items are listed too. 714, 715 and 902 appear here although the checks below find
    // them invisible, so availability hides an item but does not remove it.
    QCOMPARE(system.join(' '), QString("701 705 - 706 707 - 708 709 712 713 714 715 - 902 - 716"));

    // Availability decides, whatever the designed visibility.
    QVERIFY(findAction(bar, 433)->isVisible());
    for (int never : {429, 430, 431, 432, 612, 714, 715, 902})
        QVERIFY2(!findAction(bar, never)->isVisible(), qPrintable(QString::number(never)));
    QVERIFY(findAction(bar, 709)->isVisible()); // online flag on by default
    QVERIFY(findAction(bar, 901)->isVisible());
    QCOMPARE(findAction(bar, 209)->text(), QString("员工业绩(区分项目类别)提成计算明细"));
}

void tst_dmSystemWin::mainMenuFollowsAttendanceMode()
{
    QVERIFY(DMSys->GetCanNewAttendance());
    QVERIFY(!findAction(m_win->MainMenu(), 604)->isVisible());
    QVERIFY(!findAction(m_win->MainMenu(), 606)->isVisible());
    QVERIFY(findAction(m_win->MainMenu(), 608)->isVisible());

    DMSys->SetCanNewAttendance(false);
    // A second object is built after the switch so that its menu is bound under the old mode. The
    // menu of m_win was bound before and is not looked at again.
    TdmSystemWin old;
    QVERIFY(findAction(old.MainMenu(), 604)->isVisible());
    QVERIFY(findAction(old.MainMenu(), 606)->isVisible());
    QVERIFY(!findAction(old.MainMenu(), 608)->isVisible());
}

void tst_dmSystemWin::mainMenuFollowsOnLineFlag()
{
    QVERIFY(findAction(m_win->MainMenu(), 709)->isVisible());
    // The display settings of this system's title switch the online entry off.
    delete DMSys;
    m_home->writeConfig("[Title]\nSystemTitle=" + Tvx_StrTools::EncodeText("店") + "\n[System]\nSystemEx=" +
                        Tvx_StrTools::EncodeText("Title=店;OnLineVisible=0") + "\n");
    // Built only after the config is written, so that the new object starts with the changed title
    // settings. The title inside SystemEx has to match SystemTitle for its OnLineVisible=0 to
    // apply.
    DMSys = new TDMSys;
    QVERIFY(!DMSys->IsOnLineVisible());
    TdmSystemWin win;
    QVERIFY(!findAction(win.MainMenu(), 709)->isVisible());
    // The flag concerns 709 alone, so its neighbour 712 in the same menu must stay visible.
    QVERIFY(findAction(win.MainMenu(), 712)->isVisible());
}

void tst_dmSystemWin::unavailableTopItemHidesItsBranch()
{
    TdmSystemWin win;
    // This local object has none of the recording openers that init gave to m_win, so 701 needs
    // its own.
    win.RegisterOpener(701, [this](TWindowRequest& r) {
        m_opened.append(r);
        return true;
    });
    grant(701, "w");
    grant(705, "w");
    // A menu bound while 700 is unavailable: hidden, its items not bound.
    win.IsAvailable = [](int id) { return id != 700; };
    QAction* top = findAction(win.MainMenu(), 700);
    QAction* users = findAction(win.MainMenu(), 701);
    QAction* guarded = findAction(win.MainMenu(), 705);
    // The traces of any earlier binding are wiped by hand, the visibility of 705 and the
    // connection of 701. What the two items are like after BindMainMenu then comes from that call
    // alone.
    guarded->setVisible(false);
    users->disconnect(&win);
    win.BindMainMenu();
    QVERIFY(!top->isVisible());
    QVERIFY(!guarded->isVisible()); // not bound, so not shown either
    // User 5 has the right on 701 and the opener is registered, so an empty m_opened can only mean
    // that the action is not connected.
    users->trigger();
    QVERIFY(m_opened.isEmpty());

    // Binding again with everything available must repair the branch: both items are shown and the
    // same trigger now opens one window.
    win.IsAvailable = [](int) { return true; };
    win.BindMainMenu();
    QVERIFY(top->isVisible());
    QVERIFY(guarded->isVisible());
    users->trigger();
    QCOMPARE(m_opened.size(), 1);
}

void tst_dmSystemWin::separatorsKeepTheirVisibility()
{
    QMenu* system = topMenu(m_win->MainMenu(), 700);
    QList<QAction*> separators;
    for (QAction* a : system->actions()) {
        if (a->isSeparator())
            separators << a;
    }
    QCOMPARE(separators.size(), 4);
    // One separator is hidden beforehand so that both states are covered: binding may neither show
    // a hidden one nor hide a shown one.
    separators[1]->setVisible(false);
    m_win->IsAvailable = [](int) {
        return false; // every id unavailable, yet separators are left alone
    };
    for (QAction* a : system->actions())
        m_win->BindMenuItem(a);
    QVERIFY(separators[0]->isVisible());
    QVERIFY(!separators[1]->isVisible());
    QVERIFY(separators[2]->isVisible());
    // The counter-check: an ordinary item did get hidden, so the replaced IsAvailable was really
    // asked.
    QVERIFY(!findAction(m_win->MainMenu(), 701)->isVisible());
}

void tst_dmSystemWin::menuItemOpensItsWindow()
{
    grant(501, "w");
    findAction(m_win->MainMenu(), 501)->trigger();
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened[0].Id, 501);
    // A refused id shows its message.
    findAction(m_win->MainMenu(), 701)->trigger();
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_msg->messages, QStringList{"没有操作权限"});
    // Binding again does not open twice.
    m_win->BindMainMenu();
    findAction(m_win->MainMenu(), 501)->trigger();
    // A second connection on the same action would have brought the count to 3.
    QCOMPARE(m_opened.size(), 2);
}

void tst_dmSystemWin::formControls()
{
    grant(501, "w");
    grant(429, "w");
    QWidget form;
    auto* sale = new QPushButton("前台收银", &form);
    TdmSystemWin::SetTag(sale, 501);
    // Hidden beforehand, so the visible state checked below has to come from the binding.
    sale->hide();
    auto* picture = new ClickLabel(&form);
    auto* caption = new ClickLabel("用户管理", &form);
    TdmSystemWin::SetTag(picture, 701);
    TdmSystemWin::SetTag(caption, 701);
    auto* upload = new QPushButton("上传", &form);
    TdmSystemWin::SetTag(upload, 429); // never offered
    int ownHandler = 0;
    connect(upload, &QPushButton::clicked, [&] { ++ownHandler; });
    auto* plain = new QPushButton("plain", &form);
    auto* zero = new QPushButton("zero", &form);
    TdmSystemWin::SetTag(zero, 0);
    // A tag of 0 counts as no tag, so the binding must leave this button hidden instead of showing
    // it as an available one.
    zero->hide();

    m_win->BindFormControls(&form);
    // Bound twice on purpose. The single click on the sale button below must still open one
    // window.
    m_win->BindFormControls(&form);
    // isHidden is used because the form itself is never shown. isVisible would be false for every
    // control on it, whatever the binding did.
    QVERIFY(!sale->isHidden());
    QVERIFY(!picture->isHidden());
    QVERIFY(!caption->isHidden());
    QVERIFY(upload->isHidden());
    QVERIFY(!plain->isHidden());
    QVERIFY(zero->isHidden());

    sale->click();
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened[0].Id, 501);
    // ClickLabel does not turn mouse events into the signal, so the test emits it. The refusal
    // message proves that any control with a clicked signal can be bound, not only buttons.
    emit caption->clicked();
    QCOMPARE(m_msg->messages, QStringList{"没有操作权限"});
    // The hidden control keeps its own handler and opens nothing.
    upload->click();
    QCOMPARE(ownHandler, 1);
    QCOMPARE(m_opened.size(), 1);
    plain->click();
    QCOMPARE(m_opened.size(), 1);
}

void tst_dmSystemWin::autoBackup()
{
    const QString folder = m_home->filePath("auto/");
    m_home->writeConfig("[DBBackUp]\nAutoBackUpPath=" + folder + "\nAutoBackUpCount=3\n");
    // The counter grows with each new connection, so an equal value afterwards shows that the
    // database was not closed and reopened in between.
    const quint32 connects = DMSys->ConnectCount();
    QVERIFY(m_win->AutoBackup());
    QCOMPARE(QDir(folder).entryList({"*.mdbbak"}, QDir::Files).size(), 1);
    // The page copy runs while the connections stay open.
    QVERIFY(DMSys->IsConnected());
    QCOMPARE(DMSys->ConnectCount(), connects);

    // A folder that cannot exist: nothing is done, the connection stays.
    m_home->writeConfig("[DBBackUp]\nAutoBackUpPath=" + m_home->configPath() + "/sub/\n");
    // The path runs through the config file as if it were a folder, so it can't be created. That
    // case returns false without raising, unlike a copy that fails to be written, which raises.
    QVERIFY(!m_win->AutoBackup());
    QCOMPARE(DMSys->ConnectCount(), connects);
    QVERIFY(DMSys->IsConnected());
}

void tst_dmSystemWin::manualBackup()
{
    grant(706, "w");
    QVERIFY(QDir().mkpath(m_home->filePath("copies")));
    // Given without a suffix, so that the dialog's default suffix has to complete it. The file
    // checked below is the target plus ".mdbbak".
    const QString target = m_home->filePath("copies/before closing");
    onModal<QFileDialog>([target](QFileDialog* d) {
        QCOMPARE(d->windowTitle(), QString("数据备份位置"));
        QCOMPARE(d->defaultSuffix(), QString("mdbbak"));
        acceptFileDialog(d, target);
    });
    const quint32 connects = DMSys->ConnectCount();
    QStringList waiting;
    recordWaiting(&waiting);
    QString text;
    QVERIFY(m_win->OpenWindow(706, text));
    QCOMPARE(text, QString("数据备份成功!"));
    // The copy shows its own progress, not the waiting window, and the
    // connections stay open.
    QCOMPARE(waiting, QStringList());
    QVERIFY(!DMSys->IsWaitingShown());
    QVERIFY(QFileInfo(target + ".mdbbak").size() > 0);
    QVERIFY(DMSys->IsConnected());
    QCOMPARE(DMSys->ConnectCount(), connects);
    // The folder of the chosen file is remembered in the config, with its closing slash and
    // without the file name.
    QVERIFY(m_home->readConfig().contains("BackUpPath=" + m_home->filePath("copies/")));
}

void tst_dmSystemWin::manualBackupCancelled()
{
    onModal<QFileDialog>([](QFileDialog* d) { d->reject(); });
    const quint32 connects = DMSys->ConnectCount();
    // Called directly to see the plain result: a cancelled dialog is false, with no message, and
    // the database connection is untouched.
    QVERIFY(!m_win->ManualBackup());
    QVERIFY(DMSys->IsConnected());
    QCOMPARE(DMSys->ConnectCount(), connects);
    QVERIFY(m_msg->messages.isEmpty());
}

void tst_dmSystemWin::compactDatabase()
{
    const quint32 connects = DMSys->ConnectCount();
    // Answers are scripted before the call, because CompactDatabase asks its question and goes on
    // within the same call.
    m_msg->scriptAnswers({IMessenger::Cancel});
    m_win->CompactDatabase();
    QCOMPARE(m_msg->questions, QStringList{"确定要压缩数据吗?"});
    QVERIFY(m_msg->messages.isEmpty());
    QCOMPARE(DMSys->ConnectCount(), connects);

    QStringList waiting;
    recordWaiting(&waiting);
    m_msg->scriptAnswers({IMessenger::Ok});
    m_win->CompactDatabase();
    QCOMPARE(waiting, QStringList{"正在压缩数据，请稍等... ...|write.avi"});
    QVERIFY(!DMSys->IsWaitingShown());
    QCOMPARE(m_msg->messages.size(), 1);
    const QString report = m_msg->messages[0];
    QVERIFY2(report.startsWith("数据压缩完成!\n压缩前大小: ") && report.contains(" 字节)\n压缩后大小: "),
             qPrintable(report));
    QVERIFY(DMSys->IsConnected());
    // Unlike a backup, compacting closes the connection and opens it once more, so the counter
    // rises by exactly one.
    QCOMPARE(DMSys->ConnectCount(), connects + 1);

    // Through the dispatcher: a read-only right does not compact.
    grant(712, "r");
    m_msg->clear();
    QString text;
    QVERIFY(!m_win->OpenWindow(712, text));
    QCOMPARE(text, QString("没有操作权限"));
    // The right is checked before the user is asked anything, so a refusal leaves no question
    // behind.
    QVERIFY(m_msg->questions.isEmpty());
}

void tst_dmSystemWin::closeQuery_data()
{
    QTest::addColumn<QString>("choice"); // "cancel", "1", "3"
    QTest::addColumn<bool>("backupRight");
    QTest::addColumn<bool>("chooseFile");
    QTest::addColumn<bool>("mayClose");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("cancelled keeps running") << "cancel" << true << false << false << QStringList();
    QTest::newRow("close at once") << "1" << true << false << true << QStringList();
    // Choice 3 runs the backup through 706. Closing is allowed only if a copy was really made, so
    // the cancelled and the refused backup below both keep the program open.
    QTest::newRow("back up, then close") << "3" << true << true << true << QStringList{"数据备份成功!"};
    QTest::newRow("backup cancelled stays open") << "3" << true << false << false << QStringList();
    QTest::newRow("backup refused stays open")
        << "3" << false << false << false << QStringList{"没有操作权限"};
}

void tst_dmSystemWin::closeQuery()
{
    QFETCH(QString, choice);
    QFETCH(bool, backupRight);
    QFETCH(bool, chooseFile);
    QFETCH(bool, mayClose);
    QFETCH(QStringList, messages);
    if (backupRight)
        grant(706, "w");
    const QString target = m_home->filePath("closing.mdbbak");
    onModal<TfrmClose>([choice](TfrmClose* d) {
        // The backup choice is preset, so pressing OK without touching anything makes a backup.
        // Choices 2 and 4 exist on the form but are not offered.
        QVERIFY(d->findChild<QRadioButton*>("rbChoice3")->isChecked());
        QVERIFY(d->findChild<QRadioButton*>("rbChoice2")->isHidden());
        QVERIFY(d->findChild<QRadioButton*>("rbChoice4")->isHidden());
        if (choice == "cancel") {
            d->findChild<QPushButton*>("btnCancel")->click();
            return;
        }
        d->SelectCode(choice.toInt());
        d->findChild<QPushButton*>("btnOK")->click();
    });
    // Without the right no file dialog appears, so a handler is set up only when one is expected.
    // It has to be ready before CloseQuery, which opens both dialogs in one call.
    if (backupRight)
        onModal<QFileDialog>([chooseFile, target](QFileDialog* d) {
            if (!chooseFile) {
                d->reject();
                return;
            }
            acceptFileDialog(d, target);
        });
    // Starts as the opposite of the expected value, so the test fails if CloseQuery leaves the
    // variable alone.
    bool may = !mayClose;
    m_win->CloseQuery(nullptr, may);
    QCOMPARE(may, mayClose);
    QCOMPARE(m_msg->messages, messages);
    QCOMPARE(QFileInfo::exists(target), chooseFile);
    QVERIFY(DMSys->IsConnected());
}

void tst_dmSystemWin::closeQueryRefusedWhenTheBackupFails()
{
    grant(706, "w");
    // Replaces the real backup by one that raises. CloseQuery must catch the error, show its text
    // and refuse to close, so the error does not escape to the window that is closing.
    m_win->RegisterOpener(706, [](TWindowRequest&) -> bool { RaiseError("数据备份失败"); });
    // OK is enough here because the backup choice is preset.
    onModal<TfrmClose>([](TfrmClose* d) { d->findChild<QPushButton*>("btnOK")->click(); });
    bool may = true;
    m_win->CloseQuery(nullptr, may);
    QVERIFY(!may);
    QCOMPARE(m_msg->messages, QStringList{"数据备份失败"});
}

void tst_dmSystemWin::operationGuide()
{
    grant(501, "w");
    QVERIFY(DMSys->GetAutoShowOPNavigation());
    onModal<TfrmOPNavigation>([](TfrmOPNavigation* d) {
        QVERIFY(d->ShowAtStart());
        // The guide's entries are bound to the dispatcher.
        d->findChild<QPushButton*>("btnGuide501_10")->click();
        // Clearing the box must outlive the dialog: afterwards it is checked both in the running
        // DMSys and in the config file.
        d->SetShowAtStart(false);
        static_cast<QDialog*>(d)->accept();
    });
    m_win->ShowOperationGuide();
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened[0].Id, 501);
    QVERIFY(!DMSys->GetAutoShowOPNavigation());
    QVERIFY(m_home->readConfig().contains("AutoShowOPNavigation=0"));
}

void tst_dmSystemWin::failedAutoBackupRaises()
{
    const QString folder = m_home->filePath("auto/");
    m_home->writeConfig("[DBBackUp]\nAutoBackUpPath=" + folder + "\nAutoBackUpCount=3\n");
    // The copy of every second of the next minute cannot be written: a folder
    // takes the name it is written under first.
    const QDateTime now = DMSys->GetNow();
    // Starts one second back and covers 61 names. If now is 10:00:30, the folders stand for
    // 10:00:29 to 10:01:29, so the test doesn't depend on the second in which the copy starts.
    for (int s = -1; s < 60; ++s)
        QVERIFY(QDir().mkpath(folder + now.addSecs(s).toString("'d'yyyyMMdd_HHmmss'.mdbbak.new'")));
    try {
        m_win->AutoBackup();
        QFAIL("a failed backup was reported as made");
    } catch (const EKorvaneError& e) {
        // The text has to name the file that could not be written, not only say that the backup
        // failed.
        QVERIFY2(e.message().startsWith("数据备份失败：") && e.message().contains(".mdbbak.new"),
                 qPrintable(e.message()));
    }
    QVERIFY(DMSys->IsConnected());
}

void tst_dmSystemWin::backupDialogStartsInTheBackupFolder()
{
    grant(706, "w");
    QString shown;
    onModal<QFileDialog>([&shown](QFileDialog* d) {
        shown = d->directory().absolutePath();
        d->reject();
    });
    QString text;
    QVERIFY(m_win->OpenWindow(706, text));
    // A cancelled dialog still counts as handled: OpenWindow returns true with an empty text, so
    // its result doesn't tell whether a copy was made.
    QVERIFY(text.isEmpty());
    QCOMPARE(shown, QDir(m_home->path() + "DataBack").absolutePath());
    // The folder holds copies of the whole database, so neither the group nor others may read or
    // enter it. The mask leaves only those four bits, and none of them may be set.
    QCOMPARE(QFile::permissions(m_home->path() + "DataBack") &
                 (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther),
             QFile::Permissions());
}

void tst_dmSystemWin::backupProgressCancels()
{
    // A copy that goes on until it is told to stop, as a long one does.
    bool told = false;
    // The result must be kept in a variable, since the watch for the dialog ends when it is
    // destroyed.
    auto watch = whenModal<TfrmBackupProgress>([](TfrmBackupProgress* d) {
        QCOMPARE(d->labelText(), QString("正在备份数据，请稍等... ..."));
        d->findChild<QPushButton*>("btnCancel")->click();
    });
    const TBackupResult r =
        TfrmBackupProgress::Run("正在备份数据，请稍等... ...", [&](const TBackupProgress& p) {
            TBackupResult out;
            QElapsedTimer t;
            t.start();
            // The progress call doubles as the question whether to go on: it returns false once
            // Cancel has been pressed. The 20 second limit keeps a broken cancel from hanging the
            // test, and told then stays false.
            while (p(1, 10)) {
                if (t.elapsed() > 20000)
                    return out;
                QThread::msleep(5);
            }
            told = true;
            // The copy reports the cancel itself, and Run hands its result back to the caller.
            out.Cancelled = true;
            return out;
        });
    QVERIFY(told);
    QVERIFY(r.Cancelled);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void tst_dmSystemWin::restore_data()
{
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("copy"); // "good", "damaged", "" (dialog cancelled)
    QTest::addColumn<int>("confirm");  // answer to the question
    QTest::addColumn<bool>("restored");
    QTest::addColumn<QString>("message"); // beginning of the one message shown, or of the refusal
    QTest::newRow("good copy") << "w"
                               << "good" << int(IMessenger::Ok) << true
                               << "数据还原成功!\n原来的数据库已保存为：";
    QTest::newRow("damaged copy") << "w"
                                  << "damaged" << int(IMessenger::Ok) << false
                                  << "数据还原失败，当前的数据没有改变。\n";
    QTest::newRow("copy of the first version, brought up to date")
        << "w"
        << "first" << int(IMessenger::Ok) << true << "数据还原成功!\n原来的数据库已保存为：";
    // The expected beginning stops before the file name. The rest of the message is checked apart
    // in restore.
    QTest::newRow("copy of a newer version")
        << "w"
        << "newer" << int(IMessenger::Ok) << false << "数据还原失败，当前的数据没有改变。\n备份 ";
    QTest::newRow("not confirmed") << "w"
                                   << "good" << int(IMessenger::Cancel) << false << "";
    QTest::newRow("dialog cancelled") << "w"
                                      << "" << int(IMessenger::Ok) << false << "";
    // Restoring replaces data, so a read-only right is refused outright and does not open anything
    // in read-only form.
    QTest::newRow("read-only right") << "r"
                                     << "good" << int(IMessenger::Ok) << false << "没有操作权限";
}

void tst_dmSystemWin::restore()
{
    QFETCH(QString, right);
    QFETCH(QString, copy);
    QFETCH(int, confirm);
    QFETCH(bool, restored);
    QFETCH(QString, message);
    grant(707, right);
    // A backup made before an operator was added.
    QVERIFY(QDir().mkpath(m_home->path() + "DataBack"));
    const QString file = m_home->path() + "DataBack/before.mdbbak";
    // The connection is closed around this copy, so the file holds the finished state of the
    // database before the test changes it.
    DMSys->DisconnectDatabase();
    QCOMPARE(BackupDatabaseFile(file), 1);
    DMSys->ConnectDatabase();
    if (copy == "damaged")
        TestHome::damagePages(file);
    // The good copy is replaced by a database that knows only the first schema file. The marker
    // row 99901 lets the test see that its content survives the update.
    if (copy == "first") {
        // Made by the first version of the program: its settings table and
        // a setting of its own, nothing more.
        QFile::remove(file);
        TestHome::createOlderDatabase(file, QFileInfo(DbSchema::files().first()).fileName());
        TestSql::execOnFile(file,
                            {"INSERT INTO BasicData_SystemProfile (intID, vhrCategory, vhrKey, vhrValue)"
                             " VALUES (99901, 'Old', 'Kept', '留下的设置')"});
    }
    // Adds a schema file this program doesn't have and whose name sorts after its own, which marks
    // the copy as made by a newer version.
    if (copy == "newer")
        TestSql::execOnFile(file, {"INSERT INTO Sys_SchemaVersion (vhrFile, dtmApplied)"
                                   " VALUES ('9999_later.sql', '2030-01-01 00:00:00')"});
    // Added after the copy was made, so this user tells the two states apart: gone after a
    // restore, still there when nothing was changed.
    exec("INSERT INTO BasicData_SysUser (intID, vhrName, bitIsStoped) VALUES (6, 'added', 0)");

    bool dialogShown = false;
    onModal<QFileDialog>([&](QFileDialog* d) {
        dialogShown = true;
        QCOMPARE(d->windowTitle(), QString("数据还原"));
        QCOMPARE(d->directory().absolutePath(), QDir(m_home->path() + "DataBack").absolutePath());
        if (copy.isEmpty()) {
            d->reject();
            return;
        }
        acceptFileDialog(d, file);
    });
    m_msg->scriptAnswers({IMessenger::Button(confirm)});
    QString text;
    const bool handled = m_win->OpenWindow(707, text);
    if (right == "r") {
        QVERIFY(!handled);
        QCOMPARE(text, message);
        QVERIFY(!dialogShown);
    } else {
        // The dispatcher reports success even when the restore was cancelled or failed. The
        // outcome goes to the user through the messenger and not through text.
        QVERIFY(handled);
        QVERIFY(dialogShown);
        if (message.isEmpty())
            QVERIFY(m_msg->messages.isEmpty());
        else
            QVERIFY2(m_msg->messages.size() == 1 && m_msg->messages.first().startsWith(message),
                     qPrintable(m_msg->messages.join('|')));
    }
    if (copy == "newer")
        QVERIFY2(m_msg->messages.value(0).endsWith(
                     "是较新版本的程序做的：它的数据库版本是 9999_later.sql，本程序的数据库版本是 " +
                     QFileInfo(DbSchema::files().last()).fileName() +
                     "，不能还原。请用新版本的程序还原这个备份。"),
                 qPrintable(m_msg->messages.join('|')));
    // The program works on after the restore, on the restored data.
    QVERIFY(DMSys->IsConnected());
    if (copy == "first") {
        QCOMPARE(
            TestSql::value("SELECT vhrValue FROM BasicData_SystemProfile WHERE intID = 99901").toString(),
            QString("留下的设置"));
        // One version row for each schema file proves that the old copy was brought fully up to
        // date during the restore.
        QCOMPARE(TestSql::value("SELECT COUNT(*) FROM Sys_SchemaVersion").toInt(), DbSchema::files().size());
    }
    QCOMPARE(TestSql::value("SELECT COUNT(*) FROM BasicData_SysUser WHERE intID = 6").toInt(),
             restored ? 0 : 1);
    // The replaced database is kept beside the current one, but only after a successful restore. A
    // failed or cancelled one must leave no such file.
    const QStringList kept = QDir(m_home->path() + "Data").entryList({"KorvaneDB_before_restore_*.mdb"});
    QCOMPARE(kept.size(), restored ? 1 : 0);
}

void tst_dmSystemWin::stockReportLists_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("sum");
    // CG1 has two entries and so gives two rows. The sum is 10 + 5 + 15 = 30.
    QTest::newRow("411 entries") << 411 << "采购入库明细表"
                                 << "供货商" << QStringList({"CG1", "CG1", "CG2"}) << "30.00";
    // The same data with one row per bill: CG1 appears once with 15, and the sum stays 30.
    QTest::newRow("412 totals") << 412 << "采购入库统计表"
                                << "供货商" << QStringList({"CG1", "CG2"}) << "30.00";
    QTest::newRow("418 without parentheses") << 418 << "销售出库统计表"
                                             << "顾客" << QStringList({"XS1"}) << "4.00";
}

void tst_dmSystemWin::stockReportLists()
{
    QFETCH(int, id);
    QFETCH(QString, caption);
    QFETCH(QString, owner);
    QFETCH(QStringList, codes);
    QFETCH(QString, sum);
    // The least of the stock bills the lists read.
    exec("CREATE TABLE IF NOT EXISTS Material_Bill (intID INTEGER PRIMARY KEY, intBillType INTEGER, "
         "vhrBillCode TEXT, dtmBillDate TEXT, intBackOut INTEGER, vhrCustomOwnerName TEXT, "
         "vhrCustomEmployeeName TEXT, intAccountYear INTEGER, intAccountPeriod INTEGER, vhrCreateMan TEXT, "
         "vhrEditMan TEXT, dtmEditDT TEXT, vhrAuditMan TEXT)");
    exec("CREATE TABLE IF NOT EXISTS Material_BillEntry (intID INTEGER PRIMARY KEY, intBillID INTEGER, "
         "vhrMaterialCode TEXT, vhrMaterialName TEXT, vhrMaterialType TEXT, vhrUnitName TEXT, decAmount "
         "NUMERIC, "
         "decPrice NUMERIC, decTotal NUMERIC, vhrSpec TEXT, vhrModel TEXT)");
    // CG2 has NULL in intBackOut and must be listed like a bill with 0. CG3 has 1 and must be left
    // out. If its 90 slipped in, the sum would be 120 instead of 30.
    exec(
        "INSERT INTO Material_Bill (intID, intBillType, vhrBillCode, dtmBillDate, intBackOut, "
        "vhrCustomOwnerName) "
        "VALUES (1, 1, 'CG1', '2026-01-05 10:00:00', 0, '甲厂'), (2, 1, 'CG2', '2026-01-06 10:00:00', NULL, "
        "'乙厂'), "
        "(3, 1, 'CG3', '2026-01-06 11:00:00', 1, '作废'), (4, 2, 'XS1', '2026-01-07 10:00:00', 0, '顾客甲')");
    exec("INSERT INTO Material_BillEntry (intBillID, vhrMaterialCode, decAmount, decTotal) VALUES "
         "(1, 'P1', 2, 10), (1, 'P2', 1, 5), (2, 'P1', 3, 15), (3, 'P1', 9, 90), (4, 'P1', 1, 4)");
    grant(id, "w");
    bool seen = false;
    // The list loads under the waiting window, which lets events through:
    // look at it only once it has loaded, never from inside its loading.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* list = qobject_cast<TfQueryList*>(QApplication::activeModalWidget());
        // The active modal widget can be nothing at all or the waiting window. The cast gives null
        // for both, and the timer simply tries again.
        if (!list || !list->IsLoaded())
            return;
        // Stopped before the checks so that the handler runs only once for the list.
        poll.stop();
        seen = true;
        QCOMPARE(list->windowTitle(), caption);
        QVERIFY(!list->Action("新增")->isVisible());
        QVERIFY(!list->Action("删除")->isVisible());
        const int ownerColumn = list->ColumnOf("vhrCustomOwnerName");
        QCOMPARE(list->Query()->headerData(ownerColumn, Qt::Horizontal).toString(), owner);
        QStringList got;
        const int codeColumn = list->ColumnOf("vhrBillCode");
        for (int r = 0; r < list->Grid()->model()->rowCount(); ++r)
            got << list->Grid()->model()->index(r, codeColumn).data().toString();
        // The order of the rows is not under test, so both sides are compared in sorted form.
        got.sort();
        QCOMPARE(got, codes);
        QCOMPARE(list->Footer()->Text(list->ColumnOf("decTotal")), sum);
        // Closes the list, which lets the blocked OpenWindow call below return.
        list->reject();
    });
    // Has to start before OpenWindow, which blocks while the list is open. The timer fires from
    // the event loop of the dialog.
    poll.start();
    QString text;
    QVERIFY(m_win->OpenWindow(id, text));
    // Without this check the test would pass even if the list was never looked at, as the
    // comparisons sit in the timer's handler.
    QVERIFY(seen);
    QVERIFY(m_msg->messages.isEmpty());
}

KORVANE_TEST_MAIN(tst_dmSystemWin)

} // namespace tst_dmSystemWin_unit
#include "tst_dmSystemWin.moc"
