/*
 * Base of the dialogs that edit commission values per turnover tier. The new... methods create the
 * widgets and keep pointers to them, so they must run before the methods that fill or read those
 * widgets. loadCategoriesAndOwners loads the settings, fillGrid gives the grid its shape, and
 * refreshTexts puts the values in. A user's entry goes from cellChanged through EditCell into the
 * settings, and the grid is then refreshed from there. The flag m_storing and signal blockers keep
 * the program's own cell changes from being taken for entries.
 */
#include "commission/ui/TurnoverTierWindow.h"

#include "commission/ui/fm_SetKeyCorrelate.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/Money.h"
#include "core/PickList.h"
#include "core/dm_DAO.h"
#include "core/ui/BandedHeaderView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

// Lists the value columns from left to right: 3 for a plain grid, 5 if designated customers are
// separate, and twice that (6 or 10) with bill kinds. The bars in a title split it into header
// bands, so "划卡|指定客|提成率 %" has three levels.
QList<TTurnoverValueColumn> TurnoverValueColumns(bool designated, bool billKinds)
{
    using TS = TTurnoverTierSettings;
    QList<TTurnoverValueColumn> out;
    for (int bill : {1, 2}) {
        // Without bill kinds only kind 1 gets columns, and their titles have no block in front.
        if (bill == 2 && !billKinds)
            break;
        const QString block = !billKinds  ? QString()
                              : bill == 1 ? QStringLiteral("非划卡|")
                                          : QStringLiteral("划卡|");
        out.append({bill, {TS::CostPart, true}, block + QStringLiteral("扣除成本率 %")});
        if (designated) {
            out.append({bill, {TS::UndesignatedPart, true}, block + QStringLiteral("非指定客|提成率 %")});
            out.append({bill, {TS::UndesignatedPart, false}, block + QStringLiteral("非指定客|固定提成")});
            out.append({bill, {TS::DesignatedPart, true}, block + QStringLiteral("指定客|提成率 %")});
            out.append({bill, {TS::DesignatedPart, false}, block + QStringLiteral("指定客|固定提成")});
        } else {
            // When customers are not told apart, the single rate and fixed amount are kept under
            // the undesignated part.
            out.append({bill, {TS::UndesignatedPart, true}, block + QStringLiteral("提成率 %")});
            out.append({bill, {TS::UndesignatedPart, false}, block + QStringLiteral("固定提成")});
        }
    }
    return out;
}

// Creates neither widgets nor loaded data: the settings object stays unloaded until
// loadCategoriesAndOwners.
TTurnoverTierWindow::TTurnoverTierWindow(const QSqlDatabase& db, TTurnoverTierSettings::Kind kind,
                                         bool designated, bool readOnly, QWidget* parent)
    : QDialog(parent), m_db(db), m_settings(std::make_unique<TTurnoverTierSettings>(db, kind)),
      m_designated(designated), m_readOnly(readOnly)
{}

TTurnoverTierWindow::~TTurnoverTierWindow() = default;

// The state of the box goes back to the caller however the dialog was closed, since exec()'s
// result is not looked at. newPushBox must have run before.
void TTurnoverTierWindow::execWithPush(bool& push)
{
    m_push->setChecked(push);
    exec();
    push = m_push->isChecked();
}

// ---------------------------------------------------------------- layout

QGroupBox* TTurnoverTierWindow::newBoundsBox(const QString& title, const QString& lowerCaption,
                                             const QString& upperCaption, const QString& addCaption)
{
    // Has no parent yet; the caller has to put it into a layout, which then takes ownership.
    auto* box = new QGroupBox(title);
    m_lower = new QLineEdit(QStringLiteral("0"));
    m_upper = new QLineEdit(QStringLiteral("0"));
    m_add = new QPushButton(addCaption);
    auto* layout = new QHBoxLayout(box);
    layout->addWidget(new QLabel(lowerCaption));
    layout->addWidget(m_lower);
    layout->addWidget(new QLabel(upperCaption));
    layout->addWidget(m_upper);
    layout->addWidget(m_add);
    return box;
}

QTableWidget* TTurnoverTierWindow::newValueGrid()
{
    m_grid = new QTableWidget;
    m_grid->setHorizontalHeader(new TBandedHeaderView(m_grid));
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Stops typing in the grid itself; EditCell tests m_readOnly again for calls that come from
    // code.
    if (m_readOnly)
        m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // itemChanged also fires for changes made by code, hence the blockers and the m_storing flag
    // wherever cells are filled.
    connect(m_grid, &QTableWidget::itemChanged, this, &TTurnoverTierWindow::cellChanged);
    return m_grid;
}

QCheckBox* TTurnoverTierWindow::newPushBox()
{
    m_push =
        new QCheckBox(QStringLiteral("“工种”提成参数改变后“工种”所属“员工”提成参数与“工种”提成参数统一"));
    return m_push;
}

QWidget* TTurnoverTierWindow::newInheritedNote()
{
    auto* note = new QWidget;
    auto* layout = new QHBoxLayout(note);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto add = [&](const QString& text, const QColor& color) {
        auto* label = new QLabel(text);
        if (color.isValid())
            label->setStyleSheet(QStringLiteral("color: %1").arg(color.name()));
        layout->addWidget(label);
    };
    add(QStringLiteral("注意："), Qt::red);
    add(QStringLiteral("“"), QColor());
    // Takes the same colour that refreshTexts gives inherited cells, so the note matches the grid.
    // An invalid QColor, as in the other parts, leaves the label's default colour.
    add(QStringLiteral("灰色"), TTurnoverTierSettings::InheritedColor());
    add(QStringLiteral("”数值的提成数据是“员工”从所属“工种”继承的提成数据。"), QColor());
    layout->addStretch(1);
    return note;
}

void TTurnoverTierWindow::fitColumn(QTableWidget* grid, int column, int minChars)
{
    const QFontMetrics fm = grid->fontMetrics();
    const QTableWidgetItem* head = grid->horizontalHeaderItem(column);
    // Only the lowest band belongs to this column alone: "划卡|指定客|提成率 %" is measured as "提成率 %".
    const QString leaf = head ? head->text().section(QLatin1Char('|'), -1) : QString();
    int widest = 0;
    for (const QString& line : leaf.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    // The wider of the two wins. With an average character of 7 pixels and minChars 8 the minimum
    // is 56; a title line of 70 pixels plus the margin of 12 makes it 82.
    grid->setColumnWidth(column, std::max(fm.averageCharWidth() * minChars, widest + 12));
}

// ---------------------------------------------------------------- value grid

void TTurnoverTierWindow::fillGrid(const QStringList& titles, int rows, int minChars,
                                   const std::function<QString(int row, int column)>& fixedText)
{
    // Rebuilding the items would otherwise report each one as an entry by the user. The value
    // cells are left blank, so refreshTexts has to follow.
    const QSignalBlocker block(m_grid);
    m_grid->clear();
    m_grid->setColumnCount(int(titles.size()));
    m_grid->setHorizontalHeaderLabels(titles);
    m_grid->setRowCount(rows);
    // The fixed columns are not sized here; their width is left to the caller.
    for (int c = FixedColumns; c < titles.size(); ++c)
        fitColumn(m_grid, c, minChars);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < FixedColumns; ++c) {
            auto* item = new QTableWidgetItem(fixedText(r, c));
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            m_grid->setItem(r, c, item);
        }
        // Each value cell needs an item, because refreshTexts uses it without testing for null.
        for (int c = FixedColumns; c < titles.size(); ++c)
            m_grid->setItem(r, c, new QTableWidgetItem);
    }
}

void TTurnoverTierWindow::refreshTexts()
{
    // EditCell calls this with the flag already set. Restoring the old value instead of clearing
    // it keeps the flag up until EditCell itself lowers it.
    const bool wasStoring = m_storing;
    m_storing = true;
    const QSignalBlocker block(m_grid);
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        for (int c = FixedColumns; c < m_grid->columnCount(); ++c) {
            const auto cell = m_settings->ValueCell(placeOf(r, c), valueColumn(c));
            QTableWidgetItem* item = m_grid->item(r, c);
            item->setText(valueText(cell));
            item->setData(Qt::UserRole, cell.Inherited);
            // The empty brush brings back the default colour once a cell has a value of its own.
            item->setForeground(cell.Inherited ? QBrush(TTurnoverTierSettings::InheritedColor()) : QBrush());
        }
    }
    m_grid->viewport()->update();
    m_storing = wasStoring;
}

void TTurnoverTierWindow::cellChanged(QTableWidgetItem* item)
{
    // Lets through only entries in value columns, and not the changes made while a value is being
    // stored or shown.
    if (m_storing || item->column() < FixedColumns)
        return;
    EditCell(item->row(), item->column(), item->text());
}

// Returns true only if the text was stored. A read-only window or a cell outside the value columns
// is refused without a message; a failure in Store shows one.
bool TTurnoverTierWindow::EditCell(int row, int column, const QString& text)
{
    if (m_readOnly || row < 0 || row >= m_grid->rowCount() || column < FixedColumns ||
        column >= m_grid->columnCount())
        return false;
    m_storing = true;
    bool ok = true;
    try {
        const auto place = placeOf(row, column);
        // Pushing to employees applies only where the cell belongs to a job and the box is ticked;
        // an employee's own cell is stored for that employee alone.
        m_settings->Store(place, valueColumn(column), text, place.job && m_push->isChecked());
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        ok = false;
        // The rows written before a failure stay; show what is stored.
        try {
            // If reloading fails as well, the error is dropped, as the user has already been told
            // about the first one.
            m_settings->Load();
        } catch (const std::exception&) {
        }
    }
    // Runs after success and failure alike. The whole grid is reread, since a stored value may
    // show as inherited in other cells, and rejected text must give way to the value held in the
    // settings.
    refreshTexts();
    m_storing = false;
    return ok;
}

QString TTurnoverTierWindow::CellText(int row, int column) const
{
    const QTableWidgetItem* item = m_grid->item(row, column);
    return item ? item->text() : QString();
}

bool TTurnoverTierWindow::CellInherited(int row, int column) const
{
    const QTableWidgetItem* item = m_grid->item(row, column);
    return item && item->data(Qt::UserRole).toBool();
}

QStringList TTurnoverTierWindow::ColumnTitles() const
{
    QStringList out;
    for (int c = 0; c < m_grid->columnCount(); ++c)
        out << m_grid->horizontalHeaderItem(c)->text();
    return out;
}

void TTurnoverTierWindow::endPendingEntry()
{
    // When the current cell changes, Qt commits and closes an open cell editor. A half-typed value
    // is thus stored through cellChanged while the grid and boxes still describe its place.
    m_grid->setCurrentItem(nullptr);
}

bool TTurnoverTierWindow::confirmed(const QString& question)
{
    return Messenger().ask(question, IMessenger::Yes | IMessenger::No) == IMessenger::Yes;
}

// The given function gets the texts as typed and reports bad bounds by throwing. The fields go
// back to 0 only on success, so after an error the user can correct the entry.
bool TTurnoverTierWindow::addBounds(const std::function<void(const QString&, const QString&)>& add)
{
    endPendingEntry();
    try {
        add(m_lower->text(), m_upper->text());
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        return false;
    }
    m_lower->setText(QStringLiteral("0"));
    m_upper->setText(QStringLiteral("0"));
    return true;
}

// ---------------------------------------------------------------- tiers

QGroupBox* TTurnoverTierWindow::newDeleteTierBox()
{
    auto* box = new QGroupBox(QStringLiteral("删除营业额区段"));
    m_tierBox = new QComboBox;
    m_tierBox->setMinimumContentsLength(12);
    m_deleteTier = new QPushButton(QStringLiteral("删除区段"));
    auto* layout = new QVBoxLayout(box);
    auto* row = new QHBoxLayout;
    row->addWidget(m_tierBox, 1);
    row->addWidget(m_deleteTier);
    layout->addLayout(row);
    return box;
}

void TTurnoverTierWindow::fillTierBox()
{
    const QSignalBlocker block(m_tierBox);
    m_tierBox->clear();
    // The caption is for reading only; the tier itself is kept as the item's data, from which
    // deleteChosenTier takes it.
    for (const QString& tier : m_tiers)
        m_tierBox->addItem(TTurnoverTierSettings::TierCaption(tier, QStringLiteral("～")), tier);
    m_tierBox->setCurrentIndex(m_tiers.isEmpty() ? -1 : 0);
}

QString TTurnoverTierWindow::tierGroupTitle(const QString& tier)
{
    // The closing bar makes the tier an upper header band, with the column title that is appended
    // to it below.
    return TTurnoverTierSettings::TierCaption(tier, QStringLiteral("~")) + QLatin1Char('|');
}

// Returns false if nothing was attempted: read-only, no tier chosen, or the question not answered
// with Yes. After a Yes it returns true even if the deletion failed. The tier box and grid are not
// refilled here, so the caller has to do that.
bool TTurnoverTierWindow::deleteChosenTier(int job)
{
    const int index = m_tierBox->currentIndex();
    if (m_readOnly || index < 0)
        return false;
    if (!confirmed(QStringLiteral("确定删除该营业额提成区段以及已设定的该区段的所有提成参数 ?")))
        return false;
    endPendingEntry();
    const QString tier = m_tierBox->itemData(index).toString();
    double begin = 0;
    double end = 0;
    // The database call takes bounds and not the tier text, so the text is split into its two
    // numbers first.
    TTurnoverTierSettings::TierBounds(tier, &begin, &end);
    try {
        dm_DAO->DeleteJobTurnoverTier(job, Money::fromDouble(begin), Money::fromDouble(end));
        // Reached only if the database call did not throw, so a tier that could not be deleted
        // stays listed.
        m_tiers.removeAll(tier);
        m_settings->Load();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
    }
    return true;
}

// ---------------------------------------------------------------- owners

QHBoxLayout* TTurnoverTierWindow::newOwnerRow(const QString& jobCaption, const QString& ownerCaption)
{
    m_jobBox = new QComboBox;
    m_jobBox->setMinimumContentsLength(10);
    m_ownerBox = new QComboBox;
    m_ownerBox->setMinimumContentsLength(10);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(jobCaption));
    row->addWidget(m_jobBox);
    row->addWidget(new QLabel(ownerCaption));
    row->addWidget(m_ownerBox);
    row->addStretch(1);
    return row;
}

void TTurnoverTierWindow::loadCategoriesAndOwners(QTabBar* tabs, const QString& serviceTab,
                                                  const QString& productTab)
{
    m_categoryMode = TTurnoverCategories(m_db).CategoryMode();
    {
        // Removing and adding tabs changes the current one; blocked signals keep handlers from
        // running on a half-built bar.
        const QSignalBlocker block(tabs);
        while (tabs->count() > 0)
            tabs->removeTab(0);
        // Mode 1 has one tab for services and one for products; any other mode has a single tab.
        if (m_categoryMode == 1) {
            tabs->addTab(serviceTab);
            tabs->addTab(productTab);
        } else {
            tabs->addTab(QStringLiteral("1.业绩统计分类"));
        }
        tabs->setCurrentIndex(0);
    }
    m_settings->Load();

    // The job chosen before stays chosen where it is still listed.
    const int job = chosenJob();
    {
        const QSignalBlocker block(m_jobBox);
        m_jobBox->clear();
        TPickList jobs;
        dm_DAO->FillJobList(jobs);
        for (int i = 0; i < jobs.count(); ++i)
            m_jobBox->addItem(jobs.textAt(i), jobs.idAt(i));
        // With jobs 4, 7 and 9 listed and 7 chosen before, index 1 is chosen again. If 7 is gone,
        // the first job is taken, and -1 if the list is empty.
        const int again = m_jobBox->findData(job);
        m_jobBox->setCurrentIndex(again >= 0 ? again : (jobs.isEmpty() ? -1 : 0));
    }
    // Has to be called explicitly, because the job box was filled with its signals blocked.
    fillOwners();
}

void TTurnoverTierWindow::fillOwners()
{
    const int job = chosenJob();
    const QSignalBlocker block(m_ownerBox);
    m_ownerBox->clear();
    // Id 0 stands for the job itself. It comes first and is chosen after each refill, so an
    // employee of the previous job cannot stay selected.
    m_ownerBox->addItem(QStringLiteral("工种所属员工"), 0);
    if (job != 0) {
        TPickList employees;
        dm_DAO->FillEmployeeList(employees, job);
        for (int i = 0; i < employees.count(); ++i)
            m_ownerBox->addItem(employees.textAt(i), employees.idAt(i));
    }
    m_ownerBox->setCurrentIndex(0);
}

int TTurnoverTierWindow::chosenJob() const
{
    // An empty box has no current data, which converts to 0, the value fillOwners treats as no
    // job.
    return m_jobBox->currentData().toInt();
}

int TTurnoverTierWindow::chosenOwner() const
{
    return m_ownerBox->currentData().toInt();
}

void TTurnoverTierWindow::chooseIn(QComboBox* box, int index)
{
    // Has to come before the switch: placeOwner reads the boxes, so a value still being typed
    // would otherwise be stored for the newly chosen owner.
    endPendingEntry();
    if (box->currentIndex() != index)
        box->setCurrentIndex(index);
}

// Fills in whose values a cell holds. With job 3 and owner 0 the place is the job's, with owner 3;
// with employee 12 it is the employee's, with owner 12 and jobOfEmployee still 3. The category
// counts as a turnover category in mode 2 and as an item kind otherwise.
void TTurnoverTierWindow::placeOwner(TTurnoverTierSettings::Place& p, int category) const
{
    const int job = chosenJob();
    const int owner = chosenOwner();
    p.job = owner == 0;
    p.owner = p.job ? job : owner;
    p.jobOfEmployee = job;
    (m_categoryMode == 2 ? p.turnoverCate : p.itemKind) = category;
}

QString TTurnoverTierWindow::categoryHead() const
{
    // Uses the same test for mode 2 as placeOwner, so the heading agrees with the kind of category
    // stored.
    return m_categoryMode == 2 ? QStringLiteral("业绩统计分类") : QStringLiteral("项目种类");
}

// Returns true if the categories may have changed and the caller should reload. That includes an
// exception, since changes made before it may already be stored. A read-only window returns false
// without opening the dialog.
bool TTurnoverTierWindow::editCategories()
{
    if (m_readOnly)
        return false;
    endPendingEntry();
    try {
        // Each callback holds a share of this object, so it lives as long as any copy of them
        // does.
        auto cats = std::make_shared<TTurnoverCategories>(m_db);
        TKeyCorrelateCallbacks c;
        c.NewCategory = [cats](const QString& name) { return cats->NewCategory(name); };
        c.DeleteCategory = [cats](int id) { cats->DeleteCategory(id); };
        c.LoadMembers = [cats](int id, TPickList& members) { cats->LoadMembers(id, members); };
        c.AddMember = [cats](int id, int item) { return cats->AddMember(id, item); };
        c.RemoveMember = [cats](int id, int item) { cats->RemoveMember(id, item); };
        return Tfm_SetKeyCorrelate::EditKeyCorrelation(QStringLiteral("设置员工业绩分类"),
                                                       cats->StatisticsCategories(), c,
                                                       cats->FreeItemCategories(), this);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        return true;
    }
}
