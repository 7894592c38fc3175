/*
 * Connects the sales windows to the rest of the program. RegisterSalesWindows() first installs the
 * payment dialogs, the bill commands and the two function links, then hands the sink one opener
 * for each window id. The openers run later, on request, and read settings, connection and active
 * window at that moment, so a changed setting counts from the next opening. Data modules that may
 * be absent are tested before their options are read.
 */
#include "SalesWindows.h"

#include "cards/ui/fm_MemberCreditSelectMember.h"
#include "core/DMSys.h"
#include "core/DM_BaseData.h"
#include "core/dm_Common.h"
#include "sales/CardPayHandlers.h"
#include "sales/DM_Sale.h"
#include "sales/PaymentFingerprint.h"
#include "sales/SaleBillCommands.h"
#include "sales/SaleBillSettle.h"
#include "sales/SalesUpload.h"
#include "sales/ui/PaymentDialogs.h"
#include "sales/ui/SaleBillCommands.h"
#include "sales/ui/fm_BillTrialSheet.h"
#include "sales/ui/fm_ItemPriceSetting.h"
#include "sales/ui/fm_RefreshCard.h"
#include "sales/ui/fm_TimeCardPayOperate.h"
#include "sales/ui/frmProductItemList.h"
#include "sales/ui/frmSaleBill.h"
#include "staff/DM_Employee.h"

#include <QApplication>

namespace {

// The card dialogs read through the payment's own card events.
TCardPayHandlers cardHandlersOf(const TBillMultiPayModel& events)
{
    // The handlers are copied out of the events, so the dialog gets its own set of functions.
    TCardPayHandlers handlers;
    handlers.FindCardByNumber = events.OnFindCardByNumber;
    handlers.GetCardSummary = events.OnGetCardSummary;
    handlers.GetCardTimeItems = events.OnGetCardTimeItems;
    handlers.CheckCardPassword = events.OnCheckCardPassword;
    // The holder's finger may stand for the password.
    handlers.WatchFingerprint = [summary = events.OnGetCardSummary](int handle, int kind, int cardId,
                                                                    std::function<void(int)> onMatch,
                                                                    bool start) {
        // The summary function is captured by value and so does not depend on the events object
        // once this function has returned. The match callback is handed on by move.
        return TPaymentFingerprint::Watch(handle, kind, cardId, std::move(onMatch), start, summary);
    };
    return handlers;
}

void installPaymentDialogs()
{
    TPaymentDialogs& dialogs = PaymentDialogs();
    // The dialogs get the events with each call, so the card handlers are built anew for the
    // payment in hand.
    dialogs.SwipeCard = [](int kind, const TBillMultiPayModel& events, QWidget* parent) {
        return Tfm_RefreshCard::Execute(kind, true, cardHandlersOf(events), parent);
    };
    dialogs.SettleTimeItems = [](int packageCardId, TPayLine& line, QList<TTimePayableEntry>& entries,
                                 const TBillMultiPayModel& events, QWidget* parent) {
        return Tfm_TimeCardPayOperate::Execute(packageCardId, line, entries, cardHandlersOf(events), parent);
    };
    dialogs.ChooseCreditMember = [](const QSqlDatabase& db, QWidget*) {
        return Tfm_MemberCreditSelectMember::PickMember(db);
    };
}

// The options of the bill audit sheet from the settings of the day.
TBillTrialOptions billTrialOptions(const TWindowRequest& request)
{
    // What is not set below keeps the default of TBillTrialOptions; that is the case for the sale
    // and employee options when their modules are absent.
    TBillTrialOptions o;
    o.readOnly = request.Right == TDMSys::RightReadOnly;
    o.commissionByBillKind = DMSys->GetDistMember();
    o.costByBillKind = DMSys->GetDistCostMember();
    o.byCardType = DMSys->GetDistCardType();
    o.useAllJobsRow = DMSys->GetHasDefaultSetting();
    o.useItemDefaults = true;
    if (DM_Sale) {
        o.copyOperateRate = DM_Sale->GetCopyItemOptRateToPersTurnoverRate();
        o.costBeforeTurnover = DM_Sale->GetIsItemCostCalcTurnover();
        // The lambda holds no copy of DM_Sale but reads the global pointer at each call, so the
        // module must outlive the sheet that uses these options.
        o.calcCommission = [](TEntryCommissionCall& call) { DM_Sale->CalcEntryCommissionCallback(call); };
    }
    // toInt() gives 0 when the user id is not a number.
    o.auditorId = DMSys->CurrentUser().UserID.toInt();
    // In upload mode every row the sheet posts or deletes is queued.
    if (SalesUpload().On() && SalesUpload().QueueRecord)
        o.upload = [](const QSqlDatabase& db, const QString& table, const QString& guid, const QString&,
                      int action, int id) { SalesUpload().QueueRecord(db, table, guid, action, id); };
    if (DM_Employee) {
        o.turnoverBaseMode = DM_Employee->GetTurnoverBaseMoneyMode();
        o.costBaseMode = DM_Employee->GetCostBaseMoneyMode();
        o.gainBaseMode = DM_Employee->GetGainBaseMoneyMode();
    }
    return o;
}

} // namespace

void RegisterSalesWindows(const TOpenerSink& add)
{
    installPaymentDialogs();
    RegisterSaleBillCommands();
    // Gives the bill commands the settling code's function for reversing payments, through the
    // reference that ReversePayments() returns.
    TSaleBillCommands::ReversePayments() = &TSaleBillSettle::ReverseBillPayments;
    if (DM_Sale)
        DM_Sale->OpenSaleBillWindow = &TfrmSaleBill::ShowSaleBill;
    // 501 the front desk in the classic entry mode, 508 in the new one.
    for (const int id : {501, 508}) {
        // The id is captured by value because the loop variable is gone when the opener runs. The
        // mode is set before the window is asked for: true for 508, false for 501.
        add(id, [id](TWindowRequest&) {
            DM_Sale->SetNewMode(id == 508);
            DM_Sale->ShowSaleBill();
            return true;
        });
    }
    // 609 the cashier bill audit sheet, on the common connection.
    add(609, [](TWindowRequest& request) {
        // Falls back to the main connection when the common module does not exist.
        const QSqlDatabase db = dm_Common ? dm_Common->Connection() : DMSys->Connection();
        Tfm_BillTrialSheet::ShowBillAudit(db, billTrialOptions(request), QApplication::activeWindow());
        return true;
    });
    // 107 the item prices; the option comes from and goes back to the base
    // data settings.
    add(107, [](TWindowRequest&) {
        // Without the base data module the option starts as false and is not written back.
        // Otherwise it is saved only if the window changed it, so true before and true after
        // causes no write.
        bool same = DM_BaseData && DM_BaseData->GetCMPSCardTypePrice();
        const bool before = same;
        Tfm_ItemPriceSetting::ShowItemPrices(DMSys->Connection(), same, QApplication::activeWindow());
        if (DM_BaseData && same != before)
            DM_BaseData->SetCMPSCardTypePrice(same);
        return true;
    });
    // The service and product item lists.
    for (int dataType : {TProductItemCatalogue::Service, TProductItemCatalogue::Product}) {
        // One opener for each data type, registered under the id that the catalogue gives for it;
        // the captured type selects the list to show.
        add(TProductItemCatalogue::RightId(dataType), [dataType](TWindowRequest&) {
            TfrmProductItemList::ShowItems(dataType, QApplication::activeWindow());
            return true;
        });
    }
}
