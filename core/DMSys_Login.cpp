// The operator login of the system data module: password and answer checks
// against the stored hashes, the steps of a successful login and the reset
// of a forgotten password.
#include "core/DMSys.h"

#include "core/CommonFunctions.h"
#include "core/Errors.h"
#include "core/PasswordHash.h"
#include "core/Registry.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// What readActiveUser hands to the methods below. If found is false the other fields keep their
// defaults: id 0 and empty texts.
struct UserRow
{
    bool found = false;
    int id = 0;
    QString name;
    QString password; // the stored hash
    QString roleId;
    QString question;
    QString answer; // the stored hash
};

// The row of the active (not disabled) user with that id.
UserRow readActiveUser(const QSqlDatabase& db, int userId)
{
    UserRow row;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT intID, vhrName, vhrPassword, intUserRoleID, vhrQuestion, vhrPrompt "
                             "FROM BasicData_SysUser WHERE intID = :id AND bitIsStoped = 0"));
    q.bindValue(QStringLiteral(":id"), userId);
    // A failed query raises, while a missing or disabled user gives a row with found false, so
    // callers can tell the two apart.
    if (!q.exec())
        RaiseError(q.lastError().text());
    if (!q.next())
        return row;
    row.found = true;
    row.id = q.value(0).toInt();
    row.name = q.value(1).toString();
    row.password = q.value(2).toString();
    row.roleId = q.value(3).toString();
    row.question = q.value(4).toString();
    row.answer = q.value(5).toString();
    return row;
}

} // namespace

TDMSys::TServerInfoFetchState TDMSys::GetServerInfoFetchState() const
{
    if (ServerInfoFetchSource)
        return ServerInfoFetchSource();
    // With no source installed, the state keeps its defaults and carries only the message that
    // there is no client access.
    TServerInfoFetchState state;
    state.FailureMessage = NoClientAccessMessage();
    return state;
}

TDMSys::TLoginCheck TDMSys::CheckLoginPassword(int userId, const QString& password) const
{
    // The row is read afresh at each check, so a user disabled since the list was filled is
    // reported as missing, not as a wrong password.
    const UserRow row = readActiveUser(Connection(), userId);
    if (!row.found)
        return LoginUserMissing;
    return TPasswordHash::Verify(row.password, password) ? LoginPasswordRight : LoginPasswordWrong;
}

// Checks no password itself, so CheckLoginPassword has to come first. Returns false if the user
// has been disabled or removed in the meantime; database errors raise.
bool TDMSys::LogInUser(int userId)
{
    const UserRow row = readActiveUser(Connection(), userId);
    if (!row.found)
        return false;

    // The state is written before anything in memory changes: if the update fails, the exception
    // leaves the previous current user in place.
    QSqlQuery q(Connection());
    q.prepare(QStringLiteral("UPDATE BasicData_SysUser SET vhrUserState = :state WHERE intID = :id"));
    q.bindValue(QStringLiteral(":state"), LoggedInStateText());
    q.bindValue(QStringLiteral(":id"), row.id);
    if (!q.exec())
        RaiseError(q.lastError().text());

    // The stored hashes of password and answer are left out of the current user.
    TCurrentUser user;
    user.UserID = QString::number(row.id);
    user.UserName = row.name;
    user.RoleID = row.roleId;
    user.Question = row.question;
    SetCurrentUser(user);

    SetLastLoginUser(row.name);
    const auto key = Registry::OpenNorvKey();
    key->setValue(QStringLiteral("LastLoginUser"), row.name);
    key->sync();
    return true;
}

void TDMSys::ListActiveUsers(IPickList& list) const
{
    FillPickListFromSql(list,
                        "SELECT intID, vhrName FROM BasicData_SysUser WHERE bitIsStoped = 0 ORDER BY intID",
                        QStringLiteral("vhrName"), QStringLiteral("intID"), false);
}

// Returns 0 when no active user has the name. If several share it, the lowest intID wins.
int TDMSys::FindActiveUserByName(const QString& name) const
{
    QSqlQuery q(Connection());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT intID FROM BasicData_SysUser WHERE bitIsStoped = 0 AND vhrName = :name "
                             "ORDER BY intID"));
    q.bindValue(QStringLiteral(":name"), name);
    if (!q.exec())
        RaiseError(q.lastError().text());
    return q.next() ? q.value(0).toInt() : 0;
}

QString TDMSys::GetUserQuestion(int userId) const
{
    // A missing or disabled user gives an empty question, the same as a user who has set none.
    return readActiveUser(Connection(), userId).question;
}

bool TDMSys::CheckPasswordAnswer(int userId, const QString& question, const QString& answer) const
{
    const UserRow row = readActiveUser(Connection(), userId);
    // The question must equal the stored one exactly, blanks included. A stored question that is
    // empty or only blanks refuses every answer, so such a user cannot reset a password this way.
    if (!row.found || row.question.trimmed().isEmpty() || question != row.question)
        return false;
    // An empty stored answer matches only an empty answer, which the dialog
    // never passes on.
    return !answer.isEmpty() && TPasswordHash::Verify(row.answer, answer);
}

bool TDMSys::ResetPasswordByAnswer(int userId, const QString& question, const QString& answer,
                                   const QString& newPassword)
{
    // Question and answer are checked again here, so the reset does not rest on an earlier check
    // by the caller. This also ensures that the user is active, which the UPDATE below does not
    // test.
    if (!CheckPasswordAnswer(userId, question, answer))
        return false;
    // Only the hash is bound to the statement, in the form that CheckLoginPassword verifies.
    const QString stored = TPasswordHash::Make(newPassword);
    QSqlQuery q(Connection());
    q.prepare(QStringLiteral("UPDATE BasicData_SysUser SET vhrPassword = :password WHERE intID = :id"));
    q.bindValue(QStringLiteral(":password"), stored);
    q.bindValue(QStringLiteral(":id"), userId);
    if (!q.exec())
        RaiseError(q.lastError().text());
    return true;
}
