#pragma once

#include "core/QueryCondition.h"

#include <QString>

#include <functional>

class QWidget;

// The "转到" dialog of the bill windows: asks for a bill code. The code
// typed (trimmed) when confirmed; empty when cancelled.
QString ShowBillGotoDialog(QWidget* parent = nullptr);

// The "查找" list of the bill windows: the condition builder comes up first;
// 查看 opens the chosen bill (after askSave agrees), 新增 starts a new one
// when allowed, 删除 stays off.
struct TBillSearchList
{
    QString caption;
    QString source; // a parenthesised query with an alias
    QString fixedCondition;
    TQueryFieldList fields;
    bool canAdd = true;
    std::function<bool()> askSave;
    std::function<void(int billId)> open;
    std::function<void()> create;
};
void ShowBillSearchList(QWidget* parent, const TBillSearchList& search);
