#include "CommissionWindows.h"

#include "commission/ui/fm_ItemOperateKindSetting.h"
#include "core/DMSys.h"
#include "core/DM_BaseData.h"

#include <QApplication>

void RegisterCommissionWindows(const TOpenerSink& add)
{
    add(106, [](TWindowRequest& request) {
        bool resetItems = DM_BaseData ? DM_BaseData->GetDefaultCateUpdateItem() : false;
        const bool before = resetItems;
        Tfm_ItemOperateKindSetting::ShowSettings(DMSys->Connection(), request.Right == TDMSys::RightReadOnly,
                                                 resetItems, 0, QApplication::activeWindow());
        if (DM_BaseData && resetItems != before)
            DM_BaseData->SetDefaultCateUpdateItem(resetItems);
        return true;
    });
}
