#pragma once

#include "reports/TurnoverColumnModel.h"
#include "reports/ui/StatisticSheetWindow.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;
class TTurnoverSheetGrid;

// A month of business day by day: one row per day, the item-kind columns
// by statistic class, a bill range. "提取数据" computes the days; a change
// of month, bill range or classes returns to the days without figures.
// The preparation runs on the first timer tick after the window shows.
class Tfm_DayTurnoverMonthSheetBase : public TStatisticSheetWindow
{
    Q_OBJECT
public:
    void Initialize();
    void BuildItemKindColumns();
    void BuildDayRows();
    void ResetDayRows();
    void CalcDayFigures();
    void EditStatisticClasses();

    bool IsInitialized() const { return m_initialized; }
    QComboBox* MonthBox() const { return m_month; }
    QRadioButton* BillKindRadio(int kind) const { return m_billKinds[kind]; }
    QPushButton* ClassButton() const { return m_classes; }
    TTurnoverColumnModel* Model() const { return m_model; }

protected:
    // The bill-range radios: all, bills without card swipe, card-swipe
    // bills.
    Tfm_DayTurnoverMonthSheetBase(const QList<TSheetField>& fixedFields, const TItemKindColumnSet& columns,
                                  const QStringList& billKindTexts, const QSqlDatabase& db, QWidget* parent);
    // The window's own boxes before the month (employee sheet).
    virtual void prepareFilters() {}
    // Computes the day rows of the model.
    virtual void calculate(const QList<TItemKindGroup>& groups, int billKind,
                           const std::function<void(int, int)>& progress) = 0;
    QHBoxLayout* FilterLayout() const { return m_filters; }
    void SetNote(const QString& note);
    int billKind() const;

private:
    void updateButtons();

    TItemKindColumnSet m_columns;
    bool m_initialized = false;
    TItemKindColumnPlan m_plan;

    TTurnoverColumnModel* m_model;
    QHBoxLayout* m_filters;
    QComboBox* m_month;
    QRadioButton* m_billKinds[3];
    QPushButton* m_classes;
    QLabel* m_note;
    QWidget* m_initArea;
    QProgressBar* m_initBar;
    QWidget* m_calcArea;
    QProgressBar* m_calcBar;
    QTimer* m_timer;
};

// "员工每天业绩对比表": one employee's days.
class Tfm_EmployeeDayTurnoverMonthSheet : public Tfm_DayTurnoverMonthSheetBase
{
    Q_OBJECT
public:
    explicit Tfm_EmployeeDayTurnoverMonthSheet(const QSqlDatabase& db = QSqlDatabase(),
                                               QWidget* parent = nullptr);
    static void Execute(const QSqlDatabase& db = QSqlDatabase());

    QComboBox* JobBox() const { return m_job; }
    QComboBox* EmployeeBox() const { return m_employee; }

protected:
    void prepareFilters() override;
    void calculate(const QList<TItemKindGroup>& groups, int billKind,
                   const std::function<void(int, int)>& progress) override;

private:
    void fillEmployees();

    QComboBox* m_job;
    QComboBox* m_employee;
    bool m_refilling = false;
};

// "每天营业对比表": the shop's days.
class Tfm_DayTurnoverMonthSheet : public Tfm_DayTurnoverMonthSheetBase
{
    Q_OBJECT
public:
    explicit Tfm_DayTurnoverMonthSheet(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);
    static void Execute(const QSqlDatabase& db = QSqlDatabase());

protected:
    void calculate(const QList<TItemKindGroup>& groups, int billKind,
                   const std::function<void(int, int)>& progress) override;
};
