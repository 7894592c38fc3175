#pragma once

#include <QString>

// The operator logged in on this workstation, held by the system data module
// and filled by the login. The user id is what the rights check reads; it is
// empty while nobody is logged in. The built-in administrator is "11".
// Passwords and the answer to the password question are never held here:
// they are checked against the stored hashes when needed.
struct TCurrentUser
{
    QString UserID;
    QString UserName;
    QString RoleID;
    QString Question;

    bool IsLoggedIn() const { return !UserID.trimmed().isEmpty(); }
};
