// A data clearing that removes the stock bills up to a cut-off: stock on
// hand, the remainders of the lots that stay, and what a later void or lot
// rebuild gives are what they would have been without it.
#include "stock/tests/StockFixture.h"

#include "core/DbTime.h"
#include "core/testsupport/TestRegistry.h"
#include <QRegularExpression>
#include <QtTest>

namespace tst_DM_Material_Clearing_unit {

using TestSql::rows;
using TestSql::value;

namespace {

const QDateTime kCut(QDate(2025, 1, 31), QTime(23, 59, 59));

// One step of a history: "L=T A@P MM-DD" audits a bill labelled L of type
// T with one line of A units at P on that day of 2025; "~L" voids bill L.
struct Step
{
    QString Label;
    bool Void = false;
    int Type = 0;
    double Amount = 0;
    double Price = 0;
    QDate Date;
};

QList<Step> parse(const QString& text)
{
    static const QRegularExpression audit(QStringLiteral(R"(^(\w+)=(\d) ([\d.]+)@([\d.]+) (\d\d)-(\d\d)$)"));
    QList<Step> steps;
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = part.trimmed();
        Step s;
        if (t.startsWith(QLatin1Char('~'))) {
            s.Label = t.mid(1);
            s.Void = true;
        } else {
            const QRegularExpressionMatch m = audit.match(t);
            if (!m.hasMatch())
                qFatal("bad step %s", qPrintable(t));
            s.Label = m.captured(1);
            s.Type = m.captured(2).toInt();
            s.Amount = m.captured(3).toDouble();
            s.Price = m.captured(4).toDouble();
            s.Date = QDate(2025, m.captured(5).toInt(), m.captured(6).toInt());
        }
        steps << s;
    }
    return steps;
}

// One product that plays a history in the database of the run.
struct Twin
{
    int product = 0;
    QMap<QString, int> bills;
    QStringList later; // labels of bills dated after the cut, in order

    void play(const QList<Step>& steps)
    {
        for (const Step& s : steps) {
            if (s.Void) {
                QVERIFY(DM_Material->BackOutBill(bills.value(s.Label)));
                continue;
            }
            const int bill = StockFixture::addBill(s.Type, {{product, s.Amount, s.Price}}, s.Date);
            QVERIFY(DM_Material->AuditBill(bill));
            bills.insert(s.Label, bill);
            if (s.Date > kCut.date())
                later << s.Label;
        }
    }

    // "stock|cost|money" as the item row holds them.
    QString figures() const { return StockFixture::productFigures(product); }

    // The figures and "label=decStock" of every bill after the cut: the lot
    // remainders and the pending parts of out-entries.
    QStringList state() const
    {
        QStringList s{figures()};
        for (const QString& label : later)
            s << label + QLatin1Char('=') +
                     rows("select printf('%g', decStock) from Material_BillEntry"
                          " where intBillID = ?",
                          {bills.value(label)})
                         .value(0);
        return s;
    }
};

// As the data clearing does it: the opening balances at the cut-off, then
// the old bills go.
void clearUpTo(const QList<int>& products)
{
    for (int product : products) {
        const TDM_Material::TStockValue v = DM_Material->CalcProductStockAt(product, kCut);
        QVERIFY(DM_Material->SetProductOpeningBalance(product, v.Amount, v.CostPrice, v.StockMoney, kCut) >
                0);
    }
    QVERIFY(DM_Material->DeleteBillsUpTo(kCut));
    QCOMPARE(
        value("select count(*) from Material_Bill where dtmBillDate <= ?", {DbTime::toText(kCut)}).toInt(),
        0);
}

// One database in which every probe has a product of its own that plays
// the history; the data clearing (when asked) cuts them all, as it does;
// then each plays what follows the cut, and is rebuilt ("rebuild") or has
// one later bill voided (its label) or neither (empty). The states at the
// end, by probe.
void outcomes(const QString& history, const QString& afterCut, bool withCut, const QStringList& probes,
              QList<QStringList>& states)
{
    StockFixture f;
    QList<Twin> twins;
    for (int i = 0; i < probes.size(); ++i) {
        Twin t;
        t.product = StockFixture::addProduct(QStringLiteral("P%1").arg(i + 1, 2, 10, QLatin1Char('0')),
                                             QStringLiteral("洗发水"));
        t.play(parse(history));
        twins << t;
    }
    if (withCut) {
        // The stock, cost and money recomputed after the clearing are those
        // the products had.
        QStringList before;
        QList<int> products;
        for (const Twin& t : twins) {
            before << t.figures();
            products << t.product;
        }
        clearUpTo(products);
        for (int i = 0; i < twins.size(); ++i) {
            DM_Material->RecalcProducts({twins[i].product});
            QCOMPARE(twins[i].figures(), before[i]);
            verifyInvariants(twins[i].product);
        }
    }
    states.clear();
    for (int i = 0; i < twins.size(); ++i) {
        Twin& t = twins[i];
        t.play(parse(afterCut));
        if (probes[i] == QLatin1String("rebuild"))
            QVERIFY(DM_Material->RebuildProductLots(t.product));
        else if (!probes[i].isEmpty())
            QVERIFY(DM_Material->BackOutBill(t.bills.value(probes[i])));
        verifyInvariants(t.product);
        states << t.state();
    }
}

} // namespace

class tst_DM_Material_Clearing : public QObject
{
    Q_OBJECT
private slots:
    void cutChangesNothing_data();
    void cutChangesNothing();
    void daySummaryCostsOpeningBalance();
    void clearedLotKeepsItsPricePerPiece();
};

void tst_DM_Material_Clearing::cutChangesNothing_data()
{
    QTest::addColumn<QString>("history");  // before the data clearing
    QTest::addColumn<QString>("afterCut"); // audited after it
    QTest::addColumn<QStringList>("expected");
    // Types: 1 purchase, 2 sale-out. The cut-off is 2025-01-31 23:59:59.
    // The figures are stock|cost|money.
    QTest::newRow("sale before the cut served by a lot before it")
        << "A=1 10@8 01-05; S=2 3@20 01-20; P=1 5@10 02-10; T=2 9@20 02-15"
        << "U=1 2@12 02-20" << QStringList{"5|10.80|54.00", "P=3", "T=0", "U=2"};
    QTest::newRow("sale before the cut served by a lot after it")
        << "S=2 3@20 01-20; P=1 4@10 02-10"
        << "Q=1 5@12 02-20" << QStringList{"6|11.67|70.00", "P=1", "Q=5"};
    QTest::newRow("sale before the cut served partly by each")
        << "A=1 2@8 01-05; S=2 5@20 01-20; P=1 10@10 02-10"
        << "T=2 4@20 02-20" << QStringList{"3|10.00|30.00", "P=3", "T=0"};
    QTest::newRow("purchase before the cut drawn on after it")
        << "A=1 10@8 01-05; T=2 4@20 02-10"
        << "B=1 3@10 02-20" << QStringList{"9|8.67|78.00", "T=0", "B=3"};
    QTest::newRow("purchase before the cut voided after a sale drew on it")
        << "A=1 10@8 01-05; S=2 4@20 01-10; ~A; P=1 6@10 02-10"
        << "" << QStringList{"2|10.00|20.00", "P=2"};
    QTest::newRow("negative opening") << "S=2 3@20 01-20"
                                      << "P=1 2@10 02-10; Q=1 5@10 02-12; T=2 1@20 02-15"
                                      << QStringList{"3|10.00|30.00", "P=0", "Q=3", "T=0"};
    QTest::newRow("negative opening partly served after the cut")
        << "S=2 5@20 01-20; P=1 2@10 02-10"
        << "Q=1 4@12 02-20" << QStringList{"1|12.00|12.00", "P=0", "Q=1"};
    // Sales audited after the clearing take from the opening balance first,
    // at its cost.
    QTest::newRow("sale after the clearing") << "A=1 10@8 01-05"
                                             << "T=2 4@20 02-10" << QStringList{"6|8.00|48.00", "T=0"};
    QTest::newRow("sale after the clearing, then a purchase")
        << "A=1 10@8 01-05"
        << "T=2 4@20 02-10; B=1 3@10 02-20" << QStringList{"9|8.67|78.00", "T=0", "B=3"};
    QTest::newRow("sale after the clearing beyond the opening balance")
        << "A=1 10@8 01-05"
        << "B=1 3@10 02-10; T=2 12@20 02-20" << QStringList{"1|10.00|10.00", "B=1", "T=0"};
    QTest::newRow("sales after the clearing on a partly sold opening")
        << "A=1 10@8 01-05; S=2 3@20 01-20"
        << "T=2 5@20 02-10; U=2 4@20 02-12; B=1 2@10 02-20"
        << QStringList{"0|0.00|0.00", "T=0", "U=0", "B=0"};
}

void tst_DM_Material_Clearing::cutChangesNothing()
{
    QFETCH(QString, history);
    QFETCH(QString, afterCut);
    QFETCH(QStringList, expected);

    // As things stand; after a rebuild of the lots; after a void of each
    // bill dated after the cut.
    QStringList probes{QString(), QStringLiteral("rebuild")};
    for (const Step& s : parse(history + QLatin1Char(';') + afterCut)) {
        if (!s.Void && s.Date > kCut.date())
            probes << s.Label;
    }
    QList<QStringList> without;
    QList<QStringList> with;
    outcomes(history, afterCut, false, probes, without);
    outcomes(history, afterCut, true, probes, with);
    QCOMPARE(without.size(), probes.size());
    QCOMPARE(with.size(), probes.size());
    QCOMPARE(without.first(), expected);
    for (int i = 0; i < probes.size(); ++i) {
        if (with[i] != without[i])
            QFAIL(qPrintable(QStringLiteral("%1: with the cut %2, without %3")
                                 .arg(probes[i].isEmpty() ? QStringLiteral("as is") : probes[i],
                                      with[i].join(' '), without[i].join(' '))));
    }
}

void tst_DM_Material_Clearing::daySummaryCostsOpeningBalance()
{
    // Buy 10 @ 8.00, clear, sell 4 @ 20.00: the sale costs 4 x 8.00.
    StockFixture f;
    const int p = StockFixture::addProduct(QStringLiteral("P01"), QStringLiteral("洗发水"));
    QVERIFY(
        DM_Material->AuditBill(StockFixture::addBill(TDM_Material::BuyIn, {{p, 10, 8}}, QDate(2025, 1, 5))));
    clearUpTo({p});
    const int sale = StockFixture::addBill(TDM_Material::SaleOut, {{p, 4, 20}}, QDate(2025, 2, 10));
    QVERIFY(DM_Material->AuditBill(sale));
    QCOMPARE(rows("select intOutBillEntryID, printf('%g@%.2f', decOutAmount, decOutPrice)"
                  " from Material_ProductOutEntry where intBillEntryID = ?",
                  {StockFixture::entryOf(sale)}),
             QStringList{"-1|4@8.00"});
    DM_Material->RebuildBillDaySummary(sale, true);
    QCOMPARE(
        rows("select printf('%g|%.2f|%.2f|%.2f|%.2f', decStock, decCostPrice, decStockMoney,"
             " decSaleOutCost, decSaleOutProfit) from Material_InOut_Category_Day where intMaterialID = ?",
             {p}),
        QStringList{"6|8.00|48.00|32.00|48.00"});
}

void tst_DM_Material_Clearing::clearedLotKeepsItsPricePerPiece()
{
    // A box of 3 bought at 10.00 before the cut, 2 pieces of it sold after:
    // the sale draws on the opening balance at a third of the box's price.
    StockFixture f;
    const int p = StockFixture::addProduct(QStringLiteral("P01"), QStringLiteral("洗发水"), 3);
    QVERIFY(DM_Material->AuditBill(
        StockFixture::addBill(TDM_Material::BuyIn, {{p, 1, 10, 3}}, QDate(2025, 1, 5))));
    const int sale = StockFixture::addBill(TDM_Material::SaleOut, {{p, 2, 5}}, QDate(2025, 2, 10));
    QVERIFY(DM_Material->AuditBill(sale));
    clearUpTo({p});
    QCOMPARE(rows("select intOutBillEntryID, printf('%g@%.4f', decOutAmount, decOutPrice)"
                  " from Material_ProductOutEntry where intBillEntryID = ?",
                  {StockFixture::entryOf(sale)}),
             QStringList{"-1|2@3.3333"});
}

KORVANE_TEST_MAIN(tst_DM_Material_Clearing)

} // namespace tst_DM_Material_Clearing_unit
#include "tst_DM_Material_Clearing.moc"
