// The bank POS windows: the wait dialog, the operations window (716) and the
// history.
#include "PosTestRig.h"
#include "WhenModal.h"
#include "core/ui/BandedHeaderView.h"
#include "devices/ui/DevicesWindows.h"
#include "devices/ui/fm_BankPosMachineOperateInfo.h"
#include "devices/ui/fm_PosMachineOperate.h"
#include "devices/ui/fm_PosMachineOperateHistory.h"

#include "core/testsupport/TestRegistry.h"
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace tst_fm_PosMachineOperate_unit {

namespace {

// Turns each row into its cell texts joined by "|", with empty cells kept as empty fields. Each
// cell must hold an item, as a missing one would be a null pointer here.
QStringList modelRows(const QStandardItemModel* model)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList fields;
        for (int c = 0; c < model->columnCount(); ++c)
            fields << model->item(r, c)->text();
        out << fields.join('|');
    }
    return out;
}

} // namespace

// Except for the tests of the wait dialog alone, these run on a simulated terminal whose answer is
// set beforehand and whose calls are counted. That count shows whether an action reached the
// device at all.
class tst_fm_PosMachineOperate : public QObject
{
    Q_OBJECT
private slots:
    void waitDialog();
    void waitDialogClosedBeforeItShows();
    void realDialogAroundAnExchange();
    void typedAmounts_data();
    void typedAmounts();
    void saleAndVoidFromTheWindow();
    void balanceAndSettlement();
    void readOnlyOffersBalanceAndHistory();
    void history();
};

// ShowWait blocks until the dialog is ended, so everything done to it meanwhile comes from timers
// set up before the call.
void tst_fm_PosMachineOperate::waitDialog()
{
    Tfm_BankPosMachineOperateInfo dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("银行卡POS机操作"));
    // The title bar offers no close button, as the wait ends with the exchange and not at the
    // user's wish.
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    QString shown;
    QColor colour;
    QString captionAfterTicks;
    bool openAfterEscape = false;
    QTimer::singleShot(50, &dialog, [&] {
        shown = dialog.Label_Info->text();
        colour = dialog.Label_Info->palette().color(QPalette::WindowText);
        // Neither Escape nor close may end the wait. The text is changed only afterwards, so the
        // new one proves that the dialog still takes information.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        dialog.close();
        openAfterEscape = dialog.isVisible();
        dialog.SetInfo(IBankPosWaitView::Error, QStringLiteral("操作失败：余额不足"));
    });
    // Late enough for two ticks of one second. The caption is read before CloseWait ends the loop.
    QTimer::singleShot(2300, &dialog, [&] {
        captionAfterTicks = dialog.windowTitle();
        dialog.CloseWait();
    });
    dialog.ShowWait(QStringLiteral("POS消费 请根据设备提示进行操作..."));
    QCOMPARE(shown, QStringLiteral("POS消费 请根据设备提示进行操作..."));
    QCOMPARE(colour, QColor(Qt::blue));
    QVERIFY(openAfterEscape);
    // The first text was shown in blue. The error replaced both text and colour, and they remain
    // after the dialog has closed.
    QCOMPARE(dialog.Label_Info->text(), QStringLiteral("操作失败：余额不足"));
    QCOMPARE(dialog.Label_Info->palette().color(QPalette::WindowText), QColor(Qt::red));
    // One to eight dots, one more every second.
    QCOMPARE(captionAfterTicks, QStringLiteral("银行卡POS机操作") + QString(dialog.Ticks() % 8 + 1, '.'));
    // With 2 ticks the caption ends in 2 % 8 + 1 = 3 dots; after 7 ticks there are 8, and the next
    // tick starts again at one.
    QVERIFY(dialog.Ticks() >= 2);
}

// An exchange may finish before its dialog is up. The early CloseWait has to be remembered, or
// ShowWait would block with nobody left to end it.
void tst_fm_PosMachineOperate::waitDialogClosedBeforeItShows()
{
    Tfm_BankPosMachineOperateInfo dialog;
    dialog.CloseWait();
    dialog.ShowWait(QStringLiteral("POS设备正在签到...")); // returns at once
    QVERIFY(!dialog.isVisible());
}

void tst_fm_PosMachineOperate::realDialogAroundAnExchange()
{
    PosTestRig rig;
    Tfm_BankPosMachineOperateInfo::Install(rig.pos.get());
    rig.terminal->SetAnswer(PosTestRig::Approve());
    rig.pos->SignIn();
    // Repeats quick exchanges, where the answer can come before the dialog shows. A lost close
    // would hang one of these calls.
    for (int i = 0; i < 20; ++i)
        QVERIFY(rig.pos->Consume("B001", Money::fromInt(2)) > 0);
    // A terminal that takes its time: the dialog is up meanwhile.
    TSimPosAnswer slow = PosTestRig::Approve();
    // Long enough for the dialog to be caught on screen by the callback below.
    slow.delayMs = 300;
    rig.terminal->SetAnswer(slow);
    QString seen;
    // Armed before the sale, because Consume does not return while the dialog is open.
    WhenModal<Tfm_BankPosMachineOperateInfo>(
        [&](Tfm_BankPosMachineOperateInfo* dialog) { seen = dialog->Label_Info->text(); });
    QVERIFY(rig.pos->Consume("B002", Money::fromInt(3)) > 0);
    QCOMPARE(seen, QStringLiteral("POS消费 请根据设备提示进行操作..."));
    // The dialog must be gone by the time the sale returns.
    QVERIFY(!QApplication::activeModalWidget());
}

// Text that is no number and a number that is not above zero get different messages, and sale and
// void each have their own wording.
void tst_fm_PosMachineOperate::typedAmounts_data()
{
    QTest::addColumn<bool>("sale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("sale abc") << true << "abc"
                              << "消费金额数值有误";
    QTest::newRow("sale empty") << true << ""
                                << "消费金额数值有误";
    QTest::newRow("sale 0") << true << "0"
                            << "消费金额不能小于 0";
    QTest::newRow("sale -5") << true << "-5"
                             << "消费金额不能小于 0";
    QTest::newRow("void abc") << false << "abc"
                              << "消费撤销金额数值有误";
    // Zero is judged by value, so writing it with decimals does not get it through.
    QTest::newRow("void 0.00") << false << "0.00"
                               << "消费撤销金额不能小于 0";
}

void tst_fm_PosMachineOperate::typedAmounts()
{
    QFETCH(bool, sale);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    PosTestRig rig;
    rig.terminal->SetAnswer(PosTestRig::Approve());
    // Signed in first, so that the refusal comes from the amount and not from a missing sign-in.
    rig.pos->SignIn();
    // Taken after the sign-in; an equal count at the end shows that the amount was stopped before
    // the terminal was asked.
    const int calls = rig.terminal->Calls();
    Tfm_PosMachineOperate form(rig.pos.get(), DMSys->Connection(), false);
    QLineEdit* edit = sale ? form.edtConsumeMoney : form.edtCancelMoney;
    QCOMPARE(edit->text(), QStringLiteral("0"));
    edit->setText(typed);
    QTest::mouseClick(sale ? form.btnConsume : form.btnCancel, Qt::LeftButton);
    QCOMPARE(rig.messenger.messages, QStringList{message});
    QCOMPARE(rig.terminal->Calls(), calls);
    // The typed text stays for correction; it is put back to 0 only after a success.
    QCOMPARE(edit->text(), typed);
}

// Walks one form through a sale before sign-in, a sale, a void and a refused sale, then checks
// which of them were stored.
void tst_fm_PosMachineOperate::saleAndVoidFromTheWindow()
{
    PosTestRig rig;
    Tfm_PosMachineOperate form(rig.pos.get(), DMSys->Connection(), false);
    QCOMPARE(form.windowTitle(), QStringLiteral("POS设备操作"));
    rig.terminal->SetAnswer(PosTestRig::Approve());
    // Not signed in yet.
    form.edtConsumeMoney->setText("12.30");
    QTest::mouseClick(form.btnConsume, Qt::LeftButton);
    QCOMPARE(rig.messenger.messages, QStringList{"Pos设备尚未签到"});
    QCOMPARE(form.edtConsumeMoney->text(), QStringLiteral("12.30"));

    QTest::mouseClick(form.btnSignIn, Qt::LeftButton);
    // Sends the 12.30 kept from the refused attempt, without typing it again.
    QTest::mouseClick(form.btnConsume, Qt::LeftButton);
    QCOMPARE(form.edtConsumeMoney->text(), QStringLiteral("0"));
    form.edtCancelMoney->setText("2");
    QTest::mouseClick(form.btnCancel, Qt::LeftButton);
    QCOMPARE(form.edtCancelMoney->text(), QStringLiteral("0"));
    // Still only the sign-in message: a successful sale or void reports nothing here.
    QCOMPARE(rig.messenger.messages.size(), 1);

    // A refused sale keeps the amount and says so.
    rig.terminal->SetAnswer(PosTestRig::Refuse("51", "余额不足"));
    form.edtConsumeMoney->setText("7");
    QTest::mouseClick(form.btnConsume, Qt::LeftButton);
    QCOMPARE(rig.messenger.messages.last(), QStringLiteral("Pos机消费失败"));
    QCOMPARE(form.edtConsumeMoney->text(), QStringLiteral("7"));

    // A null bill code would be read as the text "null". The empty field expected below therefore
    // means that an empty text is stored for operations without a bill.
    QSqlQuery q(DMSys->Connection());
    QVERIFY(q.exec(
        "select intTransType, coalesce(vhrBillCode, 'null'), decMoney from Dev_PosMachineOperateRecord "
        "order by intID"));
    QStringList stored;
    while (q.next())
        stored << q.value(0).toString() + "|" + q.value(1).toString() + "|" + q.value(2).toString();
    // Type 1 is the sale and 2 the void. Neither the attempt before sign-in nor the refused 7 left
    // a row.
    QCOMPARE(stored, QStringList({"1||12.3", "2||2"}));
}

void tst_fm_PosMachineOperate::balanceAndSettlement()
{
    PosTestRig rig;
    TSimPosAnswer a = PosTestRig::Approve();
    // The terminal counts in fen, a hundredth of a yuan: 123405 / 100 = 1234.05 in the window.
    a.balanceFen = 123405;
    rig.terminal->SetAnswer(a);
    rig.pos->SignIn();
    Tfm_PosMachineOperate form(rig.pos.get(), DMSys->Connection(), false);
    QCOMPARE(form.edtBalance->text(), QStringLiteral("0.00"));
    QVERIFY(form.edtBalance->isReadOnly());
    QTest::mouseClick(form.btnBalance, Qt::LeftButton);
    QCOMPARE(form.edtBalance->text(), QStringLiteral("1234.05"));

    const int calls = rig.terminal->Calls();
    // The answers are used in order, so the first click on settle is declined and the second
    // confirmed.
    rig.messenger.scriptAnswers({IMessenger::No, IMessenger::Yes});
    QTest::mouseClick(form.btnSettle, Qt::LeftButton);
    QCOMPARE(rig.messenger.questions, QStringList{"确定要对账户进行结算吗？"});
    // After the No the terminal must not have been called.
    QCOMPARE(rig.terminal->Calls(), calls);
    QTest::mouseClick(form.btnSettle, Qt::LeftButton);
    QCOMPARE(rig.terminal->Calls(), calls + 1);
    QCOMPARE(rig.terminal->LastRequest().left(2), QByteArray("92"));
}

// Opens the window by its number, as the program does, once with the read-only right and once with
// the full one.
void tst_fm_PosMachineOperate::readOnlyOffersBalanceAndHistory()
{
    PosTestRig rig;
    // Opened through the dispatcher's opener with the read-only right.
    QMap<int, TWindowOpener> openers;
    RegisterDevicesWindows([&](int id, TWindowOpener opener) { openers.insert(id, std::move(opener)); });
    QVERIFY(openers.contains(716));
    // Both start as false, so the checks fail if the callback does not run.
    bool groupsOff = false;
    bool othersOn = false;
    WhenModal<Tfm_PosMachineOperate>([&](Tfm_PosMachineOperate* form) {
        groupsOff = !form->btnSignIn->isEnabled() && !form->btnSettle->isEnabled() &&
                    !form->btnConsume->isEnabled() && !form->btnCancel->isEnabled() &&
                    !form->edtConsumeMoney->isEnabled();
        othersOn = form->btnBalance->isEnabled() && form->btnHistory->isEnabled();
        // Ends the modal loop, without which the opener below would not return.
        form->reject();
    });
    TWindowRequest request{716, 2, QString()};
    QVERIFY(openers.value(716)(request));
    QVERIFY(groupsOff);
    QVERIFY(othersOn);

    // The flag is still true from the first opening, so the last check passes only if this
    // callback ran and found sign-in enabled.
    WhenModal<Tfm_PosMachineOperate>([&](Tfm_PosMachineOperate* form) {
        groupsOff = !form->btnSignIn->isEnabled();
        form->reject();
    });
    TWindowRequest writable{716, 1, QString()};
    QVERIFY(openers.value(716)(writable));
    QVERIFY(!groupsOff);
}

void tst_fm_PosMachineOperate::history()
{
    PosTestRig rig;
    rig.terminal->SetAnswer(PosTestRig::Approve());
    rig.pos->SignIn();
    // Raw amounts count ten-thousandths: 355000 / 10000 = 35.5, as the history shows it.
    rig.pos->Consume("B001", Money::fromRaw(355000));
    // Moving the clock between operations gives each its own time, 15:00:00, 15:00:05 and
    // 15:00:10, so the order of the rows can be checked.
    rig.now = rig.now.addSecs(5);
    rig.pos->CancelConsume("B001", Money::fromInt(10));
    rig.now = rig.now.addSecs(5);
    rig.pos->Settle();

    Tfm_PosMachineOperateHistory form(DMSys->Connection());
    QCOMPARE(form.windowTitle(), QStringLiteral("POS机操作历史"));
    const QStandardItemModel* model = form.Model();
    QStringList titles;
    for (int c = 0; c < model->columnCount(); ++c)
        titles << model->headerData(c, Qt::Horizontal).toString();
    // In a title with "|" the part before it names the band shared by neighbouring columns, and
    // the part after it the column itself.
    QCOMPARE(titles, QStringList({"交易种类", "单号", "银行卡号", "发卡行代号", "金额|入账", "金额|出帐",
                                  "交易时间", "操作时间"}));
    auto* header = qobject_cast<TBandedHeaderView*>(form.DBGridEh_History->horizontalHeader());
    QVERIFY(header);
    // Column 4 belongs to the amount band; a title without "|", such as that of column 0, gives an
    // empty band.
    QCOMPARE(header->BandOf(4), QStringLiteral("金额"));
    QCOMPARE(header->BandOf(0), QString());
    // Newest first. The sale fills the incoming amount and the void the outgoing one, while a
    // settlement shows neither and has no bill. The terminal's own time is the same in all three
    // rows; only the operation time follows the rig's clock.
    QCOMPARE(modelRows(model),
             QStringList(
                 {"账户结算||622202*********0123|0102|||2024-03-05 14:30:15|2024-03-05 15:00:10",
                  "消费撤销|B001|622202*********0123|0102||10|2024-03-05 14:30:15|2024-03-05 15:00:05",
                  "银行卡消费|B001|622202*********0123|0102|35.5||2024-03-05 14:30:15|2024-03-05 15:00:00"}));
    QCOMPARE(model->item(0, 0)->textAlignment(), Qt::AlignCenter);
    QVERIFY(form.DBGridEh_History->editTriggers() == QAbstractItemView::NoEditTriggers);
}

KORVANE_TEST_MAIN(tst_fm_PosMachineOperate)

} // namespace tst_fm_PosMachineOperate_unit
#include "tst_fm_PosMachineOperate.moc"
