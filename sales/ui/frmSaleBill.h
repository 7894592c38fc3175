#pragma once

#include "sales/EntryOperations.h"
#include "sales/SaleBillController.h"

#include <QDialog>
#include <QHash>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QTimer;
class QToolButton;
class QWidget;
class TCardEventOwnerGuard;
class TClassicEntryGrid;
class TFram_SaleBillList;
class TSaleBillSettle;
class Tfrm_BillMultiPay;
class TSaleBillBuyer;
class Tfrm_SvrItemInput;

// The front-desk cashier window (前台收银): one sale bill at a time with
// its header, the sold entries (two grids in the classic mode, the item
// input frame in the new mode), the payment area and the list of recent
// bills, under a toolbar and menus of the bill commands. It shows and
// collects; the rules are the controller's (Bill()).
class TfrmSaleBill : public QDialog, public ISaleBillCashier
{
    Q_OBJECT
public:
    // newMode: window 508 (the item input frame), else 501.
    explicit TfrmSaleBill(bool newMode, QWidget* parent = nullptr);
    ~TfrmSaleBill() override;

    // Opens the window modally in the sale data module's entry mode.
    static void ShowSaleBill();

    // Commands of later parts of the window, installed by their modules;
    // a command without a handler stays disabled.
    using TCommandHandler = std::function<void(TfrmSaleBill& window)>;
    static QHash<QString, TCommandHandler>& CommandHandlers();

    TSaleBillController* Bill() const { return m_bill; }
    bool NewMode() const { return m_newMode; }
    Tfrm_SvrItemInput* ItemFrame() const { return m_itemFrame; }
    Tfrm_BillMultiPay* PayFrame() const { return m_payFrame; }
    TSaleBillSettle* Settlement() const { return m_settle; }
    TSaleBillBuyer* Buyer() const { return m_buyer; }
    QLineEdit* CardNoField() const { return m_cardNo; }
    QWidget* BillListPane() const { return m_listPane; }
    TFram_SaleBillList* BillList() const { return m_billList; }
    QAction* Command(const QString& name) const { return m_commands.value(name); }
    QWidget* Field(const QString& column) const { return m_fields.value(column); }
    QLabel* SettledStamp() const { return m_settledStamp; }
    QLabel* VoidStamp() const { return m_voidStamp; }
    // "已合单到【code】" while the bill shown is merged into another.
    QLabel* MergedStamp() const { return m_mergedStamp; }
    // Classic mode: the lines of the bills merged into the bill shown.
    QTableView* MergedLinesGrid() const { return m_mergedGrid; }
    QTabWidget* EntryTabs() const { return m_entryTabs; }
    // Classic mode: the entry grid of a kind (0 services, 1 products).
    TClassicEntryGrid* EntryGrid(int kind) const { return kind == 1 ? m_productEntries : m_serviceEntries; }
    // The kind of the entry tab shown (0 services, 1 products).
    int CurrentEntryKind() const;

    // ---- commands ----
    void mnuNewClick();
    void mnuSaveClick();
    void mnuAccountClick();
    void mnuInputAccountMoneyClick();
    void mnuConsumeItemInputClick();
    void mnuExitClick();
    void LoadBill(int billId);
    bool AskSaveCurrent();
    void RefreshPaymentFrame();

    // ---- ISaleBillCashier ----
    bool AskPassword(int mode, int fingerprintOwnerId, TChecker checker, int defaultId,
                     const QString& caption, const QString& purview) override;
    bool VisualCardPrintVisible() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    QWidget* buildHeader();
    QWidget* buildMemberPanel();
    QWidget* buildTotals();
    QWidget* buildEntryArea();
    QWidget* buildListPane();
    QAction* addCommand(const QString& name, const QString& menuText, const QKeySequence& key,
                        std::function<void()> handler);
    void wireController();
    void wireItemFrame();
    void wireSettle();
    void applySettings();
    void showBillValues();
    void showStamps();
    void showMergedLines();
    void lockControls(bool editable);
    void focusField(TSaleBillController::Field field, int column);
    void setFirstFocus();
    void navigate(int billId);
    // Posts the editor being typed in: what it holds goes to the bill. The
    // editor it was, or none.
    QWidget* postEditor();
    void onCardEvent();
    // The buyer and member card (SaleBillBuyerUi.cpp).
    void wireBuyer();
    void showCard();
    void updateBuyerTools();
    bool handleKey(QObject* watched, QKeyEvent* key);

    bool m_newMode = false;
    TSaleBillController* m_bill = nullptr;
    TSaleBillBuyer* m_buyer = nullptr;
    bool m_shown = false;
    bool m_closing = false;
    bool m_filling = false;
    std::unique_ptr<TCardEventOwnerGuard> m_cardOwner;
    QHash<QString, QAction*> m_commands;
    QHash<QString, QWidget*> m_fields;

    QLabel* m_title = nullptr;
    QLabel* m_billCode = nullptr;
    QLabel* m_settledStamp = nullptr;
    QLabel* m_voidStamp = nullptr;
    QLabel* m_mergedStamp = nullptr;
    QStandardItemModel* m_mergedLines = nullptr;
    QTableView* m_mergedGrid = nullptr;
    QComboBox* m_buyerType = nullptr;
    QLineEdit* m_cardNo = nullptr;
    QToolButton* m_swipe = nullptr;
    QToolButton* m_fingerprint = nullptr;
    QToolButton* m_pickBuyer = nullptr;
    QLineEdit* m_addCode = nullptr;
    QLineEdit* m_buyerCode = nullptr;
    QLineEdit* m_buyerName = nullptr;
    QComboBox* m_sex = nullptr;
    QLineEdit* m_tel = nullptr;
    QLineEdit* m_cardCode = nullptr;
    QDateEdit* m_date = nullptr;
    QLineEdit* m_remark = nullptr;
    QLineEdit* m_saleTotal = nullptr;
    QLineEdit* m_discountTotal = nullptr;
    QLineEdit* m_preferential = nullptr;
    QLineEdit* m_receivable = nullptr;
    QLineEdit* m_gainRote = nullptr;
    QLabel* m_fillMan = nullptr;
    QLabel* m_createTime = nullptr;
    QLabel* m_accountMan = nullptr;
    QLabel* m_accountTime = nullptr;
    QWidget* m_header = nullptr;
    QWidget* m_memberPanel = nullptr;
    QWidget* m_topButtons = nullptr;
    QToolButton* m_unionButton = nullptr;
    QStackedWidget* m_entryArea = nullptr;
    QTabWidget* m_entryTabs = nullptr;
    QTableView* m_serviceGrid = nullptr;
    QTableView* m_productGrid = nullptr;
    TClassicEntryGrid* m_serviceEntries = nullptr;
    TClassicEntryGrid* m_productEntries = nullptr;
    Tfrm_SvrItemInput* m_itemFrame = nullptr;
    Tfrm_BillMultiPay* m_payFrame = nullptr;
    TSaleBillSettle* m_settle = nullptr;
    QWidget* m_listPane = nullptr;
    TFram_SaleBillList* m_billList = nullptr;
    QTimer* m_listTimer = nullptr;
};
