#pragma once

#include "sales/BillTrialSheet.h"

#include <QAbstractTableModel>

// The commission rows of the line the audit sheet shows, as a grid model:
// choosing an employee or switching 指定客 looks the defaults up; a rate
// and its fixed amount exclude each other; every edit marks the rows
// modified (the commission money is then blank until they are saved).
// Turnover rates and amounts the row does not store show their derived
// value in grey. Nothing is written until Save.
class TBillTrialCommissionRows : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        ColOperate,
        ColEmployee,
        ColSpecify,
        ColGainRate,
        ColGainValue,
        ColCostRate,
        ColCostValue,
        ColBeforeCost,
        ColGainMoney,
        ColTurnoverRate,
        ColTurnoverValue,
        ColumnCount
    };

    explicit TBillTrialCommissionRows(TBillTrialSheet* sheet, QObject* parent = nullptr);

    // Loads the line's rows (as shown under the listed bill); no line
    // empties the grid. Drops unsaved edits.
    void Load(int listedBillId, int entryId);
    // Reads the stored rows again.
    void Revert();
    // Writes the rows (see TBillTrialSheet::SaveCommissionRows); raises on
    // failure, the edits then stay.
    void Save();
    bool IsModified() const { return m_modified; }
    bool IsEditable() const;
    int ListedBillId() const { return m_billId; }
    int EntryId() const { return m_entryId; }
    const QList<TTrialCommissionRow>& Rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The employee column takes an employee id (0 clears it); the check
    // columns a check state; the number columns a number or empty text. A
    // text that is not a number is refused with a message.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void ModifiedChanged(bool modified);

private:
    void setModified(bool on);
    const TTrialEntry* entry() const;
    const TTrialBill* bill() const;

    TBillTrialSheet* m_sheet;
    int m_billId = 0;
    int m_entryId = 0;
    QList<TTrialCommissionRow> m_rows;
    bool m_modified = false;
};
