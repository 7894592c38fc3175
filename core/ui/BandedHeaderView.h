#pragma once

#include <QHeaderView>

// A horizontal grid header with two-level titles. A column whose title is
// "band|title" shows its own title in the lower half and the band in the
// upper half, one band across neighbouring columns with the same band
// ("金额|入账" and "金额|出帐" share "金额"); other columns use the whole
// height.
class TBandedHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit TBandedHeaderView(QWidget* parent = nullptr);

    // The band of a logical column ("" when its title has none).
    QString BandOf(int logicalIndex) const;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    QString titleOf(int logicalIndex) const;
    void drawPart(QPainter* painter, const QRect& rect, int logicalIndex, const QString& text) const;
};
