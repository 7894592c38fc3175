/*
 * Link rows are read into memory, changed there and written back in one transaction, while the
 * facade's unsaved list runs alongside and decides which templates survive. Load and AddCaptured
 * put templates on that list; KeepEnrolledTemplates, Save and DiscardNew take off those that stay.
 * Load comes first, because the owner id it remembers tells Save whether it deals with a new
 * person or with one who has stored rows. The same code serves both link tables, with the table
 * and column names filled into the SQL from the Table value.
 */
#include "devices/EnrollLinks.h"

#include "core/DAOQuery.h"
#include "core/Errors.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"
#include "devices/dm_Enroll.h"

#include <QSet>

TEnrollLinks::Table TEnrollLinks::MemberTable()
{
    return {EnrollIdentityType::Member, QStringLiteral("MemberEnroll"), QStringLiteral("intMemberID"),
            QStringLiteral("顾客不存在")};
}

TEnrollLinks::Table TEnrollLinks::UserTable()
{
    return {EnrollIdentityType::SystemUser, QStringLiteral("UserEnroll"), QStringLiteral("intUserID"),
            QStringLiteral("用户不存在")};
}

TEnrollLinks::TEnrollLinks(Table table) : m_table(std::move(table)) {}

void TEnrollLinks::Load(int ownerId)
{
    m_ownerId = ownerId;
    m_rows.clear();
    // The old rows are already cleared here, so a new person starts with an empty list and no
    // query runs.
    if (ownerId < 1)
        return;
    TDAOQuery q(dm_DAO->Connection(),
                QStringLiteral("select intID, %1, intEnrollID, intEnrollNO from %2 where %1=:owner "
                               "order by intID")
                    .arg(m_table.ownerColumn, m_table.name));
    q.bind(QStringLiteral("owner"), ownerId);
    q.open();
    while (q.next()) {
        Row row;
        row.ID = q.value(0).toInt();
        row.MemberID = q.value(1).toInt();
        row.EnrollID = q.value(2).toInt();
        row.EnrollNO = q.value(3).toInt();
        m_rows.append(row);
        dm_Enroll->AddUnsavedTemplate(row.EnrollID);
    }
    q.close();
}

void TEnrollLinks::AddCaptured(int finger, int enrollId)
{
    dm_Enroll->AddUnsavedTemplate(enrollId);
    // A replaced row is only marked. Its template stays on the unsaved list, and HasFinger and
    // Save skip the row from now on.
    for (Row& row : m_rows)
        if (row.EnrollNO == finger && row.State != Replaced)
            row.State = Replaced;
    Row row;
    // For a new person this is still 0 or less; Save puts in the real id.
    row.MemberID = m_ownerId;
    row.EnrollID = enrollId;
    row.EnrollNO = finger;
    row.State = New;
    m_rows.append(row);
}

bool TEnrollLinks::HasFinger(int finger) const
{
    for (const Row& row : m_rows)
        if (row.EnrollNO == finger && row.State != Replaced)
            return true;
    return false;
}

void TEnrollLinks::KeepEnrolledTemplates()
{
    // Dropping the replaced rows here loses nothing for a later Save, which finds the rows to
    // delete by comparing the database with the kept ids.
    m_rows.removeIf([](const Row& row) { return row.State == Replaced; });
    for (const Row& row : std::as_const(m_rows))
        dm_Enroll->RemoveUnsavedTemplate(row.EnrollID);
}

void TEnrollLinks::Save(int ownerId)
{
    if (ownerId < 1)
        RaiseError(m_table.missingOwner);

    // Save works on a copy, so an exception in any statement below leaves m_rows with its states
    // and ids unchanged.
    QList<Row> kept = m_rows;
    kept.removeIf([](const Row& row) { return row.State == Replaced; });
    // Example: rows 5 and 6 are stored and the finger of row 6 is captured again. The set then
    // holds only 5, so row 6 is deleted and the new capture, with ID 0, is inserted.
    QSet<int> keptIds;
    for (const Row& row : std::as_const(kept))
        if (row.ID > 0)
            keptIds.insert(row.ID);

    const QSqlDatabase db = dm_DAO->Connection();
    TransactionGuard unit(db);
    // A new person's templates were stored without identity.
    if (m_ownerId < 1)
        for (const Row& row : std::as_const(kept))
            dm_Enroll->AssignTemplateToIdentity(m_table.identityKind, row.EnrollID, ownerId);
    // Stored rows that are no longer kept (replaced fingers) go.
    if (m_ownerId >= 1) {
        TDAOQuery stored(
            db,
            QStringLiteral("select intID from %1 where %2=:owner").arg(m_table.name, m_table.ownerColumn));
        stored.bind(QStringLiteral("owner"), m_ownerId);
        stored.open();
        // The ids are collected first and deleted after the reading query is closed, so no row is
        // deleted while the result is being walked.
        QList<int> gone;
        while (stored.next())
            if (!keptIds.contains(stored.value(0).toInt()))
                gone.append(stored.value(0).toInt());
        stored.close();
        TDAOQuery del(db, QStringLiteral("delete from %1 where intID=:id").arg(m_table.name));
        for (int id : std::as_const(gone)) {
            del.bind(QStringLiteral("id"), id);
            del.execute();
        }
    }
    // New rows are appended.
    TDAOQuery insert(
        db, QStringLiteral("insert into %1 (%2, intEnrollID, intEnrollNO) values (:owner, :enroll, :finger)")
                .arg(m_table.name, m_table.ownerColumn));
    for (Row& row : kept) {
        row.MemberID = ownerId;
        row.State = Stored;
        if (row.ID > 0)
            continue;
        insert.bind(QStringLiteral("owner"), ownerId);
        insert.bind(QStringLiteral("enroll"), row.EnrollID);
        insert.bind(QStringLiteral("finger"), row.EnrollNO);
        insert.execute();
        // The new id marks the row as stored, so the next Save keeps it instead of inserting it
        // again.
        row.ID = int(insert.lastInsertId());
    }
    unit.commit();

    // Only now, with everything written, the kept templates come off the
    // unsaved list; a failed save leaves the frame as it was.
    for (const Row& row : std::as_const(kept))
        dm_Enroll->RemoveUnsavedTemplate(row.EnrollID);
    m_rows = kept;
    m_ownerId = ownerId;
}

void TEnrollLinks::DiscardNew()
{
    // The test is on ID, not State: a stored row marked as replaced stays, and its template comes
    // off the list too, because its link row is still in the database.
    m_rows.removeIf([](const Row& row) { return row.ID <= 0; });
    for (const Row& row : std::as_const(m_rows))
        dm_Enroll->RemoveUnsavedTemplate(row.EnrollID);
}

bool TEnrollLinks::DeleteOwnerEnrollments(const Table& table, int ownerId)
{
    if (ownerId < 1)
        return false;
    const QSqlDatabase db = dm_DAO->Connection();
    TransactionGuard unit(db);
    // Templates and link rows go in the same unit, which is committed only after both deletions
    // have run.
    dm_Enroll->DeleteIdentityTemplates(table.identityKind, ownerId);
    TDAOQuery del(db, QStringLiteral("delete from %1 where %2=:owner").arg(table.name, table.ownerColumn));
    del.bind(QStringLiteral("owner"), ownerId);
    del.execute();
    unit.commit();
    return true;
}
