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

namespace {

// The number of the first (or last) bill filled in from the day on (or
// before the day), found along the fill-time index.
std::optional<qint64> billAtDay(const QSqlDatabase& db, const QDate& day, bool from)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(from ? QStringLiteral("select intID from Sale_Bill where dtmFillDate >= ?"
                                         " order by dtmFillDate limit 1")
                        : QStringLiteral("select intID from Sale_Bill where dtmFillDate < ?"
                                         " order by dtmFillDate desc limit 1")))
        return std::nullopt;
    q.addBindValue(day.toString(Qt::ISODate));
    if (!q.exec() || !q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

// The day of the first bill numbered at least id.
QDate dayOfBill(const QSqlDatabase& db, qint64 id)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(
            QStringLiteral("select dtmFillDate from Sale_Bill where intID >= ? order by intID limit 1")))
        return QDate();
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return QDate();
    return QDate::fromString(q.value(0).toString().left(10), Qt::ISODate);
}

} // namespace

QList<Part> SplitByBills(const QSqlDatabase& db, const QDate& first, const QDate& last, int minDays)
{
    const QList<Part> byDays = Split(first, last, minDays);
    const int count = int(byDays.size());
    if (count <= 1 || !db.isOpen())
        return byDays;
    const std::optional<qint64> from = billAtDay(db, first, true);
    const std::optional<qint64> to = billAtDay(db, last.addDays(1), false);
    if (!from || !to || *to - *from < count)
        return byDays;
    QList<Part> parts;
    QDate start = first;
    for (int i = 1; i < count; ++i) {
        const QDate next = dayOfBill(db, *from + (*to - *from) * i / count);
        // Each part at least a day, in order, within the range.
        if (!next.isValid() || next <= start || next > last)
            return byDays;
        parts.append(Part{i - 1, start, next.addDays(-1)});
        start = next;
    }
    parts.append(Part{count - 1, start, last});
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
