#include "CardsWindows.h"

#include "cards/ui/fm_MemberCreditOperateTotal.h"
#include "cards/ui/frmGiftList.h"
#include "cards/ui/frmMemberCardList.h"
#include "cards/ui/frmMemberCardManage.h"
#include "cards/ui/frmMemberCardOpLog.h"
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
    // 会员卡挂失, 激活, 换卡, 退卡, 会员卡密码修改, 积分兑换: the card window
    // on the page of the id.
    for (int page = TfrmMemberCardManage::PageLoss; page <= TfrmMemberCardManage::PagePoints; ++page) {
        add(TfrmMemberCardManage::WindowIdOfPage(page), [page](TWindowRequest& request) {
            TfrmMemberCardManage::OpenOperation(page, QString(), nullptr, request.Right == 2);
            return true;
        });
    }
    add(TfrmMemberCardOpLog::WindowId, [](TWindowRequest&) {
        TfrmMemberCardOpLog::ShowMemberCardOpLog();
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
    add(TfrmMemberCardList::WindowId, [](TWindowRequest& request) {
        TfrmMemberCardList::ShowCardList(TfrmMemberCardList::Manage, request.Right == 2);
        return true;
    });
    add(TfrmMemberCardList::PointsWindowId, [](TWindowRequest& request) {
        TfrmMemberCardList::ShowCardList(TfrmMemberCardList::Points, request.Right == 2);
        return true;
    });
    add(TfrmGiftList::WindowId, [](TWindowRequest& request) {
        TfrmGiftList::ShowGifts(TfrmGiftList::Manage, request.Right == 2);
        return true;
    });
}
