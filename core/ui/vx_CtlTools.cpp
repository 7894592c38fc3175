#include "core/ui/vx_CtlTools.h"

#include "core/DataSetFields.h"
#include "core/Errors.h"

#include <QHeaderView>
#include <QListWidget>
#include <QSet>
#include <QStandardItemModel>
#include <QTableView>

namespace {

const QString kBadIdList = QStringLiteral("枚举字串有误 !");

// The ids of an id list ",1,2,3,"; an empty list has none.
QSet<int> idsOfList(const QString& list)
{
    QSet<int> ids;
    QString rest = list;
    while (!rest.isEmpty()) {
        if (rest.front() != QLatin1Char(','))
            RaiseError(kBadIdList);
        const qsizetype next = rest.indexOf(QLatin1Char(','), 1);
        if (next < 0)
            RaiseError(kBadIdList);
        bool ok = false;
        const int id = rest.mid(1, next - 1).toInt(&ok);
        if (!ok)
            RaiseError(kBadIdList);
        ids.insert(id);
        rest = next == rest.size() - 1 ? QString() : rest.mid(next);
    }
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
    const QSet<int> ids = idsOfList(idList.trimmed());
    for (int i = 0; i < box->count(); ++i)
        box->item(i)->setCheckState(Qt::Unchecked);
    for (int i = 0; i < box->count(); ++i) {
        QListWidgetItem* item = box->item(i);
        bool ok = false;
        const int id = item->data(Qt::UserRole).toInt(&ok);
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
        if (list.isEmpty())
            list = QStringLiteral(",");
        list += QString::number(item->data(Qt::UserRole).toInt()) + QLatin1Char(',');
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
    const int target = index < 0 || index > last ? last : index;
    header->moveSection(header->visualIndex(column), target);
    return column;
}

int Tvx_CtlTools::CreateField(QStandardItemModel* dataSet, int typeCode, const QString& fieldName)
{
    if (!dataSet || typeCode < DataSetFields::Integer || typeCode > DataSetFields::WideString)
        return -1;
    const int column = dataSet->columnCount();
    dataSet->insertColumn(column);
    dataSet->setHeaderData(column, Qt::Horizontal, fieldName, Qt::DisplayRole);
    dataSet->setHeaderData(column, Qt::Horizontal, fieldName, DataSetFields::FieldNameRole);
    dataSet->setHeaderData(column, Qt::Horizontal, typeCode, DataSetFields::FieldTypeRole);
    return column;
}
