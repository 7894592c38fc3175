/*
 * Edits the element tree of a template in place, addressing elements by index paths. Add, Remove
 * and Move find the list holding the element, change it and work out the new path from the old
 * one, so paths kept elsewhere can go stale after a change. Container climbs from an element to
 * its enclosing table or block; Add uses it to place rows and tables, RowDataSet to find the
 * current dataset.
 */
#include "sales/BillTemplateEdit.h"

namespace {

// The path is taken by value, so the caller's stays unchanged; it must not be empty.
QList<int> withLast(QList<int> path, int last)
{
    path.last() = last;
    return path;
}

} // namespace

TBillTemplateItem TBillTemplateEdit::NewItem(TBillTemplateItem::Kind kind, int columns)
{
    TBillTemplateItem item;
    item.kind = kind;
    switch (kind) {
    case TBillTemplateItem::Band:
        item.text = QStringLiteral("新文字");
        break;
    case TBillTemplateItem::Table:
        item.widths = QStringLiteral("50,50");
        // Two cells match the two widths set above.
        item.children.append(NewItem(TBillTemplateItem::Cells, 2));
        break;
    // Three columns give "新文字||": text in the first cell, the others blank. The minimum of 1 keeps
    // first() valid.
    case TBillTemplateItem::Cells: {
        // As many cells as the table has columns.
        QStringList cells(std::max(columns, 1));
        cells.first() = QStringLiteral("新文字");
        item.text = cells.join(QLatin1Char('|'));
        break;
    }
    default:
        break;
    }
    return item;
}

std::optional<QList<int>> TBillTemplateEdit::Container(const TBillTemplate& tmpl, const QList<int>& path)
{
    // Starts at the parent, so a table is not its own container: {2,0,1} tries {2,0}, then {2}.
    for (QList<int> up = path.mid(0, path.size() - 1); !up.isEmpty(); up.removeLast()) {
        const TBillTemplateItem* item = tmpl.At(up);
        if (item && item->HoldsRows())
            return up;
    }
    return std::nullopt;
}

std::optional<QList<int>> TBillTemplateEdit::Add(TBillTemplate& tmpl, const QList<int>& selected,
                                                 TBillTemplateItem::Kind kind)
{
    const TBillTemplateItem* at = tmpl.At(selected);
    // With nothing selected in an empty template this is {-1}, and the insert below lands at index
    // 0.
    QList<int> after = at ? selected : QList<int>{int(tmpl.items.size()) - 1};
    if (kind == TBillTemplateItem::Cells || kind == TBillTemplateItem::Head) {
        // Into the selected table, at its end; or after the selected element
        // of a table.
        QList<int> table;
        if (at && at->kind == TBillTemplateItem::Table) {
            table = selected;
            after = table;
            // An empty table gives -1 here, so the new row becomes child 0.
            after.append(int(at->children.size()) - 1);
        } else if (const auto up = Container(tmpl, selected);
                   up && tmpl.At(*up)->kind == TBillTemplateItem::Table) {
            table = *up;
        } else {
            return std::nullopt;
        }
        TBillTemplateItem* parent = tmpl.At(table);
        parent->children.insert(after.last() + 1,
                                NewItem(kind, int(parent->widths.split(QLatin1Char(',')).size())));
        return withLast(after, after.last() + 1);
    }
    if (kind == TBillTemplateItem::Table && at) {
        // Tables do not nest: a table goes after the table it would stand in.
        for (auto up = Container(tmpl, after); up; up = Container(tmpl, after))
            if (tmpl.At(*up)->kind == TBillTemplateItem::Table)
                after = *up;
            else
                break;
    }
    QList<TBillTemplateItem>* list = at ? tmpl.ListOf(after) : &tmpl.items;
    list->insert(after.last() + 1, NewItem(kind, 0));
    return withLast(after, after.last() + 1);
}

QList<int> TBillTemplateEdit::Remove(TBillTemplate& tmpl, const QList<int>& path)
{
    QList<TBillTemplateItem>* list = tmpl.ListOf(path);
    if (!list || !tmpl.At(path))
        return {};
    list->removeAt(path.last());
    // The next element has moved into the freed index, so the same path now selects it.
    if (path.last() < list->size())
        return path;
    if (path.last() > 0)
        return withLast(path, path.last() - 1);
    return path.mid(0, path.size() - 1);
}

std::optional<QList<int>> TBillTemplateEdit::Move(TBillTemplate& tmpl, const QList<int>& path, int step)
{
    QList<TBillTemplateItem>* list = tmpl.ListOf(path);
    // An empty path has no last(); -1 makes the check below refuse it.
    const int to = path.isEmpty() ? -1 : path.last() + step;
    if (!list || !tmpl.At(path) || to < 0 || to >= list->size())
        return std::nullopt;
    list->move(path.last(), to);
    return withLast(path, to);
}

QString TBillTemplateEdit::RowDataSet(const TBillTemplate& tmpl, const QList<int>& path)
{
    // Containers without a dataset are skipped, so a plain table inside a repeated block reads the
    // block's rows.
    for (auto up = Container(tmpl, path); up; up = Container(tmpl, *up))
        if (const QString& set = tmpl.At(*up)->dataSet; !set.isEmpty())
            return set;
    return QString();
}

QString TBillTemplateEdit::FieldTerm(const TBillTemplate& tmpl, const QList<int>& path,
                                     const QString& dataSet, const QString& field)
{
    // Only the nearest dataset may be named bare; a field of one further out keeps its prefix.
    if (dataSet.isEmpty() || RowDataSet(tmpl, path) == dataSet)
        return field;
    return dataSet + QLatin1Char('.') + field;
}
