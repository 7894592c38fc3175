#pragma once

#include "reports/EmpSaleTotal.h"
#include "sales/DMBillPrint.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class TGridFooter;

// "员工业绩汇总表": one employee's items with bills, quantity, turnover and
// commission over a range of days, the card-issue and top-up commissions,
// and a block of totals; printed through a template with a print preview,
// exported from the grid and drawn as a bar chart.
class TfrmEmpSaleTotal : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEmpSaleTotal(QWidget* parent = nullptr);

    static void Execute();

    // "开始查询": checks the start date, the end date and the employee in that
    // order (a failure shows its message and puts the focus there).
    void RunSummary();
    void ClearSummary();
    // The laid-out report of the current result.
    TDMBillPrint::TDocument PrepareReport() const;
    // "打印预览", "导出Excel", "统计图".
    void Preview();
    void Export();
    void DrawChart();
    // A report variable: the text of the box of the same meaning.
    QString ReportValue(const QString& name) const;
    // The variables the summary sheet's template can name.
    static QStringList ReportVariables();

    QComboBox* EmployeeBox() const { return m_employee; }
    QDateEdit* BeginDate() const { return m_begin; }
    QDateEdit* EndDate() const { return m_end; }
    QCheckBox* CardGainBox() const { return m_cardGain; }
    QPushButton* FindButton() const { return m_find; }
    QPushButton* PreviewButton() const { return m_preview; }
    QPushButton* ExportButton() const { return m_export; }
    QPushButton* ChartButton() const { return m_chart; }
    QTableView* Grid() const { return m_grid; }
    QStandardItemModel* Model() const { return m_model; }
    TGridFooter* Footer() const { return m_footer; }
    // The totals box of a name ("C_MoneyTotal", ...).
    QLineEdit* TotalBox(const QString& name) const;

private:
    void showResult(const TEmpSaleTotal::Result& result);

    QComboBox* m_employee;
    QDateEdit* m_begin;
    QDateEdit* m_end;
    QCheckBox* m_cardGain;
    QPushButton* m_find;
    QPushButton* m_preview;
    QPushButton* m_export;
    QPushButton* m_chart;
    QTableView* m_grid;
    QStandardItemModel* m_model;
    TGridFooter* m_footer;
    QList<QLineEdit*> m_totals;
};
