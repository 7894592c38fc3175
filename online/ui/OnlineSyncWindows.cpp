#include "online/ui/OnlineSyncWindows.h"

#include "core/DMSys.h"
#include "online/ui/fm_EmployeeDataSync.h"
#include "online/ui/fm_ItemDataSync.h"

void RegisterOnlineSyncWindows(const TOpenerSink& add)
{
    // Both hidden from the menus; they work on the main connection.
    add(714, [](TWindowRequest& request) {
        Tfm_ItemDataSync::Execute(DMSys->Connection(), request.Right == 2);
        return true;
    });
    add(715, [](TWindowRequest& request) {
        Tfm_EmployeeDataSync::Execute(DMSys->Connection(), request.Right == 2);
        return true;
    });
}
