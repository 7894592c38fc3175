#include "core/DbBackup.h"

#include "core/DBHelper.h"
#include "core/DbSchema.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/SqliteFileShim.h"
#include "core/WholeFile.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <sqlite3.h>
#include <stdexcept>

namespace {

// Creates an empty file readable by its owner only; false when it cannot.
bool createPrivateFile(const QString& path)
{
    QFile::remove(path);
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

// The copy reads and writes through a file layer of its own. SQLite's page
// copy asks for one page at a time; a system call per page (two per page
// copied) costs more than the copying itself. The layer reads the source
// file ahead in large chunks and gathers the target's pages written one
// after another into large writes.
namespace DbBackupFiles {

const char* const kVfsName = "korvane-backup";
// The chunk read ahead and the writes gathered before they go out: the
// default layer takes at most 128 KB in one call.
constexpr int kChunkBytes = 120 << 10;
// A file control of this layer: writes out what the target holds back and
// answers how that went.
constexpr int kWriteOutOp = 0x4b425701;

enum class Kind
{
    // Journals and logs: every call passes on.
    Plain,
    // The source's database file, opened read-only.
    ReadAhead,
    // The target's database file.
    WriteBehind
};

struct File
{
    SqliteFileShim::File shim;
    Kind kind;
    char* buffer;
    sqlite3_int64 bufferOffset;
    int bufferLength;
};

sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;
sqlite3_io_methods g_passThrough;

File* fileOf(sqlite3_file* f)
{
    return reinterpret_cast<File*>(f);
}

sqlite3_file* realOf(sqlite3_file* f)
{
    return SqliteFileShim::RealOf(f);
}

void forget(File* file)
{
    file->bufferLength = 0;
}

// Writes out the gathered pages of the target.
int writeOut(File* file)
{
    if (file->kind != Kind::WriteBehind || file->bufferLength == 0)
        return SQLITE_OK;
    sqlite3_file* real = file->shim.real;
    const int rc = real->pMethods->xWrite(real, file->buffer, file->bufferLength, file->bufferOffset);
    forget(file);
    return rc;
}

int xClose(sqlite3_file* f)
{
    File* file = fileOf(f);
    const int written = writeOut(file);
    const int rc = g_passThrough.xClose(f);
    sqlite3_free(file->buffer);
    file->buffer = nullptr;
    return written != SQLITE_OK ? written : rc;
}

int xRead(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset)
{
    File* file = fileOf(f);
    sqlite3_file* real = realOf(f);
    if (file->kind == Kind::WriteBehind) {
        const int rc = writeOut(file);
        if (rc != SQLITE_OK)
            return rc;
    }
    if (file->kind != Kind::ReadAhead || !file->buffer || amount > kChunkBytes)
        return real->pMethods->xRead(real, out, amount, offset);
    if (file->bufferLength > 0 && offset >= file->bufferOffset &&
        offset + amount <= file->bufferOffset + file->bufferLength) {
        memcpy(out, file->buffer + (offset - file->bufferOffset), size_t(amount));
        return SQLITE_OK;
    }
    forget(file);
    // Reads past the end pass on: the default layer fills them with zeros.
    sqlite3_int64 size = 0;
    if (real->pMethods->xFileSize(real, &size) != SQLITE_OK || offset + amount > size)
        return real->pMethods->xRead(real, out, amount, offset);
    const int chunk = int(std::min<sqlite3_int64>(kChunkBytes, size - offset));
    if (real->pMethods->xRead(real, file->buffer, chunk, offset) != SQLITE_OK)
        return real->pMethods->xRead(real, out, amount, offset);
    file->bufferOffset = offset;
    file->bufferLength = chunk;
    memcpy(out, file->buffer, size_t(amount));
    return SQLITE_OK;
}

int xWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
{
    File* file = fileOf(f);
    sqlite3_file* real = realOf(f);
    if (file->kind == Kind::ReadAhead)
        forget(file);
    if (file->kind != Kind::WriteBehind || !file->buffer)
        return real->pMethods->xWrite(real, data, amount, offset);
    // Pages that follow the gathered ones join them; anything else writes
    // those out first, so that the writes reach the file in their order.
    if (file->bufferLength > 0 && offset == file->bufferOffset + file->bufferLength &&
        file->bufferLength + amount <= kChunkBytes) {
        memcpy(file->buffer + file->bufferLength, data, size_t(amount));
        file->bufferLength += amount;
        return SQLITE_OK;
    }
    const int rc = writeOut(file);
    if (rc != SQLITE_OK)
        return rc;
    if (amount >= kChunkBytes)
        return real->pMethods->xWrite(real, data, amount, offset);
    memcpy(file->buffer, data, size_t(amount));
    file->bufferOffset = offset;
    file->bufferLength = amount;
    return SQLITE_OK;
}

void fillMethods()
{
    SqliteFileShim::FillPassThrough(g_passThrough);
    g_methods = g_passThrough;
    g_methods.xClose = &xClose;
    g_methods.xRead = &xRead;
    g_methods.xWrite = &xWrite;
    // Whatever asks for the file's size, state or contents sees every page
    // written; the source's chunk is dropped once the source holds no lock
    // (another program may write to it then).
    g_methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
        const int rc = writeOut(fileOf(f));
        forget(fileOf(f));
        return rc != SQLITE_OK ? rc : g_passThrough.xTruncate(f, size);
    };
    g_methods.xSync = [](sqlite3_file* f, int flags) {
        const int rc = writeOut(fileOf(f));
        return rc != SQLITE_OK ? rc : g_passThrough.xSync(f, flags);
    };
    g_methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
        const int rc = writeOut(fileOf(f));
        return rc != SQLITE_OK ? rc : g_passThrough.xFileSize(f, size);
    };
    g_methods.xUnlock = [](sqlite3_file* f, int lock) {
        const int rc = writeOut(fileOf(f));
        if (lock == SQLITE_LOCK_NONE)
            forget(fileOf(f));
        return rc != SQLITE_OK ? rc : g_passThrough.xUnlock(f, lock);
    };
    g_methods.xFileControl = [](sqlite3_file* f, int op, void* arg) {
        const int rc = writeOut(fileOf(f));
        if (op == kWriteOutOp)
            return rc;
        return rc != SQLITE_OK ? rc : g_passThrough.xFileControl(f, op, arg);
    };
    // Pages are read through the chunks, never mapped.
    g_methods.xFetch = [](sqlite3_file* f, sqlite3_int64 offset, int n, void** out) {
        if (fileOf(f)->kind == Kind::Plain)
            return g_passThrough.xFetch(f, offset, n, out);
        *out = nullptr;
        return SQLITE_OK;
    };
}

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    File* file = fileOf(f);
    file->kind = !(flags & SQLITE_OPEN_MAIN_DB)   ? Kind::Plain
                 : (flags & SQLITE_OPEN_READONLY) ? Kind::ReadAhead
                                                  : Kind::WriteBehind;
    file->buffer = nullptr;
    file->bufferOffset = 0;
    file->bufferLength = 0;
    const int rc = SqliteFileShim::OpenBehind(name, f, int(sizeof(File)), flags, outFlags, &g_methods);
    if (rc == SQLITE_OK && f->pMethods && file->kind != Kind::Plain)
        file->buffer = static_cast<char*>(sqlite3_malloc(kChunkBytes));
    return rc;
}

// The layer's name once it is registered; null (SQLite's default layer)
// when it cannot be.
const char* layerName()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        fillMethods();
        ok = SqliteFileShim::FillLayer(g_vfs, kVfsName, int(sizeof(File)), &xOpen) &&
             sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK;
    });
    return ok ? kVfsName : nullptr;
}

// Writes out what the target's file holds back; SQLITE_OK when all of it
// reached the file.
int writeOutTarget(sqlite3* db)
{
    const int rc = sqlite3_file_control(db, "main", kWriteOutOp, nullptr);
    return rc == SQLITE_NOTFOUND ? SQLITE_OK : rc;
}

} // namespace DbBackupFiles

namespace DbBackupCopy {

// Pages copied in one step: some megabytes, so that the progress moves often
// and a cancel is answered at once.
constexpr int kPagesPerStep = 2048;
// How long a step may wait for a lock of another connection in all.
constexpr int kBusyLimitMs = 10000;

// An SQLite connection closed when it goes.
struct Connection
{
    sqlite3* db = nullptr;
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection()
    {
        if (db)
            sqlite3_close_v2(db);
    }
    QString error() const
    {
        return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
    }
    bool open(const QString& file, int flags)
    {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, flags, DbBackupFiles::layerName()) !=
            SQLITE_OK)
            return false;
        sqlite3_busy_timeout(db, 5000);
        sqlite3_extended_result_codes(db, 1);
        return true;
    }
    bool exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // The first column of the first row; false when the statement fails.
    bool value(const char* sql, QString* out)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            return false;
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW && out)
            *out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    }
};

void removeWithJournals(const QString& file)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
}

// Copies the pages of the source database into the empty target file.
TBackupResult copyPages(const QString& source, const QString& target, const TBackupProgress& progress)
{
    TBackupResult r;
    const QString shownSource = QDir::toNativeSeparators(QFileInfo(source).absoluteFilePath());
    const QString shownTarget = QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath());
    auto unreadable = [&](const Connection& c) {
        r.Reason = QStringLiteral("数据库文件 %1 不能读取：%2。").arg(shownSource, c.error());
        return r;
    };
    auto unwritable = [&](const Connection& c) {
        r.Reason = QStringLiteral("备份文件 %1 不能写入：%2。").arg(shownTarget, c.error());
        return r;
    };

    Connection src;
    if (!src.open(source, SQLITE_OPEN_READONLY))
        return unreadable(src);
    QString mode;
    if (!src.value("PRAGMA journal_mode", &mode))
        return unreadable(src);
    // With a write-ahead log the copy reads one snapshot from the first step
    // to the last while others write. A database in another journal mode
    // would keep every writer waiting that long; there SQLite starts the copy
    // again when another connection writes between two steps.
    if (mode == QLatin1String("wal") && !src.exec("BEGIN"))
        return unreadable(src);
    if (!src.value("SELECT COUNT(*) FROM sqlite_master", nullptr))
        return unreadable(src);

    Connection dst;
    if (!dst.open(target, SQLITE_OPEN_READWRITE))
        return unwritable(dst);
    // The file takes the target's name only when it is complete: no journal
    // is needed while it is written.
    if (!dst.exec("PRAGMA journal_mode=OFF") || !dst.exec("PRAGMA synchronous=OFF"))
        return unwritable(dst);

    sqlite3_backup* copy = sqlite3_backup_init(dst.db, "main", src.db, "main");
    if (!copy)
        return unwritable(dst);
    int rc = SQLITE_OK;
    int waitedMs = 0;
    for (;;) {
        rc = sqlite3_backup_step(copy, kPagesPerStep);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (waitedMs >= kBusyLimitMs)
                break;
            sqlite3_sleep(50);
            waitedMs += 50;
        } else if (rc != SQLITE_OK && rc != SQLITE_DONE) {
            break;
        }
        const qint64 total = sqlite3_backup_pagecount(copy);
        const qint64 done = total - sqlite3_backup_remaining(copy);
        if (progress && !progress(done, total)) {
            r.Cancelled = true;
            break;
        }
        if (rc == SQLITE_DONE)
            break;
    }
    // Reading the source's error before finishing, which resets it.
    const QString stepError = QString::fromUtf8(sqlite3_errstr(rc));
    const int finished = sqlite3_backup_finish(copy);
    if (r.Cancelled) {
        r.Reason = QStringLiteral("数据备份已取消，没有生成备份文件。");
        return r;
    }
    if (rc != SQLITE_DONE || finished != SQLITE_OK) {
        const bool sourceFault = (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB ||
                                 (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
        r.Reason = (sourceFault ? QStringLiteral("数据库文件 %1 不能读取：%2。").arg(shownSource)
                                : QStringLiteral("备份文件 %1 不能写入：%2。").arg(shownTarget))
                       .arg(rc == SQLITE_DONE ? dst.error() : stepError);
        return r;
    }
    const int written = DbBackupFiles::writeOutTarget(dst.db);
    if (written != SQLITE_OK) {
        r.Reason = QStringLiteral("备份文件 %1 不能写入：%2。")
                       .arg(shownTarget, QString::fromUtf8(sqlite3_errstr(written)));
        return r;
    }
    src.exec("COMMIT");
    // The copy is a file of its own, without a write-ahead log beside it,
    // and its tables read.
    QString copiedMode;
    if (!dst.value("PRAGMA journal_mode=DELETE", &copiedMode) ||
        !dst.value("SELECT COUNT(*) FROM sqlite_master", nullptr))
        return unwritable(dst);
    r.Ok = true;
    return r;
}

// Writes a consistent copy of the database to a new file.
TBackupResult writeCopy(const QString& source, const QString& target, const TBackupProgress& progress)
{
    TBackupResult r;
    // SQLite writes into an empty file that exists, so the copy is
    // owner-only from its first byte.
    if (!createPrivateFile(target)) {
        r.Reason = QStringLiteral("不能创建备份文件 %1。")
                       .arg(QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath()));
        return r;
    }
    // Like a plain file copy, the copy is left to the system to write out:
    // forcing 2.6 GB to the disk first doubles the time of a backup.
    r = copyPages(source, target, progress);
    if (!r.Ok)
        removeWithJournals(target);
    else
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            QFile::remove(target + QLatin1String(suffix));
    return r;
}

} // namespace DbBackupCopy

TBackupResult BackupDatabaseTo(const QString& targetFile, const TBackupProgress& progress)
{
    TBackupResult r;
    const QString source = TDBHelper::GetDataBaseFilePath();
    if (!QFileInfo(source).isFile()) {
        r.Reason = QStringLiteral("数据库文件 %1 不存在。").arg(QDir::toNativeSeparators(source));
        return r;
    }
    const QString fresh = targetFile + QStringLiteral(".new");
    const QString old = targetFile + QStringLiteral(".tmp");
    r = DbBackupCopy::writeCopy(source, fresh, progress);
    if (!r.Ok)
        return r;
    const QString shownTarget = QDir::toNativeSeparators(QFileInfo(targetFile).absoluteFilePath());
    auto fail = [&] {
        QFile::remove(fresh);
        r.Ok = false;
        r.Reason = QStringLiteral("不能写入备份文件 %1。").arg(shownTarget);
        return r;
    };
    const bool hadTarget = QFileInfo::exists(targetFile);
    if (hadTarget) {
        QFile::remove(old);
        if (!QFile::rename(targetFile, old))
            return fail();
    }
    if (!QFile::rename(fresh, targetFile)) {
        if (hadTarget)
            QFile::rename(old, targetFile);
        return fail();
    }
    if (hadTarget)
        QFile::remove(old);
    return r;
}

int BackupDatabaseFile(const QString& targetFile, const TBackupProgress& progress)
{
    return BackupDatabaseTo(targetFile, progress).Ok ? 1 : 0;
}

QString AutoBackupLogFileName()
{
    return TDBHelper::GetAppPath() + QStringLiteral("AutoDBBackUpLog.xml");
}

bool AutoBackupDatabase(const QString& folder, int keepCount, const QDateTime& backupTime,
                        const TBackupProgress& progress, TBackupResult* outcome)
{
    const QString stamp = QStringLiteral("d") + backupTime.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    const QString logFile = AutoBackupLogFileName();

    QDomDocument doc;
    if (QFileInfo::exists(logFile)) {
        QFile f(logFile);
        if (!f.open(QIODevice::ReadOnly))
            RaiseError(QStringLiteral("无法读取备份日志 %1").arg(logFile));
        QString err;
        if (!doc.setContent(&f, &err))
            RaiseError(QStringLiteral("备份日志格式错误: %1").arg(err));
    }
    QDomElement root = doc.documentElement();
    if (root.isNull() || root.tagName() != QLatin1String("Log")) {
        doc.clear();
        doc.appendChild(doc.createProcessingInstruction(
            QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
        root = doc.createElement(QStringLiteral("Log"));
        doc.appendChild(root);
    }

    QDomElement entry = root.firstChildElement(stamp);
    const bool newEntry = entry.isNull();
    QString target = QDir(folder).filePath(stamp + QStringLiteral(".mdbbak"));
    if (!newEntry)
        target = entry.text();
    MakeBackupFolder(QFileInfo(target).absolutePath());

    // The new copy first: nothing old is removed unless it exists.
    const TBackupResult made = BackupDatabaseTo(target, progress);
    if (outcome)
        *outcome = made;
    if (!made.Ok)
        return false;

    if (newEntry) {
        const int keep = keepCount < 1 ? 1 : keepCount;
        int count = 0;
        for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            ++count;
        const int toRemove = count >= keep ? count - keep + 1 : 0;
        for (int i = 0; i < toRemove; ++i) {
            QDomElement first = root.firstChildElement();
            if (first.isNull())
                break;
            const QString file = first.text();
            if (QFileInfo::exists(file)) {
                if (QFile::remove(file))
                    root.removeChild(first);
            } else {
                root.removeChild(first);
            }
        }
        entry = doc.createElement(stamp);
        entry.appendChild(doc.createTextNode(target));
        root.appendChild(entry);
    }
    entry.setAttribute(QStringLiteral("Time"), DbTime::toText(backupTime));

    QString why;
    if (!WholeFile::Write(logFile, doc.toByteArray(2), &why))
        RaiseError(QStringLiteral("无法写入备份日志 %1: %2").arg(logFile, why));
    return true;
}

bool MakeBackupFolder(const QString& folder)
{
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // The missing parts, from the outermost in.
    QStringList missing;
    for (QString p = path; !QFileInfo::exists(p); p = QFileInfo(p).absolutePath()) {
        missing.prepend(p);
        if (QFileInfo(p).absolutePath() == p)
            break;
    }
    for (const QString& p : missing)
        if (!QDir().mkdir(p, ownerOnly) && !QFileInfo(p).isDir())
            return false;
    if (!QFileInfo(path).isDir())
        return false;
    if (path == QDir::cleanPath(TDBHelper::GetBackupDir()))
        QFile::setPermissions(path, ownerOnly);
    return true;
}

namespace {

// Removes a database file with its journal files.
void removeDatabaseFiles(const QString& file)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

// A database's version: the newest of its schema files (their names sort
// in the order they apply).
QString schemaVersionOf(const QStringList& applied)
{
    if (applied.isEmpty())
        return QStringLiteral("无");
    return *std::max_element(applied.cbegin(), applied.cend());
}

// Copies a file into a new owner-only file; false when it cannot.
bool copyPrivate(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly) || !createPrivateFile(target))
        return false;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd()) {
        const QByteArray block = in.read(1 << 20);
        if (block.isEmpty() && in.error() != QFile::NoError)
            return false;
        if (out.write(block) != block.size())
            return false;
    }
    return out.flush();
}

} // namespace

TRestoreResult RestoreDatabaseFile(const QString& backupFile, const QDateTime& now)
{
    TRestoreResult result;
    const QString live = TDBHelper::GetDataBaseFilePath();
    const QString shownBackup = QDir::toNativeSeparators(QFileInfo(backupFile).absoluteFilePath());
    auto refuse = [&result](const QString& reason) {
        result.Ok = false;
        result.Reason = reason;
        return result;
    };
    const QFileInfo backupInfo(backupFile);
    if (!backupInfo.isFile())
        return refuse(QStringLiteral("备份文件 %1 不存在。").arg(shownBackup));
    if (QFileInfo::exists(live) && backupInfo.canonicalFilePath() == QFileInfo(live).canonicalFilePath())
        return refuse(QStringLiteral("不能用正在使用的数据库文件 %1 还原。").arg(shownBackup));

    // The copy is checked in the database folder, never in place: the
    // backup itself stays as it is.
    const QString staged = live + QStringLiteral(".restore");
    removeDatabaseFiles(staged);
    if (!copyPrivate(backupFile, staged)) {
        removeDatabaseFiles(staged);
        return refuse(QStringLiteral("不能把备份文件 %1 复制到数据库文件夹 %2。")
                          .arg(shownBackup, QDir::toNativeSeparators(TDBHelper::GetDataBaseDir())));
    }
    const QString shownStaged = QDir::toNativeSeparators(QFileInfo(staged).absoluteFilePath());
    const auto refuseChecked = [&](TDatabaseCheck& check) {
        removeDatabaseFiles(staged);
        return refuse(check.Reason.replace(shownStaged, QStringLiteral("备份 ") + shownBackup));
    };
    // A backup of an older version needs only its schema record: the other
    // tables of the system come with its migrations.
    TDatabaseCheck check =
        TDBHelper::CheckDatabaseFile(staged, TDBHelper::FullIntegrity | TDBHelper::SchemaRecordOnly);
    if (!check.Ok)
        return refuseChecked(check);
    QStringList program;
    for (const QString& f : DbSchema::files())
        program << QFileInfo(f).fileName();
    const QString programVersion = schemaVersionOf(program);
    // A backup that has schema files this program does not know was made by
    // a newer version: its tables cannot be read safely here.
    for (const QString& applied : std::as_const(check.AppliedSchema)) {
        if (!program.contains(applied)) {
            removeDatabaseFiles(staged);
            return refuse(
                QStringLiteral("备份 %1 是较新版本的程序做的：它的数据库版本是 %2，本程序的数据库版本是 "
                               "%3，不能还原。请用新版本的程序还原这个备份。")
                    .arg(shownBackup, schemaVersionOf(check.AppliedSchema), programVersion));
        }
    }
    // An older backup is brought up to this version in the copy, with the
    // migrations that bring any database up to date, before it takes the
    // place of the database in use.
    if (check.AppliedSchema.size() < program.size()) {
        const QString backupVersion = schemaVersionOf(check.AppliedSchema);
        try {
            TDBHelper::WithFileConnection(staged, false, [](QSqlDatabase& db) { DbSchema::apply(db); });
        } catch (const std::exception& e) {
            removeDatabaseFiles(staged);
            return refuse(QStringLiteral("备份 %1 的数据库版本（%2）升级到本程序的版本（%3）时失败：%4")
                              .arg(shownBackup, backupVersion, programVersion, QString::fromUtf8(e.what())));
        }
        check = TDBHelper::CheckDatabaseFile(staged, TDBHelper::FullIntegrity);
        if (!check.Ok)
            return refuseChecked(check);
    }
    // The restored database keeps the journal mode of a new database.
    try {
        TDBHelper::WithFileConnection(staged, false, [](QSqlDatabase& db) {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
                throw std::runtime_error(q.lastError().text().toStdString());
        });
    } catch (const std::exception& e) {
        removeDatabaseFiles(staged);
        return refuse(QStringLiteral("备份 %1 不能还原：%2。").arg(shownBackup, QString::fromUtf8(e.what())));
    }
    for (const char* suffix : {"-wal", "-shm"})
        QFile::remove(staged + QLatin1String(suffix));

    // A database another program has open keeps its journal files.
    if (QFileInfo::exists(live + QStringLiteral("-wal")) ||
        QFileInfo::exists(live + QStringLiteral("-shm"))) {
        removeDatabaseFiles(staged);
        return refuse(QStringLiteral("数据库正被其他程序使用，请关闭其他程序后再还原。"));
    }
    const QString kept = TDBHelper::GetDataBaseDir() + QStringLiteral("KorvaneDB_before_restore_") +
                         now.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".mdb");
    const bool hadLive = QFileInfo::exists(live);
    if (hadLive) {
        QFile::remove(kept);
        if (!QFile::rename(live, kept)) {
            removeDatabaseFiles(staged);
            return refuse(
                QStringLiteral("不能保存当前的数据库文件 %1。").arg(QDir::toNativeSeparators(live)));
        }
    }
    if (!QFile::rename(staged, live)) {
        if (hadLive)
            QFile::rename(kept, live);
        removeDatabaseFiles(staged);
        return refuse(QStringLiteral("不能替换数据库文件 %1。").arg(QDir::toNativeSeparators(live)));
    }
    result.Ok = true;
    result.KeptCopy = hadLive ? kept : QString();
    return result;
}
