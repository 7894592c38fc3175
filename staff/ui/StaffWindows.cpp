#include "StaffWindows.h"

void RegisterStaffWindows(const TOpenerSink& add)
{
    (void)add;
}
