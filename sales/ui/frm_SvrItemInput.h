#pragma once

#include "core/Money.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QTabBar;
class QTableView;
class QToolButton;
class TEntryOperations;
class TSvrItemEntryModel;
struct TGainDetailRow;

// The frame in which the cashier enters the services and products of a sale
// bill in the new way of the front desk: the entries grid with its bar
// (note button, item-type tabs, bill filter, add and delete) on the left and
// the panel of the current entry's employees on the right. The rules, the
// totals and the events the sale bill wires live in Model().
class Tfrm_SvrItemInput : public QWidget
{
    Q_OBJECT
public:
    explicit Tfrm_SvrItemInput(QWidget* parent = nullptr);
    ~Tfrm_SvrItemInput() override;

    TSvrItemEntryModel* Model() const { return m_model; }
    QTableView* Grid() const { return m_grid; }
    // The right-hand panel under the heading of the current entry's
    // employees.
    QWidget* EmployeePanel() const { return m_employeePanel; }
    // The operation rows of the current entry and their grid.
    TEntryOperations* Operations() const { return m_operations; }
    QTableView* OperationsGrid() const { return m_operationsGrid; }
    QLabel* GainDetailsLabel() const { return m_gainLabel; }
    // Column sets of the operations grid: 0 commission, 1 cost, 2 turnover.
    void ShowColumnSet(int set);

    // The commission details of the bill ("项目提成明细").
    void ShowGainDetails();
    // Shows the details table; the details dialog unless replaced.
    std::function<void(const QList<TGainDetailRow>& rows, bool showTotalRate)> ShowDetails;

    // ---- operations of the owner ----
    void SetConnection(const QSqlDatabase& db);
    // Loads the bill's entries into the model; every load of the model (also
    // one the sale bill makes directly) refreshes the frame, its operation
    // rows, the item picker and the item input window for that bill.
    void LoadBill(int billId, const QStringList& slotNames = {});
    void SaveEntries(int billId);
    // Posts a pending edit, appends an entry and puts the cursor into it.
    void AppendEntry();
    // Asks "确定删除当前消费项目 ?" and deletes the current entry on Yes.
    void DeleteCurrentEntry();
    void AddItem(int itemId);
    void SetBillDiscount(double rate);
    void SetPriceEditable(bool editable);
    void SetEntriesReadOnly(bool readOnly);
    void SetOperationsReadOnly(bool readOnly);
    void SetItemType(int itemType);
    void SetShowItemNote(bool show);
    bool IsModified() const;

    Money GetSaleTotal() const;
    Money GetAfterDiscountTotal() const;
    double GetTotalAmount() const;
    int GetTimePayableCount() const;
    bool AnyDiscountChanged() const;
    bool HasEntries() const;

    // ---- handed to the payment frame ----
    std::optional<QStringList> GetEntryPayLines();
    void RefreshEntryMarks();
    int ResolveEntryId(int entryKey) const;

    // Opens the item picker for a letter, as a letter key in the grid does;
    // a chosen item is added.
    void PickItemByLetter(QChar letter);
    // Moves to the next cell of the grid (Enter), to the next row after the
    // last column.
    void MoveToNextCell();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onBillLoaded();
    void applyEditability();
    void refreshControlStates();
    void fillBillFilter();
    void syncCurrentFromModel();
    void onGridCurrentChanged(int row);
    void onFocusChanged(QWidget* old, QWidget* now);
    void showNote();
    void storeNote();
    void run(const std::function<void()>& step);
    void applyOperationColumns();
    void onOperationsRebuilt();

    TSvrItemEntryModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QToolButton* m_noteButton = nullptr;
    QTabBar* m_tabs = nullptr;
    QComboBox* m_billFilter = nullptr;
    QLabel* m_addLabel = nullptr;
    QLabel* m_deleteLabel = nullptr;
    QWidget* m_notePanel = nullptr;
    QPlainTextEdit* m_note = nullptr;
    QWidget* m_employeePanel = nullptr;
    TEntryOperations* m_operations = nullptr;
    QTableView* m_operationsGrid = nullptr;
    QButtonGroup* m_columnSets = nullptr;
    QLabel* m_gainLabel = nullptr;
    bool m_syncing = false;
};
