/*
 * Shows a month's turnover by day, for one employee or for the shop. The base window holds the
 * month box, the bill kinds, the grid and the flow; the two derived windows supply the fixed
 * fields, the column set, the button texts and the calculation, and the employee window adds job
 * and employee boxes. Initialize fills the lists, then builds the item-kind columns and the day
 * rows. CalcDayFigures passes the plan's groups and the bill kind to the derived calculate, which
 * fills the model. A changed choice goes through ResetDayRows, which returns the sheet to
 * uncalculated.
 */
#include "reports/ui/fm_DayTurnoverMonthSheets.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/PickList.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "reports/DayTurnoverMonthSheets.h"
#include "reports/ui/ItemKindClassEditor.h"
#include "reports/ui/ReportParts.h"
#include "reports/ui/TurnoverSheetGrid.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

// The derived window's boxes do not exist yet while this runs, so the work that needs them waits
// for Initialize, which the timer starts later.
Tfm_DayTurnoverMonthSheetBase::Tfm_DayTurnoverMonthSheetBase(const QList<TSheetField>& fixedFields,
                                                             const TItemKindColumnSet& columns,
                                                             const QStringList& billKindTexts,
                                                             const QSqlDatabase& db, QWidget* parent)
    : TStatisticSheetWindow(db, parent), m_columns(columns)
{
    resize(1100, 620);
    m_model = new TTurnoverColumnModel(this);
    m_model->SetFields(fixedFields);

    // Placed in front of the month box for a derived window's own choices; the shop window leaves
    // it empty.
    m_filters = new QHBoxLayout;
    m_month = new QComboBox(this);
    m_month->setObjectName(QStringLiteral("ComboBox_Month"));
    m_month->setMinimumContentsLength(8);
    auto* range = new QGroupBox(QStringLiteral("帐单范围"), this);
    auto* rangeLayout = new QHBoxLayout(range);
    const char* radioNames[] = {"RadioButton_BillKind_All", "RadioButton_BillKind_NonMember",
                                "RadioButton_BillKind_Member"};
    for (int k = 0; k < 3; ++k) {
        // value() gives an empty text for a missing entry, so a list shorter than three leaves a
        // blank button instead of failing.
        m_billKinds[k] = new QRadioButton(billKindTexts.value(k), range);
        m_billKinds[k]->setObjectName(QLatin1String(radioNames[k]));
        rangeLayout->addWidget(m_billKinds[k]);
    }
    m_billKinds[0]->setChecked(true);
    ReportParts::NewSheetCommands(this, m_total, m_export, &m_classes);

    auto* top = new QHBoxLayout;
    top->addLayout(m_filters);
    top->addWidget(new QLabel(QStringLiteral("营业月份"), this));
    top->addWidget(m_month);
    top->addWidget(range);
    top->addStretch(1);
    top->addWidget(m_total);
    top->addWidget(m_classes);
    top->addWidget(m_export);

    m_grid = new TTurnoverSheetGrid(m_model, 2, this);
    m_grid->View()->setObjectName(QStringLiteral("DBGridEh_Details"));
    m_grid->SetFooterCaption(QStringLiteral("dtmDate"), QStringLiteral("合计"));
    m_note = new QLabel(this);
    m_note->hide();
    m_initArea = ReportParts::NewProgressArea(QStringLiteral("初始进度"), &m_initBar, this);
    m_calcArea = ReportParts::NewProgressArea(QStringLiteral("计算进度"), &m_calcBar, this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_note);
    layout->addWidget(m_initArea);
    layout->addWidget(m_calcArea);

    connect(m_month, &QComboBox::currentIndexChanged, this, [this] { ResetDayRows(); });
    for (QRadioButton* radio : m_billKinds)
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            // A switch toggles two buttons; only the one coming on resets the rows.
            if (on)
                ResetDayRows();
        });
    connectCommands([this] { CalcDayFigures(); }, m_classes, [this] { EditStatisticClasses(); });
    m_timer = startPreparation([this] { Initialize(); });
    updateButtons();
}

// An empty note hides the label, so it takes no room under the grid.
void Tfm_DayTurnoverMonthSheetBase::SetNote(const QString& note)
{
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
}

// The answer is the index of the checked button, and 0 if neither of the last two is checked.
int Tfm_DayTurnoverMonthSheetBase::billKind() const
{
    return m_billKinds[2]->isChecked() ? 2 : m_billKinds[1]->isChecked() ? 1 : 0;
}

// May be called again. m_initialized is cleared first, so that changes to the boxes made here do
// not rebuild the day rows one by one through ResetDayRows.
void Tfm_DayTurnoverMonthSheetBase::Initialize()
{
    m_timer->stop();
    m_initialized = false;
    QStringList months;
    if (dm_DAO)
        dm_DAO->ListSaleMonths(months);
    {
        const QSignalBlocker block(m_month);
        m_month->clear();
        m_month->addItems(months);
        const QString now = (dm_Common ? dm_Common->GetNow() : QDateTime::currentDateTime())
                                .toString(QStringLiteral("yyyy-MM"));
        // A month that is not listed gives -1, which becomes 0, the first entry; an empty list
        // leaves nothing selected.
        m_month->setCurrentIndex(std::max(int(months.indexOf(now)), 0));
    }
    prepareFilters();
    // The columns come before the day rows because building them clears the rows.
    BuildItemKindColumns();
    BuildDayRows();
    m_initialized = true;
    m_calculated = false;
    updateButtons();
}

// The rows are dropped first, as their values belong to the old columns. Each caller has to build
// the day rows afterwards, or the grid stays empty.
void Tfm_DayTurnoverMonthSheetBase::BuildItemKindColumns()
{
    m_model->ClearRows();
    m_initArea->show();
    m_initBar->setValue(0);
    const ReportParts::THideWhenDone done(m_initArea);
    m_model->RemoveDynamicFields();
    m_plan = TDayTurnoverMonthSheet::BuildPlan(db(), m_columns);
    // At least 1, since a range of 0 to 0 would show a busy animation.
    m_initBar->setMaximum(std::max(int(m_plan.groups.size()), 1));
    m_model->InsertFields(TDayTurnoverMonthSheet::DynamicPosition, m_plan.fields);
    m_initBar->setValue(m_initBar->maximum());
}

void Tfm_DayTurnoverMonthSheetBase::BuildDayRows()
{
    TDayTurnoverMonthSheet::FillDayRows(*m_model, m_month->currentText());
    m_grid->View()->scrollToTop();
}

// Runs on a change of month, bill kind or employee. The figures on show no longer fit, so the days
// are built anew and export is closed until the next total.
void Tfm_DayTurnoverMonthSheetBase::ResetDayRows()
{
    if (!m_initialized)
        return;
    BuildDayRows();
    m_calculated = false;
    updateButtons();
}

// Calculates in the calling thread, so the window takes no input meanwhile and the callback has to
// repaint the bar itself. m_calculated is set only after calculate has returned; if it raises, the
// sheet stays uncalculated.
void Tfm_DayTurnoverMonthSheetBase::CalcDayFigures()
{
    const int kind = billKind();
    m_calcArea->show();
    m_calcBar->setRange(0, std::max(m_model->AllRowCount(), 1));
    m_calcBar->setValue(0);
    const ReportParts::THideWhenDone done(m_calcArea);
    calculate(m_plan.groups, kind, [this](int day, int) {
        m_calcBar->setValue(day);
        m_calcBar->repaint();
    });
    m_grid->View()->scrollToTop();
    m_calculated = true;
    updateButtons();
}

void Tfm_DayTurnoverMonthSheetBase::EditStatisticClasses()
{
    if (!EditItemKindClasses(db(), this))
        return;
    // New classes mean other columns, so the figures are dropped along with the old ones.
    BuildItemKindColumns();
    BuildDayRows();
    m_calculated = false;
    updateButtons();
}

void Tfm_DayTurnoverMonthSheetBase::updateButtons()
{
    // Total also waits for Initialize, because the columns and day rows it fills are not there
    // before.
    m_total->setEnabled(m_initialized && !m_calculated);
    m_export->setEnabled(m_calculated);
    m_grid->SetFooterVisible(m_calculated);
}

// ---------------------------------------------------------------- one employee

Tfm_EmployeeDayTurnoverMonthSheet::Tfm_EmployeeDayTurnoverMonthSheet(const QSqlDatabase& db, QWidget* parent)
    : Tfm_DayTurnoverMonthSheetBase(
          TEmployeeDayTurnoverMonthSheet::FixedFields(), TEmployeeDayTurnoverMonthSheet::ItemKindColumns(),
          {QStringLiteral("全部"), QStringLiteral("非划卡"), QStringLiteral("划卡")}, db, parent)
{
    setWindowTitle(QStringLiteral("员工每天业绩对比表"));
    m_job = new QComboBox(this);
    m_job->setObjectName(QStringLiteral("ComboBox_PersCategory"));
    m_job->setMinimumContentsLength(10);
    m_employee = new QComboBox(this);
    m_employee->setObjectName(QStringLiteral("ComboBox_Employee"));
    m_employee->setMinimumContentsLength(10);
    FilterLayout()->addWidget(new QLabel(QStringLiteral("工种"), this));
    FilterLayout()->addWidget(m_job);
    FilterLayout()->addWidget(new QLabel(QStringLiteral("员工"), this));
    FilterLayout()->addWidget(m_employee);
    SetNote(QStringLiteral("注：以上“提成额”仅包含项目提成，不包含营业额提成"));

    // A job change only offers its employees; the figures shown stay until
    // the employee, month or bill range changes.
    connect(m_job, &QComboBox::currentIndexChanged, this, [this] {
        // Before Initialize has ended, prepareFilters fills the employees itself, so a job change
        // raised by the list reset is ignored.
        if (IsInitialized())
            run([this] { fillEmployees(); });
    });
    connect(m_employee, &QComboBox::currentIndexChanged, this, [this] {
        // A refill moves the index on clear and again on the first entry; neither is a choice by
        // the operator, so the figures stay.
        if (!m_refilling)
            ResetDayRows();
    });
}

// The job list comes first, as fillEmployees reads the selected job from it.
void Tfm_EmployeeDayTurnoverMonthSheet::prepareFilters()
{
    ReportParts::ResetJobList(m_job);
    fillEmployees();
}

void Tfm_EmployeeDayTurnoverMonthSheet::fillEmployees()
{
    m_refilling = true;
    // Clears the flag on each way out, including the early return and an exception; left set, it
    // would make the window ignore later employee changes.
    struct Done
    {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_refilling};
    m_employee->clear();
    if (!dm_DAO)
        return;
    TPickList employees;
    dm_DAO->FillEmployeeList(employees, m_job->currentData().toInt());
    for (int i = 0; i < employees.count(); ++i)
        m_employee->addItem(employees.textAt(i), employees.idAt(i));
    // Takes the first employee, or none (-1) when the job has no employees.
    m_employee->setCurrentIndex(employees.count() > 0 ? 0 : -1);
}

void Tfm_EmployeeDayTurnoverMonthSheet::calculate(const QList<TItemKindGroup>& groups, int billKind,
                                                  const std::function<void(int, int)>& progress)
{
    // With no employee selected the id is 0 and the calculation is still called.
    const int employee = m_employee->currentIndex() >= 0 ? m_employee->currentData().toInt() : 0;
    TEmployeeDayTurnoverMonthSheet(db()).Calculate(*Model(), groups, employee, billKind, progress);
}

void Tfm_EmployeeDayTurnoverMonthSheet::Execute(const QSqlDatabase& db)
{
    ReportParts::ExecuteModal<Tfm_EmployeeDayTurnoverMonthSheet>(db);
}

// ---------------------------------------------------------------- the shop

Tfm_DayTurnoverMonthSheet::Tfm_DayTurnoverMonthSheet(const QSqlDatabase& db, QWidget* parent)
    : Tfm_DayTurnoverMonthSheetBase(
          TShopDayTurnoverMonthSheet::FixedFields(), TShopDayTurnoverMonthSheet::ItemKindColumns(),
          {QStringLiteral("全部"), QStringLiteral("仅非划卡"), QStringLiteral("仅划卡")}, db, parent)
{
    setWindowTitle(QStringLiteral("每天营业对比表"));
}

// The shop's sheet has no choices beyond the month and the bill kind, so no employee id is passed.
void Tfm_DayTurnoverMonthSheet::calculate(const QList<TItemKindGroup>& groups, int billKind,
                                          const std::function<void(int, int)>& progress)
{
    TShopDayTurnoverMonthSheet(db()).Calculate(*Model(), groups, billKind, progress);
}

void Tfm_DayTurnoverMonthSheet::Execute(const QSqlDatabase& db)
{
    ReportParts::ExecuteModal<Tfm_DayTurnoverMonthSheet>(db);
}
