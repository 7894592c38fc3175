// The member account ledger of the data-access object: accounts, their
// movements, first-in matching of taking movements against deposits, open
// matches and their settlement, cancellations and balances.
//
// Two families share the tables: the decimal ledger keeps times in the
// decimal columns (card stored value, package accounts), the whole-times
// ledger in the whole-number columns (member credit, points). Money is
// handled alike in both.
//
// Every writing operation is one unit: it begins a transaction when none is
// open on the connection and ends only that one; inside a caller's
// transaction it works under a savepoint, so that a failure or a check-only
// call takes back exactly its own rows and leaves the caller's unit open.
#include "core/dm_DAO.h"

#include "core/DMSys.h"

#include "core/Errors.h"
#include "core/SharedCodes.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO_Unit.h"

#include <QDateTime>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <vector>

namespace {

// The time stamp of every ledger row.
// Every time stamp of the ledger comes from the program clock.
QDateTime ledgerNow()
{
    return DMSys ? DMSys->GetNow() : QDateTime::currentDateTime();
}

const QString kInsufficientMoney = QStringLiteral("账户余额不足或透支额度不足或消费后余额小于账户最低限额");
const QString kInsufficientTimes = QStringLiteral("账户次数不足或透支额度不足");
const QString kInsufficientWhole = QStringLiteral("账户余额不足或透支额度不足");
const QString kConsumptionGone = QStringLiteral("消费明细不存在或已取消");
const QString kDepositGone = QStringLiteral("账户明细不存在或已取消");
const QString kDepositUsed = QStringLiteral("该存款已被用于扣款,不能取消");
const QString kDepositVanished = QStringLiteral("账户充值变更明细无效");
const QString kBadArguments = QStringLiteral("调用参数有误");

QString opTypeText(AccountDetailType type, int property = 1)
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

Money moneyOf(const TDAOQuery& q, const QString& column)
{
    return Money::fromVariant(q.value(column));
}

int intOf(const TDAOQuery& q, const QString& column)
{
    return q.value(column).toInt();
}

// Exact sum of intProperty x a decimal column, in ten-thousandths.
QString rawSum(const QString& column)
{
    return QStringLiteral("sum(cast(round(coalesce(intProperty,0)*coalesce(%1,0)*10000) as bigint))")
        .arg(column);
}

// Column values of a new movement; null values are left empty.
struct NewDetail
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

int insertDetail(const QSqlDatabase& db, const NewDetail& d)
{
    TDAOQuery q(db,
                QStringLiteral(
                    "insert into Member_AccountDetail (intAccountID, intDataType, vhrOPType, vhrOPKey,"
                    " intProperty, decAccountMoney, intAccountTime, decAccountTime, decFundMoney, decSurplus,"
                    " intTimeSurplus, decTimeSurplus, dtmOPDateTime, vhrOPMan, intRefID)"
                    " values (:intAccountID, :intDataType, :vhrOPType, :vhrOPKey, :intProperty,"
                    " :decAccountMoney, :intAccountTime, :decAccountTime, :decFundMoney, :decSurplus,"
                    " :intTimeSurplus, :decTimeSurplus, :dtmOPDateTime, :vhrOPMan, :intRefID)"));
    q.bind(QStringLiteral("intAccountID"), d.accountId);
    q.bind(QStringLiteral("intDataType"), toInt(d.dataType));
    q.bind(QStringLiteral("vhrOPType"), opTypeText(d.dataType, d.property));
    q.bind(QStringLiteral("vhrOPKey"), d.key);
    q.bind(QStringLiteral("intProperty"), d.property);
    q.bind(QStringLiteral("decAccountMoney"), d.accountMoney);
    q.bind(QStringLiteral("intAccountTime"), d.accountTime);
    q.bind(QStringLiteral("decAccountTime"), d.decAccountTime);
    q.bind(QStringLiteral("decFundMoney"), d.fundMoney);
    q.bind(QStringLiteral("decSurplus"), d.surplus);
    q.bind(QStringLiteral("intTimeSurplus"), d.timeSurplus);
    q.bind(QStringLiteral("decTimeSurplus"), d.decTimeSurplus);
    q.bind(QStringLiteral("dtmOPDateTime"), ledgerNow());
    q.bind(QStringLiteral("vhrOPMan"), Tdm_DAO::OperatorMark());
    q.bind(QStringLiteral("intRefID"), d.refId);
    q.execute();
    return int(q.lastInsertId());
}

// One match row. Money and times are written only when above 0, the paid
// part always unless paidOnlyWhenPositive, the two ids only when above 0.
void insertMatch(const QSqlDatabase& db, int adId, int payAdId, Money money, int wholeTimes, Money decTimes,
                 Money paidPart, bool paidOnlyWhenPositive)
{
    TDAOQuery q(
        db, QStringLiteral("insert into member_accountpaymoneydetails"
                           " (intADID, intPayADID, decMoney, intTime, decTime, decFundMoney)"
                           " values (:intADID, :intPayADID, :decMoney, :intTime, :decTime, :decFundMoney)"));
    q.bind(QStringLiteral("intADID"), adId > 0 ? QVariant(adId) : QVariant());
    q.bind(QStringLiteral("intPayADID"), payAdId > 0 ? QVariant(payAdId) : QVariant());
    q.bind(QStringLiteral("decMoney"), money > Money() ? money.toVariant() : QVariant());
    q.bind(QStringLiteral("intTime"), wholeTimes > 0 ? QVariant(wholeTimes) : QVariant());
    q.bind(QStringLiteral("decTime"), decTimes > Money() ? decTimes.toVariant() : QVariant());
    q.bind(QStringLiteral("decFundMoney"),
           paidOnlyWhenPositive && !(paidPart > Money()) ? QVariant() : paidPart.toVariant());
    q.execute();
}

// Adds to the remainders of a deposit of the account.
void addToDepositRemainder(const QSqlDatabase& db, int depositId, int accountId, Money money, int wholeTimes,
                           Money decTimes)
{
    TDAOQuery r(db,
                QStringLiteral("select decSurplus, intTimeSurplus, decTimeSurplus from Member_AccountDetail"
                               " where intID=:intID and intDataType=1 and intAccountID=:intAccountID"));
    r.bind(QStringLiteral("intID"), depositId);
    r.bind(QStringLiteral("intAccountID"), accountId);
    r.open();
    if (!r.next())
        return;
    const Money surplus = moneyOf(r, QStringLiteral("decSurplus")) + money;
    const int timeSurplus = intOf(r, QStringLiteral("intTimeSurplus")) + wholeTimes;
    const Money decTimeSurplus = moneyOf(r, QStringLiteral("decTimeSurplus")) + decTimes;
    const bool timeWasNull = r.isNull(QStringLiteral("intTimeSurplus"));
    const bool decTimeWasNull = r.isNull(QStringLiteral("decTimeSurplus"));
    r.close();
    TDAOQuery w(db, QStringLiteral("update Member_AccountDetail set decSurplus=:decSurplus,"
                                   " intTimeSurplus=:intTimeSurplus, decTimeSurplus=:decTimeSurplus"
                                   " where intID=:intID"));
    w.bind(QStringLiteral("decSurplus"), surplus.toVariant());
    w.bind(QStringLiteral("intTimeSurplus"),
           timeWasNull && wholeTimes == 0 ? QVariant() : QVariant(timeSurplus));
    w.bind(QStringLiteral("decTimeSurplus"),
           decTimeWasNull && decTimes.isZero() ? QVariant() : decTimeSurplus.toVariant());
    w.bind(QStringLiteral("intID"), depositId);
    w.execute();
}

// Changes the paid part of a taking movement (withdrawal, consumption or
// service charge) of the account.
void addToMovementPaidPart(const QSqlDatabase& db, int movementId, int accountId, Money delta)
{
    if (delta.isZero())
        return;
    TDAOQuery r(db, QStringLiteral("select decFundMoney from Member_AccountDetail where intID=:intID"
                                   " and intAccountID=:intAccountID and intDataType in (2, 3, 5)"));
    r.bind(QStringLiteral("intID"), movementId);
    r.bind(QStringLiteral("intAccountID"), accountId);
    r.open();
    if (!r.next())
        return;
    const Money paid = moneyOf(r, QStringLiteral("decFundMoney")) + delta;
    r.close();
    TDAOQuery w(
        db, QStringLiteral("update Member_AccountDetail set decFundMoney=:decFundMoney where intID=:intID"));
    w.bind(QStringLiteral("decFundMoney"), paid.toVariant());
    w.bind(QStringLiteral("intID"), movementId);
    w.execute();
}

// A deposit as the matching and the settlement walk it.
struct Deposit
{
    int id = 0;
    Money amount;    // in the unit: decAccountMoney, intAccountTime or decAccountTime
    Money remainder; // in the unit
    Money fund;      // decFundMoney
    Money accountMoney;
    Money moneyRemainder; // decSurplus
    bool changed = false;
};

enum class Unit
{
    Money,
    WholeTimes,
    DecimalTimes
};

// The account's deposits that still hold something of the unit, in booking
// order.
std::vector<Deposit> openDeposits(const QSqlDatabase& db, int accountId, Unit unit)
{
    QString remainderColumn = QStringLiteral("decSurplus");
    QString amountColumn = QStringLiteral("decAccountMoney");
    if (unit == Unit::WholeTimes) {
        remainderColumn = QStringLiteral("intTimeSurplus");
        amountColumn = QStringLiteral("intAccountTime");
    } else if (unit == Unit::DecimalTimes) {
        remainderColumn = QStringLiteral("decTimeSurplus");
        amountColumn = QStringLiteral("decAccountTime");
    }
    TDAOQuery q(db,
                QStringLiteral("select intID, decAccountMoney, intAccountTime, decAccountTime, decFundMoney,"
                               " decSurplus, intTimeSurplus, decTimeSurplus from Member_AccountDetail"
                               " where intAccountID=:intAccountID and intDataType=1 and %1>0 order by intID")
                    .arg(remainderColumn));
    q.bind(QStringLiteral("intAccountID"), accountId);
    q.open();
    std::vector<Deposit> out;
    while (q.next()) {
        Deposit d;
        d.id = intOf(q, QStringLiteral("intID"));
        if (unit == Unit::WholeTimes) {
            d.amount = Money::fromInt(intOf(q, amountColumn));
            d.remainder = Money::fromInt(intOf(q, remainderColumn));
        } else {
            d.amount = moneyOf(q, amountColumn);
            d.remainder = moneyOf(q, remainderColumn);
        }
        d.fund = moneyOf(q, QStringLiteral("decFundMoney"));
        d.accountMoney = moneyOf(q, QStringLiteral("decAccountMoney"));
        d.moneyRemainder = moneyOf(q, QStringLiteral("decSurplus"));
        out.push_back(d);
    }
    q.close();
    return out;
}

// Writes the remainders of the deposits the walk changed.
void storeRemainders(const QSqlDatabase& db, const std::vector<Deposit>& deposits, Unit unit)
{
    for (const Deposit& d : deposits) {
        if (!d.changed)
            continue;
        TDAOQuery w(db);
        if (unit == Unit::Money) {
            w.setSql(
                QStringLiteral("update Member_AccountDetail set decSurplus=:decSurplus where intID=:intID"));
            w.bind(QStringLiteral("decSurplus"), d.remainder.toVariant());
        } else if (unit == Unit::WholeTimes) {
            w.setSql(QStringLiteral("update Member_AccountDetail set intTimeSurplus=:t where intID=:intID"));
            w.bind(QStringLiteral("t"), int(d.remainder.raw() / Money::Scale));
        } else {
            w.setSql(
                QStringLiteral("update Member_AccountDetail set decTimeSurplus=:t, decSurplus=:decSurplus"
                               " where intID=:intID"));
            w.bind(QStringLiteral("t"), d.remainder.toVariant());
            w.bind(QStringLiteral("decSurplus"), d.moneyRemainder.toVariant());
        }
        w.bind(QStringLiteral("intID"), d.id);
        w.execute();
    }
}

// Share of a deposit's paid part that goes with part of its amount.
Money shareOf(const Deposit& d, Money part)
{
    return d.fund.mulRatio(part.raw(), d.amount.raw());
}

int wholeOf(Money m)
{
    return int(m.raw() / Money::Scale);
}

Money ofWhole(int n)
{
    return Money::fromInt(n);
}

// Money rounded to cents with ties to even.
std::int64_t centsHalfEven(std::int64_t raw)
{
    std::int64_t q = raw / 100;
    const std::int64_t r = raw % 100;
    if (r > 50 || (r == 50 && q % 2 != 0))
        ++q;
    else if (r < -50 || (r == -50 && q % 2 != 0))
        --q;
    return q;
}

} // namespace

struct Tdm_DAO::AccountRow
{
    int type = 1;
    int memberId = 0;
    Money startMoney;
    int startTime = 0;
    Money startDecTime;
    Money startFund;
};

// ---------------------------------------------------------------- comparison

int Tdm_DAO::CompareMoney(Money a, Money b)
{
    const std::int64_t x = centsHalfEven(a.raw());
    const std::int64_t y = centsHalfEven(b.raw());
    return x < y ? -1 : (x > y ? 1 : 0);
}

int Tdm_DAO::CompareMoney(double a, double b)
{
    return CompareMoney(Money::fromDouble(a), Money::fromDouble(b));
}

// ---------------------------------------------------------------- balances

bool Tdm_DAO::readAccount(int accountId, AccountRow* row)
{
    TDAOQuery q(Connection(), QStringLiteral("select intType, intMemberID, decStartMoney, intStartTime,"
                                             " decStartTime, decStartFundMoney from Member_Account"
                                             " where intID=:intID"));
    q.bind(QStringLiteral("intID"), accountId);
    q.open();
    if (!q.next())
        return false;
    row->type = q.isNull(QStringLiteral("intType")) ? 1 : intOf(q, QStringLiteral("intType"));
    row->memberId = intOf(q, QStringLiteral("intMemberID"));
    row->startMoney = moneyOf(q, QStringLiteral("decStartMoney"));
    row->startTime = intOf(q, QStringLiteral("intStartTime"));
    row->startDecTime = moneyOf(q, QStringLiteral("decStartTime"));
    row->startFund = moneyOf(q, QStringLiteral("decStartFundMoney"));
    return true;
}

Money Tdm_DAO::minimumBalance(const AccountRow& row)
{
    if (row.type != toInt(MemberAccountType::PackageStoredValue))
        return Money();
    TDAOQuery q(Connection(), QStringLiteral("select t.decAccountMinimumMoney from Member_CardInfo c"
                                             " inner join Member_CardType t on t.intID=c.intCardTypeID"
                                             " where c.intID=:intID"));
    q.bind(QStringLiteral("intID"), row.memberId);
    q.open();
    return q.next() ? moneyOf(q, QStringLiteral("decAccountMinimumMoney")) : Money();
}

Money Tdm_DAO::moneyPaidPart(int accountId, Money startFund, bool rounded)
{
    TDAOQuery q(Connection(), QStringLiteral("select decAccountMoney, decFundMoney, decSurplus"
                                             " from Member_AccountDetail where intAccountID=:intAccountID"
                                             " and intDataType=1 and decSurplus<>0 and decAccountMoney<>0"));
    q.bind(QStringLiteral("intAccountID"), accountId);
    q.open();
    Money paid = startFund;
    while (q.next()) {
        const Money amount = moneyOf(q, QStringLiteral("decAccountMoney"));
        paid += moneyOf(q, QStringLiteral("decFundMoney"))
                    .mulRatio(moneyOf(q, QStringLiteral("decSurplus")).raw(), amount.raw());
    }
    return rounded ? paid.rounded2() : paid;
}

Money Tdm_DAO::timesPaidPart(int accountId, Money startFund, bool whole)
{
    const QString amountColumn = whole ? QStringLiteral("intAccountTime") : QStringLiteral("decAccountTime");
    const QString remainderColumn =
        whole ? QStringLiteral("intTimeSurplus") : QStringLiteral("decTimeSurplus");
    TDAOQuery q(Connection(), QStringLiteral("select %1, %2, decFundMoney from Member_AccountDetail"
                                             " where intAccountID=:intAccountID and intDataType=1"
                                             " and %2<>0 and %1<>0")
                                  .arg(amountColumn, remainderColumn));
    q.bind(QStringLiteral("intAccountID"), accountId);
    q.open();
    Money paid = startFund;
    while (q.next()) {
        const Money fund = moneyOf(q, QStringLiteral("decFundMoney"));
        if (whole)
            paid += fund.mulRatio(intOf(q, remainderColumn), intOf(q, amountColumn));
        else
            paid += fund.mulRatio(moneyOf(q, remainderColumn).raw(), moneyOf(q, amountColumn).raw());
    }
    return whole ? paid.rounded2() : paid;
}

Money Tdm_DAO::GetAccountMoneySurplus(int accountId, Money* paidPart)
{
    if (paidPart)
        *paidPart = Money();
    AccountRow row;
    if (!readAccount(accountId, &row))
        return Money();
    TDAOQuery q(Connection(),
                QStringLiteral("select %1 from Member_AccountDetail where intAccountID=:intAccountID")
                    .arg(rawSum(QStringLiteral("decAccountMoney"))));
    q.bind(QStringLiteral("intAccountID"), accountId);
    q.open();
    const Money sum = q.next() ? Money::fromRaw(q.value(0).toLongLong()) : Money();
    q.close();
    if (paidPart)
        *paidPart = moneyPaidPart(accountId, row.startFund, true);
    return (row.startMoney + sum).rounded2();
}

int Tdm_DAO::GetAccountTimesSurplus(int accountId, Money* paidPart)
{
    if (paidPart)
        *paidPart = Money();
    AccountRow row;
    if (!readAccount(accountId, &row))
        return 0;
    TDAOQuery q(Connection(), QStringLiteral("select sum(coalesce(intProperty,0)*coalesce(intAccountTime,0))"
                                             " from Member_AccountDetail where intAccountID=:intAccountID"));
    q.bind(QStringLiteral("intAccountID"), accountId);
    q.open();
    const qint64 sum = q.next() ? q.value(0).toLongLong() : 0;
    q.close();
    if (paidPart)
        *paidPart = timesPaidPart(accountId, row.startFund, true);
    return int(row.startTime + sum);
}

void Tdm_DAO::GetAccountSurplus(int accountId, Money* money, Money* times, Money* paidPart, Money* minimum)
{
    Money m, t, p, min;
    AccountRow row;
    if (readAccount(accountId, &row)) {
        TDAOQuery q(Connection(), QStringLiteral("select %1, %2 from Member_AccountDetail"
                                                 " where intAccountID=:intAccountID")
                                      .arg(rawSum(QStringLiteral("decAccountMoney")),
                                           rawSum(QStringLiteral("decAccountTime"))));
        q.bind(QStringLiteral("intAccountID"), accountId);
        q.open();
        Money moneySum, timesSum;
        if (q.next()) {
            moneySum = Money::fromRaw(q.value(0).toLongLong());
            timesSum = Money::fromRaw(q.value(1).toLongLong());
        }
        q.close();
        m = row.startMoney + moneySum;
        t = row.startDecTime + timesSum;
        p = timesSum.isZero() ? moneyPaidPart(accountId, row.startFund, false)
                              : timesPaidPart(accountId, row.startFund, false);
        min = minimumBalance(row);
    }
    if (money)
        *money = m;
    if (times)
        *times = t;
    if (paidPart)
        *paidPart = p;
    if (minimum)
        *minimum = min;
}

void Tdm_DAO::RecalcAccount(int accountId)
{
    Money money, times, paid;
    GetAccountSurplus(accountId, &money, &times, &paid, nullptr);
    TDAOQuery q(Connection(),
                QStringLiteral("update Member_Account set decMoneySurplus=:m, decTimeSurplus=:t,"
                               " decFundSurplus=:f where intID=:intID"));
    q.bind(QStringLiteral("m"), money.toVariant());
    q.bind(QStringLiteral("t"), times.toVariant());
    q.bind(QStringLiteral("f"), paid.toVariant());
    q.bind(QStringLiteral("intID"), accountId);
    q.execute();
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
    TDAOQuery q(Connection(),
                QStringLiteral("update Member_Account set decMoneySurplus=:m, intTimeSurplus=:t,"
                               " decFundSurplus=:f where intID=:intID"));
    q.bind(QStringLiteral("m"), m.toVariant());
    q.bind(QStringLiteral("t"), t);
    q.bind(QStringLiteral("f"), f.toVariant());
    q.bind(QStringLiteral("intID"), accountId);
    q.execute();
}

// ---------------------------------------------------------------- matches

void Tdm_DAO::AddPayMoneyDetail(int adId, int payAdId, Money money, Money times, Money paidPart)
{
    insertMatch(Connection(), adId, payAdId, money, 0, times, paidPart, false);
}

void Tdm_DAO::AddPayMoneyDetailWhole(int adId, int payAdId, Money money, int times, Money paidPart)
{
    insertMatch(Connection(), adId, payAdId, money, times, Money(), paidPart, false);
}

// ---------------------------------------------------------------- deposits

int Tdm_DAO::DepositAccount(int accountId, const QString& key, Money money, Money times, Money paidPart)
{
    if (money.isNegative() || times.isNegative())
        RaiseError(kBadArguments);
    QSqlDatabase db = Connection();
    LedgerUnit unit(db);
    NewDetail d;
    d.accountId = accountId;
    d.dataType = AccountDetailType::Deposit;
    d.property = 1;
    d.key = key;
    d.accountMoney = money.toVariant();
    d.surplus = money.toVariant();
    d.decAccountTime = times.toVariant();
    d.decTimeSurplus = times.toVariant();
    d.fundMoney = paidPart.toVariant();
    const int id = insertDetail(db, d);
    settleOpenMatches(accountId, false);
    RecalcAccount(accountId);
    unit.commit();
    return id;
}

int Tdm_DAO::DepositAccountWhole(int accountId, int times, const QString& key, Money paidPart, Money money)
{
    if (money.isNegative() || times < 0)
        RaiseError(kBadArguments);
    QSqlDatabase db = Connection();
    LedgerUnit unit(db);
    NewDetail d;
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
    const int id = insertDetail(db, d);
    settleOpenMatches(accountId, true);
    RecalcAccountWhole(accountId, moneyUnit ? 1 : 2);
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
        RaiseError(kBadArguments);
    const bool timesUnit = times > Money();

    Money balance, timesBalance, fund, minimum;
    GetAccountSurplus(accountId, &balance, &timesBalance, &fund, &minimum);
    // A minimum balance holds whatever the limit; without one the limit
    // extends the balance. A negative minimum switches the check off.
    if (minimum > Money()) {
        if (CompareMoney(balance - minimum, money) == -1)
            RaiseError(kInsufficientMoney);
    } else if (minimum.isZero() && !moneyLimit.isNegative()) {
        if (CompareMoney(balance + moneyLimit, money) == -1)
            RaiseError(kInsufficientMoney);
    }
    if (!timesLimit.isNegative() && !(timesBalance + timesLimit >= times))
        RaiseError(kInsufficientTimes);

    QSqlDatabase db = Connection();
    LedgerUnit unit(db);
    NewDetail d;
    d.accountId = accountId;
    d.dataType = AccountDetailType(dataType);
    d.property = -1;
    d.key = key;
    if (timesUnit)
        d.decAccountTime = times.toVariant();
    else
        d.accountMoney = money.toVariant();
    const int id = insertDetail(db, d);

    Money paid, equivalent;
    if (!timesUnit) {
        std::vector<Deposit> deposits = openDeposits(db, accountId, Unit::Money);
        Money left = money;
        for (Deposit& dep : deposits) {
            if (!(left > Money()))
                break;
            Money part;
            if (CompareMoney(dep.remainder, left) == 1)
                part = left;
            else
                part = dep.remainder;
            const Money share = shareOf(dep, part);
            insertMatch(db, id, dep.id, part, 0, Money(), share, false);
            dep.remainder -= part;
            dep.changed = true;
            left -= part;
            paid += share;
        }
        storeRemainders(db, deposits, Unit::Money);
        if (left > Money())
            insertMatch(db, id, 0, left, 0, Money(), Money(), false);
    } else {
        std::vector<Deposit> deposits = openDeposits(db, accountId, Unit::DecimalTimes);
        Money left = times;
        for (Deposit& dep : deposits) {
            if (!(left > Money()))
                break;
            if (dep.remainder > left) {
                const Money share = shareOf(dep, left);
                const Money equiv = dep.accountMoney.mulRatio(left.raw(), dep.amount.raw());
                insertMatch(db, id, dep.id, equiv, 0, left, share, false);
                dep.remainder -= left;
                dep.moneyRemainder -= equiv;
                paid += share;
                equivalent += equiv;
                left = Money();
            } else {
                const Money share = shareOf(dep, dep.remainder);
                const Money equiv = dep.accountMoney.mulRatio(dep.remainder.raw(), dep.amount.raw());
                insertMatch(db, id, dep.id, dep.moneyRemainder, 0, dep.remainder, share, false);
                left -= dep.remainder;
                dep.remainder = Money();
                dep.moneyRemainder = Money();
                paid += share;
                equivalent += equiv;
            }
            dep.changed = true;
        }
        storeRemainders(db, deposits, Unit::DecimalTimes);
    }

    TDAOQuery w(db);
    if (timesUnit) {
        w.setSql(QStringLiteral("update Member_AccountDetail set decFundMoney=:f, decAccountMoney=:m"
                                " where intID=:intID"));
        w.bind(QStringLiteral("m"), equivalent.toVariant());
    } else {
        w.setSql(QStringLiteral("update Member_AccountDetail set decFundMoney=:f where intID=:intID"));
    }
    w.bind(QStringLiteral("f"), paid.toVariant());
    w.bind(QStringLiteral("intID"), id);
    w.execute();

    RecalcAccount(accountId);
    if (paidPart)
        *paidPart = paid;
    if (moneyEquivalent)
        *moneyEquivalent = equivalent;
    if (checkOnly) {
        unit.discard();
        return 0;
    }
    unit.commit();
    return id;
}

int Tdm_DAO::ConsumeAccountWhole(int accountId, int timesLimit, Money moneyLimit, Money money, int times,
                                 const QString& key, bool checkOnly, Money* paidPart)
{
    if (paidPart)
        *paidPart = Money();
    if (money.isNegative() || times < 0)
        RaiseError(kBadArguments);
    const bool moneyUnit = money > Money();

    const Money balance = GetAccountMoneySurplus(accountId);
    const int timesBalance = GetAccountTimesSurplus(accountId);
    if (!moneyLimit.isNegative() && CompareMoney(balance + moneyLimit, money) == -1)
        RaiseError(kInsufficientWhole);
    if (timesLimit >= 0 && qint64(timesLimit) + timesBalance < times)
        RaiseError(kInsufficientWhole);

    QSqlDatabase db = Connection();
    LedgerUnit unit(db);
    NewDetail d;
    d.accountId = accountId;
    d.dataType = AccountDetailType::Consumption;
    d.property = -1;
    d.key = key;
    if (moneyUnit)
        d.accountMoney = money.toVariant();
    else
        d.accountTime = times;
    const int id = insertDetail(db, d);

    const Unit unitKind = moneyUnit ? Unit::Money : Unit::WholeTimes;
    std::vector<Deposit> deposits = openDeposits(db, accountId, unitKind);
    Money left = moneyUnit ? money : ofWhole(times);
    Money paid;
    for (Deposit& dep : deposits) {
        if (!(left > Money()))
            break;
        const bool coversRest = moneyUnit ? CompareMoney(dep.remainder, left) == 1 : dep.remainder > left;
        const Money part = coversRest ? left : dep.remainder;
        const Money share = shareOf(dep, part);
        if (moneyUnit)
            insertMatch(db, id, dep.id, part, 0, Money(), share, false);
        else
            insertMatch(db, id, dep.id, Money(), wholeOf(part), Money(), share, false);
        dep.remainder -= part;
        dep.changed = true;
        left -= part;
        paid += share;
    }
    storeRemainders(db, deposits, unitKind);
    if (left > Money()) {
        if (moneyUnit)
            insertMatch(db, id, 0, left, 0, Money(), Money(), false);
        else
            insertMatch(db, id, 0, Money(), wholeOf(left), Money(), Money(), false);
    }

    TDAOQuery w(db, QStringLiteral("update Member_AccountDetail set decFundMoney=:f where intID=:intID"));
    w.bind(QStringLiteral("f"), paid.toVariant());
    w.bind(QStringLiteral("intID"), id);
    w.execute();

    RecalcAccountWhole(accountId, moneyUnit ? 1 : 2);
    if (paidPart)
        *paidPart = paid;
    if (checkOnly) {
        unit.discard();
        return 0;
    }
    unit.commit();
    return id;
}

// ---------------------------------------------------------------- settlement

void Tdm_DAO::SettleOpenMatches(int accountId)
{
    LedgerUnit unit(Connection());
    settleOpenMatches(accountId, false);
    unit.commit();
}

void Tdm_DAO::SettleOpenMatchesWhole(int accountId)
{
    LedgerUnit unit(Connection());
    settleOpenMatches(accountId, true);
    unit.commit();
}

// Open matches are settled per unit: money matches against the deposits'
// money remainders, times matches against the times remainders of the
// ledger.
void Tdm_DAO::settleOpenMatches(int accountId, bool whole)
{
    QSqlDatabase db = Connection();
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
        TDAOQuery q(
            db, QStringLiteral("select m.intID, m.intADID, m.decMoney, m.intTime, m.decTime, m.decFundMoney"
                               " from member_accountpaymoneydetails m"
                               " inner join Member_AccountDetail d on d.intID=m.intADID"
                               " where d.intAccountID=:intAccountID"
                               " and (m.intPayADID is null or m.intPayADID=0) order by m.intID"));
        q.bind(QStringLiteral("intAccountID"), accountId);
        q.open();
        while (q.next()) {
            OpenMatch m;
            m.id = intOf(q, QStringLiteral("intID"));
            m.movement = intOf(q, QStringLiteral("intADID"));
            m.paid = moneyOf(q, QStringLiteral("decFundMoney"));
            const Money money = moneyOf(q, QStringLiteral("decMoney"));
            const Money decTime = moneyOf(q, QStringLiteral("decTime"));
            const int wholeTime = intOf(q, QStringLiteral("intTime"));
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

    auto walk = [&](std::vector<OpenMatch>& matches, Unit unit) {
        if (matches.empty())
            return;
        std::vector<Deposit> deposits = openDeposits(db, accountId, unit);
        struct Part
        {
            size_t match;
            int deposit;
            Money amount;
            Money paid;
        };
        std::vector<Part> parts;
        size_t i = 0, j = 0;
        while (i < deposits.size() && j < matches.size()) {
            Deposit& dep = deposits[i];
            OpenMatch& m = matches[j];
            const Money stillOpen = m.open - m.settled;
            if (!(stillOpen > Money())) {
                ++j;
                continue;
            }
            if (dep.remainder > stillOpen) {
                parts.push_back(Part{j, dep.id, stillOpen, shareOf(dep, stillOpen)});
                dep.remainder -= stillOpen;
                m.settled += stillOpen;
                dep.changed = true;
                ++j;
            } else {
                parts.push_back(Part{j, dep.id, dep.remainder, shareOf(dep, dep.remainder)});
                m.settled += dep.remainder;
                dep.remainder = Money();
                dep.changed = true;
                ++i;
            }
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
                TDAOQuery del(db,
                              QStringLiteral("delete from member_accountpaymoneydetails where intID=:intID"));
                del.bind(QStringLiteral("intID"), m.id);
                del.execute();
                correct(m.movement, -m.paid);
                replaced[p.match] = true;
            }
            if (unit == Unit::Money)
                insertMatch(db, m.movement, p.deposit, p.amount, 0, Money(), p.paid, true);
            else if (unit == Unit::WholeTimes)
                insertMatch(db, m.movement, p.deposit, Money(), wholeOf(p.amount), Money(), p.paid, true);
            else
                insertMatch(db, m.movement, p.deposit, Money(), 0, p.amount, p.paid, true);
            if (p.paid > Money())
                correct(m.movement, p.paid);
        }
        if (unit != Unit::DecimalTimes) {
            storeRemainders(db, deposits, unit);
        } else {
            // The times remainders; settling leaves the money remainders.
            for (const Deposit& dep : deposits) {
                if (!dep.changed)
                    continue;
                TDAOQuery w(db, QStringLiteral(
                                    "update Member_AccountDetail set decTimeSurplus=:t where intID=:intID"));
                w.bind(QStringLiteral("t"), dep.remainder.toVariant());
                w.bind(QStringLiteral("intID"), dep.id);
                w.execute();
            }
        }
    };
    walk(moneyMatches, Unit::Money);
    walk(timesMatches, whole ? Unit::WholeTimes : Unit::DecimalTimes);

    for (int movement : correctionOrder)
        addToMovementPaidPart(db, movement, accountId, corrections.value(movement));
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

void Tdm_DAO::cancelConsumption(int detailId, bool whole)
{
    QSqlDatabase db = Connection();
    LedgerUnit unit(db);

    // Only a consumption or a service charge that nothing reverses yet.
    TDAOQuery r(db,
                QStringLiteral("select d.intAccountID, d.intDataType, d.decAccountMoney, d.intAccountTime,"
                               " d.decAccountTime, d.decFundMoney from Member_AccountDetail d"
                               " where d.intID=:intID and d.intDataType in (3, 5) and not exists"
                               " (select 1 from Member_AccountDetail z where z.intRefID=d.intID)"));
    r.bind(QStringLiteral("intID"), detailId);
    r.open();
    if (!r.next())
        RaiseError(kConsumptionGone);
    const int accountId = intOf(r, QStringLiteral("intAccountID"));
    const QVariant accountMoney = r.value(QStringLiteral("decAccountMoney"));
    const QVariant accountTime = r.value(QStringLiteral("intAccountTime"));
    const QVariant decAccountTime = r.value(QStringLiteral("decAccountTime"));
    const QVariant fundMoney = r.value(QStringLiteral("decFundMoney"));
    r.close();

    struct GivenBack
    {
        int deposit;
        Money money;
        int wholeTimes;
        Money decTimes;
    };
    std::vector<GivenBack> givenBack;
    {
        TDAOQuery q(
            db, QStringLiteral("select intPayADID, decMoney, intTime, decTime"
                               " from member_accountpaymoneydetails where intADID=:intADID order by intID"));
        q.bind(QStringLiteral("intADID"), detailId);
        q.open();
        while (q.next()) {
            const int deposit = intOf(q, QStringLiteral("intPayADID"));
            if (deposit > 0)
                givenBack.push_back(GivenBack{deposit, moneyOf(q, QStringLiteral("decMoney")),
                                              intOf(q, QStringLiteral("intTime")),
                                              moneyOf(q, QStringLiteral("decTime"))});
        }
    }
    TDAOQuery del(db, QStringLiteral("delete from member_accountpaymoneydetails where intADID=:intADID"));
    del.bind(QStringLiteral("intADID"), detailId);
    del.execute();
    for (const GivenBack& g : givenBack)
        addToDepositRemainder(db, g.deposit, accountId, g.money, whole ? g.wholeTimes : 0,
                              whole ? Money() : g.decTimes);

    NewDetail d;
    d.accountId = accountId;
    d.dataType = AccountDetailType::Reversal;
    d.property = 1;
    d.accountMoney = accountMoney;
    d.refId = detailId;
    if (whole) {
        d.accountTime = accountTime;
        TDAOQuery w(db, QStringLiteral("update Member_AccountDetail set decFundMoney=0 where intID=:intID"));
        w.bind(QStringLiteral("intID"), detailId);
        w.execute();
    } else {
        d.decAccountTime = decAccountTime;
        d.fundMoney = fundMoney;
    }
    insertDetail(db, d);

    if (whole)
        RecalcAccountWhole(accountId, 3);
    else
        RecalcAccount(accountId);
    unit.commit();
}

void Tdm_DAO::CancelDeposit(int detailId)
{
    QSqlDatabase db = Connection();
    LedgerUnit unit(db);

    TDAOQuery r(db,
                QStringLiteral("select d.intAccountID, d.decAccountMoney, d.intAccountTime, d.decAccountTime,"
                               " d.decSurplus, d.intTimeSurplus, d.decTimeSurplus from Member_AccountDetail d"
                               " where d.intID=:intID and d.intDataType=1 and not exists"
                               " (select 1 from Member_AccountDetail z where z.intRefID=d.intID)"));
    r.bind(QStringLiteral("intID"), detailId);
    r.open();
    if (!r.next())
        RaiseError(kDepositGone);
    const int accountId = intOf(r, QStringLiteral("intAccountID"));
    const QVariant accountMoney = r.value(QStringLiteral("decAccountMoney"));
    const QVariant accountTime = r.value(QStringLiteral("intAccountTime"));
    const QVariant decAccountTime = r.value(QStringLiteral("decAccountTime"));
    const bool untouched =
        CompareMoney(moneyOf(r, QStringLiteral("decSurplus")), Money::fromVariant(accountMoney)) == 0 &&
        CompareMoney(moneyOf(r, QStringLiteral("decTimeSurplus")), Money::fromVariant(decAccountTime)) == 0 &&
        intOf(r, QStringLiteral("intTimeSurplus")) == accountTime.toInt();
    r.close();
    if (!untouched)
        RaiseError(kDepositUsed);

    // The decimal ledger's accounts (stored value and package accounts) are
    // settled and recalculated in their own columns; member credit and
    // points in the whole-times columns.
    AccountRow account;
    const bool whole =
        readAccount(accountId, &account) && (account.type == toInt(MemberAccountType::MemberCredit) ||
                                             account.type == toInt(MemberAccountType::Points));

    NewDetail d;
    d.accountId = accountId;
    d.dataType = AccountDetailType::Reversal;
    d.property = -1;
    d.accountMoney = accountMoney;
    d.accountTime = accountTime;
    d.decAccountTime = decAccountTime;
    d.refId = detailId;
    insertDetail(db, d);

    TDAOQuery z(db, QStringLiteral("update Member_AccountDetail set decSurplus=0, intTimeSurplus=0,"
                                   " decTimeSurplus=0 where intID=:intID and intDataType=1"));
    z.bind(QStringLiteral("intID"), detailId);
    if (z.execute() == 0)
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
        TDAOQuery q(db,
                    QStringLiteral("select intID, intADID, decFundMoney from member_accountpaymoneydetails"
                                   " where intPayADID=:intPayADID order by intID"));
        q.bind(QStringLiteral("intPayADID"), detailId);
        q.open();
        while (q.next())
            reopened.push_back(Reopened{intOf(q, QStringLiteral("intID")),
                                        intOf(q, QStringLiteral("intADID")),
                                        moneyOf(q, QStringLiteral("decFundMoney"))});
    }
    for (const Reopened& m : reopened) {
        TDAOQuery w(db,
                    QStringLiteral("update member_accountpaymoneydetails set decFundMoney=0, intPayADID=null"
                                   " where intID=:intID"));
        w.bind(QStringLiteral("intID"), m.id);
        w.execute();
        addToMovementPaidPart(db, m.movement, accountId, -m.paid);
    }

    settleOpenMatches(accountId, whole);
    if (whole)
        RecalcAccountWhole(accountId, 3);
    else
        RecalcAccount(accountId);
    unit.commit();
}
