/*
 * Ties window ids to the code that opens the windows. Registration first fills the visual-card
 * module's hook table, because the opener for 322 reaches its window through that module, and then
 * hands one lambda per id to the sink. A lambda returns true after its show call; those that can
 * refuse put the reason in request.Message and return false.
 */
#include "DevicesWindows.h"

#include "core/DMSys.h"
#include "core/Errors.h"
#include "devices/CardKeys.h"
#include "devices/DM_VisualCard.h"
#include "devices/dm_CardDevice.h"
#include "devices/ui/fm_ICCardFormat.h"
#include "devices/ui/fm_PosMachineOperate.h"
#include "devices/ui/frmVisualCardOptions.h"
#include "devices/ui/frmVisualCardReadNO.h"
#include "devices/ui/frmVisualCardWriteNO.h"
#include "devices/ui/frmVisualCard_PrintFmt_Set.h"

void InstallVisualCardWindows()
{
    TDM_VisualCard::Windows& w = TDM_VisualCard::WindowHooks();
    w.ReadNumber = &TfrmVisualCardReadNO::ReadNumber;
    w.ShowMaking = &TfrmVisualCardWriteNO::ShowMaking;
    // A kind other than 1 or 2 opens nothing and reports nothing.
    w.ShowOptions = [](int kind) {
        if (kind == 1)
            TfrmSMJVisualCard_Option::ShowOptions();
        else if (kind == 2)
            TfrmRDVCP_Option::ShowOptions();
    };
    w.ShowFormatEditor = &TfrmVisualCard_PrintFmt_Set::ShowFormatEditor;
}

void RegisterDevicesWindows(const TOpenerSink& add)
{
    InstallVisualCardWindows();
    // 322 "可视卡制卡": only with a usable visual-card printer.
    add(322, [](TWindowRequest& request) {
        // The missing module and a failure inside the making window take the same route: the
        // exception's text becomes the message, so it does not reach the dispatcher.
        try {
            if (!DM_VisualCard)
                RaiseError(QStringLiteral("设备不能使用"));
            DM_VisualCard->ShowVisualCardMaking();
        } catch (const std::exception& e) {
            request.Message = ErrorText(e);
            return false;
        }
        return true;
    });
    // 315 "IC制卡": only with a machine that can make cards.
    add(315, [](TWindowRequest& request) {
        // The null test has to come first, since CanMakeCards is called through the same pointer.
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
        // The default-constructed QSqlDatabase names no connection. A Right of 2 passes true,
        // which is the read-only case; other values pass false.
        Tfm_PosMachineOperate::ShowPosOperations(QSqlDatabase(), request.Right == 2);
        return true;
    });
}
