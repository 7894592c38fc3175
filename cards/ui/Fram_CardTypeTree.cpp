/*
 * Fills a one-column tree with a root and, beneath it, one level of card types, then reports
 * choices through one callback. The id stored in a node's data is what the getters read back, with
 * 0 marking the root. The loaded flag is down during a load, so clicks and queries made meanwhile
 * have no effect.
 */
#include "cards/ui/Fram_CardTypeTree.h"

#include "cards/CardTypes.h"
#include "core/vx_StrTools.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kIdRole = Qt::UserRole;
constexpr int kCodeRole = Qt::UserRole + 1;

} // namespace

TFram_CardTypeTree::TFram_CardTypeTree(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Fram_CardTypeTree"));
    Tree = new QTreeWidget(this);
    Tree->setObjectName(QStringLiteral("TV_CardType"));
    Tree->setHeaderHidden(true);
    Tree->setColumnCount(1);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(Tree);
    connect(Tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { clicked(item); });
}

void TFram_CardTypeTree::LoadCardTypes()
{
    m_loaded = false;
    Tree->clear();
    // clear() has just deleted the old root, so m_root is replaced at once and never used in
    // between.
    m_root = new QTreeWidgetItem(Tree, {QStringLiteral("会员卡类型")});
    m_root->setData(0, kIdRole, 0);
    for (const TCardTypeRecord& t : TCardTypes::List(false)) {
        if (t.name.isEmpty())
            continue;
        auto* node = new QTreeWidgetItem(m_root, {t.name});
        node->setData(0, kIdRole, t.id);
        node->setData(0, kCodeRole, t.code);
    }
    m_root->setExpanded(true);
    m_loaded = true;
}

int TFram_CardTypeTree::GetSelectedCardTypeID() const
{
    const QTreeWidgetItem* item = Tree->currentItem();
    // An item can be current without being selected, so both are tested before its id counts.
    if (!m_loaded || !item || !item->isSelected())
        return 0;
    return item->data(0, kIdRole).toInt();
}

QString TFram_CardTypeTree::GetSelectionParams() const
{
    QString text;
    if (const int id = GetSelectedCardTypeID(); id > 0)
        Tvx_StrTools::SetEncodedParamValue(text, QStringLiteral("CardTypeID"), QString::number(id));
    return text;
}

void TFram_CardTypeTree::SelectRoot()
{
    if (!m_root)
        return;
    Tree->setCurrentItem(m_root);
    clicked(m_root);
}

void TFram_CardTypeTree::ClearSelection()
{
    Tree->clearSelection();
    // Clearing the selection leaves the current item in place, so that is dropped too.
    Tree->setCurrentItem(nullptr);
}

void TFram_CardTypeTree::SelectCardType(int cardTypeId)
{
    for (int i = 0; m_root && i < m_root->childCount(); ++i)
        if (m_root->child(i)->data(0, kIdRole).toInt() == cardTypeId) {
            // Setting the current item by code emits no itemClicked, hence the direct call that
            // follows.
            Tree->setCurrentItem(m_root->child(i));
            clicked(m_root->child(i));
        }
}

void TFram_CardTypeTree::clicked(QTreeWidgetItem*)
{
    if (m_loaded && OnSelect)
        OnSelect();
}
