#include "core/DbPageCheck.h"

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

struct File
{
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* realOf(sqlite3_file* f)
{
    return reinterpret_cast<File*>(f)->real;
}

sqlite3_vfs* g_default = nullptr;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;

int xClose(sqlite3_file* f)
{
    sqlite3_file* real = realOf(f);
    const int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
    f->pMethods = nullptr;
    return rc;
}

int xRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset)
{
    sqlite3_file* real = realOf(f);
    const int rc = real->pMethods->xRead(real, buffer, amount, offset);
    if (t_listener && t_listener->read)
        t_listener->read(amount);
    return rc;
}

void fillMethods()
{
    g_methods.iVersion = 3;
    g_methods.xClose = &xClose;
    g_methods.xRead = &xRead;
    g_methods.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
        return realOf(f)->pMethods->xWrite(realOf(f), b, n, o);
    };
    g_methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
        return realOf(f)->pMethods->xTruncate(realOf(f), size);
    };
    g_methods.xSync = [](sqlite3_file* f, int flags) { return realOf(f)->pMethods->xSync(realOf(f), flags); };
    g_methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
        return realOf(f)->pMethods->xFileSize(realOf(f), size);
    };
    g_methods.xLock = [](sqlite3_file* f, int lock) { return realOf(f)->pMethods->xLock(realOf(f), lock); };
    g_methods.xUnlock = [](sqlite3_file* f, int lock) {
        return realOf(f)->pMethods->xUnlock(realOf(f), lock);
    };
    g_methods.xCheckReservedLock = [](sqlite3_file* f, int* out) {
        return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
    };
    g_methods.xFileControl = [](sqlite3_file* f, int op, void* arg) {
        return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
    };
    g_methods.xSectorSize = [](sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); };
    g_methods.xDeviceCharacteristics = [](sqlite3_file* f) {
        return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
    };
    g_methods.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
        sqlite3_file* r = realOf(f);
        return r->pMethods->iVersion >= 2 && r->pMethods->xShmMap
                   ? r->pMethods->xShmMap(r, region, size, extend, out)
                   : SQLITE_IOERR;
    };
    g_methods.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
        sqlite3_file* r = realOf(f);
        return r->pMethods->iVersion >= 2 && r->pMethods->xShmLock
                   ? r->pMethods->xShmLock(r, offset, n, flags)
                   : SQLITE_IOERR;
    };
    g_methods.xShmBarrier = [](sqlite3_file* f) {
        sqlite3_file* r = realOf(f);
        if (r->pMethods->iVersion >= 2 && r->pMethods->xShmBarrier)
            r->pMethods->xShmBarrier(r);
    };
    g_methods.xShmUnmap = [](sqlite3_file* f, int remove) {
        sqlite3_file* r = realOf(f);
        return r->pMethods->iVersion >= 2 && r->pMethods->xShmUnmap ? r->pMethods->xShmUnmap(r, remove)
                                                                    : SQLITE_OK;
    };
    // No memory-mapped reads: every page passes through xRead and counts.
    g_methods.xFetch = [](sqlite3_file*, sqlite3_int64, int, void** out) {
        *out = nullptr;
        return SQLITE_OK;
    };
    g_methods.xUnfetch = [](sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; };
}

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->real->pMethods = nullptr;
    const int rc = g_default->xOpen(g_default, name, file->real, flags, outFlags);
    f->pMethods = file->real->pMethods ? &g_methods : nullptr;
    return rc;
}

// Registers the layer once; false when SQLite has no default layer.
bool ensureRegistered()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        g_default = sqlite3_vfs_find(nullptr);
        if (!g_default)
            return;
        fillMethods();
        g_vfs = sqlite3_vfs{};
        g_vfs.iVersion = 1;
        g_vfs.szOsFile = int(sizeof(File)) + g_default->szOsFile;
        g_vfs.mxPathname = g_default->mxPathname;
        g_vfs.zName = kVfsName;
        g_vfs.xOpen = &xOpen;
        g_vfs.xDelete = [](sqlite3_vfs*, const char* name, int sync) {
            return g_default->xDelete(g_default, name, sync);
        };
        g_vfs.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
            return g_default->xAccess(g_default, name, flags, out);
        };
        g_vfs.xFullPathname = [](sqlite3_vfs*, const char* name, int n, char* out) {
            return g_default->xFullPathname(g_default, name, n, out);
        };
        g_vfs.xDlOpen = [](sqlite3_vfs*, const char* name) { return g_default->xDlOpen(g_default, name); };
        g_vfs.xDlError = [](sqlite3_vfs*, int n, char* out) { g_default->xDlError(g_default, n, out); };
        g_vfs.xDlSym = [](sqlite3_vfs*, void* h, const char* symbol) {
            return g_default->xDlSym(g_default, h, symbol);
        };
        g_vfs.xDlClose = [](sqlite3_vfs*, void* h) { g_default->xDlClose(g_default, h); };
        g_vfs.xRandomness = [](sqlite3_vfs*, int n, char* out) {
            return g_default->xRandomness(g_default, n, out);
        };
        g_vfs.xSleep = [](sqlite3_vfs*, int us) { return g_default->xSleep(g_default, us); };
        g_vfs.xCurrentTime = [](sqlite3_vfs*, double* out) {
            return g_default->xCurrentTime(g_default, out);
        };
        g_vfs.xGetLastError = [](sqlite3_vfs*, int n, char* out) {
            return g_default->xGetLastError ? g_default->xGetLastError(g_default, n, out) : 0;
        };
        ok = sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK;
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
