#pragma once

#include "core/Money.h"
#include "reports/ReportQuery.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>

class QAbstractItemModel;
class QStandardItemModel;

// The employee commission reports: one row per employee share of an entry
// of a settled, live sale bill, with the commission and factor as the sale
// bill stored them and the turnover credited to the employee
// (core/CreditedTurnover.h). The detail lists the rows with customer counts
// in its footer; the statistics lists one employee's rows followed by
// summary rows (total, women and men, designated or not, services and
// products, one row per item).
class TEmpGainReports
{
public:
    TEmpGainReports() = delete;

    // "[sLookUp]" takes the condition; rows of one bill are adjacent.
    static QString EntrySql();
    // byEmployee: the same rows read from one employee's shares (the
    // condition names the employee), for days with many bills.
    static QString TotalSql(bool byEmployee = false);
    // The statistics' result table: the query's fields.
    static QStringList TotalFields();

    static void AppendEmployee(TReportCondition& condition, qintptr employeeId);
    // Whether the statistics of an employee over the days are read from the
    // employee's shares (their days have many bills) rather than from the
    // bills of the days. A database error raises EKorvaneError.
    static bool ReadsByEmployee(const QSqlDatabase& db, qintptr employeeId, const QDate& first,
                                const QDate& last);
    // Appends the statistics' rows (TotalSql with the condition) to a result
    // table made of TotalFields, as the query gives them. A database error
    // raises EKorvaneError.
    static void ReadTotalRows(QStandardItemModel* result, const QSqlDatabase& db,
                              const TReportCondition& condition, bool byEmployee = false);

    // The detail footer's counts: a bill counts once per run of adjacent rows
    // of the same bill; designated rows are those whose 指定客 is "是"; the
    // discounted money counts each entry once, however many employees share
    // it.
    struct EntryCounts
    {
        int women = 0;
        int men = 0;
        int designated = 0;
        Money discountTotal;
        // The commission and turnover of every row.
        Money gainTotal;
        Money turnoverTotal;
    };
    static EntryCounts CountEntries(const QAbstractItemModel* rows);
    // The same over every row of the detail (EntrySql with the condition)
    // in one statement, without reading the rows, for a list read as the
    // grid scrolls. Once cancel turns true the statement is broken off and
    // the counts are empty. A database error raises EKorvaneError.
    static EntryCounts CountEntries(const QSqlDatabase& db, const TReportCondition& condition,
                                    const std::atomic_bool* cancel = nullptr);
    // The same over the bills filled in from the first day to the last that
    // the filters (a condition without the days) keep, as the detail lists
    // them with the days and their bills' numbers: a long run of days is
    // counted in parts at once, each on a connection of its own.
    static EntryCounts CountEntries(const QSqlDatabase& db, const TReportCondition& filters,
                                    const QDate& first, const QDate& last,
                                    const std::atomic_bool* cancel = nullptr);
    // Appends the bounds of the numbers of the bills filled in on the days
    // (their dates are in the condition already), which the detail walks in
    // order. A database error raises EKorvaneError.
    static void AppendBillNumbers(TReportCondition& condition, const QSqlDatabase& db, const QDate& first,
                                  const QDate& last);
};

// The statistics' summary: seven fixed rows (合计, 女客数, 男客数, 指定客合计,
// 非指定客合计, 服务项目合计, 销售产品合计) and the per-item rows found by name,
// numbered from 8 in order of creation.
class TEmpGainSummary
{
public:
    enum Kind
    {
        TotalKind = 1,
        CustomerKind = 2,
        AssignerKind = 3,
        ItemTypeKind = 4,
        ServiceKind = 5,
        ProductKind = 6
    };
    enum FixedRow
    {
        TotalRow = 1,
        WomenRow = 2,
        MenRow = 3,
        DesignatedRow = 4,
        NotDesignatedRow = 5,
        ServiceTotalRow = 6,
        ProductTotalRow = 7
    };

    TEmpGainSummary();
    ~TEmpGainSummary();
    TEmpGainSummary(const TEmpGainSummary&) = delete;
    TEmpGainSummary& operator=(const TEmpGainSummary&) = delete;

    // Type, ItemID, ItemName, AssignerCount, Amount, DiscountTotal,
    // GainMoney, Performance.
    const QStandardItemModel* Table() const { return m_table; }

    // Back to the seven fixed rows with empty numbers.
    void Reset();
    // Adds the amounts to the row of an item number (1 or more), or, with
    // number 0, to the per-item row of that name, made on first use with the
    // kind given. False when there is no row of that number.
    bool AddToSummary(int kind, int itemId, const QString& itemName, const QVariant& performance,
                      const QVariant& gain, const QVariant& discountTotal, const QVariant& amount,
                      const QVariant& assignerCount);
    // Starts again and adds up the result table's detail rows.
    void Build(const QAbstractItemModel* result);
    // After the detail rows: an empty row, the total row, the four group
    // rows and, when there are per-item rows, "项目汇总:" and one row per item.
    void AppendRows(QStandardItemModel* result) const;

    // A row of the summary as field values; empty when there is none.
    QVariantMap Row(int itemId) const;

private:
    int findRow(int itemId, const QString& itemName) const;

    QStandardItemModel* m_table = nullptr;
    int m_nextId = 8;
};
