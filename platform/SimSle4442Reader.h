#pragma once

#include "platform/SimCardSlot.h"
#include "platform/SimSle4442Card.h"

#include <QMutex>
#include <functional>
#include <optional>

// The card slot of a simulated SLE4442 contact reader, behind the stand-in
// of the contact reader library and inside the simulated serial card
// machine. It holds at most one card and answers the card operations those
// machines need. All operations are thread-safe.
//
// Inserting a card:
// - tests call InsertCard / RemoveCard / ModifyCard;
// - a person trying the program uses the card image file
//   "SimSle4442Card.txt" in the program folder: while the file exists a card
//   is in the slot, deleting (or renaming) it pulls the card out. The file
//   holds the image text described in SimSle4442Card.h. An empty file is a
//   new blank card: the reader writes its image into the file at once. Every
//   change of the card (written bytes, a new password, a used attempt) is
//   saved back, so a card made by the program stays made. A file that is not
//   a complete image counts as no card.
//
// A card is powered by the first operation after it was inserted or powered
// off; powering it (PowerOn, the answer to reset) forgets a presented
// password.
class TSimSle4442Reader : public TSimCardSlot<TSimSle4442Card>
{
public:
    static QString CardImageFileName() { return QStringLiteral("SimSle4442Card.txt"); }

    // The slot the program's contact reader library stand-in uses.
    static TSimSle4442Reader& Shared();

    // When set, every memory read fails.
    void SetReadFault(bool on);

    // ---- card operations ----
    // Whether a card is in the slot, as a status query sees it (counted).
    bool CardIn();
    int PresenceQueries() const;
    // Powers the card anew and answers its answer to reset (empty: no card).
    QByteArray PowerOn();
    void PowerOff();
    bool IsPowered() const;
    bool Read(int address, int count, QByteArray& out);
    bool Present(const QByteArray& psc);
    bool Write(int address, const QByteArray& bytes);
    bool WritePsc(const QByteArray& psc);
    // Attempts left; false without a card.
    bool ErrorCounter(int& counter);
    void Beep();
    int BeepCount() const;

protected:
    TSimSle4442Card NewBlankCard() const override { return TSimSle4442Card::Blank(); }
    void OnCardChangedLocked() override;

private:
    // The card, powered; nullptr without one.
    TSimSle4442Card* PoweredCardLocked();

    bool m_powered = false;
    bool m_readFault = false;
    int m_presenceQueries = 0;
    int m_beeps = 0;
};
