/*
 * Declares a dialog that puts a TBillTrialSheet behind grids, edit controls and buttons. The
 * dialog owns the sheet through a unique_ptr, while its widgets, item models and commission rows
 * are plain pointers that start as null. Public getters hand many of these objects out, so other
 * code can drive the dialog and read what it shows. Bills and lines are addressed by integer id,
 * with 0 meaning that none is current.
 */
#pragma once

#include "sales/BillTrialSheet.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QToolButton;
// Only declared here, so code that does more than pass the CommissionRows() pointer along needs
// the full definition of this class as well.
class TBillTrialCommissionRows;

// "收银帐单审核": a manager goes through the settled bills of one business
// day, corrects the serving employees, commission and turnover of each
// line, a bill's extra code and the customer's sex, the line notes, and
// marks bills audited.
class Tfm_BillTrialSheet : public QDialog
{
    Q_OBJECT
public:
    // With the default null parent no other widget deletes the dialog, so its creator must manage
    // its lifetime.
    Tfm_BillTrialSheet(const QSqlDatabase& db, const TBillTrialOptions& options, QWidget* parent = nullptr);
    ~Tfm_BillTrialSheet() override;

    // Creates the sheet, loads it and shows it modally.
    static void ShowBillAudit(const QSqlDatabase& db, const TBillTrialOptions& options,
                              QWidget* parent = nullptr);

    void Load();

    // Borrowed pointer: the unique_ptr in the dialog keeps ownership, so callers must neither
    // delete the sheet nor use it after the dialog is gone.
    TBillTrialSheet* Sheet() const { return m_sheet.get(); }
    TBillTrialCommissionRows* CommissionRows() const { return m_commission; }
    // The const on this getter and those below protects only the dialog's own pointer. The widget
    // it returns is fully mutable, so a caller can change what the dialog shows.
    QComboBox* Days() const { return m_days; }
    QComboBox* Cashiers() const { return m_cashiers; }
    QComboBox* AuditState() const { return m_auditState; }
    QLineEdit* AddCodeFind() const { return m_addCodeFind; }
    QComboBox* BillRange() const { return m_range; }
    QComboBox* Order() const { return m_order; }
    QCheckBox* UnionTogether() const { return m_unionTogether; }
    QTableView* BillGrid() const { return m_billGrid; }
    QTableView* EntryGrid() const { return m_entryGrid; }
    QTableView* CommissionGrid() const { return m_commissionGrid; }
    QTableView* PaymentGrid() const { return m_payGrid; }
    QCheckBox* AuditBox() const { return m_audited; }
    QPushButton* EditHeaderButton() const { return m_editHeader; }
    QPushButton* SaveHeaderButton() const { return m_saveHeader; }
    QLineEdit* AddCodeEdit() const { return m_addCode; }
    QComboBox* SexEdit() const { return m_sex; }
    QPushButton* SaveCommissionButton() const { return m_saveCommission; }
    QPushButton* RevertCommissionButton() const { return m_revertCommission; }
    QPlainTextEdit* NoteEdit() const { return m_note; }
    QPushButton* SaveNoteButton() const { return m_saveNote; }
    QPushButton* CancelNoteButton() const { return m_cancelNote; }
    QTabWidget* Pages() const { return m_pages; }
    QLabel* StatusText() const { return m_status; }
    QAction* RecalcDayAction() const { return m_recalcDay; }
    QAction* RefreshDayAction() const { return m_refreshDay; }

    // The listed bill and line that are current (0 when none).
    int CurrentBillId() const;
    int CurrentEntryId() const;
    // Selects a listed bill / a line of the current bill.
    void SelectBill(int billId);
    void SelectEntry(int entryId);

private:
    void buildUi();
    void openDay();
    void applyFilter(int keepBillId);
    void billChanged();
    void entryChanged();
    void paymentChanged();
    // Asks whether to save edited commission rows before they are left;
    // false when saving them failed.
    bool settleEditedRows();
    void saveCommission();
    void toggleAudit(bool on);
    void editHeader();
    void saveHeader();
    void noteEdited();
    void saveNote();
    void cancelNote();
    void recalcDay();
    void refreshDay();
    void updateControls();
    // Returned by value, so a filter already taken does not change when the controls are altered
    // afterwards.
    TTrialFilter filter() const;

    std::unique_ptr<TBillTrialSheet> m_sheet;
    TBillTrialCommissionRows* m_commission = nullptr;
    bool m_loaded = false;
    bool m_guard = false;
    bool m_headerEditing = false;
    bool m_noteModified = false;
    // Starts at 0, the same value CurrentBillId() gives when no bill is current; m_shownEntry
    // below follows the same rule for lines.
    int m_shownBill = 0;
    int m_shownEntry = 0;

    // This pointer and the ones below begin as null, so a getter called before its widget exists
    // returns null, not an undefined address.
    QComboBox* m_days = nullptr;
    QComboBox* m_cashiers = nullptr;
    QComboBox* m_auditState = nullptr;
    QLineEdit* m_addCodeFind = nullptr;
    QComboBox* m_range = nullptr;
    QComboBox* m_order = nullptr;
    QCheckBox* m_unionTogether = nullptr;
    // Has no public getter, and neither do the item models, the inner tab widget or the time grid.
    // Code using this class therefore does not depend on them by name.
    QToolButton* m_special = nullptr;
    QAction* m_recalcDay = nullptr;
    QAction* m_refreshDay = nullptr;
    QTableView* m_billGrid = nullptr;
    QStandardItemModel* m_billModel = nullptr;
    QCheckBox* m_audited = nullptr;
    QPushButton* m_editHeader = nullptr;
    QPushButton* m_saveHeader = nullptr;
    QLineEdit* m_addCode = nullptr;
    QComboBox* m_sex = nullptr;
    QTabWidget* m_pages = nullptr;
    QTableView* m_entryGrid = nullptr;
    QStandardItemModel* m_entryModel = nullptr;
    QTabWidget* m_entryTabs = nullptr;
    QTableView* m_commissionGrid = nullptr;
    QPushButton* m_saveCommission = nullptr;
    QPushButton* m_revertCommission = nullptr;
    QPlainTextEdit* m_note = nullptr;
    QPushButton* m_saveNote = nullptr;
    QPushButton* m_cancelNote = nullptr;
    QTableView* m_payGrid = nullptr;
    QStandardItemModel* m_payModel = nullptr;
    QTableView* m_timeGrid = nullptr;
    QStandardItemModel* m_timeModel = nullptr;
    QLabel* m_status = nullptr;
};
