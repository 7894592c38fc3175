#pragma once

#include "core/Money.h"
#include "core/PickList.h"

#include <QList>
#include <QString>

// One package item of the card type with what the loaded deposit mode puts
// on it: times and account money (empty when the mode has no line for it).
struct TDepositModeItem
{
    int itemId = 0;
    QString itemCode;
    QString itemName;
    Money ratioMoney; // the item's time ratio: money buys times
    double ratioTime = 0;
    bool hasRatio = false;
    bool hasFundTime = false;
    double fundTime = 0;
    bool hasAccountMoney = false;
    Money accountMoney;
};

// The deposit modes of one package card type: a paid and a gift amount, times
// for some of the type's items and the rest as stored value. Modes are created
// and deleted at once; the edits of the loaded mode are written by
// SaveDepositMode in one transaction. Database errors and refusals raise.
class TDepositModes
{
public:
    // Lists the card types (only the given one when an id and a caption are
    // passed, else every package type in use) and loads the chosen one.
    // Raises "尚未设置“通卡”类型的会员卡类型 !" when no type is listed.
    void Open(int cardTypeId, bool readOnly, const QString& caption);
    // Loads the type's items and modes and the first mode.
    void SelectCardType(int cardTypeId);
    // Loads a mode of the listed ones (0: none); clears the changed flag.
    void LoadDepositMode(int modeId);

    void SetFundTime(int index, bool empty, double times);
    void SetAccountMoney(int index, bool empty, Money money);
    void SetPaid(Money money);
    void SetGift(Money money);

    Money paid() const { return m_paid; }
    Money gift() const { return m_gift; }
    Money totalMoney() const { return m_paid + m_gift; }
    // The sum of the items' account money to cents.
    Money timeFund() const;
    // Stored value of the mode: paid + gift - timeFund.
    Money storedValue() const { return totalMoney() - timeFund(); }
    bool dirty() const { return m_dirty; }
    bool readOnly() const { return m_readOnly; }
    int cardTypeId() const { return m_cardTypeId; }
    int modeId() const { return m_modeId; }
    bool singleType() const { return m_singleType; }

    TPickList cardTypes;
    TPickList modes;
    QList<TDepositModeItem> items;

    // Writes the loaded mode: refused (raises) for a read-only type, an item
    // with negative times, or a stored value below 0.
    void SaveDepositMode();
    // A new mode of the card type with the next code and totals 0; loads it.
    // Raises "未设置新增存款模式名称" for an empty name.
    int AddMode(const QString& name);
    // Deletes the loaded mode with its lines; loads the first one left.
    void DeleteMode();

private:
    void refillModes();

    int m_cardTypeId = 0;
    int m_modeId = 0;
    bool m_readOnly = false;
    bool m_singleType = false;
    bool m_dirty = false;
    Money m_paid;
    Money m_gift;
    Money m_carriedFundMoney;
};
