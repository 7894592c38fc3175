#pragma once

#include "sales/DMBillPrint.h"
#include "stock/MaterialBillEntries.h"
#include "stock/MaterialBillStore.h"

#include <QDialog>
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
class QToolBar;

// The stock bill window (库房单据): one window per bill type, in which the
// bills of that type are entered, saved, audited, voided, deleted, browsed
// and found. Read only when the operator's right on the window is.
class TfrmMaterialBill : public QDialog
{
    Q_OBJECT
public:
    enum EditState
    {
        Browsing = 0,
        NewBill = 1,
        Changed = 2,
        Saved = 3
    };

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
    int State() const { return m_state; }
    bool IsLocked() const { return m_locked; }
    const TMaterialBillHead& Head() const { return m_head; }
    TMaterialBillEntryModel* Entries() const { return m_entries; }

    // The commands.
    void New();
    bool Save();
    void Delete();
    void AddEntry();
    void DeleteEntry();
    void Audit();
    void Void();
    void First();
    void Prior();
    void Next();
    void Last();
    void GoTo();
    void GoToCode(const QString& code);
    void Find();
    void Preview();
    void Print();
    void RebuildDaySummary();
    void LoadBill(int billId);
    bool AskSaveChanges();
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
    QLabel* lblStatus = nullptr;
    QToolBar* toolBar = nullptr;
    QAction* actNew = nullptr;
    QAction* actSave = nullptr;
    QAction* actDelete = nullptr;
    QAction* actAddEntry = nullptr;
    QAction* actDeleteEntry = nullptr;
    QAction* actAudit = nullptr;
    QAction* actVoid = nullptr;
    QAction* actFirst = nullptr;
    QAction* actPrior = nullptr;
    QAction* actNext = nullptr;
    QAction* actLast = nullptr;
    QAction* actGoto = nullptr;
    QAction* actFind = nullptr;
    QAction* actIntellisense = nullptr;
    QAction* actExit = nullptr;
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
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void loadLookups();
    void showHead();
    void collectHead();
    void updateActions();
    void updateSums();
    void markChanged();
    // Checks and saves; false with the message shown when either failed.
    bool validateAndSave();
    void reloadCurrent();
    void run(const std::function<void()>& command);
    void printBill(bool preview);
    // The header's arrow and Enter keys; true when the key was used.
    bool headerKey(QWidget* w, QKeyEvent* key);
    void buildPrintMenus(QMenu* options);

    int m_type = 1;
    int m_openId = 0;
    bool m_readOnlyRight = false;
    bool m_editAllowed = true;
    bool m_printAllowed = true;
    bool m_typeKnown = true;
    int m_state = Browsing;
    bool m_locked = false;
    bool m_hasBill = false;
    bool m_filling = false;
    bool m_shown = false;
    bool m_intellisense = true;
    TMaterialBillHead m_head;
    TMaterialBillEntryModel* m_entries = nullptr;
};
