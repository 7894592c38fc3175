#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

// Backups of the database file.
//
// The copy is made with SQLite's online backup (a page copy in steps) from a
// read-only connection of its own, opened in the thread that makes the copy.
// On a database in write-ahead-log mode that connection holds one read
// snapshot for the whole copy: the program and its background work go on
// writing meanwhile, and the copy holds the database as it was when the copy
// began, never a mixture. The copy is written under a temporary name beside
// the target and takes the target's name only when it is complete.

// Progress of a copy: the pages copied so far and the pages of the
// database. Called in the thread that makes the copy; answering false
// cancels the copy.
using TBackupProgress = std::function<bool(qint64 done, qint64 total)>;

struct TBackupResult
{
    bool Ok = false;
    bool Cancelled = false;
    // Why the copy was not made, in the system's words; empty on success.
    QString Reason;
};

// Copies the database to the target file. A failed or cancelled copy leaves
// an existing target as it was and no temporary file.
TBackupResult BackupDatabaseTo(const QString& targetFile, const TBackupProgress& progress = {});

// The same copy: 1 on success, 0 on failure or cancellation.
int BackupDatabaseFile(const QString& targetFile, const TBackupProgress& progress = {});

// Makes an automatic backup "d" + yyyymmdd_HHNNSS + ".mdbbak" in the folder
// and records it in AutoDBBackUpLog.xml beside the program, keeping the newest
// copies. The new copy is written before old ones are removed; on failure or
// cancellation nothing is removed and the log is not saved (outcome, when
// given, tells which). Raises EKorvaneError when the log cannot be read or
// written.
bool AutoBackupDatabase(const QString& folder, int keepCount, const QDateTime& backupTime,
                        const TBackupProgress& progress = {}, TBackupResult* outcome = nullptr);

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
// system, every page and index intact); a backup of an older version is
// brought up to this program's schema there, with the schema files it has
// not had yet, and checked again. A backup made by a newer version (schema
// files this program does not know) is refused, the message naming both
// versions. Nothing is changed unless the copy passes. The database in use is
// then kept beside it as KorvaneDB_before_restore_<yyyyMMdd_HHmmss>.mdb and
// the checked copy takes its place. A database that another program still
// has open is not replaced.
TRestoreResult RestoreDatabaseFile(const QString& backupFile, const QDateTime& now);
