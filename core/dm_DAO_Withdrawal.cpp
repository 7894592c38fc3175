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
// paid part still held is refused before anything is written. Money asked
// is taken in cents; where it meets at the cent what the account may give,
// it takes all of that, its part below the cent included.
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

// The steps of one withdrawal: what the account holds, the checks of what
// is asked, the walk over its deposits planned in memory, and the rows it
// writes. Rows and Account are the ledger's row access and account row.
template <typename Rows, typename Account> class Withdrawal
{
    // One match the withdrawal will write; deposit 0 is the opening balance.
    struct Take
    {
        size_t deposit = 0; // index into the deposits + 1, 0 for the opening balance
        Money money;
        Money times;
        Money paid;
    };

public:
    Withdrawal(Rows& rows, const Account& account, int accountId, bool fundMode, Money times, Money money)
        : m_rows(rows), m_account(account), m_accountId(accountId), m_fundMode(fundMode), m_times(times),
          m_money(money)
    {}

    // The account's balances; the unit follows the account (times while it
    // holds times, else money).
    void readBalances(Tdm_DAO& dao)
    {
        dao.GetAccountSurplus(m_accountId, &m_balance, &m_timesBalance, &m_fund, &m_minimum);
        if (m_timesBalance > Money())
            m_timesUnit = true;
        else if (!(m_balance > Money()))
            RaiseError(kInsufficient);
        m_kind = m_timesUnit ? LedgerUnitKind::DecimalTimes : LedgerUnitKind::Money;
    }

    // Money asked that meets at the cent what may be taken takes all of it
    // (the paid money held in fund mode, else the balance less the
    // minimum): a withdrawal of the amount shown leaves nothing below the
    // cent on the account.
    void meetAtTheCent()
    {
        if (m_fundMode)
            m_money = Tdm_DAO::AmountAtTheCent(m_money, m_fund, m_fund);
        else if (!m_timesUnit)
            m_money = Tdm_DAO::AmountAtTheCent(m_money, m_balance, m_balance - m_minimum);
    }

    // A withdrawal that would take nothing in the account's unit is refused
    // rather than booked empty; one that takes more than the account holds
    // is refused.
    void checkAsked() const
    {
        const Money asked = m_fundMode ? m_money : (m_timesUnit ? m_times : m_money);
        if (!(asked > Money()))
            RaiseError(kWithdrawalBadArguments);

        if (m_fundMode) {
            if (Tdm_DAO::CompareMoney(m_money, m_fund) == 1)
                RaiseError(kInsufficient);
        } else if (!m_timesUnit) {
            if (Tdm_DAO::CompareMoney(m_money, m_balance - m_minimum) == 1)
                RaiseError(kInsufficient);
        } else {
            if (Tdm_DAO::CompareMoney(m_times, m_timesBalance) == 1)
                RaiseError(kInsufficient);
        }
    }

    // The walk is planned first and written only when it passes.
    void plan()
    {
        m_deposits = m_rows.openDeposits(m_accountId, m_kind);
        if (m_fundMode)
            planFund();
        else if (!m_timesUnit)
            planMoney();
        else
            planTimes();
    }

    // The movement and its matches; the deposits keep their remainders.
    int write(const QString& key)
    {
        LedgerNewDetail d;
        d.accountId = m_accountId;
        d.dataType = AccountDetailType::Withdrawal;
        d.property = -1;
        d.key = key;
        if (m_fundMode) {
            d.accountMoney = (m_timesUnit ? Money() : m_withdrawnMoney).toVariant();
            d.decAccountTime = (m_timesUnit ? m_withdrawnTimes : Money()).toVariant();
        } else {
            d.accountMoney = m_timesUnit ? m_equivalent.toVariant() : m_money.toVariant();
            d.decAccountTime = m_timesUnit ? m_times.toVariant() : QVariant();
        }
        d.fundMoney = m_withdrawnPaid.toVariant();
        const int id = m_rows.insertDetail(d);

        for (const Take& t : m_takes)
            m_rows.insertMatch(id, t.deposit > 0 ? m_deposits[t.deposit - 1].id : 0, t.money, 0, t.times,
                               t.paid);
        // A fund-mode walk in times leaves the money remainders.
        m_rows.storeRemainders(m_deposits, !m_timesUnit || !m_fundMode, m_timesUnit, false);
        return id;
    }

    // The money a times withdrawal took with its times.
    Money moneyEquivalent() const { return !m_fundMode && m_timesUnit ? m_equivalent : Money(); }
    Money paidPart() const { return m_withdrawnPaid; }

private:
    // Fund mode: each deposit gives up the value behind the paid money it
    // gives back; the rest comes from the opening balance as far as it still
    // holds paid money.
    void planFund()
    {
        Money p = m_money; // paid money still to give back
        for (size_t i = 0; i < m_deposits.size() && p > Money(); ++i) {
            LedgerDeposit& d = m_deposits[i];
            const Money amount = d.amount(m_kind);
            const Money remainder = d.remainder(m_kind);
            if (!(d.fund > Money()) || !(amount > Money()) || !(remainder > Money()))
                continue;
            const Money paidLeft = m_rows.paidLeft(d);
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
            (m_timesUnit ? t.times : t.money) = taken;
            d.take(m_kind, taken);
            p -= t.paid;
            (m_timesUnit ? m_withdrawnTimes : m_withdrawnMoney) += taken;
            m_withdrawnPaid += t.paid;
            m_takes.push_back(t);
        }
        if (p > Money())
            p -= planFundFromOpening(p);
        // Paid money that nothing holds any more (more than a rounding rest).
        if (Tdm_DAO::CompareMoney(p, Money()) == 1)
            RaiseError(kInsufficient);
        // Nor may the value given up exceed the balance.
        if (!m_timesUnit && Tdm_DAO::CompareMoney(m_withdrawnMoney, m_balance - m_minimum) == 1)
            RaiseError(kInsufficient);
        if (m_timesUnit && Tdm_DAO::CompareMoney(m_withdrawnTimes, m_timesBalance) == 1)
            RaiseError(kInsufficient);
    }

    // The paid money the opening balance gives back of p.
    Money planFundFromOpening(Money p)
    {
        const Money basis = m_timesUnit ? m_account.startDecTime : m_account.startMoney;
        const Money open = m_timesUnit ? m_account.openDecTime : m_account.openMoney;
        const Money openingPaid = m_rows.openingPaid(m_accountId, m_kind, basis, open, m_account.startFund);
        const Money held = std::clamp(basis - open, Money(), std::max(basis, Money()));
        if (!(m_account.startFund > Money() && basis > Money() && openingPaid > Money()))
            return Money();
        Take t;
        t.paid = std::min(p, openingPaid);
        const Money taken = std::min(held, basis.mulRatio(t.paid.raw(), m_account.startFund.raw()));
        (m_timesUnit ? t.times : t.money) = taken;
        (m_timesUnit ? m_withdrawnTimes : m_withdrawnMoney) += taken;
        m_withdrawnPaid += t.paid;
        m_takes.push_back(t);
        return t.paid;
    }

    // Money: first-in from the deposits, the rest from the opening balance,
    // which counts as fully paid.
    void planMoney()
    {
        Money r = m_money; // money still to take
        for (size_t i = 0; i < m_deposits.size() && r > Money(); ++i) {
            LedgerDeposit& d = m_deposits[i];
            Take t;
            t.deposit = i + 1;
            t.money = std::min(d.surplus, r);
            t.paid = m_rows.share(d, m_kind, t.money);
            d.take(m_kind, t.money);
            r -= t.money;
            m_withdrawnPaid += t.paid;
            m_takes.push_back(t);
        }
        if (r > Money()) {
            m_takes.push_back(Take{0, r, Money(), r});
            m_withdrawnPaid += r;
        }
    }

    // Times: first-in from the deposits, each taking its share of the money
    // the deposit holds; times the deposits do not cover are not written.
    void planTimes()
    {
        Money left = m_times; // times still to take
        for (size_t i = 0; i < m_deposits.size() && left > Money(); ++i) {
            LedgerDeposit& d = m_deposits[i];
            Take t;
            t.deposit = i + 1;
            t.times = std::min(d.decTimeSurplus, left);
            t.paid = m_rows.share(d, m_kind, t.times);
            // The times that use the deposit up take the money it still
            // holds.
            t.money =
                t.times == d.decTimeSurplus
                    ? d.surplus
                    : std::min(d.surplus, d.accountMoney.mulRatio(t.times.raw(), d.decAccountTime.raw()));
            d.take(m_kind, t.times);
            d.surplus -= t.money;
            left -= t.times;
            m_withdrawnPaid += t.paid;
            m_equivalent += t.money;
            m_takes.push_back(t);
        }
    }

    Rows& m_rows;
    const Account& m_account;
    const int m_accountId;
    const bool m_fundMode;
    const Money m_times;
    Money m_money;
    Money m_balance, m_timesBalance, m_fund, m_minimum;
    bool m_timesUnit = false;
    LedgerUnitKind m_kind = LedgerUnitKind::Money;
    std::vector<LedgerDeposit> m_deposits;
    std::vector<Take> m_takes;
    Money m_withdrawnMoney, m_withdrawnTimes, m_withdrawnPaid, m_equivalent;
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
    Withdrawal withdrawal(rows, account, accountId, fundMode, times, money);
    withdrawal.readBalances(*this);
    withdrawal.meetAtTheCent();
    withdrawal.checkAsked();
    withdrawal.plan();
    const int id = withdrawal.write(key);
    RecalcAccount(accountId);
    rows.announce(accountId);
    unit.commit();

    if (moneyEquivalent)
        *moneyEquivalent = withdrawal.moneyEquivalent();
    if (paidPart)
        *paidPart = withdrawal.paidPart();
    return id;
}
