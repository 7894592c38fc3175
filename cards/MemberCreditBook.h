#pragma once

#include "core/Money.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// One line of a member's credit ledger: the opening balance or one
// movement, with the balance after it.
struct TCreditLedgerRow
{
    int Index = 0; // running number of the movement from 1; 0 on the opening row
    QDateTime Time;
    std::optional<Money> Borrowed;
    std::optional<Money> Repaid; // a repayment or a cancelled borrowing
    Money Balance;
    QString BillCode;
    QString Type; // "期初", "借款", "还款", "取消借款" or empty
};

// A live member as the member-credit chooser lists it.
struct TCreditMemberRow
{
    int MemberId = 0;
    QString Code;
    QString Name;
    QString ShortCode; // upper case
    QString Mobile;
    std::optional<Money> Surplus; // the credit account's balance
    std::optional<Money> Limit;   // the member's credit limit
    // Limit plus balance; nothing without a limit.
    std::optional<Money> Available() const;
};

// One borrowing or repayment on a live member's credit account.
struct TCreditMovementRow
{
    QString MemberCode;
    QString MemberName;
    QDateTime Time;
    QString BillCode;
    std::optional<Money> Borrowed;
    std::optional<Money> Repaid;
};

// Member credit (挂账): the ledger of a member's credit account, its
// repayment, the members to choose from with their credit position, and the
// borrowings and repayments of all members. Reads run on the connection
// given (the main one when it is not valid); bookings go through the card
// account manager on the main connection. Main thread only.
class TMemberCreditBook
{
public:
    enum SearchKind
    {
        ByShortCode = 1,
        ByMobile = 2,
        ByName = 3
    };
    enum MovementKind
    {
        AllMovements = 0,
        Borrowings = 3,
        Repayments = 1
    };

    // The member's credit account, created when missing.
    static int EnsureAccount(int memberId);
    // The account's opening balance (when set) and every movement in order,
    // with the running balance: withdrawals and consumptions borrow,
    // deposits repay, cancellations give back; other movements leave it.
    static QList<TCreditLedgerRow> LoadLedger(const QSqlDatabase& db, int accountId);

    // The next repayment bill code ("000001" first) and the business date.
    static QString NextRepayBillCode();
    static QDate CurrentBusinessDate();
    // Books a repayment: refused with "尚未设置还款的支付方式" without a pay
    // mode and "还款的金额数值有误" for an amount not above 0. A bank-card
    // repayment goes through the POS terminal first when it is in use (its
    // errors stop the repayment); the bill, the deposit and the pay line are
    // then one unit, and when they fail the terminal's sale is voided.
    static void Repay(int memberId, const QString& billCode, const QDate& billDate, Money amount,
                      int payMode);

    // Live members by code with their credit position.
    static QList<TCreditMemberRow> LoadMembers(const QSqlDatabase& db);
    // Prefix match of the typed text, letter case not counting; an empty
    // text matches every member.
    static bool Matches(const TCreditMemberRow& row, int kind, const QString& text);

    // Borrowings not cancelled and repayments on live members' credit
    // accounts, newest first; an invalid day for all days.
    static QList<TCreditMovementRow> LoadMovements(const QSqlDatabase& db, const QDate& day, int kind);
    // The business days "yyyy-MM-dd", newest first.
    static QStringList BusinessDays();

    // An amount as the credit windows show it ("#.##"): at most two
    // decimals without trailing zeros, empty for nothing or 0.
    static QString AmountText(const std::optional<Money>& amount);
};
