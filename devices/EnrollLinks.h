#pragma once

#include <QList>
#include <QString>

// The fingers of one person as an enrolment frame keeps them: the rows of
// the person's link table (MemberEnroll for members, UserEnroll for
// operators) in memory while the person's form is open, with the state of
// each: 0 stored, 1 newly enrolled, 3 replaced by a newer capture of the
// same finger. Every template the frame has seen starts on the fingerprint
// facade's unsaved list; what is kept comes off it when the form saves, so
// that closing the form deletes exactly the templates nobody keeps.
class TEnrollLinks
{
public:
    enum State
    {
        Stored = 0,
        New = 1,
        Replaced = 3
    };
    struct Row
    {
        int ID = 0; // the link row's intID, 0 for a row not stored yet
        int MemberID = 0;
        int EnrollID = 0;
        int EnrollNO = 0; // the finger
        int State = Stored;
    };
    // A link table: its identity kind, name, owner column and the text when
    // the owner does not exist.
    struct Table
    {
        int identityKind = 0;
        QString name;
        QString ownerColumn;
        QString missingOwner;
    };
    static Table MemberTable();
    static Table UserTable();

    explicit TEnrollLinks(Table table);

    // Reads the person's stored fingers; each template goes on the unsaved
    // list. An owner id below 1 (a new person) has none.
    void Load(int ownerId);
    // A finger captured as the template: earlier rows of the finger become
    // replaced.
    void AddCaptured(int finger, int enrollId);
    bool HasFinger(int finger) const;
    bool Empty() const { return m_rows.isEmpty(); }
    // Before the person's row is written: replaced rows go; the others'
    // templates come off the unsaved list.
    void KeepEnrolledTemplates();
    // After the person's row is written (owner id above 0, else raises the
    // missing-owner text): binds the templates of a new person, deletes the
    // link rows of replaced fingers and stores the new ones, in one unit.
    // The rows are then the stored ones.
    void Save(int ownerId);
    // When the form closes without saving: only the stored rows' templates
    // come off the unsaved list, so the new ones are deleted.
    void DiscardNew();
    // Deletes the person's templates and link rows; false for an owner id
    // below 1 (which would stand for everybody).
    static bool DeleteOwnerEnrollments(const Table& table, int ownerId);

    int OwnerId() const { return m_ownerId; }
    int IdentityKind() const { return m_table.identityKind; }
    const QList<Row>& Rows() const { return m_rows; }

private:
    Table m_table;
    int m_ownerId = 0;
    QList<Row> m_rows;
};
