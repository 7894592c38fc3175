#pragma once

#include "platform/SimCardSlot.h"

#include <QString>
#include <array>

// A visual card: three magnetic tracks and a rewritable surface.
struct TSimVisualCard
{
    std::array<QString, 3> Tracks;
    QString Surface;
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
// what the program wrote can be read there.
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

    int CardIns() const;
    int CardOuts() const;
    int Cleanings() const;

protected:
    TSimVisualCard NewBlankCard() const override { return {}; }

private:
    bool m_attached = true;
    int m_busyMs = 0;
    int m_cardIns = 0;
    int m_cardOuts = 0;
    int m_cleanings = 0;
};
