#pragma once

#include "core/Money.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

class TSaleBillController;

// The card type's lowest discount for the item's category (the card's type
// when the type is 0), when the card type has one.
std::optional<double> CardTypeCategoryDiscount(int cardTypeId, int cardId, int itemId);

// The windows and look-ups of other modules the buyer handling of the sale
// bill uses. The windows stay empty until their module installs them; the
// bill then goes without them (no status log, no picker).
struct TSaleBillBuyerLinks
{
    // Shows the loss/activate/exchange/return log of a card number; true
    // when it had rows.
    std::function<bool(const QString& cardNo)> ShowCardStatusLog;
    // The card list picker: a name=value text with CardNO, empty on Cancel.
    std::function<QString()> PickCard;
    // The member chooser: a member id, 0 on Cancel.
    std::function<int()> PickMemberId;
    // One of a member's cards: its number, empty on Cancel.
    std::function<QString(int memberId)> PickCardOfMember;
    // The member found by finger (0 none).
    std::function<int()> SearchMemberFingerprint;
    // The lowest discount of the card type for the item's category, when
    // the card type has one: the card types' table unless replaced.
    std::function<std::optional<double>(int cardTypeId, int cardId, int itemId)> FindCategoryDiscount =
        CardTypeCategoryDiscount;
};
TSaleBillBuyerLinks& SaleBillBuyerLinks();

// Who buys on the front-desk sale bill: the buyer types, the member card
// found by its number (typed, swiped, picked or by finger), the buyer fields
// the card writes into the bill, the card's default discounts and what the
// customer display shows. Runs without widgets over the bill's controller,
// which owns it; the window shows Card() and follows the signals.
class TSaleBillBuyer : public QObject
{
    Q_OBJECT
public:
    explicit TSaleBillBuyer(TSaleBillController* bill);

    // ---- the card ----
    // The card row (empty when none): intID, intCardTypeID, intMemberID,
    // vhrMemberCode, vhrMemberName, vhrCardNO, vhrSex, vhrMobilePhone,
    // vhrTel, Balance, decCredit, decDiscount, decJFRate, JF, intSaleType,
    // intTime, decMoneySurplus, decGainMoneyRote, dtmLiftTerminateTime,
    // decAccountMinimumMoney, vhrCardTypeName.
    const QVariantMap& Card() const { return m_card; }
    bool HasCard() const { return !m_card.isEmpty(); }
    // "享受折扣": the card's discount, 1 when none.
    double CardDiscount() const;
    // "消费方式": 1 money, 2 time, 3 package card; 0 without a card.
    int CardSaleType() const;

    // The usable card (status empty or 0) with that number; empty when none.
    static QVariantMap FindUsableCard(const QString& cardNo);

    // The member card state and the card row cleared; "提成系数" back to 1.
    void ClearMember();
    // Reads the card and, on a bill being edited, writes the buyer from it.
    // quiet: no status log (a stored bill being shown again).
    bool FillMemberByCardNo(const QString& number, bool quiet = false);
    // The card looked up for the bill on screen: type 3, the card, its
    // expiry, the new-mode default discount; false when not taken.
    bool LoadCardByNumber(const QString& number);
    // "当前会员卡已经到期." when the card's end time has come.
    bool CheckCardExpiry() const;

    // ---- ways in ----
    // False with its message on a void or settled bill.
    bool CanLookUp(bool withBang) const;
    // The number typed into the card-number field was left.
    void CardNumberEntered(const QString& number);
    // The card device reported a change: the card in it, when there is one.
    void CardDeviceChanged(bool present, bool systemCard, const QString& cardNo);
    // "选择会员": the card list picker (setting 212 forbids it).
    void PickCard();
    // "指纹": the member by finger, then one of his cards.
    void IdentifyByFingerprint();
    // "选择顾客...": a recorded customer without card.
    void PickBuyer();
    // The card of a stored bill shown again (from vhrBuyerCardCode).
    void ShowLoadedBillCard();
    // Reads the shown card again (its balances, points and times after a
    // booking) and shows it; the bill is not touched, its payment shows the
    // new balances.
    void RefreshCard();
    // Another window of this program changed the card on the bill (its
    // number, status or balances): the buyer shows the card as that change
    // left it, and a bill that holds the card's old number takes the new one.
    void FollowCard(const QVariantMap& row);
    // Shows the balances, points and times of a row of the card just read
    // (a row of the member module's card query); the bill and its payment
    // are not touched. True when they differ from what was shown; nothing
    // happens for a row of another card.
    bool TakeCardFigures(const QVariantMap& row);
    // Whether two rows of one card differ in what pays (balance, credit and
    // its account, points, times).
    static bool CardFiguresDiffer(const QVariantMap& a, const QVariantMap& b);

    // ---- discounts and display ----
    // Classic mode: every entry's discount by its item's default discount.
    void ReapplyDefaultDiscounts();
    // The receivable as the customer display shows it ("98", "12.5").
    static QString DisplayText(Money receivable);
    // Lamp 3 and the receivable on the customer display.
    static void ShowReceivable(Money receivable);

    // Number of the card with the number in a name=value text ("CardNO=").
    static QString CardNoOfPick(const QString& text);
    // The money text of the messages ("-120.50", "1,234.00").
    static QString MoneyText(Money money);

signals:
    void FocusCardNo();
    void FocusEntryGrid();
    // The card-number field is emptied.
    void ClearCardNoField();
    // The member display reads Card() again.
    void CardShown();

private:
    bool editing() const;
    void writeBuyerFromCard();
    void lookUpTyped(const QString& number);

    TSaleBillController* m_bill;
    QVariantMap m_card;
};
