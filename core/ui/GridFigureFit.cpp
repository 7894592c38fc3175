/*
 * Widens the columns of a table view until the figures they show fit. Signals from the model,
 * header and scroll bar, and events of the grid, end in one queued look, fit(), which binds to the
 * current model and header, measures rows and then sets widths. The widest figure per column is
 * remembered in m_widest between looks, so a look needs to measure only new rows and those in
 * view. Two flags steer it: m_all asks for the rows from the first on, m_filled lets every column
 * be widened and not just those whose figures grew.
 */
#include "core/ui/GridFigureFit.h"

#include "core/ui/GridColumnKind.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridFunctions.h"
#include "core/ui/MoneyDelegate.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <algorithm>
#include <cmath>

namespace {

// Cells of these kinds are measured whatever their text; those of no kind must pass
// LooksLikeFigure() first.
bool fitFigureKind(TColumnKind kind)
{
    return kind == TColumnKind::Money || kind == TColumnKind::GroupedMoney || kind == TColumnKind::Count;
}

} // namespace

bool LooksLikeFigure(const QString& text)
{
    QString figure = text.trimmed();
    figure.remove(QChar(0xA5)).remove(QChar(0xFFE5)).remove(QLatin1Char(','));
    if (figure.endsWith(QLatin1Char('%')))
        figure.chop(1);
    bool number = false;
    figure.toDouble(&number);
    return number;
}

TGridFigureFit* TGridFigureFit::Of(QAbstractItemView* view)
{
    auto* grid = qobject_cast<QTableView*>(view);
    if (!grid)
        return nullptr;
    // The empty name matches a child of any name. The fit is created as the grid's child, so this
    // finds the one made earlier and the grid deletes it.
    if (auto* fit = grid->findChild<TGridFigureFit*>(QString(), Qt::FindDirectChildrenOnly))
        return fit;
    return new TGridFigureFit(grid);
}

TGridFigureFit::TGridFigureFit(QTableView* grid) : QObject(grid), m_grid(grid)
{
    // Scrolling leaves m_filled alone, so it does not undo a column the user dragged narrower.
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { scheduleScrolled(); });
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    bind();
    Schedule();
}

bool TGridFigureFit::alive() const
{
    // While the grid is being destroyed it is no longer a table view.
    return qobject_cast<const QTableView*>(static_cast<const QObject*>(m_grid)) != nullptr;
}

void TGridFigureFit::AddFooter(TGridFooter* footer)
{
    // A null or already known footer adds nothing, but a look is still queued.
    if (footer && !m_footers.contains(footer))
        m_footers << footer;
    Schedule();
}

void TGridFigureFit::Schedule()
{
    // The flag is read when the look runs, so a look already queued by scrolling becomes a full
    // one.
    m_filled = true;
    scheduleScrolled();
}

void TGridFigureFit::scheduleScrolled()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before fit(), so that a request made during the look queues another instead
            // of being lost.
            m_scheduled = false;
            fit();
        },
        Qt::QueuedConnection);
}

void TGridFigureFit::Remeasure()
{
    // The stored widths only ever grow, so they must be dropped before a smaller result can show.
    m_widest.clear();
    m_all = true;
    Schedule();
}

void TGridFigureFit::rowsChanged(int first, int last)
{
    // Changes are merged into one span: rows 5 to 7 and then 20 to 22 give 5 to 22. The test for
    // -1 (no row yet) keeps qMin from holding on to it. With m_all set a span is not needed.
    if (!m_all) {
        m_dirtyFirst = m_dirtyFirst < 0 ? first : qMin(m_dirtyFirst, first);
        m_dirtyLast = qMax(m_dirtyLast, last);
    }
    Schedule();
}

void TGridFigureFit::bind()
{
    if (!alive())
        return;
    QAbstractItemModel* model = m_grid->model();
    QHeaderView* header = m_grid->horizontalHeader();
    if (m_model == model && m_header == header)
        return;
    // A replaced model or header may live on, and its signals must no longer reach this grid's
    // fit.
    for (const QMetaObject::Connection& link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    m_model = model;
    m_header = header;
    m_widest.clear();
    m_all = true;
    m_filled = true;
    if (model) {
        // These changes can take away the widest row or renumber the columns that m_widest is
        // keyed by, so the stored widths cannot be kept.
        const auto reset = [this] { Remeasure(); };
        m_links << connect(model, &QAbstractItemModel::modelReset, this, reset)
                << connect(model, &QAbstractItemModel::layoutChanged, this, reset)
                << connect(model, &QAbstractItemModel::rowsRemoved, this, reset)
                << connect(model, &QAbstractItemModel::rowsMoved, this, reset)
                << connect(model, &QAbstractItemModel::columnsInserted, this, reset)
                << connect(model, &QAbstractItemModel::columnsRemoved, this, reset)
                << connect(model, &QAbstractItemModel::columnsMoved, this, reset)
                << connect(model, &QAbstractItemModel::rowsInserted, this,
                           [this](const QModelIndex& parent, int first, int last) {
                               // measureRow() reads top-level rows only, so rows under a parent do
                               // not matter.
                               if (!parent.isValid())
                                   rowsChanged(first, last);
                           })
                << connect(model, &QAbstractItemModel::dataChanged, this,
                           [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                               if (!topLeft.parent().isValid())
                                   rowsChanged(topLeft.row(), bottomRight.row());
                           });
    }
    if (header) {
        // Widths the window lays out (or fits to the titles) may cut a
        // figure again; a column the user is dragging narrower is left as
        // dragged until the next fill.
        m_links << connect(header, &QHeaderView::sectionResized, this, [this] {
            // m_fitting keeps the widths that fit() sets itself from queuing another look.
            if (!m_fitting && QGuiApplication::mouseButtons() == Qt::NoButton)
                Schedule();
        }) << connect(header, &QHeaderView::sectionCountChanged, this, [this] { Remeasure(); });
    }
}

bool TGridFigureFit::eventFilter(QObject* watched, QEvent* event)
{
    if (!alive())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Show:
        if (watched == m_grid)
            Schedule();
        break;
    case QEvent::FontChange:
    case QEvent::StyleChange:
        // The stored widths are pixels in the old font or style.
        if (watched == m_grid)
            Remeasure();
        break;
    case QEvent::Paint:
        // The grid got another model or header: take it in after this paint.
        if (watched == m_grid->viewport() &&
            (m_model != m_grid->model() || m_header != m_grid->horizontalHeader()))
            Schedule();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

TGridFigureFit::TShownColumns TGridFigureFit::shownColumns() const
{
    TShownColumns columns;
    const QAbstractItemModel* model = m_grid->model();
    const int count = model ? model->columnCount() : 0;
    for (int c = 0; c < count; ++c)
        if (!m_grid->isColumnHidden(c))
            columns.append({c, GridColumns::Kind(m_grid, c)});
    return columns;
}

void TGridFigureFit::measureRow(int row, const TShownColumns& columns)
{
    const QAbstractItemModel* model = m_grid->model();
    const QStyle* style = m_grid->style();
    const int gridLine = m_grid->showGrid() ? 1 : 0;
    for (const auto& [c, columnKind] : columns) {
        const QModelIndex index = model->index(row, c);
        // A cell's own kind goes before that of its column, so a text cell in a money column is
        // skipped.
        const QVariant ownKind = index.data(GridColumns::CellKindRole);
        const TColumnKind kind = ownKind.isValid() ? TColumnKind(ownKind.toInt()) : columnKind;
        if (kind == TColumnKind::Text || kind == TColumnKind::Date)
            continue;
        const QStyleOptionViewItem option = GridCellOption(m_grid, index);
        if (option.text.isEmpty() || (!fitFigureKind(kind) && !LooksLikeFigure(option.text)))
            continue;
        // The cell's text is drawn inside the focus frame's margin on either
        // side, left of the grid line.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, m_grid) + 1;
        // For example, a text 52.3 wide with a margin of 3 and a grid line needs 53 + 6 + 1 = 60.
        const int width =
            int(std::ceil(QFontMetricsF(option.font).horizontalAdvance(option.text))) + 2 * margin + gridLine;
        int& widest = m_widest[c];
        widest = qMax(widest, width);
    }
}

void TGridFigureFit::measureRows()
{
    const QAbstractItemModel* model = m_grid->model();
    const int rows = model->rowCount();
    const TShownColumns columns = shownColumns();
    if (!columns.isEmpty() && rows > 0) {
        // The rows read since the last look, as many as one look measures;
        // those of a paged list only where they are in view.
        if (!ReadsRowsWhenAsked(model) && (m_all || m_dirtyFirst >= 0)) {
            const int first = m_all ? 0 : qMax(0, m_dirtyFirst);
            // With 8 columns shown a look takes 20000 / 8 = 2500 rows, so m_all covers rows 0 to
            // 2499. Rows past the limit are not carried over to the next look; they are measured
            // once in view.
            const int perLook = qMax(1, kCellsPerLook / int(columns.size()));
            const int last = std::min({m_all ? rows - 1 : m_dirtyLast, rows - 1, first + perLook - 1});
            for (int r = first; r <= last; ++r)
                if (!m_grid->isRowHidden(r))
                    measureRow(r, columns);
        }
        // The rows in view, which the grid is about to draw.
        const int top = m_grid->rowAt(0);
        if (top >= 0) {
            // rowAt() gives -1 when the rows end above the viewport's bottom edge; the last row
            // then closes the range.
            int bottom = m_grid->rowAt(m_grid->viewport()->height() - 1);
            if (bottom < 0)
                bottom = rows - 1;
            for (int r = top; r <= bottom; ++r)
                if (!m_grid->isRowHidden(r))
                    measureRow(r, columns);
        }
    }
    m_all = false;
    m_dirtyFirst = m_dirtyLast = -1;
}

int TGridFigureFit::footerWidth(int column) const
{
    int width = 0;
    // isHidden() is true only for a footer hidden itself, so one in a window not yet shown still
    // counts. A deleted footer has become null here.
    for (const QPointer<TGridFooter>& footer : m_footers)
        if (footer && !footer->isHidden() && footer->Grid() == m_grid)
            width = qMax(width, footer->WidthFor(column));
    return width;
}

int TGridFigureFit::neededWidth(int column) const
{
    return qMax(m_widest.value(column), footerWidth(column));
}

bool TGridFigureFit::headerSizes(int column) const
{
    // In these modes the header works out the size itself.
    const QHeaderView::ResizeMode mode = m_grid->horizontalHeader()->sectionResizeMode(column);
    return mode == QHeaderView::Stretch || mode == QHeaderView::ResizeToContents;
}

void TGridFigureFit::fit()
{
    if (!alive() || m_fitting)
        return;
    bind();
    if (!m_grid->model())
        return;
    m_fitting = true;
    // Polishing applies the style's font before anything is measured with it.
    m_grid->ensurePolished();
    // Compared below to see which columns grew in this look.
    const QHash<int, int> before = m_widest;
    measureRows();
    QHeaderView* header = m_grid->horizontalHeader();
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c) || headerSizes(c))
            continue;
        // After mere scrolling, a column measured at 60 and dragged to 40 stays at 40 while
        // figures in view need up to 60; one needing 72 widens it to 72.
        if (!m_filled && m_widest.value(c) <= before.value(c))
            continue;
        const int needed = neededWidth(c);
        if (needed > header->sectionSize(c))
            m_grid->setColumnWidth(c, needed);
    }
    m_filled = false;
    m_fitting = false;
}
