/*
 * Edits turnover commission values per item category for one job or employee at a time, using the
 * tiers of the chosen job. Data flows from the job to its owners and tiers, then to the grid,
 * whose rows come from the category tab and whose columns repeat m_valueColumns once per tier.
 * placeOf and valueColumn reverse that layout by dividing the column number, so m_rows, m_tiers
 * and m_valueColumns must match what the grid was last built from.
 */
#include "commission/ui/fm_PersGainTurnoverSetting2.h"

#include "core/dm_DAO.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

Tfm_PersGainTurnoverSetting2::Tfm_PersGainTurnoverSetting2(const QSqlDatabase& db, bool designated,
                                                           bool billKinds, bool readOnly, QWidget* parent)
    : TTurnoverTierWindow(db, TTurnoverTierSettings::ByCategory, designated, readOnly, parent)
{
    setWindowTitle(QStringLiteral("员工(工种)区分项目类别营业额提成设置"));

    auto* top = new QHBoxLayout;
    top->addWidget(newBoundsBox(QStringLiteral("增加营业额区段"), QStringLiteral("营业额下限"),
                                QStringLiteral("营业额上限"), QStringLiteral("增加营业额区段")),
                   1);
    top->addWidget(newDeleteTierBox());
    auto* owners = newOwnerRow(QStringLiteral("选择工种"), QStringLiteral("选择员工"));

    newValueGrid();
    newPushBox();
    m_tabs = new QTabBar;
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_categories = new QPushButton(QStringLiteral("设置业绩类别"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_tabs);
    bottom->addStretch(1);
    bottom->addWidget(m_categories);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(owners);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_push);
    layout->addWidget(newInheritedNote());
    layout->addLayout(bottom);

    // Set before load, because buildGrid makes one title per entry for each tier.
    m_valueColumns = TurnoverValueColumns(designated, billKinds);
    // The first load runs before the signals are connected, so changes to the tabs and boxes
    // during it do not reach the slots.
    load();

    connect(m_add, &QPushButton::clicked, this, &Tfm_PersGainTurnoverSetting2::AddTier);
    connect(m_deleteTier, &QPushButton::clicked, this, &Tfm_PersGainTurnoverSetting2::DeleteTier);
    connect(m_categories, &QPushButton::clicked, this, &Tfm_PersGainTurnoverSetting2::EditCategories);
    connect(m_jobBox, &QComboBox::activated, this, &Tfm_PersGainTurnoverSetting2::SelectJob);
    connect(m_ownerBox, &QComboBox::activated, this, &Tfm_PersGainTurnoverSetting2::SelectOwner);
    connect(m_tabs, &QTabBar::currentChanged, this, &Tfm_PersGainTurnoverSetting2::SetCategoryTab);
    resize(1000, 620);
}

Tfm_PersGainTurnoverSetting2::~Tfm_PersGainTurnoverSetting2() = default;

void Tfm_PersGainTurnoverSetting2::ShowSettings(const QSqlDatabase& db, bool designated, bool& push,
                                                bool billKinds, bool readOnly, QWidget* parent)
{
    Tfm_PersGainTurnoverSetting2 window(db, designated, billKinds, readOnly, parent);
    window.execWithPush(push);
}

void Tfm_PersGainTurnoverSetting2::load()
{
    // The owners come first because readTiers needs the chosen job, and buildGrid in turn needs
    // the tiers.
    loadCategoriesAndOwners(m_tabs, QStringLiteral("1.服务项目分类"), QStringLiteral("2.销售产品分类"));
    readTiers();
    buildGrid();
}

void Tfm_PersGainTurnoverSetting2::readTiers()
{
    // With no job chosen the list stays empty, so the grid shows only the code and name columns
    // and deleting is disabled.
    m_tiers.clear();
    const int job = chosenJob();
    if (job != 0)
        dm_DAO->ListTurnoverTiers(m_tiers, job);
    fillTierBox();
}

void Tfm_PersGainTurnoverSetting2::buildGrid()
{
    const QString head = categoryHead();
    QStringList titles{head + QStringLiteral("|编号"), head + QStringLiteral("|名称")};
    for (const QString& tier : m_tiers) {
        const QString group = tierGroupTitle(tier);
        for (const TTurnoverValueColumn& c : m_valueColumns)
            titles << group + c.title;
    }
    // Read again on each build, so the rows follow the current tab and edited categories.
    // fillGrid's callback then takes codes and names from m_rows.
    m_rows = TTurnoverCategories(m_db).GridRows(m_categoryMode, m_tabs->currentIndex());

    fillGrid(titles, int(m_rows.size()), 7,
             [this](int r, int c) { return c == 0 ? m_rows.at(r).Code : m_rows.at(r).Name; });
    refreshTexts();
    updateControls();
}

TTurnoverTierSettings::Place Tfm_PersGainTurnoverSetting2::placeOf(int row, int column) const
{
    TTurnoverTierSettings::Place p;
    placeOwner(p, m_rows.at(row).Id);
    // The quotient is the tier and the remainder the column within it. With 4 columns per tier,
    // FixedColumns + 6 gives index 6: tier 1, the second one, and value column 2, the third one.
    const int index = column - FixedColumns;
    p.billKind = m_valueColumns.at(index % ColumnsPerTier()).billKind;
    TTurnoverTierSettings::TierBounds(m_tiers.at(index / ColumnsPerTier()), &p.begin, &p.end);
    return p;
}

TTurnoverTierSettings::Column Tfm_PersGainTurnoverSetting2::valueColumn(int column) const
{
    return m_valueColumns.at((column - FixedColumns) % ColumnsPerTier()).column;
}

void Tfm_PersGainTurnoverSetting2::SelectJob(int index)
{
    chooseIn(m_jobBox, index);
    // Both owners and tiers depend on the job, so they are refreshed before the grid is rebuilt.
    fillOwners();
    readTiers();
    buildGrid();
}

void Tfm_PersGainTurnoverSetting2::SelectOwner(int index)
{
    chooseIn(m_ownerBox, index);
    // Tiers belong to the job and rows to the tab, so another owner changes only the cell texts
    // and the layout can stay.
    refreshTexts();
}

void Tfm_PersGainTurnoverSetting2::SetCategoryTab(int tab)
{
    // Comes before buildGrid replaces m_rows, from which placeOf takes the category of a cell.
    endPendingEntry();
    if (m_tabs->currentIndex() != tab) {
        // Keeps setCurrentIndex from calling this method again through currentChanged.
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(tab);
    }
    buildGrid();
}

void Tfm_PersGainTurnoverSetting2::AddTier()
{
    if (m_readOnly)
        return;
    if (!addBounds([this](const QString& lower, const QString& upper) {
            TTurnoverTierSettings::AddTier(m_tiers, lower, upper);
        }))
        return;
    // Reached only when addBounds succeeds; otherwise the tier box and grid stay as they were.
    fillTierBox();
    buildGrid();
    m_grid->setFocus();
}

void Tfm_PersGainTurnoverSetting2::DeleteTier()
{
    const int job = chosenJob();
    // Job 0 means that none is chosen. Testing it first keeps 0 from reaching deleteChosenTier,
    // where the window with common tiers passes it for tiers that belong to no single job.
    if (job == 0 || !deleteChosenTier(job))
        return;
    fillTierBox();
    buildGrid();
}

void Tfm_PersGainTurnoverSetting2::EditCategories()
{
    // A full reload is needed after a change, since tabs, headings and rows all depend on the
    // categories.
    if (editCategories())
        load();
}

void Tfm_PersGainTurnoverSetting2::updateControls()
{
    // An owner can be picked only when there is a job to pick it from.
    m_ownerBox->setEnabled(m_jobBox->count() > 0);
    m_tierBox->setEnabled(!m_tiers.isEmpty());
    m_deleteTier->setEnabled(!m_readOnly && !m_tiers.isEmpty());
    m_add->setEnabled(!m_readOnly);
    m_categories->setEnabled(!m_readOnly);
}
