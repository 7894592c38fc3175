#pragma once

#include <QStyledItemDelegate>

#include <functional>

// Editor of a bill's product-code cell: a line edit with a trailing button
// that opens the product list.
class TProductCodeDelegate : public QStyledItemDelegate
{
public:
    TProductCodeDelegate(std::function<void()> openProducts, QObject* parent);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

private:
    std::function<void()> m_openProducts;
};
