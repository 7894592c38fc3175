/*
 * Checks how rows of values travel into a query as one bound text and come out as a table.
 * Number() turns a value into a cell, Row() joins cells, Text() joins rows, and Table() gives the
 * SQL that reads the text bound to a placeholder under the given column names. The tests wrap that
 * SQL in a select and run it on an in-memory SQLite connection, which needs no tables of its own.
 */
#include "core/SqlValueRows.h"

#include "core/testsupport/TestRegistry.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <limits>

namespace tst_SqlValueRows_unit {

class tst_SqlValueRows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void numbersReadBackAsTheyWere_data();
    void numbersReadBackAsTheyWere();
    void rowsReadAsATable();

private:
    QSqlDatabase m_db;
};

void tst_SqlValueRows::initTestCase()
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tst_value_rows"));
    m_db.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(m_db.open());
}

void tst_SqlValueRows::cleanupTestCase()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("tst_value_rows"));
}

void tst_SqlValueRows::numbersReadBackAsTheyWere_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("type");
    QTest::newRow("whole") << QVariant(qint64(42)) << "integer";
    // Passing through a double would spoil this one: 9223372036854775807 would become
    // 9223372036854775808.
    QTest::newRow("largest whole") << QVariant(std::numeric_limits<qint64>::max()) << "integer";
    QTest::newRow("negative whole") << QVariant(-7) << "integer";
    QTest::newRow("amount") << QVariant(0.1) << "real";
    // Written as a bare 3 it would be read back as an integer.
    QTest::newRow("whole amount stays an amount") << QVariant(3.0) << "real";
    QTest::newRow("tiny amount") << QVariant(1.5e-300) << "real";
    QTest::newRow("null") << QVariant(QMetaType::fromType<double>()) << "null";
}

// Through the bound text and back: the same value, of the same kind, as a
// sum the database made would be.
void tst_SqlValueRows::numbersReadBackAsTheyWere()
{
    QFETCH(QVariant, value);
    QFETCH(QString, type);
    QSqlQuery q(m_db);
    QVERIFY(q.prepare(QStringLiteral("select n, typeof(n) from (") +
                      SqlValueRows::Table(QStringLiteral(":rows"), {QStringLiteral("n")}) +
                      QLatin1Char(')')));
    q.bindValue(QStringLiteral(":rows"),
                SqlValueRows::Text({SqlValueRows::Row({SqlValueRows::Number(value)})}));
    QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
    QCOMPARE(q.value(1).toString(), type);
    if (type == QLatin1String("integer"))
        QCOMPARE(q.value(0).toLongLong(), value.toLongLong());
    else if (type == QLatin1String("real"))
        QCOMPARE(q.value(0).toDouble(), value.toDouble());
}

void tst_SqlValueRows::rowsReadAsATable()
{
    QSqlQuery q(m_db);
    QVERIFY(q.prepare(QStringLiteral("select id, a, b from (") +
                      SqlValueRows::Table(QStringLiteral(":rows"),
                                          {QStringLiteral("id"), QStringLiteral("a"), QStringLiteral("b")}) +
                      QStringLiteral(") order by id")));
    // The rows are bound as 2, then 1, so the order checked below comes from "order by" and not
    // from the text. A cell without a value is the bare word null.
    q.bindValue(
        QStringLiteral(":rows"),
        SqlValueRows::Text({SqlValueRows::Row({"2", SqlValueRows::Number(2.5), "null"}),
                            SqlValueRows::Row({"1", SqlValueRows::Number(-1), SqlValueRows::Number(7.0)})}));
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    QCOMPARE(q.value(1).toInt(), -1);
    QCOMPARE(q.value(2).toDouble(), 7.0);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 2);
    QCOMPARE(q.value(1).toDouble(), 2.5);
    QVERIFY(q.value(2).isNull());
    QVERIFY(!q.next());
    // No rows at all: an empty table.
    q.bindValue(QStringLiteral(":rows"), SqlValueRows::Text({}));
    // The same prepared statement runs again with new text; the SQL does not depend on the number
    // of rows.
    QVERIFY(q.exec());
    QVERIFY(!q.next());
}

KORVANE_TEST_MAIN(tst_SqlValueRows)

} // namespace tst_SqlValueRows_unit
#include "tst_SqlValueRows.moc"
