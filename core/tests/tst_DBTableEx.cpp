// Key navigation over one table.
#include "core/DBTableEx.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>
#include <memory>

namespace tst_DBTableEx_unit {

// Each test, and each data row of a test, starts with a new home and data module, because QtTest
// calls init and cleanup around every one of them.
class tst_DBTableEx : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void emptyTable();
    void moves_data();
    void moves();
    void badNamesAreRefused();

private:
    std::unique_ptr<TestHome> m_home;
};

void tst_DBTableEx::init()
{
    m_home = std::make_unique<TestHome>();
    // The home must exist first, as the data module connects to the database set up there.
    DMSys = new TDMSys;
}

void tst_DBTableEx::cleanup()
{
    // The reverse of init: the module goes first, and the pointer is cleared so that nothing later
    // finds a deleted object.
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
}

void tst_DBTableEx::emptyTable()
{
    TDBTableEx nav(DMSys->Connection(), "Sale_Bill", "intID");
    // 0 means "no such key" in all four directions.
    QCOMPARE(nav.GetFirstKey(), 0);
    QCOMPARE(nav.GetLastKey(), 0);
    QCOMPARE(nav.GetPriorKey(5), 0);
    QCOMPARE(nav.GetNextKey(5), 0);
}

void tst_DBTableEx::moves_data()
{
    QTest::addColumn<QString>("move");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("key");
    QTest::newRow("first") << "first" << qint64(0) << qint64(3);
    QTest::newRow("last") << "last" << qint64(0) << qint64(40);
    QTest::newRow("next of the lowest") << "next" << qint64(3) << qint64(7);
    // The starting key need not exist: from 8 the next is 12, the nearest one above it.
    QTest::newRow("next between keys") << "next" << qint64(8) << qint64(12);
    QTest::newRow("next of the highest") << "next" << qint64(40) << qint64(0);
    QTest::newRow("prior of the lowest") << "prior" << qint64(3) << qint64(0);
    QTest::newRow("prior") << "prior" << qint64(40) << qint64(12);
    QTest::newRow("prior of a gap") << "prior" << qint64(10) << qint64(7);
}

void tst_DBTableEx::moves()
{
    QFETCH(QString, move);
    QFETCH(qint64, from);
    QFETCH(qint64, key);
    // Rows stored out of key order.
    TestSql::exec("insert into Sale_Bill (intID) values (40), (7), (12), (3)");
    TDBTableEx nav(DMSys->Connection(), "Sale_Bill", "intID");
    // Differs from 0, which is a valid answer here.
    qint64 got = -1;
    if (move == "first")
        got = nav.GetFirstKey();
    else if (move == "last")
        got = nav.GetLastKey();
    else if (move == "next")
        got = nav.GetNextKey(from);
    else
        got = nav.GetPriorKey(from);
    QCOMPARE(got, key);
}

void tst_DBTableEx::badNamesAreRefused()
{
    // SQL cannot take table or column names as bound values, so the constructor refuses anything
    // that is not a plain name.
    QVERIFY_THROWS_EXCEPTION(EKorvaneError,
                             TDBTableEx(DMSys->Connection(), "Sale_Bill; drop table x", "intID"));
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, TDBTableEx(DMSys->Connection(), "Sale_Bill", "intID)"));
    // A well-formed name passes the constructor even when the table is missing; the first read
    // raises.
    TDBTableEx missing(DMSys->Connection(), "NoSuchTable", "intID");
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, missing.GetLastKey());
}

KORVANE_TEST_MAIN(tst_DBTableEx)

} // namespace tst_DBTableEx_unit
#include "tst_DBTableEx.moc"
