#include "SalesWindows.h"

void RegisterSalesWindows(const TOpenerSink& add)
{
    (void)add;
}
