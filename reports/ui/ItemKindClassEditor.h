#pragma once

#include <QSqlDatabase>

class QWidget;

// The editor of the statistic item classes ("设置统计项目大类"): the
// key-correlation dialog over the classes and the item categories not yet
// in a class, each change stored at once. Answers true when anything was
// changed, so that the sheet rebuilds its item-kind columns.
bool EditItemKindClasses(const QSqlDatabase& db, QWidget* parent = nullptr);
