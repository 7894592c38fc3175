// The wait windows of remote calls and the server access status window.
#include "core/DMSys.h"
#include "core/dm_DAO.h"
#include "core/testsupport/FakeSoapServer.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "core/ui/fm_DisposeWaitDlg.h"
#include "online/SoapClient.h"
#include "online/dm_RemoteSvr.h"
#include "online/dm_UploadRecords.h"
#include "online/ui/OnlineWindows.h"
#include "online/ui/fm_RemoteCallWait.h"
#include "online/ui/fm_SvrAccessStatus.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace tst_RemoteWindows_unit {

namespace {

// Tests the two windows that wait for a remote call and the window that shows the state of the
// server link. The wait dialog blocks in ShowWait() and returns 1 for success, 2 for failure and 3
// for stopping, while the other wait window follows a call by its number and throws when it is
// stopped. Timers set beforehand deliver the results, as both waits run an event loop. The link
// knows its wait window only through three callbacks, and the status window is checked by reading
// its labels after the link's state has been set by hand.
void shotRemote(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Finds labels by object name, so the names used in these tests must match those set in the
// window; an unknown one gives null.
QLabel* labelRemote(QWidget* w, const char* name)
{
    return w->findChild<QLabel*>(QString::fromLatin1(name));
}

// Looks for the word in the label's own style sheet. A colour set through the palette or inherited
// from a parent would not be noticed.
bool isRedRemote(QLabel* l)
{
    return l->styleSheet().contains(QLatin1String("red"));
}

} // namespace

class tst_RemoteWindows : public QObject
{
    Q_OBJECT
private slots:
    void waitDialogKeepsTheMinimumDisplay_data();
    void waitDialogKeepsTheMinimumDisplay();
    void waitDialogFailureAndLateResults();
    void waitWindowShowsAfterTheDelayAndCanBeStopped();
    void waitWindowCarriesALinkCall();
    void statusWindowShowsTheLink();
    void statusWindowStoresTheProxy();
    void rebuildWithoutDownloaderReportsFailureAndKeepsRows();
};

void tst_RemoteWindows::waitDialogKeepsTheMinimumDisplay_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("closingTick");
    // In both rows the closing tick is twice the minimum plus one: 2 * 3 + 1 = 7 and 2 * 5 + 1 =
    // 11.
    QTest::newRow("3 s") << 3 << 7;
    QTest::newRow("5 s: the caption wraps round") << 5 << 11;
}

void tst_RemoteWindows::waitDialogKeepsTheMinimumDisplay()
{
    QFETCH(int, minimum);
    QFETCH(int, closingTick);
    Tfm_RemoteCallWaitDlg dialog;
    QStringList captions;
    connect(&dialog, &QWidget::windowTitleChanged, this, [&](const QString& t) { captions.append(t); });
    // Success arrives after one second, well before either minimum has passed, so the dialog has
    // to remember it and stay open.
    QTimer::singleShot(1000, &dialog, [&] { dialog.CallFinished(true, QString()); });
    QString error;
    const int result = dialog.ShowWait(QStringLiteral("新项目编码"), 0, minimum, error);
    QCOMPARE(result, 1);
    QCOMPARE(dialog.Ticks(), closingTick);
    const QString prefix = QStringLiteral("正在等待从服务端返回请求结果 ");
    QStringList expected;
    // The marks follow the tick: tick 1 gives two, tick 9 gives ten, and tick 10 wraps round to
    // one. The closing tick sets no caption, so the loop stops before it.
    for (int tick = 1; tick < closingTick; ++tick)
        expected.append(prefix + QString(tick % 10 + 1, QLatin1Char('>')));
    // Compares only the end of the list, as opening the dialog may change the title before the
    // first tick.
    QCOMPARE(captions.mid(captions.size() - expected.size()), expected);
}

void tst_RemoteWindows::waitDialogFailureAndLateResults()
{
    Tfm_RemoteCallWaitDlg dialog;
    dialog.CallFinished(false, QStringLiteral("early")); // not showing: ignored
    QTimer::singleShot(200, &dialog, [&] { dialog.CallFinished(false, QStringLiteral("调用失败")); });
    QString error;
    // A failure does not wait for the minimum of 3: it ends the dialog at once, and fewer than
    // three ticks have passed.
    QCOMPARE(dialog.ShowWait(QStringLiteral("x"), 0, 3, error), 2);
    QCOMPARE(error, QStringLiteral("调用失败"));
    QVERIFY(dialog.Ticks() < 3);

    ScriptedMessenger messenger;
    // Stopping asks for confirmation, so the Yes must be queued before the button is clicked
    // inside the running dialog.
    messenger.scriptAnswers({IMessenger::Yes});
    auto stopper = whenModal<Tfm_RemoteCallWaitDlg>([&](Tfm_RemoteCallWaitDlg* d) {
        shotRemote(d, QStringLiteral("RemoteCallWaitDlg"));
        d->findChild<QPushButton*>(QStringLiteral("btnStop"))->click();
    });
    error.clear();
    // The same dialog object is used again after a failure, so the earlier result must not leak
    // into this wait. Nothing reports a result this time; only the button ends it.
    QCOMPARE(dialog.ShowWait(QStringLiteral("x"), 0, 3, error), 3);
    QCOMPARE(messenger.questions, QStringList{QStringLiteral("确认终止对服务端的本次调用 ?")});
    QCOMPARE(dialog.windowTitle().startsWith(QStringLiteral("正在等待从服务端返回")), true);
}

void tst_RemoteWindows::waitWindowShowsAfterTheDelayAndCanBeStopped()
{
    Tfm_RemoteCallWaitResult window;
    bool hiddenAtFirst = false;
    bool shownAtDelay = false;
    QTimer probe;
    // WaitForCall() blocks, so the window is observed from a timer that fires inside its event
    // loop, ten times a second.
    probe.setInterval(100);
    connect(&probe, &QTimer::timeout, this, [&] {
        // During the delay the window itself is already visible and only its frame is hidden; the
        // two states have to be read separately.
        if (window.Seconds() == 0 && window.isVisible() && !window.IsFrameVisible())
            hiddenAtFirst = true;
        if (window.Seconds() == 2 && window.IsFrameVisible() && !shownAtDelay) {
            // Set before the click, so that this branch runs only once even if the timer fires
            // again during the same second.
            shownAtDelay = true;
            shotRemote(&window, QStringLiteral("RemoteCallWaitResult"));
            // The number does not belong to the awaited call 7, so this must not end the wait;
            // otherwise no exception would come and the error text would stay empty.
            window.CallSucceeded(99); // another call's word
            window.findChild<QPushButton*>(QStringLiteral("btnStop"))->click();
            // The right number, but after the stop. The stop has to win, as the exception expected
            // below shows.
            window.CallSucceeded(7); // late
        }
    });
    probe.start();
    QString error;
    try {
        window.WaitForCall(7, 2);
    } catch (const TRemoteSvrException& e) {
        error = e.message();
    }
    QVERIFY(hiddenAtFirst);
    QVERIFY(shownAtDelay);
    QCOMPARE(error, QStringLiteral("等待服务器返回请求结果已被终止，请重新进行操作 !"));
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblSeconds"))->text(), QStringLiteral("2"));
    // Gives the event loop a moment, so that hiding may be finished just after WaitForCall() has
    // returned.
    QTest::qWait(50);
    QVERIFY(!window.isVisible());
}

void tst_RemoteWindows::waitWindowCarriesALinkCall()
{
    TSoapClient::ClearCookies();
    FakeSoapServer server;
    server.setHandler([](const FakeSoapServer::Request&) {
        QThread::msleep(0);
        return FakeSoapServer::Response::result(
            QStringLiteral("<R Succeed=\"1\" NewItemGlobalCode=\"G-17\"/>"));
    });
    Tdm_RemoteSvr link;
    // The state is filled in by hand in place of a real connection check: a base address on the
    // fake server and the mark that it can be reached.
    Tdm_RemoteSvr::TLinkState s;
    s.MainBase = QStringLiteral("http://") + server.hostPort();
    s.MainReachable = true;
    link.SetLink(s);
    Tfm_RemoteCallWaitResult window;
    Tdm_RemoteSvr::TStoppableWait w;
    // The three callbacks pass the call's number on, which lets the window tell its own call from
    // others. They refer to the local window, so it must exist as long as calls are made.
    w.WaitForCall = [&](quint64 id, int delay) { return window.WaitForCall(id, delay); };
    w.CallSucceeded = [&](quint64 id) { window.CallSucceeded(id); };
    w.CallFailed = [&](quint64 id, const QString& e) { window.CallFailed(id, e); };
    link.SetStoppableWaitWindow(w);
    QCOMPARE(link.GetNewItemGlobalCode(), QStringLiteral("G-17"));
    QCOMPARE(server.requests.last().param("sCallName"), QStringLiteral("Shop_GetNewItemGlobalCode"));

    server.setHandler([](const FakeSoapServer::Request& r) {
        // The login question is answered with true, so what the caller gets to see is the failure
        // of the call itself.
        if (r.Operation == QLatin1String("IsLogined"))
            return FakeSoapServer::Response::result(QStringLiteral("true"));
        return FakeSoapServer::Response::fault(QStringLiteral("Server ---> 编码已用完"));
    });
    QString error;
    try {
        link.GetNewItemGlobalCode();
    } catch (const TRemoteSvrException& e) {
        error = e.message();
    }
    // Only the part of the fault after "--->" reaches the user, behind the link's own prefix; the
    // word "Server" is dropped.
    QCOMPARE(error, QStringLiteral("请求服务器失败:  编码已用完"));
}

void tst_RemoteWindows::statusWindowShowsTheLink()
{
    TestHome home;
    DMSys = new TDMSys;
    Tdm_UploadRecords uploads;
    Tdm_RemoteSvr link;
    Tfm_SvrAccessStatus window(&link, &uploads);
    window.LoadSettings();
    QCOMPARE(window.windowTitle(), QStringLiteral(" 服务端访问状态"));
    // A link whose state was never set counts as unreachable on both sides, so the window must
    // show a sensible picture before any contact.
    for (const char* name : {"lblMainStatus", "lblReduStatus"}) {
        QCOMPARE(labelRemote(&window, name)->text(), QStringLiteral("无法访问"));
        QVERIFY(isRedRemote(labelRemote(&window, name)));
    }
    QCOMPARE(labelRemote(&window, "lblTakeover")->text(), QString());
    QCOMPARE(labelRemote(&window, "lblMainHeartbeat")->text(), QStringLiteral("0"));
    QCOMPARE(labelRemote(&window, "lblReduHeartbeat")->text(), QStringLiteral("0"));
    QCOMPARE(labelRemote(&window, "lblRoute")->text(), QStringLiteral("无服务端"));
    QVERIFY(isRedRemote(labelRemote(&window, "lblRoute")));
    QCOMPARE(labelRemote(&window, "lblPending")->text(), QStringLiteral("0"));
    window.show();
    shotRemote(&window, QStringLiteral("SvrAccessStatus"));

    Tdm_RemoteSvr::TLinkState s;
    s.MainReachable = true;
    s.RedundantReachable = true;
    link.SetLink(s);
    // Clicking the box takes effect on the link at once, without a separate save.
    window.findChild<QCheckBox*>(QStringLiteral("chkNoMain"))->click();
    QVERIFY(!link.AllowMainSvr());
    window.RefreshStatus();
    // Reachable but not allowed is a state of its own and is not shown in red, unlike a server
    // that cannot be reached.
    QCOMPARE(labelRemote(&window, "lblMainStatus")->text(), QStringLiteral("可访问不允许"));
    QVERIFY(!isRedRemote(labelRemote(&window, "lblMainStatus")));
    // The main server is barred here but the redundant one is reachable and has not taken over, so
    // the route is forwarding. Once Takeover is set, the redundant server itself becomes the
    // route.
    QCOMPARE(labelRemote(&window, "lblRoute")->text(), QStringLiteral("转发主服务端"));
    s.Takeover = true;
    link.SetLink(s);
    window.RefreshStatus();
    QCOMPARE(labelRemote(&window, "lblTakeover")->text(), QStringLiteral("已接管"));
    QCOMPARE(labelRemote(&window, "lblRoute")->text(), QStringLiteral("冗余服务端"));

    // Loading gives the stored marks back without changing them.
    Tfm_SvrAccessStatus again(&link, &uploads);
    // Must be listening before LoadSettings(). Ticking the box from code could otherwise be taken
    // for a user's change and be written back to the link.
    QSignalSpy changed(&link, &Tdm_RemoteSvr::SettingsChanged);
    again.LoadSettings();
    QVERIFY(again.findChild<QCheckBox*>(QStringLiteral("chkNoMain"))->isChecked());
    QCOMPARE(changed.size(), 0);
    delete DMSys;
    DMSys = nullptr;
}

void tst_RemoteWindows::statusWindowStoresTheProxy()
{
    Tdm_RemoteSvr link;
    // The upload records may be null; the proxy settings work without them.
    Tfm_SvrAccessStatus window(&link, nullptr);
    window.LoadSettings();
    auto* address = window.findChild<QLineEdit*>(QStringLiteral("edtProxyAddress"));
    auto* user = window.findChild<QLineEdit*>(QStringLiteral("edtProxyUser"));
    auto* password = window.findChild<QLineEdit*>(QStringLiteral("edtProxyPassword"));
    auto* edit = window.findChild<QPushButton*>(QStringLiteral("btnEditProxy"));
    auto* cancel = window.findChild<QPushButton*>(QStringLiteral("btnCancelProxy"));
    QVERIFY(address->isReadOnly());
    QVERIFY(!cancel->isEnabled());
    QCOMPARE(password->echoMode(), QLineEdit::Password);

    // One button has two roles: the first click unlocks the fields and changes its caption to
    // saving, the second stores them and locks the fields again.
    edit->click();
    QVERIFY(!address->isReadOnly());
    QCOMPARE(edit->text(), QStringLiteral("保存代理服务参数"));
    address->setText(QStringLiteral("  HTTP://X "));
    user->setText(QStringLiteral("bob"));
    password->setText(QStringLiteral("Pa ss"));
    edit->click();
    QCOMPARE(link.ProxyAddress(), QStringLiteral("http://x"));
    QCOMPARE(link.ProxyUserName(), QStringLiteral("BOB"));
    QCOMPARE(link.ProxyPassword(), QStringLiteral("Pa ss"));
    QVERIFY(address->isReadOnly());
    QCOMPARE(edit->text(), QStringLiteral("修改代理服务参数"));

    edit->click();
    address->setText(QStringLiteral("other"));
    // Cancelling puts the stored address back into the box and locks it; the link never receives
    // "other".
    cancel->click();
    QCOMPARE(address->text(), QStringLiteral("http://x"));
    QCOMPARE(link.ProxyAddress(), QStringLiteral("http://x"));
    QVERIFY(address->isReadOnly());

    window.findChild<QCheckBox*>(QStringLiteral("chkUseProxy"))->click();
    QVERIFY(link.UseProxy());
}

void tst_RemoteWindows::rebuildWithoutDownloaderReportsFailureAndKeepsRows()
{
    TestHome home;
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    // The data access object needs the connection that DMSys owns, so DMSys is created first and
    // deleted last.
    dm_DAO->BindConnection(DMSys->Connection());
    fm_DisposeWaitDlg = new Tfm_DisposeWaitDlg;
    Tdm_UploadRecords uploads;
    // Two rows of different tables that must survive the failed rebuild; deleting old records
    // before new ones have arrived would make the count at the end fall to 0.
    TestSql::exec("insert into Sys_GlobalKeyCorrRecords (intTableID, intLocalKey, intGlobalKey, uGUID)"
                  " values (46, 1, 501, 'A'), (63, 2, 502, 'B')");
    Tdm_RemoteSvr link;
    Tfm_SvrAccessStatus window(&link, &uploads);
    window.LoadSettings();
    ScriptedMessenger messenger;
    messenger.scriptAnswers({IMessenger::Yes});
    window.RebuildCorrespondence();
    QCOMPARE(messenger.questions, QStringList{QStringLiteral("确定要重构服务端与客户端对应数据的关系 ?")});
    QCOMPARE(messenger.messages.size(), 1);
    // The wording of the failure is left open: it only has to be some text and not the message of
    // completion.
    QVERIFY(messenger.messages.first() != QStringLiteral("重构服务端与客户端对应数据完成"));
    QVERIFY(!messenger.messages.first().isEmpty());
    QCOMPARE(TestSql::value("select count(*) from Sys_GlobalKeyCorrRecords").toInt(), 2);

    // "No" ends without work.
    messenger.clear();
    // After No there must be neither a success nor a failure message, which shows that the work
    // was not even begun.
    messenger.scriptAnswers({IMessenger::No});
    window.RebuildCorrespondence();
    QVERIFY(messenger.messages.isEmpty());

    // The dispatcher knows the window.
    QList<int> ids;
    // Only the numbers are collected and no opener is called, so no window appears.
    RegisterOnlineWindows([&](int id, TWindowOpener) { ids.append(id); });
    QVERIFY(ids.contains(902));

    delete fm_DisposeWaitDlg;
    delete dm_DAO;
    dm_DAO = nullptr;
    delete DMSys;
    DMSys = nullptr;
}

KORVANE_TEST_MAIN(tst_RemoteWindows)

} // namespace tst_RemoteWindows_unit
#include "tst_RemoteWindows.moc"
