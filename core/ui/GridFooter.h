#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

class QTableView;

// The footer row of a grid: one text under each column (a sum, a count, a
// caption), drawn under the grid's columns as they are sized, moved, hidden
// and scrolled, on the info background. Place it right under the grid.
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

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTableView* m_grid;
    QHash<int, QString> m_texts;
};
