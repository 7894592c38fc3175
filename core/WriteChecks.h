#pragma once

// Two workstations share one database. A write that changes a stored record
// reads again, inside its own unit of work and after the write lock is
// taken (TransactionGuard), what it was based on:
//  - that the record is still there;
//  - its status (settled, voided, audited, posted, returned, deleted);
//  - the balance it takes from or pays out;
//  - that the lines it rewrites are still the lines it loaded.
// When any of them changed since it was read, the write is refused: it
// raises EChangedElsewhere inside the unit, so the unit rolls back and
// nothing of it is stored; the caller shows the message after the unit has
// ended and shows the record as it is now stored.
//
// TLoadedState keeps what a window loaded (the rows a save will rewrite);
// WriteCheck's functions read a value again inside the unit.
#include "core/Errors.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>

// A write refused because another workstation changed what it was based on.
class EChangedElsewhere : public EKorvaneError
{
public:
    explicit EChangedElsewhere(const QString& message) : EKorvaneError(message) {}
};

namespace WriteCheck {

// "单据已被其他工作站删除": the record a write was based on is gone.
QString DeletedText(const QString& what);
// "单据已被其他工作站修改，请重新打开": it was changed since it was loaded.
QString ModifiedText(const QString& what);

// Raises EChangedElsewhere with the message unless the condition holds.
void Require(bool holds, const QString& message);

// Raises a plain failure unless a unit of work is open on the connection:
// a check outside the unit would prove nothing about the write.
void RequireUnit(const QSqlDatabase& db);

// The first row of the query, read inside the unit (values by position).
// When it answers no row the record is gone: EChangedElsewhere with gone.
QVariantList Row(const QSqlDatabase& db, const QString& sql, const QVariantList& binds, const QString& gone);

// One value of the record, read inside the unit; gone as for Row.
QVariant Value(const QSqlDatabase& db, const QString& sql, const QVariantList& binds, const QString& gone);

} // namespace WriteCheck

// What was loaded of a record: the rows that its save rewrites, read by one
// or more queries whose first one reads the record's own row (no row: the
// record is gone). Kept as a digest of every value in order, so that a row
// added, removed or changed by another workstation tells.
//
// Take() after loading. Inside the unit of the save, Check() before writing,
// and Retake() after writing: what the save itself stored becomes what the
// window loaded, once the unit commits (a unit that rolls back leaves the
// state as it was taken before).
class TLoadedState
{
public:
    TLoadedState() = default;
    // what: the record's name in messages ("单据", "会员", "盘点单").
    explicit TLoadedState(const QString& what);

    // The record's own row, then its lines: each query with its values.
    // Columns that another workstation may change without touching what
    // the save rewrites (an upload mark, say) are left out of the queries.
    TLoadedState& Record(const QString& sql, const QVariantList& binds);
    TLoadedState& Lines(const QString& sql, const QVariantList& binds);

    // Reads the state now: what the window shows.
    void Take(const QSqlDatabase& db);
    // Forgets it (the window shows another record or none).
    void Clear();
    bool IsTaken() const;
    // Whether the record was there when the state was taken.
    bool Existed() const;

    // How a save takes a change this program itself made of the record
    // in another of its windows (NoteOwnWrite): as one its edit conflicts
    // with (refused, naming what this program changed) or as one it fits.
    enum OwnWrite
    {
        OwnWriteConflicts,
        OwnWriteFits
    };
    // Inside the unit: raises EChangedElsewhere (DeletedText or
    // ModifiedText of the name) unless the record is there and reads as
    // it was taken. A record that reads as this program's own noted change
    // left it passes when the edit fits it, and is refused with
    // OwnChangeText when it conflicts. Does nothing when no state was taken.
    void Check(const QSqlDatabase& db, OwnWrite own = OwnWriteConflicts) const;
    // Inside the unit of a write of this program (TOwnWrite), after its
    // writes: what is stored now is what this program's change left, named
    // what ("换卡"); kept once the unit commits. Take, Retake and Clear
    // forget it.
    void NoteOwnWrite(const QSqlDatabase& db, const QString& what);
    // Whether the record reads as it was taken, or as this program's last
    // noted change left it.
    bool ReadsAsKnown(const QSqlDatabase& db) const;
    // "单据已被本机的换卡修改，请重新打开": a save refused because its edit
    // conflicts with what this program changed in another window.
    static QString OwnChangeText(const QString& what, const QStringList& changes);
    // Inside the unit, after the save's own writes: their result becomes
    // the loaded state when the unit commits.
    void Retake(const QSqlDatabase& db);
    // Whether the record still reads as it was taken (outside a unit: to
    // tell a window that its record changed).
    bool IsCurrent(const QSqlDatabase& db) const;

private:
    struct Part
    {
        QString sql;
        QVariantList binds;
    };
    struct Read
    {
        bool exists = false;
        QByteArray digest;
    };
    struct Data
    {
        QString what;
        QList<Part> parts;
        bool taken = false;
        Read read;
        // What this program's own changes since left (NoteOwnWrite).
        bool ownNoted = false;
        Read own;
        QStringList ownChanges;
        void forgetOwn()
        {
            ownNoted = false;
            own = Read();
            ownChanges.clear();
        }
    };
    Read readNow(const QSqlDatabase& db) const;

    std::shared_ptr<Data> m_data = std::make_shared<Data>();
};
