/*
 * Maintains named lists of operations and the default list chosen for item categories and for
 * single items. Each method goes straight to the database, so there is no loaded state to refresh
 * and no order of calls to keep. Changes first pass the view-only check, and those that take
 * several statements run them in one transaction. The two default grids share defaultRow, which
 * decides between a row's own kind, its category's kind and the fallback given to the constructor.
 */
#include "commission/ItemOperateKinds.h"

#include "core/Conversion.h"
#include "core/DAOQuery.h"
#include "core/Errors.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"

namespace {

// Keeps NULL apart from 0: no value means that nothing was chosen, while 0 is a stored choice of
// "no kind".
std::optional<int> optionalInt(const QVariant& v)
{
    return v.isNull() ? std::nullopt : std::optional<int>(v.toInt());
}

QVariant boundKind(std::optional<int> kind)
{
    return kind ? QVariant(*kind) : QVariant();
}

} // namespace

TItemOperateKinds::TItemOperateKinds(const QSqlDatabase& db, bool viewOnly, int fallbackKind)
    : m_db(db), m_viewOnly(viewOnly), m_fallbackKind(fallbackKind)
{}

// RaiseError leaves by exception, so a caller that puts this first has written nothing when it is
// refused.
void TItemOperateKinds::refuseIfViewOnly(const QString& message) const
{
    if (m_viewOnly)
        RaiseError(message);
}

QList<TItemOperateKinds::Kind> TItemOperateKinds::Kinds() const
{
    QList<Kind> out;
    TDAOQuery q(m_db,
                QStringLiteral("select intID, vhrCode, vhrName from Item_OperateKind order by vhrCode"));
    q.open();
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
    return out;
}

QString TItemOperateKinds::NextKindCode() const
{
    return dm_DAO->NextItemOperateKindCode();
}

int TItemOperateKinds::AddKind(const QString& name)
{
    refuseIfViewOnly(QStringLiteral("不能新增操作种类，可能是没有操作权限"));
    if (name.trimmed().isEmpty())
        RaiseError(QStringLiteral("新操作种类名称未设置"));
    TransactionGuard unit(m_db);
    TDAOQuery q(m_db,
                QStringLiteral("insert into Item_OperateKind (vhrCode, vhrName) values (:code, :name)"));
    // The code is fetched inside the unit, right before the insert that uses it.
    q.bind(QStringLiteral("code"), NextKindCode());
    q.bind(QStringLiteral("name"), name.trimmed());
    q.execute();
    const int id = int(q.lastInsertId());
    unit.commit();
    return id;
}

void TItemOperateKinds::DeleteKind(int kindId)
{
    refuseIfViewOnly(QStringLiteral("不能删除当前操作类别，可能是没有操作权限"));
    TransactionGuard unit(m_db);
    TDAOQuery q(m_db, QStringLiteral("delete from Item_OperateKind where intID=:id"));
    q.bind(QStringLiteral("id"), kindId);
    q.execute();
    // Called before commit(), so if it throws, the deletion of the kind is not committed either.
    dm_DAO->DeleteItemOperateKindDetails(kindId);
    unit.commit();
}

QList<TItemOperateKinds::Operation> TItemOperateKinds::Operations(int kindId) const
{
    QList<Operation> out;
    TDAOQuery q(m_db,
                QStringLiteral("select intID, vhrCode, vhrName, decRate, bitBeforeCostGain "
                               "from Item_OperateDetails where intOperateKindID=:kind order by vhrCode"));
    q.bind(QStringLiteral("kind"), kindId);
    q.open();
    while (q.next()) {
        Operation op;
        op.Id = q.value(0).toInt();
        op.KindId = kindId;
        op.Code = q.value(1).toString();
        op.Name = q.value(2).toString();
        // A NULL rate comes back as an empty text, not as "0", and CheckOperation then refuses the
        // operation until a rate is typed.
        op.Rate = q.value(3).isNull() ? QString() : QString::number(q.value(3).toDouble());
        op.BeforeCostGain = q.value(4).toInt() != 0;
        out.append(op);
    }
    return out;
}

// Id stays 0, which later makes SaveOperation insert instead of update.
TItemOperateKinds::Operation TItemOperateKinds::NewOperation(int kindId) const
{
    Operation op;
    op.KindId = kindId;
    op.Code = dm_DAO->NextItemOperationCode(kindId);
    return op;
}

// The tests run from missing name to missing rate to bad rate, and the first that fails gives the
// message. Both limits are allowed: "0" and "100" pass, "100.5" and "abc" are refused.
QString TItemOperateKinds::CheckOperation(const Operation& op)
{
    if (op.Name.trimmed().isEmpty())
        return QStringLiteral("操作名称尚未设置");
    if (op.Rate.trimmed().isEmpty())
        return QStringLiteral("操作的比率必须设置");
    double rate = 0;
    if (!Conversion::TryToFloat(op.Rate, &rate) || rate < 0 || rate > 100)
        return QStringLiteral("操作率数值必须在0~100之间");
    return QString();
}

int TItemOperateKinds::SaveOperation(const Operation& op)
{
    refuseIfViewOnly(op.Id == 0 ? QStringLiteral("不能新增操作，可能是没有操作权限")
                                : QStringLiteral("不能修改操作属性，可能是没有操作权限"));
    // Checked again here, so an operation is refused even if the caller did not ask CheckOperation
    // first.
    const QString refusal = CheckOperation(op);
    if (!refusal.isEmpty())
        RaiseError(refusal);
    TDAOQuery q(m_db);
    if (op.Id == 0) {
        q.setSql(
            QStringLiteral("insert into Item_OperateDetails (intOperateKindID, vhrCode, vhrName, decRate, "
                           "bitBeforeCostGain) values (:kind, :code, :name, :rate, :before)"));
        q.bind(QStringLiteral("kind"), op.KindId);
    } else {
        // The kind is not among the updated columns: an existing operation stays in its kind,
        // whatever op.KindId says.
        q.setSql(QStringLiteral("update Item_OperateDetails set vhrCode=:code, vhrName=:name, decRate=:rate, "
                                "bitBeforeCostGain=:before where intID=:id"));
        q.bind(QStringLiteral("id"), op.Id);
    }
    q.bind(QStringLiteral("code"), op.Code);
    q.bind(QStringLiteral("name"), op.Name.trimmed());
    q.bind(QStringLiteral("rate"), op.Rate.trimmed().toDouble());
    q.bind(QStringLiteral("before"), op.BeforeCostGain ? 1 : 0);
    q.execute();
    return op.Id == 0 ? int(q.lastInsertId()) : op.Id;
}

void TItemOperateKinds::DeleteOperation(int operationId)
{
    refuseIfViewOnly(QStringLiteral("不能删除当前操作，可能是没有权限"));
    TDAOQuery q(m_db, QStringLiteral("delete from Item_OperateDetails where intID=:id"));
    q.bind(QStringLiteral("id"), operationId);
    q.execute();
}

// Gives the same "code.name" form as Kind::Caption, or an empty text when the kind no longer
// exists.
QString TItemOperateKinds::kindCaption(int kindId) const
{
    TDAOQuery q(m_db, QStringLiteral("select vhrCode, vhrName from Item_OperateKind where intID=:id"));
    q.bind(QStringLiteral("id"), kindId);
    q.open();
    return q.next() ? q.value(0).toString() + QLatin1Char('.') + q.value(1).toString() : QString();
}

// Expects id, code, name and own kind in columns 0 to 3 of the current record. Example: with a
// category kind of 4 and a fallback of 9, an item without its own kind shows 4 as inherited; if
// the category has none either, it shows 9.
TItemOperateKinds::DefaultRow TItemOperateKinds::defaultRow(const TDAOQuery& q,
                                                            std::optional<int> inherited) const
{
    DefaultRow row{q.value(0).toInt(),
                   q.value(1).toString(),
                   q.value(2).toString(),
                   optionalInt(q.value(3)),
                   QString(),
                   false};
    // An own 0 is a choice too: it shows the "no kind" text and keeps the category's kind and the
    // fallback from being used.
    if (row.OwnKind) {
        row.Shown = *row.OwnKind == 0 ? NoKindText() : kindCaption(*row.OwnKind);
    } else {
        // Else the category's kind (items), else the caller's fallback.
        const int kind = inherited ? *inherited : m_fallbackKind;
        // An inherited 0 leaves the text empty and the row not marked as inherited; the fallback
        // is not asked, because the category did have a value.
        if (kind != 0) {
            row.Shown = kindCaption(kind);
            row.Inherited = true;
        }
    }
    return row;
}

QList<TItemOperateKinds::DefaultRow> TItemOperateKinds::CategoryDefaults(int parent) const
{
    QList<DefaultRow> out;
    // Should a category have several default rows, the one with the lowest id counts. A category
    // has nothing above it, so defaultRow gets no inherited kind and can only use the fallback.
    TDAOQuery q(m_db, QStringLiteral("select b.intID, b.vhrCode, b.vhrName, "
                                     "(select d.intOperateKindID from ItemCate_DefaultOperate d "
                                     " where d.intCateID=b.intID order by d.intID limit 1) "
                                     "from BaseData b where b.intParentID=:parent "
                                     "and (b.bitIsStoped is null or b.bitIsStoped=0) order by b.vhrCode"));
    q.bind(QStringLiteral("parent"), parent);
    q.open();
    while (q.next())
        out.append(defaultRow(q, std::nullopt));
    return out;
}

QList<TItemOperateKinds::DefaultRow> TItemOperateKinds::ItemDefaults(int dataType, int categoryId) const
{
    QList<DefaultRow> out;
    TDAOQuery q(m_db,
                QStringLiteral("select p.intID, p.vhrCode, p.vhrName, "
                               "(select d.intOperateKindID from Item_DefaultOperate d "
                               " where d.intItemID=p.intID order by d.intID limit 1), "
                               "(select c.intOperateKindID from ItemCate_DefaultOperate c "
                               " where c.intCateID=p.intProItemType order by c.intID limit 1) "
                               "from ProductItem p where p.intDataType=:type "
                               "and (p.bitIsStop is null or p.bitIsStop=0) "
                               "and (:anyCategory=0 or p.intProItemType=:category) order by p.vhrCode"));
    q.bind(QStringLiteral("type"), dataType);
    // The category is bound twice: as a switch, where 0 turns the filter off, and as the value to
    // compare with.
    q.bind(QStringLiteral("anyCategory"), categoryId);
    q.bind(QStringLiteral("category"), categoryId);
    q.open();
    while (q.next()) {
        // Column 4 is the category's default; optionalInt keeps a category without a row apart
        // from one that stores 0.
        out.append(defaultRow(q, optionalInt(q.value(4))));
    }
    return out;
}

void TItemOperateKinds::SetCategoryDefault(int categoryId, std::optional<int> kindId, bool resetItems)
{
    refuseIfViewOnly(QStringLiteral("不能进行该操作，可能是没有操作权限"));
    TransactionGuard unit(m_db);
    // This covers all items of the category, stopped ones included, though ItemDefaults does not
    // list those.
    if (resetItems) {
        TDAOQuery reset(m_db, QStringLiteral("delete from Item_DefaultOperate where intItemID in "
                                             "(select intID from ProductItem where intProItemType=:cate)"));
        reset.bind(QStringLiteral("cate"), categoryId);
        reset.execute();
    }
    // Deleting before inserting leaves one row at most per category, even if there were several.
    // Without a kind the delete alone is the whole change.
    TDAOQuery drop(m_db, QStringLiteral("delete from ItemCate_DefaultOperate where intCateID=:cate"));
    drop.bind(QStringLiteral("cate"), categoryId);
    drop.execute();
    if (kindId) {
        TDAOQuery add(m_db,
                      QStringLiteral("insert into ItemCate_DefaultOperate (intCateID, intOperateKindID) "
                                     "values (:cate, :kind)"));
        add.bind(QStringLiteral("cate"), categoryId);
        add.bind(QStringLiteral("kind"), boundKind(kindId));
        add.execute();
    }
    unit.commit();
}

// Replaces the item's row like SetCategoryDefault does for a category. A kindId of 0 inserts a row
// that blocks the category's kind; no value leaves the item without a row, so that it inherits
// again.
void TItemOperateKinds::SetItemDefault(int itemId, std::optional<int> kindId)
{
    refuseIfViewOnly(QStringLiteral("不能进行该操作，可能是没有操作权限"));
    TransactionGuard unit(m_db);
    TDAOQuery drop(m_db, QStringLiteral("delete from Item_DefaultOperate where intItemID=:item"));
    drop.bind(QStringLiteral("item"), itemId);
    drop.execute();
    if (kindId) {
        TDAOQuery add(m_db, QStringLiteral("insert into Item_DefaultOperate (intItemID, intOperateKindID) "
                                           "values (:item, :kind)"));
        add.bind(QStringLiteral("item"), itemId);
        add.bind(QStringLiteral("kind"), boundKind(kindId));
        add.execute();
    }
    unit.commit();
}

// Only the two tables of defaults are emptied, in one unit; the kinds and their operations stay.
void TItemOperateKinds::Initialise()
{
    refuseIfViewOnly(QStringLiteral("不能进行该操作，可能是没有操作权限"));
    TransactionGuard unit(m_db);
    TDAOQuery(m_db, QStringLiteral("delete from ItemCate_DefaultOperate")).execute();
    TDAOQuery(m_db, QStringLiteral("delete from Item_DefaultOperate")).execute();
    unit.commit();
}

void TItemOperateKinds::CleanUp()
{
    // Returns silently instead of refusing, as this runs when the window closes and not on a
    // user's change.
    if (m_viewOnly)
        return;
    TransactionGuard unit(m_db);
    // NULL needs its own test because NULL "not in" a list is not true in SQL. For items the
    // second statement spares 0, which names no kind on purpose; for categories 0 gets no such
    // exception.
    TDAOQuery(m_db, QStringLiteral("delete from ItemCate_DefaultOperate where intOperateKindID is null or "
                                   "intOperateKindID not in (select intID from Item_OperateKind)"))
        .execute();
    TDAOQuery(m_db, QStringLiteral("delete from Item_DefaultOperate where intOperateKindID is null or "
                                   "(intOperateKindID<>0 and intOperateKindID not in "
                                   "(select intID from Item_OperateKind))"))
        .execute();
    unit.commit();
}
