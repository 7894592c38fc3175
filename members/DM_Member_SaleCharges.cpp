#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/SharedCodes.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"
#include "core/dm_DAO_LedgerBook.h"
#include "members/DM_Member.h"

#include <QPointer>

namespace {

const QString kSaleCharge = QStringLiteral("前台收银");
constexpr int kConsumption = 3;

QSqlDatabase db()
{
    return DMSys->Connection();
}

QString operatorName()
{
    return DMSys->CurrentUser().IsLoggedIn() ? DMSys->CurrentUser().UserName : QStringLiteral("-");
}

} // namespace

int TDM_Member::ChargeCardForSale(int cardId, Money amount, int times, const QString& billCode,
                                  Money* charged)
{
    if (charged)
        *charged = amount;
    // The card is read inside the unit: a card lost or used up at another
    // desk meanwhile is refused, never charged nothing.
    TransactionGuard unit(db());
    dm_DAO->RequireChargeableCard(cardId);
    TDAOQuery card(db(), QStringLiteral("select intSaleType, intTime from Member_CardInfo where intID=:id"));
    card.bind(QStringLiteral("id"), cardId);
    card.open();
    card.next();
    const int saleType = card.value(0).toInt();
    const int timesLeft = card.value(1).toInt();
    card.close();

    if (saleType == toInt(CardSaleType::Money)) {
        const int detail = dm_DAO->ChargeCardMoneyForSale(cardId, amount, billCode, operatorName());
        unit.commit();
        return detail;
    }
    if (saleType == toInt(CardSaleType::Times)) {
        // A bill is never settled without its times.
        if (timesLeft < times)
            RaiseError(QStringLiteral("次卡剩余次数不足: 剩余%1次, 需要%2次").arg(timesLeft).arg(times));
        TDAOQuery upd(db(), QStringLiteral("update Member_CardInfo set intTime=coalesce(intTime, 0) - :times"
                                           " where intID=:id"));
        upd.bind(QStringLiteral("times"), times);
        upd.bind(QStringLiteral("id"), cardId);
        upd.execute();
        unit.commit();
        return -1;
    }
    return 0;
}

int TDM_Member::ReverseCardCharge(int payMode, int cardId, int times, const QString& billCode, int detailId)
{
    TransactionGuard unit(db());
    if (detailId > 0) {
        const int account = TLedgerBook(db()).UndoDetail(detailId);
        TDM_Member::StoredBalancesFollowRows(account);
    } else if (payMode == toInt(PayMode::MemberCard)) {
        // Only this card's sale debits of this bill.
        for (const int account : TLedgerBook(db()).UndoCardMovements(cardId, billCode, kSaleCharge, kConsumption))
            TDM_Member::StoredBalancesFollowRows(account);
    } else if (payMode == toInt(PayMode::TimesCard)) {
        TDAOQuery upd(db(), QStringLiteral("update Member_CardInfo set intTime=coalesce(intTime, 0) + :times"
                                           " where intID=:id and (intStatus is null or intStatus=0)"));
        upd.bind(QStringLiteral("times"), times);
        upd.bind(QStringLiteral("id"), cardId);
        upd.execute();
    }
    unit.commit();
    return detailId;
}
