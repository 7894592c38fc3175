/*
 * Holds one package card type in memory while it is edited, then stores it. LoadCardType fills the
 * type record, the item lines and the list of items still on offer. Adding or removing an item
 * moves it between these two lists, and the lines are renumbered after it. The stored-value part
 * of the opening is worked out on demand from the record and the lines, so it has no field to keep
 * in step. SaveCardType runs the checks, writes through copies and takes the copies over after the
 * commit.
 */
#include "cards/PackageCardType.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"

#include <QSet>

namespace {

// Both times of a ratio go through this same conversion, so the scale of the raw value cancels out
// in mulRatio.
std::int64_t timesRawPackageCardType(double times)
{
    return Money::fromDouble(times).raw();
}

} // namespace

bool TPackageItemLine::hasAccountMoney() const
{
    return fTime > 0 && fMoney > Money() && defaultTime > 0;
}

// With 300 for 10 times and 4 opening times the line is worth 300 x 4 / 10 = 120. The guard keeps
// a line with fTime 0 from dividing by zero.
Money TPackageItemLine::accountMoney() const
{
    return hasAccountMoney() ? fMoney.mulRatio(timesRawPackageCardType(defaultTime), timesRawPackageCardType(fTime)) : Money();
}

// Rebuilds record and both lists from the database, so edits that were not saved are dropped.
void TPackageCardType::LoadCardType(int id)
{
    lines.clear();
    addable.clear();
    // Whenever Load returns false the record starts again from a blank one, so no field of a type
    // edited before is carried into the new type.
    if (!TCardTypes::Load(id, record)) {
        record = TCardTypeRecord();
        record.code = dm_DAO->NextCardTypeCode();
        record.saleType = int(CardSaleType::Package);
        record.discount = 1;
        record.hasJFRate = true;
        record.jfRate = 0;
        record.isWithdrawal = true;
    }
    QSet<int> inPackage;
    // A new type has no item rows, so inPackage stays empty and the whole offer below is addable.
    if (record.id != 0) {
        // The left joins keep a line whose item or category row no longer exists; its code, name
        // or category name is then empty.
        TDAOQuery q(
            DMSys->Connection(),
            QStringLiteral("select s.intID, s.intItemID, p.vhrCode, p.vhrName, p.uGUID, p.intProItemType,"
                           " b.vhrName, s.decTime, s.decMoney, s.decDefaultTime"
                           " from CardType_ConsumeItemSet s left join ProductItem p on p.intID=s.intItemID"
                           " left join BaseData b on b.intID=p.intProItemType"
                           " where s.intCardTypeID=:id order by s.intID"));
        q.bind(QStringLiteral("id"), record.id);
        q.open();
        while (q.next()) {
            TPackageItemLine l;
            l.refId = q.value(0).toInt();
            l.itemId = q.value(1).toInt();
            l.itemCode = q.value(2).toString();
            l.itemName = q.value(3).toString();
            l.itemGuid = q.value(4).toString();
            l.itemKind = q.value(5).toInt();
            l.itemKindName = q.value(6).toString();
            // A null time, as SaveCardType writes for a line without a ratio, reads back as 0.
            l.fTime = q.value(7).toDouble();
            l.fMoney = Money::fromVariant(q.value(8));
            l.defaultTime = q.value(9).toDouble();
            lines.append(l);
            inPackage.insert(l.itemId);
        }
    }
    renumber();
    // Stopped items are not offered, while a line that already holds one stays, as the query above
    // does not test for it. In the order, an item without a category sorts by 3 + its data type:
    // type 0 falls in with parent 3 and type 1 with parent 4.
    TDAOQuery q(
        DMSys->Connection(),
        // Items not yet put in a category are offered too (services
        // first): a new shop has no categories.
        QStringLiteral("select p.intID, p.intProItemType, b.vhrName, p.vhrCode, p.vhrName, p.uGUID"
                       " from ProductItem p left join BaseData b on b.intID=p.intProItemType"
                       " where coalesce(p.bitIsStop,0)=0 and (b.intParentID in (3, 4)"
                       " or (b.intID is null and coalesce(p.intDataType,0) in (0, 1)))"
                       " order by coalesce(b.intParentID, 3 + coalesce(p.intDataType,0)), p.vhrCode"));
    q.open();
    while (q.next()) {
        // An item is either in the package or on offer; offering it twice would let AddItem make a
        // second line for it.
        if (inPackage.contains(q.value(0).toInt()))
            continue;
        addable.append(TPackageAddableItem{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(),
                                           q.value(3).toString(), q.value(4).toString(),
                                           q.value(5).toString()});
    }
}

Money TPackageCardType::itemsAccountMoney() const
{
    Money sum;
    for (const TPackageItemLine& l : lines)
        sum += l.accountMoney();
    return sum;
}

// An opening of 1000 paid and 200 gift with items worth 500 leaves 700. The result may be negative
// while editing; SaveCardType refuses it then.
Money TPackageCardType::RecalcStoredValue() const
{
    return openingTotal() - itemsAccountMoney();
}

// The category ids are passed on unchanged, so the id picked here can go straight to AddableOf.
TPickList TPackageCardType::CategoryFilter()
{
    TPickList out;
    out.append(QStringLiteral("全部"), 0);
    TPickList services, products;
    dm_DAO->FillServiceCategoryList(services);
    dm_DAO->FillProductCategoryList(products);
    for (int i = 0; i < services.count(); ++i)
        out.append(QStringLiteral("服务) ") + services.textAt(i), services.idAt(i));
    for (int i = 0; i < products.count(); ++i)
        out.append(QStringLiteral("产品) ") + products.textAt(i), products.idAt(i));
    return out;
}

// The positions hold until addable changes: after AddItem(2) the item that was at 5 is at 4, so
// ask again after each move.
QList<int> TPackageCardType::AddableOf(int categoryId) const
{
    QList<int> out;
    for (int i = 0; i < addable.size(); ++i)
        if (categoryId == 0 || addable.at(i).itemKind == categoryId)
            out.append(i);
    return out;
}

// Returns -1 and changes nothing when the index is out of range.
int TPackageCardType::AddItem(int addableIndex)
{
    if (addableIndex < 0 || addableIndex >= addable.size())
        return -1;
    const TPackageAddableItem a = addable.takeAt(addableIndex);
    TPackageItemLine l;
    l.itemId = a.itemId;
    l.itemCode = a.code;
    l.itemName = a.name;
    l.itemKind = a.itemKind;
    l.itemKindName = a.itemKindName;
    l.itemGuid = a.guid;
    const Money price = dm_DAO->GetItemSalePrice(a.itemId);
    // Without a sale price the ratio stays at 0 for the user to fill in. The opening times start
    // at 0 either way, so adding an item does not change the stored value yet.
    if (price > Money()) {
        l.fTime = 1;
        l.fMoney = price;
    }
    lines.append(l);
    renumber();
    return int(lines.size()) - 1;
}

// The line's refId is not kept. If the item is added again it counts as a new line, and the save
// deletes the old row and inserts another.
void TPackageCardType::RemoveItem(int lineIndex)
{
    if (lineIndex < 0 || lineIndex >= lines.size())
        return;
    const TPackageItemLine l = lines.takeAt(lineIndex);
    addable.append(
        TPackageAddableItem{l.itemId, l.itemKind, l.itemKindName, l.itemCode, l.itemName, l.itemGuid});
    renumber();
}

// Zero passes all three checks, and message is left alone when the line is accepted.
bool TPackageCardType::CheckLine(const TPackageItemLine& line, QString& message)
{
    if (line.fTime < 0)
        message = QStringLiteral("项目次数比次数不能小于 0");
    else if (line.fMoney < Money())
        message = QStringLiteral("项目次数比金额不能小于 0");
    else if (line.defaultTime < 0)
        message = QStringLiteral("项目开卡充值次数不能小于 0");
    else
        return true;
    return false;
}

bool TPackageCardType::SaveCardType(QString& message)
{
    const QString code = record.code.trimmed();
    bool isNumber = false;
    // The conversion serves only as a test. The code is stored as text, so "07" keeps its leading
    // zero.
    code.toLongLong(&isNumber);
    if (code.isEmpty())
        message = QStringLiteral("卡类型编号不能为空");
    else if (!isNumber)
        message = QStringLiteral("卡类型编号不能含数字以外的字符");
    else if (record.name.trimmed().isEmpty())
        message = QStringLiteral("卡类型名称不能为空");
    else if (dm_DAO->CardTypeNameExists(record.id, record.name))
        message = QStringLiteral("同名的卡类型已存在");
    else if (RecalcStoredValue() < Money())
        message = QStringLiteral("开卡储值账户存款额不能小于 0,请对开卡存款总额做相应调整");
    else {
        for (const TPackageItemLine& l : lines)
            if (!CheckLine(l, message))
                return false;
        // An empty message is the sign of success just below; text left in it by the caller would
        // otherwise refuse the save.
        message.clear();
    }
    if (!message.isEmpty())
        return false;

    QSqlDatabase db = DMSys->Connection();
    TransactionGuard unit(db);
    // The work is done on copies: if a statement raises, record and lines still hold the ids they
    // had before, and none of a row that was not committed.
    TCardTypeRecord saved = record;
    saved.code = code;
    saved.saleType = int(CardSaleType::Package);
    // The type row goes first because the item rows take saved.id as their type.
    TCardTypes::WriteRow(saved);
    QList<TPackageItemLine> savedLines = lines;
    QList<int> kept;
    for (TPackageItemLine& l : savedLines) {
        // Time and money are stored as a pair: with a time of 0 both are written as null.
        const bool ratio = l.fTime > 0;
        const QVariant time = ratio ? QVariant(l.fTime) : QVariant();
        const QVariant money = ratio ? l.fMoney.toVariant() : QVariant();
        const QVariant opening = l.defaultTime > 0 ? QVariant(l.defaultTime) : QVariant();
        if (l.refId == 0) {
            TDAOQuery q(
                db, QStringLiteral("insert into CardType_ConsumeItemSet (intCardTypeID, intItemID, decTime,"
                                   " decMoney, decDefaultTime) values (:type, :item, :t, :m, :d)"));
            q.bind(QStringLiteral("type"), saved.id);
            q.bind(QStringLiteral("item"), l.itemId);
            q.bind(QStringLiteral("t"), time);
            q.bind(QStringLiteral("m"), money);
            q.bind(QStringLiteral("d"), opening);
            q.execute();
            // With its row id set, the line is updated and not inserted again by the next save,
            // and the clean-up below keeps its row.
            l.refId = int(q.lastInsertId());
        } else {
            TDAOQuery q(db, QStringLiteral("update CardType_ConsumeItemSet set decTime=:t, decMoney=:m,"
                                           " decDefaultTime=:d where intID=:id"));
            q.bind(QStringLiteral("t"), time);
            q.bind(QStringLiteral("m"), money);
            q.bind(QStringLiteral("d"), opening);
            q.bind(QStringLiteral("id"), l.refId);
            q.execute();
        }
        kept.append(l.refId);
    }
    {
        // Removed lines are found by comparing the stored rows with the ones just written, so
        // RemoveItem needs no list of deletions.
        TDAOQuery q(db,
                    QStringLiteral("select intID from CardType_ConsumeItemSet where intCardTypeID=:type"));
        q.bind(QStringLiteral("type"), saved.id);
        q.open();
        // The ids are collected and the query closed before the deletes run on the same
        // connection.
        QList<int> gone;
        while (q.next())
            if (!kept.contains(q.value(0).toInt()))
                gone.append(q.value(0).toInt());
        q.close();
        for (int id : gone) {
            TDAOQuery d(db, QStringLiteral("delete from CardType_ConsumeItemSet where intID=:id"));
            d.bind(QStringLiteral("id"), id);
            d.execute();
        }
    }
    unit.commit();
    record = saved;
    lines = savedLines;
    return true;
}

// The index follows the position in the list, so it has to be set again after each insertion or
// removal; refId is what identifies a stored row.
void TPackageCardType::renumber()
{
    for (int i = 0; i < lines.size(); ++i)
        lines[i].index = i + 1;
}
