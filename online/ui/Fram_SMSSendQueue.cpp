/*
 * Shows the queue of pending text messages, with a category tree beside a grid of rows, and passes
 * send requests to the DM_SMSSendQueue data module. One row list, m_list, feeds both the grid and
 * the sends, and FillGrid rebuilds it for the category selected in the tree. Prepare must run
 * first, since it builds the tree and turns on refilling when the selection changes. It fills
 * neither the grid nor the status line, which Refresh does after recounting. Without the data
 * module, counts are zero and sends return false.
 */
#include "online/ui/Fram_SMSSendQueue.h"

#include "core/Messenger.h"
#include "members/MemoryTable.h"
#include "online/DM_SMSSendQueue.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>
#include <memory>

namespace {

// The pending list as the grid shows it: the first column numbers the
// rows ("序号"), the category shows by name, the others are titled.
class SmsQueueGridModel : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only the displayed text changes. Other roles, and code reading the source list directly,
        // still get the stored values, so the category stays a number there. Source row 0 shows as
        // 1.
        if (role == Qt::DisplayRole && index.isValid()) {
            if (index.column() == 0)
                return index.row() + 1;
            if (index.column() == 1)
                return TDM_SMSSendQueue::GetCategoryName(QIdentityProxyModel::data(index, role).toInt());
        }
        return QIdentityProxyModel::data(index, role);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            static const char* const titles[] = {"序号", "分类", "短信电话", "内容", "发送时间"};
            if (section >= 0 && section < 5)
                return QString::fromUtf8(titles[section]);
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
};

// Holds the category number on each tree item. The item's text can't identify it, because
// CountAndLabel rewrites that text with the count.
constexpr int kCategoryRole = Qt::UserRole + 1;

} // namespace

TFram_SMSSendQueue::TFram_SMSSendQueue(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Fram_SMSSendQueue"));
    m_list = TDM_SMSSendQueue::NewPendingList(this);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    auto* group = new QGroupBox(QStringLiteral("分类"), splitter);
    auto* groupLayout = new QVBoxLayout(group);
    m_tree = new QTreeWidget(group);
    m_tree->setObjectName(QStringLiteral("tvCategory"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    groupLayout->addWidget(m_tree);

    m_grid = new QTableView(splitter);
    m_grid->setObjectName(QStringLiteral("grdQueue"));
    auto* proxy = new SmsQueueGridModel(m_grid);
    proxy->setSourceModel(m_list);
    m_grid->setModel(proxy);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(0, 48);
    m_grid->setColumnWidth(1, 120);
    m_grid->setColumnWidth(2, 110);
    m_grid->setColumnWidth(3, 300);
    m_grid->setColumnWidth(4, 130);
    // Both panes are already children of the splitter. Adding them again fixes their order, which
    // the stretch factors and sizes below address by index.
    splitter->addWidget(group);
    splitter->addWidget(m_grid);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 700});
    main->addWidget(splitter, 1);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    main->addWidget(m_status);

    // Clearing and rebuilding the tree also moves the current item. The m_ready test keeps those
    // moves from filling the grid, and the null test covers a selection that has gone.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (m_ready && current)
            FillGrid();
    });
}

TFram_SMSSendQueue::~TFram_SMSSendQueue() = default;

void TFram_SMSSendQueue::Prepare()
{
    m_ready = false;
    for (int& c : m_counts)
        c = 0;
    m_total = 0;
    m_tree->clear();
    QStringList ids, names;
    TDM_SMSSendQueue::ListCategoryIds(ids);
    TDM_SMSSendQueue::ListCategoryNames(names);
    // The two lists are parallel, so names needs at least as many entries as ids.
    for (int i = 0; i < ids.size(); ++i) {
        auto* item = new QTreeWidgetItem(m_tree, QStringList{names.at(i)});
        item->setData(0, kCategoryRole, ids.at(i).toInt());
    }
    // Must come before the choice below, which reads the counts through Count.
    CountAndLabel();
    QTreeWidgetItem* pick = m_tree->topLevelItemCount() > 0 ? m_tree->topLevelItem(0) : nullptr;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        if (Count(m_tree->topLevelItem(i)->data(0, kCategoryRole).toInt()) > 0) {
            pick = m_tree->topLevelItem(i);
            break;
        }
    }
    m_tree->setCurrentItem(pick);
    m_ready = true;
}

void TFram_SMSSendQueue::CountAndLabel()
{
    m_total = 0;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_tree->topLevelItem(i);
        const int category = item->data(0, kCategoryRole).toInt();
        const int count = DM_SMSSendQueue ? DM_SMSSendQueue->GetPendingCount(category) : 0;
        // Guards the array index. A category outside the range still adds to m_total and gets its
        // label, but Count reports 0 for it.
        if (category >= TDM_SMSSendQueue::FirstCategory && category <= TDM_SMSSendQueue::LastCategory)
            m_counts[category - TDM_SMSSendQueue::FirstCategory] = count;
        m_total += count;
        const QString name = TDM_SMSSendQueue::GetCategoryName(category);
        // The label is rebuilt from the plain name each time, so counts don't pile up: 3 due gives
        // the name followed by "(3)", and 0 gives the name alone.
        item->setText(0, count > 0 ? name + QStringLiteral("(%1)").arg(count) : name);
    }
}

int TFram_SMSSendQueue::Count(int category) const
{
    if (category < TDM_SMSSendQueue::FirstCategory || category > TDM_SMSSendQueue::LastCategory)
        return 0;
    return m_counts[category - TDM_SMSSendQueue::FirstCategory];
}

int TFram_SMSSendQueue::SelectedCategory() const
{
    QTreeWidgetItem* item = m_tree->currentItem();
    return item ? item->data(0, kCategoryRole).toInt() : 0;
}

// An unknown category leaves the selection as it was. Once m_ready is set, moving to another
// category refills the grid through the tree's signal; choosing the current one again does not.
void TFram_SMSSendQueue::SelectCategory(int category)
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        if (m_tree->topLevelItem(i)->data(0, kCategoryRole).toInt() == category) {
            m_tree->setCurrentItem(m_tree->topLevelItem(i));
            return;
        }
    }
}

void TFram_SMSSendQueue::FillGrid()
{
    try {
        if (DM_SMSSendQueue)
            DM_SMSSendQueue->BuildPendingList(SelectedCategory(), m_list);
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()));
    }
    // Makes the first row current, so that SendCurrent has a row to work on straight after a fill.
    if (m_list->rowCount() > 0)
        m_grid->setCurrentIndex(m_grid->model()->index(0, 2));
}

void TFram_SMSSendQueue::writeStatus()
{
    m_status->setText(QStringLiteral("总记录数:%1").arg(m_total));
}

void TFram_SMSSendQueue::Refresh()
{
    CountAndLabel();
    FillGrid();
    writeStatus();
}

bool TFram_SMSSendQueue::SendCurrent(bool withDialog)
{
    const QModelIndex current = m_grid->currentIndex();
    if (!DM_SMSSendQueue || !current.isValid())
        return false;
    QString message;
    // The grid's row number can index m_list directly because the identity proxy keeps rows in
    // source order. Sorting or filtering in the proxy would break this.
    const bool sent = DM_SMSSendQueue->SendRow(m_list, current.row(), withDialog, message);
    // The other workstation sent it meanwhile: the cashier is told why
    // nothing went out.
    if (!sent && message == TDM_SMSSendQueue::AlreadySentText())
        Messenger().showMessage(message);
    return sent;
}

bool TFram_SMSSendQueue::SendList()
{
    return DM_SMSSendQueue ? DM_SMSSendQueue->SendList(m_list) : false;
}

bool TFram_SMSSendQueue::SendAllCategories()
{
    if (!DM_SMSSendQueue)
        return false;
    // The category on screen sends the rows the operator sees (one the
    // other workstation sent meanwhile is left out and named); the others
    // send what is due now. The rows left out are named once, at the end.
    const int shownCategory = SelectedCategory();
    // A copy is needed because FillGrid overwrites m_list for the other categories. If the third
    // category is on screen, the first two have replaced its rows before its turn comes.
    std::unique_ptr<QStandardItemModel> shown(TDM_SMSSendQueue::NewPendingList());
    for (int r = 0; r < m_list->rowCount(); ++r)
        MemoryTable::Append(shown.get(), MemoryTable::Row(m_list, r));
    QStringList leftOut;
    bool sent = true;
    for (int i = 0; i < m_tree->topLevelItemCount() && sent; ++i) {
        QTreeWidgetItem* item = m_tree->topLevelItem(i);
        {
            // Keeps the selection handler from running, which would refill the list for the shown
            // category too and fill it twice for the others. The item must still become current,
            // because FillGrid reads the category from the tree.
            const QSignalBlocker quiet(m_tree);
            m_tree->setCurrentItem(item);
        }
        if (item->data(0, kCategoryRole).toInt() == shownCategory) {
            sent = DM_SMSSendQueue->SendList(shown.get(), leftOut);
            continue;
        }
        FillGrid();
        sent = DM_SMSSendQueue->SendList(m_list, leftOut);
    }
    // Reached after a stopped run as well, so rows left out before the stop are still named. The
    // tree stays on the last category visited, and the counts are not renewed until Refresh.
    if (!leftOut.isEmpty())
        Messenger().showMessage(TDM_SMSSendQueue::LeftOutText(leftOut));
    return sent;
}
