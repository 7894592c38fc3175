#pragma once

#include "stock/DM_Expense.h"
#include "stock/ui/StockBillWindow.h"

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

// The shop's income and expense bills, one at a time (店内收入、支出): enter,
// browse, audit, void and delete. Opened modally with no bill and the
// expense type by the dispatcher; read only when the operator's right on
// the window is.
class TfrmExpenseBill : public TStockBillWindow
{
    Q_OBJECT
public:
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
    bool IsBillReadOnly() const { return m_locked; }
    const TExpenseBill& Bill() const { return m_bill; }

    // The commands.
    void New() override;
    bool Save() override;
    void Delete() override;
    void AddLine();
    void DeleteLine();
    void Audit() override;
    void Void() override;
    void BatchAudit();
    void First() override;
    void Prior() override;
    void Next() override;
    void Last() override;
    void GoToCode(const QString& code) override;
    // Loads a bill (not deleted) by id; an empty sheet when there is none.
    void LoadBill(int billId);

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
    QAction* actAddLine = nullptr;
    QAction* actDeleteLine = nullptr;
    QAction* actBatchAudit = nullptr;
    QAction* actReport = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void firstShown() override;
    void openBill(int billId) override { LoadBill(billId); }
    void showStoredBill() override { LoadBill(m_bill.Id); }
    TBillQuery findQuery() const override;
    QString askBillCode() override;

private:
    // Enter in the lines: the next cell, a new line, or the remark.
    void enterInLines();
    void buildUi();
    void loadLookups();
    void showBill();
    void applyReadOnly();
    void updateTotal();
    bool validateBill();
    // Collects the sheet into the bill and saves it; 0 with the message
    // shown when the save failed (the sheet stays as it is).
    int saveBill();
    bool auditStored(int billId);
    void step(bool forward);

    TExpenseBill m_bill;
    int m_defaultType = 1;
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
