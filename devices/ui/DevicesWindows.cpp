#include "DevicesWindows.h"

void RegisterDevicesWindows(const TOpenerSink& add)
{
    (void)add;
}
