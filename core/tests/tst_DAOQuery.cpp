// Parameters of the data-access object's queries: "@name" one value however
// often it occurs, ":name" by name, values bound typed and never written
// into the text.
#include "core/DAOQuery.h"
#include "core/DAOStatement.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Money.h"
#include "core/StatementCache.h"
#include "core/testsupport/TestHome.h"

#include "core/testsupport/TestRegistry.h"
#include <QSqlDriver>
#include <QSqlQuery>
#include <QtTest>
#include <sqlite3.h>

namespace tst_DAOQuery_unit {

// Most tests open a fresh home first and the data module after it. Locals are destroyed in reverse
// order, so the connection is gone before the home it belongs to.
class tst_DAOQuery : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void repeatedAtParameterTakesOneValue();
    void valuesAreBoundTyped();
    void namesAreFoundWhateverTheirCase();
    void textValuesCannotChangeTheStatement();
    void errorsCarryTheDatabaseMessage();
    void rowsCutShortByAnErrorRaiseIt_data();
    void rowsCutShortByAnErrorRaiseIt();
    void keptStatementsStayCorrect();
    void starColumnsAreNotKept_data();
    void starColumnsAreNotKept();
};

void tst_DAOQuery::parse_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("prepared");
    QTest::addColumn<QStringList>("occurrences");
    QTest::addColumn<int>("params");

    // Both occurrences become a "?", so the value has to be bound at two places, yet the caller
    // sees a single parameter.
    QTest::newRow("at-sign repeated")
        << "(@intEmployeeID=0) or (a.intEmployeeID=@intEmployeeID)"
        << "(?=0) or (a.intEmployeeID=?)" << QStringList{"@intEmployeeID", "@intEmployeeID"} << 1;
    // "@ID" is listed under the spelling of its first occurrence, "@Id".
    QTest::newRow("letter case of one name") << "@Id=1 or @ID=2"
                                             << "?=1 or ?=2" << QStringList{"@Id", "@Id"} << 1;
    // The first name is a prefix of the second. Names are read to their end, so the trailing 2 is
    // not left behind in the text.
    QTest::newRow("colon names apart")
        << "a=:nPersCategory and b=:nPersCategory2"
        << "a=? and b=?" << QStringList{":nPersCategory", ":nPersCategory2"} << 2;
    // The leading sign belongs to the name: "@x" and ":x" take separate values.
    QTest::newRow("at-sign and colon of one name are two") << "@x+:x"
                                                           << "?+?" << QStringList{"@x", ":x"} << 2;
    // The doubled quote in 'it''s @z' does not end the literal, so "@z" is still inside it and
    // stays as written.
    QTest::newRow("string literal left alone")
        << "select '@x :y', 'it''s @z' from t where a=@a"
        << "select '@x :y', 'it''s @z' from t where a=?" << QStringList{"@a"} << 1;
    QTest::newRow("quoted and bracketed names")
        << "select \"a@b\", [c:d] from t where e=:e"
        << "select \"a@b\", [c:d] from t where e=?" << QStringList{":e"} << 1;
    QTest::newRow("comments") << "-- @x\nselect /* :y */ :z"
                              << "-- @x\nselect /* :y */ ?" << QStringList{":z"} << 1;
    // A double colon is a cast, and a sign followed by a blank starts no name, so this text comes
    // out unchanged with no parameters.
    QTest::newRow("cast and lone signs") << "select a::text, b @ c, d : e"
                                         << "select a::text, b @ c, d : e" << QStringList{} << 0;
}

void tst_DAOQuery::parse()
{
    QFETCH(QString, sql);
    QFETCH(QString, prepared);
    QFETCH(QStringList, occurrences);
    QFETCH(int, params);
    // Parsing needs no open connection, so an invalid database object will do.
    TDAOQuery q{QSqlDatabase(), sql};
    QCOMPARE(q.preparedSql(), prepared);
    // One entry per "?" in the prepared text, repeats included; the count in the next line is of
    // distinct parameters.
    QCOMPARE(q.occurrences(), occurrences);
    QCOMPARE(q.Params().count(), params);
}

void tst_DAOQuery::repeatedAtParameterTakesOneValue()
{
    TestHome home;
    TDMSys sys;
    QSqlQuery(sys.Connection()).exec("create table T (intEmployeeID integer)");
    QSqlQuery(sys.Connection()).exec("insert into T values (1), (2), (3)");
    TDAOQuery q(sys.Connection(),
                "select count(*) from T where (@intEmployeeID=0) or (intEmployeeID=@intEmployeeID)");
    // The name is matched without regard to case, and the result tells whether the parameter
    // exists.
    QVERIFY(q.Params().setValue("@INTEMPLOYEEID", 2));
    q.open();
    QVERIFY(q.next());
    // With 2 the first condition, 2=0, is false, so just the row holding 2 counts.
    QCOMPARE(q.value(0).toInt(), 1);
    // Opening the same object again runs it with the new value. With 0 the first condition holds
    // for every row, which gives 3.
    QVERIFY(q.Params().setValue("@intEmployeeID", 0));
    q.open();
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 3);
}

void tst_DAOQuery::valuesAreBoundTyped()
{
    TestHome home;
    TDMSys sys;
    QSqlQuery(sys.Connection()).exec("create table T (intA integer, decB numeric, dtmC text, vhrD text)");
    TDAOQuery ins(sys.Connection(), "insert into T values (:a, :b, :c, :d)");
    // An empty QVariant has to arrive as a real NULL; the select below finds the row by "intA is
    // null".
    ins.bind("a", QVariant());
    ins.bind("b", QVariant::fromValue(Money::fromRaw(123456)));
    ins.bind("c", QDateTime(QDate(2024, 2, 29), QTime(7, 8, 9)));
    ins.bind("d", QDate(2024, 3, 1));
    QCOMPARE(ins.execute(), 1);
    QVERIFY(ins.lastInsertId() > 0);

    TDAOQuery q(sys.Connection(), "select intA, decB, dtmC, vhrD from T where intA is null");
    q.open();
    QVERIFY(q.next());
    QVERIFY(q.isNull("intA"));
    QCOMPARE(Money::fromVariant(q.value("decB")), Money::fromRaw(123456));
    // Dates are stored as plain text with a blank between date and time, without a "T" or
    // milliseconds, and a QDate has no time part at all.
    QCOMPARE(q.value("dtmC").toString(), QString("2024-02-29 07:08:09"));
    QCOMPARE(q.value("vhrD").toString(), QString("2024-03-01"));
    // A misspelt column raises instead of passing for an empty value.
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, q.value("noSuchColumn"));
}

void tst_DAOQuery::namesAreFoundWhateverTheirCase()
{
    TestHome home;
    TDMSys sys;
    // Parameters: one value whatever the case it is bound with.
    QSqlQuery(sys.Connection()).exec("create table T (intA integer, vhrB text)");
    TDAOQuery ins(sys.Connection(), "insert into T values (:intA, :vhrB)");
    // bind returns the query, so calls can be chained.
    ins.bind("INTA", 7).bind("vhrB", "x");
    QCOMPARE(ins.execute(), 1);
    QCOMPARE(ins.Params().count(), 2);
    // Columns: two named alike answer with the first, asked in any case.
    TDAOQuery q(sys.Connection(), "select intA as Amount, 2 as amount, vhrB, t.intA from T t");
    q.open();
    QVERIFY(q.next());
    // "Amount" holds 7 and "amount" holds 2. Even the exact spelling of the second column answers
    // with the first.
    for (const char* name : {"Amount", "amount", "AMOUNT"})
        QCOMPARE(q.value(name).toInt(), 7);
    QCOMPARE(q.value("VHRB").toString(), QString("x"));
    QCOMPARE(q.value("vhrB").toString(), QString("x"));
    QCOMPARE(q.value("intA").toInt(), 7);
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, q.value("intB"));

    // By position: parameters counted where each first occurs.
    TDAOQuery at(sys.Connection(), "insert into T select :b + :a, :b || 'y'");
    // ":b" occurs first and is position 0, ":a" is position 1. The row inserted is therefore 2 +
    // 40 = 42 and '2y'.
    at.bindAt(0, 2).bindAt(1, 40);
    // The text has three occurrences but two parameters, so index 2 is already out of range.
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, at.bindAt(2, 0));
    QCOMPARE(at.execute(), 1);
    TDAOQuery back(sys.Connection(), "select intA, vhrB from T where intA = 42");
    back.open();
    QVERIFY(back.next());
    QCOMPARE(back.value(1).toString(), QString("2y"));
}

void tst_DAOQuery::textValuesCannotChangeTheStatement()
{
    TestHome home;
    TDMSys sys;
    QSqlQuery(sys.Connection()).exec("create table T (vhrName text)");
    // Pasted into the statement, this would close the literal and drop the table.
    const QString typed = "x'); drop table T; --";
    TDAOQuery ins(sys.Connection(), "insert into T values (:name)");
    ins.bind("name", typed);
    ins.execute();
    TDAOQuery q(sys.Connection(), "select vhrName from T where vhrName=@name");
    q.Params().setValue("@name", typed);
    q.open();
    // A row coming back shows both that the table still exists and that the text was stored and
    // compared whole, with the "@" form as with the ":" form.
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), typed);
}

void tst_DAOQuery::errorsCarryTheDatabaseMessage()
{
    TestHome home;
    TDMSys sys;
    // Creating a query on a missing table raises nothing yet; the error comes from open().
    TDAOQuery q(sys.Connection(), "select * from NoSuchTable");
    try {
        q.open();
        QFAIL("no error raised");
    } catch (const EKorvaneError& e) {
        QVERIFY2(e.message().contains("NoSuchTable"), qPrintable(e.message()));
    }
    TDAOQuery p(sys.Connection(), "select :a");
    // Binding a name that the text does not contain is an error at once, before anything is run.
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, p.bind("b", 1));
    // The connection stays as it was: no reconnect for a statement's error.
    QCOMPARE(sys.ConnectCount(), 1u);
}

void tst_DAOQuery::rowsCutShortByAnErrorRaiseIt_data()
{
    QTest::addColumn<bool>("statement");
    QTest::addColumn<bool>("interrupted");
    QTest::newRow("query, a sum overflows") << false << false;
    QTest::newRow("statement, a sum overflows") << true << false;
    QTest::newRow("query, read broken off by its stop") << false << true;
    QTest::newRow("statement, read broken off by its stop") << true << true;
}

// The first group's row comes out; the second group's sum overflows while
// the rows are read. That error is raised: a report must not show the
// rows before it as all there are. A read broken off on purpose (its stop
// flag, as a long report's Cancel) just ends, as before.
void tst_DAOQuery::rowsCutShortByAnErrorRaiseIt()
{
    QFETCH(bool, statement);
    QFETCH(bool, interrupted);
    TestHome home;
    TDMSys sys;
    const QSqlDatabase db = sys.Connection();
    // The endless-looking counter yields a million rows, enough to break off midway. In the other
    // text group 1 sums to 1, while group 2 adds 1 to the largest 64-bit integer and overflows.
    const QString sql =
        interrupted ? QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                                     "where i < 1000000) select i, i from n")
                    : QStringLiteral("select k, sum(v) from (select 1 as k, 1 as v union all select 2, "
                                     "9223372036854775807 union all select 2, 1) group by k order by k");
    // The driver's handle is a QVariant holding a sqlite3 pointer, and data() points at that
    // pointer, hence the extra dereference.
    sqlite3* handle = *static_cast<sqlite3* const*>(db.driver()->handle().data());
    QString error;
    int rows = 0;
    // Generic because the two query classes are separate types that both offer next().
    auto readAll = [&](auto& q) {
        while (q.next()) {
            if (++rows == 1 && interrupted)
                sqlite3_progress_handler(
                    handle, 100, [](void*) { return 1; }, nullptr);
        }
    };
    try {
        if (statement) {
            // Declared before the statement that uses it, so that it is destroyed after it.
            TDAOStatementCache cache;
            TDAOStatement q(cache, db, sql);
            q.exec();
            readAll(q);
        } else {
            TDAOQuery q(db, sql);
            q.open();
            readAll(q);
        }
    } catch (const EKorvaneError& e) {
        error = e.message();
    }
    // The handler belongs to the connection, not to the statement. Left in place, it could also
    // break off the query at the end of this test.
    sqlite3_progress_handler(handle, 0, nullptr, nullptr);
    if (interrupted) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The read must have ended early, far short of the million rows, yet without an error.
        QVERIFY(rows >= 1 && rows < 1000);
    } else {
        QCOMPARE(rows, 1);
        QVERIFY2(error.contains(QStringLiteral("overflow")), qPrintable(error));
    }
    // The connection reads on.
    TDAOQuery after(db, QStringLiteral("select 7"));
    after.open();
    QVERIFY(after.next());
    QCOMPARE(after.value(0).toInt(), 7);
}

// Statements are kept prepared between runs: the same text open twice at
// once, a changed table, a failed run and a connection closed and opened
// again all read what a fresh statement would.
void tst_DAOQuery::keptStatementsStayCorrect()
{
    TestHome home;
    TDMSys sys;
    QSqlDatabase db = sys.Connection();
    QVERIFY(QSqlQuery(db).exec("create table T (a integer primary key)"));
    QVERIFY(QSqlQuery(db).exec("insert into T values (1), (2), (3)"));
    const QString count = "select count(*) from T where a >= :a";
    // Each call builds and destroys its own query object, so what carries over between calls is
    // the kept statement.
    const auto countFrom = [&](int a) {
        TDAOQuery q(db, count);
        q.bind("a", a);
        q.open();
        return q.next() ? q.value(0).toInt() : -1;
    };
    QCOMPARE(countFrom(1), 3);
    const int kept = TStatementCache::Size(db);
    QVERIFY(kept >= 1);
    QCOMPARE(countFrom(3), 1);
    // The second run has the same text and another value: it adds no entry, and the count of 1
    // shows that the earlier value 1 was not left bound.
    QCOMPARE(TStatementCache::Size(db), kept);

    // Two readers of one text at once.
    const QString all = "select a from T order by a";
    TDAOQuery first(db, all);
    first.open();
    QVERIFY(first.next());
    QCOMPARE(first.value(0).toInt(), 1);
    {
        // The first reader still stands on row 1. Were both to share one prepared statement, this
        // run would rewind it and the first reader would lose its place.
        TDAOQuery second(db, all);
        second.open();
        QList<int> seen;
        while (second.next())
            seen << second.value(0).toInt();
        QCOMPARE(seen, (QList<int>{1, 2, 3}));
    }
    // The first reader goes on with 2, undisturbed by the full read in between.
    QVERIFY(first.next());
    QCOMPARE(first.value(0).toInt(), 2);
    first.close();

    // A column added after the text was kept.
    {
        TDAOQuery q(db, "select * from T where a = 1");
        q.open();
        QVERIFY(q.next());
    }
    QVERIFY(QSqlQuery(db).exec("alter table T add column b text default 'x'"));
    {
        // The same text as before the change has to show the new column, so an old column list
        // must not be reused.
        TDAOQuery q(db, "select * from T where a = 1");
        q.open();
        QVERIFY(q.next());
        QCOMPARE(q.value("b").toString(), QString("x"));
    }

    // A failed run, then the same text with good values.
    TDAOQuery ins(db, "insert into T (a) values (:a)");
    ins.bind("a", 1);
    // Key 1 is already in the table. The failed run must leave the statement fit to be bound and
    // run again just below.
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, ins.execute());
    ins.bind("a", 4);
    QCOMPARE(ins.execute(), 1);
    QCOMPARE(countFrom(1), 4);

    // Closing the connection ends its statements; opened again, the texts
    // are prepared afresh.
    db.close();
    QVERIFY(db.open());
    QCOMPARE(TStatementCache::Size(db), 0);
    // The rows outlast the closing: 2, 3 and 4 satisfy a >= 2.
    QCOMPARE(countFrom(2), 3);
    QCOMPARE(countFrom(4), 1);
}

void tst_DAOQuery::starColumnsAreNotKept_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("kept");
    // The column list of a star is worked out when the text is prepared, so such texts are left
    // out of the cache and a column added later is seen.
    QTest::newRow("select *") << "select * from T" << false;
    QTest::newRow("upper case") << "SELECT DISTINCT * FROM T" << false;
    QTest::newRow("t.*") << "select t.* from T t" << false;
    QTest::newRow("column, *") << "select a, * from T" << false;
    QTest::newRow("returning") << "insert into T (a) values (?) returning *" << false;
    // Here the star is an argument or a multiplication, not a list of columns, so keeping the text
    // does no harm.
    QTest::newRow("count(*)") << "select count(*) from T" << true;
    QTest::newRow("product") << "select sum(a * b), a*2 from T" << true;
    QTest::newRow("no star") << "update T set a = ? where b = ?" << true;
}

void tst_DAOQuery::starColumnsAreNotKept()
{
    QFETCH(QString, sql);
    QFETCH(bool, kept);
    QCOMPARE(TStatementCache::Keeps(sql), kept);
}

KORVANE_TEST_MAIN(tst_DAOQuery)

} // namespace tst_DAOQuery_unit
#include "tst_DAOQuery.moc"
