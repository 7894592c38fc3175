// The income and expense bill window, its batch audit and go-to dialogs,
// offscreen: opening through the dispatcher, failed saves, the refusals,
// the void approval and a read-only right.
#include "stock/tests/ExpenseFixture.h"
#include "stock/tests/GridTyping.h"

#include "core/testsupport/OtherProgram.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/WhenModal.h"
#include "core/ui/fQueryList.h"
#include "staff/DM_Employee.h"
#include "stock/ui/StockWindows.h"
#include "stock/ui/frmExpenseBill.h"

#include "core/testsupport/TestRegistry.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

namespace tst_frmExpenseBill_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;
using F = ExpenseFixture;

namespace {

// Writes a picture only when KORVANE_SCREENSHOTS names a directory; otherwise the tests run
// without touching the disk here.
void expenseShot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Sets the items directly, without a cell editor, and adds rows up to the one asked for. The grid
// owns the new items and deletes those they replace, so a pointer to an item must not be kept
// across a call.
void typeLine(QTableWidget* grid, int row, const QString& name, const QString& money)
{
    if (grid->rowCount() <= row)
        grid->setRowCount(row + 1);
    grid->setItem(row, 0, new QTableWidgetItem(name));
    grid->setItem(row, 1, new QTableWidgetItem(money));
}

// Counts whatever has an audit time, bills marked as deleted included.
int auditedCount()
{
    return value("select count(*) from Expense_Bill where dtmAuditTime is not null").toInt();
}

} // namespace

// The tests drive the window's own methods and look at three things: the questions and messages
// caught by m_msg, the rows left in the database, and the refreshes the fixture has noted. Each
// test and each data row gets new ones of all three.
class tst_frmExpenseBill : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opensThroughDispatcherAndSaves();
    void failedSaveKeepsBillAndAuditsNothing();
    void refusals_data();
    void refusals();
    void voidApproval_data();
    void voidApproval();
    void deleteUnauditedAndNavigate();
    void goToBindsNumber();
    void batchAudit();
    void batchAuditNamesBillsLeft_data();
    void batchAuditNamesBillsLeft();
    void changedWhileAsking_data();
    void changedWhileAsking();
    void readOnlyRightWritesNothing();
    void keyboard();
    void gridEditorsStayWithTheirGrid_data();
    void gridEditorsStayWithTheirGrid();
    void findListsBills();

private:
    std::unique_ptr<ExpenseFixture> m_f;
    // Made after the fixture and dropped before it. Answers are scripted or set as a default
    // before the call that asks.
    std::unique_ptr<ScriptedMessenger> m_msg;
};

void tst_frmExpenseBill::init()
{
    m_f = std::make_unique<ExpenseFixture>();
    m_msg = std::make_unique<ScriptedMessenger>();
    // A global pointer that this class owns while a test runs: made here, deleted and set to null
    // in cleanup.
    DM_Employee = new TDM_Employee;
    // The third employee differs from the others in intStatus, 2 instead of 1, and must not be
    // offered as handler.
    exec("insert into Employee (vhrCode, vhrName, bitIsDel, intStatus) values ('01', '小王', 0, 1),"
         " ('02', '小李', 0, 1), ('03', '离职', 0, 2)");
}

void tst_frmExpenseBill::cleanup()
{
    // The prompt is one function shared by all bill windows. Tests put in lambdas that refer to
    // their own locals, so it is replaced after each test by one that refuses.
    TfrmExpenseBill::PasswordPrompt() = [](QWidget*, const TfrmExpenseBill::TPasswordChecker&) {
        return false;
    };
    delete DM_Employee;
    DM_Employee = nullptr;
    m_msg.reset();
    m_f.reset();
}

void tst_frmExpenseBill::opensThroughDispatcherAndSaves()
{
    QMap<int, TWindowOpener> openers;
    RegisterStockWindows([&](int id, TWindowOpener opener) { openers.insert(id, std::move(opener)); });
    QVERIFY(openers.contains(601));

    QString seenCode;
    int seenState = -1;
    QStringList handlers;
    QString seenTotal;
    // The opener blocks until the window is closed, so the work is done in this callback. What it
    // sees is kept in locals and compared after the opener has returned.
    auto timer = whenModal<TfrmExpenseBill>([&](TfrmExpenseBill* w) {
        seenCode = w->lblBillCode->text();
        seenState = w->State();
        for (int i = 0; i < w->cbDoManCode->count(); ++i)
            handlers << w->cbDoManCode->itemText(i) + "." + w->edtDoMan->text();
        // The second entry, 小李, so the saved handler can't be just the first of the list.
        w->cbDoManCode->setCurrentIndex(1);
        typeLine(w->grdLines, 0, "水电费", "50");
        typeLine(w->grdLines, 1, "", ""); // an empty line is dropped
        w->edtRemark->setText("六月");
        // Read before the save: the total follows the lines as they are entered.
        seenTotal = w->lblTotal->text();
        expenseShot(w, "expense-bill");
        m_msg->scriptAnswers({IMessenger::No}); // no audit after the save
        QVERIFY(w->Save());
        w->close();
    });
    TWindowRequest request{601, 1, {}};
    QVERIFY(openers.value(601)(request));
    QCOMPARE(seenCode, QString("000001"));
    QCOMPARE(seenState, int(TfrmExpenseBill::NewBill));
    QCOMPARE(handlers.size(), 2); // the employee who left is not offered
    QCOMPARE(seenTotal, QString("￥50.00"));
    QCOMPARE(m_msg->questions, QStringList{"保存成功,是否审核？"});
    // The texts of rows() have bars between the columns and a dash for null, so the last dash says
    // that the bill was saved without an audit.
    QCOMPARE(rows("select vhrBillCode, intBillType, vhrDoMan, vhrRemark, vhrFillMan, dtmAuditTime from "
                  "Expense_Bill"),
             QStringList{"000001|1|小李|六月|出纳|-"});
    QCOMPARE(rows("select vhrItemName, decPayMoney, intProperty from Expense_BillEntry"),
             QStringList{"水电费|50|1"});
}

void tst_frmExpenseBill::failedSaveKeepsBillAndAuditsNothing()
{
    // The trigger refuses the second line, when the bill and its first line have already been
    // written. Both must be taken back with it, or half a bill would remain.
    exec("create trigger expense_line_refused before insert on Expense_BillEntry"
         " when new.vhrItemName = '坏' begin select raise(abort, 'line refused'); end");
    // Bill 0 opens an empty sheet for a new bill; the last argument is the read-only right.
    TfrmExpenseBill w(0, 1, false);
    w.show();
    QCOMPARE(w.State(), int(TfrmExpenseBill::NewBill));
    typeLine(w.grdLines, 0, "好", "1");
    typeLine(w.grdLines, 1, "坏", "2");

    QVERIFY(!w.Save());
    QCOMPARE(m_msg->messages.size(), 1);
    QVERIFY(m_msg->messages.first().contains("line refused"));
    QCOMPARE(w.State(), int(TfrmExpenseBill::NewBill));
    // The sheet keeps what was typed, so that the user can mend the one bad line.
    QCOMPARE(w.grdLines->rowCount(), 2);
    QCOMPARE(w.grdLines->item(1, 0)->text(), QString("坏"));
    QCOMPARE(value("select count(*) from Expense_Bill").toInt(), 0);
    QCOMPARE(value("select count(*) from Expense_BillEntry").toInt(), 0);

    // The audit stops at its own failed save: no question, nothing audited.
    m_msg->clear();
    // With Yes as the default answer an audit that got as far as its question would go through. No
    // question and no audited bill therefore show that it stopped earlier.
    m_msg->setDefaultAnswer(IMessenger::Yes);
    w.Audit();
    QCOMPARE(m_msg->messages.size(), 1);
    QVERIFY(m_msg->questions.isEmpty());
    QCOMPARE(auditedCount(), 0);

    // Mended, the same sheet saves and audits.
    w.grdLines->item(1, 0)->setText("修好");
    m_msg->clear();
    w.Audit();
    // Audit saves the open sheet itself, and then only its own question is asked, not the one that
    // follows a plain save.
    QCOMPARE(m_msg->questions, QStringList{"确定要审核此单据吗?"});
    QCOMPARE(m_msg->messages, QStringList{"审核成功!"});
    QCOMPARE(auditedCount(), 1);
    QVERIFY(w.IsBillReadOnly());
    QVERIFY(w.lblAudited->isVisibleTo(&w));
    // One bill audited gives one refresh, for the day of that bill.
    QCOMPARE(m_f->refreshes, (QList<QPair<int, QDate>>{{3, F::day()}}));
}

void tst_frmExpenseBill::refusals_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QDateTime>("billDate");
    QTest::addColumn<bool>("todayOnly");
    QTest::addColumn<QString>("command");
    // A text with "?" in front is expected as a question, without the mark; the others are
    // expected as messages.
    QTest::addColumn<QString>("shown");
    const QDateTime today = F::at(F::day(), 9);
    QTest::newRow("void unaudited") << int(F::Unaudited) << today << false << "void"
                                    << "作废失败,此单据未审核,可以删除.";
    QTest::newRow("second audit") << int(F::Audited) << today << false << "audit"
                                  << "此单据是已审核单据!";
    QTest::newRow("audit voided") << int(F::Voided) << today << false << "audit"
                                  << "此单据是已审核单据!";
    QTest::newRow("void voided") << int(F::Voided) << today << false << "void"
                                 << "此单据是已作废单据.";
    QTest::newRow("delete audited") << int(F::Audited) << today << false << "delete"
                                    << "不能删除!";
    // The last second of yesterday is refused and the last second of today, in the next row, is
    // not: the calendar day counts, not the hours passed.
    QTest::newRow("void yesterday's bill, today only")
        << int(F::Audited) << F::at(F::day().addDays(-1), 23, 59, 59) << true << "void"
        << "作废失败,只能作废当天的单据.";
    QTest::newRow("void today's bill, today only: asks")
        << int(F::Audited) << F::at(F::day(), 23, 59, 59) << true << "void"
        << "?确定要作废此单据吗?";
}

void tst_frmExpenseBill::refusals()
{
    QFETCH(int, state);
    QFETCH(QDateTime, billDate);
    QFETCH(bool, todayOnly);
    QFETCH(QString, command);
    QFETCH(QString, shown);
    // Set before the window is built, and for each row, so no row depends on the one before.
    DMSys->SetIsOnlyBackOutTodayBill(todayOnly);
    const int bill = F::addBill(1, billDate, {10}, F::State(state));
    // The whole table is compared, so a change in any column of the bill is noticed.
    const QStringList before = rows("select * from Expense_Bill");
    TfrmExpenseBill w(bill, 1, false);
    w.show();
    QCOMPARE(w.BillId(), bill);
    // One row gets as far as the question. The answer No makes it end like the refusals, with
    // nothing written.
    m_msg->setDefaultAnswer(IMessenger::No);
    if (command == "void")
        w.Void();
    else if (command == "audit")
        w.Audit();
    else
        w.Delete();
    if (shown.startsWith('?'))
        QCOMPARE(m_msg->questions, QStringList{shown.mid(1)});
    else
        QCOMPARE(m_msg->messages, QStringList{shown});
    QCOMPARE(rows("select * from Expense_Bill"), before);
    QVERIFY(m_f->refreshes.isEmpty());
}

void tst_frmExpenseBill::voidApproval_data()
{
    QTest::addColumn<int>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("voided");
    QTest::newRow("wrong password") << 21 << "nein" << false;
    // The password alone is not enough: the approving user also needs the write right on this
    // window, and having no rights row counts as not having it.
    QTest::newRow("right password, read-only right") << 22 << "pw22" << false;
    QTest::newRow("right password, no rights row") << 23 << "pw23" << false;
    QTest::newRow("right password, write right") << 21 << "pw21" << true;
}

void tst_frmExpenseBill::voidApproval()
{
    QFETCH(int, user);
    QFETCH(QString, password);
    QFETCH(bool, voided);
    TestSql::addUser(21, "店长", "pw21");
    TestSql::addUser(22, "前台", "pw22");
    TestSql::addUser(23, "学徒", "pw23");
    // 601 is the number the bill window is registered under. User 23 is left out on purpose of the
    // data row that names it.
    exec("insert into BasicData_UserPurview (intPurviewID, intUserID, bitRead, bitWrite, bitRefuse)"
         " values (601, 21, -1, -1, 0), (601, 22, -1, 0, 0)");
    const int bill = F::addBill(2, F::at(F::day(), 9), {20});
    QStringList prompts;
    // Takes the place of the password dialog: it hands the user and password of the data row to
    // the window's own checker and returns its verdict, so password and rights are really tested.
    TfrmExpenseBill::PasswordPrompt() = [&](QWidget*, const TfrmExpenseBill::TPasswordChecker& checker) {
        prompts << QString::number(user);
        return checker(user, password);
    };
    TfrmExpenseBill w(bill, 1, false);
    w.show();
    m_msg->setDefaultAnswer(IMessenger::Yes);
    w.Void();
    // The prompt comes once; a wrong password ends the void instead of asking again.
    QCOMPARE(prompts.size(), 1);
    QCOMPARE(DM_Expense->IsBackedOut(bill), voided);
    QCOMPARE(w.lblVoided->isVisibleTo(&w), voided);
    QCOMPARE(m_f->refreshes.size(), voided ? 1 : 0);
    if (voided) {
        QCOMPARE(m_msg->messages.last(), QString("作废成功!"));
        // The name stored is that of the user at work, 出纳, not that of 店长, who approved.
        QCOMPARE(value("select vhrBackOutMan from Expense_Bill").toString(), QString("出纳"));
        QCOMPARE(m_f->refreshes.first(), qMakePair(3, F::day()));
    }
}

void tst_frmExpenseBill::deleteUnauditedAndNavigate()
{
    const int a = F::addBill(1, F::at(F::day(), 9), {1});
    // The middle bill is the unaudited one, because only such a bill can be deleted, and its
    // neighbours show where the window goes afterwards.
    const int b = F::addBill(1, F::at(F::day(), 9), {2}, F::Unaudited);
    const int c = F::addBill(1, F::at(F::day(), 9), {3});
    TfrmExpenseBill w(a, 1, false);
    w.show();
    // Prior on the first wraps to the last, Next on the last to the first.
    w.Prior();
    QCOMPARE(w.BillId(), c);
    w.Next();
    QCOMPARE(w.BillId(), a);
    w.Next();
    QCOMPARE(w.BillId(), b);

    m_msg->scriptAnswers({IMessenger::Yes});
    w.Delete();
    QCOMPARE(m_msg->questions, QStringList{"是否确定要删除此单据？"});
    QCOMPARE(m_msg->messages, QStringList{"单据删除成功!"});
    // Deleting only marks the row. The window moves on to the next bill, c, and Prior from there
    // must pass over the marked one to a.
    QCOMPARE(value("select intIsDel from Expense_Bill where intID = ?", {b}).toInt(), 1);
    QCOMPARE(w.BillId(), c);
    w.Prior();
    QCOMPARE(w.BillId(), a);

    // A change left unsaved: Cancel keeps the sheet where it is.
    exec("update Expense_Bill set dtmAuditTime = null where intID = ?", {a});
    // The audit time was taken away behind the window's back, so the bill has to be loaded again
    // before it can be edited.
    w.LoadBill(a);
    w.edtRemark->setText("改");
    // QLineEdit sends textEdited only for typing, not for setText. Without this line the sheet
    // would not count as changed.
    emit w.edtRemark->textEdited("改");
    QCOMPARE(w.State(), int(TfrmExpenseBill::Changed));
    m_msg->clear();
    m_msg->scriptAnswers({IMessenger::Cancel});
    // Last would lead to bill c; after Cancel the window must still show a.
    w.Last();
    QCOMPARE(w.BillId(), a);
    QCOMPARE(m_msg->questions, QStringList{"是否保存当前单据？"});
}

void tst_frmExpenseBill::goToBindsNumber()
{
    F::addBill(1, F::at(F::day(), 9), {1});
    const int b = F::addBill(1, F::at(F::day(), 9), {2});
    const QString code = value("select vhrBillCode from Expense_Bill where intID = ?", {b}).toString();
    TfrmExpenseBill w(0, 1, false);
    w.show();
    m_msg->setDefaultAnswer(IMessenger::No);
    // The order matters: the text that matches nothing comes first, while the sheet is still a new
    // bill and a wrongly loaded one would show.
    for (const QString& typed : {QString("' or '1'='1"), code}) {
        auto timer = whenModal<TfrmExpenseGoto>([typed](TfrmExpenseGoto* d) {
            d->edtCode->setText(typed);
            d->btnOK->click();
        });
        w.GoTo();
        if (typed == code)
            QCOMPARE(w.BillId(), b);
        else
            QCOMPARE(w.State(), int(TfrmExpenseBill::NewBill)); // nothing matched: nothing loaded
    }
}

void tst_frmExpenseBill::batchAudit()
{
    const int a = F::addBill(1, F::at(F::day().addDays(-1), 9), {1}, F::Unaudited);
    const int b = F::addBill(2, F::at(F::day(), 9), {2}, F::Unaudited);
    const int c = F::addBill(1, F::at(F::day(), 9), {3}, F::Unaudited);
    F::addBill(1, F::at(F::day(), 9), {4}, F::Audited);
    // Without its uGUID the bill must get one in the audit; at the end all four bills have one in
    // braces.
    exec("update Expense_Bill set uGUID = null where intID = ?", {b});

    TfrmExpenseAuditBatch d;
    d.show();
    // The audited fourth bill is not offered. The dialog gives ids in the order of its rows, so
    // row 1 below is bill b, of type 2.
    QCOMPARE(d.BillIds(), (QList<int>{a, b, c}));
    QCOMPARE(d.grdBills->item(1, 2)->text(), QString("收入"));
    QCOMPARE(d.lblCount->text(), QString("记录数：3"));
    // Nothing is chosen yet. The dialog says so and stays open, and the one audited bill is still
    // the one added as such.
    d.btnAudit->click();
    QCOMPARE(m_msg->messages, QStringList{"请选择单据,再审核"});
    QVERIFY(d.isVisible());
    QCOMPARE(auditedCount(), 1);

    d.btnInvert->click(); // all chosen
    expenseShot(&d, "expense-audit-batch");
    d.btnAudit->click();
    QCOMPARE(m_msg->messages.last(), QString("审核完成!"));
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.pbProgress->value(), 100);
    QCOMPARE(auditedCount(), 4);
    QCOMPARE(value("select count(*) from Expense_Bill where uGUID like '{%}'").toInt(), 4);
    // One refresh for each bill with the day of that bill: yesterday once and today twice, not
    // drawn together.
    QCOMPARE(m_f->refreshes,
             (QList<QPair<int, QDate>>{{3, F::day().addDays(-1)}, {3, F::day()}, {3, F::day()}}));
}

void tst_frmExpenseBill::batchAuditNamesBillsLeft_data()
{
    QTest::addColumn<QString>("change");
    // The audit man and time expected afterwards; "-" means that no row is left that isn't marked
    // as deleted.
    QTest::addColumn<QString>("auditMan");
    QTest::newRow("deleted there") << "update Expense_Bill set intIsDel = 1 where intID = ?"
                                   << "-";
    QTest::newRow("audited there") << "update Expense_Bill set dtmAuditTime = '2025-06-10 09:30:00',"
                                      " vhrAuditMan = '店长' where intID = ?"
                                   << "店长|2025-06-10 09:30:00";
}

void tst_frmExpenseBill::batchAuditNamesBillsLeft()
{
    QFETCH(QString, change);
    QFETCH(QString, auditMan);
    const int a = F::addBill(1, F::at(F::day(), 9), {1}, F::Unaudited);
    const int b = F::addBill(1, F::at(F::day(), 9), {2}, F::Unaudited);
    const QString codeB = value("select vhrBillCode from Expense_Bill where intID = ?", {b}).toString();
    TfrmExpenseAuditBatch d;
    d.show();
    // Another workstation changes one of the listed bills meanwhile.
    OtherProgram other;
    // The dialog has already listed both bills, so it learns of the change only if the audit looks
    // at the database again.
    other.exec(change, {b});
    d.btnSelectAll->click();
    d.btnAudit->click();
    QCOMPARE(m_msg->messages, QStringList{"以下单据未能审核:" + codeB});
    QVERIFY(d.isVisible());
    // The bill that could not be audited does not hold up the other one.
    QVERIFY(DM_Expense->IsAudited(a));
    QCOMPARE(rows("select vhrAuditMan, dtmAuditTime from Expense_Bill where intID = ? and intIsDel = 0", {b}),
             auditMan == "-" ? QStringList() : QStringList{auditMan});
    // The list is read again after the run: a is audited and b is gone from the open bills, so
    // nothing is left, though the dialog stays open for its message.
    QVERIFY(d.BillIds().isEmpty());
}

void tst_frmExpenseBill::changedWhileAsking_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("shown");
    // The four values the bill must have at the end: audit man, audit time, void man and void
    // time, with a dash for null.
    QTest::addColumn<QString>("stored");
    QTest::newRow("audited there") << int(F::Unaudited) << "audit"
                                   << "update Expense_Bill set dtmAuditTime = '2025-06-10 09:30:00',"
                                      " vhrAuditMan = '店长' where intID = ?"
                                   << "此单据是已审核单据!"
                                   << "店长|2025-06-10 09:30:00|-|-";
    QTest::newRow("voided there") << int(F::Audited) << "void"
                                  << "update Expense_Bill set dtmBackOutTime = '2025-06-10 09:30:00',"
                                     " vhrBackOutMan = '店长' where intID = ?"
                                  << "此单据是已作废单据."
                                  << "-|2025-06-10 11:00:00|店长|2025-06-10 09:30:00";
}

// The window asks before it audits or voids; another workstation does it
// first: the bill keeps what that one wrote, and the window says why.
void tst_frmExpenseBill::changedWhileAsking()
{
    QFETCH(int, state);
    QFETCH(QString, command);
    QFETCH(QString, change);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    const int bill = F::addBill(1, F::at(F::day(), 9), {10}, F::State(state));
    TfrmExpenseBill w(bill, 1, false);
    w.show();
    OtherProgram other;
    m_msg->setDefaultAnswer(IMessenger::Yes);
    // Runs while the question is open, after the window has looked at the bill and before it
    // writes. That is the gap in which the other workstation gets ahead.
    m_msg->whileAsking = [&](const QString&) { other.exec(change, {bill}); };
    // Accepts without calling the checker, so that the void reaches its write; the approval has
    // its own test.
    TfrmExpenseBill::PasswordPrompt() = [](QWidget*, const TfrmExpenseBill::TPasswordChecker&) {
        return true;
    };
    if (command == "audit")
        w.Audit();
    else
        w.Void();
    // The function refers to locals of this test while the messenger outlives them, so it is taken
    // out again.
    m_msg->whileAsking = {};
    QCOMPARE(m_msg->messages, QStringList{shown});
    QCOMPARE(rows("select vhrAuditMan, dtmAuditTime, vhrBackOutMan, dtmBackOutTime from Expense_Bill"),
             QStringList{stored});
    QVERIFY(m_f->refreshes.isEmpty());
    // The window shows the bill as it is now.
    QVERIFY(w.lblAudited->isVisibleTo(&w) || w.lblVoided->isVisibleTo(&w));
    // In the void case the bill carries both marks in the table, and the window must show the void
    // one.
    QCOMPARE(w.lblVoided->isVisibleTo(&w), command == "void");
    expenseShot(&w, QStringLiteral("expense-bill-%1-elsewhere").arg(command));
}

void tst_frmExpenseBill::readOnlyRightWritesNothing()
{
    const int open = F::addBill(1, F::at(F::day(), 9), {1}, F::Unaudited);
    TfrmExpenseBill w(0, 1, true);
    w.show();
    QCOMPARE(w.BillId(), open); // the last bill, not a new one
    QVERIFY(!w.actSave->isEnabled());
    QVERIFY(!w.actAudit->isEnabled());
    QVERIFY(!w.actBatchAudit->isEnabled());
    QVERIFY(w.edtRemark->isReadOnly());
    // Yes to everything and direct calls to the methods: disabled actions stop only the menu and
    // the buttons, so each method has to refuse by itself.
    m_msg->setDefaultAnswer(IMessenger::Yes);
    const QStringList before = rows("select * from Expense_Bill");
    w.New();
    w.Save();
    w.Audit();
    w.Void();
    w.Delete();
    QCOMPARE(rows("select * from Expense_Bill"), before);
    QVERIFY(m_f->refreshes.isEmpty());
}

void tst_frmExpenseBill::keyboard()
{
    TfrmExpenseBill w(0, 1, false);
    w.show();
    // Enter moves like Tab in the lines; on an empty line's amount it goes
    // to the remark, where it offers to save.
    typeLine(w.grdLines, 0, "房租", "100");
    w.grdLines->setFocus();
    w.grdLines->setCurrentCell(0, 0);
    QTest::keyClick(w.grdLines, Qt::Key_Return);
    QCOMPARE(w.grdLines->currentColumn(), 1);
    QTest::keyClick(w.grdLines, Qt::Key_Return);
    // From the amount of a filled line Enter goes on to the item of the next line.
    QCOMPARE(w.grdLines->currentRow(), 1);
    QCOMPARE(w.grdLines->currentColumn(), 0);
    // The first Enter leaves the empty item for its amount, the second leaves the amount for the
    // remark.
    QTest::keyClick(w.grdLines, Qt::Key_Return);
    QTest::keyClick(w.grdLines, Qt::Key_Return);
    QCOMPARE(w.focusWidget(), w.edtRemark);
    // The answers are used in the order of the questions: Yes to saving, No to the audit after it.
    m_msg->scriptAnswers({IMessenger::Yes, IMessenger::No});
    QTest::keyClick(w.edtRemark, Qt::Key_Return);
    QCOMPARE(m_msg->questions, (QStringList{"是否保存此单据？", "保存成功,是否审核？"}));
    QCOMPARE(rows("select vhrItemName, decPayMoney from Expense_BillEntry"), QStringList{"房租|100"});
    QCOMPARE(w.State(), int(TfrmExpenseBill::Saved));

    // Left and Right at the ends of the remark leave it.
    w.edtRemark->setText("ab");
    w.edtRemark->setFocus();
    // Between the two letters the first Right only reaches the end of the text; the second one, at
    // the end, moves the focus.
    w.edtRemark->setCursorPosition(1);
    QTest::keyClick(w.edtRemark, Qt::Key_Right);
    QCOMPARE(w.focusWidget(), w.edtRemark);
    QTest::keyClick(w.edtRemark, Qt::Key_Right);
    QVERIFY(w.focusWidget() != w.edtRemark);
}

void tst_frmExpenseBill::gridEditorsStayWithTheirGrid_data()
{
    QTest::addColumn<QStringList>("keys"); // typed text, "Tab", "Enter"
    QTest::addColumn<QString>("line");
    QTest::newRow("item, Tab") << QStringList{"abc", "Tab"} << "abc|";
    QTest::newRow("item, Tab, amount, Tab") << QStringList{"abc", "Tab", "5", "Tab"} << "abc|5";
    QTest::newRow("item, Enter, amount, Enter") << QStringList{"abc", "Enter", "5", "Enter"} << "abc|5";
    // "Save" saves while the editor of the amount is still open. The amount must be taken over all
    // the same, and afterwards it shows two decimals, 5.00 instead of the typed 5.
    QTest::newRow("item, Tab, amount, 保存") << QStringList{"abc", "Tab", "5", "Save"} << "abc|5.00";
}

// Typing the lines as the cashier does, the cell editors are handed back to
// the grid that opened them: Qt warns of nothing.
void tst_frmExpenseBill::gridEditorsStayWithTheirGrid()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, line);
    // Qt only prints a warning when an editor is handed to a view it does not belong to. This
    // turns such a warning into a failure; it has to be set before the first key.
    QTest::failOnWarning(QRegularExpression("commitData|closeEditor|editor"));
    TfrmExpenseBill w(0, 1, false);
    w.show();
    // Focus and cell editors need a window that is shown and active, so the keys wait for that.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QApplication::setActiveWindow(&w);
    w.grdLines->setFocus();
    w.grdLines->setCurrentCell(0, 0);
    QTest::keyClick(w.grdLines, Qt::Key_F2);
    m_msg->setDefaultAnswer(IMessenger::No);
    TypeIntoGrid(w.grdLines, keys, [&w] { return w.Save(); });
    // A failed check inside the helper returns from the helper only, so the test has to stop here
    // itself.
    if (QTest::currentTestFailed())
        return;
    // A cell never filled may have no item at all; it reads as empty, as in the row that expects
    // "abc|".
    const auto cell = [&w](int c) {
        return w.grdLines->item(0, c) ? w.grdLines->item(0, c)->text() : QString();
    };
    QCOMPARE(cell(0) + "|" + cell(1), line);
    w.close();
}

void tst_frmExpenseBill::findListsBills()
{
    const int a = F::addBill(2, F::at(F::day(), 9), {1});
    TfrmExpenseBill w(0, 1, false);
    w.show();
    QString typeShown;
    m_msg->setDefaultAnswer(IMessenger::No);
    // The condition dialog comes first: closed, the list is loaded whole and
    // its first bill is opened.
    bool conditionClosed = false;
    // Find opens two dialogs one after the other and returns only when both are done, so a timer
    // does the steps from within their event loops.
    QTimer driver;
    driver.setInterval(10);
    connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* list = qobject_cast<TfQueryList*>(modal);
        if (!list) {
            // The bill window may be the modal one itself and must not be closed here.
            if (auto* d = qobject_cast<QDialog*>(modal); d && d != &w) {
                conditionClosed = true;
                d->reject();
            }
            return;
        }
        // The list may be on top before its condition dialog has come; it is left alone until that
        // one has been closed.
        if (!conditionClosed)
            return;
        driver.stop();
        list->Load(QString(), {}, QString());
        // "查看" opens the bill of the current row, so a row has to be made current first.
        list->Grid()->setCurrentIndex(list->Grid()->model()->index(0, 0));
        typeShown = list->Grid()->model()->index(0, list->ColumnOf("vhrBillType")).data().toString();
        list->Action("查看")->trigger();
    });
    driver.start();
    w.Find();
    QCOMPARE(w.BillId(), a);
    QCOMPARE(typeShown, QString("收入"));
}

KORVANE_TEST_MAIN(tst_frmExpenseBill)

} // namespace tst_frmExpenseBill_unit
#include "tst_frmExpenseBill.moc"
