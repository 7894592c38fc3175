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

// The usable card that now holds a time card's times: the card itself while
// its status is empty or 0, else the card it was exchanged for (following
// exchanges). Raises, naming the card and its state, when there is none.
int timesHolderOf(int cardId, int times)
{
    QList<int> seen;
    int current = cardId;
    QString firstNo;
    QString firstState;
    while (current > 0 && !seen.contains(current)) {
        seen << current;
        TDAOQuery card(db(),
                       QStringLiteral("select vhrCardNO, intStatus, vhrStatusReason from Member_CardInfo"
                                      " where intID=:id"));
        card.bind(QStringLiteral("id"), current);
        card.open();
        if (!card.next())
            break;
        if (card.value(1).isNull() || card.value(1).toInt() == 0)
            return current;
        if (seen.size() == 1) {
            firstNo = card.value(0).toString();
            const QString reason = card.value(2).toString();
            firstState = reason == QStringLiteral("挂失")   ? QStringLiteral("已挂失")
                         : reason == QStringLiteral("退卡") ? QStringLiteral("已退卡")
                                                            : QStringLiteral("已停用");
        }
        card.close();
        // The newest exchange of this card to another number.
        TDAOQuery next(db(), QStringLiteral("select c.intID from Member_CardManage m"
                                            " inner join Member_CardInfo c on c.vhrCardNO=m.vhrNewCardNO"
                                            " where m.intMemberCardID=:id and m.intDateType=1"
                                            " and coalesce(m.vhrNewCardNO, '')<>''"
                                            " order by m.intID desc, c.intID desc limit 1"));
        next.bind(QStringLiteral("id"), current);
        next.open();
        current = next.next() ? next.value(0).toInt() : 0;
    }
    if (firstNo.isEmpty())
        RaiseError(QStringLiteral("没有找到付款的会员卡,不能退回%1次").arg(times));
    RaiseError(QStringLiteral("会员卡【%1】%2,不能退回%3次").arg(firstNo, firstState).arg(times));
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
    } else if (payMode == toInt(PayMode::TimesCard) && times != 0) {
        // The times go back to the card that holds them now; none are
        // dropped without a word.
        TDAOQuery upd(db(), QStringLiteral("update Member_CardInfo set intTime=coalesce(intTime, 0) + :times"
                                           " where intID=:id"));
        upd.bind(QStringLiteral("times"), times);
        upd.bind(QStringLiteral("id"), timesHolderOf(cardId, times));
        upd.execute();
    }
    unit.commit();
    return detailId;
}
