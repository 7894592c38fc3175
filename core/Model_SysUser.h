#pragma once

#include "core/StringObjectList.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

// Lists of operators for other windows, each entry the user's name with the
// user id as its object (0 for a blank entry): the active users for the operator
// filters of the reports, and the holders of a module right for the prompt
// that asks for an authorised user's password. Reads the users and rights
// tables on the main connection; database errors raise EKorvaneError.
class TDM_Model_SysUser : public QObject
{
    Q_OBJECT
public:
    explicit TDM_Model_SysUser(QObject* parent = nullptr);
    ~TDM_Model_SysUser() override;

    // Appends one entry per active user (not disabled), in the table's
    // order, then one blank entry. The list is not cleared first.
    void ListActiveUsersWithBlank(TStringObjectList& list) const;
    // Clears the list, then adds the users who hold the module of that name
    // (rights row not refused, user not disabled); when nobody does, the
    // single entry "管理员" with the object 11.
    void ListUsersWithPurview(TStringObjectList& list, const QString& moduleName) const;

private:
    void AppendUsers(TStringObjectList& list, const QString& sql, const QVariantMap& values,
                     int blankCount) const;
};

extern TDM_Model_SysUser* DM_Model_SysUser;
