#include "stock/ui/ProductCodeDelegate.h"

#include <QAbstractItemView>
#include <QAction>
#include <QLineEdit>
#include <QStyle>

TProductCodeDelegate::TProductCodeDelegate(std::function<void()> openProducts, QObject* parent)
    : QStyledItemDelegate(parent), m_openProducts(std::move(openProducts))
{}

QWidget* TProductCodeDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        QAction* pick = line->addAction(line->style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                        QLineEdit::TrailingPosition);
        pick->setToolTip(QStringLiteral("产品信息"));
        // Focus back on the grid first: the editor hands its text to the cell
        // and closes, so the chosen products are not overwritten by it.
        const std::function<void()> open = m_openProducts;
        QObject::connect(pick, &QAction::triggered, line, [line, open] {
            QWidget* view = line->parentWidget() ? line->parentWidget()->parentWidget() : nullptr;
            if (auto* grid = qobject_cast<QAbstractItemView*>(view))
                grid->setFocus();
            if (open)
                open();
        });
    }
    return editor;
}
