#pragma once

#include "sales/DMBillPrint.h"
#include "stock/MaterialBillEntries.h"
#include "stock/MaterialBillStore.h"
#include "stock/ui/StockBillWindow.h"

#include <functional>

class QAction;
class QActionGroup;
class QMenu;
class QComboBox;
class QDateTimeEdit;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;

// The stock bill window (库房单据): one window per bill type, in which the
// bills of that type are entered, saved, audited, voided, deleted, browsed
// and found. Read only when the operator's right on the window is.
class TfrmMaterialBill : public TStockBillWindow
{
    Q_OBJECT
public:
    // The window id of each bill type the menus open; 0 for none.
    static int WindowIdOfType(int billType);
    static void ShowBills(int billId, int billType, bool readOnly = false);

    // The quick product picker; the default is the "商品选择" window, tests
    // put their own answer in its place.
    static std::function<int(const QString& key, QWidget* parent)>& ProductPicker();
    // The product list for several products at once; each chosen product is
    // handed to the callback. Tests put their own list in its place.
    using TProductCallback = std::function<bool(int productId)>;
    static std::function<void(QWidget* parent, const TProductCallback& callback)>& ProductsPicker();
    // Where a laid-out bill goes: the preview, or the printer (the preview
    // when none prints). Tests put their own receiver in its place.
    using TBillOutput =
        std::function<void(const TDMBillPrint::TDocument& doc, bool preview, QWidget* parent)>;
    static TBillOutput& BillOutput();

    TfrmMaterialBill(int billId, int billType, bool readOnly, QWidget* parent = nullptr);
    ~TfrmMaterialBill() override;

    int BillType() const { return m_type; }
    int BillId() const { return m_head.Id; }
    const TMaterialBillHead& Head() const { return m_head; }
    TMaterialBillEntryModel* Entries() const { return m_entries; }

    // The commands.
    void New() override;
    bool Save() override;
    void Delete() override;
    void AddEntry();
    void DeleteEntry();
    void Audit() override;
    void Void() override;
    void First() override;
    void Prior() override;
    void Next() override;
    void Last() override;
    void GoToCode(const QString& code) override;
    void Preview();
    void Print();
    void RebuildDaySummary();
    void LoadBill(int billId);
    // Fills the current entry from the product and moves to a new row.
    bool AddProductFromPicker(int productId);
    // Opens the product list when the entries can take products.
    void PickProducts();

    QLabel* lblTitle = nullptr;
    QLabel* lblBillCode = nullptr;
    QLabel* lblAudited = nullptr;
    QLabel* lblVoided = nullptr;
    QDateTimeEdit* dtBillDate = nullptr;
    QLabel* lblOwnerCode = nullptr;
    QLabel* lblOwnerName = nullptr;
    QLabel* lblHandlerCode = nullptr;
    QLabel* lblHandlerName = nullptr;
    QComboBox* cbOwner = nullptr;
    QLineEdit* edtOwnerName = nullptr;
    QComboBox* cbHandler = nullptr;
    QLineEdit* edtHandlerName = nullptr;
    QPlainTextEdit* edtRemark = nullptr;
    QTableView* grdEntries = nullptr;
    QLabel* lblSums = nullptr;
    QLabel* lblFooter = nullptr;
    QAction* actAddEntry = nullptr;
    QAction* actDeleteEntry = nullptr;
    QAction* actIntellisense = nullptr;
    QAction* actPreview = nullptr;
    QAction* actPrint = nullptr;
    QAction* actRebuildSummary = nullptr;
    QAction* actProducts = nullptr;
    // 打印格式: one item per format of the type; hidden without a choice.
    QMenu* mnuPrintFormat = nullptr;
    QActionGroup* grpPrintFormat = nullptr;
    // 领用出库计算单价的方式 (requisition bills only).
    QMenu* mnuPriceMode = nullptr;
    QActionGroup* grpPriceMode = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void firstShown() override;
    void openBill(int billId) override { LoadBill(billId); }
    void showStoredBill() override { LoadBill(m_head.Id); }
    TBillQuery findQuery() const override;
    bool canCreate() const override { return !m_readOnlyRight && m_editAllowed; }
    void updateActions() override;

private:
    void buildUi();
    void loadLookups();
    // The members a sale or customer return picks from are many: the owner
    // list holds the bill's own owner until the operator reaches for it.
    bool ownerListIsLazy() const;
    void ensureOwnerList();
    void showHead();
    void collectHead();
    void updateSums();
    // Checks and saves; false with the message shown when either failed.
    bool validateAndSave();
    void reloadCurrent();
    int stepFrom() const;
    void printBill(bool preview);
    // The header's arrow and Enter keys; true when the key was used.
    bool headerKey(QWidget* w, QKeyEvent* key);
    void buildPrintMenus(QMenu* options);

    int m_type = 1;
    bool m_editAllowed = true;
    bool m_printAllowed = true;
    bool m_typeKnown = true;
    bool m_intellisense = true;
    bool m_ownerListLoaded = false;
    TMaterialBillHead m_head;
    TMaterialBillEntryModel* m_entries = nullptr;
};
