#pragma once

// The program folder, clock, operator and stock module of the stock tests,
// with small writers of products and stock bills as the bill window saves
// them (unaudited, in-entries holding their lot quantity).
#include "core/DMSys.h"
#include "core/RunDateTime.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "stock/DM_Material.h"
#include "stock/DM_Material_InOut_Category_Day.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <QtTest>
#include <memory>

struct StockLine
{
    int product = 0;
    double amount = 0;
    double price = 0;
    double rate = 1; // base units per entry unit
};

class StockFixture
{
public:
    static QDateTime clock() { return QDateTime(QDate(2025, 3, 5), QTime(10, 0, 0)); }
    static QDate day() { return clock().date(); }

    StockFixture()
    {
        TRunDateTime::SetLocalClock([] { return clock(); });
        home = std::make_unique<TestHome>();
        DMSys = new TDMSys;
        DMSys->SetCurrentUser(
            {QStringLiteral("7"), QStringLiteral("库管员"), QStringLiteral("3"), QString()});
        DM_Material = new TDM_Material;
        DM_Material->LoadSettings();
        DM_Material_InOut_Category_Day = new TDM_Material_InOut_Category_Day;
    }
    ~StockFixture()
    {
        delete DM_Material_InOut_Category_Day;
        delete DM_Material;
        delete DMSys;
        DMSys = nullptr;
        home.reset();
        TRunDateTime::SetLocalClock({});
    }

    static int addProduct(const QString& code, const QString& name, double rate = 1)
    {
        TestSql::exec(
            QStringLiteral("insert into ProductItem (vhrCode, vhrName, intDataType, decUnitChangeRate)"
                           " values (?, ?, 1, ?)"),
            {code, name, rate});
        return TestSql::value(QStringLiteral("select max(intID) from ProductItem")).toInt();
    }

    // A bill as the bill window saves it: unaudited and valid; in-entries
    // hold their lot quantity (amount x rate on purchases, the amount on
    // the other in-types), out-entries 0.
    static int addBill(int type, const QList<StockLine>& lines, const QDate& date = day(),
                       const QString& opKey = {})
    {
        TestSql::exec(
            QStringLiteral("insert into Material_Bill (intBillType, vhrBillCode, dtmBillDate, intIsAudit,"
                           " intBackOut, vhrOPType, vhrOPKey) values (?, ?, ?, 0, 0, '库房管理', ?)"),
            {type, QStringLiteral("B%1").arg(++s_code), date.toString("yyyy-MM-dd") + " 09:00:00", opKey});
        const int bill = TestSql::value(QStringLiteral("select max(intID) from Material_Bill")).toInt();
        for (const StockLine& l : lines) {
            const double rate = type == TDM_Material::BuyIn ? l.rate : 1;
            const double stock = TDM_Material::IsInType(type) ? l.amount * rate : 0;
            TestSql::exec(
                QStringLiteral("insert into Material_BillEntry (intBillID, intMaterialID, vhrMaterialCode,"
                               " vhrMaterialName, decAmount, intProperty, decPrice, decTotal,"
                               " decUnitChangeRate, decStock)"
                               " select ?, intID, vhrCode, vhrName, ?, ?, ?, ?, ?, ? from ProductItem"
                               " where intID = ?"),
                {bill, l.amount, TDM_Material::StockDirection(type), l.price, l.amount * l.price, l.rate,
                 stock, l.product});
        }
        return bill;
    }

    static int entryOf(int bill, int n = 0)
    {
        return TestSql::value(QStringLiteral("select intID from Material_BillEntry where intBillID = ?"
                                             " order by intID limit 1 offset ?"),
                              {bill, n})
            .toInt();
    }

    // "stock|cost|money" of a product as the item row holds them.
    static QString productFigures(int product)
    {
        return TestSql::rows(QStringLiteral("select printf('%g|%.2f|%.2f', decTotalAmount, decCostPrice,"
                                            " decTotalMoney) from ProductItem where intID = ?"),
                             {product})
            .value(0);
    }

    std::unique_ptr<TestHome> home;

private:
    static inline int s_code = 0;
};

// Everything the engine writes, to compare before and after.
inline QStringList snapshot()
{
    QStringList all;
    for (const char* sql :
         {"select intID, intIsAudit, intAuditManID, intBackOut from Material_Bill order by intID",
          "select intID, decStock, intProperty from Material_BillEntry order by intID",
          "select * from Material_ProductOutEntry order by intID",
          "select intID, decTotalAmount, decCostPrice, decTotalMoney from ProductItem order by intID",
          "select * from ProductAccount order by intID"})
        all << TestSql::rows(sql) << "--";
    return all;
}

// The invariants of the lots: the product's stock is the sum of the lot
// and pending figures of audited, valid bills plus its opening amount;
// every booked out-entry's records add up to its base quantity and its
// figure is minus its pending records.
inline void verifyInvariants(int product)
{
    QCOMPARE(
        TestSql::value(
            "select round(coalesce((select sum(b.decStock) from Material_Bill a join Material_BillEntry b"
            " on a.intID = b.intBillID where a.intIsAudit = 1 and coalesce(a.intBackOut, 0) = 0"
            " and b.intMaterialID = ?), 0) + coalesce((select decBeginAmount from ProductAccount"
            " where intProductID = ?), 0) - (select decTotalAmount from ProductItem where intID = ?), 4)",
            {product})
            .toDouble(),
        0.0);
    QCOMPARE(
        TestSql::rows(
            "select b.intID from Material_Bill a join Material_BillEntry b on a.intID = b.intBillID"
            " where a.intIsAudit = 1 and coalesce(a.intBackOut, 0) = 0 and a.intBillType in (2, 4, 6, 7)"
            " and b.intMaterialID = ? and (round(b.decAmount * coalesce(nullif(b.decUnitChangeRate, 0), 1)"
            " - coalesce((select sum(decOutAmount) from Material_ProductOutEntry where intBillEntryID = "
            "b.intID),"
            " 0), 4) <> 0 or round(b.decStock + coalesce((select sum(decOutAmount) from "
            "Material_ProductOutEntry"
            " where intBillEntryID = b.intID and intOutBillEntryID = 0), 0), 4) <> 0)",
            {product}),
        QStringList());
}
