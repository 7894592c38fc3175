/*
 * Reports left clicks on a label through a signal and paints the small lettered tiles that serve
 * as window pictures.
 */
#include "shell/ui/ClickLabel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

void TClickLabel::mouseReleaseEvent(QMouseEvent* e)
{
    // A release outside the label does not count, so a press can be cancelled by dragging away
    // before letting go.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(e);
}

QPixmap EntryPicture(const QString& caption, int size, int colourIndex)
{
    static const QColor colours[] = {QColor(0x3b, 0x82, 0xc4), QColor(0x2e, 0x9e, 0x6b),
                                     QColor(0xd9, 0x6c, 0x2c), QColor(0x8e, 0x5a, 0xb8),
                                     QColor(0xc9, 0x45, 0x5c), QColor(0x1f, 0x9a, 0xa8),
                                     QColor(0xb8, 0x8a, 0x1e), QColor(0x5a, 0x6f, 0x8a)};
    // The index wraps round the eight colours: 8 gives the first one again, and -3 gives the same
    // one as 3.
    const QColor base = colours[qAbs(colourIndex) % 8];
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size);
    g.setColorAt(0, base.lighter(135));
    g.setColorAt(1, base.darker(110));
    QPainterPath path;
    // The one-pixel inset keeps the outline inside the pixmap. Corners scale with the tile: size
    // 40 gives a radius of 8.
    path.addRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 5.0, size / 5.0);
    p.fillPath(path, g);
    p.setPen(QPen(base.darker(140), 1));
    p.drawPath(path);
    QFont f;
    f.setPixelSize(size / 2);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, caption.left(1));
    return pm;
}
