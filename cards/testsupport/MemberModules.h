#pragma once

// The member data modules a card or front-desk test reaches through their
// globals: created together, deleted in reverse order.
#include "members/DM_Member.h"
#include "members/DM_Model_Member.h"
#include "members/MemberController.h"

struct TMemberModulesForTest
{
    TMemberModulesForTest()
    {
        DM_Member = new TDM_Member;
        DM_Model_Member = new TDM_Model_Member;
        MemberController = new TMemberController;
    }
    ~TMemberModulesForTest()
    {
        delete MemberController;
        MemberController = nullptr;
        delete DM_Model_Member;
        DM_Model_Member = nullptr;
        delete DM_Member;
        DM_Member = nullptr;
    }
    TMemberModulesForTest(const TMemberModulesForTest&) = delete;
    TMemberModulesForTest& operator=(const TMemberModulesForTest&) = delete;
};
