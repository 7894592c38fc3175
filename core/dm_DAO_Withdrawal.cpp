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
// passed over. In every mode a withdrawal takes no more than the account
// holds: more than the balance (less the minimum), the times balance or the
// paid part still held is refused before anything is written.
#include "core/dm_DAO.h"

#include "core/Errors.h"
#include "core/SharedCodes.h"
#include "core/dm_DAO_LedgerRows.h"
#include "core/dm_DAO_Unit.h"

#include <algorithm>
#include <vector>

namespace {

const QString kInsufficient = QStringLiteral("账户余额不足或取款后余额低于账户最低限额");
const QString kWithdrawalBadArguments = QStringLiteral("调用参数有误");

// One match the withdrawal will write; deposit 0 is the opening balance.
struct Take
{
    size_t deposit = 0; // index into the deposits + 1, 0 for the opening balance
    Money money;
    Money times;
    Money paid;
};

} // namespace

int Tdm_DAO::WithdrawAccount(int accountId, const QString& key, bool fundMode, Money times, Money money,
                             Money* moneyEquivalent, Money* paidPart)
{
    if (moneyEquivalent)
        *moneyEquivalent = Money();
    if (paidPart)
        *paidPart = Money();
    if (times.isNegative() || money.isNegative())
        RaiseError(kWithdrawalBadArguments);
    // Money asked for is taken in cents.
    money = money.rounded2();

    LedgerRows rows(*this);
    // The unit begins before the balances are read, so that another
    // program's booking cannot come between the check and the withdrawal.
    LedgerUnit unit(rows.db());
    AccountRow account;
    rows.readAccount(accountId, &account);
    Money balance, timesBalance, fund, minimum;
    GetAccountSurplus(accountId, &balance, &timesBalance, &fund, &minimum);

    // The unit follows the account.
    bool timesUnit = false;
    if (timesBalance > Money())
        timesUnit = true;
    else if (!(balance > Money()))
        RaiseError(kInsufficient);
    const LedgerUnitKind kind = timesUnit ? LedgerUnitKind::DecimalTimes : LedgerUnitKind::Money;

    // A withdrawal that would take nothing in the account's unit is refused
    // rather than booked empty.
    const Money asked = fundMode ? money : (timesUnit ? times : money);
    if (!(asked > Money()))
        RaiseError(kWithdrawalBadArguments);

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

    // The walk is planned first and written only when it passes.
    std::vector<LedgerDeposit> deposits = rows.openDeposits(accountId, kind);
    std::vector<Take> takes;
    Money withdrawnMoney, withdrawnTimes, withdrawnPaid, equivalent;

    if (fundMode) {
        Money p = money; // paid money still to give back
        for (size_t i = 0; i < deposits.size() && p > Money(); ++i) {
            LedgerDeposit& d = deposits[i];
            const Money amount = d.amount(kind);
            const Money remainder = d.remainder(kind);
            if (!(d.fund > Money()) || !(amount > Money()) || !(remainder > Money()))
                continue;
            const Money paidLeft = rows.paidLeft(d);
            if (!(paidLeft > Money()))
                continue;
            Take t;
            t.deposit = i + 1;
            Money taken;
            if (p < paidLeft)
                taken = std::min(remainder, amount.mulRatio(p.raw(), d.fund.raw()));
            else
                taken = remainder;
            // A deposit that gives up all it holds gives all its paid money.
            t.paid = taken == remainder ? paidLeft : p;
            (timesUnit ? t.times : t.money) = taken;
            d.take(kind, taken);
            p -= t.paid;
            (timesUnit ? withdrawnTimes : withdrawnMoney) += taken;
            withdrawnPaid += t.paid;
            takes.push_back(t);
        }
        // The rest from the opening balance, as far as it still holds paid
        // money.
        if (p > Money()) {
            const Money basis = timesUnit ? account.startDecTime : account.startMoney;
            const Money open = timesUnit ? account.openDecTime : account.openMoney;
            const Money openingPaid = rows.openingPaid(accountId, kind, basis, open, account.startFund);
            const Money held = std::clamp(basis - open, Money(), std::max(basis, Money()));
            if (account.startFund > Money() && basis > Money() && openingPaid > Money()) {
                Take t;
                t.paid = std::min(p, openingPaid);
                const Money taken = std::min(held, basis.mulRatio(t.paid.raw(), account.startFund.raw()));
                (timesUnit ? t.times : t.money) = taken;
                (timesUnit ? withdrawnTimes : withdrawnMoney) += taken;
                withdrawnPaid += t.paid;
                p -= t.paid;
                takes.push_back(t);
            }
        }
        // Paid money that nothing holds any more (more than a rounding rest).
        if (CompareMoney(p, Money()) == 1)
            RaiseError(kInsufficient);
        // Nor may the value given up exceed the balance.
        if (!timesUnit && CompareMoney(withdrawnMoney, balance - minimum) == 1)
            RaiseError(kInsufficient);
        if (timesUnit && CompareMoney(withdrawnTimes, timesBalance) == 1)
            RaiseError(kInsufficient);
    } else if (!timesUnit) {
        Money r = money; // money still to take
        for (size_t i = 0; i < deposits.size() && r > Money(); ++i) {
            LedgerDeposit& d = deposits[i];
            Take t;
            t.deposit = i + 1;
            t.money = std::min(d.surplus, r);
            t.paid = rows.share(d, kind, t.money);
            d.take(kind, t.money);
            r -= t.money;
            withdrawnPaid += t.paid;
            takes.push_back(t);
        }
        // The opening balance counts as fully paid.
        if (r > Money()) {
            takes.push_back(Take{0, r, Money(), r});
            withdrawnPaid += r;
        }
    } else {
        Money left = times; // times still to take
        for (size_t i = 0; i < deposits.size() && left > Money(); ++i) {
            LedgerDeposit& d = deposits[i];
            Take t;
            t.deposit = i + 1;
            t.times = std::min(d.decTimeSurplus, left);
            t.paid = rows.share(d, kind, t.times);
            // The times that use the deposit up take the money it still
            // holds.
            t.money =
                t.times == d.decTimeSurplus
                    ? d.surplus
                    : std::min(d.surplus, d.accountMoney.mulRatio(t.times.raw(), d.decAccountTime.raw()));
            d.take(kind, t.times);
            d.surplus -= t.money;
            left -= t.times;
            withdrawnPaid += t.paid;
            equivalent += t.money;
            takes.push_back(t);
        }
        // Times the deposits do not cover are not written.
    }

    // The movement.
    LedgerNewDetail d;
    d.accountId = accountId;
    d.dataType = AccountDetailType::Withdrawal;
    d.property = -1;
    d.key = key;
    if (fundMode) {
        d.accountMoney = (timesUnit ? Money() : withdrawnMoney).toVariant();
        d.decAccountTime = (timesUnit ? withdrawnTimes : Money()).toVariant();
    } else {
        d.accountMoney = timesUnit ? equivalent.toVariant() : money.toVariant();
        d.decAccountTime = timesUnit ? times.toVariant() : QVariant();
    }
    d.fundMoney = withdrawnPaid.toVariant();
    const int id = rows.insertDetail(d);

    for (const Take& t : takes)
        rows.insertMatch(id, t.deposit > 0 ? deposits[t.deposit - 1].id : 0, t.money, 0, t.times, t.paid);
    // A fund-mode walk in times leaves the money remainders.
    rows.storeRemainders(deposits, !timesUnit || !fundMode, timesUnit, false);

    RecalcAccount(accountId);
    rows.announce(accountId);
    unit.commit();

    if (moneyEquivalent && !fundMode && timesUnit)
        *moneyEquivalent = equivalent;
    if (paidPart)
        *paidPart = withdrawnPaid;
    return id;
}
