#include "OnlineWindows.h"

#include "core/Messenger.h"
#include "online/dm_UploadRecords.h"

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
    // Hidden from the menus; the stock of every active product to the
    // upload queue (the dispatcher lets it open only in upload mode).
    add(429, [](TWindowRequest&) {
        if (Messenger().ask(QStringLiteral("确定要上传本地所有库存吗?"), IMessenger::Ok | IMessenger::Cancel,
                            IMessenger::Question) != IMessenger::Ok)
            return true;
        dm_UploadRecords->QueueAllProductStock(true);
        Messenger().showMessage(QStringLiteral("所有库存上传完成"));
        return true;
    });
}
