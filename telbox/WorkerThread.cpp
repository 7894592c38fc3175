/*
 * Runs one body on a thread that first waits at a gate: create() starts it with m_go false,
 * release() opens the gate, and stop() sets the flag, opens the gate and joins.
 */
#include "WorkerThread.h"

#include <system_error>

namespace dialink {

namespace {
thread_local bool t_onWorker = false;
}

TWorkerThread::~TWorkerThread()
{
    stop();
}

bool TWorkerThread::create(Body body)
{
    // A previous thread must be joined first, because assigning to a joinable std::thread
    // terminates the process.
    stop();
    m_stop = false;
    {
        std::lock_guard lock(m_mutex);
        m_go = false;
    }
    try {
        m_thread = std::thread(&TWorkerThread::run, this, std::move(body));
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void TWorkerThread::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_go = true;
    }
    m_released.notify_all();
}

void TWorkerThread::stop()
{
    if (!m_thread.joinable())
        return;
    m_stop = true;
    // A thread still held has to pass the gate, or join() would wait forever; its body then starts
    // with stop already true.
    release();
    m_thread.join();
}

bool TWorkerThread::onWorkerThread()
{
    return t_onWorker;
}

void TWorkerThread::run(Body body)
{
    t_onWorker = true;
    {
        std::unique_lock lock(m_mutex);
        m_released.wait(lock, [this] { return m_go; });
    }
    try {
        body(m_stop);
    } catch (...) {
        // Out of memory inside a worker: the thread ends, the host keeps running.
    }
}

} // namespace dialink
