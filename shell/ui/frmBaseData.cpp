/*
 * Shows one branch of the base data as a tree of the root and its direct children, beside a list
 * of those children and a status bar with counts. Menu, toolbar, pop-up and mouse actions lead to
 * a few commands, which open the edit dialog or write through m_dict and then call Refresh to
 * reload the window. Database commands run inside guarded, which turns exceptions into messages.
 * Refresh must load the tree first, because the list and the counts take the root id from it.
 * m_stoppedMode decides both which entries are requested and which way the stop command works.
 */
#include "shell/ui/frmBaseData.h"

#include "core/CommonFunctions.h"
#include "core/DMSys.h"
#include "core/Messenger.h"
#include "core/ui/GridFunctions.h"
#include "shell/ui/frmBaseDataEdit.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Both list views store the entry id under this role. A value that is absent reads as 0, which the
// commands take as nothing selected.
constexpr int kIdRole = Qt::UserRole;

// Code 01 with name ABC becomes 〖01〗ABC.
QString nodeCaption(const QString& code, const QString& name)
{
    return QStringLiteral("〖") + code + QStringLiteral("〗") + name;
}

} // namespace

// Needs DMSys, since the connection is taken from it unchecked. The widgets are built before the
// first Refresh at the end, because loading writes into the tree, both lists and the status panes.
TfrmBaseData::TfrmBaseData(const QString& branchName, bool readOnly, QWidget* parent)
    : QDialog(parent), m_dict(DMSys->Connection()), m_branch(branchName), m_readOnly(readOnly)
{
    setObjectName(QStringLiteral("frmBaseData"));
    setWindowTitle(QStringLiteral("基础数据"));
    resize(760, 500);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* menuBar = new QMenuBar(this);
    root->setMenuBar(menuBar);
    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("tbBaseData"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    root->addWidget(toolBar);

    // Makes a named action whose command runs guarded. The command is captured by value, as the
    // parameter is gone when the action fires.
    auto action = [this](const QString& caption, const char* name, std::function<void()> run) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, run] { guarded(run); });
        return a;
    };
    QAction* actNew = action(QStringLiteral("新建(&N)..."), "actNew", [this] { NewCommand(); });
    QAction* actNodeProps =
        action(QStringLiteral("属性(&P)"), "actNodeProps", [this] { NodePropertiesCommand(); });
    m_actStop = action(QStringLiteral("停用"), "actStop", [this] { StopCommand(); });
    QAction* actRefresh = action(QStringLiteral("刷新(&F)"), "actRefresh", [this] { Refresh(); });
    // Built without the helper because its command needs the checked state that toggled carries.
    QAction* actShowStopped = new QAction(QStringLiteral("显示禁用数据"), this);
    actShowStopped->setObjectName(QStringLiteral("actShowStopped"));
    actShowStopped->setCheckable(true);
    connect(actShowStopped, &QAction::toggled, this,
            [this](bool on) { guarded([this, on] { SetStoppedMode(on); }); });
    QAction* actExit = action(QStringLiteral("退出(&X)"), "actExit", [this] { close(); });

    QMenu* file = menuBar->addMenu(QStringLiteral("文件(&F)"));
    file->addAction(actNew);
    file->addAction(actNodeProps);
    file->addSeparator();
    file->addAction(actExit);
    QMenu* edit = menuBar->addMenu(QStringLiteral("编辑(&E)"));
    edit->addAction(m_actStop);
    edit->addAction(actRefresh);
    edit->addAction(actShowStopped);
    QMenu* view = menuBar->addMenu(QStringLiteral("查看(&V)"));
    auto* styles = new QActionGroup(this);
    const char* styleCaptions[] = {"大图标(&G)", "小图标(&M)", "列表(&L)", "详细信息(&D)"};
    // The index is the style number setViewStyle expects: 0 large icons, 1 small icons, 2 list, 3
    // details. The action group keeps one of them checked.
    for (int i = 0; i < 4; ++i) {
        QAction* a = view->addAction(QString::fromUtf8(styleCaptions[i]));
        a->setObjectName(QStringLiteral("actViewStyle%1").arg(i));
        a->setCheckable(true);
        a->setChecked(i == 0);
        styles->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { setViewStyle(i); });
    }
    view->addSeparator();
    QAction* actAutoArrange = view->addAction(QStringLiteral("自动排列(&A)"));
    actAutoArrange->setObjectName(QStringLiteral("actAutoArrange"));
    actAutoArrange->setCheckable(true);
    // Switching sorting off does not bring back the former order, so the root's entries are read
    // again in the order the dictionary gives.
    connect(actAutoArrange, &QAction::toggled, this, [this](bool on) {
        m_list->setSortingEnabled(on);
        m_details->setSortingEnabled(on);
        if (on)
            m_list->sortItems();
        else
            guarded([this] { loadList(rootId()); });
    });

    QStyle* st = style();
    // The toolbar has its own actions for the shorter captions and the icons. They forward to the
    // menu actions, so the command is wired in one place.
    QAction* tbNew = toolBar->addAction(st->standardIcon(QStyle::SP_FileIcon), QStringLiteral("新增"));
    connect(tbNew, &QAction::triggered, actNew, &QAction::trigger);
    QAction* tbRefresh =
        toolBar->addAction(st->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("刷新"));
    connect(tbRefresh, &QAction::triggered, actRefresh, &QAction::trigger);
    QAction* tbExit =
        toolBar->addAction(st->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("退出"));
    connect(tbExit, &QAction::triggered, actExit, &QAction::trigger);

    // Tree and list.
    auto* split = new QSplitter(this);
    m_tree = new QTreeWidget(split);
    m_tree->setObjectName(QStringLiteral("tvBaseData"));
    m_tree->setHeaderHidden(true);
    m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_tree->addAction(actNodeProps);
    // Both views are filled with the same entries by loadList; the stack decides which one is
    // visible.
    m_views = new QStackedWidget(split);
    m_list = new QListWidget(m_views);
    m_list->setObjectName(QStringLiteral("lvBaseData"));
    m_details = new QTreeWidget(m_views);
    m_details->setObjectName(QStringLiteral("lvBaseDataDetails"));
    m_details->setRootIsDecorated(false);
    m_details->setHeaderLabels(
        {QStringLiteral("名称"), QStringLiteral("编码"), QStringLiteral("简码"), QStringLiteral("禁用")});
    m_views->addWidget(m_list);
    m_views->addWidget(m_details);
    split->addWidget(m_tree);
    split->addWidget(m_views);
    split->setStretchFactor(1, 1);
    split->setSizes({220, 520});
    root->addWidget(split, 1);
    // Checking the first style action above applied nothing, so the style is set here, once the
    // views exist.
    setViewStyle(0);

    // Pop-up of the list.
    QAction* popNew = action(QStringLiteral("新建(&D)..."), "actPopupNew", [this] { NewCommand(); });
    QAction* popProps =
        action(QStringLiteral("属性(&R)"), "actPopupProps", [this] { ItemPropertiesCommand(); });
    m_actPopupStop = action(QStringLiteral("停用"), "actPopupStop", [this] { StopCommand(); });
    // The cast gives the initializer list one element type. Both views share the same actions, so
    // a caption or enabled state changed once holds for both.
    for (QWidget* w : {static_cast<QWidget*>(m_list), static_cast<QWidget*>(m_details)}) {
        w->setContextMenuPolicy(Qt::ActionsContextMenu);
        w->addActions({popNew, popProps, m_actPopupStop});
    }
    connect(m_list, &QListWidget::itemDoubleClicked, this,
            [this] { guarded([this] { ItemPropertiesCommand(); }); });
    connect(m_details, &QTreeWidget::itemDoubleClicked, this,
            [this] { guarded([this] { ItemPropertiesCommand(); }); });
    // A click on the root lists its children. The tree is one level deep, so a click on a child
    // just empties both views.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) {
        guarded([this, node] {
            if (node->parent() == nullptr)
                loadList(rootId());
            else {
                m_list->clear();
                m_details->clear();
            }
        });
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* node) {
        guarded([this, node] {
            if (node->parent() == nullptr) {
                loadList(rootId());
            } else {
                // The command may end in Refresh, which deletes the tree's nodes and fills the
                // list again. So node must not be used after this call, and the views are cleared
                // afterwards, not before.
                NodePropertiesCommand();
                m_list->clear();
                m_details->clear();
            }
        });
    });
    // Double clicks reach the commands without passing through these actions, so the commands
    // check m_readOnly themselves as well. Refreshing, switching to stopped entries and leaving
    // stay possible.
    if (m_readOnly) {
        // A read-only right never writes.
        for (QAction* a : {actNew, actNodeProps, m_actStop, popNew, popProps, m_actPopupStop, tbNew})
            a->setEnabled(false);
    }

    // Status bar.
    auto* status = new QWidget(this);
    status->setObjectName(QStringLiteral("sbBaseData"));
    status->setStyleSheet(QStringLiteral("QLabel { border: 1px solid #c0c8d0; padding: 2px 6px; }"));
    auto* sl = new QHBoxLayout(status);
    sl->setContentsMargins(2, 2, 2, 2);
    // loadCounts writes to the indexes 0 to 3, so the four panes must exist before the first
    // Refresh. The object names count from 1.
    for (int i = 0; i < 4; ++i) {
        auto* pane = new QLabel(status);
        pane->setObjectName(QStringLiteral("pane%1").arg(i + 1));
        pane->setMinimumWidth(100);
        sl->addWidget(pane);
        m_panes << pane;
    }
    sl->addStretch();
    root->addWidget(status);

    setWindowTitle(m_branch.isEmpty() ? QStringLiteral("基础数据") : m_branch);
    // Guarded, so that a failed query is shown as a message and the window still opens, perhaps
    // without data.
    guarded([this] { Refresh(); });
}

TfrmBaseData::~TfrmBaseData() = default;

// Blocks until the window is closed, since it lives on this function's stack.
void TfrmBaseData::ShowBranch(const QString& branchName, bool readOnly)
{
    TfrmBaseData window(branchName, readOnly);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.exec();
}

// Answers the id of the saved entry, or -1 when the parent id is below 1 or nothing was saved. The
// dialog's exec result is ignored: an entry applied first and then left with cancel still counts
// as saved.
int TfrmBaseData::NewEntry(const QString& branchName, int parentId, const QString& parentCode)
{
    if (parentId < 1)
        return -1;
    TfrmBaseDataEdit dialog(branchName, parentId, parentCode, 0);
    dialog.exec();
    return dialog.AnySaved() ? dialog.SavedId() : -1;
}

// The entry is loaded only to learn its parent id; if it is not found, 0 is passed on. A dialog
// that comes up in ModeNone is never shown, and the answer is false, as it is when nothing was
// saved.
bool TfrmBaseData::EditEntry(const QString& branchName, int id, const QString& parentCode)
{
    if (id < 1)
        return false;
    const auto entry = TBaseDataDict(DMSys->Connection()).Load(id);
    TfrmBaseDataEdit dialog(branchName, entry ? entry->ParentId : 0, parentCode, id);
    if (dialog.CurrentMode() == TfrmBaseDataEdit::ModeNone)
        return false;
    dialog.exec();
    return dialog.AnySaved();
}

// Keeps exceptions from leaving a slot and unwinding through Qt's event handling. It catches
// std::exception and its descendants, and reads their text as UTF-8.
void TfrmBaseData::guarded(const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()));
    }
}

// 0 stands for no root, which is the case until loadTree has found the branch; callers test for it
// before using the id.
int TfrmBaseData::rootId() const
{
    const QTreeWidgetItem* root = m_tree->topLevelItem(0);
    return root ? GetTreeNodeId(root) : 0;
}

QString TfrmBaseData::rootCode() const
{
    const QTreeWidgetItem* root = m_tree->topLevelItem(0);
    return root ? GetTreeNodeCode(root) : QString();
}

// An empty branch name gives a message and loads nothing. The root id is read after loadTree,
// since that call replaces the nodes.
void TfrmBaseData::Refresh()
{
    if (m_branch.isEmpty()) {
        Messenger().ask(QStringLiteral("未传入参数！"), IMessenger::Ok | IMessenger::Cancel,
                        IMessenger::Information);
        return;
    }
    loadTree();
    const int id = rootId();
    if (id > 0)
        loadList(id);
    loadCounts();
}

// Both queries run before the tree is cleared, so a failing query or a branch that is not found
// leaves the old nodes in place. Clearing deletes the nodes, so pointers to them, and the current
// selection, do not survive a reload.
void TfrmBaseData::loadTree()
{
    const auto root = m_dict.FindRoot(m_branch);
    if (!root)
        return;
    const QList<TBaseDataDict::TEntry> children = m_dict.Children(root->Id, m_stoppedMode);
    m_tree->clear();
    auto* rootNode = new QTreeWidgetItem(m_tree, {nodeCaption(root->Code, root->Name)});
    // The record keeps id, code, name and type on the node, so that rootId, rootCode and the
    // node's property command can work without another query.
    SetTreeNodeRecord(rootNode, TTreeVRec{root->Id, root->Code, root->Name, root->Type});
    for (const TBaseDataDict::TEntry& e : children) {
        auto* node = new QTreeWidgetItem(rootNode, {nodeCaption(e.Code, e.Name)});
        SetTreeNodeRecord(node, TTreeVRec{e.Id, e.Code, e.Name, e.Type});
    }
    rootNode->setExpanded(true);
}

// Fills both views from one query, made before clearing, so an exception keeps the old rows. The
// selection is lost with the old items.
void TfrmBaseData::loadList(int id)
{
    const QList<TBaseDataDict::TEntry> entries = m_dict.Children(id, m_stoppedMode);
    m_list->clear();
    m_details->clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const TBaseDataDict::TEntry& e : entries) {
        auto* item = new QListWidgetItem(icon, e.Name, m_list);
        item->setData(kIdRole, e.Id);
        item->setToolTip(QStringLiteral("编码：%1  简码：%2").arg(e.Code, e.ShortCode));
        auto* row = new QTreeWidgetItem(m_details, {e.Name, e.Code, e.ShortCode,
                                                    e.Stopped ? QStringLiteral("是") : QStringLiteral("否")});
        row->setData(0, kIdRole, e.Id);
    }
}

// The count does not depend on m_stoppedMode, so the figures cover active and stopped entries in
// either mode.
void TfrmBaseData::loadCounts()
{
    const TBaseDataDict::TCounts c = m_dict.Count(rootId());
    m_panes[0]->setText(m_branch);
    m_panes[1]->setText(QStringLiteral("共：%1 个").arg(c.All));
    m_panes[2]->setText(QStringLiteral("启用：%1 个").arg(c.Active));
    m_panes[3]->setText(QStringLiteral("禁用：%1 个").arg(c.Stopped));
}

// An index outside the panes, such as -1 or 4, answers an empty string.
QString TfrmBaseData::StatusText(int pane) const
{
    return pane >= 0 && pane < m_panes.size() ? m_panes[pane]->text() : QString();
}

// The caption names what the command will do to the selected entry: while stopped entries are
// shown it reads 启用, otherwise 停用. It must change together with the flag, because StopCommand goes
// by the flag.
void TfrmBaseData::SetStoppedMode(bool stopped)
{
    m_stoppedMode = stopped;
    const QString caption = stopped ? QStringLiteral("启用") : QStringLiteral("停用");
    m_actStop->setText(caption);
    m_actPopupStop->setText(caption);
    Refresh();
}

// Style 3 switches to the details table; other values configure the icon list. Style 0 uses
// 32-pixel icons in 96x72 cells, style 1 small icons from left to right, and style 2 columns
// filled from top to bottom. The invalid QSize() removes the fixed cells that style 0 may have
// left.
void TfrmBaseData::setViewStyle(int style)
{
    if (style == 3) {
        m_views->setCurrentWidget(m_details);
        return;
    }
    m_views->setCurrentWidget(m_list);
    m_list->setViewMode(style == 2 ? QListView::ListMode : QListView::IconMode);
    m_list->setIconSize(style == 0 ? QSize(32, 32) : QSize(16, 16));
    m_list->setFlow(style == 1 ? QListView::LeftToRight
                               : (style == 2 ? QListView::TopToBottom : QListView::LeftToRight));
    m_list->setGridSize(style == 0 ? QSize(96, 72) : QSize());
    m_list->setResizeMode(QListView::Adjust);
    m_list->setWrapping(true);
}

// A new entry goes directly under the root, whichever node is selected. Without a saved entry
// NewEntry answers -1 and the window is not reloaded.
void TfrmBaseData::NewCommand()
{
    if (m_readOnly || rootId() <= 0)
        return;
    if (NewEntry(m_branch, rootId(), rootCode()) > 0)
        Refresh();
}

void TfrmBaseData::NodePropertiesCommand()
{
    if (m_readOnly)
        return;
    QTreeWidgetItem* node = m_tree->currentItem();
    if (!node) {
        Messenger().showMessage(QStringLiteral("请选择项目节点！"));
        return;
    }
    // Nodes of kind 1 are system data and are refused before the edit dialog opens.
    if (GetTreeNodeKind(node) == 1) {
        Messenger().showMessage(QStringLiteral("该项目节点是系统数据，不能修改！"));
        return;
    }
    if (!EditEntry(m_branch, GetTreeNodeId(node), rootCode()))
        return;
    // The node is valid only up to the Refresh below, which rebuilds the tree; do not move work on
    // it past that call.
    if (const auto e = m_dict.Load(GetTreeNodeId(node))) {
        node->setText(0, nodeCaption(e->Code, e->Name));
        SetTreeNodeRecord(node, TTreeVRec{e->Id, e->Code, e->Name, e->Type});
    }
    Refresh();
}

// The two views keep separate selections, so the visible one is asked. Answers 0 when nothing is
// current there.
int TfrmBaseData::selectedItemId() const
{
    if (m_views->currentWidget() == m_details) {
        const QTreeWidgetItem* row = m_details->currentItem();
        return row ? row->data(0, kIdRole).toInt() : 0;
    }
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->data(kIdRole).toInt() : 0;
}

// The common check of the item commands. A read-only window answers 0 silently, while a missing
// selection is also told to the operator, so callers just return on 0.
int TfrmBaseData::pickedItemId() const
{
    if (m_readOnly)
        return 0;
    const int id = selectedItemId();
    if (id <= 0)
        Messenger().showMessage(QStringLiteral("请选择项目！"));
    return id;
}

void TfrmBaseData::ItemPropertiesCommand()
{
    const int id = pickedItemId();
    if (id <= 0)
        return;
    EditEntry(m_branch, id, rootCode());
    // Also after "应用(&A)" then "取消(&C)": what was saved shows.
    Refresh();
}

void TfrmBaseData::StopCommand()
{
    const int id = pickedItemId();
    if (id <= 0)
        return;
    // Writes the opposite of the mode shown: in the normal view the flag is false, so the entry is
    // stopped; in the stopped view it is true, so the entry is enabled again. The change is made
    // without a question.
    m_dict.SetStopped(id, !m_stoppedMode);
    Refresh();
}
