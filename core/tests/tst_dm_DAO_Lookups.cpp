// Smaller lookups of the data-access object: key correspondence with the
// central server, the periods that have sales, wage item amounts and the
// extra-record categories.
#include "core/DMSys.h"
#include "core/RunDateTime.h"
#include "core/dm_DAO.h"
#include "core/testsupport/TestHome.h"

#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace tst_dm_DAO_Lookups_unit {

namespace {

using TestSql::exec;

// Fixed local time for the whole class. Where there are no sales the period lists fall back to it,
// which is where the expected 2024, 2024-07 and 2024-07-15 come from.
const QDateTime kNow(QDate(2024, 7, 15), QTime(10, 20, 30));

// Runs a query on the connection that dm_DAO is bound to, so it sees what the object under test
// wrote. A row becomes one string with its fields joined by '|', and null becomes "-" so that it
// differs from an empty text. A failed query ends the program instead of passing for an empty
// result.
QStringList rows(const QString& sql)
{
    QSqlQuery q(DMSys->Connection());
    if (!q.exec(sql))
        qFatal("rows: %s (%s)", qPrintable(q.lastError().text()), qPrintable(sql));
    QStringList out;
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < q.record().count(); ++i)
            fields << (q.isNull(i) ? QStringLiteral("-") : q.value(i).toString());
        out << fields.join('|');
    }
    return out;
}

// Selects the list method to call, so that one test body can serve data rows of several kinds.
enum class Periods
{
    Years,
    Months,
    EmployeeMonths,
    BusinessDays
};

} // namespace

} // namespace tst_dm_DAO_Lookups_unit

// The macro specialises a Qt template and has to stand at global scope, so the namespace is closed
// before it and reopened after it. It lets addColumn and QFETCH carry the enum.
Q_DECLARE_METATYPE(tst_dm_DAO_Lookups_unit::Periods)

namespace tst_dm_DAO_Lookups_unit {

// Qt Test runs init before and cleanup after each test function, and again for each data row.
// Every case therefore starts from a new home and can insert the same fixed keys without a clash.
class tst_dm_DAO_Lookups : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void saveGlobalKey();
    void localKeyByGuid_data();
    void localKeyByGuid();
    void readAndClearKeys();
    void periods_data();
    void periods();
    void periodsOfOddTimes_data();
    void periodsOfOddTimes();
    void wageItemAmount_data();
    void wageItemAmount();
    void deleteJobEmployeesWageItem();
    void extraRecordCategoryList();

private:
    // Owned by the fixture: created in init, deleted and reset in cleanup.
    TestHome* m_home = nullptr;
};

void tst_dm_DAO_Lookups::init()
{
    // The clock is pinned before DMSys and dm_DAO exist, so a time they take from TRunDateTime is
    // already the fixed one.
    TRunDateTime::SetLocalClock([] { return kNow; });
    m_home = new TestHome;
    DMSys = new TDMSys;
    // The tests build the dictionary they need, without its fixed roots.
    TestSql::exec("delete from BaseData");
    dm_DAO = new Tdm_DAO;
    // The same connection serves the inserts, the object under test and the checks, so they work
    // on the same data.
    dm_DAO->BindConnection(DMSys->Connection());
    // Employees 10 and 11 hold job 2, 12 job 3, 13 none.
    exec(
        "insert into Employee (intID, vhrCode, vhrName, intJobID, uGUID) values (10, '010', 'Ann', 2, 'E10'),"
        " (11, '011', 'Bo', 2, 'E11'), (12, '012', 'Cy', 3, 'E12'), (13, '013', 'Di', null, 'E13')");
}

void tst_dm_DAO_Lookups::cleanup()
{
    // Deleted in the reverse order of creation: dm_DAO uses the connection of DMSys, and the home
    // is removed last.
    delete dm_DAO;
    delete DMSys;
    delete m_home;
    m_home = nullptr;
    // Replaces the fixed clock with an empty function, so that kNow does not carry over to code
    // that runs after the test.
    TRunDateTime::SetLocalClock({});
}

void tst_dm_DAO_Lookups::saveGlobalKey()
{
    // A global key of zero or below is ignored, so neither call leaves a row.
    dm_DAO->SaveGlobalKey(63, 0, "E10");
    dm_DAO->SaveGlobalKey(63, -4, "E10");
    QCOMPARE(rows("select count(*) from Sys_GlobalKeyCorrRecords"), QStringList{"0"});

    // A record is identified by table and GUID together. The second save for table 63 overwrites
    // 500 with 501 instead of adding a row, while the same GUID under table 64 gets a row of its
    // own.
    dm_DAO->SaveGlobalKey(63, 500, "E10");
    dm_DAO->SaveGlobalKey(63, 501, "E10");
    dm_DAO->SaveGlobalKey(64, 700, "E10");
    // The local key 10 is the intID of the employee with GUID E10. No dictionary row carries that
    // GUID, so the record of table 64 is kept with local key 0.
    QCOMPARE(rows("select intTableID, intLocalKey, intGlobalKey, uGUID from Sys_GlobalKeyCorrRecords order "
                  "by intID"),
             (QStringList{"63|10|501|E10", "64|0|700|E10"}));
}

void tst_dm_DAO_Lookups::localKeyByGuid_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<QString>("guid");
    QTest::addColumn<int>("localKey");

    QTest::newRow("46 items") << 46 << "P5" << 5;
    QTest::newRow("47 item categories") << 47 << "C7" << 7;
    QTest::newRow("63 employees") << 63 << "E11" << 11;
    QTest::newRow("64 jobs") << 64 << "J2" << 2;
    // The GUID exists, but on an item. The search stays within the data of the given table id, so
    // the local key is 0.
    QTest::newRow("64 jobs, a GUID of another table") << 64 << "P5" << 0;
    QTest::newRow("a GUID nobody carries") << 46 << "X" << 0;
    // E11 belongs to an employee, yet table id 50 resolves to nothing and the local key stays 0.
    QTest::newRow("another table id") << 50 << "E11" << 0;
}

void tst_dm_DAO_Lookups::localKeyByGuid()
{
    QFETCH(int, table);
    QFETCH(QString, guid);
    QFETCH(int, localKey);
    // These rows must exist before SaveGlobalKey runs, because the local key is looked up while
    // saving and stored with the record.
    exec("insert into ProductItem (intID, vhrCode, vhrName, uGUID) values (5, '005', 'Cut', 'P5')");
    exec("insert into BaseData (intID, intParentID, vhrCode, vhrName, uGUID) values (7, 3, '01', 'Hair', "
         "'C7'),"
         " (2, 2, '01', 'Stylist', 'J2')");
    dm_DAO->SaveGlobalKey(table, 900, guid);
    // The correspondence is stored even if the GUID is not found: the unknown "X" gives "0|900".
    QCOMPARE(rows("select intLocalKey, intGlobalKey from Sys_GlobalKeyCorrRecords"),
             QStringList{QString("%1|900").arg(localKey)});
}

void tst_dm_DAO_Lookups::readAndClearKeys()
{
    dm_DAO->SaveGlobalKey(63, 500, "E10");
    dm_DAO->SaveGlobalKey(63, 510, "E11");
    dm_DAO->SaveGlobalKey(64, 600, "E10");
    QCOMPARE(dm_DAO->GetGlobalKey(63, 11), 510);
    // Employee 11 is known under table 63 only, so the same local key under table 64 gives 0.
    QCOMPARE(dm_DAO->GetGlobalKey(64, 11), 0);
    QCOMPARE(dm_DAO->GetLocalKey(63, 500), 10);
    // 600 was saved for table 64. A global key is matched together with its table, so it is not
    // found under 63.
    QCOMPARE(dm_DAO->GetLocalKey(63, 600), 0);
    QCOMPARE(dm_DAO->GetLocalKey(63, 999), 0);
    // Clears the records of both tables, not just those of the table used last.
    dm_DAO->ClearGlobalKeys();
    QCOMPARE(dm_DAO->GetGlobalKey(63, 11), 0);
    QCOMPARE(rows("select count(*) from Sys_GlobalKeyCorrRecords"), QStringList{"0"});
}

void tst_dm_DAO_Lookups::periods_data()
{
    QTest::addColumn<Periods>("kind");
    QTest::addColumn<bool>("withBills");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("years") << Periods::Years << true << QStringList{"2011", "2012"};
    // 2012-04 is missing because its one bill is backed out. 2012-05 stays thanks to bill 3,
    // although bill 5 of that month is backed out.
    QTest::newRow("months") << Periods::Months << true << QStringList{"2011-12", "2012-03", "2012-05"};
    // 2011-12 drops out here: bill 6 has an entry, but no employee is recorded on it.
    QTest::newRow("months with employee entries")
        << Periods::EmployeeMonths << true << QStringList{"2012-03", "2012-05"};
    // Sale days and top-up days are merged. 2012-06-02 and 2012-05-20 come from top-ups alone, and
    // 2012-03-01 appears once although it has both a sale and a top-up.
    QTest::newRow("business days, newest first")
        << Periods::BusinessDays << true
        << QStringList{"2012-06-02", "2012-05-20", "2012-05-03", "2012-03-04", "2012-03-01", "2011-12-31"};
    QTest::newRow("no year: the current one") << Periods::Years << false << QStringList{"2024"};
    QTest::newRow("no month: the current one") << Periods::Months << false << QStringList{"2024-07"};
    QTest::newRow("no employee month: the current one")
        << Periods::EmployeeMonths << false << QStringList{"2024-07"};
    QTest::newRow("no day: today") << Periods::BusinessDays << false << QStringList{"2024-07-15"};
}

void tst_dm_DAO_Lookups::periods()
{
    QFETCH(Periods, kind);
    QFETCH(bool, withBills);
    QFETCH(QStringList, expected);
    if (withBills) {
        // Any back-out value other than 0 excludes a bill, so bill 7 with -1 does not bring in
        // 2010. Bill 8 has no fill date and belongs to no period.
        exec("insert into Sale_Bill (intID, vhrBillCode, dtmFillDate, intBackOut) values"
             " (1, 'S1', '2012-03-01 09:00:00', 0), (2, 'S2', '2012-03-04 18:00:00', 0),"
             " (3, 'S3', '2012-05-03 10:00:00', 0), (4, 'S4', '2012-04-10 10:00:00', 1),"
             " (5, 'S5', '2012-05-20 10:00:00', 1), (6, 'S6', '2011-12-31 23:00:00', 0),"
             " (7, 'S7', '2010-01-01 10:00:00', -1), (8, 'S8', null, 0)");
        // Serving employees on bills 1 and 3, and on the backed-out bill 4.
        exec(
            "insert into Sale_BillEntry (intID, intBillID, intItemID) values (1, 1, 1), (2, 3, 1), (3, 4, 1),"
            " (4, 6, 1)");
        exec(
            "insert into Sale_EntryEmployee (intSaleEntryID, intEmployeeID) values (1, 10), (2, 10), (2, 11),"
            " (3, 10)");
        // Top-up bills: on a day without sales, on a day whose only sale is
        // backed out, and on a day with sales.
        exec("insert into SaveMoneyBill (dtmCreateTime) values ('2012-06-02 11:00:00'), ('2012-05-20 "
             "12:00:00'),"
             " ('2012-03-01 15:00:00')");
    }
    // The lists are appended to and not cleared, so an entry already present must stay in front.
    QStringList list{"kept"};
    switch (kind) {
    case Periods::Years:
        dm_DAO->ListSaleYears(list);
        break;
    case Periods::Months:
        dm_DAO->ListSaleMonths(list);
        break;
    case Periods::EmployeeMonths:
        dm_DAO->ListEmployeeSaleMonths(list);
        break;
    case Periods::BusinessDays:
        dm_DAO->ListBusinessDays(list);
        break;
    }
    QCOMPARE(list, QStringList{"kept"} + expected);
}

// The periods stepped through on the index are those of reading every bill.
void tst_dm_DAO_Lookups::periodsOfOddTimes_data()
{
    QTest::addColumn<Periods>("kind");
    QTest::addColumn<QString>("bills");
    QTest::addColumn<QString>("topUps");
    QTest::addColumn<QStringList>("expected");

    // Two bills on 2012-03-01 give one day. 2012-03-02 and 2013-01-01 have voided bills only and
    // must be stepped over without ending the search, and a null back-out on 2014-03-03 counts as
    // not voided.
    const QString voidedRuns =
        "('2012-03-01 09:00:00', 0), ('2012-03-01 23:59:59', 0), ('2012-03-02 08:00:00', 1),"
        " ('2012-03-02 09:00:00', 1), ('2013-01-01 00:00:00', 1), ('2014-03-03 00:00:00', null),"
        " ('2014-05-03 07:00:00', 0)";
    QTest::newRow("days: many bills a day, voided runs between days")
        << Periods::BusinessDays << voidedRuns << "" << QStringList{"2014-05-03", "2014-03-03", "2012-03-01"};
    QTest::newRow("months: the same bills")
        << Periods::Months << voidedRuns << "" << QStringList{"2012-03", "2014-03", "2014-05"};
    QTest::newRow("years: the same bills")
        << Periods::Years << voidedRuns << "" << QStringList{"2012", "2014"};
    // A period is the leading part of the stored text, not a parsed date. '2012' is therefore its
    // own day and month, the empty text is a period too, and both forms of 2012-03-04 fall on one
    // day.
    const QString oddTexts =
        "('', 0), ('2012', 0), ('2012-03-04', 0), ('2012-03-04T10:00:00', 0), ('2012-03-05 10:00', 0)";
    QTest::newRow("days: no time, a T, an empty and a short text")
        << Periods::BusinessDays << oddTexts << "" << QStringList{"2012-03-05", "2012-03-04", "2012", ""};
    QTest::newRow("months: the same texts")
        << Periods::Months << oddTexts << "" << QStringList{"", "2012", "2012-03"};
    // The first top-up counts on 2012-03-09, not on its creation day 03-02. An empty or null bill
    // date falls back to the creation time, and a top-up with neither adds no day.
    QTest::newRow("days: top-ups on their bill date, else their creation time")
        << Periods::BusinessDays << "('2012-03-01 09:00:00', 0)"
        << "('2012-03-09', '2012-03-02 10:00:00'), ('', '2012-03-03 10:00:00'), (null, '2012-03-01 "
           "12:00:00'),"
           " (null, null)"
        << QStringList{"2012-03-09", "2012-03-03", "2012-03-01"};
}

void tst_dm_DAO_Lookups::periodsOfOddTimes()
{
    QFETCH(Periods, kind);
    QFETCH(QString, bills);
    QFETCH(QString, topUps);
    QFETCH(QStringList, expected);
    exec("insert into Sale_Bill (dtmFillDate, intBackOut) values " + bills);
    // Without this check an empty text would leave an insert with no values, which is not valid
    // SQL.
    if (!topUps.isEmpty())
        exec("insert into SaveMoneyBill (dtmBillDate, dtmCreateTime) values " + topUps);
    QStringList list;
    QString plain;
    // Only a null fill date is filtered out. An empty text passes, which the odd texts rely on.
    const QString saleBills = " from Sale_Bill where coalesce(intBackOut,0)=0 and dtmFillDate is not null";
    switch (kind) {
    case Periods::Years:
        dm_DAO->ListSaleYears(list);
        plain = "select distinct substr(dtmFillDate,1,4) as p" + saleBills + " order by p";
        break;
    case Periods::Months:
        dm_DAO->ListSaleMonths(list);
        plain = "select distinct substr(dtmFillDate,1,7) as p" + saleBills + " order by p";
        break;
    // The data rows use years, months and business days, so this branch stands for the days. A row
    // with EmployeeMonths would also end up here.
    default:
        dm_DAO->ListBusinessDays(list);
        // nullif turns an empty bill date into null so that coalesce can move on to the creation
        // time. union, unlike union all, drops a day found in both tables.
        plain = "select p from (select substr(dtmFillDate,1,10) as p" + saleBills +
                " union select substr(coalesce(nullif(dtmBillDate,''),dtmCreateTime),1,10)"
                " from SaveMoneyBill where coalesce(nullif(dtmBillDate,''),dtmCreateTime) is not null)"
                " order by p desc";
        break;
    }
    QCOMPARE(list, expected);
    // Reading every bill gives the same periods.
    QCOMPARE(rows(plain), expected);
}

void tst_dm_DAO_Lookups::wageItemAmount_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("employee");
    QTest::addColumn<QString>("expected");

    // The amount is looked up from the employee's setting to the job's and then the item's, and
    // the first one that is not null wins. A stored 0 is a value, so it hides the 50 of job 2.
    QTest::newRow("the employee's own 0 before the job's 50") << 1 << 10 << "0.00";
    QTest::newRow("an empty own amount: the job's") << 1 << 11 << "50.00";
    QTest::newRow("no job amount: the item's") << 1 << 12 << "30.00";
    QTest::newRow("no job: the item's") << 1 << 13 << "30.00";
    QTest::newRow("nothing set") << 2 << 11 << "0.00";
    // Employee 10 has a setting of 70 for item 3, but without the item itself the amount is 0.
    QTest::newRow("an item that does not exist") << 3 << 10 << "0.00";
}

void tst_dm_DAO_Lookups::wageItemAmount()
{
    QFETCH(int, item);
    QFETCH(int, employee);
    QFETCH(QString, expected);
    exec("insert into WageItem (intID, decMoney) values (1, 30), (2, null)");
    exec("insert into WageItemJobSetting (intItemID, intJobID, decMoney) values (1, 2, 50), (1, 3, null),"
         " (2, 2, null)");
    exec("insert into WageItemEmployeeSetting (intItemID, intEmployeeID, decMoney) values (1, 10, 0), (1, "
         "11, null),"
         " (3, 10, 70)");
    QCOMPARE(dm_DAO->GetEmployeeWageItemAmount(item, employee).toString(2), expected);
}

void tst_dm_DAO_Lookups::deleteJobEmployeesWageItem()
{
    exec("insert into WageItemEmployeeSetting (intItemID, intEmployeeID, decMoney) values (1, 10, 1), (1, "
         "11, 2),"
         " (1, 12, 3), (2, 10, 4)");
    exec("insert into WageItemJobSetting (intItemID, intJobID, decMoney) values (1, 2, 50)");
    // Job 2 is held by employees 10 and 11, so their rows for item 1 go. Employee 12 has job 3 and
    // keeps his, and the row for item 2 is untouched.
    dm_DAO->DeleteJobEmployeesWageItem(1, 2);
    QCOMPARE(rows("select intItemID, intEmployeeID from WageItemEmployeeSetting order by intID"),
             (QStringList{"1|12", "2|10"}));
    // The setting of the job itself is not part of the deletion.
    QCOMPARE(rows("select count(*) from WageItemJobSetting"), QStringList{"1"});
}

void tst_dm_DAO_Lookups::extraRecordCategoryList()
{
    exec("insert into ExtraRecord_Category (intID, intKind, vhrCode, vhrName) values (5, 1, '02', 'Notes'),"
         " (6, 1, '01', 'Visits'), (7, 2, '01', 'Other')");
    TPickList list;
    dm_DAO->FillExtraRecordCategoryList(list, 1);
    // No category has kind 3. The call adds nothing and leaves the entries of the first call in
    // place.
    dm_DAO->FillExtraRecordCategoryList(list, 3);
    // Entries are ordered by code and not by id: '01' with id 6 comes before '02' with id 5. Texts
    // and ids keep the same order.
    QCOMPARE(list.texts(), (QStringList{"01:Visits", "02:Notes"}));
    QCOMPARE(list.ids(), (QList<int>{6, 5}));
}

KORVANE_TEST_MAIN(tst_dm_DAO_Lookups)

} // namespace tst_dm_DAO_Lookups_unit
#include "tst_dm_DAO_Lookups.moc"
