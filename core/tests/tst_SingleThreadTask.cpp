/*
 * Tests tasks that run a callable once on a new thread while the caller goes on, and that free
 * themselves afterwards. A QPointer turns null when its task is deleted, which is how the tests
 * see the freeing. They wait with the QTRY macros because these keep processing events on the test
 * thread, and the deletion depends on that. Callables capture locals by reference, so each test
 * waits for its task to finish before it returns.
 */
#include "core/Errors.h"
#include "core/SingleThreadTask.h"

#include "core/testsupport/TestRegistry.h"
#include <QEventLoop>
#include <QSemaphore>
#include <QTest>
#include <atomic>

namespace tst_SingleThreadTask_unit {

namespace {

// The methods run on the task's thread while the test reads the fields from its own, so each field
// is atomic.
class Worker
{
public:
    void work()
    {
        m_thread = QThread::currentThread();
        // Counted after the thread is stored, so a test that sees 1 can also rely on m_thread.
        m_calls.fetch_add(1);
    }
    void poll(TSingleThreadTask* task)
    {
        // Stored before the loop, so the test can compare the task while the method is still
        // running.
        m_task = task;
        while (!task->isInterruptionRequested())
            QThread::msleep(1);
        m_calls.fetch_add(1);
    }

    std::atomic<QThread*> m_thread{nullptr};
    std::atomic<TSingleThreadTask*> m_task{nullptr};
    std::atomic<int> m_calls{0};
};

} // namespace

class tst_SingleThreadTask : public QObject
{
    Q_OBJECT

private slots:
    void runsOnceOnANewThreadWithoutWaiting();
    void taskIsHandedToItsMethodAndFreedAfterwards();
    void messageLoopEndsOnQuit();
    void raisingMethodEndsTheTaskAndIsReported();
    void startedFromAnotherThreadIsFreedToo();
};

void tst_SingleThreadTask::runsOnceOnANewThreadWithoutWaiting()
{
    // Starts with no permits, so the method blocks in acquire(). If RunMethod waited for the
    // method, the test would hang here and never reach release().
    QSemaphore release;
    std::atomic<bool> done{false};
    TSingleThreadTask::RunMethod([&] {
        release.acquire(); // blocks until the caller, which does not wait, lets it go
        done = true;
    });
    QVERIFY(!done);
    release.release();
    QTRY_VERIFY(done);

    Worker w;
    TSingleThreadTask::RunMethod(&w, &Worker::work);
    QTRY_COMPARE(w.m_calls.load(), 1);
    QVERIFY(w.m_thread.load() != QThread::currentThread());
    // Leaves time for a wrong second call to show before the count is checked again.
    QTest::qWait(20);
    QCOMPARE(w.m_calls.load(), 1);
}

void tst_SingleThreadTask::taskIsHandedToItsMethodAndFreedAfterwards()
{
    Worker w;
    QPointer<TSingleThreadTask> task = TSingleThreadTask::RunMethodWithThread(&w, &Worker::poll);
    QVERIFY(task);
    QTRY_VERIFY(w.m_task.load() != nullptr);
    QCOMPARE(w.m_task.load(), task.data());
    QVERIFY(task->isRunning());
    task->requestInterruption(); // the termination flag the method watches
    QTRY_COMPARE(w.m_calls.load(), 1);
    QTRY_VERIFY(task.isNull());
}

void tst_SingleThreadTask::messageLoopEndsOnQuit()
{
    std::atomic<bool> looping{false};
    std::atomic<bool> ended{false};
    QPointer<TSingleThreadTask> task = TSingleThreadTask::RunMethodWithThread([&](TSingleThreadTask*) {
        QEventLoop loop;
        // The queued call is delivered only once the loop handles events, so looping means that
        // exec() is running. A quit() sent before that could come too early to end the loop.
        QMetaObject::invokeMethod(
            &loop, [&] { looping = true; }, Qt::QueuedConnection);
        loop.exec();
        ended = true;
    });
    QTRY_VERIFY(looping);
    QVERIFY(!ended);
    task->quit();
    QTRY_VERIFY(ended);
    QTRY_VERIFY(task.isNull());
}

void tst_SingleThreadTask::raisingMethodEndsTheTaskAndIsReported()
{
    // Must be set before the task starts. QtTest also fails the test if the message never comes,
    // so this checks the report as well as silencing it.
    QTest::ignoreMessage(QtWarningMsg, "后台任务出错: 通讯超时");
    QPointer<TSingleThreadTask> task = TSingleThreadTask::RunMethodWithThread(
        [](TSingleThreadTask*) { RaiseError(QStringLiteral("通讯超时")); });
    QTRY_VERIFY(task.isNull());

    QTest::ignoreMessage(QtWarningMsg, "后台任务出错: 未知错误");
    // An int carries no message text, so the report falls back to the general wording. It must not
    // escape the thread either, as an uncaught exception there ends the program.
    task = TSingleThreadTask::RunMethodWithThread([](TSingleThreadTask*) { throw 42; });
    QTRY_VERIFY(task.isNull());
}

void tst_SingleThreadTask::startedFromAnotherThreadIsFreedToo()
{
    // The starter thread has no event loop: the task is freed by this one's.
    QPointer<TSingleThreadTask> task;
    bool started = false;
    std::atomic<bool> done{false};
    QThread* starter = QThread::create([&] {
        task = TSingleThreadTask::RunMethodWithThread([&](TSingleThreadTask*) { done = true; });
        // The task can't have been freed yet, even if its method is done: that takes this test's
        // event loop, and the test thread is blocked in wait(). The wait also lets plain variables
        // be read afterwards.
        started = !task.isNull();
    });
    starter->start();
    QVERIFY(starter->wait(5000));
    delete starter;
    QVERIFY(started);
    QTRY_VERIFY(done);
    QTRY_VERIFY(task.isNull());
}

KORVANE_TEST_MAIN(tst_SingleThreadTask)

} // namespace tst_SingleThreadTask_unit
#include "tst_SingleThreadTask.moc"
