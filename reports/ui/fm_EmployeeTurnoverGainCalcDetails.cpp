/*
 * Computes an employee's commission in two phases and shows one row per category. The constructor
 * creates and wires the widgets, then prepare() loads the tabs, months, employees and starting
 * options. A change of job, employee, month, first day or mode goes through ResetGainResult(),
 * which drops a pending computation and puts back rows without figures. The calculate button loads
 * the employee's rows and starts a timer, whose tick runs computeFigures(). The numbers sit in the
 * cells' Qt::UserRole, from where updateFooter() sums the visible rows. The flags m_initialised,
 * m_rowsOpen, m_calculated and m_computing decide which steps may run.
 */
#include "reports/ui/fm_EmployeeTurnoverGainCalcDetails.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/ui/FrozenColumns.h"
#include "core/ui/GridFooter.h"
#include "reports/ui/EmployeeGainCells.h"
#include "reports/ui/ReportParts.h"
#include "reports/ui/fm_EmployeeTurnoverGainItemCalcDetails.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Columns 0 and 1 hold code and name, four quarters of four fields fill 2 to 17, and the totals
// run from 18 to 22, hence 23 in all. These constants must change together if a field is added.
constexpr int kGainCalcQuarterCol = 2; // the first quarter field
constexpr int kGainCalcTotalCol = 18;  // the first of the five totals
constexpr int kGainCalcColumns = 23;

// computeFigures() writes a quarter's values by position, so this order has to stay customer
// count, turnover, count commission, turnover commission. The quarter number is appended to each
// name, giving intGuestCount_1 to intGuestCount_4 for the first one.
const char* const kGainCalcQuarterFields[] = {"intGuestCount_", "decTotalMoney_", "decGuestGain_",
                                              "decGainMoney_"};
const char* const kGainCalcTotalFields[] = {"intGuestCount", "decTotalMoney", "decGuestGain",
                                            "decTurnoverGain", "decGainTotal"};
const char* const kGainCalcTotalTitles[] = {"总业绩|客数", "总业绩|金额", "业绩提成汇总|客数",
                                            "业绩提成汇总|业绩额", "业绩提成汇总|总额"};

// Counts "#", money "#.##": a zero shows as an empty cell.
QString gainCalcCountText(qint64 n)
{
    return n == 0 ? QString() : QString::number(n);
}

} // namespace

Tfm_EmployeeTurnoverGainCalcDetails::Tfm_EmployeeTurnoverGainCalcDetails(int calcMode, bool distSpecify,
                                                                         bool distBillKind,
                                                                         bool perItemKindTiers,
                                                                         bool tierByTier, int monthFirstDay,
                                                                         QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("营业月份员工业绩(区分项目类别)提成计算明细"));
    resize(1150, 680);
    m_options.DistSpecify = distSpecify;
    m_options.DistBillKind = distBillKind;
    m_options.PerItemKindTiers = perItemKindTiers;

    // The employees on the left.
    m_job = new QComboBox(this);
    m_job->setObjectName(QStringLiteral("ComboBox_PersCaregory"));
    m_employeeModel = new QStandardItemModel(0, 2, this);
    EmployeeGainCells::SetField(m_employeeModel, 0, QStringLiteral("vhrCode"), QStringLiteral("编号"),
                                DataSetFields::String);
    EmployeeGainCells::SetField(m_employeeModel, 1, QStringLiteral("vhrName"), QStringLiteral("员工姓名"),
                                DataSetFields::String);
    m_employees = new QTableView(this);
    m_employees->setObjectName(QStringLiteral("DBGridEh_Employee"));
    m_employees->setModel(m_employeeModel);
    m_employees->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_employees->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_employees->setSelectionMode(QAbstractItemView::SingleSelection);
    m_employees->verticalHeader()->hide();
    m_employees->setColumnWidth(0, 60);
    m_employees->horizontalHeader()->setStretchLastSection(true);
    auto* left = new QVBoxLayout;
    auto* jobRow = new QHBoxLayout;
    jobRow->addWidget(new QLabel(QStringLiteral("工种"), this));
    jobRow->addWidget(m_job, 1);
    left->addLayout(jobRow);
    left->addWidget(m_employees, 1);
    auto* leftPanel = new QWidget(this);
    leftPanel->setLayout(left);
    leftPanel->setFixedWidth(210);

    // The month and the modes.
    m_month = new QComboBox(this);
    m_month->setObjectName(QStringLiteral("ComboBox_GainMonth"));
    m_firstDay = new QComboBox(this);
    m_firstDay->setObjectName(QStringLiteral("ComboBox_MonthFirstDay"));
    // The days stop at 28, the last one that each month has. An entry's index is its day minus
    // one, a relation that MonthFirstDay() and prepare() rely on.
    for (int d = 1; d <= 28; ++d)
        m_firstDay->addItem(QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0')), d);
    auto* monthRow = new QHBoxLayout;
    monthRow->addWidget(new QLabel(QStringLiteral("提成月份"), this));
    monthRow->addWidget(m_month);
    monthRow->addWidget(new QLabel(QStringLiteral("首日"), this));
    monthRow->addWidget(m_firstDay);
    monthRow->addStretch(1);

    auto* modeBox = new QGroupBox(QStringLiteral("设置业绩分段提成的计算方式"), this);
    auto* modeLayout = new QVBoxLayout(modeBox);
    m_modes = new QButtonGroup(this);
    const QStringList modeTexts = {
        QStringLiteral("1.依据分段设置特性分别单独计算总业绩，然后根据业绩额统一计算提成额"),
        QStringLiteral("2.所有项目计算一个总业绩，然后依据分段设置提成特性逐项目计算提成额"),
        QStringLiteral("3.服务项目、产品项目分别计算一个总业绩，然后依据分段设置提成特性逐项目计算提成额"),
        QStringLiteral("4.项目(统计)类别分别计算一个总业绩，然后依据分段设置提成特性逐项目计算提成额")};
    for (int i = 0; i < modeTexts.size(); ++i) {
        auto* radio = new QRadioButton(modeTexts.at(i), modeBox);
        radio->setObjectName(QStringLiteral("RadioButton_TurnoverCalcCate%1").arg(i + 1));
        // The button ids are the calculation modes 1 to 4 themselves, so that a checked id can go
        // straight into m_options.CalcMode.
        m_modes->addButton(radio, i + 1);
        modeLayout->addWidget(radio);
    }
    auto* note =
        new QLabel(QStringLiteral("注: 第一种计算方式仅用于兼容以前的功能，不计算依据客数的提成，使用第一种"
                                  "计算方式以\n    外的方式计算之后，可以查看逐项目计算提成明细。"),
                   modeBox);
    note->setStyleSheet(QStringLiteral("color: #a00000;"));
    modeLayout->addWidget(note);

    auto* tierBox = new QGroupBox(QStringLiteral("分段计算模式"), this);
    auto* tierLayout = new QVBoxLayout(tierBox);
    m_tiers = new QButtonGroup(this);
    auto* whole = new QRadioButton(QStringLiteral("落段方式计算"), tierBox);
    whole->setObjectName(QStringLiteral("RadioButton_WholeSectionCalc"));
    auto* every = new QRadioButton(QStringLiteral("逐段方式计算"), tierBox);
    every->setObjectName(QStringLiteral("RadioButton_EverySectionCalc"));
    m_tiers->addButton(whole, 0);
    m_tiers->addButton(every, 1);
    tierLayout->addWidget(whole);
    tierLayout->addWidget(every);
    tierLayout->addStretch(1);

    m_calc = new QPushButton(QStringLiteral("计算当前员工提成明细"), this);
    m_calc->setObjectName(QStringLiteral("Btn_CalcEmployeeGain"));
    m_details = new QPushButton(QStringLiteral("逐项目计算提成明细"), this);
    m_details->setObjectName(QStringLiteral("Btn_CalcDetails"));
    m_calc->setMinimumWidth(m_calc->sizeHint().width() + 16);
    m_details->setMinimumWidth(m_calc->minimumWidth());
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_calc);
    buttons->addWidget(m_details);
    buttons->addStretch(1);

    m_progressPanel = ReportParts::NewProgressArea(QStringLiteral("计算进度"), &m_progress, this);
    m_progressPanel->setObjectName(QStringLiteral("Panel_Progress"));

    // The tier mode with the two buttons under it beside the calculation
    // modes, so that the window fits a 1024 pixel screen.
    auto* side = new QVBoxLayout;
    side->addWidget(tierBox);
    side->addLayout(buttons);
    auto* top = new QGridLayout;
    top->addLayout(monthRow, 0, 0, 1, 2);
    top->addWidget(modeBox, 1, 0);
    top->addLayout(side, 1, 1);
    top->setColumnStretch(0, 1);

    // The result grid.
    m_model = new QStandardItemModel(0, kGainCalcColumns, this);
    EmployeeGainCells::SetField(m_model, 0, QStringLiteral("vhrCode"), QStringLiteral("编号"),
                                DataSetFields::WideString);
    EmployeeGainCells::SetField(m_model, 1, QStringLiteral("vhrName"), QStringLiteral("类别名称"),
                                DataSetFields::WideString);
    // Field k of quarter q lands in column 2 + (q - 1) * 4 + k: q = 3 and k = 1 give column 11,
    // decTotalMoney_3. The titles set here assume both distinctions; prepare() replaces them or
    // hides their columns by the real options.
    for (int q = 1; q <= 4; ++q)
        for (int k = 0; k < 4; ++k)
            EmployeeGainCells::SetField(m_model, kGainCalcQuarterCol + (q - 1) * 4 + k,
                                        QString::fromLatin1(kGainCalcQuarterFields[k]) + QString::number(q),
                                        TEmpTurnoverGainCalc::QuarterTitles(q, true, true).at(k),
                                        k == 0 ? DataSetFields::Integer : DataSetFields::Float);
    for (int k = 0; k < 5; ++k)
        EmployeeGainCells::SetField(m_model, kGainCalcTotalCol + k,
                                    QString::fromLatin1(kGainCalcTotalFields[k]),
                                    QString::fromUtf8(kGainCalcTotalTitles[k]),
                                    k == 0 ? DataSetFields::Integer : DataSetFields::Float);
    m_grid = ReportParts::NewResultGrid(this, QStringLiteral("DBGridEh_GainResult"), m_model);
    m_grid->setColumnWidth(0, 50);
    m_grid->setColumnWidth(1, 110);
    for (int c = kGainCalcQuarterCol; c < kGainCalcColumns; ++c)
        m_grid->setColumnWidth(c, 62);
    m_footer = new TGridFooter(m_grid, this);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("TabSet_ItemKind"));
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->setExpanding(false);

    auto* right = new QVBoxLayout;
    right->addLayout(top);
    right->addWidget(m_progressPanel);
    right->addWidget(m_grid, 1);
    right->addWidget(m_footer);
    right->addWidget(m_tabs);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(leftPanel);
    layout->addLayout(right, 1);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer_CalcGainMoney"));
    // The short single shot lets StartGainCalculation() return to the event loop, so the emptied
    // grid and the wait cursor can be painted before the computation occupies the thread.
    m_timer->setInterval(10);
    m_timer->setSingleShot(true);

    // Filling the boxes in prepare() emits these signals too. Without the m_initialised test the
    // handlers would reset and reload rows while employees and options are still incomplete.
    connect(m_job, &QComboBox::currentIndexChanged, this, [this] {
        if (m_initialised)
            applyJobFilter();
    });
    connect(m_employees->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (m_initialised)
            ResetGainResult();
    });
    connect(m_month, &QComboBox::currentIndexChanged, this, [this] {
        if (m_initialised)
            ResetGainResult();
    });
    connect(m_firstDay, &QComboBox::currentIndexChanged, this, [this] {
        if (m_initialised)
            ResetGainResult();
    });
    // The group reports both the button going off and the one going on for a single change; acting
    // on the latter alone gives one reset per change.
    connect(m_modes, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (!on || !m_initialised)
            return;
        m_options.CalcMode = id;
        ResetGainResult();
    });
    connect(m_tiers, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (!on || !m_initialised)
            return;
        m_options.TierByTier = id == 1;
        ResetGainResult();
    });
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) { applyTab(tab); });
    connect(m_calc, &QPushButton::clicked, this, [this] {
        try {
            if (m_tabs->count() > 0)
                m_tabs->setCurrentIndex(0);
            StartGainCalculation();
        } catch (const std::exception& e) {
            Messenger().showMessage(ErrorText(e), IMessenger::Warning);
        }
    });
    connect(m_timer, &QTimer::timeout, this, &Tfm_EmployeeTurnoverGainCalcDetails::computeFigures);
    connect(m_details, &QPushButton::clicked, this, &Tfm_EmployeeTurnoverGainCalcDetails::ShowCalcDetails);

    prepare(calcMode, tierByTier, monthFirstDay);
}

// The three references are inputs and outputs. They are written back however the window was
// closed, as the result of exec() is not looked at, so closing it does not undo a changed mode.
void Tfm_EmployeeTurnoverGainCalcDetails::Execute(int& calcMode, bool distSpecify, bool distBillKind,
                                                  bool perItemKindTiers, bool& tierByTier, int& monthFirstDay)
{
    Tfm_EmployeeTurnoverGainCalcDetails window(calcMode, distSpecify, distBillKind, perItemKindTiers,
                                               tierByTier, monthFirstDay);
    window.exec();
    monthFirstDay = window.MonthFirstDay();
    calcMode = window.CalcMode();
    tierByTier = window.TierByTier();
}

// Order matters here: the category mode decides the tabs, m_options must hold the distinctions
// before the quarter titles are asked for, and m_initialised turns true once the lists and options
// are complete.
void Tfm_EmployeeTurnoverGainCalcDetails::prepare(int calcMode, bool tierByTier, int monthFirstDay)
{
    m_initialised = false;
    const QSqlDatabase db = dm_DAO->Connection();
    m_categoryMode = TEmpTurnoverGainCalc::CategoryMode(db);
    if (m_categoryMode == 1) {
        m_tabs->addTab(QStringLiteral("0.全部"));
        m_tabs->addTab(QStringLiteral("1.服务项目"));
        m_tabs->addTab(QStringLiteral("2.销售产品"));
    } else {
        m_tabs->addTab(QStringLiteral("0.提成统计分类"));
    }
    m_tabs->setCurrentIndex(0);
    dm_DAO->LoadTurnoverTierCache();

    ReportParts::ResetJobList(m_job);

    QStringList months;
    dm_DAO->ListEmployeeSaleMonths(months);
    m_month->addItems(months);
    const QString now = (dm_Common ? dm_Common->GetNow() : QDateTime::currentDateTime()).toString("yyyy-MM");
    const int at = int(months.indexOf(now));
    // Without an entry for the current month the last one is taken: of 2 entries, index 1. An
    // empty list gives -1, so that no month is selected.
    m_month->setCurrentIndex(at >= 0 ? at : m_month->count() - 1);
    // A stored first day outside the box's days takes the nearest one.
    m_firstDay->setCurrentIndex(std::clamp(monthFirstDay, 1, 28) - 1);

    // The quarter columns by the two distinctions.
    for (int q = 1; q <= 4; ++q) {
        // An empty title list means that this quarter does not occur under the chosen
        // distinctions. Its four columns are then hidden and not removed, which keeps the column
        // arithmetic the same for all settings.
        const QStringList titles =
            TEmpTurnoverGainCalc::QuarterTitles(q, m_options.DistSpecify, m_options.DistBillKind);
        for (int k = 0; k < 4; ++k) {
            const int column = kGainCalcQuarterCol + (q - 1) * 4 + k;
            m_grid->setColumnHidden(column, titles.isEmpty());
            if (!titles.isEmpty())
                m_model->setHeaderData(column, Qt::Horizontal, titles.at(k));
        }
    }

    m_allEmployees = TEmpTurnoverGainCalc::Employees(db);
    // A mode outside 1 to 4 falls back to 1. The option is set directly because the toggle handler
    // ignores setChecked() while m_initialised is false.
    m_options.CalcMode = calcMode >= 1 && calcMode <= 4 ? calcMode : 1;
    m_modes->button(m_options.CalcMode)->setChecked(true);
    m_options.TierByTier = tierByTier;
    m_tiers->button(tierByTier ? 1 : 0)->setChecked(true);
    // From here on the signals count. applyJobFilter() selects the first employee and, as
    // m_rowsOpen is still false, its ResetGainResult() loads the first rows.
    m_initialised = true;
    applyJobFilter();
    ResetGainResult();
    SetGridFrozenCols(m_grid, 2);
}

int Tfm_EmployeeTurnoverGainCalcDetails::CalcMode() const
{
    return m_modes->checkedId() > 0 ? m_modes->checkedId() : 1;
}

bool Tfm_EmployeeTurnoverGainCalcDetails::TierByTier() const
{
    return m_tiers->checkedId() == 1;
}

int Tfm_EmployeeTurnoverGainCalcDetails::MonthFirstDay() const
{
    return m_firstDay->currentIndex() + 1;
}

TEmployeeTurnoverSheet::Period Tfm_EmployeeTurnoverGainCalcDetails::MonthPeriod() const
{
    return TEmployeeTurnoverSheet::MonthPeriod(m_month->currentText(), MonthFirstDay());
}

// The id sits in the Qt::UserRole of column 0, where applyJobFilter() puts it beside the visible
// code. StartGainCalculation() does nothing when it gets 0.
int Tfm_EmployeeTurnoverGainCalcDetails::CurrentEmployeeId() const
{
    const QModelIndex current = m_employees->currentIndex();
    if (!current.isValid())
        return 0;
    return m_employeeModel->item(current.row(), 0)->data(Qt::UserRole).toInt();
}

QRadioButton* Tfm_EmployeeTurnoverGainCalcDetails::ModeRadio(int mode) const
{
    return qobject_cast<QRadioButton*>(m_modes->button(mode));
}

QRadioButton* Tfm_EmployeeTurnoverGainCalcDetails::TierRadio(bool tierByTier) const
{
    return qobject_cast<QRadioButton*>(m_tiers->button(tierByTier ? 1 : 0));
}

void Tfm_EmployeeTurnoverGainCalcDetails::applyJobFilter()
{
    const int job = m_job->currentData().toInt();
    {
        // Clearing and refilling would otherwise report row changes, each running
        // ResetGainResult() on a half-filled list. One reset at the end replaces them.
        const QSignalBlocker block(m_employees->selectionModel());
        m_employeeModel->setRowCount(0);
        for (const auto& e : std::as_const(m_allEmployees)) {
            if (job != 0 && e.JobId != job)
                continue;
            m_employeeModel->appendRow(
                {EmployeeGainCells::Cell(e.Code, e.Id), EmployeeGainCells::Cell(e.Name)});
        }
        if (m_employeeModel->rowCount() > 0)
            m_employees->setCurrentIndex(m_employeeModel->index(0, 0));
    }
    ResetGainResult();
}

// m_rows and the model rows are filled in the same order, which computeFigures() relies on when it
// writes result i into row i. ResetGainResult() passes employee 0 and null dates, as its rows
// belong to no employee.
void Tfm_EmployeeTurnoverGainCalcDetails::loadRows(int employeeId, const QDateTime& start,
                                                   const QDateTime& end)
{
    m_model->setRowCount(0);
    m_rows = TEmpTurnoverGainCalc::ResultRows(dm_DAO->Connection(), m_categoryMode, employeeId, start, end);
    for (const auto& r : std::as_const(m_rows)) {
        QList<QStandardItem*> cells = {EmployeeGainCells::Cell(r.Code, r.Id),
                                       EmployeeGainCells::Cell(r.Name, r.ParentId)};
        // Each figure column gets an item at once, even though it is empty: computeFigures() and
        // updateFooter() dereference item(row, column) without a null test.
        for (int c = kGainCalcQuarterCol; c < kGainCalcColumns; ++c)
            cells << EmployeeGainCells::Cell(QString(), QVariant(), true);
        m_model->appendRow(cells);
    }
    m_rowsOpen = true;
    applyTab(m_tabs->currentIndex());
}

// Cheap when nothing was calculated: with rows open and without figures it merely refreshes the
// buttons, so stepping through employees or months runs no query.
void Tfm_EmployeeTurnoverGainCalcDetails::ResetGainResult()
{
    if (m_timer->isActive()) {
        // A change before the figures came: the computation is dropped.
        m_timer->stop();
        m_computing = false;
        m_grid->unsetCursor();
    }
    // StartGainCalculation() has already set m_calculated, so a computation dropped above also
    // passes this test and its employee's rows are replaced.
    if (!m_rowsOpen || m_calculated) {
        loadRows(0, QDateTime(), QDateTime());
        m_calculated = false;
        // loadRows() has updated the footer through applyTab() while m_calculated was still true.
        // This second call, after the flag is cleared, leaves the footer empty.
        updateFooter();
    }
    updateButtons();
}

// First phase: shows the employee's categories with empty figures and leaves the computation to
// the timer. Without a current employee nothing changes.
void Tfm_EmployeeTurnoverGainCalcDetails::StartGainCalculation()
{
    const int employee = CurrentEmployeeId();
    if (employee == 0)
        return;
    const TEmployeeTurnoverSheet::Period month = MonthPeriod();
    m_grid->setUpdatesEnabled(false);
    const auto restore = qScopeGuard([this] { m_grid->setUpdatesEnabled(true); });
    loadRows(employee, month.start, month.end);
    // True before any figure exists, so that a change within the timer's interval makes
    // ResetGainResult() reload. m_computing holds the details button back until the computation
    // has ended.
    m_calculated = true;
    m_computing = true;
    m_grid->setCursor(Qt::WaitCursor);
    m_timer->start();
    updateButtons();
}

void Tfm_EmployeeTurnoverGainCalcDetails::computeFigures()
{
    m_timer->stop();
    // Runs on every way out, including a failed computation. m_computing has to be cleared before
    // updateButtons(), which reads it to enable the details button.
    const auto done = qScopeGuard([this] {
        m_grid->setUpdatesEnabled(true);
        m_grid->unsetCursor();
        m_computing = false;
        m_progressPanel->hide();
        updateButtons();
    });
    // Each distinction doubles the steps: 10 categories with both on give 10 * 2 * 2 = 40. The
    // maximum is kept at 1 or more because a range of 0 to 0 turns a QProgressBar into a busy
    // indicator.
    int maximum = int(m_rows.size());
    if (m_options.DistSpecify)
        maximum *= 2;
    if (m_options.DistBillKind)
        maximum *= 2;
    m_progress->setRange(0, std::max(maximum, 1));
    m_progress->setValue(0);
    m_progressPanel->show();
    m_grid->setUpdatesEnabled(false);
    try {
        // Employee and month are read again from the widgets. They still match the loaded rows,
        // because changing either stops the timer in ResetGainResult().
        const TEmployeeTurnoverSheet::Period month = MonthPeriod();
        const auto result = TEmpTurnoverGainCalc::Compute(
            *dm_DAO, m_options, m_categoryMode, CurrentEmployeeId(), month.start, month.end, m_rows,
            [this] { m_progress->setValue(m_progress->value() + 1); });
        for (int row = 0; row < result.size() && row < m_model->rowCount(); ++row) {
            const auto& r = result.at(row);
            // Writes the count at the given column and the money values after it; the text is for
            // display, Qt::UserRole for the footer. Totals get a fourth value, both commissions
            // together: a count commission of 30 and a turnover commission of 120 put 150 into
            // column 22.
            auto put = [this, row](int column, const TEmpTurnoverGainCalc::Figures& f, bool withTotal) {
                m_model->item(row, column)->setText(gainCalcCountText(f.GuestCount));
                m_model->item(row, column)->setData(f.GuestCount, Qt::UserRole);
                const Money values[] = {f.Turnover, f.GuestGain, f.TurnoverGain,
                                        f.GuestGain + f.TurnoverGain};
                for (int k = 0; k < (withTotal ? 4 : 3); ++k) {
                    m_model->item(row, column + 1 + k)->setText(EmployeeGainCells::MoneyText(values[k]));
                    m_model->item(row, column + 1 + k)->setData(values[k].toDouble(), Qt::UserRole);
                }
            };
            for (int q = 0; q < 4; ++q) {
                // A quarter's fields: customers, turnover, count commission,
                // turnover commission.
                const int column = kGainCalcQuarterCol + q * 4;
                const auto& f = r.Quarters[q];
                put(column, f, false);
            }
            put(kGainCalcTotalCol, r.Total(), true);
        }
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
    }
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
    updateFooter();
}

// In category mode 1, tabs 1 and 2 keep the rows whose parent id, stored in column 1 by
// loadRows(), is 3 or 4; otherwise parent stays 0 and no row is hidden. The footer follows, as it
// leaves hidden rows out.
void Tfm_EmployeeTurnoverGainCalcDetails::applyTab(int tab)
{
    int parent = 0;
    if (m_categoryMode == 1 && tab == 1)
        parent = 3;
    else if (m_categoryMode == 1 && tab == 2)
        parent = 4;
    for (int row = 0; row < m_model->rowCount(); ++row)
        m_grid->setRowHidden(row, parent != 0 && m_model->item(row, 1)->data(Qt::UserRole).toInt() != parent);
    updateFooter();
}

void Tfm_EmployeeTurnoverGainCalcDetails::updateFooter()
{
    m_footer->Clear();
    if (!m_calculated)
        return;
    for (int column = kGainCalcQuarterCol; column < kGainCalcColumns; ++column) {
        // Column 10 gives (10 - 2) % 4 = 0 and is a count, column 11 gives 1 and is money. Among
        // the totals just column 18 is a count.
        const bool count = (column >= kGainCalcTotalCol ? column - kGainCalcTotalCol
                                                        : (column - kGainCalcQuarterCol) % 4) == 0;
        qint64 n = 0;
        Money sum;
        for (int row = 0; row < m_model->rowCount(); ++row) {
            if (m_grid->isRowHidden(row))
                continue;
            const QVariant v = m_model->item(row, column)->data(Qt::UserRole);
            if (count)
                n += v.toLongLong();
            else
                sum += Money::fromVariant(v);
        }
        m_footer->SetText(column, count ? gainCalcCountText(n) : EmployeeGainCells::MoneyText(sum));
    }
}

// The calculate button stays off after a calculation until a change makes ResetGainResult() clear
// m_calculated. The details need a mode above 1 and no computation under way.
void Tfm_EmployeeTurnoverGainCalcDetails::updateButtons()
{
    m_calc->setEnabled(!m_calculated && m_employeeModel->rowCount() > 0);
    m_details->setEnabled(m_options.CalcMode > 1 && m_calculated && !m_computing);
}

void Tfm_EmployeeTurnoverGainCalcDetails::ShowCalcDetails()
{
    // An invalid database makes the other window use the connection of dm_DAO. No figures are
    // handed over; that window reads the details itself.
    Tfm_EmployeeTurnoverGainItemCalcDetails::Execute(QSqlDatabase(), this);
}
