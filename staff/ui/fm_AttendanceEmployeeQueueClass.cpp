/*
 * Shows a modal dialog with one row per employee and two views: default shifts, or the days of a
 * month for the filtered shifts. Rebuild loads m_view, lays out the columns for the current tab
 * and paints the cells from m_view. Toggling or clearing a cell writes through m_setup, refreshes
 * the affected part of m_view and repaints that row. Grid rows follow m_employees index for index,
 * so the job filter hides rows and does not remove them. In the month view, the columns after the
 * fixed ones follow m_dayColumns.
 */
#include "staff/ui/fm_AttendanceEmployeeQueueClass.h"

#include "core/Messenger.h"
#include "core/PickList.h"
#include "core/dm_DAO.h"
#include "core/ui/BandedHeaderView.h"
#include "core/ui/FrozenColumns.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Both colours are repeated as RGB values in the HTML of the notes below; the legend and the grid
// have to be changed together.
const QColor kRotaGreyText(170, 170, 170);
const QColor kRotaRestDay(192, 220, 192);

// The width of a name in the shop's double-byte encoding.
int rotaNameBytes(const QString& name)
{
    // Counts one for an ASCII character and two for any other: A班 gives 1 + 2 = 3. Rebuild uses
    // the result to pad the corner title.
    int bytes = 0;
    for (QChar c : name)
        bytes += c.unicode() < 0x80 ? 1 : 2;
    return bytes;
}

// Legend for the default view. It is rich text, so the label that shows it has to be set to
// Qt::RichText or the tags would risk being shown as text.
QString rotaDefaultNote()
{
    return QStringLiteral(
        "注：“√”表示员工当前缺省是该班次，“<span style='color: rgb(170,170,170)'>灰色</span>”"
        "数值是员工在未设置班次时的缺省班次。鼠标双击单元格切换班次选择，按"
        "“Delete”键删除设置的状态，恢复到缺省状态。");
}

QString rotaDayNote()
{
    return QStringLiteral(
        "“√”表示员工在当天需要出勤该班次，“<span style='color: rgb(170,170,170)'>灰色</span>”"
        "数值是由员工的当前缺省班次确定的排班状态，“黑色”数值是在缺省"
        "状态上改变的排班状态。“<span style='background: rgb(192,220,192)'>绿色</span>”"
        "底表示该日是该班的休息日。鼠标双击单元格可改变该日该班次是否出勤的状态。"
        "按“Delete”键将在缺省状态上的设置删除。");
}

} // namespace

// m_loading is held while the boxes are filled, since their signals would otherwise call Rebuild
// before the employees are there. The employees are read once, here; Rebuild works on the same
// list for as long as the window is open.
Tfm_AttendanceEmployeeQueueClass::Tfm_AttendanceEmployeeQueueClass(const QSqlDatabase& db, QWidget* parent)
    : QDialog(parent), m_setup(db)
{
    buildUi();
    m_loading = true;
    loadFilters();
    m_employees = m_setup.Employees();
    m_loading = false;
    Rebuild();
}

void Tfm_AttendanceEmployeeQueueClass::ShowRota(const QSqlDatabase& db)
{
    Tfm_AttendanceEmployeeQueueClass window(db);
    window.exec();
}

void Tfm_AttendanceEmployeeQueueClass::buildUi()
{
    setWindowTitle(QStringLiteral("员工排班"));
    resize(900, 600);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    cbJob = new QComboBox;
    cbMonth = new QComboBox;
    btnAddMonth = new QPushButton(QStringLiteral("添加月份"));
    btnAddMonth->setAutoDefault(false);
    cbShift = new QComboBox;
    lblCaption = new QLabel;
    // Each box as wide as its longest choice, also as the lists change.
    for (QComboBox* box : {cbJob, cbMonth, cbShift})
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    QFont captionFont = lblCaption->font();
    captionFont.setBold(true);
    captionFont.setPointSize(captionFont.pointSize() + 3);
    lblCaption->setFont(captionFont);
    top->addWidget(new QLabel(QStringLiteral("工种过滤")));
    top->addWidget(cbJob);
    auto* monthLabel = new QLabel(QStringLiteral("排班月份"));
    auto* shiftLabel = new QLabel(QStringLiteral("班次过滤"));
    top->addWidget(monthLabel);
    top->addWidget(cbMonth);
    top->addWidget(btnAddMonth);
    top->addWidget(shiftLabel);
    top->addWidget(cbShift);
    top->addStretch();
    top->addWidget(lblCaption);
    layout->addLayout(top);

    grid = new QTableWidget;
    grid->setHorizontalHeader(new TBandedHeaderView(grid));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->installEventFilter(this);
    layout->addWidget(grid, 1);

    lblNote = new QLabel;
    lblNote->setTextFormat(Qt::RichText);
    lblNote->setWordWrap(true);
    layout->addWidget(lblNote);
    auto* bottom = new QHBoxLayout;
    tabs = new QTabBar;
    tabs->addTab(QStringLiteral("1.员工当前缺省班次"));
    tabs->addTab(QStringLiteral("2.员工的月份排班"));
    tabs->setShape(QTabBar::RoundedSouth);
    progress = new QProgressBar;
    progress->setFormat(QStringLiteral("初始化进度 %p%"));
    progress->hide();
    bottom->addWidget(tabs);
    bottom->addStretch();
    bottom->addWidget(progress);
    layout->addLayout(bottom);

    // Marks the controls that belong to the month view. Rebuild looks for the property on the
    // child widgets and shows or hides them, so a new control of this kind needs the mark and no
    // other code.
    for (QWidget* w : std::initializer_list<QWidget*>{monthLabel, cbMonth, btnAddMonth, shiftLabel, cbShift})
        w->setProperty("rotaDayOnly", true);

    // Connected after the tabs were added, because adding the first tab already changes the
    // current index and would call Rebuild too early.
    connect(tabs, &QTabBar::currentChanged, this, [this](int) {
        if (!m_loading)
            Rebuild();
    });
    connect(cbMonth, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!m_loading)
            Rebuild();
    });
    connect(cbShift, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!m_loading)
            Rebuild();
    });
    // Not guarded by m_loading: the filter just hides rows, and while the constructor fills this
    // box the employee list is still empty, so the call does nothing.
    connect(cbJob, &QComboBox::currentIndexChanged, this, [this](int) { applyJobFilter(); });
    connect(btnAddMonth, &QPushButton::clicked, this, [this] { AddMonth(); });
    connect(grid, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int column) { ToggleCell(row, column); });
}

void Tfm_AttendanceEmployeeQueueClass::loadFilters()
{
    TPickList jobs;
    // Id 0 stands for no filter. applyJobFilter tests the job box for it, and Rebuild the shift
    // box.
    jobs.append(QStringLiteral("00000:全部"), 0);
    dm_DAO->FillJobList(jobs);
    cbJob->clear();
    for (int i = 0; i < jobs.count(); ++i)
        cbJob->addItem(jobs.textAt(i), jobs.idAt(i));

    cbMonth->clear();
    cbMonth->addItems(m_setup.RosterMonths());
    // The signals of these boxes are ignored during loading, so the constructor has to call
    // Rebuild afterwards.
    cbMonth->setCurrentIndex(0);

    TPickList shifts;
    shifts.append(QStringLiteral("00:全部班次"), 0);
    dm_DAO->FillShiftList(shifts);
    cbShift->clear();
    for (int i = 0; i < shifts.count(); ++i)
        cbShift->addItem(shifts.textAt(i), shifts.idAt(i));
    // Prefers the second entry, so the month view opens filtered to one shift. Under the entry for
    // all shifts, a 30-day month with 4 shifts makes 120 columns instead of 30.
    cbShift->setCurrentIndex(shifts.count() > 1 ? 1 : 0);
}

// The box holds months as yyyy-MM, so 2024-05 becomes 2024-05-01. With an empty box the text is
// just -01, which does not parse; the date is then invalid, and Rebuild tests for that.
QDate Tfm_AttendanceEmployeeQueueClass::selectedMonth() const
{
    return QDate::fromString(cbMonth->currentText() + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
}

// Month view: code, name and the corner column. Default view: code and name. The offsets 3 and 2
// in DefaultColumn, DayColumn, CellText and the cell actions have to agree with these counts.
int Tfm_AttendanceEmployeeQueueClass::fixedColumns() const
{
    return tabs->currentIndex() == DayView ? 3 : 2;
}

// Keeps an exception from m_setup or m_view inside the window by showing its text as a warning.
// The rest of the step is skipped, so in the cell actions a failed write leaves the row unpainted.
void Tfm_AttendanceEmployeeQueueClass::runRotaStep(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
    }
}

// The tab bar signals just a real change, so asking for the view already on show does not rebuild
// it.
void Tfm_AttendanceEmployeeQueueClass::SetView(int view)
{
    tabs->setCurrentIndex(view); // rebuilds
}

// Has to run whenever the tab, the month or the shift filter changes, because each of them alters
// the set of columns. It reloads m_view for the month, so the cells are drawn from fresh data.
void Tfm_AttendanceEmployeeQueueClass::Rebuild()
{
    runRotaStep([&] {
        const bool dayView = tabs->currentIndex() == DayView;
        for (QWidget* w : findChildren<QWidget*>())
            if (w->property("rotaDayOnly").toBool())
                w->setVisible(dayView);
        lblCaption->setText(dayView ? QStringLiteral("员工月份排班") : QStringLiteral("员工缺省班次设置"));
        lblNote->setText(dayView ? rotaDayNote() : rotaDefaultNote());
        progress->show();
        const QDate month = selectedMonth().isValid() ? selectedMonth() : QDate::currentDate();
        m_view.Load(m_setup, month);

        // Columns: code, name, then the shifts or the days and shifts.
        m_dayColumns.clear();
        QStringList titles{QStringLiteral("员工|编号"), QStringLiteral("员工|姓名")};
        if (dayView) {
            const int filter = cbShift->currentData().toInt();
            int longest = 0;
            for (const TShiftRow& s : std::as_const(m_view.shifts))
                longest = qMax(longest, rotaNameBytes(s.name));
            // Extra width for the corner title is made with trailing spaces. The two characters of
            // 班次 count as 4, so names up to that width need none; a longest name of 6 adds 6 - 2 =
            // 4 spaces.
            QString corner = QStringLiteral("日|周|班次");
            if (longest > 4)
                corner += QString(longest - 2, QLatin1Char(' '));
            titles << corner;
            // Days run outside and shifts inside, so the shifts of one day stand side by side.
            // m_dayColumns and titles grow together, which keeps entry i in column i + 3.
            for (QDate d = month; d < month.addMonths(1); d = d.addDays(1))
                for (const TShiftRow& s : std::as_const(m_view.shifts))
                    if (filter == 0 || s.id == filter) {
                        m_dayColumns.append({d, s});
                        titles << d.toString(QStringLiteral("dd")) + QLatin1Char('|') +
                                      AttendanceWeekSign(d) + QLatin1Char('|') + s.name;
                    }
        } else {
            for (const TShiftRow& s : std::as_const(m_view.shifts))
                titles << QStringLiteral("缺省班次|") + s.name;
        }
        // Column freezing is switched off before the grid is cleared and set again at the end for
        // the new number of fixed columns.
        SetGridFrozenCols(grid, 0);
        grid->clear();
        grid->setColumnCount(int(titles.size()));
        grid->setHorizontalHeaderLabels(titles);
        grid->setRowCount(int(m_employees.size()));
        const int fixed = fixedColumns();
        // A lone shift in the default view gets a wider column, 64 instead of 36.
        const int cellWidth = dayView || m_view.shifts.size() > 1 ? 36 : 64;
        for (int c = fixed; c < titles.size(); ++c)
            grid->setColumnWidth(c, cellWidth);
        grid->setColumnWidth(0, 60);
        grid->setColumnWidth(1, 80);
        // The range must not be 0 to 0, which Qt shows as a busy indicator without a percentage;
        // with no employees the maximum is therefore 1.
        progress->setRange(0, qMax(1, int(m_employees.size())));
        for (int r = 0; r < m_employees.size(); ++r) {
            const TRotaEmployee& e = m_employees.at(r);
            auto* code = new QTableWidgetItem(e.code);
            code->setData(Qt::UserRole, e.id);
            grid->setItem(r, 0, code);
            grid->setItem(r, 1, new QTableWidgetItem(e.name));
            if (dayView) {
                auto* corner = new QTableWidgetItem;
                corner->setBackground(QColor(Qt::lightGray));
                grid->setItem(r, 2, corner);
            }
            for (int c = fixed; c < titles.size(); ++c)
                paintCell(r, c);
            progress->setValue(r + 1);
        }
        progress->hide();
        // Rows may have just been created and would all be visible, so the chosen job is applied
        // to them again.
        applyJobFilter();
        SetGridFrozenCols(grid, fixed);
    });
}

// Hides rows instead of removing them, so a row number stays a valid index into m_employees. The
// second bound covers calls made before the grid has its rows.
void Tfm_AttendanceEmployeeQueueClass::applyJobFilter()
{
    const int job = cbJob->currentData().toInt();
    for (int r = 0; r < m_employees.size() && r < grid->rowCount(); ++r)
        grid->setRowHidden(r, job != 0 && m_employees.at(r).jobId != job);
}

// Searches the whole list, so a row hidden by the job filter is found too.
int Tfm_AttendanceEmployeeQueueClass::EmployeeRow(int employeeId) const
{
    for (int r = 0; r < m_employees.size(); ++r)
        if (m_employees.at(r).id == employeeId)
            return r;
    return -1;
}

// Meaningful in the default view only; in the month view the same column numbers belong to other
// things, so the answer is -1.
int Tfm_AttendanceEmployeeQueueClass::DefaultColumn(int shiftId) const
{
    if (tabs->currentIndex() != DefaultView)
        return -1;
    for (int i = 0; i < m_view.shifts.size(); ++i)
        if (m_view.shifts.at(i).id == shiftId)
            return i + 2;
    return -1;
}

// Also gives -1 when the shift filter has left the shift out, since just the columns on show are
// listed in m_dayColumns.
int Tfm_AttendanceEmployeeQueueClass::DayColumn(int shiftId, const QDate& date) const
{
    if (tabs->currentIndex() != DayView)
        return -1;
    for (int i = 0; i < m_dayColumns.size(); ++i)
        if (m_dayColumns.at(i).shift.id == shiftId && m_dayColumns.at(i).date == date)
            return i + 3;
    return -1;
}

// Gives the text with its marks still in it: paintCell reads a leading carriage return and a
// trailing line feed as colours. The view is taken from the current tab, and columns before the
// shift cells give an empty string.
QString Tfm_AttendanceEmployeeQueueClass::CellText(int row, int column) const
{
    if (row < 0 || row >= m_employees.size())
        return QString();
    const int employee = m_employees.at(row).id;
    if (tabs->currentIndex() == DayView) {
        const int i = column - 3;
        if (i < 0 || i >= m_dayColumns.size())
            return QString();
        return m_view.DayCellText(employee, m_dayColumns.at(i).shift, m_dayColumns.at(i).date);
    }
    const int i = column - 2;
    if (i < 0 || i >= m_view.shifts.size())
        return QString();
    return m_view.DefaultCellText(employee, m_view.shifts.at(i).id);
}

// The two marks are independent. A tick with a carriage return before it and a line feed after it
// is shown as a plain tick in grey on the green rest-day background.
void Tfm_AttendanceEmployeeQueueClass::paintCell(int row, int column)
{
    const QString text = CellText(row, column);
    QString shown = text;
    shown.remove(QLatin1Char('\r'));
    shown.remove(QLatin1Char('\n'));
    auto* item = new QTableWidgetItem(shown);
    item->setTextAlignment(Qt::AlignCenter);
    if (text.startsWith(QLatin1Char('\r')))
        item->setForeground(kRotaGreyText);
    if (text.endsWith(QLatin1Char('\n')))
        item->setBackground(kRotaRestDay);
    grid->setItem(row, column, item);
}

void Tfm_AttendanceEmployeeQueueClass::ToggleCell(int row, int column)
{
    // Double-clicks on the fixed columns are turned away here, so the subtractions of 3 and 2
    // below cannot go negative.
    if (row < 0 || row >= m_employees.size() || column < fixedColumns() || column >= grid->columnCount())
        return;
    const int employee = m_employees.at(row).id;
    runRotaStep([&] {
        if (tabs->currentIndex() == DayView) {
            const TDayColumn& day = m_dayColumns.at(column - 3);
            m_setup.ToggleRosterDay(employee, day.shift.id, day.date);
            // Just the part of m_view that the change affects is read again, for the month of that
            // day. It has to happen before the repaint, because CellText answers from m_view.
            m_view.SetRoster(m_setup.RosterOfMonth(day.date));
        } else {
            m_setup.ToggleDefaultShift(employee, m_view.shifts.at(column - 2).id);
            m_view.defaults = m_setup.DefaultShifts();
        }
        // The employee's other cells may change with it.
        for (int c = fixedColumns(); c < grid->columnCount(); ++c)
            paintCell(row, c);
    });
}

// Works like ToggleCell but deletes the stored entry, so the cell goes back to what m_view derives
// without it. When no cell is current, the row is -1 and nothing happens.
void Tfm_AttendanceEmployeeQueueClass::ClearCell(int row, int column)
{
    if (row < 0 || row >= m_employees.size() || column < fixedColumns() || column >= grid->columnCount())
        return;
    const int employee = m_employees.at(row).id;
    runRotaStep([&] {
        if (tabs->currentIndex() == DayView) {
            const TDayColumn& day = m_dayColumns.at(column - 3);
            m_setup.DeleteRosterDay(employee, day.shift.id, day.date);
            m_view.SetRoster(m_setup.RosterOfMonth(day.date));
        } else {
            m_setup.DeleteDefaultShift(employee, m_view.shifts.at(column - 2).id);
            m_view.defaults = m_setup.DefaultShifts();
        }
        // The whole row is repainted, as in ToggleCell, since other cells of the employee can
        // depend on the deleted entry.
        for (int c = fixedColumns(); c < grid->columnCount(); ++c)
            paintCell(row, c);
    });
}

// Adds the month after the last one in the box, so 2024-12 is followed by 2025-01. The month is
// not stored here; it exists just as an entry in the box.
void Tfm_AttendanceEmployeeQueueClass::AddMonth()
{
    const QDate last =
        cbMonth->count() > 0
            ? QDate::fromString(cbMonth->itemText(cbMonth->count() - 1) + QStringLiteral("-01"),
                                QStringLiteral("yyyy-MM-dd"))
            : QDate::currentDate();
    // Adding and selecting the entry can each signal a change of index. They are silenced so that
    // the grid is rebuilt once, by the call below.
    m_loading = true;
    cbMonth->addItem(last.addMonths(1).toString(QStringLiteral("yyyy-MM")));
    cbMonth->setCurrentIndex(cbMonth->count() - 1);
    m_loading = false;
    Rebuild();
}

bool Tfm_AttendanceEmployeeQueueClass::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        ClearCell(grid->currentRow(), grid->currentColumn());
        // The key is used up here and the table does not get it. Other events go on to QDialog.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
