/*
 * Guards one card slot with a mutex and passes the operations on to the card in it. Card
 * operations first refresh the slot from the card image file, and those that change the card save
 * it back under the same lock. Methods ending in Locked expect the caller to hold m_mutex. The
 * reader's m_powered and the card's verified state are reset together when the card changes or is
 * powered off.
 */
#include "platform/SimSle4442Reader.h"

TSimSle4442Reader& TSimSle4442Reader::Shared()
{
    static TSimSle4442Reader reader;
    return reader;
}

void TSimSle4442Reader::OnCardChangedLocked()
{
    m_powered = false;
    if (m_card)
        m_card->PowerOff();
}

void TSimSle4442Reader::SetReadFault(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_readFault = on;
}

bool TSimSle4442Reader::CardIn()
{
    QMutexLocker lock(&m_mutex);
    ++m_presenceQueries;
    RefreshFromFileLocked();
    return m_card.has_value();
}

int TSimSle4442Reader::PresenceQueries() const
{
    QMutexLocker lock(&m_mutex);
    return m_presenceQueries;
}

TSimSle4442Card* TSimSle4442Reader::PoweredCardLocked()
{
    RefreshFromFileLocked();
    if (!m_card)
        return nullptr;
    // Only the first operation powers the card. Later ones leave it alone, so a password accepted
    // by Present still holds for the next Write.
    if (!m_powered) {
        m_card->PowerOff();
        m_powered = true;
    }
    // Points into m_card, so it may be used only while the caller holds the lock.
    return &*m_card;
}

QByteArray TSimSle4442Reader::PowerOn()
{
    QMutexLocker lock(&m_mutex);
    RefreshFromFileLocked();
    if (!m_card)
        return QByteArray();
    // Done even when the card is already powered, so a new PowerOn drops a presented password.
    m_card->PowerOff();
    m_powered = true;
    return m_card->Atr();
}

void TSimSle4442Reader::PowerOff()
{
    QMutexLocker lock(&m_mutex);
    RefreshFromFileLocked();
    if (m_card)
        m_card->PowerOff();
    m_powered = false;
}

bool TSimSle4442Reader::IsPowered() const
{
    QMutexLocker lock(&m_mutex);
    // Does not refresh from the file, so it reflects the slot as the last operation left it.
    return m_card && m_powered;
}

bool TSimSle4442Reader::Read(int address, int count, QByteArray& out)
{
    QMutexLocker lock(&m_mutex);
    TSimSle4442Card* card = PoweredCardLocked();
    // The fault is tested after PoweredCardLocked, so a failing read still powers the card.
    if (!card || m_readFault)
        return false;
    return card->Read(address, count, out);
}

bool TSimSle4442Reader::Present(const QByteArray& psc)
{
    QMutexLocker lock(&m_mutex);
    TSimSle4442Card* card = PoweredCardLocked();
    if (!card)
        return false;
    const bool ok = card->Present(psc);
    // Saved after a refusal too, because a wrong password has used up an attempt.
    SaveToFileLocked();
    return ok;
}

bool TSimSle4442Reader::Write(int address, const QByteArray& bytes)
{
    QMutexLocker lock(&m_mutex);
    TSimSle4442Card* card = PoweredCardLocked();
    // A refused write changes nothing on the card, so the file is not rewritten.
    if (!card || !card->Write(address, bytes))
        return false;
    SaveToFileLocked();
    return true;
}

bool TSimSle4442Reader::WritePsc(const QByteArray& psc)
{
    QMutexLocker lock(&m_mutex);
    TSimSle4442Card* card = PoweredCardLocked();
    if (!card || !card->WritePsc(psc))
        return false;
    SaveToFileLocked();
    return true;
}

bool TSimSle4442Reader::ErrorCounter(int& counter)
{
    QMutexLocker lock(&m_mutex);
    TSimSle4442Card* card = PoweredCardLocked();
    if (!card)
        return false;
    counter = card->ErrorCounter();
    return true;
}

void TSimSle4442Reader::Beep()
{
    QMutexLocker lock(&m_mutex);
    ++m_beeps;
}

int TSimSle4442Reader::BeepCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_beeps;
}
