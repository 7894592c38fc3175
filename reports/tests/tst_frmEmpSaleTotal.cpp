// The employee performance summary window: the checks in their order, the
// totals block and item rows with and without the card commissions, the
// printed report with its card band, the bar chart and the opener.
#include "core/DMSys.h"
#include "core/dm_Common.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "core/ui/GridFooter.h"
#include "reports/ui/EmployeeGainWindows.h"
#include "reports/ui/frmDrawChart.h"
#include "reports/ui/frmEmpSaleTotal.h"
#include "sales/ui/BillPrinter.h"

#include "core/testsupport/TestRegistry.h"
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextDocument>
#include <QtTest>
#include <memory>

namespace tst_frmEmpSaleTotal_unit {

using TestSql::exec;

namespace {

// Does nothing unless KORVANE_SCREENSHOTS names a directory, so ordinary runs write no pictures.
// The result of save() is not checked, and a picture that cannot be written fails no test.
void saleTotalShot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// The report as PDF and as a picture of its page, for looking at.
void saleTotalReportShot(const TDMBillPrint::TDocument& doc, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    // A failing QVERIFY returns from this helper only: the failure is recorded, the picture is
    // skipped and the calling test goes on with its next statement.
    QVERIFY(BillPrinter::PrintToPdf(doc, QDir(dir).filePath(name + QStringLiteral(".pdf"))));
    auto text = BillPrinter::Document(doc);
    const double px = 4; // pixels per millimetre
    // Millimetres become whole pixels with the fraction cut off; a page 84 mm high gives 336
    // pixels.
    QImage page(int(doc.page.widthMm * px), int(doc.page.heightMm * px), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the page needs its white before the text is drawn.
    page.fill(Qt::white);
    QPainter p(&page);
    // Moves the origin to the corner inside the margins. The text width below leaves out both side
    // margins, so lines wrap inside the printable width.
    p.translate(doc.page.leftMm * px, doc.page.topMm * px);
    text->setTextWidth((doc.page.widthMm - doc.page.leftMm - doc.page.rightMm) * px);
    text->drawContents(&p);
    // The painter has to let go of the image before it is saved.
    p.end();
    page.save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Joins each row's cells from column 2 on with bars, such as "护发素|1|4|120.00|14.00", so a whole
// table compares as one string list. Each of these cells must have an item, since item() gives
// null for an unset one.
QStringList saleTotalRows(const QStandardItemModel* model)
{
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 2; c < model->columnCount(); ++c)
            cells << model->item(r, c)->text();
        rows << cells.join('|');
    }
    return rows;
}

// Lets QTextDocument strip the markup, so tests look for words however the HTML splits or styles
// them.
QString saleTotalPlain(const TDMBillPrint::TDocument& doc)
{
    QTextDocument text;
    text.setHtml(doc.html);
    return text.toPlainText();
}

} // namespace

class tst_frmEmpSaleTotal : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void checksInTheirOrder();
    void summaryWithCardCommissions();
    void summaryWithoutCardCommissions();
    void endBeforeStartGivesEmptyResults();
    void chartOfTheItems();
    void openedByItsId();

private:
    // Stands outside the private slots, because Qt Test would otherwise run it as a test of its
    // own.
    std::unique_ptr<TfrmEmpSaleTotal> search(bool cards);

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_boxes;
};

// Qt Test calls this before each test function, so every test starts from the same rows and none
// sees another's changes.
void tst_frmEmpSaleTotal::init()
{
    m_home = std::make_unique<TestHome>();
    m_boxes = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
    dm_Common = new Tdm_Common;
    // Takes the database name from the connection of DMSys, which therefore has to be created
    // first.
    dm_Common->SetDataBaseFile(DMSys->Connection().databaseName());
    DMBillPrint = new TDMBillPrint;
    exec("insert into Employee (intID, vhrCode, vhrName, bitIsDel, intStatus) values (10, '010', '王芳', 0, "
         "1),"
         " (11, '011', '李强', 0, 2)");
    // Bill 1: three items of 王芳, one designated; bill 2: the same product
    // twice. Card commissions: an issue and a top-up.
    exec("insert into Sale_Bill (intID, vhrBillCode, dtmFillDate, intIsAccount, intBackOut) values"
         " (1, 'B1', '2025-03-01 10:00:00', 1, 0), (2, 'B2', '2025-03-02 10:00:00', 1, 0)");
    exec(
        "insert into Sale_BillEntry (intID, intBillID, intItemID, vhrItemName, intItemType, decAmount) values"
        " (1, 1, 100, '剪发', 1, 1), (2, 1, 101, '护发素', 2, 2), (3, 1, 102, '染发', 1, 1),"
        " (4, 2, 101, '护发素', 2, 1), (5, 2, 101, '护发素', 2, 1)");
    // The figures behind the expected sums: turnover 50 + 80 + 120 + 40 = 290, where the null adds
    // nothing, and commission 5 + 8 + 12 + 4 + 2 = 31.
    exec("insert into Sale_EntryEmployee (intSaleEntryID, intEmployeeID, bitIsAssigner, decTurnoverMoney,"
         " decGainMoney) values (1, 10, 0, 50, 5), (2, 10, 0, 80, 8), (3, 10, 1, 120, 12), (4, 10, 0, 40, 4),"
         " (5, 10, 0, null, 2)");
    exec("insert into Member_CardOperateGainDetails (intCORID, intEmployeeID, bitValid, dtmTime, intGainType,"
         " decGainMoney) values (1, 10, 1, '2025-03-01 11:00:00', 1, 20), (2, 10, 1, '2025-03-02 11:00:00', "
         "2, 15)");
}

// Runs after each test and frees things in the reverse order of init(), the home last. The globals
// go back to null so that no pointer to a deleted module stays behind.
void tst_frmEmpSaleTotal::cleanup()
{
    delete DMBillPrint;
    DMBillPrint = nullptr;
    delete dm_Common;
    dm_Common = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_boxes.reset();
    m_home.reset();
}

// Gives back a window that has already searched 1 to 2 March 2025, the days of both bills. The
// employee is left as the window chose it, which is 王芳, the only one offered.
std::unique_ptr<TfrmEmpSaleTotal> tst_frmEmpSaleTotal::search(bool cards)
{
    auto w = std::make_unique<TfrmEmpSaleTotal>();
    w->BeginDate()->setDate(QDate(2025, 3, 1));
    w->EndDate()->setDate(QDate(2025, 3, 2));
    // The box starts ticked, so both cases set it explicitly.
    w->CardGainBox()->setChecked(cards);
    w->FindButton()->click();
    return w;
}

void tst_frmEmpSaleTotal::checksInTheirOrder()
{
    TfrmEmpSaleTotal w;
    // The departed employee is not offered.
    QCOMPARE(w.EmployeeBox()->count(), 1);
    QCOMPARE(w.EmployeeBox()->currentText(), QStringLiteral("王芳"));
    QVERIFY(w.CardGainBox()->isChecked());
    // The minimum date counts as no date entered; the messages expected below depend on that.
    w.BeginDate()->setDate(w.BeginDate()->minimumDate());
    w.EndDate()->setDate(w.EndDate()->minimumDate());
    w.EmployeeBox()->setCurrentIndex(-1);
    // All three inputs are missing here, yet one click gives one message. Each later click follows
    // one repaired input and so reaches the next check: start date, end date, employee.
    w.FindButton()->click();
    w.BeginDate()->setDate(QDate(2025, 3, 1));
    w.FindButton()->click();
    w.EndDate()->setDate(QDate(2025, 3, 2));
    w.FindButton()->click();
    QCOMPARE(m_boxes->messages, (QStringList{"请输入开始日期", "请输入结束日期", "请选择员工"}));
    QCOMPARE(w.Model()->rowCount(), 0);
    // A refused search must leave the button usable for the next try.
    QVERIFY(w.FindButton()->isEnabled());
}

void tst_frmEmpSaleTotal::summaryWithCardCommissions()
{
    auto w = search(true);
    QVERIFY(m_boxes->messages.isEmpty());
    // 护发素 gathers entries 2, 4 and 5: quantity 2 + 1 + 1 = 4, turnover 80 + 40 = 120, commission 8
    // + 4 + 2 = 14. The bill counts 1, 1 and 0 add up to the two bills, although bill 1 holds all
    // three items.
    QCOMPARE(saleTotalRows(w->Model()),
             (QStringList{"办卡|0|1|0.00|20.00", "充值|0|1|0.00|15.00", "剪发|1|1|50.00|5.00",
                          "护发素|1|4|120.00|14.00", "染发|0|1|120.00|12.00"}));
    // Footer columns count from the model's first column, so 3 is the second cell of the joined
    // rows and 5 is the turnover.
    QCOMPARE(w->Footer()->Text(3), QStringLiteral("2"));
    QCOMPARE(w->Footer()->Text(5), QStringLiteral("290.00"));
    QCOMPARE(w->TotalBox("C_BillCount")->text(), QStringLiteral("2"));
    // One of bill 1's three entries is designated and none of bill 2's, so each side gets one
    // bill.
    QCOMPARE(w->TotalBox("C_BillCount_A")->text(), QStringLiteral("1"));
    QCOMPARE(w->TotalBox("C_BillCount_NA")->text(), QStringLiteral("1"));
    // Pieces sold only, 1 + 4 + 1; the two card rows show a quantity of 1 each but are not added.
    QCOMPARE(w->TotalBox("C_AmountTotal")->text(), QStringLiteral("6"));
    QVERIFY(w->TotalBox("C_MoneyTotal")->text().contains(QStringLiteral("290.00")));
    // The sales commission of 31 plus 20 for the issue and 15 for the top-up.
    QVERIFY(w->TotalBox("C_GainMoneyTotal")->text().contains(QStringLiteral("66.00")));
    QVERIFY(w->TotalBox("C_SaleBillGainMoney")->text().contains(QStringLiteral("31.00")));
    QVERIFY(w->TotalBox("C_CardNewGain")->text().contains(QStringLiteral("20.00")));
    w->show();
    saleTotalShot(w.get(), "emp_sale_total");

    const TDMBillPrint::TDocument doc = w->PrepareReport();
    const QString text = saleTotalPlain(doc);
    // Dates are expected with a two-digit year and no leading zeros. QVERIFY2 names the missing
    // part when one is not found.
    for (const QString& part : {QStringLiteral("员工服务销售汇总"), QStringLiteral("员工:王芳"),
                                QStringLiteral("日期:从25-3-1到25-3-2"), QStringLiteral("总单数:2"),
                                QStringLiteral("护发素"), QStringLiteral("办卡提成额:")})
        QVERIFY2(text.contains(part), qPrintable(part));
    // The page grows with the rows.
    QVERIFY(doc.page.heightMm > 84);
    saleTotalReportShot(doc, "emp_sale_total_report");
}

void tst_frmEmpSaleTotal::summaryWithoutCardCommissions()
{
    auto w = search(false);
    QCOMPARE(saleTotalRows(w->Model()),
             (QStringList{"剪发|1|1|50.00|5.00", "护发素|1|4|120.00|14.00", "染发|0|1|120.00|12.00"}));
    // With the card commissions off, nothing is added to the sales part, so both boxes must show
    // the same text. The card boxes below are empty rather than zero.
    QCOMPARE(w->TotalBox("C_GainMoneyTotal")->text(), w->TotalBox("C_SaleBillGainMoney")->text());
    QVERIFY(w->TotalBox("C_CardNewGain")->text().isEmpty());
    QVERIFY(w->TotalBox("C_CardSaveMoneyGain")->text().isEmpty());
    const QString text = saleTotalPlain(w->PrepareReport());
    QVERIFY(!text.contains(QStringLiteral("办卡提成额")));
    QVERIFY(!text.contains(QStringLiteral("充值提成额")));
}

void tst_frmEmpSaleTotal::endBeforeStartGivesEmptyResults()
{
    // The first search fills the rows, so the empty model below shows that the second one cleared
    // them.
    auto w = search(true);
    // The start now lies one day after the end. That is no input error: no message comes, just no
    // rows and a bill count of 0.
    w->BeginDate()->setDate(QDate(2025, 3, 3));
    w->FindButton()->click();
    QVERIFY(m_boxes->messages.isEmpty());
    QCOMPARE(w->Model()->rowCount(), 0);
    QCOMPARE(w->TotalBox("C_BillCount")->text(), QStringLiteral("0"));
}

void tst_frmEmpSaleTotal::chartOfTheItems()
{
    auto w = search(false);
    QStringList sets;
    QStringList labels;
    QString title;
    // Set up before the click, because the lambda has to read and close the chart while it is
    // open. The values are kept outside and compared after the click returns.
    auto watch = whenModal<TfrmDrawChart>([&](TfrmDrawChart* chart) {
        title = chart->Frame()->Chart()->title();
        // Without a series value(0) is null and the block is skipped; the lists then stay empty
        // and the comparisons below fail without a crash.
        if (auto* bars = qobject_cast<QBarSeries*>(chart->Frame()->Chart()->series().value(0))) {
            // Index 1 is the second category, 护发素, so the four values must match its row in the
            // table: 1, 4, 120 and 14.
            for (QBarSet* set : bars->barSets())
                sets << QStringLiteral("%1:%2").arg(set->label()).arg(set->at(1));
            // The item names belong to the category axis, not to the bar sets, so they are read
            // from there.
            for (QAbstractAxis* axis : bars->attachedAxes())
                if (auto* categories = qobject_cast<QBarCategoryAxis*>(axis))
                    labels = categories->categories();
        }
        saleTotalShot(chart, "emp_sale_total_chart");
        chart->close();
    });
    w->ChartButton()->click();
    QCOMPARE(title, QStringLiteral("员工业绩汇总表"));
    QCOMPARE(sets, (QStringList{"单数:1", "数量:4", "业绩:120", "提成额:14"}));
    QCOMPARE(labels, (QStringList{"剪发", "护发素", "染发"}));
}

void tst_frmEmpSaleTotal::openedByItsId()
{
    QMap<int, TWindowOpener> openers;
    RegisterEmployeeGainWindows([&](int id, TWindowOpener opener) { openers.insert(id, std::move(opener)); });
    // Checked before use, since value() on a missing id would hand back a default-built opener.
    QVERIFY(openers.contains(210));
    QString title;
    auto watch = whenModal<TfrmEmpSaleTotal>([&](TfrmEmpSaleTotal* w) {
        title = w->windowTitle();
        w->close();
    });
    TWindowRequest request{210, 1, QString()};
    // The lambda above closes the window, which lets the opener come back with its result.
    QVERIFY(openers.value(210)(request));
    QCOMPARE(title, QStringLiteral("员工业绩汇总表"));
}

KORVANE_TEST_MAIN(tst_frmEmpSaleTotal)

} // namespace tst_frmEmpSaleTotal_unit
#include "tst_frmEmpSaleTotal.moc"
