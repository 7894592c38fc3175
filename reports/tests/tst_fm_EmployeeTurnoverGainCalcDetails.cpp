// The turnover commission calculation window: its quarter columns by the two
// distinctions, the figures of a computation and what empties them, the
// buttons by mode, the per-entry details window and the opener that keeps
// the chosen modes as settings.
#include "core/DMSys.h"
#include "core/DataSetFields.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "core/ui/GridFooter.h"
#include "reports/ui/EmployeeGainWindows.h"
#include "reports/ui/fm_EmployeeTurnoverGainCalcDetails.h"
#include "reports/ui/fm_EmployeeTurnoverGainItemCalcDetails.h"
#include "staff/DM_Employee.h"

#include "core/testsupport/TestRegistry.h"
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QtTest>
#include <memory>

namespace tst_fm_EmployeeTurnoverGainCalcDetails_unit {

using TestSql::exec;

namespace {

void gainCalcShot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// The visible column titles of the result grid.
QStringList gainCalcVisibleTitles(const Tfm_EmployeeTurnoverGainCalcDetails& w)
{
    // The model keeps the columns of all quarters and the grid hides those not in use, so the
    // titles have to be filtered through the view.
    QStringList titles;
    for (int c = 0; c < w.Model()->columnCount(); ++c)
        if (!w.Grid()->isColumnHidden(c))
            titles << w.Model()->headerData(c, Qt::Horizontal).toString();
    return titles;
}

// The cell texts of a row under the field names asked.
QStringList gainCalcRow(const Tfm_EmployeeTurnoverGainCalcDetails& w, int row, const QStringList& fields)
{
    // Reads the model and not the view, so hidden columns can be asked for as well. The texts come
    // in the order of the fields, and a field the model lacks adds nothing, which makes the list
    // shorter than expected.
    QStringList texts;
    for (const QString& f : fields)
        for (int c = 0; c < w.Model()->columnCount(); ++c)
            if (w.Model()->headerData(c, Qt::Horizontal, DataSetFields::FieldNameRole).toString() == f)
                texts << w.Model()->item(row, c)->text();
    return texts;
}

// Selects through the grid, as a user would, so the window reacts to the change of employee. Names
// are in column 1; without a match the selection stays as it is.
void chooseGainCalcEmployee(Tfm_EmployeeTurnoverGainCalcDetails& w, const QString& name)
{
    for (int r = 0; r < w.EmployeeModel()->rowCount(); ++r)
        if (w.EmployeeModel()->item(r, 1)->text() == name)
            w.EmployeeGrid()->setCurrentIndex(w.EmployeeModel()->index(r, 0));
}

} // namespace

class tst_fm_EmployeeTurnoverGainCalcDetails : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void quarterColumnsByDistinction_data();
    void quarterColumnsByDistinction();
    void computedFiguresAndWhatEmptiesThem();
    void fromTheTotalsHasNoCountCommission();
    void perEntryDetailsOfTheLastCalculation();
    void openerKeepsTheChosenModes_data();
    void openerKeepsTheChosenModes();

private:
    // Opens the window for the month 2024-12 with the employee who has the sales already selected.
    std::unique_ptr<Tfm_EmployeeTurnoverGainCalcDetails> open(int mode, bool designated, bool billKinds);
    void compute(Tfm_EmployeeTurnoverGainCalcDetails& w);

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_boxes;
};

// Builds the modules in the order of their dependencies, DMSys first for its connection, and then
// fills in a fixed set of sales with known dates and amounts.
void tst_fm_EmployeeTurnoverGainCalcDetails::init()
{
    m_home = std::make_unique<TestHome>();
    m_boxes = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
    dm_Common = new Tdm_Common;
    dm_Common->SetDataBaseFile(DMSys->Connection().databaseName());
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    DM_Employee = new TDM_Employee;
    // Stops the jobs and categories a new database already has. That leaves three live categories,
    // 930, 931 and 932, which the tests count as three rows before a computation. Nothing is sold
    // in 932, so it is missing afterwards.
    exec("update BaseData set bitIsStoped=1 where intParentID in (2, 3, 4)");
    exec("insert into BaseData (intID, intParentID, vhrCode, vhrName, bitIsStoped) values"
         " (902, 2, '01', '发型师', 0), (930, 3, '01', '美发', 0), (931, 4, '02', '洗护用品', 0),"
         " (932, 3, '03', '美甲', 0)");
    // The second employee has no sales and serves only to change the selection.
    exec("insert into Employee (intID, vhrCode, vhrName, intJobID, bitIsDel) values (10, '010', '王芳', 902, "
         "0),"
         " (12, '009', '赵六', 902, 0)");
    exec("insert into ProductItem (intID, vhrCode, vhrName, intDataType, intProItemType) values"
         " (100, '100', '剪发', 0, 930), (101, '101', '护发素', 1, 931)");
    // Writes the same moment as fill date and as account time, so a bill falls into the same month
    // by either of them.
    auto bill = [](int id, const QString& date, int buyerType) {
        exec("insert into Sale_Bill (intID, vhrBillCode, vhrAddCode, dtmFillDate, intBuyerType, "
             "dtmAccountTime,"
             " intBackOut, intInStati) values (?, ?, ?, ?, ?, ?, 0, 1)",
             {id, QStringLiteral("B%1").arg(id), QStringLiteral("A%1").arg(id), date, buyerType, date});
    };
    // Writes an entry and its share for employee 10 with the same turnover. The last argument
    // becomes bitIsAssigner, which tells designated work from the rest.
    auto line = [](int id, int billId, int item, double turnover, bool designated) {
        exec("insert into Sale_BillEntry (intID, intBillID, intItemID, decDiscountTotal) values (?, ?, ?, ?)",
             {id, billId, item, turnover});
        exec("insert into Sale_EntryEmployee (intSaleEntryID, intEmployeeID, bitIsAssigner, decTurnoverMoney,"
             " vhrItemOperateName) values (?, 10, ?, ?, '剪')",
             {id, designated ? 1 : 0, turnover});
    };
    // One second before the month that starts on the 16th. If this bill were counted, the first
    // category would show 1600 instead of 600.
    bill(1, "2024-12-15 23:59:59", 1);
    line(1, 1, 100, 1000, false);
    // Exactly on the first moment of the month, which has to be included. Its two entries are one
    // bill, so counting bills and counting entries give different results.
    bill(2, "2024-12-16 00:00:00", 1);
    line(2, 2, 100, 200, false);
    line(3, 2, 100, 100, false);
    // Falls in January but before the 16th, so it still belongs to the month 2024-12. It has
    // another buyer type and the only designated entry.
    bill(3, "2025-01-10 10:00:00", 3);
    line(4, 3, 100, 300, true);
    line(5, 3, 101, 50, false);
    // The rows with intTurnoverMode 1 are for turnover and those with 2 for counts. By the
    // expected figures, turnover earns 10 per cent, or 20 per cent from the _A columns when
    // designated, and a count earns 5 each. Both bill kinds get the same values, so telling them
    // apart changes the columns but not the rates.
    exec("insert into GainTurnoverByAreaJob (intJobID, intItemKind, intTurnoverCate, intBillKind,"
         " intTurnoverMode, decBeginTurnover, decEndTurnover, intGainType, decGainValue, intGainType_A,"
         " decGainValue_A) values (902, 0, 0, 1, 1, 0, 100000, 19, 10, 19, 20),"
         " (902, 0, 0, 2, 1, 0, 100000, 19, 10, 19, 20), (902, 0, 0, 1, 2, 0, 100, 20, 5, 20, 5),"
         " (902, 0, 0, 2, 2, 0, 100, 20, 5, 20, 5)");
}

// Takes down the modules in the reverse order of init(), so that none is left using a connection
// already deleted. The test home goes last because the database was opened after it was set up.
void tst_fm_EmployeeTurnoverGainCalcDetails::cleanup()
{
    delete DM_Employee;
    DM_Employee = nullptr;
    delete dm_DAO;
    dm_DAO = nullptr;
    delete dm_Common;
    dm_Common = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_boxes.reset();
    m_home.reset();
}

std::unique_ptr<Tfm_EmployeeTurnoverGainCalcDetails>
tst_fm_EmployeeTurnoverGainCalcDetails::open(int mode, bool designated, bool billKinds)
{
    // The last argument, 16, is the first day of the month; together with the month chosen below
    // it sets the period computed.
    auto w =
        std::make_unique<Tfm_EmployeeTurnoverGainCalcDetails>(mode, designated, billKinds, false, false, 16);
    w->MonthBox()->setCurrentText(QStringLiteral("2024-12"));
    chooseGainCalcEmployee(*w, QStringLiteral("王芳"));
    return w;
}

// Starts a computation and waits for its end. The button is enabled only while the figures are
// missing, so call this on a new window or after a change that emptied them.
void tst_fm_EmployeeTurnoverGainCalcDetails::compute(Tfm_EmployeeTurnoverGainCalcDetails& w)
{
    QVERIFY(w.CalcButton()->isEnabled());
    w.CalcButton()->click();
    QVERIFY(w.IsCalculated());
    // IsCalculated() is already true right after the click while the work may still go on, so the
    // figures may be read only after this wait, which keeps the event loop running.
    QTRY_VERIFY(!w.IsComputing());
    QVERIFY(w.ProgressPanel()->isHidden());
}

void tst_fm_EmployeeTurnoverGainCalcDetails::quarterColumnsByDistinction_data()
{
    // The names and types here have to match the QFETCH lines of the test function.
    QTest::addColumn<bool>("designated");
    QTest::addColumn<bool>("billKinds");
    QTest::addColumn<QStringList>("titles");

    const QStringList totals = {"总业绩|客数", "总业绩|金额", "业绩提成汇总|客数", "业绩提成汇总|业绩额",
                                "业绩提成汇总|总额"};
    // No quarter is shown here, although quarter 1 still holds the figures behind the totals. That
    // leaves 2 + 5 = 7 columns.
    QTest::newRow("neither: code, name and the totals")
        << false << false << QStringList{"编号", "类别名称"} + totals;
    // Each quarter adds four columns, a count and an amount for both turnover and commission,
    // which makes 2 + 2 * 4 + 5 = 15.
    QTest::newRow("bill kinds only: quarters 1 and 3") << false << true
                                                       << QStringList{"编号",
                                                                      "类别名称",
                                                                      "非划卡|员工业绩|客数",
                                                                      "非划卡|员工业绩|业绩额",
                                                                      "非划卡|提成额|客数",
                                                                      "非划卡|提成额|业绩额",
                                                                      "划卡|员工业绩|客数",
                                                                      "划卡|员工业绩|业绩额",
                                                                      "划卡|提成额|客数",
                                                                      "划卡|提成额|业绩额"} +
                                                              totals;
}

void tst_fm_EmployeeTurnoverGainCalcDetails::quarterColumnsByDistinction()
{
    QFETCH(bool, designated);
    QFETCH(bool, billKinds);
    QFETCH(QStringList, titles);
    auto w = open(2, designated, billKinds);
    QCOMPARE(gainCalcVisibleTitles(*w), titles);
    QCOMPARE(w->Tabs()->count(), 3);
    QCOMPARE(w->Tabs()->tabText(2), QStringLiteral("2.销售产品"));
    // Before a computation every live category shows, without figures.
    QCOMPARE(w->Model()->rowCount(), 3);
    // The details belong to a computation, so there is nothing to open yet.
    QVERIFY(!w->DetailsButton()->isEnabled());
    w->show();
    gainCalcShot(w.get(), billKinds ? "gain_calc_bill_kinds" : "gain_calc_neither");
}

void tst_fm_EmployeeTurnoverGainCalcDetails::computedFiguresAndWhatEmptiesThem()
{
    auto w = open(2, false, false);
    // December from the 16th: the sale of the 15th stays out.
    QCOMPARE(w->MonthPeriod().start, QDateTime(QDate(2024, 12, 16), QTime(0, 0)));
    // The month is named after the day it starts on and runs up to the 16th of the next one, here
    // across the end of the year.
    QCOMPARE(w->MonthPeriod().end, QDateTime(QDate(2025, 1, 16), QTime(0, 0)));
    compute(*w);
    const QStringList fields = {"vhrName",         "intGuestCount_1", "decTotalMoney_1", "decGuestGain_1",
                                "decGainMoney_1",  "intGuestCount",   "decTotalMoney",   "decGuestGain",
                                "decTurnoverGain", "decGainTotal"};
    // Only the categories sold in the month; the totals are quarter 1's.
    QCOMPARE(w->Model()->rowCount(), 2);
    // Three entries count as 3, with 200 + 100 + 300 = 600 of turnover. The count earns 3 * 5 = 15
    // and the turnover 10 per cent, 60, together 75. The designated entry gets no higher rate,
    // since this window does not tell designated work apart.
    QCOMPARE(gainCalcRow(*w, 0, fields),
             (QStringList{"美发", "3", "600", "15", "60", "3", "600", "15", "60", "75"}));
    // One entry of 50: 1 * 5 = 5 for the count and 10 per cent, 5, for the turnover.
    QCOMPARE(gainCalcRow(*w, 1, fields),
             (QStringList{"洗护用品", "1", "50", "5", "5", "1", "50", "5", "5", "10"}));
    // The footer adds up both categories, 75 + 10.
    QCOMPARE(w->Footer()->Text(QStringLiteral("decGainTotal")), QStringLiteral("85"));
    QVERIFY(!w->CalcButton()->isEnabled());
    QVERIFY(w->DetailsButton()->isEnabled());
    w->show();
    gainCalcShot(w.get(), "gain_calc_computed");

    // A tab only hides rows.
    w->Tabs()->setCurrentIndex(2);
    QVERIFY(w->IsCalculated());
    // Row 0 is the service category and row 1 the product category, so the product tab hides the
    // first. The footer follows the visible rows and drops from 85 to 10.
    QVERIFY(w->Grid()->isRowHidden(0));
    QVERIFY(!w->Grid()->isRowHidden(1));
    QCOMPARE(w->Footer()->Text(QStringLiteral("decGainTotal")), QStringLiteral("10"));
    QVERIFY(!w->CalcButton()->isEnabled());

    // Another employee empties the figures.
    chooseGainCalcEmployee(*w, QStringLiteral("赵六"));
    QVERIFY(!w->IsCalculated());
    // The window is back to its state before a computation: all three live categories, with empty
    // cells in place of figures.
    QCOMPARE(w->Model()->rowCount(), 3);
    QCOMPARE(gainCalcRow(*w, 0, {"decGainTotal"}), QStringList{QString()});
    QVERIFY(w->CalcButton()->isEnabled());
    QVERIFY(!w->DetailsButton()->isEnabled());

    // So does another first day, and another mode.
    chooseGainCalcEmployee(*w, QStringLiteral("王芳"));
    // Computes again before each further change, since only a calculated window can show that the
    // change empties it.
    compute(*w);
    w->FirstDayBox()->setCurrentIndex(0);
    QVERIFY(!w->IsCalculated());
    compute(*w);
    w->ModeRadio(3)->setChecked(true);
    QVERIFY(!w->IsCalculated());
    QCOMPARE(w->CalcMode(), 3);
}

void tst_fm_EmployeeTurnoverGainCalcDetails::fromTheTotalsHasNoCountCommission()
{
    // Mode 1 with designated work told apart, so quarters 1 and 2 are in use.
    auto w = open(1, true, false);
    compute(*w);
    // Mode 1 counts the two entries of bill 2 as one guest, where mode 2 counts each entry.
    // Turnover is 300 in each quarter, which gives 10 per cent, 30, plus 20 per cent, 60, and so
    // 90.
    QCOMPARE(gainCalcRow(*w, 0, {"intGuestCount_1", "intGuestCount_2", "decGuestGain", "decGainTotal"}),
             (QStringList{"1", "1", "", "90"}));
    QCOMPARE(gainCalcRow(*w, 1, {"decGuestGain"}), QStringList{QString()});
    // Stays disabled even after a computation, unlike in mode 2: this mode offers no figures per
    // entry.
    QVERIFY(!w->DetailsButton()->isEnabled());
}

void tst_fm_EmployeeTurnoverGainCalcDetails::perEntryDetailsOfTheLastCalculation()
{
    auto w = open(2, true, true);
    compute(*w);
    QStringList dates;
    // Starts at -1 so that the comparison below fails if the details window never opened.
    int rows = -1;
    QString count;
    int designatedRows = -1;
    // Armed before the click, because the click returns only after the handler has closed the
    // details window. The values are copied out and compared afterwards, when that window is gone.
    auto watch =
        whenModal<Tfm_EmployeeTurnoverGainItemCalcDetails>([&](Tfm_EmployeeTurnoverGainItemCalcDetails* d) {
            for (int i = 0; i < d->DateBox()->count(); ++i)
                dates << d->DateBox()->itemText(i);
            rows = d->Model()->rowCount();
            // Button 2 keeps the designated entries only. The count text is read while this filter
            // is on, before button 0 shows all entries again for the picture.
            d->SpecifyGroup()->button(2)->click();
            designatedRows = d->Model()->rowCount();
            count = d->CountText()->text();
            d->SpecifyGroup()->button(0)->click();
            gainCalcShot(d, "gain_calc_entries");
            d->close();
        });
    w->DetailsButton()->click();
    // These are the entries 2 to 5; the one from the 15th is outside the month.
    QCOMPARE(rows, 4);
    // Each day is listed once, though both days have two entries, after the choice for all days.
    QCOMPARE(dates, (QStringList{"全部", "2024-12-16", "2025-01-10"}));
    QCOMPARE(designatedRows, 1);
    QCOMPARE(count, QStringLiteral("项目数: 1"));
}

void tst_fm_EmployeeTurnoverGainCalcDetails::openerKeepsTheChosenModes_data()
{
    QTest::addColumn<int>("right");
    QTest::addColumn<QString>("stored"); // mode|tier by tier|first day

    // These are the values the handler chooses: mode 3, tier by tier on, and entry 4 of the first
    // day box, which is day 5.
    QTest::newRow("read and write") << 1 << "3|1|5";
    // The same choices are made here, but the settings keep what the test stored before opening.
    QTest::newRow("read only writes nothing") << 2 << "2|0|16";
}

void tst_fm_EmployeeTurnoverGainCalcDetails::openerKeepsTheChosenModes()
{
    QFETCH(int, right);
    QFETCH(QString, stored);
    // Stores known settings first, so the test can tell what the opener passes to the window from
    // what it writes back.
    DM_Employee->SetTurnoverCalcMode(2);
    DM_Employee->SetTurnoverGainEvery(false);
    DM_Employee->SetMonthFirstDay(16);
    QMap<int, TWindowOpener> openers;
    RegisterEmployeeGainWindows([&](int id, TWindowOpener opener) { openers.insert(id, std::move(opener)); });
    QVERIFY(openers.contains(209));
    QString received;
    auto watch = whenModal<Tfm_EmployeeTurnoverGainCalcDetails>([&](Tfm_EmployeeTurnoverGainCalcDetails* w) {
        // Notes what the window was given before the lines below change it. The bool is formatted
        // as 0 or 1.
        received = QStringLiteral("%1|%2|%3").arg(w->CalcMode()).arg(w->TierByTier()).arg(w->MonthFirstDay());
        w->ModeRadio(3)->setChecked(true);
        w->TierRadio(true)->setChecked(true);
        w->FirstDayBox()->setCurrentIndex(4);
        w->close();
    });
    TWindowRequest request{209, right, QString()};
    // The opener reports success with either right; only the settings read below differ.
    QVERIFY(openers.value(209)(request));
    QCOMPARE(received, QStringLiteral("2|0|16"));
    QCOMPARE(QStringLiteral("%1|%2|%3")
                 .arg(DM_Employee->GetTurnoverCalcMode())
                 .arg(DM_Employee->GetTurnoverGainEvery())
                 .arg(DM_Employee->GetMonthFirstDay()),
             stored);
}

KORVANE_TEST_MAIN(tst_fm_EmployeeTurnoverGainCalcDetails)

} // namespace tst_fm_EmployeeTurnoverGainCalcDetails_unit
#include "tst_fm_EmployeeTurnoverGainCalcDetails.moc"
