#include "core/ui/BandedHeaderView.h"

#include <QPainter>
#include <QStyleOptionHeader>

TBandedHeaderView::TBandedHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(true);
    setDefaultAlignment(Qt::AlignCenter);
}

QString TBandedHeaderView::titleOf(int logicalIndex) const
{
    return model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
}

QString TBandedHeaderView::BandOf(int logicalIndex) const
{
    const QString title = titleOf(logicalIndex);
    const qsizetype bar = title.indexOf(QLatin1Char('|'));
    return bar < 0 ? QString() : title.left(bar);
}

void TBandedHeaderView::drawPart(QPainter* painter, const QRect& rect, int logicalIndex,
                                 const QString& text) const
{
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    opt.text = text;
    opt.textAlignment = Qt::AlignCenter;
    opt.sortIndicator = QStyleOptionHeader::None;
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
}

void TBandedHeaderView::paintSection(QPainter* painter, const QRect& rect, int logical) const
{
    const QString band = BandOf(logical);
    if (band.isEmpty()) {
        QHeaderView::paintSection(painter, rect, logical);
        return;
    }
    const QString title = titleOf(logical).mid(band.size() + 1);
    const int half = rect.height() / 2;

    // The band spans the visible neighbours with the same band; each column
    // paints its own slice of it, so the text sits in the band's middle.
    int first = visualIndex(logical);
    int last = first;
    while (first > 0 && BandOf(logicalIndex(first - 1)) == band)
        --first;
    while (last + 1 < count() && BandOf(logicalIndex(last + 1)) == band)
        ++last;
    const int left = sectionViewportPosition(logicalIndex(first));
    const int right = sectionViewportPosition(logicalIndex(last)) + sectionSize(logicalIndex(last));
    painter->save();
    painter->setClipRect(rect);
    drawPart(painter, QRect(left, rect.top(), right - left, half), logical, band);
    painter->restore();
    drawPart(painter, QRect(rect.left(), rect.top() + half, rect.width(), rect.height() - half), logical,
             title);
}

QSize TBandedHeaderView::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    const QString band = BandOf(logicalIndex);
    if (!band.isEmpty()) {
        // Wide enough for the lower title alone.
        const QString title = titleOf(logicalIndex).mid(band.size() + 1);
        size.setWidth(qMax(fontMetrics().horizontalAdvance(title) + 16, 40));
    }
    bool anyBand = false;
    for (int i = 0; i < count() && !anyBand; ++i)
        anyBand = !BandOf(i).isEmpty();
    if (anyBand)
        size.setHeight(qMax(size.height(), fontMetrics().height() + 6) * 2);
    return size;
}
