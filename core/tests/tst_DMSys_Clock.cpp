/*
 * Checks how the global DMSys tells the time and what it builds on that. Tests run on a fake wall
 * clock and a fake tick counter, set up by init() before start() creates the temporary home and
 * then the module. Until LoadStartupSettings is called, GetNow follows the wall clock. From then
 * on a run clock counts ticks from its starting moment, so a test adds to FakeClock::tick to let
 * time pass and changes FakeClock::local to show that the wall clock no longer matters. The
 * business date, the last-use guard and the timed saving of the last-use time are tested on top of
 * this clock.
 */
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/IniFile.h"
#include "core/Model_BasicData_SystemProfile.h"
#include "core/dm_Common.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"

#include "core/testsupport/TestRegistry.h"
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

namespace tst_DMSys_Clock_unit {

namespace {

// The LL makes the arithmetic 64-bit, which sixtyDaysOfTicksDoNotWrap needs when it multiplies
// this by 60.
constexpr qint64 kDayMs = 24LL * 3600 * 1000;

// The workstation's clock and the tick counter, set by the tests.
struct FakeClock
{
    // The two values are static and outlive the object, so each construction sets them again;
    // otherwise a test would start with the time its predecessor left. The ticks start at 500 and
    // not at 0, so a run clock that failed to subtract its starting tick would be half a second
    // out.
    FakeClock()
    {
        tick = 500;
        local = QDateTime(QDate(2024, 3, 2), QTime(9, 0));
        TRunDateTime::SetTickSource([] { return tick.load(); });
        TRunDateTime::SetLocalClock([] { return local; });
    }
    // Replaces both lambdas with empty functions, so the fakes end with the test that installed
    // them.
    ~FakeClock()
    {
        TRunDateTime::SetTickSource({});
        TRunDateTime::SetLocalClock({});
    }
    // Atomic because nowFromOtherThreads adds to it while two other threads read it through
    // GetNow.
    static inline std::atomic<qint64> tick{0};
    // A plain QDateTime without a lock: change it only while no reader thread is running.
    static inline QDateTime local;
};

// Opens the file anew at each call, so the answer is what has reached the disk and not what the
// module holds. A key that is absent gives "<missing>", which can't be mistaken for a key stored
// with an empty value.
QString iniValue(const TestHome& home, const QString& key)
{
    return IniFile(home.configPath())
        .value(QStringLiteral("System"), key)
        .value_or(QStringLiteral("<missing>"));
}

// Writes setting 237 through the settings store. Call it after start(), which sets up the database
// the row goes into.
void setWorkdayBegin(const QString& text)
{
    TDM_Model_BasicData_SystemProfile().SetString(237, QStringLiteral("Sale"),
                                                  QStringLiteral("WorkdayBeginTime"), text);
}

} // namespace

class tst_DMSys_Clock : public QObject
{
    Q_OBJECT

private:
    // Kept out of init() so that a test can first work out its configuration text from the fake
    // clock. The home must exist before the module, which finds its configuration and database
    // there.
    void start(const QString& config = QString())
    {
        m_home = std::make_unique<TestHome>(TestHome::WithDatabase, config);
        DMSys = new TDMSys;
    }

private slots:
    void init() { m_clock = std::make_unique<FakeClock>(); }
    // Takes things down in reverse order of use: dm_Common first, because its ClockHandler may
    // call DMSys, then DMSys, then the home with its files, and the fake clock last. Tests that
    // never created one of the modules rely on its pointer being null here, as deleting null does
    // nothing.
    void cleanup()
    {
        delete dm_Common;
        delete DMSys;
        m_home.reset();
        m_clock.reset();
        // A run clock still registered here would carry over into the next test.
        QVERIFY(!TRunDateTime::Instance());
    }

    // No LoadStartupSettings call is made, so there is no run clock and a 90 second jump of the
    // wall clock shows up in GetNow at once.
    void beforeStartUpNowIsTheLocalClock()
    {
        start();
        QVERIFY(!DMSys->GetRunClock());
        QCOMPARE(DMSys->GetNow(), FakeClock::local);
        FakeClock::local = FakeClock::local.addSecs(90);
        QCOMPARE(DMSys->GetNow(), FakeClock::local);
        QCOMPARE(DMSys->GetLastNow(), FakeClock::local);
    }

    // With the start at 09:00:00, 5000 ms of ticks give 09:00:05 although the wall clock has gone
    // back a day, and 1000 ms more give 09:00:06 although it is now three days ahead.
    void changingTheWallClockDoesNotMoveNow()
    {
        start();
        const QDateTime started = FakeClock::local;
        DMSys->LoadStartupSettings();
        QVERIFY(DMSys->GetRunClock());
        FakeClock::local = started.addDays(-1);
        FakeClock::tick += 5000;
        QCOMPARE(DMSys->GetNow(), started.addSecs(5));
        FakeClock::local = started.addDays(3);
        FakeClock::tick += 1000;
        QCOMPARE(DMSys->GetNow(), started.addSecs(6));
    }

    // Sixty days are 5,184,000,000 ms, more than the 4,294,967,295 an unsigned 32-bit counter can
    // hold; such a counter wraps after about 49.7 days.
    void sixtyDaysOfTicksDoNotWrap()
    {
        start();
        const QDateTime started = FakeClock::local;
        DMSys->LoadStartupSettings();
        FakeClock::tick += 60 * kDayMs;
        QCOMPARE(DMSys->GetNow(), started.addDays(60));
    }

    void rebase_data()
    {
        QTest::addColumn<bool>("useServiceTime");
        QTest::newRow("925 on follows the server") << true;
        QTest::newRow("925 off ignores it") << false;
    }
    // The run clock starts at 09:00:00 and ten seconds pass before the server reports 08:00:00.
    // Two seconds later the answer is 08:00:02 if the setting is on, or 09:00:12 if it is off,
    // since then all twelve seconds count from the original start.
    void rebase()
    {
        QFETCH(bool, useServiceTime);
        start();
        DMSys->SetUseServiceTime(useServiceTime);
        const QDateTime started = FakeClock::local;
        DMSys->LoadStartupSettings();
        FakeClock::tick += 10000;
        const QDateTime server = started.addSecs(-3600);
        DMSys->RebaseRunClock(server);
        FakeClock::tick += 2000;
        QCOMPARE(DMSys->GetNow(), useServiceTime ? server.addSecs(2) : started.addSecs(12));
        // An invalid server time never moves the clock.
        DMSys->RebaseRunClock(QDateTime());
        QCOMPARE(DMSys->GetNow(), useServiceTime ? server.addSecs(2) : started.addSecs(12));
    }

    // The server's time is expected only if the setting is on and the server has answered;
    // otherwise the local clock is the base.
    void runClockBase_data()
    {
        QTest::addColumn<bool>("useServiceTime");
        QTest::addColumn<bool>("serverAnswered");
        QTest::addColumn<bool>("expectServer");
        QTest::newRow("on, server time received") << true << true << true;
        QTest::newRow("on, server unreachable") << true << false << false;
        QTest::newRow("off, server time received") << false << true << false;
    }
    void runClockBase()
    {
        QFETCH(bool, useServiceTime);
        QFETCH(bool, serverAnswered);
        QFETCH(bool, expectServer);
        start();
        DMSys->SetUseServiceTime(useServiceTime);
        const QDateTime server(QDate(2024, 3, 1), QTime(23, 0));
        // An empty optional plays the server that can't be reached. The lambda refers to locals of
        // this test, so it must not be called once the test function has returned.
        DMSys->ServerTimeSource = [&]() -> std::optional<QDateTime> {
            if (serverAnswered)
                return server;
            return std::nullopt;
        };
        // First the choice of base is checked by itself, then its effect on the run clock. No
        // ticks pass in between, so GetNow must equal the base exactly.
        QCOMPARE(DMSys->GetRunClockBase(), expectServer ? server : FakeClock::local);
        DMSys->LoadStartupSettings();
        QCOMPARE(DMSys->GetNow(), expectServer ? server : FakeClock::local);
    }

    // A moment before the begin time counts towards the previous date, and the begin time itself
    // already opens the new day. With 06:00:00, 05:59:59.999 on 2 March gives 1 March, while
    // 06:00:00 gives 2 March.
    void businessDate_data()
    {
        QTest::addColumn<QString>("beginText");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QDate>("expected");
        const QString six = QStringLiteral("06:00:00");
        QTest::newRow("05:30 belongs to the day before")
            << six << QDateTime(QDate(2024, 3, 2), QTime(5, 30)) << QDate(2024, 3, 1);
        QTest::newRow("06:00:00 exactly belongs to the new day")
            << six << QDateTime(QDate(2024, 3, 2), QTime(6, 0)) << QDate(2024, 3, 2);
        QTest::newRow("05:59:59.999 before")
            << six << QDateTime(QDate(2024, 3, 2), QTime(5, 59, 59, 999)) << QDate(2024, 3, 1);
        QTest::newRow("23:59:59 same day")
            << six << QDateTime(QDate(2024, 3, 2), QTime(23, 59, 59)) << QDate(2024, 3, 2);
        // 2024 is a leap year, so stepping back from 1 March must land on 29 February.
        QTest::newRow("first of month, before the start")
            << six << QDateTime(QDate(2024, 3, 1), QTime(0, 10)) << QDate(2024, 2, 29);
        QTest::newRow("hours and minutes only")
            << QStringLiteral("06:00") << QDateTime(QDate(2024, 3, 2), QTime(5, 30)) << QDate(2024, 3, 1);
        // With midnight as the begin time no moment lies before it, so the calendar date stands.
        QTest::newRow("empty is midnight")
            << QString() << QDateTime(QDate(2024, 3, 2), QTime(0, 0)) << QDate(2024, 3, 2);
    }
    // The begin time and the wall clock are set before LoadStartupSettings, because the run clock
    // takes its starting moment from the wall clock there. Changing FakeClock::local after the
    // load would no longer reach GetNow.
    void businessDate()
    {
        QFETCH(QString, beginText);
        QFETCH(QDateTime, moment);
        QFETCH(QDate, expected);
        start();
        setWorkdayBegin(beginText);
        FakeClock::local = moment;
        DMSys->LoadStartupSettings();
        QCOMPARE(DMSys->GetNow(), moment);
        QCOMPARE(DMSys->GetBusinessDate(), expected);

        // The common module, given the same begin time and clock, agrees.
        dm_Common = new Tdm_Common;
        // The date joined to the begin time is arbitrary: the expected business dates are the same
        // as for DMSys, which has only a time of day.
        dm_Common->SetWorkdayStart(QDateTime(QDate(2000, 1, 1), DMSys->GetWorkdayBeginTime()));
        dm_Common->ClockHandler = [] { return DMSys->GetNow(); };
        QCOMPARE(dm_Common->GetCurrentBusinessDate(), expected);
        QCOMPARE(dm_Common->GetBusinessDate(moment), expected);
    }

    // The stored begin time is 06:00 but the source says 04:30. At 05:00 on 2 March the stored
    // value would give 1 March, so getting 2 March shows that GetBusinessDate uses the source too.
    void workdayBeginTimeSourceWins()
    {
        start();
        setWorkdayBegin(QStringLiteral("06:00:00"));
        QCOMPARE(DMSys->GetWorkdayBeginTime(), QTime(6, 0));
        DMSys->WorkdayBeginTimeSource = [] { return QTime(4, 30); };
        QCOMPARE(DMSys->GetWorkdayBeginTime(), QTime(4, 30));
        FakeClock::local = QDateTime(QDate(2024, 3, 2), QTime(5, 0));
        QCOMPARE(DMSys->GetBusinessDate(), QDate(2024, 3, 2));
    }

    // Text that can't be read as a time, or whose hour is out of range, falls back to midnight
    // without an error. In a date with time only the time counts.
    void parseWorkdayBeginTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QTime>("expected");
        QTest::newRow("hh:mm:ss") << "06:30:15" << QTime(6, 30, 15);
        QTest::newRow("h:mm:ss") << "6:30:00" << QTime(6, 30);
        QTest::newRow("hh:mm") << "23:05" << QTime(23, 5);
        QTest::newRow("date-time") << "1899-12-30 05:00:00" << QTime(5, 0);
        QTest::newRow("empty") << "" << QTime(0, 0);
        QTest::newRow("junk") << "abc" << QTime(0, 0);
        QTest::newRow("out of range") << "25:00:00" << QTime(0, 0);
    }
    // ParseWorkdayBeginTime is static, so neither start() nor a module is needed.
    void parseWorkdayBeginTime()
    {
        QFETCH(QString, text);
        QFETCH(QTime, expected);
        QCOMPARE(TDMSys::ParseWorkdayBeginTime(text), expected);
    }

    // The guard refuses only if it is switched on with "1" and the last use lies strictly after
    // the current time: one second ahead is enough, an equal time passes.
    void clockGuard_data()
    {
        QTest::addColumn<QString>("less");
        QTest::addColumn<int>("lastOffsetSecs"); // from the clock; INT_MIN: empty
        QTest::addColumn<bool>("refuses");
        QTest::newRow("guard on, last use a day ahead") << "1" << 86400 << true;
        QTest::newRow("guard on, last use a second ahead") << "1" << 1 << true;
        QTest::newRow("guard off, last use a day ahead") << "0" << 86400 << false;
        QTest::newRow("guard empty, last use a day ahead") << "" << 86400 << false;
        // INT_MIN marks an empty entry, because zero and negative offsets are real cases in this
        // table.
        QTest::newRow("guard on, last use empty") << "1" << INT_MIN << false;
        QTest::newRow("guard on, last use a day behind") << "1" << -86400 << false;
        QTest::newRow("guard on, last use now") << "1" << 0 << false;
    }
    void clockGuard()
    {
        QFETCH(QString, less);
        QFETCH(int, lastOffsetSecs);
        QFETCH(bool, refuses);
        // Built before start(), which writes the configuration; the fake clock is already there
        // from init().
        const QString last =
            lastOffsetSecs == INT_MIN ? QString() : DbTime::toText(FakeClock::local.addSecs(lastOffsetSecs));
        start(QStringLiteral("[System]\nLessLastSysteTime=%1\nLastSysteTime=%2\n").arg(less, last));
        DMSys->LoadStartupSettings();
        // Collects the messages shown while it exists, so it has to be created before the guard is
        // called.
        ScriptedMessenger msg;
        // Asking whether the time lies before the last use must show nothing. Only
        // CheckSystemTimeGuard warns, so a refusal leaves exactly one message in the list.
        QCOMPARE(DMSys->IsSystemTimeBeforeLastUse(), refuses);
        QCOMPARE(DMSys->CheckSystemTimeGuard(), !refuses);
        QCOMPARE(msg.messages,
                 refuses ? QStringList{QStringLiteral("系统时间不能小于最后使用时间")} : QStringList{});
    }

    // The text with slashes isn't in a form the module reads, so it counts as the earliest time.
    // That keeps the guard from refusing although the guard is on and the year 2099 lies ahead.
    void unreadableLastUseTimeNeverRefuses()
    {
        start(QStringLiteral("[System]\nLessLastSysteTime=1\nLastSysteTime=2099/01/01 10:00\n"));
        DMSys->LoadStartupSettings();
        QCOMPARE(DMSys->GetLastSystemTime(), DbTime::earliest());
        QVERIFY(DMSys->CheckSystemTimeGuard());
    }

    // The clock starts on 2 March at 09:00 and the stored time is a day later, so the first save
    // changes nothing. After two days of ticks it is 4 March, which is later than the stored time
    // and gets written. Setting the clock back to 2 March must not lower it again.
    void saverNeverMovesBackwards()
    {
        const QDateTime started = FakeClock::local;
        const QString ahead = DbTime::toText(started.addDays(1));
        start(QStringLiteral("[System]\nLastSysteTime=%1\n").arg(ahead));
        // Without this setting RebaseRunClock would be ignored and the last part of the test would
        // prove nothing.
        DMSys->SetUseServiceTime(true);
        DMSys->LoadStartupSettings();
        DMSys->SaveLastSystemTime();
        QCOMPARE(iniValue(*m_home, QStringLiteral("LastSysteTime")), ahead);

        FakeClock::tick += 2 * kDayMs;
        DMSys->SaveLastSystemTime();
        const QString later = DbTime::toText(started.addDays(2));
        QCOMPARE(iniValue(*m_home, QStringLiteral("LastSysteTime")), later);
        QCOMPARE(DMSys->GetLastSystemTime(), started.addDays(2));

        // The server puts the clock back: the stored time stays.
        DMSys->RebaseRunClock(started);
        DMSys->SaveLastSystemTime();
        QCOMPARE(iniValue(*m_home, QStringLiteral("LastSysteTime")), later);
    }

    // Saving before start-up has kept the last-use time compares with the
    // stored one, not with nothing.
    void saverBeforeStartUpKeepsAStoredFutureTime()
    {
        const QString ahead = DbTime::toText(FakeClock::local.addDays(1));
        start(QStringLiteral("[System]\nLastSysteTime=%1\n").arg(ahead));
        // The current time is a day behind the stored one here, so writing it would move the entry
        // backwards.
        DMSys->SaveLastSystemTime();
        QCOMPARE(iniValue(*m_home, QStringLiteral("LastSysteTime")), ahead);
    }

    // The timer comes into being with LoadStartupSettings. To avoid waiting 30 seconds the test
    // restarts it at 1 ms; QTRY_COMPARE then runs the event loop, without which the timer could
    // not fire.
    void saverRunsEveryThirtySeconds()
    {
        start();
        QVERIFY(!DMSys->GetSaveLastSystemTimeTimer());
        DMSys->LoadStartupSettings();
        QTimer* timer = DMSys->GetSaveLastSystemTimeTimer();
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 30000);
        // Speed it up to see it write.
        FakeClock::tick += 45000;
        timer->start(1);
        // Only the ticks moved, so the time written is the unchanged wall clock plus 45 seconds.
        const QString expected = DbTime::toText(FakeClock::local.addSecs(45));
        QTRY_COMPARE(iniValue(*m_home, QStringLiteral("LastSysteTime")), expected);
    }

    void startUpLoadsItsSettings()
    {
        start(QStringLiteral("[System]\nLocalImagePath=/pictures/\n"));
        TDM_Model_BasicData_SystemProfile store;
        // These rows are written after the module was built, so the first check still finds the
        // flag off. Only LoadStartupSettings picks them up.
        for (int id : {920, 921, 926})
            store.SetString(id, QStringLiteral("System"), QString(), QStringLiteral("1"));
        QCOMPARE(DMSys->GetDistCostMember(), false);
        DMSys->LoadStartupSettings();
        QCOMPARE(DMSys->GetDistCostMember(), true);
        QCOMPARE(DMSys->GetSetting921(), true);
        QCOMPARE(DMSys->GetIsOnlyBackOutTodayBill(), true);
        QCOMPARE(DMSys->GetLocalImagePath(), QStringLiteral("/pictures/"));
        // Kept for the run.
        m_home->writeConfig(QStringLiteral("[System]\nLocalImagePath=/elsewhere/\n"));
        QCOMPARE(DMSys->GetLocalImagePath(), QStringLiteral("/pictures/"));
    }

    // The module owns the run clock: loading again must not replace it, and deleting the module
    // removes it.
    void runClockLivesAsLongAsTheModule()
    {
        start();
        DMSys->LoadStartupSettings();
        TRunDateTime* clock = DMSys->GetRunClock();
        QCOMPARE(TRunDateTime::Instance(), clock);
        // A second load keeps the same clock.
        DMSys->LoadStartupSettings();
        QCOMPARE(DMSys->GetRunClock(), clock);
        delete DMSys;
        // The pointer must be null after the delete, because cleanup() deletes DMSys once more.
        QVERIFY(!DMSys);
        QVERIFY(!TRunDateTime::Instance());
    }

    // Two threads read the time without pause while this one adds ticks and rebases the clock 2000
    // times. The setting must be on, or the rebases would be ignored and nothing would compete
    // with the readers.
    void nowFromOtherThreads()
    {
        start();
        DMSys->SetUseServiceTime(true);
        DMSys->LoadStartupSettings();
        std::atomic<bool> stop{false};
        std::atomic<int> invalid{0};
        auto reader = [&] {
            while (!stop.load()) {
                // The readers only count what they find; the comparison is left to the test's own
                // thread after both have ended.
                if (!DMSys->GetNow().isValid())
                    ++invalid;
            }
        };
        std::thread r1(reader), r2(reader);
        for (int i = 0; i < 2000; ++i) {
            FakeClock::tick += 10;
            DMSys->RebaseRunClock(FakeClock::local.addSecs(i));
        }
        stop = true;
        // Both threads use locals of this function by reference, so they have to be joined before
        // it returns.
        r1.join();
        r2.join();
        QCOMPARE(invalid.load(), 0);
    }

private:
    // Declared before the home so that, as in cleanup(), the fake clock is destroyed after it.
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<TestHome> m_home;
};

KORVANE_TEST_MAIN(tst_DMSys_Clock)

} // namespace tst_DMSys_Clock_unit
#include "tst_DMSys_Clock.moc"
