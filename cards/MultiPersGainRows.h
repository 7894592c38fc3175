#pragma once

#include "core/Money.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <functional>
#include <optional>

// The commission roles of a card issue or top-up: up to three employees,
// each with a commission rate or fixed amount (and cost and turnover values
// for owners that use them). Each value keeps a reference value: the one
// it got when loaded or when its employee was last chosen; a commission
// value that differs from it is marked. Refusals raise EKorvaneError.
class TMultiPersGainRows
{
public:
    enum Value
    {
        GainRate,
        GainValue,
        CostRate,
        CostValue,
        TurnoverRate,
        TurnoverValue,
        ValueCount
    };

    struct Row
    {
        int Kind = 0;
        QString Role;
        int EmployeeId = 0; // 0: none
        std::array<std::optional<double>, ValueCount> Values;
        std::array<std::optional<double>, ValueCount> Refs;
        QVariant OperateId2; // empty for the default roles
        QVariant ItemId;
    };

    // All six values an owner may give for an employee.
    struct FullGain
    {
        std::array<double, ValueCount> Values{};
    };

    // (role kind, employee id; out rate, out fixed amount)
    using GetEmployeeGain = std::function<void(int kind, int employeeId, double& rate, Money& fixed)>;
    // (item id, role kind, second key, employee id; out the six values)
    using GetEmployeeGainFull = std::function<void(const QVariant& itemId, int kind,
                                                   const QVariant& operateId2, int employeeId, FullGain&)>;
    // (context id, role kind, employee id, rate, fixed amount)
    using EmitGain = std::function<void(int contextId, int kind, int employeeId, double rate, Money fixed)>;

    GetEmployeeGain OnGetEmployeeGain;
    GetEmployeeGainFull OnGetEmployeeGainFull;
    EmitGain OnEmitGain;
    int ContextID = 0;

    // Rebuilds the rows from lines ("ItemID", "ID" or "OperateID" and
    // "OperateID2", "Name"); no lines: the three default roles.
    void LoadRoles(const QStringList* lines = nullptr);
    // Fills existing rows from lines; values set here are their own
    // references, and neither checks nor mutual clearing apply.
    void ApplyLines(const QStringList& lines);
    // Emits every row with an employee.
    void EmitEmployeeGains() const;

    // The employee of a row chosen (0: cleared): the defaults are looked up.
    void SetEmployee(int row, int employeeId);
    // An operator's edit of a value (no value: cleared).
    void EditValue(int row, Value which, std::optional<double> value);
    // True when the commission value differs from its reference (an empty
    // value counting as 0).
    bool IsMarked(int row, Value which) const;

    const QList<Row>& Rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }

private:
    QList<Row> m_rows;
};
