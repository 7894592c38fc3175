/*
 * Turns cell values into money text and reads back the text and style a grid's cell is drawn with.
 * Values pass through one conversion, which yields nothing for null or non-numeric input; the
 * delegate then falls back to Qt's own display text. Columns are given a delegate shared within
 * their grid. Reading a cell back runs that same delegate's option set-up, so the text obtained
 * matches the screen, money formatting included.
 */
#include "core/ui/MoneyDelegate.h"

#include "core/DataSetFields.h"
#include "core/Money.h"
#include "core/ui/GridColumnKind.h"

#include <QAbstractItemView>
#include <cmath>
#include <optional>

namespace {

// The value as money, or nothing when it is not a number.
std::optional<Money> moneyOf(const QVariant& value)
{
    // Must come first: a null variant of a numeric type converts to 0 successfully, so an empty
    // field would otherwise count as zero money.
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    if (value.userType() == qMetaTypeId<Money>())
        return value.value<Money>();
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        Money m;
        if (!Money::parse(value.toString().trimmed(), &m))
            return std::nullopt;
        return m;
    }
    bool ok = false;
    const double v = value.toDouble(&ok);
    // The double only tests that the value is a finite number; the result is made from the
    // original value.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return Money::fromVariant(value);
}

} // namespace

QString MoneyCellText(const QVariant& value, bool thousands)
{
    const std::optional<Money> m = moneyOf(value);
    if (!m)
        return value.isNull() ? QString() : value.toString();
    // 12.5 equals its two-decimal rounding and takes the two-decimal text; 1.2345 does not, so it
    // goes through the four-decimal text.
    const QString text = *m == m->rounded2() ? m->toString(2) : TrimmedNumberText(m->toString(4));
    return thousands ? GroupedNumberText(text) : text;
}

TMoneyDelegate::TMoneyDelegate(bool thousands, QObject* parent)
    : QStyledItemDelegate(parent), m_thousands(thousands)
{}

QString TMoneyDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    return moneyOf(value) ? MoneyCellText(value, m_thousands)
                          : QStyledItemDelegate::displayText(value, locale);
}

void ShowMoneyColumn(QAbstractItemView* grid, int column, bool thousands)
{
    if (!grid || column < 0)
        return;
    // Set before the delegate check, so a column that keeps its own delegate still gets the money
    // kind.
    GridColumns::SetKind(grid, column, thousands ? TColumnKind::GroupedMoney : TColumnKind::Money);
    QAbstractItemDelegate* own = grid->itemDelegateForColumn(column);
    // An earlier money delegate does not stop here, so a second call can switch the grouping.
    if (own && !qobject_cast<TMoneyDelegate*>(own))
        return;
    // One delegate of each kind per grid, shared by its money columns.
    const QString name = thousands ? QStringLiteral("MoneyDelegateGrouped") : QStringLiteral("MoneyDelegate");
    auto* shared = grid->findChild<TMoneyDelegate*>(name, Qt::FindDirectChildrenOnly);
    if (!shared) {
        // The view does not own a column's delegate; as the grid's child it is deleted with the
        // grid.
        shared = new TMoneyDelegate(thousands, grid);
        shared->setObjectName(name);
    }
    grid->setItemDelegateForColumn(column, shared);
}

void ShowMoneyFields(QAbstractItemView* grid, const QStringList& fields, bool thousands)
{
    if (!grid || !grid->model())
        return;
    for (const QString& field : fields)
        ShowMoneyColumn(grid, DataSetFields::fieldIndex(grid->model(), field), thousands);
}

namespace {

// Reaches the delegate's style option, which holds the text it draws.
struct StyleOptionOf : QStyledItemDelegate
{
    static void fill(QStyledItemDelegate* delegate, QStyleOptionViewItem* option, const QModelIndex& index)
    {
        // Naming the protected member through the derived struct makes it accessible. The call is
        // still virtual, so the delegate's own override runs.
        const auto init = &StyleOptionOf::initStyleOption;
        (delegate->*init)(option, index);
    }
};

// Reaches the option a view starts each of its cells from (its font,
// locale and palette).
struct ViewOptionOf : QAbstractItemView
{
    static void fill(const QAbstractItemView* view, QStyleOptionViewItem* option)
    {
        const auto init = &ViewOptionOf::initViewItemOption;
        (view->*init)(option);
    }
};

} // namespace

QStyleOptionViewItem GridCellOption(const QAbstractItemView* grid, const QModelIndex& index)
{
    QStyleOptionViewItem option;
    if (!grid || !index.isValid())
        return option;
    ViewOptionOf::fill(grid, &option);
    // The view's set-up fills in the widget's rectangle, which is not the cell's.
    option.rect = QRect();
    auto* delegate = qobject_cast<QStyledItemDelegate*>(grid->itemDelegateForIndex(index));
    if (delegate) {
        StyleOptionOf::fill(delegate, &option, index);
        return option;
    }
    option.text = index.data().toString();
    const QVariant font = index.data(Qt::FontRole);
    if (font.canConvert<QFont>()) {
        // Attributes the cell's font leaves unset come from the grid's font; the metrics must then
        // be rebuilt to match.
        option.font = font.value<QFont>().resolve(option.font);
        option.fontMetrics = QFontMetrics(option.font);
    }
    return option;
}

QString GridCellText(const QAbstractItemView* grid, const QModelIndex& index)
{
    return GridCellOption(grid, index).text;
}
