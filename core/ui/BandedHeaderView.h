#pragma once

#include <QHeaderView>
#include <QStringList>

// A horizontal grid header with multi-level titles. A column title is split
// at "|" into levels: "金额|入账" shows "入账" under "金额", and
// "提成项目|项目操作|操作名称" has three levels. Each upper level is one band
// across the neighbouring columns whose titles start with the same levels
// ("金额|入账" and "金额|出帐" share "金额"); a column's last level takes the
// rest of the header's height, so a plain title uses the whole height.
class TBandedHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit TBandedHeaderView(QWidget* parent = nullptr);

    // The top band of a logical column ("" when its title has one level).
    QString BandOf(int logicalIndex) const;
    // The levels of a column's title, top first.
    QStringList LevelsOf(int logicalIndex) const;
    // The largest number of levels among the columns (at least 1).
    int LevelCount() const;
    // The visual range [first, last] of the band a column belongs to at a
    // level above its last one; hidden columns are skipped. {-1, -1} when
    // the column has no band at that level.
    QPair<int, int> BandRange(int logicalIndex, int level) const;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    QString titleOf(int logicalIndex) const;
    bool sameBand(int logicalA, int logicalB, int level) const;
    void drawPart(QPainter* painter, const QRect& rect, int logicalIndex, const QString& text,
                  bool leaf) const;
};
