#pragma once

#include "core/testsupport/TestSql.h"
#include "devices/tests/PosTestRig.h"
#include "members/DM_Member.h"
#include "members/DM_Model_Member.h"
#include "members/MemberController.h"

#include <QVariantList>

namespace cardtest {

// Runs an insert; the new row's key.
inline int insert(const QString& sql, const QVariantList& values = {})
{
    TestSql::exec(sql, values);
    return TestSql::value("select last_insert_rowid()").toInt();
}

inline QVariant value(const QString& sql, const QVariantList& values = {})
{
    return TestSql::value(sql, values);
}

} // namespace cardtest

// The modules a card is issued with, on a fresh program folder: the
// terminal rig's database, fixed clock and scripted messages, operator 5
// "李四", and the member modules with their settings read.
struct CardIssueTestRig
{
    CardIssueTestRig()
    {
        DMSys->SetCurrentUser({"5", QStringLiteral("李四"), "3", QString()});
        DM_Member = new TDM_Member;
        DM_Member->LoadSettings();
        DM_Model_Member = new TDM_Model_Member;
        DM_Model_Member->LoadSettings();
        MemberController = new TMemberController;
    }
    ~CardIssueTestRig()
    {
        delete MemberController;
        MemberController = nullptr;
        delete DM_Model_Member;
        DM_Model_Member = nullptr;
        delete DM_Member;
        DM_Member = nullptr;
    }

    PosTestRig pos;
};
