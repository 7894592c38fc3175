#pragma once

#include "core/Money.h"

#include <QList>
#include <QString>

// The search of the quick item picker: the items of a data type (0
// services, else products) that are neither stopped nor kept from sale,
// whose code, name or short code contains the key, in the order the
// database gives them.
class TFastSelItemSearch
{
public:
    struct TRow
    {
        int SelNum = 0;
        QString vhrName;
        QString vhrShortCode;
        QString vhrCode;
        Money decOutPrice;
        int intID = 0;
    };
    // The key is matched as typed (bound, never part of the SQL text); an
    // empty trimmed key lists every item.
    static QList<TRow> Search(int dataType, const QString& key);
};
