// A data clearing that removes the stock bills up to a cut-off: stock on
// hand, the remainders of the lots that stay, and what a later void or lot
// rebuild gives are what they would have been without it.
#include "stock/tests/StockFixture.h"

#include "core/DbTime.h"
#include "core/testsupport/TestRegistry.h"
#include <QRegularExpression>
#include <QtTest>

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
    static const QRegularExpression audit(
        QStringLiteral(R"(^(\w+)=(\d) ([\d.]+)@([\d.]+) (\d\d)-(\d\d)$)"));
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

struct Run
{
    StockFixture f;
    int product = StockFixture::addProduct(QStringLiteral("P01"), QStringLiteral("洗发水"));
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

    double stock() const
    {
        return value("select decTotalAmount from ProductItem where intID = ?", {product}).toDouble();
    }

    // As the data clearing does it: the opening balance at the cut-off,
    // then the old bills go. The stock it recomputes is the stock it had.
    void cut()
    {
        const double before = stock();
        const TDM_Material::TStockValue v = DM_Material->CalcProductStockAt(product, kCut);
        QVERIFY(DM_Material->SetProductOpeningBalance(product, v.Amount, v.CostPrice, v.StockMoney, kCut) > 0);
        QVERIFY(DM_Material->DeleteBillsUpTo(kCut));
        QCOMPARE(value("select count(*) from Material_Bill where dtmBillDate <= ?", {DbTime::toText(kCut)})
                     .toInt(),
                 0);
        DM_Material->RecalcProducts({product});
        QCOMPARE(stock(), before);
        verifyInvariants(product);
    }

    // "stock=N" and "label=decStock" of every bill after the cut: the lot
    // remainders and the pending parts of out-entries.
    QStringList state() const
    {
        QStringList s{QStringLiteral("stock=%1").arg(stock())};
        for (const QString& label : later)
            s << label + QLatin1Char('=') + rows("select printf('%g', decStock) from Material_BillEntry"
                                                 " where intBillID = ?",
                                                 {bills.value(label)})
                                                .value(0);
        return s;
    }
};

// Plays the history, cuts when asked, plays what follows the cut, then
// rebuilds the lots or voids one later bill; the state at the end.
void outcome(const QString& history, const QString& afterCut, bool withCut, const QString& probe,
             QStringList& state)
{
    Run r;
    r.play(parse(history));
    if (withCut)
        r.cut();
    r.play(parse(afterCut));
    if (probe == QLatin1String("rebuild"))
        QVERIFY(DM_Material->RebuildProductLots(r.product));
    else if (!probe.isEmpty())
        QVERIFY(DM_Material->BackOutBill(r.bills.value(probe)));
    verifyInvariants(r.product);
    state = r.state();
}

} // namespace

class tst_DM_Material_Clearing : public QObject
{
    Q_OBJECT
private slots:
    void cutChangesNothing_data();
    void cutChangesNothing();
};

void tst_DM_Material_Clearing::cutChangesNothing_data()
{
    QTest::addColumn<QString>("history");  // before the data clearing
    QTest::addColumn<QString>("afterCut"); // audited after it
    QTest::addColumn<QStringList>("expected");
    // Types: 1 purchase, 2 sale-out. The cut-off is 2025-01-31 23:59:59.
    QTest::newRow("sale before the cut served by a lot before it")
        << "A=1 10@8 01-05; S=2 3@20 01-20; P=1 5@10 02-10; T=2 9@20 02-15"
        << "U=1 2@12 02-20" << QStringList{"stock=5", "P=3", "T=0", "U=2"};
    QTest::newRow("sale before the cut served by a lot after it")
        << "S=2 3@20 01-20; P=1 4@10 02-10"
        << "Q=1 5@12 02-20" << QStringList{"stock=6", "P=1", "Q=5"};
    QTest::newRow("sale before the cut served partly by each")
        << "A=1 2@8 01-05; S=2 5@20 01-20; P=1 10@10 02-10"
        << "T=2 4@20 02-20" << QStringList{"stock=3", "P=3", "T=0"};
    QTest::newRow("purchase before the cut drawn on after it")
        << "A=1 10@8 01-05; T=2 4@20 02-10"
        << "B=1 3@10 02-20" << QStringList{"stock=9", "T=0", "B=3"};
    QTest::newRow("purchase before the cut voided after a sale drew on it")
        << "A=1 10@8 01-05; S=2 4@20 01-10; ~A; P=1 6@10 02-10"
        << "" << QStringList{"stock=2", "P=2"};
    QTest::newRow("negative opening")
        << "S=2 3@20 01-20"
        << "P=1 2@10 02-10; Q=1 5@10 02-12; T=2 1@20 02-15"
        << QStringList{"stock=3", "P=0", "Q=3", "T=0"};
    QTest::newRow("negative opening partly served after the cut")
        << "S=2 5@20 01-20; P=1 2@10 02-10"
        << "Q=1 4@12 02-20" << QStringList{"stock=1", "P=0", "Q=1"};
}

void tst_DM_Material_Clearing::cutChangesNothing()
{
    QFETCH(QString, history);
    QFETCH(QString, afterCut);
    QFETCH(QStringList, expected);

    QStringList without;
    QStringList with;
    outcome(history, afterCut, false, {}, without);
    QCOMPARE(without, expected);
    outcome(history, afterCut, true, {}, with);
    QCOMPARE(with, without);

    // A rebuild of the lots, and a void of each bill after the cut.
    QStringList probes{QStringLiteral("rebuild")};
    for (const Step& s : parse(history + QLatin1Char(';') + afterCut)) {
        if (!s.Void && s.Date > kCut.date())
            probes << s.Label;
    }
    for (const QString& probe : probes) {
        outcome(history, afterCut, false, probe, without);
        outcome(history, afterCut, true, probe, with);
        if (with != without)
            QFAIL(qPrintable(QStringLiteral("%1: with the cut %2, without %3")
                                 .arg(probe, with.join(' '), without.join(' '))));
    }
}

KORVANE_TEST_MAIN(tst_DM_Material_Clearing)
#include "tst_DM_Material_Clearing.moc"
