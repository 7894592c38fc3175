/*
 * Lays out and paints a header whose column titles hold several levels. For each section,
 * paintSection draws one strip per upper level over the run of columns found by BandRange, clipped
 * to the section itself, and then the section's own title below. The levels come from splitting
 * the model's title, and LevelCount turns the deepest title into the number of lines that painting
 * and sizing share. Nothing is cached, so both work from the titles the model holds at that
 * moment.
 */
#include "core/ui/BandedHeaderView.h"

#include <QPainter>
#include <QStyleOptionHeader>

TBandedHeaderView::TBandedHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    // A header made by hand starts without clicks and highlighting, which QTableView turns on for
    // the header it makes itself.
    setSectionsClickable(true);
    setHighlightSections(true);
    setDefaultAlignment(Qt::AlignCenter);
}

QString TBandedHeaderView::titleOf(int logicalIndex) const
{
    return model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
}

QStringList TBandedHeaderView::LevelsOf(int logicalIndex) const
{
    // An empty title still splits into one empty level, so first() and last() on the result are
    // valid.
    return titleOf(logicalIndex).split(QLatin1Char('|'));
}

QString TBandedHeaderView::BandOf(int logicalIndex) const
{
    const QStringList levels = LevelsOf(logicalIndex);
    return levels.size() > 1 ? levels.first() : QString();
}

int TBandedHeaderView::LevelCount() const
{
    int depth = 1;
    // Hidden columns count too, so hiding the deepest column does not change the height of a line.
    for (int i = 0; i < count(); ++i)
        depth = qMax(depth, int(LevelsOf(i).size()));
    return depth;
}

bool TBandedHeaderView::sameBand(int logicalA, int logicalB, int level) const
{
    const QStringList a = LevelsOf(logicalA);
    const QStringList b = LevelsOf(logicalB);
    // Both columns must have the level as a band (not as their last title)
    // and agree on every level down to it.
    if (a.size() <= level + 1 || b.size() <= level + 1)
        return false;
    // Equal names under different parents do not join: "A|B|x" and "C|B|y" have the same level 1
    // but differ at level 0.
    for (int i = 0; i <= level; ++i)
        if (a.at(i) != b.at(i))
            return false;
    return true;
}

QPair<int, int> TBandedHeaderView::BandRange(int logical, int level) const
{
    if (LevelsOf(logical).size() <= level + 1)
        return {-1, -1};
    // Neighbours are sought by visual position, so a band follows the columns after they are
    // moved.
    const int own = visualIndex(logical);
    int first = own;
    int last = own;
    for (int v = own - 1; v >= 0; --v) {
        const int other = logicalIndex(v);
        if (isSectionHidden(other))
            continue;
        // A hidden column was stepped over above, while the first visible column outside the band
        // ends the run, even if the same band comes again further on.
        if (!sameBand(logical, other, level))
            break;
        first = v;
    }
    for (int v = own + 1; v < count(); ++v) {
        const int other = logicalIndex(v);
        if (isSectionHidden(other))
            continue;
        if (!sameBand(logical, other, level))
            break;
        last = v;
    }
    return {first, last};
}

void TBandedHeaderView::drawPart(QPainter* painter, const QRect& rect, int logicalIndex, const QString& text,
                                 bool leaf) const
{
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    opt.text = text;
    opt.textAlignment = Qt::AlignCenter;
    opt.sortIndicator = QStyleOptionHeader::None;
    // Bands get no arrow, just the column's own title. Ascending maps to SortDown, as in
    // QHeaderView itself.
    if (leaf && isSortIndicatorShown() && sortIndicatorSection() == logicalIndex)
        opt.sortIndicator = sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown
                                                                       : QStyleOptionHeader::SortUp;
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
}

void TBandedHeaderView::paintSection(QPainter* painter, const QRect& rect, int logical) const
{
    const QStringList levels = LevelsOf(logical);
    if (levels.size() < 2) {
        QHeaderView::paintSection(painter, rect, logical);
        return;
    }
    const int depth = LevelCount();
    // The division drops the remainder, and the last title takes it up: at height 50 and depth 3 a
    // line is 16, and a three-level column's last title gets 50 - 32 = 18.
    const int line = rect.height() / depth;

    // Each band spans the visible neighbours that share it; every column
    // paints its own slice, so the text sits in the band's middle.
    for (int level = 0; level + 1 < levels.size(); ++level) {
        const QPair<int, int> range = BandRange(logical, level);
        const int left = sectionViewportPosition(logicalIndex(range.first));
        const int lastLogical = logicalIndex(range.second);
        const int right = sectionViewportPosition(lastLogical) + sectionSize(lastLogical);
        painter->save();
        // The band's rectangle may reach far beyond this section. The clip keeps the slice from
        // painting over neighbours, and restore() lifts it before the next level.
        painter->setClipRect(rect);
        drawPart(painter, QRect(left, rect.top() + level * line, right - left, line), logical,
                 levels.at(level), false);
        painter->restore();
    }
    const int top = rect.top() + (levels.size() - 1) * line;
    drawPart(painter, QRect(rect.left(), top, rect.width(), rect.bottom() + 1 - top), logical, levels.last(),
             true);
}

QSize TBandedHeaderView::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    const QStringList levels = LevelsOf(logicalIndex);
    // The base size measures the whole title with its bars, too wide for one level.
    if (levels.size() > 1)
        // Wide enough for the column's own (last) title.
        size.setWidth(qMax(fontMetrics().horizontalAdvance(levels.last()) + 16, 40));
    // Plain titles ask for the full depth as well, because the bands beside them need it.
    const int depth = LevelCount();
    if (depth > 1)
        size.setHeight((fontMetrics().height() + 6) * depth);
    return size;
}
