#include "OnlineWindows.h"

#include "online/ui/frmManageOnline.h"

void RegisterOnlineWindows(const TOpenerSink& add)
{
    add(709, [](TWindowRequest&) {
        TfrmManageOnline::Execute();
        return true;
    });
}
