#include "cards/GiftCatalogue.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/TransactionGuard.h"
#include "members/DM_Model_Member.h"

namespace {

TGiftRecord giftOf(const TDAOQuery& q)
{
    TGiftRecord g;
    g.id = q.value(QStringLiteral("intID")).toInt();
    g.name = q.value(QStringLiteral("vhrName")).toString();
    g.centPrice = Money::fromVariant(q.value(QStringLiteral("decCentPrice")));
    g.totalAmount = Money::fromVariant(q.value(QStringLiteral("decTotalAmount")));
    return g;
}

} // namespace

QList<TGiftRecord> TGiftCatalogue::ListGifts()
{
    TDAOQuery q(DMSys->Connection(), TDM_Model_Member::GetGiftSql() + QStringLiteral(" order by intID"));
    q.open();
    QList<TGiftRecord> gifts;
    while (q.next())
        gifts.append(giftOf(q));
    return gifts;
}

bool TGiftCatalogue::LoadGift(int giftId, TGiftRecord& gift)
{
    TDAOQuery q(DMSys->Connection(), TDM_Model_Member::GetGiftSql() + QStringLiteral(" and intID = :id"));
    q.bind(QStringLiteral("id"), giftId);
    q.open();
    if (!q.next())
        return false;
    gift = giftOf(q);
    return true;
}

int TGiftCatalogue::SaveGift(const TGiftRecord& gift)
{
    if (gift.name.trimmed().isEmpty())
        RaiseError(QStringLiteral("礼品名称不能为空"));
    if (gift.totalAmount < Money())
        RaiseError(QStringLiteral("库存量不能小于0"));
    const QSqlDatabase db = DMSys->Connection();
    TransactionGuard unit(db);
    TDAOQuery q(db, gift.id > 0
                        ? QStringLiteral("update Gift set vhrName = :name, decCentPrice = :price,"
                                         " decTotalAmount = :stock where intStatus > 0 and intID = :id")
                        : QStringLiteral("insert into Gift (vhrName, intStatus, decCentPrice,"
                                         " decTotalAmount) values (:name, 1, :price, :stock)"));
    q.bind(QStringLiteral("name"), gift.name.trimmed());
    q.bind(QStringLiteral("price"), gift.centPrice.toVariant());
    q.bind(QStringLiteral("stock"), gift.totalAmount.toVariant());
    if (gift.id > 0)
        q.bind(QStringLiteral("id"), gift.id);
    const int changed = q.execute();
    if (gift.id > 0 && changed < 1)
        RaiseError(QStringLiteral("礼品不存在"));
    const int id = gift.id > 0 ? gift.id : int(q.lastInsertId());
    unit.commit();
    return id;
}
