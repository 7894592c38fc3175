// The generated salon of the report comparison (two weeks of bills, card
// top-ups and stock from the generator, then bills backed out, money taken
// back out of cards, credit repaid and points exchanged by the program's own
// data modules) checked as the program checks its own data: every line is
// of the type its item gives it, every account's stored balances are those
// the ledger rebuilds from its rows, every bill's totals are its lines' and
// its pay lines add up to it, and the reports split services from products
// as the items are.
#include "core/DMSys.h"
#include "core/PickList.h"
#include "core/dm_DAO.h"
#include "core/testsupport/TestHome.h"
#include "reports/SaleReports.h"
#include "sales/DM_Sale.h"
#include "tools/bench/ReportRuns.h"

#include "core/testsupport/TestRegistry.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <cmath>
#include <memory>

namespace tst_SalonGenerator_unit {

namespace {

QSqlQuery run(const QString& sql)
{
    QSqlQuery q(DMSys->Connection());
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(q.lastError().text()), qPrintable(sql));
    return q;
}

qint64 number(const QString& sql)
{
    QSqlQuery q = run(sql);
    return q.next() ? q.value(0).toLongLong() : 0;
}

Money money(const QVariant& v)
{
    return Money::fromVariant(v);
}

// The stored balances of an account and the sums its row keeps for the
// bookings, as text (empty values read as 0).
QString accountRow(int accountId)
{
    QSqlQuery q =
        run(QStringLiteral("select decMoneySurplus, decTimeSurplus, decFundSurplus, decDetailMoney,"
                           " decDetailTime, decOpenMoney, decOpenTime, intTimeSurplus, intDetailTime,"
                           " intOpenTime from Member_Account where intID = %1")
                .arg(accountId));
    if (!q.next())
        return QStringLiteral("no account");
    QStringList parts;
    for (int c = 0; c < 7; ++c)
        parts << money(q.value(c)).toString(4);
    for (int c = 7; c < 10; ++c)
        parts << QString::number(q.value(c).toLongLong());
    return parts.join(QLatin1Char('/'));
}

} // namespace

class tst_SalonGenerator : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void linesAreOfTheirItemsType();
    void billTotalsAreTheirLines();
    void storedBalancesAreWhatTheLedgerRebuilds_data();
    void storedBalancesAreWhatTheLedgerRebuilds();
    void timesCardsHoldTheTimesBoughtLessThoseUsed();
    void reportSplitsServicesFromProductsAsTheItemsAre();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<Bench::Modules> m_modules;
};

void tst_SalonGenerator::initTestCase()
{
    m_home = std::make_unique<TestHome>(TestHome::WithoutDatabase);
    Bench::MakeFigureSalon(m_home->databasePath());
    m_modules = std::make_unique<Bench::Modules>();
}

void tst_SalonGenerator::cleanupTestCase()
{
    m_modules.reset();
    m_home.reset();
}

void tst_SalonGenerator::linesAreOfTheirItemsType()
{
    // The front desk gives a line its item's data type + 1: 1 for a
    // service, 2 for a product.
    QCOMPARE(number(QStringLiteral("select count(*) from Sale_BillEntry e join ProductItem p on p.intID ="
                                   " e.intItemID where e.intItemType is not p.intDataType + 1")),
             0);
    QCOMPARE(number(QStringLiteral("select count(*) from Sale_BillEntry e left join ProductItem p"
                                   " on p.intID = e.intItemID where p.intID is null")),
             0);
    QVERIFY(number(QStringLiteral("select count(*) from Sale_BillEntry where intItemType = 1")) > 0);
    QVERIFY(number(QStringLiteral("select count(*) from Sale_BillEntry where intItemType = 2")) > 0);
}

void tst_SalonGenerator::billTotalsAreTheirLines()
{
    QStringList wrong;
    int settled = 0, open = 0, backedOut = 0, merged = 0, timesCard = 0;
    QSqlQuery bills = run(QStringLiteral(
        "select b.intID, b.vhrBillCode, b.decSaleTotal, b.decDiscountTotal, b.decPreferentialMoney,"
        " b.decAccountReceivable, coalesce(b.intIsAccount, 0), coalesce(b.intBackOut, 0),"
        " coalesce(b.intParentBillID, 0), b.intAccountType,"
        " (select sum(e.decTotal) from Sale_BillEntry e where e.intBillID = b.intID or e.intBillID in"
        " (select c.intID from Sale_Bill c where c.intParentBillID = b.intID)),"
        " (select sum(e.decAmount) from Sale_BillEntry e where e.intBillID = b.intID or e.intBillID in"
        " (select c.intID from Sale_Bill c where c.intParentBillID = b.intID)),"
        " (select count(*) from Sale_BillPayDetails p where p.intType = 1 and p.intBillID = b.intID),"
        " (select sum(p.decPayMoney) from Sale_BillPayDetails p where p.intType = 1 and p.intBillID = "
        "b.intID),"
        " (select sum(p.intPayTime) from Sale_BillPayDetails p where p.intType = 1 and p.intBillID = "
        "b.intID),"
        " (select sum(p.decRealMoney) from Sale_BillPayDetails p where p.intType = 1 and p.intBillID = "
        "b.intID)"
        " from Sale_Bill b order by b.intID"));
    while (bills.next() && wrong.size() < 10) {
        const int id = bills.value(0).toInt();
        const QString code = bills.value(1).toString();
        const Money sale = money(bills.value(2));
        const Money discounted = money(bills.value(3));
        const Money receivable = money(bills.value(5));
        const bool isSettled = bills.value(6).toInt() == 1;
        const bool isBackedOut = bills.value(7).toInt() == 1;
        const bool isMerged = bills.value(8).toInt() > 0;
        const int payLines = bills.value(12).toInt();
        // The settle's own check: the bill's discounted total is its lines'
        // (and those of the bills merged into it).
        Money lines;
        if (!DM_Sale->GetBillDiscountSummary(true, id, lines))
            wrong << code + QStringLiteral(": no lines");
        else if (lines != discounted)
            wrong << code + QStringLiteral(": discounted ") + discounted.toString(4) +
                         QStringLiteral(", lines ") + lines.toString(4);
        if (money(bills.value(10)) != sale)
            wrong << code + QStringLiteral(": sale total ") + sale.toString(4) + QStringLiteral(", lines ") +
                         money(bills.value(10)).toString(4);
        if (receivable != (discounted - money(bills.value(4))).rounded2())
            wrong << code + QStringLiteral(": receivable ") + receivable.toString(4);
        if (isBackedOut || isMerged || !isSettled) {
            // Backed out (its payments given back), merged (its parent
            // pays) or never settled: no pay lines.
            backedOut += isBackedOut;
            merged += isMerged;
            open += !isSettled;
            if (payLines != 0)
                wrong << code +
                             QStringLiteral(": %1 pay lines of a bill not settled by itself").arg(payLines);
            continue;
        }
        ++settled;
        if (bills.value(9).toInt() == 4) {
            // A times card pays a time for each unit of the lines.
            ++timesCard;
            const int units = int(std::ceil(bills.value(11).toDouble() - 1e-6));
            if (bills.value(14).toInt() != units || money(bills.value(15)) != receivable)
                wrong << code + QStringLiteral(": %1 times paid for %2 units")
                                    .arg(bills.value(14).toInt())
                                    .arg(units);
        } else if (money(bills.value(13)) != receivable) {
            wrong << code + QStringLiteral(": paid ") + money(bills.value(13)).toString(4) +
                         QStringLiteral(" of ") + receivable.toString(4);
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    QVERIFY(settled > 1000);
    QVERIFY(open > 0);
    QVERIFY(backedOut > 0);
    QVERIFY(merged > 0);
    QVERIFY(timesCard > 0);
}

void tst_SalonGenerator::storedBalancesAreWhatTheLedgerRebuilds_data()
{
    QTest::addColumn<QString>("accounts");
    // Movements the accounts of the kind must have, so that the check does
    // not pass on empty accounts.
    QTest::addColumn<QString>("movements");
    QTest::newRow("money cards") << QStringLiteral(
                                        "select a.intID from Member_Account a join Member_CardInfo c"
                                        " on c.intID = a.intMemberCardID where c.intSaleType = 1")
                                 << QStringLiteral("2, 3");
    QTest::newRow("times cards") << QStringLiteral(
                                        "select a.intID from Member_Account a join Member_CardInfo c"
                                        " on c.intID = a.intMemberCardID where c.intSaleType = 2")
                                 << QStringLiteral("1");
    QTest::newRow("package cards' stored value")
        << QStringLiteral("select intAccountID from Card_AccountSet where intAccountCate = 1")
        << QStringLiteral("1, 2, 3, 4");
    QTest::newRow("points") << QStringLiteral("select intID from Member_Account where intType = 3")
                            << QStringLiteral("1, 3, 4");
    QTest::newRow("member credit") << QStringLiteral("select intID from Member_Account where intType = 2")
                                   << QStringLiteral("1, 3");
}

void tst_SalonGenerator::storedBalancesAreWhatTheLedgerRebuilds()
{
    QFETCH(QString, accounts);
    QFETCH(QString, movements);
    for (const QString& type : movements.split(QStringLiteral(", ")))
        QVERIFY2(number(QStringLiteral("select count(*) from Member_AccountDetail where intDataType = %1"
                                       " and intAccountID in (%2)")
                            .arg(type, accounts)) > 0,
                 qPrintable(QStringLiteral("no movement of type ") + type));
    QList<int> ids;
    for (QSqlQuery q = run(accounts); q.next();)
        ids << q.value(0).toInt();
    QVERIFY(!ids.isEmpty());
    // The ledger's repair rebuilds every sum from the rows and stores the
    // balances the bookings store: nothing may move.
    QStringList moved;
    for (const int id : std::as_const(ids)) {
        const QString stored = accountRow(id);
        dm_DAO->RepairAccount(id);
        const QString rebuilt = accountRow(id);
        if (stored != rebuilt && moved.size() < 10)
            moved << QStringLiteral("account %1: stored %2, rebuilt %3").arg(id).arg(stored, rebuilt);
    }
    QVERIFY2(moved.isEmpty(), qPrintable(moved.join(QLatin1Char('\n'))));
}

void tst_SalonGenerator::timesCardsHoldTheTimesBoughtLessThoseUsed()
{
    // A times card's top-ups book the times they buy on its account; a
    // bill takes its times off the card and names them on its pay line.
    QSqlQuery cards = run(QStringLiteral(
        "select c.vhrCardNO, coalesce(c.intTime, 0),"
        " (select coalesce(sum(d.intAccountTime), 0) from Member_AccountDetail d join Member_Account a"
        " on a.intID = d.intAccountID where a.intMemberCardID = c.intID and d.intDataType = 1),"
        " (select coalesce(sum(p.intPayTime), 0) from Sale_BillPayDetails p where p.intType = 1"
        " and p.intPayMode = 4 and p.intCardID = c.intID)"
        " from Member_CardInfo c where c.intSaleType = 2 and coalesce(c.vhrStatusReason, '') <> '退卡'"));
    QStringList wrong;
    int used = 0;
    while (cards.next()) {
        used += cards.value(3).toInt() > 0;
        if (cards.value(1).toInt() != cards.value(2).toInt() - cards.value(3).toInt())
            wrong << QStringLiteral("%1: %2 times, bought %3, used %4")
                         .arg(cards.value(0).toString())
                         .arg(cards.value(1).toInt())
                         .arg(cards.value(2).toInt())
                         .arg(cards.value(3).toInt());
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    QVERIFY(used > 0);
}

void tst_SalonGenerator::reportSplitsServicesFromProductsAsTheItemsAre()
{
    TPickList services, products;
    dm_DAO->FillItemCategoryList(services, 3, false);
    dm_DAO->FillItemCategoryList(products, 4, false);
    QVERIFY(!services.isEmpty() && !products.isEmpty());
    Bench::TReportOutput out;
    for (const Bench::TReportRun& r : Bench::ReportRuns())
        if (r.name == QStringLiteral("前台项目、产品分类汇总"))
            out = r.figures(DMSys->Connection(), Bench::RangesEndingOn(QDate(2025, 12, 31)).last());
    QCOMPARE(out.header.mid(0, 2),
             (QStringList{QStringLiteral("服务项目分类"), QStringLiteral("销售产品分类")}));
    const int afterDiscount = int(out.header.indexOf(QStringLiteral("折后金额")));
    QVERIFY(afterDiscount > 1);
    double serviceSum = 0, productSum = 0;
    for (const QStringList& row : std::as_const(out.rows)) {
        const QString service = row.at(0), product = row.at(1);
        QVERIFY2(service.isEmpty() != product.isEmpty(), qPrintable(row.join(QLatin1Char('|'))));
        if (!service.isEmpty()) {
            QVERIFY2(services.texts().contains(service), qPrintable(service));
            serviceSum += row.at(afterDiscount).toDouble();
        } else {
            QVERIFY2(products.texts().contains(product), qPrintable(product));
            productSum += row.at(afterDiscount).toDouble();
        }
    }
    // The lines the report counts, split by their items' data type.
    const QString lines = QStringLiteral("select coalesce(sum(b.decDiscountTotal), 0) from Sale_Bill a"
                                         " join Sale_BillEntry b on a.intID = b.intBillID join ProductItem p"
                                         " on p.intID = b.intItemID where %1 and a.intIsAccount = 1"
                                         " and p.intDataType = %2")
                              .arg(TSaleReports::LiveBill());
    QSqlQuery s = run(lines.arg(0)), p = run(lines.arg(1));
    QVERIFY(s.next() && p.next());
    QVERIFY(s.value(0).toDouble() > 0 && p.value(0).toDouble() > 0);
    QCOMPARE(std::llround(serviceSum * 100), std::llround(s.value(0).toDouble() * 100));
    QCOMPARE(std::llround(productSum * 100), std::llround(p.value(0).toDouble() * 100));
}

KORVANE_TEST_MAIN(tst_SalonGenerator)

} // namespace tst_SalonGenerator_unit
#include "tst_SalonGenerator.moc"
