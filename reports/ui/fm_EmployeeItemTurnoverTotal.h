#pragma once

#include "reports/EmpGainDetails.h"

#include <QDialog>
#include <QSqlDatabase>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTabBar;
class QTableView;
class TGridFooter;
class Tfrm_DateRangePanel;

// The employees of one job compared item by item over a range of days: one
// row per service (or product) and per employee a group of columns with the
// customers, the turnover and the item commission, summed from the daily
// item turnover on a worker thread while the wait dialog shows.
class Tfm_EmployeeItemTurnoverTotal : public QDialog
{
    Q_OBJECT
public:
    // Without a connection the sums come from the common second connection.
    explicit Tfm_EmployeeItemTurnoverTotal(const QSqlDatabase& db = QSqlDatabase(),
                                           QWidget* parent = nullptr);

    static void Execute(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);

    // "提取业绩数据" and "导出业绩数据".
    void ExtractTotals();
    void ExportTotals();
    // Back to empty: no items, no employee columns.
    void ResetTotals();

    TEmpItemTurnoverTotal::Filter CurrentFilter() const;
    bool IsLoaded() const { return m_loaded; }
    int ItemKind() const { return m_itemKind; }
    // The employees that have columns, in column order.
    QList<int> EmployeeIds() const;
    // The shortest time the wait shows after the sums are read (seconds).
    void SetMinimumWait(int seconds) { m_minimumWait = seconds; }

    Tfrm_DateRangePanel* DateFrame() const { return m_dates; }
    QComboBox* JobBox() const { return m_job; }
    QComboBox* CategoryBox() const { return m_category; }
    QCheckBox* SplitSexBox() const { return m_splitSex; }
    QCheckBox* SplitDesignatedBox() const { return m_splitDesignated; }
    QPushButton* GetButton() const { return m_get; }
    QPushButton* ExportButton() const { return m_export; }
    QTabBar* KindTabs() const { return m_tabs; }
    QTableView* Grid() const { return m_grid; }
    QStandardItemModel* Model() const { return m_model; }
    TGridFooter* Footer() const { return m_footer; }
    QLabel* StatusText() const { return m_status; }

private:
    void fillCategories();
    void showTotals(const TEmpItemTurnoverTotal::Result& result);
    void updateState();

    QSqlDatabase m_db;
    int m_itemKind = 1;
    bool m_loaded = false;
    int m_minimumWait = 3;
    QList<TEmpItemTurnoverTotal::Employee> m_employees;

    Tfrm_DateRangePanel* m_dates;
    QComboBox* m_job;
    QComboBox* m_category;
    QCheckBox* m_splitSex;
    QCheckBox* m_splitDesignated;
    QPushButton* m_get;
    QPushButton* m_export;
    QTabBar* m_tabs;
    QTableView* m_grid;
    QStandardItemModel* m_model;
    TGridFooter* m_footer;
    QLabel* m_status;
};
