#include "shell/ui/AppStartUp.h"

#include "cards/CardDayDeposits.h"
#include "cards/CardReceipts.h"
#include "cards/SwipeCard.h"
#include "cards/dm_AccountMgr.h"
#include "cards/ui/CardsWindows.h"
#include "cards/ui/Fram_CentConvertGift.h"
#include "cards/ui/fm_MemberCreditAccountDetails.h"
#include "cards/ui/fram_MemberCardNO.h"
#include "cards/ui/frmMemberCardInfo.h"
#include "cards/ui/frmMemberCardList.h"
#include "cards/ui/frmMemberCardManage.h"
#include "cards/ui/frmMemberCardManageList.h"
#include "cards/ui/frmMemberCardSel.h"
#include "commission/dm_BackCalc.h"
#include "commission/ui/CommissionWindows.h"
#include "core/DBHelper.h"
#include "core/DMSys.h"
#include "core/DM_BaseData.h"
#include "core/DbPageCheck.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/Model_BasicData_SystemProfile.h"
#include "core/Model_SysUser.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/dm_SvrReduData.h"
#include "core/ui/GridExport.h"
#include "core/ui/ScreenFit.h"
#include "core/ui/fm_DisposeWaitDlg.h"
#include "core/ui/frmSetDBGEhCols.h"
#include "core/ui/frmWaiting.h"
#include "core/vx_StrTools.h"
#include "devices/CardKeys.h"
#include "devices/DM_CustomerDisplay.h"
#include "devices/DM_VisualCard.h"
#include "devices/EnrollDriver_Biokey.h"
#include "devices/dm_BankPosMachine.h"
#include "devices/dm_CardDevice.h"
#include "devices/dm_Enroll.h"
#include "devices/dm_ICCardMachine_HCE201.h"
#include "devices/dm_ICCardMachine_HY14s.h"
#include "devices/dm_ICCardMachine_MifareOne.h"
#include "devices/dm_ICCardMachine_RCP1009.h"
#include "devices/dm_ICCardMachine_YP300U.h"
#include "devices/dm_MagCardKeyboard.h"
#include "devices/ui/DevicesWindows.h"
#include "devices/ui/fm_BankPosMachineOperateInfo.h"
#include "devices/ui/fm_CardPwdInputCancel.h"
#include "members/DM_Member.h"
#include "members/DM_Model_Member.h"
#include "members/MemberController.h"
#include "members/dmImageOperate.h"
#include "members/ui/MembersWindows.h"
#include "members/ui/frmMemberByCredit.h"
#include "members/ui/frmMemberCardBalanceRemind.h"
#include "members/ui/frmMemberList.h"
#include "members/ui/frmMemberNoSaleRemind.h"
#include "members/ui/frmMemberRankinglist.h"
#include "members/ui/frmMemberRemindList.h"
#include "online/DM_Basic.h"
#include "online/DM_ClientAccess.h"
#include "online/DM_SMSSendQueue.h"
#include "online/dm_CSSMS.h"
#include "online/dm_OnlineBuy.h"
#include "online/dm_RemoteSvr.h"
#include "online/dm_UploadRecords.h"
#include "online/ui/FrmSMSSendContent.h"
#include "online/ui/OnlineSyncWindows.h"
#include "online/ui/OnlineWindows.h"
#include "online/ui/fm_FilteMemberMobileCode.h"
#include "online/ui/fm_RemoteCallWait.h"
#include "online/ui/fm_SMSOperateDlg3.h"
#include "platform/SystemBeep.h"
#include "reports/DM_Business_Day.h"
#include "reports/ui/BusinessWindows.h"
#include "reports/ui/EmployeeGainWindows.h"
#include "reports/ui/ReportsWindows.h"
#include "reports/ui/TurnoverSheetWindows.h"
#include "reports/ui/frmReportBase.h"
#include "sales/BillTrialSheet.h"
#include "sales/DMBillPrint.h"
#include "sales/DM_Sale.h"
#include "sales/SaleBillBuyer.h"
#include "sales/SalesUpload.h"
#include "sales/ui/BillPrinter.h"
#include "sales/ui/SaleBillCommands.h"
#include "sales/ui/SalesWindows.h"
#include "sales/ui/fm_ConsumeItemInput.h"
#include "sales/ui/fm_SelectItemTool.h"
#include "sales/ui/frmProductItemEdit.h"
#include "sales/ui/frmProductItemList.h"
#include "sales/ui/frmSaleBill.h"
#include "sales/ui/frmSaleSMSContentEdit.h"
#include "shell/DMBasicDataPurview.h"
#include "shell/DM_Notify.h"
#include "shell/DM_Remind.h"
#include "shell/DM_Thread.h"
#include "shell/ModuleRegistry.h"
#include "shell/OnlineUpgrader.h"
#include "shell/RuntimeParamSettings.h"
#include "shell/ui/Fram_Desk.h"
#include "shell/ui/PasswordDlg.h"
#include "shell/ui/ReminderSmsWiring.h"
#include "shell/ui/dmSystemWin.h"
#include "shell/ui/frmAppStartUp.h"
#include "shell/ui/frmBaseData.h"
#include "shell/ui/frmDeskSet.h"
#include "shell/ui/frmHelp.h"
#include "shell/ui/frmMDIMain.h"
#include "shell/ui/frmNavigation_Alder.h"
#include "shell/ui/frmSysUserEdit.h"
#include "shell/ui/loginfrm.h"
#include "staff/DM_Employee.h"
#include "staff/ui/AttendanceWindows.h"
#include "staff/ui/StaffWindows.h"
#include "stock/DM_Expense.h"
#include "stock/DM_Material.h"
#include "stock/DM_Material_InOut_Category_Day.h"
#include "stock/DM_Material_TakeStock.h"
#include "stock/ui/AllotWindows.h"
#include "stock/ui/StockWindows.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>
#include <exception>
#include <utility>

namespace {

// The member counters of the work desk, run by the reminder thread on its
// own connection. The thread hands the reminder level of settings 911 and
// 912 first; the cards counted are those at or below it.
void InstallMemberRemindSources(TDM_Thread::TRemindSources& s)
{
    s.CountBirthdayMembers = &TDM_Model_Member::CountBirthdayMembers;
    s.CountTodayReminders = [](const QSqlDatabase& db) {
        return TDM_Model_Member::CountDueReminders(db, DMSys->GetNow().date());
    };
    s.CountLowBalanceCards = [](const QSqlDatabase& db, int kind, double level, double) {
        return TDM_Model_Member::CountLowBalanceCards(db, kind, -1, level);
    };
    s.CountAbsentMembers = [](const QSqlDatabase& db, int fewest, int most) {
        return TDM_Model_Member::CountAbsentMembers(db, fewest, most, DMSys->GetNow());
    };
    s.CountCreditMembers = &TDM_Model_Member::CountCreditMembers;
    s.CountProductsBelowLimit = [](const QSqlDatabase& db) {
        return TDM_Material::CountProductsBelowLimit(db);
    };
}

// The stock module's answers to the purchase and sale-out bill templates.
void InstallStockBillPrint()
{
    DMBillPrint->OnSaleOutGetValue = [](const QString& name, QString& value) {
        if (DM_Material)
            DM_Material->OnSaleOutPrintGetValue(name, value);
    };
    DMBillPrint->OnSaleOutEndDoc = [] {
        if (DM_Material)
            DM_Material->OnSaleOutPrintEnd();
    };
    DMBillPrint->OnBuyInGetValue = [](const QString& name, QString& value) {
        if (DM_Material)
            DM_Material->OnBuyInPrintGetValue(name, value);
    };
    DMBillPrint->OnBuyInEndDoc = [] {
        if (DM_Material)
            DM_Material->OnBuyInPrintEnd();
    };
}

// The member receipts: the member module's field providers on the bill
// printer, and the printing of the card money windows in their print mode
// (1 ask first, 2 preview, 3 print).
void InstallCardReceipts()
{
    DMBillPrint->OnCardSaveMoneyGetValue = [](const QString& name, QString& value) {
        QVariant v(value);
        DM_Member->GetTopUpPrintField(name, v);
        value = v.toString();
    };
    DMBillPrint->OnCardSaveMoneyEndDoc = [] { DM_Member->CloseTopUpPrintBill(); };
    DMBillPrint->OnWithdrawalGetValue = [](const QString& name, QString& value) {
        QVariant v(value);
        DM_Member->GetWithdrawalPrintField(name, v);
        value = v.toString();
    };
    DMBillPrint->OnWithdrawalEndDoc = [] { DM_Member->CloseWithdrawalPrintRecord(); };
    CardReceipts::Hooks().Print = [](int kind, int id, int mode) {
        if (!DMBillPrint || !DM_Member)
            return;
        if (mode == 1 && Messenger().ask(QStringLiteral("是否打印小票？"),
                                         IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
            return;
        const bool topUp = kind == CardReceipts::TopUpBill;
        if (topUp)
            DM_Member->OpenTopUpPrintBill(id);
        else
            DM_Member->OpenWithdrawalPrintRecord(id);
        const TDMBillPrint::TDocument doc = DMBillPrint->Render(
            topUp ? QStringLiteral("frxrprt_CardSaveMoney") : QStringLiteral("frxrpt_Card_WithdrawalRecords"),
            {});
        if (mode == 2)
            BillPrinter::Preview(doc);
        else
            BillPrinter::PrintOrPreview(doc);
    };
}

// What the SMS client reported before its dialog was made.
struct TPendingSms
{
    QList<QPair<QDateTime, QString>> lines;
    bool statusChanged = false;
};

TPendingSms& pendingSms()
{
    static TPendingSms pending;
    return pending;
}

TAppStartUp* runningStartUp = nullptr;

} // namespace

TAppStartUp::TAppStartUp(QObject* parent) : QObject(parent)
{
    DefaultHooks();
}

Tfm_SMSOperateDlg3* TAppStartUp::SmsDialog()
{
    if (fm_SMSOperateDlg3 || !runningStartUp)
        return fm_SMSOperateDlg3;
    auto* dialog = new Tfm_SMSOperateDlg3();
    runningStartUp->m_owned.append(dialog);
    fm_SMSOperateDlg3 = dialog;
    dialog->AddKindHandler = [](int index, QString& caption) {
        int kind = 0;
        dm_Common->DescribeMemberNumberSource(index, kind, caption);
        return kind;
    };
    dialog->PhoneListHandler = [](int kind) { return dm_Common->GetMemberPhoneList(kind); };
    TPendingSms pending = std::exchange(pendingSms(), TPendingSms());
    if (pending.statusChanged && dm_CSSMS)
        dialog->ShowAccountStatus(dm_CSSMS);
    for (const auto& [when, text] : pending.lines)
        dialog->LogMessageAt(when, text);
    return dialog;
}

TAppStartUp::~TAppStartUp()
{
    Shutdown();
    delete m_splash;
}

void TAppStartUp::DefaultHooks()
{
    m_hooks.initVisualCard = [] {
        DM_VisualCard->Initialize();
        // The card number frame's visual-card menu.
        auto& frame = Tfram_MemberCardNO::VisualCard();
        frame.Usable = [] { return DM_VisualCard && DM_VisualCard->Usable(); };
        frame.ReadCardNumber = [] {
            QString number;
            DM_VisualCard->ReadCardNumber(0, number);
            return number;
        };
        frame.CardIn = [] { return DM_VisualCard->CardIn(); };
        frame.CardOut = [] { return DM_VisualCard->CardOut(); };
        frame.EraseCard = [] { return DM_VisualCard->EraseCard(); };
        frame.CleanDevice = [] { return DM_VisualCard->CleanDevice(); };
    };
    m_hooks.openCardMachine = [] {
        // The kind-2 visual-card printer's contactless reader, when it is
        // switched on, is the card machine. Reading the configured type may
        // raise the conversion error of a non-numeric value; that is this
        // block's one message.
        const bool printerReader = DM_VisualCard && DM_VisualCard->CardMachineType() == 5;
        const int type = printerReader ? 5 : DMSys->GetCardDeviceType();
        if (type == 0)
            return;
        const QString writePwd = DMSys->GetICCardWritePwd();
        const QByteArray password = TCardKeys::ContactPassword(writePwd); // checked for every type
        if (type >= 4 && type <= 6) {
            const QByteArray key = TCardKeys::SectorKey(writePwd);
            const int port = DMSys->GetComPortIndex();
            const int baud = DMSys->GetComBaudRate();
            if (type == 4)
                dm_ICCardMachine_MifareOne->Open(key, 1, 15, port, baud, 8, 1);
            else if (type == 6)
                dm_ICCardMachine_YP300U->Open(key, 1, 15, port, baud, 8, 1);
            else if (printerReader)
                dm_ICCardMachine_RCP1009->Open(int(DM_VisualCard->DeviceHandle()), key, 1, 15,
                                               DM_VisualCard->GetComIndex(), DM_VisualCard->GetBaudRate(), 8,
                                               1);
            else
                dm_ICCardMachine_RCP1009->Open(0, key, 1, 15, port, baud, 8, 1);
        } else if (type == 1 || type == 3) {
            const int port = DMSys->GetComPortIndex();
            const int baud = DMSys->GetComBaudRate();
            const int dataBits = DMSys->GetComDataBits();
            const int stopBits = DMSys->GetComStopBits();
            const int cardType = DMSys->GetCardType();
            if (type == 1)
                dm_ICCardMachine_HY14s->Open(password, port, baud, dataBits, stopBits, cardType);
            else
                dm_ICCardMachine_HCE201->Open(password, port, baud, dataBits, stopBits, cardType);
        } else if (type == 2) {
            dm_MagCardKeyboard->Open(DMSys->GetEnterAfterMag());
        }
        // Any other type opens no machine but the facade is still attached.
        dm_CardDevice->Attach(type, DMSys->GetCardPwdProtect(), QString());
    };
    m_hooks.openFingerprint = [] {
        frmMDIMain->CreateFingerprintControl();
        dm_Enroll->SetDriver(std::make_shared<TEnrollDriver_Biokey>(frmMDIMain->FingerprintControl()));
        dm_Enroll->ReplaceOldTemplates = false;
    };
    m_hooks.openCustomerDisplay = [] {
        DM_CustomerDisplay->Open(DMSys->GetCustomerDisplayDevice(), DMSys->GetCustomerDisplayCom(),
                                 DMSys->GetCustomerDisplayBaud());
    };
}

void TAppStartUp::RunGuarded(const std::function<void()>& block, const QString& prefix)
{
    if (!block)
        return;
    try {
        block();
    } catch (const std::exception& e) {
        Messenger().showMessage(prefix + QString::fromUtf8(e.what()), IMessenger::Warning);
    } catch (...) {
        Messenger().showMessage(prefix + QStringLiteral("未知错误"), IMessenger::Warning);
    }
}

TAppStartUp::Result TAppStartUp::Start()
{
    try {
        return StartSteps();
    } catch (const std::exception& e) {
        Messenger().showMessage(QStringLiteral("系统启动失败") + QLatin1Char('\n') + ErrorText(e),
                                IMessenger::Critical);
    } catch (...) {
        Messenger().showMessage(QStringLiteral("系统启动失败") + QLatin1Char('\n') +
                                    QStringLiteral("未知错误"),
                                IMessenger::Critical);
    }
    Shutdown();
    return Result::Failed;
}

TAppStartUp::Result TAppStartUp::StartSteps()
{
    WindowDispatch::Install(nullptr);
    TModuleRegistry::Clear();
    runningStartUp = this;
    pendingSms() = TPendingSms();
    // Every window opens inside the screen, down to 1024x768.
    ScreenFit::KeepWindowsOnScreen(QCoreApplication::instance());

    // 1. Splash.
    m_splash = new TfrmAppStartUp();
    m_splash->show();
    m_splash->repaint();
    QCoreApplication::processEvents();

    // 2. The database must open. The detail tells the operator which file
    // failed and why; nothing is written to it.
    const TDatabaseCheck check = TDBHelper::CheckDatabase();
    if (!check.Ok) {
        Messenger().showMessage(QStringLiteral("数据库连接失败") + QLatin1Char('\n') + check.Reason,
                                IMessenger::Critical);
        return Result::DatabaseFailed;
    }

    // 3. Application title.
    QApplication::setApplicationName(ApplicationTitle());

    // 4. One copy per program folder: a second copy ends silently.
    m_lock =
        std::make_unique<QLockFile>(TDBHelper::GetAppPath() + ApplicationTitle() + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return Result::AlreadyRunning;
    }
    // Marks the database open until the shutdown: found at the next start,
    // it tells that this session did not end cleanly and the pages are
    // checked then, in the background.
    m_pageCheckPending = QFileInfo::exists(TDBHelper::OpenMarkerPath());
    {
        QFile marker(TDBHelper::OpenMarkerPath());
        if (marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
            marker.write(QByteArray::number(QCoreApplication::applicationPid()));
    }

    // 5 to 14. Modules and long-lived windows.
    CreateModules();

    // 16. Fingerprint reader, only when switched on.
    if (DMSys->GetEnrollEnabled())
        RunGuarded(m_hooks.openFingerprint);

    // 17.1 The navigation window's commands.
    WireNavigation();

    // 17.2 Clock guard settings, run clock, last-use-time saver.
    DMSys->LoadStartupSettings();
    // 17.6 Settings of the data modules; the sales module also hands its
    // workday begin time to the system and common modules.
    DM_BaseData->LoadSettings();
    DM_Member->LoadSettings();
    DM_Member->OnBusinessDayRefresh = [](int group, const QDateTime& date) {
        if (DM_Thread)
            DM_Thread->StartBusinessDayRefresh(group, date);
    };
    DM_Sale->LoadSettings();
    DM_Sale->StartBusinessDayRefresh = [](int group, const QDate& date) {
        if (DM_Thread)
            DM_Thread->StartBusinessDayRefresh(group, date.startOfDay());
    };
    fm_ConsumeItemInput->SetOptions(DM_Sale->ItemInputOptions());
    fm_ConsumeItemInput->SetSpaceConfirms(DM_Sale->GetSaleBillCardNONewPOS());
    fm_ConsumeItemInput->OnOptionsChanged = [] {
        DM_Sale->StoreItemInputOptions(fm_ConsumeItemInput->Options());
    };
    DM_Material->LoadSettings();
    DM_Material_TakeStock->LoadSettings();
    DM_Material_InOut_Category_Day->LoadSettings();
    DM_Employee->LoadSettings();
    DMBillPrint->LoadPrintSettings();
    InstallCardReceipts();
    InstallStockBillPrint();
    // Bills that change rebuild the employees' daily item turnover.
    dm_BackCalc->SetConnection(DMSys->Connection());
    dm_BackCalc->AutoUpload = DM_Employee->GetAutoUploadItemTurnover();
    DM_Sale->PrepareBillRecalc = [] { dm_BackCalc->PrepareBillRecalc(); };
    DM_Sale->RecalcBillTurnover = [](int billId, int delayMs) {
        dm_BackCalc->RecalcBillTurnover(billId, delayMs);
    };
    TBillTrialSheet::RecalcDaysTurnover() = [](const QDate& start, const QDate& end) {
        dm_BackCalc->RecalcDaysTurnover(start.startOfDay(), end.startOfDay());
    };
    // The reminder counters start from nothing; background work may run.
    DM_Remind->ClearCounters();
    DM_Thread->Start();
    WireReminderSmsAndClientAccess();

    // 17.7 Customer display.
    RunGuarded(m_hooks.openCustomerDisplay);
    return Result::Started;
}

namespace {

// A remote call without a callback waits in the link's own wait window; the
// runtime parameters set its time-out and whether it can be stopped.
void WireRemoteCallWait()
{
    Tdm_RemoteSvr::TStoppableWait remoteWait;
    remoteWait.WaitForCall = [](quint64 id, int delay) {
        return fm_RemoteCallWaitResult->WaitForCall(id, delay);
    };
    remoteWait.CallSucceeded = [](quint64 id) {
        if (fm_RemoteCallWaitResult)
            fm_RemoteCallWaitResult->CallSucceeded(id);
    };
    remoteWait.CallFailed = [](quint64 id, const QString& error) {
        if (fm_RemoteCallWaitResult)
            fm_RemoteCallWaitResult->CallFailed(id, error);
    };
    dm_RemoteSvr->SetStoppableWaitWindow(remoteWait);
    TRuntimeParamSettings::RemoteCallSettingsChanged() = [](int seconds, bool canSelfStop) {
        if (!dm_RemoteSvr)
            return;
        dm_RemoteSvr->SetCallTimeoutSec(seconds > 0 ? seconds : 20);
        dm_RemoteSvr->SetStoppableWait(canSelfStop);
    };
}

// The send dialog shows the client's account and messages and takes member
// numbers from the recipient filter; sends to many numbers wait in the
// shared wait dialog.
void WireSmsClient()
{
    dm_CSSMS->OnAccountStatusChanged = [](Tdm_CSSMS* sms) {
        if (fm_SMSOperateDlg3)
            fm_SMSOperateDlg3->ShowAccountStatus(sms);
        else
            pendingSms().statusChanged = true;
    };
    dm_CSSMS->OnMessage = [](const QString& text) {
        if (fm_SMSOperateDlg3)
            fm_SMSOperateDlg3->LogMessage(text);
        else
            pendingSms().lines.append({dm_Common ? dm_Common->GetNow() : QDateTime::currentDateTime(), text});
    };
    dm_Common->MemberFilterDialog = &Tfm_FilteMemberMobileCode::Execute;
    TRuntimeParamSettings::SaleSmsContentEditor() = [] {
        TfrmSaleSMSContentEdit::Execute();
        return true;
    };
    dm_CSSMS->WaitDialog.Prepare = [] { fm_DisposeWaitDlg->PrepareWait(); };
    dm_CSSMS->WaitDialog.ShowWait = [](const QString& content, QString& error, int delay, int minimum) {
        return fm_DisposeWaitDlg->ShowWait(content, &error, delay, minimum);
    };
    dm_CSSMS->WaitDialog.ReportResult = [](bool done, const QString& error) {
        fm_DisposeWaitDlg->ReportResult(done, error);
    };
    dm_CSSMS->WaitDialog.ReportProgress = [](int first, int last, int current) {
        fm_DisposeWaitDlg->ReportProgress(first, last, current);
    };
}

// The windows of the rooms below the reports, opened by id through the
// dispatcher; the sale bill's help command with them.
void RegisterRoomWindows(const TOpenerSink& sink)
{
    RegisterDevicesWindows(sink);
    RegisterMembersWindows(sink);
    RegisterCardsWindows(sink);
    RegisterSalesWindows(sink);
    TfrmSaleBill::CommandHandlers().insert(QStringLiteral("mnuHelpClick"),
                                           [](TfrmSaleBill&) { TfrmHelp::ShowHelp(); });
    RegisterStaffWindows(sink);
    RegisterAttendanceWindows(sink);
    RegisterCommissionWindows(sink);
    RegisterStockWindows(sink);
    RegisterAllotWindows(sink);
}

// The stock module's background requests: the daily material summary (the
// request is handed over as a copy) and the business-day figures.
void WireStockBackgroundWork()
{
    DM_Thread->DayServices.SetMaterialRequest = [](const QString& products, const QDateTime& date) {
        DM_Material_InOut_Category_Day->QueueRequest(products, date.date());
    };
    DM_Thread->DayServices.RebuildMaterialDay = [](const QSqlDatabase& db) {
        DM_Material_InOut_Category_Day->RebuildQueued(db);
    };
    DM_Material->StartMaterialDayRefresh = [](const QStringList& materials, const QDate& date) {
        DM_Thread->StartMaterialDayRefresh(materials.join(QLatin1Char(',')), date.startOfDay());
    };
    DM_Thread->DayServices.SetBusinessRequest = [](int group, const QDateTime& date) {
        DM_Business_Day->QueueRequest(group, date);
    };
    DM_Thread->DayServices.RefreshBusinessRequested = [](const QSqlDatabase& db) {
        DM_Business_Day->RefreshRequested(db);
    };
    DM_Material->StartBusinessDayRefresh = [](int group, const QDate& date) {
        DM_Thread->StartBusinessDayRefresh(group, date.startOfDay());
    };
    // The expense module asks for the shop income and expense figures after
    // an audit or void.
    DM_Expense->StartBusinessDayRefresh = [](int group, const QDate& date) {
        DM_Thread->StartBusinessDayRefresh(group, date.startOfDay());
    };
}

// Upload mode is the upload queue's switch: while it is on, the expense
// bills, the items, the product stock, the bill audit sheet's changes and a
// top-up's changed pay mode are queued for the server. Each entry is written
// on the connection of the change it records, inside that change's unit.
void WireUploadQueue()
{
    const auto uploadMode = [] { return dm_UploadRecords && dm_UploadRecords->IsUploadEnabled(); };
    DM_Expense->IsUploadMode = uploadMode;
    DM_Expense->EnqueueUpload = [](const QSqlDatabase& db, const QString& table, const QString& guid,
                                   int keyId) {
        if (dm_UploadRecords)
            dm_UploadRecords->EnqueueRecord(db, table, guid, false, 1, keyId);
    };
    DM_Material->IsUploadMode = uploadMode;
    SalesUpload().IsOn = uploadMode;
    SalesUpload().QueueItem = [](const QSqlDatabase& db, int itemId) {
        if (dm_UploadRecords)
            dm_UploadRecords->QueueProductItem(db, itemId);
    };
    SalesUpload().QueueRecord = [](const QSqlDatabase& db, const QString& table, const QString& guid,
                                   int action, int keyId) {
        if (dm_UploadRecords)
            dm_UploadRecords->EnqueueRecord(db, table, guid, false, action, keyId);
    };
    TCardDayDeposits::UploadQueue() = [](const QSqlDatabase& db, const QString& table, const QString& guid,
                                         int keyId, int action, bool updateCorrespondence) {
        if (dm_UploadRecords)
            dm_UploadRecords->EnqueueRecord(db, table, guid, updateCorrespondence, action, keyId);
    };
}

// The sale module's stock bills and save-time stock check go through the
// stock module; the item list rebuilds product lots through it and its edit
// window opens the unit dictionary.
void WireSaleStockLinks()
{
    DM_Sale->BackOutStockBillsOfSale = [](const QString& guid, const QString& code) {
        return DM_Material->BackOutBillsOfSale(guid, code);
    };
    DM_Sale->PostSaleOutBill = [](int billId, const QString& guid) {
        return DM_Material->PostSaleOutBill(billId, guid);
    };
    DM_Sale->HasEnoughStock = [](int billType, int itemId, double amount) {
        return DM_Material->HasEnoughStock(billType, itemId, amount);
    };
    TfrmProductItemList::SetLotRebuilder(
        [](int productId) { return DM_Material->RebuildProductLots(productId); });
    TfrmProductItemEdit::SetUnitEditor([] { TfrmBaseData::ShowBranch(QStringLiteral("单位")); });
}

// The front desk reaches the member chooser and the card windows; the member
// list issues cards through the card dialog and opens the member's credit
// ledger.
void WireMemberAndCardLinks()
{
    SaleBillBuyerLinks().PickMemberId = [] { return TfrmMemberList::PickMemberId(); };
    TfrmMemberList::EditCard = [](int cardId, int memberId, int saleType) {
        return TfrmMemberCardInfo::EditCard(cardId, memberId, saleType);
    };
    TfrmMemberList::ShowMemberCredit = [](int memberId, bool canRepay) {
        Tfm_MemberCreditAccountDetails::ShowMemberCredit(QSqlDatabase(), memberId, canRepay);
    };
    SaleBillBuyerLinks().ShowCardStatusLog = [](const QString& cardNo) {
        return TfrmMemberCardManageList::ShowCardStatusLog(cardNo);
    };
    // The card list answers ';'-joined pairs; the sale bill reads the
    // number from a "CardNO=" line.
    SaleBillBuyerLinks().PickCard = [] {
        const auto& pick = TfrmMemberCardManage::links().PickCard;
        const QString number =
            pick ? Tvx_StrTools::GetEncodedParamValue(pick(), QStringLiteral("CardNO")) : QString();
        return number.isEmpty() ? QString() : QStringLiteral("CardNO=") + number;
    };
    SaleBillBuyerLinks().PickCardOfMember = [](int memberId) {
        int cardId = 0;
        QString cardNo;
        TfrmMemberCardSel::PickCardOfMember(memberId, cardId, cardNo);
        return cardNo;
    };
}

// The sale bill's visual-card commands, when the printer is usable.
void WireSaleBillVisualCard()
{
    TSaleBillCommandHooks& visual = SaleBillCommandHooks();
    if (!DM_VisualCard || !DM_VisualCard->Usable())
        return;
    visual.ReadCardNumber = [] {
        QString number;
        DM_VisualCard->ReadCardNumber(0, number);
        return number;
    };
    visual.CardIn = [] { return DM_VisualCard->CardIn(); };
    visual.CardOut = [] { return DM_VisualCard->CardOut(); };
    visual.EraseCard = [] { return DM_VisualCard->EraseCard(); };
    visual.CleanDevice = [] { return DM_VisualCard->CleanDevice(); };
    visual.PrintVisualCard = [](int billId) { return DM_VisualCard->PrintSaleBill(billId); };
}

// The report and online windows, registered after the links above.
void RegisterReportAndOnlineWindows(const TOpenerSink& sink)
{
    RegisterReportsWindows(sink);
    RegisterBusinessWindows(sink);
    RegisterEmployeeGainWindows(sink);
    RegisterTurnoverSheetWindows(sink);
    RegisterOnlineWindows(sink);
    RegisterOnlineSyncWindows(sink);
}

// Notices rise while the main window is active, also around every window the
// dispatcher opens.
void WireNotices()
{
    QObject::connect(dmSystemWin, &TdmSystemWin::MainFormDeactivate, DM_Notify,
                     [] { DM_Notify->SetMainWindowActive(false); });
    QObject::connect(dmSystemWin, &TdmSystemWin::MainFormActivate, DM_Notify,
                     [] { DM_Notify->SetMainWindowActive(true); });
    frmMDIMain->hooks().activeChanged = [](bool active) {
        if (DM_Notify)
            DM_Notify->SetMainWindowActive(active);
    };
    frmMDIMain->hooks().showServerMessages = [] {
        if (frmNavigation_Alder && frmNavigation_Alder->Desk())
            frmNavigation_Alder->Desk()->ShowServerMessages();
    };
}

} // namespace

// Steps 5 to 15 in their order: the modules are made in the order their
// constructors rely on, then wired to each other, then their windows are
// registered with the dispatcher.
void TAppStartUp::CreateModules()
{
    QObject* app = QCoreApplication::instance();

    // 5. The system data module connects and reads its settings.
    DMSys = new TDMSys(app);
    Keep(QStringLiteral("TDMSys"), DMSys);

    // 6.
    CreateSharedModules(app);

    // 7. The common module's second connection targets the same file.
    dm_Common->SetDataBasePassword(TDMSys::GetDataBasePassword());
    dm_Common->SetDataBaseFile(TDMSys::GetDataBaseDir() + TDMSys::GetDataBaseFileName());

    // 8.
    CreateRoomModules(app);

    // 9. Shared wait windows (not owned by the application).
    CreateWaitWindows();

    // 10. Visual-card printer.
    RunGuarded(m_hooks.initVisualCard, QStringLiteral("可视卡模块初始化错误,"));

    // 11. Card machine.
    RunGuarded(m_hooks.openCardMachine);

    // 12. The bank POS terminal, the online services, the main window.
    CreateServiceModules(app);
    CreateMainWindow();

    // 14.
    fm_SelectItemTool = new Tfm_SelectItemTool();
    Keep(QStringLiteral("Tfm_SelectItemTool"), fm_SelectItemTool);
    fm_ConsumeItemInput = new Tfm_ConsumeItemInput();
    Keep(QStringLiteral("Tfm_ConsumeItemInput"), fm_ConsumeItemInput);

    // 15. Core wiring.
    WireCoreServices();
    WireRemoteCallWait();
    WireSmsClient();

    // The subsystems' windows, opened by id through the dispatcher, and the
    // links between the rooms.
    const TOpenerSink sink = [](int id, TWindowOpener opener) {
        dmSystemWin->RegisterOpener(id, std::move(opener));
    };
    RegisterRoomWindows(sink);
    WireStockBackgroundWork();
    WireUploadQueue();
    WireSaleStockLinks();
    WireMemberAndCardLinks();
    WireSaleBillVisualCard();
    RegisterReportAndOnlineWindows(sink);
    WindowDispatch::Install([](TWindowRequest& request) { return dmSystemWin->OpenWindow(request); });

    WireNotices();
}

void TAppStartUp::Keep(const QString& name, QObject* module)
{
    TModuleRegistry::Add(name, module);
    m_owned.append(module);
}

void TAppStartUp::CreateSharedModules(QObject* app)
{
    DM_Model_BasicData_SystemProfile = new TDM_Model_BasicData_SystemProfile(app);
    Keep(QStringLiteral("TDM_Model_BasicData_SystemProfile"), DM_Model_BasicData_SystemProfile);
    DM_Basic = new TDM_Basic(app);
    Keep(QStringLiteral("TDM_Basic"), DM_Basic);
    dm_RemoteSvr = new Tdm_RemoteSvr(app);
    Keep(QStringLiteral("Tdm_RemoteSvr"), dm_RemoteSvr);
    dm_Common = new Tdm_Common(app);
    Keep(QStringLiteral("Tdm_Common"), dm_Common);
    dm_BackCalc = new Tdm_BackCalc(app);
    Keep(QStringLiteral("Tdm_BackCalc"), dm_BackCalc);
    dm_SvrReduData = new Tdm_SvrReduData(app);
    Keep(QStringLiteral("Tdm_SvrReduData"), dm_SvrReduData);
    DMBasicDataPurview = new TDMBasicDataPurview(app);
    Keep(QStringLiteral("TDMBasicDataPurview"), DMBasicDataPurview);
    DM_Business_Day = new TDM_Business_Day(app);
    Keep(QStringLiteral("TDM_Business_Day"), DM_Business_Day);
    DM_Material_InOut_Category_Day = new TDM_Material_InOut_Category_Day(app);
    Keep(QStringLiteral("TDM_Material_InOut_Category_Day"), DM_Material_InOut_Category_Day);
    DM_Model_Member = new TDM_Model_Member(app);
    Keep(QStringLiteral("TDM_Model_Member"), DM_Model_Member);
    MemberController = new TMemberController(app);
    Keep(QStringLiteral("TMemberController"), MemberController);
    m_owned.append(TModuleRegistry::AddPlaceholder(QStringLiteral("TDM_AccountMonth"), app));
    DM_SMSSendQueue = new TDM_SMSSendQueue(app);
    Keep(QStringLiteral("TDM_SMSSendQueue"), DM_SMSSendQueue);
    DM_Notify = new TDM_Notify(app);
    Keep(QStringLiteral("TDM_Notify"), DM_Notify);
    DM_Thread = new TDM_Thread(app);
    Keep(QStringLiteral("TDM_Thread"), DM_Thread);
    InstallMemberRemindSources(DM_Thread->RemindSources);
    DM_Remind = new TDM_Remind(app);
    Keep(QStringLiteral("TDM_Remind"), DM_Remind);
    dm_ICCardMachine_MifareOne = new Tdm_ICCardMachine_MifareOne(app);
    Keep(QStringLiteral("Tdm_ICCardMachine_MifareOne"), dm_ICCardMachine_MifareOne);
    dm_ICCardMachine_RCP1009 = new Tdm_ICCardMachine_RCP1009(app);
    Keep(QStringLiteral("Tdm_ICCardMachine_RCP1009"), dm_ICCardMachine_RCP1009);
    dm_ICCardMachine_YP300U = new Tdm_ICCardMachine_YP300U(app);
    Keep(QStringLiteral("Tdm_ICCardMachine_YP300U"), dm_ICCardMachine_YP300U);
    DM_Model_SysUser = new TDM_Model_SysUser(app);
    Keep(QStringLiteral("TDM_Model_SysUser"), DM_Model_SysUser);
    SwipeCard = new TSwipeCard(app);
    Keep(QStringLiteral("TSwipeCard"), SwipeCard);
    DM_CustomerDisplay = new TDM_CustomerDisplay(app);
    Keep(QStringLiteral("TDM_CustomerDisplay"), DM_CustomerDisplay);
    DM_Material_TakeStock = new TDM_Material_TakeStock(app);
    Keep(QStringLiteral("TDM_Material_TakeStock"), DM_Material_TakeStock);
    DM_VisualCard = new TDM_VisualCard(app);
    Keep(QStringLiteral("TDM_VisualCard"), DM_VisualCard);
}

void TAppStartUp::CreateRoomModules(QObject* app)
{
    dm_DAO = new Tdm_DAO(app);
    Keep(QStringLiteral("Tdm_DAO"), dm_DAO);
    DM_ClientAccess = new TDM_ClientAccess(app);
    Keep(QStringLiteral("TDM_ClientAccess"), DM_ClientAccess);
    DMBillPrint = new TDMBillPrint(app);
    Keep(QStringLiteral("TDMBillPrint"), DMBillPrint);
    DM_Member = new TDM_Member(app);
    Keep(QStringLiteral("TDM_Member"), DM_Member);
    DM_Material = new TDM_Material(app);
    Keep(QStringLiteral("TDM_Material"), DM_Material);
    DM_Sale = new TDM_Sale(app);
    Keep(QStringLiteral("TDM_Sale"), DM_Sale);
    DM_Expense = new TDM_Expense(app);
    Keep(QStringLiteral("TDM_Expense"), DM_Expense);
    DM_Employee = new TDM_Employee(app);
    Keep(QStringLiteral("TDM_Employee"), DM_Employee);
    dm_ICCardMachine_HY14s = new Tdm_ICCardMachine_HY14s(app);
    Keep(QStringLiteral("Tdm_ICCardMachine_HY14s"), dm_ICCardMachine_HY14s);
    dm_ICCardMachine_HCE201 = new Tdm_ICCardMachine_HCE201(app);
    Keep(QStringLiteral("Tdm_ICCardMachine_HCE201"), dm_ICCardMachine_HCE201);
    dm_CardDevice = new Tdm_CardDevice(app);
    Keep(QStringLiteral("Tdm_CardDevice"), dm_CardDevice);
    dm_MagCardKeyboard = new Tdm_MagCardKeyboard(app);
    Keep(QStringLiteral("Tdm_MagCardKeyboard"), dm_MagCardKeyboard);
    dm_UploadRecords = new Tdm_UploadRecords(app);
    Keep(QStringLiteral("Tdm_UploadRecords"), dm_UploadRecords);
    dm_Enroll = new Tdm_Enroll(app);
    Keep(QStringLiteral("Tdm_Enroll"), dm_Enroll);
    dm_AccountMgr = new Tdm_AccountMgr(app);
    Keep(QStringLiteral("Tdm_AccountMgr"), dm_AccountMgr);
    dmSystemWin = new TdmSystemWin(app);
    Keep(QStringLiteral("TdmSystemWin"), dmSystemWin);
    DM_BaseData = new TDM_BaseData(app);
    Keep(QStringLiteral("TDM_BaseData"), DM_BaseData);
}

void TAppStartUp::CreateWaitWindows()
{
    fm_RemoteCallWaitResult = new Tfm_RemoteCallWaitResult();
    Keep(QStringLiteral("Tfm_RemoteCallWaitResult"), fm_RemoteCallWaitResult);
    fm_RemoteCallWaitDlg = new Tfm_RemoteCallWaitDlg();
    Keep(QStringLiteral("Tfm_RemoteCallWaitDlg"), fm_RemoteCallWaitDlg);
    fm_DisposeWaitDlg = new Tfm_DisposeWaitDlg();
    Keep(QStringLiteral("Tfm_DisposeWaitDlg"), fm_DisposeWaitDlg);

    // The PIN dialog of the card machines and the workstation's beep.
    Tfm_CardPwdInputCancel::RegisterAsPinDialog();
    SetSystemBeepHandler([] { QApplication::beep(); });
}

void TAppStartUp::CreateServiceModules(QObject* app)
{
    // The bank POS terminal stores its records through the data-access
    // object.
    dm_BankPosMachine = new Tdm_BankPosMachine(app);
    Keep(QStringLiteral("Tdm_BankPosMachine"), dm_BankPosMachine);
    dm_BankPosMachine->OnSaveRecord = [](const QString& record) { return dm_DAO->SavePosRecord(record); };
    Tfm_BankPosMachineOperateInfo::Install(dm_BankPosMachine);
    dm_CSSMS = new Tdm_CSSMS(app);
    Keep(QStringLiteral("Tdm_CSSMS"), dm_CSSMS);
    dm_OnlineBuy = new Tdm_OnlineBuy(app);
    Keep(QStringLiteral("Tdm_OnlineBuy"), dm_OnlineBuy);
    dm_ImageOperate = new Tdm_ImageOperate(app);
    Keep(QStringLiteral("Tdm_ImageOperate"), dm_ImageOperate);
    dm_ImageOperate->Start(DMSys->GetLocalImagePath(), QString(), 150, 200, 300, 400);
    // The SMS and client-access services go through the configured proxy.
    const TSoapProxy proxy{DMSys->GetAllowUseProxy(), DMSys->GetSoapProxy(), DMSys->GetSoapProxyUserName(),
                           DMSys->GetSoapProxyPassword()};
    dm_CSSMS->SetProxy(proxy);
    dm_OnlineBuy->SetProxy(proxy);
}

void TAppStartUp::CreateMainWindow()
{
    frmMDIMain = new TfrmMDIMain();
    frmMDIMain->hooks().loginOnStartup = [] { return LoginOnStartup(); };
    // Sale setting 254, read from the settings table until the sales module
    // keeps it.
    frmMDIMain->hooks().useBankPos = [] { return DM_Model_BasicData_SystemProfile->GetBool(254, false); };
    frmMDIMain->hooks().bankPosSignIn = [] { dm_BankPosMachine->SignIn(); };
    frmMDIMain->setAttribute(Qt::WA_DeleteOnClose, false);
    Keep(QStringLiteral("TfrmMDIMain"), frmMDIMain);
    auto* navigation = new TfrmNavigation_Alder();
    Keep(QStringLiteral("TfrmNavigation_Alder"), navigation);
    frmMDIMain->SetNavigation(navigation);
    dmSystemWin->BindFormControls(navigation);
    navigation->actions().bindPage = [](QWidget* page) {
        if (dmSystemWin)
            dmSystemWin->BindFormControls(page);
    };
    // The SMS send dialog is made when it is first needed; the client's
    // messages and account state wait for it until then.
    navigation->actions().sms = [] {
        if (Tfm_SMSOperateDlg3* dialog = SmsDialog())
            dialog->Execute();
    };
}

void TAppStartUp::WireCoreServices()
{
    dm_Common->SetMemberPhoneConnection(DMSys->Connection());
    dm_Common->ClockHandler = [] { return DMSys->GetNow(); };
    dm_DAO->BindConnection(DMSys->Connection());
    TGridExport::Install(dm_Common);
    TfrmReportBase::ColumnChooser = &TfrmSetDBGEhCols::ChooseColumns;
    WireFingerprints();
    DMSys->CreateWaitingWindow = &TfrmWaiting::Create;
    // Every text message leaves through the SMS client; its content editor
    // is the shared one.
    DMSys->SetSmsService(dm_CSSMS);
    DMSys->EditSmsContent = &TFrmSMSSendContent::Execute;
}

void TAppStartUp::WireFingerprints()
{
    // Who finds out about a driver, and the windows that use fingerprints
    // before their own modules exist.
    DMSys->HasEnrollDriver = [] { return dm_Enroll && dm_Enroll->HasDriver(); };
    Tloginfrm::BeginEnrollSearch = [](int kind) {
        try {
            dm_Enroll->BeginSearch(kind);
        } catch (const std::exception& e) {
            Messenger().showMessage(ErrorText(e));
        }
    };
    Tloginfrm::SetEnrollSearchReceiver = [](const std::function<void(int)>& receiver) {
        if (dm_Enroll)
            dm_Enroll->OnSearchResult = receiver;
    };
    dm_CardDevice->Fingerprint.HasDriver = [] { return dm_Enroll && dm_Enroll->HasDriver(); };
    dm_CardDevice->Fingerprint.SwapVerifyResult = [](std::function<void(bool)> handler) {
        if (!dm_Enroll)
            return std::function<void(bool)>();
        std::function<void(bool)> previous = std::move(dm_Enroll->OnVerifyResult);
        dm_Enroll->OnVerifyResult = std::move(handler);
        return previous;
    };
    dm_CardDevice->Fingerprint.BeginVerify = [](int kind, int id) {
        if (dm_Enroll)
            dm_Enroll->BeginVerify(kind, id);
    };
}

void TAppStartUp::WireNavigation()
{
    if (!frmNavigation_Alder)
        return;
    auto& a = frmNavigation_Alder->actions();
    a.openWindow = [](int id) {
        QString message;
        try {
            dmSystemWin->OpenWindow(id, message);
        } catch (const std::exception& e) {
            message = QString::fromUtf8(e.what());
        }
        if (!message.isEmpty())
            Messenger().showMessage(message);
    };
    a.deskSettings = [] { return TfrmDeskSet::Execute(1); };
    a.help = [] { TfrmHelp::ShowHelp(); };
    a.operationGuide = [] { dmSystemWin->ShowOperationGuide(); };
    a.safeExit = [] {
        if (frmMDIMain)
            frmMDIMain->close();
    };
    // Leaving from the re-login window ends the program with the same close
    // sequence as 安全退出, without the close dialog.
    a.terminate = [] {
        if (frmMDIMain)
            frmMDIMain->EndSession();
        else
            DMSys->ScheduleTerminate(0);
    };
    // Leaving from the lock ends the program the same way.
    a.lockScreen = [] {
        if (!LockScreen(frmMDIMain))
            frmNavigation_Alder->actions().terminate();
    };
    a.changePassword = [] { TfrmSysUserEdit::EditOwnPassword(frmMDIMain); };
    a.checkUpdate = [] {
        // A check asked for by the operator reports its outcome.
        DMSys->SetUpgraderQuiet(false);
        TOnlineUpgrader upgrader;
        upgrader.CheckForUpdate();
    };
    // The work desk's counters open the customer lists.
    if (TFram_Desk* desk = frmNavigation_Alder->Desk()) {
        auto& d = desk->hooks();
        d.openWindow = [](int id, QString& message) { return dmSystemWin->OpenWindow(id, message); };
        d.showReminders = [](const QDateTime& date) { TfrmMemberRemindList::ShowReminders(0, date.date()); };
        d.showBalanceRemind = [](int mode) { TfrmMemberCardBalanceRemind::ShowBalanceRemind(mode); };
        d.showNoSaleRemind = [] { TfrmMemberNoSaleRemind::ShowMemberNoSaleRemind(); };
        d.showRankingList = [] { TfrmMemberRankinglist::ShowMemberRankingList(); };
        d.showCreditList = [](double lower, double upper) {
            TfrmMemberByCredit::ShowMemberCreditList(lower, upper);
        };
    }
    a.relogin = [] { return ShowLoginDialog(false); };
    a.afterRelogin = [] {
        if (frmMDIMain) {
            frmMDIMain->LoadIdentityAndTitle();
            frmMDIMain->InstallMainMenu();
        }
    };
}

void TAppStartUp::Finish()
{
    delete m_splash;
    m_splash = nullptr;
    if (frmMDIMain) {
        // Without a window manager a maximised window keeps its normal size:
        // start it on the whole screen.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            frmMDIMain->setGeometry(screen->availableGeometry());
        frmMDIMain->showMaximized();
    }
    // The page check reads the whole file on a connection of its own: it
    // starts once the first screen is up (logged in, menu and navigation
    // ready), so that it never competes with them.
    if (m_pageCheckPending) {
        if (frmMDIMain && !frmMDIMain->ShowSequenceDone()) {
            auto started = std::make_shared<QMetaObject::Connection>();
            *started = connect(frmMDIMain, &TfrmMDIMain::ShowSequenceFinished, this, [this, started] {
                disconnect(*started);
                if (m_pageCheckPending && !m_pageCheck)
                    StartPageCheck();
            });
        } else {
            StartPageCheck();
        }
    }
    // The automatic update check (setting 909) stays quiet unless a newer
    // version exists.
    if (DMSys && DMSys->GetAutoCheckUpdate())
        QTimer::singleShot(3000, DMSys, [] {
            TOnlineUpgrader upgrader;
            upgrader.CheckForUpdate();
        });
}

QString TAppStartUp::DamageMessage(const QString& finding)
{
    return finding +
           QStringLiteral("\n为防止数据进一步损坏，程序已停止写入数据库：现在只能查询，不能保存任何修改。"
                          "\n请退出程序，用最近的备份还原数据库，或联系技术支持。");
}

QString TAppStartUp::WritingStoppedText()
{
    return QStringLiteral("数据库文件已损坏，程序已停止写入数据库，不能保存修改。"
                          "请用最近的备份还原数据库，或联系技术支持。");
}

void TAppStartUp::StartPageCheck()
{
    delete m_pageCheck;
    m_pageCheck = new TDbPageCheck(this);
    connect(m_pageCheck, &TDbPageCheck::Progress, this, [](int percent) {
        if (frmNavigation_Alder)
            frmNavigation_Alder->ShowDatabaseCheck(percent);
    });
    connect(m_pageCheck, &TDbPageCheck::Finished, this, [this](const TDatabaseCheck& result) {
        if (result.Ok) {
            m_pageCheckPending = false;
            if (frmNavigation_Alder)
                frmNavigation_Alder->EndDatabaseCheck(QString());
            return;
        }
        // Damage: nothing more is written to the file. The marker stays, so
        // the next start checks again.
        TDBHelper::StopWriting(WritingStoppedText());
        if (frmNavigation_Alder)
            frmNavigation_Alder->EndDatabaseCheck(QStringLiteral("数据库已损坏，已停止写入"));
        Messenger().showMessage(DamageMessage(result.Reason), IMessenger::Critical);
    });
    if (frmNavigation_Alder)
        frmNavigation_Alder->ShowDatabaseCheck(0);
    m_pageCheck->Start(TDBHelper::GetDataBaseFilePath());
}

int TAppStartUp::Run(QApplication& app)
{
    const Result r = Start();
    if (r != Result::Started)
        return r == Result::AlreadyRunning ? 0 : 1;
    Finish();
    const int code = app.exec();
    Shutdown();
    return code;
}

void TAppStartUp::Shutdown()
{
    // A check still running ends first: it has its own connection.
    delete m_pageCheck;
    m_pageCheck = nullptr;
    // Free in reverse order of creation.
    for (auto it = m_owned.rbegin(); it != m_owned.rend(); ++it)
        delete it->data();
    m_owned.clear();
    frmMDIMain = nullptr;
    fm_DisposeWaitDlg = nullptr;
    fm_RemoteCallWaitResult = nullptr;
    fm_RemoteCallWaitDlg = nullptr;
    dm_RemoteSvr = nullptr;
    TRuntimeParamSettings::RemoteCallSettingsChanged() = {};
    fm_SelectItemTool = nullptr;
    fm_ConsumeItemInput = nullptr;
    fm_SMSOperateDlg3 = nullptr;
    pendingSms() = TPendingSms();
    if (runningStartUp == this)
        runningStartUp = nullptr;
    dm_CSSMS = nullptr;
    dm_OnlineBuy = nullptr;
    dm_UploadRecords = nullptr;
    dm_ImageOperate = nullptr;
    DM_Basic = nullptr;
    DM_Notify = nullptr;
    DM_Thread = nullptr;
    DM_Remind = nullptr;
    dmSystemWin = nullptr;
    DM_BaseData = nullptr;
    dm_AccountMgr = nullptr;
    DM_Sale = nullptr;
    DMBillPrint = nullptr;
    DM_Member = nullptr;
    MemberController = nullptr;
    DM_Model_Member = nullptr;
    DM_VisualCard = nullptr;
    dm_CardDevice = nullptr;
    dm_MagCardKeyboard = nullptr;
    dm_ICCardMachine_HY14s = nullptr;
    dm_ICCardMachine_HCE201 = nullptr;
    dm_Enroll = nullptr;
    dm_BankPosMachine = nullptr;
    dm_ICCardMachine_MifareOne = nullptr;
    dm_ICCardMachine_RCP1009 = nullptr;
    dm_ICCardMachine_YP300U = nullptr;
    DMBasicDataPurview = nullptr;
    DM_Model_SysUser = nullptr;
    DM_CustomerDisplay = nullptr;
    frmNavigation_Alder = nullptr;
    dm_DAO = nullptr;
    dm_SvrReduData = nullptr;
    DMSys = nullptr;
    dm_Common = nullptr;
    DM_Model_BasicData_SystemProfile = nullptr;
    Tloginfrm::BeginEnrollSearch = nullptr;
    Tloginfrm::SetEnrollSearchReceiver = nullptr;
    WindowDispatch::Install(nullptr);
    TModuleRegistry::Clear();
    if (m_lock) {
        if (!m_pageCheckPending)
            QFile::remove(TDBHelper::OpenMarkerPath());
        m_lock->unlock();
    }
    m_lock.reset();
    m_pageCheckPending = false;
    // The next session in this process starts writable again.
    TDBHelper::ResumeWriting();
}
