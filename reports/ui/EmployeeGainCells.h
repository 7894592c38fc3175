#pragma once

#include "core/DataSetFields.h"
#include "core/Money.h"

#include <QStandardItem>
#include <QStandardItemModel>
#include <QString>
#include <QVariant>

// The cells and fields of the memory tables behind the employee
// turnover-commission windows.
namespace EmployeeGainCells {

// A read-only cell showing the text and keeping the value (Qt::UserRole);
// numbers align to the right.
inline QStandardItem* Cell(const QString& text, const QVariant& value = QVariant(), bool number = false)
{
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    item->setData(value, Qt::UserRole);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// Names a column of a memory table: its title, field name and type code.
inline void SetField(QStandardItemModel* model, int column, const QString& field, const QString& title,
                     int type)
{
    model->setHeaderData(column, Qt::Horizontal, title);
    model->setHeaderData(column, Qt::Horizontal, field, DataSetFields::FieldNameRole);
    model->setHeaderData(column, Qt::Horizontal, type, DataSetFields::FieldTypeRole);
}

// Money as "#.##": up to two decimals, a zero as an empty cell.
inline QString MoneyText(Money m)
{
    const Money r = m.rounded2();
    return r.isZero() ? QString() : r.toTrimmedString(2);
}

} // namespace EmployeeGainCells
