/*
 * Tests a process-wide clock that reports a base time plus the ticks elapsed since that base was
 * set. The tests replace the tick source with g_tick and, where needed, the wall clock with a
 * lambda, so time moves only when a test moves it. Each test makes the single instance itself.
 * cleanup() deletes it and puts the system sources back, because the instance and both sources are
 * shared by the whole process.
 */
#include "core/RunDateTime.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>
#include <atomic>

namespace tst_RunDateTime_unit {

namespace {

std::atomic<qint64> g_tick{0};

constexpr qint64 kDayMs = 24LL * 3600 * 1000;

} // namespace

class tst_RunDateTime : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Starts above zero so that a clock using the absolute tick, not the difference from its
        // base, would be 1000 ms ahead.
        g_tick = 1000;
        TRunDateTime::SetTickSource([] { return g_tick.load(); });
    }
    void cleanup()
    {
        // Without this the next GetInstance() would ignore its base and return the old clock. The
        // pointer is null after a test that made no clock, and deleting null does nothing.
        delete TRunDateTime::Instance();
        TRunDateTime::SetTickSource({});
        TRunDateTime::SetLocalClock({});
    }

    void oneInstancePerProcess()
    {
        const QDateTime base(QDate(2024, 3, 2), QTime(9, 0));
        QVERIFY(!TRunDateTime::Instance());
        TRunDateTime* a = TRunDateTime::GetInstance(base);
        TRunDateTime* b = TRunDateTime::GetInstance(base.addDays(5));
        QCOMPARE(a, b);
        QCOMPARE(TRunDateTime::Instance(), a);
        // The second base is ignored.
        QCOMPARE(a->Now(), base);
        delete a;
        QVERIFY(!TRunDateTime::Instance());
        TRunDateTime* c = TRunDateTime::GetInstance(base.addDays(5));
        QCOMPARE(c->Now(), base.addDays(5));
    }

    void nowFollowsTicks_data()
    {
        QTest::addColumn<qint64>("elapsed");
        QTest::newRow("none") << qint64(0);
        QTest::newRow("1 ms") << qint64(1);
        QTest::newRow("1 day") << kDayMs;
        // This is 4294972296 ms, about 49.7 days. A 32-bit count would wrap and show only 5000 ms.
        QTest::newRow("past 2^32 ms") << (qint64(1) << 32) + 5000;
        QTest::newRow("60 days") << 60 * kDayMs;
        QTest::newRow("400 days") << 400 * kDayMs;
    }
    void nowFollowsTicks()
    {
        QFETCH(qint64, elapsed);
        const QDateTime base(QDate(2024, 1, 1), QTime(8, 0));
        TRunDateTime* clock = TRunDateTime::GetInstance(base);
        g_tick += elapsed;
        QCOMPARE(clock->Now(), base.addMSecs(elapsed));
    }

    void wallClockIsNotConsulted()
    {
        const QDateTime base(QDate(2024, 3, 2), QTime(9, 0));
        TRunDateTime::SetLocalClock([&] { return base; });
        TRunDateTime* clock = TRunDateTime::GetInstance(TRunDateTime::LocalNow());
        // The wall clock jumps back three days after the clock took its base. Now() must still be
        // base plus the 5000 ticks.
        TRunDateTime::SetLocalClock([&] { return base.addDays(-3); });
        g_tick += 5000;
        QCOMPARE(clock->Now(), base.addSecs(5));
        QCOMPARE(TRunDateTime::LocalNow(), base.addDays(-3));
    }

    void setBaseRestartsTheCount()
    {
        const QDateTime base(QDate(2024, 3, 2), QTime(9, 0));
        TRunDateTime* clock = TRunDateTime::GetInstance(base);
        // The clock now stands at 9:01. SetBase() must drop this minute, giving exactly 8:30 and
        // not 8:31.
        g_tick += 60000;
        const QDateTime server(QDate(2024, 3, 2), QTime(8, 30));
        clock->SetBase(server);
        QCOMPARE(clock->Now(), server);
        QCOMPARE(clock->Base(), server);
        g_tick += 2500;
        QCOMPARE(clock->Now(), server.addMSecs(2500));
    }

    void systemSourcesByDefault()
    {
        // An empty function selects the system tick source, undoing what init() installed.
        TRunDateTime::SetTickSource({});
        const qint64 t0 = TRunDateTime::CurrentTick();
        QTest::qWait(20);
        // Five milliseconds less than the wait, to allow for a coarse timer.
        QVERIFY(TRunDateTime::CurrentTick() >= t0 + 15);
        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime local = TRunDateTime::LocalNow();
        QVERIFY(local >= before && local <= QDateTime::currentDateTime());
    }
};

KORVANE_TEST_MAIN(tst_RunDateTime)

} // namespace tst_RunDateTime_unit
#include "tst_RunDateTime.moc"
