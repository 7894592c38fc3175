/*
 * Renders text lines onto a transparent image of a card, sized in printer dots, stepping down one
 * row per line.
 */
#include "devices/VisualCardFace.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int DotsPerInch = 300;
// 85.6 x 54 mm.
constexpr int CardLong = 1011;
constexpr int CardShort = 638;

} // namespace

QImage DrawVisualCardFace(const QStringList& lines, const TVisualCardFaceStyle& style)
{
    QImage face(style.Portrait ? QSize(CardShort, CardLong) : QSize(CardLong, CardShort),
                QImage::Format_ARGB32_Premultiplied);
    face.setDotsPerMeterX(qRound(DotsPerInch / 0.0254));
    face.setDotsPerMeterY(qRound(DotsPerInch / 0.0254));
    face.fill(Qt::transparent);
    QFont font(style.FontName.isEmpty() ? QStringLiteral("黑体") : style.FontName);
    // An explicit font size wins over the row height: 10 points become 10 * 300 / 72 = 41 pixels.
    // With size 0, a row height of 30 gives 24-pixel letters; with both 0, 10 points are used.
    if (style.FontSize > 0 || style.RowHeight <= 0)
        font.setPixelSize(qMax(1, (style.FontSize > 0 ? style.FontSize : 10) * DotsPerInch / 72));
    else
        font.setPixelSize(qMax(1, style.RowHeight * 4 / 5));
    QPainter painter(&face);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font, &face);
    const int step = style.RowHeight > 0 ? style.RowHeight : metrics.lineSpacing();
    int top = style.OriginY;
    for (const QString& line : lines) {
        if (top >= face.height())
            break;
        // drawText places the baseline, so the ascent is added to make OriginY the top of the
        // first line.
        painter.drawText(QPoint(style.OriginX, top + metrics.ascent()), line);
        top += step;
    }
    return face;
}
