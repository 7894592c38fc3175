#include "OnlineWindows.h"

void RegisterOnlineWindows(const TOpenerSink& add)
{
    (void)add;
}
