#pragma once

// Small helpers of the account tests: money literals, direct SQL on the main
// connection, table snapshots and the matches of a movement.
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Money.h"
#include "core/testsupport/ErrorOf.h"
#include "core/dm_DAO.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QtTest>
#include <functional>

namespace AccountTest {

inline Money M(const char* text)
{
    Money m;
    if (!Money::parse(QString::fromLatin1(text), &m))
        qFatal("bad money literal %s", text);
    return m;
}

inline QSqlDatabase db()
{
    return DMSys->Connection();
}

inline void exec(const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db());
    if (!q.prepare(sql))
        qFatal("prepare: %s (%s)", qPrintable(q.lastError().text()), qPrintable(sql));
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("exec: %s (%s)", qPrintable(q.lastError().text()), qPrintable(sql));
}

inline int insert(const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db());
    if (!q.prepare(sql))
        qFatal("prepare: %s (%s)", qPrintable(q.lastError().text()), qPrintable(sql));
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("insert: %s (%s)", qPrintable(q.lastError().text()), qPrintable(sql));
    return q.lastInsertId().toInt();
}

inline QVariant scalar(const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("scalar: %s (%s)", qPrintable(q.lastError().text()), qPrintable(sql));
    return q.next() ? q.value(0) : QVariant();
}

inline Money moneyAt(const QString& sql, const QVariantList& values = {})
{
    return Money::fromVariant(scalar(sql, values));
}

// A ledger account of a type, owned by a member id (0: none).
inline int newAccount(int type, int memberId = 0)
{
    return insert("insert into Member_Account (intType, intMemberID) values (?, ?)", {type, memberId});
}

// The decimal ledger's balances of an account.
inline Money balanceOf(int account, Money* times = nullptr, Money* paid = nullptr)
{
    Money money;
    dm_DAO->GetAccountSurplus(account, &money, times, paid, nullptr);
    return money;
}

// A money column of a movement.
inline Money detailColumn(const char* column, int detail)
{
    return moneyAt(
        QStringLiteral("select %1 from Member_AccountDetail where intID=?").arg(QLatin1String(column)),
        {detail});
}

inline int countOf(const QString& table)
{
    return scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt();
}

// The rows of the tables as text, to show that a call changed nothing.
inline QString snapshot(const QStringList& tables = {"Member_Account", "Member_AccountDetail",
                                                     "member_accountpaymoneydetails", "Card_AccountSet"})
{
    QString out;
    for (const QString& table : tables) {
        QSqlQuery q(db());
        q.exec(QStringLiteral("select * from %1 order by intID").arg(table));
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
            out += table + QLatin1Char(':') + cells.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
    }
    return out;
}

// Matches of a movement as "deposit:money:paid" with "/t" and the times
// when a match carries times (deposit 0 = none).
inline QStringList matchesOf(int movement)
{
    QStringList out;
    QSqlQuery q(db());
    q.prepare("select intPayADID, decMoney, decTime, decFundMoney from member_accountpaymoneydetails"
              " where intADID=? order by intID");
    q.addBindValue(movement);
    q.exec();
    while (q.next()) {
        QString amount = Money::fromVariant(q.value(1)).toString();
        if (!q.isNull(2))
            amount += QStringLiteral("/t") + Money::fromVariant(q.value(2)).toString();
        out << QStringLiteral("%1:%2:%3")
                   .arg(q.value(0).toInt())
                   .arg(amount, Money::fromVariant(q.value(3)).toString());
    }
    return out;
}

inline QString errorOf(const std::function<void()>& call)
{
    return ErrorOf(call);
}

} // namespace AccountTest
