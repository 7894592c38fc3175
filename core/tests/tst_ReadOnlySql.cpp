// Stored SQL under the read-only guard on an ordinary writable connection:
// it reads, it cannot write, and the connection writes again as before once
// the guard is gone.
#include "core/ReadOnlySql.h"

#include "core/testsupport/TestRegistry.h"
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace tst_ReadOnlySql_unit {

class tst_ReadOnlySql : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void readsUnderTheGuardOnly_data();
    void readsUnderTheGuardOnly();

private:
    QSqlDatabase m_db;
};

const char* const kReadOnlyConnection = "tst_ReadOnlySql";

void tst_ReadOnlySql::init()
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kReadOnlyConnection);
    m_db.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(m_db.open());
    QSqlQuery q(m_db);
    QVERIFY(q.exec("create table T (intA integer, vhrB text)"));
    QVERIFY(q.exec("insert into T values (1, 'a'), (2, 'b')"));
}

void tst_ReadOnlySql::cleanup()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(kReadOnlyConnection);
}

void tst_ReadOnlySql::readsUnderTheGuardOnly_data()
{
    QTest::addColumn<bool>("queryOnlyBefore");
    QTest::newRow("a writing connection") << false;
    QTest::newRow("a connection that only reads") << true;
}

void tst_ReadOnlySql::readsUnderTheGuardOnly()
{
    QFETCH(bool, queryOnlyBefore);
    QSqlQuery setup(m_db);
    QVERIFY(setup.exec(QStringLiteral("pragma query_only = %1").arg(queryOnlyBefore ? 1 : 0)));
    {
        TReadOnlySql guard(m_db);
        QSqlQuery q(m_db);
        QVERIFY(guard.exec(q, "select sum(intA), group_concat(upper(vhrB)) from T where intA >= ?", {1}));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 3);
        QCOMPARE(q.value(1).toString(), QString("A,B"));
        QVERIFY(guard.Refused().isEmpty());
        QVERIFY(!guard.exec(q, "update T set vhrB = 'x'"));
        QCOMPARE(guard.Refused(), QString("UPDATE T"));
    }
    // Nothing of the guard stays on the connection.
    QSqlQuery q(m_db);
    QVERIFY(q.exec("pragma query_only") && q.next());
    QCOMPARE(q.value(0).toBool(), queryOnlyBefore);
    QCOMPARE(q.exec("update T set vhrB = 'x' where intA = 1"), !queryOnlyBefore);
    QVERIFY(q.exec("pragma journal_mode")); // the guard refused every such pragma
}

KORVANE_TEST_MAIN(tst_ReadOnlySql)

} // namespace tst_ReadOnlySql_unit
#include "tst_ReadOnlySql.moc"
