#pragma once

#include "reports/EmpTurnoverGainCalc.h"

#include <QDialog>
#include <QSqlDatabase>

class QButtonGroup;
class QComboBox;
class QLabel;
class QStandardItemModel;
class QTabBar;
class QTableView;
class TGridFooter;

// "员工业绩分段提成逐项目计算明细": the rows of the last per-entry
// turnover-tier calculation, one per sale line of the employee, with the
// tiers' rates and the commission on the turnover and on the customer
// count, filtered by category, designated customers and business day.
class Tfm_EmployeeTurnoverGainItemCalcDetails : public QDialog
{
    Q_OBJECT
public:
    // The rows are read on the connection given; without one on the
    // connection of the data-access object, where the calculation ran.
    explicit Tfm_EmployeeTurnoverGainItemCalcDetails(const QSqlDatabase& db = QSqlDatabase(),
                                                     QWidget* parent = nullptr);

    static void Execute(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);

    void ApplyFilter();
    TEmpTurnoverGainCalc::DetailFilter CurrentFilter() const;
    // The rows shown, in their order.
    const QList<TEmpTurnoverGainCalc::Detail>& ShownRows() const { return m_shown; }

    QTabBar* Tabs() const { return m_tabs; }
    QComboBox* CategoryBox() const { return m_category; }
    QComboBox* DateBox() const { return m_date; }
    QButtonGroup* SpecifyGroup() const { return m_specify; }
    QButtonGroup* OrderGroup() const { return m_order; }
    QTableView* Grid() const { return m_grid; }
    QStandardItemModel* Model() const { return m_model; }
    TGridFooter* Footer() const { return m_footer; }
    QLabel* CountText() const { return m_count; }

private:
    void fillCategories();

    QList<TEmpTurnoverGainCalc::Detail> m_all;
    QList<TEmpTurnoverGainCalc::Detail> m_shown;

    QTabBar* m_tabs;
    QComboBox* m_category;
    QComboBox* m_date;
    QButtonGroup* m_specify;
    QButtonGroup* m_order;
    QTableView* m_grid;
    QStandardItemModel* m_model;
    TGridFooter* m_footer;
    QLabel* m_count;
};
