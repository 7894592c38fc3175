#include "CardsWindows.h"

void RegisterCardsWindows(const TOpenerSink& add)
{
    (void)add;
}
