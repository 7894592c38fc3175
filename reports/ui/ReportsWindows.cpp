#include "ReportsWindows.h"

void RegisterReportsWindows(const TOpenerSink& add)
{
    (void)add;
}
