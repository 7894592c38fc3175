/*
 * Shows the items of one kind as rows and the employees of one job as groups of columns, with sums
 * in a footer. ExtractTotals checks the job, empties the sheet, reads the employees, runs Load on
 * a worker and hands the result to showTotals, which builds columns, rows and sums. m_employees
 * fixes the order of the groups, so titles, cells and footer must all walk it the same way. A
 * change of a filter goes through ResetTotals, which removes the employee columns and opens the
 * extract button again. ExtractTotals reports problems by raising errors, which the button's
 * handler turns into messages.
 */
#include "reports/ui/fm_EmployeeItemTurnoverTotal.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/Money.h"
#include "core/PickList.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/ui/FrozenColumns.h"
#include "core/ui/GridColumnKind.h"
#include "core/ui/GridFooter.h"
#include "core/ui/frm_DateRangePanel.h"
#include "reports/ui/ReportParts.h"
#include "reports/ui/WaitedRead.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Code, name and category come before the employee columns, so value column c is model column 3 +
// c: the first employee's first value is in column 3.
constexpr int kItemTurnoverFixedCols = 3;

// Counts "#", money "#.##"; nothing for an empty value.
QString itemTurnoverText(const QVariant& v, bool count)
{
    // Zero is left blank like null, and money is rounded before that test: a count of 0 and an
    // amount of 0.004 both give an empty text.
    if (v.isNull())
        return QString();
    if (count)
        return v.toLongLong() == 0 ? QString() : QString::number(v.toLongLong());
    const Money m = Money::fromVariant(v).rounded2();
    return m.isZero() ? QString() : m.toTrimmedString(2);
}

QStandardItem* itemTurnoverCell(const QString& text, bool number = false)
{
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

Tfm_EmployeeItemTurnoverTotal::Tfm_EmployeeItemTurnoverTotal(const QSqlDatabase& db, QWidget* parent)
    : Tfm_WaitedRangeSheet(db, parent)
{
    setWindowTitle(QStringLiteral("员工项目业绩汇总表"));
    resize(1100, 600);

    m_dates = ReportParts::NewDayRangePanel(this);

    m_job = new QComboBox(this);
    m_job->setObjectName(QStringLiteral("ComboBox_Job"));
    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("ComboBox_ItemCate"));
    m_splitSex = new QCheckBox(QStringLiteral("客数是否区分男女"), this);
    m_splitSex->setObjectName(QStringLiteral("CheckBox_GuestCountDistSex"));
    m_splitDesignated = new QCheckBox(QStringLiteral("客数、业绩是否区分指定"), this);
    m_splitDesignated->setObjectName(QStringLiteral("CheckBox_DistSpecifyStatus"));
    m_splitDesignated->setChecked(true);
    m_get = new QPushButton(QStringLiteral("提取业绩数据"), this);
    m_get->setObjectName(QStringLiteral("Btn_GetTotal"));
    m_export = new QPushButton(QStringLiteral("导出业绩数据"), this);
    m_export->setObjectName(QStringLiteral("Btn_Export"));

    auto* bar = new QGridLayout;
    bar->addWidget(m_dates, 0, 0, 2, 1);
    bar->addWidget(new QLabel(QStringLiteral("员工工种"), this), 0, 1);
    bar->addWidget(m_job, 0, 2);
    bar->addWidget(new QLabel(QStringLiteral("项目分类"), this), 1, 1);
    bar->addWidget(m_category, 1, 2);
    bar->addWidget(m_splitSex, 0, 3);
    bar->addWidget(m_splitDesignated, 1, 3);
    bar->addWidget(m_get, 0, 4);
    bar->addWidget(m_export, 1, 4);
    bar->setColumnStretch(5, 1);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("TabSet_ItemKind"));
    m_tabs->addTab(QStringLiteral("1.服务项目"));
    m_tabs->addTab(QStringLiteral("2.产品项目"));

    m_model = new QStandardItemModel(0, kItemTurnoverFixedCols, this);
    m_model->setHorizontalHeaderLabels(
        {QStringLiteral("项目编号"), QStringLiteral("项目名称"), QStringLiteral("项目分类")});
    m_grid = ReportParts::NewResultGrid(this, QStringLiteral("DBGridEh_Result"), m_model);
    m_footer = new TGridFooter(m_grid, this);
    m_status = new QLabel(this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_footer);
    layout->addWidget(m_tabs);
    layout->addWidget(m_status);

    // The filters.
    ReportParts::AddJobs(m_job);
    // There is no entry for all jobs here, so the first job is preselected. With no jobs the index
    // stays -1, which CurrentFilter turns into job 0 and ExtractTotals refuses.
    if (m_job->count() > 0)
        m_job->setCurrentIndex(0);
    // Uses the initial m_itemKind of 1, which matches the first tab being current.
    fillCategories();

    m_dates->SetChangeCallback([this](QObject*) { ResetTotals(); });
    connect(m_job, &QComboBox::currentIndexChanged, this, [this] { ResetTotals(); });
    connect(m_category, &QComboBox::currentIndexChanged, this, [this] { ResetTotals(); });
    connect(m_splitSex, &QCheckBox::toggled, this, [this] { ResetTotals(); });
    connect(m_splitDesignated, &QCheckBox::toggled, this, [this] { ResetTotals(); });
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        // Tab 0 is kind 1 and tab 1 is kind 2. The kind must be set before fillCategories, which
        // chooses its list by it.
        m_itemKind = index == 1 ? 2 : 1;
        fillCategories();
        ResetTotals();
    });
    connect(m_get, &QPushButton::clicked, this, [this] {
        // ExtractTotals raises errors for a missing job, a failed read and an interruption. They
        // have to be caught here because an exception must not leave a Qt slot; code that calls
        // ExtractTotals directly gets the exception itself.
        try {
            ExtractTotals();
        } catch (const std::exception& e) {
            Messenger().showMessage(ErrorText(e), IMessenger::Warning);
        }
    });
    connect(m_export, &QPushButton::clicked, this, &Tfm_EmployeeItemTurnoverTotal::ExportTotals);
    // Comes last because it uses the grid, model, footer, status label and buttons made above.
    ResetTotals();
}

void Tfm_EmployeeItemTurnoverTotal::Execute(const QSqlDatabase& db, QWidget* parent)
{
    ReportParts::ExecuteModal<Tfm_EmployeeItemTurnoverTotal>(db, parent);
}

void Tfm_EmployeeItemTurnoverTotal::fillCategories()
{
    // Keeps the refill from emitting currentIndexChanged. The tab handler then resets the sheet
    // once, by its own call.
    const QSignalBlocker block(m_category);
    m_category->clear();
    m_category->addItem(QStringLiteral("全部"), 0);
    if (dm_DAO) {
        TPickList categories;
        dm_DAO->FillItemCategoryList(categories, m_itemKind == 2 ? 4 : 3, true);
        for (int i = 0; i < categories.count(); ++i)
            m_category->addItem(categories.textAt(i), categories.idAt(i));
    }
    // A category chosen for the other item kind does not carry over; the choice returns to "全部"
    // with id 0.
    m_category->setCurrentIndex(0);
}

TEmpItemTurnoverTotal::Filter Tfm_EmployeeItemTurnoverTotal::CurrentFilter() const
{
    TEmpItemTurnoverTotal::Filter f;
    // Without a selected job the id is 0, the value ExtractTotals tests for. The two split options
    // are not part of the filter: they shape the columns in showTotals, not what is loaded.
    f.JobId = m_job->currentIndex() < 0 ? 0 : m_job->currentData().toInt();
    f.ItemKind = m_itemKind;
    f.ItemCate = m_category->currentData().toInt();
    f.AllDates = m_dates->IsAllSelected();
    f.Start = m_dates->GetStartDate();
    f.End = m_dates->GetEndDate();
    return f;
}

QList<int> Tfm_EmployeeItemTurnoverTotal::EmployeeIds() const
{
    // The order is that of m_employees and so of the column groups; after a reset the list is
    // empty.
    QList<int> ids;
    for (const auto& e : m_employees)
        ids.append(e.Id);
    return ids;
}

void Tfm_EmployeeItemTurnoverTotal::ResetTotals()
{
    m_loaded = false;
    m_employees.clear();
    // The freeze is lifted before the columns are cut back to the three fixed ones, so the frozen
    // part is not in force while the grid's columns go away.
    SetGridFrozenCols(m_grid, 0);
    m_model->setRowCount(0);
    m_model->setColumnCount(kItemTurnoverFixedCols);
    m_footer->Clear();
    m_footer->hide();
    updateState();
}

void Tfm_EmployeeItemTurnoverTotal::updateState()
{
    // Extracting and exporting exclude each other: a loaded sheet has to be reset by a filter
    // change before it can be extracted again.
    m_get->setEnabled(!m_loaded);
    m_export->setEnabled(m_loaded);
    // The number is taken from the model, so updateState must run after the rows have been added
    // or removed.
    m_status->setText(QStringLiteral("项目数量: %1").arg(m_loaded ? m_model->rowCount() : 0));
}

void Tfm_EmployeeItemTurnoverTotal::ExtractTotals()
{
    const TEmpItemTurnoverTotal::Filter filter = CurrentFilter();
    // The job and the connection are settled before ResetTotals, so a call that fails at either
    // leaves the sheet as it was.
    if (filter.JobId == 0)
        RaiseError(QStringLiteral("尚未指定工种"));
    QSqlDatabase source = m_db.isValid() ? m_db : dm_Common->Connection();
    ResetTotals();
    // Must follow ResetTotals, which clears m_employees. This read happens on the calling thread,
    // ahead of the waited one.
    m_employees = TEmpItemTurnoverTotal::EmployeesOfJob(source, filter.JobId);

    TEmpItemTurnoverTotal::Result result;
    QString error;
    m_grid->setEnabled(false);
    // Outcome 1 is a finished read and 2 a failed one with its text in error; the rest counts as
    // interrupted. The worker fills the local result, which is used after Run has returned.
    const int outcome = TWaitedRead::Run(
        source, QStringLiteral("提取指定时间段内员工项目业绩数据"), m_minimumWait,
        [&result, filter](const QSqlDatabase& db, const std::atomic_bool& cancel) {
            result = TEmpItemTurnoverTotal::Load(db, filter, &cancel);
        },
        &error);
    m_grid->setEnabled(true);
    if (outcome == 2) {
        // Drops the employees read above, so EmployeeIds does not name anyone without columns. It
        // stands before RaiseError because nothing after the raise would run.
        ResetTotals();
        RaiseError(error);
    }
    if (outcome != 1) {
        ResetTotals();
        RaiseError(QStringLiteral("操作被人为中断"));
    }
    showTotals(result);
}

void Tfm_EmployeeItemTurnoverTotal::showTotals(const TEmpItemTurnoverTotal::Result& result)
{
    const bool sex = m_splitSex->isChecked();
    const bool designated = m_splitDesignated->isChecked();
    QStringList titles = {QStringLiteral("项目编号"), QStringLiteral("项目名称"), QStringLiteral("项目分类")};
    QList<bool> isCount;
    // titles and isCount grow together, one entry per value column. If two employees had four
    // fields each, isCount would hold 8 entries, the model 11 columns, and the second group would
    // start at column 3 + 4 = 7.
    for (const auto& e : std::as_const(m_employees))
        for (const auto& field : TEmpItemTurnoverTotal::GroupFields(e, sex, designated)) {
            titles << field.Title;
            isCount << field.Count;
        }
    m_model->setColumnCount(int(titles.size()));
    m_model->setHorizontalHeaderLabels(titles);
    // The column kinds of an earlier extraction are removed first, since the same column may now
    // hold a count instead of money.
    GridColumns::ClearKinds(m_grid);
    GridColumns::SetKinds(m_grid, {TColumnKind::Text, TColumnKind::Text, TColumnKind::Text});
    for (int c = 0; c < isCount.size(); ++c)
        GridColumns::SetKind(m_grid, kItemTurnoverFixedCols + c,
                             isCount.at(c) ? TColumnKind::Count : TColumnKind::Money);

    // Both lists have a slot for every value column so that one index serves both; isCount decides
    // which of the two is used.
    QList<Money> sums(isCount.size());
    QList<qint64> counts(isCount.size());
    for (const auto& item : result.Items) {
        QList<QStandardItem*> cells = {itemTurnoverCell(item.Code), itemTurnoverCell(item.Name),
                                       itemTurnoverCell(item.CateName)};
        int column = 0;
        for (const auto& e : std::as_const(m_employees)) {
            // The flags must be those given to GroupFields, because the values are matched to
            // isCount by position alone. A different number of values would shift the later groups
            // or run past the end of the lists.
            const QVariantList values =
                TEmpItemTurnoverTotal::GroupValues(result.Find(e.Id, item.Id), sex, designated);
            for (const QVariant& v : values) {
                auto* cell = itemTurnoverCell(itemTurnoverText(v, isCount.at(column)), true);
                // The plain value is kept beside the text, which is rounded and blank for zero.
                cell->setData(v, Qt::UserRole);
                cells << cell;
                // The sums add the values themselves and not the shown texts, so the rounding for
                // display does not enter the footer.
                if (isCount.at(column))
                    counts[column] += v.toLongLong();
                else
                    sums[column] += Money::fromVariant(v);
                ++column;
            }
        }
        m_model->appendRow(cells);
    }
    // A job without employees still lists its items in the three fixed columns; the footer then
    // stays hidden as ResetTotals left it, and nothing is frozen.
    const bool groups = !m_employees.isEmpty();
    if (groups) {
        for (int c = 0; c < isCount.size(); ++c)
            m_footer->SetText(kItemTurnoverFixedCols + c,
                              isCount.at(c) ? itemTurnoverText(counts.at(c), true)
                                            : itemTurnoverText(sums.at(c).toVariant(), false));
        m_footer->show();
    }
    m_grid->resizeColumnsToContents();
    SetGridFrozenCols(m_grid, groups ? kItemTurnoverFixedCols : 0);
    // Set after the rows are in, so updateState shows their number and switches the buttons from
    // extracting to exporting.
    m_loaded = true;
    updateState();
}

void Tfm_EmployeeItemTurnoverTotal::ExportTotals()
{
    ReportParts::ExportGrid(m_grid);
}
