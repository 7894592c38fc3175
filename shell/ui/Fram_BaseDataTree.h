#pragma once

#include <QWidget>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

// One branch of the base-data dictionary as a tree for picking a node.
class TFram_BaseDataTree : public QWidget
{
    Q_OBJECT
public:
    explicit TFram_BaseDataTree(QWidget* parent = nullptr);
    ~TFram_BaseDataTree() override;

    // Makes the frame active and loads the tree of the node.
    void SetRootId(int id);
    // The selected node's id; 0 when none or when the frame has no root.
    int GetSelectedId() const;
    QTreeWidget* Tree() const { return m_tree; }

    // Called on every selection change once the frame is active.
    std::function<void(QObject* sender, QTreeWidgetItem* node)> OnNodeChange;

private:
    QTreeWidget* m_tree = nullptr;
    bool m_active = false;
};
