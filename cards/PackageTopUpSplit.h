#pragma once

#include "core/Money.h"

#include <QList>
#include <QString>
#include <QStringList>

// One time item of a package card's top-up: the card type's rate, the
// times and account money deposited, their paid part, the times left.
struct TSplitItemRow
{
    int accountId = 0;
    int itemId = 0;
    QString itemCode;
    QString itemName;
    double rateTime = 0;
    Money rateMoney;
    double fundTime = 0;
    Money accountMoney;
    Money fundMoney;
    double timeSurplus = 0;
};

// The split of a package card's top-up over its stored-value account and
// its time items, edited in memory; the lines are booked by the top-up.
class TPackageTopUpSplit
{
public:
    // Loads the card's accounts (card id 0: none), the type's rates (type 0:
    // the card's type) and the incoming lines with their paid and total.
    void Load(int cardId, int cardTypeId, const QStringList& lines, Money paid, Money total);

    void SetPaid(Money paid);
    void SetGift(Money gift);
    // Times of a row: with a rate, its account money follows.
    void SetFundTime(int row, double times);
    // Account money of a row: its paid part follows.
    void SetAccountMoney(int row, Money money);
    // Adds a row for the item; raises "该项目已存在" when it has one. An item
    // with a sale price gets the rate 1 time for that price.
    void AddItem(int itemId);

    Money paid() const { return m_paid; }
    Money gift() const { return m_gift; }
    Money totalMoney() const { return m_paid + m_gift; }
    Money storedValue() const { return m_storedValue; }
    Money storedValueFund() const { return m_storedValueFund; }
    Money storedValueBalance() const { return m_balance; }
    Money itemsAccountMoney() const;
    // Stored value + the items' account money.
    Money lastTotal() const { return m_storedValue + itemsAccountMoney(); }

    QList<TSplitItemRow> rows;

    // The save checks (raise with their messages).
    void CheckSave() const;
    // The lines as the top-up books them, with paid and total. The paid
    // parts add up to the paid amount when the whole total is split.
    void Result(QStringList& lines, Money& paid, Money& total) const;

private:
    void recalc();
    Money share(Money money) const;

    Money m_paid;
    Money m_gift;
    Money m_storedValue;
    Money m_storedValueFund;
    Money m_balance;
};
