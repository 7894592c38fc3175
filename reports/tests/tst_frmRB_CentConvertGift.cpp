// The points-for-gift reports and the card-type report: conditions, the
// exchanges whose gift is gone, footers, the card-type chart and the
// dispatcher's window ids.
#include "core/DMSys.h"
#include "core/DataSetFields.h"
#include "core/dm_Common.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "core/ui/GridFooter.h"
#include "members/MemoryTable.h"
#include "reports/ui/Fram_DrawChart.h"
#include "reports/ui/ReportColumns.h"
#include "reports/ui/ReportsWindows.h"
#include "reports/ui/frmDrawChart.h"
#include "reports/ui/frmRB_CentConvertGift.h"

#include <QAction>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>
#include <memory>

namespace tst_frmRB_CentConvertGift_unit {

namespace {

// Writes a PNG only when KORVANE_SCREENSHOTS names a directory; a failed save is not reported.
void giftShot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Written as yyyy-MM-dd, the form that both the seeded times and the expected condition line need.
QString giftToday()
{
    return QDate::currentDate().toString("yyyy-MM-dd");
}

// Stores one exchange and works out the price per piece from the total: 200 points for 2 pieces
// give 100 each. The amount must not be zero.
void exchange(const QString& cardNO, int gift, double amount, double cents, const QString& time)
{
    TestSql::exec(
        "insert into CentConvertGift (intGiftID, vhrMemberCardNO, vhrMemberName, decAmount, decCentPrice,"
        " decTotalCent, dtmCreateTime) values (?, ?, '张三', ?, ?, ?, ?)",
        {gift, cardNO, amount, cents / amount, cents, time});
}

} // namespace

class tst_frmRB_CentConvertGift : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each data row of giftReports() as well, so every row seeds an empty home of its
    // own.
    void init();
    void cleanup();

    void giftReports_data();
    void giftReports();
    void giftDateCheck();
    void cardTypeReportAndChart();
    void windowIds();

private:
    void seedGifts();
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_boxes;
};

void tst_frmRB_CentConvertGift::init()
{
    m_home = std::make_unique<TestHome>();
    m_boxes = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
    dm_Common = new Tdm_Common;
}

// Frees the modules before the messenger and the home, the reverse of init(), and clears the
// globals for the next test.
void tst_frmRB_CentConvertGift::cleanup()
{
    delete dm_Common;
    dm_Common = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_boxes.reset();
    m_home.reset();
}

// Four exchanges add up to 5 pieces and 650 points. Today's three make 4 pieces and 550 points;
// card C001 has three with 4 pieces and 350 points.
void tst_frmRB_CentConvertGift::seedGifts()
{
    TestSql::exec("insert into Gift (intID, vhrName) values (1, '毛巾'), (2, '洗发水')");
    exchange("C001", 1, 2, 200, giftToday() + " 10:00:00");
    exchange("C002", 2, 1, 300, giftToday() + " 11:00:00");
    exchange("C001", 9, 1, 50, giftToday() + " 12:00:00"); // its gift is gone
    // Lies far outside today's range, so it tells a search with dates from one without.
    exchange("C001", 1, 1, 100, "2020-01-01 09:00:00");
}

// Each row gives the conditions to set and the record count, footer sums and condition line to
// expect. Both report windows are held to the same sums and line.
void tst_frmRB_CentConvertGift::giftReports_data()
{
    QTest::addColumn<bool>("dates");
    QTest::addColumn<QString>("cardNO");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("cents");
    QTest::addColumn<QString>("line");

    // The condition line starts each part with a space, and without any condition it is empty.
    const QString days = " 日期:从" + giftToday() + " 到 " + giftToday();
    QTest::newRow("today") << true << QString() << 3 << "4"
                           << "550" << days;
    QTest::newRow("everything") << false << QString() << 4 << "5"
                                << "650" << QString();
    QTest::newRow("one card") << false << QString("C001") << 3 << "4"
                              << "350" << QString(" 卡号:C001");
    // No card has this number. The apostrophe has to arrive in the query as plain text: the search
    // runs without a message, finds nothing and shows sums of 0.
    QTest::newRow("quote") << false << QString("C'001") << 0 << "0"
                           << "0" << QString(" 卡号:C'001");
}

void tst_frmRB_CentConvertGift::giftReports()
{
    QFETCH(bool, dates);
    QFETCH(QString, cardNO);
    QFETCH(int, rows);
    QFETCH(QString, amount);
    QFETCH(QString, cents);
    QFETCH(QString, line);
    // Seeds before the windows are built, so their searches find the rows in place.
    seedGifts();

    TfrmRB_CentConvertGiftEntry detail;
    detail.show();
    QVERIFY(QTest::qWaitForWindowExposed(&detail));
    QVERIFY(!detail.Action("TBtnDrawChart")->isVisible());
    // The date box starts ticked and the range starts at today, so the "today" row changes
    // nothing. For the others one click unticks the box, and the date field must be disabled with
    // it.
    if (!dates)
        detail.chkDate->click();
    QCOMPARE(detail.C_Date_B->isEnabled(), dates);
    detail.C_CardNO->setText(cardNO);
    detail.FindButton()->click();
    QCOMPARE(m_boxes->messages, QStringList());
    QSqlQueryModel* q = detail.ReportQuery();
    QCOMPARE(q->rowCount(), rows);
    QCOMPARE(detail.ConditionLine(), line);
    QCOMPARE(detail.Footer()->Text("vhrMemberName"), QStringLiteral("记录数:%1").arg(rows));
    QCOMPARE(detail.Footer()->Text("decAmount"), amount);
    QCOMPARE(detail.Footer()->Text("decTotalCent"), cents);
    // An exchange whose gift no longer exists must keep its line and show an empty name. Data rows
    // without gift 9, such as "quote", pass through here unchecked.
    for (int r = 0; r < q->rowCount(); ++r)
        if (q->record(r).value("intGiftID").toInt() == 9)
            QCOMPARE(q->record(r).value("vhrGiftName").toString(), QString());

    TfrmRB_CentConvertGiftTotal total;
    total.show();
    QVERIFY(QTest::qWaitForWindowExposed(&total));
    if (!dates)
        total.chkDate->click();
    // The same conditions go into the summary window, whose footer must agree with the detail
    // although its rows are grouped.
    total.C_CardNO->setText(cardNO);
    total.FindButton()->click();
    QCOMPARE(total.ConditionLine(), line);
    QCOMPARE(total.Footer()->Text("decAmount"), amount);
    QCOMPARE(total.Footer()->Text("decTotalCent"), cents);
    // Collects the points by gift name, so the check does not depend on the order of the rows.
    QMap<QString, double> perGift;
    for (int r = 0; r < total.ReportQuery()->rowCount(); ++r)
        perGift.insert(total.ReportQuery()->record(r).value("vhrGiftName").toString(),
                       total.ReportQuery()->record(r).value("decTotalCent").toDouble());
    // The default of -1 tells a missing group from one with no points. Gift 9 was exchanged today
    // with card C001, so every search that finds rows includes its 50 points.
    if (rows > 0)
        QCOMPARE(perGift.value(QString(), -1), 50.0); // the gone gift under the empty name
    // Only this search covers both exchanges of 毛巾, 200 + 100 = 300. As the fullest result it is
    // also the one pictured.
    if (QByteArray(QTest::currentDataTag()) == "everything") {
        QCOMPARE(perGift.value("毛巾"), 300.0);
        giftShot(&detail, "frmRB_CentConvertGiftEntry");
        giftShot(&total, "frmRB_CentConvertGiftTotal");
    }
}

void tst_frmRB_CentConvertGift::giftDateCheck()
{
    seedGifts();
    TfrmRB_CentConvertGiftEntry detail;
    detail.show();
    QVERIFY(QTest::qWaitForWindowExposed(&detail));
    // A good search comes first, so the refused one has rows and a condition line to act on.
    detail.FindButton()->click();
    QCOMPARE(detail.ReportQuery()->rowCount(), 3);
    // The minimum date stands for an empty field.
    detail.C_Date_B->setDate(detail.C_Date_B->minimumDate());
    detail.FindButton()->click();
    QCOMPARE(m_boxes->messages, QStringList{"请输入日期"});
    QCOMPARE(detail.ConditionLine(), QString());
    // A refused search clears the condition line but leaves the three rows of the search before.
    QCOMPARE(detail.ReportQuery()->rowCount(), 3);
}

void tst_frmRB_CentConvertGift::cardTypeReportAndChart()
{
    TestSql::exec("insert into Member_CardType (intID, vhrCode, vhrName, intSaleType, intShowNO) values"
                  " (1, '01', '金卡', 1, 1), (2, '02', '次卡', 2, 2), (3, '03', '空卡', 1, 3)");
    // T3 has status 1 and must be left out: the card count stays 2 and the times left are 7 + 3 =
    // 10, not 110.
    TestSql::exec(
        "insert into Member_CardInfo (vhrCardNO, intCardTypeID, intSaleType, intStatus, intTime) values"
        " ('T1', 2, 2, 0, 7), ('T2', 2, 2, 0, 3), ('T3', 2, 2, 1, 100)");
    TfrmRB_CardTypeSum report;
    report.show(); // computed once shown
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    // Visibility is asked after the window is exposed, because a child of a hidden window always
    // counts as not visible.
    QVERIFY(!report.FilterBox()->isVisible());
    QVERIFY(report.FindButton()->isVisible());
    QStandardItemModel* rows = report.Result();
    // The rows may arrive after the window appears, so this keeps trying for a while and does not
    // compare just once.
    QTRY_COMPARE(rows->rowCount(), 3);
    QCOMPARE(MemoryTable::Value(rows, 1, "intCardCount").toInt(), 2);
    // Row 2 is 空卡, which has no card yet; its figure is null, not 0.
    QVERIFY(MemoryTable::Value(rows, 2, "intCardCount").isNull()); // no cards: empty figures
    QCOMPARE(report.Footer()->Text("intCardCount"), QStringLiteral("2"));
    QCOMPARE(report.Footer()->Text("decTimeSurplus"), QStringLiteral("10"));
    QCOMPARE(report.Footer()->Text("decSurplus"), QStringLiteral("0.00"));
    const int saleType = DataSetFields::fieldIndex(rows, "intSaleType");
    // The stored sale type is 2, but the grid must show its name.
    QCOMPARE(ReportCellText(report.Grid(), rows->index(1, saleType)), QStringLiteral("次卡"));
    giftShot(&report, "frmRB_CardTypeSum");

    QStringList seen;
    // Must be in place before the chart action is triggered, as it inspects and closes the chart
    // that the action opens.
    auto closer = whenModal<TfrmDrawChart>([&](TfrmDrawChart* w) {
        QCOMPARE(w->Frame()->ChartKind(), 1);
        QCOMPARE(w->Frame()->LabelField(), QStringLiteral("vhrName"));
        // Either cast or count may come up empty; nothing is noted then and the comparison after
        // the trigger fails.
        const auto* bars = qobject_cast<QBarSeries*>(w->Frame()->Chart()->series().value(0));
        if (bars && bars->count() > 0)
            seen << bars->barSets().first()->label();
        giftShot(w, "frmRB_CardTypeSum_chart");
        w->close();
    });
    // Here the chart action is offered, while the gift detail report hides it.
    QVERIFY(report.Action("TBtnDrawChart")->isVisible());
    report.Action("TBtnDrawChart")->trigger();
    // Also shows that the chart opened at all, since the list stays empty otherwise.
    QCOMPARE(seen, QStringList{"有效卡数"});

    // Searching again computes anew.
    TestSql::exec("insert into Member_CardInfo (vhrCardNO, intCardTypeID, intSaleType, intStatus) values"
                  " ('G1', 3, 1, 0)");
    // The new card belongs to type 3, so its count goes from null to 1. The model is asked for
    // again after the search and not taken from the pointer above.
    report.FindButton()->click();
    QCOMPARE(MemoryTable::Value(report.Result(), 2, "intCardCount").toInt(), 1);
}

void tst_frmRB_CentConvertGift::windowIds()
{
    seedGifts();
    QMap<int, TWindowOpener> openers;
    // Registration is given a function that merely collects the openers by id, so the test can
    // call them without a main window.
    RegisterReportsWindows([&](int id, TWindowOpener opener) { openers.insert(id, std::move(opener)); });
    QStringList opened;
    // Each watcher waits for its own window class and is set before the matching opener is called.
    // It notes the title and closes the window so that the test can go on.
    auto entry = whenModal<TfrmRB_CentConvertGiftEntry>([&opened](TfrmRB_CentConvertGiftEntry* w) {
        opened << w->windowTitle();
        w->close();
    });
    TWindowRequest r804{804, 1, QString()};
    QVERIFY(openers.value(804)(r804));
    auto total = whenModal<TfrmRB_CentConvertGiftTotal>([&opened](TfrmRB_CentConvertGiftTotal* w) {
        opened << w->windowTitle();
        w->close();
    });
    TWindowRequest r805{805, 1, QString()};
    QVERIFY(openers.value(805)(r805));
    auto types = whenModal<TfrmRB_CardTypeSum>([&opened](TfrmRB_CardTypeSum* w) {
        opened << w->windowTitle();
        w->close();
    });
    TWindowRequest r319{319, 1, QString()};
    QVERIFY(openers.value(319)(r319));
    // The titles must come in the order of the calls, 804, 805, 319, which ties each id to its
    // window.
    QCOMPARE(opened, (QStringList{"积分兑换礼品明细表", "积分兑换礼品汇总表", "卡类型统计表"}));
}

KORVANE_TEST_MAIN(tst_frmRB_CentConvertGift)

} // namespace tst_frmRB_CentConvertGift_unit
#include "tst_frmRB_CentConvertGift.moc"
