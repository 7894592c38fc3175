#pragma once

#include "core/Money.h"
#include "core/PickList.h"
#include "sales/BillLines.h"
#include "sales/SaleEntryRecords.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <functional>
#include <optional>

// The entries of a sale bill as the cashier records them in the new way of
// the front desk: the bill's own service and product entries and those of
// the bills merged into it, the employees of each entry, and the totals
// summed from them. Everything stays in memory until SaveEntries writes it.
//
// As a table model it shows the entries of the current view (the chosen
// item type and, when one is chosen, one bill of the bill filter); every
// other operation works on all entries. Row arguments are rows of the view.
//
// An entry is edited the way a dataset row is: changing a field of a row
// begins an edit of that row (posting a pending edit of another row first);
// Post ends it with the checks before posting, Cancel drops it. The frame
// posts when the cashier leaves the row or the grid. Checks that refuse a
// value or a post raise EKorvaneError with the message; the edit stays open.
//
// Events (each optional; a missing one falls back as noted) are wired by
// the owner, the sale bill window.
class TSvrItemEntryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        ColItem,
        ColUnionBill,
        ColUnit,
        ColAmount,
        ColPrice,
        ColTotal,
        ColDiscount,
        ColDiscountTotal,
        ColEmployeeName,
        ColPaid,
        ColumnCount
    };

    struct TItemInfo
    {
        int id = 0;
        QString code;
        QString name;
        QString category; // category name
        QString sizeText; // 规格
        QString model;
        int unit = 0;
        QString unitName;
        Money outPrice;
        int dataType = 0; // 0 service, 1 product
        std::optional<double> gainRate;
    };

    explicit TSvrItemEntryModel(QObject* parent = nullptr);
    ~TSvrItemEntryModel() override;

    // ---- events ----
    // The item's price (0 or less: none) and whether it may be discounted.
    // Without it: no price, discountable.
    std::function<Money(int itemId, bool& discountable)> OnGetItemPrice;
    // The item's default discount. Without it new entries keep the bill
    // discount.
    std::function<double(int itemId)> OnGetItemDiscount;
    // Raises to refuse the entry's amount for lack of stock.
    std::function<void(int itemId, double amount)> OnCheckItemStock;
    std::function<void()> OnTotalsChanged;
    // Whether the entry (by its key) is paid ("结").
    std::function<bool(int entryKey)> OnIsEntryPaid;
    // Whether an item can be paid from the current time card.
    std::function<bool(int itemId, double amount)> OnIsTimeCardItem;
    // The commission engine: fills the commission money and base of every
    // employee of one entry.
    std::function<void(TEntryCommissionCall& call)> OnCalcEntryCommission;

    // ---- state set by the owner ----
    void SetConnection(const QSqlDatabase& db);
    QSqlDatabase Connection() const;
    // 1 services, 2 products: the entries shown and the items offered.
    void SetItemType(int itemType);
    int ItemType() const { return m_itemType; }
    // Sets the discount of new entries; once loaded every entry is priced
    // and discounted again.
    void SetBillDiscount(double rate);
    double BillDiscount() const { return m_billDiscount; }
    void SetPriceEditable(bool editable);
    bool PriceEditable() const { return m_priceEditable; }
    void SetEntriesReadOnly(bool readOnly);
    bool EntriesReadOnly() const { return m_entriesReadOnly; }
    void SetOperationsReadOnly(bool readOnly);
    bool OperationsReadOnly() const { return m_operationsReadOnly; }
    void SetShowItemNote(bool show) { m_showItemNote = show; }
    bool ShowItemNote() const { return m_showItemNote; }
    void SetShowGainParams(bool show) { m_showGainParams = show; }
    bool ShowGainParams() const { return m_showGainParams; }
    // The bill's commission factor.
    double gainFactor = 1;
    // Commission split by the shares of the steps (the item's total
    // commission rate goes to the engine).
    bool splitByShares = false;
    // Turnover money is computed after the employee's cost.
    bool costReducesTurnover = false;
    // Money bases of turnover, cost and commission: 1 money after discount,
    // 2 total before discount, 3 money paid, 4 fund money paid, 5 (commission
    // only) the turnover base; any other mode gives no base.
    int turnoverBaseMode = 1;
    int costBaseMode = 1;
    int gainBaseMode = 1;

    bool IsLoaded() const { return m_loaded; }
    bool IsModified() const { return m_modified; }
    bool IsSaving() const { return m_saving; }
    // True while the owner is told that the totals changed.
    bool InTotalsNotification() const { return m_inTotalsNotification; }
    int BillId() const { return m_billId; }

    // ---- loading and saving ----
    // Loads the bill's entries and employees (bill id 0: a new bill) and
    // discards every unsaved change. Slot names: the employee slots of an
    // item without steps (three default slots when none are given).
    void LoadBill(int billId, const QStringList& slotNames = {});
    // Writes the entries and their employees; entries without item are
    // dropped. Runs inside the caller's transaction when one is open, else
    // as one unit of its own. On a database error it raises and the frame's
    // entries stay as they were (unsaved); the frame takes the stored rows
    // (their keys, the deleted lines forgotten) only once that unit commits.
    void SaveEntries(int billId);

    // ---- editing ----
    // Posts a pending edit and appends a new entry (it becomes current).
    int AppendEntry();
    // Appends an entry unless one is being edited, then sets its item.
    void AddItem(int itemId);
    void DeleteEntry(int row);
    void SetItem(int row, int itemId);
    void SetAmount(int row, double amount);
    void SetPrice(int row, Money price);
    void SetDiscount(int row, double discount);
    void SetDiscountTotal(int row, Money money);
    void SetNote(int row, const QString& note);
    void Post();
    void Cancel();
    bool IsEditing() const { return m_editIndex >= 0; }
    bool IsInserting() const { return m_editIndex >= 0 && m_inserting; }
    // The current entry of the view (-1: none); moving to another row posts
    // a pending edit.
    int CurrentRow() const;
    void SetCurrentRow(int row);
    const TSaleEntry& Entry(int row) const;
    const TSaleEntry* CurrentEntry() const;
    int EntryCount() const { return int(m_entries.size()); }
    const TSaleEntry& EntryAt(int index) const { return m_entries.at(index); }
    // The view row of the entry with the key; -1 when it is not shown.
    int RowOfKey(int entryKey) const;
    // Entry index of an entry key; -1 when none.
    int IndexOfKey(int entryKey) const;

    // ---- employees of the entries ----
    // Adds an employee row to an entry; the row gets a temporary key, the
    // frame's bill and the entry's key. Returns the row's key.
    int AppendEmployeeRow(int entryKey, TEntryEmployee row);
    void DeleteEmployeeRow(int rowKey);
    // Writes an employee row back (found by its key); false when it is gone.
    bool UpdateEmployeeRow(const TEntryEmployee& row);
    // The employee row with the key; nullptr when none.
    const TEntryEmployee* EmployeeRow(int rowKey) const;
    // Writes the names of an entry's employees into the entry, without the
    // checks and the work of a post.
    void SetEntryEmployeeNames(int entryKey, const QString& names);
    QList<TEntryEmployee> EmployeeRowsOfEntry(int entryKey) const;
    const QList<TEntryEmployee>& EmployeeRows() const { return m_employeeRows; }
    const QList<RDefaultOperateRecord>& DefaultSlots() const { return m_defaultSlots; }
    // The commission of one entry through the engine: the number of its
    // employee rows, then ";" and each row's commission base; empty when
    // the entry has no employee or no engine is wired.
    QString CalcEntryCommission(int entryIndex);
    // Gives the employee rows of items without steps the slot ids -1, -2, ...
    // afresh for each entry, in row order.
    void NumberDefaultSlotRows();

    // ---- money bases of an entry ----
    std::optional<Money> TurnoverBaseMoney(const TSaleEntry& e) const;
    std::optional<Money> CostBaseMoney(const TSaleEntry& e) const;
    std::optional<Money> GainBaseMoney(const TSaleEntry& e) const;

    // ---- totals (all entries, whatever the view shows) ----
    // The posted entries summed as every bill's lines are (BillLines).
    TBillLineSums Sums() const;
    Money GetSaleTotal() const;
    Money GetAfterDiscountTotal() const;
    double GetTotalAmount() const;
    int GetTimePayableCount() const;
    bool AnyDiscountChanged() const;
    bool HasEntries() const { return !m_corr.isEmpty(); }
    const QList<TEntryCorrRow>& CorrRows() const { return m_corr; }
    const TEntryCorrRow* CorrRowOf(int entryKey) const;
    // Whether the entry's discount is drawn as changed from its default.
    bool DiscountDiffersFromDefault(int row) const;
    // Whether the entry belongs to a merged bill ("合").
    bool IsUnionEntry(int row) const;
    bool IsEntryPaid(int row) const;

    // ---- what the payment frame asks ----
    // One EntryPayLine per entry of the view, in view order; nothing when
    // the view is empty.
    std::optional<QStringList> GetEntryPayLines();
    // Paid entries changed: the "结" marks of the view are drawn again
    // (not while the owner is being told of new totals).
    void RefreshEntryMarks();
    // A temporary entry key gives the stored key of that entry; other keys
    // come back unchanged.
    int ResolveEntryId(int entryKey) const;

    // ---- the bill filter and the item lists ----
    // "<全部项目>" (0), and with merged bills "<本单项目>" (the bill) and one
    // line per merged bill.
    const TPickList& BillFilterLines() const { return m_billFilter; }
    void SetBillFilter(int billId);
    int BillFilter() const { return m_billFilterId; }
    bool BillFilterEnabled() const { return m_billFilter.count() > 1; }
    // The bill a new entry belongs to: the one chosen in the bill filter,
    // else the frame's bill.
    int GetTargetBillId() const;
    // The for-sale items of the item type ("code.name", item id).
    const TPickList& ItemPickList() const { return m_itemPickList; }
    const TItemInfo* Item(int itemId) const;
    // Employees that are not deleted: id -> "code" and "name".
    QString EmployeeName(int employeeId) const;
    QString EmployeeCode(int employeeId) const;
    // Switches the view to the other item type when an entry of it is
    // chosen (set while the item input window shows).
    bool followItemTypeOfChosenItem = false;

    // Whether the field of a view row may be edited now.
    bool IsColumnEditable(int column) const;

    // ---- table model ----
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Edits go through the Set... operations; a refused value is shown as a
    // message and not taken.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // The view (rows shown) was rebuilt: after a load, a save, a filter or a
    // type change.
    void viewRebuilt();
    void currentRowChanged(int row);
    // A bill (or none, for a new bill) was loaded: what was held for the
    // bill before is to be read again.
    void billLoaded();

private:
    void rememberStoredMergedRows();
    void takeSavedRows(int billId, QList<TSaleEntry> entries, QList<TEntryEmployee> employees);
    struct TSums
    {
        Money money;
        Money discountMoney;
        int discountChanged = 0;
        Money amount;
        int canItemTimePay = 0;
    };

    int indexOfRow(int row) const;
    int beginEditOf(int row);
    void recalcMoney(TSaleEntry& e) const;
    void applyItem(int index, int itemId);
    void afterPost(int index);
    void recalcEmployeeTurnover(const TSaleEntry& e);
    TEntryCorrRow& corrRowFor(int entryKey);
    int corrIndexOf(int entryKey) const;
    void notifyTotals();
    void rebuildView();
    void applyItemType();
    void loadItems();
    void loadEmployees();
    void loadBillFilter();
    void loadEntries();
    void loadEmployeeRows();
    void reapplyPricesAndDiscounts();
    void refreshDefaultDiscounts();
    void setCurrentIndex(int entryIndex);
    void setCurrentKey(int entryKey);
    QString commissionOf(const TSaleEntry& e, QList<TEntryEmployee>& rows) const;
    void deleteEmployeeRowsOf(int entryKey);
    std::optional<double> askDefaultDiscount(int itemId) const;
    void emitRowChanged(int index);

    QString m_connectionName;
    int m_billId = 0;
    int m_itemType = 1;
    double m_billDiscount = 1;
    bool m_priceEditable = false;
    bool m_entriesReadOnly = false;
    bool m_operationsReadOnly = false;
    bool m_showItemNote = false;
    bool m_showGainParams = true;
    bool m_loaded = false;
    bool m_modified = false;
    bool m_saving = false;
    bool m_repricing = false;
    bool m_inTotalsNotification = false;
    int m_nextEntryKey = -1;
    int m_nextEmployeeKey = -1;

    QList<TSaleEntry> m_entries;
    QList<int> m_deletedEntryIds; // stored entries deleted since the load
    QList<TEntryEmployee> m_employeeRows;
    QList<int> m_deletedEmployeeIds;
    // The stored lines of the bills merged into the shown one, and their
    // serving employees, as last read or written (by key): a save writes
    // back only the ones this desk changed.
    QHash<int, QString> m_storedMergedEntries;
    QHash<int, QString> m_storedMergedEmployees;
    QList<TEntryCorrRow> m_corr;
    QList<RDefaultOperateRecord> m_defaultSlots;
    QList<int> m_view;         // entry indexes shown, in entry order
    int m_currentKey = 0;      // key of the current entry; 0: none
    int m_currentRowHint = -1; // its last row, for when it goes

    int m_editIndex = -1;
    bool m_inserting = false;
    TSaleEntry m_editBackup;
    std::optional<TEntryCorrRow> m_corrBackup;

    TPickList m_billFilter;
    int m_billFilterId = 0;
    TPickList m_itemPickList;
    QHash<int, TItemInfo> m_items;
    struct TEmployeeInfo
    {
        QString code;
        QString name;
    };
    QHash<int, TEmployeeInfo> m_employees;
};
