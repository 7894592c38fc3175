/*
 * Registers the openers of the card windows under their window ids and fills the links through
 * which the card management window reaches the card list and the points page. An opener runs only
 * when its id is requested, takes what it needs from the request and answers true. Where a window
 * distinguishes rights, only a Right of 2 turns its flag on.
 */
#include "CardsWindows.h"

#include "cards/ui/CardMoneyPages.h"
#include "cards/ui/Fram_CentConvertGift.h"
#include "cards/ui/fm_CardSufficientWithdrawalDetails.h"
#include "cards/ui/fm_MemberCreditOperateTotal.h"
#include "cards/ui/frmGiftList.h"
#include "cards/ui/frmMemberCardList.h"
#include "cards/ui/frmMemberCardManage.h"
#include "cards/ui/frmMemberCardOpLog.h"
#include "cards/ui/frmMemberCardPSWReSet.h"
#include "cards/ui/frmMemberCardTypeDiscountSet.h"
#include "cards/ui/frmMemberCardTypeList.h"
#include "members/MemberController.h"

void RegisterCardsWindows(const TOpenerSink& add)
{
    // The card window's card list pick and points page.
    TfrmMemberCardManage::Links& card = TfrmMemberCardManage::links();
    // The links are held by reference and shared by the class, so what is set here serves every
    // card window opened later.
    card.PickCard = [] { return TfrmMemberCardList::PickCard(); };
    card.CreatePointsFrame = [](QWidget* parent) -> QWidget* { return new TFram_CentConvertGift(parent); };
    card.LoadPointsCard = [](QWidget* frame, int cardId, const QString& cardNo, const QString& memberName,
                             const QString& cardTypeName, double points) {
        // The cast is unchecked. It holds because the frame passed in is the one CreatePointsFrame
        // made, so the three points links must be changed together.
        static_cast<TFram_CentConvertGift*>(frame)->LoadCard(cardId, cardNo, memberName, cardTypeName,
                                                             Money::fromDouble(points));
    };
    card.CommitPointsExchange = [](QWidget* frame) {
        // CommitExchange() returns a number, of which only a positive one counts as success.
        return static_cast<TFram_CentConvertGift*>(frame)->CommitExchange() > 0;
    };
    add(Tfm_MemberCreditOperateTotal::WindowId, [](TWindowRequest&) {
        Tfm_MemberCreditOperateTotal::ShowCreditTotals();
        return true;
    });
    // 重新设置密码
    add(314, [](TWindowRequest& request) {
        TfrmMemberCardPSWReSet::ShowPasswordReset(QString(), request.Right == 2);
        return true;
    });
    // 会员存款, 会员取款, 会员卡挂失, 激活, 换卡, 退卡, 会员卡密码修改, 积分兑换:
    // the card window on the page of the id (the money pages built by their
    // module), on the card the caller names.
    InstallCardMoneyPages();
    // Relies on the page constants from PageDeposit to PagePoints being consecutive. The page is
    // captured by value, since each opener runs long after the loop has ended.
    for (int page = TfrmMemberCardManage::PageDeposit; page <= TfrmMemberCardManage::PagePoints; ++page) {
        add(TfrmMemberCardManage::WindowIdOfPage(page), [page](TWindowRequest& request) {
            TfrmMemberCardManage::OpenOperation(page, request.CardNo, nullptr, request.Right == 2);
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
    // 营业日会员卡存、取款明细
    add(318, [](TWindowRequest&) {
        // The refresh is handed over as a function for the window to call, not run here.
        Tfm_CardSufficientWithdrawalDetails::ShowDayDeposits(QSqlDatabase(), true, RefreshCardMoneyFigures);
        return true;
    });
    add(TfrmMemberCardList::WindowId, [](TWindowRequest& request) {
        TfrmMemberCardList::ShowCardList(TfrmMemberCardList::Manage, request.Right == 2);
        return true;
    });
    // The same list window under a second id, opened in points mode instead of management mode.
    add(TfrmMemberCardList::PointsWindowId, [](TWindowRequest& request) {
        TfrmMemberCardList::ShowCardList(TfrmMemberCardList::Points, request.Right == 2);
        return true;
    });
    add(TfrmGiftList::WindowId, [](TWindowRequest& request) {
        TfrmGiftList::ShowGifts(TfrmGiftList::Manage, request.Right == 2);
        return true;
    });
}
