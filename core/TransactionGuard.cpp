#include "core/TransactionGuard.h"

#include "core/DBHelper.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Log.h"

#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <atomic>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace {

struct Pending
{
    std::function<void()> action;
    QString key;
    // Run when the unit it was queued in rolls back (an undo of a step made
    // outside the database), dropped when the transaction commits.
    bool onRollback = false;
};

// What the guards know of one connection: the guard that began its open
// transaction, and the actions waiting for that transaction's commit.
struct ConnectionState
{
    const TransactionGuard* owner = nullptr;
    std::vector<Pending> pending;
};

QMutex g_mutex;

// Savepoint units keep their statement journal in memory: spilled to a
// temporary file, every page a unit changes would be written out once more.
// This is set for the whole library before its first connection, so sorts
// and temporary tables keep SQLite's own temporary storage (a sort of
// millions of rows held in memory takes twice as long as one that merges
// sorted runs from a file, and changing a connection's temp_store drops
// the temporary tables it holds). Where the library was started before
// this ran, the connection's own setting is the fallback.
const bool g_memoryJournals = sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, -1) == SQLITE_OK;

// The library keeps no count of the memory it uses: the count is kept
// under one lock of the whole process, taken on every allocation, so that
// connections reading at once on threads of their own (a long report read
// in parts) would wait on one another for most of their time. Nothing here
// asks the library for that count.
const bool g_noMemoryCount = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

// States are never removed, so the hooks may keep a pointer to theirs.
ConnectionState* stateOf(const QString& connectionName)
{
    static std::map<QString, std::unique_ptr<ConnectionState>> states;
    QMutexLocker lock(&g_mutex);
    std::unique_ptr<ConnectionState>& s = states[connectionName];
    if (!s)
        s = std::make_unique<ConnectionState>();
    return s.get();
}

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

// Runs the actions of one kind and drops the others. An undo that fails
// does not stop the undos after it.
// One action that follows a unit's end. What it raises is logged and goes
// no further: the unit has ended as it did (a committed save stays a save),
// and the actions queued after it still run.
void runGuarded(const std::function<void()>& action, bool rolledBack)
{
    QString what;
    try {
        action();
        return;
    } catch (const std::exception& e) {
        what = QString::fromUtf8(e.what());
    } catch (...) {
        what = QStringLiteral("未知错误");
    }
    const QString line =
        (rolledBack ? QStringLiteral("回滚后续操作失败: ") : QStringLiteral("提交后续操作失败: ")) + what;
    qWarning().noquote() << line;
    const QString file = TDMSys::GetLogFileName();
    if (!file.isEmpty())
        TLog::AppendStep(file, QDateTime::currentDateTime(), line);
}

void runAll(std::vector<Pending>& actions, bool rolledBack = false)
{
    for (Pending& p : actions)
        if (p.onRollback == rolledBack)
            runGuarded(p.action, rolledBack);
}

// A transaction that no guard began (opened with plain SQL) ends without a
// guard: its commit hands the waiting actions to the event loop of the
// connection's thread, its rollback drops them.
int onCommit(void* arg)
{
    auto* state = static_cast<ConnectionState*>(arg);
    QMutexLocker lock(&g_mutex);
    if (state->owner || state->pending.empty())
        return 0;
    auto ready = std::make_shared<std::vector<Pending>>(std::move(state->pending));
    state->pending.clear();
    QTimer::singleShot(0, [ready] { runAll(*ready); });
    return 0;
}

void onRollbackHook(void* arg)
{
    auto* state = static_cast<ConnectionState*>(arg);
    QMutexLocker lock(&g_mutex);
    if (state->owner || state->pending.empty())
        return;
    auto undo = std::make_shared<std::vector<Pending>>(std::move(state->pending));
    state->pending.clear();
    QTimer::singleShot(0, [undo] { runAll(*undo, true); });
}

// Set each time (cheap): a connection that was closed and opened again has a
// new handle, perhaps at the old address.
void installHooks(ConnectionState* state, sqlite3* handle)
{
    if (!handle)
        return;
    sqlite3_commit_hook(handle, onCommit, state);
    sqlite3_rollback_hook(handle, onRollbackHook, state);
}

// Transaction control goes to SQLite directly when the driver is SQLite:
// the statements are short and runTransactionGuard for every unit.
bool runTransactionGuard(const QSqlDatabase& db, const QString& sql, QString* error = nullptr)
{
    if (sqlite3* h = sqliteHandle(db)) {
        if (sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(h));
        return false;
    }
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

std::atomic<int> g_savepoints{0};

// The units that guards of this thread began and that are still open, and
// what waits for all of them to end.
thread_local int t_openUnits = 0;
thread_local std::vector<std::function<void()>> t_whenUnitsEnd;

// A pragma's single value as text; empty when it has none.
QByteArray pragmaValueOfGuard(sqlite3* h, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    QByteArray value;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        value = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return value;
}

} // namespace

QString TransactionGuard::LostUnitMessage()
{
    return QStringLiteral("数据库已撤销本次操作的全部修改(事务被数据库回滚),请结束本次操作后重新办理");
}

bool TransactionGuard::isOpen(const QSqlDatabase& db)
{
    if (sqlite3* h = sqliteHandle(db))
        return sqlite3_get_autocommit(h) == 0;
    // Another driver: only what the guards began is known.
    ConnectionState* state = stateOf(db.connectionName());
    QMutexLocker lock(&g_mutex);
    return state->owner != nullptr;
}

bool TransactionGuard::isOpen(const QString& connectionName)
{
    return isOpen(QSqlDatabase::database(connectionName, false));
}

TransactionGuard::TransactionGuard(const QSqlDatabase& db, Nesting nesting, Durability durability) : m_db(db)
{
    if (TDBHelper::WritingStopped(m_db))
        RaiseError(TDBHelper::WritingStoppedMessage());
    ConnectionState* state = stateOf(m_db.connectionName());
    const bool open = isOpen(m_db);
    {
        QMutexLocker lock(&g_mutex);
        if (!open && state->owner)
            RaiseError(LostUnitMessage());
    }
    if (open) {
        if (nesting == Savepoint) {
            const QString name = QStringLiteral("korvane_unit_%1").arg(++g_savepoints);
            QString error;
            if (!runTransactionGuard(m_db, QStringLiteral("SAVEPOINT ") + name, &error))
                RaiseError(QStringLiteral("开始事务失败: ") + error);
            m_savepoint = name;
            QMutexLocker lock(&g_mutex);
            m_pendingMark = int(state->pending.size());
        }
        return;
    }
    if (sqlite3* h = sqliteHandle(m_db)) {
        installHooks(state, h);
        if (!g_memoryJournals)
            sqlite3_exec(h, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr);
        // In write-ahead log mode a commit at level NORMAL appends its pages
        // to the log without a sync; the log only grows, so the next synced
        // commit makes them durable too. The level can only change outside
        // a transaction. In the other journal modes a commit always syncs.
        if (durability == SyncLater &&
            pragmaValueOfGuard(h, "PRAGMA journal_mode").compare("wal", Qt::CaseInsensitive) == 0) {
            const int level = pragmaValueOfGuard(h, "PRAGMA synchronous").toInt();
            if (level > 1 &&
                sqlite3_exec(h, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) == SQLITE_OK)
                m_restoreSync = level;
        }
        QString error;
        if (!runTransactionGuard(m_db, QStringLiteral("BEGIN IMMEDIATE"), &error)) {
            restoreSync();
            RaiseError(QStringLiteral("开始事务失败: ") + error);
        }
    } else if (!m_db.transaction()) {
        RaiseError(QStringLiteral("开始事务失败: ") + m_db.lastError().text());
    }
    QMutexLocker lock(&g_mutex);
    state->owner = this;
    m_owns = true;
    ++t_openUnits;
}

bool TransactionGuard::unitOpenOnThisThread()
{
    return t_openUnits > 0;
}

void TransactionGuard::whenUnitsEnd(std::function<void()> action)
{
    if (t_openUnits > 0) {
        t_whenUnitsEnd.push_back(std::move(action));
        return;
    }
    action();
}

// The guard's unit has ended (its own actions have run). When it was the
// last open unit of the thread, what waited for that runs, in order; an
// action may open a unit of its own, whose waiting actions run after it.
void TransactionGuard::leaveUnit()
{
    if (!m_owns || t_openUnits <= 0)
        return;
    if (--t_openUnits > 0)
        return;
    while (t_openUnits == 0 && !t_whenUnitsEnd.empty()) {
        std::vector<std::function<void()>> ready = std::move(t_whenUnitsEnd);
        t_whenUnitsEnd.clear();
        for (std::size_t i = 0; i < ready.size(); ++i) {
            if (t_openUnits > 0) {
                // An action left a unit open: the rest wait for it.
                t_whenUnitsEnd.insert(t_whenUnitsEnd.begin(), ready.begin() + qsizetype(i), ready.end());
                break;
            }
            try {
                ready[i]();
            } catch (...) {
                // A message that failed must not stop the others, nor leave
                // the guard's end by an exception.
            }
        }
    }
}

TransactionGuard::~TransactionGuard()
{
    if (!m_done)
        rollback();
}

void TransactionGuard::commit()
{
    if (m_done)
        return;
    if (!m_owns && m_savepoint.isEmpty()) {
        m_done = true;
        return;
    }
    if (!isOpen(m_db)) {
        // The database ended the unit: nothing of it is kept.
        rollback();
        RaiseError(LostUnitMessage());
    }
    QString error;
    const bool ok = m_savepoint.isEmpty()
                        ? (sqliteHandle(m_db) ? runTransactionGuard(m_db, QStringLiteral("COMMIT"), &error)
                                              : m_db.commit())
                        : runTransactionGuard(m_db, QStringLiteral("RELEASE ") + m_savepoint, &error);
    if (!ok) {
        if (error.isEmpty())
            error = m_db.lastError().text();
        rollback();
        RaiseError(QStringLiteral("提交事务失败: ") + error);
    }
    m_done = true;
    if (!m_owns)
        return;
    restoreSync();
    ConnectionState* state = stateOf(m_db.connectionName());
    std::vector<Pending> ready;
    {
        QMutexLocker lock(&g_mutex);
        ready = std::move(state->pending);
        state->pending.clear();
        state->owner = nullptr;
    }
    struct Leave
    {
        TransactionGuard* guard;
        ~Leave() { guard->leaveUnit(); }
    } leave{this};
    runAll(ready);
}

void TransactionGuard::rollback()
{
    if (m_done)
        return;
    m_done = true;
    ConnectionState* state = stateOf(m_db.connectionName());
    if (!m_savepoint.isEmpty()) {
        if (isOpen(m_db)) {
            runTransactionGuard(m_db, QStringLiteral("ROLLBACK TO ") + m_savepoint);
            runTransactionGuard(m_db, QStringLiteral("RELEASE ") + m_savepoint);
        }
        std::vector<Pending> undo;
        {
            QMutexLocker lock(&g_mutex);
            if (int(state->pending.size()) > m_pendingMark) {
                undo.assign(std::make_move_iterator(state->pending.begin() + m_pendingMark),
                            std::make_move_iterator(state->pending.end()));
                state->pending.resize(size_t(m_pendingMark));
            }
        }
        runAll(undo, true);
        return;
    }
    if (!m_owns)
        return;
    if (isOpen(m_db)) {
        if (sqliteHandle(m_db))
            runTransactionGuard(m_db, QStringLiteral("ROLLBACK"));
        else
            m_db.rollback();
    }
    restoreSync();
    std::vector<Pending> undo;
    {
        QMutexLocker lock(&g_mutex);
        undo = std::move(state->pending);
        state->pending.clear();
        state->owner = nullptr;
    }
    runAll(undo, true);
    leaveUnit();
}

void TransactionGuard::restoreSync()
{
    if (m_restoreSync < 0)
        return;
    if (sqlite3* h = sqliteHandle(m_db))
        sqlite3_exec(h, QByteArray("PRAGMA synchronous=" + QByteArray::number(m_restoreSync)).constData(),
                     nullptr, nullptr, nullptr);
    m_restoreSync = -1;
}

bool TransactionGuard::syncCommitted(const QSqlDatabase& db)
{
    sqlite3* h = sqliteHandle(db);
    if (!h)
        return true;
    // The journal of a connection in write-ahead log mode is the log.
    sqlite3_file* log = nullptr;
    if (sqlite3_file_control(h, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || !log ||
        !log->pMethods)
        return true;
    if (pragmaValueOfGuard(h, "PRAGMA journal_mode").compare("wal", Qt::CaseInsensitive) != 0)
        return true;
    return log->pMethods->xSync(log, SQLITE_SYNC_NORMAL) == SQLITE_OK;
}

void TransactionGuard::onRollback(const QSqlDatabase& db, std::function<void()> action)
{
    if (!isOpen(db))
        return;
    ConnectionState* state = stateOf(db.connectionName());
    installHooks(state, sqliteHandle(db));
    QMutexLocker lock(&g_mutex);
    state->pending.push_back(Pending{std::move(action), QString(), true});
}

void TransactionGuard::afterCommit(const QSqlDatabase& db, std::function<void()> action, const QString& key)
{
    if (!isOpen(db)) {
        runGuarded(action, false);
        return;
    }
    ConnectionState* state = stateOf(db.connectionName());
    installHooks(state, sqliteHandle(db));
    QMutexLocker lock(&g_mutex);
    if (!key.isEmpty())
        for (const Pending& p : state->pending)
            if (!p.onRollback && p.key == key)
                return;
    state->pending.push_back(Pending{std::move(action), key});
}
