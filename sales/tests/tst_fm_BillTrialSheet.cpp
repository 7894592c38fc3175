// The audit sheet window: window 609 with the operator's right, the
// question before edited commission rows are left, the audit box, the
// header edit, the note and the day commands.
#include "core/dm_DAO.h"
#include "core/testsupport/OtherProgram.h"
#include "sales/BillTrialCommissionRows.h"
#include "sales/tests/SaleFixture.h"
#include "sales/tests/SaleTestData.h"
#include "sales/ui/SalesWindows.h"
#include "sales/ui/fm_BillTrialSheet.h"

#include "core/testsupport/TestRegistry.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace tst_fm_BillTrialSheet_unit {

using AccountTest::exec;
using AccountTest::scalar;
using SaleTest::insert;

// Every test starts from a new fixture with two bills on 2025-03-05, the first with two entries
// and the second with one. The tests act on the widgets or the commission model, then read the
// tables to see what was stored, while the fixture's messenger supplies answers and records
// questions and messages.
class tst_fm_BillTrialSheet : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void window609HonoursTheRight_data();
    void window609HonoursTheRight();
    void editedRowsAskBeforeTheyAreLeft();
    void auditBoxHeaderAndNote();
    void auditedOnAnotherWorkstation();
    void dayCommands();

private:
    int bill(const QString& code, const QString& addCode);
    std::unique_ptr<Tfm_BillTrialSheet> window();

    // Owns the messenger and the test's database surroundings. It is released last in cleanup,
    // after the objects that use the connection.
    std::unique_ptr<SaleFixture> m_fx;
    // Row ids from init: an item, an employee, two bills and the two entries of the first bill.
    int m_cut = 0;
    int m_ann = 0;
    int m_b1 = 0;
    int m_b2 = 0;
    int m_e1 = 0;
    int m_e2 = 0;
};

// Inserts a bill and returns its id. Both bills get the same times, which puts them on one
// business day, and cashier 5, the user init inserts. No auditor is set, so they begin unaudited.
int tst_fm_BillTrialSheet::bill(const QString& code, const QString& addCode)
{
    return insert(
        "insert into Sale_Bill (vhrBillCode, vhrAddCode, intBuyerType, intBuyerSex, intAccountManID,"
        " dtmFillDate, dtmAccountTime) values (?, ?, 1, 1, 5, '2025-03-05 10:00:00', '2025-03-05 10:30:00')",
        {code, addCode});
}

// The fixture is made before anything asks DMSys for its connection, and the global DAO is bound
// to that connection before the data goes in.
void tst_fm_BillTrialSheet::init()
{
    m_fx = std::make_unique<SaleFixture>();
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    // User 5 plays two parts: cashier on the bills and, through window(), the auditor whose id
    // lands in intTrialer.
    exec("insert into BasicData_SysUser (intID, vhrCode, vhrName, bitIsStoped) values (5, '001', '收银员', "
         "0)");
    m_cut = SaleTest::item("001", "剪发", 0, 100);
    const int wash = SaleTest::item("002", "洗发", 0, 30);
    m_ann = SaleTest::employee("01", "安");
    m_b1 = bill("0001", "A1");
    m_b2 = bill("0002", "A2");
    m_e1 = SaleTest::entry(m_b1, m_cut, 1, 1, 100, 1);
    // A second entry on the first bill lets a test move between lines without changing the bill.
    m_e2 = SaleTest::entry(m_b1, wash, 1, 1, 30, 1);
    SaleTest::entry(m_b2, m_cut, 1, 1, 100, 1);
}

// Runs after each test, also a failed one. The DAO goes before the fixture because it is bound to
// the connection in use there.
void tst_fm_BillTrialSheet::cleanup()
{
    delete dm_DAO;
    dm_DAO = nullptr;
    // This hook is shared by all sheets and outlives a window. dayCommands stores a lambda that
    // refers to a local list, so the hook must be emptied before another test could call it.
    TBillTrialSheet::RecalcDaysTurnover() = {};
    m_fx.reset();
}

// Opens the sheet directly, with full editing, and loads it. Afterwards the first bill and its
// first entry are current, which the tests rely on.
std::unique_ptr<Tfm_BillTrialSheet> tst_fm_BillTrialSheet::window()
{
    TBillTrialOptions o;
    o.auditorId = 5;
    auto w = std::make_unique<Tfm_BillTrialSheet>(DMSys->Connection(), o);
    // Replaced by an empty function before Load, so that saving or auditing in these tests does
    // not bring in the turnover calculation.
    w->Sheet()->RecalcBillTurnover = [](int, int) {};
    w->Load();
    return w;
}

void tst_fm_BillTrialSheet::window609HonoursTheRight_data()
{
    QTest::addColumn<int>("right");
    QTest::addColumn<bool>("writable");
    // Right 1 lets the operator edit; right 2 opens the same window with its editing controls
    // disabled.
    QTest::newRow("read and write") << 1 << true;
    QTest::newRow("read only") << 2 << false;
}

void tst_fm_BillTrialSheet::window609HonoursTheRight()
{
    QFETCH(int, right);
    QFETCH(bool, writable);
    QHash<int, TWindowOpener> openers;
    // Collects the openers the way a main window would, so the test covers the registration of id
    // 609 as well as the window.
    RegisterSalesWindows([&](int id, TWindowOpener opener) { openers.insert(id, opener); });
    QVERIFY(openers.contains(609));
    QStringList seen;
    QList<bool> enabled;
    // The opener blocks in a modal loop, so the look at the window is queued first and runs once
    // that loop handles events.
    QTimer::singleShot(0, this, [&] {
        auto* w = qobject_cast<Tfm_BillTrialSheet*>(QApplication::activeModalWidget());
        // Without the expected window both lists stay empty and the comparisons below fail.
        if (!w)
            return;
        // Texts are copied out here because the window is no longer available after the opener
        // returns.
        seen
            << w->windowTitle() << w->Days()->currentText() << w->Cashiers()->itemText(0)
            << w->StatusText()->text()
            << w->CommissionGrid()->model()->index(0, TBillTrialCommissionRows::ColOperate).data().toString();
        enabled << w->AuditBox()->isEnabled() << w->EditHeaderButton()->isEnabled()
                << (w->CommissionGrid()->editTriggers() != QAbstractItemView::NoEditTriggers)
                << w->RecalcDayAction()->isEnabled();
        // Ends the modal loop; without it the opener would not return.
        w->reject();
    });
    TWindowRequest request{609, right, QString()};
    // The opener reports success for having shown the window, even though it was closed with
    // reject.
    QVERIFY(openers.value(609)(request));
    QCOMPARE(seen, QStringList({"收银帐单审核", "2025-03-05", "0000:全部", " 帐单数：2", "第①个提成"}));
    // Audit box, header edit, commission grid and day recalculation must all follow the right
    // together.
    QCOMPARE(enabled, QList<bool>({writable, writable, writable, writable}));
}

void tst_fm_BillTrialSheet::editedRowsAskBeforeTheyAreLeft()
{
    auto w = window();
    QCOMPARE(w->CurrentBillId(), m_b1);
    QCOMPARE(w->CurrentEntryId(), m_e1);
    TBillTrialCommissionRows* rows = w->CommissionRows();
    QVERIFY(!w->SaveCommissionButton()->isEnabled());
    // The employee column takes the employee's id. This single change is enough to enable both
    // save and revert.
    QVERIFY(rows->setData(rows->index(0, TBillTrialCommissionRows::ColEmployee), m_ann));
    QVERIFY(w->SaveCommissionButton()->isEnabled());
    QVERIFY(w->RevertCommissionButton()->isEnabled());

    // Reverting drops the edit.
    w->RevertCommissionButton()->click();
    // Employee 0 means that nobody is assigned, which is how the row was stored.
    QCOMPARE(rows->Rows().at(0).employeeId, 0);
    QVERIFY(!w->SaveCommissionButton()->isEnabled());

    // Moving to the next line asks first; No drops the edit.
    rows->setData(rows->index(0, TBillTrialCommissionRows::ColEmployee), m_ann);
    // The answer is queued before the move, since SelectEntry asks its question before it returns.
    m_fx->messenger.scriptAnswers({IMessenger::No});
    w->SelectEntry(m_e2);
    QCOMPARE(m_fx->messenger.questions, QStringList{"当前项目的提成业绩已修改，是否保存？"});
    QCOMPARE(scalar("select count(*) from Sale_EntryEmployee").toInt(), 0);
    // The move still takes place after No; just the edit is lost.
    QCOMPARE(rows->EntryId(), m_e2);

    // Yes saves it, also when the move is to another bill.
    rows->setData(rows->index(1, TBillTrialCommissionRows::ColEmployee), m_ann);
    m_fx->messenger.scriptAnswers({IMessenger::Yes});
    w->SelectBill(m_b2);
    // The messenger keeps its list, so 2 means one new question since the first move.
    QCOMPARE(m_fx->messenger.questions.size(), 2);
    // The row is stored under the bill and entry being left (first bill, second entry), not under
    // the bill moved to. Saving must therefore happen before the current ids change.
    QCOMPARE(SaleFixture::rows("select intSaleBillID, intSaleEntryID, intEmployeeID from Sale_EntryEmployee"),
             QStringList{QString("%1|%2|%3").arg(m_b1).arg(m_e2).arg(m_ann)});
    QCOMPARE(w->CurrentBillId(), m_b2);
    QVERIFY(!rows->IsModified());

    // Saving with the button keeps the sheet on its line.
    rows->setData(rows->index(0, TBillTrialCommissionRows::ColEmployee), m_ann);
    w->SaveCommissionButton()->click();
    // One row from the first bill plus this one. The question count stays at 2, because saving
    // with the button does not ask.
    QCOMPARE(scalar("select count(*) from Sale_EntryEmployee").toInt(), 2);
    QCOMPARE(w->CurrentBillId(), m_b2);
    QCOMPARE(m_fx->messenger.questions.size(), 2);
}

void tst_fm_BillTrialSheet::auditBoxHeaderAndNote()
{
    auto w = window();
    // The audit box writes at once and the bill keeps its place.
    w->AuditBox()->click();
    // The id written is the auditor's from window(), with no separate save step.
    QCOMPARE(scalar("select intTrialer from Sale_Bill where intID = ?", {m_b1}).toInt(), 5);
    QCOMPARE(w->CurrentBillId(), m_b1);
    QVERIFY(w->AuditBox()->isChecked());
    // An audited bill can no longer have its commission rows edited.
    QCOMPARE(w->CommissionGrid()->editTriggers(), QAbstractItemView::NoEditTriggers);
    w->AuditState()->setCurrentIndex(2); // 未审核
    // Of the two bills one has just been audited, so the filter leaves one.
    QCOMPARE(w->StatusText()->text(), QString(" 帐单数：1"));
    w->AuditState()->setCurrentIndex(0);
    // The filter had removed this bill from the list, so it must be selected again before the box
    // is clicked; otherwise the click could act on the other bill.
    w->SelectBill(m_b1);
    w->AuditBox()->click();
    // Taking the audit back stores NULL, not 0.
    QVERIFY(scalar("select intTrialer from Sale_Bill where intID = ?", {m_b1}).isNull());

    // The header edit: only the two fields, everything else waits.
    w->EditHeaderButton()->click();
    QCOMPARE(w->EditHeaderButton()->text(), QString("取消修改"));
    QVERIFY(!w->Days()->isEnabled());
    QVERIFY(!w->AuditBox()->isEnabled());
    QVERIFY(w->SaveHeaderButton()->isEnabled());
    w->AddCodeEdit()->setText("Z9");
    // The second click cancels: the typed "Z9" gives way to the stored "A1" and the day list is
    // usable again.
    w->EditHeaderButton()->click();
    QCOMPARE(w->AddCodeEdit()->text(), QString("A1"));
    QVERIFY(w->Days()->isEnabled());
    w->EditHeaderButton()->click();
    w->AddCodeEdit()->setText("Z9");
    // List index 1 is stored as 2; the bill began with 1, so the check shows a real change.
    w->SexEdit()->setCurrentIndex(1);
    w->SaveHeaderButton()->click();
    QCOMPARE(SaleFixture::rows(
                 QString("select vhrAddCode, intBuyerSex from Sale_Bill where intID = %1").arg(m_b1)),
             QStringList{"Z9|2"});
    QCOMPARE(w->CurrentBillId(), m_b1);
    QCOMPARE(w->EditHeaderButton()->text(), QString("修改帐单"));

    // The note: typing enables its buttons; cancel shows the stored one.
    QVERIFY(!w->SaveNoteButton()->isEnabled());
    // Typed twice: first to see that cancel restores the empty stored note, then to save it.
    w->NoteEdit()->setPlainText("烫前护理");
    QVERIFY(w->SaveNoteButton()->isEnabled());
    w->CancelNoteButton()->click();
    QCOMPARE(w->NoteEdit()->toPlainText(), QString());
    w->NoteEdit()->setPlainText("烫前护理");
    w->SaveNoteButton()->click();
    // The note belongs to the entry, not the bill, and goes to the line that is current, here the
    // first.
    QCOMPARE(scalar("select vhrNote from Sale_BillEntry where intID = ?", {m_e1}).toString(),
             QString("烫前护理"));
    QVERIFY(!w->SaveNoteButton()->isEnabled());
}

// Two managers on one day: the bill this sheet edits is audited on the
// other workstation before the rows are saved.
void tst_fm_BillTrialSheet::auditedOnAnotherWorkstation()
{
    auto w = window();
    TBillTrialCommissionRows* rows = w->CommissionRows();
    QVERIFY(rows->setData(rows->index(0, TBillTrialCommissionRows::ColEmployee), m_ann));
    // Writes to the database behind the sheet's back. The window still takes the bill for
    // unaudited, so its save button is still enabled and the audit state has to be checked again
    // when saving.
    OtherProgram other;
    other.exec("update Sale_Bill set intTrialer = 5 where intID = ?", {m_b1});
    w->SaveCommissionButton()->click();
    QCOMPARE(m_fx->messenger.messages, QStringList{"本帐单已通过审核，不能修改"});
    // The refused save must store nothing, not even part of the rows.
    QCOMPARE(scalar("select count(*) from Sale_EntryEmployee").toInt(), 0);
    // The bill now shows audited, its rows as stored and read-only.
    QCOMPARE(w->CurrentBillId(), m_b1);
    QVERIFY(w->AuditBox()->isChecked());
    QCOMPARE(w->CommissionGrid()->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The unsaved employee is dropped and the row shows what is stored, so the window does not
    // keep an edit that can no longer be saved.
    QCOMPARE(rows->Rows().at(0).employeeId, 0);
    QVERIFY(!w->SaveCommissionButton()->isEnabled());
    // A picture is written when this variable names a folder; otherwise the step is skipped and
    // the test result is the same.
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty()) {
        w->show();
        w->grab().save(QDir(dir).filePath("bill-audit-audited-elsewhere.png"));
        w->hide();
    }
}

void tst_fm_BillTrialSheet::dayCommands()
{
    QList<QDate> days;
    // Records the range instead of calculating. The lambda refers to the local list, which is why
    // cleanup empties the hook.
    TBillTrialSheet::RecalcDaysTurnover() = [&](const QDate& a, const QDate& b) { days << a << b; };
    auto w = window();
    // Used in order: the first trigger gets No and must not reach the hook, the second gets Yes.
    m_fx->messenger.scriptAnswers({IMessenger::No, IMessenger::Yes});
    w->RefreshDayAction()->trigger();
    QVERIFY(days.isEmpty());
    w->RefreshDayAction()->trigger();
    // The range runs from the shown day to the day after it, 5 to 6 March, for a single business
    // day.
    QCOMPARE(days, QList<QDate>({QDate(2025, 3, 5), QDate(2025, 3, 6)}));
    QCOMPARE(m_fx->messenger.messages, QStringList{"刷新当前工作日员工业绩数据完成"});

    // Cleared so that the lists below hold just the question and message of the second command.
    m_fx->messenger.clear();
    m_fx->messenger.scriptAnswers({IMessenger::Yes});
    w->RecalcDayAction()->trigger();
    QCOMPARE(m_fx->messenger.questions, QStringList{"确定要重新计算当前营业日员工的项目业绩和项目提成 ?"});
    QCOMPARE(m_fx->messenger.messages, QStringList{"当前营业日的所有员工项目业绩和项目提成已重新计算完成"});
    // After the recalculation the sheet is still on the same bill.
    QCOMPARE(w->CurrentBillId(), m_b1);
}

KORVANE_TEST_MAIN(tst_fm_BillTrialSheet)

} // namespace tst_fm_BillTrialSheet_unit
#include "tst_fm_BillTrialSheet.moc"
