#pragma once

#include "reports/ReportQuery.h"

#include <QDate>
#include <QString>

class QStandardItemModel;

// The front-desk sale summaries: the query templates of the bill summary
// (one row per live bill with its payment split by pay mode), the daily
// summary (those rows added up per bill date), the item and the category
// summaries (settled live bills' entries per item or category), and the
// condition fragments their filters add. Dates are whole days of the bill
// date; every value is bound.
class TSaleReports
{
public:
    TSaleReports() = delete;

    enum SettleState
    {
        Settled = 0,
        Unsettled = 1,
        AnySettleState = 2
    };
    enum ItemKind
    {
        ServiceItems = 0,
        Products = 1,
        AllItems = 2
    };

    // "[sLookUp]" takes the condition. Bills in the order they were made.
    static QString BillTotalSql();
    // The bill summary's footers over every row of its result, in two
    // statements of one row each: the bills' (the count of bills "n", the
    // sums of the bills' totals by their names, and the bills of women
    // "女客" and of men "男客"), then their payment's (the sums of the payment
    // columns by their names).
    static QStringList BillTotalFooterSql();
    static QString BillTotalByDaySql();
    // The daily summary's rows over the condition (its bill dates appended
    // by AppendBillDates), one per day in the days' order, in the table
    // (emptied first; its columns named as the statement's). A range of
    // many months is read in parts of its days at once, each on a
    // connection of its own. A database error raises EKorvaneError.
    static void ReadBillTotalByDay(const QSqlDatabase& db, const TReportCondition& condition,
                                   QStandardItemModel* table);
    // The bill summary's footers (BillTotalFooterSql) over the condition, a
    // long range read in parts at once and added up; the count and the sums
    // of both statements in one set of totals.
    static TReportSql::TTotals BillTotalFooters(const QSqlDatabase& db, const TReportCondition& condition);
    // The bill summary's columns, in the order BillTotalSql gives them.
    static QStringList BillTotalFields();
    // Whether the summary over the condition is read whole (its days are
    // few) rather than as the grid scrolls.
    static bool ReadsBillTotalWhole(const TReportCondition& condition);
    // The summary over the condition read whole into the table (its columns
    // BillTotalFields; emptied first), with its footers as BillTotalFooters
    // gives them: the bills and their pay lines read once each, each bill's
    // payment spread over its columns and the footers added up here, the
    // same figures as BillTotalSql's in less than half its time. False, the
    // table empty, where that could give other figures than the statement
    // (a pay line whose amount is not a number, a sum out of range): the
    // summary is then read through BillTotalSql. A database error raises
    // EKorvaneError.
    static bool ReadBillTotalWhole(const QSqlDatabase& db, const TReportCondition& condition,
                                   TRecordTable* table, TReportSql::TTotals* footers);
    static QString ItemTotalSql();
    static QString ItemTypeTotalSql();
    // The item summary's rows, the same as ItemTotalSql gives, read in
    // the order of the items instead of the bills' dates: for long ranges,
    // where that order spares sorting millions of entries. "[sLookUp]"
    // takes the bills' condition only (dates, not the item kind).
    static QString ItemTotalInItemOrderSql(ItemKind kind);
    // Whether the range of bill days is long enough to read the item and
    // the category summaries in item order (an open range always is).
    // The category summary's rows, the same as ItemTypeTotalSql gives,
    // read in item order as above.
    static QString ItemTypeTotalInItemOrderSql(ItemKind kind);
    static bool ReadsItemsInItemOrder(const QDate& first, const QDate& last);
    static constexpr qint64 kItemOrderDays = 2 * 366;

    static void AppendBillDates(TReportCondition& condition, const QDate& first, const QDate& last);
    static void AppendSettleState(TReportCondition& condition, SettleState state);
    // Nothing for a user id not above 0.
    static void AppendOperator(TReportCondition& condition, qintptr userId);
    static void AppendItemKind(TReportCondition& condition, ItemKind kind);

    // A bill total as the sums count it: 0 on a bill merged into another,
    // so the merged money is counted once, on the bill that took it in.
    static QString UnmergedTotal(const QString& column);
    // The bill is live: not voided.
    static QString LiveBill();
};
