// The runtime parameters window: its pages, the conversions between stored
// values and controls, the order of saving, the restart rule, the receipt
// page and the card keys.
#include "core/DMSys.h"
#include "core/IniFile.h"
#include "core/Model_BasicData_SystemProfile.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "devices/CardKeys.h"
#include "devices/DM_VisualCard.h"
#include "members/DM_Member.h"
#include "members/DM_Model_Member.h"
#include "members/MemberController.h"
#include "sales/DMBillPrint.h"
#include "sales/DM_Sale.h"
#include "shell/RuntimeParamSettings.h"
#include "shell/ui/dmSystemWin.h"
#include "shell/ui/frmRuntimeParam.h"
#include "staff/DM_Employee.h"
#include "stock/DM_Material.h"
#include "stock/DM_Material_InOut_Category_Day.h"

#include "core/testsupport/TestRegistry.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>
#include <memory>

namespace tst_frmRuntimeParam_unit {

namespace {

// Gives the stored text of a numbered setting, read through a newly made store object, so a test
// checks what was saved and not what a module holds in memory.
QString stored(int id)
{
    return SettingsStore().GetString(id);
}

} // namespace

// Tests the window against the real modules whose settings it edits. Values go from the database
// and the INI file into the modules, from there into the controls, and back on saving; the tests
// set a module or a control, save, then read the result with stored() for database settings or
// ini() for file settings. Since the window takes its values when it is built, a test must prepare
// the modules first, and several tests build a second window to see changed values.
class tst_frmRuntimeParam : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void windowAndPages();
    void storedValueConversions();
    void raisingSetterStopsTheSave();
    void restartRule();
    void receiptPage();
    void linkedControlsAndButtons();
    void cardKeys();
    void opensThroughTheDispatcher();

private:
    // The modules whose settings the window edits, loaded from the store.
    void createModules();
    void deleteModules();
    // Finds a control by object name and type; a control of that name but of another type isn't
    // found. A miss ends the run at once with the name, which is why callers use the result
    // without a null check.
    template <class T> T* control(TfrmRuntimeParam& w, const char* name)
    {
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        if (!c)
            qFatal("no control %s", name);
        return c;
    }
    QString ini(const QString& section, const QString& key) const
    {
        return IniFile(m_home->configPath()).value(section, key).value_or(QStringLiteral("<none>"));
    }

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_msg;
};

void tst_frmRuntimeParam::init()
{
    // The two starting values fit no control: AutoBackUp=255 is neither 0 nor 1, and no display
    // device has the number 7. storedValueConversions() shows what the window makes of them.
    m_home = std::make_unique<TestHome>(
        TestHome::WithDatabase, QStringLiteral("[DBBackUp]\nAutoBackUp=255\n[CustomerDisplay]\nDevice=7\n"));
    m_msg = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
    // Comes after the home and DMSys, because the modules load their settings from the store here.
    createModules();
}

// Undoes init() backwards: the modules go before DMSys, and the home with its files goes last.
void tst_frmRuntimeParam::cleanup()
{
    deleteModules();
    delete DMSys;
    DMSys = nullptr;
    // This hook and the next are shared by the whole process, and linkedControlsAndButtons() fills
    // them with lambdas that refer to its local variables. Left set, they would point to dead
    // variables in the next test.
    TRuntimeParamSettings::RemoteCallSettingsChanged() = {};
    TDM_VisualCard::WindowHooks().ShowOptions = {};
    m_msg.reset();
    m_home.reset();
}

// Fills the global module pointers. Most modules load their settings right after construction, so
// a test that changes the store later must reload or set the module itself.
void tst_frmRuntimeParam::createModules()
{
    DM_Sale = new TDM_Sale;
    DM_Sale->LoadSettings();
    DMBillPrint = new TDMBillPrint;
    DMBillPrint->LoadPrintSettings();
    DM_Member = new TDM_Member;
    DM_Member->LoadSettings();
    DM_Model_Member = new TDM_Model_Member;
    DM_Model_Member->LoadSettings();
    MemberController = new TMemberController;
    DM_Employee = new TDM_Employee;
    DM_Employee->LoadSettings();
    DM_Material = new TDM_Material;
    DM_Material->LoadSettings();
    DM_Material_InOut_Category_Day = new TDM_Material_InOut_Category_Day;
    DM_VisualCard = new TDM_VisualCard;
    DM_VisualCard->LoadSettings();
}

// Deletes in the reverse order of createModules() and nulls each global, so a late use meets a
// null pointer and not a freed object.
void tst_frmRuntimeParam::deleteModules()
{
    delete DM_VisualCard;
    DM_VisualCard = nullptr;
    delete DM_Material_InOut_Category_Day;
    DM_Material_InOut_Category_Day = nullptr;
    delete DM_Material;
    DM_Material = nullptr;
    delete DM_Employee;
    DM_Employee = nullptr;
    delete MemberController;
    MemberController = nullptr;
    delete DM_Model_Member;
    DM_Model_Member = nullptr;
    delete DM_Member;
    DM_Member = nullptr;
    delete DMBillPrint;
    DMBillPrint = nullptr;
    delete DM_Sale;
    DM_Sale = nullptr;
}

void tst_frmRuntimeParam::windowAndPages()
{
    TfrmRuntimeParam w;
    QCOMPARE(w.windowTitle(), QStringLiteral("系统运行参数"));
    QTabWidget* pages = w.Pages();
    QStringList captions;
    for (int i = 0; i < pages->count(); ++i)
        captions << pages->tabText(i);
    QCOMPARE(captions, (QStringList{"基本参数", "员工", "会员", "考勤", "打印", "指纹", "网络", "库存",
                                    "提醒", "顾客显示屏", "可视卡打印"}));
    QCOMPARE(pages->currentIndex(), 0);
    // Page 6 is the network page. A hidden tab still counts and keeps its caption, so it appears
    // in the list above and the pages after it keep their index.
    QVERIFY(!pages->isTabVisible(6));
    // These switches are shown but can't be changed; the name is passed along so that a failure
    // tells which one was enabled.
    for (const char* name : {"UploadProductStock", "InOutAutoUpload", "AutoUpLoad", "AutoUploadItemTurnover",
                             "CanCardOperateClientAffirm"})
        QVERIFY2(!control<QCheckBox>(w, name)->isEnabled(), name);
    auto* prices = control<QComboBox>(w, "CurPriceCate");
    QCOMPARE(prices->count(), 4);
    QCOMPARE(prices->itemText(0), QStringLiteral("常用价格"));
    // The stored price number is the list position plus one: position 0 carries 1 and position 3
    // carries 4. Code that reads this box must take the item data, not the index.
    QCOMPARE(prices->itemData(0).toInt(), 1);
    QCOMPARE(prices->itemText(3), QStringLiteral("备用价格-3"));
    QCOMPARE(prices->itemData(3).toInt(), 4);
}

// Feeds in values the controls can't show exactly and checks what a save turns them into. An
// unmatched list value shows as no selection and is saved as a default: 50 for ConsumeItemInputKV
// becomes 0, display device 7 becomes 0, and an empty DefCardEmpGainType becomes 1.
void tst_frmRuntimeParam::storedValueConversions()
{
    DM_Sale->SetSaleBillFirstFocus(4);
    DM_Sale->SetConsumeItemInputKV(50);
    DM_Sale->SetSaleBillStartItemMode(2);
    // Written to the store behind the back of DMSys, hence the reload on the next line before the
    // window is built.
    SettingsStore().SetString(916, "System", "DefCardEmpGainType", "0");
    DMSys->LoadSystemSettings();
    {
        TfrmRuntimeParam w;
        // 255 doesn't count as switched on, and the save then writes 0 in its place.
        QVERIFY(!control<QCheckBox>(w, "AutoBackUp")->isChecked());
        QVERIFY(control<QCheckBox>(w, "SaleBillFirstFocus")->isChecked());
        QCOMPARE(control<QComboBox>(w, "ConsumeItemInputKV")->currentIndex(), -1);
        // Mode 2 does have a list entry, so it comes back from the save unchanged, unlike the 50
        // above.
        QCOMPARE(control<QComboBox>(w, "SaleBillStartItemMode")->currentText(), QStringLiteral("产品销售"));
        control<QComboBox>(w, "DefCardEmpGainType")->setCurrentIndex(-1);
        QCOMPARE(control<QComboBox>(w, "CustomerDisplayDevice")->currentIndex(), -1);
        // Zero isn't kept for this field or the next: both are stored as 1.0, as settings 203 and
        // 248 show below.
        control<QDoubleSpinBox>(w, "WomanDiscount")->setValue(0);
        control<QDoubleSpinBox>(w, "CentExchangeMoney")->setValue(0);
        QVERIFY(w.SaveParams());
    }
    QCOMPARE(ini("DBBackUp", "AutoBackUp"), QStringLiteral("0"));
    QCOMPARE(stored(205), QStringLiteral("4"));
    QCOMPARE(stored(253), QStringLiteral("0"));
    QCOMPARE(stored(246), QStringLiteral("2"));
    QCOMPARE(stored(203).toDouble(), 1.0);
    QCOMPARE(stored(248).toDouble(), 1.0);
    QCOMPARE(stored(916), QStringLiteral("1"));
    QCOMPARE(ini("CustomerDisplay", "Device"), QStringLiteral("0"));

    // The check box stands for two stored numbers: 4 is checked and is saved as 4, while anything
    // else tried here, the 3, is unchecked and is saved as 2.
    DM_Sale->SetSaleBillFirstFocus(3);
    TfrmRuntimeParam w;
    QVERIFY(!control<QCheckBox>(w, "SaleBillFirstFocus")->isChecked());
    QVERIFY(w.SaveParams());
    QCOMPARE(stored(205), QStringLiteral("2"));
}

void tst_frmRuntimeParam::raisingSetterStopsTheSave()
{
    // The stock settings refuse to be written: the settings saved before
    // them stay written, the visual-card device after them is not saved.
    for (const char* when : {"insert", "update"})
        TestSql::exec(
            QStringLiteral("create trigger refuse_%1 before %1 on BasicData_SystemProfile "
                           "when new.intID = 405 begin select raise(abort, '库存参数不能保存'); end")
                .arg(QLatin1String(when)));
    const QString deviceBefore = ini("VisualCard", "Device");
    TfrmRuntimeParam w;
    // The three changes mark places in the order of saving: this one and the display speed come
    // before the refused setting, the visual-card device after it.
    control<QCheckBox>(w, "IsPriceReadOnly")->setChecked(true);
    control<QSpinBox>(w, "CustomerDisplayBaud")->setValue(4800);
    control<QComboBox>(w, "VisualCardDevice")->setCurrentIndex(1);
    w.ApplyButton()->click();
    QCOMPARE(m_msg->messages.size(), 1);
    QVERIFY2(m_msg->messages.first().contains(QStringLiteral("库存参数不能保存")),
             qPrintable(m_msg->messages.first()));
    QCOMPARE(stored(201), QStringLiteral("1"));
    QCOMPARE(ini("CustomerDisplay", "Baud"), QStringLiteral("4800"));
    QCOMPARE(ini("VisualCard", "Device"), deviceBefore);
    // The module's own value is unchanged too, so the save stopped before reaching the setter and
    // not merely before writing the file.
    QCOMPARE(DM_VisualCard->GetDeviceKind(), 0);
}

// Checks when the restart message appears: after a changed setting that needs it, on a repeated
// Apply, not for an untouched window, and not when the window itself put another card machine in
// place.
void tst_frmRuntimeParam::restartRule()
{
    {
        TfrmRuntimeParam w;
        control<QCheckBox>(w, "UseServiceTime")->setChecked(!DMSys->GetUseServiceTime());
        w.ApplyButton()->click();
        // Nothing was changed since the first Apply, yet the message comes again: the window still
        // counts the change while it stays open.
        w.ApplyButton()->click();
        QCOMPARE(m_msg->messages,
                 (QStringList{TfrmRuntimeParam::RestartMessage(), TfrmRuntimeParam::RestartMessage()}));
        const bool applied = DMSys->GetUseServiceTime();
        w.CancelButton()->click();
        // Cancel closes the window but doesn't take back what Apply has saved.
        QCOMPARE(DMSys->GetUseServiceTime(), applied);
        // The fallback is the opposite of the expected value, so a missing row fails the test
        // instead of passing by default.
        QCOMPARE(SettingsStore().GetBool(925, !applied), applied);
    }
    m_msg->clear();
    // An untouched window saves without the message.
    {
        TfrmRuntimeParam w;
        QVERIFY(w.SaveParams());
        QVERIFY(m_msg->messages.isEmpty());
    }
    // The kind-2 visual-card printer's contactless reader is the card machine.
    DM_VisualCard->SetDeviceKind(2);
    DM_VisualCard->SetUseRfidCard(true);
    DMSys->SetCardDeviceType(2);
    TfrmRuntimeParam w;
    // The module was set to card machine 2, but the window already shows 5 on opening. Saving
    // writes that 5 to the file, and the next checks require that this substitution alone asks for
    // no restart.
    QCOMPARE(control<QComboBox>(w, "CardDeviceType")->currentData().toInt(), 5);
    w.OkButton()->click();
    QCOMPARE(ini("CardDevice", "CardDeviceType"), QStringLiteral("5"));
    QVERIFY(m_msg->messages.isEmpty());
}

// Choosing a format fills in its paper width, but a width saved by the user must survive opening
// the window. The test also checks that the page changes only its controls until the window is
// saved.
void tst_frmRuntimeParam::receiptPage()
{
    DMBillPrint->SetSaleBillDefaultPrintFmt(4);
    DMBillPrint->SetSaleBillWidth(7.5);
    TfrmRuntimeParam w;
    auto* format = control<QComboBox>(w, "SaleBill_DefaultPrintFMT");
    auto* width = control<QDoubleSpinBox>(w, "SaleBill_Width");
    QCOMPARE(format->currentText(), QStringLiteral("80MM打印格式"));
    // Format 4 has a width of 8.0 of its own, as seen below, so the stored 7.5 shows that loading
    // the format didn't overwrite the width.
    QCOMPARE(width->value(), 7.5);
    // Moves away from format 4 first: choosing the current entry again would raise no change
    // signal, and the 8.0 expected for format 4 wouldn't be filled in.
    format->setCurrentIndex(3);
    QCOMPARE(width->value(), 5.8);
    format->setCurrentIndex(4);
    QCOMPARE(width->value(), 8.0);

    format->setCurrentIndex(2);
    control<QDoubleSpinBox>(w, "SaleBill_TopMargin")->setValue(1.5);
    control<QLineEdit>(w, "PrintSaleFooterText")->setText(QStringLiteral("再见"));
    // The button is found by its caption, so changing that caption means changing this test. If no
    // button matched, nothing would be clicked, and the margin and footer checks below would fail.
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("载入默认值"))
            b->click();
    QCOMPARE(width->value(), 6.0);
    for (const char* margin :
         {"SaleBill_TopMargin", "SaleBill_BottomMargin", "SaleBill_LeftMargin", "SaleBill_RightMargin"})
        QCOMPARE(control<QDoubleSpinBox>(w, margin)->value(), 0.2);
    QCOMPARE(control<QSpinBox>(w, "SaleBill_NullRow")->value(), 0);
    QCOMPARE(control<QLineEdit>(w, "PrintSaleFooterText")->text(), QStringLiteral("多谢惠顾,欢迎再次光临!"));
    // Nothing is stored before the window saves.
    QCOMPARE(DMBillPrint->GetSaleBillWidth(), 7.5);
    QCOMPARE(DMBillPrint->GetSaleBillDefaultPrintFmt(), 4);
    // Only now do the modules take over the values: the width goes from 7.5 to 6.0 and the format
    // from 4 to 2.
    QVERIFY(w.SaveParams());
    QCOMPARE(DMBillPrint->GetSaleBillWidth(), 6.0);
    QCOMPARE(DMBillPrint->GetSaleBillDefaultPrintFmt(), 2);
    QCOMPARE(DMBillPrint->GetPrintSaleFooterText(), QStringLiteral("多谢惠顾,欢迎再次光临!"));
}

// Checks the controls that depend on others, the two hooks, and that the device button does
// nothing but give a message when no device is chosen.
void tst_frmRuntimeParam::linkedControlsAndButtons()
{
    DMSys->SetDistMember(false);
    DMSys->SetDistCostMember(false);
    DMSys->SetDistCardType(true);
    int optionsShown = 0;
    // Counts instead of opening a window; the count must stay 0, since the chosen device is 0.
    TDM_VisualCard::WindowHooks().ShowOptions = [&](int) { ++optionsShown; };
    QList<std::pair<int, bool>> remote;
    TRuntimeParamSettings::RemoteCallSettingsChanged() = [&](int s, bool stop) { remote.append({s, stop}); };

    TfrmRuntimeParam w;
    auto* cardType = control<QCheckBox>(w, "DistCardType");
    // With both member switches off the box is disabled but keeps its check mark.
    QVERIFY(!cardType->isEnabled());
    QVERIFY(cardType->isChecked());
    // Switching on one of the two member settings is enough to enable the box; the second click
    // switches it off and disables the box again.
    control<QCheckBox>(w, "DistCostMember")->click();
    QVERIFY(cardType->isEnabled());
    control<QCheckBox>(w, "DistCostMember")->click();
    QVERIFY(!cardType->isEnabled());

    QCOMPARE(control<QComboBox>(w, "VisualCardDevice")->currentData().toInt(), 0);
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("设备参数配制"))
            b->click();
    QCOMPARE(m_msg->messages, QStringList{QStringLiteral("无设备")});
    QCOMPARE(optionsShown, 0);
    m_msg->clear();

    control<QSpinBox>(w, "WaitRemoteCallResultMaxSec")->setValue(45);
    control<QCheckBox>(w, "CanSelfStopWaitAsynCall")->setChecked(true);
    QVERIFY(w.SaveParams());
    // The box is disabled at the time of saving, yet its value stays true: being disabled must not
    // be saved as unchecked.
    QVERIFY(DMSys->GetDistCardType());
    // The hook is called once for the whole save, with both new values together, not once per
    // changed control.
    QCOMPARE(remote, (QList<std::pair<int, bool>>{{45, true}}));
    QCOMPARE(ini("Online", "WaitRemoteCallResultMaxSec"), QStringLiteral("45"));
}

void tst_frmRuntimeParam::cardKeys()
{
    // A key typed as hexadecimal pairs is read back as the same bytes and
    // never kept in clear; a non-hex key saves nothing.
    const QString typed = QStringLiteral("a1b2c3d4e5f6");
    {
        TfrmRuntimeParam w;
        QVERIFY(control<QLineEdit>(w, "ICCardWritePwd")->text().isEmpty());
        control<QLineEdit>(w, "ICCardWritePwd")->setText(typed);
        QVERIFY(w.SaveParams());
        QCOMPARE(m_msg->messages, QStringList{TfrmRuntimeParam::RestartMessage()});
    }
    QFile config(m_home->configPath());
    QVERIFY(config.open(QIODevice::ReadOnly));
    const QByteArray text = config.readAll();
    // Lowered first, so the key would be found in capital letters as well.
    QVERIFY(!text.toLower().contains(typed.toLatin1()));
    // A new DMSys has to load the key from the configuration, so the next check proves the round
    // trip through the file and not a value left in memory.
    delete DMSys;
    DMSys = new TDMSys;
    // Twelve hexadecimal digits make six bytes, a1 to f6; the getter's text goes through SectorKey
    // to get them back.
    QCOMPARE(TCardKeys::SectorKey(DMSys->GetICCardWritePwd()), QByteArray::fromHex(typed.toLatin1()));
    const QString keptKey = DMSys->GetICCardWritePwd();

    m_msg->clear();
    const QString priceReadOnly = stored(201);
    // Two of these have an odd number of digits, 5 and 7, and can't form pairs; the third has six
    // characters, but G is no hexadecimal digit.
    for (const QString& bad :
         {QStringLiteral("12345"), QStringLiteral("12345G"), QStringLiteral("1234567")}) {
        TfrmRuntimeParam w;
        // An unrelated change that must not be stored either. The keys are therefore checked
        // before the first setting is written, unlike a failing write, which leaves the earlier
        // settings saved.
        control<QCheckBox>(w, "IsPriceReadOnly")->toggle();
        control<QLineEdit>(w, "ICCardOldPwd")->setText(bad);
        QVERIFY(!w.SaveParams());
        QCOMPARE(stored(201), priceReadOnly);
        QCOMPARE(ini("CardDevice", "ICCardOldPwd"), QStringLiteral("<none>"));
    }
    // One message for each of the three refused keys.
    QCOMPARE(m_msg->messages.size(), 3);
    QVERIFY(m_msg->messages.first().contains(QStringLiteral("十六进制")));

    // Empty boxes keep the stored key and the default card password.
    const QString password = DM_Member->DefaultCardPassword();
    TfrmRuntimeParam w;
    // The box opens empty although a password may be set, so an empty box has to mean "keep" and
    // not "clear" when saving.
    QVERIFY(control<QLineEdit>(w, "DefaultCardPassword")->text().isEmpty());
    QVERIFY(w.SaveParams());
    QCOMPARE(DMSys->GetICCardWritePwd(), keptKey);
    QCOMPARE(DM_Member->DefaultCardPassword(), password);
}

// Opens the window by its number, as user 5. The rights row carries the same number, 705, that is
// passed to OpenWindow.
void tst_frmRuntimeParam::opensThroughTheDispatcher()
{
    TestSql::exec("INSERT INTO BasicData_SysUser (intID, vhrName, bitIsStoped) VALUES (5, 'admin', 0)");
    TestSql::exec("INSERT INTO BasicData_UserPurview (intPurviewID, intUserID, bitRead, bitWrite, bitRefuse) "
                  "VALUES (705, 5, -1, -1, 0)");
    TCurrentUser user;
    user.UserID = "5";
    DMSys->SetCurrentUser(user);
    TdmSystemWin win;
    QString shownTitle;
    // Set up before OpenWindow, which returns only after this callback has closed the modal
    // window. Cancelling still counts as opened, so the call gives true.
    auto timer = whenModal<TfrmRuntimeParam>([&](TfrmRuntimeParam* w) {
        shownTitle = w->windowTitle();
        w->CancelButton()->click();
    });
    QString text;
    QVERIFY(win.OpenWindow(705, text));
    QCOMPARE(shownTitle, QStringLiteral("系统运行参数"));
}

KORVANE_TEST_MAIN(tst_frmRuntimeParam)

} // namespace tst_frmRuntimeParam_unit
#include "tst_frmRuntimeParam.moc"
