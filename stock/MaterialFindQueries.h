#pragma once

#include "core/QueryCondition.h"

#include <QString>

// The stock module's search queries over its bills, for the detail lists
// (one row per bill entry) and the statistics lists (one row per bill with
// its summed amount and money) of each bill type. Voided bills are never
// listed. The list windows use the SQL text as the source of a query list
// and the fields as its columns; they rename the owner and handler columns
// per bill type.
class TMaterialFindQueries
{
public:
    TMaterialFindQueries() = delete;

    static QString EntrySql();
    static TQueryFieldList EntryFields();
    static QString TotalSql();
    static TQueryFieldList TotalFields();
};
