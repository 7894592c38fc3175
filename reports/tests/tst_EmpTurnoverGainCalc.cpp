// An employee's turnover-tier commission of a business month per category:
// the quarters and their titles, the result rows, the
// figures of each calculation mode and the rows of the last per-entry
// calculation.
#include "core/DMSys.h"
#include "core/dm_DAO.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "reports/EmpTurnoverGainCalc.h"
#include "reports/EmployeeTurnoverSheet.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>
#include <memory>

namespace tst_EmpTurnoverGainCalc_unit {

using TestSql::exec;

namespace {

// The value tuples inserted in init follow this column order, so a change here has to be made in
// each of them too.
const QString kTierColumns = "intJobID, intItemKind, intTurnoverCate, intBillKind, intTurnoverMode,"
                             " decBeginTurnover, decEndTurnover, intGainType, decGainValue, intGainType_A,"
                             " decGainValue_A, decCostRate";

// The account time equals the fill date, so every bill starts out settled. The add code counts
// down as the id goes up (bill 2 gets A8, bill 3 gets A7), which makes sorting by add code the
// opposite of sorting by bill code.
void addGainBill(int id, const QString& fillDate, int buyerType = 1)
{
    exec("insert into Sale_Bill (intID, vhrBillCode, vhrAddCode, dtmFillDate, intBuyerType, dtmAccountTime,"
         " intBackOut, intInStati) values (?, ?, ?, ?, ?, ?, 0, 1)",
         {id, QStringLiteral("B%1").arg(id), QStringLiteral("A%1").arg(10 - id), fillDate, buyerType,
          fillDate});
}

// The same money is written to the entry and to the employee's row, so one employee carries the
// whole line and both tables agree on it.
void addGainLine(int id, int billId, int itemId, double turnover, bool designated = false, int employee = 10)
{
    exec("insert into Sale_BillEntry (intID, intBillID, intItemID, decDiscountTotal) values (?, ?, ?, ?)",
         {id, billId, itemId, turnover});
    exec("insert into Sale_EntryEmployee (intSaleEntryID, intEmployeeID, bitIsAssigner, decTurnoverMoney,"
         " vhrItemOperateName) values (?, ?, ?, ?, '剪')",
         {id, employee, designated ? 1 : 0, turnover});
}

// "count|turnover|count commission|turnover commission" of a quarter.
QString figuresText(const TEmpTurnoverGainCalc::Figures& f)
{
    return QStringLiteral("%1|%2|%3|%4")
        .arg(f.GuestCount)
        .arg(f.Turnover.toString(2), f.GuestGain.toString(2), f.TurnoverGain.toString(2));
}

// "category: quarter 1; quarter 2; quarter 3; quarter 4 = total".
QStringList resultTexts(const QList<TEmpTurnoverGainCalc::ResultRow>& rows)
{
    QStringList texts;
    // All four quarters are written, those not in use as zeros, so a figure landing in the wrong
    // quarter shows up even if the total is right.
    for (const auto& r : rows) {
        QStringList q;
        for (const auto& f : r.Quarters)
            q << figuresText(f);
        texts << QStringLiteral("%1: %2 = %3").arg(r.ItemKind).arg(q.join("; "), figuresText(r.Total()));
    }
    return texts;
}

} // namespace

class tst_EmpTurnoverGainCalc : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void quarterLayout_data();
    void quarterLayout();
    void resultRowsOfTheMonth();
    void figuresByModeAndDistinction_data();
    void figuresByModeAndDistinction();
    void statisticCategoriesListEveryCategory();
    void perEntryRowsOfTheLastCalculation();

private:
    std::unique_ptr<TestHome> m_home;
    // The start belongs to the month and the end does not: bill 2 lies exactly on the start and
    // counts, bill 4 exactly on the end and does not.
    QDateTime m_start, m_end;
};

void tst_EmpTurnoverGainCalc::init()
{
    m_home = std::make_unique<TestHome>();
    DMSys = new TDMSys;
    // The tests compare whole category lists, so the table may hold nothing but the rows inserted
    // below.
    exec("delete from BaseData");
    // The DAO works on the connection of DMSys, so it is created after it and deleted before it in
    // cleanup.
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    // Job 2; service categories 30 and 32 (nothing sold), product category
    // 31; employee 10 of job 2, employee 11 (deleted).
    exec("insert into BaseData (intID, intParentID, vhrCode, vhrName, bitIsStoped) values"
         " (2, 2, '01', '发型师', 0), (30, 3, '01', '美发', 0), (31, 4, '02', '洗护用品', 0),"
         " (32, 3, '03', '美甲', 0), (33, 3, '04', '停用', 1)");
    exec(
        "insert into Employee (intID, vhrCode, vhrName, intJobID, bitIsDel) values (10, '010', '王芳', 2, 0),"
        " (11, '011', '李强', 2, 1), (12, '009', '赵六', 2, 0)");
    // The last column ties each item to its category: item 100 to 30 and item 101 to 31. Nothing
    // is tied to 32.
    exec("insert into ProductItem (intID, vhrCode, vhrName, intDataType, intProItemType) values"
         " (100, '100', '剪发', 0, 30), (101, '101', '护发素', 1, 31)");
    // The business month of December 2024 with first day 16. Bill 1 lies
    // before it, bill 4 on its end; bill 3 is a member's card bill.
    addGainBill(1, "2024-12-15 23:59:59");
    addGainLine(1, 1, 100, 1000);
    addGainBill(2, "2024-12-16 00:00:00");
    // Two lines on one bill tell the ways of counting apart: this bill is 2 when rows are counted
    // and 1 when bills are.
    addGainLine(2, 2, 100, 200);
    addGainLine(3, 2, 100, 100);
    addGainBill(3, "2025-01-10 10:00:00", 3);
    addGainLine(4, 3, 100, 300, true);
    // A product on the member's card bill, not designated although the other line of the same bill
    // is; designation belongs to the line, the bill kind to the bill.
    addGainLine(5, 3, 101, 50);
    addGainBill(4, "2025-01-16 00:00:00");
    addGainLine(6, 4, 100, 400);
    // Job tiers: 10 % (designated 20 %) on money; 5 a row on the count.
    exec("insert into GainTurnoverByAreaJob (" + kTierColumns +
         ") values (2, 0, 0, 1, 1, 0, 100000, 19, 10, 19, 20, null), (2, 0, 0, 2, 1, 0, 100000, 19, 10, 19, "
         "20,"
         " null), (2, 0, 0, 1, 2, 0, 100, 20, 5, 20, 5, null), (2, 0, 0, 2, 2, 0, 100, 20, 5, 20, 5, null)");
    // The tiers must be in the table before the cache is loaded, so this has to follow the insert.
    dm_DAO->LoadTurnoverTierCache();
    // December with first day 16 runs from 2024-12-16 to 2025-01-16, which is why bill 3 of
    // January belongs to it.
    const TEmployeeTurnoverSheet::Period month = TEmployeeTurnoverSheet::MonthPeriod("2024-12", 16);
    m_start = month.start;
    m_end = month.end;
}

void tst_EmpTurnoverGainCalc::cleanup()
{
    delete dm_DAO;
    dm_DAO = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
}

void tst_EmpTurnoverGainCalc::quarterLayout_data()
{
    QTest::addColumn<bool>("designated");
    QTest::addColumn<bool>("billKinds");
    // The index is 1, plus 2 for bill kind 2, plus 1 for specify mode 2: 2/1 gives 3 and 2/2 gives
    // 4. A 0 stands for a distinction that is switched off and adds nothing, so 2/0 is still
    // quarter 3.
    QTest::addColumn<QString>("quarters");        // billKind/specifyMode->quarter
    QTest::addColumn<QStringList>("firstTitles"); // the first title of quarters 1-4, "-" hidden

    QTest::newRow("both") << true << true << "1/1->1 1/2->2 2/1->3 2/2->4"
                          << QStringList{"非划卡|非指定客|员工业绩|客数", "非划卡|指定客|员工业绩|客数",
                                         "划卡|非指定客|员工业绩|客数", "划卡|指定客|员工业绩|客数"};
    // The part of a title for an unused distinction drops out, and the quarters keep their numbers
    // instead of moving up: card bills stay in 3 while 2 is hidden.
    QTest::newRow("bill kinds only") << false << true << "1/0->1 2/0->3"
                                     << QStringList{"非划卡|员工业绩|客数", "-", "划卡|员工业绩|客数", "-"};
    QTest::newRow("designated only") << true << false << "0/1->1 0/2->2"
                                     << QStringList{"非指定客|员工业绩|客数", "指定客|员工业绩|客数", "-",
                                                    "-"};
    // Quarter 1 is in use for the calculation here but has no titles.
    QTest::newRow("neither") << false << false << "0/0->1" << QStringList{"-", "-", "-", "-"};
}

void tst_EmpTurnoverGainCalc::quarterLayout()
{
    QFETCH(bool, designated);
    QFETCH(bool, billKinds);
    QFETCH(QString, quarters);
    QFETCH(QStringList, firstTitles);
    QStringList used;
    for (const auto& q : TEmpTurnoverGainCalc::QuartersInUse(designated, billKinds))
        used << QStringLiteral("%1/%2->%3").arg(q.BillKind).arg(q.SpecifyMode).arg(q.Index);
    QCOMPARE(used.join(' '), quarters);
    QStringList firsts;
    for (int q = 1; q <= 4; ++q) {
        const QStringList titles = TEmpTurnoverGainCalc::QuarterTitles(q, designated, billKinds);
        // A quarter is either hidden or has exactly four titles, one for each figure; this check
        // also keeps at(3) below within the list.
        QVERIFY(titles.isEmpty() || titles.size() == 4);
        firsts << (titles.isEmpty() ? QStringLiteral("-") : titles.first());
        if (!titles.isEmpty())
            QVERIFY(titles.at(3).endsWith("提成额|业绩额"));
    }
    QCOMPARE(firsts, firstTitles);
}

void tst_EmpTurnoverGainCalc::resultRowsOfTheMonth()
{
    const QSqlDatabase db = DMSys->Connection();
    // The mode is 1 while there are no statistic categories; statisticCategoriesListEveryCategory
    // adds some and gets 2.
    QCOMPARE(TEmpTurnoverGainCalc::CategoryMode(db), 1);
    auto ids = [](const QList<TEmpTurnoverGainCalc::Category>& rows) {
        QList<int> list;
        for (const auto& r : rows)
            list << r.Id;
        return list;
    };
    // Without figures every live category; with the month only the sold
    // ones, unsettled bills included.
    QCOMPARE(ids(TEmpTurnoverGainCalc::ResultRows(db, 1)), (QList<int>{30, 31, 32}));
    // Category 32 drops out as nothing of it was sold in the month. The stopped category 33 is
    // missing from both lists.
    QCOMPARE(ids(TEmpTurnoverGainCalc::ResultRows(db, 1, 10, m_start, m_end)), (QList<int>{30, 31}));
    // After these three updates bill 3 is unsettled but still counts, bill 2 is backed out and
    // does not, and the hair line of bill 3 belongs to employee 12. That leaves employee 10 with
    // the product line, category 31, and employee 12 with category 30.
    exec("update Sale_Bill set dtmAccountTime=null where intID=3");
    exec("update Sale_Bill set intBackOut=1 where intID=2");
    exec("update Sale_EntryEmployee set intEmployeeID=12 where intSaleEntryID=4");
    QCOMPARE(ids(TEmpTurnoverGainCalc::ResultRows(db, 1, 10, m_start, m_end)), (QList<int>{31}));
    QCOMPARE(ids(TEmpTurnoverGainCalc::ResultRows(db, 1, 12, m_start, m_end)), (QList<int>{30}));

    // Employees not deleted, departed ones too, by code.
    exec("update Employee set intStatus=2 where intID=12");
    QStringList names;
    for (const auto& e : TEmpTurnoverGainCalc::Employees(db))
        names << e.Name;
    // Code 009 sorts before 010, and the deleted employee 11 is missing.
    QCOMPARE(names, (QStringList{"赵六", "王芳"}));
}

void tst_EmpTurnoverGainCalc::figuresByModeAndDistinction_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("designated");
    QTest::addColumn<bool>("billKinds");
    QTest::addColumn<QStringList>("expected");

    const QString none = "0|0.00|0.00|0.00";
    // Per entry over all items (whole tier): the group's 650 earns 10 %
    // (designated 20 %), its 2 bills 5 a row. A quarter counts rows.
    QTest::newRow("per entry, neither")
        << 2 << false << false
        << QStringList{"30: 3|600.00|15.00|60.00; " + none + "; " + none + "; " + none +
                           " = 3|600.00|15.00|60.00",
                       "31: 1|50.00|5.00|5.00; " + none + "; " + none + "; " + none + " = 1|50.00|5.00|5.00"};
    // Quarter 1 holds the two lines of bill 2 and quarter 3 those of the card bill. The split
    // moves figures but leaves both totals as in the case before.
    QTest::newRow("per entry, bill kinds only")
        << 2 << false << true
        << QStringList{"30: 2|300.00|10.00|30.00; " + none + "; 1|300.00|5.00|30.00; " + none +
                           " = 3|600.00|15.00|60.00",
                       "31: " + none + "; " + none + "; 1|50.00|5.00|5.00; " + none + " = 1|50.00|5.00|5.00"};
    // The designated 300 on the card bill moves to quarter 4 and earns 20 %, so the turnover
    // commission becomes 30 + 60 = 90 instead of 60.
    QTest::newRow("per entry, both") << 2 << true << true
                                     << QStringList{"30: 2|300.00|10.00|30.00; " + none + "; " + none +
                                                        "; 1|300.00|5.00|60.00" + " = 3|600.00|15.00|90.00",
                                                    "31: " + none + "; " + none + "; 1|50.00|5.00|5.00; " +
                                                        none + " = 1|50.00|5.00|5.00"};
    // From the totals: a quarter counts bills and earns nothing on them.
    QTest::newRow("from the totals, neither")
        << 1 << false << false
        << QStringList{"30: 2|600.00|0.00|60.00; " + none + "; " + none + "; " + none +
                           " = 2|600.00|0.00|60.00",
                       "31: 1|50.00|0.00|5.00; " + none + "; " + none + "; " + none + " = 1|50.00|0.00|5.00"};
    // Bill 2 stays in quarter 1 with 10 % of 300, and the designated line of bill 3 goes to
    // quarter 2 with 20 %: 30 + 60 = 90. The bill counts 1 + 1 add up to 2.
    QTest::newRow("from the totals, designated only")
        << 1 << true << false
        << QStringList{"30: 1|300.00|0.00|30.00; 1|300.00|0.00|60.00; " + none + "; " + none +
                           " = 2|600.00|0.00|90.00",
                       "31: 1|50.00|0.00|5.00; " + none + "; " + none + "; " + none + " = 1|50.00|0.00|5.00"};
}

void tst_EmpTurnoverGainCalc::figuresByModeAndDistinction()
{
    QFETCH(int, mode);
    QFETCH(bool, designated);
    QFETCH(bool, billKinds);
    QFETCH(QStringList, expected);
    TEmpTurnoverGainCalc::Options o;
    o.CalcMode = mode;
    o.DistSpecify = designated;
    o.DistBillKind = billKinds;
    const auto rows = TEmpTurnoverGainCalc::ResultRows(DMSys->Connection(), 1, 10, m_start, m_end);
    int steps = 0;
    const auto result =
        TEmpTurnoverGainCalc::Compute(*dm_DAO, o, 1, 10, m_start, m_end, rows, [&steps] { ++steps; });
    QCOMPARE(resultTexts(result), expected);
    // The callback runs once for each row and quarter in use, so a caller can work out the number
    // of steps beforehand: 2 rows make 2 steps with no distinction and 8 with both.
    QCOMPARE(steps, int(rows.size() * TEmpTurnoverGainCalc::QuartersInUse(designated, billKinds).size()));
}

void tst_EmpTurnoverGainCalc::statisticCategoriesListEveryCategory()
{
    // Category 40 groups the hair services; 41 groups nothing and still
    // shows, with zero figures.
    exec("insert into BaseData (intID, intParentID, vhrCode, vhrName, bitIsStoped) values"
         " (40, 100, '01', '美发类', 0), (41, 100, '02', '其他', 0)");
    // The link leads from statistic category 40 to item category 30. Category 31 has no link, so
    // its 50 turns up in neither row.
    exec("insert into sys_KeyCorrelateSet (intType, intKey, intKey2) values (100, 40, 30)");
    const QSqlDatabase db = DMSys->Connection();
    QCOMPARE(TEmpTurnoverGainCalc::CategoryMode(db), 2);
    const auto rows = TEmpTurnoverGainCalc::ResultRows(db, 2, 10, m_start, m_end);
    // Category 41 is listed although the month is given; in mode 1 the same call leaves out
    // categories without sales.
    QCOMPARE(rows.size(), 2);
    TEmpTurnoverGainCalc::Options o;
    o.CalcMode = 4;
    const auto result = TEmpTurnoverGainCalc::Compute(*dm_DAO, o, 2, 10, m_start, m_end, rows);
    // All hair lines arrive through the link, with the same figures as category 30 has per entry:
    // 3 rows, 600, 15 and 60.
    QCOMPARE(figuresText(result.at(0).Total()), QStringLiteral("3|600.00|15.00|60.00"));
    QCOMPARE(figuresText(result.at(1).Total()), QStringLiteral("0|0.00|0.00|0.00"));
}

void tst_EmpTurnoverGainCalc::perEntryRowsOfTheLastCalculation()
{
    const QSqlDatabase db = DMSys->Connection();
    // Nothing calculated on the connection yet.
    QVERIFY(TEmpTurnoverGainCalc::CalcDetails(db).isEmpty());

    TEmpTurnoverGainCalc::Options o;
    o.CalcMode = 2;
    o.DistSpecify = true;
    const auto rows = TEmpTurnoverGainCalc::ResultRows(db, 1, 10, m_start, m_end);
    // The result is not needed. Compute leaves its entries on the connection the DAO is bound to,
    // and CalcDetails reads them from that same connection.
    TEmpTurnoverGainCalc::Compute(*dm_DAO, o, 1, 10, m_start, m_end, rows);
    // Not const, because Sort further down reorders this list in place.
    QList<TEmpTurnoverGainCalc::Detail> details = TEmpTurnoverGainCalc::CalcDetails(db);
    QStringList texts;
    for (const auto& d : details)
        texts << QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(d.BillCode, d.ItemName, d.ItemCateName, d.CardBill ? "卡" : "-",
                          d.Specify ? "指" : "-")
                     .arg(d.GainTotal().toString(2));
    // Each total is the line's money commission plus 5 for the row: 20 + 5, 10 + 5, 60 + 5 for the
    // designated line at 20 %, and 5 + 5.
    QCOMPARE(texts, (QStringList{"B2 剪发 美发 - - 25.00", "B2 剪发 美发 - - 15.00",
                                 "B3 剪发 美发 卡 指 65.00", "B3 护发素 洗护用品 卡 - 10.00"}));
    // Four rows yield two dates: each date is listed once, in ascending order and without its
    // time.
    QCOMPARE(TEmpTurnoverGainCalc::CalcFillDates(details),
             (QList<QDate>{QDate(2024, 12, 16), QDate(2025, 1, 10)}));

    // Captures the list by reference, so it counts whatever order or content details has at the
    // time of the call.
    auto matching = [&details](const TEmpTurnoverGainCalc::DetailFilter& f) {
        int n = 0;
        for (const auto& d : details)
            n += TEmpTurnoverGainCalc::Matches(d, f) ? 1 : 0;
        return n;
    };
    QCOMPARE(matching({}), 4);
    // The filter values are category, designation, item kind and date. Category 0, designation -1,
    // kind 0 and a null date each switch their condition off; here category 31 leaves the one
    // product line.
    QCOMPARE(matching({31, -1, 0, QDate()}), 1);
    QCOMPARE(matching({0, 0, 0, QDate()}), 3);
    QCOMPARE(matching({0, 1, 0, QDate()}), 1);
    // Kind 2 finds the product line alone. It is not the bill kind, as the card bill has two
    // lines.
    QCOMPARE(matching({0, -1, 2, QDate()}), 1);
    // Conditions combine: there are three service lines, and the date keeps the two of bill 2.
    QCOMPARE(matching({0, -1, 1, QDate(2024, 12, 16)}), 2);

    // Bill order, add-code order, back to the calculation order.
    TEmpTurnoverGainCalc::Sort(details, 2);
    // Bill 3 leads by add code, A7 before A8, though its bill code is the higher one.
    QCOMPARE(details.first().BillCode, QStringLiteral("B3"));
    TEmpTurnoverGainCalc::Sort(details, 1);
    QCOMPARE(details.first().BillCode, QStringLiteral("B2"));
    TEmpTurnoverGainCalc::Sort(details, 0);
    QCOMPARE(details.last().ItemName, QStringLiteral("护发素"));

    // Another connection sees none of them.
    const QString name = QStringLiteral("tst_gain_calc_second");
    {
        // This opens the same database file, so the empty result shows that the entries belong to
        // the connection that calculated them and not to the database.
        QSqlDatabase second = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        second.setDatabaseName(m_home->databasePath());
        QVERIFY(second.open());
        QVERIFY(TEmpTurnoverGainCalc::CalcDetails(second).isEmpty());
        second.close();
    }
    // Qt wants no QSqlDatabase object left on a connection when it is removed, hence the inner
    // block that ends the life of second first.
    QSqlDatabase::removeDatabase(name);
}

KORVANE_TEST_MAIN(tst_EmpTurnoverGainCalc)

} // namespace tst_EmpTurnoverGainCalc_unit
#include "tst_EmpTurnoverGainCalc.moc"
