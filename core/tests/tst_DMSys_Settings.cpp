/*
 * Checks how DMSys reads and writes the settings held as text in the table
 * BasicData_SystemProfile. The helpers go to the table with plain SQL, past the module, to plant a
 * text or to see what a setter stored. Some settings are read from their row at each call; others
 * are kept in memory, and for those a planted text shows only after LoadSystemSettings or
 * ReconnectDatabase. The tests cover defaults, the texts accepted as on, stored values that can't
 * be converted and the loss of the connection. Each one starts with a new home and a new module.
 */
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Model_BasicData_SystemProfile.h"
#include "core/testsupport/TestHome.h"

#include "core/testsupport/TestRegistry.h"
#include <QSqlQuery>
#include <QtTest>
#include <memory>

namespace tst_DMSys_Settings_unit {

namespace {

// The integers start at -1 so that a row that wasn't read differs from one that stores 0; a NULL
// column comes back as 0.
struct Row
{
    bool found = false;
    QString category, key, value;
    int readOnly = -1, isSystem = -1;
};

// Needs the module's connection to be open. A query that fails looks the same as a missing row:
// found stays false.
Row row(int id)
{
    QSqlQuery q(DMSys->Connection());
    q.prepare(QStringLiteral("SELECT vhrCategory, vhrKey, vhrValue, bitReadOnly, bitIsSystem "
                             "FROM BasicData_SystemProfile WHERE intID = ?"));
    q.addBindValue(id);
    Row r;
    if (q.exec() && q.next()) {
        r.found = true;
        r.category = q.value(0).toString();
        r.key = q.value(1).toString();
        r.value = q.value(2).toString();
        r.readOnly = q.value(3).toInt();
        r.isSystem = q.value(4).toInt();
    }
    return r;
}

// Inserts the row, or changes only the value if the id exists, so that category and key survive.
// The module isn't told, so its kept settings go on as before.
void setRaw(int id, const QString& value)
{
    QSqlQuery q(DMSys->Connection());
    q.prepare(QStringLiteral("INSERT INTO BasicData_SystemProfile (intID, vhrValue) VALUES (?, ?) "
                             "ON CONFLICT(intID) DO UPDATE SET vhrValue = excluded.vhrValue"));
    q.addBindValue(id);
    q.addBindValue(value);
    // On failure QVERIFY leaves only this helper: the test is marked as failed, but its next lines
    // still run.
    QVERIFY(q.exec());
}

// Deleting an id that has no row succeeds as well, so a test may call this without checking first.
void deleteRow(int id)
{
    QSqlQuery q(DMSys->Connection());
    q.prepare(QStringLiteral("DELETE FROM BasicData_SystemProfile WHERE intID = ?"));
    q.addBindValue(id);
    QVERIFY(q.exec());
}

void deleteAllRows()
{
    QSqlQuery q(DMSys->Connection());
    QVERIFY(q.exec(QStringLiteral("DELETE FROM BasicData_SystemProfile")));
}

} // namespace

class tst_DMSys_Settings : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        DMSys = new TDMSys;
    }
    // The module goes first, while the home with its database still exists.
    void cleanup()
    {
        delete DMSys;
        m_home.reset();
    }

    // The seeded rows and missing rows give the same defaults.
    void defaults_data()
    {
        QTest::addColumn<bool>("withoutRows");
        QTest::newRow("seeded rows") << false;
        QTest::newRow("no rows") << true;
    }
    void defaults()
    {
        QFETCH(bool, withoutRows);
        if (withoutRows) {
            // The module has already loaded the seeded rows, so emptying the table isn't enough:
            // the settings must be loaded again for the built-in defaults to show.
            deleteAllRows();
            DMSys->LoadSystemSettings();
        }
        QCOMPARE(DMSys->GetHasDefaultSetting(), false);
        QCOMPARE(DMSys->GetDistMember(), false);
        QCOMPARE(DMSys->GetBeforeCostGainInCost(), false);
        QCOMPARE(DMSys->GetUseItemOperateOrgRate(), false);
        QCOMPARE(DMSys->GetAutoCheckUpdate(), false);
        QCOMPARE(DMSys->GetBossMobilePhone(), QString());
        QCOMPARE(DMSys->GetRemindMinBalance(), -1.0);
        QCOMPARE(DMSys->GetRemindMinTime(), -1);
        QCOMPARE(DMSys->GetRemindNoSaleMinDay(), -1);
        QCOMPARE(DMSys->GetIsToDBCOfReadCard(), false);
        QCOMPARE(DMSys->GetMemberSaveMoneyPrintMode(), 0);
        QCOMPARE(DMSys->GetDefCardEmpGainType(), 1);
        // This flag is on by default, unlike the others here, so a missing row must not simply be
        // read as false.
        QCOMPARE(DMSys->GetCanNewAttendance(), true);
        QCOMPARE(DMSys->GetBeforeMinuteCount(), 15);
        QCOMPARE(DMSys->GetAfterMinuteCount(), 30);
        // The Load calls read the setting itself. The matching GetDistCostMember gives only what
        // LoadStartupSettings has kept, and that isn't called in this test.
        QCOMPARE(DMSys->LoadDistCostMember(), false);
        QCOMPARE(DMSys->LoadSetting921(), false);
        QCOMPARE(DMSys->GetCardWithdrawalPrintMode(), 0);
        QCOMPARE(DMSys->GetDistCardType(), false);
        QCOMPARE(DMSys->GetUseServiceTime(), false);
        QCOMPARE(DMSys->LoadIsOnlyBackOutTodayBill(), false);
        QCOMPARE(DMSys->GetExtraRecordDefaultCate(), 0);
        QCOMPARE(DMSys->GetWageStartDay(), 1);
        QCOMPARE(DMSys->GetWorkdayBeginTime(), QTime(0, 0));
        // Setting 921 is never written, so it has no row.
        QVERIFY(!row(921).found);
    }

    // Category and key must match to the letter, including the Chinese sentence that serves as the
    // key of 103. An on state may be seeded as "-1", as 917 shows.
    void seedRowsCarryCategoryAndKey_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("103") << 103 << "Employee"
                             << "每月中的?号作为工资结算的开始日期"
                             << "1";
        QTest::newRow("237") << 237 << "Sale"
                             << "WorkdayBeginTime"
                             << "00:00:00";
        QTest::newRow("911") << 911 << "System"
                             << "RemindMinBalance"
                             << "-1";
        QTest::newRow("917") << 917 << "System"
                             << "CanNewAttendance"
                             << "-1";
        QTest::newRow("925") << 925 << "System"
                             << "UseServiceTime"
                             << "0";
        QTest::newRow("927") << 927 << "System"
                             << "ExtraRecordDefaultCate"
                             << "0";
    }
    void seedRowsCarryCategoryAndKey()
    {
        QFETCH(int, id);
        QFETCH(QString, category);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const Row r = row(id);
        QVERIFY(r.found);
        QCOMPARE(r.category, category);
        QCOMPARE(r.key, key);
        QCOMPARE(r.value, value);
    }

    // Reading must leave the table as it is; the row appears only with the first write, and then
    // with its category and key filled in.
    void readingMissingRowCreatesNothingAndSetterCreatesIt()
    {
        deleteRow(905);
        QCOMPARE(DMSys->GetHasDefaultSetting(), false);
        QVERIFY(!row(905).found);
        DMSys->SetHasDefaultSetting(true);
        const Row r = row(905);
        QVERIFY(r.found);
        QCOMPARE(r.category, QStringLiteral("System"));
        QCOMPARE(r.key, QStringLiteral("HasDefaultSetting"));
        QCOMPARE(r.value, QStringLiteral("1"));
        QCOMPARE(DMSys->GetHasDefaultSetting(), true);
    }

    // The comparison is strict about case: "True" and "T" switch the flag on, "true" doesn't. "-1"
    // is off here, although it means on for setting 917.
    void flagTexts_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("expected"); // setting 906, default off
        QTest::newRow("True") << "True" << true;
        QTest::newRow("true") << "true" << false;
        QTest::newRow("-1") << "-1" << false;
        QTest::newRow("T") << "T" << true;
    }
    void flagTexts()
    {
        QFETCH(QString, stored);
        QFETCH(bool, expected);
        setRaw(906, stored);
        QCOMPARE(DMSys->GetDistMember(), expected);
    }

    // On is stored as "-1" and off as "0". The reload after each setter shows that the value comes
    // back from the table and isn't just remembered by the module.
    void canNewAttendanceStoresMinusOneAndZero()
    {
        DMSys->SetCanNewAttendance(false);
        QCOMPARE(row(917).value, QStringLiteral("0"));
        DMSys->LoadSystemSettings();
        QCOMPARE(DMSys->GetCanNewAttendance(), false);

        DMSys->SetCanNewAttendance(true);
        QCOMPARE(row(917).value, QStringLiteral("-1"));
        DMSys->LoadSystemSettings();
        QCOMPARE(DMSys->GetCanNewAttendance(), true);

        // A missing row is on; the setter creates it with its key.
        deleteRow(917);
        DMSys->LoadSystemSettings();
        QCOMPARE(DMSys->GetCanNewAttendance(), true);
        DMSys->SetCanNewAttendance(false);
        QCOMPARE(row(917).key, QStringLiteral("CanNewAttendance"));
        QCOMPARE(row(917).category, QStringLiteral("System"));
    }

    // Setting 917 reads more texts as on than setting 906 does: any of "-1", "1" and "True" will
    // do.
    void canNewAttendanceBooleanTexts_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("expected");
        QTest::newRow("-1") << "-1" << true;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("True") << "True" << true;
        QTest::newRow("false") << "false" << false;
    }
    void canNewAttendanceBooleanTexts()
    {
        QFETCH(QString, stored);
        QFETCH(bool, expected);
        setRaw(917, stored);
        DMSys->LoadSystemSettings();
        QCOMPARE(DMSys->GetCanNewAttendance(), expected);
    }

    // For these four settings a text that is no number or flag raises an error during loading.
    // Elsewhere a bad value is passed over quietly: wageStartDay() reads "x" as 1.
    void directSqlConversionErrorsRaise_data()
    {
        QTest::addColumn<int>("id");
        QTest::newRow("916") << 916;
        QTest::newRow("917") << 917;
        QTest::newRow("918") << 918;
        QTest::newRow("919") << 919;
    }
    // The module was built with the seeded rows and loaded them without trouble, so the exception
    // can only come from the explicit load after the bad text was planted.
    void directSqlConversionErrorsRaise()
    {
        QFETCH(int, id);
        setRaw(id, QStringLiteral("abc"));
        QVERIFY_THROWS_EXCEPTION(EKorvaneError, DMSys->LoadSystemSettings());
    }

    // The setter writes the 0 as given, but both the kept value and a later load turn it into 1.
    // The 2 at the end passes through unchanged.
    void defCardEmpGainTypeZeroKeepsOne()
    {
        DMSys->SetDefCardEmpGainType(0);
        QCOMPARE(row(916).value, QStringLiteral("0"));
        QCOMPARE(DMSys->GetDefCardEmpGainType(), 1);
        DMSys->LoadSystemSettings();
        QCOMPARE(DMSys->GetDefCardEmpGainType(), 1);
        DMSys->SetDefCardEmpGainType(2);
        DMSys->LoadSystemSettings();
        QCOMPARE(DMSys->GetDefCardEmpGainType(), 2);
    }

    // Day 0 is raised to 1 before it is stored, and unreadable text is read as 1. The part without
    // a connection comes last because row() and setRaw() need the connection too.
    void wageStartDay()
    {
        deleteRow(103);
        QCOMPARE(DMSys->GetWageStartDay(), 1);
        QVERIFY(!row(103).found);
        QVERIFY(DMSys->SetWageStartDay(0));
        Row r = row(103);
        QCOMPARE(r.value, QStringLiteral("1"));
        QCOMPARE(r.category, QStringLiteral("Employee"));
        QCOMPARE(r.key, QStringLiteral("每月中的?号作为工资结算的开始日期"));
        QCOMPARE(r.readOnly, 0);
        QCOMPARE(r.isSystem, 0);
        QVERIFY(DMSys->SetWageStartDay(21));
        QCOMPARE(DMSys->GetWageStartDay(), 21);
        setRaw(103, QStringLiteral("x"));
        QCOMPARE(DMSys->GetWageStartDay(), 1);
        // Errors are swallowed: 1 and false.
        DMSys->DisconnectDatabase();
        QCOMPARE(DMSys->GetWageStartDay(), 1);
        // The false is the only sign that nothing was stored, since no error is raised.
        QCOMPARE(DMSys->SetWageStartDay(5), false);
    }

    // Kept settings follow their setters at once and are reloaded at each
    // connect.
    void keptSettings()
    {
        DMSys->SetUseServiceTime(true);
        QCOMPARE(DMSys->GetUseServiceTime(), true);
        DMSys->SetIsToDBCOfReadCard(true);
        DMSys->SetExtraRecordDefaultCate(4);
        DMSys->SetBeforeMinuteCount(20);
        // These two are written past the setters, so the module still gives the old card type
        // until it reconnects.
        setRaw(924, QStringLiteral("1"));
        setRaw(915, QStringLiteral("2"));
        QCOMPARE(DMSys->GetDistCardType(), false);
        // Settings made through a setter must survive the reload, which shows that the setters
        // wrote them to the table.
        QVERIFY(DMSys->ReconnectDatabase());
        QCOMPARE(DMSys->GetUseServiceTime(), true);
        QCOMPARE(DMSys->GetIsToDBCOfReadCard(), true);
        QCOMPARE(DMSys->GetExtraRecordDefaultCate(), 4);
        QCOMPARE(DMSys->GetBeforeMinuteCount(), 20);
        QCOMPARE(DMSys->GetDistCardType(), true);
        QCOMPARE(DMSys->GetMemberSaveMoneyPrintMode(), 2);
    }

    // 12.35 has no exact binary form; the stored text must still be the short decimal and not a
    // long run of digits.
    void floatSettingRoundTrip()
    {
        DMSys->SetRemindMinBalance(12.35);
        QCOMPARE(row(911).value, QStringLiteral("12.35"));
        QCOMPARE(DMSys->GetRemindMinBalance(), 12.35);
    }

private:
    // Owns the home that init() builds; cleanup() releases it after the module.
    std::unique_ptr<TestHome> m_home;
};

KORVANE_TEST_MAIN(tst_DMSys_Settings)

} // namespace tst_DMSys_Settings_unit
#include "tst_DMSys_Settings.moc"
