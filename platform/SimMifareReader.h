#pragma once

#include "platform/SimCardSlot.h"
#include "platform/SimMifareCard.h"

#include <QMutex>
#include <QString>
#include <functional>
#include <optional>

// The simulated contactless reader behind the stand-ins of the Mifare reader
// libraries (WSR, mwrf32 and the RF part of RCPV11). It holds at most one
// card in its field and answers the card operations those libraries need:
// card request, key-A authentication of a sector, block read and write.
// All operations are thread-safe.
//
// Inserting a card:
// - tests call InsertCard / RemoveCard / ModifyCard;
// - a person trying the running program uses the card image file. The reader
//   of the program watches the file "SimMifareCard.txt" in the program
//   folder: while the file exists it counts as a card lying on the reader,
//   deleting (or renaming) it takes the card away. The file holds the card
//   image text described in SimMifareCard.h (64 lines of 32 hex digits).
//   An empty file is a new blank card: the reader writes a blank image with
//   a random serial into it at once. Every write to the card is saved back
//   to the file, so a card made by the program stays made. A file that is
//   not a complete image counts as no card. After the reader ejects the card
//   (printer readers), the file counts as absent until it is changed or
//   removed and put back.
class TSimMifareReader : public TSimCardSlot<TSimMifareCard>
{
public:
    // Results of the card operations; the library stand-ins pass them on as
    // their error codes.
    enum Result
    {
        Ok = 0,
        NoCard = -1,
        AuthFailed = -2,
        NotAuthenticated = -3,
        ReadFailed = -4,
        WriteFailed = -5,
        BadBlock = -6,
    };

    static QString CardImageFileName() { return QStringLiteral("SimMifareCard.txt"); }

    // The reader the program's library stand-ins talk to.
    static TSimMifareReader& Shared();

    // The card last pushed out by Eject.
    std::optional<TSimMifareCard> EjectedCard() const;

    // When set, the printer-reader stand-in raises a library exception where
    // a block read or write fails, instead of answering an error code.
    void SetThrowOnFault(bool on);
    bool ThrowOnFault() const;

    // ---- card operations (the library stand-ins) ----
    int RequestCard(quint32* serial);
    // Whether a card is in the field, as a reader's status query sees it.
    bool CardInField();
    // How many card requests and status queries the reader has answered.
    int PresenceQueries() const;
    int Authenticate(int sector, const MifareKey& key);
    // Reads or writes a block of the sector authenticated last.
    int ReadBlock(int block, MifareBlock& data);
    int WriteBlock(int block, const MifareBlock& data);
    // Pushes the card out of the field (printer readers).
    void Eject();
    void Beep();
    int BeepCount() const;

protected:
    TSimMifareCard NewBlankCard() const override;
    void OnCardChangedLocked() override { m_authSector = -1; }

private:
    std::optional<TSimMifareCard> m_ejected;
    int m_authSector = -1;
    int m_beeps = 0;
    int m_presenceQueries = 0;
    bool m_throwOnFault = false;
};
