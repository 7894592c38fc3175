/*
 * Qt Test cases that drive the visual-card windows without card hardware and compare titles,
 * questions, grid rows and stored settings. Every case starts with a Rig, which sets the globals
 * DMSys and DM_VisualCard and clears them again, so windows are created after the rig and
 * destroyed before it. The number windows take their reader or writer as a callback, so a test
 * decides what a card operation returns and when it fails by throwing EKorvaneError. Answers to
 * questions are queued in the messenger before the step that asks. A step that opens a modal
 * window blocks, so WhenModal is set up ahead of it.
 */
#include "core/DMSys.h"
#include "core/IniFile.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestRegistry.h"
#include "devices/DM_VisualCard.h"
#include "devices/tests/WhenModal.h"
#include "devices/ui/DevicesWindows.h"
#include "devices/ui/Fram_RDVCP_Option.h"
#include "devices/ui/Fram_VisualCard_Option.h"
#include "devices/ui/frmVisualCardOptions.h"
#include "devices/ui/frmVisualCardReadNO.h"
#include "devices/ui/frmVisualCardWriteNO.h"
#include "devices/ui/frmVisualCard_PrintFmt_Set.h"
#include "devices/ui/frmVisualCard_PrintFmt_Set_Edit.h"
#include "platform/SimSMJVisualCardControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

namespace tst_VisualCardWindows_unit {

namespace {

struct Rig
{
    // The members are complete before this body runs, so the configuration and database home exist
    // when LoadSettings is called. DM_VisualCard is set last, once the settings are loaded.
    Rig() : home(TestHome::WithDatabase, QStringLiteral("[VisualCard]\nDevice=0\n"))
    {
        DMSys = new TDMSys;
        module.LoadSettings();
        DM_VisualCard = &module;
    }
    // The body runs before the members are destroyed: the global stops pointing at module first,
    // and DMSys is deleted while home still exists.
    ~Rig()
    {
        DM_VisualCard = nullptr;
        delete DMSys;
        DMSys = nullptr;
    }
    // Opens the file again on each call, so a test sees what has been stored and not what the
    // module holds in memory. A missing key and an empty value both compare equal to an empty
    // string.
    QString ini(const QString& key) const
    {
        return IniFile(home.configPath()).value(QStringLiteral("VisualCard"), key).value_or(QString());
    }
    // Must stay the first member: it is then built before module and messenger and destroyed after
    // them.
    TestHome home;
    TDM_VisualCard module;
    ScriptedMessenger messenger;
};

} // namespace

// The visual-card windows: reading dialog, making window, format editor and
// row dialog, the option dialogs and window 322.
class tst_VisualCardWindows : public QObject
{
    Q_OBJECT
private slots:
    void readingDialogTakesNumber();
    void readingDialogWithoutNumberStays();
    void readingDialogRetriesAfterFailure_data();
    void readingDialogRetriesAfterFailure();
    void makingCountsUp_data();
    void makingCountsUp();
    void makingLoopsUntilFailureAnsweredNo();
    void makingCardKind();
    void formatEditorDefaultsAndMoves();
    void formatEditorNewAndDelete();
    void rowDialogFieldList();
    void serialOptionsDefaultsStoreOnOk();
    void libraryOptionsDefaultsStoreOnOk();
    void window322NeedsUsablePrinter();
};

void tst_VisualCardWindows::readingDialogTakesNumber()
{
    Rig rig;
    int calls = 0;
    QString number;
    // The callback hands back the number through its reference argument, and returning with it
    // filled counts as success. A failed QCOMPARE in here leaves only the lambda, not the test.
    QVERIFY(TfrmVisualCardReadNO::ReadNumber(0, number, [&](int kind, QString& n) {
        ++calls;
        QCOMPARE(kind, 0);
        n = QStringLiteral("VIP0042");
    }));
    QCOMPARE(number, QStringLiteral("VIP0042"));
    QCOMPARE(calls, 1);
}

// A read that returns normally without a number is not a failure: it gives a message instead of
// the retry question, and the dialog stays open without reading again.
void tst_VisualCardWindows::readingDialogWithoutNumberStays()
{
    Rig rig;
    int calls = 0;
    TfrmVisualCardReadNO dialog(0, [&](int, QString&) { ++calls; });
    dialog.show();
    // The read starts from the event loop after show(), so the test has to keep events running.
    // 3000 ms is the limit, not a fixed delay.
    QVERIFY(QTest::qWaitFor([&] { return !rig.messenger.messages.isEmpty(); }, 3000));
    QCOMPARE(rig.messenger.messages, QStringList{QStringLiteral("无卡号")});
    // Leaves time for a second read or a delayed close to happen. With calls still 1 and the
    // window visible afterwards, neither did.
    QTest::qWait(400);
    QVERIFY(dialog.isVisible());
    QCOMPARE(calls, 1);
    QCOMPARE(dialog.result(), 0);
}

void tst_VisualCardWindows::readingDialogRetriesAfterFailure_data()
{
    QTest::addColumn<bool>("retry");
    QTest::newRow("yes reads again") << true;
    QTest::newRow("no closes") << false;
}

void tst_VisualCardWindows::readingDialogRetriesAfterFailure()
{
    QFETCH(bool, retry);
    Rig rig;
    // Queued before ReadNumber, because the question is asked and answered inside that call.
    rig.messenger.scriptAnswers({retry ? IMessenger::Yes : IMessenger::No});
    int calls = 0;
    QString number;
    const bool ok = TfrmVisualCardReadNO::ReadNumber(0, number, [&](int, QString& n) {
        // Only the first call throws. With "yes" the second call fills in VIP7, so calls is 2 and
        // the result true. With "no" calls stays 1, the number stays empty and the result is
        // false.
        if (++calls == 1)
            throw EKorvaneError(QStringLiteral("打印机上盖打开."));
        n = QStringLiteral("VIP7");
    });
    QCOMPARE(rig.messenger.questions, QStringList{QStringLiteral("读卡失败,是否重新读卡.")});
    QCOMPARE(rig.messenger.questionTitles, QStringList{QStringLiteral("读卡失败")});
    QCOMPARE(ok, retry);
    QCOMPARE(calls, retry ? 2 : 1);
    QCOMPARE(number, retry ? QStringLiteral("VIP7") : QString());
}

void tst_VisualCardWindows::makingCountsUp_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("next");
    // Counting up keeps leading zeros: 99 + 1 is written in four digits again as 0100. A number
    // that outgrows its width gets longer, as 9 does in the next row.
    QTest::newRow("0099") << "0099"
                          << "0100";
    QTest::newRow("9") << "9"
                       << "10";
}

void tst_VisualCardWindows::makingCountsUp()
{
    QFETCH(QString, number);
    QFETCH(QString, next);
    Rig rig;
    QStringList written;
    TfrmVisualCardWriteNO window([&](int kind, const QString& n) {
        // Joins kind and number into one text, so "0VIP0099" checks both that the magnetic kind 0
        // is passed and that the prefix is part of the number written.
        written << QString::number(kind) + n;
        return true;
    });
    window.C_Prefix->setText(QStringLiteral("VIP"));
    window.C_CardNO->setText(number);
    QCOMPARE(window.C_FullCardNO->text(), QStringLiteral("VIP") + number);
    window.C_CardNO_AutoIncrement->setChecked(true);
    window.btnWrite->click();
    QCOMPARE(written, QStringList{QStringLiteral("0VIP") + number});
    // After a successful write only the number part moves on. C_CurCardNO keeps the card just
    // made, VIP0099, while C_CardNO already shows 0100.
    QCOMPARE(window.C_CardNO->text(), next);
    QCOMPARE(window.C_CurCardNO->text(), QStringLiteral("VIP") + number);
    QCOMPARE(rig.messenger.messages, QStringList{QStringLiteral("制卡成功")});
    QVERIFY(window.btnWrite->isEnabled());
}

void tst_VisualCardWindows::makingLoopsUntilFailureAnsweredNo()
{
    Rig rig;
    // The fourth card fails; "yes" tries it again, which fails too; "no" ends.
    rig.messenger.scriptAnswers({IMessenger::Yes, IMessenger::No});
    QStringList written;
    TfrmVisualCardWriteNO window([&](int, const QString& n) {
        // Recorded before the throw, so failed attempts are in the list too. The number counts up
        // only after a success, which is why 004 appears twice.
        written << n;
        if (written.size() >= 4)
            throw EKorvaneError(QStringLiteral("no card"));
        return true;
    });
    window.C_CardNO->setText(QStringLiteral("001"));
    window.C_CardNO_AutoIncrement->setChecked(true);
    window.C_AutoLoopWrite->setChecked(true);
    window.btnWrite->click();
    // click() returns while the loop is still going, with the button locked. The remaining cards
    // are made from the event loop during the wait below.
    QVERIFY(!window.btnWrite->isEnabled());
    // The window clears this check box itself once "no" ends the loop, which makes it the sign
    // that the run is over.
    QVERIFY(QTest::qWaitFor([&] { return !window.C_AutoLoopWrite->isChecked(); }, 5000));
    QCOMPARE(written, QStringList({"001", "002", "003", "004", "004"}));
    QCOMPARE(rig.messenger.questions,
             QStringList({QStringLiteral("制卡失败,是否重新制卡"), QStringLiteral("制卡失败,是否重新制卡")}));
    QCOMPARE(rig.messenger.questionTitles.first(), QStringLiteral("制卡失败"));
    QVERIFY(window.btnWrite->isEnabled());
    // Gives a pass that was still scheduled time to run. The count must stay at five attempts.
    QTest::qWait(300);
    QCOMPARE(written.size(), 5);
}

void tst_VisualCardWindows::makingCardKind()
{
    Rig rig;
    TfrmVisualCardWriteNO window([](int, const QString&) { return true; });
    // The window has to be shown, because isVisible() is false for any child of a window that is
    // not on screen.
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("可视卡制卡（磁卡）"));
    QVERIFY(window.btnResumeBlankCard->isHidden());
    window.rbChip->click();
    QCOMPARE(window.CardKind(), 1);
    QCOMPARE(window.windowTitle(), QStringLiteral("可视卡制卡（IC卡）"));
    QVERIFY(window.btnResumeBlankCard->isVisible());
    // Without a card machine the blank-card button says so.
    window.btnResumeBlankCard->click();
    QCOMPARE(rig.messenger.messages, QStringList{QStringLiteral("卡机没有初始化")});
}

void tst_VisualCardWindows::formatEditorDefaultsAndMoves()
{
    Rig rig;
    // The answer is for the question in mnuDefaultClick, which replaces all rows of the format.
    rig.messenger.scriptAnswers({IMessenger::Yes});
    TfrmVisualCard_PrintFmt_Set editor(1);
    editor.show();
    QCOMPARE(editor.Model()->rowCount(), 0);
    editor.mnuUpClick(); // no rows: nothing happens
    editor.mnuDefaultClick();
    QCOMPARE(rig.messenger.questions.first(),
             QStringLiteral("是否还原默认的打印格式?如果还原,当前格式的所有内容会被删除."));
    QCOMPARE(rig.messenger.messages, QStringList{QStringLiteral("还原成功")});
    QCOMPARE(editor.Model()->rowCount(), 14);
    // The first row does not move up, and the cursor stays.
    editor.SetCurrentRow(0);
    editor.mnuUpClick();
    QCOMPARE(editor.CurrentRow(), 0);
    QCOMPARE(editor.Model()->item(0)->text(), QStringLiteral("会员卡号"));
    // Down: the row and the cursor move on.
    editor.mnuDownClick();
    QCOMPARE(editor.CurrentRow(), 1);
    QCOMPARE(editor.Model()->item(0)->text(), QStringLiteral("顾客姓名"));
    QCOMPARE(editor.Model()->item(1)->text(), QStringLiteral("会员卡号"));
    // The check box stores setting 513 when clicked.
    editor.C_PrintRowIfFieldNotValue->click();
    QVERIFY(rig.module.GetPrintRowIfFieldNotValue());
}

void tst_VisualCardWindows::formatEditorNewAndDelete()
{
    Rig rig;
    // Fills in the 14 default rows through the module, so no question is asked and no scripted
    // answer is used up.
    rig.module.WriteDefaultFormat();
    TfrmVisualCard_PrintFmt_Set editor(1);
    editor.show();
    // Set up before mnuNewClick, which does not return until the row dialog is closed. The lambda
    // fills in and closes that dialog.
    WhenModal<TfrmVisualCard_PrintFmt_Set_Edit>([](TfrmVisualCard_PrintFmt_Set_Edit* d) {
        d->C_Value->setText(QStringLiteral("会员日八折"));
        d->btnOK->click();
    });
    editor.mnuNewClick();
    QCOMPARE(editor.Model()->rowCount(), 15);
    // The new row goes to the end, index 14 after rows 0 to 13, and the cursor moves to it. The
    // deletes below rely on that cursor.
    QCOMPARE(editor.CurrentRow(), 14);
    QCOMPARE(editor.Model()->item(14, 2)->text(), QStringLiteral("会员日八折"));
    // Cancel stores nothing.
    WhenModal<TfrmVisualCard_PrintFmt_Set_Edit>([](TfrmVisualCard_PrintFmt_Set_Edit* d) {
        d->C_Value->setText(QStringLiteral("x"));
        d->btnCancel->click();
    });
    editor.mnuNewClick();
    QCOMPARE(editor.Model()->rowCount(), 15);
    // Delete asks; "no" keeps the row.
    rig.messenger.scriptAnswers({IMessenger::No, IMessenger::Yes});
    editor.mnuDeleteClick();
    QCOMPARE(editor.Model()->rowCount(), 15);
    editor.mnuDeleteClick();
    QCOMPARE(rig.messenger.questionTitles, QStringList({QStringLiteral("删除"), QStringLiteral("删除")}));
    QCOMPARE(editor.Model()->rowCount(), 14);
    // The last row is a default one again, so the row deleted was the one added above.
    QCOMPARE(rig.module.FormatRows(1).last().Value, QStringLiteral("谢谢惠顾,欢迎再次光临!"));
}

void tst_VisualCardWindows::rowDialogFieldList()
{
    Rig rig;
    rig.module.WriteDefaultFormat();
    // The second default row. Its list position is 1, but its stored Index is 2, as the last check
    // shows.
    const int id = rig.module.FormatRows(1).at(1).Id; // 顾客姓名
    TfrmVisualCard_PrintFmt_Set_Edit dialog(id, 1);
    QStringList items;
    for (int i = 0; i < dialog.C_FieldName->count(); ++i)
        items << dialog.C_FieldName->itemText(i);
    QCOMPARE(items,
             QStringList({"", "顾客姓名", "挂账支付", "单据号", "单位名称", "地址", "联系人", "联系电话"}));
    QCOMPARE(dialog.C_FieldName->currentText(), QStringLiteral("顾客姓名"));
    // Choosing a field fills an empty caption only.
    dialog.C_DisplayLabel->clear();
    dialog.C_FieldName->setCurrentIndex(3);
    // Qt emits activated only for a choice made by the user, so after setCurrentIndex the test has
    // to emit it itself.
    emit dialog.C_FieldName->activated(3);
    QCOMPARE(dialog.C_DisplayLabel->text(), QStringLiteral("单据号"));
    dialog.C_FieldName->setCurrentIndex(4);
    emit dialog.C_FieldName->activated(4);
    // The caption from the first choice stays although the field is now 单位名称, because it was no
    // longer empty.
    QCOMPARE(dialog.C_DisplayLabel->text(), QStringLiteral("单据号"));
    dialog.btnOK->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const TVisualCardFormatRow row = rig.module.FormatRow(id);
    QCOMPARE(row.FieldName, QStringLiteral("单位名称"));
    QCOMPARE(row.Index, 2);
}

void tst_VisualCardWindows::serialOptionsDefaultsStoreOnOk()
{
    Rig rig;
    // The values differ from the defaults, so the default button has a visible effect on each. The
    // rig has already loaded its own configuration, hence the second LoadSettings before the
    // dialog is built.
    rig.home.writeConfig(QStringLiteral("[VisualCard]\nComIndex=3\nBaudRate=19200\nTrackNO=2\nDsrCheck=0\n"));
    rig.module.LoadSettings();
    TfrmSMJVisualCard_Option dialog;
    TFram_VisualCard_Option* f = dialog.Frame;
    QCOMPARE(f->C_VC_ComIndex->currentText(), QStringLiteral("COM3"));
    // Track numbers count from 1 and the button array from 0, so TrackNO=2 is rbTrack[1].
    QVERIFY(f->rbTrack[1]->isChecked());
    QVERIFY(!f->C_VC_DsrCheck->isChecked());
    // Fills the controls only. The file still holds port 3 until OK is clicked.
    dialog.btnDefault->click();
    QCOMPARE(f->C_VC_ComIndex->currentText(), QStringLiteral("COM1"));
    QCOMPARE(f->C_VC_BaudRate->currentText(), QStringLiteral("9600"));
    QCOMPARE(f->C_VC_ByteSize->currentText(), QStringLiteral("8"));
    QCOMPARE(f->C_VC_ParityIndex->value(), 1);
    QCOMPARE(f->C_VC_TimeOut->value(), 8000);
    QVERIFY(f->C_VC_DsrCheck->isChecked());
    QCOMPARE(f->C_VC_PrintMode->currentIndex(), 0);
    QCOMPARE(f->C_VC_PrintOriginX->value(), 8);
    QCOMPARE(f->C_VC_PrintOriginY->value(), 25);
    QCOMPARE(f->C_VC_PrintRowHeight->value(), 30);
    QVERIFY(f->rbTrack[0]->isChecked());
    QCOMPARE(rig.ini(QStringLiteral("ComIndex")), QStringLiteral("3")); // nothing stored yet
    dialog.btnOK->click();
    QCOMPARE(rig.ini(QStringLiteral("ComIndex")), QStringLiteral("1"));
    QCOMPARE(rig.ini(QStringLiteral("BaudRate")), QStringLiteral("9600"));
    QCOMPARE(rig.ini(QStringLiteral("TrackNO")), QStringLiteral("1"));
    QCOMPARE(rig.ini(QStringLiteral("DsrCheck")), QStringLiteral("1"));
    QCOMPARE(rig.ini(QStringLiteral("PrintRowHeight")), QStringLiteral("30"));
}

void tst_VisualCardWindows::libraryOptionsDefaultsStoreOnOk()
{
    Rig rig;
    rig.home.writeConfig(
        QStringLiteral("[VisualCard]\nBaudRate=9600\nPrinter=Desk\nUseRfidCard=1\nTrackNO=3\n"));
    rig.module.LoadSettings();
    TfrmRDVCP_Option dialog;
    TFram_RDVCP_Option* f = dialog.Frame;
    QCOMPARE(f->C_VC_Printer->text(), QStringLiteral("Desk"));
    QVERIFY(f->C_VC_UseRfidCard->isChecked());
    QVERIFY(f->rbTrack[2]->isChecked());
    dialog.btnDefault->click();
    QCOMPARE(f->C_VC_ComIndex->currentData().toInt(), 1);
    // This dialog and the serial one store under the same VisualCard keys but have different
    // defaults: 57600 here, 9600 there.
    QCOMPARE(f->C_VC_BaudRate->currentText(), QStringLiteral("57600"));
    QCOMPARE(f->C_VC_Printer->text(), QStringLiteral("RDPrinter1.1"));
    QCOMPARE(f->C_VC_PrintMode->currentData().toInt(), 1);
    QCOMPARE(f->C_VC_PrintOriginX->value(), 0);
    QCOMPARE(f->C_VC_PrintOriginY->value(), 0);
    QCOMPARE(f->C_VC_FontName->currentText(), QStringLiteral("黑体"));
    QCOMPARE(f->C_VC_FontSize->value(), 10);
    QVERIFY(f->rbTrack[0]->isChecked());
    QVERIFY(!f->C_VC_UseRfidCard->isChecked());
    QCOMPARE(rig.ini(QStringLiteral("Printer")), QStringLiteral("Desk"));
    dialog.btnOK->click();
    QCOMPARE(rig.ini(QStringLiteral("Printer")), QStringLiteral("RDPrinter1.1"));
    QCOMPARE(rig.ini(QStringLiteral("BaudRate")), QStringLiteral("57600"));
    // An unchecked box is stored as an explicit 0, replacing the earlier 1.
    QCOMPARE(rig.ini(QStringLiteral("UseRfidCard")), QStringLiteral("0"));
    QCOMPARE(rig.ini(QStringLiteral("FontName")), QStringLiteral("黑体"));
    QCOMPARE(rig.ini(QStringLiteral("TrackNO")), QStringLiteral("1"));
}

void tst_VisualCardWindows::window322NeedsUsablePrinter()
{
    Rig rig;
    TWindowOpener opener;
    // The registration hands over an id and an opener for each window. Only the one for 322 is
    // kept, so the test can call it directly.
    RegisterDevicesWindows([&](int id, TWindowOpener o) {
        if (id == 322)
            opener = std::move(o);
    });
    QVERIFY(opener);
    TWindowRequest request{322, 1, {}};
    // No device has been initialized yet. The opener returns false and leaves the reason in the
    // request for its caller.
    QVERIFY(!opener(request));
    QCOMPARE(request.Message, QStringLiteral("设备不能使用"));
    // With a usable printer the making window opens.
    TSimVisualCardPrinter printer;
    rig.module.SetDeviceKind(1);
    // Device kind and factory are both set before Initialize. After it, the same opener that
    // refused above succeeds.
    rig.module.ControlFactory = [&] { return std::make_unique<TSimSMJVisualCardControl>(printer); };
    rig.module.Initialize();
    bool shown = false;
    // The opener blocks while the making window is open, so the lambda has to close it. The flag
    // proves that a window really appeared and that true was not returned without one.
    WhenModal<TfrmVisualCardWriteNO>([&](TfrmVisualCardWriteNO* w) {
        shown = true;
        w->close();
    });
    TWindowRequest again{322, 1, {}};
    QVERIFY(opener(again));
    QVERIFY(shown);
}

KORVANE_TEST_MAIN(tst_VisualCardWindows)

} // namespace tst_VisualCardWindows_unit
#include "tst_VisualCardWindows.moc"
