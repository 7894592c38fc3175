#pragma once

#include "reports/EmpGainDetails.h"

#include <QDialog>
#include <QSqlDatabase>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;
class TGridFooter;
class Tfrm_DateRangePanel;

// The commission rows of employees' sale entries and card issues and
// top-ups over a range of days, filtered by job, employee and kind, with the
// sums of base and commission. The count and the sums are read on a worker
// thread while the wait dialog shows; the grid then shows the first rows and
// reads the others as it scrolls, so that years of rows are never all held.
class Tfm_EmployeeCardAndSaleGainDetails : public QDialog
{
    Q_OBJECT
public:
    // Without a connection the rows come from the common second connection.
    explicit Tfm_EmployeeCardAndSaleGainDetails(const QSqlDatabase& db = QSqlDatabase(),
                                                QWidget* parent = nullptr);

    static void Execute(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);

    // "提取提成明细", "打印结果", "导出数据".
    void GetDetails();
    void PrintDetails();
    void ExportData();
    // Back to "no result" after a change of the filters.
    void ResetResult();

    TEmpSaleCardGainDetails::Filter CurrentFilter() const;
    bool HasResult() const { return m_hasResult; }
    // The rows read so far: the first ones, then more as the grid scrolls.
    const QList<TEmpSaleCardGainDetails::Row>& Rows() const { return m_rows; }
    // The shortest time the wait shows after the rows are read (seconds).
    void SetMinimumWait(int seconds) { m_minimumWait = seconds; }

    Tfrm_DateRangePanel* DateFrame() const { return m_dates; }
    QComboBox* JobBox() const { return m_job; }
    QComboBox* EmployeeBox() const { return m_employee; }
    QComboBox* GainCateBox() const { return m_gainCate; }
    QCheckBox* HasGainMoneyOnlyBox() const { return m_hasGainOnly; }
    QPushButton* GetButton() const { return m_get; }
    QPushButton* PrintButton() const { return m_print; }
    QPushButton* ExportButton() const { return m_export; }
    QTableView* Grid() const { return m_grid; }
    QStandardItemModel* Model() const { return m_model; }
    TGridFooter* Footer() const { return m_footer; }
    QLabel* StatusText() const { return m_status; }

private:
    void fillEmployees();
    void showRows();
    void appendRows(int count);
    void fetchAllRows();
    void updateState();

    QSqlDatabase m_db;
    bool m_hasResult = false;
    int m_minimumWait = 3;
    QList<TEmpSaleCardGainDetails::Row> m_rows;
    std::unique_ptr<TEmpSaleCardGainDetails::RowReader> m_reader;
    TEmpSaleCardGainDetails::Totals m_totals;

    Tfrm_DateRangePanel* m_dates;
    QComboBox* m_job;
    QComboBox* m_employee;
    QComboBox* m_gainCate;
    QCheckBox* m_hasGainOnly;
    QPushButton* m_get;
    QPushButton* m_print;
    QPushButton* m_export;
    QTableView* m_grid;
    QStandardItemModel* m_model;
    TGridFooter* m_footer;
    QLabel* m_status;
};
