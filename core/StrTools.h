#pragma once

#include <QString>
#include <QStringList>

// Splitting a text into a list, and the comma list text: the items of a
// string list joined by ',' with '"' as quote character (items that hold a
// space, a control character, a comma or a quote are quoted, inner quotes
// doubled). On reading, unquoted items also end at a space or control
// character, blanks between items are skipped and a comma at the very end
// adds an empty item. Its items are name=value; report rows and search
// criteria are kept in it, in memory only.
class TStrTools
{
public:
    TStrTools() = delete;

    // The pieces between separators; the piece after the last separator is
    // always added ("" gives one empty item, "a;" gives "a" and ""). An empty
    // separator gives the whole text as one item.
    static QStringList SplitToList(const QString& text, const QString& separator);

    // Reads the list, appends the item name=value (an existing item of that
    // name stays) and writes the list back.
    static void AddNameValue(QString& listText, const QString& name, const QString& value);
    // The value of the first item whose name equals the given one without
    // regard to letter case; "" when none.
    static QString GetNameValue(const QString& listText, const QString& name);
};
