/*
 * Lists and changes the grouping of item categories into classes, with SQL run on the connection
 * kept in m_db. Classes and item categories are both rows of BaseData, and a row of
 * sys_KeyCorrelateSet links one to the other. Nothing is cached, so a change shows only in lists
 * read after it.
 */
#include "reports/ItemKindClasses.h"

#include "core/DAOQuery.h"
#include "core/Errors.h"
#include "core/TransactionGuard.h"

namespace {

// Existing class rows carry this number as their parent: with another value ListClasses would miss
// them and DeleteClass would leave them in place.
constexpr int kItemKindClassRoot = 10;
constexpr int kItemKindClassMemberType = 1;

} // namespace

TItemKindClasses::TItemKindClasses(const QSqlDatabase& db) : m_db(db) {}

QList<TItemKindClassMember> TItemKindClasses::ListMembers() const
{
    // The inner joins drop a link whose class or item category row is gone, and a class without
    // members gives no row. Ordering by b.intID after the name keeps two classes of the same name
    // apart.
    TDAOQuery q(m_db, QStringLiteral("select c.intID, b.intID, b.vhrName, c.vhrName, c.intParentID"
                                     " from sys_KeyCorrelateSet a join BaseData b on b.intID=a.intKey"
                                     " join BaseData c on c.intID=a.intKey2"
                                     " where a.intType=:intCorrItemType"
                                     " order by b.vhrName, b.intID, c.vhrCode, c.intID"));
    q.bind(QStringLiteral("intCorrItemType"), kItemKindClassMemberType);
    q.open();
    QList<TItemKindClassMember> list;
    while (q.next()) {
        TItemKindClassMember m;
        m.itemKind = q.value(0).toInt();
        m.classId = q.value(1).toInt();
        m.className = q.value(2).toString();
        m.itemKindName = q.value(3).toString();
        // The item category's own parent in BaseData, not its class; for those ListFreeItemKinds
        // offers it is 3 or 4.
        m.parent = q.value(4).toInt();
        list.append(m);
    }
    return list;
}

TPickList TItemKindClasses::ListClasses() const
{
    TDAOQuery q(m_db, QStringLiteral("select intID, vhrName from BaseData where intParentID=:intParentID"
                                     " order by intID"));
    q.bind(QStringLiteral("intParentID"), kItemKindClassRoot);
    q.open();
    TPickList list;
    while (q.next())
        list.append(q.value(1).toString(), q.value(0).toInt());
    return list;
}

TPickList TItemKindClasses::ListFreeItemKinds() const
{
    // A link to whichever class takes an item category off this list. Stopped ones are left out
    // only here; ListMembers and LoadMembers still show them.
    TDAOQuery q(m_db, QStringLiteral("select b.intID, b.vhrCode, b.vhrName from BaseData b"
                                     " where b.bitIsStoped=0 and b.intParentID in (3,4)"
                                     " and not exists (select 1 from sys_KeyCorrelateSet k"
                                     " where k.intType=:intType and k.intKey2=b.intID)"
                                     " order by b.intParentID, b.intType, b.vhrCode, b.intID"));
    q.bind(QStringLiteral("intType"), kItemKindClassMemberType);
    q.open();
    TPickList list;
    while (q.next())
        list.append(q.value(1).toString() + QLatin1Char(':') + q.value(2).toString(), q.value(0).toInt());
    return list;
}

void TItemKindClasses::LoadMembers(int classId, TPickList& list) const
{
    TDAOQuery q(m_db,
                QStringLiteral("select b.intID, b.vhrCode, b.vhrName from sys_KeyCorrelateSet a"
                               " join BaseData b on b.intID=a.intKey2"
                               " where a.intType=:intType and a.intKey=:intKey order by b.vhrCode, b.intID"));
    q.bind(QStringLiteral("intType"), kItemKindClassMemberType);
    q.bind(QStringLiteral("intKey"), classId);
    q.open();
    // Rows are added after what the list already holds, as nothing here empties it.
    while (q.next())
        list.append(q.value(1).toString() + QLatin1Char(':') + q.value(2).toString(), q.value(0).toInt());
}

int TItemKindClasses::AddClass(const QString& name)
{
    // Trimming serves the test only: a name of blanks is refused, but " A " is stored with its
    // spaces.
    if (name.trimmed().isEmpty())
        RaiseError(QStringLiteral("未设置新分类名称"));
    TDAOQuery q(m_db,
                QStringLiteral("insert into BaseData (vhrCode, vhrName, intParentID, intType, bitIsStoped)"
                               " values ('000', :vhrName, :intParentID, 2, 0)"));
    q.bind(QStringLiteral("vhrName"), name);
    q.bind(QStringLiteral("intParentID"), kItemKindClassRoot);
    q.execute();
    return int(q.lastInsertId());
}

void TItemKindClasses::DeleteClass(int classId)
{
    // One transaction covers both deletes, because links left without their class would still keep
    // their item categories out of ListFreeItemKinds.
    TransactionGuard unit(m_db);
    TDAOQuery members(
        m_db, QStringLiteral("delete from sys_KeyCorrelateSet where intType=:intType and intKey=:intKey"));
    members.bind(QStringLiteral("intType"), kItemKindClassMemberType);
    members.bind(QStringLiteral("intKey"), classId);
    members.execute();
    // The parent test keeps an id that is not a class from deleting some other base-data row.
    TDAOQuery row(m_db,
                  QStringLiteral("delete from BaseData where intID=:intID and intParentID=:intParentID"));
    row.bind(QStringLiteral("intID"), classId);
    row.bind(QStringLiteral("intParentID"), kItemKindClassRoot);
    row.execute();
    unit.commit();
}

int TItemKindClasses::AddMember(int classId, int itemKind)
{
    TDAOQuery q(m_db, QStringLiteral("insert into sys_KeyCorrelateSet (intType, intKey, intKey2)"
                                     " values (:intType, :intKey, :intKey2)"));
    q.bind(QStringLiteral("intType"), kItemKindClassMemberType);
    q.bind(QStringLiteral("intKey"), classId);
    q.bind(QStringLiteral("intKey2"), itemKind);
    q.execute();
    // This is the link row's id; RemoveMember wants the class and item category ids instead.
    return int(q.lastInsertId());
}

void TItemKindClasses::RemoveMember(int classId, int itemKind)
{
    // Only the link goes; the item category's BaseData row stays. A pair that is not linked
    // deletes nothing.
    TDAOQuery q(m_db,
                QStringLiteral("delete from sys_KeyCorrelateSet where intType=:intType and intKey=:intKey"
                               " and intKey2=:intKey2"));
    q.bind(QStringLiteral("intType"), kItemKindClassMemberType);
    q.bind(QStringLiteral("intKey"), classId);
    q.bind(QStringLiteral("intKey2"), itemKind);
    q.execute();
}
