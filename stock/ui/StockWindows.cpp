#include "StockWindows.h"

void RegisterStockWindows(const TOpenerSink& add)
{
    (void)add;
}
