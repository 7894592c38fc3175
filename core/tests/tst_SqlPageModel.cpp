// The paged list model on a table of a few thousand rows: rows read a page
// at a time, the count, every order (empty values and ties included), the
// position of a key, a new condition or order starting again, reads past
// the end, and the export walking every row.
#include "core/DataSetFields.h"
#include "core/Errors.h"
#include "core/SqlPageModel.h"
#include "core/ui/GridExport.h"
#include "core/vx_SQLTools.h"

#include "core/testsupport/TestRegistry.h"
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <tuple>

namespace tst_SqlPageModel_unit {

namespace {

// With pages of 100 rows this makes 30 pages, numbered 0 to 29. Expected counts and names further
// down, such as "name 2999", rest on this number.
constexpr int kRows = 3000;
// Ends inside a where clause so that tests can append " and ..." conditions. LineCount is computed
// by the select, not stored in the table, so ordering by it shows that the model can sort by any
// result column.
const QString kSelect =
    QStringLiteral("select t.*, (select count(*) from TLine l where l.intItemID = t.intID)"
                   " as LineCount from TItem t where t.intID > 0");

// Expects a query that has been executed but not yet stepped. A failed query gives an empty list.
QVariantList column0(QSqlQuery& q)
{
    QVariantList out;
    while (q.next())
        out << q.value(0);
    return out;
}

} // namespace

class tst_SqlPageModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void readsByPage();
    void ordersAndPositions_data();
    void ordersAndPositions();
    void newConditionOrOrderStartsAgain();
    void longListReadsItsKeysByPage();
    void failingQuery();
    void exportWalksEveryRow();

private:
    void setUp(TSqlPageModel& model) const;
    QVariantList plainKeys(const QString& orderBy, const QString& where = QString()) const;

    // One in-memory database serves all tests and lasts only as long as this connection is open. A
    // test that adds rows has to remove them, or the row counts of the others go wrong.
    QSqlDatabase m_db;
};

void tst_SqlPageModel::initTestCase()
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tst_SqlPageModel"));
    m_db.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(m_db.open());
    QSqlQuery q(m_db);
    QVERIFY(q.exec(
        "create table TItem (intID INTEGER PRIMARY KEY, vhrCode TEXT, vhrName TEXT, decAmount NUMERIC)"));
    QVERIFY(q.exec("create table TLine (intItemID INTEGER)"));
    // One transaction for all rows; otherwise SQLite would commit each insert by itself.
    QVERIFY(m_db.transaction());
    QVERIFY(q.prepare("insert into TItem values (?, ?, ?, ?)"));
    for (int i = 1; i <= kRows; ++i) {
        // Codes repeat three times and every tenth is empty; amounts tie
        // often and every seventh is empty.
        q.addBindValue(i);
        // Row 1 gets C0037. Rows 1000 apart share a code, for example 3, 1003 and 2003 with C0111.
        // The zero padding makes text order the same as number order.
        q.addBindValue(i % 10 == 0 ? QVariant()
                                   : QVariant(QStringLiteral("C%1").arg((i * 37) % 1000, 4, 10, QChar('0'))));
        // The single name with a percent sign, used to test that LIKE input is escaped.
        q.addBindValue(i == 5 ? QStringLiteral("5%off") : QStringLiteral("name %1").arg(i));
        // Fifty different amounts from 0.25 to 49.25; row 1 gets 13.25. A quarter is exact in
        // binary, so comparing amounts as text brings no rounding differences.
        q.addBindValue(i % 7 == 0 ? QVariant() : QVariant((i * 13) % 50 + 0.25));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    QVERIFY(q.prepare("insert into TLine values (?)"));
    // Rows 1, 4, 7 and so on get one line each, so LineCount is 1 for a thousand rows and 0 for
    // the rest. Ordering by it gives very long ties.
    for (int i = 1; i <= kRows; i += 3) {
        q.addBindValue(i);
        QVERIFY(q.exec());
    }
    QVERIFY(m_db.commit());
}

void tst_SqlPageModel::cleanupTestCase()
{
    m_db.close();
    // The handle has to be let go first, or Qt warns that the connection is still in use when it
    // is removed.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("tst_SqlPageModel"));
}

void tst_SqlPageModel::setUp(TSqlPageModel& model) const
{
    TSqlPageModel::TColumn name{QStringLiteral("vhrName"), QStringLiteral("名称"), {}};
    // The function shapes only the shown text, here "-" for an empty amount; RawValueRole still
    // gives the database value. Columns with an empty function show their value as it is.
    TSqlPageModel::TColumn amount{
        QStringLiteral("decAmount"), QStringLiteral("金额"),
        [](const QVariant& v) { return v.isNull() ? QVariant(QStringLiteral("-")) : QVariant(v.toString()); },
        DataSetFields::Float};
    // The tests address columns by their place here: 0 code, 1 name, 2 amount, 3 line count.
    model.SetColumns({{QStringLiteral("vhrCode"), QStringLiteral("编码"), {}},
                      name,
                      amount,
                      {QStringLiteral("LineCount"), QStringLiteral("行数"), {}}});
    // The key isn't among the shown columns. It identifies a row and, being unique, settles the
    // order of rows whose sort values are equal.
    model.SetKeyField(QStringLiteral("intID"));
    // Used until sort() picks a column, and again after sort(-1).
    model.SetDefaultOrder({{QStringLiteral("vhrCode")}});
    model.SetPageSize(100, 4);
}

// Works out the expected key order in plain SQL, independently of the model. The select is wrapped
// as a subquery so that computed columns can be named in the condition and the order. where has to
// bring its own "where" keyword, and orderBy should end with intID, or rows with ties come in no
// fixed order.
QVariantList tst_SqlPageModel::plainKeys(const QString& orderBy, const QString& where) const
{
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("select intID from (") + kSelect + QStringLiteral(") x ") + where +
           QStringLiteral(" order by ") + orderBy);
    return column0(q);
}

void tst_SqlPageModel::readsByPage()
{
    TSqlPageModel model;
    setUp(model);
    model.Open(m_db, kSelect);
    QCOMPARE(model.rowCount(), kRows);
    QCOMPARE(model.columnCount(), 4);
    // Opening finds the row count without reading a page. Pages are read when a value is first
    // asked for.
    QCOMPARE(model.PageReads(), 0);
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("金额"));
    QCOMPARE(model.headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("[decAmount]"));
    QCOMPARE(DataSetFields::fieldName(&model, 2), QStringLiteral("decAmount"));
    QCOMPARE(DataSetFields::fieldTypeCode(&model, 2), int(DataSetFields::Float));

    // A whole page for the first row, none more for the rest of it.
    const QVariantList keys = plainKeys("vhrCode, intID");
    QCOMPARE(model.Key(0), keys.at(0));
    for (int r = 0; r < 100; ++r)
        QCOMPARE(model.index(r, 0).data(TSqlPageModel::KeyRole), keys.at(r));
    QCOMPARE(model.PageReads(), 1);
    // Each value by its column, shown and raw.
    QSqlQuery q(m_db);
    q.exec("select vhrCode, vhrName, decAmount, (select count(*) from TLine where intItemID = TItem.intID)"
           " from TItem where intID = " +
           keys.at(kRows - 1).toString());
    QVERIFY(q.next());
    // The last row lies on page 29, which takes the second page read. The checks after it use that
    // same page.
    QCOMPARE(model.index(kRows - 1, 0).data(), q.value(0));
    QCOMPARE(model.index(kRows - 1, 1).data(), q.value(1));
    QCOMPARE(model.index(kRows - 1, 2).data(TSqlPageModel::RawValueRole), q.value(2));
    QCOMPARE(model.index(kRows - 1, 2).data().toString(), q.value(2).isNull() ? "-" : q.value(2).toString());
    QCOMPARE(model.index(kRows - 1, 3).data().toInt(), q.value(3).toInt());
    QCOMPARE(model.Value(kRows - 1, "vhrName"), q.value(1));
    QCOMPARE(model.PageReads(), 2);

    // The pages lately used stay (four here); the least lately used goes.
    for (int page : {1, 2, 0, 3, 0, 29, 0})
        model.index(page * 100 + 50, 0).data();
    // Pages 0 and 29 are held at the start. Reading 1 and 2 fills the four places; 0 is used
    // again, so 3 pushes out 29. Then 29 comes back and pushes out 1. That makes four reads on top
    // of the two before.
    QCOMPARE(model.PageReads(), 6); // 1, 2, 3 and 29 again; 0 kept throughout
    model.index(150, 0).data();     // page 1 went for page 29
    QCOMPARE(model.PageReads(), 7);

    // Past the end and before the start: nothing, and nothing read.
    for (int row : {-1, kRows, kRows + 500}) {
        QVERIFY(!model.index(row, 0).data().isValid());
        QVERIFY(!model.Value(row, "vhrCode").isValid());
        QVERIFY(!model.Key(row).isValid());
    }
    // An unknown field name gives an invalid value and is not treated as an error.
    QVERIFY(!model.Value(0, "vhrUnknown").isValid());
    QCOMPARE(model.PageReads(), 7);
    QVERIFY(model.LastError().isEmpty());
}

void tst_SqlPageModel::ordersAndPositions_data()
{
    // The sort column, where -1 stands for the default order.
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("plainOrder");
    QTest::newRow("default: code") << -1 << int(Qt::AscendingOrder) << "vhrCode, intID";
    QTest::newRow("code up") << 0 << int(Qt::AscendingOrder) << "vhrCode, intID";
    // Only the sort column turns round; the key stays ascending within ties. Reversing the whole
    // list would put rows with equal codes the wrong way.
    QTest::newRow("code down") << 0 << int(Qt::DescendingOrder) << "vhrCode desc, intID";
    QTest::newRow("amount up") << 2 << int(Qt::AscendingOrder) << "decAmount, intID";
    QTest::newRow("amount down") << 2 << int(Qt::DescendingOrder) << "decAmount desc, intID";
    QTest::newRow("computed column down") << 3 << int(Qt::DescendingOrder) << "LineCount desc, intID";
    QTest::newRow("name up") << 1 << int(Qt::AscendingOrder) << "vhrName, intID";
}

void tst_SqlPageModel::ordersAndPositions()
{
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QString, plainOrder);
    // SQLite puts nulls before other values going up and after them going down. The model has to
    // place its empty values the same way for positions to agree.
    const QVariantList expected = plainKeys(plainOrder);
    QCOMPARE(expected.size(), kRows);
    TSqlPageModel model;
    setUp(model);
    model.Open(m_db, kSelect);
    model.sort(column, Qt::SortOrder(order));
    QCOMPARE(model.SortColumn(), column);

    // Positions asked before any page is read come from the database: the
    // first and last rows, rows with empty values, ties and rows between.
    for (int at : {0, 1, 99, 100, 101, 777, 1500, 2222, kRows - 2, kRows - 1})
        QCOMPARE(model.RowOfKey(expected.at(at)), at);
    // 10, 20 and 70 have no code, and 7, 14 and 70 no amount. 3, 1003 and 2003 share both code
    // C0111 and amount 39.25, so only the key separates them.
    for (int id : {10, 20, 7, 14, 70, 3, 1003, 2003})
        QCOMPARE(model.RowOfKey(id), int(expected.indexOf(QVariant(id))));
    QCOMPARE(model.PageReads(), 0);
    // Key 3001 is not in the list, so it has no position.
    QCOMPARE(model.RowOfKey(kRows + 1), -1);

    QVariantList got;
    for (int r = 0; r < model.rowCount(); ++r)
        got << model.Key(r);
    QCOMPARE(got, expected);
    // Walking straight through reads each of the 30 pages once, although only four are held at a
    // time.
    QCOMPARE(model.PageReads(), kRows / 100);
    // A cached page answers without the database.
    QCOMPARE(model.RowOfKey(expected.at(2999)), 2999);
}

void tst_SqlPageModel::newConditionOrOrderStartsAgain()
{
    TSqlPageModel model;
    setUp(model);
    model.Open(m_db, kSelect);
    // Reads a page first, so that the next Open() has old rows to discard.
    QCOMPARE(model.index(0, 1).data().toString(), model.Value(0, "vhrName").toString());
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    // A typed condition, escaped for LIKE and bound.
    const QString filtered = kSelect + QStringLiteral(" and vhrName like :name") + Tvx_SQLTools::LikeEscape();
    // Without escaping, the percent sign would match any text, and every name with a 5 in it would
    // be found, "name 15" for one. The value is bound, so it never becomes part of the SQL text.
    model.Open(m_db, filtered, {{":name", Tvx_SQLTools::LikeContaining("5%")}});
    QCOMPARE(resets.size(), 1);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.PageReads(), 0);
    QCOMPARE(model.Value(0, "vhrName").toString(), QStringLiteral("5%off"));

    model.Open(m_db, kSelect + QStringLiteral(" and vhrName like :name") + Tvx_SQLTools::LikeEscape(),
               {{":name", Tvx_SQLTools::LikeContaining("name 29")}});
    QCOMPARE(model.rowCount(), 111); // 29, 290..299, 2900..2999
    QCOMPARE(model.Value(0, "vhrName").toString().left(7), QStringLiteral("name 29"));
    QVERIFY(!model.Key(111).isValid());

    // Another order reads again; the same order does not.
    model.sort(1, Qt::DescendingOrder);
    // Two calls of Open() and one change of order. Asking for the order already in force must add
    // neither a reset nor a page read.
    QCOMPARE(resets.size(), 3);
    QCOMPARE(model.Value(0, "vhrName").toString(), QStringLiteral("name 2999"));
    const int reads = model.PageReads();
    model.sort(1, Qt::DescendingOrder);
    QCOMPARE(resets.size(), 3);
    QCOMPARE(model.Value(0, "vhrName").toString(), QStringLiteral("name 2999"));
    QCOMPARE(model.PageReads(), reads);
    model.sort(-1);
    QCOMPARE(model.Key(0), plainKeys("vhrCode, intID", "where vhrName like 'name 29%'").at(0));

    // Rows added elsewhere show after a refresh, the order kept.
    QSqlQuery q(m_db);
    QVERIFY(q.exec("insert into TItem values (5000, 'C0000', 'name 29x', 1)"));
    // The model keeps the count it took when it opened and doesn't notice the new row until
    // Refresh().
    QCOMPARE(model.rowCount(), 111);
    model.Refresh();
    QCOMPARE(model.rowCount(), 112);
    QCOMPARE(model.Value(model.RowOfKey(5000), "vhrName").toString(), QStringLiteral("name 29x"));
    // Puts the shared table back to its 3000 rows for the tests that follow.
    QVERIFY(q.exec("delete from TItem where intID = 5000"));

    model.Close();
    QVERIFY(!model.IsOpen());
    QCOMPARE(model.rowCount(), 0);
    // Closing drops the rows but keeps the columns, so an attached view still has its headers.
    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(model.RowOfKey(1), -1);
}

void tst_SqlPageModel::longListReadsItsKeysByPage()
{
    // A list of a few thousand rows holds all its keys; past that they are
    // read a page at a time (from the end for the rows past the middle), in
    // the same order.
    QSqlQuery q(m_db);
    QVERIFY(m_db.transaction());
    QVERIFY(q.prepare("insert into TItem values (?, ?, ?, ?)"));
    for (int i = 10001; i <= 13000; ++i) {
        q.addBindValue(i);
        // Codes D0 to D699, each four or five times. They sort after every C code, so in code
        // order the new rows follow the old ones.
        q.addBindValue(QStringLiteral("D%1").arg(i % 700));
        q.addBindValue(QStringLiteral("long %1").arg(i));
        // The same range of amounts as in the first 3000 rows, so old and new rows mix within ties
        // when ordered by amount.
        q.addBindValue(i % 9 == 0 ? QVariant() : QVariant(i % 50 + 0.25));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    QVERIFY(m_db.commit());
    // A failed QVERIFY returns from the test at once; the guard removes the extra rows then too,
    // so later tests still find 3000.
    const auto removeRows =
        qScopeGuard([this] { QSqlQuery(m_db).exec("delete from TItem where intID > 10000"); });
    const int rows = kRows + 3000;
    for (const auto& [column, order, plainOrder] : {std::tuple{-1, Qt::AscendingOrder, "vhrCode, intID"},
                                                    {2, Qt::DescendingOrder, "decAmount desc, intID"}}) {
        const QVariantList expected = plainKeys(QString::fromLatin1(plainOrder));
        QCOMPARE(expected.size(), rows);
        TSqlPageModel model;
        setUp(model);
        model.Open(m_db, kSelect);
        model.sort(column, order);
        QCOMPARE(model.rowCount(), rows);
        // Taken on both sides of a page edge (99 and 100), of the middle of 6000 rows (2999 and
        // 3000), and near the end: 5899 is the last row of the last page but one. A key read from
        // the wrong end, or a page boundary out by one, shows here.
        for (int at : {0, 99, 100, 2999, 3000, 4321, rows - 101, rows - 1})
            QCOMPARE(model.Key(at), expected.at(at));
        for (int at : {1, 2500, 5000, rows - 2})
            QCOMPARE(model.RowOfKey(expected.at(at)), at);
        QVERIFY(model.LastError().isEmpty());
    }
}

void tst_SqlPageModel::failingQuery()
{
    TSqlPageModel model;
    setUp(model);
    // A working list is opened first, so the failed Open() below has rows to clear. The model must
    // end up closed and empty, not still showing the old list.
    model.Open(m_db, kSelect);
    QCOMPARE(model.rowCount(), kRows);
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, model.Open(m_db, kSelect + QStringLiteral(" and nosuch = 1")));
    QVERIFY(!model.IsOpen());
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.index(0, 0).data().isValid());
}

void tst_SqlPageModel::exportWalksEveryRow()
{
    TSqlPageModel model;
    setUp(model);
    // Holds only two pages, far fewer than the export needs. An export going through them would
    // show in PageReads().
    model.SetPageSize(100, 2);
    model.Open(m_db, kSelect);
    model.sort(2, Qt::DescendingOrder);
    QTableView view;
    view.setModel(&model);
    // Hidden columns are left out of the export, so the name is missing from the expected header.
    view.setColumnHidden(1, true);
    QTemporaryDir dir;
    const QString file = dir.filePath("list.txt");
    TGridExport::ExportView(&view, TGridExport::Text, file);
    QCOMPARE(model.PageReads(), 0); // not through the pages

    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The empty piece after the last line end is dropped. What remains is the header and one line
    // per row, 3001 in all.
    const QStringList lines = QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), kRows + 1);
    QCOMPARE(lines.first(), QStringLiteral("编码\t金额\t行数"));
    const QVariantList keys = plainKeys("decAmount desc, intID");
    for (int r : {0, 1, 1234, kRows - 1}) {
        QSqlQuery q(m_db);
        q.exec("select vhrCode, decAmount, (select count(*) from TLine where intItemID = TItem.intID)"
               " from TItem where intID = " +
               keys.at(r).toString());
        QVERIFY(q.next());
        QCOMPARE(lines.at(r + 1),
                 QStringList({q.value(0).toString(), q.value(1).isNull() ? "-" : q.value(1).toString(),
                              q.value(2).toString()})
                     .join('\t'));
    }
}

KORVANE_TEST_MAIN(tst_SqlPageModel)

} // namespace tst_SqlPageModel_unit
#include "tst_SqlPageModel.moc"
