// The front-desk sale summaries and the revenue reports on their data side:
// the payment split of a bill, merged and voided bills, the filters, the
// daily sums against the bill rows, the item rows, and the revenue detail
// and daily tables with top-ups and withdrawals inside the workday bounds.
#include "core/DMSys.h"
#include "core/DataSetFields.h"
#include "core/Money.h"
#include "core/ParallelRead.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "members/MemoryTable.h"
#include "reports/ReportQuery.h"
#include "reports/RevenueReports.h"
#include "reports/SaleReports.h"
#include "sales/DM_Sale.h"

#include "core/testsupport/TestRegistry.h"
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QtTest>
#include <memory>

namespace tst_SaleReports_unit {

namespace {

// Runs one insert with bound values and hands back the new row's id. In SQLite last_insert_rowid()
// belongs to the connection that made the insert, so both TestSql calls have to use the same one,
// and the id must be read before any other insert follows.
int insertRow(const QString& sql, const QVariantList& values)
{
    TestSql::exec(sql, values);
    return TestSql::value("select last_insert_rowid()").toInt();
}

// The values of one Sale_Bill row. The tests fill it by position, so the field order is part of
// its use: {"B002", time, 80, 70, 5, 1, 0, paid} means settled 1, voided 0 and merged into the
// bill paid. A field put in the middle would silently shift the numbers of the later ones.
struct BillSpec
{
    QString code;
    QString fillDate;
    double sale = 0, discounted = 0, preferential = 0;
    int settled = 1;
    int voided = 0;
    // Id of the bill this one was merged into. 0 means none and is stored as NULL by newBill.
    int parent = 0;
    // 1 is counted as a woman (女客) and 2 as a man (男客) in the footers; 0 is stored as NULL and
    // counts as neither.
    int sex = 0;
    // The operator the bill is filtered by. Unlike parent and sex, 0 is written as 0 and not as
    // NULL.
    int accountMan = 0;
};

// Stores the bill and returns its id, which pay, entry and the parent of a merged bill refer to.
// Nothing is worked out or checked here: the totals are written as given, and they need not agree
// with the entries or pay lines added later.
int newBill(const BillSpec& b)
{
    return insertRow(
        "insert into Sale_Bill (vhrBillCode, vhrAddCode, vhrBuyerName, dtmFillDate, decSaleTotal,"
        " decDiscountTotal, decPreferentialMoney, intIsAccount, intBackOut, intParentBillID,"
        " intBuyerSex, intAccountManID) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {b.code, QString(b.code + "A"), QStringLiteral("顾客") + b.code, b.fillDate, b.sale, b.discounted,
         b.preferential, b.settled, b.voided, b.parent ? QVariant(b.parent) : QVariant(),
         b.sex ? QVariant(b.sex) : QVariant(), b.accountMan});
}

// A sale payment line; cash lines carry the money tendered.
void pay(int bill, int mode, double money, double cash = 0, double cent = 0, int times = 0, double real = 0,
         double addCent = 0)
{
    // The line gets intType 1, which marks it as a sale's. Top-ups keep their lines in the same
    // table with intType 2, and their bill ids come from another table, so the same intBillID can
    // stand for either. Amounts left out are stored as 0, never as NULL; a test that needs empty
    // amounts has to insert its own lines.
    insertRow("insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney, decCashMoney,"
              " decCentDesc, intPayTime, decRealMoney, decAddCent) values (1, ?, ?, ?, ?, ?, ?, ?, ?)",
              {bill, mode, money, cash, cent, times, real, addCent});
}

// Adds an item line to a bill: type 1 shows up in the reports as a service, type 2 as a product.
// The price is derived as total / amount, for example 200 / 2 = 100, so amount must not be 0. The
// discounted total is stored as passed, while decDiscount stays 1.
void entry(int bill, int itemId, int type, const QString& name, const QString& category, double amount,
           double total, double discounted)
{
    insertRow(
        "insert into Sale_BillEntry (intBillID, intItemID, intItemType, vhrItemName, vhrItemType, decAmount,"
        " decPrice, decTotal, decDiscount, decDiscountTotal, vhrEmployeeName) values"
        " (?, ?, ?, ?, ?, ?, ?, ?, 1, ?, '小王')",
        {bill, itemId, type, name, category, amount, total / amount, total, discounted});
}

// Stores a top-up in two rows: the bill with the money paid and the money credited, and its cash
// pay line. The two amounts may differ, as in 500 paid for 600 credited, which lets a test tell
// which of them a report column takes.
int topUp(const QString& time, double paid, double credited, double cash, int creator = 5)
{
    // The bill code is made inside the insert from the highest id so far plus one, so the first
    // top-up of a fresh database is C00001. This id has to be kept before the pay line below is
    // inserted, as that insert changes last_insert_rowid().
    const int id =
        insertRow("insert into SaveMoneyBill (vhrCode, vhrMemberCardNO, vhrMemberName, intSaleType,"
                  " decFUNDMoney, decAccountMoney, dtmCreateTime, intCreateManID, vhrCreateMan)"
                  " values (printf('C%05d', (select coalesce(max(intID), 0) + 1 from SaveMoneyBill)),"
                  " 'K001', '会员甲', 1, ?, ?, ?, ?, '收银员')",
                  {paid, credited, time, creator});
    // intType 2 ties the line to SaveMoneyBill; with 1 it would be taken for a payment of the sale
    // bill that happens to have the same id.
    insertRow(
        "insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney) values (2, ?, 1, ?)",
        {id, cash});
    return id;
}

// Stores a withdrawal under a fixed code, card and operator, so only the money and the time tell
// two of them apart.
void withdrawal(const QString& time, double money)
{
    insertRow("insert into Card_WithdrawalRecords (vhrBillCode, vhrCardNO, vhrMemberName, decMoney, dtmTime,"
              " intCreateManID, vhrCreateMan) values ('W001', 'K001', '会员甲', ?, ?, 5, '收银员')",
              {money, time});
}

// Reads a cell by field name, so the tests do not depend on column positions. The variant is
// returned unconverted, which keeps an empty cell null; the checks that tell empty from 0 need
// this, since text or number conversion would lose the difference.
QVariant cell(const QAbstractItemModel* model, int row, const QString& field)
{
    return model->index(row, DataSetFields::fieldIndex(model, field)).data(Qt::EditRole);
}

// Rounds to two decimals before the value becomes a double, so sums such as 27.5 + 35 compare
// cleanly with a literal. Differences below half a cent vanish here; where they matter the tests
// compare Money values directly.
double num(const QAbstractItemModel* model, int row, const QString& field)
{
    return Money::fromVariant(cell(model, row, field)).rounded2().toDouble();
}

// The texts of one column in row order, so comparing the list checks the order and the number of
// rows as well. An empty cell gives an empty string.
QStringList columnTexts(const QAbstractItemModel* model, const QString& field)
{
    QStringList texts;
    for (int r = 0; r < model->rowCount(); ++r)
        texts << cell(model, r, field).toString();
    return texts;
}

} // namespace

// Every test function, and every data row of one, runs between its own init and cleanup and so
// starts with a database of its own. The tests insert bills with the helpers above, build a
// TReportCondition and compare the opened result with figures worked out by hand or read by a
// second route.
class tst_SaleReports : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void billRowSplitsPaymentByPayMode();
    void billFilters_data();
    void billFilters();
    void billFootersEqualTheSumsOfTheBillRows_data();
    void billFootersEqualTheSumsOfTheBillRows();
    void wholeReadGivesTheStatementsRowsAndFooters();
    void dailyRowsEqualTheBillRowsOfTheirDay();
    void dailyRowOfBillsWithoutPayLinesHasEmptyPayment();
    void longRangeReadInPartsGivesTheFiguresOfOneRead_data();
    void longRangeReadInPartsGivesTheFiguresOfOneRead();
    void itemRowsNameOneColumn();
    void itemOrderGivesTheRowsOfTheDateOrder_data();
    void itemOrderGivesTheRowsOfTheDateOrder();
    void revenueDetailRowsAndTotals();
    void revenueNothingFoundHasNoTotals();
    void cardMoneyBounds_data();
    void cardMoneyBounds();
    void workdayTakesEarlyTopUpsNotSales();

private:
    // Opens a statement in the shared m_model and returns that model, which the fixture keeps
    // owning. A second call replaces the rows behind a pointer from the first, so a test that
    // compares two results at once needs a QSqlQueryModel of its own.
    QSqlQueryModel* open(const QString& templ, TReportSqlMode mode, const TReportCondition& condition);
    // Declared before m_model so that, if both are destroyed with the fixture, the model goes
    // first.
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<QSqlQueryModel> m_model;
};

// The home is set up before the global data modules are created, and cleanup takes everything down
// in the opposite order. DMSys and DM_Sale are globals that the report code and the tests share,
// so they must exist before a condition is built or a statement is run.
void tst_SaleReports::init()
{
    m_home = std::make_unique<TestHome>();
    DMSys = new TDMSys;
    DM_Sale = new TDM_Sale;
    m_model = std::make_unique<QSqlQueryModel>();
}

void tst_SaleReports::cleanup()
{
    // Put back here and not at the end of the test that sets it, because a failing QCOMPARE
    // returns from the test at once and the forced number of parts would carry over into the next
    // one.
    ParallelRead::SetMaxPartsForTesting(0);
    // The model holds a query on the connection of DMSys, so it has to go before DMSys is deleted,
    // and the home goes last, once nothing uses its database any more.
    m_model.reset();
    delete DM_Sale;
    DM_Sale = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
}

// The text and the values must come from the same condition: Build puts the text with its
// placeholders into the template, and Open binds the values to them in order.
QSqlQueryModel* tst_SaleReports::open(const QString& templ, TReportSqlMode mode,
                                      const TReportCondition& condition)
{
    TReportSql::Open(m_model.get(), TReportSql::Build(templ, mode, condition.Text()), condition.Values(),
                     DMSys->Connection());
    return m_model.get();
}

// Gives one bill a line of each of several pay modes and checks that each amount lands in its own
// column of the single bill row. A merged bill and one without pay lines show the two special
// cases.
void tst_SaleReports::billRowSplitsPaymentByPayMode()
{
    const int paid = newBill({"B001", "2024-03-05 10:00:00", 150, 140, 10});
    // Cash of 100 with 120 tendered: 现金 shows 100, 现金实收 120 and 现金找零 the difference of 20.
    pay(paid, 1, 100, 120);
    pay(paid, 2, 30);
    // For modes 3 and 4 the figure is not in the pay money, which is 0 here: 积分冲减 takes the 10
    // from decCentDesc and 次卡 the 2 from intPayTime.
    pay(paid, 3, 0, 0, 10);
    pay(paid, 4, 0, 0, 0, 2);
    // One line of mode 7 feeds three columns: the pay money 8 goes to 计次结算账户额, the real money 6 to
    // 计次结算实收额 and the added points 12 to 积分.
    pay(paid, 7, 8, 0, 0, 0, 6, 12);
    // Merged into the first bill, so its own 80, 70 and 5 must show as 0 in the row while its bank
    // payment of 70 stays.
    const int merged = newBill({"B002", "2024-03-05 11:00:00", 80, 70, 5, 1, 0, paid});
    pay(merged, 6, 70);
    newBill({"B003", "2024-03-05 12:00:00", 20, 20, 0});

    TReportCondition condition;
    TSaleReports::AppendBillDates(condition, QDate(2024, 3, 5), QDate(2024, 3, 5));
    const QSqlQueryModel* rows = open(TSaleReports::BillTotalSql(), TReportSqlMode::LookUp, condition);
    QCOMPARE(columnTexts(rows, "vhrBillCode"), (QStringList{"B001", "B002", "B003"}));

    struct Expect
    {
        int row;
        const char* field;
        double value;
    };
    const Expect expected[] = {
        {0, "现金实收", 120},
        {0, "现金找零", 20},
        {0, "现金", 100},
        {0, "会员储值卡", 30},
        {0, "积分冲减", 10},
        {0, "次卡", 2},
        {0, "计次结算账户额", 8},
        {0, "计次结算实收额", 6},
        {0, "积分", 12},
        {0, "decSaleTotal", 150},
        {0, "decPreferentialMoney", 10},
        // The merged bill: totals 0, its own payment kept.
        {1, "decSaleTotal", 0},
        {1, "decDiscountTotal", 0},
        {1, "decPreferentialMoney", 0},
        {1, "银行卡", 70},
    };
    // qFuzzyCompare compares relative to the size of its arguments and is of no use against 0,
    // which several expected values are; adding 1 to both sides avoids that.
    for (const Expect& e : expected)
        QVERIFY2(qFuzzyCompare(1 + num(rows, e.row, e.field), 1 + e.value),
                 qPrintable(
                     QStringLiteral("%1 row %2: %3").arg(e.field).arg(e.row).arg(num(rows, e.row, e.field))));
    // A bill without payment lines has empty payment columns.
    QVERIFY(cell(rows, 2, "现金").isNull());
}

// Each row names the bills that must come through. A user of 0 stands for no operator filter, and
// operator 7 must give B003 alone, although the voided B004 and the late B005 are theirs too.
void tst_SaleReports::billFilters_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("user");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("settled") << int(TSaleReports::Settled) << 0 << QStringList{"B001", "B003"};
    QTest::newRow("unsettled") << int(TSaleReports::Unsettled) << 0 << QStringList{"B002"};
    QTest::newRow("all") << int(TSaleReports::AnySettleState) << 0 << QStringList{"B001", "B002", "B003"};
    QTest::newRow("operator 7") << int(TSaleReports::AnySettleState) << 7 << QStringList{"B003"};
}

void tst_SaleReports::billFilters()
{
    QFETCH(int, state);
    QFETCH(int, user);
    QFETCH(QStringList, codes);
    newBill({"B001", "2024-03-05 10:00:00", 10, 10, 0, 1, 0, 0, 1, 5});
    // Filled in the last second of the range, so the end date has to count as a whole day.
    newBill({"B002", "2024-03-06 23:59:59", 10, 10, 0, 0, 0, 0, 2, 5});
    // Entered after B002 but filled earlier the same day. The "all" case still expects B002 first,
    // so the bill rows are not sorted by the time of day.
    newBill({"B003", "2024-03-06 08:00:00", 10, 10, 0, 1, 0, 0, 0, 7});
    newBill({"B004", "2024-03-06 09:00:00", 10, 10, 0, 1, 1, 0, 1, 7}); // voided
    newBill({"B005", "2024-03-07 00:00:00", 10, 10, 0, 1, 0, 0, 1, 7}); // after the range
    TReportCondition condition;
    TSaleReports::AppendBillDates(condition, QDate(2024, 3, 5), QDate(2024, 3, 6));
    TSaleReports::AppendSettleState(condition, TSaleReports::SettleState(state));
    TSaleReports::AppendOperator(condition, user);
    const QSqlQueryModel* rows = open(TSaleReports::BillTotalSql(), TReportSqlMode::LookUp, condition);
    QCOMPARE(columnTexts(rows, "vhrBillCode"), codes);
    // Without a user the column must be missing from the condition altogether; a comparison with 0
    // would leave out every bill of this test.
    QCOMPARE(condition.Text().contains("intAccountManID"), user > 0);
}

// The expected counts follow from the four live bills up to 6 March: B001 to B003 are settled,
// B004 is not, and operator 7 has B002 and B003. With lastDay 5 only B001 and B002 remain.
// Operator 9 has no bills, which tests the footers over an empty result.
void tst_SaleReports::billFootersEqualTheSumsOfTheBillRows_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("user");
    QTest::addColumn<int>("lastDay");
    QTest::addColumn<qint64>("bills");
    QTest::newRow("settled") << int(TSaleReports::Settled) << 0 << 6 << qint64(3);
    QTest::newRow("unsettled") << int(TSaleReports::Unsettled) << 0 << 6 << qint64(1);
    QTest::newRow("all") << int(TSaleReports::AnySettleState) << 0 << 6 << qint64(4);
    QTest::newRow("operator 7") << int(TSaleReports::AnySettleState) << 7 << 6 << qint64(2);
    QTest::newRow("first day") << int(TSaleReports::AnySettleState) << 0 << 5 << qint64(2);
    QTest::newRow("no bills") << int(TSaleReports::AnySettleState) << 9 << 6 << qint64(0);
}

// Gets the footers in two ways, by BillTotalFooters and by adding up the rows of the bill
// statement, and wants them equal field by field. Bills that must not count carry payments as
// well, so including one would change the sums.
void tst_SaleReports::billFootersEqualTheSumsOfTheBillRows()
{
    QFETCH(int, state);
    QFETCH(int, user);
    QFETCH(int, lastDay);
    QFETCH(qint64, bills);
    // Bills with several pay lines of one mode, without pay lines, merged
    // into another, voided and out of the range.
    const int a = newBill({"B001", "2024-03-05 10:00:00", 150, 140, 10, 1, 0, 0, 1, 5});
    // Two cash lines on one bill make 115.5 in cash. The bill's own total of 150 must still count
    // once, which would fail if the bill were repeated for each of its pay lines.
    pay(a, 1, 100, 120, 0, 0, 0, 3);
    pay(a, 1, 15.5, 15.5);
    pay(a, 2, 24.5);
    pay(a, 3, 0, 0, 10);
    pay(a, 4, 0, 0, 0, 2);
    pay(a, 7, 8, 0, 0, 0, 6, 12);
    const int merged = newBill({"B002", "2024-03-05 11:00:00", 80, 70, 5, 1, 0, a, 2, 7});
    pay(merged, 6, 70);
    pay(merged, 10, 0.01);
    newBill({"B003", "2024-03-06 12:00:00", 20, 20, 0, 1, 0, 0, 1, 7});
    // This local variable hides the fixture's open() for the rest of the test, which is why the
    // statement below is built directly and not through that method.
    const int open = newBill({"B004", "2024-03-06 13:00:00", 33.33, 30, 3.33, 0, 0, 0, 2, 5});
    pay(open, 5, 30);
    pay(open, 8, 0.33);
    const int voided = newBill({"B005", "2024-03-06 14:00:00", 99, 99, 0, 1, 1, 0, 1, 5});
    pay(voided, 1, 99, 100);
    const int later = newBill({"B006", "2024-03-07 00:00:00", 50, 50, 0, 1, 0, 0, 2, 5});
    pay(later, 1, 50, 50);

    TReportCondition condition;
    TSaleReports::AppendBillDates(condition, QDate(2024, 3, 5), QDate(2024, 3, lastDay));
    TSaleReports::AppendSettleState(condition, TSaleReports::SettleState(state));
    TSaleReports::AppendOperator(condition, user);
    const QSqlDatabase db = DMSys->Connection();
    const QString rowsSql =
        TReportSql::Build(TSaleReports::BillTotalSql(), TReportSqlMode::LookUp, condition.Text());
    const TReportSql::TTotals overRows(db, rowsSql, condition.Values());
    const TReportSql::TTotals footers = TSaleReports::BillTotalFooters(db, condition);
    // Both counts are held against the number from the data row, so the two routes cannot pass by
    // leaving out or adding the same bill.
    QCOMPARE(footers.Rows(), bills);
    QCOMPARE(overRows.Rows(), bills);
    const QStringList fields{"decSaleTotal", "decDiscountTotal", "decPreferentialMoney",
                             "现金实收",     "现金找零",         "现金",
                             "会员储值卡",   "积分冲减",         "次卡",
                             "优惠券",       "银行卡",           "会员挂账",
                             "免单",         "计次结算账户额",   "计次结算实收额",
                             "积分"};
    for (const QString& field : fields)
        QVERIFY2(
            footers.Sum(field) == overRows.Sum(field),
            qPrintable(field + QStringLiteral(": %1 against %2")
                                   .arg(footers.Sum(field).toString(4), overRows.Sum(field).toString(4))));
    // The bills of women and of men among the rows.
    const QVariantList sexes =
        TReportSql::Aggregates(db, rowsSql, condition.Values(),
                               {QStringLiteral("coalesce(sum(t.intBuyerSex = 1), 0)"),
                                QStringLiteral("coalesce(sum(t.intBuyerSex = 2), 0)")});
    // The footers count customers as well as money: 女客 is the number of rows with sex 1, 男客 that
    // with sex 2. In the "all" case both are 2, the merged B002 included. The coalesce above gives
    // 0 when there are no rows, as SQL's sum would be NULL.
    QCOMPARE(qRound64(footers.Sum("女客").toDouble()), sexes.value(0).toLongLong());
    QCOMPARE(qRound64(footers.Sum("男客").toDouble()), sexes.value(1).toLongLong());
}

// A few days read whole: every cell of every row as the summary's statement
// gives it (an empty cell empty, a whole number whole, a real number real),
// and the footers of the footer statements; bills without pay lines, with
// lines of no mode or without amounts, merged, with integer and real
// amounts among them.
void tst_SaleReports::wholeReadGivesTheStatementsRowsAndFooters()
{
    // Does the same insert as pay but takes variants, so that a test can store NULL, a whole or a
    // real number, or even text in an amount column.
    const auto line = [](int bill, const QVariant& mode, const QVariant& money, const QVariant& cash,
                         const QVariant& cent, const QVariant& times, const QVariant& real,
                         const QVariant& addCent) {
        insertRow(
            "insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney, decCashMoney,"
            " decCentDesc, intPayTime, decRealMoney, decAddCent) values (1, ?, ?, ?, ?, ?, ?, ?, ?)",
            {bill, mode, money, cash, cent, times, real, addCent});
    };
    // An invalid variant is bound as NULL.
    const QVariant none;
    const int a = newBill({"B001", "2024-03-05 10:00:00", 150, 140, 10, 1, 0, 0, 1, 5});
    line(a, 1, 100, 120, 0, 0, 0, 3);
    // Real amounts next to the whole ones of the line before: the cash of this bill adds up to
    // 115.5 and its points to 3.25.
    line(a, 1, 15.5, 15.5, none, none, none, 0.25);
    line(a, 2, 24.5, none, none, none, none, none);
    line(a, 3, 0, 0, 10.75, 0, 0, 0);
    line(a, 4, 0, 0, 0, 2, 0, 0);
    line(a, 7, 8, 0, 0, 0, 6.5, 12);
    const int merged = newBill({"B002", "2024-03-05 11:00:00", 80, 70, 5, 1, 0, a, 2, 7});
    line(merged, 6, 70, none, none, none, none, none);
    line(merged, 10, 0.01, none, none, none, none, none);
    newBill({"B003", "2024-03-05 12:00:00", 20, 20, 0, 1, 0, 0, 1, 7}); // no pay lines
    // Every line of one mode without an amount: that column empty.
    const int unpaid = newBill({"B004", "2024-03-06 09:00:00", 30, 30, 0, 1, 0, 0, 0, 5});
    line(unpaid, 5, none, none, none, none, none, none);
    line(unpaid, 5, none, none, none, none, none, none);
    // A line of no mode, one of cash without the money tendered.
    const int odd = newBill({"B005", "2024-03-06 10:00:00", 12, 12, 0, 1, 0, 0, 2, 5});
    line(odd, none, 5, 5, 1, 1, 1, 1);
    line(odd, 1, 7, none, none, none, none, none);
    line(odd, 8, 0.33, none, none, none, none, none);
    newBill({"B006", "2024-03-06 11:00:00", 99, 99, 0, 1, 1, 0, 1, 5}); // voided
    newBill({"B007", "2024-03-06 12:00:00", 33, 30, 3, 0, 0, 0, 2, 5}); // not settled
    const int later = newBill({"B008", "2024-03-08 00:00:00", 50, 50, 0, 1, 0, 0, 2, 5});
    line(later, 1, 50, 50, 0, 0, 0, 0);

    // Three days, 5 to 7 March. B008 on the 8th falls outside, and the settled filter drops B007,
    // which together with the voided B006 leaves the five rows expected below.
    TReportCondition condition;
    TSaleReports::AppendBillDates(condition, QDate(2024, 3, 5), QDate(2024, 3, 7));
    TSaleReports::AppendSettleState(condition, TSaleReports::Settled);
    // The condition has to be one that may be read whole, otherwise the comparison that follows
    // would not test that way of reading.
    QVERIFY(TSaleReports::ReadsBillTotalWhole(condition));
    const QSqlDatabase db = DMSys->Connection();
    const QSqlQueryModel* rows = open(TSaleReports::BillTotalSql(), TReportSqlMode::LookUp, condition);
    TStreamedTable whole(TSaleReports::BillTotalFields());
    TReportSql::TTotals footers;
    // One call fills both the table and the footers; they are checked separately, the table
    // against the opened statement and the footers against BillTotalFooters.
    QVERIFY(TSaleReports::ReadBillTotalWhole(db, condition, &whole, &footers));
    QCOMPARE(rows->rowCount(), 5);
    QCOMPARE(whole.rowCount(), rows->rowCount());
    QCOMPARE(whole.columnCount(), rows->columnCount());
    // Names are compared by position first, as both results must have the same columns in the same
    // order.
    for (int c = 0; c < rows->columnCount(); ++c) {
        const QString field = rows->record().fieldName(c);
        QCOMPARE(DataSetFields::fieldName(&whole, c), field);
        for (int r = 0; r < rows->rowCount(); ++r) {
            const QVariant want = cell(rows, r, field);
            const QVariant got = cell(&whole, r, field);
            const QString where =
                QStringLiteral("row %1 %2: %3 against %4").arg(r).arg(field, got.toString(), want.toString());
            // Null is compared before the value, because a 0 in place of an empty cell would pass
            // a mere comparison of numbers.
            QVERIFY2(got.isNull() == want.isNull(), qPrintable(where));
            if (want.isNull())
                continue;
            // The type has to match too, with one exception: a 64-bit integer is accepted where
            // the statement gives an Int.
            QVERIFY2(
                got.typeId() == want.typeId() ||
                    (got.typeId() == QMetaType::LongLong && want.typeId() == QMetaType::Int),
                qPrintable(where + QStringLiteral(" (%1 against %2)").arg(got.typeName(), want.typeName())));
            // Real numbers are compared as Money, so tiny differences from adding doubles in
            // another order do not count; other types must be equal as they are.
            QVERIFY2(got.typeId() == QMetaType::Double ? Money::fromVariant(got) == Money::fromVariant(want)
                                                       : got == want,
                     qPrintable(where));
        }
    }
    // The cases above are where they should be.
    QVERIFY(cell(&whole, 2, "现金").isNull());   // no pay lines
    QVERIFY(cell(&whole, 3, "优惠券").isNull()); // lines without an amount
    // The bill has pay lines, though none in cash, so this column is 0 and not empty. Only a mode
    // whose lines all lack an amount, or a bill without lines, gives an empty cell.
    QCOMPARE(num(&whole, 3, "现金"), 0.0);
    QCOMPARE(num(&whole, 4, "现金找零"), 0.0); // cash tendered unknown
    QCOMPARE(num(&whole, 0, "积分冲减"), 10.75);

    const TReportSql::TTotals statements = TSaleReports::BillTotalFooters(db, condition);
    QCOMPARE(footers.Rows(), qint64(5));
    QCOMPARE(statements.Rows(), qint64(5));
    for (const QString& field :
         QStringList{"decSaleTotal", "decDiscountTotal", "decPreferentialMoney", "现金实收", "现金找零",
                     "现金", "会员储值卡", "积分冲减", "次卡", "优惠券", "银行卡", "会员挂账", "免单",
                     "计次结算账户额", "计次结算实收额", "积分", "女客", "男客"})
        QVERIFY2(
            footers.Sum(field) == statements.Sum(field),
            qPrintable(field + QStringLiteral(": %1 against %2")
                                   .arg(footers.Sum(field).toString(4), statements.Sum(field).toString(4))));

    // An amount that is not a number: read by the statement instead.
    line(odd, 2, QStringLiteral("五元"), none, none, none, none, none);
    // One unusable amount makes the whole read report false, so the caller has to turn to the
    // statement.
    QVERIFY(!TSaleReports::ReadBillTotalWhole(db, condition, &whole, &footers));
    // The five rows of the earlier read are gone and no partial result is left, so rows from the
    // statement cannot get mixed with old ones.
    QCOMPARE(whole.rowCount(), 0);
    // A longer range is not read whole.
    TReportCondition week;
    // Eight days, from 1 to 8 March, are too many, while the three days above are accepted.
    TSaleReports::AppendBillDates(week, QDate(2024, 3, 1), QDate(2024, 3, 8));
    QVERIFY(!TSaleReports::ReadsBillTotalWhole(week));
}

// Adds up the bill rows of each date and compares them with the daily row, column by column. The
// service and product sums, which the bill rows do not have, are checked against fixed figures at
// the end.
void tst_SaleReports::dailyRowsEqualTheBillRowsOfTheirDay()
{
    const int a = newBill({"B001", "2024-03-05 10:00:00", 150, 140, 10});
    pay(a, 1, 100, 120);
    pay(a, 4, 0, 0, 0, 3);
    entry(a, 1, 1, "洗发", "洗护", 1, 100, 90);
    entry(a, 2, 2, "洗发水", "产品", 1, 50, 50);
    const int merged = newBill({"B002", "2024-03-05 18:00:00", 80, 70, 5, 1, 0, a});
    pay(merged, 2, 70);
    // Not settled, yet it counts, as the condition asks for any settle state.
    const int b = newBill({"B003", "2024-03-06 09:00:00", 60, 60, 0, 0});
    pay(b, 6, 60);
    // A cash line that brings no money but 6 points, which must reach 积分 all the same.
    pay(b, 1, 0, 0, 0, 0, 0, 6);
    newBill({"B004", "2024-03-06 10:00:00", 99, 99, 0, 1, 1}); // voided
    // Entries of bills of one fill time and of later times add up to the day.
    entry(b, 3, 1, "剪发", "美发", 1, 60, 55);
    const int c = newBill({"B005", "2024-03-06 09:00:00", 40, 40, 0});
    entry(c, 3, 1, "剪发", "美发", 1, 40, 40);
    entry(c, 4, 2, "发蜡", "产品", 2, 30, 28);
    entry(newBill({"B006", "2024-03-06 21:00:00", 10, 10, 0}), 3, 1, "剪发", "美发", 1, 10, 9);

    TReportCondition condition;
    TSaleReports::AppendBillDates(condition, QDate(2024, 3, 5), QDate(2024, 3, 6));
    TSaleReports::AppendSettleState(condition, TSaleReports::AnySettleState);
    // Needs a model of its own, because open() below puts the daily rows into the shared one and
    // both are read together.
    QSqlQueryModel bills;
    TReportSql::Open(
        &bills, TReportSql::Build(TSaleReports::BillTotalSql(), TReportSqlMode::LookUp, condition.Text()),
        condition.Values(), DMSys->Connection());
    const QSqlQueryModel* days = open(TSaleReports::BillTotalByDaySql(), TReportSqlMode::LookUp, condition);
    QCOMPARE(columnTexts(days, "dtmFillDate"), (QStringList{"2024-03-05", "2024-03-06"}));
    const QStringList shared{"decSaleTotal", "decDiscountTotal", "decPreferentialMoney",
                             "现金实收",     "现金找零",         "现金",
                             "会员储值卡",   "积分冲减",         "次卡",
                             "优惠券",       "银行卡",           "会员挂账",
                             "免单",         "计次结算账户额",   "计次结算实收额",
                             "积分"};
    for (int day = 0; day < days->rowCount(); ++day) {
        const QString date = cell(days, day, "dtmFillDate").toString();
        for (const QString& field : shared) {
            Money sum;
            for (int r = 0; r < bills.rowCount(); ++r) {
                const int id = cell(&bills, r, "intID").toInt();
                // The day of a bill row is looked up by its id in the stored bill; the first ten
                // characters of the fill time are the date.
                if (TestSql::value("select substr(dtmFillDate, 1, 10) from Sale_Bill where intID = ?", {id})
                        .toString() == date)
                    sum += Money::fromVariant(cell(&bills, r, field));
            }
            // Compared to two decimals, which is enough for money and ignores rounding noise in
            // the sums.
            QVERIFY2(Money::compare2(sum, Money::fromVariant(cell(days, day, field))) == 0,
                     qPrintable(date + QLatin1Char(' ') + field));
        }
    }
    QCOMPARE(num(days, 0, "decSaleTotal"), 150.0); // the merged bill's total is not counted twice
    QCOMPARE(num(days, 0, "服务消费合计"), 100.0);
    QCOMPARE(num(days, 0, "产品折后合计"), 50.0);
    // The services of 6 March are 60 + 40 + 10 = 110 over three bills, and 55 + 40 + 9 = 104 after
    // discount in the next check. Two of the bills share the fill time 09:00:00, so grouping by
    // time must not lose or repeat either of them.
    QCOMPARE(num(days, 1, "服务消费合计"), 110.0);
    QCOMPARE(num(days, 1, "服务折后合计"), 104.0);
    QCOMPARE(num(days, 1, "产品消费合计"), 30.0);
    QCOMPARE(num(days, 1, "产品折后合计"), 28.0);
}

// Tells two kinds of nothing apart: on a day with sale payments an unused mode shows 0, while on a
// day without any the payment columns are empty. The bill totals are there in both cases.
void tst_SaleReports::dailyRowOfBillsWithoutPayLinesHasEmptyPayment()
{
    const int a = newBill({"B001", "2024-03-05 10:00:00", 150, 140, 10});
    pay(a, 1, 100, 120);
    newBill({"B002", "2024-03-06 09:00:00", 60, 55, 5});
    const int c = newBill({"B003", "2024-03-06 10:00:00", 30, 30, 0});
    TestSql::exec("insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney)"
                  " values (2, ?, 1, 30)",
                  {c}); // a top-up's line, not a sale's
    TReportCondition condition;
    TSaleReports::AppendBillDates(condition, QDate(2024, 3, 5), QDate(2024, 3, 6));
    const QSqlQueryModel* days = open(TSaleReports::BillTotalByDaySql(), TReportSqlMode::LookUp, condition);
    QCOMPARE(columnTexts(days, "dtmFillDate"), (QStringList{"2024-03-05", "2024-03-06"}));
    QCOMPARE(num(days, 0, "现金"), 100.0);
    QCOMPARE(num(days, 0, "会员储值卡"), 0.0);
    // The 0 checked above has to be a real value and not an empty cell.
    QVERIFY(!cell(days, 0, "会员储值卡").isNull());
    for (const char* field : {"现金实收", "现金", "会员储值卡", "次卡", "积分"})
        QVERIFY2(cell(days, 1, field).isNull(), field);
    // The totals still cover both bills of the day: 60 + 30 = 90, then 55 + 30 = 85 after
    // discount.
    QCOMPARE(num(days, 1, "decSaleTotal"), 90.0);
    QCOMPARE(num(days, 1, "decDiscountTotal"), 85.0);
    QCOMPARE(num(days, 1, "decPreferentialMoney"), 5.0);
}

// In each part the test puts three settled and two unsettled bills, and three of operator 7, so
// every filter here leaves something to read in all four parts.
void tst_SaleReports::longRangeReadInPartsGivesTheFiguresOfOneRead_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("user");
    QTest::newRow("settled") << int(TSaleReports::Settled) << 0;
    QTest::newRow("unsettled") << int(TSaleReports::Unsettled) << 0;
    QTest::newRow("all, operator 7") << int(TSaleReports::AnySettleState) << 7;
}

// Two years of days read in four parts at once give the daily rows and the
// bill summary's footers of one read, with bills on the first and the last
// moment of every part and just outside the range.
void tst_SaleReports::longRangeReadInPartsGivesTheFiguresOfOneRead()
{
    QFETCH(int, state);
    QFETCH(int, user);
    const QDate first(2023, 1, 1), last(2024, 12, 31);
    // Forces four parts whatever the machine would choose. The number must be set before Split is
    // called here and before the reads further down, which split the range themselves.
    ParallelRead::SetMaxPartsForTesting(4);
    const QList<ParallelRead::Part> parts = ParallelRead::Split(first, last);
    QCOMPARE(parts.size(), 4);
    // The parts have connections of their own only on a database file.
    QVERIFY(QFileInfo(DMSys->Connection().databaseName()).isFile());

    // Counts the bills and sets their amounts: bill n has totals of 10n, 9n and n. As nearly every
    // figure differs from bill to bill, one lost or read twice at a part's edge shows up in the
    // sums.
    int n = 0;
    const auto billAt = [&n](const QString& time, int settled, int accountMan, int parent = 0) {
        ++n;
        const int id = newBill({QStringLiteral("B%1").arg(n, 3, 10, QLatin1Char('0')), time, 10.0 * n,
                                9.0 * n, 1.0 * n, settled, 0, parent, n % 3, accountMan});
        pay(id, 1, 9.0 * n, 10.0 * n);
        // The second line goes through modes 1 to 8 as n grows; at n = 8 it is mode 1 again, which
        // gives that bill two cash lines. The sex above follows n % 3 and so takes 0, 1 and 2 in
        // turn.
        pay(id, 1 + n % 8, 0.5 * n, 0, 0.25, n % 2, 0.1, n);
        entry(id, n % 4, 1 + n % 2, QStringLiteral("项目"), QStringLiteral("分类"), 1, 9.0 * n, 8.0 * n);
        return id;
    };
    // The opening bill of the part before. The noon bill is merged into it, so its parent lies in
    // another part than the bill itself; in the first part 0 means it has no parent.
    int previous = 0;
    for (const ParallelRead::Part& p : parts) {
        // The very first second of the part, matched by 23:59:59 on its last day below. Bills on
        // both sides of each border show whether the parts leave a gap or overlap.
        const int opening = billAt(p.first.toString(Qt::ISODate) + " 00:00:00", 1, 7);
        billAt(p.first.toString(Qt::ISODate) + " 12:00:00", 0, 5, previous);
        billAt(p.first.addDays(40).toString(Qt::ISODate) + " 09:30:00", 1, 5);
        billAt(p.last.toString(Qt::ISODate) + " 23:59:59", 1, 7, opening);
        billAt(p.last.toString(Qt::ISODate) + " 18:00:00", 0, 7);
        previous = opening;
    }
    billAt("2022-12-31 23:59:59", 1, 7);                               // before the range
    billAt("2025-01-01 00:00:00", 1, 7);                               // after it
    newBill({"V01", "2024-06-30 23:59:59", 99, 99, 0, 1, 1, 0, 1, 7}); // voided

    TReportCondition condition;
    TSaleReports::AppendBillDates(condition, first, last);
    TSaleReports::AppendSettleState(condition, TSaleReports::SettleState(state));
    TSaleReports::AppendOperator(condition, user);
    const QSqlDatabase db = DMSys->Connection();
    QStandardItemModel inParts, inOne;
    TSaleReports::ReadBillTotalByDay(db, condition, &inParts);
    const TReportSql::TTotals footersInParts = TSaleReports::BillTotalFooters(db, condition);
    // The same two calls are now made in one part; only this setting differs between the results
    // compared.
    ParallelRead::SetMaxPartsForTesting(1);
    TSaleReports::ReadBillTotalByDay(db, condition, &inOne);
    const TReportSql::TTotals footersInOne = TSaleReports::BillTotalFooters(db, condition);

    // Every bill of the range: the rows are those of the statement itself.
    QSqlQueryModel direct;
    // The daily statement run directly over the whole range is the third result, and both reads
    // are measured against it, so an error common to the two would still be found.
    TReportSql::Open(
        &direct,
        TReportSql::Build(TSaleReports::BillTotalByDaySql(), TReportSqlMode::LookUp, condition.Text()),
        condition.Values(), db);
    // Guards against a comparison of empty or nearly empty tables, which would pass without
    // proving anything.
    QVERIFY(inOne.rowCount() >= 4);
    QCOMPARE(inOne.rowCount(), direct.rowCount());
    QCOMPARE(inParts.rowCount(), inOne.rowCount());
    QCOMPARE(inParts.columnCount(), direct.columnCount());
    for (int c = 0; c < direct.columnCount(); ++c) {
        const QString field = direct.record().fieldName(c);
        QCOMPARE(DataSetFields::fieldName(&inParts, c), field);
        for (int r = 0; r < direct.rowCount(); ++r) {
            // Empty cells alike, whatever the type of their null.
            const QVariant want = cell(&direct, r, field);
            for (const QStandardItemModel* read : {&inOne, &inParts}) {
                const QVariant got = cell(read, r, field);
                QVERIFY2(got.isNull() ? want.isNull() : got == want,
                         qPrintable(QStringLiteral("%1 row %2 %3: %4 against %5")
                                        .arg(read == &inOne ? "one part" : "four parts")
                                        .arg(r)
                                        .arg(field, got.toString(), want.toString())));
            }
        }
    }

    // Counts the bills without the report's own grouping. The alias a is needed because the
    // condition refers to the bill table by it, and the condition's text can follow LiveBill()
    // directly since it brings its own joining word.
    QSqlQuery count = TReportSql::Run(db,
                                      QStringLiteral("select count(*) from Sale_Bill a where ") +
                                          TSaleReports::LiveBill() + condition.Text(),
                                      condition.Values());
    QVERIFY(count.next());
    const qint64 bills = count.value(0).toLongLong();
    QVERIFY(bills > 0);
    QCOMPARE(footersInOne.Rows(), bills);
    QCOMPARE(footersInParts.Rows(), bills);
    // The sums must agree exactly, without rounding, so adding up the partial footers may not cost
    // a fraction.
    for (const QString& field :
         QStringList{"decSaleTotal", "decDiscountTotal", "decPreferentialMoney", "现金实收", "现金找零",
                     "现金", "会员储值卡", "积分冲减", "次卡", "优惠券", "银行卡", "会员挂账", "免单",
                     "计次结算账户额", "计次结算实收额", "积分", "女客", "男客"})
        QVERIFY2(footersInParts.Sum(field) == footersInOne.Sum(field),
                 qPrintable(field + QStringLiteral(": %1 against %2")
                                        .arg(footersInParts.Sum(field).toString(4),
                                             footersInOne.Sum(field).toString(4))));
}

// An item name must stand in either the service or the product column, never in both. The bill
// totals are 0 throughout, as the item figures come from the entries.
void tst_SaleReports::itemRowsNameOneColumn()
{
    const int a = newBill({"B001", "2024-03-05 10:00:00", 0, 0, 0});
    entry(a, 1, 1, "护理", "护理类", 1, 100, 90);
    entry(a, 1, 1, "护理", "护理类", 2, 200, 180);
    const int b = newBill({"B002", "2024-03-06 10:00:00", 0, 0, 0});
    entry(b, 1, 2, "护理", "产品类", 1, 60, 60); // the same name sold as a product
    // The condition below has no settle state, so leaving this bill out is up to the item
    // statement itself; otherwise 剪发 would make a third row.
    const int unsettled = newBill({"B003", "2024-03-06 10:00:00", 0, 0, 0, 0});
    entry(unsettled, 3, 1, "剪发", "剪发类", 1, 30, 30);
    const int voided = newBill({"B004", "2024-03-06 10:00:00", 0, 0, 0, 1, 1});
    entry(voided, 3, 1, "剪发", "剪发类", 1, 30, 30);
    newBill({"B005", "2024-03-06 11:00:00", 0, 0, 0}); // no entries

    TReportCondition condition;
    TSaleReports::AppendBillDates(condition, QDate(2024, 3, 5), QDate(2024, 3, 6));
    TSaleReports::AppendItemKind(condition, TSaleReports::AllItems);
    const QSqlQueryModel* rows = open(TSaleReports::ItemTotalSql(), TReportSqlMode::LookUp, condition);
    QCOMPARE(rows->rowCount(), 2);
    for (int r = 0; r < rows->rowCount(); ++r)
        QVERIFY(cell(rows, r, "服务项目").toString().isEmpty() !=
                cell(rows, r, "销售产品").toString().isEmpty());
    // The order of the two rows is left open: the service row is looked up, and 1 - service is the
    // other one.
    const int service = columnTexts(rows, "服务项目").indexOf("护理");
    QCOMPARE(columnTexts(rows, "销售产品").at(1 - service), QStringLiteral("护理"));
    // Two entries in one row: the amounts are 1 + 2 = 3 and the discounted totals 90 + 180 = 270.
    // The product of the same name keeps its own 60.
    QCOMPARE(num(rows, service, "数量"), 3.0);
    QCOMPARE(num(rows, service, "折后金额"), 270.0);
    QCOMPARE(num(rows, 1 - service, "金额"), 60.0);

    TReportCondition products;
    TSaleReports::AppendBillDates(products, QDate(2024, 3, 5), QDate(2024, 3, 6));
    TSaleReports::AppendItemKind(products, TSaleReports::Products);
    // This reopens the shared model, so from here on rows shows the category result and the item
    // rows are gone.
    rows = open(TSaleReports::ItemTypeTotalSql(), TReportSqlMode::LookUp, products);
    QCOMPARE(columnTexts(rows, "销售产品分类"), QStringList{"产品类"});
    // With products only, the service column is still there but its single cell is empty.
    QCOMPARE(columnTexts(rows, "服务项目分类"), QStringList{""});
    QCOMPARE(num(rows, 0, "金额"), 60.0);
}

// The range has four kinds of service entry: 剪发 in two categories, 护理 and 深层护理. With the products
// 护理 and 发蜡 that makes 6 rows. By category there are three service groups and 产品类, so 4.
void tst_SaleReports::itemOrderGivesTheRowsOfTheDateOrder_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("byCategory");
    QTest::addColumn<int>("rows");
    QTest::newRow("all") << int(TSaleReports::AllItems) << false << 6;
    QTest::newRow("services") << int(TSaleReports::ServiceItems) << false << 4;
    QTest::newRow("products") << int(TSaleReports::Products) << false << 2;
    QTest::newRow("categories, all") << int(TSaleReports::AllItems) << true << 4;
    QTest::newRow("categories, services") << int(TSaleReports::ServiceItems) << true << 3;
    QTest::newRow("categories, products") << int(TSaleReports::Products) << true << 1;
}

// Runs the statement that reads by date and the one that reads in item order over the same bills
// and expects the same rows in the same order. The kind is part of the condition for the first and
// an argument of the function for the second.
void tst_SaleReports::itemOrderGivesTheRowsOfTheDateOrder()
{
    QFETCH(int, kind);
    QFETCH(bool, byCategory);
    QFETCH(int, rows);
    // Items renamed and moved between categories, one sold both as a
    // service and a product, bills out of the range, unsettled and voided,
    // and an entry left of a deleted bill between the range's bills.
    const int a = newBill({"B001", "2024-03-05 10:00:00", 0, 0, 0});
    // Created between two bills of the range so that its id lies between theirs. Once the bill is
    // deleted its entry points to nothing, and a statement that starts from the entries must not
    // count it.
    const int deleted = newBill({"B000", "2024-03-05 11:00:00", 0, 0, 0});
    entry(deleted, 7, 1, "剪发", "剪发类", 1, 50, 50);
    TestSql::exec("delete from Sale_Bill where intID = ?", {deleted});
    // Its id also falls between those of the range's bills while its date lies before the range,
    // so the ids alone cannot decide which entries belong.
    const int earlier = newBill({"B007", "2024-03-01 10:00:00", 0, 0, 0}); // entered late
    entry(earlier, 3, 1, "护理", "护理类", 1, 90, 90);
    entry(a, 7, 1, "剪发", "剪发类", 1, 30, 27.5);
    entry(a, 3, 1, "护理", "护理类", 2, 200, 180);
    entry(a, 3, 2, "护理", "产品类", 1, 60, 60);
    const int b = newBill({"B002", "2024-03-06 23:59:59", 0, 0, 0});
    entry(b, 3, 1, "深层护理", "护理类", 1, 120, 100);
    entry(b, 7, 1, "剪发", "美发类", 1, 30, 30);
    entry(b, 9, 2, "发蜡", "产品类", 3, 75, 70.25);
    // The same name and category as on the first bill, so both go into one row: 30 + 35 = 65, and
    // 27.5 + 35 = 62.5 after discount.
    entry(b, 7, 1, "剪发", "剪发类", 1, 35, 35);
    const int unsettled = newBill({"B003", "2024-03-06 10:00:00", 0, 0, 0, 0});
    entry(unsettled, 7, 1, "剪发", "剪发类", 1, 30, 30);
    const int voided = newBill({"B004", "2024-03-06 10:00:00", 0, 0, 0, 1, 1});
    entry(voided, 5, 1, "烫发", "烫发类", 1, 300, 300);
    const int before = newBill({"B005", "2024-03-04 23:59:59", 0, 0, 0});
    entry(before, 5, 1, "烫发", "烫发类", 1, 300, 300);
    const int after = newBill({"B006", "2024-03-07 00:00:00", 0, 0, 0});
    entry(after, 9, 2, "发蜡", "产品类", 1, 25, 25);

    TReportCondition dated;
    TSaleReports::AppendBillDates(dated, QDate(2024, 3, 5), QDate(2024, 3, 6));
    // A copy, so that dated stays without the kind for the item order statement.
    TReportCondition withKind = dated;
    TSaleReports::AppendItemKind(withKind, TSaleReports::ItemKind(kind));
    QSqlQueryModel byDate;
    TReportSql::Open(
        &byDate,
        TReportSql::Build(byCategory ? TSaleReports::ItemTypeTotalSql() : TSaleReports::ItemTotalSql(),
                          TReportSqlMode::LookUp, withKind.Text()),
        withKind.Values(), DMSys->Connection());
    const auto itemKind = TSaleReports::ItemKind(kind);
    const QSqlQueryModel* byItem = open(byCategory ? TSaleReports::ItemTypeTotalInItemOrderSql(itemKind)
                                                   : TSaleReports::ItemTotalInItemOrderSql(itemKind),
                                        TReportSqlMode::LookUp, dated);
    QCOMPARE(byItem->rowCount(), rows);
    QCOMPARE(byDate.rowCount(), rows);
    QCOMPARE(byItem->columnCount(), byDate.columnCount());
    // Cells are matched by row number, so a different sort order fails just like a wrong figure.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < byDate.columnCount(); ++c) {
            const QString field = byDate.headerData(c, Qt::Horizontal).toString();
            QCOMPARE(byItem->headerData(c, Qt::Horizontal).toString(), field);
            // Compared as text, so a whole number and a real one of the same value count as equal.
            QCOMPARE(cell(byItem, r, field).toString(), cell(&byDate, r, field).toString());
        }
}

// Follows one day through the revenue table: the entries with a subtotal per bill, then the
// top-up, the withdrawal and three total rows. FillEntries takes the sales from the opened model
// and finds the card movements through the list condition.
void tst_SaleReports::revenueDetailRowsAndTotals()
{
    const int a = newBill({"B001", "2024-03-05 10:00:00", 150, 140, 10});
    entry(a, 1, 1, "洗发", "洗护", 1, 100, 90);
    entry(a, 2, 2, "洗发水", "产品", 1, 50, 50);
    pay(a, 1, 100, 120);
    pay(a, 2, 40);
    // Filled at 09:00, before the bill it was merged into, so its rows come first in the table
    // although its code is the higher one.
    const int merged = newBill({"B002", "2024-03-05 09:00:00", 80, 70, 5, 1, 0, a});
    entry(merged, 1, 1, "洗发", "洗护", 1, 80, 70);
    pay(merged, 6, 70);
    newBill({"B003", "2024-03-05 11:00:00", 50, 50, 0, 0}); // not settled
    topUp("2024-03-05 12:00:00", 500, 600, 500);
    withdrawal("2024-03-05 13:00:00", 30);

    TReportCondition condition;
    TRevenueReports::AppendSaleCondition(condition, QDate(2024, 3, 5), QDate(2024, 3, 5), 0);
    const QSqlQueryModel* sales = open(TRevenueReports::EntrySql(), TReportSqlMode::LookUp, condition);
    std::unique_ptr<QStandardItemModel> table(MemoryTable::Create(TRevenueReports::EntryFields()));
    // The end is the last second of the day, as the list condition works with points in time and
    // not with dates.
    const QString list = TRevenueReports::ListCondition(QDateTime(QDate(2024, 3, 5), QTime(0, 0)),
                                                        QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)), 0);
    TRevenueReports::FillEntries(sales, list, table.get());

    // Entries, then their bill's subtotal; top-up, withdrawal, totals.
    QCOMPARE(columnTexts(table.get(), "DataTypeID"),
             (QStringList{"0", "-1", "0", "0", "-1", "1", "2", "3", "4", "5"}));
    // The row numbers used below follow from this order: 1 and 4 are the subtotals, 5 the top-up,
    // 6 the withdrawal and 7 to 9 the totals.
    QCOMPARE(columnTexts(table.get(), "BillCode").mid(0, 5),
             (QStringList{"B002", "B002:小计", "B001", "B001", "B001:小计"}));
    // A merged bill has 0 as its sale and preferential money even though it has an entry of 80;
    // the 70 paid by bank on it remains.
    QCOMPARE(num(table.get(), 1, "SaleMoney"), 0.0);
    QCOMPARE(num(table.get(), 1, "PreferentialMoney"), 0.0);
    QCOMPARE(num(table.get(), 1, "BankMoney"), 70.0);
    QCOMPARE(num(table.get(), 4, "Cash"), 100.0);
    // The top-up row keeps the two amounts apart: 600 credited to the card and 500 taken in cash.
    QCOMPARE(num(table.get(), 5, "SaveAccountMoney"), 600.0);
    QCOMPARE(num(table.get(), 5, "Cash"), 500.0);
    // The withdrawal adds to 取款金额 only.
    for (const QString& field : TRevenueReports::EntrySumFields())
        QCOMPARE(num(table.get(), 6, field), field == "Withdrawal" ? 30.0 : 0.0);
    QCOMPARE(columnTexts(table.get(), "DataTypeName").mid(7),
             (QStringList{"前台合计", "存取款合计", "总合计"}));
    // The last row must be the sum of the two before it in every summed field; for cash that is
    // 100 + 500 = 600.
    for (const QString& field : TRevenueReports::EntrySumFields())
        QCOMPARE(num(table.get(), 9, field), num(table.get(), 7, field) + num(table.get(), 8, field));
    QCOMPARE(num(table.get(), 7, "Cash"), 100.0);
    QCOMPARE(num(table.get(), 9, "Cash"), 600.0);
    QCOMPARE(num(table.get(), 9, "Withdrawal"), 30.0);
}

// With no sales, top-ups or withdrawals in the range the table must end up empty, without total
// rows full of zeros. The only bill is from the day before.
void tst_SaleReports::revenueNothingFoundHasNoTotals()
{
    newBill({"B001", "2024-03-04 10:00:00", 150, 140, 10});
    TReportCondition condition;
    TRevenueReports::AppendSaleCondition(condition, QDate(2024, 3, 5), QDate(2024, 3, 5), 0);
    std::unique_ptr<QStandardItemModel> table(MemoryTable::Create(TRevenueReports::EntryFields()));
    MemoryTable::Append(table.get(), {{"DataTypeID", 0}}); // the last result goes
    TRevenueReports::FillEntries(
        open(TRevenueReports::EntrySql(), TReportSqlMode::LookUp, condition),
        TRevenueReports::ListCondition(QDateTime(QDate(2024, 3, 5), QTime(0, 0)),
                                       QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)), 0),
        table.get());
    QCOMPARE(table->rowCount(), 0);
}

// All rows ask for 5 to 6 March. A workday that begins at 03:00 moves both ends, so the last one
// closes on the 7th at 02:59:59. Without the box, or with a workday from midnight, the plain
// calendar days remain.
void tst_SaleReports::cardMoneyBounds_data()
{
    QTest::addColumn<QTime>("begin");
    QTest::addColumn<bool>("useWorkday");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::newRow("workday 03:00") << QTime(3, 0) << true << "2024-03-05 03:00:00"
                                   << "2024-03-07 02:59:59";
    QTest::newRow("box off") << QTime(3, 0) << false << "2024-03-05 00:00:00"
                             << "2024-03-06 23:59:59";
    QTest::newRow("midnight") << QTime(0, 0) << true << "2024-03-05 00:00:00"
                              << "2024-03-06 23:59:59";
}

void tst_SaleReports::cardMoneyBounds()
{
    QFETCH(QTime, begin);
    QFETCH(bool, useWorkday);
    QFETCH(QString, start);
    QFETCH(QString, end);
    // Set on the global module that CardMoneyBounds reads. init creates a new one for each data
    // row, so the time does not carry over.
    DM_Sale->SetWorkdayBeginTime(begin);
    QDateTime s, e;
    TRevenueReports::CardMoneyBounds(QDate(2024, 3, 5), QDate(2024, 3, 6), useWorkday, s, e);
    QCOMPARE(s.toString("yyyy-MM-dd HH:mm:ss"), start);
    QCOMPARE(e.toString("yyyy-MM-dd HH:mm:ss"), end);
}

// The workday bounds apply to card movements only, while sales go by calendar date. At 03:00 as
// the start, a sale at 01:00 on the 6th is out of a range ending on the 5th, but a top-up at 01:30
// is in.
void tst_SaleReports::workdayTakesEarlyTopUpsNotSales()
{
    DM_Sale->SetWorkdayBeginTime(QTime(3, 0));
    const int a = newBill({"B001", "2024-03-05 10:00:00", 100, 100, 0});
    pay(a, 1, 100, 100);
    pay(a, 2, 20);
    const int late = newBill({"B002", "2024-03-06 01:00:00", 50, 50, 0}); // the day after the end date
    pay(late, 1, 50, 50);
    topUp("2024-03-04 12:00:00", 300, 300, 300); // a day with top-ups only
    topUp("2024-03-06 01:30:00", 200, 220, 200); // inside the last workday
    topUp("2024-03-06 03:00:00", 90, 90, 90);    // the next workday
    withdrawal("2024-03-05 20:00:00", 15);

    QDateTime start, end;
    // For 4 to 5 March this gives 03:00 on the 4th to 02:59:59 on the 6th, which the top-up at
    // exactly 03:00 on the 6th just misses.
    TRevenueReports::CardMoneyBounds(QDate(2024, 3, 4), QDate(2024, 3, 5), true, start, end);
    const QString list = TRevenueReports::ListCondition(start, end, 0);
    TReportCondition condition;
    TRevenueReports::AppendSaleCondition(condition, QDate(2024, 3, 4), QDate(2024, 3, 5), 0);

    std::unique_ptr<QStandardItemModel> entries(MemoryTable::Create(TRevenueReports::EntryFields()));
    TRevenueReports::FillEntries(open(TRevenueReports::EntrySql(), TReportSqlMode::LookUp, condition), list,
                                 entries.get());
    QStringList codes = columnTexts(entries.get(), "BillCode");
    QVERIFY(!codes.contains("B002"));
    QCOMPARE(columnTexts(entries.get(), "DataTypeID").count("1"), 2);
    // The last row but one is the total of top-ups and withdrawals: 300 + 220 = 520 credited,
    // without the 90 of the next workday.
    QCOMPARE(num(entries.get(), entries->rowCount() - 2, "SaveAccountMoney"), 520.0);

    // Reuses the shared model; the detail rows were already copied into entries, so nothing of
    // them is lost.
    const QSqlQueryModel* saleDays = open(TRevenueReports::DaySql(), TReportSqlMode::LookUp, condition);
    // The chart's data: sale payments only.
    QCOMPARE(columnTexts(saleDays, "日期"), QStringList{"2024-03-05"});
    QCOMPARE(num(saleDays, 0, "现金收入"), 100.0);
    std::unique_ptr<QStandardItemModel> days(MemoryTable::Create(TRevenueReports::DayFields()));
    // Adds the card movements to the sale days and makes new rows for dates that had no sales,
    // here the 4th and the 6th.
    TRevenueReports::FillDays(saleDays, list, days.get());
    QStringList dates;
    for (int r = 0; r < days->rowCount(); ++r)
        dates << MemoryTable::Value(days.get(), r, "Date").toDate().toString("yyyy-MM-dd");
    QCOMPARE(dates, (QStringList{"2024-03-04", "2024-03-05", "2024-03-06"}));
    // Top-ups only: the sale columns stay empty.
    QVERIFY(MemoryTable::Value(days.get(), 0, "CardPay").isNull());
    // Money_Cash takes in cash from top-ups as well as from sales: 300 on the 4th is the top-up
    // alone, 100 on the 5th the sale alone. The withdrawal of 15 does not lower it but has a
    // column of its own.
    QCOMPARE(num(days.get(), 0, "Money_Cash"), 300.0);
    QCOMPARE(num(days.get(), 1, "Money_Cash"), 100.0);
    QCOMPARE(num(days.get(), 1, "CardPay"), 20.0);
    QCOMPARE(num(days.get(), 1, "WithdrawalMoney"), 15.0);
    // The early top-up lands on its own calendar date.
    QCOMPARE(num(days.get(), 2, "SaveMoney"), 220.0);
    QCOMPARE(num(days.get(), 2, "Money_Cash"), 200.0);
}

KORVANE_TEST_MAIN(tst_SaleReports)

} // namespace tst_SaleReports_unit
#include "tst_SaleReports.moc"
