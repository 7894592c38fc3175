// The instant notice window: the first notice and the counts on showing,
// moving through the notices, and the read ones dropped on closing.
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/WhenModal.h"
#include "shell/DM_Notify.h"
#include "shell/ui/frmNotifyMsg.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace tst_frmNotifyMsg_unit {

// Drives the notice window against a TDM_Notify local to each test, so no notices carry over. Two
// tests build the window themselves and click its buttons; the third lets the notifier raise it
// through the ShowNotices hook. Notices flow from the notifier's list into the text box and the
// status line, and closing the window changes that list.
class tst_frmNotifyMsg : public QObject
{
    Q_OBJECT
private slots:
    void showsTheFirstOfThree();
    void emptyListSaysSo();
    void raisedByTheActiveMainWindow();
};

void tst_frmNotifyMsg::showsTheFirstOfThree()
{
    TDM_Notify notify;
    for (const char* text : {"今天下午三点盘点", "新品洗发水到货", "周末加班"})
        notify.AddNotice({0, QString::fromUtf8(text), QDateTime::currentDateTime(), "总部", 1, 0});
    TfrmNotifyMsg w(notify);
    QCOMPARE(w.windowTitle(), QStringLiteral("及时消息"));
    // Three notices are already queued, yet the line still says there are none: the first notice
    // is read on showing, not on construction.
    QCOMPARE(w.StatusLine()->text(), QStringLiteral("消息:无"));
    w.show();
    QVERIFY(w.WasShown());
    QVERIFY(w.MessageBox()->isReadOnly());
    QCOMPARE(w.MessageBox()->toPlainText(), QStringLiteral("今天下午三点盘点"));
    QCOMPARE(w.StatusLine()->text(), QStringLiteral("已读:1/3条 未读:2条"));
    if (const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS"); !dir.isEmpty())
        w.grab().save(dir + QStringLiteral("/notify_window.png"));

    w.NextButton()->click();
    QCOMPARE(w.MessageBox()->toPlainText(), QStringLiteral("新品洗发水到货"));
    // Moving on marks the second notice read as well: 2 of 3 read leaves 1 unread.
    QCOMPARE(w.StatusLine()->text(), QStringLiteral("已读:2/3条 未读:1条"));
    w.PriorButton()->click();
    QCOMPARE(w.MessageBox()->toPlainText(), QStringLiteral("今天下午三点盘点"));

    // Closing drops one read notice.
    w.CloseButton()->click();
    // Two notices were displayed, yet the list falls only from 3 to 2, and the second notice now
    // stands first.
    QCOMPARE(notify.GetMessageCount(), 2);
    QCOMPARE(notify.Notices().first().vhrMessage, QStringLiteral("新品洗发水到货"));
}

void tst_frmNotifyMsg::emptyListSaysSo()
{
    TDM_Notify notify;
    TfrmNotifyMsg w(notify);
    w.show();
    QCOMPARE(w.StatusLine()->text(), QStringLiteral("消息:无"));
    w.NextButton()->click();
    QCOMPARE(w.MessageBox()->toPlainText(), QString());
    w.CloseButton()->click();
    QCOMPARE(notify.GetMessageCount(), 0);
}

void tst_frmNotifyMsg::raisedByTheActiveMainWindow()
{
    TDM_Notify notify;
    notify.ShowNotices = &TfrmNotifyMsg::ShowNotices;
    notify.AddNotice({0, QStringLiteral("店长请回电"), QDateTime::currentDateTime(), "总部", 1, 0});
    QString seen;
    // Must be set up before the main window turns active: the notice window runs modally inside
    // that call, so only this callback can read and close it.
    auto watcher = whenModal<TfrmNotifyMsg>([&seen](TfrmNotifyMsg* w) {
        seen = w->MessageBox()->toPlainText();
        w->CloseButton()->click();
    });
    notify.SetMainWindowActive(true);
    QCOMPARE(seen, QStringLiteral("店长请回电"));
    QCOMPARE(notify.PopupCount(), 1);
    QCOMPARE(notify.GetMessageCount(), 0);
}

KORVANE_TEST_MAIN(tst_frmNotifyMsg)

} // namespace tst_frmNotifyMsg_unit
#include "tst_frmNotifyMsg.moc"
