#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// How the lines of a print format are laid on a visual card's surface.
struct TVisualCardFaceStyle
{
    // The card stands upright (else it lies on its long side).
    bool Portrait = false;
    // The first line's top left corner and the distance between lines, in the
    // printer's dots (300 to the inch); a row height of 0 follows the font.
    int OriginX = 0;
    int OriginY = 0;
    int RowHeight = 0;
    QString FontName;
    // Points; 0 fits the letters to the row height.
    int FontSize = 10;
};

// The card face with the lines drawn in black on a transparent card-sized
// image (85.6 x 54 mm at 300 dots to the inch). Lines that run past the card's
// edge are cut off there, as the printer would.
QImage DrawVisualCardFace(const QStringList& lines, const TVisualCardFaceStyle& style);
