#include "core/ui/GridFooter.h"

#include "core/DataSetFields.h"
#include "core/ui/FrozenColumns.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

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
}

void TGridFooter::SetText(int column, const QString& text)
{
    if (text.isEmpty())
        m_texts.remove(column);
    else
        m_texts.insert(column, text);
    update();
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
    update();
}

QStringList TGridFooter::Texts() const
{
    QStringList texts;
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
    int left = cells->mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x();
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
    return {offset + shownHeader->sectionViewportPosition(column), 0, shownHeader->sectionSize(column),
            height()};
}

namespace {

// A sum stands on the right of its column, as the figures above it do; a
// caption ("合计", "共：3 人") on the left.
Qt::Alignment alignmentOf(const QString& text)
{
    QString figure = text.trimmed();
    figure.remove(QChar(0xA5)).remove(QChar(0xFFE5)).remove(QLatin1Char(','));
    bool number = false;
    figure.toDouble(&number);
    return number ? Qt::AlignRight : Qt::AlignLeft;
}

} // namespace

void TGridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRect scrolling(QPoint(scrollingLeft(), 0), QPoint(width() - 1, height() - 1));
    p.setPen(palette().color(QPalette::ToolTipText));
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it) {
        const QRect cell = CellRect(it.key());
        if (cell.isEmpty())
            continue;
        p.setClipRect(viewShowing(it.key()) == m_grid ? scrolling : rect());
        p.drawText(cell.adjusted(3, 0, -3, 0),
                   Qt::AlignVCenter | alignmentOf(it.value()) | Qt::TextSingleLine,
                   fontMetrics().elidedText(it.value(), Qt::ElideRight, cell.width() - 6));
    }
}
