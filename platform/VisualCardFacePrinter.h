#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>

// Printing on the rewritable surface of the visual card in the printer. The
// program draws the whole face (an image the size of the card, transparent
// where nothing is printed) and hands it over with the text lines it holds.
class IVisualCardFacePrinter
{
public:
    virtual ~IVisualCardFacePrinter() = default;
    // overPrint: the face goes over what the surface already shows, else the
    // surface shows the face alone. False when no card is in the printer or
    // no printer answers.
    virtual bool PrintFace(const QImage& face, const QStringList& lines, bool overPrint) = 0;
};

// The printer of this workstation: the simulated printer whose card is the
// card file "SimVisualCard.txt" in the program folder; the printed face is
// written beside it as "SimVisualCard.png".
std::shared_ptr<IVisualCardFacePrinter> CreateVisualCardFacePrinter(const QString& programFolder);
