/*
 * Lets the operator choose which columns of a table view are shown, working on a copy until the
 * choice is confirmed. SetGrid takes one visibility flag per model column into m_working and fills
 * the two lists from it. Moving a title between the lists changes those flags, restoring replaces
 * them with the defaults, and the OK button writes them to the grid, while cancelling leaves the
 * grid as it was. The flags are indexed by model column and the lists hold only titles, so the
 * grid and its model must stay alive, with the same columns, until the dialog ends.
 */
#include "core/ui/frmSetDBGEhCols.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QString titleOf(QTableView* grid, int column)
{
    return grid->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

} // namespace

TfrmSetDBGEhCols::TfrmSetDBGEhCols(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("添加/删除列"));
    m_shown = new QListWidget(this);
    m_shown->setObjectName(QStringLiteral("lbShown"));
    m_available = new QListWidget(this);
    m_available->setObjectName(QStringLiteral("lbAvailable"));
    auto* shownLabel = new QLabel(QStringLiteral("显示列(&E)："), this);
    shownLabel->setBuddy(m_shown);
    auto* availableLabel = new QLabel(QStringLiteral("可用列(&A)："), this);
    availableLabel->setBuddy(m_available);

    auto* add = new QPushButton(QStringLiteral("添加(&D) -->"), this);
    add->setObjectName(QStringLiteral("btnAdd"));
    auto* remove = new QPushButton(QStringLiteral("<-- 删除(&R)"), this);
    remove->setObjectName(QStringLiteral("btnRemove"));
    auto* restore = new QPushButton(QStringLiteral("还原默认值(&S)"), this);
    restore->setObjectName(QStringLiteral("btnRestore"));
    m_save = new QCheckBox(QStringLiteral("保存设置在下次使用"), this);
    m_save->setChecked(true);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));

    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(add);
    middle->addWidget(remove);
    middle->addSpacing(12);
    middle->addWidget(restore);
    middle->addStretch();

    auto* grid = new QGridLayout;
    grid->addWidget(availableLabel, 0, 0);
    grid->addWidget(shownLabel, 0, 2);
    grid->addWidget(m_available, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(m_shown, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_save);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(460, 360);

    connect(add, &QPushButton::clicked, this, &TfrmSetDBGEhCols::AddSelected);
    connect(remove, &QPushButton::clicked, this, &TfrmSetDBGEhCols::RemoveSelected);
    connect(restore, &QPushButton::clicked, this, &TfrmSetDBGEhCols::RestoreDefaults);
    connect(m_available, &QListWidget::itemDoubleClicked, this, &TfrmSetDBGEhCols::AddSelected);
    connect(m_shown, &QListWidget::itemDoubleClicked, this, &TfrmSetDBGEhCols::RemoveSelected);
    connect(ok, &QPushButton::clicked, this, [this] {
        apply();
        // isVisibleTo asks whether the box itself was hidden, not whether it is on screen now, so
        // a box turned off by SetSaveBoxVisible(false) does not give SaveResult although it is
        // still ticked. SaveResult differs from QDialog::Accepted: a caller that tests only for
        // the latter misses a confirmed choice.
        done(m_save->isVisibleTo(this) && m_save->isChecked() ? SaveResult : QDialog::Accepted);
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSetDBGEhCols::SetGrid(QTableView* grid, const QList<bool>& defaults)
{
    m_grid = grid;
    m_defaults.clear();
    m_working.clear();
    const int n = grid && grid->model() ? grid->model()->columnCount() : 0;
    for (int c = 0; c < n; ++c) {
        // A short list of defaults is filled up with true: two entries for a grid of four columns
        // make columns 2 and 3 visible by default.
        m_defaults.append(c < defaults.size() ? defaults.at(c) : true);
        m_working.append(!grid->isColumnHidden(c));
    }
    fillLists();
}

void TfrmSetDBGEhCols::SetSaveBoxVisible(bool visible)
{
    m_save->setVisible(visible);
}

void TfrmSetDBGEhCols::fillLists()
{
    m_shown->clear();
    m_available->clear();
    if (!m_grid)
        return;
    QStringList seen;
    // Shown columns in their display order; the others after them.
    QHeaderView* header = m_grid->horizontalHeader();
    // v is a display position and c the model column found there. With the flags true, false, true
    // and the display order 2, 0, 1, the shown list gets the titles of columns 2 and 0, the
    // available list that of column 1.
    for (int v = 0; v < m_working.size(); ++v) {
        const int c = header->logicalIndex(v);
        const QString title = titleOf(m_grid, c);
        // A title met twice is listed once, placed by the flag of its first column on display;
        // setTitleVisible later switches every column of that title together.
        if (title == QLatin1String("ID") || seen.contains(title))
            continue;
        seen << title;
        (m_working.at(c) ? m_shown : m_available)->addItem(title);
    }
}

void TfrmSetDBGEhCols::setTitleVisible(const QString& title, bool visible)
{
    for (int c = 0; c < m_working.size(); ++c) {
        if (titleOf(m_grid, c) == title)
            m_working[c] = visible;
    }
}

void TfrmSetDBGEhCols::AddSelected()
{
    QListWidgetItem* item = m_available->currentItem();
    if (!item)
        return;
    const QString title = item->text();
    // takeItem gives up the list's ownership, so the item is deleted here; its title had to be
    // copied before.
    delete m_available->takeItem(m_available->row(item));
    m_shown->addItem(title);
    setTitleVisible(title, true);
}

void TfrmSetDBGEhCols::RemoveSelected()
{
    QListWidgetItem* item = m_shown->currentItem();
    // The last shown title stays, so removing one by one cannot leave the grid without a listed
    // column.
    if (!item || m_shown->count() <= 1)
        return;
    const QString title = item->text();
    delete m_shown->takeItem(m_shown->row(item));
    m_available->addItem(title);
    setTitleVisible(title, false);
}

void TfrmSetDBGEhCols::RestoreDefaults()
{
    m_working = m_defaults;
    fillLists();
}

void TfrmSetDBGEhCols::apply()
{
    if (!m_grid)
        return;
    for (int c = 0; c < m_working.size(); ++c) {
        // Columns titled ID were not in the lists, so they keep the visibility they had.
        if (titleOf(m_grid, c) != QLatin1String("ID"))
            m_grid->setColumnHidden(c, !m_working.at(c));
    }
}

void TfrmSetDBGEhCols::ChooseColumns(QTableView* grid, QWidget* parent, const QList<bool>& defaults)
{
    TfrmSetDBGEhCols dialog(parent);
    dialog.SetSaveBoxVisible(false);
    dialog.SetGrid(grid, defaults);
    // The answer can be ignored: confirming has already changed the grid, and with the save box
    // hidden there is no wish to save to report.
    dialog.exec();
}
