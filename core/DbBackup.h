#pragma once

#include <QDateTime>
#include <QString>

// Backups of the database file.
//
// The copy is made with SQLite's own "VACUUM INTO" from a read-only
// connection, so it is a consistent database even if another connection is
// open, and it is checked before it takes the target's place.

// Copies the database to the target file: 1 on success, 0 on failure. A
// failed copy leaves an existing target as it was, and no temporary file.
int BackupDatabaseFile(const QString& targetFile);

// Makes an automatic backup "d" + yyyymmdd_HHNNSS + ".mdbbak" in the folder
// and records it in AutoDBBackUpLog.xml beside the program, keeping the newest
// copies. The new copy is written and checked before old ones are removed; on
// failure nothing is removed and the log is not saved. Raises EKorvaneError
// when the log cannot be read or written.
bool AutoBackupDatabase(const QString& folder, int keepCount, const QDateTime& backupTime);

// The automatic backup log's path.
QString AutoBackupLogFileName();

// Creates a backup folder and the parents it lacks, each readable by its
// owner only (backups hold the operators' hashes and the members' data). The
// program's own backup folder (DataBack/) is made owner-only also when it
// exists already. False when the folder cannot be made.
bool MakeBackupFolder(const QString& folder);

// Restoring the database from a backup copy. The caller closes every
// connection to the database first and reconnects afterwards.
struct TRestoreResult
{
    bool Ok = false;
    // Why the copy was not restored, in the system's words; empty on success.
    QString Reason;
    // Where the database that was replaced is kept (beside the database).
    QString KeptCopy;
};
// Restores the database from the backup file. The copy is taken into the
// database folder and checked there first (a readable database of this
// system, every page and index intact, the same schema as the database in
// use); nothing is changed unless it passes. The database in use is then
// kept beside it as KorvaneDB_before_restore_<yyyyMMdd_HHmmss>.mdb and the
// checked copy takes its place. A database that another program still has
// open is not replaced.
TRestoreResult RestoreDatabaseFile(const QString& backupFile, const QDateTime& now);
