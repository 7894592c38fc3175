#include "commission/ui/fm_PersGainTurnoverSetting3.h"

#include "commission/ui/TurnoverSettingGrid.h"
#include "commission/ui/fm_PersGainTurnoverSetting.h"
#include "core/Errors.h"
#include "core/Messenger.h"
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
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A value as the section grid shows it: at most two decimals.
QString sectionValueText(const QVariant& v)
{
    if (!v.isValid())
        return QString();
    QString t = QString::number(v.toDouble(), 'f', 2);
    while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.'))))
        t.chop(1);
    return t;
}

} // namespace

Tfm_PersGainTurnoverSetting3::Tfm_PersGainTurnoverSetting3(const QSqlDatabase& db, bool designated,
                                                           bool billKinds, bool readOnly, QWidget* parent)
    : QDialog(parent), m_db(db),
      m_settings(std::make_unique<TTurnoverTierSettings>(db, TTurnoverTierSettings::Sections, 1)),
      m_designated(designated), m_billKinds(billKinds), m_readOnly(readOnly)
{
    setWindowTitle(QStringLiteral("员工(工种)区分项目类别业绩分段提成设置"));

    auto* menu = new QMenuBar(this);
    QMenu* special = menu->addMenu(QStringLiteral("特殊操作"));
    QAction* initAmount = special->addAction(QStringLiteral("初始化金额业绩分段提成设置"));
    QAction* initCount = special->addAction(QStringLiteral("初始化客数业绩分段提成设置"));
    initAmount->setEnabled(!readOnly);
    initCount->setEnabled(!readOnly);

    m_jobBox = new QComboBox;
    m_jobBox->setMinimumContentsLength(10);
    m_ownerBox = new QComboBox;
    m_ownerBox->setMinimumContentsLength(10);
    auto* owners = new QHBoxLayout;
    owners->addWidget(new QLabel(QStringLiteral("提成工种")));
    owners->addWidget(m_jobBox);
    owners->addWidget(new QLabel(QStringLiteral("提成员工")));
    owners->addWidget(m_ownerBox);
    owners->addStretch(1);

    m_categoryGrid = new QTableWidget;
    m_categoryGrid->setHorizontalHeader(new TBandedHeaderView(m_categoryGrid));
    m_categoryGrid->verticalHeader()->hide();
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

    auto* addBox = new QGroupBox(QStringLiteral("增加区段"));
    m_lower = new QLineEdit(QStringLiteral("0"));
    m_upper = new QLineEdit(QStringLiteral("0"));
    m_addSection = new QPushButton(QStringLiteral("增加区段"));
    auto* addLayout = new QHBoxLayout(addBox);
    addLayout->addWidget(new QLabel(QStringLiteral("下限")));
    addLayout->addWidget(m_lower);
    addLayout->addWidget(new QLabel(QStringLiteral("上限")));
    addLayout->addWidget(m_upper);
    addLayout->addWidget(m_addSection);
    m_deleteSection = new QPushButton(QStringLiteral("删除当前区段"));
    auto* sectionTop = new QHBoxLayout;
    sectionTop->addWidget(addBox, 1);
    sectionTop->addWidget(m_deleteSection);

    m_grid = new QTableWidget;
    m_grid->setHorizontalHeader(new TBandedHeaderView(m_grid));
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    if (readOnly)
        m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_push = new QCheckBox(TurnoverPushCaption());
    m_modeTabs = new QTabBar;
    m_modeTabs->setShape(QTabBar::RoundedSouth);
    m_modeTabs->addTab(QStringLiteral("1.金额业绩分段提成设置"));
    m_modeTabs->addTab(QStringLiteral("2.客数业绩分段提成设置"));
    auto* right = new QVBoxLayout;
    right->addLayout(sectionTop);
    right->addWidget(m_grid, 1);
    right->addWidget(m_push);
    right->addWidget(NewTurnoverInheritedNote());
    right->addWidget(m_modeTabs);

    auto* body = new QHBoxLayout;
    body->addLayout(left, 2);
    body->addLayout(right, 5);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addLayout(owners);
    layout->addLayout(body, 1);

    m_valueColumns = TurnoverValueColumns(designated, billKinds);
    load();

    connect(initAmount, &QAction::triggered, this, [this] { InitialiseMode(1); });
    connect(initCount, &QAction::triggered, this, [this] { InitialiseMode(2); });
    connect(m_jobBox, &QComboBox::activated, this, &Tfm_PersGainTurnoverSetting3::SelectJob);
    connect(m_ownerBox, &QComboBox::activated, this, &Tfm_PersGainTurnoverSetting3::SelectOwner);
    connect(m_categoryTabs, &QTabBar::currentChanged, this, &Tfm_PersGainTurnoverSetting3::SetCategoryTab);
    connect(m_categoryGrid, &QTableWidget::currentCellChanged, this,
            [this](int row) { SelectCategory(row); });
    connect(m_categoryButton, &QPushButton::clicked, this, &Tfm_PersGainTurnoverSetting3::EditCategories);
    connect(m_addSection, &QPushButton::clicked, this, &Tfm_PersGainTurnoverSetting3::AddSection);
    connect(m_deleteSection, &QPushButton::clicked, this, &Tfm_PersGainTurnoverSetting3::DeleteSection);
    connect(m_modeTabs, &QTabBar::currentChanged, this, [this](int tab) { SetTurnoverMode(tab + 1); });
    connect(m_grid, &QTableWidget::itemChanged, this, &Tfm_PersGainTurnoverSetting3::cellChanged);
    resize(1100, 640);
}

Tfm_PersGainTurnoverSetting3::~Tfm_PersGainTurnoverSetting3() = default;

void Tfm_PersGainTurnoverSetting3::ShowSettings(const QSqlDatabase& db, bool designated, bool& push,
                                                bool billKinds, bool readOnly, QWidget* parent)
{
    Tfm_PersGainTurnoverSetting3 window(db, designated, billKinds, readOnly, parent);
    window.m_push->setChecked(push);
    window.exec();
    push = window.m_push->isChecked();
}

void Tfm_PersGainTurnoverSetting3::load()
{
    m_categoryMode = TTurnoverCategories(m_db).CategoryMode();
    {
        const QSignalBlocker block(m_categoryTabs);
        while (m_categoryTabs->count() > 0)
            m_categoryTabs->removeTab(0);
        if (m_categoryMode == 1) {
            m_categoryTabs->addTab(QStringLiteral("1.服务分类"));
            m_categoryTabs->addTab(QStringLiteral("2.产品分类"));
        } else {
            m_categoryTabs->addTab(QStringLiteral("1.业绩统计分类"));
        }
        m_categoryTabs->setCurrentIndex(0);
    }
    m_settings->Load();
    TurnoverSettingGrid::RefillJobBox(m_jobBox);
    fillOwners();
    buildCategories();
    reloadSections();
}

void Tfm_PersGainTurnoverSetting3::fillOwners()
{
    TurnoverSettingGrid::FillJobOwners(m_ownerBox, m_jobBox->currentData().toInt());
}

void Tfm_PersGainTurnoverSetting3::buildCategories()
{
    const QString head = m_categoryMode == 2 ? QStringLiteral("业绩统计分类") : QStringLiteral("项目种类");
    m_categories = TTurnoverCategories(m_db).GridRows(m_categoryMode, m_categoryTabs->currentIndex());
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
    if (!m_categories.isEmpty())
        m_categoryGrid->setCurrentCell(0, 0);
}

int Tfm_PersGainTurnoverSetting3::currentCategory() const
{
    const int row = m_categoryGrid->currentRow();
    return row >= 0 && row < m_categories.size() ? m_categories.at(row).Id : 0;
}

void Tfm_PersGainTurnoverSetting3::reloadSections()
{
    const int job = m_jobBox->currentData().toInt();
    const int owner = m_ownerBox->currentData().toInt();
    m_sections = job == 0 ? QList<TTurnoverTierSettings::Section>{}
                          : m_settings->OwnerSections(owner == 0, owner == 0 ? job : owner, job,
                                                      m_categoryMode, m_billKinds);
    showSections();
}

void Tfm_PersGainTurnoverSetting3::showSections()
{
    const int category = currentCategory();
    m_shown.clear();
    for (const auto& s : m_sections)
        if (s.category == category)
            m_shown.append(s);
    std::stable_sort(m_shown.begin(), m_shown.end(), TTurnoverTierSettings::SectionBefore);

    const bool count = m_settings->TurnoverMode() == 2;
    QStringList titles{QStringLiteral("序号"),
                       count ? QStringLiteral("客数业绩分段\n(人)") : QStringLiteral("金额业绩分段\n(元)")};
    for (const TTurnoverValueColumn& c : m_valueColumns)
        titles << c.title;
    const QSignalBlocker block(m_grid);
    m_grid->clear();
    m_grid->setColumnCount(int(titles.size()));
    m_grid->setHorizontalHeaderLabels(titles);
    m_grid->setRowCount(int(m_shown.size()));
    FitTurnoverColumn(m_grid, 0, 5);
    FitTurnoverColumn(m_grid, 1, 12);
    for (int c = FixedColumns; c < titles.size(); ++c)
        FitTurnoverColumn(m_grid, c, 7);
    for (int r = 0; r < m_shown.size(); ++r) {
        for (int c = 0; c < FixedColumns; ++c) {
            auto* item = new QTableWidgetItem(c == 0 ? QString::number(r + 1) : m_shown.at(r).text);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            m_grid->setItem(r, c, item);
        }
        for (int c = FixedColumns; c < titles.size(); ++c)
            m_grid->setItem(r, c, new QTableWidgetItem);
    }
    refreshTexts();
    updateControls();
}

TTurnoverTierSettings::Place Tfm_PersGainTurnoverSetting3::placeOf(int row, int column) const
{
    TTurnoverTierSettings::Place p;
    const int job = m_jobBox->currentData().toInt();
    const int owner = m_ownerBox->currentData().toInt();
    p.job = owner == 0;
    p.owner = p.job ? job : owner;
    p.jobOfEmployee = job;
    const auto& s = m_shown.at(row);
    (m_categoryMode == 2 ? p.turnoverCate : p.itemKind) = s.category;
    p.billKind = m_valueColumns.at(column - FixedColumns).billKind;
    p.begin = s.begin;
    p.end = s.end;
    return p;
}

void Tfm_PersGainTurnoverSetting3::refreshTexts()
{
    const bool wasStoring = m_storing;
    m_storing = true;
    const QSignalBlocker block(m_grid);
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        for (int c = FixedColumns; c < m_grid->columnCount(); ++c) {
            const auto cell =
                m_settings->ValueCell(placeOf(r, c), m_valueColumns.at(c - FixedColumns).column);
            QTableWidgetItem* item = m_grid->item(r, c);
            item->setText(sectionValueText(cell.Value));
            item->setData(Qt::UserRole, cell.Inherited);
            item->setForeground(cell.Inherited ? QBrush(TTurnoverTierSettings::InheritedColor()) : QBrush());
        }
    }
    m_grid->viewport()->update();
    m_storing = wasStoring;
}

void Tfm_PersGainTurnoverSetting3::cellChanged(QTableWidgetItem* item)
{
    if (m_storing || item->column() < FixedColumns)
        return;
    EditCell(item->row(), item->column(), item->text());
}

bool Tfm_PersGainTurnoverSetting3::EditCell(int row, int column, const QString& text)
{
    if (m_readOnly || row < 0 || row >= m_grid->rowCount() || column < FixedColumns ||
        column >= m_grid->columnCount())
        return false;
    m_storing = true;
    bool ok = true;
    try {
        const auto place = placeOf(row, column);
        m_settings->Store(place, m_valueColumns.at(column - FixedColumns).column, text,
                          place.job && m_push->isChecked());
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

QString Tfm_PersGainTurnoverSetting3::CellText(int row, int column) const
{
    return TurnoverSettingGrid::CellText(m_grid, row, column);
}

bool Tfm_PersGainTurnoverSetting3::CellInherited(int row, int column) const
{
    return TurnoverSettingGrid::CellInherited(m_grid, row, column);
}

QStringList Tfm_PersGainTurnoverSetting3::ColumnTitles() const
{
    return TurnoverSettingGrid::ColumnTitles(m_grid);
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
    m_grid->setCurrentItem(nullptr);
    if (m_jobBox->currentIndex() != index)
        m_jobBox->setCurrentIndex(index);
    fillOwners();
    reloadSections();
}

void Tfm_PersGainTurnoverSetting3::SelectOwner(int index)
{
    m_grid->setCurrentItem(nullptr);
    if (m_ownerBox->currentIndex() != index)
        m_ownerBox->setCurrentIndex(index);
    reloadSections();
}

void Tfm_PersGainTurnoverSetting3::SetCategoryTab(int tab)
{
    if (m_categoryTabs->currentIndex() != tab) {
        const QSignalBlocker block(m_categoryTabs);
        m_categoryTabs->setCurrentIndex(tab);
    }
    buildCategories();
    showSections();
}

void Tfm_PersGainTurnoverSetting3::SelectCategory(int row)
{
    m_grid->setCurrentItem(nullptr);
    if (m_categoryGrid->currentRow() != row) {
        const QSignalBlocker block(m_categoryGrid);
        m_categoryGrid->setCurrentCell(row, 0);
    }
    showSections();
}

void Tfm_PersGainTurnoverSetting3::SetTurnoverMode(int mode)
{
    m_grid->setCurrentItem(nullptr);
    if (m_modeTabs->currentIndex() != mode - 1) {
        const QSignalBlocker block(m_modeTabs);
        m_modeTabs->setCurrentIndex(mode - 1);
    }
    try {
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
    m_grid->setCurrentItem(nullptr);
    try {
        m_sections.append(TTurnoverTierSettings::CheckSection(m_sections, currentCategory(), m_lower->text(),
                                                              m_upper->text()));
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        return;
    }
    showSections();
    m_lower->setText(QStringLiteral("0"));
    m_upper->setText(QStringLiteral("0"));
    m_grid->setFocus();
}

void Tfm_PersGainTurnoverSetting3::DeleteSection()
{
    const int row = m_grid->currentRow() >= 0 ? m_grid->currentRow() : 0;
    const int job = m_jobBox->currentData().toInt();
    // Sections are deleted for the job itself only.
    if (m_readOnly || m_ownerBox->currentData().toInt() != 0 || job == 0 || row >= m_shown.size())
        return;
    if (Messenger().ask(QStringLiteral("确定删除当前提成区段以及已设定的该区段的所有提成参数 ?"),
                        IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    m_grid->setCurrentItem(nullptr);
    const auto section = m_shown.at(row);
    try {
        m_settings->DeleteSection(job, m_categoryMode, section.category, section.begin, section.end);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        return;
    }
    for (int i = 0; i < m_sections.size(); ++i) {
        const auto& s = m_sections.at(i);
        if (s.category == section.category && s.begin == section.begin && s.end == section.end) {
            m_sections.removeAt(i);
            break;
        }
    }
    showSections();
}

void Tfm_PersGainTurnoverSetting3::InitialiseMode(int mode)
{
    if (m_readOnly)
        return;
    const QString what = mode == 2 ? QStringLiteral("客数") : QStringLiteral("金额");
    if (Messenger().ask(QStringLiteral("确定初始化%1业绩的设置 ?").arg(what),
                        IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    m_grid->setCurrentItem(nullptr);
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

void Tfm_PersGainTurnoverSetting3::updateControls()
{
    const bool jobItself = m_ownerBox->currentData().toInt() == 0;
    m_ownerBox->setEnabled(m_jobBox->count() > 0);
    m_deleteSection->setEnabled(!m_readOnly && jobItself && !m_shown.isEmpty());
    m_grid->setEnabled(!m_shown.isEmpty());
    m_addSection->setEnabled(!m_readOnly);
    m_categoryButton->setEnabled(!m_readOnly);
}
