/*
 * Runs a modal dialog that edits work shifts and, in a second mode, the days on which each shift
 * is worked. The first change to a shift cell puts its row in edit (m_editRow); leaving the row,
 * adding a shift or switching mode stores it through m_setup and refills the grid. ToggleCalendar
 * locks the shift grid and gives the day grid one column per entry of m_shifts, so the shifts have
 * to be loaded before the lists are rebuilt. While code fills the shift and month grids, m_loading
 * is set so that their change signals are ignored.
 */
#include "staff/ui/fm_AttendanceClassSetting.h"

#include "core/Messenger.h"
#include "core/ui/BandedHeaderView.h"
#include "core/ui/FrozenColumns.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The legend label in buildUi repeats these RGB values in its HTML, so a change here has to be
// made there too.
const QColor kShiftGreyText(170, 170, 170);

// Times are typed through the mask "!90:00;1;_".
class TShiftTimeDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        auto* editor = new QLineEdit(parent);
        // The first place may stay blank and the other three need a digit. The mask does not limit
        // the range, so 99:99 can be typed. Blank places are dropped from the editor's text: with
        // the first place left empty, half past seven comes back as 7:30.
        editor->setInputMask(QStringLiteral("90:00;_"));
        (void)option;
        (void)index;
        return editor;
    }
};

// Builds a check box cell for the two rest columns. A table's edit triggers do not stop a click on
// a check box, so a read-only cell has to go without Qt::ItemIsUserCheckable; it still shows its
// state.
QTableWidgetItem* shiftCheckItem(bool on, bool readOnly)
{
    auto* item = new QTableWidgetItem;
    item->setFlags(readOnly ? Qt::ItemIsSelectable | Qt::ItemIsEnabled
                            : Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    return item;
}

// Runs a step that may throw and shows the exception's text as a warning. What the step did before
// the throw stays done, and types not derived from std::exception pass through. SaveShift has a
// try block of its own because its callers need to know whether it failed.
void shiftRunStep(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
    }
}

} // namespace

// buildUi has to come first, since the other calls work on the widgets it creates. The id 0 asks
// for no particular shift, so the first row, if there is one, becomes current.
Tfm_AttendanceClassSetting::Tfm_AttendanceClassSetting(const QSqlDatabase& db, QWidget* parent)
    : QDialog(parent), m_setup(db)
{
    buildUi();
    reloadShifts(0);
    rebuildLists();
    applyGridColours();
    updateButtons();
}

void Tfm_AttendanceClassSetting::ShowShifts(const QSqlDatabase& db)
{
    Tfm_AttendanceClassSetting window(db);
    // exec returns when the dialog is closed, so the window can live on the stack.
    window.exec();
}

// Widgets created here without a parent get one when a layout or splitter takes them in, so the
// dialog deletes them with itself. The signals are connected last, after the grids have their
// initial setup.
void Tfm_AttendanceClassSetting::buildUi()
{
    setWindowTitle(QStringLiteral("考勤班次定制"));
    resize(820, 620);
    auto* layout = new QVBoxLayout(this);

    auto* buttons = new QHBoxLayout;
    btnAdd = new QPushButton(QStringLiteral("增加班次"));
    btnDelete = new QPushButton(QStringLiteral("删除班次"));
    btnSave = new QPushButton(QStringLiteral("保存记录"));
    btnCancel = new QPushButton(QStringLiteral("取消操作"));
    btnDefault = new QPushButton(QStringLiteral("设置缺省"));
    btnCalendar = new QPushButton(QStringLiteral("出勤设置"));
    for (QPushButton* b : {btnAdd, btnDelete, btnSave, btnCancel, btnDefault, btnCalendar}) {
        // Push buttons in a QDialog are auto-default, so Enter pressed in the window could click
        // one of them and start its action.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    layout->addLayout(buttons);

    gridShifts = new QTableWidget(0, ShiftColumnCount);
    gridShifts->setHorizontalHeader(new TBandedHeaderView(gridShifts));
    gridShifts->setHorizontalHeaderLabels({QStringLiteral("班次编号"), QStringLiteral("班次名称"),
                                           QStringLiteral("考勤时段|开始"), QStringLiteral("考勤时段|结束"),
                                           QStringLiteral("休息|周六"), QStringLiteral("休息|周日"),
                                           QStringLiteral("缺省班次")});
    gridShifts->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridShifts->setSelectionMode(QAbstractItemView::SingleSelection);
    gridShifts->verticalHeader()->hide();
    gridShifts->setColumnWidth(ColName, 160);
    // The view does not take ownership of a column delegate, so the grid is passed as its parent.
    // One delegate serves both time columns.
    auto* timeDelegate = new TShiftTimeDelegate(gridShifts);
    gridShifts->setItemDelegateForColumn(ColStart, timeDelegate);
    gridShifts->setItemDelegateForColumn(ColEnd, timeDelegate);
    lblCount = new QLabel;

    gridMonths = new QTableWidget(0, 2);
    gridMonths->setHorizontalHeaderLabels({QStringLiteral("No."), QStringLiteral("考勤月份")});
    gridMonths->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridMonths->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridMonths->setSelectionMode(QAbstractItemView::SingleSelection);
    gridMonths->verticalHeader()->hide();
    gridMonths->setColumnWidth(0, 40);
    btnAddMonth = new QPushButton(QStringLiteral("添加下月份"));
    btnAddMonth->setAutoDefault(false);

    gridDays = new QTableWidget(0, 2);
    gridDays->setHorizontalHeader(new TBandedHeaderView(gridDays));
    gridDays->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridDays->setSelectionMode(QAbstractItemView::SingleSelection);
    gridDays->verticalHeader()->hide();
    // Key presses on the day grid pass through eventFilter first, which is how Delete reaches
    // ClearDayCell.
    gridDays->installEventFilter(this);

    auto* top = new QWidget;
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(gridShifts);
    topLayout->addWidget(lblCount);

    auto* monthBox = new QWidget;
    auto* monthLayout = new QVBoxLayout(monthBox);
    monthLayout->setContentsMargins(0, 0, 0, 0);
    monthLayout->addWidget(new QLabel(QStringLiteral("考勤月份")));
    monthLayout->addWidget(gridMonths);
    monthLayout->addWidget(btnAddMonth);

    auto* dayBox = new QWidget;
    auto* dayLayout = new QVBoxLayout(dayBox);
    dayLayout->setContentsMargins(0, 0, 0, 0);
    dayLayout->addWidget(new QLabel(QStringLiteral("考勤月份出勤日定制")));
    dayLayout->addWidget(gridDays);
    auto* note = new QLabel(QStringLiteral("“√”表示出勤，“○”表示休息。鼠标双击单元格\r\n"
                                           "可以切换“出勤”或“休息”的状态。"));
    note->setStyleSheet(QStringLiteral("color: red"));
    dayLayout->addWidget(note);
    auto* greyNote = new QLabel(QStringLiteral("“<span style='color: rgb(170,170,170)'>灰色</span>”"
                                               "的数据是由班次属性确定的数据。"));
    greyNote->setTextFormat(Qt::RichText);
    dayLayout->addWidget(greyNote);
    dayLayout->addWidget(new QLabel(QStringLiteral("在单元格上按“Delete”键可以恢复为班次缺省数据。")));

    auto* bottom = new QSplitter(Qt::Horizontal);
    bottom->addWidget(monthBox);
    bottom->addWidget(dayBox);
    bottom->setStretchFactor(1, 1);
    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(top);
    split->addWidget(bottom);
    layout->addWidget(split);

    connect(btnAdd, &QPushButton::clicked, this, [this] { AddShift(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { SaveShift(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { CancelEdit(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { DeleteShift(); });
    connect(btnDefault, &QPushButton::clicked, this, [this] { SetDefault(); });
    connect(btnCalendar, &QPushButton::clicked, this, [this] { ToggleCalendar(); });
    connect(btnAddMonth, &QPushButton::clicked, this, [this] { AddNextMonth(); });
    connect(gridShifts, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { shiftItemChanged(item); });
    connect(gridShifts, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int previousRow, int) { shiftCurrentChanged(row, previousRow); });
    // The signal also comes when just the column changes; without the row test that would refill
    // the day grid for the same month.
    connect(gridMonths, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow, int) {
        if (!m_loading && row != previousRow)
            SelectMonth(row);
    });
    connect(gridDays, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) { ToggleDayCell(row, column); });
    connect(gridDays, &QTableWidget::cellClicked, this, [this](int row, int column) {
        // Column -1 names no cell, so a click on the date or week column leaves no current cell
        // and Delete has nothing to act on.
        if (column < 2)
            gridDays->setCurrentCell(row, -1);
    });
}

// ---------------------------------------------------------------- shifts

void Tfm_AttendanceClassSetting::reloadShifts(int keepId)
{
    // Rereading the shifts drops any edit in progress. The row with id keepId becomes current,
    // else the first row, else none when the list is empty. With m_loading set, moving the current
    // cell is not mistaken for leaving an edited row, which would store it.
    m_loading = true;
    m_shifts = m_setup.Shifts();
    // Going through zero rows discards the old items before the new rows are filled.
    gridShifts->setRowCount(0);
    gridShifts->setRowCount(int(m_shifts.size()));
    int current = m_shifts.isEmpty() ? -1 : 0;
    for (int r = 0; r < m_shifts.size(); ++r) {
        fillShiftRow(r, m_shifts.at(r));
        if (m_shifts.at(r).id == keepId)
            current = r;
    }
    // The edit state is reset before updateButtons, which reads it through Editing.
    m_editRow = -1;
    m_inserting = false;
    if (current >= 0)
        gridShifts->setCurrentCell(current, ColCode);
    m_loading = false;
    lblCount->setText(QStringLiteral("班次数：%1").arg(m_shifts.size()));
    updateButtons();
}

// Writes a shift into a grid row in the form rowShift reads back. The id travels in the code
// cell's user data, and the default flag in that of its own cell, where the text is just a tick or
// nothing.
void Tfm_AttendanceClassSetting::fillShiftRow(int row, const TShiftRow& shift)
{
    // The old value is put back at the end instead of false, because reloadShifts and AddShift
    // call this with m_loading already set and still have signals to suppress afterwards.
    const bool was = m_loading;
    m_loading = true;
    auto* code = new QTableWidgetItem(shift.code);
    code->setData(Qt::UserRole, shift.id);
    gridShifts->setItem(row, ColCode, code);
    gridShifts->setItem(row, ColName, new QTableWidgetItem(shift.name));
    gridShifts->setItem(row, ColStart, new QTableWidgetItem(shift.startTime));
    gridShifts->setItem(row, ColEnd, new QTableWidgetItem(shift.endTime));
    // The check boxes take their read-only state from m_calendar when they are created, so a
    // change of mode shows after the rows have been refilled.
    gridShifts->setItem(row, ColRestSaturday, shiftCheckItem(shift.restSaturday, m_calendar));
    gridShifts->setItem(row, ColRestSunday, shiftCheckItem(shift.restSunday, m_calendar));
    auto* isDefault = new QTableWidgetItem(shift.isDefault ? QStringLiteral("√") : QString());
    isDefault->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    isDefault->setTextAlignment(Qt::AlignCenter);
    isDefault->setData(Qt::UserRole, shift.isDefault);
    gridShifts->setItem(row, ColDefault, isDefault);
    m_loading = was;
}

// Collects the row as it stands in the grid, typed but unsaved changes included. A missing cell
// reads as empty text or as unchecked instead of being dereferenced.
TShiftRow Tfm_AttendanceClassSetting::rowShift(int row) const
{
    TShiftRow s;
    auto text = [&](int column) {
        const QTableWidgetItem* item = gridShifts->item(row, column);
        return item ? item->text() : QString();
    };
    auto checked = [&](int column) {
        const QTableWidgetItem* item = gridShifts->item(row, column);
        return item && item->checkState() == Qt::Checked;
    };
    if (const QTableWidgetItem* code = gridShifts->item(row, ColCode))
        s.id = code->data(Qt::UserRole).toInt();
    s.code = text(ColCode);
    s.name = text(ColName);
    s.startTime = text(ColStart);
    s.endTime = text(ColEnd);
    s.restSaturday = checked(ColRestSaturday);
    s.restSunday = checked(ColRestSunday);
    if (const QTableWidgetItem* d = gridShifts->item(row, ColDefault))
        s.isDefault = d->data(Qt::UserRole).toBool();
    return s;
}

// Gives 0 when no row is current. The callers that delete a shift or set the default treat 0 as
// nothing to do.
int Tfm_AttendanceClassSetting::currentShiftId() const
{
    const int row = gridShifts->currentRow();
    const QTableWidgetItem* code = row >= 0 ? gridShifts->item(row, ColCode) : nullptr;
    return code ? code->data(Qt::UserRole).toInt() : 0;
}

// Puts a row in edit when the user changes one of its cells. Signals caused by filling the grid
// are skipped through m_loading, and in calendar mode the shifts cannot be edited.
void Tfm_AttendanceClassSetting::shiftItemChanged(QTableWidgetItem* item)
{
    if (m_loading || m_calendar || !item)
        return;
    // The first change fixes the row; further changes leave m_editRow alone until a save or cancel
    // resets it.
    if (m_editRow < 0)
        m_editRow = item->row();
    updateButtons();
}

// Acts only when the current cell moves from the edited row to another one. Moves inside the row,
// and moves made by code under m_loading, do not store anything.
void Tfm_AttendanceClassSetting::shiftCurrentChanged(int row, int previousRow)
{
    if (m_loading || m_editRow < 0 || row == m_editRow || previousRow != m_editRow)
        return;
    // Leaving the edited row stores it; when refused the row stays current.
    const int editRow = m_editRow;
    // The target is remembered by its contents before saving, because SaveShift refills the grid
    // and the shift may then stand in another row.
    const TShiftRow target = row >= 0 && row < gridShifts->rowCount() ? rowShift(row) : TShiftRow();
    if (!SaveShift()) {
        // Going back to the edited row raises the same signal again; m_loading keeps that from
        // starting a second save.
        m_loading = true;
        gridShifts->setCurrentCell(editRow, ColCode);
        m_loading = false;
        return;
    }
    // SaveShift has left the saved shift current, so the selection is moved on to the row the user
    // was heading for. With id 0 there is no such row, and the saved shift stays current.
    if (target.id != 0) {
        for (int r = 0; r < gridShifts->rowCount(); ++r)
            if (rowShift(r).id == target.id) {
                m_loading = true;
                gridShifts->setCurrentCell(r, ColCode);
                m_loading = false;
            }
    }
}

// An edit in progress is stored first, and when that is refused no row is added. The new row
// counts as being in edit from the start, so Save and Cancel work on it before anything is typed.
void Tfm_AttendanceClassSetting::AddShift()
{
    if (m_calendar || (Editing() && !SaveShift()))
        return;
    shiftRunStep([&] {
        // Fetched before the grid is touched, so an exception here leaves the rows and the edit
        // state as they were.
        const TShiftRow shift = m_setup.NewShift();
        m_loading = true;
        // The old row count is the index of the appended row: with 3 rows, the new one gets index
        // 3.
        const int row = gridShifts->rowCount();
        gridShifts->setRowCount(row + 1);
        fillShiftRow(row, shift);
        gridShifts->setCurrentCell(row, ColName);
        m_loading = false;
        m_editRow = row;
        m_inserting = true;
        updateButtons();
    });
}

// Returns true when nothing is in edit, so callers can use the result as leave to go on. On an
// exception the grid and m_editRow are left alone and the user can correct the input.
bool Tfm_AttendanceClassSetting::SaveShift()
{
    if (!Editing())
        return true;
    TShiftRow shift = rowShift(m_editRow);
    try {
        m_setup.SaveShift(shift);
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
        return false;
    }
    // Refilling the grid also ends the edit, since reloadShifts resets m_editRow.
    reloadShifts(shift.id);
    return true;
}

// Undoes the edit by refilling the grid from m_setup. If the current row's id is not among the
// shifts read, the first row becomes current.
void Tfm_AttendanceClassSetting::CancelEdit()
{
    reloadShifts(currentShiftId());
}

void Tfm_AttendanceClassSetting::DeleteShift()
{
    const int id = currentShiftId();
    // Tested here as well as through the disabled buttons, because the method is public and can be
    // called directly.
    if (id == 0 || Editing() || m_calendar)
        return;
    if (Messenger().ask(QStringLiteral("确定删除当前班次吗?"), IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    // The reload is inside the step, so after a failed delete the grid keeps its rows and its
    // selection.
    shiftRunStep([&] {
        m_setup.DeleteShift(id);
        reloadShifts(0);
    });
}

void Tfm_AttendanceClassSetting::SetDefault()
{
    const int id = currentShiftId();
    if (id == 0 || Editing() || m_calendar)
        return;
    shiftRunStep([&] {
        m_setup.SetDefaultShift(id);
        // All rows are refilled, not just the current one, because the tick may also have to go
        // from another shift's row.
        reloadShifts(id);
    });
}

// Has to run after each change of m_editRow, m_calendar or the rows. The calendar button stays
// enabled during an edit, because ToggleCalendar saves the row itself.
void Tfm_AttendanceClassSetting::updateButtons()
{
    const bool any = !m_shifts.isEmpty() || gridShifts->rowCount() > 0;
    const bool idle = !Editing() && !m_calendar;
    btnAdd->setEnabled(idle);
    btnDelete->setEnabled(idle && any);
    btnDefault->setEnabled(idle && any);
    btnSave->setEnabled(Editing());
    btnCancel->setEnabled(Editing());
    btnAddMonth->setEnabled(m_calendar);
    btnCalendar->setText(m_calendar ? QStringLiteral("退出设置") : QStringLiteral("出勤设置"));
}

// ---------------------------------------------------------------- calendar

void Tfm_AttendanceClassSetting::ToggleCalendar()
{
    // A refused save keeps the window in its present mode with the row still in edit.
    if (Editing() && !SaveShift())
        return;
    // Read after the save, which refills the grid, and before the reload below, which needs it to
    // find the row again.
    const int keep = currentShiftId();
    shiftRunStep([&] {
        // The flag is switched first because the calls below read it: reloadShifts for the check
        // boxes, rebuildLists for the shift columns, applyGridColours for the colours.
        // reloadShifts also has to precede rebuildLists, which builds its columns from m_shifts.
        m_calendar = !m_calendar;
        m_workDays = m_calendar ? m_setup.WorkDays() : TAttendanceSetup::TWorkDays();
        gridShifts->setEditTriggers(m_calendar ? QAbstractItemView::NoEditTriggers
                                               : QAbstractItemView::DoubleClicked |
                                                     QAbstractItemView::EditKeyPressed |
                                                     QAbstractItemView::AnyKeyPressed);
        reloadShifts(keep);
        rebuildLists();
        applyGridColours();
    });
}

// Gives the grids that are not being worked on the tooltip background: months and days normally,
// the shifts in calendar mode. Both colours come from the dialog's palette and just the grids'
// palettes are changed, so repeated switching does not mix them up.
void Tfm_AttendanceClassSetting::applyGridColours()
{
    const QColor tip = palette().color(QPalette::ToolTipBase);
    const QColor window = palette().color(QPalette::Base);
    auto paint = [](QTableWidget* grid, const QColor& colour) {
        QPalette p = grid->palette();
        p.setColor(QPalette::Base, colour);
        grid->setPalette(p);
    };
    paint(gridShifts, m_calendar ? tip : window);
    paint(gridMonths, m_calendar ? window : tip);
    paint(gridDays, m_calendar ? window : tip);
}

// Builds the month list and the columns of the day grid, then shows the first month. Column c of
// the day grid belongs to m_shifts at c - 2, so the first shift is in column 2; the other day
// methods rely on that offset.
void Tfm_AttendanceClassSetting::rebuildLists()
{
    m_months = m_setup.CalendarMonths();
    m_loading = true;
    gridMonths->setRowCount(0);
    for (int i = 0; i < m_months.size(); ++i) {
        gridMonths->insertRow(i);
        gridMonths->setItem(i, 0, new QTableWidgetItem(QString::number(i + 1)));
        gridMonths->setItem(i, 1, new QTableWidgetItem(m_months.at(i)));
    }
    // The day grid: date and week, then one column per shift while the
    // calendar is being set.
    QStringList titles{QStringLiteral("日期|日期"), QStringLiteral("日期|周")};
    if (m_calendar)
        for (const TShiftRow& s : std::as_const(m_shifts))
            titles << QStringLiteral("班次|") + s.name;
    // Column freezing is switched off while the columns change and set again at the end, and then
    // just if there are shift columns beside the date and week.
    SetGridFrozenCols(gridDays, 0);
    gridDays->setColumnCount(int(titles.size()));
    gridDays->setHorizontalHeaderLabels(titles);
    for (int c = 2; c < titles.size(); ++c) {
        // setHorizontalHeaderLabels has created the header items by now. The shift id stored in
        // them is what ShiftColumnOf searches for.
        gridDays->horizontalHeaderItem(c)->setData(Qt::UserRole, m_shifts.at(c - 2).id);
        gridDays->setColumnWidth(c, m_shifts.size() == 1 ? 64 : 40);
    }
    gridDays->setColumnWidth(0, 80);
    gridDays->setColumnWidth(1, 36);
    if (!m_months.isEmpty())
        gridMonths->setCurrentCell(0, 1);
    m_loading = false;
    // Selecting the row above was silenced by m_loading, so the month is shown by this one call.
    // With no months, -1 empties the day grid.
    SelectMonth(m_months.isEmpty() ? -1 : 0);
    if (titles.size() > 2)
        SetGridFrozenCols(gridDays, 2);
}

// Lists the days of the month in that row; a row outside the list leaves no days. The day grid's
// rows follow m_shownDays index for index.
void Tfm_AttendanceClassSetting::SelectMonth(int row)
{
    m_shownDays.clear();
    if (row >= 0 && row < m_months.size()) {
        // The list holds months as yyyy-MM, so the first day is added to parse them: 2024-02 runs
        // from 2024-02-01 up to but not including 2024-03-01, 29 days. Text that does not parse
        // gives an invalid date and the loop adds nothing.
        const QDate first = QDate::fromString(m_months.at(row) + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
        for (QDate d = first; d < first.addMonths(1); d = d.addDays(1))
            m_shownDays.append(d);
    }
    fillDays();
}

void Tfm_AttendanceClassSetting::fillDays()
{
    gridDays->setRowCount(0);
    gridDays->setRowCount(int(m_shownDays.size()));
    for (int r = 0; r < m_shownDays.size(); ++r) {
        const QDate d = m_shownDays.at(r);
        gridDays->setItem(r, 0, new QTableWidgetItem(d.toString(QStringLiteral("yy-MM-dd"))));
        gridDays->setItem(r, 1, new QTableWidgetItem(AttendanceWeekSign(d)));
        for (int c = 2; c < gridDays->columnCount(); ++c)
            paintDayCell(r, c);
    }
    // Column -1 means no current cell, so Delete pressed right after a change of month clears
    // nothing.
    if (!m_shownDays.isEmpty())
        gridDays->setCurrentCell(0, -1);
}

// Gives -1 when the date is not in the month on show, as indexOf does.
int Tfm_AttendanceClassSetting::DayRow(const QDate& date) const
{
    return int(m_shownDays.indexOf(date));
}

// Shift columns exist in calendar mode only, so outside it the result is -1 for any id.
int Tfm_AttendanceClassSetting::ShiftColumnOf(int shiftId) const
{
    for (int c = 2; c < gridDays->columnCount(); ++c)
        if (gridDays->horizontalHeaderItem(c)->data(Qt::UserRole).toInt() == shiftId)
            return c;
    return -1;
}

// The text may begin with a carriage return, which paintDayCell takes as the mark for grey and
// does not display. Cells outside the days or shifts give an empty string.
QString Tfm_AttendanceClassSetting::DayCellText(int row, int column) const
{
    if (row < 0 || row >= m_shownDays.size() || column < 2 || column - 2 >= m_shifts.size())
        return QString();
    return TAttendanceSetup::CalendarCellText(m_shifts.at(column - 2), m_shownDays.at(row), m_workDays);
}

// Replaces the cell's item with a new one, so a grey colour from an earlier state cannot linger.
void Tfm_AttendanceClassSetting::paintDayCell(int row, int column)
{
    const QString text = DayCellText(row, column);
    auto* item = new QTableWidgetItem(text.startsWith(QLatin1Char('\r')) ? text.mid(1) : text);
    item->setTextAlignment(Qt::AlignCenter);
    if (text.startsWith(QLatin1Char('\r')))
        item->setForeground(kShiftGreyText);
    gridDays->setItem(row, column, item);
}

void Tfm_AttendanceClassSetting::ToggleDayCell(int row, int column)
{
    if (!m_calendar || row < 0 || row >= m_shownDays.size() || column < 2 || column - 2 >= m_shifts.size())
        return;
    shiftRunStep([&] {
        m_setup.ToggleWorkDay(m_shifts.at(column - 2), m_shownDays.at(row));
        // paintDayCell works from m_workDays, so the stored days are read again before the cell is
        // drawn. If the change throws, neither happens and the cell keeps its old look.
        m_workDays = m_setup.WorkDays();
        paintDayCell(row, column);
    });
}

void Tfm_AttendanceClassSetting::ClearDayCell(int row, int column)
{
    // The current row and column are -1 when no cell is current; the range tests turn Delete into
    // a no-op then.
    if (!m_calendar || row < 0 || row >= m_shownDays.size() || column < 2 || column - 2 >= m_shifts.size())
        return;
    shiftRunStep([&] {
        m_setup.ClearWorkDay(m_shifts.at(column - 2).id, m_shownDays.at(row));
        m_workDays = m_setup.WorkDays();
        paintDayCell(row, column);
    });
}

// Adds a month to the list without storing it; rebuildLists replaces m_months with what m_setup
// reports. The new month is not selected, so the days on show stay the same.
void Tfm_AttendanceClassSetting::AddNextMonth()
{
    if (!m_calendar)
        return;
    if (m_months.size() >= 12) {
        Messenger().showMessage(QStringLiteral("最多只能设置一年的出勤月份"));
        return;
    }
    // Starting one month back makes an empty list begin with the current month. Otherwise the
    // month after the last entry follows: 2024-12 gives 2025-01.
    const QDate last = m_months.isEmpty()
                           ? QDate::currentDate().addMonths(-1)
                           : QDate::fromString(m_months.last() + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    const QString month = last.addMonths(1).toString(QStringLiteral("yyyy-MM"));
    m_months.append(month);
    const int row = gridMonths->rowCount();
    m_loading = true;
    gridMonths->insertRow(row);
    gridMonths->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
    gridMonths->setItem(row, 1, new QTableWidgetItem(month));
    m_loading = false;
    if (!m_shownDays.isEmpty())
        gridDays->setCurrentCell(0, gridDays->currentColumn());
}

bool Tfm_AttendanceClassSetting::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == gridDays && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        ClearDayCell(gridDays->currentRow(), gridDays->currentColumn());
        // Returning true ends the handling here, so the table does not see the Delete key.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
