#pragma once

#include "Dialink.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace dialink {

// Posts the library's events to host windows. post() only queues the message
// and returns at once; one message thread of the library calls the windows'
// receivers in the order the messages were posted. The thread starts with the
// first opening of the box and lives until the library is unloaded.
class TMessagePoster
{
public:
    TMessagePoster() = default;
    TMessagePoster(const TMessagePoster&) = delete;
    TMessagePoster& operator=(const TMessagePoster&) = delete;
    ~TMessagePoster();

    // Starts the message thread unless it runs. False when it could not be created.
    bool start();
    // Queues message DIALINK_MESSAGE (code, value) for the window. A window without receiver gets nothing.
    void post(const DialinkWindow& window, int code, std::intptr_t value);
    // Waits until every message posted before the call has been delivered. Returns at once on the
    // message thread itself.
    void flush();
    // Drops what is queued, delivers nothing more, and ends the message thread.
    void shutdown();

    bool onMessageThread() const;

private:
    struct TMessage
    {
        DialinkWindow window;
        unsigned int message;
        std::uintptr_t wparam;
        std::intptr_t lparam;
        std::uint64_t number;
    };

    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<TMessage> m_queue;
    std::uint64_t m_posted = 0;
    std::uint64_t m_delivered = 0;
    bool m_closing = false;
    std::thread m_thread;
    std::atomic<std::thread::id> m_threadId{};
};

} // namespace dialink
