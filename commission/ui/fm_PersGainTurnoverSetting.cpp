#include "commission/ui/fm_PersGainTurnoverSetting.h"

#include "commission/ui/TurnoverSettingGrid.h"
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

#include <algorithm>

QWidget* NewTurnoverInheritedNote(QWidget* parent)
{
    auto* note = new QWidget(parent);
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
    add(QStringLiteral("灰色"), TTurnoverTierSettings::InheritedColor());
    add(QStringLiteral("”数值的提成数据是“员工”从所属“工种”继承的提成数据。"), QColor());
    layout->addStretch(1);
    return note;
}

void FitTurnoverColumn(QTableWidget* grid, int column, int minChars)
{
    const QFontMetrics fm = grid->fontMetrics();
    const QTableWidgetItem* head = grid->horizontalHeaderItem(column);
    const QString leaf = head ? head->text().section(QLatin1Char('|'), -1) : QString();
    int widest = 0;
    for (const QString& line : leaf.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    grid->setColumnWidth(column, std::max(fm.averageCharWidth() * minChars, widest + 12));
}

QString TurnoverPushCaption()
{
    return QStringLiteral("“工种”提成参数改变后“工种”所属“员工”提成参数与“工种”提成参数统一");
}

Tfm_PersGainTurnoverSetting::Tfm_PersGainTurnoverSetting(const QSqlDatabase& db, bool designated,
                                                         bool readOnly, QWidget* parent)
    : QDialog(parent), m_settings(std::make_unique<TTurnoverTierSettings>(db, TTurnoverTierSettings::Plain)),
      m_designated(designated), m_readOnly(readOnly)
{
    setWindowTitle(QStringLiteral("员工(工种)营业额提成设置"));

    auto* addBox = new QGroupBox(QStringLiteral("增加营业额区段"));
    m_lower = new QLineEdit(QStringLiteral("0"));
    m_upper = new QLineEdit(QStringLiteral("0"));
    auto* add = m_addTier = new QPushButton(QStringLiteral("增加营业额区段"));
    auto* addLayout = new QHBoxLayout(addBox);
    addLayout->addWidget(new QLabel(QStringLiteral("营业额下限")));
    addLayout->addWidget(m_lower);
    addLayout->addWidget(new QLabel(QStringLiteral("营业额上限")));
    addLayout->addWidget(m_upper);
    addLayout->addWidget(add);

    auto* deleteBox = new QGroupBox(QStringLiteral("删除营业额区段"));
    m_tierBox = new QComboBox;
    m_tierBox->setMinimumContentsLength(12);
    m_deleteTier = new QPushButton(QStringLiteral("删除区段"));
    m_jobFilter = new QComboBox;
    m_jobFilter->setMinimumContentsLength(10);
    auto* deleteLayout = new QVBoxLayout(deleteBox);
    auto* deleteRow = new QHBoxLayout;
    deleteRow->addWidget(m_tierBox, 1);
    deleteRow->addWidget(m_deleteTier);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("工种过滤")));
    filterRow->addWidget(m_jobFilter, 1);
    deleteLayout->addLayout(deleteRow);
    deleteLayout->addLayout(filterRow);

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
    m_note = NewTurnoverInheritedNote();
    m_pages = new QTabBar;
    m_pages->addTab(QStringLiteral("1.工种提成比率设置"));
    m_pages->addTab(QStringLiteral("2.员工提成比率设置"));
    m_pages->setShape(QTabBar::RoundedSouth);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_push);
    layout->addWidget(m_note);
    layout->addWidget(m_pages);

    // Loading.
    m_jobFilter->addItem(QStringLiteral("00000.全部"), 0);
    TPickList jobs;
    dm_DAO->FillJobList(jobs);
    for (int i = 0; i < jobs.count(); ++i)
        m_jobFilter->addItem(jobs.textAt(i), jobs.idAt(i));
    m_jobFilter->setCurrentIndex(0);
    m_jobs = ReadCommissionJobs(db);
    m_employees = ReadCommissionEmployees(db, false);
    m_settings->Load();
    dm_DAO->ListTurnoverTiers(m_tiers, 0);
    fillTierBox();
    buildPage();

    connect(add, &QPushButton::clicked, this, &Tfm_PersGainTurnoverSetting::AddTier);
    connect(m_deleteTier, &QPushButton::clicked, this, &Tfm_PersGainTurnoverSetting::DeleteTier);
    connect(m_tierBox, &QComboBox::currentIndexChanged, this, [this] { updateControls(); });
    connect(m_jobFilter, &QComboBox::activated, this, &Tfm_PersGainTurnoverSetting::SetJobFilter);
    connect(m_pages, &QTabBar::currentChanged, this, &Tfm_PersGainTurnoverSetting::ShowPage);
    connect(m_grid, &QTableWidget::itemChanged, this, &Tfm_PersGainTurnoverSetting::cellChanged);
    resize(960, 600);
}

Tfm_PersGainTurnoverSetting::~Tfm_PersGainTurnoverSetting() = default;

void Tfm_PersGainTurnoverSetting::ShowSettings(const QSqlDatabase& db, bool designated, bool readOnly,
                                               bool& push, QWidget* parent)
{
    Tfm_PersGainTurnoverSetting window(db, designated, readOnly, parent);
    window.m_push->setChecked(push);
    window.exec();
    push = window.m_push->isChecked();
}

void Tfm_PersGainTurnoverSetting::ShowPage(int page)
{
    // A pending entry is ended (and stored) first.
    m_grid->setCurrentItem(nullptr);
    m_page = page == 1 ? 1 : 0;
    if (m_pages->currentIndex() != m_page) {
        const QSignalBlocker block(m_pages);
        m_pages->setCurrentIndex(m_page);
    }
    buildPage();
}

void Tfm_PersGainTurnoverSetting::SetJobFilter(int index)
{
    if (m_jobFilter->currentIndex() != index)
        m_jobFilter->setCurrentIndex(index);
    buildPage();
}

int Tfm_PersGainTurnoverSetting::TierColumn(int tierIndex) const
{
    return FixedColumns + tierIndex * (m_designated ? 4 : 2);
}

void Tfm_PersGainTurnoverSetting::fillTierBox()
{
    const QSignalBlocker block(m_tierBox);
    m_tierBox->clear();
    for (const QString& tier : m_tiers)
        m_tierBox->addItem(TTurnoverTierSettings::TierCaption(tier, QStringLiteral("～")), tier);
    m_tierBox->setCurrentIndex(m_tiers.isEmpty() ? -1 : 0);
    updateControls();
}

void Tfm_PersGainTurnoverSetting::buildPage()
{
    using TS = TTurnoverTierSettings;
    const QString owner = m_page == 0 ? QStringLiteral("工种信息") : QStringLiteral("员工信息");
    QStringList titles{owner + QStringLiteral("|编号"), owner + QStringLiteral("|名称")};
    m_columns.clear();
    for (int t = 0; t < m_tiers.size(); ++t) {
        const QString head = TS::TierCaption(m_tiers.at(t), QStringLiteral("~")) + QLatin1Char('|');
        if (m_designated) {
            titles << head + QStringLiteral("非指定客|提成率 %") << head + QStringLiteral("非指定客|固定提成")
                   << head + QStringLiteral("指定客|提成率 %") << head + QStringLiteral("指定客|固定提成");
            m_columns << ColumnInfo{t, {TS::UndesignatedPart, true}}
                      << ColumnInfo{t, {TS::UndesignatedPart, false}}
                      << ColumnInfo{t, {TS::DesignatedPart, true}}
                      << ColumnInfo{t, {TS::DesignatedPart, false}};
        } else {
            titles << head + QStringLiteral("提成率 %") << head + QStringLiteral("固定提成");
            m_columns << ColumnInfo{t, {TS::UndesignatedPart, true}}
                      << ColumnInfo{t, {TS::UndesignatedPart, false}};
        }
    }
    if (m_page == 0) {
        m_shown = m_jobs;
    } else {
        const int job = m_jobFilter->currentData().toInt();
        m_shown = job == 0 ? m_employees : EmployeesOfJob(m_employees, job);
    }

    const QSignalBlocker block(m_grid);
    m_grid->clear();
    m_grid->setColumnCount(int(titles.size()));
    m_grid->setHorizontalHeaderLabels(titles);
    m_grid->setRowCount(int(m_shown.size()));
    for (int c = FixedColumns; c < titles.size(); ++c)
        FitTurnoverColumn(m_grid, c, (m_designated ? 4 : 8) + 3);
    for (int r = 0; r < m_shown.size(); ++r) {
        for (int c = 0; c < FixedColumns; ++c) {
            auto* item = new QTableWidgetItem(c == 0 ? m_shown.at(r).Code : m_shown.at(r).Name);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            m_grid->setItem(r, c, item);
        }
        for (int c = FixedColumns; c < titles.size(); ++c)
            m_grid->setItem(r, c, new QTableWidgetItem);
    }
    refreshTexts();
    m_push->setVisible(m_page == 0);
    m_note->setVisible(m_page == 1);
    updateControls();
}

TTurnoverTierSettings::Place Tfm_PersGainTurnoverSetting::placeOf(int row, int column) const
{
    TTurnoverTierSettings::Place p;
    const TCommissionPerson& who = m_shown.at(row);
    p.job = m_page == 0;
    p.owner = who.Id;
    p.jobOfEmployee = p.job ? 0 : who.JobId;
    TTurnoverTierSettings::TierBounds(m_tiers.at(m_columns.at(column - FixedColumns).tier), &p.begin, &p.end);
    return p;
}

void Tfm_PersGainTurnoverSetting::refreshTexts()
{
    const bool wasStoring = m_storing;
    m_storing = true;
    const QSignalBlocker block(m_grid);
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        for (int c = FixedColumns; c < m_grid->columnCount(); ++c) {
            const auto cell = m_settings->ValueCell(placeOf(r, c), m_columns.at(c - FixedColumns).column);
            QTableWidgetItem* item = m_grid->item(r, c);
            item->setText(cell.Text);
            item->setData(Qt::UserRole, cell.Inherited);
            item->setForeground(cell.Inherited ? QBrush(TTurnoverTierSettings::InheritedColor()) : QBrush());
        }
    }
    m_grid->viewport()->update();
    m_storing = wasStoring;
}

void Tfm_PersGainTurnoverSetting::cellChanged(QTableWidgetItem* item)
{
    if (m_storing || item->column() < FixedColumns)
        return;
    EditCell(item->row(), item->column(), item->text());
}

bool Tfm_PersGainTurnoverSetting::EditCell(int row, int column, const QString& text)
{
    if (m_readOnly || row < 0 || row >= m_grid->rowCount() || column < FixedColumns ||
        column >= m_grid->columnCount())
        return false;
    m_storing = true;
    bool ok = true;
    try {
        m_settings->Store(placeOf(row, column), m_columns.at(column - FixedColumns).column, text,
                          m_page == 0 && m_push->isChecked());
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        ok = false;
        // The rows written before a failure stay; show what is stored.
        try {
            m_settings->Load();
        } catch (const std::exception&) {
        }
    }
    refreshTexts();
    m_storing = false;
    return ok;
}

QString Tfm_PersGainTurnoverSetting::CellText(int row, int column) const
{
    return TurnoverSettingGrid::CellText(m_grid, row, column);
}

bool Tfm_PersGainTurnoverSetting::CellInherited(int row, int column) const
{
    return TurnoverSettingGrid::CellInherited(m_grid, row, column);
}

QStringList Tfm_PersGainTurnoverSetting::ColumnTitles() const
{
    return TurnoverSettingGrid::ColumnTitles(m_grid);
}

void Tfm_PersGainTurnoverSetting::AddTier()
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
    buildPage();
    fillTierBox();
    m_lower->setText(QStringLiteral("0"));
    m_upper->setText(QStringLiteral("0"));
}

void Tfm_PersGainTurnoverSetting::DeleteTier()
{
    const int index = m_tierBox->currentIndex();
    if (m_readOnly || index < 0)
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
        dm_DAO->DeleteJobTurnoverTier(0, Money::fromDouble(begin), Money::fromDouble(end));
        m_tiers.removeAll(tier);
        m_settings->Load();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
    }
    buildPage();
    fillTierBox();
}

void Tfm_PersGainTurnoverSetting::updateControls()
{
    m_jobFilter->setEnabled(m_page == 1);
    m_tierBox->setEnabled(m_tierBox->count() > 0);
    m_deleteTier->setEnabled(!m_readOnly && m_tierBox->currentIndex() >= 0);
    m_addTier->setEnabled(!m_readOnly);
}
