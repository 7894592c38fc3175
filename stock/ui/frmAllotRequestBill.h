#pragma once

#include "stock/AllotRequest.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class TGridFooter;
class Tfm_RemoteCallWaitDlg;

// "创建或修改调拨申请": one allot request bill with its lines; a new or
// returned bill takes products from the warehouse's available stock and is
// committed, a pending or returned one can be voided.
class TfrmAllotRequestBill : public QDialog
{
    Q_OBJECT
public:
    // Loads the bill (0: a new one), shows it modally and frees it; true
    // when it was committed or voided. A failed load is shown and the
    // window does not open.
    static bool ShowBill(Tdm_RemoteSvr* link, int billId, QWidget* parent = nullptr);

    explicit TfrmAllotRequestBill(Tdm_RemoteSvr* link, QWidget* parent = nullptr);
    ~TfrmAllotRequestBill() override;

    // Loads the bill; raises on failure.
    void Load(int billId);

    // The commands (each after its question).
    void AddItems();
    void ClearCurrent();
    void ClearAll();
    void CommitBill();
    void VoidBill();

    TAllotRequestBill& Bill() { return *m_bill; }
    QTableView* Grid() const { return m_grid; }
    QStandardItemModel* Model() const { return m_model; }
    TGridFooter* Footer() const { return m_footer; }

private:
    TAllotRequestBill::TWaitDialog waitDialog();
    void showHead();
    void fillLines();
    void setButtons();

    std::unique_ptr<Tfm_RemoteCallWaitDlg> m_ownWait;
    TAllotRequestBill* m_bill = nullptr;
    QLineEdit* m_code = nullptr;
    QLineEdit* m_created = nullptr;
    QLineEdit* m_completed = nullptr;
    QLabel* m_status = nullptr;
    QPlainTextEdit* m_cause = nullptr;
    QStandardItemModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    TGridFooter* m_footer = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_clearCurrent = nullptr;
    QPushButton* m_clearAll = nullptr;
    QPushButton* m_commit = nullptr;
    QPushButton* m_void = nullptr;
};
