/*
 * Registers openers for the commission windows under their numeric ids. An opener turns the user's
 * right and the stored options into arguments, shows the window over the active one, and
 * afterwards writes back the options that the window may have changed through a reference. DMSys
 * must exist by the time an opener runs, while DM_Employee, DM_Sale and DM_BaseData may be null
 * and are tested first. An opener returns true once its window has been shown; a false result
 * comes with a message in the request.
 */
#include "CommissionWindows.h"

#include "commission/ui/fm_CardOperateGainSetting2.h"
#include "commission/ui/fm_EmployeeCardOperateGainDetails.h"
#include "commission/ui/fm_ItemOperateKindSetting.h"
#include "commission/ui/fm_PersGainSetting.h"
#include "commission/ui/fm_PersGainTurnoverSetting.h"
#include "commission/ui/fm_PersGainTurnoverSetting2.h"
#include "commission/ui/fm_PersGainTurnoverSetting3.h"
#include "core/DMSys.h"
#include "core/DM_BaseData.h"
#include "sales/DM_Sale.h"
#include "staff/DM_Employee.h"

#include <QApplication>

void RegisterCommissionWindows(const TOpenerSink& add)
{
    add(207, [](TWindowRequest& request) {
        // Text that is not a number converts to 0, so an empty or unreadable setting leaves the
        // box unticked, as does a null DM_Employee.
        bool push = DM_Employee && DM_Employee->GetPersCategoryUpdatePersParam().toInt() != 0;
        Tfm_CardOperateGainSetting2::ShowSettings(DMSys->Connection(), request.Right == TDMSys::RightReadOnly,
                                                  push, nullptr, QApplication::activeWindow());
        // The state is written back in one fixed form: a stored "1" counts as ticked and becomes
        // "-1" if the box is left alone.
        if (DM_Employee)
            DM_Employee->SetPersCategoryUpdatePersParam(push ? QStringLiteral("-1") : QStringLiteral("0"));
        return true;
    });
    add(208, [](TWindowRequest&) {
        // Changing commissions needs the write right on the settings window.
        const bool canChange = DMSys->GetCurrentUserRight(207) == TDMSys::RightWrite;
        Tfm_EmployeeCardOperateGainDetails::ShowDetails(DMSys->Connection(), canChange,
                                                        QApplication::activeWindow());
        return true;
    });
    add(203, [](TWindowRequest& request) {
        TPersGainSettings::Options o;
        o.ReadOnly = request.Right == TDMSys::RightReadOnly;
        o.DistBillKind = DMSys->GetDistMember();
        o.DistCardCost = DMSys->GetDistCostMember();
        o.DistCardType = DMSys->GetDistCardType();
        o.AllJobsRow = DMSys->GetHasDefaultSetting();
        // The null test comes first, so without DM_Sale the option is simply off.
        o.CopyOperateRate = DM_Sale && DM_Sale->GetCopyItemOptRateToPersTurnoverRate();
        // The box state is kept as "-1" (ticked) or "0"; any other number
        // but 0 also counts as ticked.
        bool push = DM_Employee && DM_Employee->GetPersCategoryUpdatePersParam().toInt() != 0;
        // Mode 1 applies when there is no DM_Employee to ask; a mode chosen in the window is then
        // not kept.
        int mode = DM_Employee ? DM_Employee->DefaultSettingMode() : 1;
        Tfm_PersGainSetting::ShowSettings(DMSys->Connection(), o, push, mode, QApplication::activeWindow());
        if (DM_Employee) {
            DM_Employee->SetPersCategoryUpdatePersParam(push ? QStringLiteral("-1") : QStringLiteral("0"));
            DM_Employee->SetDefaultSettingMode(mode);
        }
        return true;
    });
    add(206, [](TWindowRequest& request) {
        // Which window to show depends on DM_Employee itself, so without it the opener can only
        // refuse with a message.
        if (!DM_Employee) {
            request.Message = QStringLiteral("该功能尚未提供");
            return false;
        }
        const bool readOnly = request.Right == TDMSys::RightReadOnly;
        bool push = DM_Employee->GetTurnoverPersCategoryUpdatePersParam().toInt() != 0;
        const bool designated = DM_Employee->GetDistSpecify();
        QWidget* parent = QApplication::activeWindow();
        // Without item kinds the plain window opens. With them, the section setting decides
        // between window 3 (on) and window 2 (off), and only these two take billKinds.
        if (DM_Employee->GetTurnoverGainItemKind()) {
            const bool billKinds = DM_Employee->GetDistBillKind();
            if (DM_Employee->GetTurnoverGainItemKindSection())
                Tfm_PersGainTurnoverSetting3::ShowSettings(DMSys->Connection(), designated, push, billKinds,
                                                           readOnly, parent);
            else
                Tfm_PersGainTurnoverSetting2::ShowSettings(DMSys->Connection(), designated, push, billKinds,
                                                           readOnly, parent);
        } else {
            Tfm_PersGainTurnoverSetting::ShowSettings(DMSys->Connection(), designated, readOnly, push,
                                                      parent);
        }
        // One write serves all three windows, since each of them received the same push variable.
        DM_Employee->SetTurnoverPersCategoryUpdatePersParam(push ? QStringLiteral("-1")
                                                                 : QStringLiteral("0"));
        return true;
    });
    add(106, [](TWindowRequest& request) {
        bool resetItems = DM_BaseData ? DM_BaseData->GetDefaultCateUpdateItem() : false;
        const bool before = resetItems;
        Tfm_ItemOperateKindSetting::ShowSettings(DMSys->Connection(), request.Right == TDMSys::RightReadOnly,
                                                 resetItems, 0, QApplication::activeWindow());
        // Stored only if the value differs from the one read before the window opened, unlike the
        // push state above, which is written each time.
        if (DM_BaseData && resetItems != before)
            DM_BaseData->SetDefaultCateUpdateItem(resetItems);
        return true;
    });
}
