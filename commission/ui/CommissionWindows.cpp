#include "CommissionWindows.h"

void RegisterCommissionWindows(const TOpenerSink& add)
{
    (void)add;
}
