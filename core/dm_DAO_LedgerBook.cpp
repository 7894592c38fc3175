/*
 * Writes member account movements and their matches as single SQL statements on one connection,
 * and builds the SQL texts that compute balances. Callers work out amounts and remainders
 * themselves and pass finished values, as LedgerRows does after a walk over deposits. Undoing
 * keeps the movement's row but sets intProperty to 0, which takes it out of the sums over
 * movements, since these multiply by that column. The balance expressions touch no database: they
 * return text to embed in a larger query.
 */
#include "core/dm_DAO_LedgerBook.h"

#include "core/DAOQuery.h"

TLedgerBook::TLedgerBook(const QSqlDatabase& db, TDAOStatementCache* cache) : m_db(db), m_cache(cache)
{
    // A cache passed in stays the caller's and must outlive the book. The book's own is declared
    // after m_db, so it is destroyed before the connection handle.
    if (!m_cache) {
        m_own = std::make_unique<TDAOStatementCache>();
        m_cache = m_own.get();
    }
}

TLedgerBook::~TLedgerBook() = default;

// ---------------------------------------------------------------- movements

int TLedgerBook::AddDetail(const TLedgerDetail& d)
{
    TDAOStatement q(*m_cache, m_db,
                    QStringLiteral("insert into Member_AccountDetail (intAccountID, intDataType, vhrOPType,"
                                   " vhrOPKey, intProperty, decAccountMoney, intAccountTime, decAccountTime,"
                                   " decFundMoney, decSurplus, intTimeSurplus, decTimeSurplus, dtmOPDateTime,"
                                   " vhrOPMan, intRefID) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // Bound by position, so this order must follow the column list: whole times come before
    // decimal times, both for the amounts and for the remainders.
    q.exec({d.accountId, d.dataType, d.opType, d.key, d.property, d.accountMoney, d.accountTime,
            d.decAccountTime, d.fundMoney, d.surplus, d.timeSurplus, d.decTimeSurplus, d.time, d.opMan,
            d.refId});
    return int(q.lastInsertId());
}

int TLedgerBook::UndoDetail(int detailId)
{
    int account = 0;
    {
        // The account is read first, so an unknown id ends here with 0 and no update. Undoing a
        // movement twice returns its account both times.
        TDAOStatement q(*m_cache, m_db,
                        QStringLiteral("select intAccountID from Member_AccountDetail where intID=?"));
        q.exec({detailId});
        if (!q.next())
            return 0;
        account = q.toInt(0);
    }
    TDAOStatement u(*m_cache, m_db, QStringLiteral("update Member_AccountDetail set intProperty=0 where intID=?"));
    u.exec({detailId});
    return account;
}

QList<int> TLedgerBook::UndoCardMovements(int cardId, const QString& key, const QString& opType, int dataType)
{
    QList<int> accounts;
    // The data type is part of the texts: a value bound there is compared
    // with the conditions of the partial indexes, and SQLite then prepares
    // the statement again at every run.
    {
        // The accounts must be collected before the update: afterwards the rows no longer have
        // intProperty -1 and this select would miss them. Two matching movements on account 7 and
        // one on account 9 give 7 and 9 once each, in no fixed order; a second call gives an empty
        // list.
        TDAOStatement q(*m_cache, m_db,
                        QStringLiteral("select distinct d.intAccountID from Member_AccountDetail d"
                                       " inner join Member_Account a on a.intID=d.intAccountID"
                                       " where a.intMemberCardID=? and d.vhrOPKey=? and d.vhrOPType=?"
                                       " and d.intDataType=%1 and d.intProperty=-1")
                            .arg(dataType));
        q.exec({cardId, key, opType});
        while (q.next())
            accounts << q.toInt(0);
    }
    for (const int account : accounts) {
        TDAOStatement u(*m_cache, m_db,
                        QStringLiteral("update Member_AccountDetail set intProperty=0"
                                       " where intAccountID=? and vhrOPKey=? and vhrOPType=?"
                                       " and intDataType=%1 and intProperty=-1")
                            .arg(dataType));
        u.exec({account, key, opType});
    }
    return accounts;
}

// Stores the new remainder itself, not a difference; the deposit's other two remainders stay as
// they are.
void TLedgerBook::SetMoneyRemainder(int depositId, Money left)
{
    TDAOStatement q(*m_cache, m_db, QStringLiteral("update Member_AccountDetail set decSurplus=? where intID=?"));
    q.exec({left.toVariant(), depositId});
}

void TLedgerBook::SetDecTimeRemainder(int depositId, Money left)
{
    TDAOStatement q(*m_cache, m_db,
                    QStringLiteral("update Member_AccountDetail set decTimeSurplus=? where intID=?"));
    q.exec({left.toVariant(), depositId});
}

void TLedgerBook::SetWholeTimeRemainder(int depositId, qint64 left)
{
    TDAOStatement q(*m_cache, m_db,
                    QStringLiteral("update Member_AccountDetail set intTimeSurplus=? where intID=?"));
    q.exec({left, depositId});
}

// Writes all three columns every time, so a null value empties its column instead of leaving the
// old remainder.
void TLedgerBook::SetRemainders(int depositId, const QVariant& money, const QVariant& wholeTimes,
                                const QVariant& decTimes)
{
    TDAOStatement q(*m_cache, m_db,
                    QStringLiteral("update Member_AccountDetail set decSurplus=?, intTimeSurplus=?,"
                                   " decTimeSurplus=? where intID=?"));
    q.exec({money, wholeTimes, decTimes, depositId});
}

bool TLedgerBook::ClearDepositRemainders(int depositId)
{
    TDAOStatement q(*m_cache, m_db,
                    QStringLiteral("update Member_AccountDetail set decSurplus=0, intTimeSurplus=0,"
                                   " decTimeSurplus=0 where intID=? and intDataType=1"));
    // SQLite counts a matched row even when its values stay the same, so a deposit already at 0
    // still gives true.
    return q.exec({depositId}) > 0;
}

void TLedgerBook::SetPaidPart(int detailId, Money paid)
{
    TDAOStatement q(*m_cache, m_db, QStringLiteral("update Member_AccountDetail set decFundMoney=? where intID=?"));
    q.exec({paid.toVariant(), detailId});
}

// A null money empties decAccountMoney; use SetPaidPart to keep the money as it is.
void TLedgerBook::SetPaidPartAndMoney(int detailId, Money paid, const QVariant& money)
{
    TDAOStatement q(*m_cache, m_db,
                    QStringLiteral("update Member_AccountDetail set decFundMoney=?, decAccountMoney=?"
                                   " where intID=?"));
    q.exec({paid.toVariant(), money, detailId});
}

void TLedgerBook::EmptyAccounts(const QString& accountsSql, const QVariantMap& values)
{
    const QString details =
        QStringLiteral("select intID from Member_AccountDetail where intAccountID in (%1)").arg(accountsSql);
    // The order matters: matches are found through the movements, so deleting the movements first
    // would leave the matches behind. A match goes when either of its ids is such a movement, even
    // if the other belongs to another account. The statements run one by one; only a unit opened
    // by the caller makes them a single change.
    const QStringList statements = {
        QStringLiteral("delete from member_accountpaymoneydetails where intADID in (%1) or intPayADID in (%1)")
            .arg(details),
        QStringLiteral("delete from Member_AccountDetail where intAccountID in (%1)").arg(accountsSql),
        QStringLiteral("update Member_Account set decMoneySurplus = null where intID in (%1)").arg(accountsSql)};
    for (const QString& sql : statements) {
        TDAOQuery q(m_db, sql);
        // Keys come without the colon: "card" is bound as ":card". Each statement contains the
        // sub-select, so each needs all the values again.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            q.Params().setValue(QLatin1Char(':') + it.key(), it.value());
        q.execute();
    }
}

// ---------------------------------------------------------------- matches

void TLedgerBook::AddMatch(int adId, int payAdId, Money money, qint64 wholeTimes, Money decTimes, Money paid,
                           bool paidOnlyWhenPositive)
{
    TDAOStatement q(*m_cache, m_db,
                    QStringLiteral("insert into member_accountpaymoneydetails"
                                   " (intADID, intPayADID, decMoney, intTime, decTime, decFundMoney)"
                                   " values (?, ?, ?, ?, ?, ?)"));
    // Ids and amounts of 0 or less become null. Ids 12 and 0, money 5, no times and paid 0 store
    // 12, null, 5, null, null and 0; with paidOnlyWhenPositive the last is null too.
    q.exec({adId > 0 ? QVariant(adId) : QVariant(), payAdId > 0 ? QVariant(payAdId) : QVariant(),
            money > Money() ? money.toVariant() : QVariant(), wholeTimes > 0 ? QVariant(wholeTimes) : QVariant(),
            decTimes > Money() ? decTimes.toVariant() : QVariant(),
            paidOnlyWhenPositive && !(paid > Money()) ? QVariant() : paid.toVariant()});
}

void TLedgerBook::DeleteMatch(int matchId)
{
    TDAOStatement q(*m_cache, m_db, QStringLiteral("delete from member_accountpaymoneydetails where intID=?"));
    q.exec({matchId});
}

// Removes only the matches the movement drew; those it supplies as a deposit (intPayADID) stay.
void TLedgerBook::DeleteMatchesOfMovement(int adId)
{
    TDAOStatement q(*m_cache, m_db, QStringLiteral("delete from member_accountpaymoneydetails where intADID=?"));
    q.exec({adId});
}

// The match keeps its money and times. The deposit's remainder is not given back here; that takes
// a separate call to one of the remainder setters.
void TLedgerBook::ReopenMatch(int matchId)
{
    TDAOStatement q(*m_cache, m_db,
                    QStringLiteral("update member_accountpaymoneydetails set decFundMoney=0, intPayADID=null"
                                   " where intID=?"));
    q.exec({matchId});
}

// ---------------------------------------------------------------- balance expressions

QString TLedgerBook::SignedSumRaw(const QString& column)
{
    // The alias keeps its dot, so "md.decAccountMoney" gives "md." and intProperty is read from
    // the same table; a bare column gives an empty alias.
    const int dot = column.indexOf(QLatin1Char('.'));
    const QString alias = dot < 0 ? QString() : column.left(dot + 1);
    // Each row is rounded to an integer before summing, so floating-point errors cannot pile up:
    // +12.5 and -2.3456 give 125000 - 23456 = 101544, or 10.1544. Without rows the sum is null,
    // which callers must handle.
    return QStringLiteral("sum(cast(round(coalesce(%1intProperty,0)*coalesce(%2,0)*10000) as integer))")
        .arg(alias, column);
}

// The account expression lands inside a query on Member_Account ma, so a bare intID or an outer
// alias ma in it would refer to the inner table. An unknown account gives null, not 0.
QString TLedgerBook::AccountMoneyBalanceRaw(const QString& account)
{
    return QStringLiteral("(select cast(round(coalesce(ma.decStartMoney,0)*10000) as integer)"
                          " + coalesce((select %1 from Member_AccountDetail md where md.intAccountID=ma.intID),0)"
                          " from Member_Account ma where ma.intID=%2)")
        .arg(SignedSumRaw(QStringLiteral("md.decAccountMoney")), account);
}

QString TLedgerBook::CardMoneyLeftRaw(const QString& card)
{
    // The inner coalesce keeps the opening money of an account without movements; a null there
    // would make sum skip the whole account. Opening 10 with movements of -3.5, plus a second
    // account with only +2, gives 85000.
    return QStringLiteral("coalesce((select sum(cast(round(coalesce(ma.decStartMoney,0)*10000) as integer)"
                          " + coalesce((select %1 from Member_AccountDetail md where md.intAccountID=ma.intID),0))"
                          " from Member_Account ma where ma.intMemberCardID=%2"
                          " and (ma.intType is null or ma.intType=1)),0)")
        .arg(SignedSumRaw(QStringLiteral("md.decAccountMoney")), card);
}

QString TLedgerBook::CardBalance(const QString& card, const QString& saleType)
{
    // Dividing by 10000.0 forces real division; with a plain 10000 SQLite would cut 101544 down to
    // 10. A null sale type takes the else branch, which, unlike CardMoneyLeftRaw, does not filter
    // by account type.
    return QStringLiteral(
               "case when %1 = 3 then"
               " (select sum(cast(round(coalesce(x.decMoneySurplus,0)*10000) as integer)) / 10000.0"
               " from Card_AccountSet s"
               " inner join Member_Account x on x.intID = s.intAccountID"
               " where s.intCardID = %2 and s.intAccountCate in (1, 3))"
               " else"
               " (select %3 / 10000.0 from Member_Account x"
               " inner join Member_AccountDetail y on y.intAccountID = x.intID"
               " where x.intMemberCardID = %2)"
               " end")
        .arg(saleType, card, SignedSumRaw(QStringLiteral("y.decAccountMoney")));
}

QString TLedgerBook::CardMovementsBalanceRaw(const QString& card)
{
    return QStringLiteral("coalesce((select %1 from Member_AccountDetail d inner join Member_Account x"
                          " on x.intID=d.intAccountID where x.intMemberCardID=%2),0)")
        .arg(SignedSumRaw(QStringLiteral("d.decAccountMoney")), card);
}

QString TLedgerBook::CardMovementsSum(const QString& card, const QString& column)
{
    // Sums the column in its own unit without rounding, and rows where it is null are skipped.
    // Pass the bare column name, since the alias d is added here.
    return QStringLiteral("(select sum(d.intProperty * d.%1) from Member_Account x"
                          " join Member_AccountDetail d on d.intAccountID = x.intID"
                          " where x.intMemberCardID = %2)")
        .arg(column, card);
}

QString TLedgerBook::PackageMovementsSum(const QString& card, const QString& column)
{
    // Reaches the accounts through Card_AccountSet instead of intMemberCardID, and takes every
    // category of the set, where CardBalance takes only 1 and 3.
    return QStringLiteral("(select sum(d.intProperty * d.%1) from Card_AccountSet s"
                          " join Member_AccountDetail d on d.intAccountID = s.intAccountID"
                          " where s.intCardID = %2)")
        .arg(column, card);
}
