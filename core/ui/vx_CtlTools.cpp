/*
 * Translates between field names or id lists and what Qt's views and models hold. The check-list
 * methods turn an id list into check marks and back, with the id kept in each item's user data.
 * The grid and field methods work with model columns, and only AddGridColumn also deals with
 * display positions.
 */
#include "core/ui/vx_CtlTools.h"

#include "core/DataSetFields.h"
#include "core/vx_StrTools.h"

#include <QHeaderView>
#include <QListWidget>
#include <QSet>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// The ids of an id list ",1,2,3,"; an empty list has none. A malformed list
// raises before any item changes.
QSet<int> idsOfList(const QString& list)
{
    QSet<int> ids;
    QString rest = list;
    int id = 0;
    // Each call takes one id off rest, and the loop ends when none is left; an id listed twice
    // counts once in the set.
    while (Tvx_StrTools::TakeIdFromList(rest, id))
        ids.insert(id);
    return ids;
}

} // namespace

int Tvx_CtlTools::FindGridColumn(const QTableView* grid, const QString& fieldName)
{
    if (!grid || !grid->model())
        return -1;
    return DataSetFields::fieldIndex(grid->model(), fieldName, Qt::CaseSensitive);
}

void Tvx_CtlTools::CheckItemsByIds(const QString& idList, QListWidget* box)
{
    if (!box || box->count() == 0)
        return;
    // The whole list is read before the first item is unchecked, so a malformed one leaves the
    // check marks as they were.
    const QSet<int> ids = idsOfList(idList.trimmed());
    for (int i = 0; i < box->count(); ++i)
        box->item(i)->setCheckState(Qt::Unchecked);
    for (int i = 0; i < box->count(); ++i) {
        QListWidgetItem* item = box->item(i);
        bool ok = false;
        const int id = item->data(Qt::UserRole).toInt(&ok);
        // toInt gives 0 for data that is no number; without ok such an item would be checked by a
        // list holding the id 0.
        if (ok && ids.contains(id))
            item->setCheckState(Qt::Checked);
    }
}

QString Tvx_CtlTools::IdsOfCheckedItems(const QListWidget* box)
{
    QString list;
    if (!box)
        return list;
    for (int i = 0; i < box->count(); ++i) {
        const QListWidgetItem* item = box->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        Tvx_StrTools::AppendIdToList(list, item->data(Qt::UserRole).toInt());
    }
    return list;
}

int Tvx_CtlTools::AddGridColumn(QTableView* grid, const QString& fieldName, int index)
{
    if (!grid || !grid->model())
        return -1;
    const int column = DataSetFields::fieldIndex(grid->model(), fieldName, Qt::CaseSensitive);
    if (column < 0)
        return -1;
    grid->setColumnHidden(column, false);
    QHeaderView* header = grid->horizontalHeader();
    const int last = header->count() - 1;
    // Hidden columns count as positions too. With five columns, index 2 stays 2, while -1 and 9
    // both become 4.
    const int target = index < 0 || index > last ? last : index;
    // moveSection takes display positions, hence visualIndex; the model column that is returned
    // does not change by the move.
    header->moveSection(header->visualIndex(column), target);
    return column;
}

int Tvx_CtlTools::CreateField(QStandardItemModel* dataSet, int typeCode, const QString& fieldName)
{
    if (!dataSet || typeCode < DataSetFields::Integer || typeCode > DataSetFields::WideString)
        return -1;
    const int column = dataSet->columnCount();
    // The column must exist before its header is set, as the model refuses header data for a
    // section beyond its columns.
    dataSet->insertColumn(column);
    dataSet->setHeaderData(column, Qt::Horizontal, fieldName, Qt::DisplayRole);
    dataSet->setHeaderData(column, Qt::Horizontal, fieldName, DataSetFields::FieldNameRole);
    dataSet->setHeaderData(column, Qt::Horizontal, typeCode, DataSetFields::FieldTypeRole);
    return column;
}
