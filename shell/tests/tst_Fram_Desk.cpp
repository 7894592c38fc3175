// The work desk, its settings dialog and the server-message pop-up.
#include "core/DMSys.h"
#include "core/Registry.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "shell/DM_Remind.h"
#include "shell/DM_Thread.h"
#include "shell/DeskData.h"
#include "shell/ui/ClickLabel.h"
#include "shell/ui/Fram_Desk.h"
#include "shell/ui/dmSystemWin.h"
#include "shell/ui/frmClientAccess.h"
#include "shell/ui/frmDeskSet.h"

#include "core/testsupport/TestRegistry.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace tst_Fram_Desk_unit {

// Exercises the reminder desk, its settings dialog and the server-message pop-up against a fresh
// home folder, database and messenger for each test. init() creates one operator with five module
// rights, and the tests then steer the desk through its hooks, the reminder thread's replaceable
// count sources and the background values kept in DMSys. InitItems() has to come before the desk
// loads its module list or shows messages; it also starts the timer that leads to the first
// reminder run. Results are read back from item captions, run counts, the rights table, the
// registry values or the pixels of a grabbed image.
class tst_Fram_Desk : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this before each test function and each data row, so rights, settings and run
    // counts start anew every time.
    void init();
    void cleanup();
    void countersFollowTheReminderRuns();
    void secondRunOnlyWithoutPendingSms();
    void clickingAnItemOpensItsListAndRefreshes();
    void myDeskListsOnlyOfferedModules();
    void myDeskItemOpensItsWindow();
    void settingsApplyWaitsForAChange();
    void settingsConfirmStoresTheDeskList();
    void settingsShortcutPageKeepsTheBackground();
    void settingsBackgroundPageMatchesAndWrites();
    void backgroundIsDrawn_data();
    void backgroundIsDrawn();
    void backgroundFollowsTheSettings();
    void popupNeedsMessages();
    void popupFadesPagesAndCloses();

private:
    void exec(const QString& sql);
    QList<int> deskMarks();

    // These are emptied by hand in cleanup() instead of being left to the destructor, because the
    // raw global DMSys has to be deleted between the services and the home folder.
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_msg;
    std::unique_ptr<TDM_Remind> m_remind;
    std::unique_ptr<TDM_Thread> m_thread;
};

void tst_Fram_Desk::init()
{
    m_home = std::make_unique<TestHome>();
    // QSettings::setPath affects only settings objects created afterwards, so the redirection
    // stands before DMSys is created. It keeps the values one test stores out of the next one.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_home->path() + "registry");
    m_msg = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
    // User 5 gets five readable and writable modules, none marked for the desk (bitWorkDesk 0).
    // Tests rely on this set: their counts of four or five modules come from it.
    exec("INSERT INTO BasicData_SysUser (intID, vhrName, bitIsStoped) VALUES (5, 'cashier', 0)");
    for (int id : {101, 102, 103, 310, 612})
        exec(QString(
                 "INSERT INTO BasicData_UserPurview (intPurviewID, intUserID, bitRead, bitWrite, bitRefuse, "
                 "bitWorkDesk) VALUES (%1, 5, 1, 1, 0, 0)")
                 .arg(id));
    TCurrentUser user;
    // Has to match the user and rights rows inserted above, otherwise the operator has no modules.
    user.UserID = "5";
    DMSys->SetCurrentUser(user);
    m_remind = std::make_unique<TDM_Remind>();
    m_thread = std::make_unique<TDM_Thread>();
    // Without a delay a requested run follows promptly, which the short waits of 50 ms in the
    // tests count on.
    m_thread->SetRunDelay(0);
    m_thread->Start();
}

void tst_Fram_Desk::cleanup()
{
    // Takes things down in the reverse order of init(): the two services go while DMSys still
    // exists, and the home folder goes last.
    m_thread.reset();
    m_remind.reset();
    // The source and the current pop-up are static, so they would outlive the test. Deleting is
    // harmless when there is no pop-up, as Current() is then null.
    TfrmClientAccess::MessageSource = nullptr;
    delete TfrmClientAccess::Current();
    delete DMSys;
    DMSys = nullptr;
    m_msg.reset();
    m_home.reset();
}

// Runs one statement on the program's own connection. A failure marks the running test as failed,
// but QVERIFY2 returns only from this helper, so the caller carries on.
void tst_Fram_Desk::exec(const QString& sql)
{
    QSqlQuery q(DMSys->Connection());
    QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
}

// Reads from the table which modules are marked for user 5's desk. The ids come in ascending
// order, so callers can compare them with a literal list.
QList<int> tst_Fram_Desk::deskMarks()
{
    QSqlQuery q(DMSys->Connection());
    q.exec("SELECT intPurviewID FROM BasicData_UserPurview WHERE intUserID=5 AND bitWorkDesk<>0 "
           "ORDER BY intPurviewID");
    QList<int> ids;
    while (q.next())
        ids << q.value(0).toInt();
    return ids;
}

void tst_Fram_Desk::countersFollowTheReminderRuns()
{
    // Fixed counts replace the database queries, so the captions can be checked exactly. They are
    // set before InitItems(), as the first run picks them up.
    m_thread->RemindSources.CountBirthdayMembers = [](const QSqlDatabase&, const QDate&, const QDate&) {
        return 3;
    };
    m_thread->RemindSources.CountCreditMembers = [](const QSqlDatabase&, double, double) { return 2; };
    TFram_Desk desk;
    desk.hooks().pendingSmsTotal = [] { return 0; };
    // Before any run the caption is the bare text; the colon and number are added once a count is
    // known.
    QCOMPARE(desk.FindItem(0)->text(), QString("会员生日提醒"));
    QVERIFY(!desk.IsReady());
    desk.InitItems();
    QVERIFY(desk.IsReady());
    // Visible items: server information with its display flag (on by
    // default), the server status never.
    QVERIFY(!desk.FindItem(0)->isHidden());
    QVERIFY(!desk.FindItem(6)->isHidden());
    QVERIFY(desk.FindItem(7)->isHidden());
    QVERIFY(desk.FindItem(10)->styleSheet().contains("#ff00ff"));
    QVERIFY(!desk.FindItem(0)->styleSheet().contains("#ff00ff"));
    QCOMPARE(desk.FindItem(3)->toolTip(), QString("剩余次数提醒"));
    // The first run follows 2 s after the desk is ready.
    QVERIFY(desk.LoadDataTimer()->isActive());
    QCOMPARE(desk.LoadDataTimer()->interval(), 2000);
    // Being ready only arms the timer; no run has taken place yet.
    QCOMPARE(m_thread->RemindRunCount(), 0);
    // The limit of 5 s leaves room for the timer's 2 s plus the run itself. The items after this
    // are compared without waiting, so they must be filled in by the time item 0 is.
    QTRY_COMPARE_WITH_TIMEOUT(desk.FindItem(0)->text(), QString("会员生日提醒：3"), 5000);
    QCOMPARE(desk.FindItem(9)->text(), QString("挂账提醒：2"));
    // A count of zero is still written out, while items 5 and 6 below keep their bare captions
    // after the run.
    QCOMPARE(desk.FindItem(10)->text(), QString("今日提醒短信：0"));
    QCOMPARE(desk.FindItem(5)->text(), QString("本店顾客排行榜"));
    QCOMPARE(desk.FindItem(6)->text(), QString("服务器信息"));
    // An unknown item number gives null, not some neighbouring item.
    QCOMPARE(desk.FindItem(99), nullptr);
}

// Checks the rule for repeating: with 0 pending messages a second run follows the first, with 4 it
// does not. The auto-show hook is called once per run, so its counter shows how many results have
// arrived.
void tst_Fram_Desk::secondRunOnlyWithoutPendingSms()
{
    for (int pending : {0, 4}) {
        // A new thread service for each pass makes RemindRunCount() start at 0 again; otherwise
        // the second pass would carry the two runs of the first.
        m_thread = std::make_unique<TDM_Thread>();
        m_thread->SetRunDelay(0);
        m_thread->Start();
        TFram_Desk desk;
        int autoShows = 0;
        desk.hooks().pendingSmsTotal = [pending] { return pending; };
        desk.hooks().startSmsAutoShowTimer = [&] { ++autoShows; };
        desk.InitItems();
        // Has to follow InitItems(), which arms the timer with 2000 ms. Setting the interval of a
        // running QTimer restarts it with the new value, so the runs follow almost at once.
        desk.LoadDataTimer()->setInterval(1);
        // Without pending messages the second run may follow before a poll
        // sees the first one.
        QTRY_VERIFY(autoShows >= 1);
        QCOMPARE(desk.FindItem(10)->text(), QString("今日提醒短信：%1").arg(pending));
        if (pending == 0) {
            QTRY_COMPARE(autoShows, 2);
            QCOMPARE(m_thread->RemindRunCount(), 2);
            // Only after exactly one run.
            QTest::qWait(50);
            // At an interval of 1 ms a timer left running would have started a third run well
            // within the 50 ms.
            QCOMPARE(m_thread->RemindRunCount(), 2);
        } else {
            QTest::qWait(50);
            QVERIFY(!desk.LoadDataTimer()->isActive());
            QCOMPARE(m_thread->RemindRunCount(), 1);
            QCOMPARE(autoShows, 1);
        }
    }
}

void tst_Fram_Desk::clickingAnItemOpensItsListAndRefreshes()
{
    TFram_Desk desk;
    QList<int> opened;
    QList<int> balanceModes;
    // Starts at -1 so that the later comparison with 0.0 also proves that the hook was called.
    double creditBegin = -1;
    // Stands in for opening windows and records the ids. Only 410 returns a message, so exactly
    // one message is expected from the messenger.
    desk.hooks().openWindow = [&](int id, QString& message) {
        opened << id;
        message = id == 410 ? "库存已更新" : QString();
        return true;
    };
    desk.hooks().showBalanceRemind = [&](int mode) { balanceModes << mode; };
    desk.hooks().showCreditList = [&](double begin, double) { creditBegin = begin; };
    // The runs the clicks start count the same as the value set here.
    m_thread->RemindSources.CountLowBalanceCards = [](const QSqlDatabase&, int kind, double, double) {
        return kind == 2 ? 6 : 0;
    };
    desk.InitItems();
    // Stops the automatic first run, so the run counted below can only come from the click.
    desk.LoadDataTimer()->stop();
    // Puts the number in directly, so that item 3 has a known value without waiting for a run. It
    // equals what the replaced source gives for kind 2, so a run finishing in between does not
    // change the caption.
    m_remind->Set(TDM_Remind::LowTimes, 6);
    // Item 0 opens window 310 and also asks for a new reminder run, which brings the run count
    // from 0 to 1.
    QTest::mouseClick(desk.FindItem(0), Qt::LeftButton);
    QCOMPARE(opened, QList<int>({310}));
    QTRY_COMPARE(m_thread->RemindRunCount(), 1);
    desk.ItemClick(8);
    QCOMPARE(opened, QList<int>({310, 410}));
    QCOMPARE(m_msg->messages, QStringList({"库存已更新"}));
    desk.ItemClick(2);
    desk.ItemClick(3);
    // Items 2 and 3 share one hook and differ only in the mode passed: 1 for the first, 2 for the
    // second.
    QCOMPARE(balanceModes, QList<int>({1, 2}));
    // The counter known so far is shown at once.
    QCOMPARE(desk.FindItem(3)->text(), QString("会员卡次数提醒：6"));
    desk.ItemClick(9);
    QCOMPARE(creditBegin, 0.0);
    // Unwired lists open nothing and raise nothing.
    desk.ItemClick(4);
    desk.ItemClick(7);
    QCOMPARE(m_msg->count(), 1);
}

void tst_Fram_Desk::myDeskListsOnlyOfferedModules()
{
    TFram_Desk desk;
    desk.LoadMyDesk(); // not ready: nothing
    desk.InitItems();
    desk.LoadMyDesk();
    // Ready by now, but still empty, because init() marks no module for the desk.
    QVERIFY(desk.MyDeskItems().isEmpty());
    // 612 is not offered here, 103 is an inside module.
    exec("UPDATE BasicData_UserPurview SET bitWorkDesk=1 WHERE intPurviewID IN (102, 101, 103, 612)");
    exec("UPDATE BasicData_Purview SET bitInSide=1 WHERE intID=103");
    desk.LoadMyDesk();
    QStringList captions;
    for (TClickLabel* item : desk.MyDeskItems())
        captions << item->text() + "=" + item->property("Tag").toString();
    // Of the four marked modules, 103 and 612 drop out and 101 and 102 remain. Each label carries
    // its module id in the property Tag.
    QCOMPARE(captions, QStringList({"单位信息=101", "部门信息=102"}));
    // Reloading replaces the list.
    exec("UPDATE BasicData_UserPurview SET bitWorkDesk=0 WHERE intPurviewID=101");
    desk.LoadMyDesk();
    // Appending instead of replacing would give three items here: the two old ones and 102 again.
    QCOMPARE(desk.MyDeskItems().size(), 1);
}

void tst_Fram_Desk::myDeskItemOpensItsWindow()
{
    TdmSystemWin win;
    // The desk is not handed this object; a click on a module finds it through the global, which
    // is why the global has to be set first.
    dmSystemWin = &win;
    QList<int> opened;
    win.RegisterOpener(102, [&](TWindowRequest& r) {
        opened << r.Id;
        return true;
    });
    exec("UPDATE BasicData_UserPurview SET bitWorkDesk=1 WHERE intPurviewID=102");
    TFram_Desk desk;
    desk.InitItems();
    desk.LoadMyDesk();
    QCOMPARE(desk.MyDeskItems().size(), 1);
    QTest::mouseClick(desk.MyDeskItems().first(), Qt::LeftButton);
    QCOMPARE(opened, QList<int>({102}));
    // Cleared before the local object goes out of scope, so that the global does not point to a
    // destroyed object in later tests.
    dmSystemWin = nullptr;
}

void tst_Fram_Desk::settingsApplyWaitsForAChange()
{
    exec("UPDATE BasicData_UserPurview SET bitWorkDesk=1 WHERE intPurviewID=101");
    TfrmDeskSet dialog(1);
    QCOMPARE(dialog.LoadedList()->count(), 1);
    QCOMPARE(dialog.LoadedList()->item(0)->text(), QString("单位信息"));
    // Every allowed, not hidden module of the operator.
    QCOMPARE(dialog.UnloadedList()->count(), 4);
    QVERIFY(!dialog.ApplyButton()->isEnabled());
    dialog.MoveSelected(true); // nothing selected
    QVERIFY(!dialog.ApplyButton()->isEnabled());
    dialog.UnloadedList()->item(0)->setSelected(true);
    dialog.MoveSelected(true);
    QVERIFY(dialog.ApplyButton()->isEnabled());
    QCOMPARE(dialog.LoadedList()->count(), 2);
    // Applying stores the list and disables the button again until the next change, while the
    // dialog stays open.
    dialog.ApplyButton()->click();
    QVERIFY(!dialog.ApplyButton()->isEnabled());
    QCOMPARE(deskMarks().size(), 2);
}

// Runs three dialogs one after the other, each in its own block so that it is gone before the next
// one loads the stored marks: OK stores, Cancel discards, and Save() stores without any button.
void tst_Fram_Desk::settingsConfirmStoresTheDeskList()
{
    exec("UPDATE BasicData_UserPurview SET bitWorkDesk=1 WHERE intPurviewID IN (101, 310)");
    {
        TfrmDeskSet dialog(1);
        dialog.MoveAll(false);
        QCOMPARE(dialog.LoadedList()->count(), 0);
        dialog.findChild<QPushButton*>("btnOK")->click();
        // 1 is QDialog::Accepted.
        QCOMPARE(dialog.result(), 1);
    }
    QVERIFY(deskMarks().isEmpty());
    {
        TfrmDeskSet dialog(1);
        dialog.MoveAll(true);
        dialog.findChild<QPushButton*>("btnCancel")->click();
    }
    QVERIFY(deskMarks().isEmpty());
    {
        TfrmDeskSet dialog(1);
        dialog.MoveAll(true);
        dialog.Save();
    }
    // All five rights are marked, including 612, which the desk does not offer: the dialog stores
    // the choice and the desk filters it when loading.
    QCOMPARE(deskMarks(), QList<int>({101, 102, 103, 310, 612}));
}

void tst_Fram_Desk::settingsShortcutPageKeepsTheBackground()
{
    {
        // Stores a background first, so that there is something to lose when the dialog is
        // confirmed without its background page.
        TDeskData::TBackground bg;
        bg.Show = true;
        bg.PicFile = "sea.jpg";
        bg.Pos = "2";
        bg.Color = 0x0000FF;
        TDeskData::WriteBackground(bg);
    }
    TfrmDeskSet dialog(1);
    // Opened on page 1, the dialog has not filled in its background controls. Writing them on OK
    // would replace the stored values with whatever the untouched controls hold.
    QVERIFY(!dialog.BackgroundLoaded());
    dialog.MoveAll(true);
    dialog.findChild<QPushButton*>("btnOK")->click();
    const auto key = Registry::OpenNorvKey();
    QCOMPARE(key->value("BgShow").toInt(), 1);
    QCOMPARE(key->value("BgPos").toString(), QString("2"));
    QCOMPARE(key->value("BgColor").toInt(), 0x0000FF);
    QCOMPARE(key->value("BgPicFile").toString(), QString("sea.jpg"));
    QVERIFY(DMSys->GetBgShow());
    QCOMPARE(DMSys->GetBgPos(), QString("2"));
}

void tst_Fram_Desk::settingsBackgroundPageMatchesAndWrites()
{
    const QString folder = m_home->filePath("BackGround/");
    QVERIFY(!QDir(folder).exists());
    {
        // Merely opening the dialog, even on page 1, creates the folder checked for above; the
        // picture list is then empty.
        TfrmDeskSet dialog(1);
        QCOMPARE(dialog.PictureList()->count(), 0);
    }
    QVERIFY(QDir(folder).exists()); // created silently
    // The files stay empty, as only their names matter here. Two share the part before the first
    // dot, and notes.txt must be left out because it is no picture.
    for (const char* name : {"sea.jpg", "spring.day.bmp", "spring.jpg", "night.gif", "notes.txt"}) {
        QFile f(folder + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    DMSys->SetBgPicFile("spring.day.bmp");
    DMSys->SetBgPos("1");
    DMSys->SetBgShow(true);
    DMSys->SetBgColor(0x00FF00);
    TfrmDeskSet dialog(2);
    QVERIFY(dialog.BackgroundLoaded());
    QStringList captions;
    for (int i = 0; i < dialog.PictureList()->count(); ++i)
        captions << dialog.PictureList()->item(i)->text();
    // Captions stop at the first dot and the files are grouped by extension: the two jpg, then
    // bmp, then gif. So "spring.jpg" is row 1 and "spring.day.bmp" is row 2, both shown as
    // "spring".
    QCOMPARE(captions, QStringList({"sea", "spring", "spring", "night"}));
    // Matched by the part before the first dot and the extension.
    QCOMPARE(dialog.PictureList()->currentRow(), 2);
    QCOMPARE(dialog.PositionBox()->currentIndex(), 1);
    QVERIFY(dialog.ShowBox()->isChecked());
    QCOMPARE(dialog.ColorValue(), 0x00FF00);
    // Filling in the page from the settings must not count as a change by the operator.
    QVERIFY(!dialog.ApplyButton()->isEnabled());
    // Takes the box from on to off, hence the 0 stored under BgShow below; the other three values
    // are written back unchanged.
    dialog.ShowBox()->click();
    QVERIFY(dialog.ApplyButton()->isEnabled());
    dialog.ApplyButton()->click();
    const auto key = Registry::OpenNorvKey();
    QCOMPARE(key->value("BgShow").toInt(), 0);
    QCOMPARE(key->value("BgPos").toString(), QString("1"));
    QCOMPARE(key->value("BgColor").toInt(), 0x00FF00);
    // The full file name is stored, not the shortened caption.
    QCOMPARE(key->value("BgPicFile").toString(), QString("spring.day.bmp"));
    QVERIFY(!DMSys->GetBgShow());
}

namespace {

// A 100 x 50 picture, its left half red and its right half green, in the
// background folder.
void writeDeskPicture(const QString& path)
{
    QImage picture(100, 50, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The temporary painter ends with this statement, so the image is no longer being painted on
    // when it is saved.
    QPainter(&picture).fillRect(50, 0, 50, 50, Qt::green);
    QDir().mkpath(QFileInfo(path).path());
    // BMP keeps the pixels exactly, so the tests can compare plain red and green; a lossy format
    // could shift them.
    QVERIFY(picture.save(path, "BMP"));
}

// The desk as it shows, 220 x 600.
QImage deskFace(TFram_Desk& desk)
{
    // The fixed size makes the pixel positions in the tests meaningful, for example the picture's
    // middle at x 110 when it is stretched.
    desk.setFixedSize(220, 600);
    desk.show();
    return desk.grab().toImage();
}

} // namespace

void tst_Fram_Desk::backgroundIsDrawn_data()
{
    QTest::addColumn<bool>("show");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("pos");
    // What shows at (95, 300), inside the picture when centred, and at the
    // bottom left (5, 590), outside it.
    QTest::addColumn<QColor>("middle");
    QTest::addColumn<QColor>("corner");
    const QColor blue(0, 0, 255);
    // Centred, the 100 x 50 picture covers x 60 to 159 and y 275 to 324. The point (95, 300) is at
    // its column 35, in the red half, and the corner shows the colour around it.
    QTest::newRow("centred") << true << "flower.bmp"
                             << "0" << QColor(Qt::red) << blue;
    // Tiles repeat every 100 pixels from the left edge: x 95 falls in the green half of the first
    // tile, x 5 in its red half.
    QTest::newRow("tiled") << true << "flower.bmp"
                           << "1" << QColor(Qt::green) << QColor(Qt::red);
    // Stretched to 220 pixels, the red half reaches to x 109, so both points are red.
    QTest::newRow("stretched") << true << "flower.bmp"
                               << "2" << QColor(Qt::red) << QColor(Qt::red);
    QTest::newRow("no position chosen: the colour") << true << "flower.bmp"
                                                    << "-1" << blue << blue;
    QTest::newRow("missing picture: the colour") << true << "gone.bmp"
                                                 << "2" << blue << blue;
    // The file does exist beside the folder, so the plain colour shows that the name was refused,
    // not that the picture was missing.
    QTest::newRow("a path is not followed") << true << "../outside.bmp"
                                            << "2" << blue << blue;
    // The invalid colours tell the test to expect the window's own colour instead.
    QTest::newRow("switched off") << false << "flower.bmp"
                                  << "2" << QColor() << QColor();
}

void tst_Fram_Desk::backgroundIsDrawn()
{
    QFETCH(bool, show);
    QFETCH(QString, file);
    QFETCH(QString, pos);
    QFETCH(QColor, middle);
    QFETCH(QColor, corner);
    writeDeskPicture(m_home->filePath("BackGround/flower.bmp"));
    writeDeskPicture(m_home->filePath("outside.bmp")); // beside the folder, never shown
    DMSys->SetBgShow(show);
    DMSys->SetBgPicFile(file);
    DMSys->SetBgPos(pos);
    DMSys->SetBgColor(0xFF0000); // blue: red is the low byte
    TFram_Desk desk;
    const QImage face = deskFace(desk);
    if (!middle.isValid()) {
        // Without the background the desk shows the window's own colour.
        QCOMPARE(face.pixelColor(5, 590), desk.palette().color(QPalette::Window));
        return;
    }
    QCOMPARE(face.pixelColor(95, 300), middle);
    QCOMPARE(face.pixelColor(5, 590), corner);
}

void tst_Fram_Desk::backgroundFollowsTheSettings()
{
    writeDeskPicture(m_home->filePath("BackGround/flower.bmp"));
    TFram_Desk desk;
    // No background is switched on yet, which gives the state the settings below have to change.
    QCOMPARE(deskFace(desk).pixelColor(5, 590), desk.palette().color(QPalette::Window));
    // The settings dialog's background page, as the manager fills it in.
    desk.hooks().deskSettings = [] {
        TfrmDeskSet dialog(2);
        dialog.show();
        QListWidget* pictures = dialog.PictureList();
        // The click goes to the viewport, where a Qt item view receives its mouse events and to
        // which visualItemRect() refers.
        QTest::mouseClick(pictures->viewport(), Qt::LeftButton, {},
                          pictures->visualItemRect(pictures->item(0)).center());
        dialog.PositionBox()->setCurrentIndex(2); // 拉伸
        // setCurrentIndex() alone does not emit activated(), which Qt reserves for a choice made
        // by the user, so the test emits it itself.
        emit dialog.PositionBox()->activated(2);
        dialog.ShowBox()->click();
        dialog.ApplyButton()->click();
        return 0; // left with Cancel after applying
    };
    // Runs the hook above. Although it returns 0, the desk has to show the background that was
    // applied.
    desk.findChild<QToolButton*>("btnDeskSet")->click();
    QCOMPARE(DMSys->GetBgPicFile(), QString("flower.bmp"));
    const QImage face = deskFace(desk);
    QCOMPARE(face.pixelColor(5, 590), QColor(Qt::red));
    // Green here proves stretching: with tiles, x 215 would be column 15 of the third tile and
    // therefore red.
    QCOMPARE(face.pixelColor(215, 590), QColor(Qt::green));
    const QString shots = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!shots.isEmpty())
        face.save(QDir(shots).filePath("desk_background.png"));
}

void tst_Fram_Desk::popupNeedsMessages()
{
    // Counting the top-level widgets also catches a window that was created but never became the
    // current pop-up.
    const int before = int(QApplication::topLevelWidgets().size());
    // Tried twice: first without a source set by this test, then with a source that returns an
    // empty list. Neither may create a window.
    TfrmClientAccess::Popup(10, 10);
    TfrmClientAccess::MessageSource = [] { return QStringList(); };
    TfrmClientAccess::Popup(10, 10);
    QCOMPARE(TfrmClientAccess::Current(), nullptr);
    QCOMPARE(int(QApplication::topLevelWidgets().size()), before);
    TfrmClientAccess::FadeOut(); // nothing to fade
}

void tst_Fram_Desk::popupFadesPagesAndCloses()
{
    TfrmClientAccess::MessageSource = [] { return QStringList({"一号信息", "二号信息", "三号信息"}); };
    TFram_Desk desk;
    int count = 3;
    desk.hooks().serverMessageCount = [&] { return count; };
    desk.ShowServerMessages(); // not ready: nothing
    QCOMPARE(TfrmClientAccess::Current(), nullptr);
    desk.InitItems();
    // Keeps the reminder run out of this test, which waits for the fading below.
    desk.LoadDataTimer()->stop();
    desk.ShowServerMessages();
    QCOMPARE(desk.FindItem(6)->text(), QString("服务器信息：3"));
    // The QPointer turns null when the pop-up is deleted, which is how the test notices later that
    // it closed itself.
    QPointer<TfrmClientAccess> popup = TfrmClientAccess::Current();
    QVERIFY(popup);
    QCOMPARE(popup->windowTitle(), QString("来自服务器的信息"));
    QCOMPARE(popup->InfoText(), QString("共 3 条信息 当前是第 1 条"));
    // The pop-up starts fully transparent and gains opacity up to 255 as it fades in.
    QCOMPARE(popup->Alpha(), 0);
    QVERIFY(popup->IsFadingIn());
    popup->ShowNext();
    popup->ShowNext();
    popup->ShowNext();
    // Three steps forward from the first message stop at the third instead of wrapping round; one
    // step back then gives record 2, counted from 1.
    QCOMPARE(popup->InfoText(), QString("共 3 条信息 当前是第 3 条"));
    popup->ShowPrior();
    QCOMPARE(popup->CurrentRecord(), 2);
    QTRY_VERIFY(!popup->IsFadingIn());
    QCOMPARE(popup->Alpha(), 255);
    // A click on the item while it shows fades it out and closes it.
    desk.ItemClick(6);
    QVERIFY(popup->IsFadingOut());
    QTRY_VERIFY(popup.isNull());
    // The next click pops up a new one.
    desk.ItemClick(6);
    QVERIFY(TfrmClientAccess::Current());
    QVERIFY(TfrmClientAccess::Current() != popup);
}

KORVANE_TEST_MAIN(tst_Fram_Desk)

} // namespace tst_Fram_Desk_unit
#include "tst_Fram_Desk.moc"
