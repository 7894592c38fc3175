/*
 * Lets objects that hold loaded records keep up with writes made elsewhere in the same program.
 * Holders sit in one shared list; constructing a TOwnWrite picks those that hold an affected
 * record and still match the database, and Written then tells just those to follow.
 * TOwnWriteHeldState is a holder that registers itself for its lifetime and passes the work to its
 * TLoadedState.
 */
#include "core/OwnWrites.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <utility>

namespace {

QList<IOwnWriteHolder*>& holders()
{
    static QList<IOwnWriteHolder*> registered;
    return registered;
}

bool onMainThread()
{
    // Without an application object the current thread counts as the main one.
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

} // namespace

bool TOwnRecord::Meets(const TOwnRecord& other) const
{
    return table.compare(other.table, Qt::CaseInsensitive) == 0 &&
           (key == 0 || other.key == 0 || key == other.key);
}

bool TOwnRecord::MeetsAny(const QList<TOwnRecord>& records) const
{
    return std::any_of(records.cbegin(), records.cend(), [this](const TOwnRecord& r) { return Meets(r); });
}

TOwnWrite::TOwnWrite(const QSqlDatabase& db, const QList<TOwnRecord>& records, const QString& what)
    : m_db(db), m_what(what)
{
    WriteCheck::RequireUnit(db);
    if (!onMainThread())
        return;
    // Loops over a copy, so a holder may register or unregister during the calls without upsetting
    // the iteration.
    for (IOwnWriteHolder* holder : QList<IOwnWriteHolder*>(holders())) {
        // A holder that cannot tell stays as it was: its next save is
        // checked as ever, and the write goes on.
        try {
            // The stored rows are compared only for holders concerned by these records.
            if (holder->HoldsOneOf(db, records) && holder->ReadsAsHeld(db))
                m_following.append(holder);
        } catch (const std::exception&) {
        }
    }
}

void TOwnWrite::Written()
{
    // Takes the list out first, so a second call to Written does nothing.
    const QList<IOwnWriteHolder*> following = std::exchange(m_following, {});
    for (IOwnWriteHolder* holder : following) {
        // A holder may have been destroyed since the constructor ran; its pointer is only compared
        // here, not followed.
        if (!holders().contains(holder))
            continue;
        try {
            holder->FollowOwnWrite(m_db, m_what);
        } catch (const std::exception&) {
        }
    }
}

void TOwnWrite::Register(IOwnWriteHolder* holder)
{
    if (holder && !holders().contains(holder))
        holders().append(holder);
}

void TOwnWrite::Unregister(IOwnWriteHolder* holder)
{
    holders().removeAll(holder);
}

// ---------------------------------------------------------------- a held state

TOwnWriteHeldState::TOwnWriteHeldState(const TLoadedState& state, const QSqlDatabase& db,
                                       const QList<TOwnRecord>& records)
    : m_state(state), m_connection(db.connectionName()), m_records(records)
{
    TOwnWrite::Register(this);
}

TOwnWriteHeldState::~TOwnWriteHeldState()
{
    TOwnWrite::Unregister(this);
}

bool TOwnWriteHeldState::HoldsOneOf(const QSqlDatabase& db, const QList<TOwnRecord>& records) const
{
    // A state loaded through another connection, or not taken at all, has nothing to follow.
    if (db.connectionName() != m_connection || !m_state.IsTaken())
        return false;
    return std::any_of(m_records.cbegin(), m_records.cend(),
                       [&records](const TOwnRecord& held) { return held.MeetsAny(records); });
}

bool TOwnWriteHeldState::ReadsAsHeld(const QSqlDatabase& db)
{
    return m_state.ReadsAsKnown(db);
}

void TOwnWriteHeldState::FollowOwnWrite(const QSqlDatabase& db, const QString& what)
{
    m_state.NoteOwnWrite(db, what);
}
