#pragma once

#include "sales/BillTemplate.h"

#include <QList>
#include <QString>
#include <optional>

// The designer's changes to the elements of a template. An element is named
// by its path (TBillTemplate::At); each change answers the path of the
// element it leaves selected.
class TBillTemplateEdit
{
public:
    // Adds a new element of the kind by the selected one (none: at the end):
    // a band or a line after it in its list; a table after it, or after the
    // table it stands in (tables do not nest); a row of a table into the
    // selected table, or after the selected element inside a table. Nothing
    // (nullopt) for a row with no table to go into.
    static std::optional<QList<int>> Add(TBillTemplate& tmpl, const QList<int>& selected,
                                         TBillTemplateItem::Kind kind);
    // Removes the element with what it holds; answers the element to select
    // next (its neighbour, else its parent, else none).
    static QList<int> Remove(TBillTemplate& tmpl, const QList<int>& path);
    // Moves the element one place up (step -1) or down (+1) in its list;
    // nullopt at the end of the list.
    static std::optional<QList<int>> Move(TBillTemplate& tmpl, const QList<int>& path, int step);

    // The table or repeated block the element stands in (its path), or
    // nullopt at the top.
    static std::optional<QList<int>> Container(const TBillTemplate& tmpl, const QList<int>& path);
    // The dataset whose rows the element's text is read in: that of the
    // nearest table or block around it that names one; empty at the top.
    static QString RowDataSet(const TBillTemplate& tmpl, const QList<int>& path);
    // How the element at the path names a field: bare inside a table of its
    // dataset, else "dataset.field"; a variable (no dataset) by its name.
    static QString FieldTerm(const TBillTemplate& tmpl, const QList<int>& path, const QString& dataSet,
                             const QString& field);

private:
    static TBillTemplateItem NewItem(TBillTemplateItem::Kind kind, int columns);
};
