#pragma once

#include "core/QueryCondition.h"

#include <QString>

// The stock module's search queries over its bills, for the bill window's
// search (one row per bill), the detail lists (one row per bill entry) and
// the statistics lists (one row per bill with its summed amount and money)
// of each bill type, and the products under their lower stock limit. Voided bills are never
// listed. The list windows use the SQL text as the source of a query list
// and the fields as its columns; they rename the owner and handler columns
// per bill type.
class TMaterialFindQueries
{
public:
    TMaterialFindQueries() = delete;

    static QString BillSql();
    static TQueryFieldList BillFields();
    static QString EntrySql();
    static TQueryFieldList EntryFields();
    static QString TotalSql();
    static TQueryFieldList TotalFields();
    // Active products with a lower limit and a stock strictly below it.
    static QString ProductWarningSql();
    static TQueryFieldList ProductWarningFields();
};
