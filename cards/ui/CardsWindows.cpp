#include "CardsWindows.h"

#include "cards/ui/fm_MemberCreditOperateTotal.h"

void RegisterCardsWindows(const TOpenerSink& add)
{
    add(Tfm_MemberCreditOperateTotal::WindowId, [](TWindowRequest&) {
        Tfm_MemberCreditOperateTotal::ShowCreditTotals();
        return true;
    });
}
