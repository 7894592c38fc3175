// The employee commission reports on their data side: which shares the
// queries list, the detail's customer counts, and the statistics' summary
// rows with the per-item rows found by name.
#include "core/DMSys.h"
#include "core/DataSetFields.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "members/MemoryTable.h"
#include "reports/EmpGainReports.h"
#include "reports/SaleReports.h"
#include "reports/tests/LongRangeFixture.h"

#include "core/testsupport/TestRegistry.h"
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QtTest>
#include <memory>

namespace tst_EmpGainReports_unit {

namespace {

// Returns the id SQLite gave the new row, which the helpers below use to hang entries on bills and
// shares on entries. It must be asked for directly after the insert.
int insertGainRow(const QString& sql, const QVariantList& values)
{
    TestSql::exec(sql, values);
    return TestSql::value("select last_insert_rowid()").toInt();
}

// The sex is 1 for a woman and 2 for a man; 0 is stored as null, a bill with no sex given. The
// defaults make a settled bill that is not voided, the kind the reports list, so a caller names
// these flags just to get a bill left out. The add code is the end of the bill code, "01" for
// "B01".
int gainBill(const QString& code, const QString& date, int sex, int settled = 1, int voided = 0)
{
    return insertGainRow(
        "insert into Sale_Bill (vhrBillCode, vhrAddCode, dtmFillDate, intBuyerSex, intIsAccount,"
        " intBackOut, decGainMoneyRote, vhrFillMan) values (?, ?, ?, ?, ?, ?, 1, '收银员')",
        {code, code.right(2), date, sex ? QVariant(sex) : QVariant(), settled, voided});
}

// The type is 1 for a service and 2 for a product. The name is written on the entry itself, so no
// item record is needed and a service and a product can have the same name.
int gainEntry(int bill, int type, const QString& name, double amount, double discounted)
{
    return insertGainRow("insert into Sale_BillEntry (intBillID, intItemType, vhrItemName, decAmount,"
                         " decDiscountTotal) values (?, ?, ?, ?, ?)",
                         {bill, type, name, amount, discounted});
}

// The gain is a QVariant so that a share can be stored without a commission. The turnover is the
// employee's own part, while the discounted total belongs to the entry: two shares of 150 stand on
// one entry of 300.
void gainShare(int entry, int employee, int designated, const QVariant& gain, double turnover)
{
    insertGainRow(
        "insert into Sale_EntryEmployee (intSaleEntryID, intEmployeeID, bitIsAssigner, decGainMoney,"
        " decTurnoverMoney) values (?, ?, ?, ?, ?)",
        {entry, employee, designated, gain, turnover});
}

// The footer's counts by its statement against those of the rows listed.
void compareCounts(const TEmpGainReports::EntryCounts& counted, const TEmpGainReports::EntryCounts& listed)
{
    // On a mismatch QCOMPARE records the failure and returns from this helper, not from the test
    // that called it. The raw amounts are compared, so no rounding for display can hide a
    // difference.
    QCOMPARE(counted.women, listed.women);
    QCOMPARE(counted.men, listed.men);
    QCOMPARE(counted.designated, listed.designated);
    QCOMPARE(counted.discountTotal.raw(), listed.discountTotal.raw());
    QCOMPARE(counted.gainTotal.raw(), listed.gainTotal.raw());
    QCOMPARE(counted.turnoverTotal.raw(), listed.turnoverTotal.raw());
}

// Date text in the form the bills are stored with, counted in days from today, so the seeded bills
// stay inside the ranges the tests ask for whatever the day.
QString dayText(int offset, const char* time)
{
    return QDate::currentDate().addDays(offset).toString("yyyy-MM-dd") + QLatin1Char(' ') +
           QLatin1String(time);
}

} // namespace

// Each test runs on a database of its own made by init(). The bills are not seeded there: the
// tests of the summary alone need none, and the one over a long range puts in its own.
class tst_EmpGainReports : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void sharesListedAndFiltered_data();
    void sharesListedAndFiltered();
    void detailCountsBillsOncePerRun();
    void footerCountsTheRowsListed_data();
    void footerCountsTheRowsListed();
    void footerOfLongRangeCountedInParts_data();
    void footerOfLongRangeCountedInParts();
    void summaryRowsOfOneEmployee();
    void summaryOfNoRows();
    void addToSummaryFindsRows();

private:
    void seed();
    // Gives back a model owned by m_rows. The next call replaces it, so a pointer from an earlier
    // call must not be used after that.
    QSqlQueryModel* open(const QString& sql, const TReportCondition& condition);

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<QSqlQueryModel> m_rows;
    // Set by seed() or by the long range test, thus after the _data() functions have run. The data
    // rows therefore name an employee by 1 or 2, and the test turns that into the id.
    int m_wang = 0, m_li = 0;
};

void tst_EmpGainReports::init()
{
    m_home = std::make_unique<TestHome>();
    DMSys = new TDMSys;
}

void tst_EmpGainReports::cleanup()
{
    // The limit on parts outlives a test, and a failed check may leave the test before it could
    // put the limit back itself.
    ParallelRead::SetMaxPartsForTesting(0);
    // The model holds a query on DMSys's connection, so it goes first, then DMSys, and the home
    // last.
    m_rows.reset();
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
}

QSqlQueryModel* tst_EmpGainReports::open(const QString& sql, const TReportCondition& condition)
{
    m_rows = std::make_unique<QSqlQueryModel>();
    // The condition's text is built into the SQL, and its values are bound separately. Both must
    // come from the same condition, or the placeholders and the values would not match.
    TReportSql::Open(m_rows.get(), TReportSql::Build(sql, TReportSqlMode::LookUp, condition.Text()),
                     condition.Values(), DMSys->Connection());
    return m_rows.get();
}

// Today: B01 (woman) three service entries of 王 (one designated) and one
// entry shared by 王 and 李; B02 (man) a product "护发素" by 王 and a service
// of the same name by 王; B03 unsettled, B04 voided, B05 an entry without
// shares; B06 yesterday.
void tst_EmpGainReports::seed()
{
    m_wang = insertGainRow("insert into Employee (vhrCode, vhrName) values ('E01', '王芳')", {});
    m_li = insertGainRow("insert into Employee (vhrCode, vhrName) values ('E02', '李强')", {});
    const int b1 = gainBill("B01", dayText(0, "10:00:00"), 1);
    gainShare(gainEntry(b1, 1, "洗剪吹", 1, 60), m_wang, 1, 6, 60);
    gainShare(gainEntry(b1, 1, "烫发", 1, 200), m_wang, 0, 20, 200);
    // An entry of 300 with two shares of 150. It makes two rows in the reports, but its discounted
    // total may be counted once. The share of E02 has no commission, which the detail has to show
    // as 0.
    const int shared = gainEntry(b1, 1, "染发", 1, 300);
    gainShare(shared, m_wang, 0, 15, 150);
    gainShare(shared, m_li, 1, QVariant(), 150);
    const int b2 = gainBill("B02", dayText(0, "11:00:00"), 2);
    // A product and, in the next line, a service with one name on the same bill. The filters by
    // kind must tell them apart, while the per-item summary brings them together under the name.
    gainShare(gainEntry(b2, 2, "护发素", 2, 80), m_wang, 0, 8, 80);
    gainShare(gainEntry(b2, 1, "护发素", 1, 30), m_wang, 1, 3, 30);
    // Unsettled, followed by a voided bill. Neither may be listed, although the day and the
    // employee fit.
    gainShare(gainEntry(gainBill("B03", dayText(0, "12:00:00"), 1, 0), 1, "洗剪吹", 1, 60), m_wang, 0, 6, 60);
    gainShare(gainEntry(gainBill("B04", dayText(0, "13:00:00"), 1, 1, 1), 1, "洗剪吹", 1, 60), m_wang, 0, 6,
              60);
    // An entry nobody has a share in gives no row, because the reports list shares and not
    // entries. So neither this man nor his 60 enters the counts.
    gainEntry(gainBill("B05", dayText(0, "14:00:00"), 2), 1, "洗剪吹", 1, 60);
    // Put in last but dated yesterday, so the bill with the highest number has the earliest time.
    // A range of numbers taken from the days must still include it.
    gainShare(gainEntry(gainBill("B06", dayText(-1, "23:59:59"), 1), 1, "洗剪吹", 1, 60), m_li, 0, 6, 60);
}

void tst_EmpGainReports::sharesListedAndFiltered_data()
{
    QTest::addColumn<int>("firstDay");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("employee");     // 0 none, 1 王, 2 李
    QTest::addColumn<QStringList>("rows"); // bill code and employee name

    // Six shares on two bills. The list is compared in this order, with the four rows of B01
    // together and the shared entry's two employees one after the other.
    const QStringList today{"B01王芳", "B01王芳", "B01王芳", "B01李强", "B02王芳", "B02王芳"};
    QTest::newRow("today, all kinds") << 0 << int(TSaleReports::AllItems) << 0 << today;
    QTest::newRow("services") << 0 << int(TSaleReports::ServiceItems) << 0
                              << QStringList{"B01王芳", "B01王芳", "B01王芳", "B01李强", "B02王芳"};
    QTest::newRow("products") << 0 << int(TSaleReports::Products) << 0 << QStringList{"B02王芳"};
    // From yesterday on. B06 comes after B01 although its day is earlier, so the rows do not go by
    // date.
    QTest::newRow("one employee") << -1 << int(TSaleReports::AllItems) << 2
                                  << QStringList{"B01李强", "B06李强"};
}

void tst_EmpGainReports::sharesListedAndFiltered()
{
    QFETCH(int, firstDay);
    QFETCH(int, kind);
    QFETCH(int, employee);
    QFETCH(QStringList, rows);
    seed();
    for (const QString& sql :
         {TEmpGainReports::EntrySql(), TEmpGainReports::TotalSql(), TEmpGainReports::TotalSql(true)}) {
        // A new condition for each of the three statements, which have to list the same shares in
        // the same order for the same filter.
        TReportCondition condition;
        TSaleReports::AppendBillDates(condition, QDate::currentDate().addDays(firstDay),
                                      QDate::currentDate());
        // As the detail's window asks: the bills walked by number between
        // those of the days (B06, yesterday's, was filled in last).
        TEmpGainReports::AppendBillNumbers(condition, DMSys->Connection(),
                                           QDate::currentDate().addDays(firstDay), QDate::currentDate());
        TSaleReports::AppendItemKind(condition, TSaleReports::ItemKind(kind));
        // 0 adds no employee condition, so the shares of both are listed.
        if (employee)
            TEmpGainReports::AppendEmployee(condition, employee == 1 ? m_wang : m_li);
        const QSqlQueryModel* result = open(sql, condition);
        QStringList got;
        for (int r = 0; r < result->rowCount(); ++r)
            got << result->record(r).value("vhrBillCode").toString() +
                       result->record(r).value("vhrEmployeeName").toString();
        QCOMPARE(got, rows);
    }
}

void tst_EmpGainReports::detailCountsBillsOncePerRun()
{
    seed();
    TReportCondition condition;
    TSaleReports::AppendBillDates(condition, QDate::currentDate().addDays(-1), QDate::currentDate());
    const QSqlQueryModel* rows = open(TEmpGainReports::EntrySql(), condition);
    // Today's six shares and the one of B06.
    QCOMPARE(rows->rowCount(), 7);
    // B06 and B01 women, B02 a man; designated: 洗剪吹, 李's share of 染发, 护发素 (service).
    const TEmpGainReports::EntryCounts counts = TEmpGainReports::CountEntries(rows);
    // A bill counts as one customer however many rows it has: B01 has four rows and B02 two, yet
    // they make one woman and one man, and B06 adds the second woman. Designated customers are
    // counted by share instead, so B01 gives two of the three.
    QCOMPARE(counts.women, 2);
    QCOMPARE(counts.men, 1);
    QCOMPARE(counts.designated, 3);
    // 染发 (300) is shared by 王 and 李 and taken once: 60 + 200 + 300 + 80 + 30 + 60.
    QCOMPARE(counts.discountTotal.toString(), QStringLiteral("730.00"));
    // Counted by one statement over the detail's SQL, the same figures.
    const TEmpGainReports::EntryCounts counted =
        TEmpGainReports::CountEntries(DMSys->Connection(), condition);
    compareCounts(counted, counts);
    // Two sets of zeros would also compare as equal, so this makes sure that the statement really
    // summed something.
    QVERIFY(!counted.turnoverTotal.isZero());
    // An empty commission reads 0; the turnover and designated flag as stored.
    const QSqlRecord li = rows->record(3);
    QCOMPARE(li.value("vhrEmployeeCode").toString(), QStringLiteral("E02"));
    QCOMPARE(li.value("提成金额").toDouble(), 0.0);
    QCOMPARE(li.value("业绩").toDouble(), 150.0);
    QCOMPARE(li.value("指定客").toString(), QStringLiteral("是"));
    // The entry's one name goes into the column of its kind, and the column of the other kind
    // stays empty.
    QCOMPARE(li.value("服务项目").toString(), QStringLiteral("染发"));
    QCOMPARE(li.value("销售产品").toString(), QString());
}

void tst_EmpGainReports::footerCountsTheRowsListed_data()
{
    QTest::addColumn<int>("firstDay");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("employee"); // 0 none, 1 王, 2 李
    QTest::addColumn<int>("women");
    QTest::addColumn<QString>("discounted");

    QTest::newRow("two days") << -1 << int(TSaleReports::AllItems) << 0 << 2 << QStringLiteral("730.00");
    // 染发 is shared by 王 and 李: 李's share is the first the condition keeps.
    QTest::newRow("李's shares") << -1 << int(TSaleReports::AllItems) << 2 << 2 << QStringLiteral("360.00");
    // Today alone: 60 + 200 + 300 + 80 + 30 = 670. The shared entry counts with its full 300,
    // although E01 has half of its turnover.
    QTest::newRow("王's shares") << 0 << int(TSaleReports::AllItems) << 1 << 1 << QStringLiteral("670.00");
    // The one product is on the man's bill, so no woman is counted and the sum is its 80.
    QTest::newRow("products") << 0 << int(TSaleReports::Products) << 0 << 0 << QStringLiteral("80.00");
    QTest::newRow("no bill on the days")
        << 3 << int(TSaleReports::AllItems) << 0 << 0 << QStringLiteral("0.00");
}

void tst_EmpGainReports::footerCountsTheRowsListed()
{
    QFETCH(int, firstDay);
    QFETCH(int, kind);
    QFETCH(int, employee);
    QFETCH(int, women);
    QFETCH(QString, discounted);
    seed();
    TReportCondition condition;
    const QDate first = QDate::currentDate().addDays(firstDay);
    // The case with no bills starts three days from now, and the end must not lie before the
    // start. qMax moves it to that same day.
    const QDate last = qMax(first, QDate::currentDate());
    TSaleReports::AppendBillDates(condition, first, last);
    TEmpGainReports::AppendBillNumbers(condition, DMSys->Connection(), first, last);
    TSaleReports::AppendItemKind(condition, TSaleReports::ItemKind(kind));
    if (employee)
        TEmpGainReports::AppendEmployee(condition, employee == 1 ? m_wang : m_li);
    // The footer's statement counts what the rows listed count.
    const TEmpGainReports::EntryCounts listed =
        TEmpGainReports::CountEntries(open(TEmpGainReports::EntrySql(), condition));
    const TEmpGainReports::EntryCounts counted =
        TEmpGainReports::CountEntries(DMSys->Connection(), condition);
    // Checked against fixed figures as well as against the rows listed, since the two ways of
    // counting could agree on a wrong result.
    QCOMPARE(counted.women, women);
    QCOMPARE(counted.discountTotal.toString(), discounted);
    compareCounts(counted, listed);
    // Stopped, the footer has nothing to show.
    const std::atomic_bool stop{true};
    // The flag is already set when the call begins, so the result does not depend on timing:
    // zeros, not a part of the sums.
    const TEmpGainReports::EntryCounts stopped =
        TEmpGainReports::CountEntries(DMSys->Connection(), condition, &stop);
    QCOMPARE(stopped.women, 0);
    QVERIFY(stopped.discountTotal.isZero());
}

void tst_EmpGainReports::footerOfLongRangeCountedInParts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("employee"); // 0 none, 1 王, 2 李
    QTest::addColumn<int>("women");
    QTest::addColumn<QString>("discounted");

    // Four parts, each with a woman's bill on its first moment and a man's
    // on its last: 60 + 300 shared by 王 and 李, taken once, and 80.
    QTest::newRow("every share") << int(TSaleReports::AllItems) << 0 << 4 << QStringLiteral("1760.00");
    // Each part gives E02 the shared entry's 300 and the product's 80, so 4 * 380 = 1520. The 60
    // belongs to E01 alone.
    QTest::newRow("李's shares") << int(TSaleReports::AllItems) << 2 << 4 << QStringLiteral("1520.00");
    // The products are on the men's bills, hence no women, and 4 * 80 = 320.
    QTest::newRow("products") << int(TSaleReports::Products) << 0 << 0 << QStringLiteral("320.00");
}

void tst_EmpGainReports::footerOfLongRangeCountedInParts()
{
    QFETCH(int, kind);
    QFETCH(int, employee);
    QFETCH(int, women);
    QFETCH(QString, discounted);
    // The employees are made here instead of by seed(), so the sums come from none but the bills
    // this test puts in.
    m_wang = insertGainRow("insert into Employee (vhrCode, vhrName) values ('E01', '王芳')", {});
    m_li = insertGainRow("insert into Employee (vhrCode, vhrName) values ('E02', '李强')", {});
    const TLongRange range;
    // The expected sums are four times those of one part, so they hold just for a range split into
    // four.
    QCOMPARE(range.parts.size(), 4);
    int n = 0;
    // An entry of 60 for E01 and one of 300 shared by both. A part that counted by share would
    // make the 300 into 600.
    const auto womansBill = [&](const QString& time) {
        const int bill = gainBill(QStringLiteral("B%1").arg(++n, 2, 10, QLatin1Char('0')), time, 1);
        gainShare(gainEntry(bill, 1, "洗剪吹", 1, 60), m_wang, 1, 6, 60);
        const int shared = gainEntry(bill, 1, "染发", 1, 300);
        gainShare(shared, m_wang, 0, 15, 150);
        gainShare(shared, m_li, 1, 15, 150);
    };
    const auto mansBill = [&](const QString& time) {
        const int bill = gainBill(QStringLiteral("B%1").arg(++n, 2, 10, QLatin1Char('0')), time, 2);
        gainShare(gainEntry(bill, 2, "护发素", 1, 80), m_li, 0, 8, 80);
    };
    // Bills just outside the range, which no part counts.
    mansBill(TLongRange::At(range.first.addDays(-1), "23:59:59"));
    // On the first moment after the range, as the man's bill before it is on the last second ahead
    // of it. If either were counted, the sum would be too high by 360 or 80.
    womansBill(TLongRange::At(range.last.addDays(1), "00:00:00"));
    // Bills on the first and last second of each part test the seams: a bill there must be counted
    // by one part and not by two or none.
    for (const ParallelRead::Part& p : range.parts) {
        womansBill(TLongRange::At(p.first, "00:00:00"));
        mansBill(TLongRange::At(p.last, "23:59:59"));
    }

    // Holds the filters without any days, since this form of CountEntries() takes the first and
    // last day as arguments and divides them among the parts.
    TReportCondition filters;
    TSaleReports::AppendItemKind(filters, TSaleReports::ItemKind(kind));
    if (employee)
        TEmpGainReports::AppendEmployee(filters, employee == 1 ? m_wang : m_li);
    // The list's condition: the days, their bills' numbers, the filters.
    TReportCondition listed;
    // The list is read by one statement, so here the days and bill numbers belong in the condition
    // itself, followed by the same filters as above.
    TSaleReports::AppendBillDates(listed, range.first, range.last);
    TEmpGainReports::AppendBillNumbers(listed, DMSys->Connection(), range.first, range.last);
    TSaleReports::AppendItemKind(listed, TSaleReports::ItemKind(kind));
    if (employee)
        TEmpGainReports::AppendEmployee(listed, employee == 1 ? m_wang : m_li);

    const TEmpGainReports::EntryCounts inParts =
        TEmpGainReports::CountEntries(DMSys->Connection(), filters, range.first, range.last);
    QCOMPARE(inParts.women, women);
    QCOMPARE(inParts.discountTotal.toString(), discounted);
    // The same as the rows listed count, and as one part counts.
    compareCounts(inParts, TEmpGainReports::CountEntries(open(TEmpGainReports::EntrySql(), listed)));
    // With the limit at one the same call counts the range undivided, which must give the figures
    // of the four parts.
    ParallelRead::SetMaxPartsForTesting(1);
    compareCounts(inParts,
                  TEmpGainReports::CountEntries(DMSys->Connection(), filters, range.first, range.last));

    // Stopped, the parts leave the footer empty, without an error.
    ParallelRead::SetMaxPartsForTesting(4);
    const std::atomic_bool stop{true};
    const TEmpGainReports::EntryCounts stopped =
        TEmpGainReports::CountEntries(DMSys->Connection(), filters, range.first, range.last, &stop);
    QCOMPARE(stopped.women + stopped.men, 0);
    QVERIFY(stopped.turnoverTotal.isZero());
}

void tst_EmpGainReports::summaryRowsOfOneEmployee()
{
    seed();
    TReportCondition condition;
    TSaleReports::AppendBillDates(condition, QDate::currentDate(), QDate::currentDate());
    TEmpGainReports::AppendEmployee(condition, m_wang);
    const QSqlQueryModel* rows = open(TEmpGainReports::TotalSql(), condition);
    QStandardItemModel* result = MemoryTable::Create(TEmpGainReports::TotalFields(), this);
    // Copies the query's rows into the memory table by field name, so the names in TotalSql() have
    // to match those of TotalFields().
    for (int r = 0; r < rows->rowCount(); ++r) {
        QVariantMap values;
        for (int c = 0; c < rows->record(r).count(); ++c)
            values.insert(rows->record(r).fieldName(c), rows->record(r).value(c));
        MemoryTable::Append(result, values);
    }
    QCOMPARE(result->rowCount(), 5);
    TEmpGainSummary summary;
    // Build() reads the detail rows before AppendRows() adds the summary to the same table. In the
    // other order the summary's own rows would be there to be counted.
    summary.Build(result);
    summary.AppendRows(result);

    // Detail rows, the empty row, the total row, four group rows, "项目汇总:"
    // and one row per item: 洗剪吹, 烫发, 染发, 护发素 (product first).
    QCOMPARE(result->rowCount(), 5 + 1 + 1 + 4 + 1 + 4);
    const auto cells = [result](int row) {
        QStringList texts;
        for (const char* field :
             {"vhrEmployeeCode", "vhrEmployeeName", "vhrServiceItem", "vhrProductItem", "vhrIsAssigner",
              "decAmount", "decDiscountTotal", "decGainMoney", "decTurnoverMoney"})
            texts << MemoryTable::Value(result, row, field).toString();
        return texts.join('|');
    };
    QCOMPARE(cells(5), QStringLiteral("||||||||"));
    // One woman and one man, two designated shares, then the sums over the five rows: amount 1 + 1
    // + 1 + 2 + 1 = 6, discounted 670, commission 6 + 20 + 15 + 8 + 3 = 52 and turnover 60 + 200 +
    // 150 + 80 + 30 = 520.
    QCOMPARE(cells(6), QStringLiteral("合计:|女客数:1|男客数:1|总客数:2|2|6|670|52|520"));
    QCOMPARE(cells(7), QStringLiteral("||指定客合计||2|2|90|9|90"));
    // In this row and the one above, the count is of the shares in that group: 2 designated and 3
    // not, together the five rows. The service and product rows below show how many of their
    // shares are designated, 2 and 0.
    QCOMPARE(cells(8), QStringLiteral("||非指定客合计||3|4|580|43|430"));
    QCOMPARE(cells(9), QStringLiteral("||服务项目合计||2|4|590|44|440"));
    QCOMPARE(cells(10), QStringLiteral("|||销售产品合计|0|2|80|8|80"));
    QCOMPARE(cells(11), QStringLiteral("项目汇总:||||||||"));
    QCOMPARE(cells(12), QStringLiteral("||洗剪吹||1|1|60|6|60"));
    // The product and the service of one name share a row: amount 2 + 1, discounted 80 + 30,
    // commission 8 + 3, turnover 80 + 30. It stands in the product column because the product was
    // met first.
    QCOMPARE(cells(15), QStringLiteral("|||护发素|1|3|110|11|110"));
    QCOMPARE(summary.Row(TEmpGainSummary::WomenRow).value("Amount").toDouble(), 1.0);
    // A summary row stands for no share, so it has no id.
    QVERIFY(MemoryTable::Value(result, 6, "intID").isNull());
}

void tst_EmpGainReports::summaryOfNoRows()
{
    QStandardItemModel* result = MemoryTable::Create(TEmpGainReports::TotalFields(), this);
    TEmpGainSummary summary;
    // An item left from earlier use. Had Build() kept it, an item heading and a row for it would
    // follow and the count below would be more than 6.
    summary.AddToSummary(TEmpGainSummary::ServiceKind, 0, "旧项目", 1, 1, 1, 1, 1);
    summary.Build(result); // starts again
    summary.AppendRows(result);
    // The empty row, the total and the four groups. With no items, the heading for them is left
    // out too.
    QCOMPARE(result->rowCount(), 6);
    QCOMPARE(MemoryTable::Value(result, 1, "vhrEmployeeName").toString(), QStringLiteral("女客数:0"));
    QCOMPARE(MemoryTable::Value(result, 1, "vhrProductItem").toString(), QStringLiteral("总客数:0"));
    QCOMPARE(MemoryTable::Value(result, 1, "vhrIsAssigner").toString(), QStringLiteral("0"));
    QCOMPARE(MemoryTable::Value(result, 1, "decGainMoney").toDouble(), 0.0);
    QVERIFY(MemoryTable::Value(result, 1, "decGainMoney").isValid());
    QCOMPARE(MemoryTable::Value(result, 5, "vhrProductItem").toString(), QStringLiteral("销售产品合计"));
    QCOMPARE(MemoryTable::Value(result, 5, "decTurnoverMoney").toDouble(), 0.0);
}

void tst_EmpGainReports::addToSummaryFindsRows()
{
    TEmpGainSummary summary;
    // No fixed row has the number 99, so nothing is added and the call says so by returning false.
    QVERIFY(!summary.AddToSummary(TEmpGainSummary::TotalKind, 99, QString(), 1, 1, 1, 1, 1));
    QVERIFY(summary.AddToSummary(TEmpGainSummary::ProductKind, 0, "合计", 1.1, 2.2, 3.3, 4, 1));
    // The same name under the other kind is added to the item's existing row, not to a second one.
    QVERIFY(summary.AddToSummary(TEmpGainSummary::ServiceKind, 0, "合计", 0.2, 0.1, 0.1, 1, 0));
    QVERIFY(summary.AddToSummary(TEmpGainSummary::ServiceKind, 0, "洗发", 1, 1, 1, 1, 0));
    // The item called like the fixed row has a row of its own, kept under
    // the kind of its first use; the fixed row stays empty.
    QCOMPARE(summary.Table()->rowCount(), 9);
    // Had the item been looked up by name among the fixed rows, its figures would have landed in
    // the total row, which has the same caption.
    QVERIFY(summary.Row(TEmpGainSummary::TotalRow).value("Performance").isNull());
    // Rows are numbered from 1, with seven fixed ones first, so the items are 8 and 9.
    const QVariantMap item = summary.Row(8);
    QCOMPARE(item.value("ItemName").toString(), QStringLiteral("合计"));
    QCOMPARE(item.value("Type").toInt(), int(TEmpGainSummary::ProductKind));
    // 1.1 + 0.2, and below it 2.2 + 0.1 and 4 + 1. QCOMPARE compares doubles with a small
    // tolerance, so the binary rounding of such sums does not matter.
    QCOMPARE(item.value("Performance").toDouble(), 1.3);
    QCOMPARE(item.value("GainMoney").toDouble(), 2.3);
    QCOMPARE(item.value("Amount").toDouble(), 5.0);
    QCOMPARE(summary.Row(9).value("ItemName").toString(), QStringLiteral("洗发"));
}

KORVANE_TEST_MAIN(tst_EmpGainReports)

} // namespace tst_EmpGainReports_unit
#include "tst_EmpGainReports.moc"
