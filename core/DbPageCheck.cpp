#include "core/DbPageCheck.h"

#include "core/SqliteFileShim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThread>
#include <mutex>
#include <sqlite3.h>

// The page check is one statement that reads the whole file and reports
// nothing on the way. Its progress is the share of the file read so far:
// its connection opens through a file layer of its own that passes every
// call on to SQLite's default layer and counts the bytes read in the
// thread that runs the check.
namespace DbPageCheckReads {

const char* const kVfsName = "korvane-page-check";

// What the thread running a check hears of its reads.
struct Listener
{
    std::function<void(qint64)> read;
};
thread_local Listener* t_listener = nullptr;

sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;

int xRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset)
{
    sqlite3_file* real = SqliteFileShim::RealOf(f);
    const int rc = real->pMethods->xRead(real, buffer, amount, offset);
    if (t_listener && t_listener->read)
        t_listener->read(amount);
    return rc;
}

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    return SqliteFileShim::OpenBehind(name, f, int(sizeof(SqliteFileShim::File)), flags, outFlags, &g_methods);
}

// Registers the layer once; false when SQLite has no default layer.
bool ensureRegistered()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        SqliteFileShim::FillPassThrough(g_methods);
        g_methods.xRead = &xRead;
        // No memory-mapped reads: every page passes through xRead and counts.
        g_methods.xFetch = [](sqlite3_file*, sqlite3_int64, int, void** out) {
            *out = nullptr;
            return SQLITE_OK;
        };
        g_methods.xUnfetch = [](sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; };
        ok = SqliteFileShim::FillLayer(g_vfs, kVfsName, int(sizeof(SqliteFileShim::File)), &xOpen) &&
             sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK;
    });
    return ok;
}

} // namespace DbPageCheckReads

struct TDbPageCheck::Shared
{
    std::atomic<bool> stop{false};
    QMutex mutex;
    sqlite3* db = nullptr; // of the running check, for an interruption
};

namespace DbPageCheckRun {

bool isDamage(int rc)
{
    return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB;
}

TDatabaseCheck run(const QString& file, const std::function<void(int)>& progress,
                   const std::atomic<bool>* stop, TDbPageCheck::Shared* shared)
{
    using namespace DbPageCheckReads;
    TDatabaseCheck result;
    const QString shown = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    if (!QFileInfo(file).isFile()) {
        result.Reason = QStringLiteral("数据库文件 %1 不存在。").arg(shown);
        return result;
    }
    const bool counted = ensureRegistered();
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY,
                             counted ? kVfsName : nullptr);
    if (rc != SQLITE_OK) {
        result.Reason = QStringLiteral("数据库文件 %1 不能打开：%2。")
                            .arg(shown, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
        sqlite3_close_v2(db);
        return result;
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_extended_result_codes(db, 1);
    auto stopped = [&] { return stop && stop->load(); };
    if (shared) {
        QMutexLocker lock(&shared->mutex);
        shared->db = db;
    }
    if (stopped())
        sqlite3_interrupt(db);

    // The share read of the file and of its write-ahead log.
    const qint64 total =
        std::max<qint64>(1, QFileInfo(file).size() + QFileInfo(file + QStringLiteral("-wal")).size());
    qint64 read = 0;
    int shownPercent = -1;
    Listener listener;
    listener.read = [&](qint64 bytes) {
        read += bytes;
        const int percent = int(std::min<qint64>(99, read * 100 / total));
        if (percent != shownPercent) {
            shownPercent = percent;
            if (progress)
                progress(percent);
        }
    };
    t_listener = &listener;
    QString verdict;
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            verdict = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    const QString error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    t_listener = nullptr;
    if (shared) {
        QMutexLocker lock(&shared->mutex);
        shared->db = nullptr;
    }
    sqlite3_close_v2(db);

    if (stopped())
        return result;
    if (rc == SQLITE_ROW && verdict == QLatin1String("ok")) {
        if (progress && shownPercent < 100)
            progress(100);
        result.Ok = true;
        return result;
    }
    if (rc == SQLITE_ROW)
        result.Reason = QStringLiteral("数据库文件 %1 已损坏：%2。").arg(shown, verdict);
    else
        result.Reason = (isDamage(rc) ? QStringLiteral("数据库文件 %1 已损坏：%2。")
                                      : QStringLiteral("数据库文件 %1 不能读取：%2。"))
                            .arg(shown, error);
    return result;
}

} // namespace DbPageCheckRun

TDbPageCheck::TDbPageCheck(QObject* parent) : QObject(parent) {}

TDbPageCheck::~TDbPageCheck()
{
    Stop();
}

TDatabaseCheck TDbPageCheck::Run(const QString& file, const std::function<void(int)>& progress,
                                 const std::atomic<bool>* stop)
{
    return DbPageCheckRun::run(file, progress, stop, nullptr);
}

void TDbPageCheck::Start(const QString& file)
{
    Stop();
    m_done = false;
    m_shared = std::make_shared<Shared>();
    std::shared_ptr<Shared> shared = m_shared;
    m_thread = QThread::create([this, shared, file] {
        const TDatabaseCheck result = DbPageCheckRun::run(
            file,
            [this](int percent) {
                QMetaObject::invokeMethod(
                    this, [this, percent] { emit Progress(percent); }, Qt::QueuedConnection);
            },
            &shared->stop, shared.get());
        if (shared->stop.load())
            return;
        // Sent in the object's thread. A check stopped after this point
        // (the object going) drops the event with the object.
        QMetaObject::invokeMethod(
            this,
            [this, shared, result] {
                if (shared->stop.load())
                    return;
                m_done = true;
                emit Finished(result);
            },
            Qt::QueuedConnection);
    });
    m_thread->setObjectName(QStringLiteral("korvane_page_check"));
    m_thread->start(QThread::LowPriority);
}

void TDbPageCheck::Stop()
{
    if (!m_thread)
        return;
    if (m_shared) {
        m_shared->stop.store(true);
        QMutexLocker lock(&m_shared->mutex);
        if (m_shared->db)
            sqlite3_interrupt(m_shared->db);
    }
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

bool TDbPageCheck::IsRunning() const
{
    return m_thread && m_thread->isRunning();
}
