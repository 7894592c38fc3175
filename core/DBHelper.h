#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

// What the test of a database file found. Reason is empty when the file is
// usable; otherwise it says, in the system's words, which file and why
// (missing, empty, not a database, damaged, not this system's database,
// folder or file not writable).
struct TDatabaseCheck
{
    bool Ok = false;
    QString Reason;
    // The schema files applied to the database (Sys_SchemaVersion), in the
    // order they were applied; filled when the file is a database of this
    // system.
    QStringList AppliedSchema;
};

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
    // answers whether it is a readable database. Never creates the file and
    // never writes to it.
    static bool TestConnection();
    // The same test with its finding: CheckDatabaseFile of the database file
    // with the write test, without the page check. A whole-file scan costs a
    // minute on a large database; after a session that did not end cleanly
    // it runs in the background instead (TDbPageCheck).
    static TDatabaseCheck CheckDatabase();
    // A file beside the database that is there while the program has the
    // database open. Found at a start, it tells that the last session that
    // had the file open did not end cleanly.
    static QString OpenMarkerPath();

    // Writing to the program's database file stops for the rest of the
    // session, for example when its pages were found damaged: every
    // connection to it open in the calling thread and every one opened
    // afterwards refuses to change the file (SQLite's query-only mode), the
    // transaction guard refuses every unit on it with the reason, and a
    // statement that tries to write fails with it. Reading goes on, and so
    // do other files (a backup copy, a restore). Connections of other
    // threads that stay open refuse at their next unit.
    static void StopWriting(const QString& reason);
    static bool WritingStopped();
    // True when writing is stopped and the connection is to that file.
    static bool WritingStopped(const QSqlDatabase& db);
    // The message a refused write gives; empty while writing is allowed.
    static QString WritingStoppedMessage();
    // Allows writing again for connections opened from now on (a new
    // session in the same process: tests, a restored database).
    static void ResumeWriting();

    enum CheckOption
    {
        NeedsWriting = 0x1,  // the file and its folder must be writable
        FullIntegrity = 0x2, // every page and index (slower), not only the page structure
        PageCheck = 0x4,     // the structure of every page
        // Of the system's own tables only the schema record is required: a
        // database of an older version gets the others from its migrations.
        SchemaRecordOnly = 0x8,
    };
    // Tests a file that is to serve as this system's database: it exists, is
    // an SQLite database, opens read-only, passes SQLite's page check (with
    // PageCheck or FullIntegrity) and holds the system's own tables. Nothing
    // is written to the file.
    static TDatabaseCheck CheckDatabaseFile(const QString& file, int options);

    // Runs the work on a throw-away connection to a database file (never
    // creating it) and removes the connection afterwards. Throws
    // std::runtime_error when the file does not open; what the work throws
    // passes on.
    static void WithFileConnection(const QString& file, bool readOnly,
                                   const std::function<void(QSqlDatabase&)>& work, int busyTimeoutMs = 5000);

    // Opens a connection of the given name to the file named by a connection
    // string's "Data Source" (never creating the file). Throws
    // std::runtime_error when it cannot.
    static QSqlDatabase OpenConnection(const QString& connectionString, const QString& connectionName,
                                       int busyTimeoutMs = 5000, bool readOnly = false);
    static const char* DefaultDataBasePassword();
};
