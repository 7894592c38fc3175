#pragma once

#include "core/CommonFunctions.h"

#include <QString>

class QAbstractItemModel;
class QTableView;
class QTreeWidgetItem;

// Grid, combo box and tree functions the forms share. A grid is a QTableView
// showing a query (QSqlQueryModel) or a memory table (QStandardItemModel),
// directly or through a QSortFilterProxyModel; field names and types of its
// columns follow DataSetFields.

// Title-click sort of a grid over a query (connect the header's
// sectionClicked to it). Nothing happens unless the grid shows a query with
// more than one row and the column is bound to a field that is not a memo.
// The first click on a column sorts ascending, the next descending and so on;
// the header's sort indicator is the column's marker. The rows are sorted on
// the client side: all rows are fetched and a sort proxy (which the grid
// gets when it shows the query directly) orders them; a paged list
// (TSqlPageModel) reads its rows again in the column's order.
void SortGridByTitleAdo(QTableView* grid, int column);
// The same for a grid over a memory table (QStandardItemModel), which sorts
// itself (or through the grid's sort proxy).
void SortGridByTitleMemData(QTableView* grid, int column);
// The same for a grid over any other table read whole: through a sort proxy
// the grid gets.
void SortGridByTitleInView(QTableView* grid, int column);

// The record attached to a tree node (see TTreeVRec) and its fields; 0 or an
// empty text when the node or its record is missing.
void SetTreeNodeRecord(QTreeWidgetItem* node, const TTreeVRec& record);
qint32 GetTreeNodeId(const QTreeWidgetItem* node);
QString GetTreeNodeCode(const QTreeWidgetItem* node);
QString GetTreeNodeName(const QTreeWidgetItem* node);
qint32 GetTreeNodeKind(const QTreeWidgetItem* node);

// Whether the model (or the one behind its proxies) counts rows it has not
// read and reads them a page at a time as a view asks for their cells (a
// paged list): every cell asked for may read a page from the database.
bool ReadsRowsWhenAsked(const QAbstractItemModel* model);

// Column fits that never make a model read a row the grid does not show.
// The width a column's cells ask for, as the grid's own size hint gives it,
// measured over rows the model holds: for a paged list only the rows in
// view, as the grid stands now (shown or not), which the grid reads to draw
// them anyway; for any other model the rows it has read (a query's rows as
// fetched), as many as the header's resize precision lets the grid measure.
int GridCellsWidth(QTableView* grid, int column);
// A column as wide as its title and GridCellsWidth, as the grid's own
// resizeColumnToContents makes it.
void FitGridColumnToContents(QTableView* grid, int column);
// Every column the same, as the grid's own resizeColumnsToContents does (a
// last column that the header stretches is left to it).
void FitGridColumnsToContents(QTableView* grid);
// A double click on the border of a column's title fits the column with
// FitGridColumnToContents instead of the grid's own fit (which measures up
// to the header's resize precision of rows, reading them).
void FitColumnsOnBorderDoubleClick(QTableView* grid);

// Fits the widths of the columns from the first to the last index (in display
// order; a last index of 0 means the last column) to their content
// (FitGridColumnToContents), at least 40 pixels each. Nothing happens when
// the grid has one column or fewer or no rows. Always true.
bool AutoFitGridColumns(QTableView* grid, int firstIndex, int lastIndex);
