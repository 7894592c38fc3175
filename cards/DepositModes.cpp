/*
 * Edits the deposit modes of a card type: how much is paid in, how much is given on top, and how
 * the sum is split between the stored value account and items counted in times. Open picks a card
 * type, SelectCardType loads its items and modes, and LoadDepositMode fills the amounts of one
 * mode. The setters change these in memory and mark them dirty until SaveDepositMode writes them
 * in one transaction and loads them again. Mode id 0 means that no mode is selected.
 */
#include "cards/DepositModes.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"

#include <QHash>

namespace {

// Item id under which a mode's detail rows keep the stored value account; the other detail rows
// carry the id of a product item.
const int kStoredValueItem = -1;

// Gives a number of times as a raw integer in Money's scale. Both sides of a ratio go through it,
// so the scale cancels out.
std::int64_t timesRaw(double times)
{
    return Money::fromDouble(times).raw();
}

} // namespace

void TDepositModes::Open(int cardTypeId, bool readOnly, const QString& caption)
{
    m_readOnly = readOnly;
    cardTypes.clear();
    // With an id and a caption the choice is limited to that one type; otherwise the list is
    // filled from the database and the id is just the preferred entry.
    m_singleType = cardTypeId > 0 && !caption.isEmpty();
    if (m_singleType)
        cardTypes.append(caption, cardTypeId);
    else
        dm_DAO->FillCardTypeList(cardTypes, 3);
    if (cardTypes.isEmpty())
        RaiseError(QStringLiteral("尚未设置“通卡”类型的会员卡类型 !"));
    // An id that is not in the list falls back to the first entry, which exists because an empty
    // list was refused above.
    const int at = cardTypes.indexOfId(cardTypeId);
    SelectCardType(cardTypes.idAt(at < 0 ? 0 : at));
}

// Items have to be loaded before the mode, since LoadDepositMode writes the mode's times and
// amounts into the entries of items. Unsaved edits of the mode shown before are dropped.
void TDepositModes::SelectCardType(int cardTypeId)
{
    m_cardTypeId = cardTypeId;
    items.clear();
    // The left join keeps an item whose product row is gone; it shows with empty code and name.
    TDAOQuery q(
        DMSys->Connection(),
        QStringLiteral("select s.intItemID, p.vhrCode, p.vhrName, s.decMoney, s.decTime"
                       " from CardType_ConsumeItemSet s left join ProductItem p on p.intID=s.intItemID"
                       " where s.intCardTypeID=:type order by s.intID"));
    q.bind(QStringLiteral("type"), cardTypeId);
    q.open();
    while (q.next()) {
        TDepositModeItem it;
        it.itemId = q.value(0).toInt();
        it.itemCode = q.value(1).toString();
        it.itemName = q.value(2).toString();
        // Both halves are needed here, since SetFundTime can work out an amount from a complete
        // ratio and from nothing less.
        it.hasRatio = !q.value(3).isNull() && !q.value(4).isNull();
        it.ratioMoney = Money::fromVariant(q.value(3));
        it.ratioTime = q.value(4).toDouble();
        items.append(it);
    }
    q.close();
    refillModes();
    LoadDepositMode(modes.isEmpty() ? 0 : modes.idAt(0));
}

void TDepositModes::refillModes()
{
    modes.clear();
    dm_DAO->FillFundModeList(modes, m_cardTypeId);
}

// Everything is reset before reading, so a mode without rows shows zeros and no leftovers. The
// list of modes must be current, because an id that is not in it is treated as 0.
void TDepositModes::LoadDepositMode(int modeId)
{
    m_modeId = modes.indexOfId(modeId) >= 0 ? modeId : 0;
    m_paid = m_gift = m_carriedFundMoney = Money();
    for (TDepositModeItem& it : items) {
        it.hasFundTime = it.hasAccountMoney = false;
        it.fundTime = 0;
        it.accountMoney = Money();
    }
    if (m_modeId != 0) {
        QSqlDatabase db = DMSys->Connection();
        TDAOQuery m(
            db, QStringLiteral("select decTotalMoney, decFundMoney from CardType_FundMode where intID=:id"));
        m.bind(QStringLiteral("id"), m_modeId);
        m.open();
        if (m.next()) {
            m_paid = Money::fromVariant(m.value(1));
            // The table stores the total and the paid part, and the gift is the difference: a
            // total of 1000 with 800 paid gives a gift of 200.
            m_gift = Money::fromVariant(m.value(0)) - m_paid;
        }
        m.close();
        TDAOQuery q(db,
                    QStringLiteral("select intItemID, decTime, decMoney, decFundMoney"
                                   " from CardType_FundModeDetails where intFundModeID=:id order by intID"));
        q.bind(QStringLiteral("id"), m_modeId);
        q.open();
        while (q.next()) {
            const int item = q.value(0).toInt();
            if (item == kStoredValueItem) {
                // This figure has no setter here; it is kept so that SaveDepositMode can write it
                // back unchanged. The row's decMoney is not read, as the save works out the stored
                // value afresh.
                m_carriedFundMoney = Money::fromVariant(q.value(3));
                continue;
            }
            // A detail row whose item is no longer set up for the card type matches no entry and
            // is skipped.
            for (TDepositModeItem& it : items)
                if (it.itemId == item) {
                    it.hasFundTime = !q.value(1).isNull();
                    it.fundTime = q.value(1).toDouble();
                    it.hasAccountMoney = !q.value(2).isNull();
                    it.accountMoney = Money::fromVariant(q.value(2));
                }
        }
    }
    m_dirty = false;
}

// Entering times also proposes the account money from the item's ratio and replaces an amount
// typed before; SetAccountMoney can still override it afterwards. The index must be a valid
// position in items.
void TDepositModes::SetFundTime(int index, bool empty, double times)
{
    TDepositModeItem& it = items[index];
    it.hasFundTime = !empty;
    it.fundTime = empty ? 0 : times;
    // A ratio time of 0 would be a division by zero, so the amount is then left as it is.
    if (it.hasRatio && !empty && it.ratioTime != 0) {
        it.hasAccountMoney = true;
        // At 100 money for 3 times, 1 time gives 33.33 and 6 times give 200.
        it.accountMoney = it.ratioMoney.mulRatio(timesRaw(it.fundTime), timesRaw(it.ratioTime)).rounded2();
    }
    m_dirty = true;
}

void TDepositModes::SetAccountMoney(int index, bool empty, Money money)
{
    TDepositModeItem& it = items[index];
    it.hasAccountMoney = !empty;
    it.accountMoney = empty ? Money() : money;
    m_dirty = true;
}

void TDepositModes::SetPaid(Money money)
{
    m_paid = money;
    m_dirty = true;
}

void TDepositModes::SetGift(Money money)
{
    m_gift = money;
    m_dirty = true;
}

// Entries without account money hold 0, so they can be summed without asking the flag.
Money TDepositModes::timeFund() const
{
    Money sum;
    for (const TDepositModeItem& it : items)
        sum += it.accountMoney;
    return sum.rounded2();
}

// All refusals come before the transaction starts, so they leave the table and the edited values
// as they were. Without a selected mode the call returns quietly.
void TDepositModes::SaveDepositMode()
{
    if (m_readOnly)
        RaiseError(QStringLiteral("该卡类型不是本店创建的，充值模式不能被修改"));
    if (m_modeId == 0)
        return;
    for (const TDepositModeItem& it : items)
        if (it.fundTime < 0)
            RaiseError(QStringLiteral("计次充值数量不能小于 0"));
    if (storedValue() < Money())
        RaiseError(QStringLiteral("储值账户金额不能小于 0,请调整开卡存款总额、充值赠送金额或计次项目充值"));

    QSqlDatabase db = DMSys->Connection();
    TransactionGuard unit(db);
    {
        TDAOQuery q(db, QStringLiteral("update CardType_FundMode set decTotalMoney=:total, decFundMoney=:paid"
                                       " where intID=:id"));
        q.bind(QStringLiteral("total"), totalMoney().toVariant());
        q.bind(QStringLiteral("paid"), m_paid.toVariant());
        q.bind(QStringLiteral("id"), m_modeId);
        q.execute();
    }
    // Maps an item id to its existing detail row. Where an item has several rows, the one with the
    // lowest id is kept.
    QHash<int, int> lineOfItem;
    {
        TDAOQuery q(db, QStringLiteral("select intID, intItemID from CardType_FundModeDetails"
                                       " where intFundModeID=:id order by intID"));
        q.bind(QStringLiteral("id"), m_modeId);
        q.open();
        while (q.next())
            if (!lineOfItem.contains(q.value(1).toInt()))
                lineOfItem.insert(q.value(1).toInt(), q.value(0).toInt());
    }
    // Updates the item's known row or inserts one; 0 from the map means there is none. The mode
    // and item ids are bound for the insert alone, as the update text has no such placeholders.
    auto writeLine = [&](int item, const QVariant& time, const QVariant& money, const QVariant& fund) {
        const int line = lineOfItem.value(item, 0);
        TDAOQuery q(db, line != 0
                            ? QStringLiteral("update CardType_FundModeDetails set decTime=:t, decMoney=:m,"
                                             " decFundMoney=:f where intID=:line")
                            : QStringLiteral("insert into CardType_FundModeDetails (intFundModeID,"
                                             " intItemID, decTime, decMoney, decFundMoney)"
                                             " values (:mode, :item, :t, :m, :f)"));
        if (line != 0) {
            q.bind(QStringLiteral("line"), line);
        } else {
            q.bind(QStringLiteral("mode"), m_modeId);
            q.bind(QStringLiteral("item"), item);
        }
        q.bind(QStringLiteral("t"), time);
        q.bind(QStringLiteral("m"), money);
        q.bind(QStringLiteral("f"), fund);
        q.execute();
    };
    // The stored value line is written on every save, even at 0, with an empty time and the
    // carried fund money.
    writeLine(kStoredValueItem, QVariant(), storedValue().toVariant(), m_carriedFundMoney.toVariant());
    for (const TDepositModeItem& it : items) {
        const int line = lineOfItem.value(it.itemId, 0);
        // Empty and 0 times mean the same here: the item is not part of the mode, so its row is
        // removed and no row with 0 times is kept.
        if (!it.hasFundTime || it.fundTime == 0) {
            if (line != 0) {
                TDAOQuery d(db, QStringLiteral("delete from CardType_FundModeDetails where intID=:id"));
                d.bind(QStringLiteral("id"), line);
                d.execute();
            }
            continue;
        }
        writeLine(it.itemId, it.fundTime, it.hasAccountMoney ? it.accountMoney.toVariant() : QVariant(),
                  QVariant());
    }
    unit.commit();
    // Reads back what was stored, which also clears the dirty mark; done after the commit, so a
    // failed save keeps the edits and the mark.
    LoadDepositMode(m_modeId);
}

int TDepositModes::AddMode(const QString& name)
{
    // Trimmed for the test alone; the name is stored as it was typed.
    if (name.trimmed().isEmpty())
        RaiseError(QStringLiteral("未设置新增存款模式名称"));
    if (m_readOnly)
        RaiseError(QStringLiteral("卡类型不是本店创建的，充值模式不能被修改"));
    TDAOQuery q(
        DMSys->Connection(),
        QStringLiteral("insert into CardType_FundMode (intCardTypeID, vhrCode, vhrName, decTotalMoney,"
                       " decFundMoney) values (:type, :code, :name, 0, 0)"));
    q.bind(QStringLiteral("type"), m_cardTypeId);
    q.bind(QStringLiteral("code"), dm_DAO->NextFundModeCode());
    q.bind(QStringLiteral("name"), name);
    q.execute();
    const int id = int(q.lastInsertId());
    // The new mode must be in the list before it is loaded, otherwise LoadDepositMode would not
    // find its id and would select nothing. It opens with total and paid at 0.
    refillModes();
    LoadDepositMode(id);
    return id;
}

void TDepositModes::DeleteMode()
{
    if (m_modeId == 0)
        return;
    QSqlDatabase db = DMSys->Connection();
    // The mode and its details go together, so an error in between does not leave detail rows
    // without their mode.
    TransactionGuard unit(db);
    TDAOQuery q(db, QStringLiteral("delete from CardType_FundMode where intID=:id"));
    q.bind(QStringLiteral("id"), m_modeId);
    q.execute();
    dm_DAO->DeleteFundModeDetails(m_modeId);
    unit.commit();
    refillModes();
    // The list was refilled without the deleted mode, so the first remaining one is opened; with
    // none left, 0 clears the amounts.
    LoadDepositMode(modes.isEmpty() ? 0 : modes.idAt(0));
}
