#pragma once

#include "stock/DM_Material_TakeStock.h"
#include "stock/ui/StockBillWindow.h"

#include <functional>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableWidget;

// The stock count window (库存盘点): one take-stock bill at a time, with
// the book amount of each counted product, the counted amount and their
// difference. Bills are entered, saved, deleted, audited (which books the
// differences as stock-gain and stock-loss bills) and voided, browsed and
// found. Read only when the operator's right on the window is.
class TfrmTakeStock : public TStockBillWindow
{
    Q_OBJECT
public:
    enum Column
    {
        ColCode = 0,
        ColName,
        ColType,
        ColSpec,
        ColModel,
        ColUnit,
        ColAccountAmt,
        ColTrueAmt,
        ColAmountDiff,
        ColumnCount
    };
    static constexpr int kWindowId = 433;

    static void ShowTakeStock(int billId, bool readOnly = false);

    // The multi-select product list, handing each chosen product to the
    // callback; tests put their own choice in its place.
    using TProductCallback = std::function<bool(int productId)>;
    static std::function<void(QWidget* parent, const TProductCallback& callback)>& ProductsPicker();

    TfrmTakeStock(int billId, bool readOnly, QWidget* parent = nullptr);
    ~TfrmTakeStock() override;

    int BillId() const { return m_bill.Id; }
    const TTakeStockBill& Bill() const { return m_bill; }

    // The commands.
    void New() override;
    bool Save() override;
    void Delete() override;
    void Audit() override;
    void Void() override;
    void First() override;
    void Prior() override;
    void Next() override;
    void Last() override;
    void GoToCode(const QString& code) override;
    void PickProducts();
    // Loads a bill (0: none) after asking about pending changes; false when
    // the user cancelled.
    bool LoadBill(int billId);
    // The product list's callback: puts the product into the current entry
    // (an id below 1 removes it) and moves to a new empty entry.
    bool AddProductFromPicker(int productId);
    // A code typed into the code cell of a row, as the grid does it.
    void TypeCode(int row, const QString& text);
    // A counted amount typed into a row (empty: nothing counted).
    void TypeTrueAmount(int row, const QString& text);

    QLabel* lblBillCode = nullptr;
    QDateEdit* dtBillDate = nullptr;
    QComboBox* cbChecker = nullptr;
    QComboBox* cbOperator = nullptr;
    QLineEdit* edtRemark = nullptr;
    QTableWidget* grdEntries = nullptr;
    QLabel* lblSums = nullptr;
    QLabel* lblCreateMan = nullptr;
    QLabel* lblCreateTime = nullptr;
    QLabel* lblEditMan = nullptr;
    QLabel* lblEditTime = nullptr;
    QLabel* lblAuditMan = nullptr;
    QLabel* lblAuditTime = nullptr;
    QLabel* lblBackOutMan = nullptr;
    QLabel* lblBackOutTime = nullptr;
    QAction* actProduct = nullptr;

protected:
    void firstShown() override;
    void openBill(int billId) override { LoadBill(billId); }
    void showStoredBill() override { LoadBill(m_bill.Id); }
    TBillQuery findQuery() const override;
    QString saveQuestion() const override;
    bool saveBeforeLeaving() override { return saveBill(); }
    void updateActions() override;

private:
    void buildUi();
    void loadLookups();
    void showBill();
    void showEntry(int row);
    void updateSums();
    void updateNavigation();
    void collectHead();
    void ensureTrailingEntry();
    void removeEntry(int row);
    // The grid shows the lines from the row on as they are now, the current
    // cell on the code of the last (empty) line.
    void showEntriesFrom(int row);
    // Puts the product into the row; refused ("不能操作  ...") when another
    // row holds it.
    bool fillEntry(int row, int productId);
    // Saves the sheet; false with the message shown when it failed.
    bool saveBill();
    void reload();
    // Loads the bill the query names, when there is one.
    void loadFound(const std::function<int()>& billId);

    TTakeStockBill m_bill;
};
