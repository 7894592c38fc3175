#pragma once

#include "core/Money.h"
#include "core/WriteChecks.h"

#include <QList>
#include <QString>
#include <functional>

// One time-item account of a package card with the change being typed.
struct TAdjustItemRow
{
    int accountId = 0; // 0: an item added here, no account yet
    int itemId = 0;
    QString itemCode;
    QString itemName;
    double rateTime = 0; // the card type's rate, else the row's own
    Money rateMoney;
    double timeSurplus = 0;
    Money accountSurplus;
    Money fundSurplus;
    double changeTime = 0;
    Money changeMoney;
    bool changed = false;
};

// The accounts of one package card and the exchange between its time items
// and its stored value. Changes go to the database at once through the
// ledger; refusals raise with their messages. Each change runs in one unit
// that reads the card's status again: a card lost, returned or exchanged on
// another workstation since it was loaded refuses it (EChangedElsewhere).
class TPackageAccountAdjust
{
public:
    void Load(int cardId);

    Money moneySurplus() const { return m_moneySurplus; }
    Money moneyFundSurplus() const { return m_moneyFundSurplus; }
    Money pointsSurplus() const { return m_points; }
    // Sum of the rows' change money.
    Money fundMoneyFromMoney() const;
    // "调后余额": stored value less the change money.
    Money moneyAfterChanged() const { return m_moneySurplus - fundMoneyFromMoney(); }
    Money totalAccountMoney() const;
    Money totalFundSurplus() const;
    bool shouldChange() const;

    QList<TAdjustItemRow> rows;

    // Types the change of times: proposes the change money (rate, else the
    // average value per time left). Refused when times left + change < 0.
    void SetChangeTime(int row, double times);
    // Types the change money; refused for a negative value per time.
    void SetChangeMoney(int row, Money money);
    // Adds an item without an account ("项目已经存在了" when it has a row).
    void AddItem(int itemId);

    // "计次数量调整": books the changed rows and reloads.
    void Exchange();
    // Moves a time-item account to another item and reloads.
    void ChangeItem(int row, int newItemId);
    // Drops the time items without times left and reloads.
    void ClearUsedUp();

private:
    // Opens the unit of a change and checks the card inside it.
    void change(const std::function<void()>& write);

    int m_cardId = 0;
    TLoadedState m_card;
    Money m_moneySurplus;
    Money m_moneyFundSurplus;
    Money m_points;
};
