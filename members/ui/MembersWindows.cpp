#include "MembersWindows.h"

#include "members/ui/frmMemberList.h"

void RegisterMembersWindows(const TOpenerSink& add)
{
    // 301 the customer management window.
    add(301, [](TWindowRequest&) {
        TfrmMemberList::ShowMemberList();
        return true;
    });
}
