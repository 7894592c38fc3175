// The start-up sequence: order of the modules, the two early exits and the
// guarded device blocks.
#include "cards/ui/fram_MemberCardNO.h"
#include "core/DAOQuery.h"
#include "core/DBHelper.h"
#include "core/DMSys.h"
#include "core/DbPageCheck.h"
#include "core/Errors.h"
#include "core/Model_BasicData_SystemProfile.h"
#include "core/dm_Common.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "devices/DM_CustomerDisplay.h"
#include "devices/DM_VisualCard.h"
#include "devices/EnrollDriver_Biokey.h"
#include "devices/dm_BankPosMachine.h"
#include "devices/dm_CardDevice.h"
#include "devices/dm_Enroll.h"
#include "devices/dm_ICCardMachine_RCP1009.h"
#include "online/DM_Basic.h"
#include "online/DM_ClientAccess.h"
#include "online/DM_SMSSendQueue.h"
#include "online/dm_CSSMS.h"
#include "online/dm_OnlineBuy.h"
#include "online/ui/fm_SMSOperateDlg3.h"
#include "platform/PtyPair.h"
#include "platform/SimFingerprintEngine.h"
#include "platform/SimHY14sMachine.h"
#include "sales/DMBillPrint.h"
#include "sales/DM_Sale.h"
#include "sales/ui/SaleBillCommands.h"
#include "sales/ui/fm_ConsumeItemInput.h"
#include "shell/DM_Notify.h"
#include "shell/DM_Thread.h"
#include "shell/ModuleRegistry.h"
#include "shell/RuntimeParamSettings.h"
#include "shell/WindowIdTable.h"
#include "shell/tests/OfferedWindows.h"
#include "shell/ui/AppStartUp.h"
#include "shell/ui/ClickLabel.h"
#include "shell/ui/Fram_Desk.h"
#include "shell/ui/KorvaneApplication.h"
#include "shell/ui/dmSystemWin.h"
#include "shell/ui/frmMDIMain.h"
#include "shell/ui/frmNavigation_Alder.h"
#include "shell/ui/frmOPNavigation.h"
#include "shell/ui/frmSysUser.h"
#include "shell/ui/loginfrm.h"

#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/WhenModal.h"
#include <QAction>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSerialPort>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTranslator>
#include <QtTest>
#include <unistd.h>

namespace tst_AppStartUp_unit {

namespace {

QByteArray digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class tst_AppStartUp : public QObject
{
    Q_OBJECT
private slots:
    void modulesAreCreatedInOrder();
    void smsDialogOpensFromTheNavigation();
    void onlineClientsTakeTheConfiguredProxy();
    void brokenDatabaseEndsStartUp_data();
    void brokenDatabaseEndsStartUp();
    void errorDuringStartUpIsShown();
    void errorInAnEventHandlerIsShown();
    void qtSpeaksChinese();
    void failingDevicesGiveOneMessageEach();
    void unreadableCardDeviceTypeIsOneMessage();
    void configuredCardMachineIsOpened_data();
    void configuredCardMachineIsOpened();
    void serialCardMachine();
    void visualCardPrinter_data();
    void visualCardPrinter();
    void customerDisplay();
    void secondCopyEndsSilently();
    void fingerprintReader_data();
    void fingerprintReader();
    void readerThatDoesNotStartIsOneMessage();
    void bankPosTerminal();
    void pageCheckAfterAnUncleanEnd_data();
    void pageCheckAfterAnUncleanEnd();
    void everyOfferedIdOpensOrSaysSo();
    void automaticLoginShowsTheAdministratorLoggedIn();
};

void tst_AppStartUp::configuredCardMachineIsOpened_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("attached");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("none") << 0 << false << QStringList();
    QTest::newRow("MifareOne") << 4 << true << QStringList();
    QTest::newRow("RCP1009") << 5 << true << QStringList();
    QTest::newRow("YP300U") << 6 << true << QStringList();
    QTest::newRow("unknown type: no machine, still attached") << 7 << true << QStringList();
    QTest::newRow("magnetic-card keyboard") << 2 << true << QStringList();
    QTest::newRow("HCE201") << 3 << true << QStringList();
}

void tst_AppStartUp::configuredCardMachineIsOpened()
{
    QFETCH(int, type);
    QFETCH(bool, attached);
    QFETCH(QStringList, messages);
    TestHome home(TestHome::WithDatabase, QString("[CardDevice]\nCardDeviceType=%1\n").arg(type));
    ScriptedMessenger msg;
    TAppStartUp startUp;
    QCOMPARE(startUp.Start(), TAppStartUp::Result::Started);
    QCOMPARE(msg.messages, messages);
    QCOMPARE(dm_CardDevice->Attached(), attached);
}

void tst_AppStartUp::visualCardPrinter_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<int>("machine");
    QTest::newRow("none") << "Device=0\n" << false << 0;
    QTest::newRow("kind 1") << "Device=1\n" << true << 0;
    QTest::newRow("kind 2") << "Device=2\n" << true << 0;
    QTest::newRow("kind 2 with its reader") << "Device=2\nUseRfidCard=1\n" << true << 5;
}

void tst_AppStartUp::visualCardPrinter()
{
    // The printer opens before the card machine; its contactless reader
    // becomes card machine 5 on the printer's own handle.
    QFETCH(QString, settings);
    QFETCH(bool, usable);
    QFETCH(int, machine);
    TestHome home(TestHome::WithDatabase, "[CardDevice]\nCardDeviceType=0\n[VisualCard]\n" + settings);
    ScriptedMessenger msg;
    TAppStartUp startUp;
    QCOMPARE(startUp.Start(), TAppStartUp::Result::Started);
    QCOMPARE(msg.messages, QStringList());
    QCOMPARE(DM_VisualCard->Usable(), usable);
    QSqlQuery rows("select count(*) from VisualCard_PrintFmt", DMSys->Connection());
    QVERIFY(rows.next());
    QCOMPARE(rows.value(0).toInt(), usable ? 14 : 0);
    // The card number frame shows its visual-card menu only with a printer.
    QCOMPARE(Tfram_MemberCardNO::VisualCard().Usable(), usable);
    QCOMPARE(int(dm_CardDevice->DeviceType()), machine);
    if (machine == 5) {
        QCOMPARE(qintptr(dm_ICCardMachine_RCP1009->Handle()), DM_VisualCard->DeviceHandle());
        QVERIFY(!dm_ICCardMachine_RCP1009->OwnsHandle());
    }
    startUp.Shutdown();
}

void tst_AppStartUp::serialCardMachine()
{
    // Without its port: one message, no card machine.
    {
        TestHome home(TestHome::WithDatabase, "[CardDevice]\nCardDeviceType=1\nComPortIndex=9\n");
        ScriptedMessenger msg;
        TAppStartUp startUp;
        QCOMPARE(startUp.Start(), TAppStartUp::Result::Started);
        QCOMPARE(msg.messages.size(), 1);
        QVERIFY2(msg.messages.first().startsWith("IC 卡机复位失败"), qPrintable(msg.messages.first()));
        QVERIFY(!dm_CardDevice->Attached());
    }
    // The simulated machine on the program folder's COM2.
    TestHome home(TestHome::WithDatabase, "[CardDevice]\nCardDeviceType=1\nComPortIndex=2\n");
    TPtyPair line(home.filePath("COM2"), home.filePath("machine-end"));
    QVERIFY(line.Start());
    TSimSle4442Reader slot;
    TSimHY14sMachine machine(slot);
    QVERIFY(machine.Start(line.MachineEnd(), 19200));
    ScriptedMessenger msg;
    TAppStartUp startUp;
    QCOMPARE(startUp.Start(), TAppStartUp::Result::Started);
    QCOMPARE(msg.messages, QStringList());
    QVERIFY(dm_CardDevice->Attached());
    QCOMPARE(machine.Commands().mid(0, 2), (QList<QByteArray>{"S", QByteArray("P\x01", 2)}));
    startUp.Shutdown();
}

void tst_AppStartUp::customerDisplay()
{
    // A port that does not open: one message, and the display stays silent.
    {
        TestHome home(TestHome::WithDatabase, "[CustomerDisplay]\nDevice=1\nCom=9\n");
        ScriptedMessenger msg;
        TAppStartUp startUp;
        QCOMPARE(startUp.Start(), TAppStartUp::Result::Started);
        QCOMPARE(msg.messages, QStringList{"顾客显示屏 设备初始化失败"});
        QCOMPARE(DM_CustomerDisplay->ShowText("128.5"), 0);
        QCOMPARE(DM_CustomerDisplay->Clear(), 0);
    }
    // An open display is cleared when the program closes.
    TestHome home(TestHome::WithDatabase, "[CustomerDisplay]\nDevice=1\nCom=4\n");
    TPtyPair line(home.filePath("COM4"), home.filePath("display-end"));
    QVERIFY(line.Start());
    QSerialPort end;
    end.setPortName(line.MachineEnd());
    QVERIFY(end.open(QIODevice::ReadOnly));
    ScriptedMessenger msg;
    TAppStartUp startUp;
    QCOMPARE(startUp.Start(), TAppStartUp::Result::Started);
    QCOMPARE(msg.messages, QStringList());
    QVERIFY(DM_CustomerDisplay->IsOpened());
    startUp.Shutdown();
    QByteArray seen;
    while (end.waitForReadyRead(300))
        seen += end.readAll();
    QCOMPARE(seen, QByteArray("\x0C"));
}

void tst_AppStartUp::modulesAreCreatedInOrder()
{
    TestHome home;
    ScriptedMessenger msg;
    TAppStartUp startUp;
    QCOMPARE(startUp.Start(), TAppStartUp::Result::Started);
    const QStringList expected = {
        "TDMSys", "TDM_Model_BasicData_SystemProfile", "TDM_Basic", "Tdm_RemoteSvr", "Tdm_Common",
        "Tdm_BackCalc", "Tdm_SvrReduData", "TDMBasicDataPurview", "TDM_Business_Day",
        "TDM_Material_InOut_Category_Day", "TDM_Model_Member", "TMemberController", "TDM_AccountMonth",
        "TDM_SMSSendQueue", "TDM_Notify", "TDM_Thread", "TDM_Remind", "Tdm_ICCardMachine_MifareOne",
        "Tdm_ICCardMachine_RCP1009", "Tdm_ICCardMachine_YP300U", "TDM_Model_SysUser", "TSwipeCard",
        "TDM_CustomerDisplay", "TDM_Material_TakeStock", "TDM_VisualCard",
        // after the common module's target is set
        "Tdm_DAO", "TDM_ClientAccess", "TDMBillPrint", "TDM_Member", "TDM_Material", "TDM_Sale",
        "TDM_Expense", "TDM_Employee", "Tdm_ICCardMachine_HY14s", "Tdm_ICCardMachine_HCE201",
        "Tdm_CardDevice", "Tdm_MagCardKeyboard", "Tdm_UploadRecords", "Tdm_Enroll", "Tdm_AccountMgr",
        "TdmSystemWin", "TDM_BaseData", "Tfm_RemoteCallWaitResult", "Tfm_RemoteCallWaitDlg",
        "Tfm_DisposeWaitDlg",
        // after the visual-card and card-machine blocks
        "Tdm_BankPosMachine", "Tdm_CSSMS", "Tdm_OnlineBuy", "Tdm_ImageOperate", "TfrmMDIMain",
        "TfrmNavigation_Alder", "Tfm_SelectItemTool", "Tfm_ConsumeItemInput"};
    QCOMPARE(TModuleRegistry::CreationOrder(), expected);
    QCOMPARE(msg.count(), 0);
    QVERIFY(DMSys && DMSys->IsConnected());
    // Text messages leave through the SMS client, edited in its dialog and
    // waited for in the shared wait dialog; window 709 opens.
    QVERIFY(dm_CSSMS && DMSys->GetSmsService() == dm_CSSMS);
    QVERIFY(bool(DMSys->EditSmsContent));
    QVERIFY(dm_CSSMS->WaitDialog.IsInstalled());
    QVERIFY(dm_OnlineBuy && DM_Basic);
    QVERIFY(dmSystemWin->HasOpener(709));
    // The SMS send dialog shows the client's account and messages, takes
    // members from the recipient filter and opens from the navigation page;
    // the runtime parameters open the after-sale template editor.
    // The dialog is made when first needed: what the client reported before
    // shows in it then.
    QVERIFY(!fm_SMSOperateDlg3 && dm_CSSMS->OnAccountStatusChanged && dm_CSSMS->OnMessage);
    dm_CSSMS->OnMessage(QStringLiteral("短信服务已连接"));
    dm_CSSMS->OnAccountStatusChanged(dm_CSSMS);
    Tfm_SMSOperateDlg3* sms = TAppStartUp::SmsDialog();
    QVERIFY(sms && sms == fm_SMSOperateDlg3 && TAppStartUp::SmsDialog() == sms);
    QVERIFY(sms->LogBox()->toPlainText().endsWith(QStringLiteral(" 短信服务已连接")));
    QCOMPARE(sms->AccountLabel()->text(), QStringLiteral("客户未登录"));
    QVERIFY(sms->AddKindHandler && sms->PhoneListHandler);
    dm_CSSMS->OnMessage(QStringLiteral("第二条"));
    QVERIFY(sms->LogBox()->toPlainText().endsWith(QStringLiteral(" 第二条")));
    QVERIFY(bool(dm_Common->MemberFilterDialog));
    QVERIFY(bool(TRuntimeParamSettings::SaleSmsContentEditor()));
    // The stock module answers the stock bill templates and counts the
    // products under their limit for the work desk; its reports open.
    QVERIFY(DMBillPrint->OnSaleOutGetValue && DMBillPrint->OnSaleOutEndDoc);
    QVERIFY(DMBillPrint->OnBuyInGetValue && DMBillPrint->OnBuyInEndDoc);
    QVERIFY(bool(DM_Thread->RemindSources.CountProductsBelowLimit));
    // The reminder messages are ready, counted and opened for the work desk;
    // the client-access module feeds the login's server-time check; the
    // instant notices have their window.
    QVERIFY(DM_SMSSendQueue && DM_SMSSendQueue->IsReady() && DM_SMSSendQueue->ReminderCount);
    QVERIFY(frmNavigation_Alder->Desk()->hooks().showSmsQueue &&
            frmNavigation_Alder->Desk()->hooks().pendingSmsTotal);
    QVERIFY(DM_ClientAccess && DM_Thread->DayServices.FetchClientBasicInfo && DMSys->ServerInfoFetchSource);
    QVERIFY(bool(DM_Notify->ShowNotices));
    for (int id : {409, 410, 424, 428})
        QVERIFY(dmSystemWin->HasOpener(id));
    // The item input window writes its options back to the Sale settings.
    QVERIFY(fm_ConsumeItemInput && fm_ConsumeItemInput->OnOptionsChanged);
    QCOMPARE(fm_ConsumeItemInput->GetEditAmountPerItem(), DM_Sale->GetIsItemAmountAtTimeChange());
    startUp.Finish();
    QVERIFY(frmMDIMain && frmMDIMain->isVisible());
    QCOMPARE(frmMDIMain->windowTitle(), QString("Korvane美容美发管理系统  专业版"));
    QVERIFY(frmMDIMain->minimumSize().width() <= 1016 && frmMDIMain->minimumSize().height() <= 700);
    // The database is marked open until the shutdown.
    QVERIFY(QFile::exists(TDBHelper::OpenMarkerPath()));
    startUp.Shutdown();
    QVERIFY(DMSys == nullptr);
    QVERIFY(!QFile::exists(TDBHelper::OpenMarkerPath()));
}

void tst_AppStartUp::smsDialogOpensFromTheNavigation()
{
    TestHome home;
    ScriptedMessenger msg;
    TAppStartUp startUp;
    QCOMPARE(startUp.Start(), TAppStartUp::Result::Started);
    dm_CSSMS->OnMessage(QStringLiteral("短信服务已连接"));
    auto* action = frmNavigation_Alder->findChild<QAction*>(QStringLiteral("actSms"));
    QVERIFY(action);
    QString log;
    auto timer = whenModal<Tfm_SMSOperateDlg3>([&](Tfm_SMSOperateDlg3* dialog) {
        log = dialog->LogBox()->toPlainText();
        dialog->reject();
    });
    action->trigger();
    QVERIFY(log.contains(QStringLiteral(" 短信服务已连接")));
    QVERIFY(fm_SMSOperateDlg3 && !fm_SMSOperateDlg3->isVisible());
    startUp.Shutdown();
    QVERIFY(!fm_SMSOperateDlg3 && !TAppStartUp::SmsDialog());
}

void tst_AppStartUp::onlineClientsTakeTheConfiguredProxy()
{
    TestHome home(TestHome::WithDatabase, "[Online]\nAllowUseProxy=1\nHPRIO_Proxy=10.0.0.5:3128\n"
                                          "HPRIO_UserName=shop\nHPRIO_Password=pw\n");
    ScriptedMessenger msg;
    TAppStartUp startUp;
    QCOMPARE(startUp.Start(), TAppStartUp::Result::Started);
    for (const TSoapProxy& p : {dm_CSSMS->Proxy(), dm_OnlineBuy->Proxy()}) {
        QVERIFY(p.Use);
        QCOMPARE(p.Address, QStringLiteral("10.0.0.5:3128"));
        QCOMPARE(p.UserName, QStringLiteral("shop"));
        QCOMPARE(p.Password, QStringLiteral("pw"));
    }
}

void tst_AppStartUp::brokenDatabaseEndsStartUp_data()
{
    TestHome::addBrokenDatabaseRows();
    QTest::newRow("folder not writable") << "readonly"
                                         << "不能写入";
}

void tst_AppStartUp::brokenDatabaseEndsStartUp()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    TestHome home;
    const QString data = home.path() + "Data";
    if (kind == "damaged") // pages are scanned after a session that did not end cleanly
        TestHome::writeFile(TDBHelper::OpenMarkerPath(), "1");
    if (kind != "readonly")
        TestHome::breakDatabase(home.databasePath(), kind);
    else if (geteuid() == 0)
        QSKIP("the superuser writes into every folder");
    else
        QVERIFY(QFile::setPermissions(data, QFile::ReadOwner | QFile::ExeOwner));
    auto restore = qScopeGuard(
        [&] { QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
    const QByteArray before = digest(home.databasePath());
    ScriptedMessenger msg;
    TAppStartUp startUp;
    QCOMPARE(startUp.Start(), TAppStartUp::Result::DatabaseFailed);
    QCOMPARE(msg.messages.size(), 1);
    const QString text = msg.messages.first();
    QVERIFY2(text.startsWith("数据库连接失败\n") && text.contains(reason), qPrintable(text));
    QVERIFY2(text.contains(QDir::toNativeSeparators(kind == "readonly" ? data : home.databasePath())),
             qPrintable(text));
    QVERIFY(frmMDIMain == nullptr);
    QVERIFY(DMSys == nullptr);
    // Nothing was written to the file that failed the test.
    QCOMPARE(QFile::exists(home.databasePath()), kind != "missing");
    QCOMPARE(digest(home.databasePath()), before);
}

void tst_AppStartUp::errorDuringStartUpIsShown()
{
    // A settings value that is not a number fails while the system data
    // module loads its settings: start-up ends with a message, never abruptly.
    TestHome home;
    TestSql::execOnFile(home.databasePath(),
                        {"UPDATE BasicData_SystemProfile SET vhrValue = 'abc' WHERE intID = 918"});
    ScriptedMessenger msg;
    TAppStartUp startUp;
    QCOMPARE(startUp.Start(), TAppStartUp::Result::Failed);
    QCOMPARE(msg.messages, QStringList{"系统启动失败\n'abc' 不是有效的整数"});
    QVERIFY(DMSys == nullptr);
    QVERIFY(frmMDIMain == nullptr);
    // The program folder can start again at once (nothing was left locked).
    startUp.Shutdown();
}

void tst_AppStartUp::errorInAnEventHandlerIsShown()
{
    ScriptedMessenger msg;
    int runs = 0;
    QVERIFY(!TKorvaneApplication::DeliverGuarded([&]() -> bool {
        ++runs;
        RaiseError("卡机没有初始化");
    }));
    QCOMPARE(runs, 1);
    QCOMPARE(msg.messages, QStringList{"卡机没有初始化"});
    // Any error, not only the system's own.
    msg.clear();
    QVERIFY(!TKorvaneApplication::DeliverGuarded([&]() -> bool { throw std::runtime_error("outer"); }));
    QCOMPARE(msg.messages, QStringList{"outer"});
    QVERIFY(TKorvaneApplication::DeliverGuarded([] { return true; }));
}

void tst_AppStartUp::qtSpeaksChinese()
{
    QTranslator* translator = TKorvaneApplication::InstallQtTranslation();
    QVERIFY2(translator, "Qt's zh_CN translation is not installed (qt6-translations-l10n)");
    auto remove = qScopeGuard([translator] {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    });
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                         QDialogButtonBox::No);
    QCOMPARE(box.button(QDialogButtonBox::Ok)->text(), QString("确定"));
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QString("取消"));
    QCOMPARE(box.button(QDialogButtonBox::Yes)->text().remove('&').remove("(Y)"), QString("是"));
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QStringList texts = [&] {
        QStringList out;
        for (auto* label : dialog.findChildren<QLabel*>())
            out << label->text();
        return out;
    }();
    QVERIFY2(texts.join('|').contains("文件"), qPrintable(texts.join('|')));
}

void tst_AppStartUp::failingDevicesGiveOneMessageEach()
{
    TestHome home(TestHome::WithDatabase, "[Enroll]\nEnrollEnabled=1\n[CardDevice]\nCardDeviceType=4\n"
                                          "[CustomerDisplay]\nDevice=1\n");
    ScriptedMessenger msg;
    TAppStartUp startUp;
    auto fail = [](const char* text) { return [text] { throw std::runtime_error(text); }; };
    startUp.hooks().initVisualCard = fail("printer off");
    startUp.hooks().openCardMachine = fail("reader off");
    startUp.hooks().openFingerprint = fail("finger off");
    startUp.hooks().openCustomerDisplay = fail("display off");
    QCOMPARE(startUp.Start(), TAppStartUp::Result::Started);
    QCOMPARE(msg.messages,
             (QStringList{"可视卡模块初始化错误,printer off", "reader off", "finger off", "display off"}));
    startUp.Finish();
    QVERIFY(frmMDIMain && frmMDIMain->isVisible());
}

void tst_AppStartUp::unreadableCardDeviceTypeIsOneMessage()
{
    TestHome home(TestHome::WithDatabase, "[CardDevice]\nCardDeviceType=abc\n");
    ScriptedMessenger msg;
    TAppStartUp startUp;
    QCOMPARE(startUp.Start(), TAppStartUp::Result::Started);
    QCOMPARE(msg.messages.size(), 1);
    QVERIFY(msg.messages.first().contains("abc"));
}

void tst_AppStartUp::secondCopyEndsSilently()
{
    const QString exe = QStringLiteral(KORVANE_BINARY_DIR "/shell/korvane");
    if (!QFile::exists(exe))
        QSKIP("program not built");
    TestHome home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KORVANE_HOME", home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(exe, {});
    QVERIFY(first.waitForStarted());
    // The first copy holds the guard once it has gone past the database test.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.path() + "zudeverez.lock"), 20000);
    // The clock settings are the last start-up step that writes config.ini.
    QTRY_VERIFY_WITH_TIMEOUT(home.readConfig().contains("LocalImagePath"), 20000);
    // After the login the first copy stamps the last system time, and its
    // first reminder run reads the log switch (writing its default).
    QTRY_VERIFY_WITH_TIMEOUT(QRegularExpression("LastSysteTime=\\S").match(home.readConfig()).hasMatch(),
                             60000);
    QTRY_VERIFY_WITH_TIMEOUT(home.readConfig().contains("IsLog="), 60000);
    // Wait until the first copy has written all it writes at start-up (on a
    // loaded machine that takes a while).
    QByteArray settled = digest(home.configPath());
    for (int i = 0; i < 40; ++i) {
        QTest::qWait(500);
        const QByteArray now = digest(home.configPath());
        if (now == settled && i >= 2)
            break;
        settled = now;
    }
    const QByteArray configBefore = digest(home.configPath());
    const QByteArray dbBefore = digest(home.databasePath());

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(exe, {});
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(digest(home.configPath()), configBefore);
    QCOMPARE(digest(home.databasePath()), dbBefore);
    QVERIFY(first.state() == QProcess::Running);

    first.terminate();
    if (!first.waitForFinished(5000)) {
        first.kill();
        first.waitForFinished(5000);
    }
}

void tst_AppStartUp::fingerprintReader_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::newRow("switched on") << true;
    QTest::newRow("switched off") << false;
}

void tst_AppStartUp::fingerprintReader()
{
    QFETCH(bool, enabled);
    TestHome home(TestHome::WithDatabase, QString("[Enroll]\nEnrollEnabled=%1\n").arg(enabled ? 1 : 0));
    ScriptedMessenger msg;
    TAppStartUp startUp;
    QCOMPARE(startUp.Start(), TAppStartUp::Result::Started);
    QCOMPARE(msg.count(), 0);
    QCOMPARE(dm_Enroll->HasDriver(), enabled);
    QCOMPARE(DMSys->IsEnrollAvailable(), enabled);
    QCOMPARE(frmMDIMain->FingerprintControl() != nullptr, enabled);
    // The start-up keeps an identity's earlier fingers when a new one comes.
    QCOMPARE(dm_Enroll->ReplaceOldTemplates, !enabled);
    // The login window's search and the card password's verification reach
    // the facade.
    QVERIFY(Tloginfrm::BeginEnrollSearch && Tloginfrm::SetEnrollSearchReceiver);
    int found = -1;
    Tloginfrm::SetEnrollSearchReceiver([&found](int id) { found = id; });
    Tloginfrm::BeginEnrollSearch(1);
    if (enabled) {
        auto* engine = qobject_cast<TSimFingerprintEngine*>(frmMDIMain->FingerprintControl());
        QVERIFY(engine && engine->Started());
        engine->Press("nobody");
        QTRY_COMPARE(found, 0);
    }
    QCOMPARE(dm_CardDevice->Fingerprint.HasDriver(), enabled);
    startUp.Shutdown();
    QVERIFY(!Tloginfrm::BeginEnrollSearch);
}

void tst_AppStartUp::readerThatDoesNotStartIsOneMessage()
{
    TestHome home(TestHome::WithDatabase, "[Enroll]\nEnrollEnabled=1\n");
    ScriptedMessenger msg;
    TAppStartUp startUp;
    startUp.hooks().openFingerprint = [] {
        auto* engine = new TSimFingerprintEngine(frmMDIMain);
        engine->SetInitResult(-1);
        dm_Enroll->SetDriver(std::make_shared<TEnrollDriver_Biokey>(engine));
    };
    QCOMPARE(startUp.Start(), TAppStartUp::Result::Started);
    QCOMPARE(msg.messages, QStringList{"指纹设备初始化失败"});
    QVERIFY(!dm_Enroll->HasDriver());
    QVERIFY(!DMSys->IsEnrollAvailable());
    startUp.Finish();
    QVERIFY(frmMDIMain->isVisible());
}

void tst_AppStartUp::bankPosTerminal()
{
    TestHome home;
    ScriptedMessenger msg;
    TAppStartUp startUp;
    QCOMPARE(startUp.Start(), TAppStartUp::Result::Started);
    QVERIFY(dm_BankPosMachine && dm_BankPosMachine->OnSaveRecord);
    // Sale setting 254 decides whether the main window signs in.
    QVERIFY(!frmMDIMain->hooks().useBankPos());
    DM_Model_BasicData_SystemProfile->SetBool(254, "Sale", "UseBankPosMachine", true);
    QVERIFY(frmMDIMain->hooks().useBankPos());
    // The simulated terminal approves everything while its answer file is
    // empty; an approved sale is recorded through the data-access object.
    QFile answers(home.filePath("SimPosTerminal.txt"));
    QVERIFY(answers.open(QIODevice::WriteOnly));
    answers.close();
    frmMDIMain->hooks().bankPosSignIn();
    QVERIFY(dm_BankPosMachine->IsEnabled());
    const int id = dm_BankPosMachine->Consume("B001", Money::fromInt(8));
    QVERIFY(id > 0);
    QSqlQuery q(DMSys->Connection());
    QVERIFY(q.exec("select vhrBillCode, decMoney from Dev_PosMachineOperateRecord"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString() + "|" + q.value(1).toString(), QStringLiteral("B001|8"));
    QCOMPARE(msg.count(), 0);
}

void tst_AppStartUp::pageCheckAfterAnUncleanEnd_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::newRow("sound file: nothing to see") << false;
    QTest::newRow("damaged file: writing stops with the message") << true;
}

void tst_AppStartUp::pageCheckAfterAnUncleanEnd()
{
    QFETCH(bool, damaged);
    TestHome home;
    TDMSys::WriteIniString(home.configPath(), "System", "AutoShowOPNavigation", "0");
    // A table the start-up does not read: only the check of every page
    // finds the damage.
    if (damaged)
        TestHome::damageTable(home.databasePath(), "Card_WithdrawalRecords");
    // The last session did not end cleanly.
    TestHome::writeFile(TDBHelper::OpenMarkerPath(), "1");
    ScriptedMessenger msg;
    TAppStartUp startUp;
    QCOMPARE(startUp.Start(), TAppStartUp::Result::Started);
    QVERIFY(startUp.PageCheck() == nullptr);
    frmMDIMain->hooks().loginOnStartup = [] {
        TCurrentUser u;
        u.UserID = "11";
        u.UserName = "管理员";
        DMSys->SetCurrentUser(u);
        return true;
    };
    startUp.Finish();
    QVERIFY(frmMDIMain->isVisible());
    // The check starts once the first screen is up, not before.
    QVERIFY(startUp.PageCheck() == nullptr);
    auto* pane = frmNavigation_Alder->findChild<QLabel*>("paneDatabaseCheck");
    auto* bar = frmNavigation_Alder->findChild<QProgressBar*>("pbDatabaseCheck");
    QVERIFY(pane && bar);
    TDbPageCheck* check = nullptr;
    bool progressShown = false;
    std::unique_ptr<QSignalSpy> finished;
    connect(frmMDIMain, &TfrmMDIMain::ShowSequenceFinished, this, [&] {
        check = startUp.PageCheck();
        // The check's progress is on the status bar while it runs.
        progressShown = !pane->isHidden() && !bar->isHidden();
        if (check)
            finished = std::make_unique<QSignalSpy>(check, &TDbPageCheck::Finished);
    });
    QTRY_VERIFY(frmMDIMain->ShowSequenceDone());
    QVERIFY(check);
    QVERIFY(progressShown);
    QVERIFY(finished->count() > 0 || finished->wait(60000));
    QVERIFY(bar->isHidden());
    if (!damaged) {
        QVERIFY(pane->isHidden());
        QVERIFY2(msg.messages.isEmpty(), qPrintable(msg.messages.join('|')));
        QVERIFY(!TDBHelper::WritingStopped());
        TDAOQuery(DMSys->Connection(), "UPDATE SysInfo SET sValue = sValue").execute();
        startUp.Shutdown();
        QVERIFY(!QFile::exists(TDBHelper::OpenMarkerPath()));
        return;
    }
    QCOMPARE(msg.messages.size(), 1);
    const QString text = msg.messages.first();
    QVERIFY2(text.contains("已损坏") && text.contains(QDir::toNativeSeparators(home.databasePath())) &&
                 text.contains("停止写入"),
             qPrintable(text));
    QVERIFY(!pane->isHidden());
    QVERIFY2(pane->text().contains("已损坏"), qPrintable(pane->text()));
    // Every write to the file is refused with the reason; reading goes on.
    QVERIFY(TDBHelper::WritingStopped(DMSys->Connection()));
    try {
        TDAOQuery(DMSys->Connection(), "UPDATE SysInfo SET sValue = sValue").execute();
        QFAIL("a write went through");
    } catch (const EKorvaneError& e) {
        QCOMPARE(e.message(), TAppStartUp::WritingStoppedText());
    }
    {
        QSqlQuery second(dm_Common->Connection());
        QVERIFY(!second.exec("UPDATE SysInfo SET sValue = sValue"));
        QVERIFY(second.exec("SELECT COUNT(*) FROM SysInfo") && second.next());
    }
    // The marker stays: the next start checks again.
    startUp.Shutdown();
    QVERIFY(QFile::exists(TDBHelper::OpenMarkerPath()));
    QVERIFY(!TDBHelper::WritingStopped());
}

void tst_AppStartUp::everyOfferedIdOpensOrSaysSo()
{
    TestHome home;
    ScriptedMessenger msg;
    TAppStartUp startUp;
    QCOMPARE(startUp.Start(), TAppStartUp::Result::Started);

    // Every id the program offers, with where it is offered.
    const QMap<int, QString> offered = OfferedWindowIds();
    QVERIFY(offered.size() > 50);

    LogInWithRightsTo(offered);

    // An id with a window opens it (not done here: the windows are modal);
    // every other one answers with a reason.
    QStringList notProvided;
    for (auto it = offered.cbegin(); it != offered.cend(); ++it) {
        const int id = it.key();
        if (dmSystemWin->HasOpener(id))
            continue;
        QString message;
        const bool opened = dmSystemWin->OpenWindow(id, message);
        QVERIFY2(!opened && !message.isEmpty(),
                 qPrintable(QString("%1 (%2) does nothing").arg(id).arg(it.value())));
        if (message == TWindowIdTable::NotProvidedText())
            notProvided << QString("%1 %2").arg(id).arg(it.value());
    }
    // Every offered id has its window now.
    QVERIFY2(notProvided.isEmpty(), qPrintable("without a window: " + notProvided.join(", ")));
}

// A new database has one operator without a password, logged in at start
// without the login window: 用户管理 shows him logged in, as after the
// login window, at the first start and at the next one; closing the program
// logs him out.
void tst_AppStartUp::automaticLoginShowsTheAdministratorLoggedIn()
{
    TestHome home;
    ScriptedMessenger msg;
    for (int start = 1; start <= 2; ++start) {
        TAppStartUp startUp;
        QCOMPARE(startUp.Start(), TAppStartUp::Result::Started);
        bool loginShown = false;
        auto login = whenModal<Tloginfrm>([&loginShown](Tloginfrm* frm) {
            loginShown = true;
            frm->ExitProgram();
        });
        // The operation guide that follows the start is closed.
        bool guideShown = false;
        auto guide = whenModal<TfrmOPNavigation>([&guideShown](TfrmOPNavigation* g) {
            guideShown = true;
            g->reject();
        });
        startUp.Finish();
        QTRY_VERIFY(frmMDIMain->ShowSequenceDone());
        QTRY_VERIFY(guideShown);
        QVERIFY(!loginShown);
        QCOMPARE(DMSys->CurrentUser().UserName, QString("管理员"));

        QString state = QStringLiteral("<not shown>");
        auto users = whenModal<TfrmSysUser>([&state](TfrmSysUser* list) {
            for (int r = 0; r < list->grdUsers->rowCount(); ++r)
                if (list->grdUsers->item(r, 1)->text() == QStringLiteral("管理员"))
                    state = list->grdUsers->item(r, 4)->text();
            list->reject();
        });
        QString message;
        QVERIFY2(dmSystemWin->OpenWindow(701, message), qPrintable(message));
        QVERIFY2(state == QString("登陆"), qPrintable(QString("start %1: %2").arg(start).arg(state)));
        QCOMPARE(msg.messages, QStringList());

        frmMDIMain->FormClose();
        QSqlQuery q(DMSys->Connection());
        QVERIFY(q.exec("select vhrUserState from BasicData_SysUser where intID = 11") && q.next());
        QCOMPARE(q.value(0).toString(), QString("未登陆"));
        q.finish();
        startUp.Shutdown();
    }
}

KORVANE_TEST_MAIN(tst_AppStartUp)

} // namespace tst_AppStartUp_unit
#include "tst_AppStartUp.moc"
