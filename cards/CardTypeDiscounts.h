#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// One item category (service parent 3, product parent 4) with the card
// type's discount for it; rowId 0 and an empty discount when it has none.
struct TCategoryDiscountLine
{
    int categoryId = 0;
    QString categoryName;
    int rowId = 0;
    QVariant discount; // empty: no category discount
};

// The discounts of card types per item category.
class TCardTypeDiscounts
{
public:
    // The categories in use under the parent with the type's discounts.
    static QList<TCategoryDiscountLine> Lines(int cardTypeId, int parent);
    // The caption of the typed discount column.
    static QString DiscountCaption() { return QStringLiteral("折扣(0.01~1)"); }
    // A typed discount as it is kept: empty stays empty, a value below 0.01
    // or above 1 becomes 1, else the value to cents. Text that is not a
    // number is refused with the number fields' message.
    static QVariant TypedDiscount(const QString& text);
    // Writes the posted line: an empty discount deletes its row, else the
    // row is updated or inserted. Returns the line's row id afterwards.
    static int StoreCategoryDiscount(int cardTypeId, TCategoryDiscountLine& line);
    // The lowest discount of the card type (or of the card's type when the
    // type is 0) for the category (or the item's category when it is 0),
    // to cents. False when none is found or the lookup fails; never raises.
    static bool FindCategoryDiscount(int cardTypeId, int cardId, int categoryId, int itemId,
                                     double& discount);
};
