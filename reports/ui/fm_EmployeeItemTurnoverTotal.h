#pragma once

#include "reports/EmpGainDetails.h"
#include "reports/ui/fm_WaitedRangeSheet.h"

class QCheckBox;
class QStandardItemModel;
class QTabBar;

// The employees of one job compared item by item over a range of days: one
// row per service (or product) and per employee a group of columns with the
// customers, the turnover and the item commission, summed from the daily
// item turnover on a worker thread while the wait dialog shows.
class Tfm_EmployeeItemTurnoverTotal : public Tfm_WaitedRangeSheet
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

    QComboBox* CategoryBox() const { return m_category; }
    QCheckBox* SplitSexBox() const { return m_splitSex; }
    QCheckBox* SplitDesignatedBox() const { return m_splitDesignated; }
    QTabBar* KindTabs() const { return m_tabs; }
    QStandardItemModel* Model() const { return m_model; }

private:
    void fillCategories();
    void showTotals(const TEmpItemTurnoverTotal::Result& result);
    void updateState();

    int m_itemKind = 1;
    bool m_loaded = false;
    QList<TEmpItemTurnoverTotal::Employee> m_employees;

    QComboBox* m_category;
    QCheckBox* m_splitSex;
    QCheckBox* m_splitDesignated;
    QTabBar* m_tabs;
    QStandardItemModel* m_model;
};
