#include "TestSql.h"

#include "core/DMSys.h"
#include "core/PasswordHash.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace TestSql {

void exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(DMSys->Connection());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
}

QVariant value(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(DMSys->Connection());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return QVariant();
    return q.value(0);
}

void addUser(int id, const QString& name, const QString& password, int stopped, const QString& question,
             const QString& answer)
{
    exec("INSERT INTO BasicData_SysUser (intID, vhrCode, vhrName, vhrPassword, vhrQuestion, vhrPrompt, "
         "intUserRoleID, bitIsStoped, vhrUserState) VALUES (?, ?, ?, ?, ?, ?, 3, ?, '未登陆')",
         {id, QString::number(id), name, TPasswordHash::Make(password), question, TPasswordHash::Make(answer),
          stopped});
}

} // namespace TestSql
