/*
 * Keeps a running time by adding elapsed ticks to a base date-time, and holds the one instance of
 * that clock. The base and its start tick form a pair under the instance's lock; two further locks
 * cover the instance pointer and the replaceable clock sources. SetTickSource does not re-base a
 * living instance, so SetBase must follow it.
 */
#include "core/RunDateTime.h"

#include <QElapsedTimer>

namespace {

std::mutex g_instanceLock;
TRunDateTime* g_instance = nullptr;

std::mutex g_sourceLock;
TRunDateTime::TickSource g_tickSource;
TRunDateTime::LocalClock g_localClock;

qint64 systemTick()
{
    // Initialised once even when threads race. It counts from the first call, which is enough
    // because Now uses only differences.
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

} // namespace

TRunDateTime::TRunDateTime(const QDateTime& base) : m_base(base), m_startTick(CurrentTick()) {}

TRunDateTime::~TRunDateTime()
{
    std::lock_guard guard(g_instanceLock);
    if (g_instance == this)
        g_instance = nullptr;
}

TRunDateTime* TRunDateTime::GetInstance(const QDateTime& base)
{
    // The constructor reads the tick under this lock, so a tick source must not call Instance or
    // GetInstance.
    std::lock_guard guard(g_instanceLock);
    if (!g_instance)
        g_instance = new TRunDateTime(base);
    return g_instance;
}

TRunDateTime* TRunDateTime::Instance()
{
    std::lock_guard guard(g_instanceLock);
    return g_instance;
}

QDateTime TRunDateTime::Now() const
{
    QDateTime base;
    qint64 start = 0;
    {
        std::lock_guard guard(m_lock);
        base = m_base;
        start = m_startTick;
    }
    // Base 09:00:00, start 1000 and tick 61000 give 09:01:00.
    return base.addMSecs(CurrentTick() - start);
}

void TRunDateTime::SetBase(const QDateTime& base)
{
    const qint64 tick = CurrentTick();
    std::lock_guard guard(m_lock);
    m_base = base;
    m_startTick = tick;
}

QDateTime TRunDateTime::Base() const
{
    std::lock_guard guard(m_lock);
    return m_base;
}

void TRunDateTime::SetTickSource(TickSource source)
{
    std::lock_guard guard(g_sourceLock);
    g_tickSource = std::move(source);
}

qint64 TRunDateTime::CurrentTick()
{
    // Copied out so that the source runs without the lock held.
    TickSource source;
    {
        std::lock_guard guard(g_sourceLock);
        source = g_tickSource;
    }
    return source ? source() : systemTick();
}

void TRunDateTime::SetLocalClock(LocalClock clock)
{
    std::lock_guard guard(g_sourceLock);
    g_localClock = std::move(clock);
}

QDateTime TRunDateTime::LocalNow()
{
    LocalClock clock;
    {
        std::lock_guard guard(g_sourceLock);
        clock = g_localClock;
    }
    return clock ? clock() : QDateTime::currentDateTime();
}
