#pragma once

#include "reports/MonthContrastSheets.h"
#include "reports/ui/StatisticSheetWindow.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabBar;
class TTurnoverColumnModel;
class TTurnoverSheetGrid;

// The twelve months of a business year side by side: per employee the
// credited turnover (with a job filter and an item category), or per item
// category its sales (with tabs for all, services, products). "提取数据"
// computes the shown rows; a change of year (or of the item category)
// empties the months again.
class Tfm_MonthTurnoverContrastSheet : public TStatisticSheetWindow
{
    Q_OBJECT
public:
    Tfm_MonthTurnoverContrastSheet(TMonthContrastSheet::Kind kind, const QSqlDatabase& db, QWidget* parent);

    void Calculate();
    void ResetResult();

    QComboBox* YearBox() const { return m_year; }
    QComboBox* JobBox() const { return m_job; }           // employees only
    QComboBox* ItemKindBox() const { return m_itemKind; } // employees only
    QTabBar* ItemModeTabs() const { return m_tabs; }      // item categories only
    QLabel* StatusText() const { return m_status; }
    TTurnoverColumnModel* Model() const { return m_model; }

private:
    void applyFilter();
    void updateState();

    TMonthContrastSheet::Kind m_kind;
    int m_itemMode = 0;

    TTurnoverColumnModel* m_model;
    QComboBox* m_year;
    QComboBox* m_job = nullptr;
    QComboBox* m_itemKind = nullptr;
    QTabBar* m_tabs = nullptr;
    QWidget* m_progressArea;
    QProgressBar* m_progress;
    QLabel* m_status;
};

// "员工每月业绩对比表".
class Tfm_EmployeeMonthTurnoverContrastSheet : public Tfm_MonthTurnoverContrastSheet
{
    Q_OBJECT
public:
    explicit Tfm_EmployeeMonthTurnoverContrastSheet(const QSqlDatabase& db = QSqlDatabase(),
                                                    QWidget* parent = nullptr);
    static void Execute(const QSqlDatabase& db = QSqlDatabase());
};

// "项目种类月营业额比较表".
class Tfm_ItemKindTurnoverMonthContrastSheet : public Tfm_MonthTurnoverContrastSheet
{
    Q_OBJECT
public:
    explicit Tfm_ItemKindTurnoverMonthContrastSheet(const QSqlDatabase& db = QSqlDatabase(),
                                                    QWidget* parent = nullptr);
    static void Execute(const QSqlDatabase& db = QSqlDatabase());
};
