#pragma once

// One program, several windows on the same records. What one window of this
// program writes on a record that another of its windows holds (loaded,
// perhaps edited, waiting for its save) is the program's own work: the
// window that holds it follows the write, so that its next save is not
// refused as if another workstation had changed the record, and nothing
// typed in it is lost.
//
// Another program's change is never followed. A holder follows a write only
// when, inside the writing unit and right before the write, what it holds
// still reads as it holds it; otherwise another program's change stands in
// between, and the holder's next save is refused as before, naming the other
// workstation.
//
// The writer, inside its unit (TransactionGuard), before its writes:
//
//     TOwnWrite own(db, {{QStringLiteral("Member_CardInfo"), cardId}}, QStringLiteral("挂失"));
//     ... the writes ...
//     own.Written();
//     unit.commit();
//
// Holders (IOwnWriteHolder) are registered while they hold records. What a
// holder takes inside the unit is kept only once the unit commits
// (TransactionGuard::afterCommit): a write that rolls back leaves every
// holder as it was. A holder that fails to read is left as it was, and the
// write goes on. Main thread only: a write on another thread is followed by
// nobody.
#include "core/WriteChecks.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// A record a write changes: its table and the key a holder knows it by
// (0: any record of the table).
struct TOwnRecord
{
    QString table;
    qint64 key = 0;

    // Whether the two name the same record (a key of 0 names any), or
    // whether one of the records does.
    bool Meets(const TOwnRecord& other) const;
    bool MeetsAny(const QList<TOwnRecord>& records) const;
};

class IOwnWriteHolder
{
public:
    virtual ~IOwnWriteHolder() = default;
    // Whether it holds one of the records, as read through the connection.
    virtual bool HoldsOneOf(const QSqlDatabase& db, const QList<TOwnRecord>& records) const = 0;
    // Inside the writing unit, before the writes: whether what it holds
    // still reads as stored.
    virtual bool ReadsAsHeld(const QSqlDatabase& db) = 0;
    // Inside the writing unit, after the writes, for a holder that read as
    // held before them: takes what is stored now, for when the unit commits.
    // what names the change in the words of the window that made it ("换卡",
    // "重新生成收银单据号"), for a refusal that stays right.
    virtual void FollowOwnWrite(const QSqlDatabase& db, const QString& what) = 0;
};

class TOwnWrite
{
public:
    // Inside the unit, before the writes: the holders of the records are
    // asked whether they read as held. Raises a plain failure when no unit
    // is open on the connection.
    TOwnWrite(const QSqlDatabase& db, const QList<TOwnRecord>& records, const QString& what);
    TOwnWrite(const TOwnWrite&) = delete;
    TOwnWrite& operator=(const TOwnWrite&) = delete;

    // Inside the unit, after the writes: the holders that read as held
    // follow them.
    void Written();

    static void Register(IOwnWriteHolder* holder);
    static void Unregister(IOwnWriteHolder* holder);

private:
    QSqlDatabase m_db;
    QString m_what;
    QList<IOwnWriteHolder*> m_following;
};

// A loaded state (the rows a window's save rewrites) held for the writes of
// this program while it lives: a write of it is noted in the state
// (TLoadedState::NoteOwnWrite), and the window's save decides whether its
// edit fits it (TLoadedState::Check).
class TOwnWriteHeldState : public IOwnWriteHolder
{
public:
    TOwnWriteHeldState(const TLoadedState& state, const QSqlDatabase& db, const QList<TOwnRecord>& records);
    ~TOwnWriteHeldState() override;
    TOwnWriteHeldState(const TOwnWriteHeldState&) = delete;
    TOwnWriteHeldState& operator=(const TOwnWriteHeldState&) = delete;

    bool HoldsOneOf(const QSqlDatabase& db, const QList<TOwnRecord>& records) const override;
    bool ReadsAsHeld(const QSqlDatabase& db) override;
    void FollowOwnWrite(const QSqlDatabase& db, const QString& what) override;

private:
    TLoadedState m_state;
    QString m_connection;
    QList<TOwnRecord> m_records;
};
