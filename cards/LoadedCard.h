#pragma once

#include "core/Money.h"

#include <QString>

class QStandardItemModel;

// A card operation of the card management window (withdrawal, loss,
// activation, exchange, return) is based on the card as the window loaded
// it: a row of a card table (TDM_Member::NewCardTable). Another workstation
// may have changed the card since: a sale took money from it, a top-up added
// some, it was lost or returned. Inside the operation's unit the card is
// read again, and what the operation depends on refuses it when it changed
// (EChangedElsewhere, core/WriteChecks.h): the unit rolls back, nothing of
// the operation is stored, and the window shows the card as it is stored.
class TLoadedCard
{
public:
    // What an operation looks at: the status and its reason, the times and
    // the balance as the window shows it (a package card's is the paid part
    // of its stored-value account, TMemberCardManage::LoadCard).
    struct TState
    {
        int status = 0;
        QString reason;
        int times = 0;
        Money balance;
    };

    // The card of the row of the card table.
    TLoadedCard(const QStandardItemModel* card, int row = 0);

    int Id() const { return m_id; }
    const TState& Loaded() const { return m_loaded; }

    // Inside the unit: the card as it is stored now. Refuses with
    // "会员卡已被其他工作站删除" when it is gone, and with
    // "会员卡已被其他工作站修改，请重新打开" when its status or the reason of
    // its status is not the one loaded.
    TState RequireStatus() const;

    // The balance a package card shows and pays back: the paid part of its
    // stored-value account (0 without one).
    static Money PackagePaidPart(int cardId);

    // "卡余额已变更：" + what the card holds now + "，" + the rest.
    static QString ChangedText(const QString& now, const QString& rest);
    // The same with "卡上余额" and the balance.
    static QString BalanceChangedText(Money now, const QString& rest);

private:
    int m_id = 0;
    TState m_loaded;
};
