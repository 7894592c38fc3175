/*
 * Resolves the program's paths, opens SQLite connections through Qt and tests whether a file can
 * serve as the database. OpenConnection is the common way in: WithFileConnection wraps it for
 * throw-away connections, and CheckDatabaseFile runs its queries inside that wrapper.
 * OpenConnection also records the connection name with its thread, which lets StopWriting switch
 * the calling thread's connections to query-only, while writable ones opened later on the stopped
 * file are switched as they open. The stop state is shared by the whole process: an atomic flag,
 * plus a message and a file path behind one mutex.
 */
#include "core/DBHelper.h"

#include "core/IniFile.h"
#include "core/vx_ADOTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <atomic>
#include <stdexcept>

const char* TDBHelper::DefaultDataBasePassword()
{
    return "kolbarimunq5824";
}

QString TDBHelper::GetAppPath()
{
    // An unset and an empty KORVANE_HOME are treated alike. The fallback needs a QCoreApplication
    // to exist already.
    QString path = qEnvironmentVariable("KORVANE_HOME");
    if (path.isEmpty())
        path = QCoreApplication::applicationDirPath();
    // A relative folder is resolved against the current directory. cleanPath drops a trailing
    // slash except on a root, so the result ends with exactly one: "/opt/k/" becomes "/opt/k" and
    // then "/opt/k/", while "/" stays "/".
    path = QDir::cleanPath(QDir(path).absolutePath());
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString TDBHelper::GetConfigFileName()
{
    return GetAppPath() + QStringLiteral("config.ini");
}

QString TDBHelper::GetDataBaseDir()
{
    return GetAppPath() + QStringLiteral("Data/");
}

QString TDBHelper::GetDataBaseFileName()
{
    return QStringLiteral("KorvaneDB.mdb");
}

QString TDBHelper::GetDataBasePassword()
{
    // Read without writing anything back: the start-up test runs before the
    // single-instance guard and must leave config.ini as it is.
    const auto v =
        IniFile(GetConfigFileName()).value(QStringLiteral("System"), QStringLiteral("DataBasePassword"));
    // An empty entry counts as not set.
    if (v && !v->isEmpty())
        return *v;
    return QString::fromLatin1(DefaultDataBasePassword());
}

QString TDBHelper::GetBackupDir()
{
    return GetAppPath() + QStringLiteral("DataBack/");
}

void TDBHelper::WriteIniString(const QString& fileName, const QString& section, const QString& key,
                               const QString& value)
{
    IniFile(fileName).setValue(section, key, value);
}

QString TDBHelper::BuildConnectionString()
{
    // OpenConnection takes only "Data Source" from this string; the provider and the password play
    // no part in opening the file.
    return QStringLiteral("Provider=QSQLITE;Data Source=") + GetDataBaseDir() + GetDataBaseFileName() +
           QStringLiteral(";Persist Security Info=False;Database Password=") + GetDataBasePassword();
}

namespace DBHelperWriteStop {

// Lets the frequent checks answer without the mutex. StopWriting sets it while holding the mutex,
// so a thread that sees true and then locks finds message and file filled in, unless writing was
// resumed meanwhile.
std::atomic<bool> g_stopped{false};
// Guards g_message, g_file and g_connections.
QMutex g_mutex;
QString g_message;
QString g_file; // the database file whose writing stopped, canonical
// The connections opened through OpenConnection, with their threads.
QHash<QString, QThread*> g_connections;

QString canonical(const QString& file)
{
    // Resolves links and ".." so that different spellings of one file compare equal.
    // canonicalFilePath is empty for a file that does not exist; the absolute path then stands in.
    const QString c = QFileInfo(file).canonicalFilePath();
    return c.isEmpty() ? QFileInfo(file).absoluteFilePath() : c;
}

bool isStoppedFile(const QString& file)
{
    if (!g_stopped.load())
        return false;
    // The path is resolved before locking, which keeps file system access out of the mutex.
    const QString c = canonical(file);
    QMutexLocker lock(&g_mutex);
    return c == g_file;
}

void applyTo(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    // query_only belongs to a single connection, not to the file, so it has to be set on each one.
    q.exec(QStringLiteral("PRAGMA query_only=1"));
}

void track(const QSqlDatabase& db, bool readOnly)
{
    {
        QMutexLocker lock(&g_mutex);
        // Names of connections removed since are dropped.
        g_connections.removeIf(
            [](const QHash<QString, QThread*>::iterator it) { return !QSqlDatabase::contains(it.key()); });
        // A name opened again is overwritten and belongs to the thread that opened it last.
        g_connections.insert(db.connectionName(), QThread::currentThread());
    }
    // The lock must be released by now: isStoppedFile takes the same non-recursive mutex and would
    // deadlock.
    if (!readOnly && isStoppedFile(db.databaseName()))
        applyTo(db);
}

} // namespace DBHelperWriteStop

QSqlDatabase TDBHelper::OpenConnection(const QString& connectionString, const QString& connectionName,
                                       int busyTimeoutMs, bool readOnly)
{
    const QString file = Tvx_ADOTools::GetConnectionParam(connectionString, QStringLiteral("Data Source"));
    // A known name is reused, looked up with false so that Qt does not open it before the new file
    // and options are set.
    QSqlDatabase db = QSqlDatabase::contains(connectionName)
                          ? QSqlDatabase::database(connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    // File name and options take effect only at opening. Closing before the file test also means
    // that a missing file leaves the connection closed.
    if (db.isOpen())
        db.close();
    // SQLite creates a missing file when it opens one for writing, so existence is tested first.
    // An empty "Data Source" and a folder are refused here too.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        throw std::runtime_error(QStringLiteral("数据库文件不存在: %1").arg(file).toStdString());
    db.setDatabaseName(file);
    // Qt splits the options at ';': 3000 ms and read-only give
    // "QSQLITE_BUSY_TIMEOUT=3000;QSQLITE_OPEN_READONLY".
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs);
    if (readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    if (!db.open())
        throw std::runtime_error(db.lastError().text().toStdString());
    DBHelperWriteStop::track(db, readOnly);
    // A file that is not a database opens without complaint; the first read
    // tells.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")) || !q.next()) {
        const QString err = q.lastError().text();
        // The query must let go of the connection before it is closed; its error text was saved
        // above because this assignment discards it.
        q = QSqlQuery();
        db.close();
        throw std::runtime_error(err.toStdString());
    }
    return db;
}

void TDBHelper::StopWriting(const QString& reason)
{
    using namespace DBHelperWriteStop;
    const QString file = canonical(GetDataBaseFilePath());
    QStringList own;
    {
        QMutexLocker lock(&g_mutex);
        g_message = reason;
        g_file = file;
        g_stopped.store(true);
        for (auto it = g_connections.cbegin(); it != g_connections.cend(); ++it)
            if (it.value() == QThread::currentThread())
                own << it.key();
    }
    for (const QString& name : own) {
        // A name stays in the table after its connection was removed, until the next call of
        // track.
        if (!QSqlDatabase::contains(name))
            continue;
        const QSqlDatabase db = QSqlDatabase::database(name, false);
        // Connections to other files, such as a backup copy, stay writable.
        if (db.isOpen() && canonical(db.databaseName()) == file)
            applyTo(db);
    }
}

bool TDBHelper::WritingStopped()
{
    return DBHelperWriteStop::g_stopped.load();
}

bool TDBHelper::WritingStopped(const QSqlDatabase& db)
{
    // The flag is tested first, so the path is resolved only once writing has stopped.
    return DBHelperWriteStop::g_stopped.load() && db.isValid() &&
           DBHelperWriteStop::isStoppedFile(db.databaseName());
}

QString TDBHelper::WritingStoppedMessage()
{
    using namespace DBHelperWriteStop;
    if (!g_stopped.load())
        return QString();
    // If another thread resumes writing between the test and the lock, the text is empty, which
    // again means that writing is allowed.
    QMutexLocker lock(&g_mutex);
    return g_message;
}

void TDBHelper::ResumeWriting()
{
    using namespace DBHelperWriteStop;
    QMutexLocker lock(&g_mutex);
    // Only the shared state is reset. A connection already switched keeps query_only until it is
    // closed and opened again.
    g_stopped.store(false);
    g_message.clear();
    g_file.clear();
}

void TDBHelper::WithFileConnection(const QString& file, bool readOnly,
                                   const std::function<void(QSqlDatabase&)>& work, int busyTimeoutMs)
{
    // The unique name matters because OpenConnection closes and reuses a connection of the same
    // name; nested or parallel calls would otherwise disturb each other.
    const QString name = QStringLiteral("korvane_file_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        // The handle lives inside the try block so that it is gone before removeDatabase runs, on
        // success as after a throw. For the same reason the work must not keep a query or a copy
        // of the connection.
        QSqlDatabase db =
            OpenConnection(QStringLiteral("Data Source=") + file, name, busyTimeoutMs, readOnly);
        work(db);
        db.close();
    } catch (...) {
        QSqlDatabase::removeDatabase(name);
        throw;
    }
    QSqlDatabase::removeDatabase(name);
}

namespace {

// The tables every database of this system has; the first records the
// schema files applied to it.
const char* const kSchemaTable = "Sys_SchemaVersion";
// With SchemaRecordOnly the check picks its table by name, not by its place in this list.
const char* const kSystemTables[] = {kSchemaTable, "SysInfo", "BasicData_SystemProfile", "BasicData_SysUser"};

// SQLite's primary result codes that mean a damaged or foreign file.
bool isDamageCode(const QSqlError& error)
{
    bool ok = false;
    // Extended codes carry the primary code in the low byte: 267 & 0xff = 11, which is
    // SQLITE_CORRUPT.
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == 11 || code == 26); // SQLITE_CORRUPT, SQLITE_NOTADB
}

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

// The tests run from cheap to costly and the first failure ends them. Failures found on the
// connection are thrown, to leave the callback, and turned into a Reason by the catch below.
TDatabaseCheck TDBHelper::CheckDatabaseFile(const QString& file, int options)
{
    TDatabaseCheck check;
    const QFileInfo info(file);
    const QString shown = nativePath(info.absoluteFilePath());
    auto fail = [&check](const QString& reason) {
        check.Ok = false;
        check.Reason = reason;
        return check;
    };
    if (!info.exists())
        return fail(QStringLiteral("数据库文件 %1 不存在。").arg(shown));
    if (!info.isFile())
        return fail(QStringLiteral("%1 不是文件。").arg(shown));
    // SQLite would accept a file of 0 bytes as a new, empty database.
    if (info.size() == 0)
        return fail(QStringLiteral("数据库文件 %1 是空文件（0 字节），不是数据库。").arg(shown));
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("数据库文件 %1 不能读取：%2。").arg(shown, f.errorString()));
        // The length is given because the closing zero byte belongs to the 16-byte header. A
        // shorter file yields fewer bytes and fails the comparison as well.
        if (f.read(16) != QByteArray("SQLite format 3\0", 16))
            return fail(QStringLiteral("文件 %1 不是数据库文件。").arg(shown));
    }
    if (options & NeedsWriting) {
        // SQLite creates its journal beside the database, so a writable file alone is not enough.
        const QFileInfo folder(info.absolutePath());
        if (!folder.isWritable())
            return fail(QStringLiteral("数据库文件夹 %1 不能写入，请检查它的权限。")
                            .arg(nativePath(folder.absoluteFilePath())));
        if (!info.isWritable())
            return fail(QStringLiteral("数据库文件 %1 是只读的，不能写入。").arg(shown));
    }
    try {
        WithFileConnection(
            file, true,
            [&](QSqlDatabase& db) {
                QSqlQuery q(db);
                const QString pragma =
                    (options & FullIntegrity) ? QStringLiteral("PRAGMA integrity_check(1)")
                    : (options & PageCheck)
                        ? QStringLiteral("PRAGMA quick_check(1)")
                        : QStringLiteral("SELECT 'ok' WHERE (SELECT COUNT(*) FROM sqlite_master) >= 0");
                if (!q.exec(pragma) || !q.next()) {
                    const QSqlError e = q.lastError();
                    throw std::runtime_error((isDamageCode(e)
                                                  ? QStringLiteral("数据库文件 %1 已损坏：%2。")
                                                  : QStringLiteral("数据库文件 %1 不能读取：%2。"))
                                                 .arg(shown, e.text())
                                                 .toStdString());
                }
                const QString verdict = q.value(0).toString();
                if (verdict != QLatin1String("ok"))
                    throw std::runtime_error(
                        QStringLiteral("数据库文件 %1 已损坏：%2。").arg(shown, verdict).toStdString());
                for (const char* table : kSystemTables) {
                    if ((options & SchemaRecordOnly) && qstrcmp(table, kSchemaTable) != 0)
                        continue;
                    QSqlQuery t(db);
                    t.prepare(QStringLiteral(
                        "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"));
                    t.addBindValue(QLatin1String(table));
                    if (!t.exec() || !t.next() || t.value(0).toInt() == 0)
                        throw std::runtime_error(
                            QStringLiteral("数据库文件 %1 不是本系统的数据库。").arg(shown).toStdString());
                }
                QSqlQuery applied(db);
                // A damaged page on the way says so, not only that the rows
                // did not read.
                auto unreadable = [&shown](const QSqlError& e) {
                    return std::runtime_error((isDamageCode(e)
                                                   ? QStringLiteral("数据库文件 %1 已损坏：%2。")
                                                   : QStringLiteral("数据库文件 %1 不能读取：%2。"))
                                                  .arg(shown, e.text())
                                                  .toStdString());
                };
                if (!applied.exec(QStringLiteral("SELECT vhrFile FROM Sys_SchemaVersion ORDER BY intID")))
                    throw unreadable(applied.lastError());
                while (applied.next())
                    check.AppliedSchema << applied.value(0).toString();
                // next() returns false at the end of the rows and on an error alike; only
                // lastError tells them apart.
                if (applied.lastError().isValid())
                    throw unreadable(applied.lastError());
            },
            3000);
    } catch (const std::exception& e) {
        // Rows read before the failure are dropped, so a failed check never carries a partial
        // list.
        check.AppliedSchema.clear();
        const QString text = QString::fromUtf8(e.what());
        // A message that already names the file passes unchanged; one without the path is wrapped
        // below.
        if (text.contains(shown))
            return fail(text);
        // Errors of the opening itself carry SQLite's own words.
        const bool damaged =
            text.contains(QLatin1String("malformed")) || text.contains(QLatin1String("not a database"));
        return fail((damaged ? QStringLiteral("数据库文件 %1 已损坏：%2。")
                             : QStringLiteral("数据库文件 %1 不能打开：%2。"))
                        .arg(shown, text));
    }
    check.Ok = true;
    return check;
}

TDatabaseCheck TDBHelper::CheckDatabase()
{
    return CheckDatabaseFile(GetDataBaseFilePath(), NeedsWriting);
}

QString TDBHelper::OpenMarkerPath()
{
    return GetDataBaseFilePath() + QStringLiteral(".open");
}

bool TDBHelper::TestConnection()
{
    // Also false for a readable database that cannot be written, because CheckDatabase asks for
    // NeedsWriting.
    return CheckDatabase().Ok;
}
