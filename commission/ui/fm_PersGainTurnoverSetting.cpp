/*
 * Shows and edits turnover commission values in a grid with one row per job or employee and one
 * group of columns per turnover tier. buildPage derives the titles, m_columns and m_shown from the
 * current page, job filter and m_tiers, and placeOf and valueColumn later use those same lists to
 * turn a grid cell into the setting it stands for. A change of page, filter or tiers therefore has
 * to be followed by buildPage, or cells would point at the wrong owner or tier.
 */
#include "commission/ui/fm_PersGainTurnoverSetting.h"

#include "core/PickList.h"
#include "core/dm_DAO.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

Tfm_PersGainTurnoverSetting::Tfm_PersGainTurnoverSetting(const QSqlDatabase& db, bool designated,
                                                         bool readOnly, QWidget* parent)
    : TTurnoverTierWindow(db, TTurnoverTierSettings::Plain, designated, readOnly, parent)
{
    setWindowTitle(QStringLiteral("员工(工种)营业额提成设置"));

    auto* addBox = newBoundsBox(QStringLiteral("增加营业额区段"), QStringLiteral("营业额下限"),
                                QStringLiteral("营业额上限"), QStringLiteral("增加营业额区段"));
    auto* deleteBox = newDeleteTierBox();
    m_jobFilter = new QComboBox;
    m_jobFilter->setMinimumContentsLength(10);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("工种过滤")));
    filterRow->addWidget(m_jobFilter, 1);
    // The cast is unchecked, so newDeleteTierBox must keep giving its box a QVBoxLayout.
    static_cast<QVBoxLayout*>(deleteBox->layout())->addLayout(filterRow);

    auto* top = new QHBoxLayout;
    top->addWidget(addBox, 1);
    top->addWidget(deleteBox);

    newValueGrid();
    newPushBox();
    m_note = newInheritedNote();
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
    // Jobs, employees, settings and tiers are all loaded before buildPage, which reads them to lay
    // out and fill the grid.
    m_settings->Load();
    dm_DAO->ListTurnoverTiers(m_tiers, 0);
    fillTierBox();
    buildPage();

    // Connected only after the first build, so filling the boxes and tabs above does not call
    // these slots on half-loaded data.
    connect(m_add, &QPushButton::clicked, this, &Tfm_PersGainTurnoverSetting::AddTier);
    connect(m_deleteTier, &QPushButton::clicked, this, &Tfm_PersGainTurnoverSetting::DeleteTier);
    connect(m_tierBox, &QComboBox::currentIndexChanged, this, [this] { updateControls(); });
    // activated fires only on a user's choice, so the setCurrentIndex in SetJobFilter does not
    // call it again.
    connect(m_jobFilter, &QComboBox::activated, this, &Tfm_PersGainTurnoverSetting::SetJobFilter);
    connect(m_pages, &QTabBar::currentChanged, this, &Tfm_PersGainTurnoverSetting::ShowPage);
    resize(960, 600);
}

Tfm_PersGainTurnoverSetting::~Tfm_PersGainTurnoverSetting() = default;

void Tfm_PersGainTurnoverSetting::ShowSettings(const QSqlDatabase& db, bool designated, bool readOnly,
                                               bool& push, QWidget* parent)
{
    Tfm_PersGainTurnoverSetting window(db, designated, readOnly, parent);
    window.execWithPush(push);
}

void Tfm_PersGainTurnoverSetting::ShowPage(int page)
{
    // Done before m_page changes, because placeOf decides between job and employee from m_page.
    endPendingEntry();
    m_page = page == 1 ? 1 : 0;
    if (m_pages->currentIndex() != m_page) {
        // Without the blocker, setCurrentIndex would emit currentChanged and enter ShowPage a
        // second time.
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
    // The factor must equal the number of m_columns entries buildPage adds per tier. Tier 2 starts
    // at FixedColumns + 8 with designated columns and at FixedColumns + 4 without.
    return FixedColumns + tierIndex * (m_designated ? 4 : 2);
}

void Tfm_PersGainTurnoverSetting::buildPage()
{
    using TS = TTurnoverTierSettings;
    const QString owner = m_page == 0 ? QStringLiteral("工种信息") : QStringLiteral("员工信息");
    QStringList titles{owner + QStringLiteral("|编号"), owner + QStringLiteral("|名称")};
    // Entry i describes grid column FixedColumns + i, so titles and m_columns must grow in the
    // same order. The code and name titles have no entry.
    m_columns.clear();
    for (int t = 0; t < m_tiers.size(); ++t) {
        const QString head = tierGroupTitle(m_tiers.at(t));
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
        // The filter's first entry carries 0, which keeps all employees.
        const int job = m_jobFilter->currentData().toInt();
        m_shown = job == 0 ? m_employees : EmployeesOfJob(m_employees, job);
    }

    // The callback reads m_shown by row, so m_shown has to be set first.
    fillGrid(titles, int(m_shown.size()), (m_designated ? 4 : 8) + 3,
             [this](int r, int c) { return c == 0 ? m_shown.at(r).Code : m_shown.at(r).Name; });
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
    // Only value columns may be passed, as the index would be negative for the code and name
    // columns. With designated columns, FixedColumns + 5 gives entry 5, the fixed amount for
    // undesignated customers in the second tier.
    TTurnoverTierSettings::TierBounds(m_tiers.at(m_columns.at(column - FixedColumns).tier), &p.begin, &p.end);
    return p;
}

TTurnoverTierSettings::Column Tfm_PersGainTurnoverSetting::valueColumn(int column) const
{
    return m_columns.at(column - FixedColumns).column;
}

void Tfm_PersGainTurnoverSetting::AddTier()
{
    if (m_readOnly)
        return;
    if (!addBounds([this](const QString& lower, const QString& upper) {
            TTurnoverTierSettings::AddTier(m_tiers, lower, upper);
        }))
        return;
    // The tier box is refilled before buildPage, whose closing updateControls enables the delete
    // controls from the box's count and current index.
    fillTierBox();
    buildPage();
}

void Tfm_PersGainTurnoverSetting::DeleteTier()
{
    if (!deleteChosenTier(0))
        return;
    fillTierBox();
    buildPage();
}

void Tfm_PersGainTurnoverSetting::updateControls()
{
    // The filter matters only for employees; buildPage ignores it on the jobs page.
    m_jobFilter->setEnabled(m_page == 1);
    m_tierBox->setEnabled(m_tierBox->count() > 0);
    m_deleteTier->setEnabled(!m_readOnly && m_tierBox->currentIndex() >= 0);
    m_add->setEnabled(!m_readOnly);
}
