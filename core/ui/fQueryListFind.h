#pragma once

#include "core/QueryCondition.h"

#include <QDialog>

class QStandardItemModel;
class QTableView;
class QModelIndex;
class QPushButton;

// The condition builder of the query lists: rows of connector, column,
// comparison and value that become a condition with bound values and a
// readable caption.
class TfQueryListFind : public QDialog
{
    Q_OBJECT
public:
    explicit TfQueryListFind(QWidget* parent = nullptr);

    // Offers the visible columns of the grid, starts from the given rows
    // (11 empty ones when there are none) and shows the builder. True when
    // the operator confirmed: where then holds the condition, its caption
    // and its values, and rows the builder's rows.
    static bool Execute(QTableView* grid, TQueryWhere& where, TQueryConditionRows& rows,
                        QWidget* parent = nullptr);

    // The column table of a grid: every visible column with its index, its
    // field name (the text between "[" and "]" of the title's hint when it
    // has one), title, data type and lists.
    static TQueryColumns ColumnsOf(const QTableView* grid);

    void SetColumns(const TQueryColumns& columns);
    const TQueryColumns& Columns() const { return m_columns; }
    void SetRows(const TQueryConditionRows& rows);
    TQueryConditionRows Rows() const;
    TQueryConditionRow RowAt(int row) const;
    TQueryWhere Where() const { return m_where; }

    QTableView* Grid() const { return m_grid; }
    QStandardItemModel* Model() const { return m_model; }

    // The commands of the buttons.
    void InsertRow();
    void ClearRow();
    void ClearAll();
    void Confirm();

    // Sets a cell as choosing or typing it would: the connector key, the
    // column ID, the comparison's SQL value, or the value text (with the key
    // of a list entry).
    void SetCell(int row, int column, const QString& value, const QString& key = QString());
    // The same from a cell editor (which stays open).
    void ChangeCell(int row, int column, const QString& value, const QString& key = QString());

    // Which comparisons a data type offers (from the database).
    QList<TQuerySymbol> SymbolsFor(int dataType) const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void commitEditor();
    void setRowsToModel(const TQueryConditionRows& rows);

    TQueryColumns m_columns;
    QList<TQuerySymbol> m_symbols;
    mutable QHash<int, QList<TQuerySymbol>> m_symbolsByType;
    TQueryWhere m_where;
    QTableView* m_grid;
    QStandardItemModel* m_model;
    QPushButton* m_ok;
    bool m_editing = true;
    bool m_reverting = false;
};
