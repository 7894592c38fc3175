/*
 * Totals employees' turnover and commission for a chosen period, bill kind and job into a grid.
 * The constructor only builds the widgets; a timer then runs Initialize, which loads the period
 * lists, builds the item-kind columns and fills the employee rows. Calculate gathers the choices
 * into options, has a worker thread read the figures and fills the model from them on the window's
 * own thread. A changed period, bill kind, split or class set refills the rows and clears
 * m_calculated, which decides between total and export. m_cancel is set while a calculation runs
 * and links the stop button and closing to the worker.
 */
#include "reports/ui/fm_DayEmployeeTurnoverSheet.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/PickList.h"
#include "core/SingleThreadTask.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "reports/ItemKindClasses.h"
#include "reports/ui/ItemKindClassEditor.h"
#include "reports/ui/ReportParts.h"
#include "reports/ui/TurnoverSheetGrid.h"
#include "reports/ui/WaitedRead.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEventLoop>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Falls back to the local clock when dm_Common does not exist, so the window can be opened without
// it.
QDateTime turnoverSheetNow()
{
    return dm_Common ? dm_Common->GetNow() : QDateTime::currentDateTime();
}

} // namespace

// The starting values are set before the signals are connected, so building the window runs none
// of the change handlers.
Tfm_DayEmployeeTurnoverSheet::Tfm_DayEmployeeTurnoverSheet(const TTurnoverSheetSettings& settings,
                                                           const QSqlDatabase& db, QWidget* parent)
    : TStatisticSheetWindow(db, parent), m_settings(settings)
{
    resize(1100, 620);
    m_model = new TTurnoverColumnModel(this);
    m_model->SetFields(TEmployeeTurnoverSheet::FixedFields());

    // Top panel: job, commands, period.
    m_job = new QComboBox(this);
    m_job->setObjectName(QStringLiteral("ComboBox_PersCategory"));
    m_job->setMinimumContentsLength(10);
    ReportParts::NewSheetCommands(this, m_total, m_export, &m_classes);

    m_periodPages = new QStackedWidget(this);
    auto* dayPage = new QWidget(m_periodPages);
    auto* dayLayout = new QHBoxLayout(dayPage);
    dayLayout->setContentsMargins(0, 0, 0, 0);
    m_day = new QComboBox(dayPage);
    m_day->setObjectName(QStringLiteral("ComboBox_Date"));
    m_day->setMinimumContentsLength(10);
    dayLayout->addWidget(new QLabel(QStringLiteral("选择营业日"), dayPage));
    dayLayout->addWidget(m_day);
    dayLayout->addStretch(1);
    m_periodPages->addWidget(dayPage);

    auto* monthPage = new QWidget(m_periodPages);
    auto* monthLayout = new QHBoxLayout(monthPage);
    monthLayout->setContentsMargins(0, 0, 0, 0);
    m_rangeKind = new QComboBox(monthPage);
    m_rangeKind->setObjectName(QStringLiteral("ComboBox_DateRangeKind"));
    m_rangeKind->addItems({QStringLiteral("营业月份"), QStringLiteral("日期段")});
    m_monthPages = new QStackedWidget(monthPage);
    auto* monthsPage = new QWidget(m_monthPages);
    auto* monthsLayout = new QHBoxLayout(monthsPage);
    monthsLayout->setContentsMargins(0, 0, 0, 0);
    m_month = new QComboBox(monthsPage);
    m_month->setObjectName(QStringLiteral("ComboBox_TurnoverMonth"));
    m_month->setMinimumContentsLength(7);
    m_firstDay = new QComboBox(monthsPage);
    m_firstDay->setObjectName(QStringLiteral("ComboBox_MonthFirstDay"));
    // Only 01 to 28 are offered, the days that every month has. The index is the day less one,
    // which MonthFirstDay adds back.
    for (int d = 1; d <= 28; ++d)
        m_firstDay->addItem(QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0')));
    monthsLayout->addWidget(m_month);
    monthsLayout->addWidget(new QLabel(QStringLiteral("首日"), monthsPage));
    monthsLayout->addWidget(m_firstDay);
    m_monthPages->addWidget(monthsPage);
    auto* rangePage = new QWidget(m_monthPages);
    auto* rangeLayout = new QHBoxLayout(rangePage);
    rangeLayout->setContentsMargins(0, 0, 0, 0);
    m_from = new QDateEdit(rangePage);
    m_from->setObjectName(QStringLiteral("DateTimePicker_SDate"));
    m_to = new QDateEdit(rangePage);
    m_to->setObjectName(QStringLiteral("DateTimePicker_EDate"));
    for (QDateEdit* e : {m_from, m_to}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    rangeLayout->addWidget(m_from);
    rangeLayout->addWidget(new QLabel(QStringLiteral("至"), rangePage));
    rangeLayout->addWidget(m_to);
    m_monthPages->addWidget(rangePage);
    monthLayout->addWidget(m_rangeKind);
    monthLayout->addWidget(m_monthPages);
    monthLayout->addStretch(1);
    m_periodPages->addWidget(monthPage);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("工种"), this));
    top->addWidget(m_job);
    top->addWidget(m_periodPages, 1);
    top->addWidget(m_total);
    top->addWidget(m_classes);
    top->addWidget(m_export);

    // Second panel: bill kind and the split.
    m_billBox = new QGroupBox(QStringLiteral("帐单范围"), this);
    auto* billLayout = new QHBoxLayout(m_billBox);
    m_billKinds = new QButtonGroup(this);
    const QStringList billTexts = {QStringLiteral("全部"), QStringLiteral("非划卡"), QStringLiteral("划卡")};
    for (int k = 0; k < billTexts.size(); ++k) {
        auto* radio = new QRadioButton(billTexts.at(k), m_billBox);
        // The ids are the bill kinds that billKind() answers: 0 for all, 1 for 非划卡, 2 for 划卡.
        m_billKinds->addButton(radio, k);
        billLayout->addWidget(radio);
    }
    m_billKinds->button(0)->setChecked(true);
    m_split = new QCheckBox(QStringLiteral("逐项目类别统计业绩客数区分指定非指定"), this);
    m_split->setObjectName(QStringLiteral("CheckBox_EachItemCateDistSpecify"));
    auto* second = new QHBoxLayout;
    second->addWidget(m_billBox);
    second->addWidget(m_split);
    second->addStretch(1);

    m_grid = new TTurnoverSheetGrid(m_model, 2, this);
    m_grid->View()->setObjectName(QStringLiteral("DBGridEh_Details"));
    m_explain = new QLabel(this);
    m_explain->setObjectName(QStringLiteral("Label_Explain"));
    m_calcArea = ReportParts::NewProgressArea(QStringLiteral("计算进度"), &m_calcBar, this);
    m_stop = new QPushButton(QStringLiteral("停止"), m_calcArea);
    m_stop->setObjectName(QStringLiteral("Button_Stop"));
    m_calcArea->layout()->addWidget(m_stop);
    m_stop->hide();
    connect(m_stop, &QPushButton::clicked, this, &Tfm_DayEmployeeTurnoverSheet::StopCalculation);
    m_initArea = ReportParts::NewProgressArea(QStringLiteral("初始进度"), &m_initBar, this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(second);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_explain);
    layout->addWidget(m_calcArea);
    layout->addWidget(m_initArea);

    m_classes->setEnabled(!m_settings.readOnly);
    // Clamped because an index outside the list would leave the box without a selection: a setting
    // of 0 becomes day 1 (index 0), 31 becomes day 28 (index 27).
    m_firstDay->setCurrentIndex(std::clamp(m_settings.monthFirstDay, 1, 28) - 1);
    const QDate today = dm_Common ? dm_Common->GetBusinessDate(turnoverSheetNow()) : QDate::currentDate();
    m_from->setDate(today);
    m_to->setDate(today);
    SetupTitles();

    connect(m_day, &QComboBox::currentIndexChanged, this, [this] { ResetResult(); });
    connect(m_month, &QComboBox::currentIndexChanged, this, [this] { ResetResult(); });
    connect(m_firstDay, &QComboBox::currentIndexChanged, this, [this] { ResetResult(); });
    connect(m_from, &QDateEdit::dateChanged, this, [this] { ResetResult(); });
    connect(m_to, &QDateEdit::dateChanged, this, [this] { ResetResult(); });
    connect(m_rangeKind, &QComboBox::currentIndexChanged, this, [this] {
        if (m_settingTitles)
            return;
        // The range kind changes the page shown, the titles and the explanation as well as the
        // period, so the titles are set before the rows are refilled.
        run([this] {
            SetupTitles();
            ResetResult();
        });
    });
    connect(m_billKinds, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        // A switch raises the signal twice, for the button going off and the one coming on; only
        // the second resets the sheet.
        if (checked)
            ResetResult();
    });
    // The split changes which dynamic columns exist, so the columns are rebuilt and not just the
    // rows. Before Initialize there is nothing to do, as it reads the box itself when it builds
    // them.
    connect(m_split, &QCheckBox::toggled, this, [this] {
        if (!m_initialized)
            return;
        run([this] {
            BuildColumns();
            FillEmployees();
            m_calculated = false;
            updateButtons();
        });
    });
    // The job only filters the rows on show, so figures already calculated are kept.
    connect(m_job, &QComboBox::currentIndexChanged, this, [this] { applyJobFilter(); });
    connectCommands([this] { Calculate(); }, m_classes, [this] { EditStatisticClasses(); });
    m_timer = startPreparation([this] { Initialize(); });
    updateButtons();
}

void Tfm_DayEmployeeTurnoverSheet::Execute(TTurnoverSheetSettings& settings, const QSqlDatabase& db,
                                           QWidget* parent)
{
    Tfm_DayEmployeeTurnoverSheet window(settings, db, parent);
    window.exec();
    // Taken back however the window was closed, as the result of exec is not looked at; in day
    // mode the caller's value stays.
    if (settings.mode == TEmployeeTurnoverSheet::MonthMode)
        settings.monthFirstDay = window.MonthFirstDay();
}

int Tfm_DayEmployeeTurnoverSheet::MonthFirstDay() const
{
    return m_firstDay->currentIndex() + 1;
}

// Answers null for an id the group does not hold, such as 3.
QRadioButton* Tfm_DayEmployeeTurnoverSheet::BillKindButton(int kind) const
{
    return qobject_cast<QRadioButton*>(m_billKinds->button(kind));
}

// With no button checked the group answers -1, which is taken as 0, all bills.
int Tfm_DayEmployeeTurnoverSheet::billKind() const
{
    return std::max(m_billKinds->checkedId(), 0);
}

// Works once; later calls return at once. m_initialized is set only after the lists, columns and
// rows are built, so ResetResult ignores signals raised meanwhile, and a step that raises leaves
// the window open to another call.
void Tfm_DayEmployeeTurnoverSheet::Initialize()
{
    if (m_initialized)
        return;
    const QDateTime now = turnoverSheetNow();
    QStringList periods;
    if (m_settings.mode == TEmployeeTurnoverSheet::DayMode) {
        if (dm_DAO)
            dm_DAO->ListBusinessDays(periods);
        const QSignalBlocker block(m_day);
        m_day->clear();
        m_day->addItems(periods);
        // Compared as text, so the entries must read yyyy-MM-dd. If today is not among them the
        // first entry is taken; an empty list leaves nothing selected, which Calculate then
        // refuses.
        const int today = int(periods.indexOf(now.date().toString(QStringLiteral("yyyy-MM-dd"))));
        m_day->setCurrentIndex(today >= 0 ? today : 0);
    } else {
        if (dm_DAO)
            dm_DAO->ListSaleMonths(periods);
        const QSignalBlocker block(m_month);
        m_month->clear();
        m_month->addItems(periods);
        // The same match by month: a date in May 2024 looks for "2024-05".
        const int month = int(periods.indexOf(now.date().toString(QStringLiteral("yyyy-MM"))));
        m_month->setCurrentIndex(month >= 0 ? month : 0);
    }
    ReportParts::ResetJobList(m_job);
    if (dm_DAO) {
        TPickList employees;
        dm_DAO->FillEmployeeList(employees, 0);
        QHash<QString, QString> names;
        // The key is the id as text, so 17 is found under "17"; a repeated id would keep the last
        // name.
        for (int i = 0; i < employees.count(); ++i)
            names.insert(QString::number(employees.idAt(i)), employees.textAt(i));
        m_model->SetLookup(QStringLiteral("intEmployeeID"), names);
    }
    BuildColumns();
    FillEmployees();
    m_initialized = true;
    m_calculated = false;
    updateButtons();
}

void Tfm_DayEmployeeTurnoverSheet::SetupTitles()
{
    // While this is set the range-kind handler returns at once, so a change raised from here
    // cannot start the method again.
    m_settingTitles = true;
    const bool month = m_settings.mode == TEmployeeTurnoverSheet::MonthMode;
    setWindowTitle(month ? QStringLiteral("员工每月业绩提成汇总表")
                         : QStringLiteral("员工每天业绩提成汇总表"));
    m_periodPages->setCurrentIndex(month ? 1 : 0);
    // Index 1 is the date range, any other index the business month. Calculate maps the box in the
    // same way, and the two must agree or the titles would not fit the figures.
    const int rangeKind = m_rangeKind->currentIndex() == 1 ? TEmployeeTurnoverSheet::DateRange
                                                           : TEmployeeTurnoverSheet::BusinessMonth;
    m_monthPages->setCurrentIndex(rangeKind == TEmployeeTurnoverSheet::DateRange ? 1 : 0);
    m_explain->setText(TEmployeeTurnoverSheet::ApplyTitles(*m_model, m_settings.mode, rangeKind));
    m_settingTitles = false;
    // Loaded in month mode only, when the window is built and again on each change of the range
    // kind.
    if (month && dm_DAO)
        dm_DAO->LoadTurnoverTierCache();
}

// Replaces the dynamic columns with those of the current classes and split. The old fields go
// first, or a rebuild would leave both sets in the model. The callers fill the employee rows
// afterwards, once the fields are settled.
void Tfm_DayEmployeeTurnoverSheet::BuildColumns()
{
    m_initArea->show();
    m_initBar->setValue(0);
    m_model->RemoveDynamicFields();
    TItemKindClasses classes(db());
    const QList<TItemKindClassMember> members = classes.ListMembers();
    TPickList services, products;
    // The category lists are a fallback: they are read only when no class members are defined, and
    // otherwise go into the plan empty.
    if (members.isEmpty() && dm_DAO) {
        dm_DAO->FillItemCategoryList(services, 3, false);
        dm_DAO->FillItemCategoryList(products, 4, false);
    }
    m_plan = TItemKindColumnPlan::Build(members, services, products,
                                        TEmployeeTurnoverSheet::ItemKindColumns(m_split->isChecked()));
    // At least 1, because a QProgressBar with the range 0 to 0 shows a busy animation instead of
    // progress.
    m_initBar->setMaximum(std::max(int(m_plan.groups.size()), 1));
    m_model->InsertFields(TEmployeeTurnoverSheet::DynamicPosition, m_plan.fields);
    m_initBar->setValue(m_initBar->maximum());
    m_initArea->hide();
}

// The job filter is set again after each refill, so the rows on show agree with the job box.
void Tfm_DayEmployeeTurnoverSheet::FillEmployees()
{
    TEmployeeTurnoverSheet(db()).FillEmployees(*m_model);
    applyJobFilter();
}

// Figures on show no longer fit a changed choice, so the rows are filled anew and the sheet
// returns to uncalculated: total enabled, export disabled, footer hidden.
void Tfm_DayEmployeeTurnoverSheet::ResetResult()
{
    if (!m_initialized)
        return;
    run([this] { FillEmployees(); });
    m_calculated = false;
    updateButtons();
}

void Tfm_DayEmployeeTurnoverSheet::applyJobFilter()
{
    // The first entry (index 0) and an empty box (-1) both give job 0, which lifts the filter.
    const int job = m_job->currentIndex() > 0 ? m_job->currentData().toInt() : 0;
    if (job == 0) {
        m_model->SetRowFilter({});
    } else {
        // By name: a column build moves the field.
        TTurnoverColumnModel* model = m_model;
        m_model->SetRowFilter(
            [model, job](int row) { return model->Value(row, QStringLiteral("intJobID")).toInt() == job; });
    }
    // The footer shows only on a calculated sheet, and its totals have to follow the rows that now
    // pass the filter.
    if (m_calculated)
        m_grid->UpdateFooter();
}

void Tfm_DayEmployeeTurnoverSheet::Calculate()
{
    // The event loop further down keeps delivering events, so a second call can arrive while one
    // is running; it is dropped here.
    if (m_cancel)
        return;
    TEmployeeTurnoverSheet::Options o;
    o.mode = m_settings.mode;
    o.rangeKind = m_rangeKind->currentIndex() == 1 ? TEmployeeTurnoverSheet::DateRange
                                                   : TEmployeeTurnoverSheet::BusinessMonth;
    // Day mode ignores the range kind. In month mode it decides whether the month and first-day
    // boxes or the two date edits give the period.
    if (o.mode == TEmployeeTurnoverSheet::DayMode)
        o.period = TEmployeeTurnoverSheet::DayPeriod(
            QDate::fromString(m_day->currentText(), QStringLiteral("yyyy-MM-dd")));
    else if (o.rangeKind == TEmployeeTurnoverSheet::BusinessMonth)
        o.period = TEmployeeTurnoverSheet::MonthPeriod(m_month->currentText(), MonthFirstDay());
    else
        o.period = TEmployeeTurnoverSheet::RangePeriod(m_from->date(), m_to->date());
    // An empty day box parses to an invalid date. This is tested before m_cancel is set and the
    // worker starts, so raising here leaves nothing to undo.
    if (!o.period.start.isValid())
        RaiseError(QStringLiteral("没有可统计的营业日"));
    o.billKind = billKind();
    o.split = m_split->isChecked();
    o.ignoreNotInStati = dm_Common && dm_Common->IsStatisticBillsOnly();
    o.calcMode = m_settings.calcMode;
    o.byItemCategory = m_settings.byItemCategory;
    o.tierByTier = m_settings.tierByTier;
    o.distSpecify = m_settings.distSpecify;
    o.distBillKind = m_settings.distBillKind;
    o.categoryTiers = m_settings.categoryTiers;

    // The figures are read on a worker with a connection of its own; the
    // grid is filled here from what it read. The wait ends only when the
    // worker has: a stop breaks its statement off.
    struct Outcome
    {
        // The worker writes the figures and the error before it sets finished; the window reads
        // them only after the worker has ended, so they need no lock.
        TEmployeeTurnoverSheet::SheetFigures figures;
        QString error;
        bool failed = false;
        std::atomic_bool finished{false};
    };
    // The outcome and the flag are shared with the task, which holds its own references to them.
    const auto outcome = std::make_shared<Outcome>();
    const auto cancel = std::make_shared<std::atomic_bool>(false);
    // Only the name crosses to the worker, since Qt allows a connection to be used only in the
    // thread that created it.
    const QString sourceName = db().connectionName();
    // Copied so that the worker does not touch the window's members; the same copy goes to Fill,
    // which keeps the figures matched to the groups they were read for.
    const QList<TItemKindGroup> groups = m_plan.groups;
    const ReadHook hook = m_readHook;
    QEventLoop wait;
    m_cancel = cancel;
    setCalculating(true);
    const ReportParts::THideWhenDone done(m_calcArea);
    // The range 0 to 0 gives a busy animation, as the length of the read is not known beforehand.
    m_calcBar->setRange(0, 0);
    QPointer<TSingleThreadTask> task = TSingleThreadTask::RunMethodWithThread(
        [outcome, cancel, sourceName, groups, hook, o, loop = &wait](TSingleThreadTask*) {
            // An exception must not leave the thread, so its text is kept and raised again on the
            // window's side.
            try {
                TWaitedRead::OnOwnConnection(
                    sourceName,
                    [&](const QSqlDatabase& own, const std::atomic_bool& stop) {
                        if (hook)
                            hook(stop);
                        // A stop that came before this point skips the read altogether.
                        if (!stop.load())
                            outcome->figures = TEmployeeTurnoverSheet(own).Read(groups, o, &stop);
                    },
                    *cancel);
            } catch (const std::exception& e) {
                outcome->failed = true;
                outcome->error = ErrorText(e);
            }
            outcome->finished = true;
            // Queued, so that quit runs in the thread of the loop and not on the worker.
            QMetaObject::invokeMethod(
                loop, [loop] { loop->quit(); }, Qt::QueuedConnection);
        });
    // No waiting if the worker is already through. Should it finish between this test and exec,
    // the queued quit is still delivered inside the loop, so the wake-up is not lost.
    if (!outcome->finished.load())
        wait.exec();
    // finished is set before the quit is posted, so the worker may still be using the local loop
    // at this point. Waiting for its end keeps the loop alive long enough; the pointer is null if
    // the task object is already gone.
    if (task)
        task->wait();
    m_cancel.reset();
    setCalculating(false);
    // Tested before the failure, because a read that was broken off may end in an error too, and
    // the operator who stopped it should not be shown one.
    if (cancel->load()) {
        // Stopped: nothing was filled, the sheet stays uncalculated.
        updateButtons();
        return;
    }
    if (outcome->failed)
        RaiseError(outcome->error);

    m_calcBar->setRange(0, std::max(m_model->AllRowCount(), 1));
    m_calcBar->setValue(0);
    TEmployeeTurnoverSheet(db()).Fill(*m_model, groups, o, outcome->figures, [this](int row, int) {
        m_calcBar->setValue(row);
        // Fill does not return to the event loop between rows, so the bar is drawn at once.
        m_calcBar->repaint();
    });
    m_grid->View()->scrollToTop();
    m_calculated = true;
    updateButtons();
}

// Only raises the flag; Calculate goes on waiting until the read has noticed it. The button is
// disabled so that one press is enough, and setCalculating enables it again for the next run.
void Tfm_DayEmployeeTurnoverSheet::StopCalculation()
{
    if (m_cancel)
        m_cancel->store(true);
    m_stop->setEnabled(false);
}

void Tfm_DayEmployeeTurnoverSheet::reject()
{
    // Closing stops the read; the calculation gives up once it has.
    StopCalculation();
    // Calculate may still be waiting further up the stack. Execute's exec can return, and the
    // window be destroyed, only after that call has come back.
    TStatisticSheetWindow::reject();
}

// The job box stays usable, since it only filters rows. Switching off does not enable total and
// export again; updateButtons decides on those.
void Tfm_DayEmployeeTurnoverSheet::setCalculating(bool calculating)
{
    // The choices stay as the worker was given them.
    for (QWidget* w : {static_cast<QWidget*>(m_periodPages), static_cast<QWidget*>(m_billBox),
                       static_cast<QWidget*>(m_split)})
        w->setEnabled(!calculating);
    m_classes->setEnabled(!calculating && !m_settings.readOnly);
    if (calculating) {
        m_total->setEnabled(false);
        m_export->setEnabled(false);
        m_calcArea->show();
    }
    m_stop->setEnabled(calculating);
    m_stop->setVisible(calculating);
}

void Tfm_DayEmployeeTurnoverSheet::EditStatisticClasses()
{
    // The button is disabled in a read-only opening, but the method is public and so tests for
    // itself.
    if (m_settings.readOnly)
        return;
    if (!EditItemKindClasses(db(), this))
        return;
    BuildColumns();
    FillEmployees();
    m_calculated = false;
    updateButtons();
}

// Total and export exclude each other: a calculated sheet can be exported, and needs a new total
// only after a choice has changed.
void Tfm_DayEmployeeTurnoverSheet::updateButtons()
{
    m_total->setEnabled(!m_calculated);
    m_export->setEnabled(m_calculated);
    m_grid->SetFooterVisible(m_calculated);
}
