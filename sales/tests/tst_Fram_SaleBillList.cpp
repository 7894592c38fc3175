// The bill list of the sale bill window: which bills each search lists, the
// typed extra code kept out of the SQL, the refresh check and the bill handed
// to the window.
#include "core/SqlPageModel.h"
#include "core/ui/GridFooter.h"
#include "sales/SaleBillList.h"
#include "sales/tests/SaleFixture.h"
#include "sales/tests/SaleTestData.h"
#include "sales/ui/Fram_SaleBillList.h"

#include "core/testsupport/TestRegistry.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace tst_Fram_SaleBillList_unit {

using AccountTest::insert;

namespace {

// Holds the columns by which the searches tell bills apart. settled and backOut default to 0, so
// three values are enough for an unsettled bill that is not void.
struct TBill
{
    QString code;
    QString addCode;
    QString fillDate;
    int settled = 0;
    int backOut = 0;
};

// Every bill gets the totals 100 and 88, so the footer sums follow from the number of bills: four
// give 400.00 and 352.00.
int storeBill(const TBill& b)
{
    return insert("insert into Sale_Bill (vhrBillCode, vhrAddCode, dtmFillDate, intIsAccount, intBackOut,"
                  " intBuyerType, decSaleTotal, decDiscountTotal) values (?, ?, ?, ?, ?, 1, 100, 88)",
                  {b.code, b.addCode, b.fillDate, b.settled, b.backOut});
}

// Reads the grid's model and not the database, so the codes come in the order the list shows them.
// Column 0 holds the bill code.
QStringList shownCodes(const TFram_SaleBillList& frame)
{
    QStringList codes;
    const QAbstractItemModel* m = frame.Grid()->model();
    for (int r = 0; r < m->rowCount(); ++r)
        codes << m->index(r, 0).data().toString();
    return codes;
}

} // namespace

// Each test starts with the nine bills of init() and a frame that has not searched yet. The usual
// path is Reset() for the standard conditions, then changes to the controls, then Refresh() or a
// click, and last a look at the codes in the grid.
class tst_Fram_SaleBillList : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void search_data();
    void search();
    void backOutTogglesTheSettledFilter();
    void addCodeSearch_data();
    void addCodeSearch();
    void emptyAddCodeAsksForOne();
    void needsRefreshFollowsTheMatchingCount();
    void doubleClickHandsTheBillToTheWindow();
    void footerAndColumns();
    void emptyUntilTheFirstSearch();
    void manyBillsReadByPageCountedAndTotalledWhole();

private:
    // Declared before the frame, so that it is also destroyed after it.
    std::unique_ptr<SaleFixture> m_fx;
    std::unique_ptr<TFram_SaleBillList> m_frame;
};

void tst_Fram_SaleBillList::init()
{
    m_fx = std::make_unique<SaleFixture>();
    // Today is 2025-03-05.
    const QString today = QStringLiteral("2025-03-05 09:00:00");
    // B5 is stored before B4 though both have the extra code 0001. The list must show B4 first, so
    // neither the order of storing nor the extra code alone can give the expected result.
    storeBill({"B3", "0002", today});
    storeBill({"B5", "0001", today});
    // The last second of the day: an end date taken as midnight would lose this bill.
    storeBill({"B4", "0001", "2025-03-05 23:59:59"});
    storeBill({"S1", "0012", today, 1});
    // V1 and V2 are both void, one unsettled and one settled, so the void search can show that it
    // ignores the settled state.
    storeBill({"V1", "112", today, 0, 1});
    storeBill({"V2", "0003", today, 1, 1});
    storeBill({"Y1", "0120", "2025-03-04 18:00:00"});
    storeBill({"Y2", "0005", "2025-03-04 18:00:00", 1});
    // The percent sign in the extra code lets addCodeSearch() tell a plain % from the wildcard of
    // LIKE. The date lies outside the date ranges used below, so only a search without a start
    // date or one by extra code finds the bill.
    storeBill({"P1", "5%", "2025-02-01 10:00:00"});
    m_frame = std::make_unique<TFram_SaleBillList>();
    m_frame->resize(900, 400);
}

// The frame goes first, because it works on what the fixture set up.
void tst_Fram_SaleBillList::cleanup()
{
    m_frame.reset();
    m_fx.reset();
}

void tst_Fram_SaleBillList::search_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<bool>("account");
    QTest::addColumn<int>("stateIndex");
    QTest::addColumn<bool>("backOut");
    QTest::addColumn<QStringList>("codes");

    const QDate today(2025, 3, 5);
    const QDate yesterday(2025, 3, 4);
    const QDate empty = TFram_SaleBillList::EmptyDate();
    // B4 and B5 share the code 0001 and are ordered by bill code; B3 follows with 0002.
    QTest::newRow("reset: today's unsettled live bills by extra code, bill code")
        << today << today << true << 0 << false << QStringList{"B4", "B5", "B3"};
    QTest::newRow("settled") << today << today << true << 1 << false << QStringList{"S1"};
    QTest::newRow("all states") << today << today << true << 2 << false
                                << QStringList{"B4", "B5", "B3", "S1"};
    QTest::newRow("settled box off counts as all")
        << today << today << false << 0 << false << QStringList{"B4", "B5", "B3", "S1"};
    // Both void bills come although the state box says settled, ordered by the extra codes 0003
    // and 112.
    QTest::newRow("void only, whatever the state box")
        << today << today << false << 1 << true << QStringList{"V2", "V1"};
    // The extra codes run 0001, 0001, 0002, 0005, 0012, 0120, so the bills of the two days are
    // mixed: the order goes by code and not by date.
    QTest::newRow("two days") << yesterday << today << true << 2 << false
                              << QStringList{"B4", "B5", "B3", "Y2", "S1", "Y1"};
    // An empty start date drops the condition even though the end date is set. P1 comes last
    // because codes compare as text, and "5%" sorts after "0120".
    QTest::newRow("empty date drops the date condition")
        << empty << today << true << 0 << false << QStringList{"B4", "B5", "B3", "Y1", "P1"};
}

void tst_Fram_SaleBillList::search()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(bool, account);
    QFETCH(int, stateIndex);
    QFETCH(bool, backOut);
    QFETCH(QStringList, codes);

    // Reset() gives the standard conditions, today and unsettled, which are checked before the
    // row's own values replace them.
    m_frame->Reset();
    QCOMPARE(m_frame->DateFrom()->date(), QDate(2025, 3, 5));
    QCOMPARE(m_frame->AccountState()->currentText(), QStringLiteral("未结算"));
    m_frame->DateFrom()->setDate(from);
    m_frame->DateTo()->setDate(to);
    m_frame->AccountCheck()->setChecked(account);
    m_frame->AccountState()->setCurrentIndex(stateIndex);
    m_frame->BackOutCheck()->setChecked(backOut);
    QTest::mouseClick(m_frame->FindButton(), Qt::LeftButton);
    QCOMPARE(shownCodes(*m_frame), codes);
    QVERIFY(!m_frame->MessagePanel()->isVisible());
    QCOMPARE(m_fx->messenger.messages, QStringList());
}

// The void box and the settled box exclude each other: ticking void clears the settled box, and
// clearing void ticks it again. The search in between lists void bills only, although the state
// box still stands on all states.
void tst_Fram_SaleBillList::backOutTogglesTheSettledFilter()
{
    m_frame->Reset();
    m_frame->AccountState()->setCurrentIndex(2);
    QVERIFY(m_frame->AccountCheck()->isChecked());
    m_frame->BackOutCheck()->click();
    QVERIFY(m_frame->BackOutCheck()->isChecked());
    QVERIFY(!m_frame->AccountCheck()->isChecked());
    m_frame->Refresh();
    QCOMPARE(shownCodes(*m_frame), (QStringList{"V2", "V1"}));
    m_frame->BackOutCheck()->click();
    QVERIFY(m_frame->AccountCheck()->isChecked());
}

void tst_Fram_SaleBillList::addCodeSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("codes");
    // The text may stand anywhere in the code, so "12" finds 0012, 0120 and 112. They are a
    // settled bill of today, one of yesterday and a void one, none of which the standard search
    // lists.
    QTest::newRow("any date, state or void") << "12" << QStringList{"S1", "Y1", "V1"};
    QTest::newRow("quote and comment are text") << "' or 1=1 --" << QStringList();
    QTest::newRow("percent is itself") << "%" << QStringList{"P1"};
    QTest::newRow("underscore is itself") << "_" << QStringList();
}

void tst_Fram_SaleBillList::addCodeSearch()
{
    QFETCH(QString, text);
    QFETCH(QStringList, codes);
    m_frame->Reset();
    // Fills the list with today's bills first, so that an empty result can only come from the
    // second search.
    m_frame->Refresh();
    m_frame->AddCodeEdit()->setText(text);
    // Enter in the field searches as the button does.
    QTest::keyClick(m_frame->AddCodeEdit(), Qt::Key_Return);
    QCOMPARE(shownCodes(*m_frame), codes);
    QCOMPARE(m_fx->messenger.messages, QStringList());
    QCOMPARE(m_frame->GetShownCount(), int(codes.size()));
    // The count has to use the condition of the last search, the extra code, and not the date and
    // state still set in the other controls.
    QCOMPARE(m_frame->CountMatching(), int(codes.size()));
}

void tst_Fram_SaleBillList::emptyAddCodeAsksForOne()
{
    m_frame->show();
    m_frame->Reset();
    m_frame->Refresh();
    QTest::mouseClick(m_frame->FindAddCodeButton(), Qt::LeftButton);
    QCOMPARE(m_fx->messenger.messages, QStringList{"请输入附加号"});
    // The refused search leaves the earlier list as it was.
    QCOMPARE(shownCodes(*m_frame), (QStringList{"B4", "B5", "B3"}));
}

// The check counts by the conditions of the last search, today's unsettled bills. X1 falls out by
// its date and X2 because it is settled; X3 is the first that matches and takes the count from 3
// to 4.
void tst_Fram_SaleBillList::needsRefreshFollowsTheMatchingCount()
{
    m_frame->Reset();
    m_frame->Refresh();
    QVERIFY(!m_frame->NeedsRefresh());
    storeBill({"X1", "0009", "2025-03-04 10:00:00"});
    QVERIFY(!m_frame->NeedsRefresh());
    storeBill({"X2", "0009", "2025-03-05 10:00:00", 1});
    QVERIFY(!m_frame->NeedsRefresh());
    storeBill({"X3", "0009", "2025-03-05 10:00:00"});
    QVERIFY(m_frame->NeedsRefresh());
    m_frame->Refresh();
    QVERIFY(!m_frame->NeedsRefresh());
    QCOMPARE(m_frame->GetShownCount(), 4);
}

void tst_Fram_SaleBillList::doubleClickHandsTheBillToTheWindow()
{
    m_frame->show();
    QList<int> chosen;
    m_frame->OnBillChosen = [&chosen](int id) { chosen << id; };
    m_frame->Reset();
    m_frame->Refresh();
    const int b5 = int(AccountTest::scalar("select intID from Sale_Bill where vhrBillCode = 'B5'").toInt());
    QTableView* grid = m_frame->Grid();
    // Row 1 is B5 in the order B4, B5, B3. Not using row 0 shows that the clicked row counts and
    // not simply the first.
    const QRect cell = grid->visualRect(grid->model()->index(1, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    // The single click before it has only selected the row; the window is told once, by the double
    // click.
    QCOMPARE(chosen, QList<int>{b5});
    QCOMPARE(m_frame->GetSelectedBillID(), b5);

    m_frame->AddCodeEdit()->setText(QStringLiteral("nothing like it"));
    QTest::mouseClick(m_frame->FindAddCodeButton(), Qt::LeftButton);
    QCOMPARE(m_frame->GetShownCount(), 0);
    // A double click on the empty grid still calls OnBillChosen, with 0 for no bill, so a handler
    // has to be ready for that value.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(chosen, (QList<int>{b5, 0}));
}

void tst_Fram_SaleBillList::footerAndColumns()
{
    m_frame->Reset();
    m_frame->AccountState()->setCurrentIndex(2);
    m_frame->Refresh();
    QCOMPARE(m_frame->Footer()->Text(0), QStringLiteral("合计"));
    // Four bills match: B3, B4, B5 and S1. The sums are 4 * 100 and 4 * 88.
    QCOMPARE(m_frame->Footer()->Text(2), QStringLiteral("4"));
    QCOMPARE(m_frame->Footer()->Text(6), QStringLiteral("￥400.00"));
    QCOMPARE(m_frame->Footer()->Text(7), QStringLiteral("￥352.00"));
    QVERIFY(m_frame->Grid()->isColumnHidden(1));
    QCOMPARE(m_frame->Grid()->model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("顾客类型"));

    // A title click sorts by the column, the next one the other way round.
    QTableView* grid = m_frame->Grid();
    // Emits the header's signal directly, so the test needs neither a visible header nor the
    // position of a title.
    grid->horizontalHeader()->sectionClicked(0);
    QCOMPARE(shownCodes(*m_frame), (QStringList{"B3", "B4", "B5", "S1"}));
    grid->horizontalHeader()->sectionClicked(0);
    QCOMPARE(shownCodes(*m_frame), (QStringList{"S1", "B5", "B4", "B3"}));
    // A new search shows the list in its own order again.
    m_frame->Refresh();
    QCOMPARE(shownCodes(*m_frame), (QStringList{"B4", "B5", "B3", "S1"}));
}

// Calls neither Reset() nor Refresh(): titles, hidden column and footer have to be in place as
// soon as the frame is built, without any bill being read.
void tst_Fram_SaleBillList::emptyUntilTheFirstSearch()
{
    QCOMPARE(m_frame->GetShownCount(), 0);
    QCOMPARE(m_frame->Footer()->Text(0), QStringLiteral("合计"));
    QCOMPARE(m_frame->Footer()->Text(2), QStringLiteral("0"));
    QCOMPARE(m_frame->Grid()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("单据号"));
    QVERIFY(m_frame->Grid()->isColumnHidden(1));
    // The window's refresh check then finds bills it does not show.
    QVERIFY(m_frame->NeedsRefresh());
}

void tst_Fram_SaleBillList::manyBillsReadByPageCountedAndTotalledWhole()
{
    // 700 more unsettled bills of today, 1.25 each, beside the 3 of the
    // fixture (100 each); extra codes "A000".."A699" come after theirs.
    for (int i = 0; i < 700; ++i)
        insert("insert into Sale_Bill (vhrBillCode, vhrAddCode, dtmFillDate, intIsAccount, intBackOut,"
               " intBuyerType, decSaleTotal, decDiscountTotal) values (?, ?, '2025-03-05 12:00:00', 0, 0, 1,"
               " 1.25, 1.05)",
               {QStringLiteral("M%1").arg(i, 3, 10, QLatin1Char('0')),
                QStringLiteral("A%1").arg(i, 3, 10, QLatin1Char('0'))});
    m_frame->show();
    m_frame->Reset();
    m_frame->Refresh();
    auto* model = m_frame->List()->Model();
    QCOMPARE(m_frame->GetShownCount(), 703);
    QCOMPARE(m_frame->Footer()->Text(2), QStringLiteral("703"));
    // The sums cover all 703 bills and not just the pages read: 3 * 100 + 700 * 1.25 = 1,175.00
    // here, and 3 * 88 + 700 * 1.05 = 999.00 below.
    QCOMPARE(m_frame->Footer()->Text(6), QStringLiteral("￥1,175.00"));
    QCOMPARE(m_frame->Footer()->Text(7), QStringLiteral("￥999.00"));
    // Only the pages the grid showed were read.
    QCoreApplication::processEvents();
    // This has to be checked before the reads below, since asking for row 702 fetches a page far
    // down and raises the count.
    QVERIFY2(model->PageReads() <= 2, qPrintable(QString::number(model->PageReads())));
    // Rows far down read in their place in the order.
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("B4"));
    // The fixture's bills take rows 0 to 2, so M000 with the code A000 is row 3 and M699 is row
    // 702.
    QCOMPARE(model->index(3, 0).data().toString(), QStringLiteral("M000"));
    QCOMPARE(model->index(702, 0).data().toString(), QStringLiteral("M699"));
    const int m699 = AccountTest::scalar("select intID from Sale_Bill where vhrBillCode = 'M699'").toInt();
    QCOMPARE(m_frame->List()->BillIdAt(702), m699);
    // The export walks every row, not the pages read.
    int exported = 0;
    model->ForEachRow([&exported](const QVariantList&) {
        ++exported;
        return true;
    });
    QCOMPARE(exported, 703);
}

KORVANE_TEST_MAIN(tst_Fram_SaleBillList)

} // namespace tst_Fram_SaleBillList_unit
#include "tst_Fram_SaleBillList.moc"
