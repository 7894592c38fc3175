// The employee settings and the employee queries.
#include "core/DMSys.h"
#include "core/dm_DAO.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "staff/DM_Employee.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_DM_Employee_unit {

using TestSql::exec;
using TestSql::value;

namespace {

// An existing row gets a new value only and keeps its category and key; a missing one is inserted
// with the placeholder key K. That is enough for the getters, which find a setting by its number.
void setStored(int id, const QVariant& v)
{
    exec("insert into BasicData_SystemProfile (intID, vhrCategory, vhrKey, vhrValue) values (?, 'Employee', "
         "'K', ?)"
         " on conflict(intID) do update set vhrValue = excluded.vhrValue",
         {id, v});
}

// The three columns come back joined by bars, such as "Employee|DistSpecify|1". A missing row
// gives an empty string, so a comparison fails without a crash.
QString stored(int id)
{
    return TestSql::rows("select vhrCategory, vhrKey, vhrValue from BasicData_SystemProfile where intID = ?",
                         {id})
        .value(0);
}

// Returns the new employee's intID. A job of 0 is stored as null, meaning no job.
int employee(const QString& code, const QString& name, int deleted = 0, int status = 0,
             const QString& cardCode = QString(), int job = 0)
{
    exec("insert into Employee (vhrCode, vhrName, bitIsDel, intStatus, vhrEmpCardCode, intJobID)"
         " values (?, ?, ?, ?, ?, ?)",
         {code, name, deleted, status, cardCode, job ? QVariant(job) : QVariant()});
    return value("select max(intID) from Employee").toInt();
}

// A bill with one line served by the employee for the commission money.
void servedLine(int employeeId, const QString& fillDate, int itemType, double gain, int settled = 1,
                int backOut = 0)
{
    // The bill code is the letter b with the next free number, which keeps it different for each
    // bill of a test.
    exec("insert into Sale_Bill (vhrBillCode, dtmFillDate, intIsAccount, intBackOut)"
         " values ('b' || (select coalesce(max(intID), 0) + 1 from Sale_Bill), ?, ?, ?)",
         {fillDate, settled, backOut});
    // The three inserts depend on each other: the line needs the bill's intID, and the employee's
    // share needs both.
    const int bill = value("select max(intID) from Sale_Bill").toInt();
    exec("insert into Sale_BillEntry (intBillID, intItemID, intItemType) values (?, 1, ?)", {bill, itemType});
    const int entry = value("select max(intID) from Sale_BillEntry").toInt();
    exec("insert into Sale_EntryEmployee (intSaleBillID, intSaleEntryID, intEmployeeID, decGainMoney)"
         " values (?, ?, ?, ?)",
         {bill, entry, employeeId, gain});
}

} // namespace

// Each test starts with new modules and a new TestHome. Most tests write rows straight into the
// tables with the helpers above and then ask the module, so the texts it has to cope with can be
// any, not just those its own setters write.
class tst_DM_Employee : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void emptyTableDefaults();
    void storedTexts_data();
    void storedTexts();
    void settersStoreAndKeep();
    void defaultSettingModeIsReadBack_data();
    void defaultSettingModeIsReadBack();
    void loadSettingsReadsCurrentValues();
    void activeEmployeesAndLookups();
    void recordTextKeepsSeparatorsInValues();
    void sumItemGain_data();
    void sumItemGain();
    void wageItemAmountByName();

private:
    std::unique_ptr<TestHome> m_home;
    // The same object as the global DM_Employee and deleted through it, so m_e must not be deleted
    // as well.
    TDM_Employee* m_e = nullptr;
};

// TestHome comes first and DMSys second, because dm_DAO is bound to the connection that DMSys
// provides.
void tst_DM_Employee::init()
{
    m_home = std::make_unique<TestHome>();
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    m_e = DM_Employee = new TDM_Employee;
}

void tst_DM_Employee::cleanup()
{
    delete DM_Employee;
    delete dm_DAO;
    dm_DAO = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
}

void tst_DM_Employee::emptyTableDefaults()
{
    // Removes the rows so that the getters meet missing settings. 921 goes too, because
    // GetGainBaseMoneyMode looks there when 122 gives nothing.
    exec("delete from BasicData_SystemProfile where intID between 104 and 122 or intID = 921");
    QCOMPARE(m_e->GetCalcItemGainType(), QString("0"));
    QCOMPARE(m_e->GetPersCategoryUpdatePersParam(), QString("0"));
    QCOMPARE(m_e->GetTurnoverPersCategoryUpdatePersParam(), QString("0"));
    QCOMPARE(m_e->GetDistSpecify(), false);
    QCOMPARE(m_e->GetTurnoverGainEvery(), false);
    QCOMPARE(m_e->GetTurnoverGainItemKind(), false);
    QCOMPARE(m_e->GetDistProductItemGain(), false);
    QCOMPARE(m_e->GetJobChangeEmployeeSync(), false);
    QCOMPARE(m_e->GetDistBillKind(), false);
    QCOMPARE(m_e->GetCreateCardGainBaseOFV(), false);
    QCOMPARE(m_e->GetTurnoverGainItemKindSection(), false);
    QCOMPARE(m_e->GetTurnoverCalcMode(), 1);
    QCOMPARE(m_e->GetMonthFirstDay(), 1);
    QCOMPARE(m_e->GetTurnoverBaseMoneyMode(), 1);
    QCOMPARE(m_e->GetCostBaseMoneyMode(), 1);
    QCOMPARE(m_e->GetGainBaseMoneyMode(), 1);
    // The commission mode is settled in steps: with neither row it is 1, and with 921 at 1 it
    // becomes 5. An empty 122 counts as not set and leaves it at 5; only a value in 122, here 2,
    // takes precedence.
    setStored(921, "1");
    QCOMPARE(m_e->GetGainBaseMoneyMode(), 5);
    setStored(122, "");
    QCOMPARE(m_e->GetGainBaseMoneyMode(), 5);
    setStored(122, "2");
    QCOMPARE(m_e->GetGainBaseMoneyMode(), 2);
}

void tst_DM_Employee::storedTexts_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reads"); // the getter's answer as text

    // Text that is no number and an empty text are different cases. For 117 the first gives 0 and
    // the second 1, while 116 gives 1 for both.
    QTest::newRow("117 not a number") << 117 << "x"
                                      << "0";
    QTest::newRow("117 empty") << 117 << ""
                               << "1";
    QTest::newRow("117 number") << 117 << "26"
                                << "26";
    QTest::newRow("116 not a number") << 116 << "x"
                                      << "1";
    QTest::newRow("116 empty") << 116 << ""
                               << "1";
    QTest::newRow("116 number") << 116 << "3"
                                << "3";
    QTest::newRow("122 not a number") << 122 << "x"
                                      << "1";
    QTest::newRow("120 not a number") << 120 << "x"
                                      << "1";
    QTest::newRow("121 number") << 121 << "2"
                                << "2";
    // These settings are on only for the exact text 1; True, T and -1, which other places may use
    // for yes, all count as off.
    QTest::newRow("107 True") << 107 << "True"
                              << "false";
    QTest::newRow("107 -1") << 107 << "-1"
                            << "false";
    QTest::newRow("107 T") << 107 << "T"
                           << "false";
    QTest::newRow("107 1") << 107 << "1"
                           << "true";
    QTest::newRow("111 -1") << 111 << "-1"
                            << "false";
    QTest::newRow("118 1") << 118 << "1"
                           << "true";
    // An empty 104 reads as 0, but an empty 105 stays empty. A missing 105 does give 0, as
    // emptyTableDefaults checks.
    QTest::newRow("104 empty") << 104 << ""
                               << "0";
    QTest::newRow("104 other") << 104 << "7"
                               << "7";
    QTest::newRow("105 empty stays") << 105 << ""
                                     << "";
    QTest::newRow("106 -1") << 106 << "-1"
                            << "-1";
}

void tst_DM_Employee::storedTexts()
{
    QFETCH(int, id);
    QFETCH(QString, text);
    QFETCH(QString, reads);
    setStored(id, text);
    // Brings the yes-or-no getters to the same text form as the others, so one column can hold
    // every expected answer.
    auto b = [](bool on) { return on ? QString("true") : QString("false"); };
    QString got;
    switch (id) {
    case 104:
        got = m_e->GetCalcItemGainType();
        break;
    case 105:
        got = m_e->GetPersCategoryUpdatePersParam();
        break;
    case 106:
        got = m_e->GetTurnoverPersCategoryUpdatePersParam();
        break;
    case 107:
        got = b(m_e->GetDistSpecify());
        break;
    case 111:
        got = b(m_e->GetJobChangeEmployeeSync());
        break;
    case 116:
        got = QString::number(m_e->GetTurnoverCalcMode());
        break;
    case 117:
        got = QString::number(m_e->GetMonthFirstDay());
        break;
    case 118:
        got = b(m_e->GetTurnoverGainItemKindSection());
        break;
    case 120:
        got = QString::number(m_e->GetTurnoverBaseMoneyMode());
        break;
    case 121:
        got = QString::number(m_e->GetCostBaseMoneyMode());
        break;
    case 122:
        got = QString::number(m_e->GetGainBaseMoneyMode());
        break;
    default:
        // A data row with a number not handled here fails at once and is not compared with an
        // empty text.
        QFAIL("no getter");
    }
    QCOMPARE(got, reads);
}

void tst_DM_Employee::settersStoreAndKeep()
{
    // With the rows gone the setters have to insert them, so the category and key checked below
    // are those the setters write.
    exec("delete from BasicData_SystemProfile where intID between 104 and 122");
    // An empty text is stored as 0, the same answer the getter gives for an empty 104.
    m_e->SetCalcItemGainType("");
    QCOMPARE(stored(104), QString("Employee|CalcItemGainType|0"));
    m_e->SetCalcItemGainType("1");
    QCOMPARE(stored(104), QString("Employee|CalcItemGainType|1"));
    m_e->SetPersCategoryUpdatePersParam("-1");
    QCOMPARE(stored(105), QString("Employee|PersCategoryUpdatePersParam|-1"));
    m_e->SetTurnoverPersCategoryUpdatePersParam("0");
    QCOMPARE(stored(106), QString("Employee|TurnoverPersCategoryUpdatePersParam|0"));

    m_e->SetDistSpecify(true);
    m_e->SetTurnoverGainEvery(true);
    m_e->SetTurnoverGainItemKind(true);
    m_e->SetJobChangeEmployeeSync(true);
    m_e->SetTurnoverGainItemKindSection(true);
    m_e->SetMonthFirstDay(26);
    m_e->SetGainBaseMoneyMode(5);
    QCOMPARE(stored(107), QString("Employee|DistSpecify|1"));
    QCOMPARE(stored(108), QString("Employee|TurnoverGain_Every|1"));
    QCOMPARE(stored(109), QString("Employee|TurnoverGain_ItemKind|1"));
    QCOMPARE(stored(111), QString("Employee|JobChangeEmployeeSync|1"));
    QCOMPARE(stored(118), QString("Employee|TurnoverGain_ItemKind_Section|1"));
    QCOMPARE(stored(117), QString("Employee|MonthFirstDay|26"));
    QCOMPARE(stored(122), QString("Employee|GainBaseMoneyMode|5"));
    // The setters also update the values kept in memory: LoadSettings has not been called in this
    // test, yet the plain accessors already give the new values.
    QVERIFY(m_e->DistSpecify() && m_e->TurnoverGainEvery() && m_e->TurnoverGainItemKind() &&
            m_e->TurnoverGainItemKindSection());
    QCOMPARE(m_e->MonthFirstDay(), 26);
    QCOMPARE(m_e->GainBaseMoneyMode(), 5);
    // Switching off stores a 0 and keeps the row.
    m_e->SetDistSpecify(false);
    QCOMPARE(stored(107), QString("Employee|DistSpecify|0"));
    QVERIFY(!m_e->DistSpecify());
}

void tst_DM_Employee::defaultSettingModeIsReadBack_data()
{
    // The config column is the whole text of the configuration file. A missing, empty, unreadable
    // or negative entry is loaded as 0.
    QTest::addColumn<QString>("config");
    QTest::addColumn<int>("loaded");
    QTest::newRow("turnover page") << "[Employee]\nDefaultSettingMode=2\n" << 2;
    QTest::newRow("commission page") << "[Employee]\nDefaultSettingMode=1\n" << 1;
    QTest::newRow("missing") << "" << 0;
    QTest::newRow("empty") << "[Employee]\nDefaultSettingMode=\n" << 0;
    QTest::newRow("not a number") << "[Employee]\nDefaultSettingMode=zwei\n" << 0;
    QTest::newRow("not above 0") << "[Employee]\nDefaultSettingMode=-2\n" << 0;
}

void tst_DM_Employee::defaultSettingModeIsReadBack()
{
    QFETCH(QString, config);
    QFETCH(int, loaded);
    // Written before the settings are loaded, as LoadSettings is what reads the file.
    m_home->writeConfig(config);
    TDM_Employee fresh;
    // The constructor alone reads nothing, so the mode is still 0 even when the file says 2.
    QCOMPARE(fresh.DefaultSettingMode(), 0); // until the settings are loaded
    fresh.LoadSettings();
    QCOMPARE(fresh.DefaultSettingMode(), loaded);
    // What is written is read at the next start.
    fresh.SetDefaultSettingMode(0);
    QCOMPARE(fresh.DefaultSettingMode(), 0);
    // The object keeps the 0 it was given, but the file receives 1, and that is what a later
    // LoadSettings would find. The question mark would come back only if the entry were missing.
    QCOMPARE(TDMSys::ReadIniString(m_home->configPath(), "Employee", "DefaultSettingMode", "?"),
             QString("1"));
    fresh.SetDefaultSettingMode(2);
    QCOMPARE(fresh.DefaultSettingMode(), 2);
    // A second object stands for the next start of the program: it can know the 2 only from the
    // file.
    TDM_Employee next;
    next.LoadSettings();
    QCOMPARE(next.DefaultSettingMode(), 2);
}

void tst_DM_Employee::loadSettingsReadsCurrentValues()
{
    setStored(107, "1");
    setStored(112, "1");
    setStored(116, "4");
    setStored(117, "x");
    setStored(118, "1");
    setStored(121, "2");
    setStored(122, "5");
    // The rows were written behind the module's back, so the values in memory follow only after
    // this call.
    m_e->LoadSettings();
    QVERIFY(m_e->DistSpecify());
    QVERIFY(m_e->DistBillKind());
    QVERIFY(!m_e->DistProductItemGain());
    QVERIFY(m_e->TurnoverGainItemKindSection());
    QCOMPARE(m_e->TurnoverCalcMode(), 4);
    // The stored x is no number and gives 0, the same as from the getter in storedTexts.
    QCOMPARE(m_e->MonthFirstDay(), 0);
    QCOMPARE(m_e->CostBaseMoneyMode(), 2);
    QCOMPARE(m_e->GainBaseMoneyMode(), 5);
    QCOMPARE(m_e->AutoUploadItemTurnover(), false);
}

void tst_DM_Employee::activeEmployeesAndLookups()
{
    // Inserted with code 02 before 01, so the order of the list below must come from sorting by
    // code and not from the order of insertion.
    const int b = employee("02", "李四", 0, 1, "C2");
    const int a = employee("01", "张三", 0, 0, "C1");
    employee("03", "王五", 0, 2, "C3"); // left
    const int d = employee("04", "赵六", 1, 1, "C4");

    // The entry already in the list must disappear: the call replaces the contents and does not
    // add to them.
    TStringObjectList list{{"stale", 99}};
    m_e->ListActiveEmployees(list);
    // Status 0 and 1 both count as active. The third employee is left out for status 2, the fourth
    // because he is deleted although his status is 1.
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).text, QString("01.张三"));
    QCOMPARE(int(list.at(0).object), a);
    QCOMPARE(list.at(1).text, QString("02.李四"));
    QCOMPARE(int(list.at(1).object), b);

    QCOMPARE(m_e->FindEmployeeByCardCode("C2").id, b);
    QCOMPARE(m_e->FindEmployeeByCardCode("C2").name, QString("李四"));
    QCOMPARE(m_e->FindEmployeeByCardCode("C4").id, 0); // deleted
    // An empty card code finds nobody and does not match an employee without a card.
    QCOMPARE(m_e->FindEmployeeByCardCode("").id, 0);
    QCOMPARE(m_e->FindEmployeeByCardCode("C9").name, QString());
    // Looking up by ID also finds a deleted employee, unlike looking up by card.
    const auto deleted = m_e->FindEmployeeByID(d);
    QCOMPARE(deleted.cardCode, QString("C4"));
    QCOMPARE(deleted.name, QString("赵六"));
    QCOMPARE(m_e->FindEmployeeByID(999).name, QString());
    QCOMPARE(m_e->FindEmployeeByID(999).cardCode, QString());

    QVERIFY(TDM_Employee::EmployeeSql().contains("from Employee a"));
    exec("insert into BaseData (intID, vhrName) values (900, '美发师')");
    exec("update Employee set intJobID = 900 where intID = ?", {a});
    // The statement already has a condition, so callers can append their own with "and". The job
    // name is its last column, which section with -1 takes.
    QCOMPARE(TestSql::rows(TDM_Employee::EmployeeSql() + " and a.intID = ?", {a}).value(0).section('|', -1),
             QString("美发师"));
    // The fourth employee is deleted, so the statement's own condition leaves him out even when he
    // is asked for by ID.
    QCOMPARE(TestSql::rows(TDM_Employee::EmployeeSql() + " and a.intID = ?", {d}).size(), 0);
}

void tst_DM_Employee::recordTextKeepsSeparatorsInValues()
{
    // The code and name contain the very characters that separate the fields, an equals sign and a
    // comma; the address below adds a percent sign.
    const int id = employee("E=1", "张,三", 0, 1);
    exec("update Employee set vhrAddress = '路 5%, 门=2', dtmBirthday = '1990-05-06 00:00:00', decBasePay = "
         "1500"
         " where intID = ?",
         {id});
    const QString text = m_e->GetEmployeeRecordText(id);
    QVERIFY(text.startsWith(QString("intID=%1,vhrCode=").arg(id)));
    QVERIFY(text.endsWith(",vhrEmpCardCode="));
    QVERIFY(text.contains(",vrhNativePlace=,"));
    QVERIFY(text.contains(",dtmBirthday=1990-05-06,"));
    // Nineteen fields give nineteen pieces, although the name and the address each contain a
    // comma. Commas inside values are therefore written in another form, which RecordTextValue
    // turns back.
    QCOMPARE(text.split(',').size(), 19);
    QCOMPARE(TDM_Employee::RecordTextValue(text, "vhrCode"), QString("E=1"));
    QCOMPARE(TDM_Employee::RecordTextValue(text, "vhrName"), QString("张,三"));
    QCOMPARE(TDM_Employee::RecordTextValue(text, "vhrAddress"), QString("路 5%, 门=2"));
    QCOMPARE(TDM_Employee::RecordTextValue(text, "decBasePay"), QString("1500"));
    // Plain values read as they always did.
    QCOMPARE(TDM_Employee::RecordTextValue("intID=3,vhrCode=07,vhrName=Li", "vhrName"), QString("Li"));

    // A deleted employee gives an empty text, just like an ID that does not exist.
    const int gone = employee("09", "X", 1);
    QCOMPARE(m_e->GetEmployeeRecordText(gone), QString());
    QCOMPARE(m_e->GetEmployeeRecordText(12345), QString());
}

void tst_DM_Employee::sumItemGain_data()
{
    QTest::addColumn<QStringList>("lines"); // date|itemType|gain|settled|backOut
    QTest::addColumn<QString>("expected");  // total|service|product

    // The exact total of 15.625 is rounded to 15.63, and the service part of 10.125 to 10.13. The
    // second line, in the last second of 31 March, still belongs to the period.
    QTest::newRow("services and products")
        << QStringList{"2025-03-01 09:00:00|1|10.125|1|0", "2025-03-31 23:59:59|2|5.5|1|0"}
        << "15.63|10.13|5.50";
    // The period is March. The last second of February and the first moment of April stay outside;
    // midnight on 1 March is inside.
    QTest::newRow("both days included, outside excluded")
        << QStringList{"2025-02-28 23:59:59|1|100|1|0", "2025-03-01 00:00:00|1|1|1|0",
                       "2025-04-01 00:00:00|1|100|1|0"}
        << "1.00|1.00|0.00";
    // The 7 is not settled and the 8 is backed out, which leaves the product line of 3.
    QTest::newRow("unsettled and backed out do not count")
        << QStringList{"2025-03-05 10:00:00|1|7|0|0", "2025-03-05 10:00:00|1|8|1|1",
                       "2025-03-05 10:00:00|2|3|1|0"}
        << "3.00|0.00|3.00";
    QTest::newRow("products only") << QStringList{"2025-03-05 10:00:00|2|12|1|0"} << "12.00|0.00|12.00";
    // -4.1234 and 1 make -3.1234. A negative total keeps its four decimals, and both parts are
    // then given as zero.
    QTest::newRow("negative total unrounded")
        << QStringList{"2025-03-05 10:00:00|1|-4.1234|1|0", "2025-03-05 10:00:00|2|1|1|0"}
        << "-3.1234|0.00|0.00";
    QTest::newRow("nothing") << QStringList{} << "0.00|0.00|0.00";
}

void tst_DM_Employee::sumItemGain()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, expected);
    const int e = employee("01", "A");
    const int other = employee("02", "B");
    // A share of another employee inside the period; if the sum were not limited to one employee,
    // 50 would turn up in every row.
    servedLine(other, "2025-03-05 10:00:00", 1, 50);
    for (const QString& line : lines) {
        const QStringList f = line.split('|');
        servedLine(e, f[0], f[1].toInt(), f[2].toDouble(), f[3].toInt(), f[4].toInt());
    }
    const auto sum = m_e->SumEmployeeItemGain(e, QDate(2025, 3, 1), QDate(2025, 3, 31));
    // A total below zero is printed with four decimals, as two would hide that it was not rounded.
    const int decimals = sum.total.isNegative() ? 4 : 2;
    QCOMPARE(
        QString("%1|%2|%3").arg(sum.total.toString(decimals), sum.service.toString(), sum.product.toString()),
        expected);
}

void tst_DM_Employee::wageItemAmountByName()
{
    const int e = employee("01", "A", 0, 1, QString(), 7);
    exec("insert into WageItem (vhrName, intIsAdd, decMoney, bitIsStop) values"
         " ('迟到扣款', -1, 50, 0), ('全勤奖', 1, 100, 0), ('停用项', 1, 30, 1)");
    // An intIsAdd of -1 turns the amount into a deduction: 50 becomes -50.00.
    QCOMPARE(m_e->GetWageItemAmountByName(e, "迟到扣款").toString(), QString("-50.00"));
    QCOMPARE(m_e->GetWageItemAmountByName(e, "全勤奖").toString(), QString("100.00"));
    // A stopped item, an unknown name, an employee ID of 0 and an empty name all give zero and no
    // error.
    QCOMPARE(m_e->GetWageItemAmountByName(e, "停用项").toString(), QString("0.00"));
    QCOMPARE(m_e->GetWageItemAmountByName(e, "无此项").toString(), QString("0.00"));
    QCOMPARE(m_e->GetWageItemAmountByName(0, "全勤奖").toString(), QString("0.00"));
    QCOMPARE(m_e->GetWageItemAmountByName(e, "").toString(), QString("0.00"));
    // The job's amount, then the employee's own.
    const int item = value("select intID from WageItem where vhrName = '全勤奖'").toInt();
    // The employee was created with job 7, so the job's amount of 80 replaces the item's own 100.
    exec("insert into WageItemJobSetting (intItemID, intJobID, decMoney) values (?, 7, 80)", {item});
    QCOMPARE(m_e->GetWageItemAmountByName(e, "全勤奖").toString(), QString("80.00"));
    // The employee's own amount comes before the job's: the row with 80 is still there, but 60 is
    // the answer.
    exec("insert into WageItemEmployeeSetting (intItemID, intEmployeeID, decMoney) values (?, ?, 60)",
         {item, e});
    QCOMPARE(m_e->GetWageItemAmountByName(e, "全勤奖").toString(), QString("60.00"));
}

KORVANE_TEST_MAIN(tst_DM_Employee)

} // namespace tst_DM_Employee_unit
#include "tst_DM_Employee.moc"
