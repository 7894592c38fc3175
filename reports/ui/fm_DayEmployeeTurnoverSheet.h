#pragma once

#include "reports/EmployeeTurnoverSheet.h"
#include "reports/TurnoverColumnModel.h"
#include "reports/ui/StatisticSheetWindow.h"

#include <atomic>
#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimer;
class TTurnoverSheetGrid;

// The commission settings the sheet is opened with (the employee settings
// 109, 116, 108, 107, 112, 109 with 118, and 117).
struct TTurnoverSheetSettings
{
    int mode = TEmployeeTurnoverSheet::DayMode;
    bool byItemCategory = false;
    int calcMode = 1;
    bool tierByTier = false;
    bool distSpecify = false;
    bool distBillKind = false;
    bool categoryTiers = false;
    int monthFirstDay = 1;
    // A read-only opening: the statistic classes cannot be edited.
    bool readOnly = false;
};

// The employees' turnover and commission of a business day (day mode) or of
// a business month or date range (month mode): fixed figures, dynamic
// item-kind columns by statistic class or item category, and in a business
// month the turnover-tier commission.
class Tfm_DayEmployeeTurnoverSheet : public TStatisticSheetWindow
{
    Q_OBJECT
public:
    explicit Tfm_DayEmployeeTurnoverSheet(const TTurnoverSheetSettings& settings,
                                          const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);

    // Shows the sheet modally; in month mode the first day chosen is
    // handed back in the settings.
    static void Execute(TTurnoverSheetSettings& settings, const QSqlDatabase& db = QSqlDatabase(),
                        QWidget* parent = nullptr);

    // The steps (the timer runs Initialize once, 10 ms after showing).
    void Initialize();
    void SetupTitles();
    void BuildColumns();
    void FillEmployees();
    void ResetResult();
    // Reads the figures on a worker with a connection of its own while the
    // calculation progress and "停止" show, then fills the grid. A stop
    // leaves the sheet as it was before the calculation.
    void Calculate();
    void EditStatisticClasses();
    // Stops a running calculation.
    void StopCalculation();
    bool IsCalculating() const { return bool(m_cancel); }

    // Called on the worker before it reads, with the stop flag (for tests
    // that must stop a read at a known point).
    using ReadHook = std::function<void(const std::atomic_bool& stop)>;
    void SetReadHook(ReadHook hook) { m_readHook = std::move(hook); }

    bool IsInitialized() const { return m_initialized; }
    int MonthFirstDay() const;
    const TItemKindColumnPlan& Plan() const { return m_plan; }

    QComboBox* JobBox() const { return m_job; }
    QComboBox* DayBox() const { return m_day; }
    QComboBox* RangeKindBox() const { return m_rangeKind; }
    QComboBox* MonthBox() const { return m_month; }
    QComboBox* FirstDayBox() const { return m_firstDay; }
    QDateEdit* FromDate() const { return m_from; }
    QDateEdit* ToDate() const { return m_to; }
    QRadioButton* BillKindButton(int kind) const;
    QCheckBox* SplitBox() const { return m_split; }
    QPushButton* ClassButton() const { return m_classes; }
    QLabel* Explanation() const { return m_explain; }
    TTurnoverColumnModel* Model() const { return m_model; }
    QTimer* InitTimer() const { return m_timer; }
    QWidget* CalcArea() const { return m_calcArea; }
    QPushButton* StopButton() const { return m_stop; }

public slots:
    void reject() override;

private:
    int billKind() const;
    void applyJobFilter();
    void updateButtons();
    void setCalculating(bool calculating);

    TTurnoverSheetSettings m_settings;
    bool m_initialized = false;
    bool m_settingTitles = false;
    TItemKindColumnPlan m_plan;

    TTurnoverColumnModel* m_model;
    QComboBox* m_job;
    QStackedWidget* m_periodPages;
    QComboBox* m_day;
    QComboBox* m_rangeKind;
    QStackedWidget* m_monthPages;
    QComboBox* m_month;
    QComboBox* m_firstDay;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QGroupBox* m_billBox;
    QButtonGroup* m_billKinds;
    QCheckBox* m_split;
    QPushButton* m_classes;
    QLabel* m_explain;
    QWidget* m_calcArea;
    QProgressBar* m_calcBar;
    QPushButton* m_stop;
    std::shared_ptr<std::atomic_bool> m_cancel; // set while a calculation runs
    ReadHook m_readHook;
    QWidget* m_initArea;
    QProgressBar* m_initBar;
    QTimer* m_timer;
};
