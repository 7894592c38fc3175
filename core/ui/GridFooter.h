#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

class QTableView;

// The footer row of a grid: one text under each column (a sum, a count, a
// caption), drawn under the grid's columns as they are sized, moved, hidden
// and scrolled, on the info background. Place it right under the grid. The
// texts of frozen columns stay under them; the others scroll with their
// columns and pass under the frozen part. The grid keeps each column at
// least as wide as its footer text while the footer is shown (see
// GridFigureFit.h), so that no sum is cut.
class TGridFooter : public QWidget
{
    Q_OBJECT
public:
    explicit TGridFooter(QTableView* grid, QWidget* parent = nullptr);

    QTableView* Grid() const { return m_grid; }
    // Texts by model column, or by field name (nothing when the grid has no
    // such field).
    void SetText(int column, const QString& text);
    void SetText(const QString& fieldName, const QString& text);
    QString Text(int column) const { return m_texts.value(column); }
    QString Text(const QString& fieldName) const;
    void Clear();
    // The texts by model column, empty where a column has none.
    QStringList Texts() const;

    // Where a column's text is drawn, in the footer's coordinates: under the
    // column as it is shown now (an empty rect for a hidden column).
    QRect CellRect(int column) const;
    // The text as drawn under the column's width now: cut short with "..."
    // where the column is too narrow for it.
    QString ShownText(int column) const;
    // The width a column needs to show its text whole (0 when it has none).
    int WidthFor(int column) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The view whose cells show a column: the grid, or its frozen part.
    const QTableView* viewShowing(int column) const;
    // The left edge of the part where scrolling columns are drawn.
    int scrollingLeft() const;
    // Has the grid look at its widths again.
    void textsChanged();

    QTableView* m_grid;
    QHash<int, QString> m_texts;
};
