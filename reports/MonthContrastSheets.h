#pragma once

#include "core/dm_DAO.h"
#include "reports/TurnoverColumnModel.h"

#include <QSqlDatabase>
#include <functional>

// The month contrast sheets: the twelve months of a year side by side with
// a year total, one row per employee (the turnover credited to him) or per
// item category (its sales). A month runs from its first day up to the
// first day of the next month.
class TMonthContrastSheet
{
public:
    enum Kind
    {
        Employees = 1,
        ItemKinds = 2
    };

    TMonthContrastSheet(const QSqlDatabase& db, Kind kind);

    // intID, vhrCode, vhrName, intJobID (employees) or intParentID (item
    // categories), decTM_1 .. decTM_12 and decTMTotal.
    QList<TSheetField> Fields() const;
    // The rows: every employee (deleted and departed ones too), or the
    // service and product categories not stopped; the months empty.
    void FillRows(TTurnoverColumnModel& model) const;
    // Empties the months and totals of every row.
    static void ClearMonths(TTurnoverColumnModel& model);
    // The twelve months of the year for the shown rows (the others are
    // emptied): an employee's credited turnover of the item category (0
    // all), or a category's sales; the total adds the twelve as stored.
    void Calculate(TTurnoverColumnModel& model, int year, int itemKind,
                   const std::function<void(int done, int total)>& progress = {}) const;

private:
    // The turnover credited to every employee per month ("id|yyyy-MM").
    Tdm_DAO::TTurnoverTotals CreditedByMonth(const QDateTime& start, const QDateTime& end,
                                             int itemKind) const;

    QSqlDatabase m_db;
    Kind m_kind;
};
