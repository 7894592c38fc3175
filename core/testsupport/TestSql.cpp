/*
 * Runs small SQL steps through prepared queries with values bound in order. exec and value hand
 * the main connection to execOn and valueOn, rows queries it itself, and the addUser helpers build
 * their inserts on exec.
 */
#include "TestSql.h"

#include "core/DMSys.h"
#include "core/PasswordHash.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace TestSql {

void execOn(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    // On failure QVERIFY2 marks the test failed and returns from this function only, so the caller
    // goes on with its next statement.
    QVERIFY2(q.prepare(sql), qPrintable(q.lastError().text() + QStringLiteral(" / ") + sql));
    for (const QVariant& v : values)
        q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text() + QStringLiteral(" / ") + sql));
}

void execOnFile(const QString& file, const QStringList& statements)
{
    const QString name = QStringLiteral("TestSql_file");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        for (const QString& sql : statements)
            execOn(db, sql);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void exec(const QString& sql, const QVariantList& values)
{
    execOn(DMSys->Connection(), sql, values);
}

QVariant valueOn(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    // A statement that fails ends here too, with the same invalid value as a query without rows.
    if (!q.exec() || !q.next())
        return QVariant();
    return q.value(0);
}

QStringList rows(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(DMSys->Connection());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    QStringList out;
    if (!q.exec()) {
        QTest::qFail(qPrintable(q.lastError().text()), __FILE__, __LINE__);
        return out;
    }
    while (q.next()) {
        QStringList fields;
        // Only NULL becomes "-": a row of 1, NULL and an empty text gives "1|-|".
        for (int i = 0; i < q.record().count(); ++i)
            fields << (q.isNull(i) ? QStringLiteral("-") : q.value(i).toString());
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

QVariant value(const QString& sql, const QVariantList& values)
{
    return valueOn(DMSys->Connection(), sql, values);
}

void addUser(int id, const QString& name, const QString& password, const QVariant& stopped,
             const QString& question, const QString& answer)
{
    // The answer goes hashed into vhrPrompt, even when empty, and the id doubles as the code. The
    // role 3 stands in the SQL, so the seven values skip that column.
    exec("INSERT INTO BasicData_SysUser (intID, vhrCode, vhrName, vhrPassword, vhrQuestion, vhrPrompt, "
         "intUserRoleID, bitIsStoped, vhrUserState) VALUES (?, ?, ?, ?, ?, ?, 3, ?, '未登陆')",
         {id, QString::number(id), name, TPasswordHash::Make(password), question, TPasswordHash::Make(answer),
          stopped});
}

void addUserRow(int id, const QString& name, const QVariant& storedPassword, const QVariant& stopped,
                const QVariant& showCost)
{
    // The password is bound as given, without hashing; an invalid QVariant is stored as NULL.
    exec("INSERT INTO BasicData_SysUser (intID, vhrCode, vhrName, vhrPassword, bitIsStoped, bitShowCost) "
         "VALUES (?, ?, ?, ?, ?, ?)",
         {id, QString::number(id), name, storedPassword, stopped, showCost});
}

} // namespace TestSql
