#include "core/DbBackup.h"

#include "core/DBHelper.h"
#include "core/DbTime.h"
#include "core/Errors.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

// Writes a consistent copy of the database to a new file and checks it.
bool writeCheckedCopy(const QString& source, const QString& target)
{
    QFile::remove(target);
    const QString name =
        QStringLiteral("korvane_backup_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    try {
        QSqlDatabase db =
            TDBHelper::OpenConnection(QStringLiteral("Data Source=") + source, name, 5000, true);
        {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("VACUUM INTO ?"));
            q.addBindValue(target);
            ok = q.exec();
        }
        db.close();
    } catch (...) {
        ok = false;
    }
    QSqlDatabase::removeDatabase(name);
    if (ok) {
        const QString checkName = name + QStringLiteral("_check");
        try {
            QSqlDatabase db =
                TDBHelper::OpenConnection(QStringLiteral("Data Source=") + target, checkName, 5000, true);
            {
                QSqlQuery q(db);
                ok = q.exec(QStringLiteral("PRAGMA quick_check")) && q.next() &&
                     q.value(0).toString() == QLatin1String("ok");
            }
            db.close();
        } catch (...) {
            ok = false;
        }
        QSqlDatabase::removeDatabase(checkName);
    }
    if (!ok)
        QFile::remove(target);
    return ok;
}

} // namespace

int BackupDatabaseFile(const QString& targetFile)
{
    const QString source = TDBHelper::GetDataBaseDir() + TDBHelper::GetDataBaseFileName();
    if (!QFileInfo(source).isFile())
        return 0;
    const QString fresh = targetFile + QStringLiteral(".new");
    const QString old = targetFile + QStringLiteral(".tmp");
    if (!writeCheckedCopy(source, fresh))
        return 0;
    const bool hadTarget = QFileInfo::exists(targetFile);
    if (hadTarget) {
        QFile::remove(old);
        if (!QFile::rename(targetFile, old)) {
            QFile::remove(fresh);
            return 0;
        }
    }
    if (!QFile::rename(fresh, targetFile)) {
        QFile::remove(fresh);
        if (hadTarget)
            QFile::rename(old, targetFile);
        return 0;
    }
    if (hadTarget)
        QFile::remove(old);
    return 1;
}

QString AutoBackupLogFileName()
{
    return TDBHelper::GetAppPath() + QStringLiteral("AutoDBBackUpLog.xml");
}

bool AutoBackupDatabase(const QString& folder, int keepCount, const QDateTime& backupTime)
{
    const QString stamp = QStringLiteral("d") + backupTime.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    const QString logFile = AutoBackupLogFileName();

    QDomDocument doc;
    if (QFileInfo::exists(logFile)) {
        QFile f(logFile);
        if (!f.open(QIODevice::ReadOnly))
            RaiseError(QStringLiteral("无法读取备份日志 %1").arg(logFile));
        QString err;
        if (!doc.setContent(&f, &err))
            RaiseError(QStringLiteral("备份日志格式错误: %1").arg(err));
    }
    QDomElement root = doc.documentElement();
    if (root.isNull() || root.tagName() != QLatin1String("Log")) {
        doc.clear();
        doc.appendChild(doc.createProcessingInstruction(
            QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
        root = doc.createElement(QStringLiteral("Log"));
        doc.appendChild(root);
    }

    QDomElement entry = root.firstChildElement(stamp);
    const bool newEntry = entry.isNull();
    QString target = QDir(folder).filePath(stamp + QStringLiteral(".mdbbak"));
    if (!newEntry)
        target = entry.text();
    QDir().mkpath(QFileInfo(target).absolutePath());

    // The new copy first: nothing old is removed unless it exists.
    if (BackupDatabaseFile(target) != 1)
        return false;

    if (newEntry) {
        const int keep = keepCount < 1 ? 1 : keepCount;
        int count = 0;
        for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            ++count;
        const int toRemove = count >= keep ? count - keep + 1 : 0;
        for (int i = 0; i < toRemove; ++i) {
            QDomElement first = root.firstChildElement();
            if (first.isNull())
                break;
            const QString file = first.text();
            if (QFileInfo::exists(file)) {
                if (QFile::remove(file))
                    root.removeChild(first);
            } else {
                root.removeChild(first);
            }
        }
        entry = doc.createElement(stamp);
        entry.appendChild(doc.createTextNode(target));
        root.appendChild(entry);
    }
    entry.setAttribute(QStringLiteral("Time"), DbTime::toText(backupTime));

    QSaveFile out(logFile);
    if (!out.open(QIODevice::WriteOnly))
        RaiseError(QStringLiteral("无法写入备份日志 %1").arg(logFile));
    out.write(doc.toByteArray(2));
    if (!out.commit())
        RaiseError(QStringLiteral("无法写入备份日志 %1").arg(logFile));
    return true;
}
