#include "core/DbBackup.h"

#include "core/DBHelper.h"
#include "core/DbSchema.h"
#include "core/DbTime.h"
#include "core/Errors.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <stdexcept>

namespace {

// Creates an empty file readable by its owner only; false when it cannot.
bool createPrivateFile(const QString& path)
{
    QFile::remove(path);
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner);
}

// Writes a consistent copy of the database to a new file and checks it.
bool writeCheckedCopy(const QString& source, const QString& target)
{
    // SQLite writes into an empty file that exists, so the copy is
    // owner-only from its first byte.
    if (!createPrivateFile(target))
        return false;
    bool ok = false;
    try {
        TDBHelper::WithFileConnection(source, true, [&](QSqlDatabase& db) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("VACUUM INTO ?"));
            q.addBindValue(target);
            ok = q.exec();
        });
        if (ok)
            TDBHelper::WithFileConnection(target, true, [&](QSqlDatabase& db) {
                QSqlQuery q(db);
                ok = q.exec(QStringLiteral("PRAGMA quick_check")) && q.next() &&
                     q.value(0).toString() == QLatin1String("ok");
            });
    } catch (...) {
        ok = false;
    }
    if (!ok)
        QFile::remove(target);
    return ok;
}

} // namespace

int BackupDatabaseFile(const QString& targetFile)
{
    const QString source = TDBHelper::GetDataBaseDir() + TDBHelper::GetDataBaseFileName();
    if (!QFileInfo(source).isFile())
        return 0;
    const QString fresh = targetFile + QStringLiteral(".new");
    const QString old = targetFile + QStringLiteral(".tmp");
    if (!writeCheckedCopy(source, fresh))
        return 0;
    const bool hadTarget = QFileInfo::exists(targetFile);
    if (hadTarget) {
        QFile::remove(old);
        if (!QFile::rename(targetFile, old)) {
            QFile::remove(fresh);
            return 0;
        }
    }
    if (!QFile::rename(fresh, targetFile)) {
        QFile::remove(fresh);
        if (hadTarget)
            QFile::rename(old, targetFile);
        return 0;
    }
    if (hadTarget)
        QFile::remove(old);
    return 1;
}

QString AutoBackupLogFileName()
{
    return TDBHelper::GetAppPath() + QStringLiteral("AutoDBBackUpLog.xml");
}

bool AutoBackupDatabase(const QString& folder, int keepCount, const QDateTime& backupTime)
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
    if (BackupDatabaseFile(target) != 1)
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

    QSaveFile out(logFile);
    if (!out.open(QIODevice::WriteOnly))
        RaiseError(QStringLiteral("无法写入备份日志 %1").arg(logFile));
    out.write(doc.toByteArray(2));
    if (!out.commit())
        RaiseError(QStringLiteral("无法写入备份日志 %1").arg(logFile));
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

// The schema files applied to a database; empty when it cannot be read. The
// connection is a writing one, so that closing it leaves no journal files
// behind (the caller has closed every other connection).
QStringList appliedSchemaOf(const QString& file)
{
    QStringList applied;
    try {
        TDBHelper::WithFileConnection(file, false, [&](QSqlDatabase& db) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT vhrFile FROM Sys_SchemaVersion ORDER BY intID")))
                while (q.next())
                    applied << q.value(0).toString();
        });
    } catch (...) {
        applied.clear();
    }
    return applied;
}

QString lastSchemaFile(const QStringList& applied)
{
    return applied.isEmpty() ? QStringLiteral("无") : applied.last();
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
    TDatabaseCheck check = TDBHelper::CheckDatabaseFile(staged, TDBHelper::FullIntegrity);
    if (!check.Ok) {
        removeDatabaseFiles(staged);
        return refuse(check.Reason.replace(QDir::toNativeSeparators(QFileInfo(staged).absoluteFilePath()),
                                           QStringLiteral("备份 ") + shownBackup));
    }
    // The schema the program works on now: that of the database in use, or
    // when that cannot be read, the program's own.
    QStringList current = appliedSchemaOf(live);
    if (current.isEmpty())
        for (const QString& f : DbSchema::files())
            current << QFileInfo(f).fileName();
    if (check.AppliedSchema != current) {
        removeDatabaseFiles(staged);
        return refuse(QStringLiteral("备份 %1 的数据库版本（%2）与当前数据库的版本（%3）不同，不能还原。")
                          .arg(shownBackup, lastSchemaFile(check.AppliedSchema), lastSchemaFile(current)));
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
