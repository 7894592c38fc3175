#pragma once

#include <QList>
#include <QString>
#include <QStringList>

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
