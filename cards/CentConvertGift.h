#pragma once

#include "core/Money.h"

#include <QString>
#include <QStringList>

// One exchange of a card's points for a quantity of one gift, as the
// exchange frame holds it until it is committed: the card it is bound to,
// the chosen gift with its points price and stock, the quantity and the
// points it costs.
class TCentConvertGiftExchange
{
public:
    // Forgets the card and the exchange; the exchange is closed.
    void Clear();
    // Binds to a card and opens an empty exchange; a card id of 0 or less
    // only clears.
    void LoadCard(int cardId, const QString& cardNo, const QString& memberName, const QString& cardTypeName,
                  Money pointsBalance);
    bool IsOpen() const { return m_cardId > 0; }

    // The gift chosen: its points price and stock are taken, a quantity of
    // 0 becomes 1 and the points are recomputed. Answers the warnings the
    // user should see (" 库存量不足", "积分余额不足"); they stop nothing.
    QStringList SetGift(int giftId);
    // The quantity typed: the points are recomputed.
    void SetAmount(Money amount);

    // quantity x price when both are above 0, else 0.
    static Money TotalPoints(Money quantity, Money price);

    // Checks the exchange against the gift as stored now, and takes the
    // gift's current points price. Raises "请选择礼品", "兑换数量必须大于0",
    // " 库存量不足" or "积分余额不足"; false when no exchange is open.
    bool ValidateExchange();
    // Validates, then takes the points from the card, stores the exchange
    // and lowers the gift's stock: all three, or (on any failure) none.
    // The points left come from the card's balance read inside the unit;
    // when points taken on another workstation meanwhile leave too few,
    // EChangedElsewhere is raised.
    // Answers the exchange id; 0 when nothing was booked. Validation
    // failures are raised with their message.
    int CommitExchange();

    int CardID() const { return m_cardId; }
    QString CardNO() const { return m_cardNo; }
    Money PointsBalance() const { return m_balance; }
    int GiftID() const { return m_giftId; }
    Money Stock() const { return m_stock; }
    Money Amount() const { return m_amount; }
    Money CentPrice() const { return m_centPrice; }
    Money TotalCent() const { return m_totalCent; }
    // The card's points left after the committed exchange (the balance the
    // next exchange of the same card starts from).
    Money CentSurplus() const { return m_centSurplus; }

    static QString StockShortMessage();

private:
    int m_cardId = 0;
    QString m_cardNo;
    QString m_memberName;
    QString m_cardTypeName;
    Money m_balance;
    int m_giftId = 0;
    Money m_stock;
    Money m_amount;
    Money m_centPrice;
    Money m_totalCent;
    Money m_centSurplus;
};
