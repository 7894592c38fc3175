#pragma once

// The ledger's book: the one place that writes member account movements
// (Member_AccountDetail) and their first-in matches
// (member_accountpaymoneydetails), and the one place that says in SQL what a
// balance is. The data-access object's ledger and the member data modules
// book through it; lists and queries take its balance expressions.
//
// Two balances of a money card differ on purpose:
//  - the account balance counts the account's opening money
//    (decStartMoney) and every movement;
//  - the card balance of the member-card query, of sale charges and of the
//    card-type totals counts only the movements of the accounts linked to
//    the card, without opening money.
//
// A book writes on the connection it was made with and takes part in the
// unit open on it; it opens none itself.
#include "core/DAOStatement.h"
#include "core/Money.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

// Column values of a new movement; null values stay empty.
struct TLedgerDetail
{
    int accountId = 0;
    int dataType = 1;  // intDataType (AccountDetailType)
    QString opType;    // vhrOPType
    QVariant key;      // vhrOPKey
    int property = 1;  // intProperty: +1 adds, -1 takes, 0 undone
    QVariant accountMoney;
    QVariant accountTime;
    QVariant decAccountTime;
    QVariant fundMoney;
    QVariant surplus;
    QVariant timeSurplus;
    QVariant decTimeSurplus;
    QVariant time; // dtmOPDateTime
    QVariant opMan;
    QVariant refId;
};

class TLedgerBook
{
public:
    // Statements are kept in the given cache, else in the book's own.
    explicit TLedgerBook(const QSqlDatabase& db, TDAOStatementCache* cache = nullptr);
    ~TLedgerBook();
    TLedgerBook(const TLedgerBook&) = delete;
    TLedgerBook& operator=(const TLedgerBook&) = delete;

    // ---- movements ----
    // Books a movement; returns its id.
    int AddDetail(const TLedgerDetail& d);
    // Marks a movement undone (intProperty 0); returns its account, 0 when
    // there is no such movement.
    int UndoDetail(int detailId);
    // Marks undone the taking movements of a type and kind booked under a key
    // on the accounts linked to a card; returns the accounts changed.
    QList<int> UndoCardMovements(int cardId, const QString& key, const QString& opType, int dataType);
    // Remainders of a deposit.
    void SetMoneyRemainder(int depositId, Money left);
    void SetDecTimeRemainder(int depositId, Money left);
    void SetWholeTimeRemainder(int depositId, qint64 left);
    void SetRemainders(int depositId, const QVariant& money, const QVariant& wholeTimes,
                       const QVariant& decTimes);
    // Empties the remainders of a deposit; false when it is no deposit.
    bool ClearDepositRemainders(int depositId);
    // The paid part of a movement, and with it its money.
    void SetPaidPart(int detailId, Money paid);
    void SetPaidPartAndMoney(int detailId, Money paid, const QVariant& money);
    // Deletes the movements of the accounts a sub-select names, with every
    // match that refers to them, and empties the accounts' stored money
    // balance. values are bound by name (":name").
    void EmptyAccounts(const QString& accountsSql, const QVariantMap& values);

    // ---- matches ----
    // One match row: money and times only when above 0, the paid part always
    // unless paidOnlyWhenPositive, the two ids only when above 0.
    void AddMatch(int adId, int payAdId, Money money, qint64 wholeTimes, Money decTimes, Money paid,
                  bool paidOnlyWhenPositive = false);
    void DeleteMatch(int matchId);
    void DeleteMatchesOfMovement(int adId);
    // Makes a match open again: no deposit, no paid part.
    void ReopenMatch(int matchId);

    // ---- balance expressions ----
    // Exact sum of intProperty x column over the rows a query ranges, as an
    // integer of ten-thousandths (empty values count 0). column may carry
    // its table's alias.
    static QString SignedSumRaw(const QString& column);
    // An account's money balance with its opening money, exact, in
    // ten-thousandths: decStartMoney plus every movement. account is the
    // SQL expression of the account id.
    static QString AccountMoneyBalanceRaw(const QString& account);
    // The money left on a money card with its accounts' opening money,
    // exact, in ten-thousandths; 0 without accounts. Only the card's
    // stored-value accounts (type 1 or none) count.
    static QString CardMoneyLeftRaw(const QString& card);
    // The card balance of the member-card query, without opening money:
    // for a package card the stored balances of its stored-value and
    // time-item accounts, for any other card the movements of the accounts
    // linked to it; exact at the ledger's four decimals (rounded only where
    // it is shown); null without rows. saleType is the SQL expression of
    // the card's intSaleType.
    static QString CardBalance(const QString& card, const QString& saleType);
    // The movements of the accounts linked to a card, without opening money,
    // exact, in ten-thousandths; 0 without rows.
    static QString CardMovementsBalanceRaw(const QString& card);
    // Sum of intProperty x column over the movements of the accounts linked
    // to a card, and over those of a package card's account set; null
    // without rows.
    static QString CardMovementsSum(const QString& card, const QString& column);
    static QString PackageMovementsSum(const QString& card, const QString& column);

private:
    QSqlDatabase m_db;
    TDAOStatementCache* m_cache = nullptr;
    std::unique_ptr<TDAOStatementCache> m_own;
};
