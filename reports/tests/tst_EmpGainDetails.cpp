// Employees' commission rows of sale entries and card operations, and the
// item turnover per employee of a job: which rows are read under each
// filter, and the column groups with their values.
#include "core/DMSys.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "reports/EmpGainDetails.h"
#include "reports/tests/LongRangeFixture.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>
#include <functional>
#include <memory>

namespace tst_EmpGainDetails_unit {

namespace {

// Runs the insert, then asks SQLite for the id it gave the new row. last_insert_rowid() answers
// for the latest insert of the connection, so no other insert may come between the two statements.
// The seeding code uses the returned id to tie bills, entries, shares and card operations
// together.
int gainDetailsRow(const QString& sql, const QVariantList& values = {})
{
    TestSql::exec(sql, values);
    return TestSql::value("select last_insert_rowid()").toInt();
}

// Builds the "yyyy-MM-dd HH:mm:ss" text stored in the date columns, counted in days from today:
// offset -1 with "23:59:59" is the last second of yesterday, offset 1 with "00:00:00" the first
// moment of tomorrow. The tests use these two to check both edges of a day.
QString gainDetailsDay(int offset, const char* time)
{
    return QDate::currentDate().addDays(offset).toString("yyyy-MM-dd") + QLatin1Char(' ') +
           QLatin1String(time);
}

QString gainDetailsMoneyText(const QVariant& v)
{
    return v.isNull() ? QStringLiteral("-") : QString::number(v.toDouble());
}

// "bill|employee|type|card|base|rate|fixed|gain", sorted.
QStringList gainDetailsTexts(const QList<TEmpSaleCardGainDetails::Row>& rows)
{
    QStringList texts;
    // A sale row leaves the card number empty and a card row the bill code, so the fields keep
    // their places and two bars in a row mark the gap, as in "B01|E01:王芳|1||60|10|-|6".
    for (const auto& r : rows)
        texts << QStringList{r.BillCode,
                             r.EmployeeName,
                             QString::number(r.Type),
                             r.CardNo,
                             gainDetailsMoneyText(r.BaseMoney),
                             gainDetailsMoneyText(r.GainRate),
                             gainDetailsMoneyText(r.GainValue),
                             gainDetailsMoneyText(r.GainMoney)}
                     .join(QLatin1Char('|'));
    // Sorting makes the comparison independent of the order among rows and keeps duplicates, so
    // two identical shares must still appear twice. The order by date is checked separately on the
    // rows themselves.
    texts.sort();
    return texts;
}

using GainFilterEdit = std::function<void(TEmpSaleCardGainDetails::Filter&)>;
using TurnoverFilterEdit = std::function<void(TEmpItemTurnoverTotal::Filter&)>;

} // namespace

} // namespace tst_EmpGainDetails_unit

// Q_DECLARE_METATYPE has to stand in the global namespace and before the types are used as test
// columns, which is why the test's namespace is closed here and opened again below. The aliases in
// the unnamed namespace can still be reached through the enclosing one.
Q_DECLARE_METATYPE(tst_EmpGainDetails_unit::GainFilterEdit)
Q_DECLARE_METATYPE(tst_EmpGainDetails_unit::TurnoverFilterEdit)

namespace tst_EmpGainDetails_unit {

// Every test function, and every data row of one, runs between its own init() and cleanup(), so it
// starts from a new TestHome, a new DMSys and the base records alone. Commission or turnover rows
// are added by the test that needs them.
class tst_EmpGainDetails : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void commissionRowsByFilter_data();
    void commissionRowsByFilter();
    void totalsOfFiltersInTurn();
    void longRangeReadInPartsAsInOne();
    void groupFieldsAndValues_data();
    void groupFieldsAndValues();
    void itemTotalsByFilter_data();
    void itemTotalsByFilter();
    void employeesOfJobIncludeGoneOnes();

private:
    void seedCommissions();
    void seedTurnover();

    std::unique_ptr<TestHome> m_home;
    // Row ids handed out by the inserts in init(). Qt Test calls a _data() function before init()
    // runs for its rows, so data rows must not read these values directly; they capture this in a
    // lambda and read the id when the test applies the edit.
    int m_wang = 0, m_li = 0, m_zhao = 0, m_gone = 0;
    int m_wash = 0, m_perm = 0, m_conditioner = 0, m_care = 0;
};

void tst_EmpGainDetails::init()
{
    // The home is set up before TDMSys is created, and cleanup() takes them down in the reverse
    // order. The inserts below need both in place.
    m_home = std::make_unique<TestHome>();
    DMSys = new TDMSys;
    m_wang = gainDetailsRow("insert into Employee (vhrCode, vhrName, intJobID) values ('E01', '王芳', 1)");
    m_li = gainDetailsRow("insert into Employee (vhrCode, vhrName, intJobID) values ('E02', '李强', 1)");
    m_zhao = gainDetailsRow("insert into Employee (vhrCode, vhrName, intJobID) values ('E03', '赵六', 2)");
    // A deleted employee of job 1, expected in the list of the job's employees although bitIsDel
    // is set.
    m_gone = gainDetailsRow(
        "insert into Employee (vhrCode, vhrName, intJobID, bitIsDel) values ('E04', '钱七', 1, 1)");
    // The id of this category is needed just for the item below, so it stays local. The other
    // category is kept in a member because a turnover filter asks for it.
    const int hair =
        gainDetailsRow("insert into BaseData (intParentID, vhrCode, vhrName) values (3, '01', '美发')");
    m_care = gainDetailsRow("insert into BaseData (intParentID, vhrCode, vhrName) values (3, '02', '护理')");
    m_wash = gainDetailsRow("insert into ProductItem (vhrCode, vhrName, intDataType, intProItemType) values "
                            "('S01', '洗剪吹', 0, ?)",
                            {hair});
    m_perm = gainDetailsRow("insert into ProductItem (vhrCode, vhrName, intDataType, intProItemType) values "
                            "('S02', '烫发', 0, ?)",
                            {m_care});
    // A product rather than a service (intDataType 1), and with category 0, which matches no
    // BaseData row of this test. The turnover test therefore expects an empty category name for
    // it.
    m_conditioner = gainDetailsRow("insert into ProductItem (vhrCode, vhrName, intDataType, intProItemType) "
                                   "values ('P01', '护发素', 1, 0)");
}

void tst_EmpGainDetails::cleanup()
{
    // The limit on parts is set through a static call and would carry over into the next test. It
    // is put back here and not at the end of the test that changes it, because a failing QCOMPARE
    // returns from the test function early.
    ParallelRead::SetMaxPartsForTesting(0);
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
}

// Today: B01 (settled) 洗剪吹 by 王 (6 of 60 at 10 %) and 李 (no money);
// B02 (unsettled) 护发素 by 赵 (fixed 8); B06 two identical shares of 李 on
// 烫发. B03 voided; B04 yesterday; B05 tomorrow at 00:00. Cards: a valid
// issue of 王 today, a valid top-up of 赵 whose operation record is gone, an
// invalid issue of 王.
void tst_EmpGainDetails::seedCommissions()
{
    auto bill = [](const QString& code, const QString& date, int settled, int voided) {
        return gainDetailsRow("insert into Sale_Bill (vhrBillCode, vhrAddCode, dtmFillDate, intIsAccount,"
                              " intBackOut) values (?, '', ?, ?, ?)",
                              {code, date, settled, voided});
    };
    auto entry = [](int billId, int item) {
        return gainDetailsRow("insert into Sale_BillEntry (intBillID, intItemID, decAmount) values (?, ?, 1)",
                              {billId, item});
    };
    // The gain type decides how decGainValue is read back: with 19 it appears as the rate (10 for
    // B01), with 20 as the fixed amount (8 for B02), and the other of the two columns stays empty.
    // The gain is a QVariant so that a share can be stored with no commission at all.
    auto share = [](int entryId, int employee, const QVariant& gain, double base, int gainType,
                    double value) {
        gainDetailsRow("insert into Sale_EntryEmployee (intSaleEntryID, intEmployeeID, decGainMoney,"
                       " decTurnoverMoney, intGainType, decGainValue) values (?, ?, ?, ?, ?, ?)",
                       {entryId, employee, gain, base, gainType, value});
    };
    // One entry with two shares. The second has a null gain, so it is expected just when the
    // filter also takes rows without money.
    const int b1 = entry(bill("B01", gainDetailsDay(0, "10:00:00"), 1, 0), m_wash);
    share(b1, m_wang, 6, 60, 19, 10);
    share(b1, m_li, QVariant(), 40, 19, 0);
    share(entry(bill("B02", gainDetailsDay(0, "11:00:00"), 0, 0), m_conditioner), m_zhao, 8, 80, 20, 8);
    share(entry(bill("B03", gainDetailsDay(0, "12:00:00"), 1, 1), m_wash), m_wang, 5, 50, 19, 10);
    // One second before today and, in the next line, the first moment after it. A range that took
    // its end day as "up to and including the next midnight" would wrongly list B05.
    share(entry(bill("B04", gainDetailsDay(-1, "23:59:59"), 1, 0), m_wash), m_wang, 3, 30, 19, 10);
    share(entry(bill("B05", gainDetailsDay(1, "00:00:00"), 1, 0), m_wash), m_wang, 4, 40, 19, 10);
    // Two shares alike in every column the texts show. Both are expected, so a query that dropped
    // duplicates, for instance by joining sale and card rows with a plain UNION, would fail here.
    const int b6 = entry(bill("B06", gainDetailsDay(0, "15:00:00"), 1, 0), m_perm);
    share(b6, m_li, 20, 200, 19, 10);
    share(b6, m_li, 20, 200, 19, 10);

    const int issue = gainDetailsRow("insert into Card_OperateRecords (intType, vhrCardNo, decMoney, dtmTime)"
                                     " values (1, 'C001', 500, ?)",
                                     {gainDetailsDay(0, "09:00:00")});
    // The row's own card number, amount and time ('OLD', 1, five days ago) differ on purpose from
    // those of the operation record. The expected text has C001 and 500 and falls on today, so
    // these come from the record while it exists; the rate 10 and the commission 50 come from this
    // row.
    gainDetailsRow(
        "insert into Member_CardOperateGainDetails (intCORID, intGainType, intEmployeeID, vhrCardNo,"
        " decAmount, decGainRate, decGainValue, decGainMoney, dtmTime, bitValid)"
        " values (?, 1, ?, 'OLD', 1, 10, null, 50, ?, 1)",
        {issue, m_wang, gainDetailsDay(-5, "09:00:00")});
    // No operation record has the id 999, so the card number, the amount and the time have to come
    // from this row itself: C002, 300, today at 13:00. An inner join to the records would lose it.
    gainDetailsRow(
        "insert into Member_CardOperateGainDetails (intCORID, intGainType, intEmployeeID, vhrCardNo,"
        " decAmount, decGainRate, decGainValue, decGainMoney, dtmTime, bitValid)"
        " values (999, 2, ?, 'C002', 300, null, 30, 30, ?, 1)",
        {m_zhao, gainDetailsDay(0, "13:00:00")});
    // Same card and time as the valid issue but bitValid 0. Its commission of 99 occurs in none of
    // the expected rows, not even under the filter for all dates.
    gainDetailsRow(
        "insert into Member_CardOperateGainDetails (intCORID, intGainType, intEmployeeID, vhrCardNo,"
        " decAmount, decGainRate, decGainValue, decGainMoney, dtmTime, bitValid)"
        " values (?, 1, ?, 'C001', 500, 10, null, 99, ?, 0)",
        {issue, m_wang, gainDetailsDay(0, "09:00:00")});
}

void tst_EmpGainDetails::commissionRowsByFilter_data()
{
    // Each data row carries a function that changes a default filter rather than a finished
    // filter. That keeps a row down to what it varies and delays reading the employee ids until
    // after init().
    QTest::addColumn<GainFilterEdit>("edit");
    QTest::addColumn<QStringList>("expected");
    // The third field is the row's type: 1 service, 2 product, 3 card issue, 4 top-up. The
    // positive GainCate values below pick by the same numbers, while -1 takes both sale types and
    // -2 both card types.
    const QString b1 = "B01|E01:王芳|1||60|10|-|6";
    const QString b1Li = "B01|E02:李强|1||40|0|-|-";
    const QString b2 = "B02|E03:赵六|2||80|-|8|8";
    const QString b4 = "B04|E01:王芳|1||30|10|-|3";
    const QString b5 = "B05|E01:王芳|1||40|10|-|4";
    const QString b6 = "B06|E02:李强|1||200|10|-|20";
    const QString issue = "|E01:王芳|3|C001|500|10|-|50";
    const QString topUp = "|E03:赵六|4|C002|300|-|30|30";
    // Sorts the expected texts just as gainDetailsTexts() sorts the read ones, so the cases can
    // list them in a readable order.
    auto rows = [](QStringList l) {
        l.sort();
        return l;
    };
    // An edit that changes nothing: by default a filter asks for rows with commission money, so
    // the empty share of E02 on B01 is left out.
    QTest::newRow("today, money only")
        << GainFilterEdit([](auto&) {}) << rows({b1, b2, b6, b6, issue, topUp});
    QTest::newRow("today, with empty money") << GainFilterEdit([](auto& f) { f.HasGainMoneyOnly = false; })
                                             << rows({b1, b1Li, b2, b6, b6, issue, topUp});
    // AllDates makes the filter pass over Start and End, which are still set to today: yesterday's
    // B04 and tomorrow's B05 join the list. The voided B03 stays out all the same.
    QTest::newRow("all dates") << GainFilterEdit([](auto& f) { f.AllDates = true; })
                               << rows({b1, b2, b4, b5, b6, b6, issue, topUp});
    QTest::newRow("yesterday through today")
        << GainFilterEdit([](auto& f) { f.Start = QDate::currentDate().addDays(-1); })
        << rows({b1, b2, b4, b6, b6, issue, topUp});
    QTest::newRow("sale rows") << GainFilterEdit([](auto& f) { f.GainCate = -1; }) << rows({b1, b2, b6, b6});
    QTest::newRow("card rows") << GainFilterEdit([](auto& f) { f.GainCate = -2; }) << rows({issue, topUp});
    QTest::newRow("services") << GainFilterEdit([](auto& f) { f.GainCate = 1; }) << rows({b1, b6, b6});
    QTest::newRow("products") << GainFilterEdit([](auto& f) { f.GainCate = 2; }) << rows({b2});
    QTest::newRow("card issues") << GainFilterEdit([](auto& f) { f.GainCate = 3; }) << rows({issue});
    QTest::newRow("top-ups") << GainFilterEdit([](auto& f) { f.GainCate = 4; }) << rows({topUp});
    QTest::newRow("job on all employees")
        << GainFilterEdit([](auto& f) { f.JobId = 2; }) << rows({b2, topUp});
    // With both set, the job is disregarded: E02 belongs to job 1, so applying the two together
    // would give no rows. The lambda captures this because m_li gets its value in init(), after
    // this function has run.
    QTest::newRow("employee wins over job") << GainFilterEdit([this](auto& f) {
        f.JobId = 2;
        f.EmployeeId = m_li;
    }) << rows({b6, b6});
}

void tst_EmpGainDetails::commissionRowsByFilter()
{
    QFETCH(GainFilterEdit, edit);
    QFETCH(QStringList, expected);
    seedCommissions();
    TEmpSaleCardGainDetails::Filter f;
    // Start and End are both inclusive days, so the same date in both means the whole of today.
    // The edit comes afterwards and may widen the range.
    f.Start = f.End = QDate::currentDate();
    edit(f);
    const auto rows = TEmpSaleCardGainDetails::Read(DMSys->Connection(), f);
    QCOMPARE(gainDetailsTexts(rows), expected);
    // Ordered by date.
    for (int i = 1; i < rows.size(); ++i)
        QVERIFY(rows.at(i - 1).BillDate <= rows.at(i).BillDate);

    // The count and sums of the footer, without reading the rows.
    Money base, gain;
    // Adds up the listed rows as the reference for ReadTotals(), which gets its sums by its own
    // statement. For today's default filter that is a base of 60 + 80 + 200 + 200 + 500 + 300 =
    // 1340 and a gain of 6 + 8 + 20 + 20 + 50 + 30 = 134.
    for (const auto& r : rows) {
        base += Money::fromVariant(r.BaseMoney);
        gain += Money::fromVariant(r.GainMoney);
    }
    const auto totals = TEmpSaleCardGainDetails::ReadTotals(DMSys->Connection(), f);
    QCOMPARE(totals.Rows, qint64(rows.size()));
    QCOMPARE(totals.Base.raw(), base.raw());
    QCOMPARE(totals.Gain.raw(), gain.raw());

    // Read a batch at a time, the same rows in the same order.
    TEmpSaleCardGainDetails::RowReader reader(DMSys->Connection(), f);
    QList<TEmpSaleCardGainDetails::Row> batches;
    // Two rows at a time lets the cases cover full and short last batches: six rows come as 2, 2,
    // 2, three as 2 and 1, and a single row alone.
    while (!reader.AtEnd()) {
        const auto batch = reader.Next(2);
        QVERIFY(batch.size() <= 2);
        batches += batch;
    }
    // Equal text lists also prove equal row counts, so the index into batches in the loop below
    // stays in range.
    QCOMPARE(gainDetailsTexts(batches), expected);
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(batches.at(i).BillDate, rows.at(i).BillDate);
    // Asking again after the end must give an empty batch, not start over or repeat the last rows.
    QVERIFY(reader.Next(2).isEmpty());
}

void tst_EmpGainDetails::totalsOfFiltersInTurn()
{
    // The sums' statement is kept prepared on the connection: each filter
    // in turn is bound afresh, none keeps a value of the one before.
    seedCommissions();
    // The order matters: narrow filters are followed by wider ones. If the employee bound in the
    // third were still in force in the fourth, its sums would cover E02 alone and differ from the
    // rows read.
    const QList<GainFilterEdit> edits{
        [](auto&) {},
        [](auto& f) { f.GainCate = -1; },
        [this](auto& f) { f.EmployeeId = m_li; },
        [](auto& f) { f.HasGainMoneyOnly = false; },
        [](auto& f) { f.AllDates = true; },
        [](auto& f) { f.JobId = 2; },
    };
    for (int i = 0; i < edits.size(); ++i) {
        TEmpSaleCardGainDetails::Filter f;
        f.Start = f.End = QDate::currentDate();
        edits.at(i)(f);
        Money base, gain;
        const auto rows = TEmpSaleCardGainDetails::Read(DMSys->Connection(), f);
        for (const auto& r : rows) {
            base += Money::fromVariant(r.BaseMoney);
            gain += Money::fromVariant(r.GainMoney);
        }
        const auto totals = TEmpSaleCardGainDetails::ReadTotals(DMSys->Connection(), f);
        // One combined check, with the filter's position in the list as the message, since a plain
        // failure inside the loop would not tell which filter it was.
        QVERIFY2(totals.Rows == rows.size() && totals.Base == base && totals.Gain == gain,
                 qPrintable(QStringLiteral("filter %1").arg(i)));
    }
}

void tst_EmpGainDetails::longRangeReadInPartsAsInOne()
{
    // Over more than a year the rows are read in four parts at once. Each
    // part's first and last moment has a sale and a card commission (one of
    // whose operation record is gone, read by its own time); the moments
    // just outside the range have some too.
    const TLongRange range;
    // The expected figures below (16 rows, B003 to B018) rest on four parts, so a range split
    // otherwise should fail here first.
    QCOMPARE(range.parts.size(), 4);
    // Sales and cards draw on one counter, so the numbers follow the order of insertion, and each
    // commission contains its number: n + 0.25 for a sale, n + 0.5 for a card. A row lost, doubled
    // or moved is then visible in the texts.
    int n = 0;
    const auto sale = [&](const QString& time) {
        const QString code = QStringLiteral("B%1").arg(++n, 3, 10, QLatin1Char('0'));
        const int bill = gainDetailsRow("insert into Sale_Bill (vhrBillCode, vhrAddCode, dtmFillDate,"
                                        " intIsAccount, intBackOut) values (?, '', ?, 1, 0)",
                                        {code, time});
        const int entry = gainDetailsRow(
            "insert into Sale_BillEntry (intBillID, intItemID, decAmount) values (?, ?, 1)", {bill, m_wash});
        gainDetailsRow("insert into Sale_EntryEmployee (intSaleEntryID, intEmployeeID, decGainMoney,"
                       " decTurnoverMoney, intGainType, decGainValue) values (?, ?, ?, 100, 19, 10)",
                       {entry, m_wang, n + 0.25});
    };
    const auto card = [&](const QString& time, bool recordGone) {
        const QString number = QStringLiteral("C%1").arg(++n, 3, 10, QLatin1Char('0'));
        // Ids from 900000 up are far above those the few inserts here receive, so such a
        // commission finds no operation record and is placed by its own dtmTime.
        const int record = recordGone ? 900000 + n
                                      : gainDetailsRow("insert into Card_OperateRecords (intType, vhrCardNo,"
                                                       " decMoney, dtmTime) values (1, ?, 500, ?)",
                                                       {number, time});
        gainDetailsRow("insert into Member_CardOperateGainDetails (intCORID, intGainType, intEmployeeID,"
                       " vhrCardNo, decAmount, decGainRate, decGainValue, decGainMoney, dtmTime, bitValid)"
                       " values (?, 2, ?, ?, 300, null, 30, ?, ?, 1)",
                       {record, m_li, number, n + 0.5, time});
    };
    // These two take the numbers 1 and 2, B001 and C002, and lie one second before the range and
    // on the first moment after it. The rows inside therefore begin with B003.
    sale(TLongRange::At(range.first.addDays(-1), "23:59:59"));
    card(TLongRange::At(range.last.addDays(1), "00:00:00"), true);
    // Four rows for each part, put in by ascending time: B003, C004, C005, B006 for the first, up
    // to B015, C016, C017, B018 for the fourth. The seams between parts are covered on both sides,
    // where a gap or an overlap would lose or double a row.
    for (const ParallelRead::Part& p : range.parts) {
        sale(TLongRange::At(p.first, "00:00:00"));
        card(TLongRange::At(p.first, "00:00:01"), false);
        card(TLongRange::At(p.last, "23:59:58"), true);
        sale(TLongRange::At(p.last, "23:59:59"));
    }
    // Not sorted, unlike gainDetailsTexts(), because here the order is part of what is compared:
    // the parts have to be put together again in order of time.
    const auto texts = [](const QList<TEmpSaleCardGainDetails::Row>& rows) {
        QStringList t;
        for (const auto& r : rows)
            t << r.BillCode + r.CardNo + QLatin1Char('|') + r.BillDate.toString(Qt::ISODate) +
                     QLatin1Char('|') + QString::number(r.GainMoney.toDouble());
        return t;
    };

    TEmpSaleCardGainDetails::Filter f;
    f.Start = range.first;
    f.End = range.last;
    const QList<TEmpSaleCardGainDetails::Row> inParts = TEmpSaleCardGainDetails::Read(DMSys->Connection(), f);
    const TEmpSaleCardGainDetails::Totals totalsInParts =
        TEmpSaleCardGainDetails::ReadTotals(DMSys->Connection(), f);
    // With a limit of one part the same calls read the whole range at once, which gives the
    // reference for the results in parts.
    ParallelRead::SetMaxPartsForTesting(1);
    const QList<TEmpSaleCardGainDetails::Row> inOne = TEmpSaleCardGainDetails::Read(DMSys->Connection(), f);
    const TEmpSaleCardGainDetails::Totals totalsInOne =
        TEmpSaleCardGainDetails::ReadTotals(DMSys->Connection(), f);

    // Every moment of the range and none outside it, in the order of time.
    QCOMPARE(inOne.size(), 16);
    QCOMPARE(inOne.first().BillCode, QStringLiteral("B003"));
    QCOMPARE(inOne.last().BillCode, QStringLiteral("B018"));
    QCOMPARE(texts(inParts), texts(inOne));
    QCOMPARE(totalsInOne.Rows, qint64(16));
    QCOMPARE(totalsInParts.Rows, totalsInOne.Rows);
    QCOMPARE(totalsInParts.Base.raw(), totalsInOne.Base.raw());
    QCOMPARE(totalsInParts.Gain.raw(), totalsInOne.Gain.raw());
    // The gains run over the numbers 3 to 18, which add up to 168, plus eight times 0.25 and eight
    // times 0.5: 174 in all.
    Money gain;
    for (const auto& r : inOne)
        gain += Money::fromVariant(r.GainMoney);
    QCOMPARE(totalsInOne.Gain.raw(), gain.raw());

    // Stopped, the parts give no rows and no sums, and no error.
    ParallelRead::SetMaxPartsForTesting(4);
    // The flag is set before the reads begin, so the outcome does not depend on how far a part
    // gets before it looks at it.
    const std::atomic_bool stop{true};
    QVERIFY(TEmpSaleCardGainDetails::Read(DMSys->Connection(), f, &stop).isEmpty());
    const TEmpSaleCardGainDetails::Totals stopped =
        TEmpSaleCardGainDetails::ReadTotals(DMSys->Connection(), f, &stop);
    QCOMPARE(stopped.Rows, qint64(0));
    QVERIFY(stopped.Gain.isZero());
}

void tst_EmpGainDetails::groupFieldsAndValues_data()
{
    QTest::addColumn<bool>("sex");
    QTest::addColumn<bool>("designated");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QVariantList>("values");
    // The four counts are told apart by sex and by designated or not, the turnover just by
    // designated or not, and the commission is never split. Values must come in the order of the
    // fields, since they are matched by position.
    QTest::newRow("both splits") << true << true << QStringList{"C_M_7|钱七|客数|生客|男",
                                                                "C_F_7|钱七|客数|生客|女",
                                                                "C_S_M_7|钱七|客数|点客|男",
                                                                "C_S_F_7|钱七|客数|点客|女",
                                                                "T_7|钱七|业绩|生客",
                                                                "T_S_7|钱七|业绩|点客",
                                                                "decGainMoney_7|钱七|项目提成额"}
                                 << QVariantList{1, 2, 3, 4, 100.5, 50, 7.25};
    // Without the split by sex, men and women are added: 1 + 2 = 3 and 3 + 4 = 7.
    QTest::newRow("designated only") << false << true
                                     << QStringList{"C_7|钱七|客数|生客", "C_S_7|钱七|客数|点客",
                                                    "T_7|钱七|业绩|生客", "T_S_7|钱七|业绩|点客",
                                                    "decGainMoney_7|钱七|项目提成额"}
                                     << QVariantList{3, 7, 100.5, 50, 7.25};
    // Without the designated split the two sorts of customer are added within each sex: 1 + 3 = 4
    // men and 2 + 4 = 6 women. The turnover becomes one column, 100.5 + 50 = 150.5.
    QTest::newRow("sex only") << true << false
                              << QStringList{"C_M_7|钱七|客数|男", "C_F_7|钱七|客数|女", "T_7|钱七|业绩",
                                             "decGainMoney_7|钱七|项目提成额"}
                              << QVariantList{4, 6, 150.5, 7.25};
    QTest::newRow("no split") << false << false
                              << QStringList{"C_7|钱七|客数", "T_7|钱七|业绩",
                                             "decGainMoney_7|钱七|项目提成额"}
                              << QVariantList{10, 150.5, 7.25};
}

void tst_EmpGainDetails::groupFieldsAndValues()
{
    QFETCH(bool, sex);
    QFETCH(bool, designated);
    QFETCH(QStringList, fields);
    QFETCH(QVariantList, values);
    QStringList names;
    for (const auto& f : TEmpItemTurnoverTotal::GroupFields({7, "钱七"}, sex, designated))
        names << f.Name + '|' + f.Title;
    QCOMPARE(names, fields);
    // The four counts differ and so do their pairwise sums used here (3, 7, 4, 6), so a mixed-up
    // pair shows in the result.
    TEmpItemTurnoverTotal::Totals t;
    t.CountM = 1;
    t.CountF = 2;
    t.CountMS = 3;
    t.CountFS = 4;
    t.Turnover = 100.5;
    t.TurnoverS = 50.0;
    t.GainMoney = 7.25;
    const QVariantList got = TEmpItemTurnoverTotal::GroupValues(&t, sex, designated);
    QCOMPARE(got.size(), values.size());
    // Compared as doubles because the list mixes whole counts with money.
    for (int i = 0; i < got.size(); ++i)
        QCOMPARE(got.at(i).toDouble(), values.at(i).toDouble());
    // No row for the item: every field stays empty, not zero.
    const QVariantList none = TEmpItemTurnoverTotal::GroupValues(nullptr, sex, designated);
    QCOMPARE(none.size(), fields.size());
    for (const QVariant& v : none)
        QVERIFY(v.isNull());
}

// Job 1: 王 and 李 (and the deleted 钱); 赵 of job 2. Day rows of today,
// yesterday and tomorrow.
void tst_EmpGainDetails::seedTurnover()
{
    // Fills a few of the table's columns: men, designated women, service turnover, designated
    // product turnover and service commission. The designated product commission is a constant 1
    // per row, so each day row adds its gain plus 1 to the total: 10 becomes 11.
    auto day = [](int employee, int item, int offset, int m, int fs, double turnover, double turnoverS,
                  double gain) {
        gainDetailsRow(
            "insert into Empl_DayItemTurnover (intEmployeeID, intItemID, dtmDate, intGCount_M,"
            " intGCount_FS, decServeTurnover, decProductTurnover_S, decServeGainMoney,"
            " decProductGainMoney_S) values (?, ?, ?, ?, ?, ?, ?, ?, 1)",
            {employee, item, gainDetailsDay(offset, "00:00:00"), m, fs, turnover, turnoverS, gain});
    };
    day(m_wang, m_wash, 0, 2, 1, 100, 50, 10);
    day(m_wang, m_wash, -1, 1, 0, 30, 0, 3);
    day(m_li, m_perm, 0, 1, 0, 200, 0, 20);
    day(m_zhao, m_wash, 0, 5, 5, 500, 500, 50);
    day(m_wang, m_conditioner, 0, 1, 0, 80, 0, 8);
    // Tomorrow's row, counted just with AllDates: E02 then has 200 + 90 = 290 of turnover and 21 +
    // 10 = 31 of commission.
    day(m_li, m_perm, 1, 1, 0, 90, 0, 9);
}

void tst_EmpGainDetails::itemTotalsByFilter_data()
{
    QTest::addColumn<TurnoverFilterEdit>("edit");
    QTest::addColumn<QStringList>("items");
    // "employee code:item code:M,F,MS,FS:turnover,designated:gain", sorted.
    QTest::addColumn<QStringList>("totals");
    // The items listed are those with turnover under the filter, not the whole item table. The
    // designated part of E01 reads 0 and not the seeded 50, because the test clears that column
    // for E01 before loading.
    QTest::newRow("today's services")
        << TurnoverFilterEdit([](auto&) {}) << QStringList{"S01|洗剪吹|美发", "S02|烫发|护理"}
        << QStringList{"E01:S01:2,0,0,1:100,0:11", "E02:S02:1,0,0,0:200,0:21"};
    // Yesterday's and today's rows of E01 merge into one total: 2 + 1 men, 100 + 30 turnover and
    // 11 + 4 = 15 commission.
    QTest::newRow("all dates") << TurnoverFilterEdit([](auto& f) { f.AllDates = true; })
                               << QStringList{"S01|洗剪吹|美发", "S02|烫发|护理"}
                               << QStringList{"E01:S01:3,0,0,1:130,0:15", "E02:S02:2,0,0,0:290,0:31"};
    // Captures this, since the category's id is set in init(), after the data rows are built.
    QTest::newRow("category") << TurnoverFilterEdit([this](auto& f) { f.ItemCate = m_care; })
                              << QStringList{"S02|烫发|护理"} << QStringList{"E02:S02:1,0,0,0:200,0:21"};
    QTest::newRow("products") << TurnoverFilterEdit([](auto& f) { f.ItemKind = 2; })
                              << QStringList{"P01|护发素|"} << QStringList{"E01:P01:1,0,0,0:80,0:9"};
    // E03 is not touched by the clearing update, so this case is the one that shows designated
    // turnover (500) arriving in its own figure.
    QTest::newRow("other job") << TurnoverFilterEdit([](auto& f) { f.JobId = 2; })
                               << QStringList{"S01|洗剪吹|美发"} << QStringList{"E03:S01:5,0,0,5:500,500:51"};
}

void tst_EmpGainDetails::itemTotalsByFilter()
{
    QFETCH(TurnoverFilterEdit, edit);
    QFETCH(QStringList, items);
    QFETCH(QStringList, totals);
    seedTurnover();
    // Designated product turnover of 王's wash today.
    TestSql::exec("update Empl_DayItemTurnover set decProductTurnover_S = 0 where intEmployeeID = ?",
                  {m_wang});
    TEmpItemTurnoverTotal::Filter f;
    f.JobId = 1;
    f.Start = f.End = QDate::currentDate();
    edit(f);
    const auto result = TEmpItemTurnoverTotal::Load(DMSys->Connection(), f);
    QStringList gotItems;
    for (const auto& i : result.Items)
        gotItems << i.Code + '|' + i.Name + '|' + i.CateName;
    QCOMPARE(gotItems, items);
    // Turns the ids of the result's keys back into codes, so the expected texts need not know ids
    // that are assigned at run time.
    const QHash<int, QString> codes = {{m_wang, "E01"}, {m_li, "E02"}, {m_zhao, "E03"}};
    const QHash<int, QString> itemCodes = {{m_wash, "S01"}, {m_perm, "S02"}, {m_conditioner, "P01"}};
    QStringList got;
    for (auto it = result.ByEmployeeItem.cbegin(); it != result.ByEmployeeItem.cend(); ++it) {
        const auto& t = it.value();
        // The two codes go in with a single arg() call, which fills %1 and %2 together; each later
        // call fills the lowest marker left, so the calls must keep the order of the numbers.
        got << QStringLiteral("%1:%2:%3,%4,%5,%6:%7,%8:%9")
                   .arg(codes.value(it.key().first), itemCodes.value(it.key().second))
                   .arg(t.CountM)
                   .arg(t.CountF)
                   .arg(t.CountMS)
                   .arg(t.CountFS)
                   .arg(t.Turnover.toDouble())
                   .arg(t.TurnoverS.toDouble())
                   .arg(t.GainMoney.toDouble());
    }
    // Sorted like the expected totals, so the check does not depend on the order in which the map
    // gives its pairs.
    got.sort();
    QCOMPARE(got, totals);
}

void tst_EmpGainDetails::employeesOfJobIncludeGoneOnes()
{
    QStringList names;
    for (const auto& e : TEmpItemTurnoverTotal::EmployeesOfJob(DMSys->Connection(), 1))
        names << e.Name;
    // Compared without sorting, so the order E01, E02, E04 is checked too, with the deleted
    // employee in the list. E03 of job 2 is absent, and a job nobody holds gives an empty list.
    QCOMPARE(names, (QStringList{"王芳", "李强", "钱七"}));
    QVERIFY(TEmpItemTurnoverTotal::EmployeesOfJob(DMSys->Connection(), 9).isEmpty());
}

KORVANE_TEST_MAIN(tst_EmpGainDetails)

} // namespace tst_EmpGainDetails_unit
#include "tst_EmpGainDetails.moc"
