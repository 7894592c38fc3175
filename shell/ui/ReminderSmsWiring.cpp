/*
 * Connects the modules by filling in their callback members, then sets the client access module
 * going. Most of the callbacks are small lambdas that look up the global module pointers again at
 * each call, so a module that is null at that moment yields 0, an empty answer or no action.
 * Without DM_ClientAccess the function stops after the reminder, desk and notice parts; with it,
 * DMSys must exist as well. StartRefresh comes last, when the callbacks, the caption and the
 * version number are already in place.
 */
#include "shell/ui/ReminderSmsWiring.h"

#include "core/DMSys.h"
#include "online/DM_ClientAccess.h"
#include "online/DM_SMSSendQueue.h"
#include "online/ui/frmNeedSMSSendQueue.h"
#include "shell/DM_Notify.h"
#include "shell/DM_Remind.h"
#include "shell/DM_Thread.h"
#include "shell/ui/Fram_Desk.h"
#include "shell/ui/frmClientAccess.h"
#include "shell/ui/frmMDIMain.h"
#include "shell/ui/frmNavigation_Alder.h"
#include "shell/ui/frmNotifyMsg.h"

namespace {

// The work desk's counter behind each reminder category.
int reminderCounterOfCategory(int category)
{
    // Without the counters, and for a category that has none, the answer is 0, so such a category
    // counts as having nothing due.
    if (!DM_Remind)
        return 0;
    switch (category) {
    case TDM_SMSSendQueue::Birthday:
        return DM_Remind->Get(TDM_Remind::Birthdays);
    case TDM_SMSSendQueue::CustomerReminder:
        return DM_Remind->Get(TDM_Remind::TodayReminders);
    case TDM_SMSSendQueue::LowBalance:
        return DM_Remind->Get(TDM_Remind::LowBalance);
    case TDM_SMSSendQueue::LowTimes:
        return DM_Remind->Get(TDM_Remind::LowTimes);
    case TDM_SMSSendQueue::Absence:
        return DM_Remind->Get(TDM_Remind::AbsentMembers);
    case TDM_SMSSendQueue::StockAlert:
        return DM_Remind->Get(TDM_Remind::StockAlert);
    case TDM_SMSSendQueue::Debt:
        return DM_Remind->Get(TDM_Remind::CreditMembers);
    default:
        return 0;
    }
}

} // namespace

void WireReminderSmsAndClientAccess()
{
    // The reminder messages: counted from the desk's counters, listed in
    // their window, which the desk opens and may have shown after start.
    if (DM_SMSSendQueue) {
        // Both callbacks are set before Initialize, so they are there for whatever it starts.
        DM_SMSSendQueue->ReminderCount = &reminderCounterOfCategory;
        DM_SMSSendQueue->ShowList = &TfrmNeedSMSSendQueue::Execute;
        DM_SMSSendQueue->Initialize();
    }
    if (frmNavigation_Alder) {
        if (TFram_Desk* desk = frmNavigation_Alder->Desk()) {
            auto& d = desk->hooks();
            d.showSmsQueue = [] { TfrmNeedSMSSendQueue::Execute(); };
            d.pendingSmsTotal = [] { return DM_SMSSendQueue ? DM_SMSSendQueue->GetPendingTotal() : 0; };
            d.startSmsAutoShowTimer = [] {
                if (DM_SMSSendQueue)
                    DM_SMSSendQueue->StartAutoShowTimer();
            };
            d.serverMessageCount = [] { return DM_ClientAccess ? DM_ClientAccess->GetMessageCount() : 0; };
        }
    }

    // The instant notices show in their window.
    if (DM_Notify)
        DM_Notify->ShowNotices = &TfrmNotifyMsg::ShowNotices;

    if (!DM_ClientAccess)
        return;
    // The maker's messages: counted by the main window and the desk, shown
    // in the desk's message window.
    if (frmMDIMain)
        frmMDIMain->hooks().serverMessageCount = [] {
            return DM_ClientAccess ? DM_ClientAccess->GetMessageCount() : 0;
        };
    TfrmClientAccess::MessageSource = [] {
        // Caption and message become one text with a line break between them: "A" and "B" give
        // "A", then "B" on the next line. A message without a caption stands alone, with no empty
        // first line.
        QStringList texts;
        if (DM_ClientAccess) {
            for (const TClientMessage& m : DM_ClientAccess->Messages())
                texts << (m.Caption.isEmpty() ? m.Message : m.Caption + QLatin1Char('\n') + m.Message);
        }
        return texts;
    };
    // The server's time moves the program clock (setting 925), from the
    // fetching thread; the login asks whether it came.
    DM_ClientAccess->OnServerTime = [](const QDateTime& time) {
        if (DMSys)
            DMSys->RebaseRunClock(time);
    };
    // The empty optional stands for "no time known", which keeps it apart from any real time.
    DMSys->ServerTimeSource = [] {
        return DM_ClientAccess ? DM_ClientAccess->GetServerTime() : std::optional<QDateTime>();
    };
    // Without the module only the failure text is filled in, and Completed keeps the value the
    // state starts with.
    DMSys->ServerInfoFetchSource = [] {
        TDMSys::TServerInfoFetchState state;
        if (!DM_ClientAccess) {
            state.FailureMessage = TDMSys::NoClientAccessMessage();
            return state;
        }
        DM_ClientAccess->GetFetchState(state.Completed, state.FailureMessage);
        return state;
    };
    if (DM_Thread) {
        DM_Thread->DayServices.ClientAccessFetched = [] {
            return DM_ClientAccess && DM_ClientAccess->IsFetched();
        };
        DM_Thread->DayServices.FetchClientBasicInfo = [] {
            if (DM_ClientAccess)
                DM_ClientAccess->FetchClientBasicInfo();
        };
        // Set only when DM_Thread exists at this point; otherwise RunInBackground keeps what it
        // had. The pointer is tested again inside because the call comes later.
        DM_ClientAccess->RunInBackground = [] {
            if (DM_Thread)
                DM_Thread->StartClientAccessCheck(nullptr);
        };
    }
    DM_ClientAccess->SetMainCaption(frmMDIMain ? frmMDIMain->windowTitle() : QString());
    DMSys->GetExeVersion(); // keeps the build number
    // Must follow GetExeVersion, whose result is dropped: it is called for the build number it
    // keeps, which is read here.
    DM_ClientAccess->SetVersionNumber(DMSys->GetBuildNumber());
    DM_ClientAccess->StartRefresh();
}
