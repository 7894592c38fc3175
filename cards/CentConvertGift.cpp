/*
 * Exchanges a card's points for a gift, holding one exchange in the object until it is booked.
 * LoadCard opens it, SetGift and SetAmount keep price, stock and cost current for display, and
 * CommitExchange checks everything again and books it in one transaction. Problems are warnings
 * while the exchange is being edited and raised errors at commit. After a booking the card, gift
 * and quantity stay loaded and the balance moves on to the points left.
 */
#include "cards/CentConvertGift.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/OwnWrites.h"
#include "core/TransactionGuard.h"
#include "core/WriteChecks.h"
#include "core/dm_DAO.h"
#include "members/MemberController.h"

namespace {

constexpr int kGiftExchangeKind = 2; // 积分换礼品

} // namespace

QString TCentConvertGiftExchange::StockShortMessage()
{
    // The stock message names a gift and its unit in front; the exchange
    // names neither.
    return QStringLiteral("%1%2 库存量不足").arg(QString(), QString());
}

void TCentConvertGiftExchange::Clear()
{
    *this = TCentConvertGiftExchange();
}

// Clearing first means a card id of 0 or less leaves a closed exchange, and a new card never
// inherits the gift or quantity of the one before.
void TCentConvertGiftExchange::LoadCard(int cardId, const QString& cardNo, const QString& memberName,
                                        const QString& cardTypeName, Money pointsBalance)
{
    Clear();
    if (cardId <= 0)
        return;
    m_cardId = cardId;
    m_cardNo = cardNo;
    m_memberName = memberName;
    m_cardTypeName = cardTypeName;
    m_balance = pointsBalance;
}

// Either factor at 0 or below gives 0, so a negative quantity cannot produce a negative cost that
// would add points. A quantity of 3 at 50 points costs 150.
Money TCentConvertGiftExchange::TotalPoints(Money quantity, Money price)
{
    if (quantity > Money() && price > Money())
        return price.mul(quantity.toDouble());
    return Money();
}

QStringList TCentConvertGiftExchange::SetGift(int giftId)
{
    QStringList warnings;
    if (!IsOpen())
        return warnings;
    m_giftId = giftId;
    Money price = m_centPrice;
    Money stock = m_stock;
    // Price and stock go in with the values held so far and are taken back from the call.
    MemberController->GetGiftPointsAndStock(giftId, price, stock);
    m_centPrice = price;
    m_stock = stock;
    // The default quantity has to be set before the cost and the stock comparison, which both use
    // it.
    if (m_amount.isZero())
        m_amount = Money::fromInt(1);
    m_totalCent = TotalPoints(m_amount, m_centPrice);
    // With stock 2 and quantity 3 the stock warning is given; the balance is tested separately, so
    // both warnings can come back together.
    if (m_stock <= Money() || m_stock < m_amount)
        warnings << StockShortMessage();
    if (m_totalCent > m_balance)
        warnings << QStringLiteral("积分余额不足");
    return warnings;
}

void TCentConvertGiftExchange::SetAmount(Money amount)
{
    m_amount = amount;
    m_totalCent = TotalPoints(m_amount, m_centPrice);
}

// Refreshes the object as well as checking it: price, stock and cost are those of the stored gift
// afterwards, and may differ from what SetGift showed. CommitExchange books these refreshed
// values.
bool TCentConvertGiftExchange::ValidateExchange()
{
    if (!IsOpen())
        return false;
    if (m_giftId <= 0)
        RaiseError(QStringLiteral("请选择礼品"));
    if (m_amount <= Money())
        RaiseError(QStringLiteral("兑换数量必须大于0"));
    // Starts from 0 and not from the held values, so an earlier price or stock cannot pass the
    // check in place of the stored one.
    Money price;
    Money stock;
    MemberController->GetGiftPointsAndStock(m_giftId, price, stock);
    if (stock <= Money() || stock < m_amount)
        RaiseError(StockShortMessage());
    m_centPrice = price;
    m_stock = stock;
    m_totalCent = TotalPoints(m_amount, m_centPrice);
    // Compares with the balance given to LoadCard or left by the last booking; CommitExchange
    // compares again with the stored one.
    if (m_totalCent > m_balance)
        RaiseError(QStringLiteral("积分余额不足"));
    m_centSurplus = m_balance - m_totalCent;
    return true;
}

int TCentConvertGiftExchange::CommitExchange()
{
    const QSqlDatabase db = DMSys->Connection();
    // One unit: the check sees the stock and price the booking is based on,
    // and the points, the exchange row and the stock change together.
    TransactionGuard unit(db);
    if (!ValidateExchange())
        return 0;
    // A bill of this program's desk that holds the card follows the points.
    TOwnWrite own(db, {{QStringLiteral("Member_CardInfo"), m_cardId}}, QStringLiteral("积分兑换"));
    // The points left are those of the card as stored now: another
    // workstation may have added or taken points since the card was loaded.
    const Money stored = dm_DAO->GetCardPointsSurplus(m_cardId);
    WriteCheck::Require(!(m_totalCent > stored), WriteCheck::ModifiedText(QStringLiteral("会员卡")));
    // Replaces the value from ValidateExchange. If 500 points were loaded, 300 are stored now and
    // the cost is 200, 100 are left and not 300; with a cost of 400 the line above raises.
    m_centSurplus = stored - m_totalCent;
    const int detail = MemberController->ApplyPointsOperation(
        kGiftExchangeKind, m_cardId, m_cardNo, m_memberName, m_cardTypeName, m_totalCent, m_centSurplus);
    // Leaves before the commit, so nothing is booked and the held balance is unchanged.
    if (detail < 1)
        return 0;
    TDAOQuery row(db,
                  QStringLiteral("insert into CentConvertGift (intMemberCardID, vhrMemberCardNO,"
                                 " vhrMemberName, vhrMemberCardType, intGiftID, decCentPrice, decAmount,"
                                 " decTotalCent, decCentSurplus, dtmCreateTime, intCreateManID,"
                                 " vhrCreateMan) values (:card, :cardNo, :member, :cardType, :gift, :price,"
                                 " :amount, :total, :surplus, :time, :manId, :man)"));
    row.bind(QStringLiteral("card"), m_cardId);
    row.bind(QStringLiteral("cardNo"), m_cardNo);
    row.bind(QStringLiteral("member"), m_memberName);
    row.bind(QStringLiteral("cardType"), m_cardTypeName);
    row.bind(QStringLiteral("gift"), m_giftId);
    row.bind(QStringLiteral("price"), m_centPrice.toVariant());
    row.bind(QStringLiteral("amount"), m_amount.toVariant());
    row.bind(QStringLiteral("total"), m_totalCent.toVariant());
    row.bind(QStringLiteral("surplus"), m_centSurplus.toVariant());
    row.bind(QStringLiteral("time"), DMSys->GetNow());
    row.bind(QStringLiteral("manId"), DMSys->CurrentUser().UserID.trimmed().toInt());
    row.bind(QStringLiteral("man"), DMSys->CurrentUser().UserName);
    row.execute();
    const int id = int(row.lastInsertId());
    MemberController->DecreaseGiftStock(m_giftId, m_amount);
    own.Written();
    unit.commit();
    // Moved on after the commit, so a failed booking does not lower the balance that the next
    // check uses.
    m_balance = m_centSurplus;
    return id;
}
