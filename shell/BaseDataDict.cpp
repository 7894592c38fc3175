/*
 * Reads and writes BaseData rows with bound SQL, using a fresh query on the held connection for
 * each database access. FindRoot, Children and Load share entryOf to turn a row into an entry, and
 * a failed statement leaves any of the methods through execOrRaise. A new entry starts in
 * NewEntry, which proposes a code but stores nothing, and gets its row and id in Save. Nothing is
 * cached, so a call sees the table as it stands at that moment.
 */
#include "shell/BaseDataDict.h"

#include "core/Errors.h"
#include "core/vx_StrTools.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Raises with the driver's own text, so callers can go straight to next() without testing a
// result.
void execOrRaise(QSqlQuery& q)
{
    if (!q.exec())
        RaiseError(q.lastError().text());
}

// The query must already stand on a row holding all of these columns. A NULL column comes out as 0
// or as empty text.
TBaseDataDict::TEntry entryOf(const QSqlQuery& q)
{
    TBaseDataDict::TEntry e;
    e.Id = q.value(QStringLiteral("intID")).toInt();
    e.ParentId = q.value(QStringLiteral("intParentID")).toInt();
    e.Type = q.value(QStringLiteral("intType")).toInt();
    e.Code = q.value(QStringLiteral("vhrCode")).toString();
    e.Name = q.value(QStringLiteral("vhrName")).toString();
    e.ShortCode = q.value(QStringLiteral("vhrShortCode")).toString();
    e.ShowNo = q.value(QStringLiteral("intShowNO")).toInt();
    // Any nonzero value means stopped; the writers below store -1.
    e.Stopped = q.value(QStringLiteral("bitIsStoped")).toInt() != 0;
    e.Guid = q.value(QStringLiteral("uGUID")).toString();
    return e;
}

} // namespace

TBaseDataDict::TBaseDataDict(const QSqlDatabase& db) : m_db(db) {}

// If several active roots share the name, the one with the lowest id wins.
std::optional<TBaseDataDict::TEntry> TBaseDataDict::FindRoot(const QString& name) const
{
    QSqlQuery q(m_db);
    q.prepare(
        QStringLiteral("SELECT * FROM BaseData WHERE bitIsStoped = 0 AND intType = 1 AND vhrName = :name "
                       "ORDER BY intID LIMIT 1"));
    q.bindValue(QStringLiteral(":name"), name);
    execOrRaise(q);
    if (!q.next())
        return std::nullopt;
    return entryOf(q);
}

QList<TBaseDataDict::TEntry> TBaseDataDict::Children(int parentId, bool stopped) const
{
    if (parentId <= 0)
        RaiseError(QStringLiteral("未找到上级ID！"));
    QSqlQuery q(m_db);
    // %1 receives one of two fixed conditions, while the parent id is bound as a value. The
    // stopped test is "<> 0" so that it matches the stored -1.
    q.prepare(QStringLiteral("SELECT * FROM BaseData WHERE %1 AND intParentID = :parent "
                             "ORDER BY intShowNO, vhrCode")
                  .arg(stopped ? QStringLiteral("bitIsStoped <> 0") : QStringLiteral("bitIsStoped = 0")));
    q.bindValue(QStringLiteral(":parent"), parentId);
    execOrRaise(q);
    QList<TEntry> result;
    while (q.next()) {
        TEntry e = entryOf(q);
        if (!e.Name.isEmpty())
            result.append(e);
    }
    return result;
}

TBaseDataDict::TCounts TBaseDataDict::Count(int rootId) const
{
    QSqlQuery q(m_db);
    // SUM over no rows is NULL, which COALESCE turns into 0. With five children of which two are
    // stopped, the query gives 5 and 3, and Stopped becomes 5 - 3 = 2.
    q.prepare(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(CASE WHEN bitIsStoped = 0 THEN 1 ELSE 0 END), 0) "
                             "FROM BaseData WHERE intParentID = :parent"));
    q.bindValue(QStringLiteral(":parent"), rootId);
    execOrRaise(q);
    TCounts c;
    if (q.next()) {
        c.All = q.value(0).toInt();
        c.Active = q.value(1).toInt();
        c.Stopped = c.All - c.Active;
    }
    return c;
}

std::optional<TBaseDataDict::TEntry> TBaseDataDict::Load(int id) const
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT * FROM BaseData WHERE intID = :id"));
    q.bindValue(QStringLiteral(":id"), id);
    execOrRaise(q);
    if (!q.next())
        return std::nullopt;
    return entryOf(q);
}

// Empty text stands both for a missing row and for a row without a name.
QString TBaseDataDict::NameOf(int id) const
{
    const auto e = Load(id);
    return e ? e->Name : QString();
}

// An id without a row changes nothing and raises nothing.
void TBaseDataDict::SetStopped(int id, bool stopped) const
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("UPDATE BaseData SET bitIsStoped = :stopped WHERE intID = :id"));
    q.bindValue(QStringLiteral(":stopped"), stopped ? -1 : 0);
    q.bindValue(QStringLiteral(":id"), id);
    execOrRaise(q);
}

QString TBaseDataDict::ProposeCode(int parentId, const QString& parentCode) const
{
    // The sequence part of a numeric child code is the code less its first
    // three characters (the whole code when it has three or fewer); the
    // largest is taken as a number, so 100 follows 99.
    QSqlQuery q(m_db);
    // GLOB drops codes holding anything but digits, so the cast sees numbers only. Children
    // "00107", "00112" and "A50" give 7 and 12, and the proposal for parent code "001" is "00113".
    q.prepare(QStringLiteral(
        "SELECT MAX(CAST(CASE WHEN length(vhrCode) > 3 THEN substr(vhrCode, 4) ELSE vhrCode END "
        "AS INTEGER)) FROM BaseData WHERE intParentID = :parent AND vhrCode <> '' "
        "AND vhrCode NOT GLOB '*[^0-9]*'"));
    q.bindValue(QStringLiteral(":parent"), parentId);
    execOrRaise(q);
    qint64 next = 1;
    // MAX without matching rows still returns one row, holding NULL; next then stays 1 and the
    // code ends in "01".
    if (q.next() && !q.value(0).isNull())
        next = q.value(0).toLongLong() + 1;
    // Padding only widens: 7 becomes "07", while 100 stays "100".
    return parentCode + QString::number(next).rightJustified(2, QLatin1Char('0'));
}

// Id stays 0, which is what makes Save insert. The proposed code is not reserved, so Save checks
// it again.
TBaseDataDict::TEntry TBaseDataDict::NewEntry(int parentId, const QString& parentCode) const
{
    TEntry e;
    e.ParentId = parentId;
    e.Type = 2;
    e.Stopped = false;
    e.Guid = Tvx_StrTools::NewGuidHex();
    e.Code = ProposeCode(parentId, parentCode);
    return e;
}

void TBaseDataDict::Save(TEntry& entry) const
{
    // The checks and the write use the trimmed code. The caller's entry is changed only after the
    // write succeeds, so a raised error leaves it as it was.
    const QString code = entry.Code.trimmed();
    if (code.isEmpty())
        RaiseError(EmptyCodeText());
    if (entry.Name.isEmpty())
        RaiseError(EmptyNameText());
    QSqlQuery check(m_db);
    check.prepare(QStringLiteral("SELECT intID FROM BaseData WHERE vhrCode = :code"));
    check.bindValue(QStringLiteral(":code"), code);
    execOrRaise(check);
    while (check.next()) {
        // An entry may keep its own code: for Id 7 a hit on row 7 passes and a hit on row 9
        // raises. A new entry has no row of its own, so any hit raises.
        if (entry.Id == 0 || check.value(0).toInt() != entry.Id)
            RaiseError(CodeUsedText());
    }
    // This tests the type the caller holds; the stored type is tested next, so setting Type to 2
    // in memory does not open a system row.
    if (entry.Type == 1)
        RaiseError(SystemDataText());
    if (entry.Id > 0) {
        // A stored system row is never changed, whatever the caller holds.
        const auto stored = Load(entry.Id);
        if (stored && stored->Type == 1)
            RaiseError(SystemDataText());
    }
    QSqlQuery q(m_db);
    if (entry.Id == 0)
        q.prepare(QStringLiteral(
            "INSERT INTO BaseData (intParentID, intType, vhrCode, vhrName, vhrShortCode, intShowNO, "
            "bitIsStoped, uGUID) VALUES (:parent, :type, :code, :name, :short, :showNo, "
            ":stopped, :guid)"));
    else
        q.prepare(
            QStringLiteral("UPDATE BaseData SET intParentID = :parent, intType = :type, vhrCode = :code, "
                           "vhrName = :name, vhrShortCode = :short, intShowNO = :showNo, "
                           "bitIsStoped = :stopped, uGUID = :guid WHERE intID = :id"));
    q.bindValue(QStringLiteral(":parent"), entry.ParentId);
    q.bindValue(QStringLiteral(":type"), entry.Type);
    q.bindValue(QStringLiteral(":code"), code);
    q.bindValue(QStringLiteral(":name"), entry.Name);
    q.bindValue(QStringLiteral(":short"), entry.ShortCode);
    q.bindValue(QStringLiteral(":showNo"), entry.ShowNo);
    q.bindValue(QStringLiteral(":stopped"), entry.Stopped ? -1 : 0);
    q.bindValue(QStringLiteral(":guid"), entry.Guid);
    // Only the UPDATE has an :id placeholder; the other names are shared by both statements.
    if (entry.Id != 0)
        q.bindValue(QStringLiteral(":id"), entry.Id);
    execOrRaise(q);
    entry.Code = code;
    if (entry.Id == 0)
        entry.Id = q.lastInsertId().toInt();
}
