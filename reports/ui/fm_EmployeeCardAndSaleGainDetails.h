#pragma once

#include "reports/EmpGainDetails.h"
#include "reports/ui/fm_WaitedRangeSheet.h"

#include <memory>

class QCheckBox;
class QStandardItemModel;

// The commission rows of employees' sale entries and card issues and
// top-ups over a range of days, filtered by job, employee and kind, with the
// sums of base and commission. The count and the sums are read on a worker
// thread while the wait dialog shows; the grid then shows the first rows and
// reads the others as it scrolls, so that years of rows are never all held.
class Tfm_EmployeeCardAndSaleGainDetails : public Tfm_WaitedRangeSheet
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

    QComboBox* EmployeeBox() const { return m_employee; }
    QComboBox* GainCateBox() const { return m_gainCate; }
    QCheckBox* HasGainMoneyOnlyBox() const { return m_hasGainOnly; }
    QPushButton* PrintButton() const { return m_print; }
    QStandardItemModel* Model() const { return m_model; }

private:
    void fillEmployees();
    void showRows();
    void appendRows(int count);
    void fetchAllRows();
    void updateState();

    bool m_hasResult = false;
    QList<TEmpSaleCardGainDetails::Row> m_rows;
    std::unique_ptr<TEmpSaleCardGainDetails::RowReader> m_reader;
    TEmpSaleCardGainDetails::Totals m_totals;

    QComboBox* m_employee;
    QComboBox* m_gainCate;
    QCheckBox* m_hasGainOnly;
    QPushButton* m_print;
    QStandardItemModel* m_model;
};
