#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The item list of a combo box or of a grid column's pick list, as the list
// fillers of the system data module see it. A keyed list keeps a key list
// beside the items (the row ids behind the texts). Windows adapt their
// controls to it; TMemoryPickList holds the lists in memory.
class IPickList
{
public:
    virtual ~IPickList() = default;

    // True when the control keeps a key list beside its items.
    virtual bool HasKeyList() const = 0;
    virtual QStringList Items() const = 0;
    virtual void AddItem(const QString& text) = 0;
    // Adds to the key list (ignored by a list without one).
    virtual void AddKey(const QString& key) = 0;
    // Empties the items and the keys.
    virtual void Clear() = 0;
};

class TMemoryPickList : public IPickList
{
public:
    explicit TMemoryPickList(bool hasKeyList = true) : m_hasKeyList(hasKeyList) {}

    bool HasKeyList() const override { return m_hasKeyList; }
    QStringList Items() const override { return m_items; }
    void AddItem(const QString& text) override { m_items << text; }
    void AddKey(const QString& key) override
    {
        if (m_hasKeyList)
            m_keys << key;
    }
    void Clear() override
    {
        m_items.clear();
        m_keys.clear();
    }
    QStringList Keys() const { return m_keys; }
    // The key of an item text, empty when the text is not listed.
    QString KeyOf(const QString& text) const
    {
        const qsizetype i = m_items.indexOf(text);
        return i >= 0 && i < m_keys.size() ? m_keys.at(i) : QString();
    }

private:
    bool m_hasKeyList;
    QStringList m_items;
    QStringList m_keys;
};

// A pick list for selection controls: display texts, each with the id of the
// row (or the code) it stands for. Filling appends; nothing clears a list but
// clear().
class TPickList
{
public:
    struct Item
    {
        QString text;
        int id = 0;
    };

    void append(const QString& text, int id) { m_items.append(Item{text, id}); }
    void clear() { m_items.clear(); }
    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const Item& at(int i) const { return m_items.at(i); }
    QString textAt(int i) const { return m_items.at(i).text; }
    int idAt(int i) const { return m_items.at(i).id; }
    // Position of the first item with the id; -1 when none.
    int indexOfId(int id) const
    {
        for (int i = 0; i < m_items.size(); ++i)
            if (m_items.at(i).id == id)
                return i;
        return -1;
    }
    QStringList texts() const
    {
        QStringList out;
        out.reserve(m_items.size());
        for (const Item& it : m_items)
            out.append(it.text);
        return out;
    }
    QList<int> ids() const
    {
        QList<int> out;
        out.reserve(m_items.size());
        for (const Item& it : m_items)
            out.append(it.id);
        return out;
    }

private:
    QList<Item> m_items;
};
