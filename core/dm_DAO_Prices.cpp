// Payment links of sale and top-up lines, card operation records and item
// prices by price category.
#include "core/dm_DAO.h"

#include "core/DMSys.h"

#include "core/SharedCodes.h"
#include "core/dm_DAO_Lines.h"

using namespace DAOLines;

namespace {

// Sale_BillPayDetails.intType of a top-up bill's payment line.
constexpr int kTopUpPayLine = 2;

// Uses the program clock of DMSys and falls back to the machine's clock when that object does not
// exist.
QDateTime nowPrices()
{
    return DMSys ? DMSys->GetNow() : QDateTime::currentDateTime();
}

} // namespace

// ---------------------------------------------------------------- payment links

void Tdm_DAO::DeletePayTimeDetails(int payDetailId)
{
    TDAOQuery q(Connection(),
                QStringLiteral("delete from Sale_PayItemTimeDetails where intPayDetailID=:intPayDetailID"));
    q.bind(QStringLiteral("intPayDetailID"), payDetailId);
    q.execute();
}

// Returns one encoded argument text per linked account detail, in the order the links were added,
// each with the single value DetailID. A payment line without links gives an empty list.
QStringList Tdm_DAO::ListPayTimeDetails(int payDetailId)
{
    TDAOQuery q(Connection(), QStringLiteral("select intAccountDetailID from Sale_PayItemTimeDetails"
                                             " where intPayDetailID=:intPayDetailID order by intID"));
    q.bind(QStringLiteral("intPayDetailID"), payDetailId);
    q.open();
    QStringList out;
    while (q.next()) {
        QString line;
        setText(line, QStringLiteral("DetailID"), fieldText(q.value(0)));
        out << line;
    }
    q.close();
    return out;
}

// Changes the payment lines of one bill that have type 2. The type condition matters because the
// table holds other kinds of lines too, which may carry the same bill id.
void Tdm_DAO::SetTopUpPayMode(int billId, int payMode, int cardDetailId)
{
    TDAOQuery q(Connection(), QStringLiteral("Update Sale_BillPayDetails set intPayMode=@intPayMode,"
                                             "intCardDetailID=@intCardDetailID"
                                             " where intBillID=@intBillID and intType=@intType"));
    SetAtParameter(q.Params(), QStringLiteral("intPayMode"), payMode);
    // A card detail id of 0 or less means no link and is written as NULL, which also removes a
    // link stored earlier.
    SetAtParameter(q.Params(), QStringLiteral("intCardDetailID"),
                   cardDetailId > 0 ? QVariant(cardDetailId) : QVariant());
    SetAtParameter(q.Params(), QStringLiteral("intBillID"), billId);
    SetAtParameter(q.Params(), QStringLiteral("intType"), kTopUpPayLine);
    q.execute();
}

// ---------------------------------------------------------------- card operation records

int Tdm_DAO::AddCardOperateRecord(int cardId, int type, Money money, const QString& cardNo,
                                  const QString& cardType)
{
    // The business day of the operation dates its bill (and so its
    // commission), as a sale bill is dated by its business day.
    const QDateTime now = nowPrices();
    // The bill date is worked out from the same moment that is stored in dtmTime, so the two
    // cannot fall on either side of a day change. Without DMSys the calendar date is used.
    const QDate billDate = DMSys ? DMSys->GetBusinessDateOf(now) : now.date();
    TDAOQuery q(Connection(), QStringLiteral("insert into Card_OperateRecords (intType, intCardID, vhrCardNo,"
                                             " vhrCardType, decMoney, dtmTime, dtmBillDate) values (:intType,"
                                             " :intCardID, :vhrCardNo, :vhrCardType, :decMoney, :dtmTime,"
                                             " :dtmBillDate)"));
    q.bind(QStringLiteral("intType"), type);
    q.bind(QStringLiteral("intCardID"), cardId);
    q.bind(QStringLiteral("vhrCardNo"), cardNo);
    q.bind(QStringLiteral("vhrCardType"), cardType);
    q.bind(QStringLiteral("decMoney"), money.toVariant());
    q.bind(QStringLiteral("dtmTime"), now);
    // The column receives a date with a time, so the business day is stored as the start of that
    // day.
    q.bind(QStringLiteral("dtmBillDate"), billDate.startOfDay());
    q.execute();
    return int(q.lastInsertId());
}

// ---------------------------------------------------------------- prices

Money Tdm_DAO::GetItemSalePrice(int itemId)
{
    TDAOQuery q(Connection(), QStringLiteral("select decOutPrice from ProductItem where intID=:intID"));
    q.bind(QStringLiteral("intID"), itemId);
    q.open();
    // An item id that is not found gives a price of 0, which a caller cannot tell from a stored
    // price of 0.
    return q.next() ? Money::fromVariant(q.value(0)) : Money();
}

// Collects up to three prices of an item in one price category from a single query. Each result
// pointer may be null. A missing base price is replaced by the item's own sale price, while a
// missing member or card type price is reported as -1.
void Tdm_DAO::GetItemPrices(int priceCategory, int itemId, int cardType, Money* basePrice, Money* memberPrice,
                            Money* cardTypePrice)
{
    bool haveBase = false, haveMember = false, haveCardType = false;
    Money base, member, card;
    TDAOQuery q(Connection(), QStringLiteral("select intPriceType, intCardTypeID, decPrice from Item_PriceSet"
                                             " where intItemID=:intItemID and intPriceCate=:intPriceCate"
                                             " order by intID"));
    q.bind(QStringLiteral("intItemID"), itemId);
    q.bind(QStringLiteral("intPriceCate"), priceCategory);
    q.open();
    while (q.next()) {
        const int type = q.value(0).toInt();
        const Money price = Money::fromVariant(q.value(2));
        // The rows come in id order and the flags keep the first one of each type, so with
        // duplicates of 80 (id 3) and 75 (id 9) the result is 80. A flag is needed because 0 is a
        // possible price.
        if (type == toInt(ItemPriceType::Base) && !haveBase) {
            base = price;
            haveBase = true;
        } else if (type == toInt(ItemPriceType::Member) && !haveMember) {
            member = price;
            haveMember = true;
        } else if (type == toInt(ItemPriceType::CardType) && !haveCardType &&
                   !q.isNull(QStringLiteral("intCardTypeID")) && q.value(1).toInt() == cardType) {
            // The null test in the condition is needed because a NULL card type reads as 0 and
            // would otherwise match a cardType of 0.
            card = price;
            haveCardType = true;
        }
    }
    q.close();
    if (!haveBase)
        base = GetItemSalePrice(itemId);
    if (basePrice)
        *basePrice = base;
    // The value -1 keeps "no price set" apart from a price of 0, so callers must test for it
    // before they calculate with the result.
    if (memberPrice)
        *memberPrice = haveMember ? member : Money::fromInt(-1);
    if (cardTypePrice)
        *cardTypePrice = haveCardType ? card : Money::fromInt(-1);
}
