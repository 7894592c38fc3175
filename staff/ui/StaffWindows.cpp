#include "StaffWindows.h"

#include "staff/ui/frmEmployeeList.h"
#include "staff/ui/frmWageItemList.h"

void RegisterStaffWindows(const TOpenerSink& add)
{
    // 201 the employees.
    add(201, [](TWindowRequest& request) {
        TfrmEmployeeList::ShowEmployeeList(request.Right == 2);
        return true;
    });
    // 204 the wage items.
    add(204, [](TWindowRequest& request) {
        TfrmWageItemList::ShowWageItems(request.Right == 2);
        return true;
    });
}
