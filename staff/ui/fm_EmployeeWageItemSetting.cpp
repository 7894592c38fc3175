/*
 * Edits wage item amounts in one grid that serves two lists, jobs or employees, depending on the
 * tab. ShowList picks the owners and the headers, fillRows creates the cells, and an edit travels
 * from the model's itemChanged through CellEdited into m_amounts, after which updateCells redraws
 * from there. Row r stands for m_owners[r], and column c from 2 on for wage item c - 2. The model
 * reports the program's own changes like typed ones, so m_ready has to be false whenever code
 * writes to it.
 */
#include "staff/ui/fm_EmployeeWageItemSetting.h"

#include "core/Messenger.h"
#include "core/dm_DAO.h"
#include "core/ui/FieldInput.h"
#include "core/ui/FrozenColumns.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QColor kInheritedGrey(170, 170, 170);

// Shows a std::exception as a warning instead of letting it leave a Qt signal handler. The action
// is abandoned at the point of the throw.
void runWageItemSettingStep(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
    }
}

} // namespace

Tfm_EmployeeWageItemSetting::Tfm_EmployeeWageItemSetting(bool readOnly, bool push, QWidget* parent)
    : QDialog(parent), m_amounts(readOnly)
{
    setObjectName(QStringLiteral("fm_EmployeeWageItemSetting"));
    setWindowTitle(QStringLiteral("工种/员工工资项目设置"));
    resize(820, 520);
    auto* layout = new QVBoxLayout(this);
    tabs = new QTabBar(this);
    tabs->addTab(QStringLiteral("1.工种的设置"));
    tabs->addTab(QStringLiteral("2.员工的设置"));
    layout->addWidget(tabs);
    auto* options = new QHBoxLayout;
    chkPush = new QCheckBox(
        QStringLiteral("“工种”项目金额改变后“工种”所属“员工”项目金额与“工种”项目金额统一"), this);
    chkPush->setObjectName(QStringLiteral("chkPush"));
    chkPush->setChecked(push);
    lblJobFilter = new QLabel(QStringLiteral("过滤工种"), this);
    cbJobFilter = new QComboBox(this);
    cbJobFilter->setObjectName(QStringLiteral("cbJobFilter"));
    options->addWidget(chkPush);
    options->addWidget(lblJobFilter);
    options->addWidget(cbJobFilter);
    options->addStretch();
    layout->addLayout(options);
    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    m_model = new QStandardItemModel(this);
    grid->setModel(m_model);
    layout->addWidget(grid, 1);
    auto* legend = new QHBoxLayout;
    auto* grey = new QLabel(QStringLiteral("灰色"), this);
    grey->setStyleSheet(QStringLiteral("color: rgb(170,170,170)"));
    legend->addWidget(new QLabel(QStringLiteral("列表中的“"), this));
    legend->addWidget(grey);
    legend->addWidget(
        new QLabel(QStringLiteral("”数值表示是继承的值“工种”继承自项目或“员工”继承自工种"), this));
    legend->addStretch();
    legend->setSpacing(0);
    layout->addLayout(legend);

    // Connected after the tabs were added, because adding the first tab already changes the
    // current index and would call ShowList before anything is loaded.
    connect(tabs, &QTabBar::currentChanged, this,
            [this](int tab) { runWageItemSettingStep([this, tab] { ShowList(tab); }); });
    connect(cbJobFilter, &QComboBox::currentIndexChanged, this, [this] {
        if (m_ready && tabs->currentIndex() == 1)
            runWageItemSettingStep([this] { ShowList(1); });
    });
    connect(m_model, &QStandardItemModel::itemChanged, this, &Tfm_EmployeeWageItemSetting::onItemChanged);
    runWageItemSettingStep([this] { Reload(); });
}

// The state of the push box is handed back however the window was closed; the result of exec plays
// no part.
void Tfm_EmployeeWageItemSetting::ShowSettings(bool readOnly, bool& push)
{
    Tfm_EmployeeWageItemSetting window(readOnly, push);
    window.exec();
    push = window.Push();
}

bool Tfm_EmployeeWageItemSetting::Push() const
{
    return chkPush->isChecked();
}

// Reads the jobs and amounts again and returns to the job list. The amounts must be loaded before
// ShowList, which takes its owners and items from them.
void Tfm_EmployeeWageItemSetting::Reload()
{
    m_ready = false;
    {
        // Clearing and refilling the box would otherwise report index changes in the middle of the
        // fill.
        const QSignalBlocker block(cbJobFilter);
        cbJobFilter->clear();
        cbJobFilter->addItem(QStringLiteral("全部"), 0);
        if (dm_DAO) {
            TPickList jobs;
            dm_DAO->FillJobList(jobs);
            for (int i = 0; i < jobs.count(); ++i)
                cbJobFilter->addItem(jobs.textAt(i), jobs.idAt(i));
        }
        cbJobFilter->setCurrentIndex(0);
    }
    m_amounts.Load();
    {
        // ShowList is called directly below, which also covers the case where tab 0 was current
        // already; the blocked signal would only make it run twice.
        const QSignalBlocker block(tabs);
        tabs->setCurrentIndex(0);
    }
    ShowList(0);
    m_ready = true;
}

// Expects tab to be the current tab: fillRows and CellEdited ask the tab bar, not this argument,
// whether jobs or employees are shown.
void Tfm_EmployeeWageItemSetting::ShowList(int tab)
{
    const bool jobs = tab == 0;
    chkPush->setVisible(jobs);
    lblJobFilter->setVisible(!jobs);
    cbJobFilter->setVisible(!jobs);
    m_owners = jobs ? m_amounts.Jobs() : m_amounts.Employees(cbJobFilter->currentData().toInt());
    // The former value is put back rather than true, since during Reload the flag is false and has
    // to stay so until the end.
    const bool wasReady = m_ready;
    m_ready = false;
    // Clearing the model drops the headers along with the rows, so they are set again for the
    // chosen list.
    m_model->clear();
    QStringList headers;
    headers << (jobs ? QStringLiteral("工种信息|编号") : QStringLiteral("员工信息|编号"))
            << (jobs ? QStringLiteral("工种信息|工种名称") : QStringLiteral("员工信息|员工姓名"));
    for (const auto& item : m_amounts.Items())
        headers << QStringLiteral("工资项目|") + item.name;
    m_model->setHorizontalHeaderLabels(headers);
    m_ready = wasReady;
    fillRows();
    grid->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);
    // The code and name columns are frozen only if an amount column follows: one wage item makes 3
    // columns and freezes 2, while no items leave 2 columns and freeze none.
    SetGridFrozenCols(grid, m_model->columnCount() >= 3 ? 2 : 0);
}

void Tfm_EmployeeWageItemSetting::fillRows()
{
    const bool jobs = tabs->currentIndex() == 0;
    // Filling is no edit.
    const bool wasReady = m_ready;
    m_ready = false;
    m_model->setRowCount(0);
    for (const TWageItemAmounts::TOwner& owner : std::as_const(m_owners)) {
        QList<QStandardItem*> cells;
        auto* code = new QStandardItem(owner.code);
        auto* name = new QStandardItem(owner.name);
        code->setEditable(false);
        name->setEditable(false);
        cells << code << name;
        for (const auto& item : m_amounts.Items()) {
            const TWageItemAmounts::TCell cell =
                jobs ? m_amounts.JobCell(owner.id, item.id) : m_amounts.EmployeeCell(owner.id, item.id);
            auto* c = new QStandardItem(cell.text);
            c->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            c->setData(cell.inherited, InheritedRole);
            if (cell.inherited)
                c->setForeground(kInheritedGrey);
            cells << c;
        }
        m_model->appendRow(cells);
    }
    m_ready = wasReady;
}

void Tfm_EmployeeWageItemSetting::onItemChanged(QStandardItem* item)
{
    // Text, colour and role changes made by fillRows and updateCells arrive here too; only a
    // change made while m_ready is set counts as an edit.
    if (!m_ready || !item)
        return;
    CellEdited(item->row(), item->column(), item->text());
}

// Column 4 is wage item 2, as code and name come first. Positions outside the owners or items are
// ignored.
void Tfm_EmployeeWageItemSetting::CellEdited(int row, int column, const QString& text)
{
    const int itemIndex = column - 2;
    if (row < 0 || row >= m_owners.size() || itemIndex < 0 || itemIndex >= m_amounts.Items().size())
        return;
    runWageItemSettingStep([&] {
        const auto& item = m_amounts.Items().at(itemIndex);
        const int owner = m_owners.at(row).id;
        try {
            // Blank text leaves the amount unset, which is different from typing 0: zero is passed
            // on as an amount of its own.
            std::optional<Money> amount;
            if (!text.trimmed().isEmpty())
                amount = FieldInput::Money2(text, item.name, -FieldInput::kMaxMoney, FieldInput::kMaxMoney);
            // Only a job edit takes the push box into account; an employee edit concerns that one
            // owner.
            if (tabs->currentIndex() == 0)
                m_amounts.SetJobAmount(owner, item.id, amount, chkPush->isChecked());
            else
                m_amounts.SetEmployeeAmount(owner, item.id, amount);
        } catch (...) {
            // The model already holds the typed text at this point, so a refused edit must be
            // overwritten with the stored amount before the message appears.
            updateCells();
            throw;
        }
        updateCells();
    });
}

// Rewrites all amounts in place, because an edit can also alter cells that inherit from it.
// Keeping the items preserves selection and scroll position, and the item whose change is being
// handled is not deleted under its own signal.
void Tfm_EmployeeWageItemSetting::updateCells()
{
    const bool jobs = tabs->currentIndex() == 0;
    const bool wasReady = m_ready;
    m_ready = false;
    for (int r = 0; r < m_owners.size() && r < m_model->rowCount(); ++r) {
        for (int i = 0; i < m_amounts.Items().size(); ++i) {
            const int itemId = m_amounts.Items().at(i).id;
            const TWageItemAmounts::TCell cell = jobs ? m_amounts.JobCell(m_owners.at(r).id, itemId)
                                                      : m_amounts.EmployeeCell(m_owners.at(r).id, itemId);
            QStandardItem* c = m_model->item(r, i + 2);
            if (!c)
                continue;
            c->setText(cell.text);
            c->setData(cell.inherited, InheritedRole);
            // A cell that now has its own amount must lose the grey it got while inheriting, hence
            // the empty brush.
            c->setForeground(cell.inherited ? QBrush(kInheritedGrey) : QBrush());
        }
    }
    m_ready = wasReady;
}
