#pragma once

#include "reports/ReportQuery.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QAbstractItemModel;
class QStandardItemModel;

// The revenue reports: the shop's takings from sale bills (settled, live,
// by calendar day of the bill date, split by pay mode), card top-ups and
// card withdrawals. The detail lists sale entries with a subtotal row per
// bill, then each top-up and withdrawal, then three total rows; the daily
// report merges the three sources into one row per day. Sales are read
// with the templates here (run through the report base), top-ups and
// withdrawals through the member model's lists.
class TRevenueReports
{
public:
    TRevenueReports() = delete;

    enum DataType
    {
        SubtotalRow = -1,
        EntryRow = 0,
        TopUpRow = 1,
        WithdrawalRow = 2,
        SaleTotalRow = 3,
        CardTotalRow = 4,
        GrandTotalRow = 5
    };

    // The bounds of top-ups and withdrawals: the workday of the first date
    // to the end of the workday of the last one when useWorkday is set and
    // the sales' workday begins after midnight, else the whole calendar days.
    static void CardMoneyBounds(const QDate& first, const QDate& last, bool useWorkday, QDateTime& start,
                                QDateTime& end);
    // The name=value condition of the member model's lists.
    static QString ListCondition(const QDateTime& start, const QDateTime& end, qintptr userId);
    // Sales by calendar day of the bill date, and by the settling user when
    // the id is above 0.
    static void AppendSaleCondition(TReportCondition& condition, const QDate& first, const QDate& last,
                                    qintptr userId);

    // "[sLookUp]" takes the sale condition: entry rows and one subtotal row
    // per bill after its entries, fields as EntryFields (and sort keys).
    static QString EntrySql();
    // "[sLookUp]" takes the sale condition: the sale payments per day
    // ("日期", "现金收入", "卡内消费", ...).
    static QString DaySql();

    // The detail as one list, in its order, as statements read one after
    // the other: the sales, then the top-ups, then the withdrawals of the
    // list condition, then the total rows given. "[sLookUp]" takes the sale
    // condition, the values of the card part and of the total rows go into
    // values. The columns of each are those of the first: each part's sort
    // keys, then EntryFields.
    static QStringList EntryListParts(const QString& listCondition, QVariantMap& values,
                                      const QList<QVariantMap>& totalRows = {});
    // One row of the list's figures from the bills, their pay lines and the
    // card money ("[sLookUp]" takes the sale condition, the values of the
    // card part go into values): the number of bills and card rows (0 for
    // an empty list), the sums of EntrySumFields of the bills' subtotals,
    // then those of the top-ups and withdrawals.
    static QString EntryTotalsSql(const QString& listCondition, QVariantMap& values);
    // Those figures' columns over that row (as "t"), in that order.
    static QStringList EntryTotalColumns();
    // The three total rows from those figures; none for an empty list.
    static QList<QVariantMap> EntryTotalRows(qint64 rows, const QVariantList& sums);
    // Opens the detail into the streamed table: its totals first, in one
    // statement over the whole list, then the list with the total rows last
    // (its first rows read now, the others as the grid scrolls).
    static void OpenEntryList(TStreamedTable* table, const TReportCondition& saleCondition,
                              const QString& listCondition, const QSqlDatabase& db);

    static QStringList EntryFields();
    static QStringList DayFields();
    static QStringList EntrySumFields();

    // Fills the detail table (EntryFields) from the open sale rows, the
    // top-ups and the withdrawals of the list condition, then adds the total
    // rows; an empty result stays empty.
    static void FillEntries(const QAbstractItemModel* saleRows, const QString& listCondition,
                            QStandardItemModel* table);
    // The chart's rows: the sale payments per day of the daily sale query,
    // with "日期" as a date field and the pay columns as numbers.
    static void FillSaleDayChart(const QAbstractItemModel* saleDays, QStandardItemModel* chart);
    static QStringList SaleDayChartFields();
    // Fills the daily table (DayFields), one row per day in date order.
    static void FillDays(const QAbstractItemModel* saleDays, const QString& listCondition,
                         QStandardItemModel* table);
};
