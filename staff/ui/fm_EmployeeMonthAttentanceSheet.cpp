/*
 * Builds a month of attendance as a grid of employees by day and shift, adds a page of totals, and
 * lets a cell be reviewed and stored. Load fills the filters and the employee list, then
 * BuildSheet lays out m_columns and paints the cells. Grid row r stands for m_employees[r] and
 * grid column c for m_columns[c - 3]; painting, lookups and reviews all rest on that. Both pages
 * read the one m_month, so a month change has to reload it, and m_sheetDirty records that the
 * first page is stale while the second is on show.
 */
#include "staff/ui/fm_EmployeeMonthAttentanceSheet.h"

#include "core/Messenger.h"
#include "core/OwnWrites.h"
#include "core/PickList.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/ui/BandedHeaderView.h"
#include "core/ui/FrozenColumns.h"
#include "staff/ui/fm_EmployeeDayClassTrial.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QColor kSheetRestDay(192, 220, 192);
const QColor kSheetSubtotal(166, 202, 240);

// Measures a name in narrow character widths: a character below 0x80 counts one and any other
// counts two, so 早班A gives 2 + 2 + 1 = 5.
int sheetNameBytes(const QString& name)
{
    int bytes = 0;
    for (QChar c : name)
        bytes += c.unicode() < 0x80 ? 1 : 2;
    return bytes;
}

// Zero gives an empty cell, so the totals page shows figures only where something was counted.
QString sheetCount(int n)
{
    return n == 0 ? QString() : QString::number(n);
}

QString sheetMoney(Money m)
{
    return m.isZero() ? QString()
                      : QString::number(m.toDouble(), 'f', 2).remove(QRegularExpression("\\.?0+$"));
}

// Prefers the clock of dm_Common and falls back to the workstation's own when that object does not
// exist. CellText and BuildTotals both take the time from here, so the two pages judge by the same
// clock.
QDateTime sheetNow()
{
    return dm_Common ? dm_Common->GetNow() : QDateTime::currentDateTime();
}

} // namespace

// Sets up the widgets only; the filters and both tables stay empty until Load is called.
Tfm_EmployeeMonthAttentanceSheet::Tfm_EmployeeMonthAttentanceSheet(const QSqlDatabase& db, bool canWrite,
                                                                   int minutesBefore, int minutesAfter,
                                                                   QWidget* parent)
    : QDialog(parent), m_month(db), m_canWrite(canWrite), m_before(minutesBefore), m_after(minutesAfter)
{
    buildUi();
}

void Tfm_EmployeeMonthAttentanceSheet::ShowMonthSheet(const QSqlDatabase& db, bool canWrite,
                                                      int minutesBefore, int minutesAfter)
{
    Tfm_EmployeeMonthAttentanceSheet window(db, canWrite, minutesBefore, minutesAfter);
    // The timer can fire only once exec runs the event loop, so the window comes up before the
    // loading starts. Having the window as context drops the call if the window is destroyed
    // first.
    QTimer::singleShot(10, &window, [&window] { window.Load(); });
    window.exec();
}

void Tfm_EmployeeMonthAttentanceSheet::buildUi()
{
    setWindowTitle(QStringLiteral("员工月考勤表"));
    resize(1000, 640);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    cbJob = new QComboBox;
    cbShift = new QComboBox;
    cbMonth = new QComboBox;
    // The lists are filled once the window is up: each box widens to its
    // longest choice then.
    for (QComboBox* box : {cbJob, cbShift, cbMonth})
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    top->addWidget(new QLabel(QStringLiteral("工种过滤")));
    top->addWidget(cbJob);
    auto* shiftLabel = new QLabel(QStringLiteral("班次过滤"));
    top->addWidget(shiftLabel);
    top->addWidget(cbShift);
    top->addWidget(new QLabel(QStringLiteral("考勤月份")));
    top->addWidget(cbMonth);
    top->addStretch();
    layout->addLayout(top);

    pages = new QTabWidget;
    pages->setTabPosition(QTabWidget::South);
    auto* first = new QWidget;
    auto* firstLayout = new QVBoxLayout(first);
    firstLayout->setContentsMargins(0, 0, 0, 0);
    grid = new QTableWidget;
    grid->setHorizontalHeader(new TBandedHeaderView(grid));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    firstLayout->addWidget(grid, 1);
    // The green named in this legend is kSheetRestDay written out as rgb(192,220,192); change both
    // together or the legend no longer matches the cells.
    auto* note = new QLabel(QStringLiteral(
        "注：单元格中符号的含义：√ 正常出勤  △ 迟到  ▲ 早退  ◇ 未打下班考勤 × 旷工  ○ 事假  ◎ 病假<br>"
        "“<span style='background: rgb(192,220,192)'>绿色</span>”的底表示该员工该日该班休息或未被排班。"
        "单元格中“<span style='color: red'>红色</span>”符号表示该考勤已进行了扣款。<br>"
        "鼠标双击单元格，可对已进行的考勤进行修改、审核。"));
    note->setTextFormat(Qt::RichText);
    note->setWordWrap(true);
    firstLayout->addWidget(note);
    pages->addTab(first, QStringLiteral("1.员工月考勤表"));

    totals = new QTableWidget;
    totals->setHorizontalHeader(new TBandedHeaderView(totals));
    totals->setEditTriggers(QAbstractItemView::NoEditTriggers);
    totals->verticalHeader()->hide();
    pages->addTab(totals, QStringLiteral("2.员工月考勤汇总"));
    layout->addWidget(pages, 1);

    progress = new QProgressBar;
    progress->setFormat(QStringLiteral("初始化进度 %p%"));
    progress->hide();
    layout->addWidget(progress);

    // The shift filter narrows the first page only, so it is hidden with it. The first page is
    // rebuilt on return only if a filter changed meanwhile, while the totals are worked out each
    // time their page is opened, after a short delay that lets the tab switch finish.
    connect(pages, &QTabWidget::currentChanged, this, [this, shiftLabel](int page) {
        shiftLabel->setVisible(page == SheetPage);
        cbShift->setVisible(page == SheetPage);
        if (m_loading || !m_loaded)
            return;
        if (page == SheetPage && m_sheetDirty)
            BuildSheet();
        else if (page == TotalsPage)
            QTimer::singleShot(10, this, [this] { BuildTotals(); });
    });
    auto rebuild = [this] {
        // Filling the boxes in Load fires their change signals too. Without this check the sheet
        // would be rebuilt several times from filters that are only half filled.
        if (m_loading || !m_loaded)
            return;
        // Set even when the totals are on show; going back to the first page then triggers the
        // rebuild that is skipped here.
        m_sheetDirty = true;
        if (pages->currentIndex() == SheetPage)
            BuildSheet();
    };
    connect(cbShift, &QComboBox::currentIndexChanged, this, rebuild);
    // On the totals page rebuild only marks the sheet as stale, and BuildTotals loads the new
    // month itself.
    connect(cbMonth, &QComboBox::currentIndexChanged, this, [this, rebuild] {
        rebuild();
        if (!m_loading && m_loaded && pages->currentIndex() == TotalsPage)
            BuildTotals();
    });
    // A job change hides or shows rows and reads nothing again. It has no loading check and also
    // runs while Load fills the box, which works because applyJobFilter stays within the rows the
    // tables really have.
    connect(cbJob, &QComboBox::currentIndexChanged, this, [this] { applyJobFilter(); });
    connect(grid, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int column) { ReviewCell(row, column); });
}

// Runs a step and turns a std::exception into a warning, so that none travels up through Qt's
// event loop. The rest of the step after the throwing call is skipped, but the caller carries on
// behind runSheetStep.
void Tfm_EmployeeMonthAttentanceSheet::runSheetStep(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
    }
}

void Tfm_EmployeeMonthAttentanceSheet::Load()
{
    m_loading = true;
    runSheetStep([&] {
        TPickList jobs;
        // Id 0 stands for no filter: applyJobFilter and BuildSheet both test for it. The entry
        // goes in first so that it heads the list.
        jobs.append(QStringLiteral("00000:全部"), 0);
        dm_DAO->FillJobList(jobs);
        cbJob->clear();
        for (int i = 0; i < jobs.count(); ++i)
            cbJob->addItem(jobs.textAt(i), jobs.idAt(i));
        QStringList months;
        dm_DAO->ListAttendanceMonths(months);
        cbMonth->clear();
        cbMonth->addItems(months);
        cbMonth->setCurrentIndex(0);
        TPickList shifts;
        shifts.append(QStringLiteral("00:全部班次"), 0);
        dm_DAO->FillShiftList(shifts);
        cbShift->clear();
        for (int i = 0; i < shifts.count(); ++i)
            cbShift->addItem(shifts.textAt(i), shifts.idAt(i));
        // Index 0 is the entry for all shifts, so the sheet opens on the first real shift when
        // there is one. A 31-day month then starts with one column per day instead of one per day
        // and shift.
        cbShift->setCurrentIndex(shifts.count() > 1 ? 1 : 0);
        m_employees = m_month.Employees();
    });
    m_loading = false;
    m_loaded = true;
    BuildSheet();
}

// Completes the month text to its first day, so 2024-03 becomes 2024-03-01. With no month listed
// the text is just -01, which is no valid date, and today is used instead.
QDate Tfm_EmployeeMonthAttentanceSheet::selectedMonth() const
{
    const QDate d =
        QDate::fromString(cbMonth->currentText() + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d : sheetNow().date();
}

// Rebuilds the whole first page from the selected month and shift. The columns must be known
// before painting starts, as paintCell finds its date and shift through m_columns, and the job
// filter is applied last because it needs the finished rows.
void Tfm_EmployeeMonthAttentanceSheet::BuildSheet()
{
    runSheetStep([&] {
        m_sheetDirty = false;
        progress->show();
        const QDate month = selectedMonth();
        m_month.Load(month);
        const int filter = cbShift->currentData().toInt();
        int longest = 0;
        for (const TShiftRow& s : m_month.Shifts())
            longest = qMax(longest, sheetNameBytes(s.name));
        // The parts between the bars follow the same order as in the day titles below: day, week
        // sign, shift. A longest shift name wider than 4 pads the last part, so a width of 8 adds
        // 6 spaces.
        QString corner = QStringLiteral("日|周|班次");
        if (longest > 4)
            corner += QString(longest - 2, QLatin1Char(' '));
        QStringList titles{QStringLiteral("员工|编号"), QStringLiteral("员工|姓名"), corner};
        m_columns.clear();
        // Days run outermost and shifts within them. With two shifts and no filter, day 1 takes
        // m_columns 0 and 1, which are grid columns 3 and 4, and day 2 starts at grid column 5.
        // Titles and m_columns grow together, apart from the three leading titles.
        for (QDate d = m_month.FirstDay(); d < m_month.NextMonthDay(); d = d.addDays(1))
            for (const TShiftRow& s : m_month.Shifts())
                if (filter == 0 || s.id == filter) {
                    m_columns.append({d, s});
                    titles << d.toString(QStringLiteral("dd")) + QLatin1Char('|') + AttendanceWeekSign(d) +
                                  QLatin1Char('|') + s.name;
                }
        // Freezing is taken off while the columns are replaced and set to the three leading
        // columns again once the rows are painted and filtered.
        SetGridFrozenCols(grid, 0);
        grid->clear();
        grid->setColumnCount(int(titles.size()));
        grid->setHorizontalHeaderLabels(titles);
        grid->setRowCount(int(m_employees.size()));
        grid->setColumnWidth(0, 60);
        grid->setColumnWidth(1, 80);
        for (int c = 3; c < titles.size(); ++c)
            grid->setColumnWidth(c, 30);
        // A range of 0 to 0 would turn the bar into a busy indicator, hence at least 1 when there
        // are no employees.
        progress->setRange(0, qMax(1, int(m_employees.size())));
        for (int r = 0; r < m_employees.size(); ++r) {
            const TRotaEmployee& e = m_employees.at(r);
            auto* code = new QTableWidgetItem(e.code);
            code->setData(Qt::UserRole, e.id);
            grid->setItem(r, 0, code);
            grid->setItem(r, 1, new QTableWidgetItem(e.name));
            auto* cornerItem = new QTableWidgetItem;
            cornerItem->setBackground(QColor(Qt::lightGray));
            grid->setItem(r, 2, cornerItem);
            for (int c = 3; c < titles.size(); ++c)
                paintCell(r, c);
            progress->setValue(r + 1);
        }
        progress->hide();
        applyJobFilter();
        SetGridFrozenCols(grid, 3);
    });
}

// Works out the totals for the employees the job filter leaves visible and refills the second
// page. It leans on the first grid's hidden rows for that choice, so it reads them before touching
// its own table.
void Tfm_EmployeeMonthAttentanceSheet::BuildTotals()
{
    runSheetStep([&] {
        const int current = grid->currentRow();
        // A month change made on this page does not go through BuildSheet, so m_month may still
        // hold the previous month.
        if (m_month.FirstDay() != selectedMonth())
            m_month.Load(selectedMonth());
        QList<TRotaEmployee> shown;
        for (int r = 0; r < m_employees.size(); ++r)
            if (r >= grid->rowCount() || !grid->isRowHidden(r))
                shown.append(m_employees.at(r));
        progress->show();
        m_totals = m_month.Totals(shown, m_after, sheetNow());
        progress->hide();
        const QStringList titles{QStringLiteral("员工|编号"),
                                 QStringLiteral("员工|姓名"),
                                 QStringLiteral("班次"),
                                 QStringLiteral("月考勤状况|出勤"),
                                 QStringLiteral("月考勤状况|迟到"),
                                 QStringLiteral("月考勤状况|早退"),
                                 QStringLiteral("月考勤状况|旷工"),
                                 QStringLiteral("月考勤状况|事假"),
                                 QStringLiteral("月考勤状况|病假"),
                                 QStringLiteral("扣款")};
        totals->clear();
        totals->setColumnCount(int(titles.size()));
        totals->setHorizontalHeaderLabels(titles);
        totals->setRowCount(int(m_totals.size()));
        for (int r = 0; r < m_totals.size(); ++r) {
            const TAttendanceTotalsRow& t = m_totals.at(r);
            const QStringList cells{t.code,
                                    t.name,
                                    t.shiftName,
                                    sheetCount(t.normal),
                                    sheetCount(t.late),
                                    sheetCount(t.early),
                                    sheetCount(t.absent),
                                    sheetCount(t.leave),
                                    sheetCount(t.sickLeave),
                                    sheetMoney(t.deduction)};
            for (int c = 0; c < cells.size(); ++c) {
                auto* item = new QTableWidgetItem(cells.at(c));
                item->setData(Qt::UserRole, t.jobId);
                // The first three columns are text; the counts and the deduction from column 3 on
                // are set to the right.
                if (c >= 3)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                if (t.subtotal)
                    item->setBackground(kSheetSubtotal);
                totals->setItem(r, c, item);
            }
        }
        applyJobFilter();
        if (totals->rowCount() > 0)
            totals->setCurrentCell(0, 0);
        if (current >= 0)
            grid->setCurrentCell(current, qMax(0, grid->currentColumn()));
    });
}

// Hides the rows of other jobs in both tables instead of removing them, so row numbers keep
// matching m_employees and m_totals. Each loop is bounded by list and table, since either can be
// filled before the other.
void Tfm_EmployeeMonthAttentanceSheet::applyJobFilter()
{
    const int job = cbJob->currentData().toInt();
    for (int r = 0; r < m_employees.size() && r < grid->rowCount(); ++r)
        grid->setRowHidden(r, job != 0 && m_employees.at(r).jobId != job);
    for (int r = 0; r < m_totals.size() && r < totals->rowCount(); ++r)
        totals->setRowHidden(r, job != 0 && m_totals.at(r).jobId != job);
}

// Gives the grid row of an employee, hidden or not, or -1 if the id is not in the list.
int Tfm_EmployeeMonthAttentanceSheet::EmployeeRow(int employeeId) const
{
    for (int r = 0; r < m_employees.size(); ++r)
        if (m_employees.at(r).id == employeeId)
            return r;
    return -1;
}

// Gives the grid column, counted past the three leading ones, or -1 when the date lies outside the
// month built or the shift filter left that shift out.
int Tfm_EmployeeMonthAttentanceSheet::DayColumn(int shiftId, const QDate& date) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).shift.id == shiftId && m_columns.at(i).date == date)
            return i + 3;
    return -1;
}

// Asks m_month afresh on each call with the current time, so the answer can differ from what was
// painted earlier. The leading columns and positions outside the lists give an empty text.
QString Tfm_EmployeeMonthAttentanceSheet::CellText(int row, int column) const
{
    const int i = column - 3;
    if (row < 0 || row >= m_employees.size() || i < 0 || i >= m_columns.size())
        return QString();
    return m_month
        .Cell(m_employees.at(row).id, m_columns.at(i).shift, m_columns.at(i).date, m_after, sheetNow())
        .text;
}

// The carriage return and line feed in the text are colour marks, not content: they are cut from
// what is shown but tested on the uncut text. The table owns the new item and deletes the one it
// replaces.
void Tfm_EmployeeMonthAttentanceSheet::paintCell(int row, int column)
{
    const QString text = CellText(row, column);
    QString shown = text;
    shown.remove(QLatin1Char('\r'));
    shown.remove(QLatin1Char('\n'));
    auto* item = new QTableWidgetItem(shown);
    item->setTextAlignment(Qt::AlignCenter);
    if (text.contains(QLatin1Char('\r')))
        item->setForeground(QColor(Qt::red));
    if (text.contains(QLatin1Char('\n')))
        item->setBackground(kSheetRestDay);
    grid->setItem(row, column, item);
}

void Tfm_EmployeeMonthAttentanceSheet::ReviewCell(int row, int column)
{
    // A double-click on the code, name or corner column gives a negative index here and is
    // ignored.
    const int i = column - 3;
    if (row < 0 || row >= m_employees.size() || i < 0 || i >= m_columns.size())
        return;
    runSheetStep([&] {
        const TRotaEmployee& e = m_employees.at(row);
        const TSheetColumn& col = m_columns.at(i);
        // The review has to start from the punches as they are stored now, not as they were when
        // the sheet was built.
        m_month.ReloadPunches();
        TDayReview review =
            TDayReviewStore::Gather(m_month, e.id, e.name, col.shift, col.date, m_before, m_after);
        review.canWrite = m_canWrite;
        {
            // A punch from this workstation's reader while the review is
            // open is this program's own.
            const TOwnWriteHeldState held(review.loaded, m_month.Connection(),
                                          {{QStringLiteral("Attendance_EmployeeRecords"), e.id}});
            if (!Tfm_EmployeeDayClassTrial::ShowDayReview(review, this))
                return;
        }
        // An accepted review that altered neither times nor verdict writes nothing.
        if (!review.timesChanged && !review.verdictChanged)
            return;
        // A failed store still refreshes the cell, so the grid shows what the database holds. The
        // exception then goes on to runSheetStep, which shows the message.
        try {
            TDayReviewStore::Store(m_month.Connection(), review);
        } catch (...) {
            m_month.ReloadPunches();
            paintCell(row, column);
            throw;
        }
        m_month.ReloadPunches();
        paintCell(row, column);
    });
}
