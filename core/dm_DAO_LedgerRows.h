#pragma once

// The rows of the member account ledger as its bookings read and write them
// (only for the data-access object's ledger files). Every statement is
// prepared once per connection.
//
// Exactness: amounts carry the four decimals the ledger stores. A share of a
// deposit follows the deposit's ratio, except the share that uses a deposit
// up, which takes what the deposit still holds (its paid part less the paid
// parts of its matches), so the matches of a deposit add up to exactly what
// it held.
#include "core/DAOStatement.h"
#include "core/DMSys.h"
#include "core/Money.h"
#include "core/SharedCodes.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"
#include "core/dm_DAO_LedgerBook.h"

#include <QDateTime>
#include <QPointer>
#include <algorithm>
#include <vector>

// The balances of an account: its opening values and the sums the database
// keeps on its row (see db/0110_ledger_running_sums.sql).
struct Tdm_DAO::AccountRow
{
    bool found = false;
    int type = 1;
    int memberId = 0;
    Money startMoney;
    int startTime = 0;
    Money startDecTime;
    Money startFund;
    Money detailMoney;
    Money detailDecTime;
    qint64 detailWholeTime = 0;
    Money openMoney;
    Money openDecTime;
    qint64 openWholeTime = 0;

    Money moneyBalance() const { return startMoney + detailMoney; }
    Money decTimesBalance() const { return startDecTime + detailDecTime; }
    qint64 wholeTimesBalance() const { return startTime + detailWholeTime; }
    bool wholeLedger() const
    {
        return type == toInt(MemberAccountType::MemberCredit) || type == toInt(MemberAccountType::Points);
    }
};

// The unit a walk over deposits works in.
enum class LedgerUnitKind
{
    Money,
    WholeTimes,
    DecimalTimes
};

// A deposit as the walks read and change it.
struct LedgerDeposit
{
    int id = 0;
    Money accountMoney;      // decAccountMoney
    Money decAccountTime;    // decAccountTime
    qint64 wholeTime = 0;    // intAccountTime
    Money fund;              // decFundMoney
    Money surplus;           // decSurplus
    Money decTimeSurplus;    // decTimeSurplus
    qint64 wholeSurplus = 0; // intTimeSurplus
    bool changed = false;

    // Amount and remainder in the unit.
    Money amount(LedgerUnitKind unit) const
    {
        switch (unit) {
        case LedgerUnitKind::Money:
            return accountMoney;
        case LedgerUnitKind::WholeTimes:
            return Money::fromInt(wholeTime);
        case LedgerUnitKind::DecimalTimes:
            return decAccountTime;
        }
        return Money();
    }
    Money remainder(LedgerUnitKind unit) const
    {
        switch (unit) {
        case LedgerUnitKind::Money:
            return surplus;
        case LedgerUnitKind::WholeTimes:
            return Money::fromInt(wholeSurplus);
        case LedgerUnitKind::DecimalTimes:
            return decTimeSurplus;
        }
        return Money();
    }
    void take(LedgerUnitKind unit, Money part)
    {
        switch (unit) {
        case LedgerUnitKind::Money:
            surplus -= part;
            break;
        case LedgerUnitKind::WholeTimes:
            wholeSurplus -= part.raw() / Money::Scale;
            break;
        case LedgerUnitKind::DecimalTimes:
            decTimeSurplus -= part;
            break;
        }
        changed = true;
    }
    // The paid part that goes with a remainder, by the deposit's ratio.
    Money paidHeld(LedgerUnitKind unit, Money held) const
    {
        return fund.mulRatio(held.raw(), amount(unit).raw());
    }
    // The paid part that goes with part of the remainder: what the paid part
    // held falls by, so that the shares of a deposit never add up to more
    // than its paid part.
    Money shareOf(LedgerUnitKind unit, Money part) const
    {
        const Money held = remainder(unit);
        return paidHeld(unit, held) - paidHeld(unit, held - part);
    }
};

// Column values of a new movement; null values stay empty.
struct LedgerNewDetail
{
    int accountId = 0;
    AccountDetailType dataType = AccountDetailType::Deposit;
    int property = 1;
    QVariant key;
    QVariant accountMoney;
    QVariant accountTime;
    QVariant decAccountTime;
    QVariant fundMoney;
    QVariant surplus;
    QVariant timeSurplus;
    QVariant decTimeSurplus;
    QVariant refId;
};

class Tdm_DAO::LedgerRows
{
public:
    explicit LedgerRows(Tdm_DAO& dao)
        : m_dao(dao), m_db(dao.Connection()), m_book(m_db, dao.m_statements.get())
    {}

    const QSqlDatabase& db() const { return m_db; }
    TDAOStatementCache& cache() { return *m_dao.m_statements; }
    // Every ledger row is written through the book.
    TLedgerBook& book() { return m_book; }

    bool readAccount(int accountId, AccountRow* row)
    {
        TDAOStatement q(
            cache(), m_db,
            QStringLiteral("select intType, intMemberID, decStartMoney, intStartTime, decStartTime,"
                           " decStartFundMoney, decDetailMoney, decDetailTime, intDetailTime,"
                           " decOpenMoney, decOpenTime, intOpenTime from Member_Account where intID=?"));
        q.exec({accountId});
        *row = AccountRow();
        if (!q.next())
            return false;
        row->found = true;
        row->type = q.isNull(0) ? 1 : q.toInt(0);
        row->memberId = q.toInt(1);
        row->startMoney = q.money(2);
        row->startTime = q.toInt(3);
        row->startDecTime = q.money(4);
        row->startFund = q.money(5);
        row->detailMoney = q.money(6);
        row->detailDecTime = q.money(7);
        row->detailWholeTime = q.toLongLong(8);
        row->openMoney = q.money(9);
        row->openDecTime = q.money(10);
        row->openWholeTime = q.toLongLong(11);
        return true;
    }

    // The account's deposits that still hold something of the unit, in
    // booking order.
    std::vector<LedgerDeposit> openDeposits(int accountId, LedgerUnitKind unit)
    {
        // The literal conditions let the database use the index that holds
        // only such deposits.
        static const QString columns =
            QStringLiteral("select intID, decAccountMoney, decAccountTime, intAccountTime, decFundMoney,"
                           " decSurplus, decTimeSurplus, intTimeSurplus from Member_AccountDetail"
                           " where intAccountID=? and intDataType=1 and ");
        QString sql = columns;
        if (unit == LedgerUnitKind::Money)
            sql += QStringLiteral("decSurplus>0 order by intID");
        else if (unit == LedgerUnitKind::DecimalTimes)
            sql += QStringLiteral("decTimeSurplus>0 order by intID");
        else
            sql += QStringLiteral("intTimeSurplus>0 order by intID");
        TDAOStatement q(cache(), m_db, sql);
        q.exec({accountId});
        std::vector<LedgerDeposit> out;
        while (q.next()) {
            LedgerDeposit d;
            d.id = q.toInt(0);
            d.accountMoney = q.money(1);
            d.decAccountTime = q.money(2);
            d.wholeTime = q.toLongLong(3);
            d.fund = q.money(4);
            d.surplus = q.money(5);
            d.decTimeSurplus = q.money(6);
            d.wholeSurplus = q.toLongLong(7);
            out.push_back(d);
        }
        return out;
    }

    // What a deposit's paid part still holds: its paid part less the paid
    // parts of the matches it supplies, never below 0 nor above the paid
    // part.
    Money paidLeft(const LedgerDeposit& d)
    {
        TDAOStatement q(cache(), m_db,
                        QStringLiteral("select sum(cast(round(coalesce(decFundMoney,0)*10000) as integer))"
                                       " from member_accountpaymoneydetails where intPayADID=?"));
        q.exec({d.id});
        const Money used = q.next() ? Money::fromRaw(q.toLongLong(0)) : Money();
        return std::clamp(d.fund - used, Money(), std::max(d.fund, Money()));
    }

    // The share of a deposit for a part taken in the unit: by the ratio, or,
    // when the part uses the deposit up, what its paid part still holds.
    // alreadyTaken is what this walk took of it before without writing it.
    Money share(const LedgerDeposit& d, LedgerUnitKind unit, Money part, Money alreadyTaken = Money())
    {
        if (part == d.remainder(unit))
            return std::max(Money(), paidLeft(d) - alreadyTaken);
        return d.shareOf(unit, part);
    }

    int insertDetail(const LedgerNewDetail& d)
    {
        TLedgerDetail row;
        row.accountId = d.accountId;
        row.dataType = toInt(d.dataType);
        row.opType = opTypeText(d.dataType, d.property);
        row.key = d.key;
        row.property = d.property;
        row.accountMoney = d.accountMoney;
        row.accountTime = d.accountTime;
        row.decAccountTime = d.decAccountTime;
        row.fundMoney = d.fundMoney;
        row.surplus = d.surplus;
        row.timeSurplus = d.timeSurplus;
        row.decTimeSurplus = d.decTimeSurplus;
        row.time = now();
        row.opMan = Tdm_DAO::OperatorMark();
        row.refId = d.refId;
        return m_book.AddDetail(row);
    }

    void insertMatch(int adId, int payAdId, Money money, qint64 wholeTimes, Money decTimes, Money paid,
                     bool paidOnlyWhenPositive = false)
    {
        m_book.AddMatch(adId, payAdId, money, wholeTimes, decTimes, paid, paidOnlyWhenPositive);
    }

    // Writes the remainders of the deposits a walk changed.
    void storeRemainders(const std::vector<LedgerDeposit>& deposits, bool money, bool decTimes,
                         bool wholeTimes)
    {
        for (const LedgerDeposit& d : deposits) {
            if (!d.changed)
                continue;
            if (money)
                m_book.SetMoneyRemainder(d.id, d.surplus);
            if (decTimes)
                m_book.SetDecTimeRemainder(d.id, d.decTimeSurplus);
            if (wholeTimes)
                m_book.SetWholeTimeRemainder(d.id, d.wholeSurplus);
        }
    }

    // Sets the paid part (and, when given, the money) of a movement.
    void completeMovement(int id, Money paid, const QVariant& money = QVariant(), bool setMoney = false)
    {
        if (setMoney)
            m_book.SetPaidPartAndMoney(id, paid, money);
        else
            m_book.SetPaidPart(id, paid);
    }

    // Changes the paid part of a taking movement (withdrawal, consumption or
    // service charge) of the account.
    void addToMovementPaid(int movement, int accountId, Money delta)
    {
        if (delta.isZero())
            return;
        Money paid;
        {
            TDAOStatement r(cache(), m_db,
                            QStringLiteral("select decFundMoney from Member_AccountDetail where intID=?"
                                           " and intAccountID=? and intDataType in (2, 3, 5)"));
            r.exec({movement, accountId});
            if (!r.next())
                return;
            paid = r.money(0) + delta;
        }
        completeMovement(movement, paid);
    }

    // The paid part that an opening value (money or times) still holds:
    // its paid part less what the takes without a deposit carried away of
    // it, never below 0, nor above the money left of the opening (money
    // unit). A take that wrote a paid part (a withdrawal's take from the
    // opening) carried that; one that wrote none (an open match of a
    // consumption) carried the opening's paid part in its ratio. An opening
    // of 0 keeps its paid part as it is.
    Money openingPaid(int accountId, LedgerUnitKind unit, Money basis, Money open, Money startFund)
    {
        if (!(basis > Money()) || !(startFund > Money()))
            return startFund;
        const Money left = std::clamp(basis - open, Money(), basis);
        Money paidTaken, takenWithPaid;
        if (open > Money()) {
            // From the open matches (few, and found through their empty
            // deposit) to their movements, as the settlement reads them.
            static const QString head = QStringLiteral(
                "select sum(cast(round(coalesce(m.decFundMoney,0)*10000) as integer)), sum(%1)"
                " from member_accountpaymoneydetails m cross join Member_AccountDetail d"
                " where d.intID=m.intADID and d.intAccountID=? and (m.intPayADID is null or m.intPayADID=0)"
                " and coalesce(m.decFundMoney,0)>0 and %2");
            static const QString moneySql =
                head.arg(QStringLiteral("cast(round(coalesce(m.decMoney,0)*10000) as integer)"),
                         QStringLiteral("coalesce(m.decMoney,0)>0 and coalesce(m.decTime,0)=0"
                                        " and coalesce(m.intTime,0)=0"));
            static const QString decTimesSql =
                head.arg(QStringLiteral("cast(round(coalesce(m.decTime,0)*10000) as integer)"),
                         QStringLiteral("coalesce(m.decTime,0)>0"));
            static const QString wholeTimesSql =
                head.arg(QStringLiteral("coalesce(m.intTime,0)*10000"),
                         QStringLiteral("coalesce(m.intTime,0)>0 and coalesce(m.decMoney,0)=0"));
            TDAOStatement q(cache(), m_db,
                            unit == LedgerUnitKind::Money          ? moneySql
                            : unit == LedgerUnitKind::DecimalTimes ? decTimesSql
                                                                   : wholeTimesSql);
            q.exec({accountId});
            if (q.next()) {
                paidTaken = Money::fromRaw(q.toLongLong(0));
                takenWithPaid = Money::fromRaw(q.toLongLong(1));
            }
        }
        const Money takenWithoutPaid = std::clamp(open - takenWithPaid, Money(), basis);
        const Money held = startFund - paidTaken - startFund.mulRatio(takenWithoutPaid.raw(), basis.raw());
        const Money most = unit == LedgerUnitKind::Money ? std::min(startFund, left) : startFund;
        return std::clamp(held, Money(), most);
    }

    // Paid part of the deposits that hold something of the unit.
    Money depositsPaid(int accountId, LedgerUnitKind unit)
    {
        Money paid;
        for (const LedgerDeposit& d : openDeposits(accountId, unit))
            paid += d.paidHeld(unit, d.remainder(unit));
        return paid;
    }

    // Queues the announcement of a changed account for the commit of the
    // unit it was changed in.
    void announce(int accountId)
    {
        QPointer<Tdm_DAO> dao(&m_dao);
        TransactionGuard::afterCommit(
            m_db,
            [dao, accountId] {
                if (dao)
                    emit dao->AccountChanged(accountId);
            },
            QStringLiteral("dm_DAO/account/%1/%2").arg(quintptr(&m_dao)).arg(accountId));
    }

    static QString opTypeText(AccountDetailType type, int property)
    {
        switch (type) {
        case AccountDetailType::Deposit:
            return QStringLiteral("账户充值");
        case AccountDetailType::Withdrawal:
            return QStringLiteral("账户取款");
        case AccountDetailType::Consumption:
            return QStringLiteral("账户消费");
        case AccountDetailType::Reversal:
            return property > 0 ? QStringLiteral("消费取消") : QStringLiteral("充值取消");
        case AccountDetailType::ServiceCharge:
            return QStringLiteral("扣服务费");
        }
        return QString();
    }

    // Every time stamp of the ledger comes from the program clock.
    static QDateTime now() { return DMSys ? DMSys->GetNow() : QDateTime::currentDateTime(); }

private:
    Tdm_DAO& m_dao;
    QSqlDatabase m_db;
    TLedgerBook m_book;
};
