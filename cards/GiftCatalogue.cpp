/*
 * Reads and writes rows of the Gift table. ListGifts and LoadGift extend the select text of
 * GetGiftSql and turn rows into records through giftOf, which also notes the stock as read.
 * SaveGift compares the typed stock with that note, so an edit must start from a record these
 * reads filled. Its insert or update runs in one transaction, and a refusal raised before the
 * commit stores nothing.
 */
#include "cards/GiftCatalogue.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/TransactionGuard.h"
#include "core/WriteChecks.h"
#include "members/DM_Model_Member.h"

namespace {

const QString kGift = QStringLiteral("礼品");

TGiftRecord giftOf(const TDAOQuery& q)
{
    TGiftRecord g;
    g.id = q.value(QStringLiteral("intID")).toInt();
    g.name = q.value(QStringLiteral("vhrName")).toString();
    g.centPrice = Money::fromVariant(q.value(QStringLiteral("decCentPrice")));
    g.totalAmount = Money::fromVariant(q.value(QStringLiteral("decTotalAmount")));
    // Equal amounts at the start make the change zero until someone types a new stock.
    g.loadedAmount = g.totalAmount;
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
    // The condition is appended with "and", so the text of GetGiftSql has to end inside a where
    // clause; ListGifts relies on the same text accepting an order by.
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
    if (gift.id <= 0) {
        TDAOQuery q(db, QStringLiteral("insert into Gift (vhrName, intStatus, decCentPrice, decTotalAmount)"
                                       " values (:name, 1, :price, :stock)"));
        q.bind(QStringLiteral("name"), gift.name.trimmed());
        q.bind(QStringLiteral("price"), gift.centPrice.toVariant());
        q.bind(QStringLiteral("stock"), gift.totalAmount.toVariant());
        q.execute();
        const int id = int(q.lastInsertId());
        unit.commit();
        return id;
    }
    // The stock moves by what was typed only: exchanges booked since the
    // gift was loaded stay counted.
    const Money change = gift.totalAmount - gift.loadedAmount;
    // With 10 loaded and 12 typed the change is 2, so a row that holds 7 by now ends at 9. With no
    // change the column is left out, and the bind of :change below must follow the same test.
    TDAOQuery q(db, QStringLiteral("update Gift set vhrName = :name, decCentPrice = :price") +
                        (change.isZero() ? QString()
                                         : QStringLiteral(", decTotalAmount = coalesce(decTotalAmount, 0)"
                                                          " + :change")) +
                        QStringLiteral(" where intStatus > 0 and intID = :id"));
    q.bind(QStringLiteral("name"), gift.name.trimmed());
    q.bind(QStringLiteral("price"), gift.centPrice.toVariant());
    if (!change.isZero())
        q.bind(QStringLiteral("change"), change.toVariant());
    q.bind(QStringLiteral("id"), gift.id);
    // A gift that is gone or whose intStatus is no longer above 0 matches no row and ends here,
    // before the commit.
    if (q.execute() < 1)
        RaiseError(QStringLiteral("礼品不存在"));
    // Only a reduction can push the stock below 0. The read comes after the update in the same
    // transaction and sees its result: 10 loaded, 4 typed and 5 stored gives -1, which is refused.
    if (change < Money()) {
        const Money stock = Money::fromVariant(WriteCheck::Value(
            db, QStringLiteral("select coalesce(decTotalAmount, 0) from Gift where intID = ?"), {gift.id},
            WriteCheck::DeletedText(kGift)));
        WriteCheck::Require(!(stock < Money()), WriteCheck::ModifiedText(kGift));
    }
    unit.commit();
    return gift.id;
}
