#pragma once

#include "core/Money.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// The amounts of the active wage items per job and per employee (tables
// WageItemJobSetting and WageItemEmployeeSetting), held in memory for the
// settings window. An employee without an own amount takes his job's, a job
// without one the item's default; a row whose amount is null counts as not
// set. Every edit is written at once.
class TWageItemAmounts
{
public:
    struct TItem
    {
        int id = 0;
        QString name;
        Money money;
    };
    struct TOwner
    {
        int id = 0;
        QString code;
        QString name;
        int jobId = 0; // employees only
    };
    // What a cell shows: the amount as "%.2f" (empty when none is set) and
    // whether it is inherited (shown grey).
    struct TCell
    {
        QString text;
        bool inherited = false;
    };

    explicit TWageItemAmounts(bool readOnly = false) : m_readOnly(readOnly) {}

    // Reads the active wage items, the jobs, the employees (left ones
    // included, deleted ones not) and all stored amounts.
    void Load();

    const QList<TItem>& Items() const { return m_items; }
    const QList<TOwner>& Jobs() const { return m_jobs; }
    // The employees of the job, or all of them for job 0, by code.
    QList<TOwner> Employees(int jobFilter = 0) const;

    TCell JobCell(int jobId, int itemId) const;
    TCell EmployeeCell(int employeeId, int itemId) const;

    // The amount a job or an employee resolves to (own, else job's, else the
    // item's default).
    Money JobAmount(int jobId, int itemId) const;
    Money EmployeeAmount(int employeeId, int itemId) const;

    // An edited amount; none when the cell was cleared. A job's or
    // employee's row of the item is deleted when cleared, else given the
    // amount; without a row one is added (with an empty amount when
    // cleared). With push, the item's amounts of the job's employees are
    // removed afterwards, so that they take the job's. Read-only: the reason
    // is shown, nothing is stored and the answer is false.
    bool SetJobAmount(int jobId, int itemId, std::optional<Money> amount, bool push);
    bool SetEmployeeAmount(int employeeId, int itemId, std::optional<Money> amount);

    bool ReadOnly() const { return m_readOnly; }
    static QString ReadOnlyMessage();

private:
    using TKey = QPair<int, int>; // (item, owner)
    struct TStored
    {
        qint64 rowId = 0;
        std::optional<Money> money;
    };
    bool refuseReadOnly() const;
    static void storeAmount(const QString& table, const QString& ownerColumn, QHash<TKey, TStored>& rows,
                            int ownerId, int itemId, std::optional<Money> amount);
    void readEmployeeAmounts();
    std::optional<Money> jobOwn(int jobId, int itemId) const;
    Money itemDefault(int itemId) const;

    bool m_readOnly;
    QList<TItem> m_items;
    QList<TOwner> m_jobs;
    QList<TOwner> m_employees;
    QHash<TKey, TStored> m_jobAmounts;
    QHash<TKey, TStored> m_employeeAmounts;
};
