/*
 * Counts beeps and runs the installed handler, with count and handler guarded by one mutex.
 */
#include "platform/SystemBeep.h"

#include <QMutex>

namespace {

QMutex g_mutex;
int g_count = 0;
std::function<void()>& handler()
{
    static std::function<void()> h;
    return h;
}

} // namespace

void SystemBeep()
{
    std::function<void()> h;
    {
        QMutexLocker lock(&g_mutex);
        ++g_count;
        h = handler();
    }
    // Called after unlocking, so a handler may use these functions itself without deadlock.
    if (h)
        h();
}

int SystemBeepCount()
{
    QMutexLocker lock(&g_mutex);
    return g_count;
}

void SetSystemBeepHandler(std::function<void()> h)
{
    QMutexLocker lock(&g_mutex);
    handler() = std::move(h);
}
