#pragma once

#include <QDateTime>
#include <functional>
#include <mutex>

// The program's run clock: a base date-time taken once plus the milliseconds
// counted since by a monotonic tick source, so that changes of the
// workstation's clock made while the program runs do not move it. One
// instance per process: GetInstance hands out the existing one, and the
// instance forgets itself when it is freed.
//
// The tick count is 64-bit (it does not wrap), and the base and its start
// tick are read and re-based together under a lock, so readers on other
// threads never combine a new base with an old tick.
class TRunDateTime
{
public:
    // Milliseconds of a monotonic counter.
    using TickSource = std::function<qint64()>;
    // The workstation's local date and time.
    using LocalClock = std::function<QDateTime()>;

    ~TRunDateTime();
    TRunDateTime(const TRunDateTime&) = delete;
    TRunDateTime& operator=(const TRunDateTime&) = delete;

    // The existing instance, or a new one with the given base and the current
    // tick as its start. A base given when the instance exists is ignored.
    // The caller that created it frees it.
    static TRunDateTime* GetInstance(const QDateTime& base);
    // The existing instance or nullptr.
    static TRunDateTime* Instance();

    // base + (current tick - start tick) milliseconds.
    QDateTime Now() const;
    // base := the date-time, start tick := now.
    void SetBase(const QDateTime& base);
    QDateTime Base() const;

    // Clock sources. Both default to the system's; tests install their own
    // (an empty function restores the default).
    static void SetTickSource(TickSource source);
    static qint64 CurrentTick();
    static void SetLocalClock(LocalClock clock);
    // The workstation's local date and time (through the installed clock).
    static QDateTime LocalNow();

private:
    explicit TRunDateTime(const QDateTime& base);

    mutable std::mutex m_lock;
    QDateTime m_base;
    qint64 m_startTick = 0;
};
