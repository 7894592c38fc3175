#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

// Shows the cells of a money column as money: "50.00", with two decimals,
// or with up to four when the stored value has more (a worked-out cost
// price), so that nothing stored is hidden; grouped in thousands
// ("1,250.00") where the grid shows money so. An empty cell or one that is
// not a number shows as it is. Only the display changes: the cell's stored
// value and its editor stay as they were.
class TMoneyDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TMoneyDelegate(bool thousands, QObject* parent = nullptr);

    bool Thousands() const { return m_thousands; }
    QString displayText(const QVariant& value, const QLocale& locale) const override;

private:
    bool m_thousands;
};

// The money text of a value as the delegate shows it ("50" -> "50.00");
// an empty text for a null value, the value's own text when it is not a
// number.
QString MoneyCellText(const QVariant& value, bool thousands = false);

// Shows the grid's column as money and gives it the money kind (see
// GridColumnKind.h). A column that has a delegate of its own (an editor, a
// pick list) keeps it.
void ShowMoneyColumn(QAbstractItemView* grid, int column, bool thousands = false);
// The same for the columns bound to these fields (see DataSetFields); a
// field the grid does not have is passed over.
void ShowMoneyFields(QAbstractItemView* grid, const QStringList& fields, bool thousands = false);

// The text a grid's cell shows, as its delegate draws it.
QString GridCellText(const QAbstractItemView* grid, const QModelIndex& index);
// The option a grid's cell is drawn with, as the grid and its delegate fill
// it in: the shown text, the font (the grid's unless the cell has its own)
// and the features. Its rect is left empty.
QStyleOptionViewItem GridCellOption(const QAbstractItemView* grid, const QModelIndex& index);
