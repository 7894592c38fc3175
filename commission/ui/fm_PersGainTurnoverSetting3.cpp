/*
 * Edits commission values by category and turnover section: the category picked on the left
 * decides which sections appear on the right, one grid row per section. A load fills tabs, owners
 * and categories, then reloadSections fetches the sections of the chosen job or employee into
 * m_sections, and showSections copies those of the current category into m_shown and builds the
 * grid from it. Grid rows are indexes into m_shown, through which placeOf finds where a cell's
 * value belongs. SelectCategory and the mode, initialise and delete commands therefore end an open
 * entry before that list is replaced.
 */
#include "commission/ui/fm_PersGainTurnoverSetting3.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/ui/BandedHeaderView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

Tfm_PersGainTurnoverSetting3::Tfm_PersGainTurnoverSetting3(const QSqlDatabase& db, bool designated,
                                                           bool billKinds, bool readOnly, QWidget* parent)
    : TTurnoverTierWindow(db, TTurnoverTierSettings::Sections, designated, readOnly, parent),
      m_billKinds(billKinds)
{
    setWindowTitle(QStringLiteral("员工(工种)区分项目类别业绩分段提成设置"));

    auto* menu = new QMenuBar(this);
    QMenu* special = menu->addMenu(QStringLiteral("特殊操作"));
    QAction* initAmount = special->addAction(QStringLiteral("初始化金额业绩分段提成设置"));
    QAction* initCount = special->addAction(QStringLiteral("初始化客数业绩分段提成设置"));
    // InitialiseMode tests m_readOnly again, so a call that bypasses the menu is refused too.
    initAmount->setEnabled(!readOnly);
    initCount->setEnabled(!readOnly);

    auto* owners = newOwnerRow(QStringLiteral("提成工种"), QStringLiteral("提成员工"));

    // The widgets here are created without a parent; the layouts set on the window further down
    // give them one, and with it their owner.
    m_categoryGrid = new QTableWidget;
    m_categoryGrid->setHorizontalHeader(new TBandedHeaderView(m_categoryGrid));
    m_categoryGrid->verticalHeader()->hide();
    // Single, whole-row selection without editing makes this grid a mere selector: its current row
    // is what currentCategory reads.
    m_categoryGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_categoryGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_categoryGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_categoryGrid->horizontalHeader()->setStretchLastSection(true);
    m_categoryTabs = new QTabBar;
    m_categoryTabs->setShape(QTabBar::RoundedSouth);
    m_categoryButton = new QPushButton(QStringLiteral("设置业绩类别"));
    auto* left = new QVBoxLayout;
    left->addWidget(m_categoryGrid, 1);
    auto* leftBottom = new QHBoxLayout;
    leftBottom->addWidget(m_categoryTabs);
    leftBottom->addStretch(1);
    leftBottom->addWidget(m_categoryButton);
    left->addLayout(leftBottom);

    auto* addBox = newBoundsBox(QStringLiteral("增加区段"), QStringLiteral("下限"), QStringLiteral("上限"),
                                QStringLiteral("增加区段"));
    m_deleteSection = new QPushButton(QStringLiteral("删除当前区段"));
    auto* sectionTop = new QHBoxLayout;
    sectionTop->addWidget(addBox, 1);
    sectionTop->addWidget(m_deleteSection);

    newValueGrid();
    newPushBox();
    m_modeTabs = new QTabBar;
    m_modeTabs->setShape(QTabBar::RoundedSouth);
    m_modeTabs->addTab(QStringLiteral("1.金额业绩分段提成设置"));
    m_modeTabs->addTab(QStringLiteral("2.客数业绩分段提成设置"));
    auto* right = new QVBoxLayout;
    right->addLayout(sectionTop);
    right->addWidget(m_grid, 1);
    right->addWidget(m_push);
    right->addWidget(newInheritedNote());
    right->addWidget(m_modeTabs);

    auto* body = new QHBoxLayout;
    body->addLayout(left, 2);
    body->addLayout(right, 5);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addLayout(owners);
    layout->addLayout(body, 1);

    // Must be set before load, because showSections takes the value titles from this list and
    // placeOf and valueColumn index into it.
    m_valueColumns = TurnoverValueColumns(designated, billKinds);
    load();

    // The signals are connected after load, so the first filling of boxes, tabs and grids runs
    // none of the commands.
    connect(initAmount, &QAction::triggered, this, [this] { InitialiseMode(1); });
    connect(initCount, &QAction::triggered, this, [this] { InitialiseMode(2); });
    connect(m_jobBox, &QComboBox::activated, this, &Tfm_PersGainTurnoverSetting3::SelectJob);
    connect(m_ownerBox, &QComboBox::activated, this, &Tfm_PersGainTurnoverSetting3::SelectOwner);
    connect(m_categoryTabs, &QTabBar::currentChanged, this, &Tfm_PersGainTurnoverSetting3::SetCategoryTab);
    connect(m_categoryGrid, &QTableWidget::currentCellChanged, this,
            [this](int row) { SelectCategory(row); });
    connect(m_categoryButton, &QPushButton::clicked, this, &Tfm_PersGainTurnoverSetting3::EditCategories);
    connect(m_add, &QPushButton::clicked, this, &Tfm_PersGainTurnoverSetting3::AddSection);
    connect(m_deleteSection, &QPushButton::clicked, this, &Tfm_PersGainTurnoverSetting3::DeleteSection);
    // Tabs count from 0 and modes from 1: tab 0 is mode 1 (amount), tab 1 is mode 2 (customer
    // count).
    connect(m_modeTabs, &QTabBar::currentChanged, this, [this](int tab) { SetTurnoverMode(tab + 1); });
    resize(1100, 640);
}

Tfm_PersGainTurnoverSetting3::~Tfm_PersGainTurnoverSetting3() = default;

void Tfm_PersGainTurnoverSetting3::ShowSettings(const QSqlDatabase& db, bool designated, bool& push,
                                                bool billKinds, bool readOnly, QWidget* parent)
{
    Tfm_PersGainTurnoverSetting3 window(db, designated, billKinds, readOnly, parent);
    window.execWithPush(push);
}

void Tfm_PersGainTurnoverSetting3::load()
{
    // Comes first because the two steps after it read the current tab, job and owner.
    loadCategoriesAndOwners(m_categoryTabs, QStringLiteral("1.服务分类"), QStringLiteral("2.产品分类"));
    buildCategories();
    reloadSections();
}

void Tfm_PersGainTurnoverSetting3::buildCategories()
{
    const QString head = categoryHead();
    m_categories = TTurnoverCategories(m_db).GridRows(m_categoryMode, m_categoryTabs->currentIndex());
    // Without the block, clearing the grid and setting its current cell would raise
    // currentCellChanged and run SelectCategory, which would show sections before the caller is
    // ready. Callers therefore show the sections themselves afterwards.
    const QSignalBlocker block(m_categoryGrid);
    m_categoryGrid->clear();
    m_categoryGrid->setColumnCount(2);
    m_categoryGrid->setHorizontalHeaderLabels(
        {head + QStringLiteral("|编号"), head + QStringLiteral("|名称")});
    m_categoryGrid->setRowCount(int(m_categories.size()));
    for (int r = 0; r < m_categories.size(); ++r) {
        m_categoryGrid->setItem(r, 0, new QTableWidgetItem(m_categories.at(r).Code));
        m_categoryGrid->setItem(r, 1, new QTableWidgetItem(m_categories.at(r).Name));
    }
    // An empty grid keeps no current row, so currentCategory then answers 0.
    if (!m_categories.isEmpty())
        m_categoryGrid->setCurrentCell(0, 0);
}

// Answers 0 when no row is current or the row lies outside m_categories; AddSection takes 0 as "no
// category" and does nothing.
int Tfm_PersGainTurnoverSetting3::currentCategory() const
{
    const int row = m_categoryGrid->currentRow();
    return row >= 0 && row < m_categories.size() ? m_categories.at(row).Id : 0;
}

void Tfm_PersGainTurnoverSetting3::reloadSections()
{
    const int job = chosenJob();
    const int owner = chosenOwner();
    // Owner 0 means the job itself, whose own id then serves as the owner id: job 5 with owner 0
    // passes (true, 5, 5), job 5 with employee 12 passes (false, 12, 5). Without a job the list is
    // empty. The whole list is replaced, including sections that AddSection had appended in
    // memory.
    m_sections = job == 0 ? QList<TTurnoverTierSettings::Section>{}
                          : m_settings->OwnerSections(owner == 0, owner == 0 ? job : owner, job,
                                                      m_categoryMode, m_billKinds);
    showSections();
}

void Tfm_PersGainTurnoverSetting3::showSections()
{
    const int category = currentCategory();
    m_shown.clear();
    // m_sections covers every category, so changing the category needs just this filter and no new
    // query.
    for (const auto& s : m_sections)
        if (s.category == category)
            m_shown.append(s);
    // The sort has to come before the grid is filled, since row r of the grid stands for
    // m_shown.at(r) from here on.
    std::stable_sort(m_shown.begin(), m_shown.end(), TTurnoverTierSettings::SectionBefore);

    // The heading follows the mode the settings object reports, not the selected tab.
    const bool count = m_settings->TurnoverMode() == 2;
    QStringList titles{QStringLiteral("序号"),
                       count ? QStringLiteral("客数业绩分段\n(人)") : QStringLiteral("金额业绩分段\n(元)")};
    for (const TTurnoverValueColumn& c : m_valueColumns)
        titles << c.title;
    // The row number is counted from 1 within the shown category, so it is a position and no key
    // of the section.
    fillGrid(titles, int(m_shown.size()), 7,
             [this](int r, int c) { return c == 0 ? QString::number(r + 1) : m_shown.at(r).text; });
    fitColumn(m_grid, 0, 5);
    fitColumn(m_grid, 1, 12);
    refreshTexts();
    updateControls();
}

// Expects a row within m_shown and a value column, that is, column at least FixedColumns; the
// first value column maps to index 0 of m_valueColumns. The category comes from the section and
// not from the category grid, so the place stays right even when the grid's current row has
// already moved on.
TTurnoverTierSettings::Place Tfm_PersGainTurnoverSetting3::placeOf(int row, int column) const
{
    TTurnoverTierSettings::Place p;
    const auto& s = m_shown.at(row);
    placeOwner(p, s.category);
    p.billKind = m_valueColumns.at(column - FixedColumns).billKind;
    p.begin = s.begin;
    p.end = s.end;
    return p;
}

TTurnoverTierSettings::Column Tfm_PersGainTurnoverSetting3::valueColumn(int column) const
{
    return m_valueColumns.at(column - FixedColumns).column;
}

QString Tfm_PersGainTurnoverSetting3::valueText(const TTurnoverTierSettings::Cell& cell) const
{
    if (!cell.Value.isValid())
        return QString();
    // Two decimals are written first and then trimmed from the end: 12.50 becomes 12.5, and 3.00
    // goes through 3.0 and "3." to 3. The loop stops once the point is gone, so 100.00 ends as 100
    // and keeps its own zeros.
    QString t = QString::number(cell.Value.toDouble(), 'f', 2);
    while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.'))))
        t.chop(1);
    return t;
}

QStringList Tfm_PersGainTurnoverSetting3::ShownSections() const
{
    QStringList out;
    for (const auto& s : m_shown)
        out << s.text;
    return out;
}

void Tfm_PersGainTurnoverSetting3::SelectJob(int index)
{
    chooseIn(m_jobBox, index);
    // The owners on offer depend on the job, so they are refilled before the sections are read for
    // the chosen owner.
    fillOwners();
    reloadSections();
}

void Tfm_PersGainTurnoverSetting3::SelectOwner(int index)
{
    chooseIn(m_ownerBox, index);
    reloadSections();
}

void Tfm_PersGainTurnoverSetting3::SetCategoryTab(int tab)
{
    // On a click the tab is already current and this is skipped. On a call from code the tab is
    // moved under a block, or currentChanged would run this method a second time.
    if (m_categoryTabs->currentIndex() != tab) {
        const QSignalBlocker block(m_categoryTabs);
        m_categoryTabs->setCurrentIndex(tab);
    }
    // The sections are not fetched again: OwnerSections is asked by category mode and not by tab,
    // so m_sections serves both tabs.
    buildCategories();
    showSections();
}

void Tfm_PersGainTurnoverSetting3::SelectCategory(int row)
{
    // Ended while m_shown still holds the rows the entry was begun in; after showSections the same
    // row number may mean another section.
    endPendingEntry();
    if (m_categoryGrid->currentRow() != row) {
        const QSignalBlocker block(m_categoryGrid);
        m_categoryGrid->setCurrentCell(row, 0);
    }
    showSections();
}

void Tfm_PersGainTurnoverSetting3::SetTurnoverMode(int mode)
{
    endPendingEntry();
    if (m_modeTabs->currentIndex() != mode - 1) {
        const QSignalBlocker block(m_modeTabs);
        m_modeTabs->setCurrentIndex(mode - 1);
    }
    try {
        // The mode is switched before the reload because showSections takes its heading from it.
        // The reload also runs after an error, so the grid shows what the settings object answers
        // then.
        m_settings->SetTurnoverMode(mode);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
    }
    reloadSections();
}

void Tfm_PersGainTurnoverSetting3::AddSection()
{
    if (m_readOnly || currentCategory() == 0 || m_jobBox->currentIndex() < 0)
        return;
    // CheckSection is given the sections of every category along with the current one and the two
    // bounds, and its result is appended to m_sections. This method makes no call that stores the
    // section. A false answer from addBounds leaves the grid as it is.
    if (!addBounds([this](const QString& lower, const QString& upper) {
            m_sections.append(
                TTurnoverTierSettings::CheckSection(m_sections, currentCategory(), lower, upper));
        }))
        return;
    showSections();
    m_grid->setFocus();
}

void Tfm_PersGainTurnoverSetting3::DeleteSection()
{
    // With no current cell the first row is meant. For an empty grid that gives row 0 of 0, which
    // the size test below turns away.
    const int row = m_grid->currentRow() >= 0 ? m_grid->currentRow() : 0;
    const int job = chosenJob();
    // Sections are deleted for the job itself only.
    if (m_readOnly || chosenOwner() != 0 || job == 0 || row >= m_shown.size())
        return;
    if (!confirmed(QStringLiteral("确定删除当前提成区段以及已设定的该区段的所有提成参数 ?")))
        return;
    endPendingEntry();
    const auto section = m_shown.at(row);
    // On an error the method returns before touching m_sections, so the section stays in the grid.
    try {
        m_settings->DeleteSection(job, m_categoryMode, section.category, section.begin, section.end);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        return;
    }
    // Takes the one matching entry out of memory instead of reloading, since a reload would also
    // drop sections that were added but have nothing stored yet.
    for (int i = 0; i < m_sections.size(); ++i) {
        const auto& s = m_sections.at(i);
        if (s.category == section.category && s.begin == section.begin && s.end == section.end) {
            m_sections.removeAt(i);
            break;
        }
    }
    showSections();
}

// The mode initialised is the one of the menu item and may differ from the mode on display; the
// grid is reloaded in either case.
void Tfm_PersGainTurnoverSetting3::InitialiseMode(int mode)
{
    if (m_readOnly)
        return;
    const QString what = mode == 2 ? QStringLiteral("客数") : QStringLiteral("金额");
    if (!confirmed(QStringLiteral("确定初始化%1业绩的设置 ?").arg(what)))
        return;
    endPendingEntry();
    try {
        m_settings->InitialiseMode(mode);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        return;
    }
    Messenger().showMessage(QStringLiteral("初始化%1业绩的设置已完成").arg(what));
    reloadSections();
}

void Tfm_PersGainTurnoverSetting3::EditCategories()
{
    // Edited categories can change the tabs, the rows and the sections alike, so everything is
    // loaded anew.
    if (editCategories())
        load();
}

void Tfm_PersGainTurnoverSetting3::updateControls()
{
    const bool jobItself = chosenOwner() == 0;
    m_ownerBox->setEnabled(m_jobBox->count() > 0);
    // Mirrors the conditions DeleteSection tests itself: not read-only, the job itself chosen, and
    // at least one section shown. As showSections ends with this method, the buttons follow every
    // change of m_shown.
    m_deleteSection->setEnabled(!m_readOnly && jobItself && !m_shown.isEmpty());
    m_grid->setEnabled(!m_shown.isEmpty());
    m_add->setEnabled(!m_readOnly);
    m_categoryButton->setEnabled(!m_readOnly);
}
