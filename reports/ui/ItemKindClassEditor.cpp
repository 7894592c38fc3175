/*
 * Wires the general key-correlation dialog to TItemKindClasses, whose methods carry out each edit
 * on the given database.
 */
#include "reports/ui/ItemKindClassEditor.h"

#include "commission/ui/fm_SetKeyCorrelate.h"
#include "reports/ItemKindClasses.h"

#include <memory>

bool EditItemKindClasses(const QSqlDatabase& db, QWidget* parent)
{
    // Each callback holds a share of this object, so it lives as long as any copy of them does.
    // Both lists passed below are read before the dialog opens.
    auto classes = std::make_shared<TItemKindClasses>(db);
    TKeyCorrelateCallbacks callbacks;
    callbacks.NewCategory = [classes](const QString& name) { return classes->AddClass(name); };
    callbacks.DeleteCategory = [classes](int classId) { classes->DeleteClass(classId); };
    callbacks.LoadMembers = [classes](int classId, TPickList& list) { classes->LoadMembers(classId, list); };
    callbacks.AddMember = [classes](int classId, int itemKind) {
        return classes->AddMember(classId, itemKind);
    };
    callbacks.RemoveMember = [classes](int classId, int itemKind) {
        classes->RemoveMember(classId, itemKind);
    };
    return Tfm_SetKeyCorrelate::EditKeyCorrelation(QStringLiteral("设置统计项目大类"), classes->ListClasses(),
                                                   callbacks, classes->ListFreeItemKinds(), parent);
}
