/*
 * Ties window numbers to handlers that open the attendance windows. Most numbers serve one of two
 * modes, by shifts or by hand, and the handler asks for the mode when a window is requested, not
 * at registration, so a changed setting takes effect at the next request. A handler returns true
 * after opening its window; a refusal returns false with the reason in request.Message.
 */
#include "staff/ui/AttendanceWindows.h"

#include "core/DMSys.h"
#include "staff/DM_Employee.h"
#include "staff/ui/fm_AttendanceClassSetting.h"
#include "staff/ui/frmCheckWork.h"
#include "staff/ui/fm_AttendanceEmployeeQueueClass.h"
#include "staff/ui/fm_EmployeeAttendance.h"
#include "staff/ui/fm_EmployeeMonthAttentanceSheet.h"

namespace {

bool attendanceByShifts()
{
    return DMSys && DMSys->GetCanNewAttendance();
}

// The windows that only attendance kept by hand has.
bool attendanceByHand(TWindowRequest& request)
{
    // Message is filled on refusal only, so callers must return false at once and leave the text
    // as it is.
    if (!attendanceByShifts())
        return true;
    request.Message = QStringLiteral("该模块只能用于考勤旧方式");
    return false;
}

} // namespace

TWindowOpener& AttendanceReportListOpener()
{
    // Built on the first call, so it exists whichever of installer and reader comes first. The
    // reference lets the reports assign their opener in place.
    static TWindowOpener opener;
    return opener;
}

void RegisterAttendanceWindows(const TOpenerSink& add)
{
    // 602 the shifts and their calendar; by hand the work classes.
    add(602, [](TWindowRequest&) {
        if (attendanceByShifts())
            Tfm_AttendanceClassSetting::ShowShifts(DMSys->Connection());
        else
            TfrmCheckWorkList::ShowList(TfrmCheckWorkList::Classes, DMSys->Connection());
        return true;
    });
    // 603 punching; by hand a new registration.
    add(603, [](TWindowRequest&) {
        if (!attendanceByShifts()) {
            TfrmCheckWorkLogEdit(0, DMSys->Connection()).exec();
            return true;
        }
        Tfm_EmployeeAttendance::ShowPunching(
            DMSys->Connection(), DMSys->GetBeforeMinuteCount(), DMSys->GetAfterMinuteCount(),
            [](const QString& cardCode) {
                // DM_Employee is tested at each lookup, not when the window opens. Without it the
                // search yields a default TFoundEmployee.
                return DM_Employee ? DM_Employee->FindEmployeeByCardCode(cardCode) : TDM_Employee::TFoundEmployee();
            },
            [](int employeeId) {
                return DM_Employee ? DM_Employee->FindEmployeeByID(employeeId) : TDM_Employee::TFoundEmployee();
            });
        return true;
    });
    // 605 the monthly attendance sheet; the write flag of its day review
    // belongs to the built-in administrator.
    add(605, [](TWindowRequest& request) {
        if (!attendanceByShifts()) {
            // Tested at each request, so the reports may install their opener after registration.
            // Its result and any message it sets go back to the dispatcher unchanged.
            if (AttendanceReportListOpener())
                return AttendanceReportListOpener()(request);
            request.Message = QStringLiteral("该功能尚未提供");
            return false;
        }
        Tfm_EmployeeMonthAttentanceSheet::ShowMonthSheet(DMSys->Connection(), DMSys->IsAdminUser(),
                                                         DMSys->GetBeforeMinuteCount(),
                                                         DMSys->GetAfterMinuteCount());
        return true;
    });
    // 604 the registrations and 606 the attendance statuses, by hand only.
    add(604, [](TWindowRequest& request) {
        if (!attendanceByHand(request))
            return false;
        TfrmCheckWorkList::ShowList(TfrmCheckWorkList::Logs, DMSys->Connection());
        return true;
    });
    add(606, [](TWindowRequest& request) {
        if (!attendanceByHand(request))
            return false;
        TfrmCheckWorkList::ShowList(TfrmCheckWorkList::Statuses, DMSys->Connection());
        return true;
    });
    // 608 the rota (the dispatcher refuses it in the manual mode).
    add(608, [](TWindowRequest& request) {
        // A null DMSys is refused with the same message as the manual mode, so Connection() below
        // is reached only with DMSys set.
        if (!DMSys || !DMSys->GetCanNewAttendance()) {
            request.Message = QStringLiteral("该模块只能用于考勤新方式");
            return false;
        }
        Tfm_AttendanceEmployeeQueueClass::ShowRota(DMSys->Connection());
        return true;
    });
}
