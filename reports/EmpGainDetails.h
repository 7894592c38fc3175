#pragma once

#include "core/Money.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <atomic>
#include <memory>

class QSqlQuery;

// The commission rows of employees: the stored commission of each sale entry
// share (bills not voided; settled or not), with the turnover credited to
// the employee as its base (core/CreditedTurnover.h), and of each valid card
// issue or top-up, read as they were stored. Two rows identical in every column are
// two commissions and both are listed.
class TEmpSaleCardGainDetails
{
public:
    TEmpSaleCardGainDetails() = delete;

    // Kind of a row.
    enum RowType
    {
        ServiceRow = 1,
        ProductRow = 2,
        CardIssueRow = 3,
        TopUpRow = 4
    };
    // The scope: 0 all, -1 sale rows, -2 card rows, or one row type.
    struct Filter
    {
        bool AllDates = false;
        QDate Start;
        QDate End;
        int GainCate = 0;
        int JobId = 0;      // applies only while EmployeeId is 0
        int EmployeeId = 0; // 0 for all
        bool HasGainMoneyOnly = true;
    };
    struct Row
    {
        QString BillCode;
        QString AddCode;
        QString EmployeeName; // code ":" name
        int Type = 0;
        QString CardNo;
        QDateTime BillDate;
        QString ItemName;
        QVariant BaseMoney;
        QVariant GainRate;  // percent commissions only
        QVariant GainValue; // fixed commissions only
        QVariant GainMoney;
        QVariant Amount;
    };

    // The rows ordered by date; the row count and the sums of base and
    // commission over the same rows (as Money adds them), in one statement.
    static QString Sql(bool allDates);
    static QString TotalsSql(bool allDates);
    static QVariantMap Values(const Filter& filter);
    // Reads the rows ordered by date, a long run of days in parts at once.
    // Stops early once cancel turns true, with the rows read up to where the
    // first part stopped. A database error raises EKorvaneError.
    static QList<Row> Read(const QSqlDatabase& db, const Filter& filter,
                           const std::atomic_bool* cancel = nullptr);
    struct Totals
    {
        qint64 Rows = 0;
        Money Base;
        Money Gain;
    };
    // The count and sums of the filter's rows without reading them, a long
    // run of days in parts at once. Once cancel turns true the statements
    // are broken off and the totals are empty. A database error raises
    // EKorvaneError.
    static Totals ReadTotals(const QSqlDatabase& db, const Filter& filter,
                             const std::atomic_bool* cancel = nullptr);

    // The rows ordered by date, read a batch at a time, so that years of
    // them are shown as a view scrolls to them and never held at once.
    class RowReader
    {
    public:
        // Runs the query; a database error raises EKorvaneError.
        RowReader(const QSqlDatabase& db, const Filter& filter);
        ~RowReader();
        RowReader(const RowReader&) = delete;
        RowReader& operator=(const RowReader&) = delete;
        // Up to count further rows; fewer once the rows are all read.
        QList<Row> Next(int count);
        bool AtEnd() const { return !m_query; }

    private:
        std::unique_ptr<QSqlQuery> m_query;
    };

    // "服务项目", "产品项目", "办卡", "续卡充值".
    static QString TypeText(int type);
};

// A year's rows run to the hundred thousands: the list moves them as it grows.
Q_DECLARE_TYPEINFO(TEmpSaleCardGainDetails::Row, Q_RELOCATABLE_TYPE);

// Each employee's customers, turnover and commission per item, summed from
// the daily item turnover of the employees of one job over a range of days.
class TEmpItemTurnoverTotal
{
public:
    TEmpItemTurnoverTotal() = delete;

    struct Filter
    {
        int JobId = 0;
        int ItemKind = 1; // 1 services, 2 products
        int ItemCate = 0; // 0 for every category
        bool AllDates = false;
        QDate Start;
        QDate End;
    };
    struct Item
    {
        int Id = 0;
        QString Code;
        QString Name;
        QString CateName;
    };
    // One employee's sums for one item.
    struct Totals
    {
        qint64 CountM = 0;  // men, not designated
        qint64 CountF = 0;  // women, not designated
        qint64 CountMS = 0; // men, designated
        qint64 CountFS = 0; // women, designated
        QVariant Turnover;
        QVariant TurnoverS;
        QVariant GainMoney;
    };
    struct Result
    {
        QList<Item> Items;
        QHash<QPair<int, int>, Totals> ByEmployeeItem; // (employee, item)
        const Totals* Find(int employeeId, int itemId) const;
    };
    struct Employee
    {
        int Id = 0;
        QString Name;
    };
    // One column of an employee's group.
    struct Field
    {
        QString Name;
        QString Title;
        bool Count = false; // else money
    };

    // Each employee's sums per item; ItemsSql: the same with the item's
    // code, name and category, ordered by the items' code and name.
    static QString TotalsSql(bool allDates);
    static QString ItemsSql(bool allDates);
    static QVariantMap Values(const Filter& filter);
    // The sums and the items in one pass; stops early once cancel turns
    // true. A database error raises EKorvaneError.
    static Result Load(const QSqlDatabase& db, const Filter& filter,
                       const std::atomic_bool* cancel = nullptr);
    // Every employee of the job, departed and deleted ones too, in stored
    // order.
    static QList<Employee> EmployeesOfJob(const QSqlDatabase& db, int jobId);

    // The fields of one employee's group in column order, for the two
    // splits: customers by sex, customers and turnover by designation.
    static QList<Field> GroupFields(const Employee& employee, bool splitSex, bool splitDesignated);
    // The values of those fields for one item; all null when the employee
    // has no row for it.
    static QVariantList GroupValues(const Totals* totals, bool splitSex, bool splitDesignated);
};
