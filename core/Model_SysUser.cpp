/*
 * Fills lists with user names and ids for selection in other windows. Both public methods supply a
 * query to AppendUsers, which binds the values, runs it and appends the rows. They differ in how
 * they treat the list passed in: one adds to it, the other empties it first.
 */
#include "core/Model_SysUser.h"

#include "core/DMSys.h"
#include "core/Errors.h"

#include <QSqlError>
#include <QSqlQuery>

TDM_Model_SysUser* DM_Model_SysUser = nullptr;

TDM_Model_SysUser::TDM_Model_SysUser(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DM_Model_SysUser"));
}

TDM_Model_SysUser::~TDM_Model_SysUser()
{
    if (DM_Model_SysUser == this)
        DM_Model_SysUser = nullptr;
}

void TDM_Model_SysUser::AppendUsers(TStringObjectList& list, const QString& sql, const QVariantMap& values,
                                    int blankCount) const
{
    QSqlQuery q(DMSys->Connection());
    q.setForwardOnly(true);
    q.prepare(sql);
    // The map's keys are the placeholders as written in the SQL, colon included.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        q.bindValue(it.key(), it.value());
    if (!q.exec())
        RaiseError(q.lastError().text());
    // Each query given here must select the id first and the name second.
    while (q.next())
        list.append({q.value(1).toString(), qintptr(q.value(0).toLongLong())});
    for (int i = 0; i < blankCount; ++i)
        list.append({QString(), 0});
}

void TDM_Model_SysUser::ListActiveUsersWithBlank(TStringObjectList& list) const
{
    AppendUsers(list,
                QStringLiteral("SELECT intID, vhrName FROM BasicData_SysUser "
                               "WHERE bitIsStoped IS NULL OR bitIsStoped = 0 ORDER BY intID"),
                {}, 1);
}

void TDM_Model_SysUser::ListUsersWithPurview(TStringObjectList& list, const QString& moduleName) const
{
    list.clear();
    // DISTINCT lists a user once even when several rights rows match the module name.
    AppendUsers(list,
                QStringLiteral("SELECT DISTINCT up.intUserID, u.vhrName FROM BasicData_UserPurview up "
                               "LEFT JOIN BasicData_Purview p ON p.intID = up.intPurviewID "
                               "LEFT JOIN BasicData_SysUser u ON u.intID = up.intUserID "
                               "WHERE (up.bitRefuse IS NULL OR up.bitRefuse = 0) "
                               "AND (u.bitIsStoped IS NULL OR u.bitIsStoped = 0) "
                               "AND p.vhrName = :name"),
                {{QStringLiteral(":name"), moduleName}}, 0);
    // Works only because the list was cleared above; earlier entries would hide that nobody was
    // found.
    if (list.isEmpty())
        list.append({QStringLiteral("管理员"), 11});
}
