#pragma once

#include <QSqlDatabase>
#include <QString>

// Paths of the program folder and the database file, and the start-up test of
// the database. The program folder is the executable's folder unless the
// environment variable KORVANE_HOME names another. Every folder path ends
// with '/'.
class TDBHelper
{
public:
    TDBHelper() = delete;

    static QString GetAppPath();
    static QString GetConfigFileName();
    static QString GetDataBaseDir();
    static QString GetDataBaseFileName();
    static QString GetDataBaseFilePath() { return GetDataBaseDir() + GetDataBaseFileName(); }
    // The database password: config.ini [System] DataBasePassword when set,
    // else the built-in default. SQLite files carry no password; the value is
    // kept in the connection string for the modules that pass it on.
    static QString GetDataBasePassword();
    static QString GetBackupDir();
    static void WriteIniString(const QString& fileName, const QString& section, const QString& key,
                               const QString& value);

    // Builds the main connection string for the current paths.
    static QString BuildConnectionString();
    // Opens a throw-away read-only connection to the database file and
    // answers whether it is a readable database. Never creates the file.
    static bool TestConnection();

    // Opens a connection of the given name to the file named by a connection
    // string's "Data Source" (never creating the file). Throws
    // std::runtime_error when it cannot.
    static QSqlDatabase OpenConnection(const QString& connectionString, const QString& connectionName,
                                       int busyTimeoutMs = 5000, bool readOnly = false);
    static const char* DefaultDataBasePassword();
};
