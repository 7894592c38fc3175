/*
 * Compacts an SQLite file with VACUUM and reports success only when the quick integrity check run
 * afterwards answers ok.
 */
#include "core/AccessDB.h"

#include "core/DBHelper.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

bool TAccessDB::CompactDatabase(const QString& fileName, const QString& password)
{
    Q_UNUSED(password); // SQLite files carry no password
    // SQLite by default creates a missing file on opening, so a path that is no file is refused
    // first.
    if (!QFileInfo(fileName).isFile())
        return false;
    bool ok = false;
    try {
        TDBHelper::WithFileConnection(fileName, false, [&](QSqlDatabase& db) {
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("VACUUM"));
            if (ok) {
                QSqlQuery check(db);
                ok = check.exec(QStringLiteral("PRAGMA quick_check")) && check.next() &&
                     check.value(0).toString() == QLatin1String("ok");
            }
        });
    } catch (...) {
        ok = false;
    }
    return ok;
}
