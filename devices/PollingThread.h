#pragma once

#include <QMutex>
#include <QString>
#include <QWaitCondition>
#include <atomic>
#include <functional>

class QThread;

// The thread on which a card machine watches for cards: it runs one pass,
// waits the interval and runs the next, until it is stopped. A failing pass
// is ignored (the next one runs). Stopping ends the wait at once and waits
// for the pass in progress.
class TPollingThread
{
public:
    TPollingThread() = default;
    ~TPollingThread() { Stop(); }
    TPollingThread(const TPollingThread&) = delete;
    TPollingThread& operator=(const TPollingThread&) = delete;

    void Start(const QString& name, int intervalMs, std::function<void()> pass);
    // Safe to call twice.
    void Stop();
    bool IsRunning() const { return m_running; }

private:
    void Loop(int intervalMs, const std::function<void()>& pass);

    QThread* m_thread = nullptr;
    QMutex m_sleepMutex;
    QWaitCondition m_sleepCond;
    std::atomic<bool> m_running{false};
};

// Calls a machine's card-status event slot (on the main thread) with the
// machine as sender; what the handler raises is shown, not passed on.
void CallCardMachineEvent(const std::function<void(QObject*)>& handler, QObject* sender);
