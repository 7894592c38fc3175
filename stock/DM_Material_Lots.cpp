// The stock engine of the stock module: audit, first-in-first-out lots,
// back-out, cost and totals, and the lot rebuilds.
#include "stock/DM_Material.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/MoneyRounding.h"
#include "core/TransactionGuard.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace {

// Quantities are kept to four decimals.
double q4MaterialLots(double v)
{
    // Rounds a half away from zero: 1.23456 becomes 12345.6, then 12346, then 1.2346. The lot code
    // compares quantities with 0 and with one another right after adding or subtracting doubles,
    // so a result that skips this rounding can leave a tiny remainder that looks like open demand.
    return std::round(v * 10000.0) / 10000.0;
}

// The rate of an entry in SQL; empty or 0 counts as 1.
const char* const kRateSql = "(case when b.decUnitChangeRate is null or b.decUnitChangeRate = 0 then 1"
                             " else b.decUnitChangeRate end)";

QString nowText()
{
    // Without the system module the time comes from the local clock, so the records can still be
    // stamped.
    return DbTime::toText(DMSys ? DMSys->GetNow() : QDateTime::currentDateTime());
}

QString operatorNameMaterialLots()
{
    return DMSys ? DMSys->CurrentUser().UserName : QString();
}

QVariant operatorIdMaterialLots()
{
    // With no system module the id is an empty QVariant, which is stored as NULL rather than as
    // user 0. A user id that is not a number turns into 0.
    return DMSys ? QVariant(DMSys->CurrentUser().UserID.toInt()) : QVariant();
}

// The waiting window while lots are rebuilt; the system module's caption
// comes back afterwards.
class TStockWaiting
{
public:
    TStockWaiting()
    {
        if (!DMSys)
            return;
        // The caption has to be read before ShowWaitingText, since the destructor puts back what
        // was found here.
        m_caption = DMSys->GetWaitingCaption();
        DMSys->ShowWaitingText(QStringLiteral("正在转换库存数据，请稍候..."));
    }
    ~TStockWaiting()
    {
        if (!DMSys)
            return;
        // The window is hidden first and gets its old caption afterwards, so the restored text
        // does not appear over a wait that is already finished.
        DMSys->HideWaiting();
        DMSys->SetWaitingCaption(m_caption);
    }
    // A copy would run the destructor a second time and hide the window while the first object
    // still needs it.
    TStockWaiting(const TStockWaiting&) = delete;
    TStockWaiting& operator=(const TStockWaiting&) = delete;

private:
    QString m_caption;
};

// Appends a lot-use record; the price (per base unit) only where the record
// draws on or serves the opening balance of a data clearing.
void insertLotUse(const QSqlDatabase& db, int productId, int outEntryId, int lot, double amount,
                  const QVariant& price = QVariant())
{
    TDAOQuery w(db, QStringLiteral("insert into Material_ProductOutEntry (intProductID, intBillEntryID,"
                                   " intOutBillEntryID, decOutAmount, dtmOutTime, decOutPrice)"
                                   " values (:nProductID, :nOutID, :nLotID, :nAmount, :sTime, :nPrice)"));
    w.bind(QStringLiteral("nProductID"), productId);
    w.bind(QStringLiteral("nOutID"), outEntryId);
    w.bind(QStringLiteral("nLotID"), lot);
    w.bind(QStringLiteral("nAmount"), amount);
    w.bind(QStringLiteral("sTime"), nowText());
    w.bind(QStringLiteral("nPrice"), price);
    w.execute();
}

} // namespace

QSqlDatabase TDM_Material::connection() const
{
    // Unlike the helpers above, this needs an existing DMSys. The methods below fetch their
    // connection here, so their statements fall into the transaction their caller has opened on
    // it.
    return DMSys->Connection();
}

QList<int> TDM_Material::productsOfBill(int billId) const
{
    TDAOQuery q(connection(),
                QStringLiteral("select intMaterialID from Material_BillEntry where intBillID = :nBillID"
                               " order by intID"));
    q.bind(QStringLiteral("nBillID"), billId);
    q.open();
    // One id per line in line order, so a product on two lines appears twice. RecalcProducts then
    // computes it twice with the same result.
    QList<int> ids;
    while (q.next())
        ids << q.value(0).toInt();
    return ids;
}

QList<int> TDM_Material::entriesOfBill(int billId) const
{
    TDAOQuery q(connection(), QStringLiteral("select intID from Material_BillEntry where intBillID = :nBillID"
                                             " order by intID"));
    q.bind(QStringLiteral("nBillID"), billId);
    q.open();
    QList<int> ids;
    while (q.next())
        ids << q.value(0).toInt();
    return ids;
}

void TDM_Material::AfterStockChange(int billType, const QDate& billDate, const QList<int>& products)
{
    // Has to run inside the caller's open transaction and before its commit, because the refreshes
    // are registered with afterCommit and not started here.
    const QSqlDatabase db = connection();
    // The bill's day and products are known here, inside the unit: the day
    // summary's request needs no read of the bill after the commit.
    if (billDate.isValid()) {
        QStringList materials;
        for (int id : products)
            materials << QString::number(id);
        // A bill without lines asks for its day all the same.
        if (materials.isEmpty())
            materials << QStringLiteral("0");
        // The lambda holds copies of the list and the date, as the locals are gone when it runs.
        // It also holds this object's pointer, so the object must outlive the commit. Exceptions
        // are swallowed here: the bill is already stored by then, and a refresh that could not
        // start must not make the audit or back-out look failed.
        TransactionGuard::afterCommit(db, [this, materials, billDate] {
            try {
                if (StartMaterialDayRefresh)
                    StartMaterialDayRefresh(materials, billDate);
            } catch (...) {
            }
        });
    }
    // A BuyerBackIn bill asks for the business day as well, again after the commit. An invalid
    // bill date asks for neither refresh.
    if (billType == BuyerBackIn && billDate.isValid())
        TransactionGuard::afterCommit(db, [this, billDate] {
            if (StartBusinessDayRefresh)
                StartBusinessDayRefresh(5, billDate);
        });
}

// ---------------------------------------------------------------- audit

bool TDM_Material::IsBillAudited(int billId) const
{
    // False can mean not audited, no such bill or a failed query, since exceptions end here.
    // IsBillBackedOut lets them through, and AuditBill reads the flag itself inside its
    // transaction instead of relying on this answer.
    try {
        TDAOQuery q(connection(),
                    QStringLiteral("select intIsAudit from Material_Bill where intID = :nBillID"));
        q.bind(QStringLiteral("nBillID"), billId);
        q.open();
        return q.next() && q.value(0).toInt() == 1;
    } catch (...) {
        return false;
    }
}

bool TDM_Material::IsBillBackedOut(int billId) const
{
    TDAOQuery q(connection(), QStringLiteral("select intBackOut from Material_Bill where intID = :nBillID"));
    q.bind(QStringLiteral("nBillID"), billId);
    q.open();
    return q.next() && q.value(0).toInt() != 0;
}

bool TDM_Material::HasEnoughStock(int billType, int productId, double quantity) const
{
    // The test applies to out types alone, and just while m_isMaterialOutOfZero is set. When it is
    // off, a sale may exceed the stock, and TakeFromLots books the shortage as pending demand.
    if (productId == 0 || !IsOutType(billType) || !m_isMaterialOutOfZero)
        return true;
    // decTotalAmount is the figure UpdateProductTotals writes: the lots plus the opening balance,
    // in base units. The quantity passed in must therefore be in base units too.
    TDAOQuery q(connection(), QStringLiteral("select decTotalAmount from ProductItem"
                                             " where intDataType = 1 and intID = :nID"));
    q.bind(QStringLiteral("nID"), productId);
    q.open();
    // A product that is missing, or whose intDataType is not 1, has no stock figure to test and
    // passes.
    if (!q.next())
        return true;
    return q4MaterialLots(q.value(0).toDouble()) >= q4MaterialLots(quantity);
}

QList<TDM_Material::TMaterialBillEntry>
TDM_Material::SumBillEntries(const QList<QVariantMap>& rows, const QString& productField,
                             const QString& quantityField, const QString& nameField, const QString& codeField)
{
    // Lines of one product are added up so that the stock test sees the whole demand. With 10 in
    // stock, two lines of 6 would each pass alone, but their sum of 12 does not. The entries keep
    // the order of first appearance, with the code and name of the first line.
    QList<TMaterialBillEntry> entries;
    for (const QVariantMap& row : rows) {
        const int id = row.value(productField).toInt();
        const double amount = row.value(quantityField).toDouble();
        bool found = false;
        for (TMaterialBillEntry& e : entries) {
            if (e.Id == id) {
                e.Amount = q4MaterialLots(e.Amount + amount);
                found = true;
                break;
            }
        }
        if (!found)
            entries.append(TMaterialBillEntry{amount, row.value(codeField).toString(),
                                              row.value(nameField).toString(), id});
    }
    return entries;
}

void TDM_Material::CheckEntriesStock(const QList<TMaterialBillEntry>& entries, int billType) const
{
    // Stops at the first product that is short, so the message names one product even when several
    // are lacking.
    for (const TMaterialBillEntry& e : entries) {
        if (!HasEnoughStock(billType, e.Id, e.Amount))
            RaiseError(QStringLiteral("%1%2 库存量不足").arg(e.Code, e.Name));
    }
}

void TDM_Material::CheckDataSetAmounts(const QList<QVariantMap>& rows, const QString& quantityField,
                                       const QString& nameField, const QString& codeField)
{
    for (const QVariantMap& row : rows) {
        // Tested after rounding, so 0.00004 counts as 0 and is refused. The negated comparison
        // also refuses a value that is not a number, which a plain "<= 0" would let through.
        if (!(q4MaterialLots(row.value(quantityField).toDouble()) > 0))
            RaiseError(QStringLiteral("%1%2 数量应该大于0")
                           .arg(row.value(codeField).toString(), row.value(nameField).toString()));
    }
}

void TDM_Material::CheckDataSetStock(const QList<QVariantMap>& rows, const QString& productField,
                                     int billType, const QString& quantityField, const QString& nameField,
                                     const QString& codeField) const
{
    CheckEntriesStock(SumBillEntries(rows, productField, quantityField, nameField, codeField), billType);
}

bool TDM_Material::AuditBill(int billId, const TLoadedState& loaded)
{
    const QSqlDatabase db = connection();
    // The transaction starts before the loaded state is checked, so the check, the reading of the
    // bill and the booking all belong to one unit. A false return or an exception on the way
    // leaves without reaching the commit.
    TransactionGuard guard(db);
    // Deleted or changed on another workstation since the window loaded it.
    loaded.Check(db);

    int type = 0;
    QDate date;
    {
        TDAOQuery q(
            db, QStringLiteral("select intBillType, dtmBillDate, intIsAudit, intBackOut from Material_Bill"
                               " where intID = :nBillID"));
        q.bind(QStringLiteral("nBillID"), billId);
        q.open();
        // An audited bill is not booked twice; a voided one is not booked.
        if (!q.next() || q.value(2).toInt() == 1 || q.value(3).toInt() != 0)
            return false;
        type = q.value(0).toInt();
        date = DbTime::fromText(q.value(1).toString()).date();
    }

    // The stock test over the lines, in base units, before anything is
    // written.
    QList<QVariantMap> lines;
    {
        // The quantity is brought to base units before the tests: 3 packs at a rate of 12 count as
        // 36, which is the unit of the product's total.
        TDAOQuery q(db,
                    QStringLiteral("select b.intMaterialID, b.vhrMaterialCode, b.vhrMaterialName,"
                                   " b.decAmount * %1 as decBaseAmount"
                                   " from Material_BillEntry b where b.intBillID = :nBillID order by b.intID")
                        .arg(QLatin1String(kRateSql)));
        q.bind(QStringLiteral("nBillID"), billId);
        q.open();
        while (q.next()) {
            QVariantMap row;
            row.insert(QStringLiteral("intMaterialID"), q.value(0));
            row.insert(QStringLiteral("vhrMaterialCode"), q.value(1));
            row.insert(QStringLiteral("vhrMaterialName"), q.value(2));
            // The row's decAmount holds the converted quantity, not the column of that name. The
            // two checks below look it up under this key, so both places must change together.
            row.insert(QStringLiteral("decAmount"), q.value(3));
            lines.append(row);
        }
    }
    // Amounts are tested for bills of all types, and before the stock. TakeFromLots refuses a
    // quantity of 0, so an out-bill with such a line would otherwise fail later with a less
    // helpful message.
    CheckDataSetAmounts(lines, QStringLiteral("decAmount"), QStringLiteral("vhrMaterialName"),
                        QStringLiteral("vhrMaterialCode"));
    CheckDataSetStock(lines, QStringLiteral("intMaterialID"), type, QStringLiteral("decAmount"),
                      QStringLiteral("vhrMaterialName"), QStringLiteral("vhrMaterialCode"));

    {
        // The audit flag has to be set before the recalculation: CalcFifoCost counts audited bills
        // alone, so a bill still unmarked would be missing from the new totals.
        TDAOQuery q(db, QStringLiteral("update Material_Bill set intIsAudit = 1, intAuditManID = :nManID,"
                                       " vhrAuditMan = :sMan where intID = :nBillID"));
        q.bind(QStringLiteral("nManID"), operatorIdMaterialLots());
        q.bind(QStringLiteral("sMan"), operatorNameMaterialLots());
        q.bind(QStringLiteral("nBillID"), billId);
        q.execute();
    }
    // A bill that is neither an out nor an in type is marked as audited and its products are
    // recalculated, but no lot is touched.
    if (IsOutType(type))
        BookOutBill(billId);
    else if (IsInType(type))
        BookInBill(billId);
    // The totals are computed after the booking because they are sums of the decStock values the
    // booking has just changed.
    const QList<int> products = productsOfBill(billId);
    RecalcProducts(products);
    AfterStockChange(type, date, products);
    guard.commit();
    return true;
}

void TDM_Material::BookOutBill(int billId)
{
    TDAOQuery q(connection(), QStringLiteral("select b.intID, b.intMaterialID, b.decAmount * %1,"
                                             " b.vhrMaterialCode, b.vhrMaterialName"
                                             " from Material_BillEntry b where b.intBillID = :nBillID"
                                             " order by b.intID")
                                  .arg(QLatin1String(kRateSql)));
    q.bind(QStringLiteral("nBillID"), billId);
    q.open();
    struct OutEntry
    {
        int Id;
        int Product;
        double Amount;
        QString Code;
        QString Name;
    };
    // All lines are read and the query is closed before the first one is booked, because
    // TakeFromLots updates Material_BillEntry, the table being read.
    QList<OutEntry> entries;
    while (q.next())
        entries.append(OutEntry{q.value(0).toInt(), q.value(1).toInt(), q4MaterialLots(q.value(2).toDouble()),
                                q.value(3).toString(), q.value(4).toString()});
    q.close();
    // An entry that cannot be booked fails the whole bill.
    for (const OutEntry& e : entries) {
        // TakeFromLots may already have written uses for earlier lines when it returns false. The
        // error leaves AuditBill before its commit, so the bill is not kept half booked.
        if (!TakeFromLots(e.Product, e.Id, e.Amount))
            RaiseError(QStringLiteral("%1%2 出库未完成!").arg(e.Code, e.Name));
    }
}

QList<std::pair<int, double>> TDM_Material::openLots(int productId) const
{
    // First in, first out goes by bill id and then line id, not by bill date: a bill entered later
    // with an earlier date still comes after. The result is a copied list, so callers can change
    // the stock of the lots while they walk through it.
    QList<std::pair<int, double>> lots;
    TDAOQuery q(connection(), QStringLiteral("select b.intID, b.decStock"
                                             " from Material_Bill a join Material_BillEntry b"
                                             " on a.intID = b.intBillID"
                                             " where (a.intBackOut is null or a.intBackOut = 0)"
                                             " and a.intIsAudit = 1 and b.decStock > 0"
                                             " and b.intMaterialID = :nProductID"
                                             " order by a.intID, b.intID"));
    q.bind(QStringLiteral("nProductID"), productId);
    q.open();
    while (q.next())
        lots.append(std::make_pair(q.value(0).toInt(), q4MaterialLots(q.value(1).toDouble())));
    return lots;
}

// Covers an out-entry from the opening balance, then from the lots, oldest first. Example: 10 are
// needed, the balance gives 3, and the lots hold 4 and 5. The first lot drops to 0 with a use of
// 4, the second to 2 with a use of 3, and nothing stays open. False means invalid arguments or a
// lot that could not be written, not a shortage.
bool TDM_Material::TakeFromLots(int productId, int outEntryId, double quantity)
{
    quantity = q4MaterialLots(quantity);
    if (productId <= 0 || outEntryId <= 0 || quantity <= 0)
        return false;
    // What a data clearing left of the product is older than every lot.
    double need = q4MaterialLots(quantity - DrawOnOpeningBalance(productId, outEntryId, quantity));
    for (const auto& [lot, remaining] : openLots(productId)) {
        if (need <= 0)
            break;
        if (remaining >= need) {
            if (!WriteLotUse(productId, outEntryId, q4MaterialLots(remaining - need), need, lot))
                return false;
            need = 0;
        } else {
            if (!WriteLotUse(productId, outEntryId, 0, remaining, lot))
                return false;
            need = q4MaterialLots(need - remaining);
        }
    }
    // A shortage is kept in two places that must agree: the out-entry's own decStock becomes
    // negative, and a use record with lot 0 holds the same quantity. With 3 missing these are -3
    // and 3. ServePendingFromLot settles both when a later lot arrives.
    if (need > 0)
        return WriteLotUse(productId, outEntryId, -need, need, 0);
    return true;
}

// Sets a stock figure and records the use that led to it. newStock is the final value, not a
// difference. It goes to the lot when inEntryId is 1 or more, otherwise to the out-entry itself,
// where a negative value stands for pending demand.
bool TDM_Material::WriteLotUse(int productId, int outEntryId, double newStock, double used, int inEntryId,
                               bool always)
{
    used = q4MaterialLots(used);
    if (productId <= 0 || outEntryId <= 0 || used <= 0)
        return false;
    const QSqlDatabase db = connection();
    {
        TDAOQuery q(db,
                    QStringLiteral("update Material_BillEntry set decStock = :nStock where intID = :nID"));
        q.bind(QStringLiteral("nStock"), q4MaterialLots(newStock));
        q.bind(QStringLiteral("nID"), inEntryId >= 1 ? inEntryId : outEntryId);
        // A lot whose line no longer exists makes the booking fail before a use record is written
        // that would point to nothing.
        if (q.execute() == 0 && inEntryId >= 1)
            return false;
    }
    const int lot = inEntryId >= 1 ? inEntryId : 0;
    // An equal record counts as already written and no second one is added; comparing the amounts
    // works because both were rounded to four decimals. With always set the test is skipped: the
    // split-off rest in ServePendingFromLot must get its own record even if the entry already has
    // a pending one of the same size. In SQLite the unary plus keeps those columns from being used
    // for an index, which leaves the lookup to intBillEntryID.
    if (!always) {
        // Looked up by the sale's line, which has one or two uses: a lot
        // sold from for years has thousands under its product.
        TDAOQuery q(db,
                    QStringLiteral("select intID from Material_ProductOutEntry where intBillEntryID = :nOutID"
                                   " and +intProductID = :nProductID and +intOutBillEntryID = :nLotID"
                                   " and decOutAmount = :nAmount"));
        q.bind(QStringLiteral("nProductID"), productId);
        q.bind(QStringLiteral("nOutID"), outEntryId);
        q.bind(QStringLiteral("nLotID"), lot);
        q.bind(QStringLiteral("nAmount"), used);
        q.open();
        if (q.next())
            return true;
    }
    insertLotUse(db, productId, outEntryId, lot, used);
    return true;
}

void TDM_Material::BookInBill(int billId)
{
    // The quantity of the new lot is the decStock already stored with the line; it is not worked
    // out from amount and rate here. A line whose decStock is empty or 0 serves no pending demand.
    TDAOQuery q(connection(), QStringLiteral("select intID, intMaterialID, decStock from Material_BillEntry"
                                             " where intBillID = :nBillID order by intID"));
    q.bind(QStringLiteral("nBillID"), billId);
    q.open();
    QList<std::tuple<int, int, double>> entries;
    while (q.next())
        entries.append(
            std::make_tuple(q.value(0).toInt(), q.value(1).toInt(), q4MaterialLots(q.value(2).toDouble())));
    q.close();
    for (const auto& [entry, product, stock] : entries)
        ServePendingFromLot(product, entry, stock);
}

// Gives a new lot to demand that was booked without stock. Example: a lot of 10 meets pending uses
// of 4 and 8 from two sales. The first is covered and its entry goes from -4 to 0. The second gets
// 6, its entry goes from -8 to -2, and a new pending record of 2 is added. The lot ends at 0.
void TDM_Material::ServePendingFromLot(int productId, int inEntryId, double lotQuantity)
{
    lotQuantity = q4MaterialLots(lotQuantity);
    if (productId <= 0 || lotQuantity <= 0)
        return;
    const QSqlDatabase db = connection();
    struct Pending
    {
        int Id;
        int OutEntry;
        double Amount;
        double Price;
    };
    // The demand carried in the opening balance is the oldest and comes
    // first.
    QList<Pending> pending;
    {
        TDAOQuery q(db, QStringLiteral("select intID, intBillEntryID, decOutAmount, decOutPrice"
                                       " from Material_ProductOutEntry"
                                       " where intOutBillEntryID = 0 and intProductID = :nProductID"
                                       " order by intBillEntryID, intID"));
        // The records are copied to a list before any is changed. A pending rest inserted further
        // down is not visited in this run, which loses nothing, since a rest arises just when the
        // lot is used up.
        q.bind(QStringLiteral("nProductID"), productId);
        q.open();
        while (q.next())
            pending.append(Pending{q.value(0).toInt(), q.value(1).toInt(),
                                   q4MaterialLots(q.value(2).toDouble()), q.value(3).toDouble()});
    }
    double rest = lotQuantity;
    for (const Pending& p : pending) {
        if (rest <= 0)
            break;
        const double used = rest >= p.Amount ? p.Amount : rest;
        {
            // Writing the lot id turns the record from pending into a real use, so UndoInEntry can
            // find it by the lot later. The amount is written too because a partly covered record
            // shrinks to what the lot gave.
            TDAOQuery q(db,
                        QStringLiteral("update Material_ProductOutEntry set intOutBillEntryID = :nLotID,"
                                       " decOutAmount = :nAmount, dtmOutTime = :sTime where intID = :nID"));
            q.bind(QStringLiteral("nLotID"), inEntryId);
            q.bind(QStringLiteral("nAmount"), used);
            q.bind(QStringLiteral("sTime"), nowText());
            q.bind(QStringLiteral("nID"), p.Id);
            q.execute();
        }
        // Pending demand of the opening balance is a negative amount there, so adding moves it
        // towards 0. With -5 units worth -10 and a lot of 3 at a price of 2, the balance becomes
        // -2 units worth -4, and a new record of 2 stays pending at the same price.
        if (p.OutEntry == kOpeningEntry) {
            // The opening balance's pending part shrinks by what the lot
            // covers; the rest stays pending as a record of its own.
            AddToOpeningBalance(productId, used, p.Price);
            if (rest < p.Amount)
                insertLotUse(db, productId, kOpeningEntry, 0, q4MaterialLots(p.Amount - used), p.Price);
        } else if (rest >= p.Amount) {
            // The out-entry's decStock is negative by its pending quantity, so adding the covered
            // amount removes this record's share of the shortage.
            TDAOQuery q(
                db, QStringLiteral("update Material_BillEntry set decStock = round(decStock + :nAmount, 4)"
                                   " where intID = :nID"));
            q.bind(QStringLiteral("nAmount"), used);
            q.bind(QStringLiteral("nID"), p.OutEntry);
            q.execute();
        } else {
            // The record keeps what the lot covers; the rest stays pending
            // as a new record of the same out-entry.
            double stock = 0;
            {
                // WriteLotUse sets decStock to a final value, so the present shortage has to be
                // read first: -8 with 6 covered is written as -2.
                TDAOQuery q(db, QStringLiteral("select decStock from Material_BillEntry where intID = :nID"));
                q.bind(QStringLiteral("nID"), p.OutEntry);
                q.open();
                if (q.next())
                    stock = q.value(0).toDouble();
            }
            if (!WriteLotUse(productId, p.OutEntry, q4MaterialLots(stock + used),
                             q4MaterialLots(p.Amount - used), 0, true))
                RaiseError(QStringLiteral("lot use of entry %1 not written").arg(p.OutEntry));
        }
        rest = q4MaterialLots(rest - used);
    }
    // The lot is written once, after all its uses, and just when something was taken. Otherwise
    // its decStock already holds the right value.
    if (rest != lotQuantity) {
        TDAOQuery q(db,
                    QStringLiteral("update Material_BillEntry set decStock = :nStock where intID = :nID"));
        q.bind(QStringLiteral("nStock"), rest);
        q.bind(QStringLiteral("nID"), inEntryId);
        q.execute();
    }
}

// ---------------------------------------------------------------- back-out

bool TDM_Material::BackOutBill(int billId)
{
    const QSqlDatabase db = connection();
    TransactionGuard guard(db);
    int type = 0;
    QDate date;
    {
        TDAOQuery q(db, QStringLiteral("select intBillType, dtmBillDate, intBackOut from Material_Bill"
                                       " where intID = :nBillID"));
        q.bind(QStringLiteral("nBillID"), billId);
        q.open();
        // A bill that is missing or already voided is refused. Undoing it twice would be wrong
        // because the use records that describe the return are gone or changed after the first
        // time.
        if (!q.next() || q.value(2).toInt() != 0)
            return false;
        type = q.value(0).toInt();
        date = DbTime::fromText(q.value(1).toString()).date();
        if (q.next())
            return false;
    }
    {
        // The void mark comes before the recalculation, because CalcFifoCost and openLots leave
        // voided bills out. It also stays in the same transaction as the return of the stock.
        TDAOQuery q(db, QStringLiteral("update Material_Bill set intBackOut = 1, vhrBackOutMan = :sMan"
                                       " where intID = :nBillID"));
        q.bind(QStringLiteral("sMan"), operatorNameMaterialLots());
        q.bind(QStringLiteral("nBillID"), billId);
        q.execute();
    }
    // Undoing an in-bill turns what it served back into pending demand; undoing an out-bill gives
    // the quantities back to where they came from. Both work from the use records, not from the
    // bill's amounts.
    if (IsInType(type))
        UndoInBill(billId);
    else if (IsOutType(type))
        UndoOutBill(billId);
    const QList<int> products = productsOfBill(billId);
    RecalcProducts(products);
    AfterStockChange(type, date, products);
    guard.commit();
    return true;
}

bool TDM_Material::BackOutBillsOfSale(const QString& saleGuid, const QString& saleBillCode)
{
    const QSqlDatabase db = connection();
    TransactionGuard guard(db);
    // The bills of a sale are voided together: when one is refused, for instance because it is
    // already voided, the method leaves before the outer commit. A sale without bills passes the
    // loop and returns true.
    for (int bill : SaleOutBillsOf(saleGuid, saleBillCode)) {
        if (!BackOutBill(bill))
            return false;
    }
    guard.commit();
    return true;
}

void TDM_Material::UndoInBill(int billId)
{
    for (int entry : entriesOfBill(billId))
        UndoInEntry(entry);
}

// Withdraws a lot, including the part already sold. If a sale had taken 4 from it, that sale's
// entry goes from 0 to -4 and its record returns to lot 0. The demand is not moved to other open
// lots here; it waits until ServePendingFromLot runs for a later lot.
void TDM_Material::UndoInEntry(int inEntryId)
{
    const QSqlDatabase db = connection();
    struct Use
    {
        int Id;
        int OutEntry;
        double Amount;
        int Product;
        double Price;
    };
    QList<Use> records;
    {
        TDAOQuery q(db, QStringLiteral("select intID, intBillEntryID, decOutAmount, intProductID, decOutPrice"
                                       " from Material_ProductOutEntry"
                                       " where intOutBillEntryID = :nLotID order by intID"));
        q.bind(QStringLiteral("nLotID"), inEntryId);
        q.open();
        while (q.next())
            records.append(Use{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toDouble(),
                               q.value(3).toInt(), q.value(4).toDouble()});
    }
    for (const auto& [record, outEntry, amount, product, price] : records) {
        // Demand of the opening balance becomes pending there again.
        if (outEntry == kOpeningEntry)
            AddToOpeningBalance(product, -amount, price);
        else
            DecreaseEntryStock(outEntry, amount);
        // The record is kept with its amount and just loses its lot, so it has the same form as a
        // shortage written by TakeFromLots.
        TDAOQuery q(db, QStringLiteral(
                            "update Material_ProductOutEntry set intOutBillEntryID = 0 where intID = :nID"));
        q.bind(QStringLiteral("nID"), record);
        q.execute();
    }
    // Done after the loop: whatever was left unsold in the lot disappears with the bill.
    TDAOQuery q(db, QStringLiteral("update Material_BillEntry set decStock = 0 where intID = :nID"));
    q.bind(QStringLiteral("nID"), inEntryId);
    q.execute();
}

void TDM_Material::DecreaseEntryStock(int entryId, double quantity)
{
    // The result may drop below 0 on purpose, as a negative decStock is how an out-entry shows
    // pending demand. An empty decStock counts as 0, since NULL minus a number would stay NULL.
    TDAOQuery q(connection(), QStringLiteral("update Material_BillEntry"
                                             " set decStock = round(coalesce(decStock, 0) - :nAmount, 4)"
                                             " where intID = :nID"));
    q.bind(QStringLiteral("nAmount"), q4MaterialLots(quantity));
    q.bind(QStringLiteral("nID"), entryId);
    q.execute();
}

void TDM_Material::UndoOutBill(int billId)
{
    for (int entry : entriesOfBill(billId))
        UndoOutEntry(entry);
}

void TDM_Material::ReturnToOpeningBalance(int useRecordId)
{
    // Reads the quantity and price from the use record, so this has to run before UndoOutEntry
    // deletes it. The units go back at the price they left at, not at the balance's present
    // average. A record that is not found changes nothing.
    const QSqlDatabase db = connection();
    int product = 0;
    double amount = 0;
    double price = 0;
    {
        TDAOQuery q(
            db, QStringLiteral("select intProductID, decOutAmount, decOutPrice from Material_ProductOutEntry"
                               " where intID = :nID"));
        q.bind(QStringLiteral("nID"), useRecordId);
        q.open();
        if (!q.next())
            return;
        product = q.value(0).toInt();
        amount = q4MaterialLots(q.value(1).toDouble());
        price = q.value(2).toDouble();
    }
    AddToOpeningBalance(product, amount, price);
}

TDM_Material::TOpeningBalance TDM_Material::GetOpeningBalance(int productId) const
{
    // Takes the account row with the lowest id, the same choice AddToOpeningBalance makes; both
    // must pick alike, or reads and writes would hit different rows. Without a row the default
    // value is returned, which DrawOnOpeningBalance recognises by an AccountId of 0.
    TDAOQuery q(connection(), QStringLiteral("select intID, decBeginAmount, decBeginMoney from ProductAccount"
                                             " where intProductID = :nProductID order by intID limit 1"));
    q.bind(QStringLiteral("nProductID"), productId);
    q.open();
    TOpeningBalance o;
    if (q.next()) {
        o.AccountId = q.value(0).toInt();
        o.Amount = q4MaterialLots(q.value(1).toDouble());
        o.Value = Money::fromVariant(q.value(2));
    }
    return o;
}

// Takes units and their share of the money out of the opening balance and returns how many it
// could give. Example: from 10 units worth 25, a draw of 4 takes 10 of the money, leaves 6 units
// worth 15, and records a price of 2.5.
double TDM_Material::DrawOnOpeningBalance(int productId, int outEntryId, double quantity)
{
    const TOpeningBalance o = GetOpeningBalance(productId);
    // A negative balance is pending demand and has nothing to give. Past this test o.Amount is
    // above 0, so it can serve as a divisor.
    if (o.AccountId == 0 || o.Amount <= 0 || quantity <= 0)
        return 0;
    // The smaller of the two is taken, so a draw cannot push the balance below 0; TakeFromLots
    // looks to the lots for the remainder.
    const double taken = std::min(q4MaterialLots(quantity), o.Amount);
    // The last units take what is left of the money.
    const Money money = taken >= o.Amount ? o.Value : o.Value.mul(taken / o.Amount);
    const QSqlDatabase db = connection();
    {
        TDAOQuery q(db, QStringLiteral("update ProductAccount set"
                                       " decBeginAmount = round(coalesce(decBeginAmount, 0) - :nAmount, 4),"
                                       " decBeginMoney = round(coalesce(decBeginMoney, 0) - :nMoney, 4)"
                                       " where intID = :nID"));
        q.bind(QStringLiteral("nAmount"), taken);
        q.bind(QStringLiteral("nMoney"), money.toDouble());
        q.bind(QStringLiteral("nID"), o.AccountId);
        q.execute();
    }
    // The record keeps the cost the units left at: a void gives them back
    // at it, the daily summary costs the sale with it.
    insertLotUse(db, productId, outEntryId, kOpeningLot, taken, money.toDouble() / taken);
    return taken;
}

// Changes the balance by a signed quantity. Returned units and covered demand come in as positive,
// demand that becomes pending again as negative: -4 at a price of 2.5 lowers the amount by 4 and
// the money by 10.
void TDM_Material::AddToOpeningBalance(int product, double amount, double price)
{
    amount = q4MaterialLots(amount);
    const QSqlDatabase db = connection();
    int account = 0;
    {
        TDAOQuery q(db, QStringLiteral("select intID from ProductAccount where intProductID = :nProductID"
                                       " order by intID limit 1"));
        q.bind(QStringLiteral("nProductID"), product);
        q.open();
        if (q.next())
            account = q.value(0).toInt();
    }
    // A product without an account row gets one with zeros, so the update below has a row to work
    // on.
    if (account == 0) {
        TDAOQuery q(db,
                    QStringLiteral("insert into ProductAccount (intProductID, decBeginAmount, decBeginMoney,"
                                   " decBeginCostPrice) values (:nProductID, 0, 0, 0)"));
        q.bind(QStringLiteral("nProductID"), product);
        q.execute();
        account = int(q.lastInsertId());
    }
    TDAOQuery q(db, QStringLiteral("update ProductAccount set"
                                   " decBeginAmount = round(coalesce(decBeginAmount, 0) + :nAmount, 4),"
                                   " decBeginMoney = round(coalesce(decBeginMoney, 0) + :nMoney, 4)"
                                   " where intID = :nID"));
    q.bind(QStringLiteral("nAmount"), amount);
    // The money follows from the quantity and the recorded price, rounded to four decimals like
    // the column it is added to.
    q.bind(QStringLiteral("nMoney"), std::round(amount * price * 10000.0) / 10000.0);
    q.bind(QStringLiteral("nID"), account);
    q.execute();
}

// Gives back what an out-entry took, record by record. An entry that drew 3 from the opening
// balance, 4 from a lot and left 2 pending returns the 3 and the 4 to their sources and clears its
// own -2.
void TDM_Material::UndoOutEntry(int outEntryId)
{
    const QSqlDatabase db = connection();
    QList<std::tuple<int, int, double>> records;
    {
        TDAOQuery q(
            db, QStringLiteral("select intID, intOutBillEntryID, decOutAmount from Material_ProductOutEntry"
                               " where intBillEntryID = :nOutID order by intID"));
        q.bind(QStringLiteral("nOutID"), outEntryId);
        q.open();
        while (q.next())
            records.append(std::make_tuple(q.value(0).toInt(), q.value(1).toInt(), q.value(2).toDouble()));
    }
    for (const auto& [record, lot, amount] : records) {
        // This case must be tested first: records of the opening balance carry a negative lot id
        // and would otherwise fall into the pending case below, where their units would be lost.
        if (lot == kOpeningLot) {
            ReturnToOpeningBalance(record);
        } else if (lot <= 0) {
            // A pending part took nothing from anywhere, so clearing the entry's negative decStock
            // is all there is to undo.
            TDAOQuery q(db, QStringLiteral("update Material_BillEntry set decStock = 0 where intID = :nID"));
            q.bind(QStringLiteral("nID"), outEntryId);
            q.execute();
        } else {
            // Back into the very lot it came from.
            TDAOQuery q(
                db, QStringLiteral("update Material_BillEntry set decStock = round(decStock + :nAmount, 4)"
                                   " where intID = :nID"));
            q.bind(QStringLiteral("nAmount"), q4MaterialLots(amount));
            q.bind(QStringLiteral("nID"), lot);
            q.execute();
        }
        // The record goes last because ReturnToOpeningBalance still reads it. Once it is gone, a
        // second pass over the entry finds nothing to return.
        TDAOQuery d(db, QStringLiteral("delete from Material_ProductOutEntry where intID = :nID"));
        d.bind(QStringLiteral("nID"), record);
        d.execute();
    }
}

// ---------------------------------------------------------------- cost and totals

TDM_Material::TStockValue TDM_Material::CalcFifoCost(int productId, int entryLimit,
                                                     const QDateTime& end) const
{
    // The money divided as a real number: whole figures over a whole rate
    // would drop the fraction.
    QString sql = QStringLiteral("select sum(b.decStock), sum(b.decStock * b.decPrice * 1.0 / %1)"
                                 " from Material_Bill a join Material_BillEntry b on a.intID = b.intBillID"
                                 " where (a.intBackOut is null or a.intBackOut <> 1) and a.intIsAudit = 1"
                                 // Two ranges of the product's index: a product
                                 // sold for years has thousands of used-up lines.
                                 " and (b.decStock > 0 or b.decStock < 0) and b.intMaterialID = :nProductID"
                                 " and a.dtmBillDate <= :dCalcEndTime")
                      .arg(QLatin1String(kRateSql));
    // An entryLimit of 0 or less means no limit. The condition is repeated at the bind below
    // because the placeholder exists in the text just in this case.
    if (entryLimit > 0)
        sql += QStringLiteral(" and b.intID <= :nEntryLimit");
    TDAOQuery q(connection(), sql);
    q.bind(QStringLiteral("nProductID"), productId);
    q.bind(QStringLiteral("dCalcEndTime"), DbTime::toText(end));
    if (entryLimit > 0)
        q.bind(QStringLiteral("nEntryLimit"), entryLimit);
    q.open();
    // Sums what the lines hold at the moment of the query; the end time chooses the bills. Pending
    // demand counts as negative, at its own line's price: 10 units at 3 and -2 at 5 give 8 units
    // worth 20 and a cost of 2.50. Prices are divided by the rate, so a pack price of 24 at a rate
    // of 12 counts as 2 per base unit.
    TStockValue v;
    double money = 0;
    if (q.next()) {
        v.Amount = q4MaterialLots(q.value(0).toDouble());
        money = q.value(1).toDouble();
    }
    v.StockMoney = Money::fromDouble(money);
    // The cost price is taken as an absolute value, so a product with negative stock still has a
    // positive one. With no units or no money it keeps its default.
    if (v.Amount != 0 && !v.StockMoney.isZero())
        v.CostPrice = MoneyRounding::HalfEven(std::fabs(money / v.Amount), 2);
    // Positive and negative lines can cancel in units but not in money: 5 at 2 and -5 at 3 leave 0
    // units and -5 in money. Without units the money is dropped.
    if (v.Amount == 0)
        v.StockMoney = Money();
    return v;
}

TDM_Material::TStockValue TDM_Material::CalcProductStockValue(int productId, const QDateTime& end) const
{
    return CalcFifoCost(productId, 0, end);
}

void TDM_Material::RecalcProducts(const QList<int>& productIds)
{
    // The end lies so far ahead that bills dated in the future count as well; the stored totals
    // cover all bookings, not those up to today.
    const QDateTime end(QDate(9999, 12, 31), QTime(23, 59, 59));
    for (int id : productIds) {
        // The totals are worked out afresh from the lines, not adjusted by a difference, so
        // running this again for a product does no harm.
        const TStockValue v = CalcProductStockValue(id, end);
        UpdateProductTotals(id, v.StockMoney, v.CostPrice, v.Amount);
    }
}

void TDM_Material::WriteProductAccount(int productId, Money stockMoney, Money costPrice, double amount)
{
    const QSqlDatabase db = connection();
    QList<int> rows;
    {
        TDAOQuery q(db, QStringLiteral("select intID from ProductAccount where intProductID = :nProductID"));
        q.bind(QStringLiteral("nProductID"), productId);
        q.open();
        while (q.next())
            rows << q.value(0).toInt();
    }
    // With several account rows it is not clear which one the figures belong to, so none is
    // changed.
    if (rows.size() > 1)
        return;
    // Both statements use the same four placeholders, so the binds below serve either one. A new
    // placeholder has to go into both.
    TDAOQuery w(db, rows.isEmpty()
                        ? QStringLiteral(
                              "insert into ProductAccount (intProductID, decAmount, decMoney, decCostPrice)"
                              " values (:nProductID, :nAmount, :nMoney, :nCost)")
                        : QStringLiteral("update ProductAccount set decAmount = :nAmount, decMoney = :nMoney,"
                                         " decCostPrice = :nCost where intProductID = :nProductID"));
    w.bind(QStringLiteral("nProductID"), productId);
    w.bind(QStringLiteral("nAmount"), q4MaterialLots(amount));
    w.bind(QStringLiteral("nMoney"), stockMoney.toDouble());
    w.bind(QStringLiteral("nCost"), costPrice.toDouble());
    w.execute();
}

double TDM_Material::GetOpeningAmount(int productId) const
{
    return GetOpeningBalance(productId).Amount;
}

TDM_Material::TStockValue TDM_Material::AddOpeningBalance(int productId, const TStockValue& lots) const
{
    const TOpeningBalance o = GetOpeningBalance(productId);
    // A product without an opening balance keeps the lots' figures as they are, including the cost
    // price already computed.
    if (o.Amount == 0 && o.Value.isZero())
        return lots;
    // The opening balance counts as one more lot: its units and its money.
    TStockValue v;
    // Example: lots of 8 units worth 20 and a balance of 2 units worth 5 give 10 units worth 25
    // and a cost of 2.50. The cost is derived again from the sums, because averaging two rounded
    // prices would drift. A negative balance lowers the stock in the same way.
    v.Amount = q4MaterialLots(lots.Amount + o.Amount);
    v.StockMoney = lots.StockMoney + o.Value;
    if (v.Amount != 0 && !v.StockMoney.isZero())
        v.CostPrice = MoneyRounding::HalfEven(std::fabs(v.StockMoney.toDouble() / v.Amount), 2);
    if (v.Amount == 0)
        v.StockMoney = Money();
    return v;
}

void TDM_Material::UpdateProductTotals(int productId, Money stockMoney, Money costPrice, double amount)
{
    // The account row receives the figures of the lots alone, next to its separate begin columns,
    // while ProductItem receives the sum with the opening balance. A row inserted here has empty
    // begin columns, which read as 0 in the next step.
    WriteProductAccount(productId, stockMoney, costPrice, amount);
    TStockValue lots;
    lots.Amount = amount;
    lots.CostPrice = costPrice;
    lots.StockMoney = stockMoney;
    const TStockValue total = AddOpeningBalance(productId, lots);
    TDAOQuery q(connection(), QStringLiteral("update ProductItem\n"
                                             "set decCostPrice = :nCostPrice,\n"
                                             "decTotalAmount = :nTotalAmount,\n"
                                             "decTotalMoney = :nTotalMoney\n"
                                             "where intID = :nID"));
    q.bind(QStringLiteral("nCostPrice"), total.CostPrice.toDouble());
    q.bind(QStringLiteral("nTotalAmount"), total.Amount);
    q.bind(QStringLiteral("nTotalMoney"), total.StockMoney.toDouble());
    q.bind(QStringLiteral("nID"), productId);
    q.execute();
}

TDM_Material::TStockValue TDM_Material::CalcProductStockAt(int productId, const QDate& date) const
{
    // The day runs to its last second, so that bills stamped at any time during the day are
    // included.
    return CalcProductStockAt(productId, QDateTime(date, QTime(23, 59, 59)));
}

TDM_Material::TStockValue TDM_Material::CalcProductStockAt(int productId, const QDateTime& time) const
{
    return AddOpeningBalance(productId, CalcProductStockValue(productId, time));
}

// Replaces the opening figures, unlike AddToOpeningBalance, which changes them by a difference,
// and sets the account's lot figures to 0. Returns the id of the account row, or 0 when the
// product has several and nothing was written. The totals in ProductItem stay as they are until
// UpdateProductTotals runs for the product.
int TDM_Material::SetProductOpeningBalance(int productId, double amount, Money costPrice, Money stockMoney,
                                           const QDateTime& beginTime)
{
    const QSqlDatabase db = connection();
    TransactionGuard guard(db);
    QList<int> rows;
    {
        TDAOQuery q(db, QStringLiteral("select intID from ProductAccount where intProductID = :nProductID"));
        q.bind(QStringLiteral("nProductID"), productId);
        q.open();
        while (q.next())
            rows << q.value(0).toInt();
    }
    if (rows.size() > 1)
        return 0;
    // On an empty list value(0) gives 0, and the insert below then supplies the real id.
    int id = rows.value(0);
    if (rows.isEmpty()) {
        TDAOQuery q(db, QStringLiteral("insert into ProductAccount (intProductID) values (:nProductID)"));
        q.bind(QStringLiteral("nProductID"), productId);
        q.execute();
        id = int(q.lastInsertId());
    }
    TDAOQuery q(
        db, QStringLiteral("update ProductAccount set decBeginAmount = :nAmount, decBeginCostPrice = :nCost,"
                           " decBeginMoney = :nMoney, dtmBeginTime = :sTime, decAmount = 0, decMoney = 0,"
                           " decCostPrice = 0 where intID = :nID"));
    q.bind(QStringLiteral("nAmount"), q4MaterialLots(amount));
    q.bind(QStringLiteral("nCost"), costPrice.toDouble());
    q.bind(QStringLiteral("nMoney"), stockMoney.toDouble());
    q.bind(QStringLiteral("sTime"), DbTime::toText(beginTime));
    q.bind(QStringLiteral("nID"), id);
    q.execute();
    guard.commit();
    return id;
}

// ---------------------------------------------------------------- repair

void TDM_Material::ReplayLots(int productId)
{
    // Rebuilds the lots from the bills, for one product or for all when productId is 0. No
    // transaction is opened here: use records are deleted long before they are written again, so
    // the caller must hold one, as ConvertStockData and RebuildProductLots do. The order matters:
    // release the opening demand, delete the uses, refill the lots, serve the opening demand, then
    // replay the out-bills.
    const QSqlDatabase db = connection();
    const QString product = productId > 0 ? QStringLiteral(" and b.intMaterialID = :nProductID") : QString();
    // Binds the product whenever one is given, so a statement passed here has to contain the
    // product condition in that case.
    auto run = [&](const QString& sql) {
        TDAOQuery q(db, sql);
        if (productId > 0)
            q.bind(QStringLiteral("nProductID"), productId);
        q.execute();
    };
    const QString ofProduct = productId > 0 ? QStringLiteral(" and intProductID = :nProductID") : QString();
    // Demand that the opening balance of a data clearing placed on a later
    // lot goes back to the opening balance; it is served again below, first
    // and from the oldest lots.
    {
        TDAOQuery q(db, QStringLiteral("select intProductID, decOutAmount, decOutPrice"
                                       " from Material_ProductOutEntry"
                                       " where intBillEntryID = -1 and intOutBillEntryID > 0") +
                            ofProduct);
        if (productId > 0)
            q.bind(QStringLiteral("nProductID"), productId);
        q.open();
        // The rows are collected first because AddToOpeningBalance writes to the database. Their
        // lot ids are cleared after this loop, as the positive lot id is what selects them.
        QList<std::tuple<int, double, double>> bound;
        while (q.next())
            bound.append(std::make_tuple(q.value(0).toInt(), q.value(1).toDouble(), q.value(2).toDouble()));
        q.close();
        for (const auto& [material, amount, price] : bound)
            AddToOpeningBalance(material, -amount, price);
        run(QStringLiteral("update Material_ProductOutEntry set intOutBillEntryID = 0"
                           " where intBillEntryID = -1 and intOutBillEntryID > 0") +
            ofProduct);
    }
    // What an out-entry drew on the opening balance stays drawn there; the
    // rest is replayed from the lots.
    run(QStringLiteral("delete from Material_ProductOutEntry where intOutBillEntryID <> -1"
                       " and intBillEntryID <> -1") +
        ofProduct);
    // The lots as their writers store them: purchases and allots in base
    // units (amount x rate), gains and customer returns in the amount.
    run(QStringLiteral(
            "update Material_BillEntry set intProperty = 1, decStock = round(decAmount * (case"
            " when (select a.intBillType from Material_Bill a where a.intID = Material_BillEntry.intBillID)"
            " in (1, 8) and decUnitChangeRate > 0 then decUnitChangeRate else 1 end), 4)"
            " where intBillID in (select a.intID from Material_Bill a where a.intBackOut <> 1"
            " and a.intBillType in (1, 3, 5, 8))") +
        QString(product).replace(QStringLiteral("b.intMaterialID"), QStringLiteral("intMaterialID")));
    // Out-lines start again at 0, which removes the negative stock of earlier shortages.
    // TakeFromLots writes it anew where the replay still finds too little.
    run(QStringLiteral("update Material_BillEntry set decStock = 0"
                       " where intBillID in (select a.intID from Material_Bill a where a.intBackOut <> 1"
                       " and a.intBillType in (2, 4, 6, 7))") +
        QString(product).replace(QStringLiteral("b.intMaterialID"), QStringLiteral("intMaterialID")));
    QList<int> carried;
    {
        TDAOQuery q(db, QStringLiteral("select distinct intProductID from Material_ProductOutEntry"
                                       " where intBillEntryID = -1 and intOutBillEntryID = 0") +
                            ofProduct + QStringLiteral(" order by intProductID"));
        if (productId > 0)
            q.bind(QStringLiteral("nProductID"), productId);
        q.open();
        while (q.next())
            carried << q.value(0).toInt();
    }
    // Runs before the out-bills are replayed, so the opening demand gets the oldest lots. With 3
    // pending and a first lot of 10, the sales below find 7 left in it. Further lots are offered
    // even when nothing is pending any more; ServePendingFromLot then changes nothing.
    for (int material : carried) {
        for (const auto& [lot, remaining] : openLots(material))
            ServePendingFromLot(material, lot, remaining);
    }
    // Only audited out-bills took stock; a later audit books the others.
    QList<std::tuple<int, int, double>> entries;
    {
        // What an entry drew on the opening balance was kept above and is subtracted here: of a
        // sale of 10 with 3 drawn there, 7 are replayed. Without this the 3 would be taken twice.
        TDAOQuery q(db,
                    QStringLiteral("select b.intMaterialID, b.intID, b.decAmount * %1"
                                   " - coalesce((select sum(r.decOutAmount) from Material_ProductOutEntry r"
                                   " where r.intBillEntryID = b.intID and r.intOutBillEntryID = -1), 0)"
                                   " from Material_Bill a join Material_BillEntry b on a.intID = b.intBillID"
                                   " where a.intBackOut <> 1 and a.intIsAudit = 1"
                                   " and a.intBillType in (2, 4, 6, 7) and b.intMaterialID > 0%2"
                                   " order by a.intID, b.intID")
                        .arg(QLatin1String(kRateSql), product));
        if (productId > 0)
            q.bind(QStringLiteral("nProductID"), productId);
        q.open();
        while (q.next())
            entries.append(std::make_tuple(q.value(0).toInt(), q.value(1).toInt(), q.value(2).toDouble()));
    }
    for (const auto& [material, entry, amount] : entries) {
        // An entry covered in full by the opening balance has 0 left and is skipped, because
        // TakeFromLots answers false for 0 and the whole replay would fail.
        if (q4MaterialLots(amount) > 0 && !TakeFromLots(material, entry, amount))
            RaiseError(QStringLiteral("lots of entry %1 not replayed").arg(entry));
    }
}

void TDM_Material::ConvertStockData()
{
    try {
        const QSqlDatabase db = connection();
        QString marker;
        bool exists = false;
        {
            TDAOQuery q(db, QStringLiteral("select vhrValue from BasicData_SystemProfile where intID = 402"));
            q.open();
            exists = q.next();
            marker = exists ? q.value(0).toString().trimmed() : QString();
        }
        // The new marker still counts as due, so the conversion goes on below. It is written
        // before the transaction starts and thus does not depend on the conversion succeeding.
        if (!exists) {
            marker = QStringLiteral("2009-03-15");
            TDAOQuery q(db, QStringLiteral(
                                "insert into BasicData_SystemProfile (intID, vhrCategory, vhrKey, vhrValue)"
                                " values (402, 'Material', 'UpgradeMaterialDB', :sValue)"));
            q.bind(QStringLiteral("sValue"), marker);
            q.execute();
        }
        // The marker is ISO text; one that does not read as a date never
        // starts the conversion again.
        const QDate done = QDate::fromString(marker.left(10), Qt::ISODate);
        // The conversion is due while the marker is not later than the compared day. The value
        // written at the end lies one day after it, so later calls return here.
        if (!done.isValid() || done > QDate(2009, 3, 15))
            return;

        // Declared before the guard and therefore destroyed after it, so the waiting window stays
        // until the transaction is over, also when an exception is thrown.
        TStockWaiting waiting;
        TransactionGuard guard(db);
        // Bills of the old data count as audited by the administrator.
        TDAOQuery(db, QStringLiteral("update Material_Bill set intIsAudit = 1, intAuditManID = 11,"
                                     " vhrAuditMan = '管理员' where intIsAudit <> 1"))
            .execute();
        // Has to follow the update above: openLots and the replay of the out-bills consider
        // audited bills alone, so old bills would be left out.
        ReplayLots(0);
        QList<int> products;
        {
            TDAOQuery q(db, QStringLiteral("select intID from ProductItem order by intID"));
            q.open();
            while (q.next())
                products << q.value(0).toInt();
        }
        RecalcProducts(products);
        // The marker moves on in the same transaction as the converted data. When a step throws,
        // the commit is not reached, the exception ends in the catch below, and the caller is not
        // told.
        TDAOQuery w(db, QStringLiteral(
                            "update BasicData_SystemProfile set vhrValue = '2009-03-16' where intID = 402"));
        w.execute();
        guard.commit();
    } catch (...) {
    }
}

bool TDM_Material::RebuildProductLots(int productId)
{
    // An id of 0 has to be refused here, since ReplayLots would take it as a request to rebuild
    // all products.
    if (productId <= 0)
        return false;
    TStockWaiting waiting;
    try {
        // The replay and the new totals are committed together, so the product's figures cannot
        // belong to lots of a different state. The guard sits inside the try block and is gone
        // before false is returned.
        TransactionGuard guard(connection());
        ReplayLots(productId);
        RecalcProducts({productId});
        guard.commit();
        return true;
    } catch (...) {
        return false;
    }
}
