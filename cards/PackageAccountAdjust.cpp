/*
 * Works on a copy of one package card's accounts. Load fills the rows and the card's totals, the
 * Set methods and AddItem alter only that copy, and Exchange, ChangeItem and ClearUsedUp write to
 * the database. The writers share change(), which checks the card inside a transaction and loads
 * everything again afterwards. Load therefore has to come first, and a successful write discards
 * typed changes that it did not book.
 */
#include "cards/PackageAccountAdjust.h"

#include "cards/PackageItemRow.h"
#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"
#include "core/vx_StrTools.h"

#include <QStringList>

namespace {

// Turns a number of times into a scaled integer for mulRatio. Numerator and denominator both pass
// through here, so the scale cancels out: 2.5 of 10 times is a quarter.
std::int64_t timesRawPackageAccountAdjust(double t)
{
    return Money::fromDouble(t).raw();
}

// Twelve significant digits hide binary noise, so 0.1 + 0.2 is written as 0.3.
QString numberText(double v)
{
    return QString::number(v, 'g', 12);
}

// An item that cannot be found keeps its row under a placeholder name, so its balance stays
// visible.
void lookUpItem(TAdjustItemRow& r)
{
    if (!PackageItemRow::LookUp(r.itemId, &r.itemCode, &r.itemName)) {
        r.itemCode = QStringLiteral("?");
        r.itemName = QStringLiteral("[找不到该项目]");
    }
}

} // namespace

// The inner block ends the unit before the reload starts. When the check or the write throws,
// neither commit nor Load is reached, and the typed changes remain in the rows.
void TPackageAccountAdjust::change(const std::function<void()>& write)
{
    {
        TransactionGuard unit(DMSys->Connection());
        m_card.Check(DMSys->Connection());
        write();
        unit.commit();
    }
    Load(m_cardId);
}

void TPackageAccountAdjust::Load(int cardId)
{
    m_cardId = cardId;
    m_card = TLoadedState(QStringLiteral("会员卡"));
    m_card.Record(QStringLiteral("select intStatus, vhrStatusReason from Member_CardInfo where intID = ?"),
                  {cardId});
    // Taken before the accounts are read, so a status change that happens during loading is still
    // noticed by the check in change().
    m_card.Take(DMSys->Connection());
    rows.clear();
    m_moneySurplus = m_moneyFundSurplus = Money();
    QSqlDatabase db = DMSys->Connection();
    // The rate is joined with left joins because a card type may have none for an item. The
    // account must still be listed then; its rate reads as 0 and SetChangeTime uses the average
    // value instead.
    TDAOQuery q(db, QStringLiteral("select s.intItemID, s.intAccountID, a.decMoneySurplus, a.decTimeSurplus,"
                                   " a.decFundSurplus, r.decTime, r.decMoney from Card_AccountSet s"
                                   " join Member_Account a on a.intID=s.intAccountID"
                                   " left join Member_CardInfo c on c.intID=s.intCardID"
                                   " left join CardType_ConsumeItemSet r on r.intCardTypeID=c.intCardTypeID"
                                   " and r.intItemID=s.intItemID"
                                   " where s.intCardID=:card order by s.intID"));
    q.bind(QStringLiteral("card"), cardId);
    q.open();
    while (q.next()) {
        const int item = q.value(0).toInt();
        // Item -1 is the card's stored-value account. It feeds the stored-value totals and gets no
        // row, and other ids below 1 are skipped.
        if (item == -1) {
            m_moneySurplus = Money::fromVariant(q.value(2));
            m_moneyFundSurplus = Money::fromVariant(q.value(4));
            continue;
        }
        if (item <= 0)
            continue;
        TAdjustItemRow r;
        r.itemId = item;
        r.accountId = q.value(1).toInt();
        r.accountSurplus = Money::fromVariant(q.value(2));
        r.timeSurplus = q.value(3).toDouble();
        r.fundSurplus = Money::fromVariant(q.value(4));
        r.rateTime = q.value(5).toDouble();
        r.rateMoney = Money::fromVariant(q.value(6));
        rows.append(r);
    }
    q.close();
    for (TAdjustItemRow& r : rows)
        lookUpItem(r);
    m_points = dm_DAO->GetCardPointsSurplus(cardId);
}

Money TPackageAccountAdjust::fundMoneyFromMoney() const
{
    Money sum;
    for (const TAdjustItemRow& r : rows)
        sum += r.changeMoney;
    return sum;
}

// Adds up the balances as loaded; typed changes do not enter this total or the fund total.
Money TPackageAccountAdjust::totalAccountMoney() const
{
    Money sum = m_moneySurplus;
    for (const TAdjustItemRow& r : rows)
        sum += r.accountSurplus;
    return sum;
}

Money TPackageAccountAdjust::totalFundSurplus() const
{
    Money sum = m_moneyFundSurplus;
    for (const TAdjustItemRow& r : rows)
        sum += r.fundSurplus;
    return sum;
}

bool TPackageAccountAdjust::shouldChange() const
{
    for (const TAdjustItemRow& r : rows)
        if (r.changed)
            return true;
    return false;
}

// Proposes money in proportion to the times. At a rate of 200 for 10 times, adding 3 proposes 60.
// Without a rate, 4 times left worth 100 make a change of -1 propose -25. With neither to go by,
// the money already typed is kept, and a change of 0 clears it.
void TPackageAccountAdjust::SetChangeTime(int row, double times)
{
    TAdjustItemRow& r = rows[row];
    if (r.timeSurplus + times < 0)
        RaiseError(QStringLiteral("调整后的次数不能小于 0"));
    Money money = r.changeMoney;
    if (times == 0)
        money = Money();
    else if (r.rateTime > 0)
        money = r.rateMoney.mulRatio(timesRawPackageAccountAdjust(times), timesRawPackageAccountAdjust(r.rateTime));
    else if (r.timeSurplus > 0)
        money = r.accountSurplus.mulRatio(timesRawPackageAccountAdjust(times), timesRawPackageAccountAdjust(r.timeSurplus));
    // Times and money must move in the same direction, or the price per time would be negative.
    // The row is written only after this check, so a refusal leaves it unchanged.
    if (times != 0 && money.raw() != 0 && ((money.raw() < 0) != (times < 0)))
        RaiseError(QStringLiteral("调整计次单价不能小于 0"));
    r.changeTime = times;
    r.changeMoney = money;
    r.changed = true;
}

void TPackageAccountAdjust::SetChangeMoney(int row, Money money)
{
    TAdjustItemRow& r = rows[row];
    // The direction is compared only when both numbers are nonzero, so money may be typed before
    // the times.
    if (r.changeTime != 0 && money.raw() != 0 && ((money.raw() < 0) != (r.changeTime < 0)))
        RaiseError(QStringLiteral("调整计次单价不能小于 0"));
    r.changeMoney = money;
    r.changed = true;
}

void TPackageAccountAdjust::AddItem(int itemId)
{
    TAdjustItemRow r = PackageItemRow::Added(rows, itemId, QStringLiteral("项目已经存在了"));
    lookUpItem(r);
    rows.append(r);
}

void TPackageAccountAdjust::Exchange()
{
    // Money added to items is taken from the stored value: with 100 stored, changes of 60 and -20
    // leave 60. Exactly 0 left is still accepted.
    if (moneyAfterChanged() < Money())
        RaiseError(QStringLiteral("储值账户可用余额不足不能进行调整"));
    QStringList lines;
    for (const TAdjustItemRow& r : rows) {
        if (r.changeTime == 0)
            continue;
        QString line;
        Tvx_StrTools::SetEncodedParamValue(line, QStringLiteral("ItemID"), QString::number(r.itemId));
        Tvx_StrTools::SetEncodedParamValue(line, QStringLiteral("Time"), numberText(r.changeTime));
        Tvx_StrTools::SetEncodedParamValue(line, QStringLiteral("AccountMoney"), r.changeMoney.toString(4));
        lines << line;
    }
    change([&] { dm_DAO->ExchangeCardTimesAndMoney(m_cardId, QString(), lines); });
}

void TPackageAccountAdjust::ChangeItem(int row, int newItemId)
{
    // Choosing nothing or the same item returns without a write or a reload, so typed changes
    // survive.
    if (newItemId == 0 || newItemId == rows.at(row).itemId)
        return;
    const int oldItemId = rows.at(row).itemId;
    change([&] { dm_DAO->ChangeCardTimeItem(m_cardId, oldItemId, newItemId); });
}

void TPackageAccountAdjust::ClearUsedUp()
{
    change([&] { dm_DAO->DeleteUsedUpTimeItemAccounts(m_cardId); });
}
