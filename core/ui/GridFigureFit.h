#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class QAbstractItemModel;
class QAbstractItemView;
class QHeaderView;
class QTableView;
class TGridFooter;
enum class TColumnKind;

// Whether a text shows a figure: a number, grouped in thousands or not,
// after a currency sign or before a percent sign.
bool LooksLikeFigure(const QString& text);

// Keeps the figures of a grid whole: each column is at least as wide as the
// widest figure it shows and as the text of its footer, in the grid's font
// (or the cell's own) and the footer's, with the cells' margins. Figures are
// the cells of money and count columns (GridColumnKind.h), cells that tell
// such a kind of their own, and numbers in a column of no kind; text and
// date columns are measured only for their footer text.
//
// A grid gets its fit once, the first time a column's kind is set or a
// footer is put under it, and keeps it. The fit looks at the grid again
// after every fill, once the events of the fill are done: a new model, a
// reset, rows read, inserted or changed, columns laid out or resized by the
// window, the footer's texts set, the footer shown, the grid scrolled.
// Columns are only widened: one that the window or the user made wider
// stays so, and a column whose header sizes it (stretched, fitted by the
// header itself) is left to its header. The work of a look is bounded: the
// rows read since the last look (up to a number of cells) and the rows in
// view are measured, and a model that reads its rows as the view asks for them (a
// paged list) is never made to read rows that are not in view.
class TGridFigureFit : public QObject
{
    Q_OBJECT
public:
    // Cells measured in one look besides those of the rows in view.
    static constexpr int kCellsPerLook = 20000;

    // The grid's fit, made on the first call; nullptr for a view that is
    // not a table. It lives as long as the grid.
    static TGridFigureFit* Of(QAbstractItemView* grid);

    // A footer whose texts the columns must hold while it is shown.
    void AddFooter(TGridFooter* footer);
    // Looks at the grid again once the events being handled are done.
    void Schedule();
    // Forgets what was measured (the columns' kinds changed): every loaded
    // row is measured again at the next look.
    void Remeasure();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TGridFigureFit(QTableView* grid);

    bool alive() const;
    void bind();
    // Looks at the grid now.
    void fit();
    // A look after the grid scrolled: only the columns whose figures in
    // view need more than measured before are widened, so that a column the
    // user dragged narrower stays so until the next fill.
    void scheduleScrolled();
    // The width the column needs for its figures and its footer's text as
    // measured so far (0 when it needs none).
    int neededWidth(int column) const;
    void rowsChanged(int first, int last);
    void measureRows();
    using TShownColumns = QList<QPair<int, TColumnKind>>;
    void measureRow(int row, const TShownColumns& columns);
    // The columns shown, with their kinds.
    TShownColumns shownColumns() const;
    int footerWidth(int column) const;
    bool headerSizes(int column) const;

    QTableView* m_grid;
    QList<QPointer<TGridFooter>> m_footers;
    QPointer<QAbstractItemModel> m_model;
    QPointer<QHeaderView> m_header;
    QList<QMetaObject::Connection> m_links;
    // The widest figure of each column among the rows measured since the
    // last reset.
    QHash<int, int> m_widest;
    // Rows read or changed since the last look; all of them after a reset.
    bool m_all = true;
    int m_dirtyFirst = -1;
    int m_dirtyLast = -1;
    bool m_scheduled = false;
    // The next look widens every column that needs it (not only those whose
    // figures grew): a fill, a footer text or a window's widths came.
    bool m_filled = true;
    bool m_fitting = false;
};
