#pragma once

// Adding a time item to the rows of a package card, alike in the top-up
// split and in the account adjustment.
#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Money.h"
#include "core/dm_DAO.h"

#include <QList>
#include <QString>

namespace PackageItemRow {

// A new row for the item, refused with the message when a row holds the
// item already; rated at one time for the item's sale price when it has
// one.
template <typename Row>
Row Added(const QList<Row>& rows, int itemId, const QString& alreadyListed)
{
    for (const Row& r : rows)
        if (r.itemId == itemId)
            RaiseError(alreadyListed);
    Row r;
    r.itemId = itemId;
    const Money price = dm_DAO->GetItemSalePrice(itemId);
    if (price > Money()) {
        r.rateTime = 1;
        r.rateMoney = price;
    }
    return r;
}

// The item's code and name; false, and both left as they are, when there is
// no such item.
inline bool LookUp(int itemId, QString* code, QString* name)
{
    TDAOQuery q(DMSys->Connection(), QStringLiteral("select vhrCode, vhrName from ProductItem where intID=:id"));
    q.bind(QStringLiteral("id"), itemId);
    q.open();
    if (!q.next())
        return false;
    *code = q.value(0).toString();
    *name = q.value(1).toString();
    return true;
}

} // namespace PackageItemRow
