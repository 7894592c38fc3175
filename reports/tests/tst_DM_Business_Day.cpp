// The stored daily figures: the fixture day's totals, a day without bills,
// recomputing, a group request on a table that had rows against an empty
// one, requests that arrive while others wait, and the upload setting.
#include "core/DBHelper.h"
#include "core/DMSys.h"
#include "core/Money.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "online/DM_Model_TableUpdateRecord.h"
#include "reports/DM_Business_Day.h"
#include "reports/tests/BusinessDayFixture.h"
#include "sales/DM_Sale.h"
#include "stock/DM_Expense.h"

#include "core/testsupport/TestRegistry.h"
#include <QThread>
#include <QtTest>
#include <memory>

namespace tst_DM_Business_Day_unit {

namespace {

// Other days are written as offsets from this one, so a case can put bills on a neighbouring day
// and check that they stay out of these figures.
const QDate kDay = BusinessDayFixture::day();

} // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so stored rows
// and waiting requests do not pass from one case to the next. The cases on daily figures write
// their bills first, then create the module, run it and read the table back through storedDay().
class tst_DM_Business_Day : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fixtureDayFigures();
    void dayOfEveryPayMode();
    void dayWithoutBillsStoresZeros();
    void groupRequestOnTableWithRows_data();
    void groupRequestOnTableWithRows();
    void requestsArrivingWhileWaitingAreAllApplied();
    void autoUploadWritesSettingAndReadsOff();

private:
    // Kept out of init() so that a case can fill Business_Day first: groupRequestOnTableWithRows
    // inserts its rows, calls this and then expects TableHadRows() to report them.
    void makeModule() { m_module = std::make_unique<TDM_Business_Day>(); }
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<TDM_Business_Day> m_module;
};

void tst_DM_Business_Day::init()
{
    // The home exists before the global objects and outlives them; cleanup() undoes these steps in
    // reverse.
    m_home = std::make_unique<TestHome>();
    DMSys = new TDMSys;
    DM_Sale = new TDM_Sale;
    DM_Expense = new TDM_Expense;
}

void tst_DM_Business_Day::cleanup()
{
    // The module goes while the global objects still exist. Each global is set to null after its
    // delete, so no dangling pointer is left between cases.
    m_module.reset();
    delete DM_Expense;
    DM_Expense = nullptr;
    delete DM_Sale;
    DM_Sale = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
}

void tst_DM_Business_Day::fixtureDayFigures()
{
    BusinessDayFixture::addDay(kDay);
    BusinessDayFixture::addDay(kDay.addDays(1)); // another day does not count
    makeModule();
    m_module->RecalcDay(kDay);
    const QMap<int, double> v = BusinessDayFixture::storedDay(kDay);
    // QMap::value() gives 0 for a missing key, so the loop below cannot tell an absent item from a
    // stored zero. This count is what shows that the zero items have rows.
    QCOMPARE(v.size(), 35);
    // Item 35 is 100 + 50 + 20 + 10 (items 1, 20, 28, 29) less 30 + 15 + 5 (items 26, 27, 32),
    // which gives 130. Item 18 is item 11 over item 15: 100 / 2 = 50.
    const QList<QPair<int, double>> expected = {
        {1, 100}, {11, 100}, {15, 2}, {16, 1}, {17, 1}, {18, 50}, {19, 1}, {20, 50}, {21, 50}, {26, 30},
        {27, 15}, {28, 20},  {29, 10}, {32, 5}, {33, 130}, {34, 0},  {35, 130}, {2, 0}, {6, 0}};
    // qFuzzyCompare is relative and does not work against 0, hence the 1 added to both sides.
    for (const auto& [item, value] : expected)
        QVERIFY2(qFuzzyCompare(v.value(item) + 1, value + 1),
                 qPrintable(QString("item %1: %2, expected %3").arg(item).arg(v.value(item)).arg(value)));
}

void tst_DM_Business_Day::dayOfEveryPayMode()
{
    BusinessDayFixture::addDay(kDay);
    BusinessDayFixture::addOtherPayModes(kDay);
    makeModule();
    m_module->RecalcDay(kDay);
    // Item 18 shows the rounding to two decimals: 182 / 3 = 60.666... is stored as 60.67. Item 34
    // is 25 + 40 + 11 = 76, and item 35 is 316 - 56 = 260.
    const QMap<int, double> v = BusinessDayFixture::storedDay(kDay);
    // Every item a total takes in is set: 34 = 6 + 22 + 30; 35 adds 1, 2, 3,
    // 5, 6, 10, 20, 28, 29, 30 and takes off 24, 26, 27, 32.
    const QList<QPair<int, double>> expected = {
        {1, 100}, {2, 30},  {3, 8},    {4, 0},  {5, 7},  {6, 25},   {7, 0},      {8, 0},
        {9, 12},  {10, 9},  {11, 182}, {15, 3}, {16, 2}, {17, 1},   {18, 60.67}, {19, 2},
        {20, 96}, {21, 50}, {22, 40},  {23, 0}, {24, 6}, {25, 0},   {26, 30},    {27, 15},
        {28, 20}, {29, 10}, {30, 11},  {31, 0}, {32, 5}, {33, 130}, {34, 76},    {35, 260}};
    for (const auto& [item, value] : expected)
        QVERIFY2(qFuzzyCompare(v.value(item) + 1, value + 1),
                 qPrintable(QString("item %1: %2, expected %3").arg(item).arg(v.value(item)).arg(value)));
}

void tst_DM_Business_Day::dayWithoutBillsStoresZeros()
{
    BusinessDayFixture::addDay(kDay.addDays(-1));
    makeModule();
    // The second run meets the rows stored by the first and must replace them: the row count stays
    // 35 instead of growing to 70.
    for (int run = 0; run < 2; ++run) {
        m_module->RecalcDay(kDay);
        const QMap<int, double> v = BusinessDayFixture::storedDay(kDay);
        QCOMPARE(v.size(), 35);
        // The default of -1 makes a missing item fail here, where a plain value() would pass it as
        // 0.
        for (int item = 1; item <= 35; ++item)
            QCOMPARE(v.value(item, -1), 0.0);
        QCOMPARE(BusinessDayFixture::rowCount(), 35);
    }
    // A day with bills computed twice also keeps one row per item.
    m_module->RecalcDay(kDay.addDays(-1));
    m_module->RecalcDay(kDay.addDays(-1));
    // 35 rows for the empty day and 35 for the day before it, although both were computed twice.
    QCOMPARE(BusinessDayFixture::rowCount(), 70);
    QCOMPARE(BusinessDayFixture::storedDay(kDay.addDays(-1)).value(33), 130.0);
}

void tst_DM_Business_Day::groupRequestOnTableWithRows_data()
{
    QTest::addColumn<bool>("hadRows");
    QTest::addColumn<QList<int>>("rewritten");
    // Group 3 rewrites items 27 and 28 and the derived 33, 34 and 35. Item 33 then mixes new and
    // old values: 2997 + 20 - 2013 = 1004.
    QTest::newRow("table had rows") << true << QList<int>{27, 28, 33, 34, 35};
    QList<int> all;
    for (int i = 1; i <= 35; ++i)
        all << i;
    // With no rows to build on, the same single request has to fill the whole day.
    QTest::newRow("empty table") << false << all;
}

void tst_DM_Business_Day::groupRequestOnTableWithRows()
{
    QFETCH(bool, hadRows);
    QFETCH(QList<int>, rewritten);
    // 999 marks an old value: an item that still holds it after the run was not rewritten. The
    // rows must be in place before makeModule().
    if (hadRows) {
        for (int item = 1; item <= 35; ++item)
            TestSql::exec("insert into Business_Day (dtmDate, intItemID, decValue) values (?, ?, 999)",
                          {kDay.toString("yyyy-MM-dd") + " 00:00:00", item});
    }
    BusinessDayFixture::addDay(kDay);
    makeModule();
    QCOMPARE(m_module->TableHadRows(), hadRows);
    m_module->QueueRequest(3, QDateTime(kDay, QTime(15, 30)));
    m_module->RefreshRequested(DMSys->Connection());
    QCOMPARE(m_module->PendingCount(), 0);
    const QMap<int, double> v = BusinessDayFixture::storedDay(kDay);
    QCOMPARE(v.size(), 35);
    QCOMPARE(v.value(27), 15.0);
    QCOMPARE(v.value(28), 20.0);
    // On the empty table the list holds all 35 items, so this loop checks nothing there.
    for (int item = 1; item <= 35; ++item) {
        if (!rewritten.contains(item))
            QCOMPARE(v.value(item), 999.0);
    }
    // Derived from what is stored: on the table with rows the other items
    // are still the old ones.
    QCOMPARE(v.value(33), hadRows ? 999.0 * 3 + 20 - (999.0 * 2 + 15) : 130.0);
    QCOMPARE(v.value(1), hadRows ? 999.0 : 100.0);
}

void tst_DM_Business_Day::requestsArrivingWhileWaitingAreAllApplied()
{
    // One row makes the module compute only the requested groups.
    TestSql::exec("insert into Business_Day (dtmDate, intItemID, decValue) values ('2000-01-01 00:00:00', 1, 0)");
    BusinessDayFixture::addDay(kDay);
    BusinessDayFixture::addDay(kDay.addDays(1));
    makeModule();
    m_module->QueueRequest(1, QDateTime(kDay, QTime(9, 0)));
    m_module->QueueRequest(1, QDateTime(kDay, QTime(11, 0))); // the same day and group waits once
    QCOMPARE(m_module->PendingCount(), 1);
    // The worker starts on the first; the second comes 10 ms later.
    std::unique_ptr<QThread> worker(QThread::create([this] {
        // The worker sleeps 20 ms and the main thread 10 ms, so the second request normally comes
        // before the queue is read. The checks do not depend on that order, since another run
        // follows below.
        QThread::msleep(20);
        const QString name = QStringLiteral("tst_business_day_worker");
        {
            // A Qt database connection may be used only in the thread that opened it, so the
            // worker opens its own. The inner block ends the handle's life before
            // removeDatabase(), which needs the connection to be out of use.
            QSqlDatabase db = TDBHelper::OpenConnection(DMSys->ConnectionString(), name);
            m_module->RefreshRequested(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }));
    worker->start();
    QThread::msleep(10);
    m_module->QueueRequest(3, QDateTime(kDay.addDays(1), QTime(9, 0)));
    // The main thread touches the module and its own connection again only after the worker has
    // ended.
    QVERIFY(worker->wait(30000));
    // A request that came after the run took the queue waits for the next run.
    m_module->RefreshRequested(DMSys->Connection());
    QCOMPARE(m_module->PendingCount(), 0);
    QCOMPARE(BusinessDayFixture::storedDay(kDay).value(1), 100.0);
    // Group 1 alone was asked for on this day, so items 27 and 28 add nothing and the total is
    // 100, not the 130 of a full day.
    QCOMPARE(BusinessDayFixture::storedDay(kDay).value(33), 100.0);
    QCOMPARE(BusinessDayFixture::storedDay(kDay.addDays(1)).value(27), 15.0);
    QCOMPARE(BusinessDayFixture::storedDay(kDay.addDays(1)).value(28), 20.0);
    // Item 1 belongs to the other request; a row here would mean that groups and days had been
    // mixed up.
    QVERIFY(!BusinessDayFixture::storedDay(kDay.addDays(1)).contains(1));
}

void tst_DM_Business_Day::autoUploadWritesSettingAndReadsOff()
{
    makeModule();
    // With the row gone, the first pass has to create it and the second has to change it.
    TestSql::exec("delete from BasicData_SystemProfile where intID = 801");
    for (const bool on : {true, false}) {
        m_module->SetAutoUpload(on);
        QCOMPARE(TestSql::value("select vhrCategory || '/' || vhrKey || '/' || vhrValue from BasicData_SystemProfile"
                                " where intID = 801")
                     .toString(),
                 QString("Business/AutoUpLoad/") + (on ? "1" : "0"));
        // The stored flag follows the setting, while GetAutoUpload() answers false even after it
        // was switched on.
        QCOMPARE(m_module->AutoUploadFlag(), on);
        QVERIFY(!m_module->GetAutoUpload());
    }
    QVERIFY(!m_module->UpdateRecordModel()->AutoUpload());
}

KORVANE_TEST_MAIN(tst_DM_Business_Day)

} // namespace tst_DM_Business_Day_unit
#include "tst_DM_Business_Day.moc"
