/*
 * Reads and writes user rows and their module rights through SQL on the connection of DMSys, which
 * must exist before any of the queries run. An editor loads a user and the rights grid, changes
 * the copies and hands both to Save, which validates them, hashes the typed secrets and writes the
 * row and then the grid in one transaction. The class keeps no state between calls, so each call
 * sees what the database holds at that moment. Failures are raised as errors, except in Validate
 * and CheckDisable, which return their verdict.
 */
#include "shell/SysUserAdmin.h"

#include "core/CommonFunctions.h"
#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/PasswordHash.h"
#include "core/TransactionGuard.h"
#include "shell/DMBasicDataPurview.h"

QList<TSysUserAdmin::ListRow> TSysUserAdmin::ListUsers(bool includeStopped)
{
    // With :all = 1 the filter lets every row through; otherwise a null bitIsStoped counts as not
    // stopped. The left join keeps a user whose role row is missing, with an empty role name.
    TDAOQuery q(
        DMSys->Connection(),
        QStringLiteral("select u.intID, u.vhrCode, u.vhrName, r.vhrName as RoleName, u.bitIsStoped, "
                       "u.vhrUserState from BasicData_SysUser u "
                       "left join BasicData_UserRole r on r.intID = u.intUserRoleID "
                       "where (:all = 1 or ifnull(u.bitIsStoped, 0) = 0) order by u.vhrCode, u.intID"));
    q.bind(QStringLiteral("all"), includeStopped ? 1 : 0);
    q.open();
    QList<ListRow> rows;
    while (q.next()) {
        ListRow row;
        row.ID = q.value(0).toInt();
        row.Code = q.value(1).toString();
        row.Name = q.value(2).toString();
        row.RoleName = q.value(3).toString();
        row.Stopped = q.value(4).toBool();
        row.State = q.value(5).toString();
        rows.append(row);
    }
    return rows;
}

TSysUserAdmin::DisableCheck TSysUserAdmin::CheckDisable(int userId, int listedCount)
{
    if (IsBuiltInUser(userId))
        return DisableBuiltIn;
    // The caller passes the number of rows it lists, so the answer depends on whether stopped
    // users are among them. With one row listed the user may not be disabled, with two he may. The
    // built-in test comes first and decides for users 1 and 11 whatever the count.
    if (listedCount < 2)
        return DisableLastUser;
    return DisableAllowed;
}

void TSysUserAdmin::DisableUser(int userId)
{
    // Repeats the built-in test of CheckDisable, so users 1 and 11 stay enabled even when a caller
    // did not ask first. The count of users is not tested here; that remains with the caller.
    if (IsBuiltInUser(userId))
        RaiseError(QStringLiteral("该用户是系统默认用户，不能禁用！"));
    TDAOQuery q(DMSys->Connection(),
                QStringLiteral("update BasicData_SysUser set bitIsStoped = 1 where intID = :id"));
    q.bind(QStringLiteral("id"), userId);
    q.execute();
}

TSysUserAdmin::User TSysUserAdmin::LoadUser(int userId)
{
    TDAOQuery q(
        DMSys->Connection(),
        QStringLiteral("select intID, vhrCode, vhrName, vhrFullName, vhrDescribe, vhrQuestion, "
                       "intUserRoleID, bitIsStoped, bitShowCost from BasicData_SysUser where intID = :id"));
    q.bind(QStringLiteral("id"), userId);
    q.open();
    if (!q.next())
        RaiseError(QStringLiteral("用户不存在"));
    User u;
    u.ID = q.value(0).toInt();
    u.Code = q.value(1).toString();
    u.Name = q.value(2).toString();
    u.FullName = q.value(3).toString();
    u.Describe = q.value(4).toString();
    u.Question = q.value(5).toString();
    // Overwrites the default role 3 of a fresh User, which therefore matters only for one that was
    // not loaded.
    u.RoleID = q.value(6).toInt();
    u.Stopped = q.value(7).toBool();
    u.ShowCost = q.value(8).toBool();
    return u;
}

QString TSysUserAdmin::NextUserCode()
{
    // The ifnull makes the query give '0' when no code lies in the range, so there is a value to
    // start from. The range and the maximum compare codes as text.
    return DMSys->GenerateCode("select ifnull(max(vhrCode), '0') from BasicData_SysUser "
                               "where vhrCode between '0%' and '9%'",
                               QStringLiteral("用户编码"));
}

void TSysUserAdmin::FillRoles(IPickList& list)
{
    FillPickListFromSql(list,
                        "select intID, vhrName from BasicData_UserRole where bitIsShow = 1 order by intID",
                        QStringLiteral("vhrName"), QStringLiteral("intID"), false);
}

bool TSysUserAdmin::CodeInUse(const QString& code, int ownId)
{
    // Both sides are trimmed, so a typed " 05 " clashes with a stored "05". Stopped users count
    // too: their codes are not free again. The id test lets a user keep his own code.
    TDAOQuery q(DMSys->Connection(),
                QStringLiteral(
                    "select count(*) from BasicData_SysUser where trim(vhrCode) = :code and intID <> :id"));
    q.bind(QStringLiteral("code"), code.trimmed());
    q.bind(QStringLiteral("id"), ownId);
    q.open();
    return q.next() && q.value(0).toInt() > 0;
}

// The checks run from the cheapest to the one that needs a query, and the first failure ends them.
// Two empty password fields are equal and pass, which is how an unchanged password gets through.
QString TSysUserAdmin::Validate(const User& user, Mode mode, const Secrets& secrets)
{
    if (user.Code.trimmed().isEmpty())
        return QStringLiteral("用户编码不能为空！");
    if (user.Name.trimmed().isEmpty())
        return QStringLiteral("用户名不能为空！");
    if (secrets.Password != secrets.Confirm)
        return QStringLiteral("密码未被确认，请确保密码和确认密码完全相符！");
    // A new row has no id of its own yet: every stored code counts.
    if (CodeInUse(user.Code, mode == NewUser ? 0 : user.ID))
        return QStringLiteral("编码已被使用，请重新输入未使用的编码！");
    return QString();
}

QList<TSysUserAdmin::RightRow> TSysUserAdmin::LoadRights(int userId,
                                                         const std::function<bool(int)>& isAvailable)
{
    // The user's id is tested in the join, not in the where clause, so modules without a rights
    // row stay in the list as not allowed. Grouping by module with max folds several rights rows
    // into one: a 0 and a 1 give 1.
    TDAOQuery q(DMSys->Connection(),
                QStringLiteral(
                    "select p.intID, ifnull(c.vhrName, '') as Category, p.vhrName, "
                    "ifnull(max(u.bitRead), 0) as bitRead, ifnull(max(u.bitWrite), 0) as bitWrite "
                    "from BasicData_Purview p "
                    "left join BasicData_Purview c on c.intID = p.intParentID "
                    "left join BasicData_UserPurview u on u.intPurviewID = p.intID and u.intUserID = :user "
                    "where p.bitIsEndLv = 1 and p.intParentID > 0 and ifnull(p.bitIsHide, 0) = 0 "
                    "group by p.intID order by p.vhrCode, p.intID"));
    q.bind(QStringLiteral("user"), userId);
    q.open();
    QList<RightRow> rows;
    QString lastCategory;
    bool first = true;
    while (q.next()) {
        const int id = q.value(0).toInt();
        const bool available = isAvailable ? isAvailable(id) : TDMBasicDataPurview::IsAvailable(id);
        if (!available)
            continue;
        RightRow row;
        row.PurviewID = id;
        const QString category = q.value(1).toString();
        // Names the category only where it changes: modules of A, A, B show A, blank, B. Both
        // markers move on only after the filter above, so when the first module of a category is
        // left out, the next one offered carries the name.
        row.Category = (first || category != lastCategory) ? category : QString();
        lastCategory = category;
        first = false;
        row.Name = q.value(2).toString();
        // Either right is enough to show the module as allowed. Since WriteRights sets both from
        // this one flag, a stored read-only right becomes read and write when the grid is saved.
        row.Allowed = q.value(3).toBool() || q.value(4).toBool();
        rows.append(row);
    }
    return rows;
}

void TSysUserAdmin::WriteRights(int userId, const QList<RightRow>& rights)
{
    // Gives a direct caller all rows or none. Save calls this while its own guard is open, so the
    // two guards nest on one connection.
    TransactionGuard unit(DMSys->Connection());
    TDAOQuery update(DMSys->Connection(),
                     QStringLiteral("update BasicData_UserPurview set bitRead = :read, bitWrite = :write, "
                                    "bitRefuse = :refuse, bitWorkDesk = ifnull(bitWorkDesk, 0) "
                                    "where intUserID = :user and intPurviewID = :module"));
    TDAOQuery insert(DMSys->Connection(),
                     QStringLiteral("insert into BasicData_UserPurview "
                                    "(intPurviewID, intUserID, bitRead, bitWrite, bitRefuse, bitWorkDesk) "
                                    "values (:module, :user, :read, :write, :refuse, 0)"));
    for (const RightRow& row : rights) {
        const int allowed = row.Allowed ? 1 : 0;
        update.bind(QStringLiteral("read"), allowed);
        update.bind(QStringLiteral("write"), allowed);
        // Refused is the opposite of allowed: an allowed module gets read 1, write 1, refuse 0,
        // any other 0, 0, 1.
        update.bind(QStringLiteral("refuse"), 1 - allowed);
        update.bind(QStringLiteral("user"), userId);
        update.bind(QStringLiteral("module"), row.PurviewID);
        // Inserting only when the update met no row avoids a second row for the same user and
        // module. Modules missing from the given list are not touched.
        if (update.execute() > 0)
            continue;
        insert.bind(QStringLiteral("module"), row.PurviewID);
        insert.bind(QStringLiteral("user"), userId);
        insert.bind(QStringLiteral("read"), allowed);
        insert.bind(QStringLiteral("write"), allowed);
        insert.bind(QStringLiteral("refuse"), 1 - allowed);
        insert.execute();
    }
    unit.commit();
}

void TSysUserAdmin::Save(User& user, Mode mode, const Secrets& secrets, const QList<RightRow>& rights)
{
    // Validation comes before the transaction and before any hashing, so a rejected user costs no
    // write.
    const QString problem = Validate(user, mode, secrets);
    if (!problem.isEmpty())
        RaiseError(problem);

    // Empty fields keep what is stored (a new user then has no password and
    // no answer); typed ones are stored as hashes.
    const bool newPassword = !secrets.Confirm.isEmpty();
    const bool newAnswer = !secrets.Answer.isEmpty();
    // Validate has shown Confirm to be equal to Password, so it can stand for both fields.
    const QString passwordHash = newPassword ? TPasswordHash::Make(secrets.Confirm) : QString();
    const QString answerHash = newAnswer ? TPasswordHash::Make(secrets.Answer) : QString();

    TransactionGuard unit(DMSys->Connection());
    if (mode == NewUser) {
        TDAOQuery q(
            DMSys->Connection(),
            QStringLiteral("insert into BasicData_SysUser (vhrCode, vhrName, vhrFullName, vhrDescribe, "
                           "vhrPassword, vhrQuestion, vhrPrompt, intUserRoleID, bitIsStoped, bitShowCost, "
                           "vhrUserState) values (:code, :name, :full, :describe, :password, :question, "
                           ":answer, :role, :stopped, :cost, :state)"));
        // Stored trimmed, in the form in which CodeInUse compares it.
        q.bind(QStringLiteral("code"), user.Code.trimmed());
        q.bind(QStringLiteral("name"), user.Name);
        q.bind(QStringLiteral("full"), user.FullName);
        q.bind(QStringLiteral("describe"), user.Describe);
        q.bind(QStringLiteral("password"), passwordHash);
        q.bind(QStringLiteral("question"), user.Question);
        q.bind(QStringLiteral("answer"), answerHash);
        q.bind(QStringLiteral("role"), user.RoleID);
        q.bind(QStringLiteral("stopped"), user.Stopped ? 1 : 0);
        q.bind(QStringLiteral("cost"), user.ShowCost ? 1 : 0);
        // The state is set only for a new row; the update below leaves it alone.
        q.bind(QStringLiteral("state"), QStringLiteral("未登陆"));
        q.execute();
        // WriteRights below needs the new id, so the row has to be inserted before its rights.
        user.ID = int(q.lastInsertId());
    } else {
        // Used for ViewUser and OwnPassword alike, and both write all the plain columns; user
        // should therefore come from LoadUser, or defaults would replace stored values. The two
        // set flags decide whether a hash is written, so the empty text bound for an untouched
        // secret never reaches the row.
        TDAOQuery q(
            DMSys->Connection(),
            QStringLiteral("update BasicData_SysUser set vhrCode = :code, vhrName = :name, "
                           "vhrFullName = :full, vhrDescribe = :describe, vhrQuestion = :question, "
                           "intUserRoleID = :role, bitIsStoped = :stopped, bitShowCost = :cost, "
                           "vhrPassword = case when :setPassword = 1 then :password else vhrPassword end, "
                           "vhrPrompt = case when :setAnswer = 1 then :answer else vhrPrompt end "
                           "where intID = :id"));
        q.bind(QStringLiteral("code"), user.Code.trimmed());
        q.bind(QStringLiteral("name"), user.Name);
        q.bind(QStringLiteral("full"), user.FullName);
        q.bind(QStringLiteral("describe"), user.Describe);
        q.bind(QStringLiteral("question"), user.Question);
        q.bind(QStringLiteral("role"), user.RoleID);
        q.bind(QStringLiteral("stopped"), user.Stopped ? 1 : 0);
        q.bind(QStringLiteral("cost"), user.ShowCost ? 1 : 0);
        q.bind(QStringLiteral("setPassword"), newPassword ? 1 : 0);
        q.bind(QStringLiteral("password"), passwordHash);
        q.bind(QStringLiteral("setAnswer"), newAnswer ? 1 : 0);
        q.bind(QStringLiteral("answer"), answerHash);
        q.bind(QStringLiteral("id"), user.ID);
        // No row met means the id does not exist; raising here leaves before the commit and before
        // rights are written for a missing user.
        if (q.execute() == 0)
            RaiseError(QStringLiteral("用户不存在"));
    }
    // One's own password changes the row only: the rights stay as the
    // administrator set them.
    if (mode != OwnPassword)
        WriteRights(user.ID, rights);
    // The only commit for row and rights together; an error raised earlier skips it.
    unit.commit();
}
