// Cost of the member account ledger as an account's history grows.
//
//   korvane-bench-ledger [--ops N] [--block B] [--sample K] [--dir FOLDER]
//                        [--only own|one]
//
// 1. Growth: N operations on one account, deposits of 100 (paid 80) and
//    consumptions of 100 in turn after an opening deposit of 50, so that
//    every consumption is matched first-in against two deposits. Prints the
//    time of the first and of the last B operations and their ratio.
// 2. Against plain SQL: on that account (then N movements old), K
//    consumptions, each after an untimed deposit, against the same row
//    writes issued as plain prepared SQL (the movement, its two matches, the
//    two deposits' remainders, the movement's paid part and the account's
//    balances). Measured twice: each consumption a transaction of its own,
//    and all K inside one transaction.
//
// The database is a new one made from the schema files in a temporary
// program folder (or FOLDER, which must not hold a database yet). --only
// measures the second part in one way only (for a profiler).
#include "core/DBHelper.h"
#include "core/DbSchema.h"
#include "core/Money.h"
#include "core/dm_DAO.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <deque>
#include <functional>
#include <stdexcept>

namespace {

const QString kConnection = QStringLiteral("korvane_bench");

struct Options
{
    int ops = 20000;
    int block = 1000;
    int sample = 1000;
    QString dir;
    QString only;
};

Options parse(const QStringList& args)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const QString next = i + 1 < args.size() ? args.at(i + 1) : QString();
        if (a == QLatin1String("--ops"))
            o.ops = next.toInt(), ++i;
        else if (a == QLatin1String("--block"))
            o.block = next.toInt(), ++i;
        else if (a == QLatin1String("--sample"))
            o.sample = next.toInt(), ++i;
        else if (a == QLatin1String("--dir"))
            o.dir = next, ++i;
        else if (a == QLatin1String("--only") &&
                 (next == QLatin1String("own") || next == QLatin1String("one")))
            o.only = next, ++i;
        else
            throw std::runtime_error(
                "usage: korvane-bench-ledger [--ops N] [--block B] [--sample K] [--dir F] [--only own|one]");
    }
    if (o.ops < 2 * o.block || o.block < 1 || o.sample < 1)
        throw std::runtime_error("--ops must be at least twice --block");
    return o;
}

QSqlQuery prepared(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
    return q;
}

void run(QSqlQuery& q, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
}

void exec(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
}

int newAccount(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("insert into Member_Account (intType) values (1)")))
        throw std::runtime_error(q.lastError().text().toStdString());
    return q.lastInsertId().toInt();
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

// The rows a first-in consumption over two deposits writes, as plain
// prepared statements on an account of their own.
class PlainRows
{
public:
    explicit PlainRows(const QSqlDatabase& db)
        : m_db(db), m_account(newAccount(db)),
          m_insertDetail(prepared(
              db, QStringLiteral("insert into Member_AccountDetail (intAccountID, intDataType, vhrOPType,"
                                 " vhrOPKey, intProperty, decAccountMoney, decFundMoney, decSurplus,"
                                 " dtmOPDateTime, vhrOPMan) values (?, ?, ?, ?, ?, ?, ?, ?, ?, '-')"))),
          m_insertMatch(prepared(db, QStringLiteral("insert into member_accountpaymoneydetails"
                                                    " (intADID, intPayADID, decMoney, decFundMoney)"
                                                    " values (?, ?, ?, ?)"))),
          m_updateRemainder(
              prepared(db, QStringLiteral("update Member_AccountDetail set decSurplus=? where intID=?"))),
          m_updatePaid(
              prepared(db, QStringLiteral("update Member_AccountDetail set decFundMoney=? where intID=?"))),
          m_updateAccount(prepared(db, QStringLiteral("update Member_Account set decMoneySurplus=?,"
                                                      " decTimeSurplus=0, decFundSurplus=? where intID=?")))
    {}

    void deposit(double money, double paid)
    {
        run(m_insertDetail, {m_account, 1, QStringLiteral("账户充值"), QStringLiteral("D"), 1, money, paid,
                             money, QStringLiteral("2024-01-01 10:00:00")});
        m_open.push_back(Open{m_insertDetail.lastInsertId().toInt(), money, paid / money});
        m_balance += money;
    }

    void consume(double money)
    {
        run(m_insertDetail, {m_account, 3, QStringLiteral("账户消费"), QStringLiteral("C"), -1, money, 0.0,
                             QVariant(), QStringLiteral("2024-01-01 10:00:00")});
        const int id = m_insertDetail.lastInsertId().toInt();
        double left = money, paid = 0;
        while (left > 0 && !m_open.empty()) {
            Open& d = m_open.front();
            const double part = std::min(left, d.remainder);
            run(m_insertMatch, {id, d.id, part, part * d.ratio});
            d.remainder -= part;
            run(m_updateRemainder, {d.remainder, d.id});
            paid += part * d.ratio;
            left -= part;
            if (d.remainder <= 0)
                m_open.pop_front();
        }
        run(m_updatePaid, {paid, id});
        m_balance -= money;
        run(m_updateAccount, {m_balance, m_balance * 0.8, m_account});
    }

private:
    struct Open
    {
        int id;
        double remainder;
        double ratio;
    };
    QSqlDatabase m_db;
    int m_account;
    QSqlQuery m_insertDetail, m_insertMatch, m_updateRemainder, m_updatePaid, m_updateAccount;
    std::deque<Open> m_open;
    double m_balance = 0;
};

// Times K consumptions, each after an untimed deposit; one transaction per
// operation, or all of them inside one.
qint64 timeConsumptions(const QSqlDatabase& db, int k, bool oneTransaction,
                        const std::function<void(bool)>& begin, const std::function<void(bool)>& end,
                        const std::function<void()>& deposit, const std::function<void()>& consume)
{
    QElapsedTimer t;
    qint64 total = 0;
    if (oneTransaction)
        begin(true);
    for (int i = 0; i < k; ++i) {
        if (!oneTransaction)
            begin(false);
        deposit();
        if (!oneTransaction)
            end(false);
        t.start();
        if (!oneTransaction)
            begin(false);
        consume();
        if (!oneTransaction)
            end(false);
        total += t.nsecsElapsed();
    }
    if (oneTransaction)
        end(true);
    (void)db;
    return total;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        const Options o = parse(app.arguments());
        QTemporaryDir temp;
        const QString folder = o.dir.isEmpty() ? temp.path() : QDir(o.dir).absolutePath();
        const QString file = folder + QStringLiteral("/Data/KorvaneDB.mdb");
        DbSchema::createDatabase(file);
        QSqlDatabase db =
            TDBHelper::OpenConnection(QStringLiteral("Provider=QSQLITE;Data Source=") + file, kConnection);

        Tdm_DAO dao;
        dao.BindConnection(db);
        dm_DAO = &dao;

        // 1. Growth of the cost with the history.
        const int account = newAccount(db);
        dao.DepositAccount(account, QStringLiteral("D"), Money::fromInt(50), Money(), Money::fromInt(40));
        QElapsedTimer t;
        qint64 first = 0, last = 0, total = 0;
        for (int i = 0; i < o.ops; ++i) {
            t.start();
            if (i % 2 == 0)
                dao.DepositAccount(account, QStringLiteral("D"), Money::fromInt(100), Money(),
                                   Money::fromInt(80));
            else
                dao.ConsumeAccount(account, 3, Money(), Money(), Money::fromInt(100), Money(),
                                   QStringLiteral("C"), false);
            const qint64 ns = t.nsecsElapsed();
            total += ns;
            if (i < o.block)
                first += ns;
            if (i >= o.ops - o.block)
                last += ns;
            if ((i + 1) % 5000 == 0)
                std::fprintf(stderr, "  %d operations, %.0f ms\n", i + 1, ms(total));
        }
        std::printf("growth: %d operations on one account, %.0f ms in all\n", o.ops, ms(total));
        std::printf("  first %d: %.1f ms   last %d: %.1f ms   last/first: %.2f\n", o.block, ms(first),
                    o.block, ms(last), double(last) / double(first));

        // 2. A consumption on the old account against plain SQL.
        PlainRows plain(db);
        plain.deposit(50, 40);
        for (int i = 0; i < o.ops / 2; ++i) {
            plain.deposit(100, 80);
            plain.consume(100);
        }
        const auto ledgerBegin = [&](bool) { dao.BeginTransaction(); };
        const auto ledgerEnd = [&](bool) { dao.CommitTransaction(); };
        const auto ledgerDeposit = [&] {
            dao.DepositAccount(account, QStringLiteral("D"), Money::fromInt(100), Money(),
                               Money::fromInt(80));
        };
        const auto ledgerConsume = [&] {
            dao.ConsumeAccount(account, 3, Money(), Money(), Money::fromInt(100), Money(),
                               QStringLiteral("C"), false);
        };
        const auto plainBegin = [&](bool) { exec(db, QStringLiteral("begin immediate")); };
        const auto plainEnd = [&](bool) { exec(db, QStringLiteral("commit")); };
        const auto plainDeposit = [&] { plain.deposit(100, 80); };
        const auto plainConsume = [&] { plain.consume(100); };

        for (bool one : {false, true}) {
            if (!o.only.isEmpty() && one != (o.only == QLatin1String("one")))
                continue;
            // The ledger's own units begin and end inside each call.
            const auto noop = [](bool) {};
            const qint64 ledger = timeConsumptions(
                db, o.sample, one, one ? std::function<void(bool)>(ledgerBegin) : noop,
                one ? std::function<void(bool)>(ledgerEnd) : noop, ledgerDeposit, ledgerConsume);
            const qint64 rows =
                timeConsumptions(db, o.sample, one, plainBegin, plainEnd, plainDeposit, plainConsume);
            std::printf("consumption on an account with %d+ movements, %s:\n", o.ops,
                        one ? "all inside one transaction" : "each its own transaction");
            std::printf("  ledger %.1f us   plain SQL %.1f us   ledger/plain: %.2f\n",
                        ms(ledger) * 1000 / o.sample, ms(rows) * 1000 / o.sample,
                        double(ledger) / double(rows));
        }
        dm_DAO = nullptr;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    QSqlDatabase::removeDatabase(kConnection);
    return 0;
}
