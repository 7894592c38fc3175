#pragma once

#include "core/Money.h"

#include <QString>
#include <optional>

// The shop's own wage items (rewards and penalties). Each owns one of the
// thirty amount columns of the wage sheet, named by its key "Item1" to
// "Item30", given once and never reused; items are stopped, never removed.
class TWageItems
{
public:
    static constexpr int MaxKeys = 30;

    struct TWageItem
    {
        int id = 0;
        QString code;
        QString name;
        QString key;
        int isAdd = 1; // 1 reward, -1 penalty, 0 not chosen
        Money money;
        int showNO = 0;
        bool stopped = false;
    };
    struct TCheck
    {
        QString message;
        QString field;
        bool ok() const { return message.isEmpty(); }
    };

    // The list: active items, or with stopped only the stopped ones, by
    // display order and code.
    static QString ListSql(bool stopped);
    static QString NextCode();
    static std::optional<TWageItem> Load(int id);
    static TCheck Validate(const TWageItem& item);
    // "Item" + one more than the largest number among the keys of all items;
    // raises "工资项目超过规定数量" when that number is 30 or more.
    static QString NextKey();
    // Checks again inside the unit, gives a new item its key and writes the
    // row; answers its id. Raises the check's or the key's message.
    static int Save(const TWageItem& item);
    // Stops an active item or starts a stopped one.
    static void ToggleStop(int id);
};
