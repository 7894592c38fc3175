#pragma once

#include "core/PickList.h"

class QComboBox;

// A combo box seen as a pick list: its item texts are the items, and a keyed
// combo box keeps each item's key as the item's data (Qt::UserRole); a key
// goes to the item added last.
class TComboBoxPickList : public IPickList
{
public:
    TComboBoxPickList(QComboBox* combo, bool keyed) : m_combo(combo), m_keyed(keyed) {}

    bool HasKeyList() const override { return m_keyed; }
    QStringList Items() const override;
    void AddItem(const QString& text) override;
    void AddKey(const QString& key) override;
    void Clear() override;

    // The key kept with the item at index, empty when it has none.
    static QString KeyAt(const QComboBox* combo, int index);

private:
    QComboBox* m_combo;
    bool m_keyed;
};
