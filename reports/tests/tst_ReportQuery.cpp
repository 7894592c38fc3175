// Report conditions with bound values, the three ways a template takes
// them, footer sums and the date ranges of the range frame.
#include "core/DataSetFields.h"
#include "core/DateRange.h"
#include "core/Errors.h"
#include "core/StatementCache.h"
#include "reports/ReportQuery.h"

#include "core/testsupport/TestRegistry.h"
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QtTest>

namespace tst_ReportQuery_unit {

// The tests share one in-memory database. Its Bill table is filled once and only read after that;
// a test that needs another table there makes it and drops it again, which is why two of them can
// both create a table called Many.
class tst_ReportQuery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void buildPlacesTheCondition_data();
    void buildPlacesTheCondition();
    void conditionValuesAreBoundNeverSpliced();
    void dateRangeTakesBothWholeDays();
    void openErrorKeepsTheLastResult();
    void sumsAndMoneyText();
    void totalsCoverTheWholeResult();
    void footerReadAgainWithOtherValues();
    void streamedTableReadsAsTheViewScrolls();
    void dateRanges_data();
    void dateRanges();

private:
    // Runs the statement with the condition's values and gives the first column of every row as
    // text, so that a test can name the rows it expects.
    QStringList names(const QString& sql, const TReportCondition& condition);
    // One connection for all tests: an in-memory SQLite database lives only as long as the
    // connection that opened it.
    QSqlDatabase m_db;
};

void tst_ReportQuery::initTestCase()
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reportquery"));
    m_db.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(m_db.open());
    QSqlQuery q(m_db);
    QVERIFY(q.exec(
        "CREATE TABLE Bill (intID INTEGER PRIMARY KEY, vhrName TEXT, dtmBillDate TEXT, decMoney NUMERIC)"));
    // The times lie on the edges of the week from 4 to 10 March 2024: bill 1 is one second before
    // it, bill 2 its first second, bill 3 its last and bill 4 the first second after. Bill 5 has a
    // date without a time and a name that is itself a piece of SQL.
    QVERIFY(q.exec(
        "INSERT INTO Bill VALUES (1, 'a', '2024-03-03 23:59:59', 1), (2, 'b', '2024-03-04 00:00:00', 2.5),"
        "(3, 'c', '2024-03-10 23:59:59', 10), (4, 'd', '2024-03-11 00:00:00', 100),"
        "(5, 'x'' or ''1''=''1', '2024-03-05', 1000)"));
}

void tst_ReportQuery::cleanupTestCase()
{
    m_db.close();
    // The member is a handle on the connection as well; it is emptied first so that
    // removeDatabase() finds the connection unused.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("reportquery"));
}

QStringList tst_ReportQuery::names(const QString& sql, const TReportCondition& condition)
{
    QSqlQueryModel model;
    TReportSql::Open(&model, sql, condition.Values(), m_db);
    QStringList result;
    for (int r = 0; r < model.rowCount(); ++r)
        result << model.index(r, 0).data().toString();
    return result;
}

// Each row has a template, the mode, the condition and the exact statement expected, blanks
// included. Every mode is also tried with an empty condition, which has to leave a statement that
// still runs.
void tst_ReportQuery::buildPlacesTheCondition_data()
{
    QTest::addColumn<QString>("templateSql");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("sql");
    QTest::newRow("append") << "select * from Bill where 1=1" << int(TReportSqlMode::Append) << " and x = :c1"
                            << "select * from Bill where 1=1 and x = :c1";
    QTest::newRow("append, no filter") << "select * from Bill where 1=1" << int(TReportSqlMode::Append) << ""
                                       << "select * from Bill where 1=1";
    // Format works as printf does: "%%" becomes a single "%". The two blanks before "and" are
    // right, one from the template and one that opens the condition.
    QTest::newRow("format") << "select * from Bill where vhrName like 'a%%' %s order by 1"
                            << int(TReportSqlMode::Format) << " and x = :c1"
                            << "select * from Bill where vhrName like 'a%'  and x = :c1 order by 1";
    QTest::newRow("format, no filter")
        << "select * from Bill where 1=1 %s order by 1" << int(TReportSqlMode::Format) << ""
        << "select * from Bill where 1=1  order by 1";
    // Only the first %s is replaced; a second one stays in the statement as it is.
    QTest::newRow("format, one %s only") << "a %s b %s" << int(TReportSqlMode::Format) << "X"
                                         << "a X b %s";
    // Here every mark is replaced, so both halves of a union get the same condition.
    QTest::newRow("lookup") << "select 1 where 1=1[sLookUp] union select 2 where 1=1[sLookUp]"
                            << int(TReportSqlMode::LookUp) << " and y"
                            << "select 1 where 1=1 and y union select 2 where 1=1 and y";
    // With no filter the mark itself must still go, as it would not be valid SQL.
    QTest::newRow("lookup, no filter")
        << "select 1 where 1=1[sLookUp] order by 1" << int(TReportSqlMode::LookUp) << ""
        << "select 1 where 1=1 order by 1";
}

// The mode travels through the data table as an int and is turned back into the enum here.
void tst_ReportQuery::buildPlacesTheCondition()
{
    QFETCH(QString, templateSql);
    QFETCH(int, mode);
    QFETCH(QString, condition);
    QFETCH(QString, sql);
    QCOMPARE(TReportSql::Build(templateSql, TReportSqlMode(mode), condition), sql);
}

// The value looked for is the very name stored in bill 5. Bound, it finds that one row; put into
// the text between quotes it would read 'x' or '1'='1' and match all five.
void tst_ReportQuery::conditionValuesAreBoundNeverSpliced()
{
    const QString hostile = QStringLiteral("x' or '1'='1");
    TReportCondition c;
    c.AppendEquals(QStringLiteral("vhrName"), hostile);
    QCOMPARE(c.Text(), QStringLiteral(" and vhrName = :c1"));
    QVERIFY(!c.Text().contains(hostile));
    const QString sql = TReportSql::Build("select vhrName from Bill where 1=1 %s order by intID",
                                          TReportSqlMode::Format, c.Text());
    QCOMPARE(names(sql, c), QStringList{hostile});

    // Several fragments, each with its own placeholder; a template that
    // leaves a placeholder out still runs.
    c.Append(QStringLiteral(" and decMoney > :least"), {{QStringLiteral("least"), 500}});
    // A fragment with its own placeholder name does not use up a number: after :c1 and :least the
    // next automatic one is :c2, not :c3.
    c.AppendEquals(QStringLiteral("intID"), 5);
    QCOMPARE(c.Text(), QStringLiteral(" and vhrName = :c1 and decMoney > :least and intID = :c2"));
    QCOMPARE(names("select vhrName from Bill where 1=1" + c.Text(), c), QStringList{hostile});
    // The condition still holds values for :c1 and :least, which this statement never mentions;
    // the values left over must not make it fail.
    QCOMPARE(names("select vhrName from Bill where intID = :c2", c), QStringList{hostile});

    // Clear() drops the text and the values together, so the same object can be filled for the
    // next search. With no condition left, the count covers all five bills.
    c.Clear();
    QVERIFY(c.IsEmpty());
    QVERIFY(c.Values().isEmpty());
    QCOMPARE(names("select count(*) from Bill where 1=1" + c.Text(), c), QStringList{"5"});
}

// The end day is taken whole by comparing with the start of the day after it: 10 March becomes a
// bound of 2024-03-11.
void tst_ReportQuery::dateRangeTakesBothWholeDays()
{
    TReportCondition c;
    c.AppendDateRange(QStringLiteral("dtmBillDate"), QDate(2024, 3, 4), QDate(2024, 3, 10));
    QCOMPARE(c.Values().value(":c1").toString(), QStringLiteral("2024-03-04"));
    QCOMPARE(c.Values().value(":c2").toString(), QStringLiteral("2024-03-11"));
    // The dates compare as text. '2024-03-10 23:59:59' sorts before '2024-03-11' and is in;
    // '2024-03-11 00:00:00' is longer than the bound and sorts after it, so bill 4 is out. Bill 5,
    // without a time, is in as well.
    QCOMPARE(names("select intID from Bill where 1=1" + c.Text() + " order by intID", c),
             QStringList({"2", "3", "5"}));
    c.Clear();
    // The same day as start and end gives that one day, not an empty range.
    c.AppendDateRange(QStringLiteral("dtmBillDate"), QDate(2024, 3, 11), QDate(2024, 3, 11));
    QCOMPARE(names("select intID from Bill where 1=1" + c.Text(), c), QStringList{"4"});
}

// A failed search must leave the rows on display, so the model may not be given a new query until
// that query has run.
void tst_ReportQuery::openErrorKeepsTheLastResult()
{
    QSqlQueryModel model;
    TReportSql::Open(&model, QStringLiteral("select intID from Bill order by intID"), {}, m_db);
    QCOMPARE(model.rowCount(), 5);
    QVERIFY_THROWS_EXCEPTION(
        EKorvaneError, TReportSql::Open(&model, QStringLiteral("select nothing from Nowhere"), {}, m_db));
    QCOMPARE(model.rowCount(), 5);
}

void tst_ReportQuery::sumsAndMoneyText()
{
    QSqlQueryModel model;
    TReportSql::Open(&model, QStringLiteral("select vhrName, decMoney from Bill"), {}, m_db);
    // The field is found whatever the case of its name: 1 + 2.5 + 10 + 100 + 1000 = 1113.5.
    QCOMPARE(TReportSql::Sum(&model, QStringLiteral("DECMONEY")), Money::fromDouble(1113.5));
    // A text column and a field that does not exist both sum to zero without an error, so a footer
    // can ask for a column that its report lacks.
    QCOMPARE(TReportSql::Sum(&model, QStringLiteral("vhrName")), Money());
    QCOMPARE(TReportSql::Sum(&model, QStringLiteral("missing")), Money());

    // The third row is left empty and must add nothing. The column has only a caption, no field
    // name role, so the sum has to find it by that caption.
    QStandardItemModel memory(3, 1);
    memory.setData(memory.index(0, 0), 0.1);
    memory.setData(memory.index(1, 0), 0.2);
    memory.setHeaderData(0, Qt::Horizontal, QStringLiteral("m"));
    // Added as doubles, 0.1 and 0.2 give slightly more than 0.3; the sum has to be exact as Money.
    QCOMPARE(TReportSql::Sum(&memory, QStringLiteral("m")), Money::fromDouble(0.3));

    QCOMPARE(TReportSql::MoneyText(Money::fromDouble(1234.5)), QStringLiteral("¥1,234.50"));
    // The minus goes in front of the currency sign.
    QCOMPARE(TReportSql::MoneyText(Money::fromDouble(-12)), QStringLiteral("-¥12.00"));
    QCOMPARE(TReportSql::MoneyText(Money()), QStringLiteral("¥0.00"));
    QCOMPARE(TReportSql::MoneyText(Money::fromDouble(1234567.891)), QStringLiteral("¥1,234,567.89"));
    // An amount that rounds to nothing loses its minus: no "-¥0.00".
    QCOMPARE(TReportSql::MoneyText(Money::fromDouble(-0.001)), QStringLiteral("¥0.00"));
    // The rounding is done before the digits are grouped: 999.995 carries over into 1,000.00 and
    // gains a separator.
    QCOMPARE(TReportSql::MoneyText(Money::fromDouble(999.995)), QStringLiteral("¥1,000.00"));
}

void tst_ReportQuery::totalsCoverTheWholeResult()
{
    // The count and sums of one statement are those of every row read, a
    // text column counting 0 as in the footers; a lazily opened model holds
    // fewer rows than they count.
    QSqlQuery q(m_db);
    QVERIFY(q.exec(
        "CREATE TABLE Many (intID INTEGER PRIMARY KEY, dtmTime TEXT, decMoney NUMERIC, vhrName TEXT)"));
    // Rows 1 to 3000, with the seconds running from 0 to 59 over and over, the money one hundredth
    // of the id and every seventh money null.
    QVERIFY(q.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
                   " INSERT INTO Many SELECT i, '2024-03-04 10:00:' || printf('%02d', i % 60),"
                   " CASE WHEN i % 7 = 0 THEN NULL ELSE i * 0.01 END, 'n' || i FROM n"));
    // Declared before the models, so it runs after they are gone. SQLite refuses to drop a table
    // while a statement is still reading it, as the lazily opened one below is.
    const auto drop = qScopeGuard([this] { QSqlQuery(m_db).exec("DROP TABLE Many"); });
    const QString sql = QStringLiteral("select intID, decMoney, vhrName from Many where intID > :from");
    const QVariantMap values{{QStringLiteral(":from"), 10}};
    QSqlQueryModel all;
    TReportSql::Open(&all, sql, values, m_db);
    // The bound is exclusive: ids 11 to 3000 make 2990 rows.
    QCOMPARE(all.rowCount(), 2990);
    const TReportSql::TTotals totals(m_db, sql, values);
    QCOMPARE(totals.Rows(), 2990);
    // Compares the sums made by the database with those made row by row over the full model, for
    // an integer, a name in another case, a text column and a missing one.
    for (const char* field : {"intID", "DECMONEY", "vhrName", "missing"})
        QCOMPARE(totals.Sum(QLatin1String(field)), TReportSql::Sum(&all, QLatin1String(field)));
    // The ids 11 to 3000 add up to 4501445 and the multiples of 7 among them, whose money is null,
    // to 642635; the remaining 3858810 hundredths are 38588.10.
    QCOMPARE(totals.Sum(QStringLiteral("decMoney")), Money::fromDouble(38588.10));

    QSqlQueryModel lazy;
    TReportSql::OpenLazily(&lazy, sql, values, m_db);
    // SQLite does not tell the size of a result beforehand, so the model reads it in batches and
    // its row count is no use as a total. Counts and sums have to come from a statement of their
    // own.
    QVERIFY(lazy.rowCount() < 2990);
    QVERIFY(lazy.canFetchMore());
    // The expressions name the report's statement by the alias t. The smallest id is 11, and
    // count() skips nulls: 2990 rows less the 427 multiples of 7 from 14 to 2996 leaves 2563.
    QCOMPARE(TReportSql::Aggregates(m_db, sql, values,
                                    {QStringLiteral("min(t.intID)"), QStringLiteral("count(t.decMoney)")}),
             (QVariantList{11, 2563}));
    QVERIFY_THROWS_EXCEPTION(EKorvaneError,
                             TReportSql::TTotals(m_db, QStringLiteral("select x from Nowhere"), {}));
}

void tst_ReportQuery::footerReadAgainWithOtherValues()
{
    // A footer's statement is kept prepared and run again with the next
    // search's values: each read has its own figures, on a connection
    // closed and opened again too; a placeholder left without a value and a
    // text that does not prepare behave as in any report query.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = QStringLiteral("reportquery_footer");
    // Runs after the inner block, when the query and the handle on the connection are gone. The
    // directory is declared earlier still, so it is deleted last, with the database file closed.
    const auto remove = qScopeGuard([&name] { QSqlDatabase::removeDatabase(name); });
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // A file, not :memory:, because the connection is closed and opened again below and an
        // in-memory database would lose its table then.
        db.setDatabaseName(dir.filePath(QStringLiteral("footer.db")));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("CREATE TABLE Pay (intID INTEGER PRIMARY KEY, dtmDay TEXT, intMode INTEGER,"
                       " decMoney NUMERIC)"));
        QVERIFY(q.exec("INSERT INTO Pay VALUES (1, '2024-03-01', 1, 10), (2, '2024-03-01', 2, 2.5),"
                       " (3, '2024-03-02', 1, 7.25), (4, '2024-03-02', 1, NULL), (5, '2024-03-03', 2, 1)"));
        // One row answers the whole footer: the count and a filtered sum for each mode. Rows()
        // must come from the count column n, as the statement itself returns a single row.
        const QString sql =
            QStringLiteral("select count(*) as n, sum(decMoney) filter (where intMode = 1) as cash,"
                           " sum(decMoney) filter (where intMode = 2) as card from Pay where dtmDay >= :from "
                           "and dtmDay < :to");
        // The end is exclusive here, unlike in AppendDateRange(). The value for :unused has no
        // placeholder in the statement and must be passed over.
        const auto read = [&](const char* from, const char* to) {
            return TReportSql::TTotals::Read(db, sql,
                                             {{QStringLiteral(":from"), QLatin1String(from)},
                                              {QStringLiteral(":to"), QLatin1String(to)},
                                              {QStringLiteral(":unused"), 1}});
        };
        // The cache may already hold statements for this connection, so the test measures the
        // growth and not the size.
        const int kept = TStatementCache::Size(db);
        struct Case
        {
            const char* from;
            const char* to;
            qint64 rows;
            Money cash, card;
        };
        // The second range covers pays 3, 4 and 5: three rows, cash 7.25 since the null of pay 4
        // adds nothing, card 1. The third has no rows, where SQL gives null sums that must read as
        // zero. The last takes in everything, and would show figures left over from the empty
        // read.
        const Case cases[] = {
            {"2024-03-01", "2024-03-02", 2, Money::fromDouble(10), Money::fromDouble(2.5)},
            {"2024-03-02", "2024-03-04", 3, Money::fromDouble(7.25), Money::fromDouble(1)},
            {"2025-01-01", "2025-01-02", 0, Money(), Money()},
            {"2024-03-01", "2024-03-04", 5, Money::fromDouble(17.25), Money::fromDouble(3.5)}};
        for (const Case& c : cases) {
            const TReportSql::TTotals totals = read(c.from, c.to);
            QCOMPARE(totals.Rows(), c.rows);
            QCOMPARE(totals.Sum(QStringLiteral("cash")), c.cash);
            QCOMPARE(totals.Sum(QStringLiteral("card")), c.card);
        }
        // Four reads have added one statement: the text is the key, and the changing values are
        // bound to the statement kept.
        QCOMPARE(TStatementCache::Size(db), kept + 1);

        // A statement prepared before the close belongs to a database handle that is gone, so the
        // next read has to prepare it again instead of running the kept one.
        db.close();
        QVERIFY(db.open());
        QCOMPARE(read("2024-03-01", "2024-03-02").Sum(QStringLiteral("cash")), Money::fromDouble(10));

        // A placeholder without a value stands for nothing, as in any
        // report query.
        const TReportSql::TTotals open =
            TReportSql::TTotals::Read(db, sql, {{QStringLiteral(":from"), QStringLiteral("2024-03-01")}});
        // With :to unset the comparison is with null, which is true for no row; the count is 0 and
        // the sums are zero, with no error.
        QCOMPARE(open.Rows(), 0);
        QCOMPARE(open.Sum(QStringLiteral("cash")), Money());
        QVERIFY_THROWS_EXCEPTION(
            EKorvaneError, TReportSql::TTotals::ReadSums(db, QStringLiteral("select x from Nowhere"), {}));
        db.close();
    }
}

void tst_ReportQuery::streamedTableReadsAsTheViewScrolls()
{
    QSqlQuery q(m_db);
    QVERIFY(q.exec("CREATE TABLE Many (intID INTEGER PRIMARY KEY, dtmTime TEXT, decMoney NUMERIC)"));
    // Here the money is the id itself, or null for every seventh row, so a cell tells which row it
    // came from.
    QVERIFY(q.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
                   " INSERT INTO Many SELECT i, '2024-03-04 10:00:' || printf('%02d', i % 60),"
                   " CASE WHEN i % 7 = 0 THEN NULL ELSE i END FROM n"));
    // The streamed table is declared after this and so is destroyed first, letting go of its
    // statement before the drop.
    const auto drop = qScopeGuard([this] { QSqlQuery(m_db).exec("DROP TABLE Many"); });
    // Its columns are its own fields, in its order, whatever the query's.
    TStreamedTable table({QStringLiteral("Time"), QStringLiteral("Money"), QStringLiteral("Absent")},
                         {QStringLiteral("Time")});
    // Every row added, read and taken away keeps to the rules of an item
    // model (the grid relies on them).
    QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(DataSetFields::fieldName(&table, 1), QStringLiteral("Money"));
    // A new caption leaves the field name alone: the column is still found as Money after its
    // header has been translated.
    QVERIFY(table.setHeaderData(1, Qt::Horizontal, QStringLiteral("金额")));
    QCOMPARE(table.headerData(1, Qt::Horizontal).toString(), QStringLiteral("金额"));
    QCOMPARE(DataSetFields::fieldIndex(&table, QStringLiteral("Money")), 1);
    const QString sql = QStringLiteral(
        "select decMoney as Money, intID, dtmTime as Time from Many where intID >= :first order by intID");
    // The query gives its columns in another order and has intID besides, which no column of the
    // table asks for. The last argument is the size of the first batch, so 100 rows are read and
    // the rest waits.
    table.Open(m_db, sql, {{QStringLiteral(":first"), 1}}, 100);
    QCOMPARE(table.rowCount(), 100);
    QVERIFY(table.canFetchMore(QModelIndex()));
    // Time was named in the second list given to the constructor, and its stored text comes out as
    // a date-time. Row 0 is id 1, hence one second past ten.
    QCOMPARE(table.index(0, 0).data(Qt::EditRole), QVariant(QDateTime(QDate(2024, 3, 4), QTime(10, 0, 1))));
    // Row 5 is id 6, found under Money although the query has that column first and the table
    // second.
    QCOMPARE(table.index(5, 1).data(Qt::EditRole).toInt(), 6);
    QCOMPARE(table.index(5, 1).data(Qt::DisplayRole), table.index(5, 1).data(Qt::EditRole));
    QVERIFY(!(table.flags(table.index(5, 1)) & Qt::ItemIsEditable));
    QVERIFY(!table.index(6, 1).data(Qt::EditRole).isValid()); // a null: an empty cell
    // The query has no column Absent, so its cells are empty and not an error.
    QVERIFY(!table.index(0, 2).data(Qt::EditRole).isValid());
    table.fetchMore(QModelIndex());
    // One further fetch adds 1024 rows to the first 100.
    QCOMPARE(table.rowCount(), 1124);
    table.FetchAll();
    QCOMPARE(table.rowCount(), 3000);
    QVERIFY(!table.canFetchMore(QModelIndex()));
    // Row 2998 is id 2999, which is no multiple of 7 and so has its money: the order has held
    // across all the batches.
    QCOMPARE(table.index(2998, 1).data(Qt::EditRole).toInt(), 2999);

    // Opened again it starts over; a failing query leaves it empty.
    table.Open(m_db, sql, {{QStringLiteral(":first"), 2990}});
    // Ids 2990 to 3000 are 11 rows, and none of the earlier 3000 remain. No batch size is given,
    // and the result ends within the first batch, so there is nothing more to fetch.
    QCOMPARE(table.rowCount(), 11);
    QVERIFY(!table.canFetchMore(QModelIndex()));
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, table.Open(m_db, QStringLiteral("select x from Nowhere"), {}));
    // Unlike TReportSql::Open(), which keeps the last result, a failed open clears the rows; the
    // columns stay, since they belong to the table and not to the query.
    QCOMPARE(table.rowCount(), 0);
    QVERIFY(!table.canFetchMore(QModelIndex()));
    QCOMPARE(table.columnCount(), 3);

    // A list in parts: each read when the one before it has ended, its
    // columns in the places of the first's (an empty part is passed over);
    // a part that fails ends the list with the error.
    const QString part =
        QStringLiteral("select decMoney, intID, dtmTime from Many where intID between %1 and %2"
                       " order by intID desc");
    // The later parts call their columns decMoney and dtmTime, not Money and Time, so they can
    // only be matched by position with the first part. All parts share the one set of values,
    // though only the first has the placeholder :first.
    table.Open(m_db,
               {sql, part.arg(10).arg(12), part.arg(5000).arg(6000), part.arg(1).arg(1),
                QStringLiteral("select 0, 0, 0 from Nowhere")},
               {{QStringLiteral(":first"), 2999}}, 3);
    // The first part has just two rows, 2999 and 3000; the third row of the batch is already 12
    // from the second part, so a batch runs on over the end of a part.
    QCOMPARE(table.rowCount(), 3);
    QVERIFY(table.canFetchMore(QModelIndex()));
    // FetchAll() reads 11 and 10, passes over the empty part, reads 1 and then meets the failing
    // statement. The six rows read up to then are kept, and the table counts as ended, so
    // scrolling does not run into the error again.
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, table.FetchAll());
    QCOMPARE(table.rowCount(), 6);
    QVERIFY(!table.canFetchMore(QModelIndex()));
    QList<int> ids;
    for (int r = 0; r < table.rowCount(); ++r)
        ids << table.index(r, 1).data(Qt::EditRole).toInt();
    // Each part keeps its own order, the first rising and the second falling; the list is not
    // sorted as a whole. None of these ids is a multiple of 7, so the money column can stand for
    // them.
    QCOMPARE(ids, (QList<int>{2999, 3000, 12, 11, 10, 1}));
    // The conversion to date-time holds for the later parts too: row 2 is id 12, from the second
    // part.
    QCOMPARE(table.index(2, 0).data(Qt::EditRole), QVariant(QDateTime(QDate(2024, 3, 4), QTime(10, 0, 12))));
}

// Start and end are the expected range, both days included. An invalid QDate in their place means
// that the choice computes nothing and the dates must stay as they were.
void tst_ReportQuery::dateRanges_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QDate>("reference");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    const auto d = [](int y, int m, int day) { return QDate(y, m, day); };
    // A week runs from Monday to Sunday, so Sunday 10 March belongs to the week that began on the
    // 4th, not to the one after it.
    QTest::newRow("week of a Sunday")
        << int(TDateRangeChoice::Week) << d(2024, 3, 10) << d(2024, 3, 4) << d(2024, 3, 10);
    QTest::newRow("week of a Monday")
        << int(TDateRangeChoice::Week) << d(2024, 3, 4) << d(2024, 3, 4) << d(2024, 3, 10);
    // 1 January 2025 is a Wednesday; its week starts in the old year, on 30 December.
    QTest::newRow("week over the year end")
        << int(TDateRangeChoice::Week) << d(2025, 1, 1) << d(2024, 12, 30) << d(2025, 1, 5);
    // November lies in the quarter from October to December; the next row takes the last day of a
    // quarter, which must not slip into the following one.
    QTest::newRow("quarter") << int(TDateRangeChoice::Quarter) << d(2024, 11, 15) << d(2024, 10, 1)
                             << d(2024, 12, 31);
    QTest::newRow("first quarter") << int(TDateRangeChoice::Quarter) << d(2024, 3, 31) << d(2024, 1, 1)
                                   << d(2024, 3, 31);
    // The last day depends on the year: February 2024 has 29 days.
    QTest::newRow("month of a leap February")
        << int(TDateRangeChoice::Month) << d(2024, 2, 10) << d(2024, 2, 1) << d(2024, 2, 29);
    QTest::newRow("year") << int(TDateRangeChoice::Year) << d(2023, 6, 15) << d(2023, 1, 1)
                          << d(2023, 12, 31);
    QTest::newRow("day") << int(TDateRangeChoice::Day) << d(2024, 2, 29) << d(2024, 2, 29) << d(2024, 2, 29);
    QTest::newRow("all keeps the dates")
        << int(TDateRangeChoice::All) << d(2024, 2, 29) << QDate() << QDate();
    QTest::newRow("custom keeps the dates")
        << int(TDateRangeChoice::Custom) << d(2024, 2, 29) << QDate() << QDate();
}

void tst_ReportQuery::dateRanges()
{
    QFETCH(int, choice);
    QFETCH(QDate, reference);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    // Two dates that no row expects as a result, so that it shows whether Compute() has written to
    // them.
    QDate s = QDate(2000, 1, 1);
    QDate e = QDate(2000, 1, 2);
    const bool computed = TDateRange::Compute(TDateRangeChoice(choice), reference, s, e);
    // The return value tells whether a range was computed. For All and Custom it is false and both
    // dates keep the values set above, so a caller can pass in the dates on display.
    QCOMPARE(computed, start.isValid());
    QCOMPARE(s, start.isValid() ? start : QDate(2000, 1, 1));
    QCOMPARE(e, end.isValid() ? end : QDate(2000, 1, 2));
}

KORVANE_TEST_MAIN(tst_ReportQuery)

} // namespace tst_ReportQuery_unit
#include "tst_ReportQuery.moc"
