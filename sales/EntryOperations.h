#pragma once

#include "core/Money.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class TSvrItemEntryModel;
struct TEntryEmployee;

// One operation step of an item (or a default slot of an item without
// steps) as the cashier fills it for the current entry: the employee who
// did it and his commission, cost and turnover values.
struct TOperationRow
{
    int intID = 0;
    int intItemID = 0;         // 0: a default slot
    int intItemOperateID = 0;  // own step id; the slot id for a default slot
    int intItemOperateID2 = 0; // step id of an operation kind
    QString vhrCode;
    QString vhrName;
    std::optional<double> decRate; // share of the item's commission in percent
    bool bitBeforeCostGain = false;

    bool bitIsAssigner = false;
    int intEmployeeID = 0; // 0: no employee for this step
    std::optional<double> decGainRate;
    std::optional<Money> decGainValue;
    std::optional<double> decCostRate;
    std::optional<Money> decCostValue;
    std::optional<double> decTurnoverRate;
    std::optional<Money> decTurnoverValue;
    int intPersGainID = 0; // key of the employee row shown
};

// The default values of one employee row, so that typed values can be told
// apart from them.
struct TGainReference
{
    std::optional<double> gainRate;
    std::optional<Money> gainValue;
    std::optional<double> costRate;
    std::optional<Money> costValue;
    std::optional<double> turnoverRate;
    std::optional<Money> turnoverValue; // per unit
};

// One line of the commission details of a bill.
struct TGainDetailRow
{
    int entryNumber = 0;
    bool firstOfEntry = false;
    QString itemName;
    QString unit;
    Money price;
    Money money; // total before discount
    double amount = 0;
    Money afterDiscount;
    std::optional<double> totalGainRate;
    double gainFactor = 1;
    QString operateName;
    std::optional<double> operateRate;
    QString employeeName;
    bool designated = false;
    bool beforeCost = false;
    double turnoverRate = 100;
    std::optional<Money> turnoverMoney;
    std::optional<Money> gainBase;
    std::optional<double> gainRate;
    std::optional<Money> gainValue;
    std::optional<Money> gainMoney;
    std::optional<double> costRate;
    std::optional<Money> costValue;
};

// The operation rows of the current entry of an entry frame: one row per
// step of the entry's item (own steps, else the steps of its default
// operation kind, else those of its category's kind), or the default slots
// for an item without steps. Changing a row's employee, designated flag or
// values writes the entry's employee row at once; the employee rows stay in
// the entry model until it saves.
class TEntryOperations : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        ColName,
        ColAssigner,
        ColEmployee,
        ColGainRate,
        ColGainValue,
        ColCostRate,
        ColCostValue,
        ColTurnoverRate,
        ColTurnoverValue,
        ColumnCount
    };

    // Looked-up commission and cost of an employee for a step (0 or less:
    // none).
    struct TGainLookup
    {
        Money fixedCost;
        double costRate = 0;
        Money fixedGain;
        double gainRate = 0;
    };
    // Looked-up turnover (negative: none); the fixed value is per unit.
    struct TTurnoverLookup
    {
        Money perUnit = Money::fromInt(-1);
        double rate = -1;
    };

    explicit TEntryOperations(TSvrItemEntryModel* entries, QObject* parent = nullptr);

    // ---- events of the owner ----
    std::function<TGainLookup(int itemId, int stepId, int employeeId, bool designated, int stepId2)>
        OnGetItemGain;
    std::function<TTurnoverLookup(int itemId, int stepId, int employeeId, bool designated, int stepId2)>
        OnGetItemTurnover;

    // Reads the steps of every item and the reference values of the loaded
    // employee rows; call after the entry model loads a bill.
    void Load();
    // Shows the employee rows of the current entry in its operation rows.
    void ShowEntryOperations();

    int OperationsItem() const { return m_operationsItem; }
    // The steps of an item (empty: an item without steps).
    QList<TOperationRow> StepsOfItem(int itemId) const;
    const TOperationRow& Row(int row) const;
    int CurrentRow() const { return m_current; }
    void SetCurrentRow(int row);
    bool Rebuilding() const { return m_rebuilding; }

    // ---- editing a row (refused values raise with the message) ----
    void SetEmployee(int row, int employeeId);
    void SetAssigner(int row, bool designated);
    void SetGainRate(int row, std::optional<double> rate);
    void SetGainValue(int row, std::optional<Money> value);
    void SetCostRate(int row, std::optional<double> rate);
    void SetCostValue(int row, std::optional<Money> value);
    void SetTurnoverRate(int row, std::optional<double> rate);
    void SetTurnoverValue(int row, std::optional<Money> value);

    // The turnover money a row gives for the current entry.
    Money TurnoverMoney(int row) const;
    // Whether a value column of the row differs from the employee's default.
    bool DiffersFromReference(int row, int column) const;
    const TGainReference* Reference(int employeeRowKey) const;
    // Whether the rows may be edited now (an entry with an item and the
    // operations not read-only).
    bool IsEditable() const;

    // The commission details of the bill, computing the commission of every
    // entry first when the operations are editable; raises "当前尚未设置员工提成"
    // when the bill has no employee.
    QList<TGainDetailRow> GainDetails();

    // Called after every rebuild of the rows (the item input window reloads
    // its employee slots).
    std::function<void()> OnRowsRebuilt;

    // ---- table model ----
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    enum class StoreMode
    {
        AsEdited,
        LookUp
    };
    void loadSteps();
    void storeRow(int row, StoreMode mode);
    void writeNames();
    int findEmployeeRow(const TOperationRow& op) const;
    TOperationRow& rowAt(int row);
    void emitRow(int row);
    void valueHandler(int row, const std::function<void(TOperationRow&)>& change);

    TSvrItemEntryModel* m_entries = nullptr;
    QList<TOperationRow> m_all;      // every step of every item and the default slots
    QHash<int, QList<int>> m_byItem; // item -> indexes into m_all
    QList<int> m_visible;            // indexes of the rows of the operations item
    int m_operationsItem = 0;
    int m_shownKey = 0;  // the entry whose rows are shown
    int m_shownItem = 0; // and its item then
    int m_current = -1;
    QHash<int, TGainReference> m_refs; // employee-row key -> defaults
    bool m_rebuilding = false;
    bool m_storing = false;
    bool m_inValueHandler = false;
};
