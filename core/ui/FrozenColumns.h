#pragma once

#include <QObject>
#include <QPointer>

class QTableView;
class QWidget;

// Columns frozen at the left of a grid: a second view over the same model
// and selection lies over the grid's left edge and shows the first columns
// (in display order, hidden ones not counted), so they stay in place when
// the grid scrolls sideways. Rows, row heights, the current row, the title
// height and sorting follow the grid; clicks and double clicks on the frozen
// part reach the grid's own signals. Call again after the grid gets another
// model or other columns; a count of 0 unfreezes.
void SetGridFrozenCols(QTableView* grid, int count);
// The number of frozen columns of a grid (0 when none).
int GridFrozenCols(const QTableView* grid);
// The view that shows the frozen columns (nullptr when none are frozen).
QTableView* GridFrozenView(const QTableView* grid);

class TGridFrozenColumns : public QObject
{
    Q_OBJECT
public:
    TGridFrozenColumns(QTableView* grid, int count);

    int Count() const { return m_count; }
    QTableView* View() const { return m_view; }
    void SetCount(int count);
    // Takes in the grid's current model, columns and sizes.
    void Sync();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool alive() const;
    void bindModel();
    void syncColumns();
    void updateGeometry();
    void keepCurrentVisible();
    int frozenWidth() const;

    QTableView* m_grid;
    QTableView* m_view;
    QWidget* m_viewport;
    int m_count = 0;
    QPointer<QObject> m_boundModel;
    QPointer<QObject> m_boundSelection;
    QList<QMetaObject::Connection> m_modelLinks;
    bool m_syncing = false;
};
