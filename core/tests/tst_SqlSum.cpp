/*
 * Checks a running sum against SQLite's own sum() on an in-memory table. Each data row supplies a
 * list of values that goes both into the table and into TSqlSum objects, and the database's answer
 * is the expected one, so no results are written down here. The list is summed once whole and once
 * as two parts joined by Add(). One table serves the whole run, so the test empties it before
 * filling it.
 */
#include "core/SqlSum.h"

#include "core/Errors.h"
#include "core/testsupport/TestRegistry.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <limits>

namespace tst_SqlSum_unit {

class tst_SqlSum : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void addsUpAsTheDatabase_data();
    void addsUpAsTheDatabase();

private:
    QSqlDatabase m_db;
};

void tst_SqlSum::initTestCase()
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tst_sql_sum"));
    m_db.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(m_db.open());
    QSqlQuery q(m_db);
    // Column x has no declared type, so SQLite stores integers and doubles just as they are bound;
    // a numeric affinity would turn 3.0 into 3.
    QVERIFY(q.exec(QStringLiteral("create table v (i integer primary key, x)")));
}

void tst_SqlSum::cleanupTestCase()
{
    m_db.close();
    // The member still refers to the connection, so it is cleared first; removeDatabase() expects
    // no handle to be left.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("tst_sql_sum"));
}

void tst_SqlSum::addsUpAsTheDatabase_data()
{
    const qint64 big = std::numeric_limits<qint64>::max();
    QTest::addColumn<QVariantList>("values");
    QTest::newRow("nothing") << QVariantList{};
    QTest::newRow("nulls only") << QVariantList{QVariant(), QVariant()};
    QTest::newRow("whole numbers") << QVariantList{qint64(3), QVariant(), qint64(-5), 7};
    QTest::newRow("an amount joins") << QVariantList{qint64(3), 0.1, qint64(2), 0.2};
    QTest::newRow("whole sum overflows") << QVariantList{big, qint64(1)};
    QTest::newRow("overflow, then an amount") << QVariantList{big, qint64(1), 0.5};
    QTest::newRow("amount first, then beyond 64 bits") << QVariantList{0.5, big, big};
}

// Values summed in one go and in two parts added up give what the
// database's sum() gives over the same values: the same value and kind, or
// the same error.
void tst_SqlSum::addsUpAsTheDatabase()
{
    QFETCH(QVariantList, values);
    QSqlQuery q(m_db);
    QVERIFY(q.exec(QStringLiteral("delete from v")));
    QVERIFY(q.prepare(QStringLiteral("insert into v (x) values (?)")));
    for (const QVariant& v : values) {
        q.addBindValue(v.isValid() ? v : QVariant(QMetaType::fromType<double>()));
        QVERIFY(q.exec());
    }
    QString dbError;
    QVariant expected;
    if (!q.exec(QStringLiteral("select sum(x) from v")) || !q.next())
        dbError = q.lastError().databaseText();
    else
        expected = q.value(0);

    auto valueOf = [](const TSqlSum& sum, QString* error) {
        try {
            return sum.Value();
        } catch (const EKorvaneError& e) {
            *error = e.message();
            return QVariant();
        }
    };
    TSqlSum whole, first, second;
    // The split falls at size / 2, rounded down: for 0.5, big, big it is 1, so the second part
    // goes beyond 64 bits on whole numbers alone before it joins the part with the amount.
    for (qsizetype i = 0; i < values.size(); ++i) {
        whole.Add(values.at(i));
        (i < values.size() / 2 ? first : second).Add(values.at(i));
    }
    first.Add(second);
    for (const TSqlSum* sum : {&whole, &first}) {
        QString error;
        const QVariant got = valueOf(*sum, &error);
        QCOMPARE(error, dbError);
        if (!dbError.isEmpty())
            continue;
        QCOMPARE(got.isNull(), expected.isNull());
        if (expected.isNull())
            continue;
        // The kind is compared apart, since the conversions below would make 5 and 5.0 look equal.
        QCOMPARE(got.typeId() == QMetaType::Double, expected.typeId() == QMetaType::Double);
        QCOMPARE(got.toDouble(), expected.toDouble());
        // Near 2^63 neighbouring whole numbers share one double, so this catches what the
        // comparison above misses.
        QCOMPARE(got.toLongLong(), expected.toLongLong());
    }
}

KORVANE_TEST_MAIN(tst_SqlSum)

} // namespace tst_SqlSum_unit
#include "tst_SqlSum.moc"
