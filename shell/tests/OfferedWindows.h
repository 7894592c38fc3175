#pragma once

#include "core/DMSys.h"
#include "core/testsupport/TestSql.h"
#include "sales/ui/SaleBillCommands.h"
#include "shell/WindowIdTable.h"
#include "shell/ui/ClickLabel.h"
#include "shell/ui/dmSystemWin.h"
#include "shell/ui/frmNavigation_Alder.h"
#include "shell/ui/frmOPNavigation.h"

#include <QAction>
#include <QMap>
#include <QMenuBar>
#include <QPushButton>
#include <QString>

// Every window id the running program offers (start-up done), with where
// it is offered: the main menu, the navigation pages, the operation guide,
// the front desk's window commands, the work desk's counters and the
// navigation tool bar.
inline QMap<int, QString> OfferedWindowIds()
{
    QMap<int, QString> offered;
    for (QAction* a : dmSystemWin->MainMenu()->findChildren<QAction*>()) {
        const int id = TdmSystemWin::TagOf(a);
        if (id > 0 && !a->menu() && a->isVisible())
            offered.insert(id, "menu " + a->text());
    }
    for (TClickLabel* l : frmNavigation_Alder->findChildren<TClickLabel*>()) {
        const int id = TdmSystemWin::TagOf(l);
        if (id > 0 && !l->text().isEmpty() && !offered.contains(id))
            offered.insert(id, "page " + l->text());
    }
    TfrmOPNavigation guide;
    for (QPushButton* b : guide.findChildren<QPushButton*>()) {
        const int id = TdmSystemWin::TagOf(b);
        if (id > 0 && !offered.contains(id))
            offered.insert(id, "guide " + b->text());
    }
    for (const auto& [name, id] : SaleBillWindowCommands())
        if (!offered.contains(id))
            offered.insert(id, "sale bill " + name);
    for (int id : {310, 410, 610, 709})
        if (!offered.contains(id))
            offered.insert(id, "desk");
    return offered;
}

// Logs in an operator (id 5) with the right to read and write each of the
// ids.
inline void LogInWithRightsTo(const QMap<int, QString>& ids)
{
    DMSys->SetCurrentUser({"5", "tester", "3", QString()});
    for (auto it = ids.cbegin(); it != ids.cend(); ++it)
        TestSql::exec(
            "INSERT INTO BasicData_UserPurview (intPurviewID, intUserID, bitRead, bitWrite, bitRefuse) "
            "VALUES (?, 5, -1, -1, 0)",
            {TWindowIdTable::RightIdFor(it.key())});
}
