#pragma once

#include <QWidget>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

// The card types in use as a tree under the root "会员卡类型"; a click on a
// node tells the owner once the tree is loaded.
class TFram_CardTypeTree : public QWidget
{
    Q_OBJECT
public:
    explicit TFram_CardTypeTree(QWidget* parent = nullptr);

    // Fills the tree and marks it ready.
    void LoadCardTypes();
    // 0 for the root, no selection or a tree not loaded.
    int GetSelectedCardTypeID() const;
    // "cardtypeid=<id>" of the selected type; empty for the root.
    QString GetSelectionParams() const;
    // Selects the root and tells the owner.
    void SelectRoot();
    // Selects nothing, without telling the owner.
    void ClearSelection();
    // Selects the node of the type and tells the owner (as a click would).
    void SelectCardType(int cardTypeId);

    std::function<void()> OnSelect;

    QTreeWidget* Tree = nullptr;

private:
    void clicked(QTreeWidgetItem* item);

    QTreeWidgetItem* m_root = nullptr;
    bool m_loaded = false;
};
