#include "core/ParallelRead.h"

#include "core/DBHelper.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>

namespace ParallelRead {

namespace {

std::atomic<int> g_maxParts{0};

int maxParts()
{
    const int set = g_maxParts.load();
    if (set > 0)
        return set;
    return qBound(1, QThread::idealThreadCount(), 4);
}

// The database file behind a connection, or nothing for one that is not a
// file of its own (in memory, a temporary database).
QString fileOf(const QSqlDatabase& db)
{
    const QString name = db.databaseName();
    if (name.isEmpty() || name == QLatin1String(":memory:") || name.startsWith(QLatin1String("file:")))
        return QString();
    return QFileInfo(name).isFile() ? name : QString();
}

QString connectionName(const char* what)
{
    static QAtomicInt counter;
    return QStringLiteral("korvane_parallel_%1_%2_%3")
        .arg(QLatin1String(what))
        .arg(quintptr(QThread::currentThreadId()))
        .arg(counter.fetchAndAddRelaxed(1));
}

// A connection opened for one part of the read, closed and removed with it.
class OwnConnection
{
public:
    OwnConnection(const QString& file, const char* what, bool readOnly) : m_name(connectionName(what))
    {
        try {
            m_db = TDBHelper::OpenConnection(QStringLiteral("Data Source=") + file, m_name, 5000, readOnly);
        } catch (...) {
            m_db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            throw;
        }
    }
    ~OwnConnection()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    OwnConnection(const OwnConnection&) = delete;
    OwnConnection& operator=(const OwnConnection&) = delete;

    const QSqlDatabase& db() const { return m_db; }
    bool exec(const QString& sql)
    {
        QSqlQuery q(m_db);
        const bool ok = q.exec(sql);
        if (ok)
            while (q.next()) {
            }
        return ok;
    }

private:
    QString m_name;
    QSqlDatabase m_db;
};

} // namespace

QList<Part> Split(const QDate& first, const QDate& last, int minDays)
{
    if (!first.isValid() || !last.isValid() || last < first)
        return {Part{0, first, last}};
    const qint64 days = first.daysTo(last) + 1;
    const int count = int(qMin<qint64>(maxParts(), qMax<qint64>(1, days / qMax(1, minDays))));
    QList<Part> parts;
    QDate from = first;
    for (int i = 0; i < count; ++i) {
        // The days shared out evenly, the last part to the range's end.
        const QDate to = i == count - 1 ? last : first.addDays(days * (i + 1) / count - 1);
        parts.append(Part{i, from, to});
        from = to.addDays(1);
    }
    return parts;
}

void Run(const QSqlDatabase& db, const QList<Part>& parts,
         const std::function<void(const QSqlDatabase&, const Part&)>& work)
{
    const QString file = parts.size() > 1 ? fileOf(db) : QString();
    if (file.isEmpty()) {
        for (const Part& p : parts)
            work(db, p);
        return;
    }

    // Writers are held off while the parts begin their reads, so that all
    // see one state of the file. A file that cannot be locked (read-only,
    // a writer holding on for longer than a moment) is read without it.
    std::unique_ptr<OwnConnection> lock;
    try {
        lock = std::make_unique<OwnConnection>(file, "lock", false);
        QSqlQuery(lock->db()).exec(QStringLiteral("PRAGMA busy_timeout=2000"));
        if (!lock->exec(QStringLiteral("BEGIN IMMEDIATE")))
            lock.reset();
    } catch (const std::exception&) {
        lock.reset();
    }

    const int n = int(parts.size());
    QSemaphore begun;
    QSemaphore go;
    std::mutex errorMutex;
    std::exception_ptr error;
    auto keep = [&](std::exception_ptr e) {
        std::lock_guard<std::mutex> hold(errorMutex);
        if (!error)
            error = e;
    };

    std::vector<std::unique_ptr<QThread>> threads;
    threads.reserve(n);
    for (const Part& part : parts) {
        threads.emplace_back(QThread::create([&, part] {
            std::unique_ptr<OwnConnection> own;
            bool reading = false;
            try {
                own = std::make_unique<OwnConnection>(file, "part", true);
                // The read begins with its first statement.
                reading = own->exec(QStringLiteral("BEGIN")) &&
                          own->exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
            } catch (...) {
                keep(std::current_exception());
            }
            begun.release();
            go.acquire();
            if (own && reading) {
                try {
                    work(own->db(), part);
                } catch (...) {
                    keep(std::current_exception());
                }
                own->exec(QStringLiteral("ROLLBACK"));
            } else if (own) {
                keep(std::make_exception_ptr(std::runtime_error(own->db().lastError().text().toStdString())));
            }
        }));
        threads.back()->start();
    }
    begun.acquire(n);
    if (lock) {
        lock->exec(QStringLiteral("ROLLBACK"));
        lock.reset();
    }
    go.release(n);
    for (auto& t : threads)
        t->wait();
    if (error)
        std::rethrow_exception(error);
}

void SetMaxPartsForTesting(int parts)
{
    g_maxParts.store(parts);
}

} // namespace ParallelRead
