/*
 * Fills a two-level tree with a root and the categories of a data type, and reports the choice
 * through OnCategoryChange. Load() has to run first: until then m_root is null, selecting does
 * nothing and the selected id is 0.
 */
#include "sales/ui/Fram_ProductTypeTree.h"

#include "core/DMSys.h"
#include "core/ui/GridFunctions.h"
#include "sales/ProductItemCatalogue.h"

#include <QTreeWidget>
#include <QVBoxLayout>

TFram_ProductTypeTree::TFram_ProductTypeTree(QWidget* parent) : QWidget(parent)
{
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    // A click before loading is not announced.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this] {
        if (m_loaded && OnCategoryChange)
            OnCategoryChange();
    });
}

void TFram_ProductTypeTree::Load(int dataType)
{
    // Also deletes the old root, so m_root must be set again at once.
    m_tree->clear();
    m_root = new QTreeWidgetItem(m_tree, {QStringLiteral("分类")});
    const TProductItemCatalogue catalogue(DMSys->Connection());
    for (const TProductItemCatalogue::Choice& c : catalogue.Categories(dataType)) {
        auto* node = new QTreeWidgetItem(m_root, {c.Name});
        TTreeVRec rec;
        rec.Id = c.Id;
        rec.Code = c.Code;
        rec.Name = c.Name;
        // The record attached here is where GetTreeNodeId() finds the id later.
        SetTreeNodeRecord(node, rec);
    }
    m_root->setExpanded(true);
    m_loaded = true;
}

void TFram_ProductTypeTree::SelectFirst()
{
    if (!m_loaded)
        return;
    m_tree->setCurrentItem(m_root);
    if (OnCategoryChange)
        OnCategoryChange();
}

void TFram_ProductTypeTree::SelectCategory(int categoryId)
{
    if (!m_loaded)
        return;
    // An id without a node, such as 0, leaves the root as the target.
    QTreeWidgetItem* target = m_root;
    for (int i = 0; i < m_root->childCount(); ++i) {
        if (GetTreeNodeId(m_root->child(i)) == categoryId)
            target = m_root->child(i);
    }
    m_tree->setCurrentItem(target);
    if (OnCategoryChange)
        OnCategoryChange();
}

int TFram_ProductTypeTree::GetSelectedCategoryId() const
{
    if (!m_loaded || !m_tree->currentItem() || m_tree->currentItem() == m_root)
        return 0;
    return GetTreeNodeId(m_tree->currentItem());
}
