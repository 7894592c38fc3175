// Employee rows, wage items and wage periods, without windows.
#include "core/DMSys.h"
#include "core/DbSchema.h"
#include "core/Errors.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ErrorOf.h"
#include "core/testsupport/OtherProgram.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "devices/dm_Enroll.h"
#include "staff/EmployeeRecords.h"
#include "staff/WageItems.h"
#include "staff/WagePeriods.h"

#include "core/testsupport/TestRegistry.h"
#include <QSqlQuery>
#include <QtTest>

namespace tst_StaffRecords_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

namespace {

// Writes the row by plain SQL, past TEmployeeRecords and its checks, so a test can set up deleted
// rows or taken codes directly. An empty card is stored as NULL, not as an empty text. The status
// is fixed at 1.
int addStaffRow(const QString& code, const QString& name, int deleted = 0, const QString& card = QString())
{
    exec(
        "insert into Employee (vhrCode, vhrName, bitIsDel, intStatus, vhrEmpCardCode) values (?, ?, ?, 1, ?)",
        {code, name, deleted, card.isEmpty() ? QVariant() : QVariant(card)});
    // The new row is found as the one with the largest intID, which holds while ids grow with each
    // insert.
    return value("select max(intID) from Employee").toInt();
}

// Stores the key as given, so a test can leave gaps or start at a high number. The tests mark a
// stopped item with -1, not 1.
void addWageItemRow(const QString& code, const QString& name, const QString& key, int stopped = 0)
{
    exec("insert into WageItem (vhrCode, vhrName, vhrKey, intIsAdd, decMoney, intShowNO, bitIsStop)"
         " values (?, ?, ?, 1, 0, 0, ?)",
         {code, name, key, stopped});
}

// Takes the begin date as yyyy-MM-dd text. The unique index on year and month refuses a second row
// for the same month, so a test that needs twins has to drop that index first.
void addPeriodRow(int year, int month, const QString& begin, int posted, int current)
{
    exec("insert into AccountMonth (intAccountYear, intAccountPeriod, dtmBeginDate, intIsPost, intIsThis)"
         " values (?, ?, ?, ?, ?)",
         {year, month, begin, posted, current});
}

// Gives the whole table as one "year|month|begin|posted|current" text per row, in order of
// insertion and not of month. Comparing two such lists shows whether a call changed, added or
// removed anything.
QStringList periodRows()
{
    return rows(
        "select intAccountYear, intAccountPeriod, dtmBeginDate, intIsPost, intIsThis from AccountMonth"
        " order by intID");
}

// Turns a thrown error into its text so that it can be compared with the expected message. An
// empty result stands for "nothing was thrown". Only exceptions derived from std::exception are
// caught; others go on to the test runner.
QString errorOfStaff(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

} // namespace

// Qt Test calls init and cleanup around each test function and, where there is a _data function,
// around each of its rows. A test therefore starts with newly built global objects and adds the
// rows it needs itself. As the class has Q_OBJECT in a .cpp file, the .moc include at the end has
// to stay.
class tst_StaffRecords : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newEmployeeStatusAndCode();
    void employeeChecks_data();
    void employeeChecks();
    void saveAndDelete();

    void wageItemKeys_data();
    void wageItemKeys();
    void wageItemChecks_data();
    void wageItemChecks();
    void wageItemStopAndList();

    void yearPeriods_data();
    void yearPeriods();
    void emptyTableChoosesMonth();
    void postedLastPeriodMovesOn();
    void storedTwinPeriodsMerged_data();
    void storedTwinPeriodsMerged();
    void cancelledChoice();
    void chosenMonthWithoutRowIsCreated();
    void settingPeriodsReachNextYear();
    void startDayMovesBeginDates();
    void resetFromSkipsPosted();
    void firstUse_data();
    void firstUse();
    void firstUseBackupFailure();

private:
    // Made before the other objects and released after them, so the home outlives the database
    // connection held by DMSys.
    std::unique_ptr<TestHome> m_home;
    // Supplies scripted answers to questions and records the messages and questions shown, which
    // the tests then compare.
    std::unique_ptr<ScriptedMessenger> m_msg;
    // Owns the object; the global dm_Enroll only points at it and must be cleared before this is
    // reset.
    std::unique_ptr<Tdm_Enroll> m_enroll;
};

// The order matters: the home comes before TDMSys, and DMSys must exist before its connection can
// be handed to dm_DAO.
void tst_StaffRecords::init()
{
    m_home = std::make_unique<TestHome>();
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    // Rows saved through dm_DAO have to land in the same database that DMSys and the tests' own
    // SQL read.
    dm_DAO->BindConnection(DMSys->Connection());
    m_enroll = std::make_unique<Tdm_Enroll>();
    dm_Enroll = m_enroll.get();
    m_msg = std::make_unique<ScriptedMessenger>();
}

// Takes things down in the reverse order of init. dm_DAO goes before DMSys because it was bound to
// that connection, and the globals are set to null so that no stale pointer reaches the next test.
void tst_StaffRecords::cleanup()
{
    m_msg.reset();
    dm_Enroll = nullptr;
    m_enroll.reset();
    delete dm_DAO;
    dm_DAO = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
}

// The next code follows the largest one among rows that are not deleted: with 0007 in use and 0042
// deleted it is 0008, padded to four digits. The regular flag decides the stored status, 1 for
// true and 0 for false.
void tst_StaffRecords::newEmployeeStatusAndCode()
{
    addStaffRow("0007", "甲");
    addStaffRow("0042", "乙", 1); // deleted rows do not count
    for (bool regular : {false, true}) {
        TEmployeeRecords::TEmployee e = TEmployeeRecords::NewEmployee(regular, 3);
        QCOMPARE(e.code, QString("0008"));
        QCOMPARE(e.jobId, 3);
        e.name = regular ? "正式" : "试用";
        const int id = TEmployeeRecords::Save(e);
        QCOMPARE(value("select intStatus || '|' || bitIsDel || '|' || intJobID from Employee where intID = ?",
                       {id})
                     .toString(),
                 QString("%1|0|3").arg(regular ? 1 : 0));
        // Moves the saved row off code 0008. Otherwise the second pass would find 0008 in use and
        // the expected code would no longer be the same in both passes.
        exec("update Employee set vhrCode = 'x' || intID where intID = ?", {id});
    }
}

// An empty message marks a row that must be accepted. For a refused one, field names the column
// that the message is about.
void tst_StaffRecords::employeeChecks_data()
{
    QTest::addColumn<int>("editOf"); // 0 new, else the row of that code
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("field");

    QTest::newRow("empty code") << 0 << "  "
                                << "新"
                                << ""
                                << "编码不能为空！"
                                << "vhrCode";
    QTest::newRow("empty name") << 0 << "0100"
                                << " "
                                << ""
                                << "姓名不能为空！"
                                << "vhrName";
    QTest::newRow("code taken") << 0 << "0001"
                                << "新"
                                << ""
                                << "编码已被使用，请重新输入未使用的编码！"
                                << "vhrCode";
    // The blanks around the name show that it is trimmed before it is compared with the stored
    // names.
    QTest::newRow("name taken") << 0 << "0100"
                                << " 张三 "
                                << ""
                                << "姓名不能重复，请重新输入！"
                                << "vhrName";
    QTest::newRow("card taken") << 0 << "0100"
                                << "新"
                                << "C1"
                                << "卡号不能重复，请重新输入！"
                                << "vhrEmpCardCode";
    // Code, name and card all belong to the deleted employee 0009, so this passes only if the
    // uniqueness checks skip deleted rows.
    QTest::newRow("deleted code and name reused") << 0 << "0009"
                                                  << "旧人"
                                                  << "C9"
                                                  << ""
                                                  << "";
    // Employees 0002 and 0003 already have no card, so a missing card must not count as a
    // duplicate.
    QTest::newRow("no card twice") << 0 << "0100"
                                   << "新"
                                   << ""
                                   << ""
                                   << "";
    // The values are those already stored in the edited row; the checks have to leave out the
    // row's own id or no unchanged employee could be saved.
    QTest::newRow("own code, name and card") << 1 << "0001"
                                             << "张三"
                                             << "C1"
                                             << ""
                                             << "";
    QTest::newRow("edit to another's name") << 1 << "0001"
                                            << "李四"
                                            << ""
                                            << "姓名不能重复，请重新输入！"
                                            << "vhrName";
}

// Validate and Save must agree. What Validate reports as a message, Save has to throw with the
// same text, and what Validate accepts, Save has to store.
void tst_StaffRecords::employeeChecks()
{
    QFETCH(int, editOf);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, card);
    QFETCH(QString, message);
    QFETCH(QString, field);
    const int first = addStaffRow("0001", "张三", 0, "C1");
    addStaffRow("0002", "李四");
    addStaffRow("0003", "王五");
    addStaffRow("0009", "旧人", 1, "C9");
    TEmployeeRecords::TEmployee e;
    // Id 0 means a new employee. Any other editOf value edits the employee with code 0001,
    // whatever the number is.
    e.id = editOf ? first : 0;
    e.code = code;
    e.name = name;
    e.empCardCode = card;
    const TEmployeeRecords::TCheck check = TEmployeeRecords::Validate(e);
    QCOMPARE(check.message, message);
    QCOMPARE(check.field, field);
    if (!message.isEmpty()) {
        // An unchanged row count shows that the refused Save stopped before inserting anything.
        const int before = value("select count(*) from Employee").toInt();
        QCOMPARE(errorOfStaff([&] { TEmployeeRecords::Save(e); }), message);
        QCOMPARE(value("select count(*) from Employee").toInt(), before);
    } else {
        // Save returns a positive id both for a new employee and for an edited one.
        QVERIFY(TEmployeeRecords::Save(e) > 0);
    }
}

// Follows one employee through saving, loading, a status change and deletion. Name and card are
// entered with blanks around them and must come back trimmed.
void tst_StaffRecords::saveAndDelete()
{
    TEmployeeRecords::TEmployee e = TEmployeeRecords::NewEmployee(true, 0);
    e.name = "  赵六 ";
    e.birthday = QDate(1990, 2, 3);
    // The third decimal is there to test rounding: 2500.555 must read back as 2500.56.
    e.basePay = Money::fromDouble(2500.555);
    e.nativePlace = "杭州";
    e.empCardCode = " E01 ";
    const int id = TEmployeeRecords::Save(e);
    const auto back = TEmployeeRecords::Load(id);
    QVERIFY(back);
    QCOMPARE(back->name, QString("赵六"));
    QCOMPARE(back->birthday, QDate(1990, 2, 3));
    QCOMPARE(back->basePay.toString(), QString("2500.56"));
    QCOMPARE(back->nativePlace, QString("杭州"));
    QCOMPARE(back->empCardCode, QString("E01"));

    TEmployeeRecords::SetStatus(id, TEmployeeRecords::Left);
    QCOMPARE(value("select intStatus from Employee where intID = ?", {id}).toInt(), 2);

    // A second employee with enrolment data of his own, to show that deleting the first one
    // removes no more than it should.
    const int other = addStaffRow("0050", "别人");
    dm_DAO->SaveEnrollData(2, 0, id, 0, "finger-a");
    dm_DAO->SaveEnrollData(2, 0, other, 0, "finger-b");
    exec("insert into EmployeeEnroll (intEmployeeID, intEnrollID, intEnrollNO) values (?, 1, 2), (?, 2, 5)",
         {id, other});
    // Deletion works in two ways: the Employee row stays and is only flagged with bitIsDel, while
    // the employee's rows in EmployeeEnroll and EnrollData are really removed. The list query must
    // then leave the employee out.
    TEmployeeRecords::Delete(id);
    QCOMPARE(value("select bitIsDel from Employee where intID = ?", {id}).toInt(), 1);
    QCOMPARE(rows("select intEmployeeID from EmployeeEnroll"), QStringList{QString::number(other)});
    QCOMPARE(rows("select cast(datEnroll as text) from EnrollData"), QStringList{"finger-b"});
    QVERIFY(!rows(TEmployeeRecords::ListSql(QString())).join(',').contains("赵六"));
}

// The column next holds either the key the new item must get or, when it does not begin with
// "Item", the error text that Save must throw.
void tst_StaffRecords::wageItemKeys_data()
{
    QTest::addColumn<QStringList>("keys"); // "key" or "key!" for a stopped item
    QTest::addColumn<QString>("next");
    QTest::newRow("first") << QStringList() << "Item1";
    QTest::newRow("up to 7, some stopped")
        << QStringList{"Item1", "Item2!", "Item3", "Item4", "Item5!", "Item6", "Item7!"} << "Item8";
    // Free numbers below the largest are not filled: Item2 and Item12 give Item13, not Item1 or
    // Item3. The stopped Item12 counts like an active one.
    QTest::newRow("gap keeps counting from the largest") << QStringList{"Item2", "Item12!"} << "Item13";
    // Sorted as text, "Item9" comes after "Item10", and the next key would be Item10 again. Only a
    // comparison by number gives Item11.
    QTest::newRow("number, not text, order") << QStringList{"Item9", "Item10"} << "Item11";
    QTest::newRow("29 gives 30") << QStringList{"Item29"} << "Item30";
    // Once Item30 exists no further item can be added, even though it is stopped and numbers such
    // as Item4 were never used.
    QTest::newRow("30 is the last") << QStringList{"Item3", "Item30!"} << "工资项目超过规定数量";
}

// Key numbers are handed out by Save, so the test sets only code, name and nature and then reads
// the key back by the item's code.
void tst_StaffRecords::wageItemKeys()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, next);
    int n = 0;
    for (QString key : keys) {
        // The "!" is a mark of the test data only and is taken off before the key is stored;
        // "Item2!" becomes key Item2 with bitIsStop -1.
        const bool stopped = key.endsWith('!');
        key.remove('!');
        ++n;
        addWageItemRow(QString::number(n), "项" + QString::number(n), key, stopped ? -1 : 0);
    }
    TWageItems::TWageItem item;
    item.code = "900";
    item.name = "新项目";
    item.isAdd = -1;
    const QString error = errorOfStaff([&] { TWageItems::Save(item); });
    if (next.startsWith("Item")) {
        QCOMPARE(error, QString());
        QCOMPARE(
            value("select vhrKey || '|' || bitIsStop || '|' || intIsAdd from WageItem where vhrCode = '900'")
                .toString(),
            next + "|0|-1");
    } else {
        QCOMPARE(error, next);
        // A refused item must leave the table with just the rows inserted above.
        QCOMPARE(value("select count(*) from WageItem").toInt(), keys.size());
    }
}

// The cases run against two stored items: 1 罚款, active, and 2 旧项, stopped. An empty message means
// that the item is valid.
void tst_StaffRecords::wageItemChecks_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("isAdd");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty code") << " "
                                << "奖金" << 1 << "工资项目编码不能为空！";
    QTest::newRow("empty name") << "5"
                                << "  " << 1 << "工资项目名称不能为空！";
    QTest::newRow("基本工资") << "5"
                              << "基本工资" << 1 << "用户不能定义【基本工资】，请重新输入名称！";
    QTest::newRow("项目提成") << "5"
                              << "项目提成" << 1 << "用户不能定义【项目提成】，请重新输入名称！";
    QTest::newRow("营业额提成") << "5"
                                << "营业额提成" << 1 << "用户不能定义【营业额提成】，请重新输入名称！";
    // The reserved names are compared after trimming, so blanks are no way around the rule, and
    // the message quotes the trimmed name.
    QTest::newRow("合计 with blanks") << "5"
                                      << " 合计 " << 1 << "用户不能定义【合计】，请重新输入名称！";
    QTest::newRow("no nature") << "5"
                               << "奖金" << 0 << "性质不能为空！";
    // Code 2 belongs to a stopped item. Unlike the code of a deleted employee, it stays taken.
    QTest::newRow("code of a stopped item") << "2"
                                            << "奖金" << 1 << "编码已被使用，请重新输入未使用的编码！";
    QTest::newRow("name taken") << "5"
                                << " 罚款 " << -1 << "名称不能重复，请重新输入名称！";
    QTest::newRow("fine") << "5"
                          << "奖金" << 1 << "";
}

void tst_StaffRecords::wageItemChecks()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(int, isAdd);
    QFETCH(QString, message);
    addWageItemRow("1", "罚款", "Item1");
    addWageItemRow("2", "旧项", "Item2", -1);
    TWageItems::TWageItem item;
    item.code = code;
    item.name = name;
    item.isAdd = isAdd;
    QCOMPARE(TWageItems::Validate(item).message, message);
    // Editing an item against itself passes the uniqueness checks.
    const auto own = TWageItems::Load(value("select intID from WageItem where vhrCode = '1'").toInt());
    QVERIFY(own);
    QVERIFY(TWageItems::Validate(*own).ok());
}

// ListSql(true) selects the stopped items and ListSql(false) the active ones. It is used here as a
// subquery, so its text has to remain a single select without a closing semicolon.
void tst_StaffRecords::wageItemStopAndList()
{
    addWageItemRow("1", "A", "Item1");
    addWageItemRow("2", "B", "Item2", -1);
    addWageItemRow("3", "C", "Item3");
    QCOMPARE(rows("select vhrName from (" + TWageItems::ListSql(true) + ")"), QStringList{"B"});
    QCOMPARE(rows("select vhrName from (" + TWageItems::ListSql(false) + ")"), (QStringList{"A", "C"}));
    // One item is active and the other stopped, so the two calls show that ToggleStop works in
    // both directions. The item keeps its key when stopped.
    TWageItems::ToggleStop(value("select intID from WageItem where vhrName = 'A'").toInt());
    TWageItems::ToggleStop(value("select intID from WageItem where vhrName = 'B'").toInt());
    QCOMPARE(rows("select vhrName from (" + TWageItems::ListSql(true) + ")"), QStringList{"A"});
    QCOMPARE(rows("select vhrName from (" + TWageItems::ListSql(false) + ")"), (QStringList{"B", "C"}));
    QCOMPARE(value("select vhrKey from WageItem where vhrName = 'A'").toString(), QString("Item1"));
}

// Periods are created for the months after the given one: 0 gives the whole year, 10 gives
// November and December, and 12 gives the whole following year.
void tst_StaffRecords::yearPeriods_data()
{
    QTest::addColumn<int>("startDay");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<QStringList>("created"); // "year|month|begin", first and a few
    // A start day that a month does not have moves back to the month's last day: day 31 becomes
    // February 28 and April 30, but March is on the 31st again.
    QTest::newRow("whole year, day 31")
        << 31 << 2025 << 0
        << QStringList{"2025|1|2025-01-31", "2025|2|2025-02-28",  "2025|3|2025-03-31",  "2025|4|2025-04-30",
                       "2025|5|2025-05-31", "2025|6|2025-06-30",  "2025|7|2025-07-31",  "2025|8|2025-08-31",
                       "2025|9|2025-09-30", "2025|10|2025-10-31", "2025|11|2025-11-30", "2025|12|2025-12-31"};
    QTest::newRow("after October, day 30, leap year")
        << 30 << 2028 << 10 << QStringList{"2028|11|2028-11-30", "2028|12|2028-12-30"};
    // 2028 is a leap year, so day 29 exists in February and needs no shortening.
    QTest::newRow("after December: the next year")
        << 29 << 2027 << 12
        << QStringList{"2028|1|2028-01-29", "2028|2|2028-02-29",  "2028|3|2028-03-29",  "2028|4|2028-04-29",
                       "2028|5|2028-05-29", "2028|6|2028-06-29",  "2028|7|2028-07-29",  "2028|8|2028-08-29",
                       "2028|9|2028-09-29", "2028|10|2028-10-29", "2028|11|2028-11-29", "2028|12|2028-12-29"};
    QTest::newRow("start day not set") << 0 << 2026 << 11 << QStringList{"2026|12|2026-12-01"};
}

void tst_StaffRecords::yearPeriods()
{
    QFETCH(int, startDay);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(QStringList, created);
    // With this profile row removed and no call of SetWageStartDay, the case with startDay 0 runs
    // without a stored day, and periods must then begin on the 1st.
    exec("delete from BasicData_SystemProfile where intID = 103");
    if (startDay > 0)
        QVERIFY(DMSys->SetWageStartDay(startDay));
    TWagePeriods::CreateYearPeriods(year, month);
    // Compares the complete table in insertion order, so a missing, extra or misplaced month fails
    // the test.
    QCOMPARE(rows("select intAccountYear, intAccountPeriod, dtmBeginDate from AccountMonth order by intID"),
             created);
    // New periods are neither posted nor current; choosing the current one is a separate step.
    QCOMPARE(value("select count(*) from AccountMonth where intIsPost <> 0 or intIsThis <> 0").toInt(), 0);
}

// With no periods at all, EnsureCurrentPeriod asks for a month, creates the twelve periods of that
// year and marks the chosen one as current.
void tst_StaffRecords::emptyTableChoosesMonth()
{
    QVERIFY(DMSys->SetWageStartDay(31));
    QList<int> preset;
    // The month is passed in and out through the references. This chooser notes the suggestion,
    // 2025 and 3 from the given date, and accepts it by leaving both values alone.
    const auto chooser = [&](int& y, int& m) {
        preset << y << m;
        return true;
    };
    QVERIFY(!TWagePeriods::HasCurrentPeriod());
    QVERIFY(TWagePeriods::EnsureCurrentPeriod(chooser, QDate(2025, 3, 14)));
    QCOMPARE(preset, (QList<int>{2025, 3}));
    QCOMPARE(value("select count(*) from AccountMonth").toInt(), 12);
    QCOMPARE(rows("select intAccountPeriod, dtmBeginDate from AccountMonth where intIsThis = 1"),
             QStringList{"3|2025-03-31"});
    QVERIFY(TWagePeriods::HasCurrentPeriod());
}

// When the year's twelve periods are posted and none is current, the next one follows without a
// question: the periods of 2026 are created and January becomes current. The chooser is passed
// only to prove that it is not called.
void tst_StaffRecords::postedLastPeriodMovesOn()
{
    for (int m = 1; m <= 12; ++m)
        addPeriodRow(2025, m, QString("2025-%1-01").arg(m, 2, 10, QChar('0')), 1, 0);
    bool asked = false;
    QVERIFY(TWagePeriods::EnsureCurrentPeriod(
        [&](int&, int&) {
            asked = true;
            return true;
        },
        QDate(2026, 1, 2)));
    QVERIFY(!asked);
    QCOMPARE(value("select count(*) from AccountMonth where intAccountYear = 2026").toInt(), 12);
    QCOMPARE(rows("select intAccountYear, intAccountPeriod from AccountMonth where intIsThis = 1"),
             QStringList{"2026|1"});
}

void tst_StaffRecords::storedTwinPeriodsMerged_data()
{
    // Copies of March 2025 stored before a month had one period, oldest
    // first, as "begin|posted|current"; the one period the schema update
    // leaves, on the oldest row. A June period without twin stays.
    QTest::addColumn<QStringList>("copies");
    QTest::addColumn<QString>("merged");
    QTest::newRow("idle copy and current copy")
        << QStringList{"2025-03-01|0|0", "2025-03-15|0|1"} << "2025-03-15|0|1";
    QTest::newRow("idle copy and posted copy")
        << QStringList{"2025-03-01|0|0", "2025-03-15|1|0"} << "2025-03-15|1|0";
    // Posted wins over current: the merged period is posted and no longer current. Its begin date
    // still comes from the later copy, as in the other cases.
    QTest::newRow("posted copy and current copy")
        << QStringList{"2025-03-01|1|0", "2025-03-15|0|1"} << "2025-03-15|1|0";
    QTest::newRow("three idle copies")
        << QStringList{"2025-03-01|0|0", "2025-03-10|0|0", "2025-03-20|0|0"} << "2025-03-20|0|0";
}

// Rebuilds the older state of the table, stores twins in it and lets DbSchema::apply bring it up
// to date. The result must be one March row that keeps the id of the oldest copy, with the date
// and flags given in merged.
void tst_StaffRecords::storedTwinPeriodsMerged()
{
    QFETCH(QStringList, copies);
    QFETCH(QString, merged);
    // A database from before a month had one period.
    exec("drop index UX_AccountMonth_Period");
    exec("create index IX_AccountMonth_Period ON AccountMonth (intAccountYear, intAccountPeriod)");
    // With its entry gone, the script counts as not yet run, so apply carries it out again on the
    // rows added below.
    exec("delete from Sys_SchemaVersion where vhrFile = '1040_unique_wage_periods.sql'");
    addPeriodRow(2025, 6, "2025-06-01", 0, 0);
    for (const QString& c : copies) {
        const QStringList f = c.split('|');
        addPeriodRow(2025, 3, f.at(0), f.at(1).toInt(), f.at(2).toInt());
    }
    const int oldest = value("select min(intID) from AccountMonth where intAccountPeriod = 3").toInt();
    QSqlDatabase db = DMSys->Connection();
    DbSchema::apply(db);
    QCOMPARE(
        rows("select intID, dtmBeginDate, intIsPost, intIsThis from AccountMonth where intAccountPeriod = 3"),
        QStringList{QString("%1|%2").arg(oldest).arg(merged)});
    QCOMPARE(rows("select dtmBeginDate, intIsPost, intIsThis from AccountMonth where intAccountPeriod = 6"),
             QStringList{"2025-06-01|0|0"});
    // From now on a month has one period.
    QVERIFY(
        !QSqlQuery(db).exec("insert into AccountMonth (intAccountYear, intAccountPeriod) values (2025, 6)"));
    // March and June are already there, so only the other ten months may be added; the total of 12
    // shows that existing months are skipped.
    TWagePeriods::CreateYearPeriods(2025, 0);
    QCOMPARE(value("select count(*) from AccountMonth").toInt(), 12);
}

// A chooser that returns false means cancel: no period is returned, no message appears and no row
// becomes current, although January 2025 exists and fits the date.
void tst_StaffRecords::cancelledChoice()
{
    addPeriodRow(2025, 1, "2025-01-01", 0, 0);
    const auto period = TWagePeriods::LoadCurrentPeriod([](int&, int&) { return false; },
                                                        QDateTime(QDate(2025, 1, 5), QTime(9, 0)));
    QVERIFY(!period);
    QVERIFY(m_msg->messages.isEmpty());
    QCOMPARE(value("select count(*) from AccountMonth where intIsThis = 1").toInt(), 0);
}

// The chosen month lies outside the stored year. June 2024 has to be created first, with its begin
// date taken from start day 15, and is then returned as the current period.
void tst_StaffRecords::chosenMonthWithoutRowIsCreated()
{
    QVERIFY(DMSys->SetWageStartDay(15));
    addPeriodRow(2025, 1, "2025-01-15", 0, 0);
    const auto period = TWagePeriods::LoadCurrentPeriod(
        [](int& y, int& m) {
            y = 2024;
            m = 6;
            return true;
        },
        QDateTime(QDate(2025, 1, 5), QTime(9, 0)));
    QVERIFY(period);
    QCOMPARE(period->year, 2024);
    QCOMPARE(period->month, 6);
    QCOMPARE(period->begin, QDate(2024, 6, 15));
    QVERIFY(!m_msg->messages.contains("未创建会计期间，请重试..."));
}

// The list starts at the given month and runs on through the next year: October to December 2025
// plus twelve months of 2026, 15 entries. The posted months before October are left out.
void tst_StaffRecords::settingPeriodsReachNextYear()
{
    for (int m = 1; m <= 12; ++m)
        addPeriodRow(2025, m, QString("2025-%1-01").arg(m, 2, 10, QChar('0')), m < 10 ? 1 : 0, m == 10);
    TWagePeriods::CreateYearPeriods(2025, 12);
    QStringList listed;
    for (const auto& p : TWagePeriods::SettingPeriods(2025, 10))
        listed << QString("%1-%2").arg(p.year).arg(p.month);
    QStringList expected{"2025-10", "2025-11", "2025-12"};
    for (int m = 1; m <= 12; ++m)
        expected << QString("2026-%1").arg(m);
    QCOMPARE(listed, expected);
}

// ApplyStartDay stores the new day and moves the begin dates of the periods it is given. December
// 2027 is not in the list from January 2028 on and keeps its date. February is shortened to the
// 29th in leap year 2028 and to the 28th in 2027.
void tst_StaffRecords::startDayMovesBeginDates()
{
    addPeriodRow(2027, 12, "2027-12-01", 1, 0);
    for (int m = 1; m <= 3; ++m)
        addPeriodRow(2028, m, QString("2028-0%1-01").arg(m), 0, m == 1);
    TWagePeriods::ApplyStartDay(30, TWagePeriods::SettingPeriods(2028, 1));
    QCOMPARE(DMSys->GetWageStartDay(), 30);
    QCOMPARE(rows("select dtmBeginDate from AccountMonth order by intID"),
             (QStringList{"2027-12-01", "2028-01-30", "2028-02-29", "2028-03-30"}));
    exec("delete from AccountMonth");
    for (int m = 1; m <= 3; ++m)
        addPeriodRow(2027, m, QString("2027-0%1-01").arg(m), 0, m == 1);
    TWagePeriods::ApplyStartDay(30, TWagePeriods::SettingPeriods(2027, 1));
    QCOMPARE(rows("select dtmBeginDate from AccountMonth order by intID"),
             (QStringList{"2027-01-30", "2027-02-28", "2027-03-30"}));
}

// ResetFrom takes the entry at the given index as the start and numbers the following rows month
// by month, with the start's day of the month. Posted rows keep their values but still use up
// their place in the count.
void tst_StaffRecords::resetFromSkipsPosted()
{
    addPeriodRow(2025, 10, "2025-10-05", 0, 1);
    addPeriodRow(2025, 11, "2025-11-01", 1, 0); // posted: keeps its own
    addPeriodRow(2025, 12, "2025-12-01", 0, 0);
    addPeriodRow(2026, 5, "2026-05-01", 0, 0);
    const auto periods = TWagePeriods::SettingPeriods(2025, 10);
    TWagePeriods::ResetFrom(periods, 0);
    // From October 5 the walk reaches the posted November, which stays, then December, which moves
    // to the 5th. The row for May 2026 is next in line and becomes January 2026.
    QCOMPARE(periodRows(), (QStringList{"2025|10|2025-10-05|0|1", "2025|11|2025-11-01|1|0",
                                        "2025|12|2025-12-05|0|0", "2026|1|2026-01-05|0|0"}));
    // A walk that would give the posted November a second period changes
    // nothing.
    exec("delete from AccountMonth");
    // December is stored before the posted November here. The row after October would therefore
    // become November 2025, a month the posted row already holds, and ResetFrom throws.
    addPeriodRow(2025, 10, "2025-10-05", 0, 1);
    addPeriodRow(2025, 12, "2025-12-01", 0, 0);
    addPeriodRow(2025, 11, "2025-11-01", 1, 0);
    addPeriodRow(2026, 5, "2026-05-01", 0, 0);
    const QStringList outOfStep = periodRows();
    QCOMPARE(ErrorOf([] { TWagePeriods::ResetFrom(TWagePeriods::SettingPeriods(2025, 10), 0); }),
             QStringLiteral("2025年11月已有工资期间，不能重新设置"));
    QCOMPARE(periodRows(), outOfStep);
    // A posted row is no place to start from.
    const auto again = TWagePeriods::SettingPeriods(2025, 10);
    // Index 2 is the third row in insertion order, the posted November.
    TWagePeriods::ResetFrom(again, 2);
    QCOMPARE(periodRows(), outOfStep);

    // Posted on another workstation after the list was read: a posted
    // December keeps its date, a posted start writes nothing.
    exec("delete from AccountMonth");
    addPeriodRow(2025, 10, "2025-10-05", 0, 1);
    addPeriodRow(2025, 11, "2025-11-01", 1, 0);
    addPeriodRow(2025, 12, "2025-12-01", 0, 0);
    addPeriodRow(2026, 5, "2026-05-01", 0, 0);
    // Read before the other program posts December, so this list still shows that month as not
    // posted. ResetFrom has to go by the flag in the table and not by the one in the list.
    const auto listed = TWagePeriods::SettingPeriods(2025, 10);
    OtherProgram other;
    other.exec("update AccountMonth set intIsPost = 1 where intAccountPeriod = 12");
    TWagePeriods::ResetFrom(listed, 0);
    QCOMPARE(periodRows(), (QStringList{"2025|10|2025-10-05|0|1", "2025|11|2025-11-01|1|0",
                                        "2025|12|2025-12-01|1|0", "2026|1|2026-01-05|0|0"}));
    // Now the start itself is posted in the table but not in the old list. Nothing may change, not
    // even the January row, which is still open.
    other.exec("update AccountMonth set intIsPost = 1 where intAccountPeriod = 10");
    const QStringList postedStart = periodRows();
    TWagePeriods::ResetFrom(listed, 0);
    QCOMPARE(periodRows(), postedStart);
}

// The column after is the whole table after the call. Refused cases reuse before, so they also
// show that the current flag did not move.
void tst_StaffRecords::firstUse_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("after");
    const QStringList before{"2007|1|2007-01-01|0|1", "2007|9|2007-09-10|0|0"};
    QTest::newRow("2007-09 accepted")
        << 2007 << 9 << "" << QStringList{"2007|1|2007-01-01|0|0", "2007|9|2007-09-10|0|1"};
    QTest::newRow("2007-08 refused") << 2007 << 8 << "启用期间不能小于2007年9月" << before;
    // Month 12 is greater than 9, yet the case is refused: year and month have to be compared
    // together, not one by one.
    QTest::newRow("2006-12 refused") << 2006 << 12 << "启用期间不能小于2007年9月" << before;
    // The test sets start day 10, but a month created by this choice begins on the 1st all the
    // same.
    QTest::newRow("month without a row begins on the 1st")
        << 2025 << 4 << ""
        << QStringList{"2007|1|2007-01-01|0|0", "2007|9|2007-09-10|0|0", "2025|4|2025-04-01|0|1"};
}

// With January 2007 as the current period, LoadCurrentPeriod offers to choose the first month of
// use. An accepted choice makes a backup and moves the current flag; a refused one shows a message
// and the call still returns January 2007.
void tst_StaffRecords::firstUse()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(QString, message);
    QFETCH(QStringList, after);
    QVERIFY(DMSys->SetWageStartDay(10));
    addPeriodRow(2007, 1, "2007-01-01", 0, 1);
    addPeriodRow(2007, 9, "2007-09-10", 0, 0);
    // Answers are given in order: Ok to the first question, Yes to the confirmation of the chosen
    // month.
    m_msg->scriptAnswers({IMessenger::Ok, IMessenger::Yes});
    QList<int> preset;
    const QDateTime now(QDate(2025, 4, 3), QTime(8, 5));
    const auto period = TWagePeriods::LoadCurrentPeriod(
        [&](int& y, int& m) {
            preset << y << m;
            y = year;
            m = month;
            return true;
        },
        now);
    QVERIFY(period);
    // The chooser is offered August 2007, one month below the smallest accepted one, so taking the
    // suggestion unchanged would be refused.
    QCOMPARE(preset, (QList<int>{2007, 8}));
    QCOMPARE(periodRows(), after);
    const QString backup = TWagePeriods::FirstUseBackupFile(now);
    // The file name is built from the time passed in: April 3, 2025, 08:05 gives "20250403 0805".
    QVERIFY(backup.endsWith("/PeriodBack20250403 0805.mdbbak"));
    if (message.isEmpty()) {
        // Index 1 is the confirmation, the second question asked. value() returns an empty text if
        // it was never asked, so the comparison fails instead of the test crashing.
        QCOMPARE(m_msg->questions.value(1),
                 QString("您设置的启用期间是：%1年%2月，确定要设置吗？").arg(year).arg(month));
        QVERIFY(QFileInfo::exists(backup));
        QCOMPARE(period->year, year);
    } else {
        QCOMPARE(m_msg->messages, QStringList{message});
        QVERIFY(!QFileInfo::exists(backup));
        QCOMPARE(period->year, 2007);
        QCOMPARE(period->month, 1);
    }
}

// The backup is a condition for the change: if it cannot be written, SetFirstMonth returns false,
// reports the failure and leaves the periods as they were.
void tst_StaffRecords::firstUseBackupFailure()
{
    addPeriodRow(2007, 1, "2007-01-01", 0, 1);
    // A plain file where the backup folder must be: the copy cannot be made.
    QDir().mkpath(m_home->path());
    // Only the folder of the path is used, so the date passed here does not matter as long as the
    // folder does not depend on it.
    const QString folder =
        QFileInfo(TWagePeriods::FirstUseBackupFile(QDateTime::currentDateTime())).absolutePath();
    // A file cannot take the name of an existing directory, so one that is already there has to go
    // first.
    QDir(folder).removeRecursively();
    TestHome::writeFile(folder, "not a folder");
    m_msg->scriptAnswers({IMessenger::Yes});
    QVERIFY(!TWagePeriods::SetFirstMonth(2025, 4, QDateTime(QDate(2025, 4, 3), QTime(8, 5))));
    QCOMPARE(m_msg->messages, QStringList{"数据备份失败!"});
    QCOMPARE(periodRows(), QStringList{"2007|1|2007-01-01|0|1"});
}

KORVANE_TEST_MAIN(tst_StaffRecords)

} // namespace tst_StaffRecords_unit
#include "tst_StaffRecords.moc"
