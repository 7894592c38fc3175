#pragma once

#include <QList>
#include <QString>
#include <functional>

class IPickList;

// The operators of the program and the modules each may open: what the user
// list, the user editor and its rights grid read and write. Users are
// disabled, never deleted; users 1 and 11 are built in. Passwords and the
// answer to the password question are stored as hashes only; an editor
// never receives them.
class TSysUserAdmin
{
public:
    enum Mode
    {
        NewUser,
        ViewUser,
        OwnPassword
    };

    struct ListRow
    {
        int ID = 0;
        QString Code;
        QString Name;
        QString RoleName;
        bool Stopped = false;
        QString State;
    };

    // The row as the editor shows it (no password, no answer).
    struct User
    {
        int ID = 0;
        QString Code;
        QString Name;
        QString FullName;
        QString Describe;
        QString Question;
        int RoleID = 3;
        bool Stopped = false;
        bool ShowCost = false;
    };

    // What the editor collects besides the row: the two password fields and
    // the answer, each left empty to keep what is stored.
    struct Secrets
    {
        QString Password;
        QString Confirm;
        QString Answer;
    };

    // One row of the rights grid: a leaf module with the user's right.
    struct RightRow
    {
        int PurviewID = 0;
        QString Category; // the parent's name on the first row of a run
        QString Name;
        bool Allowed = false;
    };

    enum DisableCheck
    {
        DisableBuiltIn,
        DisableLastUser,
        DisableAllowed
    };

    static bool IsBuiltInUser(int userId) { return userId == 1 || userId == 11; }

    // The users by code; disabled ones only when asked for.
    static QList<ListRow> ListUsers(bool includeStopped);
    // Whether the user may be disabled with this many users listed.
    static DisableCheck CheckDisable(int userId, int listedCount);
    static void DisableUser(int userId);

    // Raises "用户不存在" when there is no such row.
    static User LoadUser(int userId);
    // The next code of the rule "用户编码" over the numeric codes in use.
    static QString NextUserCode();
    // The roles offered for choice (the editor keeps its selector hidden).
    static void FillRoles(IPickList& list);

    // The first failing check's message, empty when the row may be saved.
    static QString Validate(const User& user, Mode mode, const Secrets& secrets);
    // True when another user (any user for a new one) has the trimmed code.
    static bool CodeInUse(const QString& code, int ownId);

    // The leaf modules offered in this installation with the user's rights.
    // isAvailable defaults to the installation's module filter.
    static QList<RightRow> LoadRights(int userId, const std::function<bool(int)>& isAvailable = {});

    // Validates and writes the row and, except for one's own password, the
    // rights grid, in one unit. A new row's id is set in user. Raises the
    // validation message or a database error; nothing is written then.
    static void Save(User& user, Mode mode, const Secrets& secrets, const QList<RightRow>& rights);
    // Writes the grid rows: allowed is read and write, refused is refused;
    // the work-desk mark of an existing row is kept.
    static void WriteRights(int userId, const QList<RightRow>& rights);

    // The fingers' link table of the operators.
    static QString EnrollTable() { return QStringLiteral("UserEnroll"); }
};
