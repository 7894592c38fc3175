#include "DevicesWindows.h"

#include "devices/ui/fm_PosMachineOperate.h"

void RegisterDevicesWindows(const TOpenerSink& add)
{
    // 716 the bank POS terminal's operations; read only: balance and history.
    add(716, [](TWindowRequest& request) {
        Tfm_PosMachineOperate::ShowPosOperations(QSqlDatabase(), request.Right == 2);
        return true;
    });
}
