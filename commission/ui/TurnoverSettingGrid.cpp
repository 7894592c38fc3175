/*
 * Reads texts and inherited marks back from a settings grid and refills the job and owner boxes
 * from dm_DAO. Both boxes are filled with their signals blocked, so a caller must itself refresh
 * whatever depends on the new choice.
 */
#include "TurnoverSettingGrid.h"

#include "core/PickList.h"
#include "core/dm_DAO.h"

#include <QSignalBlocker>

namespace TurnoverSettingGrid
{
QString CellText(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

bool CellInherited(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    // The mark is kept in the item's user role; a cell without an item counts as not inherited.
    return item && item->data(Qt::UserRole).toBool();
}

QStringList ColumnTitles(const QTableWidget* grid)
{
    QStringList out;
    for (int c = 0; c < grid->columnCount(); ++c)
        out << grid->horizontalHeaderItem(c)->text();
    return out;
}

void RefillJobBox(QComboBox* box)
{
    // Must be read before clear() drops it; an empty box gives 0.
    const int job = box->currentData().toInt();
    const QSignalBlocker block(box);
    box->clear();
    TPickList jobs;
    dm_DAO->FillJobList(jobs);
    for (int i = 0; i < jobs.count(); ++i)
        box->addItem(jobs.textAt(i), jobs.idAt(i));
    const int again = box->findData(job);
    box->setCurrentIndex(again >= 0 ? again : (jobs.isEmpty() ? -1 : 0));
}

void FillJobOwners(QComboBox* box, int job)
{
    const QSignalBlocker block(box);
    box->clear();
    box->addItem(QStringLiteral("工种所属员工"), 0);
    // Job 0 means that no job is chosen, so only the first entry is offered.
    if (job != 0) {
        TPickList employees;
        dm_DAO->FillEmployeeList(employees, job);
        for (int i = 0; i < employees.count(); ++i)
            box->addItem(employees.textAt(i), employees.idAt(i));
    }
    box->setCurrentIndex(0);
}
} // namespace TurnoverSettingGrid
