// The stock module's services to the rest of the program: the variables of
// the stock bill templates, the figures of the business day and the work
// desk, and the unit prices the bill window proposes.
#include "stock/DM_Material.h"

#include "core/DAOQuery.h"
#include "core/DBHelper.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/vx_StrTools.h"
#include "stock/MaterialFindQueries.h"

#include <QAtomicInt>
#include <QThread>
#include <functional>

namespace {

// Runs the work on a read-only connection of its own, opened for the call
// and released afterwards.
template<typename T>
T onOwnConnectionMaterial(const std::function<T(const QSqlDatabase&)>& work)
{
    // Qt registers connections by name, and adding one under a name still in use replaces the
    // earlier connection. The thread id and a running number keep the names apart. The number is
    // atomic because calls from several threads with the same result type share this counter.
    static QAtomicInt counter;
    const QString name = QStringLiteral("korvane_material_%1_%2")
                             .arg(quintptr(QThread::currentThreadId()))
                             .arg(counter.fetchAndAddRelaxed(1));
    T result{};
    {
        // The handle lives in an inner block because Qt wants no QSqlDatabase copy left when the
        // name is removed. The result is declared outside so that it outlives the connection.
        QSqlDatabase db = TDBHelper::OpenConnection(TDBHelper::BuildConnectionString(), name, 5000, true);
        try {
            result = work(db);
        } catch (...) {
            // On this path the handle is still in scope, so assigning an empty QSqlDatabase drops
            // its hold on the connection before the name is removed. The original exception then
            // goes on to the caller.
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

Money roundedPrice(const QVariant& v)
{
    return Money::fromVariant(v).rounded2();
}

} // namespace

// ---------------------------------------------------------------- printing

void TDM_Material::OpenPrintBill(int billId)
{
    // The two sums are added up once here and kept in members until ClosePrintBill. The print
    // handlers below read only those members, so this call must come before a template asks for
    // its values. A bill without lines gives zero sums.
    TDAOQuery q(connection(), QStringLiteral("select decAmount, decTotal from Material_BillEntry"
                                             " where intBillID = :nBillID"));
    q.bind(QStringLiteral("nBillID"), billId);
    q.open();
    Money amount;
    Money money;
    while (q.next()) {
        amount += Money::fromVariant(q.value(0));
        money += Money::fromVariant(q.value(1));
    }
    // The members change only after every line has been read, so an exception during the reading
    // leaves the former id and sums together.
    m_printBillId = billId;
    m_printAmountSum = amount;
    m_printMoneySum = money;
}

void TDM_Material::ClosePrintBill()
{
    m_printBillId = 0;
    m_printAmountSum = Money();
    m_printMoneySum = Money();
}

namespace {

// Template variables are matched by their exact name. For a name not listed here the value stays
// as the caller passed it in.
void billPrintValueMaterial(const QString& billTitle, Money amountSum, Money moneySum, const QString& name,
                            QString& value)
{
    if (name == QStringLiteral("单位名称")) {
        // The title follows the shop name directly, so a shop "A" prints "A(销售出库单)" on a sale.
        // Without DMSys the title stands alone.
        value = (DMSys ? DMSys->ShopName() : QString()) + billTitle;
    } else if (name == QStringLiteral("数量合计")) {
        value = amountSum.toTrimmedString(4);
    } else if (name == QStringLiteral("金额合计")) {
        // Money, as every money figure of a printed bill: two decimals.
        value = moneySum.toString(2);
    } else if (name == QStringLiteral("大写金额合计")) {
        value = TDMSys::MoneyToChineseCapital(moneySum);
    } else if (name == QStringLiteral("联系电话")) {
        QString phone;
        if (DMSys) {
            // The company row with the lowest id supplies the number. When there is no row, the
            // label is still printed with nothing after it.
            TDAOQuery q(DMSys->Connection(),
                        QStringLiteral("select vhrLinkTel from UseCompany order by intID limit 1"));
            q.open();
            if (q.next())
                phone = q.value(0).toString();
        }
        value = QStringLiteral("联系电话:") + phone;
    }
}

} // namespace

void TDM_Material::OnSaleOutPrintGetValue(const QString& name, QString& value)
{
    billPrintValueMaterial(QStringLiteral("(销售出库单)"), m_printAmountSum, m_printMoneySum, name, value);
}

void TDM_Material::OnBuyInPrintGetValue(const QString& name, QString& value)
{
    billPrintValueMaterial(QStringLiteral("(采购入库单)"), m_printAmountSum, m_printMoneySum, name, value);
}

// ---------------------------------------------------------------- figures

QString TDM_Material::SumBillTypeForDays(int billType, const QDate& first, const QDate& last)
{
    // Capturing by reference is sound because the work has finished before this call returns.
    return onOwnConnectionMaterial<QString>(
        [&](const QSqlDatabase& db) { return SumBillTypeForDays(db, billType, first, last); });
}

QString TDM_Material::SumBillTypeForDays(const QSqlDatabase& db, int billType, const QDate& first,
                                         const QDate& last)
{
    // Only audited bills are figures of the business: an entered return
    // counts once it is audited.
    TDAOQuery q(db, QStringLiteral("select sum(z.decAmount) as decAmount, sum(z.decTotal) as decTotal from ( ") +
                        TMaterialFindQueries::EntrySql() +
                        QStringLiteral(" and a.intIsAudit = 1 and a.intBillType = :nBillType"
                                       " and a.dtmBillDate >= :dFirst and a.dtmBillDate < :dAfter ) z"));
    // The conditions are appended with "and", so EntrySql has to end inside a where clause and
    // call the bill table "a".
    q.bind(QStringLiteral("nBillType"), billType);
    q.bind(QStringLiteral("dFirst"), first.toString(QStringLiteral("yyyy-MM-dd")));
    // The upper bound is the day after the last one and is excluded, so a bill with a time of day
    // still counts. With first and last the same day, one stamped 18:30 that day is in and one at
    // the next midnight is out.
    q.bind(QStringLiteral("dAfter"), last.addDays(1).toString(QStringLiteral("yyyy-MM-dd")));
    q.open();
    QString text;
    const bool any = q.next();
    // A sum over no rows comes back as one row of nulls. Such a field is written with empty text,
    // not 0, so both names are present in the result either way.
    const auto put = [&](const char* field) {
        const QVariant v = any ? q.value(QLatin1String(field)) : QVariant();
        Tvx_StrTools::SetEncodedParamValue(text, QLatin1String(field),
                                           v.isNull() ? QString() : Money::fromVariant(v).toTrimmedString(4));
    };
    put("decAmount");
    put("decTotal");
    return text;
}

int TDM_Material::CountProductsBelowLimit()
{
    // The overload called here catches its own query errors. This catch also covers a connection
    // that can't be opened, so 0 means either no such product or no count obtained.
    try {
        return onOwnConnectionMaterial<int>([](const QSqlDatabase& db) { return CountProductsBelowLimit(db); });
    } catch (...) {
        return 0;
    }
}

int TDM_Material::CountProductsBelowLimit(const QSqlDatabase& db)
{
    try {
        TDAOQuery q(db, QStringLiteral("select count(*) from (") + TMaterialFindQueries::ProductWarningSql() +
                            QStringLiteral(") z"));
        q.open();
        return q.next() ? q.value(0).toInt() : 0;
    } catch (...) {
        return 0;
    }
}

// ---------------------------------------------------------------- prices

Money TDM_Material::GetLastBuyInPrice(int productId)
{
    return onOwnConnectionMaterial<Money>([productId](const QSqlDatabase& db) {
        // Purchases and allots only: a sale's or a customer return's retail
        // price is no purchase price.
        TDAOQuery q(db,
                    QStringLiteral("select b.decPrice, b.decUnitChangeRate"
                                   " from Material_Bill as a"
                                   " join Material_BillEntry as b on a.intID = b.intBillID"
                                   " where (a.intBackOut is null or a.intBackOut = 0) and a.intIsAudit = 1"
                                   " and a.intBillType in (1, 8)"
                                   " and b.intMaterialID = :nProductID"
                                   " order by a.intID desc, b.intID desc limit 1"));
        // The newest purchase is the one with the highest bill id, then the highest line id; the
        // bill date plays no part. A product without an audited, unvoided purchase gets zero.
        q.bind(QStringLiteral("nProductID"), productId);
        q.open();
        if (!q.next())
            return Money();
        const Money price = Money::fromVariant(q.value(0));
        const double rate = q.value(1).toDouble();
        // The price is brought down to one base unit: 24 at a rate of 12 gives 2.00. A null rate
        // reads as 0, and like any rate up to 1 it returns the price as recorded, without
        // rounding.
        return rate > 1 ? price.div(rate).rounded2() : price;
    });
}

Money TDM_Material::GetStockCostPrice(int productId)
{
    return onOwnConnectionMaterial<Money>([productId](const QSqlDatabase& db) {
        TDAOQuery q(db, QStringLiteral("select decCostPrice from ProductItem where intID = :nProductID"));
        q.bind(QStringLiteral("nProductID"), productId);
        q.open();
        return q.next() ? roundedPrice(q.value(0)) : Money();
    });
}

Money TDM_Material::GetItemCostPrice(int productId)
{
    return onOwnConnectionMaterial<Money>([productId](const QSqlDatabase& db) {
        TDAOQuery q(db, QStringLiteral("select decCost, bitCostPercent, decOutPrice from ProductItem"
                                       " where intID = :nProductID"));
        q.bind(QStringLiteral("nProductID"), productId);
        q.open();
        if (!q.next())
            return Money();
        const Money cost = Money::fromVariant(q.value(0));
        if (!q.value(1).toBool())
            return cost;
        // With bitCostPercent set, decCost is a percentage of the selling price: 60 on 25.50 gives
        // 25.50 * 60 / 100 = 15.30. Otherwise decCost is itself the cost and is returned unrounded
        // above.
        return Money::fromVariant(q.value(2)).mul(cost.toDouble()).div(100).rounded2();
    });
}
