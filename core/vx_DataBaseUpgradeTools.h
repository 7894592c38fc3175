#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

class QIODevice;

// Runs the database upgrade script UpgradeDataBase.bas: a text of SQL
// statements, each with a header line {UpgradeDate=yyyy-MM-dd[ HH:mm:ss];
// DataBaseTypes=mask} and ended by a line "go" (any letter case) or "<->".
// Lines are trimmed; empty lines and lines beginning with "//" are ignored.
// Only statements dated after the upgrade date recorded in the table SysInfo
// (row sName 'UpgradeDate') and meant for this database kind run; the date of
// the newest statement run is recorded afterwards, so each change runs once.
class Tvx_DataBaseUpgradeTools
{
public:
    // Receives the message of each failure while the script runs (reading
    // the recorded date, a bad header, a failing statement); the run goes on.
    std::function<void(const QString&)> OnError;

    // Runs the script of the stream on the connection for a database kind
    // (a bit of a statement's DataBaseTypes mask). Throws EKorvaneError when
    // the new upgrade date cannot be stored.
    void Execute(QSqlDatabase db, QIODevice& stream, int dataBaseType);

    // Reads the next statement: its SQL lines and its header (header lines
    // since the previous terminator, joined by "; "). True when a terminator
    // was read, or when the stream ended after some SQL lines.
    bool ReadStatement(QIODevice& stream, QStringList& sqlLines, QString& header);

    int DataBaseType() const { return m_dataBaseType; }
    // Lines read so far, every line counted.
    int LineCount() const { return m_lineCount; }

    // The date a statement without a date has, and the recorded date before
    // any upgrade: 1900-01-01.
    static QDateTime NoUpgradeDate();

private:
    void reportError(const QString& message) const;

    int m_dataBaseType = 0;
    int m_lineCount = 0;
};
