#include "staff/ui/AttendanceWindows.h"

#include "core/DMSys.h"
#include "staff/DM_Employee.h"
#include "staff/ui/fm_AttendanceClassSetting.h"
#include "staff/ui/fm_AttendanceEmployeeQueueClass.h"
#include "staff/ui/fm_EmployeeAttendance.h"

namespace {

// The windows of attendance by shifts open only in that mode; the manual
// mode's windows of these ids are not part of this system yet.
bool attendanceByShifts(TWindowRequest& request)
{
    if (DMSys && DMSys->GetCanNewAttendance())
        return true;
    request.Message = QStringLiteral("该功能尚未提供");
    return false;
}

} // namespace

void RegisterAttendanceWindows(const TOpenerSink& add)
{
    // 602 the shifts and their calendar.
    add(602, [](TWindowRequest& request) {
        if (!attendanceByShifts(request))
            return false;
        Tfm_AttendanceClassSetting::ShowShifts(DMSys->Connection());
        return true;
    });
    // 603 punching.
    add(603, [](TWindowRequest& request) {
        if (!attendanceByShifts(request))
            return false;
        Tfm_EmployeeAttendance::ShowPunching(
            DMSys->Connection(), DMSys->GetBeforeMinuteCount(), DMSys->GetAfterMinuteCount(),
            [](const QString& cardCode) {
                return DM_Employee ? DM_Employee->FindEmployeeByCardCode(cardCode) : TDM_Employee::TFoundEmployee();
            },
            [](int employeeId) {
                return DM_Employee ? DM_Employee->FindEmployeeByID(employeeId) : TDM_Employee::TFoundEmployee();
            });
        return true;
    });
    // 608 the rota (the dispatcher refuses it in the manual mode).
    add(608, [](TWindowRequest& request) {
        if (!DMSys || !DMSys->GetCanNewAttendance()) {
            request.Message = QStringLiteral("该模块只能用于考勤新方式");
            return false;
        }
        Tfm_AttendanceEmployeeQueueClass::ShowRota(DMSys->Connection());
        return true;
    });
}
