#pragma once

#include "core/Money.h"
#include "core/StringObjectList.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

// What a sale bill gives its payment frame and card dialogs to reach the
// cards: the bill (its code, its card and what the bill shows of it) and
// the bookings of a payment over the member module, the account manager and
// the ledger. The sale bill keeps the bill's figures up to date; the payment
// frame's events call these members.
class TSaleCardPayments
{
public:
    // Money and old time cards are charged by the member module.
    TSaleCardPayments();
    virtual ~TSaleCardPayments() = default;

    // ---- the bill ----
    QString billCode = QStringLiteral("T000001");
    int cardId = 0;         // the card on the bill (0: none)
    int cardSaleType = 0;   // its sale type: 1 money, 2 time, 3 package
    double pointsRatio = 0; // the card's points ratio in percent ("积分比")
    Money minimumBalance;   // the card type's minimum balance
    Money shownBalance;     // the card balance the bill shows
    Money receivable;       // the bill's amount receivable

    // Puts a card on the bill: its sale type, points ratio, minimum balance
    // and balance as the member module's card query reads them (0: no card).
    void SetCard(int card);
    // Puts a card already read on the bill (a row of the member module's card
    // query with at least TDM_Member::UsableCardColumns(); empty: no card).
    // Nothing is read again: the summary of that card comes from the row.
    void SetCard(const QVariantMap& card);
    // The member module's card query for one card as a row (empty when there
    // is no such card).
    static QVariantMap ReadCard(int card);
    // The row of the card on the bill, as it was last put there (empty when
    // none): what the payment shows of the card.
    const QVariantMap& CardRow() const { return m_card; }

    // ---- money and old time cards ----
    // The member module's charge of a money or old time card and its
    // reversal (a test may replace them; cleared, paying or reversing on
    // such a card raises).
    std::function<int(bool checkOnly, int cardId, Money amount, int times, const QString& billCode,
                      Money* charged)>
        ChargeCardForSale;
    std::function<void(int payMode, int cardId, int times, const QString& billCode, int detailId)>
        ReverseCardCharge;

    // ---- the handlers ----
    // The summary a payment line shows: a package bill's card through the
    // account manager, any other card from the member module's card query;
    // empty when the card is not found.
    QString GetPaymentCardSummary(int card);
    // The usable card (status empty or 0) with that number; 0 when none.
    int FindActiveCardIDByNumber(const QString& cardNo);
    bool CheckSwipedCardPassword(int card, const QString& password);
    std::optional<TStringObjectList> GetCardTimeItems(int card);
    void GetMemberCreditInfo(int memberId, QString& text);
    // The booking checks the card's state and its balance (less the card
    // type's minimum) as they are now; a charge that books nothing raises.
    int PayFromStoredValue(bool checkOnly, int card, Money* realMoney, Money money);
    // A zero charge counts as the bill's amount receivable.
    int PayFromTimeCard(bool checkOnly, int card, Money* realMoney, int times);
    int PayWithPoints(bool checkOnly, int card, Money points);
    // Each line becomes a consumption of its Time; DetailID, FundMoney and
    // AccountMoney come back in the lines.
    int PayWithTimeItems(bool checkOnly, int card, QStringList& lines, const QString& code);
    int ChargeMemberCredit(bool checkOnly, int memberId, Money* realMoney, Money money);
    // Points for pay modes 1, 2, 6 and 10 with a card on the bill: real
    // money (above 0) times the points ratio / 100.
    int AwardPaymentPoints(bool checkOnly, int payMode, Money* points, Money realMoney, Money payMoney,
                           int card);
    void CancelAwardedPoints(int detailId, Money points);
    // Undoes one card booking of a saved payment line (for a counted
    // settlement the detail id is the payment line's id).
    void CancelPaymentBooking(int payMode, int detailId, int times, Money money);

private:
    void takeCard(int card, const QVariantMap& row);
    QVariantMap m_card; // the row of the card on the bill

protected:
    // Every booking asked for, as a "what:detail" text.
    virtual void booked(const QString& what) { Q_UNUSED(what); }
};
