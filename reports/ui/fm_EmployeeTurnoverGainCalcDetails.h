#pragma once

#include "reports/EmpTurnoverGainCalc.h"
#include "reports/EmployeeTurnoverSheet.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTabBar;
class QTableView;
class QTimer;
class QWidget;
class TGridFooter;

// "营业月份员工业绩(区分项目类别)提成计算明细": how one employee's
// turnover-tier commission of a business month comes about, per item
// category or turnover statistics category, split by bill kind and
// designated customers as the commission settings do; and where the
// calculation mode, the tier mode and the month's first day are chosen.
class Tfm_EmployeeTurnoverGainCalcDetails : public QDialog
{
    Q_OBJECT
public:
    Tfm_EmployeeTurnoverGainCalcDetails(int calcMode, bool distSpecify, bool distBillKind,
                                        bool perItemKindTiers, bool tierByTier, int monthFirstDay,
                                        QWidget* parent = nullptr);

    // Shows the window modally; afterwards the mode, the tier mode (true
    // tier by tier) and the first day chosen in it.
    static void Execute(int& calcMode, bool distSpecify, bool distBillKind, bool perItemKindTiers,
                        bool& tierByTier, int& monthFirstDay);

    // The chosen values.
    int CalcMode() const;
    bool TierByTier() const;
    int MonthFirstDay() const;
    int CategoryMode() const { return m_categoryMode; }
    bool IsCalculated() const { return m_calculated; }
    bool IsComputing() const { return m_computing; }
    // The business month of the chosen month and first day.
    TEmployeeTurnoverSheet::Period MonthPeriod() const;
    // The employee whose row is current; 0 when none.
    int CurrentEmployeeId() const;

    // Back to the categories without figures (after any change of the
    // employee, month, first day or modes).
    void ResetGainResult();
    // "计算当前员工提成明细": the figures come on the timer's first tick.
    void StartGainCalculation();
    // "逐项目计算提成明细".
    void ShowCalcDetails();

    QComboBox* JobBox() const { return m_job; }
    QTableView* EmployeeGrid() const { return m_employees; }
    QStandardItemModel* EmployeeModel() const { return m_employeeModel; }
    QComboBox* MonthBox() const { return m_month; }
    QComboBox* FirstDayBox() const { return m_firstDay; }
    QRadioButton* ModeRadio(int mode) const;
    QRadioButton* TierRadio(bool tierByTier) const;
    QPushButton* CalcButton() const { return m_calc; }
    QPushButton* DetailsButton() const { return m_details; }
    QWidget* ProgressPanel() const { return m_progressPanel; }
    QTableView* Grid() const { return m_grid; }
    QStandardItemModel* Model() const { return m_model; }
    TGridFooter* Footer() const { return m_footer; }
    QTabBar* Tabs() const { return m_tabs; }

private:
    void prepare(int calcMode, bool tierByTier, int monthFirstDay);
    void applyJobFilter();
    void loadRows(int employeeId, const QDateTime& start, const QDateTime& end);
    void computeFigures();
    void applyTab(int tab);
    void updateFooter();
    void updateButtons();

    TEmpTurnoverGainCalc::Options m_options;
    int m_categoryMode = 1;
    bool m_initialised = false;
    bool m_calculated = false;
    bool m_computing = false;
    bool m_rowsOpen = false;
    QList<TEmpTurnoverGainCalc::Employee> m_allEmployees;
    QList<TEmpTurnoverGainCalc::Category> m_rows;

    QComboBox* m_job;
    QTableView* m_employees;
    QStandardItemModel* m_employeeModel;
    QComboBox* m_month;
    QComboBox* m_firstDay;
    QButtonGroup* m_modes;
    QButtonGroup* m_tiers;
    QPushButton* m_calc;
    QPushButton* m_details;
    QWidget* m_progressPanel;
    QProgressBar* m_progress;
    QTableView* m_grid;
    QStandardItemModel* m_model;
    TGridFooter* m_footer;
    QTabBar* m_tabs;
    QTimer* m_timer;
};
