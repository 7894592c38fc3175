/*
 * Ties four window numbers to the staff windows. Each handler turns the request's right into a
 * flag that is true for 2 and false for any other value, opens its window and returns true, so
 * none of them refuses a request.
 */
#include "StaffWindows.h"

#include "staff/DM_Employee.h"
#include "staff/ui/fm_EmployeeWageItemSetting.h"
#include "staff/ui/frmEmployeeList.h"
#include "staff/ui/frmEmployeeWage.h"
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
    // 205 the monthly wage sheet.
    add(205, [](TWindowRequest& request) {
        TfrmEmployeeWage::ShowWages(request.Right == 2);
        return true;
    });
    // 211 the wage item amounts of jobs and employees.
    add(211, [](TWindowRequest& request) {
        // The stored setting goes in through push and is written back once ShowSettings returns.
        // Without DM_Employee it starts as false and is not stored.
        bool push = DM_Employee && DM_Employee->GetJobChangeEmployeeSync();
        Tfm_EmployeeWageItemSetting::ShowSettings(request.Right == 2, push);
        if (DM_Employee)
            DM_Employee->SetJobChangeEmployeeSync(push);
        return true;
    });
}
