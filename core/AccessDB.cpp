#include "core/AccessDB.h"

#include "core/DBHelper.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

bool TAccessDB::CompactDatabase(const QString& fileName, const QString& password)
{
    Q_UNUSED(password); // SQLite files carry no password
    if (!QFileInfo(fileName).isFile())
        return false;
    const QString name =
        QStringLiteral("korvane_compact_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    try {
        QSqlDatabase db =
            TDBHelper::OpenConnection(QStringLiteral("Data Source=") + fileName, name, 5000, false);
        {
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("VACUUM"));
            if (ok) {
                QSqlQuery check(db);
                ok = check.exec(QStringLiteral("PRAGMA quick_check")) && check.next() &&
                     check.value(0).toString() == QLatin1String("ok");
            }
        }
        db.close();
    } catch (...) {
        ok = false;
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
