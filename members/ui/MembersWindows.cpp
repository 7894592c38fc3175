#include "MembersWindows.h"

void RegisterMembersWindows(const TOpenerSink& add)
{
    (void)add;
}
