#pragma once

#include "reports/TurnoverColumnModel.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <functional>

// The day turnover month sheets: one row per day of a calendar month with
// the day's figures and the dynamic item-kind columns (grouped by the
// statistic item classes, or by service and product categories without a
// class). The employee sheet shows one employee's customers, turnover and
// commission; the shop sheet the day's bills, settlements, card money and
// member credit. Every day counts from its midnight up to the next one.
class TDayTurnoverMonthSheet
{
public:
    static constexpr int DynamicPosition = 2;

    // The days of the month "yyyy-MM" (empty for a text that is no month).
    static QList<QDate> MonthDays(const QString& month);
    // "一" for Monday .. "六" for Saturday, "日" for Sunday.
    static QString WeekdayText(const QDate& day);
    // One row per day of the month with dtmDate and vhrWeek, the figures
    // empty; the date shows as its day of the month.
    static void FillDayRows(TTurnoverColumnModel& model, const QString& month);
    // Empties every figure, the date and weekday stay.
    static void ClearFigures(TTurnoverColumnModel& model);
    // The plan of the item-kind columns from the classes (or categories).
    static TItemKindColumnPlan BuildPlan(const QSqlDatabase& db, const TItemKindColumnSet& columns);
};

// The day sheet of one employee: customers, turnover and item commission
// through his sale lines, customers by designation and sex, card issues and
// top-ups credited to him with their commission, and per item kind his
// customers, turnover and commission.
class TEmployeeDayTurnoverMonthSheet
{
public:
    explicit TEmployeeDayTurnoverMonthSheet(const QSqlDatabase& db);

    static QList<TSheetField> FixedFields();
    static TItemKindColumnSet ItemKindColumns();

    // Fills every day row of the model for the employee and bill kind (0
    // all, 1 bills without card swipe, 2 card-swipe bills). Raises
    // "未设置统计业绩的员工" without an employee.
    void Calculate(TTurnoverColumnModel& model, const QList<TItemKindGroup>& groups, int employeeId,
                   int billKind, const std::function<void(int done, int total)>& progress = {}) const;

private:
    QSqlDatabase m_db;
};

// The day sheet of the shop: sale bills with the customers' sex, sales,
// settlement per pay mode, card issues, top-ups with their pay modes,
// withdrawals, member credit taken and repaid, and per item kind the bills
// and sales. The bill range applies to the sale figures and to the credit
// taken on sale bills only.
class TShopDayTurnoverMonthSheet
{
public:
    explicit TShopDayTurnoverMonthSheet(const QSqlDatabase& db);

    static QList<TSheetField> FixedFields();
    static TItemKindColumnSet ItemKindColumns();

    void Calculate(TTurnoverColumnModel& model, const QList<TItemKindGroup>& groups, int billKind,
                   const std::function<void(int done, int total)>& progress = {}) const;

private:
    QSqlDatabase m_db;
};
