#pragma once

#include "core/PickList.h"
#include "reports/TurnoverColumnModel.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The shop's statistic item classes ("统计大类"): base-data rows under
// parent 10, each holding item categories (service or product categories)
// through correspondence rows of type 1 (intKey the class, intKey2 the
// item category). The statistic sheets group their item-kind columns by
// them, and their class editor stores each change at once through these
// operations.
class TItemKindClasses
{
public:
    explicit TItemKindClasses(const QSqlDatabase& db);

    // The members of every class with the class's and the member's names,
    // ordered by class name, then member code.
    QList<TItemKindClassMember> ListMembers() const;
    // The classes: name with id.
    TPickList ListClasses() const;
    // The item categories not stopped and in no class yet, as code ":"
    // name, services before products, by code.
    TPickList ListFreeItemKinds() const;
    // The members of a class as code ":" name with the item category id.
    void LoadMembers(int classId, TPickList& list) const;

    // A new class (code "000", the name, not stopped); answers its id. An
    // empty name is refused.
    int AddClass(const QString& name);
    // Deletes the class with its member rows, as one unit.
    void DeleteClass(int classId);
    // Adds the item category to the class; answers the new row's id.
    int AddMember(int classId, int itemKind);
    // Removes the item category from the class, when it is there.
    void RemoveMember(int classId, int itemKind);

private:
    QSqlDatabase m_db;
};
