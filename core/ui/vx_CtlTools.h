#pragma once

#include <QString>

class QListWidget;
class QStandardItemModel;
class QTableView;

// Grid-column, check-list and field operations over id lists. A check-list
// box is a QListWidget of checkable items whose id is the item's data
// (Qt::UserRole); an id list is written ",1,2,3,". Grids and memory tables
// follow DataSetFields.
class Tvx_CtlTools
{
public:
    Tvx_CtlTools() = delete;

    // The (model) index of the first column whose field name equals the name,
    // letter case counting; -1 when none.
    static int FindGridColumn(const QTableView* grid, const QString& fieldName);
    // Unchecks every item, then checks each item whose id is in the id list
    // (trimmed first). An empty box is left alone. A malformed list throws
    // EKorvaneError "枚举字串有误 !".
    static void CheckItemsByIds(const QString& idList, QListWidget* box);
    // The ids of the checked items, in item order, as an id list; empty when
    // none is checked.
    static QString IdsOfCheckedItems(const QListWidget* box);
    // Shows the column bound to the field and moves it to the display index,
    // or to the end when the index is -1. Answers the column's model index,
    // -1 when the grid's model has no such field.
    static int AddGridColumn(QTableView* grid, const QString& fieldName, int index);
    // Appends a field of the coded type (1 integer, 2 string, 3 float,
    // 4 date-time, 5 boolean, 6 memo, 7 wide string) with the given name to
    // the memory table. Answers its column, or -1 (nothing created) for a
    // code outside 1 to 7.
    static int CreateField(QStandardItemModel* dataSet, int typeCode, const QString& fieldName);
};
