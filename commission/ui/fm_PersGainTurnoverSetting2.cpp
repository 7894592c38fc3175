#include "commission/ui/fm_PersGainTurnoverSetting2.h"

#include "commission/ui/TurnoverSettingGrid.h"
#include "commission/ui/fm_PersGainTurnoverSetting.h"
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
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

QList<TTurnoverValueColumn> TurnoverValueColumns(bool designated, bool billKinds)
{
    using TS = TTurnoverTierSettings;
    QList<TTurnoverValueColumn> out;
    for (int bill : {1, 2}) {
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
            out.append({bill, {TS::UndesignatedPart, true}, block + QStringLiteral("提成率 %")});
            out.append({bill, {TS::UndesignatedPart, false}, block + QStringLiteral("固定提成")});
        }
    }
    return out;
}

bool EditTurnoverStatisticsCategories(const QSqlDatabase& db, QWidget* parent)
{
    auto cats = std::make_shared<TTurnoverCategories>(db);
    TKeyCorrelateCallbacks c;
    c.NewCategory = [cats](const QString& name) { return cats->NewCategory(name); };
    c.DeleteCategory = [cats](int id) { cats->DeleteCategory(id); };
    c.LoadMembers = [cats](int id, TPickList& members) { cats->LoadMembers(id, members); };
    c.AddMember = [cats](int id, int item) { return cats->AddMember(id, item); };
    c.RemoveMember = [cats](int id, int item) { cats->RemoveMember(id, item); };
    return Tfm_SetKeyCorrelate::EditKeyCorrelation(QStringLiteral("设置员工业绩分类"),
                                                   cats->StatisticsCategories(), c,
                                                   cats->FreeItemCategories(), parent);
}

Tfm_PersGainTurnoverSetting2::Tfm_PersGainTurnoverSetting2(const QSqlDatabase& db, bool designated,
                                                           bool billKinds, bool readOnly, QWidget* parent)
    : QDialog(parent), m_db(db),
      m_settings(std::make_unique<TTurnoverTierSettings>(db, TTurnoverTierSettings::ByCategory)),
      m_designated(designated), m_billKinds(billKinds), m_readOnly(readOnly)
{
    setWindowTitle(QStringLiteral("员工(工种)区分项目类别营业额提成设置"));

    auto* addBox = new QGroupBox(QStringLiteral("增加营业额区段"));
    m_lower = new QLineEdit(QStringLiteral("0"));
    m_upper = new QLineEdit(QStringLiteral("0"));
    m_addTier = new QPushButton(QStringLiteral("增加营业额区段"));
    auto* addLayout = new QHBoxLayout(addBox);
    addLayout->addWidget(new QLabel(QStringLiteral("营业额下限")));
    addLayout->addWidget(m_lower);
    addLayout->addWidget(new QLabel(QStringLiteral("营业额上限")));
    addLayout->addWidget(m_upper);
    addLayout->addWidget(m_addTier);

    auto* deleteBox = new QGroupBox(QStringLiteral("删除营业额区段"));
    m_tierBox = new QComboBox;
    m_tierBox->setMinimumContentsLength(12);
    m_deleteTier = new QPushButton(QStringLiteral("删除区段"));
    auto* deleteLayout = new QHBoxLayout(deleteBox);
    deleteLayout->addWidget(m_tierBox, 1);
    deleteLayout->addWidget(m_deleteTier);

    m_jobBox = new QComboBox;
    m_jobBox->setMinimumContentsLength(10);
    m_ownerBox = new QComboBox;
    m_ownerBox->setMinimumContentsLength(10);
    auto* owners = new QHBoxLayout;
    owners->addWidget(new QLabel(QStringLiteral("选择工种")));
    owners->addWidget(m_jobBox);
    owners->addWidget(new QLabel(QStringLiteral("选择员工")));
    owners->addWidget(m_ownerBox);
    owners->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addWidget(addBox, 1);
    top->addWidget(deleteBox);

    m_grid = new QTableWidget;
    m_grid->setHorizontalHeader(new TBandedHeaderView(m_grid));
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    if (readOnly)
        m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_push = new QCheckBox(TurnoverPushCaption());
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
    layout->addWidget(NewTurnoverInheritedNote());
    layout->addLayout(bottom);

    m_valueColumns = TurnoverValueColumns(designated, billKinds);
    load();

    connect(m_addTier, &QPushButton::clicked, this, &Tfm_PersGainTurnoverSetting2::AddTier);
    connect(m_deleteTier, &QPushButton::clicked, this, &Tfm_PersGainTurnoverSetting2::DeleteTier);
    connect(m_categories, &QPushButton::clicked, this, &Tfm_PersGainTurnoverSetting2::EditCategories);
    connect(m_jobBox, &QComboBox::activated, this, &Tfm_PersGainTurnoverSetting2::SelectJob);
    connect(m_ownerBox, &QComboBox::activated, this, &Tfm_PersGainTurnoverSetting2::SelectOwner);
    connect(m_tabs, &QTabBar::currentChanged, this, &Tfm_PersGainTurnoverSetting2::SetCategoryTab);
    connect(m_grid, &QTableWidget::itemChanged, this, &Tfm_PersGainTurnoverSetting2::cellChanged);
    resize(1000, 620);
}

Tfm_PersGainTurnoverSetting2::~Tfm_PersGainTurnoverSetting2() = default;

void Tfm_PersGainTurnoverSetting2::ShowSettings(const QSqlDatabase& db, bool designated, bool& push,
                                                bool billKinds, bool readOnly, QWidget* parent)
{
    Tfm_PersGainTurnoverSetting2 window(db, designated, billKinds, readOnly, parent);
    window.m_push->setChecked(push);
    window.exec();
    push = window.m_push->isChecked();
}

void Tfm_PersGainTurnoverSetting2::load()
{
    m_categoryMode = TTurnoverCategories(m_db).CategoryMode();
    {
        const QSignalBlocker block(m_tabs);
        while (m_tabs->count() > 0)
            m_tabs->removeTab(0);
        if (m_categoryMode == 1) {
            m_tabs->addTab(QStringLiteral("1.服务项目分类"));
            m_tabs->addTab(QStringLiteral("2.销售产品分类"));
        } else {
            m_tabs->addTab(QStringLiteral("1.业绩统计分类"));
        }
        m_tabs->setCurrentIndex(0);
    }
    m_settings->Load();
    TurnoverSettingGrid::RefillJobBox(m_jobBox);
    fillOwners();
    readTiers();
    buildGrid();
}

void Tfm_PersGainTurnoverSetting2::fillOwners()
{
    TurnoverSettingGrid::FillJobOwners(m_ownerBox, m_jobBox->currentData().toInt());
}

void Tfm_PersGainTurnoverSetting2::readTiers()
{
    m_tiers.clear();
    const int job = m_jobBox->currentData().toInt();
    if (job != 0)
        dm_DAO->ListTurnoverTiers(m_tiers, job);
    const QSignalBlocker block(m_tierBox);
    m_tierBox->clear();
    for (const QString& tier : m_tiers)
        m_tierBox->addItem(TTurnoverTierSettings::TierCaption(tier, QStringLiteral("～")), tier);
    m_tierBox->setCurrentIndex(m_tiers.isEmpty() ? -1 : 0);
}

void Tfm_PersGainTurnoverSetting2::buildGrid()
{
    const QString head = m_categoryMode == 2 ? QStringLiteral("业绩统计分类") : QStringLiteral("项目种类");
    QStringList titles{head + QStringLiteral("|编号"), head + QStringLiteral("|名称")};
    for (const QString& tier : m_tiers) {
        const QString group =
            TTurnoverTierSettings::TierCaption(tier, QStringLiteral("~")) + QLatin1Char('|');
        for (const TTurnoverValueColumn& c : m_valueColumns)
            titles << group + c.title;
    }
    m_rows = TTurnoverCategories(m_db).GridRows(m_categoryMode, m_tabs->currentIndex());

    const QSignalBlocker block(m_grid);
    m_grid->clear();
    m_grid->setColumnCount(int(titles.size()));
    m_grid->setHorizontalHeaderLabels(titles);
    m_grid->setRowCount(int(m_rows.size()));
    for (int c = FixedColumns; c < titles.size(); ++c)
        FitTurnoverColumn(m_grid, c, 7);
    for (int r = 0; r < m_rows.size(); ++r) {
        for (int c = 0; c < FixedColumns; ++c) {
            auto* item = new QTableWidgetItem(c == 0 ? m_rows.at(r).Code : m_rows.at(r).Name);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            m_grid->setItem(r, c, item);
        }
        for (int c = FixedColumns; c < titles.size(); ++c)
            m_grid->setItem(r, c, new QTableWidgetItem);
    }
    refreshTexts();
    updateControls();
}

TTurnoverTierSettings::Place Tfm_PersGainTurnoverSetting2::placeOf(int row, int column) const
{
    TTurnoverTierSettings::Place p;
    const int job = m_jobBox->currentData().toInt();
    const int owner = m_ownerBox->currentData().toInt();
    p.job = owner == 0;
    p.owner = p.job ? job : owner;
    p.jobOfEmployee = job;
    const int category = m_rows.at(row).Id;
    (m_categoryMode == 2 ? p.turnoverCate : p.itemKind) = category;
    const int index = column - FixedColumns;
    p.billKind = m_valueColumns.at(index % ColumnsPerTier()).billKind;
    TTurnoverTierSettings::TierBounds(m_tiers.at(index / ColumnsPerTier()), &p.begin, &p.end);
    return p;
}

void Tfm_PersGainTurnoverSetting2::refreshTexts()
{
    const bool wasStoring = m_storing;
    m_storing = true;
    const QSignalBlocker block(m_grid);
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        for (int c = FixedColumns; c < m_grid->columnCount(); ++c) {
            const auto& vc = m_valueColumns.at((c - FixedColumns) % ColumnsPerTier());
            const auto cell = m_settings->ValueCell(placeOf(r, c), vc.column);
            QTableWidgetItem* item = m_grid->item(r, c);
            item->setText(cell.Text);
            item->setData(Qt::UserRole, cell.Inherited);
            item->setForeground(cell.Inherited ? QBrush(TTurnoverTierSettings::InheritedColor()) : QBrush());
        }
    }
    m_grid->viewport()->update();
    m_storing = wasStoring;
}

void Tfm_PersGainTurnoverSetting2::cellChanged(QTableWidgetItem* item)
{
    if (m_storing || item->column() < FixedColumns)
        return;
    EditCell(item->row(), item->column(), item->text());
}

bool Tfm_PersGainTurnoverSetting2::EditCell(int row, int column, const QString& text)
{
    if (m_readOnly || row < 0 || row >= m_grid->rowCount() || column < FixedColumns ||
        column >= m_grid->columnCount())
        return false;
    m_storing = true;
    bool ok = true;
    try {
        const auto& vc = m_valueColumns.at((column - FixedColumns) % ColumnsPerTier());
        const auto place = placeOf(row, column);
        m_settings->Store(place, vc.column, text, place.job && m_push->isChecked());
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        ok = false;
        try {
            m_settings->Load();
        } catch (const std::exception&) {
        }
    }
    refreshTexts();
    m_storing = false;
    return ok;
}

QString Tfm_PersGainTurnoverSetting2::CellText(int row, int column) const
{
    return TurnoverSettingGrid::CellText(m_grid, row, column);
}

bool Tfm_PersGainTurnoverSetting2::CellInherited(int row, int column) const
{
    return TurnoverSettingGrid::CellInherited(m_grid, row, column);
}

QStringList Tfm_PersGainTurnoverSetting2::ColumnTitles() const
{
    return TurnoverSettingGrid::ColumnTitles(m_grid);
}

void Tfm_PersGainTurnoverSetting2::SelectJob(int index)
{
    m_grid->setCurrentItem(nullptr);
    if (m_jobBox->currentIndex() != index)
        m_jobBox->setCurrentIndex(index);
    fillOwners();
    readTiers();
    buildGrid();
}

void Tfm_PersGainTurnoverSetting2::SelectOwner(int index)
{
    m_grid->setCurrentItem(nullptr);
    if (m_ownerBox->currentIndex() != index)
        m_ownerBox->setCurrentIndex(index);
    refreshTexts();
}

void Tfm_PersGainTurnoverSetting2::SetCategoryTab(int tab)
{
    m_grid->setCurrentItem(nullptr);
    if (m_tabs->currentIndex() != tab) {
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(tab);
    }
    buildGrid();
}

void Tfm_PersGainTurnoverSetting2::AddTier()
{
    if (m_readOnly)
        return;
    m_grid->setCurrentItem(nullptr);
    try {
        TTurnoverTierSettings::AddTier(m_tiers, m_lower->text(), m_upper->text());
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        return;
    }
    {
        const QSignalBlocker block(m_tierBox);
        m_tierBox->clear();
        for (const QString& tier : m_tiers)
            m_tierBox->addItem(TTurnoverTierSettings::TierCaption(tier, QStringLiteral("～")), tier);
        m_tierBox->setCurrentIndex(0);
    }
    buildGrid();
    m_lower->setText(QStringLiteral("0"));
    m_upper->setText(QStringLiteral("0"));
    m_grid->setFocus();
}

void Tfm_PersGainTurnoverSetting2::DeleteTier()
{
    const int index = m_tierBox->currentIndex();
    const int job = m_jobBox->currentData().toInt();
    if (m_readOnly || index < 0 || job == 0)
        return;
    if (Messenger().ask(QStringLiteral("确定删除该营业额提成区段以及已设定的该区段的所有提成参数 ?"),
                        IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    m_grid->setCurrentItem(nullptr);
    const QString tier = m_tierBox->itemData(index).toString();
    double begin = 0;
    double end = 0;
    TTurnoverTierSettings::TierBounds(tier, &begin, &end);
    try {
        dm_DAO->DeleteJobTurnoverTier(job, Money::fromDouble(begin), Money::fromDouble(end));
        m_tiers.removeAll(tier);
        m_settings->Load();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
    }
    {
        const QSignalBlocker block(m_tierBox);
        m_tierBox->removeItem(index);
        m_tierBox->setCurrentIndex(m_tierBox->count() > 0 ? 0 : -1);
    }
    buildGrid();
}

void Tfm_PersGainTurnoverSetting2::EditCategories()
{
    if (m_readOnly)
        return;
    m_grid->setCurrentItem(nullptr);
    bool changed = false;
    try {
        changed = EditTurnoverStatisticsCategories(m_db, this);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        changed = true;
    }
    if (changed)
        load();
}

void Tfm_PersGainTurnoverSetting2::updateControls()
{
    m_ownerBox->setEnabled(m_jobBox->count() > 0);
    m_tierBox->setEnabled(!m_tiers.isEmpty());
    m_deleteTier->setEnabled(!m_readOnly && !m_tiers.isEmpty());
    m_addTier->setEnabled(!m_readOnly);
    m_categories->setEnabled(!m_readOnly);
}
