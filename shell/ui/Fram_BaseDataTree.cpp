/*
 * Shows one dictionary entry as the root of a tree, with the children the dictionary returns on a
 * single level below it, and passes selection changes to a callback. Until SetRootId has run, the
 * callback stays silent and the selected id reads 0.
 */
#include "shell/ui/Fram_BaseDataTree.h"

#include "core/CommonFunctions.h"
#include "core/DMSys.h"
#include "core/ui/GridFunctions.h"
#include "shell/BaseDataDict.h"

#include <QTreeWidget>
#include <QVBoxLayout>

TFram_BaseDataTree::TFram_BaseDataTree(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Fram_BaseDataTree"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvBaseData"));
    m_tree->setHeaderHidden(true);
    layout->addWidget(m_tree);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        // The node is null when the current item goes away, for instance when SetRootId clears a
        // tree with a selection, so the callback must accept null.
        if (m_active && OnNodeChange)
            OnNodeChange(this, node);
    });
}

TFram_BaseDataTree::~TFram_BaseDataTree() = default;

void TFram_BaseDataTree::SetRootId(int id)
{
    m_active = true;
    const TBaseDataDict dict(DMSys->Connection());
    const QString rootName = dict.NameOf(id);
    // Both reads come before the clear, so an exception from them leaves the old nodes standing.
    const QList<TBaseDataDict::TEntry> children = dict.Children(id, false);
    m_tree->clear();
    auto* root = new QTreeWidgetItem(m_tree, {rootName});
    SetTreeNodeRecord(root, TTreeVRec{id, QString(), rootName, 0});
    for (const TBaseDataDict::TEntry& e : children) {
        auto* node = new QTreeWidgetItem(root, {e.Name});
        SetTreeNodeRecord(node, TTreeVRec{e.Id, e.Code, e.Name, 0});
    }
    root->setExpanded(true);
}

int TFram_BaseDataTree::GetSelectedId() const
{
    if (!m_active)
        return 0;
    const QTreeWidgetItem* node = m_tree->currentItem();
    return node ? GetTreeNodeId(node) : 0;
}
