#pragma once

#include <QDialog>
#include <memory>

class QLabel;
class QTableView;
class QToolButton;
class TGridFooter;
class TMemoryPickList;

// The serving employees dialog (服务员工) of the current service or product
// line of a classic-mode bill: who served the line and whether the customer
// asked for them. Works on the entry employees of the sale data module,
// opened for the line that is current when the dialog shows; it stays on
// that line until it closes, and shows the line afresh every time.
class TfrmSaleEntryEmployee : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSaleEntryEmployee(QWidget* parent = nullptr);
    ~TfrmSaleEntryEmployee() override;

    // True for a product line, false for a service line; set before showing.
    void SetProductKind(bool product) { m_product = product; }
    bool IsProductKind() const { return m_product; }
    // Loads the current line's employees and appends an empty row (done
    // when the dialog shows, unless called for this showing already).
    void Prepare();
    // The bill and the line the dialog works on (0 before Prepare).
    int BillId() const { return m_billId; }
    int EntryId() const { return m_entryId; }

    // The toolbar commands.
    void Append();
    void Save();
    void DeleteCurrent();

    QTableView* Grid() const { return m_grid; }
    TGridFooter* Footer() const { return m_footer; }
    QLabel* InfoLine() const { return m_info; }
    QToolButton* AddButton() const { return m_add; }
    QToolButton* SaveButton() const { return m_save; }
    QToolButton* DeleteButton() const { return m_delete; }
    QToolButton* ExitButton() const { return m_exit; }
    // The texts of the employee pick list, and the id behind a text.
    QStringList EmployeeTexts() const;
    int EmployeeIdOf(const QString& text) const;
    // Puts the employee into a row as when chosen in the grid.
    void ChooseEmployee(int row, int employeeId);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void changeEvent(QEvent* event) override;

private:
    int kind() const { return m_product ? 1 : 0; }
    void employeeChanged(int row);
    void updateFooter();

    void setUpColumns();

    bool m_product = false;
    bool m_prepared = false;
    bool m_preparing = false;
    bool m_closing = false;
    bool m_columnsSet = false;
    bool m_choosing = false;
    int m_billId = 0;
    int m_entryId = 0;
    std::unique_ptr<TMemoryPickList> m_pickList;
    QTableView* m_grid;
    TGridFooter* m_footer;
    QLabel* m_info;
    QToolButton* m_add;
    QToolButton* m_save;
    QToolButton* m_delete;
    QToolButton* m_exit;
};
