/*
 * Shows a report's grid according to a list of column descriptions. ApplyReportColumns hides,
 * orders and titles the columns and installs a delegate that holds the descriptions by lower-case
 * field name. The delegate produces the text of the described cells, and ReportCellText asks it
 * for the same text outside painting. ApplyReportColumns also empties the pick lists, so
 * SetReportPickList has to be called after it, each time.
 */
#include "reports/ui/ReportColumns.h"

#include "core/DataSetFields.h"
#include "core/ui/GridColumnKind.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridFunctions.h"
#include "reports/ReportQuery.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

namespace {

// Formats and aligns the cells of the report's columns.
class TReportColumnDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QHash<QString, TReportColumn> Columns;
    QHash<QString, QPair<QStringList, QStringList>> PickLists; // names, keys

    // Public here though protected in the base class, so that ReportCellText can call it. A column
    // without a description keeps the standard look.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const auto it = Columns.constFind(DataSetFields::fieldName(index.model(), index.column()).toLower());
        if (it == Columns.cend())
            return;
        const QVariant value = index.data(Qt::EditRole);
        if (it->centred)
            option->displayAlignment = Qt::AlignCenter;
        else if (it->format == TReportColumn::Money || it->format == TReportColumn::Number)
            option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
        // An absent value stays blank; without this a Number column would show 0 for it.
        if (value.isNull() || !value.isValid() || value.toString().isEmpty()) {
            option->text.clear();
            return;
        }
        switch (it->format) {
        case TReportColumn::Money:
            option->text = TReportSql::NumberText(Money::fromVariant(value));
            break;
        case TReportColumn::Date: {
            // Text is cut to its date part, so "2024-03-05 14:20:00" shows 2024-03-05; text that
            // is no date is shown unchanged.
            const QDateTime time = value.typeId() == QMetaType::QString
                                       ? QDateTime::fromString(value.toString().left(10), Qt::ISODate)
                                       : value.toDateTime();
            option->text = time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd")) : value.toString();
            break;
        }
        case TReportColumn::Number:
            // Fifteen digits hide binary rounding: 0.1 + 0.2 shows as 0.3.
            option->text = QString::number(value.toDouble(), 'g', 15);
            break;
        case TReportColumn::Text: {
            const auto pick = PickLists.constFind(it.key());
            if (pick != PickLists.cend()) {
                // Names and keys pair up by position: with the keys 0 and 1, the value 1 shows the
                // second name. A key not found, or one without a name, leaves the text as it was.
                const qsizetype key = pick->second.indexOf(value.toString());
                if (key >= 0 && key < pick->first.size())
                    option->text = pick->first.at(key);
            }
            break;
        }
        }
    }
};

} // namespace

TColumnKind KindOf(TReportColumn::Format format)
{
    switch (format) {
    case TReportColumn::Money:
        return TColumnKind::GroupedMoney;
    case TReportColumn::Number:
        return TColumnKind::Count;
    case TReportColumn::Date:
        return TColumnKind::Date;
    case TReportColumn::Text:
        break;
    }
    return TColumnKind::Text;
}

void FitColumnsToFooter(QTableView* grid, const TGridFooter* footer)
{
    // Columns only grow: a footer text 88 pixels wide asks for 100, so a column of 80 becomes 100
    // and one of 120 stays. The footer texts must be set before.
    const QFontMetrics metrics(footer->font());
    for (int c = 0; c < grid->horizontalHeader()->count(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        const int wanted = metrics.horizontalAdvance(footer->Text(c)) + 12;
        if (grid->columnWidth(c) < wanted)
            grid->setColumnWidth(c, wanted);
    }
}

QString FooterNumberText(const QTableView* grid, const QString& field, Money sum)
{
    // The kind set by ApplyReportColumns decides: a Number column is marked Count there and gets
    // the count format.
    const int column = DataSetFields::fieldIndex(grid->model(), field);
    return GridColumns::Kind(grid, column) == TColumnKind::Count ? TReportSql::CountText(sum)
                                                                 : TReportSql::NumberText(sum);
}

QString ReportCellText(const QTableView* grid, const QModelIndex& index)
{
    QStyleOptionViewItem option;
    if (auto* delegate = dynamic_cast<TReportColumnDelegate*>(grid->itemDelegate()))
        delegate->initStyleOption(&option, index);
    else
        option.text = index.data().toString();
    return option.text;
}

void ApplyReportColumns(QTableView* grid, const TReportColumns& columns)
{
    QAbstractItemModel* model = grid->model();
    if (!model)
        return;
    // A delegate from an earlier call is reused. setItemDelegate takes no ownership, so a new one
    // gets the grid as its parent.
    auto* delegate = dynamic_cast<TReportColumnDelegate*>(grid->itemDelegate());
    if (!delegate) {
        delegate = new TReportColumnDelegate(grid);
        grid->setItemDelegate(delegate);
    }
    delegate->Columns.clear();
    delegate->PickLists.clear();
    QHeaderView* header = grid->horizontalHeader();
    GridColumns::ClearKinds(grid);
    for (int c = 0; c < model->columnCount(); ++c)
        grid->setColumnHidden(c, true);
    // Fields the model lacks take no position: for c, x, a over a model of a, b, c, column c comes
    // first and a second. visualIndex is asked anew each time because a move shifts other
    // sections.
    int visual = 0;
    for (const TReportColumn& column : columns) {
        const int c = DataSetFields::fieldIndex(model, column.field);
        if (c < 0)
            continue;
        delegate->Columns.insert(column.field.toLower(), column);
        GridColumns::SetKind(grid, c, KindOf(column.format));
        model->setHeaderData(c, Qt::Horizontal, column.title, Qt::DisplayRole);
        grid->setColumnHidden(c, false);
        header->moveSection(header->visualIndex(c), visual++);
    }
    FitGridColumnsToContents(grid);
}

void SetReportPickList(QTableView* grid, const QString& field, const QStringList& names,
                       const QStringList& keys)
{
    // Before ApplyReportColumns has installed the delegate, the call has no effect.
    if (auto* delegate = dynamic_cast<TReportColumnDelegate*>(grid->itemDelegate()))
        delegate->PickLists.insert(field.toLower(), {names, keys});
}
