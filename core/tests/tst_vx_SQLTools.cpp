// Macros and at-sign parameters of SQL texts.
#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/vx_SQLTools.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_vx_SQLTools_unit {

class tst_vx_SQLTools : public QObject
{
    Q_OBJECT
private slots:
    void replaceMacro();
    void convert_data();
    void convert();
    void repeatedNamesAcrossCalls();
    void convertedStatementRuns();
    void plainNames_data();
    void plainNames();
};

void tst_vx_SQLTools::replaceMacro()
{
    // Covers two limits: only the first macro in each line is replaced, and the name must match in
    // case, so <#t#> stays.
    QStringList lines{"select * from <#T#> a, <#T#> b", "where x = <#V#>", "and y = <#t#>", "-- <#T#>"};
    Tvx_SQLTools::ReplaceMacro(lines, "T", "Sale_Bill");
    QCOMPARE(lines, (QStringList{"select * from Sale_Bill a, <#T#> b", "where x = <#V#>", "and y = <#t#>",
                                 "-- Sale_Bill"}));
}

void tst_vx_SQLTools::convert_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("converted");
    // Each repeat gets its own name with $1, $2 and so on, so that every occurrence can be bound
    // separately.
    QTest::newRow("repeated name") << "where intID=@intID or intBillID=@intID"
                                   << "where intID=(:_intID) or intBillID=(:_intID$1)";
    // Repeats are counted without regard to case, but each occurrence keeps its own spelling.
    QTest::newRow("case of a repeat") << "a=@nID and b=@NID and c=@nid"
                                      << "a=(:_nID) and b=(:_NID$1) and c=(:_nid$2)";
    // A name consists of ASCII letters, digits and underscores. The é is none of these, so that at
    // sign has no name and stays.
    QTest::newRow("name stops at other characters") << "x=@d_1+@d2,@é"
                                                    << "x=(:_d_1)+(:_d2),@é";
    // When the first at sign has no name after it the whole text stays as it is, including the
    // later @c.
    QTest::newRow("first at sign followed by a blank") << "a=@ b and c=@c"
                                                       << "a=@ b and c=@c";
    QTest::newRow("at sign at the end") << "a=@a and b=@"
                                        << "a=(:_a) and b=@";
    // Quotes have no meaning to the conversion, so an at sign in a literal is replaced like the
    // others.
    QTest::newRow("inside a literal too") << "x='a@b'"
                                          << "x='a(:_b)'";
    QTest::newRow("no at sign") << "select 1"
                                << "select 1";
}

void tst_vx_SQLTools::convert()
{
    QFETCH(QString, sql);
    QFETCH(QString, converted);
    QCOMPARE(Tvx_SQLTools::ConvertAtParams(sql, true), converted);
}

void tst_vx_SQLTools::repeatedNamesAcrossCalls()
{
    QCOMPARE(Tvx_SQLTools::ConvertAtParams("a=@intID and b=@intID", true),
             QString("a=(:_intID) and b=(:_intID$1)"));
    // Passing false carries on the counts of the previous call: @intID was used twice there, so
    // this one is $2. Passing true starts afresh, as the next line shows with @x.
    QCOMPARE(Tvx_SQLTools::ConvertAtParams("c=@intID and d=@x", false), QString("c=(:_intID$2) and d=(:_x)"));
    QCOMPARE(Tvx_SQLTools::ConvertAtParams("e=@x", true), QString("e=(:_x)"));
}

void tst_vx_SQLTools::convertedStatementRuns()
{
    TestHome home;
    // The global must be set before the statements below, which reach the database through its
    // connection; it is deleted and set back to null at the end.
    DMSys = new TDMSys;
    TestSql::exec("insert into Sale_Bill (intID, vhrBillCode) values (5, 'A'), (7, 'B'), (9, 'C')");
    const QString sql = Tvx_SQLTools::ConvertAtParams(
        "select count(*) from Sale_Bill where intID=@intID or intID=@intID or vhrBillCode=@code", true);
    TDAOQuery q(DMSys->Connection(), sql);
    QCOMPARE(q.occurrences(), (QStringList{":_intID", ":_intID$1", ":_code"}));
    // Names are bound without the colon. Giving the repeat the value 7 proves that it is
    // independent of the first: 5, 7 and C match three different rows.
    q.bind("_intID", 5).bind("_intID$1", 7).bind("_code", "C");
    q.open();
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 3);
    delete DMSys;
    DMSys = nullptr;
}

void tst_vx_SQLTools::plainNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    QTest::newRow("column") << "intID" << true;
    QTest::newRow("underscore") << "_a1" << true;
    QTest::newRow("digit first") << "1a" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << "a b" << false;
    // A plain name starts with a letter or underscore and goes on with those or digits, so text
    // that could end a name and begin new SQL is refused.
    QTest::newRow("statement") << "T; drop table T" << false;
    QTest::newRow("quote") << "a'" << false;
}

void tst_vx_SQLTools::plainNames()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QCOMPARE(Tvx_SQLTools::IsPlainName(name), plain);
}

KORVANE_TEST_MAIN(tst_vx_SQLTools)

} // namespace tst_vx_SQLTools_unit
#include "tst_vx_SQLTools.moc"
