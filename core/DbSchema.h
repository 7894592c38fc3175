#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The schema of a new database: the ordered SQL files of db/ (carried in the
// program as resources), each applied once and recorded in Sys_SchemaVersion.
class DbSchema
{
public:
    // The schema files in the order they apply (resource paths).
    static QStringList files();
    // Splits one file's text into statements: a statement ends with ';' at the
    // end of a line; a CREATE TRIGGER runs up to its "END;". "--" comment lines
    // are dropped, except the line UnlessTwinsMark() that opens a statement.
    static QStringList splitStatements(const QString& sql);
    // The line before a "CREATE UNIQUE INDEX ... ON table (columns) [WHERE
    // ...];" that must not stop a database holding twins from opening: when
    // rows the index would cover already share a key, the index is left out
    // and the twins are named in the log (and on the debug output); the
    // programs' own checks keep the key unique from then on.
    static QString UnlessTwinsMark() { return QStringLiteral("-- @unless-twins"); }
    // Applies every file not yet recorded, each in its own transaction.
    // Throws std::runtime_error with the failing statement's error.
    static void apply(QSqlDatabase& db);
    // The same for the given files only (resource paths, in their order): a
    // database as an earlier version of the program left it.
    static void apply(QSqlDatabase& db, const QStringList& schemaFiles);
    // Creates a new database file (and its folder, readable by its owner
    // only) with every schema file applied. Fails when the file exists.
    static void createDatabase(const QString& filePath);
};
