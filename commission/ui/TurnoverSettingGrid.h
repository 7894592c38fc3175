#pragma once

#include <QComboBox>
#include <QStringList>
#include <QTableWidget>

// What the three turnover-tier windows share: reading their grids back and
// filling their job and owner boxes.
namespace TurnoverSettingGrid
{
// The text of a cell; empty for a cell without an item.
QString CellText(const QTableWidget* grid, int row, int column);
// Whether the cell shows a value inherited from the job or a general row.
bool CellInherited(const QTableWidget* grid, int row, int column);
QStringList ColumnTitles(const QTableWidget* grid);

// Refills the job box and chooses the job chosen before, else the first.
void RefillJobBox(QComboBox* box);
// "工种所属员工" (id 0) followed by the employees of the job.
void FillJobOwners(QComboBox* box, int job);
} // namespace TurnoverSettingGrid
