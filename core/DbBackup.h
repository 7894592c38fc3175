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
