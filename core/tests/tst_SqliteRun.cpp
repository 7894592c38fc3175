// Statements run through SQLite directly read and bind exactly as the Qt
// driver does: the same value types, nulls, field names and types, errors
// and codes. Every case runs both ways and compares.
#include "core/SqliteRun.h"
#include "core/testsupport/TestHome.h"

#include "core/testsupport/TestRegistry.h"
#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlQuery>
#include <QtTest>

namespace tst_SqliteRun_unit {

// init() and cleanup() run around each test function and each data row, so a case starts with a
// fresh table T holding the same four rows and may change it freely. The run under test is made by
// TSqliteRun::Of() from a prepared QSqlQuery; exec() then takes the full list of values, next()
// steps through the rows, and finish() ends the reading so that exec() can be called again. Where
// the driver's answer is needed, a second QSqlQuery on the same connection gives it.
class tst_SqliteRun : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void readsAsTheDriverReads_data();
    void readsAsTheDriverReads();
    void bindsAsTheDriverBinds_data();
    void bindsAsTheDriverBinds();
    void errorsAsTheDriverReportsThem();
    void writesCountTheirRows();
    void aClosedConnectionEndsTheRun();
    void aChangedTableIsDescribedAgain();

private:
    QSqlDatabase m_db;
};

const char* const kConnection = "tst_SqliteRun";

void tst_SqliteRun::init()
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
    m_db.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(m_db.open());
    QSqlQuery q(m_db);
    // Column e has no declared type, so its type cannot be taken from the table definition.
    QVERIFY(q.exec("create table T (intA integer, decB numeric(18,2), vhrC varchar(10), intD bigint, e,"
                   " dtmF datetime, binG blob, bitH boolean)"));
    // A first row of nulls offers no value from which a column's type could be taken.
    QVERIFY(q.exec("insert into T values (null, null, null, null, null, null, null, null)"));
    QVERIFY(q.exec("insert into T values (1, 2.5, 'x', 4, 5, '2024-02-29 07:08:09', x'00ff', 1)"));
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a bigint that passed through a
    // double would come out changed.
    QVERIFY(q.exec("insert into T values (-7, 0, '', 9007199254740993, 'text', '', x'', 0)"));
    // SQLite keeps values that do not fit the declared type: 1.5 in a bigint, 7 in a datetime and
    // 'yes' in a boolean stay a real, an integer and a text.
    QVERIFY(q.exec("insert into T values (2, 3, '会员', 1.5, 2.25, 7, 'blob as text', 'yes')"));
}

void tst_SqliteRun::cleanup()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(kConnection);
}

// Fields are matched by position. A failed check returns from this function alone; the caller goes
// on, with the test already marked as failed.
void compareRecords(const QSqlRecord& mine, const QSqlRecord& driver)
{
    QCOMPARE(mine.count(), driver.count());
    for (int c = 0; c < driver.count(); ++c) {
        const QSqlField a = mine.field(c), b = driver.field(c);
        QCOMPARE(a.name(), b.name());
        QCOMPARE(a.tableName(), b.tableName());
        QCOMPARE(a.metaType(), b.metaType());
        // Compared before the values, because QVariant finds an int 1 and a double 1.0 equal.
        QCOMPARE(a.value().metaType(), b.value().metaType());
        QCOMPARE(a.value().isNull(), b.value().isNull());
        QCOMPARE(a.value(), b.value());
    }
}

void tst_SqliteRun::readsAsTheDriverReads_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");
    QTest::newRow("every column, every row") << "select * from T order by rowid" << QVariantList{};
    QTest::newRow("aliases and expressions")
        << "select intA as a, intA + 1, decB * 2 as twice, vhrC || '!', null as none_, t.e from T t"
           " order by rowid"
        << QVariantList{};
    QTest::newRow("expression null in the first row")
        << "select case when intA is null then null else intA end from T order by rowid" << QVariantList{};
    // intA > 0 leaves out the null row and -7, so the first row read holds 1 and the expression's
    // type can come from a value.
    QTest::newRow("expression typed by a later first row")
        << "select case when intA is null then null else intA end from T where intA > ? order by rowid"
        << QVariantList{0};
    // No row has intA 999, yet an aggregate still gives one row: a null sum and a count of 0.
    QTest::newRow("aggregate over no rows") << "select sum(decB), count(*) from T where intA = ?"
                                            << QVariantList{999};
    QTest::newRow("no rows") << "select intA, vhrC from T where vhrC = ?" << QVariantList{"none"};
    QTest::newRow("three parameters") << "select ? + intA, ? from T where intA = ?"
                                      << QVariantList{1, "x", 1};
}

void tst_SqliteRun::readsAsTheDriverReads()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    QSqlQuery driver(m_db);
    driver.setForwardOnly(true);
    QVERIFY(driver.prepare(sql));
    QSqlQuery prepared(m_db);
    QVERIFY(prepared.prepare(sql));
    std::unique_ptr<TSqliteRun> run = TSqliteRun::Of(prepared);
    QVERIFY(run);
    // Twice: the second run of the kept statement reads as the first.
    for (int round = 0; round < 2; ++round) {
        // The driver's exec() sets addBindValue() back to the first placeholder, so the values are
        // added anew in each round; run takes them with its own exec().
        for (const QVariant& v : values)
            driver.addBindValue(v);
        QVERIFY(driver.exec());
        QSqlError error;
        QVERIFY(run->exec(values, &error));
        QCOMPARE(run->isSelect(), driver.isSelect());
        int rows = 0;
        // Both step together: a row too few fails inside the loop, and the check after it catches
        // a row too many.
        while (driver.next()) {
            QVERIFY(run->next());
            compareRecords(run->record(), driver.record());
            for (int c = 0; c < driver.record().count(); ++c) {
                QCOMPARE(run->value(c), driver.value(c));
                QCOMPARE(run->isNull(c), driver.isNull(c));
            }
            ++rows;
        }
        QVERIFY(!run->next());
        // Past the end: the names and types stay, as the driver's do.
        compareRecords(run->record(), driver.record());
        QVERIFY(!run->value(0).isValid());
        run->finish();
        driver.finish();
        Q_UNUSED(rows);
    }
}

void tst_SqliteRun::bindsAsTheDriverBinds_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("invalid") << QVariant();
    QTest::newRow("null text") << QVariant(QString());
    // Empty but not null, unlike the row above. The run must draw the line between NULL and ''
    // where the driver draws it.
    QTest::newRow("empty text") << QVariant(QString(""));
    QTest::newRow("text") << QVariant(QStringLiteral("会员 x'); drop table T; --"));
    QTest::newRow("int") << QVariant(-42);
    QTest::newRow("bool") << QVariant(true);
    QTest::newRow("uint") << QVariant(4000000000u);
    QTest::newRow("long long") << QVariant(qint64(9007199254740993));
    // Above 9223372036854775807, the largest signed 64-bit integer and the limit of SQLite's own
    // integers.
    QTest::newRow("unsigned long long") << QVariant(quint64(18000000000000000000ull));
    QTest::newRow("double") << QVariant(1234.5678);
    // The length is given because the first byte is zero and would end a C string at once.
    QTest::newRow("bytes") << QVariant(QByteArray("\0\1\2", 3));
    QTest::newRow("null bytes") << QVariant(QByteArray());
    QTest::newRow("date-time") << QVariant(QDateTime(QDate(2024, 2, 29), QTime(7, 8, 9, 10)));
    QTest::newRow("invalid date-time") << QVariant(QDateTime());
    QTest::newRow("date") << QVariant(QDate(2024, 3, 1));
    QTest::newRow("time") << QVariant(QTime(23, 59, 58, 7));
    QTest::newRow("null int") << QVariant(QMetaType::fromType<int>());
}

void tst_SqliteRun::bindsAsTheDriverBinds()
{
    QFETCH(QVariant, value);
    QSqlQuery driver(m_db);
    // typeof() shows the storage class and quote() the content as an SQL literal, so 42 bound as
    // text and as an integer come out apart, and bytes are seen in hex. The value is bound twice,
    // once for each.
    QVERIFY(driver.prepare("select typeof(?), quote(?)"));
    driver.addBindValue(value);
    driver.addBindValue(value);
    QVERIFY(driver.exec());
    QVERIFY(driver.next());

    QSqlQuery prepared(m_db);
    QVERIFY(prepared.prepare("select typeof(?), quote(?)"));
    std::unique_ptr<TSqliteRun> run = TSqliteRun::Of(prepared);
    QSqlError error;
    QVERIFY(run->exec({value, value}, &error));
    QVERIFY(run->next());
    QCOMPARE(run->value(0).toString(), driver.value(0).toString());
    QCOMPARE(run->value(1).toString(), driver.value(1).toString());
}

void tst_SqliteRun::errorsAsTheDriverReportsThem()
{
    QSqlQuery(m_db).exec("create table U (x integer primary key, y not null)");
    QSqlQuery(m_db).exec("insert into U values (1, 1)");
    struct Case
    {
        QString sql;
        QVariantList values;
    };
    // Each statement prepares without trouble and fails in exec(), so U keeps its single row from
    // case to case. abs() fails because -9223372036854775808 has no positive counterpart in 64
    // bits.
    const QList<Case> cases = {
        {"insert into U values (?, ?)", {2, QVariant()}},               // not null
        {"insert into U values (?, ?)", {1, 1}},                        // a key taken
        {"insert into U values (?, ?)", {2}},                           // too few values
        {"select x from U where x = ?", {1, 2}},                        // too many
        {"select abs(?)", {qint64(std::numeric_limits<qint64>::min())}} // integer overflow
    };
    for (const Case& c : cases) {
        QSqlQuery driver(m_db);
        QVERIFY(driver.prepare(c.sql));
        for (const QVariant& v : c.values)
            driver.addBindValue(v);
        QVERIFY(!driver.exec());
        QSqlQuery prepared(m_db);
        QVERIFY(prepared.prepare(c.sql));
        std::unique_ptr<TSqliteRun> run = TSqliteRun::Of(prepared);
        QSqlError error;
        QVERIFY(!run->exec(c.values, &error));
        QCOMPARE(error.type(), driver.lastError().type());
        QCOMPARE(error.nativeErrorCode(), driver.lastError().nativeErrorCode());
        QCOMPARE(error.databaseText(), driver.lastError().databaseText());
        QCOMPARE(error.driverText(), driver.lastError().driverText());
    }
}

void tst_SqliteRun::writesCountTheirRows()
{
    QSqlQuery prepared(m_db);
    QVERIFY(prepared.prepare("update T set vhrC = ? where intA > ?"));
    std::unique_ptr<TSqliteRun> run = TSqliteRun::Of(prepared);
    QSqlError error;
    QVERIFY(run->exec({QStringLiteral("y"), 0}, &error));
    QVERIFY(!run->isSelect());
    // intA > 0 holds for 1 and 2; -7 fails it, and null compared with 0 is not true.
    QCOMPARE(run->numRowsAffected(), 2);
    QVERIFY(!run->next());

    QSqlQuery insert(m_db);
    QVERIFY(insert.prepare("insert into T (intA) values (?)"));
    std::unique_ptr<TSqliteRun> add = TSqliteRun::Of(insert);
    QVERIFY(add->exec({10}, &error));
    QCOMPARE(add->numRowsAffected(), 1);
    // T has no integer primary key, so the id is SQLite's rowid: init() left rows 1 to 4, and this
    // one is 5.
    QCOMPARE(add->lastInsertId(), qint64(5));
}

// A connection closed while a statement was kept or in the middle of its
// rows: the run ends with an error, nothing reads freed memory.
void tst_SqliteRun::aClosedConnectionEndsTheRun()
{
    QSqlQuery prepared(m_db);
    QVERIFY(prepared.prepare("select intA from T order by rowid"));
    std::unique_ptr<TSqliteRun> run = TSqliteRun::Of(prepared);
    QSqlError error;
    QVERIFY(run->exec({}, &error));
    QVERIFY(run->next());
    QVERIFY(run->StillPrepared());
    // The driver finalizes the statements of its queries here, while run still stands on its first
    // row. cleanup() closes the connection a second time, which does nothing more.
    m_db.close();
    QVERIFY(!run->StillPrepared());
    // Reading stays allowed after the close: value() gives an invalid QVariant, isNull() gives
    // true and next() gives false.
    QVERIFY(!run->value(0).isValid());
    QVERIFY(run->isNull(0));
    QVERIFY(!run->next());
    QVERIFY(!run->exec({}, &error));
    QCOMPARE(error.type(), QSqlError::ConnectionError);
    // finish() must also be callable on a run whose connection is gone.
    run->finish();

    QSqlQuery other(m_db);
    QVERIFY(!TSqliteRun::Of(other)); // not prepared
}

// A table that gains a column under a kept "select *": the statement is
// prepared again by SQLite, and its columns are described again.
void tst_SqliteRun::aChangedTableIsDescribedAgain()
{
    QSqlQuery prepared(m_db);
    QVERIFY(prepared.prepare("select * from T where intA = ?"));
    std::unique_ptr<TSqliteRun> run = TSqliteRun::Of(prepared);
    QSqlError error;
    QVERIFY(run->exec({1}, &error));
    QVERIFY(run->next());
    QCOMPARE(run->count(), 8);
    // The reading ends before the schema changes. The run itself is kept, so the next exec() meets
    // a statement prepared for eight columns.
    run->finish();
    QVERIFY(QSqlQuery(m_db).exec("alter table T add column vhrI text default 'new'"));
    QVERIFY(run->exec({1}, &error));
    QVERIFY(run->next());
    QCOMPARE(run->count(), 9);
    QCOMPARE(run->record().field(8).name(), QStringLiteral("vhrI"));
    // The row was stored before the column existed, so its value comes from the column's default.
    QCOMPARE(run->value(8).toString(), QStringLiteral("new"));
    QCOMPARE(run->record().value(QStringLiteral("vhrI")).toString(), QStringLiteral("new"));
}

KORVANE_TEST_MAIN(tst_SqliteRun)

} // namespace tst_SqliteRun_unit
#include "tst_SqliteRun.moc"
