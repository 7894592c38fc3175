#include "OnlineWindows.h"

#include "online/ui/fm_SvrAccessStatus.h"
#include "online/ui/frmManageOnline.h"
#include "online/ui/frmTableUpDateRecord_Upload.h"

void RegisterOnlineWindows(const TOpenerSink& add)
{
    // Hidden from the menus; the business figures' change records.
    add(612, [](TWindowRequest&) {
        TfrmTableUpDateRecord_Upload::Execute(QStringLiteral("Business_Day"));
        return true;
    });
    // Hidden from the menus; the state of the server link.
    add(902, [](TWindowRequest&) {
        Tfm_SvrAccessStatus::Execute();
        return true;
    });
    add(709, [](TWindowRequest&) {
        TfrmManageOnline::Execute();
        return true;
    });
}
