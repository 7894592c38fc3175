/*
 * Brings a SQLite database up to the schema by running the .sql files under :/db in name order and
 * recording each one's name in Sys_SchemaVersion, so that a later run passes over it. Each file is
 * split into statements, which run together with its record in one transaction; a statement that
 * fails undoes its own file and leaves the earlier files applied. A new database is created empty
 * and taken through the same steps. Failures leave as std::runtime_error.
 */
#include "core/DbSchema.h"

#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Log.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

void exec(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        fail(QStringLiteral("执行SQL失败: %1\n%2").arg(q.lastError().text(), sql));
}

// A unique index kept out while twins are stored (see UnlessTwinsMark): the
// index is created when no two rows it covers share a key; else the twins
// are logged and the file goes on without it.
void createUniqueUnlessTwins(QSqlDatabase& db, const QString& file, const QString& statement)
{
    // The column list takes only word characters, spaces and commas, so an index on an expression
    // or a quoted name ends in fail().
    static const QRegularExpression form(
        QStringLiteral("^\\s*CREATE\\s+UNIQUE\\s+INDEX\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?(\\w+)\\s+ON\\s+(\\w+)"
                       "\\s*\\(([\\w\\s,]+)\\)(?:\\s+WHERE\\s+(.*?))?\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QString sql = statement.mid(DbSchema::UnlessTwinsMark().size()).trimmed();
    const QRegularExpressionMatch m = form.match(sql);
    if (!m.hasMatch())
        fail(QStringLiteral("不能读取的唯一索引: %1").arg(sql));
    const QString index = m.captured(1);
    const QString table = m.captured(2);
    const QString columns = m.captured(3).simplified();
    const QString where = m.captured(4).trimmed();
    QSqlQuery twins(db);
    // Columns "a, b" give SELECT a, b, count(*) ... GROUP BY a, b. The index's own WHERE is
    // repeated so that rows outside a partial index do not count as twins.
    if (!twins.exec(
            QStringLiteral("SELECT %1, count(*) FROM %2%3 GROUP BY %1 HAVING count(*) > 1 ORDER BY %1")
                .arg(columns, table, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where)))
        fail(QStringLiteral("执行SQL失败: %1").arg(twins.lastError().text()));
    QStringList found;
    // "a, b" has one comma, so keys is 2: values 0 and 1 are the key, value 2 the count.
    const int keys = int(columns.count(QLatin1Char(',')) + 1);
    while (twins.next()) {
        QStringList key;
        for (int i = 0; i < keys; ++i)
            key << twins.value(i).toString();
        found << QStringLiteral("%1 (%2)").arg(key.join(QLatin1Char('/'))).arg(twins.value(keys).toInt());
    }
    twins.finish();
    if (found.isEmpty()) {
        exec(db, sql);
        return;
    }
    // Nothing is thrown here, so apply() still records the file, and later runs do not try the
    // index again.
    const QString text = QStringLiteral("%1: 唯一索引 %2 未建立, %3 中 %4 有重复: %5")
                             .arg(file, index, table, columns, found.join(QStringLiteral(", ")));
    qWarning().noquote() << text;
    TLog::AppendStep(TDMSys::GetLogFileName(), QDateTime::currentDateTime(),
                     QStringLiteral("Schema=") + text);
}

} // namespace

QStringList DbSchema::files()
{
    QDir dir(QStringLiteral(":/db"));
    // Name order is the order of application, and it compares characters: 10.sql would run before
    // 2.sql.
    QStringList names = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    QStringList out;
    for (const QString& n : names)
        out << dir.filePath(n);
    return out;
}

// Works by lines: outside a trigger a statement ends at a line whose last character is a
// semicolon, so a comment after the semicolon joins it to the next statement.
QStringList DbSchema::splitStatements(const QString& sql)
{
    QStringList out;
    QString current;
    bool inTrigger = false;
    static const QRegularExpression triggerStart(
        QStringLiteral("^\\s*CREATE\\s+(TEMP\\s+|TEMPORARY\\s+)?TRIGGER\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // Semicolons inside a trigger body do not end it; only a line holding just END; does.
    static const QRegularExpression triggerEnd(QStringLiteral("^\\s*END\\s*;\\s*$"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QStringList lines = QString(sql).replace(QLatin1String("\r\n"), QLatin1String("\n")).split('\n');
    for (const QString& line : lines) {
        const QString t = line.trimmed();
        // Tested before comments are skipped, so the mark stays at the head of its statement. From
        // here current is not empty and a comment line would be kept too, so CREATE must come
        // directly after the mark.
        if (current.isEmpty() && t == UnlessTwinsMark()) {
            current = t + QLatin1Char('\n');
            continue;
        }
        if (current.isEmpty() && (t.isEmpty() || t.startsWith(QLatin1String("--"))))
            continue;
        if (current.isEmpty() && triggerStart.match(line).hasMatch())
            inTrigger = true;
        current += line + QLatin1Char('\n');
        const bool ends = inTrigger ? triggerEnd.match(line).hasMatch() : t.endsWith(QLatin1Char(';'));
        if (ends) {
            out << current.trimmed();
            current.clear();
            inTrigger = false;
        }
    }
    // A last statement without a semicolon is still returned.
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

void DbSchema::apply(QSqlDatabase& db)
{
    apply(db, files());
}

void DbSchema::apply(QSqlDatabase& db, const QStringList& schemaFiles)
{
    exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS Sys_SchemaVersion ("
                            "intID INTEGER PRIMARY KEY AUTOINCREMENT, vhrFile TEXT NOT NULL UNIQUE, "
                            "dtmApplied TEXT NOT NULL)"));
    for (const QString& path : schemaFiles) {
        // Only the file name is the key: a renamed file runs again, an edited one that was applied
        // does not.
        const QString name = QFileInfo(path).fileName();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM Sys_SchemaVersion WHERE vhrFile = ?"));
        q.addBindValue(name);
        if (!q.exec() || !q.next())
            fail(q.lastError().text());
        const bool applied = q.value(0).toInt() > 0;
        // No statement stays open while a file runs: SQLite drops no index
        // or table under one.
        q.finish();
        if (applied)
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            fail(QStringLiteral("无法读取 %1").arg(path));
        const QStringList statements = splitStatements(QString::fromUtf8(f.readAll()));
        // SQLite's schema changes are transactional, so a file must not begin or commit by itself.
        if (!db.transaction())
            fail(db.lastError().text());
        try {
            for (const QString& s : statements) {
                if (s.startsWith(UnlessTwinsMark()))
                    createUniqueUnlessTwins(db, name, s);
                else
                    exec(db, s);
            }
            QSqlQuery ins(db);
            ins.prepare(QStringLiteral("INSERT INTO Sys_SchemaVersion (vhrFile, dtmApplied) VALUES (?, ?)"));
            ins.addBindValue(name);
            ins.addBindValue(DbTime::toText(QDateTime::currentDateTime()));
            if (!ins.exec())
                fail(ins.lastError().text());
        } catch (...) {
            db.rollback();
            throw;
        }
        if (!db.commit())
            fail(db.lastError().text());
    }
}

void DbSchema::createDatabase(const QString& filePath)
{
    QFileInfo info(filePath);
    if (info.exists())
        fail(QStringLiteral("数据库文件已存在: %1").arg(filePath));
    QDir().mkpath(info.absolutePath());
    QFile::setPermissions(info.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString name =
        QStringLiteral("korvane_create_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(filePath);
        if (!db.open())
            fail(db.lastError().text());
        try {
            // Set before apply() because SQLite cannot switch to write-ahead logging inside a
            // transaction; the mode stays with the file.
            exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
            apply(db);
        } catch (...) {
            db.close();
            // The handle lets go of the connection first, as Qt requires before removeDatabase().
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            // A half-made file left here would make the next attempt stop at the exists() test.
            QFile::remove(filePath);
            throw;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    QFile::setPermissions(filePath, QFile::ReadOwner | QFile::WriteOwner);
}
