#pragma once

#include "core/Money.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class TBatchDataSet;

// The entry rules of the classic sale bill (window 501): the service and
// product entries of the sale data module as the two grids edit them. An
// item fills an entry; amount, price, discount and money after discount
// follow each other; the employee brings his commission parameters; rows
// are added and deleted. Refusals raise with the message to show, and the
// entry keeps its old values. Kind 0 is the service entries, 1 the products.
class TClassicEntries
{
public:
    enum Kind
    {
        Service = 0,
        Product = 1
    };

    static TBatchDataSet* Entries(int kind);

    // The grid's item pick list: id and "code_name" of the items that are
    // not stopped (products: also not kept from sale), by code.
    static QList<QPair<int, QString>> PickList(int kind);

    // Fills the entry from the item (code, name, category, unit, sale price,
    // commission; amount 1; a service also its total and money after
    // discount). False when the item does not exist.
    static bool FillEntryFromItem(int kind, int row, int itemId);
    // total = amount x price; a product asks the stock first and raises
    // "%0:s%1:s 库存量不足" with its code and name.
    static void SetEntryTotal(int kind, int row);
    // money after discount = total x discount.
    static void SetEntryDiscountTotal(int kind, int row);
    // discount = money after discount / total (2 decimals) when both are not
    // 0, else 1; a discount above 1 is refused.
    static void SetEntryDiscountFromTotal(int kind, int row);
    // The employee's code and name, and his own commission parameters of
    // the entry's item when he has them.
    static void SetEntryEmployee(int kind, int row, int employeeId);

    // A cell typed by the cashier, with the rules of its column.
    static void EditCell(int kind, int row, const QString& field, const QVariant& value);

    // Appends an empty entry (its discount 1) and makes it current.
    static int AppendEntry(int kind);
    // Deletes the entry; the serving employees of a saved entry go first.
    static void DeleteEntry(int kind, int row);
    // Whether an entry holds nothing typed (item, code, name, amount,
    // price, total).
    static bool IsEntryEmpty(int kind, int row);
    // On leaving the grid: the first entry's total again and, when its money
    // after discount is not above 0, that money too. False without entries.
    static bool RecomputeFirstEntry(int kind);

    static const QString& DiscountTooLarge();

private:
    static void checkStock(int kind, int row, double amount);
};
