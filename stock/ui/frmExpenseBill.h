#pragma once

#include "stock/DM_Expense.h"

#include <QDialog>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QToolBar;

// The shop's income and expense bills, one at a time (店内收入、支出): enter,
// browse, audit, void and delete. Opened modally with no bill and the
// expense type by the dispatcher; read only when the operator's right on
// the window is.
class TfrmExpenseBill : public QDialog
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
    static constexpr int kWindowId = 601;

    static void ShowExpenseBill(int billId, int defaultType, bool readOnly = false);

    // Asks an approver's password for a void (the checker tests user id and
    // password); true when the prompt closed with OK. The default is the
    // program's password prompt; tests put their own answer in its place.
    using TPasswordChecker = std::function<bool(int userId, const QString& password)>;
    static std::function<bool(QWidget* parent, const TPasswordChecker& checker)>& PasswordPrompt();

    TfrmExpenseBill(int billId, int defaultType, bool readOnly, QWidget* parent = nullptr);
    ~TfrmExpenseBill() override;

    int BillId() const { return m_bill.Id; }
    int State() const { return m_state; }
    bool IsBillReadOnly() const { return m_billReadOnly; }
    const TExpenseBill& Bill() const { return m_bill; }

    // The commands.
    void New();
    bool Save();
    void Delete();
    void AddLine();
    void DeleteLine();
    void Audit();
    void Void();
    void BatchAudit();
    void First();
    void Prior();
    void Next();
    void Last();
    void GoTo();
    void Find();
    // Loads a bill (not deleted) by id; an empty sheet when there is none.
    void LoadBill(int billId);
    // Before a command that leaves the bill: false when the user cancels.
    bool AskSaveChanges();

    QComboBox* cbType = nullptr;
    QDateEdit* dtBillDate = nullptr;
    QComboBox* cbDoManCode = nullptr;
    QLineEdit* edtDoMan = nullptr;
    QTableWidget* grdLines = nullptr;
    QLabel* lblTotal = nullptr;
    QLineEdit* edtRemark = nullptr;
    QLabel* lblBillCode = nullptr;
    QLabel* lblAudited = nullptr;
    QLabel* lblVoided = nullptr;
    QLabel* lblFillMan = nullptr;
    QLabel* lblEditMan = nullptr;
    QLabel* lblEditTime = nullptr;
    QLabel* lblStatus = nullptr;
    QToolBar* toolBar = nullptr;
    QAction* actNew = nullptr;
    QAction* actSave = nullptr;
    QAction* actDelete = nullptr;
    QAction* actAddLine = nullptr;
    QAction* actDeleteLine = nullptr;
    QAction* actAudit = nullptr;
    QAction* actVoid = nullptr;
    QAction* actBatchAudit = nullptr;
    QAction* actFirst = nullptr;
    QAction* actPrior = nullptr;
    QAction* actNext = nullptr;
    QAction* actLast = nullptr;
    QAction* actGoto = nullptr;
    QAction* actFind = nullptr;
    QAction* actReport = nullptr;
    QAction* actExit = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void loadLookups();
    void showBill();
    void applyReadOnly();
    void updateTotal();
    void markChanged();
    bool validateBill();
    // Collects the sheet into the bill and saves it; 0 with the message
    // shown when the save failed (the sheet stays as it is).
    int saveBill();
    bool auditStored(int billId);
    void run(const std::function<void()>& command);

    TExpenseBill m_bill;
    int m_openId = 0;
    int m_defaultType = 1;
    bool m_readOnlyRight = false;
    int m_state = Browsing;
    bool m_billReadOnly = false;
    bool m_hasSheet = false;
    bool m_filling = false;
    bool m_shown = false;
};

// Audits the unaudited bills chosen in a list (店内开支单据批量审核).
class TfrmExpenseAuditBatch : public QDialog
{
    Q_OBJECT
public:
    static void ShowExpenseAuditBatch(QWidget* parent = nullptr);

    explicit TfrmExpenseAuditBatch(QWidget* parent = nullptr);

    void SelectAll();
    void InvertSelection();
    void AuditSelected();
    // The bill ids of the list, in order, and whether each is chosen.
    QList<int> BillIds() const;
    void SetSelected(int row, bool on);

    QTableWidget* grdBills = nullptr;
    QLabel* lblCount = nullptr;
    QProgressBar* pbProgress = nullptr;
    QPushButton* btnSelectAll = nullptr;
    QPushButton* btnInvert = nullptr;
    QPushButton* btnAudit = nullptr;
    QPushButton* btnClose = nullptr;

private:
    void fill();
    QList<TExpensePendingBill> m_bills;
};

// Asks for a bill number (转到).
class TfrmExpenseGoto : public QDialog
{
    Q_OBJECT
public:
    // The number typed when closed with "确定(&O)", else empty.
    static QString ShowExpenseGotoDialog(QWidget* parent = nullptr);

    explicit TfrmExpenseGoto(QWidget* parent = nullptr);

    QLineEdit* edtCode = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};
