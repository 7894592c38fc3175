#pragma once

// Items, employees and bills for the tests of the sale frames, written
// straight into the test database.
#include "core/tests/AccountTestTools.h"
#include "stock/DM_Material.h"

#include <QtTest>

namespace SaleTest {

using AccountTest::insert;

// A unit or category row of the base-data dictionary.
inline int baseData(const QString& name, int parent = 0)
{
    return insert("insert into BaseData (intParentID, vhrName) values (?, ?)", {parent, name});
}

// An item: dataType 0 service, 1 product.
inline int item(const QString& code, const QString& name, int dataType, double price,
                const QString& shortCode = QString(), int stopped = 0, const QVariant& notSell = 0,
                int unit = 0, int category = 0)
{
    return insert(
        "insert into ProductItem (vhrCode, vhrName, intDataType, decOutPrice, vhrShortCode, bitIsStop,"
        " intNotSell, intUnit, intProItemType) values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {code, name, dataType, price, shortCode, stopped, notSell, unit ? QVariant(unit) : QVariant(),
         category ? QVariant(category) : QVariant()});
}

inline int employee(const QString& code, const QString& name, int deleted = 0)
{
    return insert("insert into Employee (vhrCode, vhrName, bitIsDel) values (?, ?, ?)",
                  {code, name, deleted});
}

inline int bill(const QString& code, int parent = 0, const QString& addCode = QString())
{
    return insert("insert into Sale_Bill (vhrBillCode, intParentBillID, vhrAddCode) values (?, ?, ?)",
                  {code, parent ? QVariant(parent) : QVariant(), addCode});
}

// A stored entry of a bill.
inline int entry(int billId, int itemId, int itemType, double amount, double price, double discount,
                 int tempId = -1)
{
    return insert(
        "insert into Sale_BillEntry (intBillID, intItemID, intItemType, decAmount, decPrice, decTotal,"
        " decDiscount, decDiscountTotal, intTempID, vhrItemName)"
        " values (?, ?, ?, ?, ?, ?, ?, ?, ?, (select vhrName from ProductItem where intID = ?))",
        {billId, itemId, itemType, amount, price, price * amount, discount, price * amount * discount, tempId,
         itemId});
}

// An audited purchase of the product, so that sales can take it out (the
// stock module must be up).
inline void buyIn(int product, double amount)
{
    const int bill =
        insert("insert into Material_Bill (intBillType, vhrBillCode, dtmBillDate, intIsAudit,"
               " intBackOut, vhrOPType) values (1, 'IN1', '2025-03-01 09:00:00', 0, 0, '库房管理')");
    insert("insert into Material_BillEntry (intBillID, intMaterialID, vhrMaterialCode, vhrMaterialName,"
           " decAmount, intProperty, decPrice, decTotal, decUnitChangeRate, decStock)"
           " select ?, intID, vhrCode, vhrName, ?, 1, 10, ? * 10, 1, ? from ProductItem where intID = ?",
           {bill, amount, amount, amount, product});
    QVERIFY(DM_Material->AuditBill(bill));
}

} // namespace SaleTest
