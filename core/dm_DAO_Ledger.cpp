// The member account ledger of the data-access object: accounts, their
// movements, first-in matching of taking movements against deposits, open
// matches and their settlement, cancellations and balances.
//
// Two families share the tables: the decimal ledger keeps times in the
// decimal columns (card stored value, package accounts), the whole-times
// ledger in the whole-number columns (member credit, points). Money is
// handled alike in both.
//
// Every writing operation is one unit (see dm_DAO_Unit.h) that begins before
// the operation reads anything, so its checks and its booking see the same
// balances even when another program books on the same account. Balances
// come from the sums the account row keeps (maintained by the database with
// every movement and match) and from the deposits that still hold
// something, never from the whole history; RepairAccount rebuilds the sums
// from every row.
//
// Money that a consumption or a sale debit takes is what a person asked
// for: it is rounded to cents (half away from zero) before the balance is
// checked, and booked so, except where the balance meets it at the cent:
// then the whole balance is taken (AmountAtTheCent), so that a card paying
// the balance it shows is left at exactly 0. Deposits keep the four
// decimals they are given (values moved from times carry them), and so do
// points.
#include "core/dm_DAO.h"

#include "core/Errors.h"
#include "core/SharedCodes.h"
#include "core/dm_DAO_LedgerRows.h"
#include "core/dm_DAO_Unit.h"

#include <QHash>
#include <QList>
#include <algorithm>
#include <vector>

namespace {

const QString kInsufficientMoney = QStringLiteral("账户余额不足或透支额度不足或消费后余额小于账户最低限额");
const QString kInsufficientTimes = QStringLiteral("账户次数不足或透支额度不足");
const QString kInsufficientWhole = QStringLiteral("账户余额不足或透支额度不足");
const QString kInsufficientForWithdrawal = QStringLiteral("账户余额不足或取款后余额低于账户最低限额");
const QString kConsumptionGone = QStringLiteral("消费明细不存在或已取消");
const QString kDepositGone = QStringLiteral("账户明细不存在或已取消");
const QString kDepositUsed = QStringLiteral("该存款已被用于扣款,不能取消");
const QString kDepositVanished = QStringLiteral("账户充值变更明细无效");
const QString kLedgerBadArguments = QStringLiteral("调用参数有误");
const QString kCardNotFound = QStringLiteral("没有找到会员卡,不能扣款");
const QString kSaleCharge = QStringLiteral("前台收银");

Money ofWhole(qint64 n)
{
    return Money::fromInt(n);
}

qint64 wholeOf(Money m)
{
    return m.raw() / Money::Scale;
}

} // namespace

// ---------------------------------------------------------------- comparison

int Tdm_DAO::CompareMoney(Money a, Money b)
{
    return Money::compare2(a, b);
}

int Tdm_DAO::CompareMoney(double a, double b)
{
    return CompareMoney(Money::fromDouble(a), Money::fromDouble(b));
}

Money Tdm_DAO::AmountAtTheCent(Money asked, Money balance, std::optional<Money> limit)
{
    // The bound meets the amount: no more than the bound.
    if (limit && *limit < asked && CompareMoney(*limit, asked) == 0)
        return *limit;
    // The balance meets the amount: all of it, nothing left below the cent.
    if (balance > Money() && CompareMoney(balance, asked) == 0 && (!limit || balance <= *limit))
        return balance;
    return asked;
}

// ---------------------------------------------------------------- balances

Money Tdm_DAO::minimumBalance(const AccountRow& row)
{
    if (row.type != toInt(MemberAccountType::PackageStoredValue))
        return Money();
    LedgerRows rows(*this);
    TDAOStatement q(
        rows.cache(), rows.db(),
        QStringLiteral("select t.decAccountMinimumMoney from Member_CardInfo c"
                       " inner join Member_CardType t on t.intID=c.intCardTypeID where c.intID=?"));
    q.exec({row.memberId});
    return q.next() ? q.money(0) : Money();
}

Money Tdm_DAO::GetAccountMoneySurplus(int accountId, Money* paidPart)
{
    if (paidPart)
        *paidPart = Money();
    LedgerRows rows(*this);
    AccountRow row;
    if (!rows.readAccount(accountId, &row))
        return Money();
    if (paidPart)
        *paidPart =
            rows.openingPaid(accountId, LedgerUnitKind::Money, row.startMoney, row.openMoney, row.startFund) +
            rows.depositsPaid(accountId, LedgerUnitKind::Money);
    return row.moneyBalance();
}

int Tdm_DAO::GetAccountTimesSurplus(int accountId, Money* paidPart)
{
    if (paidPart)
        *paidPart = Money();
    LedgerRows rows(*this);
    AccountRow row;
    if (!rows.readAccount(accountId, &row))
        return 0;
    if (paidPart)
        *paidPart = rows.openingPaid(accountId, LedgerUnitKind::WholeTimes, ofWhole(row.startTime),
                                     ofWhole(row.openWholeTime), row.startFund) +
                    rows.depositsPaid(accountId, LedgerUnitKind::WholeTimes);
    return int(row.wholeTimesBalance());
}

void Tdm_DAO::GetAccountSurplus(int accountId, Money* money, Money* times, Money* paidPart, Money* minimum)
{
    LedgerRows rows(*this);
    AccountRow row;
    rows.readAccount(accountId, &row);
    if (money)
        *money = row.found ? row.moneyBalance() : Money();
    if (times)
        *times = row.found ? row.decTimesBalance() : Money();
    if (paidPart) {
        *paidPart = Money();
        if (row.found) {
            // The times-based paid part once the account has moved times,
            // else the money-based one.
            if (!row.detailDecTime.isZero())
                *paidPart = rows.openingPaid(accountId, LedgerUnitKind::DecimalTimes, row.startDecTime,
                                             row.openDecTime, row.startFund) +
                            rows.depositsPaid(accountId, LedgerUnitKind::DecimalTimes);
            else
                *paidPart = rows.openingPaid(accountId, LedgerUnitKind::Money, row.startMoney, row.openMoney,
                                             row.startFund) +
                            rows.depositsPaid(accountId, LedgerUnitKind::Money);
        }
    }
    if (minimum)
        *minimum = row.found ? minimumBalance(row) : Money();
}

void Tdm_DAO::RecalcAccount(int accountId)
{
    Money money, times, paid;
    GetAccountSurplus(accountId, &money, &times, &paid, nullptr);
    LedgerRows rows(*this);
    TDAOStatement q(rows.cache(), rows.db(),
                    QStringLiteral("update Member_Account set decMoneySurplus=?, decTimeSurplus=?,"
                                   " decFundSurplus=? where intID=?"));
    q.exec({money.toVariant(), times.toVariant(), paid.toVariant(), accountId});
}

void Tdm_DAO::RecalcAccountWhole(int accountId, int mode)
{
    Money moneyPaid, timesPaid;
    const Money money = GetAccountMoneySurplus(accountId, &moneyPaid);
    const int times = GetAccountTimesSurplus(accountId, &timesPaid);
    Money m, f;
    int t = 0;
    if (mode == 1) {
        m = money;
        f = moneyPaid;
    } else if (mode == 2) {
        t = times;
        f = timesPaid;
    } else {
        m = money;
        t = times;
        f = moneyPaid > Money() ? moneyPaid : (timesPaid > Money() ? timesPaid : Money());
    }
    LedgerRows rows(*this);
    TDAOStatement q(rows.cache(), rows.db(),
                    QStringLiteral("update Member_Account set decMoneySurplus=?, intTimeSurplus=?,"
                                   " decFundSurplus=? where intID=?"));
    q.exec({m.toVariant(), t, f.toVariant(), accountId});
}

void Tdm_DAO::RepairAccount(int accountId)
{
    LedgerRows rows(*this);
    LedgerUnit unit(rows.db());
    AccountRow row;
    if (!rows.readAccount(accountId, &row))
        return;
    TDAOQuery d(rows.db(),
                QStringLiteral("select %1, %2, sum(coalesce(intProperty,0)*coalesce(intAccountTime,0))"
                               " from Member_AccountDetail where intAccountID=:a")
                    .arg(TLedgerBook::SignedSumRaw(QStringLiteral("decAccountMoney")),
                         TLedgerBook::SignedSumRaw(QStringLiteral("decAccountTime"))));
    d.bind(QStringLiteral("a"), accountId);
    d.open();
    d.next();
    const Money detailMoney = Money::fromRaw(d.value(0).toLongLong());
    const Money detailTime = Money::fromRaw(d.value(1).toLongLong());
    const qint64 detailWhole = d.value(2).toLongLong();
    d.close();
    TDAOQuery o(rows.db(),
                QStringLiteral("select sum(cast(round(coalesce(m.decMoney,0)*10000) as integer)),"
                               " sum(cast(round(coalesce(m.decTime,0)*10000) as integer)),"
                               " sum(coalesce(m.intTime,0)) from member_accountpaymoneydetails m"
                               " inner join Member_AccountDetail d on d.intID=m.intADID"
                               " where d.intAccountID=:a and (m.intPayADID is null or m.intPayADID=0)"));
    o.bind(QStringLiteral("a"), accountId);
    o.open();
    o.next();
    const Money openMoney = Money::fromRaw(o.value(0).toLongLong());
    const Money openTime = Money::fromRaw(o.value(1).toLongLong());
    const qint64 openWhole = o.value(2).toLongLong();
    o.close();
    TDAOQuery w(rows.db(), QStringLiteral("update Member_Account set decDetailMoney=:dm, decDetailTime=:dt,"
                                          " intDetailTime=:dw, decOpenMoney=:om, decOpenTime=:ot,"
                                          " intOpenTime=:ow where intID=:a"));
    w.bind(QStringLiteral("dm"), detailMoney.toVariant());
    w.bind(QStringLiteral("dt"), detailTime.toVariant());
    w.bind(QStringLiteral("dw"), detailWhole);
    w.bind(QStringLiteral("om"), openMoney.toVariant());
    w.bind(QStringLiteral("ot"), openTime.toVariant());
    w.bind(QStringLiteral("ow"), openWhole);
    w.bind(QStringLiteral("a"), accountId);
    w.execute();
    if (row.wholeLedger())
        RecalcAccountWhole(accountId, 3);
    else
        RecalcAccount(accountId);
    rows.announce(accountId);
    unit.commit();
}

// ---------------------------------------------------------------- matches

void Tdm_DAO::AddPayMoneyDetail(int adId, int payAdId, Money money, Money times, Money paidPart)
{
    LedgerRows(*this).insertMatch(adId, payAdId, money, 0, times, paidPart);
}

void Tdm_DAO::AddPayMoneyDetailWhole(int adId, int payAdId, Money money, int times, Money paidPart)
{
    LedgerRows(*this).insertMatch(adId, payAdId, money, times, Money(), paidPart);
}

// ---------------------------------------------------------------- deposits

int Tdm_DAO::DepositAccount(int accountId, const QString& key, Money money, Money times, Money paidPart)
{
    if (money.isNegative() || times.isNegative())
        RaiseError(kLedgerBadArguments);
    LedgerRows rows(*this);
    LedgerUnit unit(rows.db());
    LedgerNewDetail d;
    d.accountId = accountId;
    d.dataType = AccountDetailType::Deposit;
    d.property = 1;
    d.key = key;
    d.accountMoney = money.toVariant();
    d.surplus = money.toVariant();
    d.decAccountTime = times.toVariant();
    d.decTimeSurplus = times.toVariant();
    d.fundMoney = paidPart.toVariant();
    const int id = rows.insertDetail(d);
    settleOpenMatches(accountId, false);
    RecalcAccount(accountId);
    rows.announce(accountId);
    unit.commit();
    return id;
}

int Tdm_DAO::DepositAccountWhole(int accountId, int times, const QString& key, Money paidPart, Money money)
{
    if (money.isNegative() || times < 0)
        RaiseError(kLedgerBadArguments);
    LedgerRows rows(*this);
    LedgerUnit unit(rows.db());
    LedgerNewDetail d;
    d.accountId = accountId;
    d.dataType = AccountDetailType::Deposit;
    d.property = 1;
    d.key = key;
    const bool moneyUnit = money > Money();
    if (moneyUnit) {
        d.accountMoney = money.toVariant();
        d.surplus = money.toVariant();
    } else {
        d.accountTime = times;
        d.timeSurplus = times;
    }
    d.fundMoney = paidPart.toVariant();
    const int id = rows.insertDetail(d);
    settleOpenMatches(accountId, true);
    RecalcAccountWhole(accountId, moneyUnit ? 1 : 2);
    rows.announce(accountId);
    unit.commit();
    return id;
}

// ---------------------------------------------------------------- consumption

int Tdm_DAO::ConsumeAccount(int accountId, int dataType, Money moneyLimit, Money timesLimit, Money money,
                            Money times, const QString& key, bool checkOnly, Money* paidPart,
                            Money* moneyEquivalent)
{
    if (paidPart)
        *paidPart = Money();
    if (moneyEquivalent)
        *moneyEquivalent = Money();
    // Amounts are never negative: the sign of a movement is its direction.
    if ((dataType != toInt(AccountDetailType::Consumption) &&
         dataType != toInt(AccountDetailType::ServiceCharge)) ||
        money.isNegative() || times.isNegative())
        RaiseError(kLedgerBadArguments);
    // Money taken is what a person asked for: booked in cents.
    money = money.rounded2();
    const bool timesUnit = times > Money();

    LedgerRows rows(*this);
    LedgerUnit unit(rows.db());
    AccountRow account;
    rows.readAccount(accountId, &account);
    const Money balance = account.found ? account.moneyBalance() : Money();
    const Money timesBalance = account.found ? account.decTimesBalance() : Money();
    const Money minimum = account.found ? minimumBalance(account) : Money();
    // A minimum balance holds whatever the limit; without one the limit
    // extends the balance. A negative minimum switches the check off.
    std::optional<Money> most;
    if (minimum > Money())
        most = balance - minimum;
    else if (minimum.isZero() && !moneyLimit.isNegative())
        most = balance + moneyLimit;
    if (most && CompareMoney(*most, money) == -1)
        RaiseError(kInsufficientMoney);
    if (!timesLimit.isNegative() && !(timesBalance + timesLimit >= times))
        RaiseError(kInsufficientTimes);
    if (!timesUnit)
        money = AmountAtTheCent(money, balance, most);

    LedgerNewDetail d;
    d.accountId = accountId;
    d.dataType = AccountDetailType(dataType);
    d.property = -1;
    d.key = key;
    if (timesUnit)
        d.decAccountTime = times.toVariant();
    else
        d.accountMoney = money.toVariant();
    const int id = rows.insertDetail(d);

    Money paid, equivalent;
    const LedgerUnitKind kind = timesUnit ? LedgerUnitKind::DecimalTimes : LedgerUnitKind::Money;
    std::vector<LedgerDeposit> deposits = rows.openDeposits(accountId, kind);
    Money left = timesUnit ? times : money;
    for (LedgerDeposit& dep : deposits) {
        if (!(left > Money()))
            break;
        const Money remainder = dep.remainder(kind);
        const Money part = std::min(remainder, left);
        const Money share = rows.share(dep, kind, part);
        if (timesUnit) {
            // The money value of the times; the times that use the deposit up
            // take the money it still holds.
            const Money equiv =
                part == remainder
                    ? dep.surplus
                    : std::min(dep.surplus, dep.accountMoney.mulRatio(part.raw(), dep.decAccountTime.raw()));
            rows.insertMatch(id, dep.id, equiv, 0, part, share);
            dep.surplus -= equiv;
            equivalent += equiv;
        } else {
            rows.insertMatch(id, dep.id, part, 0, Money(), share);
        }
        dep.take(kind, part);
        left -= part;
        paid += share;
    }
    rows.storeRemainders(deposits, true, timesUnit, false);
    // Money the deposits do not cover stays open until a deposit settles it;
    // times they do not cover are not matched.
    if (!timesUnit && left > Money())
        rows.insertMatch(id, 0, left, 0, Money(), Money());

    rows.completeMovement(id, paid, equivalent.toVariant(), timesUnit);
    RecalcAccount(accountId);
    if (paidPart)
        *paidPart = paid;
    if (moneyEquivalent)
        *moneyEquivalent = equivalent;
    if (checkOnly) {
        unit.discard();
        return 0;
    }
    rows.announce(accountId);
    unit.commit();
    return id;
}

int Tdm_DAO::ConsumeAccountWhole(int accountId, int timesLimit, Money moneyLimit, Money money, int times,
                                 const QString& key, bool checkOnly, Money* paidPart)
{
    if (paidPart)
        *paidPart = Money();
    if (money.isNegative() || times < 0)
        RaiseError(kLedgerBadArguments);

    LedgerRows rows(*this);
    LedgerUnit unit(rows.db());
    AccountRow account;
    rows.readAccount(accountId, &account);
    // Money is taken in cents; points keep the ledger's four decimals (a
    // point below the cent is worth what it is).
    if (account.type != toInt(MemberAccountType::Points))
        money = money.rounded2();
    const bool moneyUnit = money > Money();
    const Money balance = account.found ? account.moneyBalance().rounded2() : Money();
    const qint64 timesBalance = account.found ? account.wholeTimesBalance() : 0;
    if (!moneyLimit.isNegative() && CompareMoney(balance + moneyLimit, money) == -1)
        RaiseError(kInsufficientWhole);
    if (timesLimit >= 0 && qint64(timesLimit) + timesBalance < times)
        RaiseError(kInsufficientWhole);

    LedgerNewDetail d;
    d.accountId = accountId;
    d.dataType = AccountDetailType::Consumption;
    d.property = -1;
    d.key = key;
    if (moneyUnit)
        d.accountMoney = money.toVariant();
    else
        d.accountTime = times;
    const int id = rows.insertDetail(d);

    const LedgerUnitKind kind = moneyUnit ? LedgerUnitKind::Money : LedgerUnitKind::WholeTimes;
    std::vector<LedgerDeposit> deposits = rows.openDeposits(accountId, kind);
    Money left = moneyUnit ? money : ofWhole(times);
    Money paid;
    for (LedgerDeposit& dep : deposits) {
        if (!(left > Money()))
            break;
        const Money part = std::min(dep.remainder(kind), left);
        const Money share = rows.share(dep, kind, part);
        if (moneyUnit)
            rows.insertMatch(id, dep.id, part, 0, Money(), share);
        else
            rows.insertMatch(id, dep.id, Money(), wholeOf(part), Money(), share);
        dep.take(kind, part);
        left -= part;
        paid += share;
    }
    rows.storeRemainders(deposits, moneyUnit, false, !moneyUnit);
    if (left > Money()) {
        if (moneyUnit)
            rows.insertMatch(id, 0, left, 0, Money(), Money());
        else
            rows.insertMatch(id, 0, Money(), wholeOf(left), Money(), Money());
    }

    rows.completeMovement(id, paid);
    RecalcAccountWhole(accountId, moneyUnit ? 1 : 2);
    if (paidPart)
        *paidPart = paid;
    if (checkOnly) {
        unit.discard();
        return 0;
    }
    rows.announce(accountId);
    unit.commit();
    return id;
}

// ---------------------------------------------------------------- sale debits of money cards

QString Tdm_DAO::CardChargeRefusal(int cardId)
{
    LedgerRows rows(*this);
    TDAOStatement q(
        rows.cache(), rows.db(),
        QStringLiteral("select vhrCardNO, intStatus, vhrStatusReason from Member_CardInfo where intID=?"));
    q.exec({cardId});
    if (!q.next())
        return kCardNotFound;
    if (q.value(1).isNull() || q.value(1).toInt() == 0)
        return QString();
    const QString reason = q.value(2).toString();
    QString state = QStringLiteral("已停用");
    if (reason == QStringLiteral("挂失"))
        state = QStringLiteral("已挂失");
    else if (reason == QStringLiteral("退卡"))
        state = QStringLiteral("已退卡");
    return QStringLiteral("会员卡【%1】%2,不能扣款").arg(q.value(0).toString(), state);
}

void Tdm_DAO::RequireChargeableCard(int cardId)
{
    const QString refusal = CardChargeRefusal(cardId);
    if (!refusal.isEmpty())
        RaiseError(refusal);
}

std::optional<Money> Tdm_DAO::SaleDebitLimit(Money balance, Money credit, Money minimum)
{
    // As every consumption of the ledger: a minimum balance holds whatever
    // the credit; without one the card's credit extends the balance.
    if (minimum > Money())
        return balance - minimum;
    if (minimum.isZero())
        return balance + std::max(credit, Money());
    return std::nullopt;
}

// A money card's balance (the movements of the accounts linked to it),
// its credit and its type's minimum balance; all 0 without the card.
void Tdm_DAO::readCardMoney(int cardId, Money* balance, Money* credit, Money* minimum)
{
    LedgerRows rows(*this);
    TDAOStatement q(rows.cache(), rows.db(),
                    QStringLiteral("select ") +
                        TLedgerBook::CardMovementsBalanceRaw(QStringLiteral("c.intID")) +
                        QStringLiteral(", c.decCredit, t.decAccountMinimumMoney from Member_CardInfo c"
                                       " left join Member_CardType t on t.intID=c.intCardTypeID"
                                       " where c.intID=?"));
    q.exec({cardId});
    const bool found = q.next();
    if (balance)
        *balance = found ? Money::fromRaw(q.value(0).toLongLong()) : Money();
    if (credit)
        *credit = found ? q.money(1) : Money();
    if (minimum)
        *minimum = found ? q.money(2) : Money();
}

int Tdm_DAO::ChargeCardMoneyForSale(int cardId, Money amount, const QString& key, const QString& opMan)
{
    if (amount.isNegative())
        RaiseError(kLedgerBadArguments);
    amount = amount.rounded2();
    LedgerRows rows(*this);
    LedgerUnit unit(rows.db());
    // Read inside the unit: a desk settling on the same card at the same
    // time waits for this one and then sees its debit.
    RequireChargeableCard(cardId);
    const int accountId = EnsureCardMoneyAccount(cardId);
    {
        // The data type is part of the text: a value bound there is
        // compared with the conditions of the ledger's partial indexes, and
        // SQLite then prepares the statement again at every run.
        // A debit that took the whole balance for the amount is the same
        // debit: amounts are compared at the cent.
        static const QString sql =
            QStringLiteral("select decAccountMoney from Member_AccountDetail where intAccountID=?"
                           " and intDataType=%1 and vhrOPType=? and vhrOPKey=? and intProperty=-1")
                .arg(toInt(AccountDetailType::Consumption));
        TDAOStatement same(rows.cache(), rows.db(), sql);
        same.exec({accountId, kSaleCharge, key});
        while (same.next()) {
            if (CompareMoney(same.money(0), amount) == 0) {
                unit.commit();
                return 0;
            }
        }
    }
    Money balance, credit, minimum;
    readCardMoney(cardId, &balance, &credit, &minimum);
    const std::optional<Money> limit = SaleDebitLimit(balance, credit, minimum);
    if (limit && CompareMoney(*limit, amount) == -1)
        RaiseError(minimum > Money() ? kInsufficientMoney : kInsufficientWhole);
    amount = AmountAtTheCent(amount, balance, limit);
    TLedgerDetail charge;
    charge.accountId = accountId;
    charge.dataType = toInt(AccountDetailType::Consumption);
    charge.opType = kSaleCharge;
    charge.key = key;
    charge.property = -1;
    charge.accountMoney = amount.toVariant();
    charge.opMan = opMan;
    charge.time = LedgerRows::now();
    const int id = rows.book().AddDetail(charge);
    RecalcAccount(accountId);
    rows.announce(accountId);
    unit.commit();
    return id;
}

Money Tdm_DAO::CardMoneyWithdrawal(int cardId, Money asked)
{
    asked = asked.rounded2();
    Money balance, minimum;
    readCardMoney(cardId, &balance, nullptr, &minimum);
    // Money paid back never overdraws the card, nor goes below the minimum
    // balance its type keeps.
    const Money most = balance - std::max(minimum, Money());
    if (!(asked > Money()) || CompareMoney(most, asked) == -1)
        RaiseError(kInsufficientForWithdrawal);
    return AmountAtTheCent(asked, balance, most);
}

// ---------------------------------------------------------------- settlement

void Tdm_DAO::SettleOpenMatches(int accountId)
{
    LedgerRows rows(*this);
    LedgerUnit unit(rows.db());
    settleOpenMatches(accountId, false);
    RecalcAccount(accountId);
    rows.announce(accountId);
    unit.commit();
}

void Tdm_DAO::SettleOpenMatchesWhole(int accountId)
{
    LedgerRows rows(*this);
    LedgerUnit unit(rows.db());
    settleOpenMatches(accountId, true);
    RecalcAccountWhole(accountId, 3);
    rows.announce(accountId);
    unit.commit();
}

// Open matches are settled per unit: money matches against the deposits'
// money remainders, times matches against the times remainders of the
// ledger. The account row tells whether there is anything open at all.
void Tdm_DAO::settleOpenMatches(int accountId, bool whole)
{
    LedgerRows rows(*this);
    AccountRow account;
    if (!rows.readAccount(accountId, &account))
        return;
    const bool moneyOpen = account.openMoney > Money();
    const bool timesOpen = whole ? account.openWholeTime > 0 : account.openDecTime > Money();
    if (!moneyOpen && !timesOpen)
        return;

    struct OpenMatch
    {
        int id = 0;
        int movement = 0;
        Money open;
        Money settled;
        Money paid;
    };
    std::vector<OpenMatch> moneyMatches, timesMatches;
    {
        // From the open matches (few, and found through their empty deposit)
        // to their movements, not through the account's history.
        TDAOStatement q(
            rows.cache(), rows.db(),
            QStringLiteral("select m.intID, m.intADID, m.decMoney, m.intTime, m.decTime, m.decFundMoney"
                           " from member_accountpaymoneydetails m cross join Member_AccountDetail d"
                           " where d.intID=m.intADID and d.intAccountID=?"
                           " and (m.intPayADID is null or m.intPayADID=0) order by m.intID"));
        q.exec({accountId});
        while (q.next()) {
            OpenMatch m;
            m.id = q.toInt(0);
            m.movement = q.toInt(1);
            m.paid = q.money(5);
            const Money money = q.money(2);
            const qint64 wholeTime = q.toLongLong(3);
            const Money decTime = q.money(4);
            if (whole) {
                if (money > Money()) {
                    m.open = money;
                    moneyMatches.push_back(m);
                } else if (wholeTime > 0) {
                    m.open = ofWhole(wholeTime);
                    timesMatches.push_back(m);
                }
            } else {
                if (decTime > Money()) {
                    m.open = decTime;
                    timesMatches.push_back(m);
                } else if (money > Money()) {
                    m.open = money;
                    moneyMatches.push_back(m);
                }
            }
        }
    }

    QHash<int, Money> corrections;
    QList<int> correctionOrder;
    auto correct = [&](int movement, Money delta) {
        if (!corrections.contains(movement))
            correctionOrder.append(movement);
        corrections[movement] += delta;
    };

    auto walk = [&](std::vector<OpenMatch>& matches, LedgerUnitKind kind) {
        if (matches.empty())
            return;
        std::vector<LedgerDeposit> deposits = rows.openDeposits(accountId, kind);
        struct Part
        {
            size_t match;
            int deposit;
            Money amount;
            Money paid;
        };
        std::vector<Part> parts;
        // Shares recorded in this walk and not written yet, per deposit.
        QHash<int, Money> walkShares;
        size_t i = 0, j = 0;
        while (i < deposits.size() && j < matches.size()) {
            LedgerDeposit& dep = deposits[i];
            OpenMatch& m = matches[j];
            const Money stillOpen = m.open - m.settled;
            if (!(stillOpen > Money())) {
                ++j;
                continue;
            }
            const Money part = std::min(dep.remainder(kind), stillOpen);
            const Money share = rows.share(dep, kind, part, walkShares.value(dep.id));
            const bool usedUp = part == dep.remainder(kind);
            parts.push_back(Part{j, dep.id, part, share});
            walkShares[dep.id] += share;
            dep.take(kind, part);
            m.settled += part;
            if (usedUp)
                ++i;
            if (!(m.open > m.settled))
                ++j;
        }
        // A match the walk stopped inside keeps its rest open.
        if (j < matches.size()) {
            const OpenMatch& m = matches[j];
            if (m.settled > Money() && m.open > m.settled)
                parts.push_back(Part{j, 0, m.open - m.settled, Money()});
        }

        std::vector<bool> replaced(matches.size(), false);
        for (const Part& p : parts) {
            const OpenMatch& m = matches[p.match];
            if (!replaced[p.match]) {
                rows.book().DeleteMatch(m.id);
                correct(m.movement, -m.paid);
                replaced[p.match] = true;
            }
            if (kind == LedgerUnitKind::Money)
                rows.insertMatch(m.movement, p.deposit, p.amount, 0, Money(), p.paid, true);
            else if (kind == LedgerUnitKind::WholeTimes)
                rows.insertMatch(m.movement, p.deposit, Money(), wholeOf(p.amount), Money(), p.paid, true);
            else
                rows.insertMatch(m.movement, p.deposit, Money(), 0, p.amount, p.paid, true);
            if (p.paid > Money())
                correct(m.movement, p.paid);
        }
        // Settling times leaves the money remainders as they are.
        rows.storeRemainders(deposits, kind == LedgerUnitKind::Money, kind == LedgerUnitKind::DecimalTimes,
                             kind == LedgerUnitKind::WholeTimes);
    };
    if (moneyOpen)
        walk(moneyMatches, LedgerUnitKind::Money);
    if (timesOpen)
        walk(timesMatches, whole ? LedgerUnitKind::WholeTimes : LedgerUnitKind::DecimalTimes);

    for (int movement : correctionOrder)
        rows.addToMovementPaid(movement, accountId, corrections.value(movement));
}

// ---------------------------------------------------------------- cancellations

void Tdm_DAO::CancelConsumption(int detailId)
{
    cancelConsumption(detailId, false);
}

void Tdm_DAO::CancelConsumptionWhole(int detailId)
{
    cancelConsumption(detailId, true);
}

// The amounts given back to deposits may settle open matches of the
// account, as a new deposit would.
void Tdm_DAO::cancelConsumption(int detailId, bool whole)
{
    LedgerRows rows(*this);
    LedgerUnit unit(rows.db());

    // Only a consumption or a service charge that nothing reverses yet.
    int accountId = 0;
    QVariant accountMoney, accountTime, decAccountTime, fundMoney;
    {
        TDAOStatement r(rows.cache(), rows.db(),
                        QStringLiteral("select d.intAccountID, d.decAccountMoney, d.intAccountTime,"
                                       " d.decAccountTime, d.decFundMoney from Member_AccountDetail d"
                                       " where d.intID=? and d.intDataType in (3, 5) and not exists"
                                       " (select 1 from Member_AccountDetail z where z.intRefID=d.intID)"));
        r.exec({detailId});
        if (!r.next())
            RaiseError(kConsumptionGone);
        accountId = r.toInt(0);
        accountMoney = r.value(1);
        accountTime = r.value(2);
        decAccountTime = r.value(3);
        fundMoney = r.value(4);
    }

    struct GivenBack
    {
        int deposit;
        Money money;
        qint64 wholeTimes;
        Money decTimes;
    };
    std::vector<GivenBack> givenBack;
    {
        TDAOStatement q(rows.cache(), rows.db(),
                        QStringLiteral("select intPayADID, decMoney, intTime, decTime"
                                       " from member_accountpaymoneydetails where intADID=? order by intID"));
        q.exec({detailId});
        while (q.next()) {
            const int deposit = q.toInt(0);
            if (deposit > 0)
                givenBack.push_back(GivenBack{deposit, q.money(1), q.toLongLong(2), q.money(3)});
        }
    }
    rows.book().DeleteMatchesOfMovement(detailId);
    for (const GivenBack& g : givenBack) {
        TDAOStatement r(
            rows.cache(), rows.db(),
            QStringLiteral("select decSurplus, intTimeSurplus, decTimeSurplus from Member_AccountDetail"
                           " where intID=? and intDataType=1 and intAccountID=?"));
        r.exec({g.deposit, accountId});
        if (!r.next())
            continue;
        const qint64 wholeTimes = whole ? g.wholeTimes : 0;
        const Money decTimes = whole ? Money() : g.decTimes;
        const QVariant surplus = (r.money(0) + g.money).toVariant();
        const QVariant timeSurplus =
            r.isNull(1) && wholeTimes == 0 ? QVariant() : QVariant(r.toLongLong(1) + wholeTimes);
        const QVariant decTimeSurplus =
            r.isNull(2) && decTimes.isZero() ? QVariant() : (r.money(2) + decTimes).toVariant();
        rows.book().SetRemainders(g.deposit, surplus, timeSurplus, decTimeSurplus);
    }

    LedgerNewDetail d;
    d.accountId = accountId;
    d.dataType = AccountDetailType::Reversal;
    d.property = 1;
    d.accountMoney = accountMoney;
    d.refId = detailId;
    if (whole) {
        d.accountTime = accountTime;
        rows.completeMovement(detailId, Money());
    } else {
        d.decAccountTime = decAccountTime;
        d.fundMoney = fundMoney;
    }
    rows.insertDetail(d);

    settleOpenMatches(accountId, whole);
    if (whole)
        RecalcAccountWhole(accountId, 3);
    else
        RecalcAccount(accountId);
    rows.announce(accountId);
    unit.commit();
}

void Tdm_DAO::CancelDeposit(int detailId)
{
    LedgerRows rows(*this);
    LedgerUnit unit(rows.db());

    int accountId = 0;
    QVariant accountMoney, accountTime, decAccountTime;
    {
        TDAOStatement r(rows.cache(), rows.db(),
                        QStringLiteral("select d.intAccountID, d.decAccountMoney, d.intAccountTime,"
                                       " d.decAccountTime, d.decSurplus, d.intTimeSurplus, d.decTimeSurplus"
                                       " from Member_AccountDetail d where d.intID=? and d.intDataType=1"
                                       " and not exists (select 1 from Member_AccountDetail z"
                                       " where z.intRefID=d.intID)"));
        r.exec({detailId});
        if (!r.next())
            RaiseError(kDepositGone);
        accountId = r.toInt(0);
        accountMoney = r.value(1);
        accountTime = r.value(2);
        decAccountTime = r.value(3);
        const bool untouched = CompareMoney(r.money(4), Money::fromVariant(accountMoney)) == 0 &&
                               CompareMoney(r.money(6), Money::fromVariant(decAccountTime)) == 0 &&
                               r.toLongLong(5) == accountTime.toLongLong();
        if (!untouched)
            RaiseError(kDepositUsed);
    }

    // The decimal ledger's accounts (stored value and package accounts) are
    // settled and recalculated in their own columns; member credit and
    // points in the whole-times columns.
    AccountRow account;
    const bool whole = rows.readAccount(accountId, &account) && account.wholeLedger();

    LedgerNewDetail d;
    d.accountId = accountId;
    d.dataType = AccountDetailType::Reversal;
    d.property = -1;
    d.accountMoney = accountMoney;
    d.accountTime = accountTime;
    d.decAccountTime = decAccountTime;
    d.refId = detailId;
    rows.insertDetail(d);

    if (!rows.book().ClearDepositRemainders(detailId))
        RaiseError(kDepositVanished);

    // Matches this deposit supplied become open again.
    struct Reopened
    {
        int id;
        int movement;
        Money paid;
    };
    std::vector<Reopened> reopened;
    {
        TDAOStatement q(
            rows.cache(), rows.db(),
            QStringLiteral("select intID, intADID, decFundMoney from member_accountpaymoneydetails"
                           " where intPayADID=? order by intID"));
        q.exec({detailId});
        while (q.next())
            reopened.push_back(Reopened{q.toInt(0), q.toInt(1), q.money(2)});
    }
    for (const Reopened& m : reopened) {
        rows.book().ReopenMatch(m.id);
        rows.addToMovementPaid(m.movement, accountId, -m.paid);
    }

    settleOpenMatches(accountId, whole);
    if (whole)
        RecalcAccountWhole(accountId, 3);
    else
        RecalcAccount(accountId);
    rows.announce(accountId);
    unit.commit();
}
