/*
 * Fills and reads a combo box through the pick list interface, with texts and keys both held by
 * the combo box itself.
 */
#include "core/ui/ComboBoxPickList.h"

#include <QComboBox>

QStringList TComboBoxPickList::Items() const
{
    QStringList items;
    for (int i = 0; i < m_combo->count(); ++i)
        items << m_combo->itemText(i);
    return items;
}

void TComboBoxPickList::AddItem(const QString& text)
{
    m_combo->addItem(text);
}

void TComboBoxPickList::AddKey(const QString& key)
{
    // Without keys the call does nothing, so fillers need not ask first.
    if (!m_keyed)
        return;
    // The fillers add each key right after its item.
    if (m_combo->count() > 0)
        m_combo->setItemData(m_combo->count() - 1, key, Qt::UserRole);
}

void TComboBoxPickList::Clear()
{
    // The keys go with their items.
    m_combo->clear();
}

QString TComboBoxPickList::KeyAt(const QComboBox* combo, int index)
{
    return combo->itemData(index, Qt::UserRole).toString();
}
