// Withdrawal from an account of the decimal ledger: value taken out without
// a sale (money paid back from a card, times turned back into stored value,
// stored value spent on new times). A withdrawal is matched first-in
// against the account's deposits like a consumption; what the deposits do
// not cover comes from the account's opening balance, as a match without a
// deposit.
//
// In fund mode the amount is paid money to give back: each deposit gives up
// the credited value behind that much of its paid money (a customer who
// paid 100 for 120 and takes 50 in cash loses 60 of balance). Deposits
// without paid money (gifts) have nothing to give back in fund mode and are
// passed over.
#include "core/dm_DAO.h"

#include "core/DMSys.h"

#include "core/Errors.h"
#include "core/SharedCodes.h"
#include "core/dm_DAO_Unit.h"

#include <algorithm>
#include <vector>

namespace {

const QString kInsufficient = QStringLiteral("账户余额不足或取款后余额低于账户最低限额");
const QString kBadArguments = QStringLiteral("调用参数有误");
const QString kOpType = QStringLiteral("账户取款");

QDateTime now()
{
    return DMSys ? DMSys->GetNow() : QDateTime::currentDateTime();
}

struct Deposit
{
    int id = 0;
    Money accountMoney; // decAccountMoney
    Money accountTime;  // decAccountTime
    Money fund;         // decFundMoney
    Money surplus;      // decSurplus
    Money timeSurplus;  // decTimeSurplus
    bool changed = false;
};

std::vector<Deposit> openDeposits(const QSqlDatabase& db, int accountId, bool timesUnit)
{
    TDAOQuery q(db,
                QStringLiteral("select intID, decAccountMoney, decAccountTime, decFundMoney, decSurplus,"
                               " decTimeSurplus from Member_AccountDetail where intAccountID=:intAccountID"
                               " and intDataType=:deposit and %1>0 order by intID")
                    .arg(timesUnit ? QStringLiteral("decTimeSurplus") : QStringLiteral("decSurplus")));
    q.bind(QStringLiteral("intAccountID"), accountId);
    q.bind(QStringLiteral("deposit"), toInt(AccountDetailType::Deposit));
    q.open();
    std::vector<Deposit> out;
    while (q.next()) {
        Deposit d;
        d.id = q.value(0).toInt();
        d.accountMoney = Money::fromVariant(q.value(1));
        d.accountTime = Money::fromVariant(q.value(2));
        d.fund = Money::fromVariant(q.value(3));
        d.surplus = Money::fromVariant(q.value(4));
        d.timeSurplus = Money::fromVariant(q.value(5));
        out.push_back(d);
    }
    q.close();
    return out;
}

// Writes the remainders the walk changed: the money remainder, the times
// remainder or both.
void storeRemainders(const QSqlDatabase& db, const std::vector<Deposit>& deposits, bool money, bool times)
{
    QStringList sets;
    if (money)
        sets << QStringLiteral("decSurplus=:s");
    if (times)
        sets << QStringLiteral("decTimeSurplus=:t");
    for (const Deposit& d : deposits) {
        if (!d.changed)
            continue;
        TDAOQuery w(db, QStringLiteral("update Member_AccountDetail set %1 where intID=:intID")
                            .arg(sets.join(QStringLiteral(", "))));
        if (money)
            w.bind(QStringLiteral("s"), d.surplus.toVariant());
        if (times)
            w.bind(QStringLiteral("t"), d.timeSurplus.toVariant());
        w.bind(QStringLiteral("intID"), d.id);
        w.execute();
    }
}

// a x num / den at four decimals; 0 when den is 0.
Money ratio(Money a, Money num, Money den)
{
    return a.mulRatio(num.raw(), den.raw());
}

} // namespace

int Tdm_DAO::WithdrawAccount(int accountId, const QString& key, bool fundMode, Money times, Money money,
                             Money* moneyEquivalent, Money* paidPart)
{
    if (moneyEquivalent)
        *moneyEquivalent = Money();
    if (paidPart)
        *paidPart = Money();
    if (times.isNegative() || money.isNegative())
        RaiseError(kBadArguments);

    Money balance, timesBalance, fund, minimum;
    GetAccountSurplus(accountId, &balance, &timesBalance, &fund, &minimum);
    // The unit follows the account.
    bool timesUnit = false;
    if (timesBalance > Money())
        timesUnit = true;
    else if (!(balance > Money()))
        RaiseError(kInsufficient);

    // A withdrawal that would take nothing in the account's unit is refused
    // rather than booked empty.
    const Money asked = fundMode ? money : (timesUnit ? times : money);
    if (!(asked > Money()))
        RaiseError(kBadArguments);

    if (fundMode) {
        if (CompareMoney(money, fund) == 1)
            RaiseError(kInsufficient);
    } else if (!timesUnit) {
        if (CompareMoney(money, balance - minimum) == 1)
            RaiseError(kInsufficient);
    } else {
        if (CompareMoney(times, timesBalance) == 1)
            RaiseError(kInsufficient);
    }

    QSqlDatabase db = Connection();
    Money startMoney, startTime, startFund;
    {
        TDAOQuery a(db,
                    QStringLiteral("select decStartMoney, decStartTime, decStartFundMoney from Member_Account"
                                   " where intID=:intID"));
        a.bind(QStringLiteral("intID"), accountId);
        a.open();
        if (a.next()) {
            startMoney = Money::fromVariant(a.value(0));
            startTime = Money::fromVariant(a.value(1));
            startFund = Money::fromVariant(a.value(2));
        }
        a.close();
    }

    LedgerUnit unit(db);

    // The movement.
    TDAOQuery ins(db,
                  QStringLiteral("insert into Member_AccountDetail (intAccountID, intDataType, vhrOPType,"
                                 " vhrOPKey, intProperty, decAccountMoney, decAccountTime, decFundMoney,"
                                 " dtmOPDateTime, vhrOPMan) values (:intAccountID, :intDataType, :vhrOPType,"
                                 " :vhrOPKey, -1, :decAccountMoney, :decAccountTime, :decFundMoney,"
                                 " :dtmOPDateTime, :vhrOPMan)"));
    ins.bind(QStringLiteral("intAccountID"), accountId);
    ins.bind(QStringLiteral("intDataType"), toInt(AccountDetailType::Withdrawal));
    ins.bind(QStringLiteral("vhrOPType"), kOpType);
    ins.bind(QStringLiteral("vhrOPKey"), key);
    if (fundMode) {
        ins.bind(QStringLiteral("decAccountMoney"), Money().toVariant());
        ins.bind(QStringLiteral("decAccountTime"), Money().toVariant());
        ins.bind(QStringLiteral("decFundMoney"), money.toVariant());
    } else {
        ins.bind(QStringLiteral("decAccountMoney"), timesUnit ? QVariant() : money.toVariant());
        ins.bind(QStringLiteral("decAccountTime"), timesUnit ? times.toVariant() : QVariant());
        ins.bind(QStringLiteral("decFundMoney"), Money().toVariant());
    }
    ins.bind(QStringLiteral("dtmOPDateTime"), now());
    ins.bind(QStringLiteral("vhrOPMan"), Tdm_DAO::OperatorMark());
    ins.execute();
    const int id = int(ins.lastInsertId());

    std::vector<Deposit> deposits = openDeposits(db, accountId, timesUnit);
    Money withdrawnMoney, withdrawnTimes, withdrawnPaid, equivalent;

    if (fundMode) {
        Money p = money; // paid money still to give back
        for (Deposit& d : deposits) {
            if (!(p > Money()))
                break;
            const Money amount = timesUnit ? d.accountTime : d.accountMoney;
            Money& remainder = timesUnit ? d.timeSurplus : d.surplus;
            if (!(d.fund > Money()) || !(amount > Money()))
                continue;
            const Money paidLeft = ratio(d.fund, remainder, amount);
            if (!(paidLeft > Money()))
                continue;
            Money taken, paid;
            if (CompareMoney(paidLeft, p) >= 0) {
                taken = std::min(ratio(amount, p, d.fund), remainder);
                paid = p;
            } else {
                taken = remainder;
                paid = paidLeft;
            }
            if (timesUnit)
                AddPayMoneyDetail(id, d.id, Money(), taken, paid);
            else
                AddPayMoneyDetail(id, d.id, taken, Money(), paid);
            remainder -= taken;
            d.changed = true;
            p -= paid;
            (timesUnit ? withdrawnTimes : withdrawnMoney) += taken;
        }
        // The rest from the opening balance, when it holds paid money.
        if (p > Money() && startFund > Money()) {
            if (timesUnit) {
                const Money t = ratio(startTime, p, startFund);
                AddPayMoneyDetail(id, 0, Money(), t, p);
                withdrawnTimes += t;
            } else {
                const Money m = ratio(startMoney, p, startFund);
                AddPayMoneyDetail(id, 0, m, Money(), p);
                withdrawnMoney += m;
            }
        }
    } else if (!timesUnit) {
        Money r = money; // money still to take
        for (Deposit& d : deposits) {
            if (!(r > Money()))
                break;
            Money taken;
            if (CompareMoney(d.surplus, r) >= 0) {
                taken = std::min(r, d.surplus);
                r = Money();
            } else {
                taken = d.surplus;
                r -= taken;
            }
            const Money share = ratio(d.fund, taken, d.accountMoney);
            AddPayMoneyDetail(id, d.id, taken, Money(), share);
            d.surplus -= taken;
            d.changed = true;
            withdrawnPaid += share;
        }
        // The opening balance counts as fully paid.
        if (r > Money()) {
            AddPayMoneyDetail(id, 0, r, Money(), r);
            withdrawnPaid += r;
        }
    } else {
        Money t = times; // times still to take
        for (Deposit& d : deposits) {
            if (!(t > Money()))
                break;
            Money taken;
            if (CompareMoney(d.timeSurplus, t) >= 0) {
                taken = std::min(t, d.timeSurplus);
                t = Money();
            } else {
                taken = d.timeSurplus;
                t -= taken;
            }
            const Money share = ratio(d.fund, taken, d.accountTime);
            const Money equiv = ratio(d.accountMoney, taken, d.accountTime);
            AddPayMoneyDetail(id, d.id, equiv, taken, share);
            d.timeSurplus -= taken;
            d.surplus = std::max(Money(), d.surplus - equiv);
            d.changed = true;
            withdrawnPaid += share;
            equivalent += equiv;
        }
        // Times the deposits do not cover are not written.
    }
    // A fund-mode walk in times leaves the money remainders.
    storeRemainders(db, deposits, !timesUnit || !fundMode, timesUnit);

    TDAOQuery w(db);
    if (fundMode && !timesUnit) {
        w.setSql(QStringLiteral("update Member_AccountDetail set decAccountMoney=:m where intID=:intID"));
        w.bind(QStringLiteral("m"), withdrawnMoney.toVariant());
    } else if (fundMode) {
        w.setSql(QStringLiteral("update Member_AccountDetail set decAccountTime=:t, decAccountMoney=0"
                                " where intID=:intID"));
        w.bind(QStringLiteral("t"), withdrawnTimes.toVariant());
    } else if (!timesUnit) {
        w.setSql(QStringLiteral("update Member_AccountDetail set decFundMoney=:f where intID=:intID"));
        w.bind(QStringLiteral("f"), withdrawnPaid.toVariant());
    } else {
        w.setSql(QStringLiteral("update Member_AccountDetail set decFundMoney=:f, decAccountMoney=:m"
                                " where intID=:intID"));
        w.bind(QStringLiteral("f"), withdrawnPaid.toVariant());
        w.bind(QStringLiteral("m"), equivalent.toVariant());
    }
    w.bind(QStringLiteral("intID"), id);
    w.execute();

    RecalcAccount(accountId);
    unit.commit();

    if (moneyEquivalent && !fundMode && timesUnit)
        *moneyEquivalent = equivalent;
    if (paidPart)
        *paidPart = fundMode ? money : withdrawnPaid;
    return id;
}
