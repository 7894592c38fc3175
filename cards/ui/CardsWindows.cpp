#include "CardsWindows.h"

#include "cards/ui/fm_MemberCreditOperateTotal.h"
#include "cards/ui/frmGiftList.h"
#include "cards/ui/frmMemberCardList.h"
#include "cards/ui/frmMemberCardPSWReSet.h"
#include "cards/ui/frmMemberCardTypeDiscountSet.h"
#include "cards/ui/frmMemberCardTypeList.h"

void RegisterCardsWindows(const TOpenerSink& add)
{
    add(Tfm_MemberCreditOperateTotal::WindowId, [](TWindowRequest&) {
        Tfm_MemberCreditOperateTotal::ShowCreditTotals();
        return true;
    });
    // 重新设置密码
    add(314, [](TWindowRequest& request) {
        TfrmMemberCardPSWReSet::ShowPasswordReset(QString(), request.Right == 2);
        return true;
    });
    add(TfrmMemberCardTypeList::WindowId, [](TWindowRequest&) {
        ShowMemberCardTypeList();
        return true;
    });
    add(TfrmMemberCardTypeDiscountSet::WindowId, [](TWindowRequest&) {
        TfrmMemberCardTypeDiscountSet::ShowDiscounts();
        return true;
    });
    add(TfrmMemberCardList::WindowId, [](TWindowRequest&) {
        TfrmMemberCardList::ShowCardList(TfrmMemberCardList::Manage);
        return true;
    });
    add(TfrmMemberCardList::PointsWindowId, [](TWindowRequest&) {
        TfrmMemberCardList::ShowCardList(TfrmMemberCardList::Points);
        return true;
    });
    add(TfrmGiftList::WindowId, [](TWindowRequest& request) {
        TfrmGiftList::ShowGifts(TfrmGiftList::Manage, request.Right == 2);
        return true;
    });
}
