// The fingerprint template store: one row of EnrollData per enrolled finger
// of a system user, an employee or a member.
#include "core/dm_DAO.h"

#include "core/TransactionGuard.h"
#include "core/vx_DataTools.h"

namespace {

// Every read goes through this text; a parameter value 0 matches every row.
const QString kEnrollSelect = QStringLiteral("select * from EnrollData "
                                             "where ((@intEnrollID=0) or (intEnrollID=@intEnrollID)) and "
                                             "((@intType=0) or (intType=@intType)) and "
                                             "((@intEnrollType=0) or (intEnrollType=@intEnrollType)) and "
                                             "((@intIdentityID=0) or (intIdentityID=@intIdentityID)) "
                                             "order by intAccessCount desc, intID");

// Sets all four filters of kEnrollSelect. Since 0 switches a filter off, a caller looking for one
// particular row must rule out 0 beforehand.
void setSelect(TDAOQuery& q, int enrollId, int kind, int enrollKind, int identityId)
{
    Tdm_DAO::SetAtParameter(q.Params(), QStringLiteral("intEnrollID"), qint32(enrollId));
    Tdm_DAO::SetAtParameter(q.Params(), QStringLiteral("intType"), qint32(kind));
    Tdm_DAO::SetAtParameter(q.Params(), QStringLiteral("intEnrollType"), qint32(enrollKind));
    Tdm_DAO::SetAtParameter(q.Params(), QStringLiteral("intIdentityID"), qint32(identityId));
}

// A holder for the current row, its enrol id taken from the given column.
TEnrollData holderOf(const TDAOQuery& q, const char* idColumn)
{
    // The id column is the caller's choice: LoadEnrollTemplates and FindEnrollTemplate put the row
    // number into EnrollID, NextEnrollTemplate the enrol id. The two are equal for rows numbered
    // by SaveEnrollData itself, but can differ where the caller supplied the enrol id.
    TEnrollData d;
    d.EnrollID = q.value(QLatin1String(idColumn)).toInt();
    d.Data = q.value(QStringLiteral("datEnroll")).toByteArray();
    return d;
}

} // namespace

// Updates the row with the given enrol id or inserts a new one, and returns the enrol id under
// which it is stored. An id of 0 or less asks for a new number.
int Tdm_DAO::SaveEnrollData(int kind, int enrollKind, int identityId, int enrollId, const QByteArray& templ)
{
    const QSqlDatabase db = Connection();
    TransactionGuard unit(db);

    TDAOQuery find(db, kEnrollSelect);
    // -1 stands in for a missing id, because 0 would match every row and the first of them would
    // be overwritten. Kind and identity are not part of the search: an existing row is moved to
    // those given.
    setSelect(find, enrollId > 0 ? enrollId : -1, 0, 0, 0);
    find.open();
    const int rowId = find.next() ? find.value(QStringLiteral("intID")).toInt() : 0;
    find.close();

    // An empty template leaves the stored one in place when a row is updated, so a finger can be
    // reassigned without reading it again. A new row then gets null for both template and check
    // word.
    const bool withTemplate = !templ.isEmpty();
    // Computed from the template and stored only together with it, so the two columns keep
    // belonging to each other.
    const qint32 checkWord = qint32(Tvx_DataTools::XorFoldWords(templ, 0));
    int newRowId = rowId;
    if (rowId > 0) {
        TDAOQuery update(db, withTemplate
                                 ? QStringLiteral("update EnrollData set intType=:intType, "
                                                  "intEnrollType=:intEnrollType, "
                                                  "intIdentityID=:intIdentityID, datEnroll=:datEnroll, "
                                                  "intCheckWord=:intCheckWord where intID=:intID")
                                 : QStringLiteral("update EnrollData set intType=:intType, "
                                                  "intEnrollType=:intEnrollType, "
                                                  "intIdentityID=:intIdentityID where intID=:intID"));
        update.bind(QStringLiteral("intType"), kind);
        update.bind(QStringLiteral("intEnrollType"), enrollKind);
        update.bind(QStringLiteral("intIdentityID"), identityId);
        if (withTemplate) {
            update.bind(QStringLiteral("datEnroll"), templ);
            update.bind(QStringLiteral("intCheckWord"), checkWord);
        }
        update.bind(QStringLiteral("intID"), rowId);
        update.execute();
    } else {
        TDAOQuery insert(
            db, QStringLiteral("insert into EnrollData (intEnrollID, intType, intEnrollType, "
                               "intIdentityID, datEnroll, intCheckWord, intAccessCount) values "
                               "(:intEnrollID, :intType, :intEnrollType, :intIdentityID, :datEnroll, "
                               ":intCheckWord, 0)"));
        // A positive id that matched no row is kept as given. Otherwise the column stays null
        // until the row number is known.
        insert.bind(QStringLiteral("intEnrollID"), enrollId > 0 ? QVariant(enrollId) : QVariant());
        insert.bind(QStringLiteral("intType"), kind);
        insert.bind(QStringLiteral("intEnrollType"), enrollKind);
        insert.bind(QStringLiteral("intIdentityID"), identityId);
        insert.bind(QStringLiteral("datEnroll"), withTemplate ? QVariant(templ) : QVariant());
        insert.bind(QStringLiteral("intCheckWord"), withTemplate ? QVariant(checkWord) : QVariant());
        insert.execute();
        // Has to be read before another insert runs, because the enrol id below is derived from
        // it.
        newRowId = int(insert.lastInsertId());
    }

    int result = enrollId;
    if (enrollId <= 0) {
        // A new row takes its own number as enrol id.
        TDAOQuery own(db, QStringLiteral("update EnrollData set intEnrollID=intID where intID=:intID"));
        // The number exists only after the insert, hence this second statement in the same unit.
        // If the new row is number 42, its enrol id becomes 42 and 42 is returned.
        own.bind(QStringLiteral("intID"), newRowId);
        own.execute();
        result = newRowId;
    }
    unit.commit();
    return result;
}

// Appends to the list, most used templates first. Rows without a template are skipped, and a kind
// or identity of 0 means all of them.
void Tdm_DAO::LoadEnrollTemplates(int kind, int identityId, QList<TEnrollData>& list)
{
    TDAOQuery q(Connection(), kEnrollSelect);
    setSelect(q, 0, kind, 0, identityId);
    q.open();
    while (q.next())
        if (!q.isNull(QStringLiteral("datEnroll")))
            list.append(holderOf(q, "intID"));
    q.close();
}

// A cursor with two kinds of call. A kind of 1 or more starts it and returns true without
// delivering anything; a kind of 0 or less then fetches one template per call until false. The
// position is kept in the object, so a new start drops a walk still in progress.
bool Tdm_DAO::NextEnrollTemplate(int kind, int enrollKind, TEnrollData* out)
{
    if (kind >= 1) {
        m_enrollCursorKind = kind;
        m_enrollCursorEnrollKind = enrollKind;
        m_enrollCursorPending = true;
        m_enrollCursorRows.clear();
        m_enrollCursorPos = 0;
        return true;
    }
    // The query runs at the first fetch, with the filters remembered from the start; the
    // enrollKind passed to a fetch is ignored. All rows are held in memory, so later changes to
    // the table don't affect the walk.
    if (m_enrollCursorPending) {
        m_enrollCursorPending = false;
        TDAOQuery q(Connection(), kEnrollSelect);
        setSelect(q, 0, m_enrollCursorKind, m_enrollCursorEnrollKind, 0);
        q.open();
        while (q.next())
            if (!q.isNull(QStringLiteral("datEnroll")))
                m_enrollCursorRows.append(holderOf(q, "intEnrollID"));
        q.close();
    }
    // The rows are released at the end, and further fetches keep returning false until the cursor
    // is started again.
    if (m_enrollCursorPos >= m_enrollCursorRows.size()) {
        m_enrollCursorRows.clear();
        m_enrollCursorPos = 0;
        return false;
    }
    // Without an output the row is still passed over.
    if (out)
        *out = m_enrollCursorRows.at(m_enrollCursorPos);
    ++m_enrollCursorPos;
    return true;
}

std::optional<TEnrollData> Tdm_DAO::FindEnrollTemplate(int enrollId)
{
    // An id of 0 would switch the filter off and return the most used template of anyone.
    if (enrollId <= 0)
        return std::nullopt;
    TDAOQuery q(Connection(), kEnrollSelect);
    setSelect(q, enrollId, 0, 0, 0);
    q.open();
    std::optional<TEnrollData> found;
    // Of several rows with this enrol id the most used one is taken. Its template may be empty,
    // since null templates are not skipped here as they are in LoadEnrollTemplates.
    if (q.next())
        found = holderOf(q, "intID");
    q.close();
    return found;
}

// Returns 0 for an invalid id, for an unknown one and for a row without an identity; callers can't
// tell these cases apart.
int Tdm_DAO::GetEnrollIdentity(int enrollId)
{
    if (enrollId <= 0)
        return 0;
    TDAOQuery q(Connection(), kEnrollSelect);
    setSelect(q, enrollId, 0, 0, 0);
    q.open();
    const int identity = q.next() ? q.value(QStringLiteral("intIdentityID")).toInt() : 0;
    q.close();
    return identity;
}

// Removes all fingers of the identity within one kind, whatever their enrol kind.
void Tdm_DAO::DeleteIdentityEnrollData(int kind, int identityId)
{
    // 0 would match every identity (or every kind): never delete on it.
    if (kind < 1 || identityId < 1)
        return;
    TDAOQuery q(
        Connection(),
        QStringLiteral("delete from EnrollData where intType=:intType and intIdentityID=:intIdentityID"));
    q.bind(QStringLiteral("intType"), kind);
    q.bind(QStringLiteral("intIdentityID"), identityId);
    q.execute();
}

// Deletes at most one row. If several share the kind and enrol id, the subquery picks the most
// used one, in the same order as the reads.
void Tdm_DAO::DeleteEnrollData(int kind, int enrollId)
{
    if (kind < 1 || enrollId < 1)
        return;
    TDAOQuery q(Connection(),
                QStringLiteral("delete from EnrollData where intID=(select intID from EnrollData "
                               "where intType=:intType and intEnrollID=:intEnrollID "
                               "order by intAccessCount desc, intID limit 1)"));
    q.bind(QStringLiteral("intType"), kind);
    q.bind(QStringLiteral("intEnrollID"), enrollId);
    q.execute();
}

// Unlike DeleteEnrollData, this changes all rows with the kind and enrol id. If none matches,
// nothing happens and the caller isn't told.
void Tdm_DAO::SetEnrollIdentity(int kind, int enrollId, int identityId)
{
    TDAOQuery q(Connection(), QStringLiteral("update EnrollData set intIdentityID=:intIdentityID "
                                             "where (intType=:intType) and (intEnrollID=:intEnrollID)"));
    q.bind(QStringLiteral("intIdentityID"), identityId);
    q.bind(QStringLiteral("intType"), kind);
    q.bind(QStringLiteral("intEnrollID"), enrollId);
    q.execute();
}
