#include "core/DBHelper.h"

#include "core/IniFile.h"
#include "core/vx_ADOTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <stdexcept>

const char* TDBHelper::DefaultDataBasePassword()
{
    return "kolbarimunq5824";
}

QString TDBHelper::GetAppPath()
{
    QString path = qEnvironmentVariable("KORVANE_HOME");
    if (path.isEmpty())
        path = QCoreApplication::applicationDirPath();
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
    return QStringLiteral("Provider=QSQLITE;Data Source=") + GetDataBaseDir() + GetDataBaseFileName() +
           QStringLiteral(";Persist Security Info=False;Database Password=") + GetDataBasePassword();
}

QSqlDatabase TDBHelper::OpenConnection(const QString& connectionString, const QString& connectionName,
                                       int busyTimeoutMs, bool readOnly)
{
    const QString file = Tvx_ADOTools::GetConnectionParam(connectionString, QStringLiteral("Data Source"));
    QSqlDatabase db = QSqlDatabase::contains(connectionName)
                          ? QSqlDatabase::database(connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    if (db.isOpen())
        db.close();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        throw std::runtime_error(QStringLiteral("数据库文件不存在: %1").arg(file).toStdString());
    db.setDatabaseName(file);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs);
    if (readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    if (!db.open())
        throw std::runtime_error(db.lastError().text().toStdString());
    // A file that is not a database opens without complaint; the first read
    // tells.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")) || !q.next()) {
        const QString err = q.lastError().text();
        q = QSqlQuery();
        db.close();
        throw std::runtime_error(err.toStdString());
    }
    return db;
}

bool TDBHelper::TestConnection()
{
    const QString name = QStringLiteral("korvane_test_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    try {
        QSqlDatabase db = OpenConnection(BuildConnectionString(), name, 3000, true);
        ok = db.isOpen();
        db.close();
    } catch (...) {
        ok = false;
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
