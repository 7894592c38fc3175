#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace dialink {

// One worker thread of the library (watch, replay or record). It is created
// held at its start so that the start event can be posted before the body
// runs, and it is stopped by a flag the body looks at between driver calls:
// stop() waits for the body to finish, it never kills the thread.
class TWorkerThread
{
public:
    using Body = std::function<void(const std::atomic<bool>& stop)>;

    TWorkerThread() = default;
    TWorkerThread(const TWorkerThread&) = delete;
    TWorkerThread& operator=(const TWorkerThread&) = delete;
    ~TWorkerThread();

    // Creates the thread, held until release(). False when it could not be created.
    bool create(Body body);
    // Lets a created thread run its body.
    void release();
    // Asks the body to end, lets a held thread go, and waits for it. Nothing when no thread exists.
    void stop();
    bool exists() const { return m_thread.joinable(); }

    // True on the threads of the library that run a body (and the host code they call).
    static bool onWorkerThread();

private:
    void run(Body body);

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_go = false;
};

} // namespace dialink
