/*
 * Checks how TDM_Model_BasicData_SystemProfile reads and writes settings kept as text rows in
 * BasicData_SystemProfile, including defaults, typed values, read scopes and database errors. Each
 * case gets its own TestHome and a new TDMSys, whose connection is also used by the raw SQL
 * helpers. Those helpers bypass the store, so a case can plant a value the store has not seen or
 * check what it really left in the table.
 */
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Model_BasicData_SystemProfile.h"
#include "core/testsupport/TestHome.h"

#include "core/testsupport/TestRegistry.h"
#include <QSqlQuery>
#include <QtTest>
#include <memory>

namespace tst_Model_BasicData_SystemProfile_unit {

namespace {

// An id no seed row uses.
constexpr int kFreeId = 9901;

// Inserts the row or, if the id exists, replaces only its value, without the store noticing. A
// failed QVERIFY2 here leaves only this helper; the case is marked as failed but its remaining
// lines still run.
void putRaw(int id, const QVariant& value)
{
    QSqlQuery q(DMSys->Connection());
    q.prepare(QStringLiteral(
        "INSERT INTO BasicData_SystemProfile (intID, vhrCategory, vhrKey, vhrValue) "
        "VALUES (?, 'Test', 'Test', ?) ON CONFLICT(intID) DO UPDATE SET vhrValue = excluded.vhrValue"));
    q.addBindValue(id);
    q.addBindValue(value);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
}

// Returns -1 when the query fails, so an error cannot pass for a count of 0.
int rowCount(int id)
{
    QSqlQuery q(DMSys->Connection());
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM BasicData_SystemProfile WHERE intID = ?"));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt();
}

} // namespace

class tst_Model_BasicData_SystemProfile : public QObject
{
    Q_OBJECT

private slots:
    // The home has to exist before TDMSys is created, and cleanup takes them down in the reverse
    // order.
    void init()
    {
        m_home = std::make_unique<TestHome>();
        DMSys = new TDMSys;
    }
    void cleanup()
    {
        delete DMSys;
        m_home.reset();
    }

    void getBool_data()
    {
        QTest::addColumn<QVariant>("stored"); // invalid: no row
        QTest::addColumn<int>("expected");    // 1 on, 0 off, -1 the default
        QTest::newRow("1 on") << QVariant(QStringLiteral("1")) << 1;
        QTest::newRow("T on") << QVariant(QStringLiteral("T")) << 1;
        QTest::newRow("True on") << QVariant(QStringLiteral("True")) << 1;
        QTest::newRow("0 off") << QVariant(QStringLiteral("0")) << 0;
        // Matching is exact and case-sensitive: "True" is on, while "true" and "TRUE" count as
        // unknown text and give the default.
        QTest::newRow("true default") << QVariant(QStringLiteral("true")) << -1;
        QTest::newRow("TRUE default") << QVariant(QStringLiteral("TRUE")) << -1;
        QTest::newRow("-1 default") << QVariant(QStringLiteral("-1")) << -1;
        QTest::newRow("Y default") << QVariant(QStringLiteral("Y")) << -1;
        QTest::newRow("False default") << QVariant(QStringLiteral("False")) << -1;
        QTest::newRow("blank-padded 1 default") << QVariant(QStringLiteral(" 1")) << -1;
        QTest::newRow("empty default") << QVariant(QString()) << -1;
        // This variant is null but still valid, so getBool writes a row for it; the invalid
        // variant in the next entry writes none.
        QTest::newRow("null default") << QVariant(QMetaType(QMetaType::QString)) << -1;
        QTest::newRow("no row default") << QVariant() << -1;
    }
    void getBool()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, expected);
        if (stored.isValid())
            putRaw(kFreeId, stored);
        TDM_Model_BasicData_SystemProfile store;
        // Both defaults are tried because one alone could hide a fixed answer. For " 1" (expected
        // -1) the result must be false with default false and true with default true; for "0" it
        // must be false both times.
        for (bool def : {false, true}) {
            const bool want = expected < 0 ? def : expected == 1;
            QCOMPARE(store.GetBool(kFreeId, def), want);
        }
    }

    void getNumbers_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("asInteger");  // with default -7
        QTest::addColumn<double>("asFloat"); // with default -7.5
        QTest::newRow("integer") << QVariant(QStringLiteral("12")) << 12 << 12.0;
        QTest::newRow("negative") << QVariant(QStringLiteral("-1")) << -1 << -1.0;
        // GetInteger does not truncate: "2.5" is no whole number, so it gives the default -7,
        // while GetFloat returns 2.5.
        QTest::newRow("decimal") << QVariant(QStringLiteral("2.5")) << -7 << 2.5;
        QTest::newRow("junk") << QVariant(QStringLiteral("abc")) << -7 << -7.5;
        QTest::newRow("empty") << QVariant(QString()) << -7 << -7.5;
        QTest::newRow("no row") << QVariant() << -7 << -7.5;
    }
    void getNumbers()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, asInteger);
        QFETCH(double, asFloat);
        if (stored.isValid())
            putRaw(kFreeId, stored);
        TDM_Model_BasicData_SystemProfile store;
        QCOMPARE(store.GetInteger(kFreeId, -7), asInteger);
        QCOMPARE(store.GetFloat(kFreeId, -7.5), asFloat);
    }

    void readingMissingIdCreatesNoRow()
    {
        TDM_Model_BasicData_SystemProfile store;
        QCOMPARE(store.GetString(kFreeId), QString());
        QCOMPARE(store.GetBool(kFreeId, true), true);
        QCOMPARE(store.GetInteger(kFreeId, 5), 5);
        QCOMPARE(store.GetFloat(kFreeId, 1.5), 1.5);
        QVERIFY(!store.Exists(kFreeId));
        // Counts in the table itself, so the check does not rely on the store's own Exists.
        QCOMPARE(rowCount(kFreeId), 0);
    }

    void firstWriteCreatesRowWithCategoryAndKey()
    {
        TDM_Model_BasicData_SystemProfile store;
        store.SetString(kFreeId, QStringLiteral("System"), QStringLiteral("SomeKey"), QStringLiteral("v1"));
        // Category and key are used only for a new row.
        store.SetString(kFreeId, QStringLiteral("Other"), QStringLiteral("OtherKey"), QStringLiteral("v2"));
        QSqlQuery q(DMSys->Connection());
        QVERIFY(q.exec(
            QStringLiteral("SELECT vhrCategory, vhrKey, vhrValue, COUNT(*) FROM BasicData_SystemProfile "
                           "WHERE intID = %1")
                .arg(kFreeId)));
        // An aggregate query without GROUP BY returns a row even when nothing matches, so it is
        // the count of 1 below that proves there is exactly one row.
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("System"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("SomeKey"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("v2"));
        QCOMPARE(q.value(3).toInt(), 1);
    }

    void typedWritesReadBack()
    {
        TDM_Model_BasicData_SystemProfile store;
        const QString cat = QStringLiteral("System");
        store.SetBool(kFreeId, cat, QStringLiteral("Flag"), true);
        QCOMPARE(store.GetString(kFreeId), QStringLiteral("1"));
        // The default passed is the opposite of the value written, so a fallback to the default
        // would fail the check.
        QCOMPARE(store.GetBool(kFreeId, false), true);
        store.SetBool(kFreeId, cat, QStringLiteral("Flag"), false);
        QCOMPARE(store.GetString(kFreeId), QStringLiteral("0"));
        QCOMPARE(store.GetBool(kFreeId, true), false);
        store.SetInteger(kFreeId, cat, QStringLiteral("Flag"), -42);
        QCOMPARE(store.GetString(kFreeId), QStringLiteral("-42"));
        QCOMPARE(store.GetInteger(kFreeId, 0), -42);
        // QCOMPARE allows doubles a tiny relative difference, so the stored text must keep about
        // twelve significant digits, even for 1e-7. The default 99 is none of these values.
        for (double v : {0.1, -1.0, 1234.5678, 1e-7}) {
            store.SetFloat(kFreeId, cat, QStringLiteral("Flag"), v);
            QCOMPARE(store.GetFloat(kFreeId, 99), v);
        }
        // The text must be the short form "0.1", not the longer digits of the nearest binary
        // double.
        store.SetFloat(kFreeId, cat, QStringLiteral("Flag"), 0.1);
        QCOMPARE(store.GetString(kFreeId), QStringLiteral("0.1"));
    }

    // Inside a read scope a setting is read once: a change made behind the
    // store shows only after the outermost scope, one written through the
    // store at once; a missing row stays missing.
    void readScopeKeepsWhatItRead()
    {
        TDM_Model_BasicData_SystemProfile store;
        putRaw(kFreeId, QStringLiteral("1"));
        {
            TSettingsReadScope outer;
            QCOMPARE(store.GetString(kFreeId), QStringLiteral("1"));
            // This read makes the scope remember that the row is missing; the row inserted just
            // below stays unseen until something makes the scope forget.
            QVERIFY(!store.Exists(kFreeId + 1));
            putRaw(kFreeId, QStringLiteral("2"));
            putRaw(kFreeId + 1, QStringLiteral("x"));
            {
                TSettingsReadScope inner;
                // A nested scope shares what the outer one has read, and its end must not discard
                // it: the value is still "1" afterwards although the table holds "2".
                QCOMPARE(store.GetString(kFreeId), QStringLiteral("1"));
            }
            QCOMPARE(store.GetString(kFreeId), QStringLiteral("1"));
            QVERIFY(!store.Exists(kFreeId + 1));
            store.SetString(kFreeId, QStringLiteral("Test"), QStringLiteral("Test"), QStringLiteral("3"));
            QCOMPARE(store.GetString(kFreeId), QStringLiteral("3"));
            // The write was to kFreeId, yet the row kFreeId + 1 now shows up too. A write through
            // the store thus drops more than the entry for its own id.
            QVERIFY(store.Exists(kFreeId + 1));
            // The system module's own writer forgets too.
            QVERIFY(store.GetInteger(916, -1) != 7);
            // The read just above left the old value of 916 in the scope, so getting 7 afterwards
            // shows that this setter cleared it.
            DMSys->SetDefCardEmpGainType(7);
            QCOMPARE(store.GetInteger(916, -1), 7);
        }
        // With the outermost scope closed, reads go to the table again and a raw change shows at
        // once.
        putRaw(kFreeId, QStringLiteral("4"));
        QCOMPARE(store.GetString(kFreeId), QStringLiteral("4"));
    }

    void databaseErrorsRaise()
    {
        TDM_Model_BasicData_SystemProfile store;
        // With the connection gone, reads must raise rather than return the default; otherwise a
        // broken database would look like a missing setting.
        DMSys->DisconnectDatabase();
        QVERIFY_THROWS_EXCEPTION(EKorvaneError, store.GetString(905));
        QVERIFY_THROWS_EXCEPTION(EKorvaneError, store.GetBool(905, false));
        QVERIFY_THROWS_EXCEPTION(EKorvaneError, store.SetString(905, QStringLiteral("System"),
                                                                QStringLiteral("K"), QStringLiteral("1")));
    }

private:
    std::unique_ptr<TestHome> m_home;
};

KORVANE_TEST_MAIN(tst_Model_BasicData_SystemProfile)

} // namespace tst_Model_BasicData_SystemProfile_unit
#include "tst_Model_BasicData_SystemProfile.moc"
