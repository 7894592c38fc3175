/*
 * Lists, normalises, stores and looks up the discounts that a card type gives per item category. A
 * line read by Lines carries the id of its discount row; TypedDiscount turns typed text into the
 * value to keep, and StoreCategoryDiscount writes it and brings the line's row id up to date.
 * FindCategoryDiscount works from ids alone and answers false where the others raise. Nothing is
 * held between calls, so the line struct is the one link between reading and writing.
 */
#include "cards/CardTypeDiscounts.h"

#include "core/Conversion.h"
#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/Money.h"

#include <exception>

QList<TCategoryDiscountLine> TCardTypeDiscounts::Lines(int cardTypeId, int parent)
{
    // The card type is tested in the join and not in the where part, so a category without a
    // discount for this type still comes back, with row id 0 and an empty discount.
    TDAOQuery q(DMSys->Connection(),
                QStringLiteral("select b.intID, b.vhrName, d.intID, d.decDiscount from BaseData b"
                               " left join Member_CardTypeDiscountSet d on d.intItemTypeID=b.intID"
                               " and d.intCardTypeID=:type"
                               " where b.intParentID=:parent and coalesce(b.bitIsStoped,0)=0"
                               " order by b.intShowNO, b.vhrCode"));
    q.bind(QStringLiteral("type"), cardTypeId);
    q.bind(QStringLiteral("parent"), parent);
    q.open();
    QList<TCategoryDiscountLine> out;
    // A null discount becomes an invalid QVariant and not 0, because StoreCategoryDiscount tells
    // "no discount" from a number by that.
    while (q.next())
        out.append(TCategoryDiscountLine{q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt(),
                                         q.value(3).isNull() ? QVariant() : QVariant(q.value(3).toDouble())});
    return out;
}

QVariant TCardTypeDiscounts::TypedDiscount(const QString& text)
{
    if (text.trimmed().isEmpty())
        return {};
    Money m;
    if (!Money::parse(text.trimmed(), &m))
        Conversion::RaiseNotANumberField(DiscountCaption());
    // Rounding comes before the range check: 1.004 becomes 1.00 and is kept, while 0.004 becomes
    // 0.00, falls below 0.01 (raw 100) and turns into 1, as 8.5 does.
    m = m.rounded2();
    if (m < Money::fromRaw(100) || m > Money::fromInt(1))
        return 1.0;
    return m.toDouble();
}

int TCardTypeDiscounts::StoreCategoryDiscount(int cardTypeId, TCategoryDiscountLine& line)
{
    QSqlDatabase db = DMSys->Connection();
    if (!line.discount.isValid() || line.discount.isNull()) {
        if (line.rowId != 0) {
            TDAOQuery q(db, QStringLiteral("delete from Member_CardTypeDiscountSet where intID=:id"));
            q.bind(QStringLiteral("id"), line.rowId);
            q.execute();
        }
        // Forgetting the id makes a later discount on the same line an insert.
        line.rowId = 0;
        return 0;
    }
    // The row may have been deleted since the line was read; an update would then change nothing,
    // so its existence is looked up first and a vanished row is inserted anew.
    bool found = false;
    if (line.rowId != 0) {
        TDAOQuery q(db, QStringLiteral("select intID from Member_CardTypeDiscountSet where intID=:id"));
        q.bind(QStringLiteral("id"), line.rowId);
        q.open();
        found = q.next();
    }
    TDAOQuery q(db,
                found ? QStringLiteral("update Member_CardTypeDiscountSet set intCardTypeID=:type,"
                                       " intItemTypeID=:cat, decDiscount=:d where intID=:id")
                      : QStringLiteral("insert into Member_CardTypeDiscountSet (intCardTypeID, intItemTypeID,"
                                       " decDiscount) values (:type, :cat, :d)"));
    q.bind(QStringLiteral("type"), cardTypeId);
    q.bind(QStringLiteral("cat"), line.categoryId);
    q.bind(QStringLiteral("d"), line.discount.toDouble());
    if (found)
        q.bind(QStringLiteral("id"), line.rowId);
    q.execute();
    if (!found)
        line.rowId = int(q.lastInsertId());
    return line.rowId;
}

bool TCardTypeDiscounts::FindCategoryDiscount(int cardTypeId, int cardId, int categoryId, int itemId,
                                              double& discount)
{
    discount = 0;
    try {
        // Type and category are each either a placeholder or a subquery on the card or item. With
        // type 0 and category 5 the text holds :card and :cat, so the binds below must follow the
        // same two conditions.
        const QString type = cardTypeId != 0 ? QStringLiteral(":type")
                                             : QStringLiteral("(select intCardTypeID from Member_CardInfo"
                                                              " where intID=:card limit 1)");
        const QString category = categoryId != 0 ? QStringLiteral(":cat")
                                                 : QStringLiteral("(select intProItemType from ProductItem"
                                                                  " where intID=:item limit 1)");
        TDAOQuery q(DMSys->Connection(),
                    QStringLiteral("select decDiscount from Member_CardTypeDiscountSet where intCardTypeID=%1"
                                   " and intItemTypeID=%2 order by decDiscount")
                        .arg(type, category));
        if (cardTypeId != 0)
            q.bind(QStringLiteral("type"), cardTypeId);
        else
            q.bind(QStringLiteral("card"), cardId);
        if (categoryId != 0)
            q.bind(QStringLiteral("cat"), categoryId);
        else
            q.bind(QStringLiteral("item"), itemId);
        q.open();
        // The ascending order makes the first row the lowest discount. On false the discount stays
        // 0, so the result must be tested before the value is used.
        if (!q.next())
            return false;
        discount = Money::fromVariant(q.value(0)).rounded2().toDouble();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
