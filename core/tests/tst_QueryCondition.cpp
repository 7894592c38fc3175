// The conditions of the query lists: which rows select what (values bound,
// never spliced), the editing rules of the builder rows and the comparisons
// of the database.
#include "core/DMSys.h"
#include "core/QueryCondition.h"
#include "core/QueryListSource.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"

#include "core/testsupport/TestRegistry.h"
#include <QSqlQueryModel>
#include <QtTest>
#include <memory>

// Declared as metatypes so that test data columns can carry them and QFETCH can read them back.
Q_DECLARE_METATYPE(TQueryConditionRow)
Q_DECLARE_METATYPE(TQueryConditionRows)

namespace tst_QueryCondition_unit {

namespace {

// The ids of the bills of type 1 the condition selects, in order; the
// database error when the query fails.
QString selectedIds(const TQueryWhere& where)
{
    // Puts the built condition beside the fixed one on the bill type, as a query list does, and
    // orders by id so that the result can be compared as one text such as "1,2". No match gives an
    // empty text.
    const QString sql = TQueryListSource::SelectText(
        " (select * from TBill) a ",
        TQueryListSource::WhereClause(" (intBillType=1) ", where.Text) + " order by intID");
    QSqlQueryModel model;
    QString error;
    // Returning the database's message makes the comparison in the test fail with the reason in
    // view.
    if (!TQueryListSource::Open(&model, DMSys->Connection(), sql, where.Params, &error))
        return error;
    QStringList got;
    for (int r = 0; r < model.rowCount(); ++r)
        got << model.index(r, 0).data().toString();
    return got.join(',');
}

} // namespace

class tst_QueryCondition : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void selects_data();
    void selects();
    void valuesStayOutOfTheText();
    void likeFindsTypedWildcardsAsTyped();
    void leavingRules_data();
    void leavingRules();
    void comparisons();
    void whereClause();
    void columnValuesAsTheModelShowsThem();

private:
    static TQueryColumns columns();
    std::unique_ptr<TestHome> m_home;
};

// Runs before each data row too, so each starts from the same five bills. cleanup goes in reverse
// order: DMSys is deleted while its home still exists.
void tst_QueryCondition::init()
{
    m_home = std::make_unique<TestHome>();
    DMSys = new TDMSys;
    TestSql::exec("create table TBill (intID INTEGER, intBillType INTEGER, vhrName TEXT, decAmount NUMERIC, "
                  "dtmBillDate TEXT)");
    // Bill 4 has type 2 and would match many of the conditions, so it shows up in a result only if
    // the fixed condition is bypassed. Bill 5 has no amount and no date, and bills 1 and 3 share a
    // day at different times.
    TestSql::exec("insert into TBill values "
                  "(1, 1, 'xaby', 5, '2026-01-05 10:30:00'), (2, 1, 'abc', 12.5, '2026-01-06 09:00:00'), "
                  "(3, 1, 'a''b', 7, '2026-01-05 23:59:59'), (4, 2, 'ab', 5, '2026-01-05 08:00:00'), "
                  "(5, 1, 'zzz', NULL, NULL)");
}

void tst_QueryCondition::cleanup()
{
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
}

// Condition rows name a column by the number that comes first here, not by its position: "1" is
// the type, listed last. The number after the caption is the kind, here 1 for text, 2 for a date
// and 3 for a number. The two lists pair the shown entries with their stored keys.
TQueryColumns tst_QueryCondition::columns()
{
    return {{2, "vhrName", "名称", 1, {}, {}},
            {3, "decAmount", "数量", 3, {}, {}},
            {4, "dtmBillDate", "单据日期", 2, {}, {}},
            {1, "intBillType", "类型", 3, {"采购", "销售"}, {"1", "2"}}};
}

// Each row gives the builder's input, the ids it must select and the caption the user reads. A
// condition row holds connector, column, comparison, typed value and the key of a list entry, in
// that order.
void tst_QueryCondition::selects_data()
{
    QTest::addColumn<TQueryConditionRows>("rows");
    QTest::addColumn<QString>("ids");
    QTest::addColumn<QString>("caption");
    using R = TQueryConditionRow;
    const R blank;
    QTest::newRow("like on text") << TQueryConditionRows{{"", "2", "Like", "ab", ""}} << "1,2"
                                  << "名称 包含 ab ";
    QTest::newRow("not like") << TQueryConditionRows{{"", "2", "Not Like", "ab", ""}} << "3,5"
                              << "名称 不包含 ab ";
    // Bill 5 has no amount, and a comparison with NULL does not hold, so it is not selected.
    QTest::newRow("number without quotes") << TQueryConditionRows{{"", "3", ">", "6", ""}} << "2,3"
                                           << "数量 大于 6 ";
    QTest::newRow("decimal number") << TQueryConditionRows{{"", "3", "=", "12.5", ""}} << "2"
                                    << "数量 等于 12.5 ";
    // A date stands for its whole day: bills at 10:30:00 and 23:59:59 both match, though the typed
    // date has slashes and the stored one dashes and a time.
    QTest::newRow("date as date") << TQueryConditionRows{{"", "4", "=", "2026/01/05", ""}} << "1,3"
                                  << "单据日期 等于 2026/01/05 ";
    // Bill 3, at 23:59:59 on the same day, does not count as later; the comparison is by day.
    QTest::newRow("date later") << TQueryConditionRows{{"", "4", ">", "2026/01/05", ""}} << "2"
                                << "单据日期 大于 2026/01/05 ";
    QTest::newRow("and") << TQueryConditionRows{{"", "2", "Like", "ab", ""}, {"1", "3", "<", "10", ""}} << "1"
                         << "名称 包含 ab 并且 数量 小于 10 ";
    // Bill 4 is named ab but has type 2. It would be selected if the "or" were not held in
    // parentheses beside the fixed condition.
    QTest::newRow("or stays inside the fixed condition")
        << TQueryConditionRows{{"", "2", "=", "zzz", ""}, {"2", "2", "=", "ab", ""}} << "5"
        << "名称 等于 zzz 或者 名称 等于 ab ";
    // Building stops at the empty row. Had the third row counted, bill 2 with its 12.5 would have
    // dropped out and only bill 1 been left.
    QTest::newRow("rows 1 and 3 with 2 empty")
        << TQueryConditionRows{{"", "2", "Like", "ab", ""}, blank, {"1", "3", "<", "6", ""}} << "1,2"
        << "名称 包含 ab ";
    // The query compares the key "1", while the caption shows the entry's text.
    QTest::newRow("key of a list entry") << TQueryConditionRows{{"", "1", "=", "采购", "1"}} << "1,2,3,5"
                                         << "类型 等于 采购 ";
    QTest::newRow("quote in the value") << TQueryConditionRows{{"", "2", "=", "a'b", ""}} << "3"
                                        << "名称 等于 a'b ";
    QTest::newRow("injection attempt") << TQueryConditionRows{{"", "2", "=", "x' or '1'='1", ""}} << ""
                                       << "名称 等于 x' or '1'='1 ";
    // The row is dropped as a whole, value included. No condition is left, so the four bills of
    // type 1 are selected and the caption is empty.
    QTest::newRow("operator outside the fixed set")
        << TQueryConditionRows{{"", "2", "= 'x' or 1=1 or vhrName =", "ab", ""}} << "1,2,3,5"
        << "";
    QTest::newRow("unknown column") << TQueryConditionRows{{"", "9", "=", "ab", ""}} << "1,2,3,5"
                                    << "";
    // A later row without a connector ends the condition, so bill 3 with its amount of 7 is not
    // added.
    QTest::newRow("missing connector ends")
        << TQueryConditionRows{{"", "3", "=", "5", ""}, {"", "3", "=", "7", ""}} << "1"
        << "数量 等于 5 ";
}

void tst_QueryCondition::selects()
{
    QFETCH(TQueryConditionRows, rows);
    QFETCH(QString, ids);
    QFETCH(QString, caption);
    const QList<TQuerySymbol> symbols = TQueryCondition::Symbols(DMSys->Connection());
    const TQueryWhere where = TQueryCondition::Build(columns(), rows, symbols);
    QCOMPARE(where.Caption, caption);
    QCOMPARE(selectedIds(where), ids);
    // Whatever was typed, the table must still hold its five bills after the query.
    QCOMPARE(TestSql::value("select count(*) from TBill").toInt(), 5);
}

void tst_QueryCondition::valuesStayOutOfTheText()
{
    // Passes no symbols and writes the comparison in lower case; the condition is built all the
    // same, with the value wrapped in percent signs for the search.
    const TQueryWhere where = TQueryCondition::Build({{0, "a.vhr\"Name", "名称", 1, {}, {}}},
                                                     {{"", "0", "like", "x' or '1'='1", ""}}, {});
    QVERIFY(!where.Text.contains("x'"));
    // The name is quoted piece by piece around the point, and a quote inside a piece is doubled,
    // so it stays part of the name.
    QVERIFY(where.Text.contains("\"a\".\"vhr\"\"Name\""));
    QCOMPARE(where.Params.size(), 1);
    QCOMPARE(where.Params.first().first, QString(":qv1"));
    QCOMPARE(where.Params.first().second.toString(), QString("%x' or '1'='1%"));
}

void tst_QueryCondition::likeFindsTypedWildcardsAsTyped()
{
    TestSql::exec("insert into TBill (intID, intBillType, vhrName) values "
                  "(6, 1, '100%'), (7, 1, 'a_c'), (8, 1, 'c:\\x'), (9, 1, 'abc')");
    const QList<TQuerySymbol> symbols = TQueryCondition::Symbols(DMSys->Connection());
    // As wildcards, "_" would match each name that is not empty and "a_c" would also find abc in
    // bills 2 and 9. Typed characters must match only themselves, so "Not Like _" leaves out bill
    // 7 alone.
    for (const auto& [op, typed, ids] :
         QList<std::tuple<QString, QString, QString>>{{"Like", "%", "6"},
                                                      {"Like", "_", "7"},
                                                      {"Like", "a_c", "7"},
                                                      {"Like", "\\", "8"},
                                                      {"Not Like", "_", "1,2,3,5,6,8,9"}}) {
        const TQueryWhere where = TQueryCondition::Build(columns(), {{"", "2", op, typed, ""}}, symbols);
        QCOMPARE(selectedIds(where), ids);
    }
}

void tst_QueryCondition::leavingRules_data()
{
    QTest::addColumn<TQueryConditionRow>("row");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("canLeave");
    QTest::addColumn<QStringList>("columnErrors"); // for columns 0..3
    const QString ok;
    // Spaces alone count as blank, and a blank row may be left even at an index where a filled row
    // needs a connector.
    QTest::newRow("blank") << TQueryConditionRow{" ", "", "", " ", ""} << 1 << true
                           << QStringList{ok, ok, ok, ok};
    QTest::newRow("first row without connector")
        << TQueryConditionRow{"", "2", "Like", "ab", ""} << 0 << true << QStringList{ok, ok, ok, ok};
    QTest::newRow("later row without connector") << TQueryConditionRow{"", "2", "Like", "ab", ""} << 1
                                                 << false << QStringList{"逻辑不能为空！", ok, ok, ok};
    QTest::newRow("half filled") << TQueryConditionRow{"1", "2", "", "", ""} << 2 << false
                                 << QStringList{ok, ok, "比较关系不能为空！", "数值不能为空！"};
    QTest::newRow("no name") << TQueryConditionRow{"", "", "=", "1", ""} << 0 << false
                             << QStringList{ok, "名称不能为空！", ok, ok};
}

// Checks the two rules against each other: in these rows, leaving is refused exactly when at least
// one of the four columns reports an error. The columns are connector, name, comparison and value,
// and the index matters because the first row needs no connector.
void tst_QueryCondition::leavingRules()
{
    QFETCH(TQueryConditionRow, row);
    QFETCH(int, index);
    QFETCH(bool, canLeave);
    QFETCH(QStringList, columnErrors);
    QCOMPARE(TQueryCondition::CanLeaveRow(row, index), canLeave);
    for (int c = 0; c < 4; ++c)
        QCOMPARE(TQueryCondition::LeaveColumnError(row, index, c), columnErrors.at(c));
}

void tst_QueryCondition::comparisons()
{
    const QSqlDatabase db = DMSys->Connection();
    QCOMPARE(TQueryCondition::DefaultSymbol(db, 1), QString("Like"));
    QCOMPARE(TQueryCondition::DefaultSymbol(db, 2), QString("="));
    QCOMPARE(TQueryCondition::DefaultSymbol(db, 3), QString("="));
    QStringList dates;
    for (const TQuerySymbol& s : TQueryCondition::SymbolsFor(db, 2))
        dates << s.Value;
    QCOMPARE(dates, QStringList({"=", "<>", ">", ">=", "<", "<="}));
    // A comparison the database holds outside the fixed operators is never offered.
    TestSql::exec("insert into Query_SymbolDefine values (20, '任意', '= 1 or 1 =')");
    // The new comparison is also assigned to a column kind, so its absence below comes from its
    // operator being refused and not from a missing assignment.
    TestSql::exec("insert into Query_SymbolCor values (1, 20, 0)");
    for (const TQuerySymbol& s : TQueryCondition::SymbolsFor(db, 1))
        QVERIFY(s.Name != "任意");
    // The six comparisons offered for dates plus Like and Not Like; the row added above is not
    // counted.
    QCOMPARE(TQueryCondition::Symbols(db).size(), 8);
}

void tst_QueryCondition::whereClause()
{
    QCOMPARE(TQueryListSource::WhereClause(" (intBillType=1) ", QString()),
             QString(" Where  (intBillType=1) "));
    // A fixed condition of blanks counts as none, so no "and" is written. The user's condition
    // gets its parentheses even when it stands alone.
    QCOMPARE(TQueryListSource::WhereClause(" ", " a = :qv1"), QString(" Where  ( a = :qv1)"));
    QCOMPARE(TQueryListSource::WhereClause(" intBillType=2 ", " a = :qv1"),
             QString(" Where  intBillType=2  and ( a = :qv1)"));
    // With neither condition the result is empty, without a bare "Where" that would break the
    // query.
    QCOMPARE(TQueryListSource::WhereClause(QString(), QString()), QString());
}

void tst_QueryCondition::columnValuesAsTheModelShowsThem()
{
    // More rows than a query model reads at once, with empty cells.
    TestSql::exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600)"
                  " INSERT INTO TBill SELECT 10 + i, 1, printf('n%04d', i),"
                  " CASE WHEN i % 7 = 0 THEN NULL ELSE i * 0.25 END, NULL FROM n");
    const QString sql = QStringLiteral("select * from TBill order by intID");
    // Compares ColumnValues with the model cell by cell for each column. Null is checked
    // separately, because equality alone may not tell a null from an empty value.
    const auto compare = [](QSqlQueryModel& model, const char* what) {
        for (int c = 0; c < model.columnCount(); ++c) {
            // The model reads each cell from its own row, wherever the
            // values were last read.
            (void)model.index(model.rowCount() / 2, 0).data();
            const QVariantList values = TQueryListSource::ColumnValues(&model, c);
            QCOMPARE(values.size(), model.rowCount());
            for (int r = 0; r < model.rowCount(); ++r)
                QVERIFY2(values.at(r) == model.index(r, c).data() &&
                             values.at(r).isNull() == model.index(r, c).data().isNull(),
                         qPrintable(QStringLiteral("%1: row %2 column %3").arg(what).arg(r).arg(c)));
        }
        // The column just past the last one and -1 are both out of range and must give an empty
        // list.
        QVERIFY(TQueryListSource::ColumnValues(&model, model.columnCount()).isEmpty());
        QVERIFY(TQueryListSource::ColumnValues(&model, -1).isEmpty());
    };

    QSqlQueryModel whole;
    QString error;
    QVERIFY2(TQueryListSource::Open(&whole, DMSys->Connection(), sql, {}, &error), qPrintable(error));
    // The 5 bills from init and the 600 added here. Open must have read them to the end, since
    // rowCount counts the rows fetched so far.
    QCOMPARE(whole.rowCount(), 605);
    compare(whole, "every row read");

    // Only the rows read so far.
    QSqlQueryModel firstRows;
    // Set directly instead of through Open, so the model holds just its first batch. ColumnValues
    // must return that many values and not read on.
    firstRows.setQuery(sql, DMSys->Connection());
    QVERIFY(firstRows.canFetchMore());
    compare(firstRows, "first rows");

    // A column put before the query's: the model's own cells.
    QVERIFY(whole.insertColumn(0));
    compare(whole, "a column inserted");
    QCOMPARE(TQueryListSource::ColumnValues(&whole, 1).value(4).toInt(), 5);
}

KORVANE_TEST_MAIN(tst_QueryCondition)

} // namespace tst_QueryCondition_unit
#include "tst_QueryCondition.moc"
