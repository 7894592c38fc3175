/*
 * Messages go from any calling thread into a queue guarded by one mutex, and a single thread takes
 * them out and calls the window's receiver. Two counters link both sides: post() gives each
 * message the next number, run() keeps the highest number delivered, and flush() waits until the
 * second has reached the value the first had when it was called. post() keeps nothing before a
 * successful start(); after shutdown(), start() can create a new thread.
 */
#include "MessagePoster.h"

#include <system_error>

namespace dialink {

TMessagePoster::~TMessagePoster()
{
    shutdown();
}

bool TMessagePoster::start()
{
    std::lock_guard lock(m_mutex);
    if (m_thread.joinable())
        return true;
    m_closing = false;
    try {
        m_thread = std::thread(&TMessagePoster::run, this);
        m_threadId = m_thread.get_id();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void TMessagePoster::post(const DialinkWindow& window, int code, std::intptr_t value)
{
    if (!window.receiver)
        return;
    std::lock_guard lock(m_mutex);
    if (m_closing || !m_thread.joinable())
        return;
    try {
        m_queue.push_back({window, DIALINK_MESSAGE, static_cast<std::uintptr_t>(code), value, ++m_posted});
    } catch (const std::bad_alloc&) {
        // The number was already taken when push_back() threw, so it is given back; otherwise
        // flush() would wait for a message that was never queued.
        --m_posted;
        return;
    }
    m_changed.notify_all();
}

void TMessagePoster::flush()
{
    if (onMessageThread())
        return;
    std::unique_lock lock(m_mutex);
    const std::uint64_t mark = m_posted;
    m_changed.wait(lock, [&] { return m_delivered >= mark || m_closing || !m_thread.joinable(); });
}

void TMessagePoster::shutdown()
{
    std::thread thread;
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
        m_queue.clear();
        // The dropped messages count as delivered, so a flush() waiting for them returns.
        m_delivered = m_posted;
        // Moving the thread out under the lock means that only one caller can join it, and the
        // join below runs without the mutex, which run() needs to reach its end.
        thread = std::move(m_thread);
        m_threadId = std::thread::id();
    }
    m_changed.notify_all();
    if (!thread.joinable())
        return;
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach(); // exit() inside a receiver: this thread never returns to its loop
    else
        thread.join();
}

bool TMessagePoster::onMessageThread() const
{
    return m_threadId.load() == std::this_thread::get_id();
}

void TMessagePoster::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_closing || !m_queue.empty(); });
        if (m_closing)
            return;
        const TMessage message = m_queue.front();
        m_queue.pop_front();
        // The receiver runs unlocked, so it may call post() itself. The message was copied out
        // first, since the queue can change meanwhile.
        lock.unlock();
        try {
            message.window.receiver(message.window.context, message.message, message.wparam, message.lparam);
        } catch (...) {
            // An exception of a C++ host must not end the message thread.
        }
        lock.lock();
        // shutdown() may have raised the count during the call: with message 3 in hand and 5
        // posted it stands at 5 and must not fall back to 3.
        if (message.number > m_delivered)
            m_delivered = message.number;
        m_changed.notify_all();
    }
}

} // namespace dialink
