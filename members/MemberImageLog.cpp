/*
 * Reads, stores and removes a member's dated photo entries in Member_Log through the shared DMSys
 * connection. Dates pass through DbTime in both directions, so the table holds them as text. Write
 * picks update or insert by looking the id up first, and a failed statement is raised as an error,
 * so callers get a result only when the SQL succeeded.
 */
#include "members/MemberImageLog.h"

#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Errors.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

void RunMemberImageLog(QSqlQuery& q)
{
    if (!q.exec())
        RaiseError(q.lastError().text());
}

// An empty time is stored as the earliest date-time.
QString TimeText(const QDateTime& dt)
{
    return DbTime::toText(dt.isValid() ? dt : DbTime::earliest());
}

} // namespace

// The q.value positions below follow the select list, so a column added in the middle shifts all
// the later ones. The name comes from a subselect that ignores the delete flag: a soft-deleted
// member's entries still carry it, and a missing member gives an empty name.
QList<TMemberImageLogEntry> TMemberImageLog::Load(int memberId)
{
    QSqlQuery q(DMSys->Connection());
    q.prepare(QStringLiteral("select a.intID, a.intMemberID, a.dtmRegDate, a.vhrCreateMan, a.dtmCreateTime,"
                             " a.vhrEditMan, a.dtmEditTime, a.intHasImage, a.vhrSketchImage, a.vhrMainImage,"
                             " a.vhrImageRemark,"
                             " (select vhrName from Member_Info where intID = a.intMemberID) as vhrMemberName"
                             " from Member_Log a where a.intMemberID = :member order by a.intID"));
    q.bindValue(QStringLiteral(":member"), memberId);
    RunMemberImageLog(q);
    QList<TMemberImageLogEntry> rows;
    while (q.next()) {
        TMemberImageLogEntry e;
        e.ID = q.value(0).toInt();
        e.MemberID = q.value(1).toInt();
        e.RegDate = DbTime::fromText(q.value(2).toString());
        e.CreateMan = q.value(3).toString();
        e.CreateTime = DbTime::fromText(q.value(4).toString());
        e.EditMan = q.value(5).toString();
        e.EditTime = DbTime::fromText(q.value(6).toString());
        e.HasImage = q.value(7).toInt();
        e.SketchImage = q.value(8).toString();
        e.MainImage = q.value(9).toString();
        e.ImageRemark = q.value(10).toString();
        e.MemberName = q.value(11).toString();
        rows << e;
    }
    return rows;
}

// The memberId argument decides the owner and e.MemberID is not read, so updating an existing row
// under another memberId moves the entry to that member.
int TMemberImageLog::Write(int memberId, const TMemberImageLogEntry& e)
{
    QSqlQuery q(DMSys->Connection());
    bool found = false;
    // A positive ID is not enough for an update. If entry 12 was deleted meanwhile, the count is
    // 0, the entry is inserted as a new row, and the caller must continue with the returned id
    // instead of 12.
    if (e.ID > 0) {
        q.prepare(QStringLiteral("select count(*) from Member_Log where intID = :id"));
        q.bindValue(QStringLiteral(":id"), e.ID);
        RunMemberImageLog(q);
        found = q.next() && q.value(0).toInt() > 0;
    }
    // Both statements use the same placeholder names, so one set of binds serves either; only the
    // update has :id.
    q.prepare(
        found ? QStringLiteral("update Member_Log set intMemberID = :member, dtmRegDate = :reg,"
                               " vhrCreateMan = :cman, dtmCreateTime = :ctime, vhrEditMan = :eman,"
                               " dtmEditTime = :etime, intHasImage = :has, vhrSketchImage = :sketch,"
                               " vhrMainImage = :main, vhrImageRemark = :remark where intID = :id")
              : QStringLiteral("insert into Member_Log (intMemberID, dtmRegDate, vhrCreateMan, dtmCreateTime,"
                               " vhrEditMan, dtmEditTime, intHasImage, vhrSketchImage, vhrMainImage,"
                               " vhrImageRemark) values (:member, :reg, :cman, :ctime, :eman, :etime, :has,"
                               " :sketch, :main, :remark)"));
    q.bindValue(QStringLiteral(":member"), memberId);
    q.bindValue(QStringLiteral(":reg"), TimeText(e.RegDate));
    q.bindValue(QStringLiteral(":cman"), e.CreateMan);
    q.bindValue(QStringLiteral(":ctime"), TimeText(e.CreateTime));
    q.bindValue(QStringLiteral(":eman"), e.EditMan);
    q.bindValue(QStringLiteral(":etime"), TimeText(e.EditTime));
    q.bindValue(QStringLiteral(":has"), e.HasImage);
    q.bindValue(QStringLiteral(":sketch"), e.SketchImage);
    q.bindValue(QStringLiteral(":main"), e.MainImage);
    // A remark is cut to its first 100 characters without notice.
    q.bindValue(QStringLiteral(":remark"), e.ImageRemark.left(100));
    if (found)
        q.bindValue(QStringLiteral(":id"), e.ID);
    RunMemberImageLog(q);
    return found ? e.ID : q.lastInsertId().toInt();
}

// Removes only the table row, not the image files it names. An id without a row is no error.
void TMemberImageLog::Delete(int id)
{
    QSqlQuery q(DMSys->Connection());
    q.prepare(QStringLiteral("delete from Member_Log where intID = :id"));
    q.bindValue(QStringLiteral(":id"), id);
    RunMemberImageLog(q);
}
