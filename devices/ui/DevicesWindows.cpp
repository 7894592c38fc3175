#include "DevicesWindows.h"

#include "core/DMSys.h"
#include "devices/CardKeys.h"
#include "devices/dm_CardDevice.h"
#include "devices/ui/fm_ICCardFormat.h"
#include "devices/ui/fm_PosMachineOperate.h"

void RegisterDevicesWindows(const TOpenerSink& add)
{
    // 315 "IC制卡": only with a machine that can make cards.
    add(315, [](TWindowRequest& request) {
        if (!dm_CardDevice || !dm_CardDevice->CanMakeCards()) {
            request.Message = QStringLiteral("卡机没有初始化");
            return false;
        }
        const QByteArray previousKey =
            TCardKeys::PreviousKey(DMSys->GetICCardOldPwd(), dm_CardDevice->DeviceType());
        Tfm_ICCardFormat::ShowCardMaking(previousKey, request.Right == 2);
        return true;
    });
    // 716 the bank POS terminal's operations; read only: balance and history.
    add(716, [](TWindowRequest& request) {
        Tfm_PosMachineOperate::ShowPosOperations(QSqlDatabase(), request.Right == 2);
        return true;
    });
}
