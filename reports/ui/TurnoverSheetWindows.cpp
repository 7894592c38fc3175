/*
 * Registers the openers of the turnover sheets by window id. Ids 513 and 514 share one routine
 * that differs by mode: it gathers the settings, runs the sheet and may write one of them back.
 * The other four open their sheet without looking at the request, so its right has no effect
 * there. All six answer true once the sheet's Execute returns.
 */
#include "reports/ui/TurnoverSheetWindows.h"

#include "reports/ui/fm_DayEmployeeTurnoverSheet.h"
#include "reports/ui/fm_DayTurnoverMonthSheets.h"
#include "reports/ui/fm_MonthTurnoverContrastSheet.h"
#include "staff/DM_Employee.h"

#include <QApplication>

namespace {

// The sheet with the commission settings of the employee module; in month
// mode the first day chosen is stored back (unless opened read only).
void openEmployeeTurnoverSheet(int mode, const TWindowRequest& request)
{
    TTurnoverSheetSettings s;
    s.mode = mode;
    s.readOnly = request.Right == 2;
    // Without the employee module the settings keep their own defaults.
    if (DM_Employee) {
        s.byItemCategory = DM_Employee->TurnoverGainItemKind();
        s.calcMode = DM_Employee->TurnoverCalcMode();
        s.tierByTier = DM_Employee->TurnoverGainEvery();
        s.distSpecify = DM_Employee->DistSpecify();
        s.distBillKind = DM_Employee->DistBillKind();
        // Tiers per category apply only together with the split by category, so both settings must
        // be on.
        s.categoryTiers = DM_Employee->TurnoverGainItemKind() && DM_Employee->TurnoverGainItemKindSection();
        s.monthFirstDay = DM_Employee->MonthFirstDay();
    }
    Tfm_DayEmployeeTurnoverSheet::Execute(s, QSqlDatabase(), QApplication::activeWindow());
    // The first day is read from s after the sheet has run. Day mode and read-only opening leave
    // the stored setting alone.
    if (mode == TEmployeeTurnoverSheet::MonthMode && !s.readOnly && DM_Employee)
        DM_Employee->SetMonthFirstDay(s.monthFirstDay);
}

} // namespace

void RegisterTurnoverSheetWindows(const TOpenerSink& add)
{
    add(513, [](TWindowRequest& request) {
        openEmployeeTurnoverSheet(TEmployeeTurnoverSheet::DayMode, request);
        return true;
    });
    add(514, [](TWindowRequest& request) {
        openEmployeeTurnoverSheet(TEmployeeTurnoverSheet::MonthMode, request);
        return true;
    });
    add(509, [](TWindowRequest&) {
        Tfm_EmployeeMonthTurnoverContrastSheet::Execute();
        return true;
    });
    add(510, [](TWindowRequest&) {
        Tfm_ItemKindTurnoverMonthContrastSheet::Execute();
        return true;
    });
    add(511, [](TWindowRequest&) {
        Tfm_EmployeeDayTurnoverMonthSheet::Execute();
        return true;
    });
    add(512, [](TWindowRequest&) {
        Tfm_DayTurnoverMonthSheet::Execute();
        return true;
    });
}
