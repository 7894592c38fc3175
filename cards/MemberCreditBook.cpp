/*
 * Reads member credit from Member_Account, Member_AccountDetail and Member_Info and books
 * repayments on it. The class holds no state: each loader queries the database and returns plain
 * rows, and an invalid connection stands for the main one. The ledger adds up its running balance
 * from the opening amount, while the member list reads the stored surplus. Repay has the strictest
 * order of calls, because a bank-card sale lies outside the database transaction and has to be
 * voided separately when the booking fails.
 */
#include "cards/MemberCreditBook.h"

#include "cards/dm_AccountMgr.h"
#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/SharedCodes.h"
#include "core/TransactionGuard.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "members/DM_Member.h"

#include <exception>
#include <optional>

namespace {

// isValid() only tells whether the handle has a driver, so a default-constructed QSqlDatabase
// selects the main connection, while a valid but closed one is passed on as it is.
QSqlDatabase connectionOr(const QSqlDatabase& db)
{
    return db.isValid() ? db : DMSys->Connection();
}

// Keeps NULL apart from 0. For a credit limit that matters: 0 is a limit, NULL means that none was
// set.
std::optional<Money> moneyOf(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return Money::fromVariant(v);
}

QDateTime timeOf(const QVariant& v)
{
    return v.isNull() ? QDateTime() : DbTime::fromText(v.toString());
}

} // namespace

// Debt is a negative balance, so adding is enough: a limit of 500 with a balance of -120 leaves
// 380. A member without a balance counts as owing nothing and has the full 500.
std::optional<Money> TCreditMemberRow::Available() const
{
    if (!Limit)
        return std::nullopt;
    return *Limit + Surplus.value_or(Money());
}

int TMemberCreditBook::EnsureAccount(int memberId)
{
    return dm_DAO->EnsureMemberCreditAccount(memberId);
}

QList<TCreditLedgerRow> TMemberCreditBook::LoadLedger(const QSqlDatabase& db, int accountId)
{
    QList<TCreditLedgerRow> rows;
    // Stays at zero when the account has no opening amount, so the movements are then summed from
    // 0.
    Money balance;
    TDAOQuery account(
        connectionOr(db),
        QStringLiteral("select decStartMoney, dtmStartTime from Member_Account where intID = :id"));
    account.bind(QStringLiteral("id"), accountId);
    account.open();
    // A stored opening amount of 0 still gives an opening row; only NULL, or an account id that is
    // not found, gives none.
    if (account.next() && !account.isNull(QStringLiteral("decStartMoney"))) {
        balance = Money::fromVariant(account.value(0));
        TCreditLedgerRow opening;
        opening.Type = QStringLiteral("期初");
        opening.Time = timeOf(account.value(1));
        opening.Balance = balance;
        rows << opening;
    }
    account.close();

    // The running balance depends on this order. It follows the record id and not the time, so the
    // times shown need not ascend.
    TDAOQuery details(connectionOr(db),
                      QStringLiteral("select intDataType, decAccountMoney, dtmOPDateTime, vhrOPKey"
                                     " from Member_AccountDetail where intAccountID = :id"
                                     " order by intID"));
    details.bind(QStringLiteral("id"), accountId);
    details.open();
    int index = 0;
    while (details.next()) {
        TCreditLedgerRow row;
        row.Index = ++index;
        row.Time = timeOf(details.value(2));
        row.BillCode = details.value(3).toString();
        const Money amount = Money::fromVariant(details.value(1));
        // The type alone decides the sign. From an opening balance of 100, a withdrawal of 30
        // gives 70 and a deposit of 50 then gives 120.
        switch (AccountDetailType(details.value(0).toInt())) {
        case AccountDetailType::Withdrawal:
        case AccountDetailType::Consumption:
            row.Type = QStringLiteral("借款");
            row.Borrowed = amount;
            balance -= amount;
            break;
        case AccountDetailType::Deposit:
            row.Type = QStringLiteral("还款");
            row.Repaid = amount;
            balance += amount;
            break;
        // Shares the Repaid column with deposits; the type text is what tells the two apart.
        case AccountDetailType::Reversal:
            row.Type = QStringLiteral("取消借款");
            row.Repaid = amount;
            balance += amount;
            break;
        // Other types still take a running number and a row, with no type text or amount and the
        // balance carried over unchanged.
        default:
            break;
        }
        row.Balance = balance;
        rows << row;
    }
    return rows;
}

QString TMemberCreditBook::NextRepayBillCode()
{
    return dm_DAO->NextCreditRepayBillCode();
}

// Falls back to the date held by DMSys while dm_Common does not exist.
QDate TMemberCreditBook::CurrentBusinessDate()
{
    return dm_Common ? dm_Common->GetCurrentBusinessDate() : DMSys->GetBusinessDate();
}

void TMemberCreditBook::Repay(int memberId, const QString& billCode, const QDate& billDate, Money amount,
                              int payMode)
{
    // Both refusals come before the bank sale, so a refused repayment never reaches the terminal
    // and leaves nothing to void.
    if (payMode <= 0)
        RaiseError(QStringLiteral("尚未设置还款的支付方式"));
    // Tested after rounding to two decimals: 0.004 is above zero but rounds to 0.00 and is
    // refused.
    if (amount.rounded2() <= Money())
        RaiseError(QStringLiteral("还款的金额数值有误"));
    // The bank-card sale is made before the unit opens; the unit's rollback
    // voids it.
    const TDM_Member::TTopUpBankSale sale = TDM_Member::MakeTopUpBankSale(payMode, amount, billCode);
    // Optional so that the unit can be opened inside the try block and still live until the end of
    // the method. Declared inside that block, it would end before the booking runs.
    std::optional<TransactionGuard> unit;
    try {
        unit.emplace(DMSys->Connection());
    } catch (...) {
        // Without an open unit there is no rollback to void the sale, so it is voided directly
        // before the error goes on to the caller.
        TDM_Member::VoidTopUpBankSale(sale);
        throw;
    }
    // Has to stand between opening the unit and the booking: it needs the unit, and a booking that
    // throws must already find the void registered.
    TDM_Member::VoidTopUpBankSaleOnRollback(sale);
    // The bill carries the business date at midnight, not the current time. Record id 0 tells the
    // booking that no bank sale was made.
    dm_AccountMgr->AddCreditRepayment(memberId, billCode, QDateTime(billDate, QTime(0, 0)), amount, payMode,
                                      sale.Made ? sale.RecordId : 0);
    unit->commit();
}

QList<TCreditMemberRow> TMemberCreditBook::LoadMembers(const QSqlDatabase& db)
{
    // The surplus comes from a subquery and not an inner join, so members who have no credit
    // account yet stay in the list, with an empty surplus. A NULL deletion flag counts as not
    // deleted.
    TDAOQuery q(connectionOr(db),
                QStringLiteral("select a.intID, a.vhrCode, a.vhrName, upper(a.vhrShortCode) as vhrShortCode,"
                               " a.vhrMobilePhone, a.decCreditLimitMoney,"
                               " (select z.decMoneySurplus from Member_Account z"
                               "  where z.intID = a.intMemberCreditAccountID) as decCreditAccountSurplus"
                               " from Member_Info a where (a.intIsDel is null or a.intIsDel = 0)"
                               " order by a.vhrCode"));
    q.open();
    QList<TCreditMemberRow> rows;
    while (q.next()) {
        TCreditMemberRow row;
        row.MemberId = q.value(0).toInt();
        row.Code = q.value(1).toString();
        row.Name = q.value(2).toString();
        row.ShortCode = q.value(3).toString();
        row.Mobile = q.value(4).toString();
        row.Limit = moneyOf(q.value(5));
        row.Surplus = moneyOf(q.value(6));
        rows << row;
    }
    return rows;
}

// An unknown search kind matches every member, just as empty text does. The text is not trimmed,
// so a leading space counts as part of the prefix.
bool TMemberCreditBook::Matches(const TCreditMemberRow& row, int kind, const QString& text)
{
    if (text.isEmpty())
        return true;
    switch (kind) {
    case ByShortCode:
        return row.ShortCode.startsWith(text, Qt::CaseInsensitive);
    case ByMobile:
        return row.Mobile.startsWith(text, Qt::CaseInsensitive);
    case ByName:
        return row.Name.startsWith(text, Qt::CaseInsensitive);
    default:
        return true;
    }
}

// Each filter is switched off by a NULL parameter, so one statement serves all choices of day and
// kind. The "not exists" part drops a movement that another one refers to through intRefID, which
// is how cancelled borrowings disappear.
QList<TCreditMovementRow> TMemberCreditBook::LoadMovements(const QSqlDatabase& db, const QDate& day, int kind)
{
    TDAOQuery q(
        connectionOr(db),
        QStringLiteral(
            "select a.intDataType, a.decAccountMoney, a.dtmOPDateTime, a.vhrOPKey, c.vhrCode, c.vhrName"
            " from Member_AccountDetail a"
            " inner join Member_Account b on b.intID = a.intAccountID"
            " inner join Member_Info c on c.intMemberCreditAccountID = b.intID"
            " where (c.intIsDel is null or c.intIsDel = 0)"
            " and (@dtmSDate is null or (a.dtmOPDateTime >= @dtmSDate and a.dtmOPDateTime < @dtmEDate))"
            " and (@intType is null or a.intDataType = @intType)"
            " and a.intDataType in (1, 3)"
            " and not exists (select z.intID from Member_AccountDetail z where z.intRefID = a.intID)"
            " order by a.dtmOPDateTime desc, a.intID desc"));
    // The day is a half-open range: for 2024-03-05 it runs from that date up to, but not
    // including, 2024-03-06, so late evening movements count. Both ends become NULL together,
    // which lets the statement test only the start.
    q.Params().setValue(QStringLiteral("@dtmSDate"),
                        day.isValid() ? QVariant(DbTime::toText(day)) : QVariant());
    q.Params().setValue(QStringLiteral("@dtmEDate"),
                        day.isValid() ? QVariant(DbTime::toText(day.addDays(1))) : QVariant());
    // Kind 0 lists both sorts. A positive kind other than 1 or 3 finds nothing, because the fixed
    // type list applies as well.
    q.Params().setValue(QStringLiteral("@intType"), kind > 0 ? QVariant(kind) : QVariant());
    q.open();
    QList<TCreditMovementRow> rows;
    while (q.next()) {
        TCreditMovementRow row;
        const int type = q.value(0).toInt();
        const Money amount = Money::fromVariant(q.value(1));
        if (type == toInt(AccountDetailType::Withdrawal) || type == toInt(AccountDetailType::Consumption))
            row.Borrowed = amount;
        else if (type == toInt(AccountDetailType::Deposit))
            row.Repaid = amount;
        row.Time = timeOf(q.value(2));
        row.BillCode = q.value(3).toString();
        row.MemberCode = q.value(4).toString();
        row.MemberName = q.value(5).toString();
        rows << row;
    }
    return rows;
}

QStringList TMemberCreditBook::BusinessDays()
{
    QStringList days;
    dm_DAO->ListBusinessDays(days);
    return days;
}

QString TMemberCreditBook::AmountText(const std::optional<Money>& amount)
{
    if (!amount || amount->rounded2().isZero())
        return {};
    return amount->toTrimmedString(2);
}
