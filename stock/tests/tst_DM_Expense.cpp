// The shop's income and expense bills: totals, audit, void and delete with
// their refresh requests, numbering and the one-unit save.
#include "stock/tests/ExpenseFixture.h"

#include "core/Errors.h"
#include "core/testsupport/TestRegistry.h"
#include <QtTest>
#include <thread>

namespace tst_DM_Expense_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

// Each test, and each data row, starts with its own fixture, so bill numbers begin again at
// 000001. Most checks read the tables by SQL after a call to DM_Expense, which shows what was
// really stored and not just what the module reports.
class tst_DM_Expense : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_f = std::make_unique<ExpenseFixture>(); }
    void cleanup() { m_f.reset(); }

    void totals_data();
    void totals();
    void totalsOnAnotherThread();
    void stateChangesAndRefresh();
    void uploadQueuesOnlyInUploadMode();
    void numbersNeverGivenTwice();
    void saveWritesHeadAndLines();
    void failedLineRollsBackWholeBill();

private:
    // Besides the database helpers it records the refresh requests as pairs of group and date,
    // which the tests compare and clear.
    std::unique_ptr<ExpenseFixture> m_f;
};

// The rows give just the range and the expected sums; the bills are the same for all rows and are
// added in totals().
void tst_DM_Expense::totals_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("expense");
    QTest::addColumn<QString>("income");
    const QDate d = ExpenseFixture::day();
    // Expense is 30 + 20 = 50 and income 20. The unaudited 99, the voided 77 and the deleted 33 of
    // the same day must not show up.
    QTest::newRow("the day: only audited, live bills") << d << d << "50.00"
                                                       << "20.00";
    QTest::newRow("null type counts as expense") << d.addDays(-1) << d.addDays(-1) << "5.00"
                                                 << "0.00";
    // Expense is 5 of the day before, 50 of the day and 3 + 4 = 7 of the next, together 62.
    QTest::newRow("whole days at both ends") << d.addDays(-1) << d.addDays(1) << "62.00"
                                             << "20.00";
    QTest::newRow("no audited bills") << d.addDays(2) << d.addDays(9) << "0.00"
                                      << "0.00";
    // A start after the end gives zeros and raises no error.
    QTest::newRow("empty range") << d << d.addDays(-1) << "0.00"
                                 << "0.00";
}

void tst_DM_Expense::totals()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, expense);
    QFETCH(QString, income);
    using F = ExpenseFixture;
    const QDate d = F::day();
    // This bill at midnight and the next one a second before the following midnight mark both ends
    // of the day, so a range that cut off either would lose 50 or 20.
    F::addBill(1, F::at(d, 0), {30, 20});
    F::addBill(2, F::at(d, 23, 59, 59), {20});
    F::addBill(1, F::at(d, 9), {99}, F::Unaudited);
    F::addBill(1, F::at(d, 9), {77}, F::Voided);
    F::addBill(2, F::at(d, 9), {33}, F::Deleted);
    // A typed null is stored as the bill type; the sum must take such a bill as expense.
    F::addBill(QVariant(QMetaType(QMetaType::Int)), F::at(d.addDays(-1), 18), {5});
    F::addBill(1, F::at(d.addDays(1), 8), {3, 4});
    // A line without its sign reaches no sum.
    const int odd = F::addBill(2, F::at(d.addDays(1), 8), {});
    // Written by SQL because the line must have no intProperty. Its bill has type 2, so if the
    // line were counted, the income of the three-day range would be 28 and not 20.
    exec("insert into Expense_BillEntry (intBillID, vhrItemName, decPayMoney, intProperty)"
         " values (?, '杂项', 8, null)",
         {odd});

    Money e, i;
    DM_Expense->GetTotals(e, i, from, to);
    QCOMPARE(e.toString(), expense);
    QCOMPARE(i.toString(), income);
}

void tst_DM_Expense::totalsOnAnotherThread()
{
    using F = ExpenseFixture;
    F::addBill(1, F::at(F::day(), 9), {12.34});
    F::addBill(2, F::at(F::day(), 9), {0.66});
    // The business-day worker reads on its own thread while the main
    // connection is in the middle of a unit of work.
    exec("begin immediate");
    // The open transaction now holds the write lock and an uncommitted change, so the worker's
    // read has to get through beside a writer.
    exec("update Expense_Bill set vhrRemark = 'x'");
    Money e, i;
    QString error;
    // An exception that left the thread function would end the whole program, so its text is
    // carried out in error and compared on the main thread.
    std::thread worker([&] {
        try {
            DM_Expense->GetTotals(e, i, F::day(), F::day());
        } catch (const std::exception& ex) {
            error = ErrorText(ex);
        }
    });
    // Joined before the rollback, so the read surely ran while the transaction was open, and
    // before e, i and error are read here, which needs no lock then.
    worker.join();
    exec("rollback");
    QCOMPARE(error, QString());
    QCOMPARE(e.toString(), QString("12.34"));
    QCOMPARE(i.toString(), QString("0.66"));
}

void tst_DM_Expense::stateChangesAndRefresh()
{
    using F = ExpenseFixture;
    // The bills lie some days back, so the refreshes below show whether the bill's own date is
    // passed on or the day of the action.
    const QDate d = F::day().addDays(-3);
    const int open = F::addBill(1, F::at(d, 15), {10}, F::Unaudited);
    // Created after the first bill and so with the higher id: once it is deleted, LastBillId()
    // must fall back to the first.
    const int other = F::addBill(2, F::at(d.addDays(1), 15), {10}, F::Unaudited);
    const QDateTime now = F::clock();

    // An unknown bill: nothing changes and no refresh is asked.
    QVERIFY(!DM_Expense->AuditBill(9999, "出纳", now));
    QVERIFY(!DM_Expense->BackOutBill(9999, "出纳", now));
    QVERIFY(!DM_Expense->DeleteBill(9999));
    QVERIFY(m_f->refreshes.isEmpty());

    // Voiding an unaudited bill fails; auditing then voiding ask for group 3
    // of the bill date each.
    QVERIFY(!DM_Expense->BackOutBill(open, "出纳", now));
    QVERIFY(DM_Expense->AuditBill(open, "出纳", now));
    QVERIFY(DM_Expense->IsAudited(open));
    QVERIFY(!DM_Expense->DeleteBill(open)); // an audited bill stays
    QVERIFY(DM_Expense->BackOutBill(open, "店长", now));
    QVERIFY(DM_Expense->IsBackedOut(open));
    QVERIFY(!DM_Expense->BackOutBill(open, "店长", now));
    // Two entries for the two successful changes. The refused void before the audit, the refused
    // delete and the second void added none.
    QCOMPARE(m_f->refreshes, (QList<QPair<int, QDate>>{{3, d}, {3, d}}));
    // Voiding stamps its own name and time and leaves the auditor's name as it was.
    QCOMPARE(
        rows("select vhrAuditMan, vhrBackOutMan, dtmBackOutTime from Expense_Bill where intID = ?", {open}),
        QStringList{"出纳|店长|2025-06-10 10:00:00"});

    // Deleting an unaudited bill hides it; it cannot be audited afterwards.
    m_f->refreshes.clear();
    QVERIFY(DM_Expense->DeleteBill(other));
    QVERIFY(!DM_Expense->AuditBill(other, "出纳", now));
    QVERIFY(!DM_Expense->GetBillDate(other).isValid());
    QCOMPARE(DM_Expense->LastBillId(), open);
    // An unaudited bill was in no total, so deleting it asks for no refresh.
    QVERIFY(m_f->refreshes.isEmpty());
}

void tst_DM_Expense::uploadQueuesOnlyInUploadMode()
{
    using F = ExpenseFixture;
    const int bill = F::addBill(1, F::at(F::day(), 9), {1, 2}, F::Unaudited);
    // The fixture adds the two lines one after the other, so the second has the id entry + 1,
    // which the expected queue below relies on.
    const int entry = value("select min(intID) from Expense_BillEntry where intBillID = ?", {bill}).toInt();
    QStringList queued;
    // Caught by reference in the callback, so flipping it later changes the mode without setting
    // the callback again.
    bool mode = false;
    DM_Expense->IsUploadMode = [&mode] { return mode; };
    DM_Expense->EnqueueUpload = [&queued](const QSqlDatabase&, const QString& table, const QString& guid,
                                          int id) { queued << QString("%1|%2|%3").arg(table, guid).arg(id); };
    QVERIFY(DM_Expense->AuditBill(bill, "出纳", F::clock()));
    QVERIFY(queued.isEmpty());
    // Taking the audit time away makes the bill unaudited again, so the same bill can go through
    // AuditBill() a second time, now in upload mode.
    exec("update Expense_Bill set dtmAuditTime = null where intID = ?", {bill});
    mode = true;
    QVERIFY(DM_Expense->AuditBill(bill, "出纳", F::clock()));
    const QString guid = DM_Expense->GetBillGuid(bill);
    // An audit queues the head first with its guid and then each line by id with an empty guid;
    // the void further down queues the head alone.
    QCOMPARE(queued, (QStringList{QString("expense_bill|%1|%2").arg(guid).arg(bill),
                                  QString("expense_billentry||%1").arg(entry),
                                  QString("expense_billentry||%1").arg(entry + 1)}));
    queued.clear();
    QVERIFY(DM_Expense->BackOutBill(bill, "出纳", F::clock()));
    QCOMPARE(queued, (QStringList{QString("expense_bill|%1|%2").arg(guid).arg(bill)}));
}

void tst_DM_Expense::numbersNeverGivenTwice()
{
    // The proposal reserves nothing: it is the next free number at this moment, and another save
    // can still take it.
    const QString proposed = DM_Expense->NextBillCode();
    QCOMPARE(proposed, QString("000001"));

    // Another bill takes the proposed number first: the new bill keeps the
    // one drawn at its save.
    TExpenseBill first;
    first.BillDate = ExpenseFixture::clock();
    first.BillType = 1;
    DM_Expense->SaveBill(first, "7", "出纳", ExpenseFixture::clock());
    TExpenseBill second;
    second.BillCode = proposed;
    second.BillDate = ExpenseFixture::clock();
    second.BillType = 1;
    const int id = DM_Expense->SaveBill(second, "7", "出纳", ExpenseFixture::clock());
    // The proposed 000001 went to the first bill, so the save draws 000002 and writes it back into
    // the caller's bill, where it must match the stored row.
    QCOMPARE(second.BillCode, QString("000002"));
    QCOMPARE(value("select vhrBillCode from Expense_Bill where intID = ?", {id}).toString(),
             QString("000002"));

    // Deleting the newest bill does not give its number again.
    QVERIFY(DM_Expense->DeleteBill(id));
    // The deleted bill still counts for the numbering, though FindBillByCode() no longer finds it
    // and gives 0.
    QCOMPARE(DM_Expense->NextBillCode(), QString("000003"));
    QCOMPARE(DM_Expense->FindBillByCode("000002"), 0);
    QCOMPARE(DM_Expense->FindBillByCode("000001"), first.Id);
}

void tst_DM_Expense::saveWritesHeadAndLines()
{
    TExpenseBill bill;
    bill.BillDate = QDateTime(QDate(2025, 6, 9), QTime(8, 30));
    bill.BillType = 2;
    bill.DoManId = 4;
    bill.DoMan = "小王";
    bill.Remark = "废品";
    // Id 0 marks a new line, and the empty last value leaves its sign open; the save fills in 1
    // for this bill of type 2, as the stored lines show.
    bill.Lines = {{0, "纸箱", 12.5, QVariant()}, {0, "旧椅", 30, QVariant()}};
    const int id = DM_Expense->SaveBill(bill, "7", "出纳", ExpenseFixture::clock());
    QVERIFY(id > 0);
    QVERIFY(bill.Guid.startsWith('{') && bill.Guid.endsWith('}'));
    // The bill date is the one entered and not the clock of the save. The editor is still empty
    // after the first save and reads as "-".
    QCOMPARE(
        rows("select vhrBillCode, dtmBillDate, intBillType, vhrDoMan, intFillManID, vhrFillMan, intEditManID,"
             " intIsDel from Expense_Bill"),
        QStringList{"000001|2025-06-09 08:30:00|2|小王|7|出纳|-|0"});
    QCOMPARE(rows("select vhrItemName, decPayMoney, intProperty from Expense_BillEntry order by intID"),
             (QStringList{"纸箱|12.5|1", "旧椅|30|1"}));

    // A later save: the editor is stamped, a removed line goes, a changed one
    // is rewritten.
    TExpenseBill loaded;
    QVERIFY(DM_Expense->LoadBill(id, loaded));
    loaded.Lines.removeFirst();
    loaded.Lines[0].PayMoney = 35;
    loaded.Lines.append({0, "灯泡", 3, QVariant()});
    // Loaded lines keep their ids, so the changed one stays ahead of the added one when read by
    // id. The number and the first user remain; just the editor and the edit time are new.
    DM_Expense->SaveBill(loaded, "8", "店长", ExpenseFixture::clock());
    QCOMPARE(rows("select vhrBillCode, intFillManID, vhrEditMan, dtmEditDT from Expense_Bill"),
             QStringList{"000001|7|店长|2025-06-10 10:00:00"});
    QCOMPARE(rows("select vhrItemName, decPayMoney from Expense_BillEntry order by intID"),
             (QStringList{"旧椅|35", "灯泡|3"}));
    // The name of the removed line is gone from the list as well.
    QCOMPARE(DM_Expense->ListItemNames(), (QStringList{"旧椅", "灯泡"}));

    // An audited bill is not saved again.
    QVERIFY(DM_Expense->AuditBill(id, "出纳", ExpenseFixture::clock()));
    QVERIFY(DM_Expense->LoadBill(id, loaded));
    loaded.Remark = "改";
    // The bill is loaded again after the audit, so the refusal does not come from outdated data;
    // the old remark must still be stored afterwards.
    QVERIFY_THROWS_EXCEPTION(EKorvaneError,
                             DM_Expense->SaveBill(loaded, "8", "店长", ExpenseFixture::clock()));
    QCOMPARE(value("select vhrRemark from Expense_Bill").toString(), QString("废品"));
}

void tst_DM_Expense::failedLineRollsBackWholeBill()
{
    // The trigger lets the first line through and aborts on the second, so the failure comes in
    // the middle of the bill.
    exec("create trigger expense_line_refused before insert on Expense_BillEntry"
         " when new.vhrItemName = '坏' begin select raise(abort, 'line refused'); end");
    TExpenseBill bill;
    bill.BillDate = ExpenseFixture::clock();
    bill.BillType = 1;
    bill.Lines = {{0, "好", 1, QVariant()}, {0, "坏", 2, QVariant()}};
    QVERIFY_THROWS_EXCEPTION(std::exception,
                             DM_Expense->SaveBill(bill, "7", "出纳", ExpenseFixture::clock()));
    // The id stays 0 after the failure, so the caller's bill still counts as new and does not
    // point to a row that was rolled back.
    QCOMPARE(bill.Id, 0);
    QCOMPARE(value("select count(*) from Expense_Bill").toInt(), 0);
    QCOMPARE(value("select count(*) from Expense_BillEntry").toInt(), 0);
}

KORVANE_TEST_MAIN(tst_DM_Expense)

} // namespace tst_DM_Expense_unit
#include "tst_DM_Expense.moc"
