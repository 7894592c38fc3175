/*
 * Draws one row of short texts lined up with the columns of a table view. The texts lie in one
 * hash keyed by model column; a change to it ends in textsChanged, which repaints and has the
 * grid's figure fit look at the widths again. Resizing, moving or scrolling columns needs no more
 * than a repaint, because paintEvent works out each cell's place afresh from the grid or its
 * frozen view.
 */
#include "core/ui/GridFooter.h"

#include "core/DataSetFields.h"
#include "core/ui/FrozenColumns.h"
#include "core/ui/GridFigureFit.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <cmath>

TGridFooter::TGridFooter(QTableView* grid, QWidget* parent) : QWidget(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("GridFooter"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QHeaderView* header = grid->horizontalHeader();
    const auto refresh = [this] { update(); };
    connect(header, &QHeaderView::sectionResized, this, refresh);
    connect(header, &QHeaderView::sectionMoved, this, refresh);
    connect(header, &QHeaderView::geometriesChanged, this, refresh);
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, refresh);
    // A grid may have no fit object; the footer is then just painted and does not influence the
    // column widths.
    if (TGridFigureFit* fit = TGridFigureFit::Of(grid))
        fit->AddFooter(this);
}

namespace {

// Room left of and right of a footer text.
constexpr int kFooterTextMargin = 3;

} // namespace

void TGridFooter::textsChanged()
{
    update();
    if (TGridFigureFit* fit = TGridFigureFit::Of(m_grid))
        fit->Schedule();
}

bool TGridFooter::event(QEvent* event)
{
    // A footer shown again shows its texts again: the grid makes room.
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::FontChange)
        textsChanged();
    return QWidget::event(event);
}

void TGridFooter::SetText(int column, const QString& text)
{
    // Empty texts are taken out, not stored, so that the paint loop walks over columns that have
    // something to draw.
    if (text.isEmpty())
        m_texts.remove(column);
    else
        m_texts.insert(column, text);
    textsChanged();
}

void TGridFooter::SetText(const QString& fieldName, const QString& text)
{
    const int column = DataSetFields::fieldIndex(m_grid->model(), fieldName);
    if (column >= 0)
        SetText(column, text);
}

QString TGridFooter::Text(const QString& fieldName) const
{
    return Text(DataSetFields::fieldIndex(m_grid->model(), fieldName));
}

void TGridFooter::Clear()
{
    m_texts.clear();
    textsChanged();
}

QStringList TGridFooter::Texts() const
{
    QStringList texts;
    // Without a model the list is empty, not a list of empty texts.
    const int columns = m_grid->model() ? m_grid->model()->columnCount() : 0;
    for (int c = 0; c < columns; ++c)
        texts << m_texts.value(c);
    return texts;
}

QSize TGridFooter::sizeHint() const
{
    return {100, fontMetrics().height() + 8};
}

int TGridFooter::scrollingLeft() const
{
    const QWidget* cells = m_grid->viewport();
    // Both positions are taken in the shared window, so grid and footer may have different parents
    // but must lie in the same window. Cells at x 31 and a footer at x 10 give 21.
    int left = cells->mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x();
    // The frozen view covers the first cells, so 21 and a frozen width of 80 put the scrolling
    // part at 101.
    if (const QTableView* frozen = GridFrozenView(m_grid))
        left += frozen->viewport()->width();
    return left;
}

const QTableView* TGridFooter::viewShowing(int column) const
{
    // A frozen column is shown by the frozen view lying over the grid's
    // left edge; the others by the grid's own cells, which start right of
    // its row header and frame.
    const QTableView* frozen = GridFrozenView(m_grid);
    return frozen && !frozen->isColumnHidden(column) ? frozen : m_grid;
}

QRect TGridFooter::CellRect(int column) const
{
    const QHeaderView* header = m_grid->horizontalHeader();
    if (column < 0 || column >= header->count() || header->isSectionHidden(column))
        return {};
    const QTableView* shown = viewShowing(column);
    const int offset =
        shown->viewport()->mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x();
    const QHeaderView* shownHeader = shown->horizontalHeader();
    // The position already takes in the scroll offset, so a scrolled column's rect may begin left
    // of the cells; paintEvent clips it.
    return {offset + shownHeader->sectionViewportPosition(column), 0, shownHeader->sectionSize(column),
            height()};
}

QString TGridFooter::ShownText(int column) const
{
    const QRect cell = CellRect(column);
    // The width is the one paintEvent draws in: a cell of 60 leaves 60 - 6 = 54.
    return fontMetrics().elidedText(Text(column), Qt::ElideRight, cell.width() - 2 * kFooterTextMargin);
}

int TGridFooter::WidthFor(int column) const
{
    // An advance of 40.2 needs 41 + 6 = 47.
    const QString text = Text(column);
    // Elided by its exact width, not by the rounded one.
    return text.isEmpty()
               ? 0
               : int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text))) + 2 * kFooterTextMargin;
}

namespace {

// A sum stands on the right of its column, as the figures above it do; a
// caption ("合计", "共：3 人") on the left.
Qt::Alignment alignmentOf(const QString& text)
{
    return LooksLikeFigure(text) ? Qt::AlignRight : Qt::AlignLeft;
}

} // namespace

void TGridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // A QRect made of two points includes both, hence the -1 on each side.
    const QRect scrolling(QPoint(scrollingLeft(), 0), QPoint(width() - 1, height() - 1));
    p.setPen(palette().color(QPalette::ToolTipText));
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it) {
        const QRect cell = CellRect(it.key());
        if (cell.isEmpty())
            continue;
        // The clip is set anew for each text, since the hash holds frozen and scrolling columns in
        // no order.
        p.setClipRect(viewShowing(it.key()) == m_grid ? scrolling : rect());
        p.drawText(cell.adjusted(kFooterTextMargin, 0, -kFooterTextMargin, 0),
                   Qt::AlignVCenter | alignmentOf(it.value()) | Qt::TextSingleLine, ShownText(it.key()));
    }
}
