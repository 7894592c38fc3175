/*
 * Edits the product and service lines of the shown bill, held as rows of two batch datasets owned
 * by DM_Sale. EditCell takes a changed cell, stores it and runs the setters that keep the
 * dependent money in step: price by amount gives the total, and total by discount gives the
 * discounted total. The discount can also be worked backwards from a typed discounted total. Since
 * the second product reads the first one's result, the total has to be set before the discounted
 * total. Item, employee and commission values are looked up in the database and copied into the
 * row.
 */
#include "sales/ClassicEntries.h"

#include "core/BatchDataSet.h"
#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "sales/DM_Sale.h"
#include "sales/ISaleBillWindow.h"
#include "sales/ProductItemCatalogue.h"

#include <QSqlRecord>
#include <cmath>

namespace {

QSqlDatabase db()
{
    return DMSys->Connection();
}

Money money(TBatchDataSet* e, int row, const char* field)
{
    return Money::fromVariant(e->Value(row, QLatin1String(field)));
}

double number(TBatchDataSet* e, int row, const char* field)
{
    return e->Value(row, QLatin1String(field)).toDouble();
}

// Writes a value only when it differs from the stored one.
void put(TBatchDataSet* e, int row, const char* field, const QVariant& value)
{
    const QString name = QLatin1String(field);
    const QVariant old = e->Value(row, name);
    // The null flags are compared as well, because null and an empty string give the same text and
    // would otherwise pass as equal.
    if (old.isNull() != value.isNull() || old.toString() != value.toString())
        e->SetValue(row, name, value);
}

void putMoney(TBatchDataSet* e, int row, const char* field, Money value)
{
    const QVariant old = e->Value(row, QLatin1String(field));
    // A null is replaced even when the new value is zero; otherwise the two are compared as money,
    // not as text.
    if (old.isNull() || Money::fromVariant(old) != value)
        e->SetValue(row, QLatin1String(field), value);
}

int catalogueType(int kind)
{
    // Every kind other than Product counts as a service, as it does in Entries.
    return kind == TClassicEntries::Product ? TProductItemCatalogue::Product : TProductItemCatalogue::Service;
}

} // namespace

const QString& TClassicEntries::DiscountTooLarge()
{
    static const QString text = QStringLiteral("折扣不能大于1！主请重新输入");
    return text;
}

TBatchDataSet* TClassicEntries::Entries(int kind)
{
    return kind == Product ? DM_Sale->ProductEntries() : DM_Sale->ServiceEntries();
}

// Pairs of item id and "code_name", ordered by code and read anew on each call. A null stop or
// not-for-sale flag counts as not set, and the latter is tested for products alone.
QList<QPair<int, QString>> TClassicEntries::PickList(int kind)
{
    QString sql = QStringLiteral("select intID, vhrCode || '_' || vhrName as DisName from (") +
                  TProductItemCatalogue::BaseQuery(catalogueType(kind)) +
                  QStringLiteral(") a where (a.bitIsStop is null or a.bitIsStop=0)");
    if (kind == Product)
        sql += QStringLiteral(" and (intNotSell is null or intNotSell = 0)");
    sql += QStringLiteral(" order by vhrCode");
    TDAOQuery q(db(), sql);
    q.open();
    QList<QPair<int, QString>> list;
    while (q.next())
        list.append({q.value(0).toInt(), q.value(1).toString()});
    return list;
}

// Answers false, with the row untouched, when the id is not in the catalogue. Stopped items are
// not filtered out here, unlike in PickList. The amount goes back to 1, while a discount already
// on the line is kept.
bool TClassicEntries::FillEntryFromItem(int kind, int row, int itemId)
{
    TDAOQuery q(db(), QStringLiteral("select * from (") +
                          TProductItemCatalogue::BaseQuery(catalogueType(kind)) +
                          QStringLiteral(") a where intID = :id"));
    q.bind(QStringLiteral("id"), itemId);
    q.open();
    if (!q.next())
        return false;
    TBatchDataSet* e = Entries(kind);
    put(e, row, "intItemID", itemId);
    put(e, row, "vhrItemCode", q.value(QStringLiteral("vhrCode")));
    put(e, row, "vhrItemName", q.value(QStringLiteral("vhrName")));
    put(e, row, "vhrItemType", q.value(QStringLiteral("vhrType")));
    put(e, row, "intUnit", q.value(QStringLiteral("intUnit")));
    put(e, row, "vhrUnitName", q.value(QStringLiteral("vhrUnit")));
    const Money price = Money::fromVariant(q.value(QStringLiteral("decOutPrice")));
    putMoney(e, row, "decPrice", price);
    put(e, row, "intGainType", q.value(QStringLiteral("intGainType")));
    put(e, row, "decGainValue", q.value(QStringLiteral("decGainValue")));
    if (e->Value(row, QStringLiteral("decDiscount")).isNull())
        e->SetValue(row, QStringLiteral("decDiscount"), 1.0);
    put(e, row, "decAmount", 1.0);
    if (kind == Product) {
        put(e, row, "vhrSpec", q.value(QStringLiteral("vhrSpec")));
        put(e, row, "vhrModel", q.value(QStringLiteral("vhrModel")));
    } else {
        // With the amount just set to 1, the total equals the price. A product gets no totals
        // here, so its caller has to run SetEntryTotal and SetEntryDiscountTotal afterwards.
        putMoney(e, row, "decTotal", price);
        putMoney(e, row, "decDiscountTotal", price.mul(number(e, row, "decDiscount")));
    }
    return true;
}

// Raises when the stock does not cover the amount. Services, lines without an item and a missing
// HasEnoughStock handler pass unchecked.
void TClassicEntries::checkStock(int kind, int row, double amount)
{
    TBatchDataSet* e = Entries(kind);
    const int itemId = e->Value(row, QStringLiteral("intItemID")).toInt();
    if (kind != Product || itemId <= 0 || !DM_Sale->HasEnoughStock)
        return;
    if (!DM_Sale->HasEnoughStock(2, itemId, amount))
        RaiseError(QStringLiteral("%1%2 库存量不足")
                       .arg(e->Value(row, QStringLiteral("vhrItemCode")).toString(),
                            e->Value(row, QStringLiteral("vhrItemName")).toString()));
}

void TClassicEntries::SetEntryTotal(int kind, int row)
{
    TBatchDataSet* e = Entries(kind);
    const double amount = number(e, row, "decAmount");
    // Checked before the total is written, so a shortage leaves the old total in place.
    checkStock(kind, row, amount);
    putMoney(e, row, "decTotal", money(e, row, "decPrice").mul(amount));
}

void TClassicEntries::SetEntryDiscountTotal(int kind, int row)
{
    TBatchDataSet* e = Entries(kind);
    const QVariant discount = e->Value(row, QStringLiteral("decDiscount"));
    // A null discount counts as 1. For example, a total of 37.50 at 0.8 gives 30.00.
    putMoney(e, row, "decDiscountTotal",
             money(e, row, "decTotal").mul(discount.isNull() ? 1.0 : discount.toDouble()));
}

// The rate is rounded to two decimals and the typed money is left alone: 33.33 of 100.00 stores
// 0.33, although 0.33 would give back 33.00. If either amount is zero the rate is 1, which also
// avoids dividing by a zero total.
void TClassicEntries::SetEntryDiscountFromTotal(int kind, int row)
{
    TBatchDataSet* e = Entries(kind);
    const Money total = money(e, row, "decTotal");
    const Money after = money(e, row, "decDiscountTotal");
    double discount = 1;
    if (total != Money() && after != Money())
        discount = std::round(after.toDouble() / total.toDouble() * 100.0) / 100.0;
    // A discount worked out from the money is held to the same limit as a
    // typed one.
    if (discount > 1)
        RaiseError(DiscountTooLarge());
    const QVariant old = e->Value(row, QStringLiteral("decDiscount"));
    // Rates are doubles, so a tiny difference counts as equal and causes no write.
    if (old.isNull() || std::abs(old.toDouble() - discount) > 1e-9)
        e->SetValue(row, QStringLiteral("decDiscount"), discount);
}

// The item must be on the line first, since the commission lookup uses its id. An unknown employee
// id leaves the employee fields as they were.
void TClassicEntries::SetEntryEmployee(int kind, int row, int employeeId)
{
    TBatchDataSet* e = Entries(kind);
    TDAOQuery q(db(), QStringLiteral("select intID, 编码, 姓名 from V_Employee where intID = :id"));
    q.bind(QStringLiteral("id"), employeeId);
    q.open();
    if (q.next()) {
        put(e, row, "intEmployeeID", q.value(0));
        put(e, row, "vhrEmployeeCode", q.value(1));
        put(e, row, "vhrEmployeeName", q.value(2));
    }
    TDAOQuery g(db(), QStringLiteral("select intGainType, 提成参数 from V_GainItem"
                                     " where intEmployeeID = :e and intItemID = :i order by intID"));
    g.bind(QStringLiteral("e"), employeeId)
        .bind(QStringLiteral("i"), e->Value(row, QStringLiteral("intItemID")));
    g.open();
    // The employee's own commission for this item replaces the values on the line; of several rows
    // the one with the lowest id wins.
    if (g.next()) {
        put(e, row, "intGainType", g.value(0));
        put(e, row, "decGainValue", g.value(1));
    }
    SetEntryTotal(kind, row);
    SetEntryDiscountTotal(kind, row);
}

bool TClassicEntries::RecomputeFirstEntry(int kind)
{
    TBatchDataSet* e = Entries(kind);
    if (!e->IsOpen() || e->RowCount() == 0)
        return false;
    SetEntryTotal(kind, 0);
    // A positive discounted total is kept, so an amount typed by hand survives the recomputation.
    if (money(e, 0, "decDiscountTotal") <= Money())
        SetEntryDiscountTotal(kind, 0);
    return true;
}

void TClassicEntries::EditCell(int kind, int row, const QString& field, const QVariant& value)
{
    TBatchDataSet* e = Entries(kind);
    if (row < 0 || row >= e->RowCount())
        return;
    if (field == QLatin1String("intItemID")) {
        // An id of zero or below, or one not in the catalogue, ends the edit with the line
        // unchanged.
        if (value.toInt() <= 0 || !FillEntryFromItem(kind, row, value.toInt()))
            return;
        // The line takes the buyer's discount for the item, as the swipe of
        // a card gives it to the lines already there.
        if (const ISaleBillWindow* window = DM_Sale->GetSaleBillWindow()) {
            const double discount = window->DefaultItemDiscount(value.toInt());
            // A rate outside the range above 0 up to 1 is ignored and the line keeps its discount.
            // This comes before the totals because they are computed from it.
            if (discount > 0 && discount <= 1)
                put(e, row, "decDiscount", discount);
        }
        SetEntryTotal(kind, row);
        SetEntryDiscountTotal(kind, row);
    } else if (field == QLatin1String("decAmount")) {
        const double amount = value.toString().trimmed().isEmpty() ? 0 : value.toDouble();
        // Tested before the amount is stored, so a refused amount never reaches the row.
        checkStock(kind, row, amount);
        const Money oldTotal = money(e, row, "decTotal");
        e->SetValue(row, field, amount);
        SetEntryTotal(kind, row);
        // Retyping the same amount leaves the total equal, and a discounted total typed by hand is
        // then not overwritten.
        if (money(e, row, "decTotal") != oldTotal)
            SetEntryDiscountTotal(kind, row);
        // The rate follows the money again. An amount of 0 makes both totals zero, which sets the
        // discount back to 1.
        SetEntryDiscountFromTotal(kind, row);
    } else if (field == QLatin1String("decPrice")) {
        Money price;
        Money::parse(value.toString(), &price);
        const Money oldTotal = money(e, row, "decTotal");
        putMoney(e, row, "decPrice", price);
        SetEntryTotal(kind, row);
        if (money(e, row, "decTotal") != oldTotal)
            SetEntryDiscountTotal(kind, row);
    } else if (field == QLatin1String("decDiscount")) {
        const double discount = value.toDouble();
        if (discount > 1)
            RaiseError(DiscountTooLarge());
        e->SetValue(row, field, discount);
        SetEntryDiscountTotal(kind, row);
    } else if (field == QLatin1String("decDiscountTotal")) {
        Money after;
        Money::parse(value.toString(), &after);
        const QVariant old = e->Value(row, field);
        // Stored first because SetEntryDiscountFromTotal reads it from the row. With a total of
        // 100.00, typing 120.00 gives a rate of 1.2, which raises; the old value is then put back
        // and the error passed on.
        e->SetValue(row, field, after);
        try {
            SetEntryDiscountFromTotal(kind, row);
        } catch (...) {
            e->SetValue(row, field, old);
            throw;
        }
    } else if (field == QLatin1String("intEmployeeID")) {
        SetEntryEmployee(kind, row, value.toInt());
    } else {
        // Other fields are stored as given, with no recomputation.
        e->SetValue(row, field, value);
    }
}

int TClassicEntries::AppendEntry(int kind)
{
    TBatchDataSet* e = Entries(kind);
    const int row = e->Append();
    // Starts at full price, and FillEntryFromItem keeps this value when an item is chosen.
    e->SetValue(row, QStringLiteral("decDiscount"), 1.0);
    e->SetCurrentRow(row);
    return row;
}

void TClassicEntries::DeleteEntry(int kind, int row)
{
    TBatchDataSet* e = Entries(kind);
    if (row < 0 || row >= e->RowCount())
        return;
    // Only the shown bill changes: a stored line and its serving employees
    // go with the bill's save, in its unit (TDM_Sale::SaveBill).
    e->Delete(row);
}

bool TClassicEntries::IsEntryEmpty(int kind, int row)
{
    TBatchDataSet* e = Entries(kind);
    // The discount is not looked at, because AppendEntry sets it on every new line. A stored 0 is
    // not empty text, so it makes the line count as filled.
    for (const char* field : {"intItemID", "vhrItemCode", "vhrItemName", "decAmount", "decPrice", "decTotal"})
        if (!e->Value(row, QLatin1String(field)).toString().isEmpty())
            return false;
    return true;
}
