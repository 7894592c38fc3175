/*
 * A worker thread repeats a pass with a pause between runs, and the running flag, mutex and
 * condition let Stop cut that pause short. A separate helper calls event handlers and shows their
 * errors.
 */
#include "devices/PollingThread.h"

#include "core/Errors.h"
#include "core/Messenger.h"

#include <QDeadlineTimer>
#include <QThread>

void TPollingThread::Start(const QString& name, int intervalMs, std::function<void()> pass)
{
    Stop();
    m_running = true;
    m_thread = QThread::create([this, intervalMs, pass = std::move(pass)] { Loop(intervalMs, pass); });
    m_thread->setObjectName(name);
    m_thread->start();
}

void TPollingThread::Stop()
{
    {
        // The flag changes under the mutex that Loop holds when it checks the flag and starts
        // waiting, so the wake-up cannot fall between the two and be missed.
        QMutexLocker sleep(&m_sleepMutex);
        m_running = false;
        m_sleepCond.wakeAll();
    }
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
}

void TPollingThread::Loop(int intervalMs, const std::function<void()>& pass)
{
    while (m_running) {
        try {
            pass();
        } catch (...) {
            // A failed pass is ignored; the next one runs.
        }
        QMutexLocker sleep(&m_sleepMutex);
        // Stop may have been called during the pass; without this check the thread would sleep a
        // whole interval first.
        if (!m_running)
            break;
        m_sleepCond.wait(&m_sleepMutex, QDeadlineTimer(intervalMs));
    }
}

void CallCardMachineEvent(const std::function<void(QObject*)>& handler, QObject* sender)
{
    if (!handler)
        return;
    try {
        handler(sender);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
    }
}
