#pragma once

#include "platform/SimCardSlot.h"
#include "platform/VisualCardFacePrinter.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <array>

// A visual card: three magnetic tracks and a rewritable surface.
struct TSimVisualCard
{
    std::array<QString, 3> Tracks;
    // The text lines printed on the surface, joined by " | ".
    QString Surface;
    // The printed face as it shows; null on a blank surface. Not kept in the
    // card file (the printer writes it beside the file as a picture).
    QImage Face;
    int Erasures = 0;

    // "track1=…", "track2=…", "track3=…", "surface=…", one a line.
    QString ToImageText() const;
    static TSimVisualCard FromImageText(const QString& text);
};

// The simulated visual-card printer behind both printer stand-ins (the
// ActiveX control of kind 1 and the library of kind 2). It holds at most one
// card and counts what it was asked to do. Tests set the card, whether a
// printer is attached and how long each command keeps the printer busy.
//
// A person trying the program uses the card file "SimVisualCard.txt" in the
// program folder: while it exists a card is in the printer; an empty file is
// a new blank card; every write to the card is saved back to the file, so
// what the program wrote can be read there. A printed face is written beside
// it as "SimVisualCard.png" (removed when the surface is erased), so a person
// can look at it.
class TSimVisualCardPrinter : public TSimCardSlot<TSimVisualCard>
{
public:
    static QString CardFileName() { return QStringLiteral("SimVisualCard.txt"); }
    // The printer the program's stand-ins talk to.
    static TSimVisualCardPrinter& Shared();

    void SetAttached(bool on);
    bool Attached() const;
    // How long every command keeps the printer busy.
    void SetBusyMs(int ms);
    int BusyMs() const;

    // ---- what the printer does (the stand-ins) ----
    // False without a card.
    bool ReadTrack(int track, QString& text);
    bool WriteTrack(int track, const QString& text);
    void CardIn();
    void CardOut();
    bool Erase();
    void Clean();
    // False without a card or without a printer attached.
    bool PrintFace(const QImage& face, const QStringList& lines, bool overPrint);
    // The picture file of the printed face: the card file's name with ".png".
    QString FacePictureFile() const;

    int CardIns() const;
    int CardOuts() const;
    int Cleanings() const;
    int FacePrints() const;

protected:
    TSimVisualCard NewBlankCard() const override { return {}; }

private:
    QString FacePictureFileLocked() const;

private:
    bool m_attached = true;
    int m_busyMs = 0;
    int m_cardIns = 0;
    int m_cardOuts = 0;
    int m_cleanings = 0;
    int m_facePrints = 0;
};

// The face printing of a simulated printer (both printer kinds print through
// it).
class TSimVisualCardFacePrinter : public IVisualCardFacePrinter
{
public:
    explicit TSimVisualCardFacePrinter(TSimVisualCardPrinter& printer) : m_printer(printer) {}
    bool PrintFace(const QImage& face, const QStringList& lines, bool overPrint) override
    {
        return m_printer.PrintFace(face, lines, overPrint);
    }

private:
    TSimVisualCardPrinter& m_printer;
};
