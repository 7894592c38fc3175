// Background runs, reminder counters and the notice list.
#include "core/DMSys.h"
#include "core/testsupport/TestHome.h"
#include "shell/DM_Notify.h"
#include "shell/DM_Remind.h"
#include "shell/DM_Thread.h"

#include "core/testsupport/TestRegistry.h"
#include <QFile>
#include <QMutex>
#include <QThread>
#include <QtTest>
#include <memory>
#include <stdexcept>

namespace tst_DM_Thread_unit {

// Drives the background runs of TDM_Thread against a temporary home with a database, and the
// TDM_Notify list on its own. A thread test calls makeThread, replaces the callbacks it cares
// about, calls Start and then requests runs; one test leaves Start out on purpose. Completed
// reminder runs are counted in m_finished, which the tests poll with QTRY_COMPARE because a run
// ends some time after the call that asked for it. Results are then read from the counters in
// m_remind, from Log.txt, or from variables the callbacks captured by reference.
class tst_DM_Thread : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startsBeforeStartDoNothing();
    void remindRunLogsAndFillsCounters();
    void openSettingsReachTheCountsAsOpenBounds();
    void noLogFileWhileLoggingIsOff();
    void throwingRunIsLoggedAndStillFinishes();
    void fetchCallbackRunsAfterFailedFetch();
    void startWhileRunningIsQueuedAndMerged();
    void pauseWaitsForTheRunAndHoldsNewStarts();
    void notifyRaisesOnlyWithNoticesAndCallback();
    void notifyMovesCountReadsUpToTheTotal();
    void notifyRemovesOneReadNotice();

private:
    void makeThread(const QString& config);
    QStringList logLines() const;

    // The three objects are created in this order by makeThread and released in the reverse order
    // by cleanup. They stay null in the notice tests.
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<TDM_Remind> m_remind;
    std::unique_ptr<TDM_Thread> m_thread;
    int m_finished = 0;
};

void tst_DM_Thread::init()
{
    m_finished = 0;
}

void tst_DM_Thread::cleanup()
{
    // The thread goes first, because its callbacks refer to this object and its runs fill the
    // reminder counters. The home, which holds the database and the log, goes last. DMSys is
    // created by one test only; deleting it while null does nothing.
    m_thread.reset();
    m_remind.reset();
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
}

void tst_DM_Thread::makeThread(const QString& config)
{
    m_home = std::make_unique<TestHome>(TestHome::WithDatabase, config);
    m_remind = std::make_unique<TDM_Remind>();
    m_thread = std::make_unique<TDM_Thread>();
    m_thread->SetRunDelay(0);
    // A fixed clock makes the log prefix predictable: 2024-03-01 07:15:20 is written as "24-03-01
    // 07:15:20".
    m_thread->Clock = [] { return QDateTime(QDate(2024, 3, 1), QTime(7, 15, 20)); };
    m_thread->OnRemindFinished = [this] { ++m_finished; };
}

QStringList tst_DM_Thread::logLines() const
{
    // A missing file and an empty one both give an empty list, so tests about the file's absence
    // ask QFile::exists instead. Skipping empty parts drops the piece after the last line end.
    QFile f(m_home->filePath("Log.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
}

void tst_DM_Thread::startsBeforeStartDoNothing()
{
    makeThread("[Log]\nIsLog=1\n");
    int fetched = 0;
    m_thread->DayServices.FetchClientBasicInfo = [&] { ++fetched; };
    m_thread->StartRemindRefresh();
    m_thread->StartBusinessDayRefresh(1, QDateTime::currentDateTime());
    m_thread->StartMaterialDayRefresh("1,2", QDateTime::currentDateTime());
    int completions = 0;
    m_thread->StartClientAccessCheck([&] { ++completions; });
    QVERIFY(!m_thread->IsBusy());
    // The wait keeps the event loop turning for 50 ms, so a run started by mistake would have time
    // to show itself in the counts below.
    QTest::qWait(50);
    QCOMPARE(m_finished, 0);
    QCOMPARE(completions, 0);
    QCOMPARE(fetched, 0);
    QCOMPARE(m_thread->RemindRunCount(), 0);
    QVERIFY(!QFile::exists(m_home->filePath("Log.txt")));
}

void tst_DM_Thread::remindRunLogsAndFillsCounters()
{
    makeThread("[Log]\nIsLog=1\n");
    auto& s = m_thread->RemindSources;
    // The value -100 turns a closed connection or a range of more than one day into a wrong
    // counter, which the comparison in the test's own thread then reports.
    s.CountBirthdayMembers = [](const QSqlDatabase& db, const QDate& from, const QDate& to) {
        // The run has a connection of its own, not the UI's.
        return db.isOpen() && from == to ? 3 : -100;
    };
    s.CountTodayReminders = [](const QSqlDatabase&) { return 4; };
    // One source serves two counters: kind 1 gives the 5 and the other kind the 6 in the expected
    // list.
    s.CountLowBalanceCards = [](const QSqlDatabase&, int kind, double, double) { return kind == 1 ? 5 : 6; };
    s.CountAbsentMembers = [](const QSqlDatabase&, int, int) { return 7; };
    s.CountProductsBelowLimit = [](const QSqlDatabase&) { return 8; };
    s.CountCreditMembers = [](const QSqlDatabase&, double, double) { return 9; };
    m_thread->Start();
    m_thread->StartRemindRefresh();
    QTRY_COMPARE(m_finished, 1);
    QCOMPARE(m_thread->RemindRunCount(), 1);
    // The values stand in the order of TDM_Remind::Counter, since the loop casts its index to that
    // type. A new counter needs a new entry here.
    const QList<int> expected = {3, 4, 5, 6, 7, 8, 9};
    for (int c = 0; c < TDM_Remind::CounterCount; ++c)
        QCOMPARE(m_remind->Get(TDM_Remind::Counter(c)), expected[c]);
    QCOMPARE(logLines(), QStringList({"24-03-01 07:15:20 Thread=1", "24-03-01 07:15:20 Thread=2"}));
    m_remind->ClearCounters();
    QCOMPARE(m_remind->Get(TDM_Remind::CreditMembers), 0);
}

void tst_DM_Thread::openSettingsReachTheCountsAsOpenBounds()
{
    makeThread(QString());
    DMSys = new TDMSys;
    QMutex lock;
    QList<double> lower;
    int smallestDays = 0;
    m_thread->RemindSources.CountLowBalanceCards = [&](const QSqlDatabase&, int, double lo, double hi) {
        QMutexLocker l(&lock);
        // Each call adds its two bounds, and a run calls once per kind, so one run leaves four
        // numbers.
        lower << lo << hi;
        return 0;
    };
    m_thread->RemindSources.CountAbsentMembers = [&](const QSqlDatabase&, int smallest, int) {
        smallestDays = smallest;
        return 0;
    };
    m_thread->Start();
    m_thread->StartRemindRefresh();
    QTRY_COMPARE(m_finished, 1);
    // 911 and 912 at their default -1, the upper bound open.
    QCOMPARE(lower, QList<double>({-1, -1, -1, -1}));
    QCOMPARE(smallestDays, -1);

    DMSys->SetRemindMinBalance(50);
    DMSys->SetRemindNoSaleMinDay(30);
    // Emptied so that the first value read afterwards is a lower bound of the second run. An empty
    // list would give 0 from value(0) and fail against 50.
    lower.clear();
    m_thread->StartRemindRefresh();
    QTRY_COMPARE(m_finished, 2);
    QCOMPARE(lower.value(0), 50.0);
    QCOMPARE(smallestDays, 30);
}

void tst_DM_Thread::noLogFileWhileLoggingIsOff()
{
    makeThread("[Log]\nIsLog=0\n");
    m_thread->Start();
    m_thread->StartRemindRefresh();
    QTRY_COMPARE(m_finished, 1);
    QVERIFY(!QFile::exists(m_home->filePath("Log.txt")));
}

void tst_DM_Thread::throwingRunIsLoggedAndStillFinishes()
{
    makeThread("[Log]\nIsLog=1\n");
    m_thread->RemindSources.CountTodayReminders = [](const QSqlDatabase&) -> int {
        throw std::runtime_error("查询失败");
    };
    // Would set StockAlert to 8 if it were asked. The 0 found later therefore shows that the run
    // ended at the exception.
    m_thread->RemindSources.CountProductsBelowLimit = [](const QSqlDatabase&) { return 8; };
    int refreshed = 0;
    m_thread->DayServices.RefreshBusinessRequested = [&](const QSqlDatabase&) {
        ++refreshed;
        throw 42; // not even a standard exception
    };
    m_thread->Start();
    m_thread->StartRemindRefresh();
    QTRY_COMPARE(m_finished, 1);
    const QStringList lines = logLines();
    QCOMPARE(lines.value(0), QString("24-03-01 07:15:20 Thread=1"));
    QCOMPARE(lines.value(1), QString("24-03-01 07:15:20 BMDThread_Remind=查询失败"));
    // The rest of the run did not happen; the program goes on.
    QCOMPARE(m_remind->Get(TDM_Remind::StockAlert), 0);
    // Group 2 is the request whose failure is logged under BMDThread_Business_RefCategoryData. The
    // thrown int carries no text, so the log shows a fixed one, where the runtime_error above had
    // its own message written.
    m_thread->StartBusinessDayRefresh(2, QDateTime::currentDateTime());
    QTRY_VERIFY(!m_thread->IsBusy());
    QCOMPARE(refreshed, 1);
    QVERIFY(logLines().last().endsWith("BMDThread_Business_RefCategoryData=未知错误"));
    // A further run after both exceptions shows that the thread still takes work. Its source
    // throws again, and the finish is still reported.
    m_thread->StartRemindRefresh();
    QTRY_COMPARE(m_finished, 2);
}

void tst_DM_Thread::fetchCallbackRunsAfterFailedFetch()
{
    makeThread(QString());
    int fetches = 0;
    bool fetched = false;
    m_thread->DayServices.ClientAccessFetched = [&] { return fetched; };
    // Counts before throwing, so the attempt is recorded although it fails. The flag fetched stays
    // false until the test sets it, which keeps the failed fetch from passing as a done one.
    m_thread->DayServices.FetchClientBasicInfo = [&] {
        ++fetches;
        throw std::runtime_error("无法连接服务器");
    };
    m_thread->Start();
    int completions = 0;
    m_thread->StartClientAccessCheck([&] { ++completions; });
    QTRY_COMPARE(completions, 1);
    QCOMPARE(fetches, 1);
    // Once fetched, the check does not fetch again but still reports.
    fetched = true;
    m_thread->StartClientAccessCheck([&] { ++completions; });
    QTRY_COMPARE(completions, 2);
    QCOMPARE(fetches, 1);
}

void tst_DM_Thread::startWhileRunningIsQueuedAndMerged()
{
    makeThread(QString());
    QList<int> groups;
    QMutex gate;
    // Held by the test from here, so the first run blocks inside its refresh until the unlock
    // further down. Later runs pass straight through, as the callback unlocks at once.
    gate.lock();
    m_thread->DayServices.SetBusinessRequest = [&](int group, const QDateTime&) { groups << group; };
    m_thread->DayServices.RefreshBusinessRequested = [&](const QSqlDatabase&) {
        gate.lock(); // the first run waits until the test lets it go
        gate.unlock();
    };
    m_thread->Start();
    const QDateTime day(QDate(2024, 3, 1), QTime(0, 0));
    m_thread->StartBusinessDayRefresh(1, day);
    m_thread->StartBusinessDayRefresh(2, day);
    m_thread->StartBusinessDayRefresh(2, day); // equal to a waiting one
    m_thread->StartBusinessDayRefresh(1, day);
    // Only the first request has set its inputs while the run is busy.
    QCOMPARE(groups, QList<int>({1}));
    gate.unlock();
    QTRY_VERIFY(!m_thread->IsBusy());
    // Four requests give three runs. The second request for group 2 equals one still waiting and
    // is merged; the last one for group 1 equals only the run in progress and is kept.
    QCOMPARE(groups, QList<int>({1, 2, 1}));
}

void tst_DM_Thread::pauseWaitsForTheRunAndHoldsNewStarts()
{
    makeThread(QString());
    QAtomicInt inside = 0;
    m_thread->RemindSources.CountTodayReminders = [&](const QSqlDatabase&) {
        inside = 1;
        // Holds the run inside the callback long enough for the polling above the pause to see the
        // 1.
        QThread::msleep(150);
        inside = 0;
        return 1;
    };
    m_thread->Start();
    m_thread->StartRemindRefresh();
    QTRY_COMPARE(inside.loadRelaxed(), 1);
    {
        // Constructing the pause returns only after the running callback has left, hence the 0 on
        // the next line. The request made inside the scope is held, even with the event loop
        // turning, and runs once the scope ends.
        const TBackgroundPause pause; // DM_Thread is the test's module
        QCOMPARE(inside.loadRelaxed(), 0);
        m_thread->StartRemindRefresh();
        QTest::qWait(100);
        QCOMPARE(m_finished, 1);
        QCOMPARE(m_thread->RemindRunCount(), 1);
    }
    QTRY_COMPARE(m_finished, 2);
    QCOMPARE(m_thread->RemindRunCount(), 2);
}

void tst_DM_Thread::notifyRaisesOnlyWithNoticesAndCallback()
{
    TDM_Notify notify;
    int shown = 0;
    notify.SetMainWindowActive(true);
    QCOMPARE(notify.PopupCount(), 0);
    notify.ShowNotices = [&](TDM_Notify& n) {
        ++shown;
        n.SetMainWindowActive(true); // a window that activates again raises nothing more
    };
    notify.SetMainWindowActive(true);
    QCOMPARE(notify.PopupCount(), 0);
    notify.ShowNotices = nullptr;
    // A notice without a callback must not raise anything, just as the callback without a notice
    // did not before.
    notify.AddNotice({0, "盘点完成", QDateTime::currentDateTime(), "总部", 1, 0});
    notify.SetMainWindowActive(true);
    QCOMPARE(notify.PopupCount(), 0);
    notify.ShowNotices = [&](TDM_Notify& n) {
        ++shown;
        n.SetMainWindowActive(true);
    };
    notify.SetMainWindowActive(false);
    QCOMPARE(notify.PopupCount(), 0);
    notify.SetMainWindowActive(true);
    QCOMPARE(notify.PopupCount(), 1);
    // Both callbacks add to shown, so 1 also proves the first was never called. The nested
    // activation inside the second did not raise another popup.
    QCOMPARE(shown, 1);
}

void tst_DM_Thread::notifyMovesCountReadsUpToTheTotal()
{
    TDM_Notify notify;
    QCOMPARE(notify.GetStatusText(), QString("已读:0/0条 未读:0条"));
    notify.MoveNext(); // nothing to land on
    QCOMPARE(notify.GetReadCount(), 0);
    for (const char* text : {"一", "二", "三"})
        notify.AddNotice({0, text, QDateTime::currentDateTime(), "总部", 0, 0});
    notify.MoveFirst();
    QCOMPARE(notify.GetStatusText(), QString("已读:1/3条 未读:2条"));
    notify.MoveNext();
    notify.MovePrior();
    // Landings are counted, not distinct notices: first, second and first again make 3. The count
    // then stops at the total of 3, so the loop cannot push the unread count below 0.
    QCOMPARE(notify.GetReadCount(), 3);
    for (int i = 0; i < 5; ++i) {
        notify.MoveNext();
        notify.MovePrior();
        QCOMPARE(notify.GetUnreadCount(), 0);
    }
    QCOMPARE(notify.GetReadCount(), 3);
    QCOMPARE(notify.Notices().at(2).intStatus, 0); // never reached
    QCOMPARE(notify.Notices().at(1).intStatus, TDM_Notify::ReadStatus);
}

void tst_DM_Thread::notifyRemovesOneReadNotice()
{
    TDM_Notify notify;
    for (const char* text : {"一", "二", "三"})
        notify.AddNotice({0, text, QDateTime::currentDateTime(), "总部", 0, 0});
    notify.MoveFirst();
    notify.MoveNext();
    // With true the list keeps all its notices, although two of them are read by now.
    notify.RemoveReadMessage(true);
    QCOMPARE(notify.GetMessageCount(), 3);
    // With false one read notice goes per call, the first in the list: "一" here, "二" on the next
    // call. The third call finds only the unread "三" and leaves it.
    notify.RemoveReadMessage(false);
    QCOMPARE(notify.GetMessageCount(), 2);
    QCOMPARE(notify.Notices().at(0).vhrMessage, QString("二"));
    notify.RemoveReadMessage(false);
    notify.RemoveReadMessage(false); // no read notice left
    QCOMPARE(notify.GetMessageCount(), 1);
    QCOMPARE(notify.Notices().at(0).vhrMessage, QString("三"));
    QVERIFY(notify.GetUnreadCount() >= 0);
}

KORVANE_TEST_MAIN(tst_DM_Thread)

} // namespace tst_DM_Thread_unit
#include "tst_DM_Thread.moc"
