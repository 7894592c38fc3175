// The employees' sale and card commission window: the default day, the
// footer sums with identical rows, the filters' effect on the state, the
// operator stopping the wait while the worker still reads, the print stopped
// in its wait box, and its opener.
#include "core/DMSys.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "core/ui/GridFooter.h"
#include "core/ui/fm_DisposeWaitDlg.h"
#include "core/ui/frm_DateRangePanel.h"
#include "reports/ui/ReportsWindows.h"
#include "reports/ui/WaitedRead.h"
#include "reports/ui/fm_EmployeeCardAndSaleGainDetails.h"

#include "core/testsupport/TestRegistry.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMap>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace tst_fm_EmployeeCardAndSaleGainDetails_unit {

namespace {

// last_insert_rowid belongs to the connection and gives its latest insert, so it is read directly
// after the statement. The returned id is what the seeding uses to link child rows to their
// parents.
int saleCardGainRow(const QString& sql, const QVariantList& values = {})
{
    TestSql::exec(sql, values);
    return TestSql::value("select last_insert_rowid()").toInt();
}

// Dates are counted from the real current day, because the window opens on today. Offset 0 gives
// rows inside its default range and -1 gives rows just before it.
QString saleCardGainDay(int offset, const char* time)
{
    return QDate::currentDate().addDays(offset).toString("yyyy-MM-dd") + QLatin1Char(' ') +
           QLatin1String(time);
}

// Saves a picture just when KORVANE_SCREENSHOTS names a folder; otherwise the tests leave no files
// behind.
void saleCardGainShot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

} // namespace

// The wait box is a global pointer that the tests on stopping set to a local dialog and clear
// again themselves. The other modules are made new around each test by init and cleanup.
class tst_fm_EmployeeCardAndSaleGainDetails : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void todayRowsAndSums();
    void filtersResetTheResult();
    void longListReadAsTheGridScrolls();
    void stoppedWaitEndsTheWorkerFirst();
    void stoppedFetchLeavesNoResult();
    void stoppedPrintThenPrintedAgain_data();
    void stoppedPrintThenPrintedAgain();
    void openedByItsId();

private:
    // Called by the tests that need rows rather than by init, since the test of the bare wait
    // reads no tables.
    void seed();
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_boxes;
    // Filled by seed. Qt Test runs all slots on one object, so these ids are valid only after seed
    // has run in the same test.
    int m_job = 0, m_wang = 0, m_li = 0, m_perm = 0;
};

// DMSys comes first because the other two modules are given its connection or its file name. No
// rows are inserted here.
void tst_fm_EmployeeCardAndSaleGainDetails::init()
{
    m_home = std::make_unique<TestHome>();
    m_boxes = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
    dm_Common = new Tdm_Common;
    dm_Common->SetDataBaseFile(DMSys->Connection().databaseName());
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
}

// Deletes in the reverse order of init, so nothing still bound to the connection outlives DMSys.
void tst_fm_EmployeeCardAndSaleGainDetails::cleanup()
{
    delete dm_DAO;
    dm_DAO = nullptr;
    delete dm_Common;
    dm_Common = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_boxes.reset();
    m_home.reset();
}

// Today: B01 王 6 of 60 for a wash; B06 two identical shares of 李 (20 of
// 200) on a perm; B07 voided; a card issue of 王 (50 of 500). Yesterday: B04
// 王 3 of 30.
void tst_fm_EmployeeCardAndSaleGainDetails::seed()
{
    m_job =
        saleCardGainRow("insert into BaseData (intParentID, vhrCode, vhrName) values (2, '91', '美发师')");
    m_wang = saleCardGainRow("insert into Employee (vhrCode, vhrName, intJobID) values ('E01', '王芳', ?)",
                             {m_job});
    // Job id 0 leaves this employee without a job, so choosing the seeded job has to drop these
    // rows from the list.
    m_li = saleCardGainRow("insert into Employee (vhrCode, vhrName, intJobID) values ('E02', '李强', 0)");
    const int wash = saleCardGainRow(
        "insert into ProductItem (vhrCode, vhrName, intDataType) values ('S01', '洗剪吹', 0)");
    m_perm =
        saleCardGainRow("insert into ProductItem (vhrCode, vhrName, intDataType) values ('S02', '烫发', 0)");
    // Builds one sale from the top down, bill, entry, then the employee's shares, because each row
    // needs the id of the one above it. With more than one copy the shares differ in nothing but
    // their own id, which would expose a query that merges equal rows.
    auto share = [](const QString& code, const QString& date, int voided, int item, int employee, double gain,
                    double base, int copies) {
        const int bill =
            saleCardGainRow("insert into Sale_Bill (vhrBillCode, vhrAddCode, dtmFillDate, intIsAccount,"
                            " intBackOut) values (?, 'A', ?, 1, ?)",
                            {code, date, voided});
        const int entry = saleCardGainRow(
            "insert into Sale_BillEntry (intBillID, intItemID, decAmount) values (?, ?, 1)", {bill, item});
        for (int i = 0; i < copies; ++i)
            saleCardGainRow("insert into Sale_EntryEmployee (intSaleEntryID, intEmployeeID, decGainMoney,"
                            " decTurnoverMoney, intGainType, decGainValue) values (?, ?, ?, ?, 19, 10)",
                            {entry, employee, gain, base});
    };
    share("B01", saleCardGainDay(0, "10:00:00"), 0, wash, m_wang, 6, 60, 1);
    share("B06", saleCardGainDay(0, "15:00:00"), 0, m_perm, m_li, 20, 200, 2);
    // The voided bill lies within today on purpose: if it were counted, the sums would be 1030 and
    // 103 in place of 960 and 96.
    share("B07", saleCardGainDay(0, "16:00:00"), 1, wash, m_wang, 7, 70, 1);
    // This is the last entry inserted, so it has the highest entry id, and it is dated yesterday.
    // The test with the very long list relies on both.
    share("B04", saleCardGainDay(-1, "10:00:00"), 0, wash, m_wang, 3, 30, 1);
    const int issue =
        saleCardGainRow("insert into Card_OperateRecords (intType, vhrCardNo, decMoney, dtmTime)"
                        " values (1, 'C001', 500, ?)",
                        {saleCardGainDay(0, "09:00:00")});
    saleCardGainRow(
        "insert into Member_CardOperateGainDetails (intCORID, intGainType, intEmployeeID,"
        " decAmount, decGainRate, decGainMoney, dtmTime, bitValid) values (?, 1, ?, 500, 10, 50, ?, 1)",
        {issue, m_wang, saleCardGainDay(0, "09:00:00")});
}

void tst_fm_EmployeeCardAndSaleGainDetails::todayRowsAndSums()
{
    seed();
    Tfm_EmployeeCardAndSaleGainDetails w(DMSys->Connection());
    w.SetMinimumWait(0);
    w.show();
    QVERIFY(!w.DateFrame()->IsAllSelected());
    QCOMPARE(w.DateFrame()->GetStartDate(), QDate::currentDate());
    QCOMPARE(w.StatusText()->text(), QStringLiteral("记录数: 0"));
    QVERIFY(w.GetButton()->isEnabled());
    QVERIFY(!w.PrintButton()->isEnabled());
    QVERIFY(!w.EmployeeBox()->isEnabled());

    // The click returns only when the read has ended, so the result can be checked on the next
    // line without waiting.
    w.GetButton()->click();
    QVERIFY(w.HasResult());
    // The four rows are the wash, the perm's two shares and the card issue; yesterday's and the
    // voided bill stay out.
    QCOMPARE(w.Model()->rowCount(), 4);
    QCOMPARE(w.StatusText()->text(), QStringLiteral("记录数: 4"));
    // The two identical shares both count.
    QCOMPARE(w.Footer()->Text(7), QStringLiteral("960"));
    // Commission adds up as 6 + 20 + 20 + 50 = 96, and the base in column 7 as 60 + 200 + 200 +
    // 500 = 960.
    QCOMPARE(w.Footer()->Text(10), QStringLiteral("96"));
    // While a result is shown there is nothing new to get; changing a filter enables the button
    // again.
    QVERIFY(!w.GetButton()->isEnabled());
    QVERIFY(w.PrintButton()->isEnabled() && w.ExportButton()->isEnabled());
    // Ordered by date: the card issue at 09:00 comes first.
    QCOMPARE(w.Model()->item(0, 3)->text(), QStringLiteral("办卡"));
    QCOMPARE(w.Model()->item(0, 4)->text(), QStringLiteral("C001"));
    QCOMPARE(w.Model()->item(1, 2)->text(), QStringLiteral("E01:王芳"));
    QCOMPARE(w.Model()->item(1, 3)->text(), QStringLiteral("服务项目"));
    QCOMPARE(w.Model()->item(1, 8)->text(), QStringLiteral("10"));
    // The rate of this sale row stands in column 8, and column 9 stays empty rather than showing a
    // zero.
    QCOMPARE(w.Model()->item(1, 9)->text(), QString());
    saleCardGainShot(&w, QStringLiteral("fm_EmployeeCardAndSaleGainDetails"));

    // "全部" ignores the dates.
    w.DateFrame()->Select(TDateRangeChoice::All);
    QVERIFY(!w.HasResult());
    w.GetButton()->click();
    // Yesterday's share joins the four of today, so the commission becomes 96 + 3 = 99. The voided
    // bill is left out here as well.
    QCOMPARE(w.Model()->rowCount(), 5);
    QCOMPARE(w.Footer()->Text(10), QStringLiteral("99"));
}

void tst_fm_EmployeeCardAndSaleGainDetails::filtersResetTheResult()
{
    seed();
    Tfm_EmployeeCardAndSaleGainDetails w(DMSys->Connection());
    w.SetMinimumWait(0);
    // A job lists its employees and filters by job while "全部" is chosen.
    w.JobBox()->setCurrentIndex(w.JobBox()->findData(m_job));
    QVERIFY(w.EmployeeBox()->isEnabled());
    // Entry 0 is "全部" and entry 1 is the one employee who has this job.
    QCOMPARE(w.EmployeeBox()->count(), 2);
    QCOMPARE(w.EmployeeBox()->itemData(1).toInt(), m_wang);
    w.GetButton()->click();
    // The wash and the card issue, so the job filter works on sale and card rows alike.
    QCOMPARE(w.Rows().size(), 2);
    for (const auto& r : w.Rows())
        QCOMPARE(r.EmployeeName, QStringLiteral("E01:王芳"));

    // The order matters. The employee is changed while a job is chosen, because that box has
    // nothing beyond "全部" without one, and the job is reset last. Each step also has to differ
    // from the current value, since Qt signals no change otherwise.
    const QList<std::function<void()>> changes = {
        [&] { w.GainCateBox()->setCurrentIndex(2); }, [&] { w.HasGainMoneyOnlyBox()->setChecked(false); },
        [&] { w.EmployeeBox()->setCurrentIndex(1); }, [&] { w.DateFrame()->Select(TDateRangeChoice::Month); },
        [&] { w.JobBox()->setCurrentIndex(0); },
    };
    for (const auto& change : changes) {
        // Reads again before each change, so that every filter is shown to clear a result that was
        // really there.
        w.GetButton()->click();
        QVERIFY(w.HasResult());
        change();
        QVERIFY(!w.HasResult());
        QCOMPARE(w.Model()->rowCount(), 0);
        QCOMPARE(w.StatusText()->text(), QStringLiteral("记录数: 0"));
        QVERIFY(w.GetButton()->isEnabled());
        QVERIFY(!w.ExportButton()->isEnabled());
    }
    // The last change put the job back to its first entry, which closes the employee box again.
    QVERIFY(!w.EmployeeBox()->isEnabled());
}

// Many rows: the grid holds the first of them and reads more as it scrolls,
// while the count and the footer's sums are those of every row from the
// start; a change of the filters lets go of the open rows.
void tst_fm_EmployeeCardAndSaleGainDetails::longListReadAsTheGridScrolls()
{
    seed();
    // The recursive query counts from 1 to 2000 and hangs that many shares on the first sale
    // entry, which is today's wash. The fractions 0.25 and 1.5 are exact in binary, so the sums
    // come out without rounding.
    TestSql::exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000)"
                  " insert into Sale_EntryEmployee (intSaleEntryID, intEmployeeID, decGainMoney,"
                  " decTurnoverMoney, intGainType, decGainValue)"
                  " select (select min(intID) from Sale_BillEntry), ?, 0.25, 1.5, 19, 1 from n",
                  {m_li});
    Tfm_EmployeeCardAndSaleGainDetails w(DMSys->Connection());
    w.SetMinimumWait(0);
    w.resize(1000, 500);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.GetButton()->click();
    QVERIFY(w.HasResult());
    const int all = 2004;
    QCOMPARE(w.StatusText()->text(), QStringLiteral("记录数: %1").arg(all));
    // 2000 times 1.5 is 3000, plus the seeded 960. Likewise the commission is 2000 times 0.25, or
    // 500, plus 96.
    QCOMPARE(w.Footer()->Text(7), QStringLiteral("3960"));
    QCOMPARE(w.Footer()->Text(10), QStringLiteral("596"));
    // The totals above are complete although the grid holds only part of the rows, so they cannot
    // have been added up from the model.
    QVERIFY(w.Model()->rowCount() < all);
    // Rows holds what has been fetched so far and grows in step with the model.
    QCOMPARE(w.Rows().size(), w.Model()->rowCount());
    saleCardGainShot(&w, QStringLiteral("fm_EmployeeCardAndSaleGainDetails_long"));

    // Reaching the bottom makes the view ask the model for more. The limit of 20 rounds turns a
    // fetch that has stalled into a failed comparison below rather than an endless loop.
    for (int i = 0; i < 20 && w.Model()->rowCount() < all; ++i) {
        w.Grid()->scrollToBottom();
        QCoreApplication::processEvents();
    }
    QCOMPARE(w.Model()->rowCount(), all);
    QCOMPARE(w.Rows().size(), all);
    // Still in the order of the date, the footer unchanged.
    for (int r = 1; r < all; ++r)
        QVERIFY(w.Rows().at(r - 1).BillDate <= w.Rows().at(r).BillDate);
    QCOMPARE(w.Footer()->Text(10), QStringLiteral("596"));

    w.HasGainMoneyOnlyBox()->setChecked(false);
    // With the open rows let go, the emptied model must not offer more, or the grid would go on
    // filling from the old filter.
    QVERIFY(!w.Model()->canFetchMore(QModelIndex()));
    QCOMPARE(w.Model()->rowCount(), 0);
    // A row added meanwhile is counted on the next read.
    TestSql::exec("insert into Sale_EntryEmployee (intSaleEntryID, intEmployeeID, decGainMoney,"
                  " decTurnoverMoney, intGainType, decGainValue)"
                  " select min(intID), ?, 1, 10, 19, 1 from Sale_BillEntry",
                  {m_li});
    w.GetButton()->click();
    // Gives 2005. The filter just unchecked adds nothing to that, as every seeded share has a
    // commission.
    QCOMPARE(w.StatusText()->text(), QStringLiteral("记录数: %1").arg(all + 1));
}

// A stop sets the cancel flag and waits: when Run returns the read has
// ended, and it never reported to the dialog.
void tst_fm_EmployeeCardAndSaleGainDetails::stoppedWaitEndsTheWorkerFirst()
{
    Tfm_DisposeWaitDlg dialog;
    // Run finds the wait box through this global. It is cleared before the local dialog goes out
    // of scope.
    fm_DisposeWaitDlg = &dialog;
    // Atomic, because the worker's thread writes them and this thread reads them.
    std::atomic_bool ended{false};
    std::atomic_bool sawCancel{false};
    // Fires inside the event loop that Run keeps going while it waits, so the stop comes in the
    // middle of the read.
    QTimer::singleShot(200, &dialog, [&] { dialog.StopWaiting(); });
    QString error;
    const int result = TWaitedRead::Run(
        DMSys->Connection(), QStringLiteral("等待"), 0,
        [&](const QSqlDatabase& db, const std::atomic_bool& cancel) {
            QVERIFY(db.isOpen());
            // A Qt SQL connection may be used only in the thread that made it, so the worker has
            // to be handed one of its own.
            QVERIFY(db.connectionName() != DMSys->Connection().connectionName());
            // Lasts about four seconds at most, so the test also ends if the cancel flag never
            // arrives; normally the stop at 200 ms breaks it off.
            for (int i = 0; i < 200 && !cancel.load(); ++i)
                QThread::msleep(20);
            // The worker lingers after it has seen the flag. If Run returned on the stop without
            // waiting for the worker, the flag for its end would still be false below.
            QThread::msleep(300);
            sawCancel = cancel.load();
            ended = true;
        },
        &error);
    fm_DisposeWaitDlg = nullptr;
    // 3 is the result of a stopped wait, and 2, further down, that of a read that failed. A stop
    // leaves the error text empty.
    QCOMPARE(result, 3);
    QVERIFY(ended.load());
    QVERIFY(sawCancel.load());
    QVERIFY(error.isEmpty());

    // A failing read reports its error.
    const int failed = TWaitedRead::Run(
        DMSys->Connection(), QStringLiteral("等待"), 0,
        [](const QSqlDatabase&, const std::atomic_bool&) { throw std::runtime_error("读取失败"); }, &error);
    // The exception thrown in the worker reaches the caller as a result and a text. The global
    // wait box is null in this second run, so Run also works without one.
    QCOMPARE(failed, 2);
    QCOMPARE(error, QStringLiteral("读取失败"));
}

// The operator stops while the worker is still reading many rows: the
// message comes, the window has no result, and nothing of the worker is left.
void tst_fm_EmployeeCardAndSaleGainDetails::stoppedFetchLeavesNoResult()
{
    seed();
    // The 300000 shares make the read long enough to be still going when the stop comes. They hang
    // on the entry with the highest id, which is yesterday's sale.
    TestSql::exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 300000)"
                  " insert into Sale_EntryEmployee (intSaleEntryID, intEmployeeID, decGainMoney,"
                  " decTurnoverMoney, intGainType, decGainValue)"
                  " select (select max(intID) from Sale_BillEntry), ?, 1, i, 19, 1 from n",
                  {m_li});
    Tfm_DisposeWaitDlg dialog;
    fm_DisposeWaitDlg = &dialog;
    Tfm_EmployeeCardAndSaleGainDetails w(DMSys->Connection());
    w.SetMinimumWait(0);
    // Needed because the many rows are dated yesterday: with the default day the read would cover
    // just four rows and could end before the stop.
    w.DateFrame()->Select(TDateRangeChoice::All);
    // Started before the click, since the click blocks until the read is over and the timer has to
    // fire during it.
    QTimer::singleShot(50, &dialog, [&] { dialog.StopWaiting(); });
    w.GetButton()->click();
    fm_DisposeWaitDlg = nullptr;
    QCOMPARE(m_boxes->messages, QStringList{QStringLiteral("提取数据被人为中断")});
    QVERIFY(!w.HasResult());
    QCOMPARE(w.Model()->rowCount(), 0);
    QCOMPARE(w.StatusText()->text(), QStringLiteral("记录数: 0"));
    QVERIFY(w.GetButton()->isEnabled());
    // The window must be usable again after the stop, so the grid is checked along with the
    // button.
    QVERIFY(w.Grid()->isEnabled());
}

void tst_fm_EmployeeCardAndSaleGainDetails::stoppedPrintThenPrintedAgain_data()
{
    // Each row is the start of a wait box text. Qt Test runs the test once per row, with init and
    // cleanup around each, so both stages begin from a window that has not printed yet.
    QTest::addColumn<QString>("stopAt");

    QTest::newRow("stopped while the sheet is read") << QStringLiteral("正在读取表格");
    QTest::newRow("stopped while the pages are made") << QStringLiteral("正在生成打印页");
}

// 打印结果 on a long result, 取消 in the print's wait box: the preview
// closes, the window is as it was, and the next 打印结果 previews every page.
void tst_fm_EmployeeCardAndSaleGainDetails::stoppedPrintThenPrintedAgain()
{
    QFETCH(QString, stopAt);
    seed();
    TestSql::exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000)"
                  " insert into Sale_EntryEmployee (intSaleEntryID, intEmployeeID, decGainMoney,"
                  " decTurnoverMoney, intGainType, decGainValue)"
                  " select (select min(intID) from Sale_BillEntry), ?, 0.25, 1.5, 19, 1 from n",
                  {m_li});
    Tfm_EmployeeCardAndSaleGainDetails w(DMSys->Connection());
    w.SetMinimumWait(0);
    w.resize(1000, 500);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.GetButton()->click();
    const int all = 2004;
    QCOMPARE(w.StatusText()->text(), QStringLiteral("记录数: %1").arg(all));

    // The operator reads the wait box and presses 取消 once, at the stage.
    QStringList told;
    bool stopped = false;
    QTimer hand;
    // An interval of 0 fires whenever the event loop is idle, and so also in the loops that run
    // while the print button's click is blocking. This is how the wait box can be watched from
    // within the same thread.
    hand.setInterval(0);
    connect(&hand, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QProgressDialog*>(window);
            if (!box || !box->isVisible())
                continue;
            // On an empty list this asks for position -1, which value answers with an empty
            // string, so the first text is taken too. A text repeated from one tick to the next is
            // kept once.
            if (told.value(told.size() - 1) != box->labelText())
                told << box->labelText();
            // Compared by its beginning, because the text goes on with changing progress. The flag
            // limits the press to one.
            if (!stopped && box->labelText().startsWith(stopAt)) {
                // Takes the first button found in the box, and the text check then makes sure that
                // it is the cancel button. These checks leave the lambda only, not the test.
                auto* cancel = box->findChild<QPushButton*>();
                QVERIFY(cancel);
                QCOMPARE(cancel->text(), QStringLiteral("取消"));
                cancel->click();
                stopped = true;
            }
        }
    });
    hand.start();
    // A preview still open a while after the stop is closed, and counted.
    bool leftOpen = false;
    // Without this timer a preview left open by the stop would block the click for good. Rejecting
    // it lets the test go on and fail on the flag instead.
    QTimer late;
    late.setSingleShot(true);
    late.setInterval(3000);
    connect(&late, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
            leftOpen = true;
            dialog->reject();
        }
    });
    late.start();
    w.PrintButton()->click();
    late.stop();
    // The texts seen so far are printed on failure, which shows how far the print got if the stage
    // was never reached.
    QVERIFY2(stopped, qPrintable(told.join(QLatin1Char('\n'))));
    QVERIFY(!leftOpen);
    QVERIFY(!QApplication::activeModalWidget());
    for (QWidget* window : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<QProgressDialog*>(window) || !window->isVisible());
    QVERIFY(w.isVisible() && w.isEnabled());
    QVERIFY(w.HasResult());
    // Printing has to cover every row, so all of them are in the model now, even though the print
    // was stopped.
    QCOMPARE(w.Model()->rowCount(), all);
    QCOMPARE(w.StatusText()->text(), QStringLiteral("记录数: %1").arg(all));
    QVERIFY(w.PrintButton()->isEnabled());

    // Printed again: the preview shows every page, and draws them.
    told.clear();
    // The stop flag is still set, so the timer goes on collecting texts during this second print
    // but presses nothing.
    int pages = 0;
    QString title;
    auto preview = whenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog* dialog) {
        title = dialog->windowTitle();
        auto* view = dialog->findChild<QPrintPreviewWidget*>();
        pages = view ? view->pageCount() : 0;
        if (view) {
            // Pages are numbered from 1, so the page count is also the number of the last page.
            // Grabbing the dialog forces it to be painted.
            view->setCurrentPage(pages);
            QVERIFY(!dialog->grab().isNull());
        }
        dialog->reject();
    });
    w.PrintButton()->click();
    hand.stop();
    QCOMPARE(title, QStringLiteral("打印预览"));
    // Guards the comparison below, which would mean little for a preview of no or few pages.
    QVERIFY2(pages > 5, qPrintable(QString::number(pages)));
    // arg replaces both places of %1, so with 12 pages the text would have to say 12 done of 12.
    // The last text of the wait box must agree with the preview's own count.
    QCOMPARE(told.value(told.size() - 1),
             QStringLiteral("正在生成打印页：已完成 %1 页，共 %1 页").arg(pages));
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(w.isEnabled() && w.PrintButton()->isEnabled());
}

void tst_fm_EmployeeCardAndSaleGainDetails::openedByItsId()
{
    seed();
    QMap<int, TWindowOpener> openers;
    RegisterReportsWindows([&](int id, TWindowOpener opener) { openers.insert(id, std::move(opener)); });
    // Looking up a missing id would give an empty function, and calling that throws, so the entry
    // is checked first.
    QVERIFY(openers.contains(212));
    QString title;
    // Starting at -1 tells a handler that never ran from a window that really had no entries or
    // rows.
    int employees = -1;
    int rows = -1;
    auto window = whenModal<Tfm_EmployeeCardAndSaleGainDetails>([&](Tfm_EmployeeCardAndSaleGainDetails* w) {
        title = w->windowTitle();
        employees = w->EmployeeBox()->count();
        // Without a connection of its own the window reads through the
        // common second connection.
        w->SetMinimumWait(0);
        w->GetButton()->click();
        rows = w->Model()->rowCount();
        w->close();
    });
    TWindowRequest request{212, 1, QString()};
    QVERIFY(openers.value(212)(request));
    QCOMPARE(title, QStringLiteral("员工办卡、充值提成与销售项目提成明细汇总表"));
    // No job is chosen in a newly opened window, so its employee box has just the "全部" entry.
    QCOMPARE(employees, 1);
    // The same four rows of today that the window gives when it is handed a connection directly.
    QCOMPARE(rows, 4);
}

KORVANE_TEST_MAIN(tst_fm_EmployeeCardAndSaleGainDetails)

} // namespace tst_fm_EmployeeCardAndSaleGainDetails_unit
#include "tst_fm_EmployeeCardAndSaleGainDetails.moc"
