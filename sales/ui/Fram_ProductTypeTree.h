#pragma once

#include <QWidget>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

// The category tree docked at the left of the item list: one root "分类"
// and under it the active categories of the data type.
class TFram_ProductTypeTree : public QWidget
{
    Q_OBJECT
public:
    explicit TFram_ProductTypeTree(QWidget* parent = nullptr);

    // Rebuilds the tree for the data type and marks the frame loaded.
    void Load(int dataType);
    bool IsLoaded() const { return m_loaded; }
    // Once loaded: selects the root and announces the change.
    void SelectFirst();
    // The id of the selected category; 0 for the root, no selection or
    // before loading.
    int GetSelectedCategoryId() const;
    // Selects the node of a category (the root for 0) and announces it.
    void SelectCategory(int categoryId);

    QTreeWidget* Tree() const { return m_tree; }
    std::function<void()> OnCategoryChange;

private:
    QTreeWidget* m_tree;
    QTreeWidgetItem* m_root = nullptr;
    bool m_loaded = false;
};
