#include "MembersWindows.h"

#include "members/MemberController.h"
#include "members/ui/fmExtraRecordList.h"
#include "members/ui/frmMemberByBirthday.h"
#include "members/ui/frmMemberList.h"

void RegisterMembersWindows(const TOpenerSink& add)
{
    // The member controller opens extra records through the list window.
    TMemberController::ExtraRecordsWindow = &Tfm_ExtraRecordList::ShowOwnerRecords;
    // 301 the customer management window.
    add(301, [](TWindowRequest&) {
        TfrmMemberList::ShowMemberList();
        return true;
    });
    // 310 the birthdays of the day whose birthdays are reminded.
    add(310, [](TWindowRequest&) {
        TfrmMemberByBirthday::ShowMemberBirthdays(MemberController->GetBirthdayRemindDate().date());
        return true;
    });
    // 613 the shop's extra records.
    add(613, [](TWindowRequest&) {
        MemberController->ShowShopExtraRecords();
        return true;
    });
}
