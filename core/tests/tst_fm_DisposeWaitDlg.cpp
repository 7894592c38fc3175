// The modal wait dialog for worker-thread work.
#include "core/testsupport/ScriptedMessenger.h"
#include "core/ui/fm_DisposeWaitDlg.h"

#include "core/testsupport/TestRegistry.h"
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <thread>

namespace tst_fm_DisposeWaitDlg_unit {

namespace {

// Runs a worker that sleeps, then reports; joins on destruction.
struct Worker
{
    std::thread t;
    // The thread starts here, before the test reaches ShowWait(), which is why most workers sleep
    // before they report.
    template <typename F> explicit Worker(F f) : t(std::move(f)) {}
    // A std::thread destroyed while joinable ends the program. The tests declare the worker after
    // the dialog, so it is destroyed first and can't report to a dialog that is gone.
    ~Worker()
    {
        if (t.joinable())
            t.join();
    }
};

// Called on worker threads only; on the test's own thread it would stop the dialog's timers and
// clicks.
void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

// ShowWait() blocks in its own event loop while a worker reports from another thread, so clicks,
// keys and probes are set up as timers beforehand. It returns 1 for finished work, 2 for failed
// work with the error text filled in, and 3 when the operator stopped it. Its last two arguments
// are seconds: how long the frame stays hidden, and how long the dialog is shown at least.
class tst_fm_DisposeWaitDlg : public QObject
{
    Q_OBJECT
private slots:
    void minimumDisplayHoldsTheDialog();
    void frameDelayHidesQuickWork();
    void failureReturnsAtOnce();
    void stopAfterDoneHasNoEffect();
    void operatorStops();
    void escapeDoesNotStop();
    void progressShowsPercent_data();
    void progressShowsPercent();
    void preparedDialogKeepsAnEarlyReport();
    void reportWhileNotShowingIsIgnored();
};

// The work is done after 1 s, but the minimum is 3 s. With ticks half a second apart the sixth
// stands at exactly 3.0 s, which is not yet more than 3, so the seventh closes.
void tst_fm_DisposeWaitDlg::minimumDisplayHoldsTheDialog()
{
    Tfm_DisposeWaitDlg dlg;
    Worker w([&] {
        sleepMs(1000);
        dlg.ReportResult(true, QString());
    });
    QString err;
    const int r = dlg.ShowWait("备份", &err, 0, 3);
    QCOMPARE(r, 1);
    // Closed by the wait timer once more than 3 s of ticks had passed: the
    // seventh tick.
    QVERIFY2(dlg.Ticks() >= 7, qPrintable(QString::number(dlg.Ticks())));
}

// The work takes 1 s and the frame is due after 2 s, so it must never appear. The probe looks
// every 50 ms, because a look after the return would miss a short flash. The error pointer may be
// null.
void tst_fm_DisposeWaitDlg::frameDelayHidesQuickWork()
{
    Tfm_DisposeWaitDlg dlg;
    bool everVisible = false;
    QTimer probe;
    connect(&probe, &QTimer::timeout, [&] { everVisible = everVisible || dlg.IsFrameVisible(); });
    probe.start(50);
    Worker w([&] {
        sleepMs(1000);
        dlg.ReportResult(true, QString());
    });
    QCOMPARE(dlg.ShowWait("x", nullptr, 2, 0), 1);
    QVERIFY(!everVisible);
}

// A failure cuts through both times: it comes after 0.2 s and is returned without waiting out the
// 5 s minimum.
void tst_fm_DisposeWaitDlg::failureReturnsAtOnce()
{
    Tfm_DisposeWaitDlg dlg;
    Worker w([&] {
        sleepMs(200);
        dlg.ReportResult(false, "网络不通");
    });
    QElapsedTimer t;
    t.start();
    QString err;
    QCOMPARE(dlg.ShowWait("x", &err, 2, 5), 2);
    QCOMPARE(err, QString("网络不通"));
    QVERIFY(dlg.Ticks() < 4); // long before the frame delay or the minimum
}

void tst_fm_DisposeWaitDlg::stopAfterDoneHasNoEffect()
{
    ScriptedMessenger msg;
    // Yes is the default answer so that a question asked by mistake would end the wait with 3
    // instead of 1.
    msg.setDefaultAnswer(IMessenger::Yes);
    Tfm_DisposeWaitDlg dlg;
    Worker w([&] {
        sleepMs(100);
        dlg.ReportResult(true, QString());
    });
    // At 300 ms the work has been done for some 200 ms, and the dialog is open only for its 1 s
    // minimum.
    QTimer::singleShot(300, [&] { dlg.findChild<QPushButton*>("btnStop")->click(); });
    QCOMPARE(dlg.ShowWait("x", nullptr, 0, 1), 1);
    QVERIFY(msg.questions.isEmpty());
}

// No worker runs, so only the operator can end this wait. The first click is answered No and must
// leave the dialog waiting, or the second question would never be asked.
void tst_fm_DisposeWaitDlg::operatorStops()
{
    ScriptedMessenger msg;
    msg.scriptAnswers({IMessenger::No, IMessenger::Yes});
    Tfm_DisposeWaitDlg dlg;
    QTimer::singleShot(100, [&] { dlg.findChild<QPushButton*>("btnStop")->click(); });
    QTimer::singleShot(300, [&] { dlg.findChild<QPushButton*>("btnStop")->click(); });
    QCOMPARE(dlg.ShowWait("x", nullptr, 0, 0), 3);
    QCOMPARE(msg.questions, (QStringList{"确认终止本次处理吗 ?", "确认终止本次处理吗 ?"}));
}

void tst_fm_DisposeWaitDlg::escapeDoesNotStop()
{
    // Only the button, after its confirmation, stops the wait: Esc neither
    // stops it nor cuts the minimum display short.
    ScriptedMessenger msg;
    Tfm_DisposeWaitDlg dlg;
    Worker w([&] {
        sleepMs(600);
        dlg.ReportResult(true, QString());
    });
    // The first Esc falls while the work is running, the second after its end at 600 ms but within
    // the minimum display.
    QTimer::singleShot(200, &dlg, [&] { QTest::keyClick(&dlg, Qt::Key_Escape); });
    QTimer::singleShot(800, &dlg, [&] { QTest::keyClick(&dlg, Qt::Key_Escape); });
    QCOMPARE(dlg.ShowWait("x", nullptr, 0, 1), 1);
    QVERIFY2(dlg.Ticks() >= 3, qPrintable(QString::number(dlg.Ticks())));
    QVERIFY(msg.questions.isEmpty());
}

void tst_fm_DisposeWaitDlg::progressShowsPercent_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("shown");
    QTest::newRow("middle") << 10 << 30 << 20 << "50 %";
    QTest::newRow("integer division") << 0 << 3 << 1 << "33 %";
    // With first and last equal there is nothing to divide by, and the work counts as complete.
    QTest::newRow("zero range") << 5 << 5 << 5 << "100 %";
    // 30,000,000 × 100 is 3,000,000,000, more than a 32-bit int holds, so the percentage can't be
    // worked out in plain int that way.
    QTest::newRow("large counts") << 0 << 40000000 << 30000000 << "75 %";
}

// The label can be read only while the dialog is up, so a 20 ms probe keeps the last text seen on
// the visible panel. The worker's 300 ms pause after the progress report gives it time to do so.
void tst_fm_DisposeWaitDlg::progressShowsPercent()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, current);
    QFETCH(QString, shown);
    Tfm_DisposeWaitDlg dlg;
    QString seen;
    Worker w([&] {
        sleepMs(100);
        dlg.ReportProgress(first, last, current);
        sleepMs(300);
        dlg.ReportResult(true, QString());
    });
    QTimer probe;
    connect(&probe, &QTimer::timeout, [&] {
        auto* panel = dlg.findChild<QWidget*>("pnlProgress");
        if (panel && panel->isVisible())
            seen = dlg.findChild<QLabel*>("lblPercent")->text();
    });
    probe.start(20);
    QCOMPARE(dlg.ShowWait("x", nullptr, 0, 0), 1);
    QCOMPARE(seen, shown);
}

void tst_fm_DisposeWaitDlg::preparedDialogKeepsAnEarlyReport()
{
    Tfm_DisposeWaitDlg dlg;
    dlg.PrepareWait();
    {
        // The inner block joins the worker before ShowWait() is called, so the report is certain
        // to come early. PrepareWait() is what makes the dialog keep it.
        Worker w([&] { dlg.ReportResult(false, "早"); });
    }
    QString err;
    QCOMPARE(dlg.ShowWait("x", &err, 0, 0), 2);
    QCOMPARE(err, QString("早"));
}

void tst_fm_DisposeWaitDlg::reportWhileNotShowingIsIgnored()
{
    Tfm_DisposeWaitDlg dlg;
    // Without PrepareWait() this report is dropped. Had it been kept, ShowWait() would return 2 at
    // once instead of the 1 from the later report.
    dlg.ReportResult(false, "stale");
    Worker w([&] {
        sleepMs(300);
        dlg.ReportResult(true, QString());
    });
    QCOMPARE(dlg.ShowWait("x", nullptr, 0, 0), 1);
}

KORVANE_TEST_MAIN(tst_fm_DisposeWaitDlg)

} // namespace tst_fm_DisposeWaitDlg_unit
#include "tst_fm_DisposeWaitDlg.moc"
