/*
 * Plays the reader's side of a card session under one lock. Each operation that needs the card
 * first calls RefreshFromFileLocked and then works on m_card. Authenticate stores the opened
 * sector in m_authSector, and ReadBlock and WriteBlock accept only blocks of that sector, so a
 * caller must authenticate before either. OnCardChangedLocked resets that sector to -1, which no
 * valid sector equals.
 */
#include "platform/SimMifareReader.h"

#include <QRandomGenerator>

TSimMifareReader& TSimMifareReader::Shared()
{
    static TSimMifareReader reader;
    return reader;
}

TSimMifareCard TSimMifareReader::NewBlankCard() const
{
    return TSimMifareCard::Blank(QRandomGenerator::global()->generate());
}

std::optional<TSimMifareCard> TSimMifareReader::EjectedCard() const
{
    QMutexLocker lock(&m_mutex);
    return m_ejected;
}

void TSimMifareReader::SetThrowOnFault(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_throwOnFault = on;
}

bool TSimMifareReader::ThrowOnFault() const
{
    QMutexLocker lock(&m_mutex);
    return m_throwOnFault;
}

bool TSimMifareReader::CardInField()
{
    QMutexLocker lock(&m_mutex);
    ++m_presenceQueries;
    RefreshFromFileLocked();
    return m_card.has_value();
}

int TSimMifareReader::PresenceQueries() const
{
    QMutexLocker lock(&m_mutex);
    return m_presenceQueries;
}

int TSimMifareReader::RequestCard(quint32* serial)
{
    QMutexLocker lock(&m_mutex);
    // Counted before the card is looked for, so requests that find no card count too.
    ++m_presenceQueries;
    RefreshFromFileLocked();
    if (!m_card)
        return NoCard;
    if (serial)
        *serial = m_card->Serial();
    return Ok;
}

int TSimMifareReader::Authenticate(int sector, const MifareKey& key)
{
    QMutexLocker lock(&m_mutex);
    RefreshFromFileLocked();
    if (!m_card)
        return NoCard;
    if (sector < 0 || sector >= Mifare::SectorCount)
        return BadBlock;
    // A wrong key also closes the sector opened before, so reads and writes answer
    // NotAuthenticated until a later Authenticate succeeds.
    if (!m_card->OpensWith(sector, key)) {
        m_authSector = -1;
        return AuthFailed;
    }
    m_authSector = sector;
    return Ok;
}

int TSimMifareReader::ReadBlock(int block, MifareBlock& data)
{
    QMutexLocker lock(&m_mutex);
    RefreshFromFileLocked();
    if (!m_card)
        return NoCard;
    if (block < 0 || block >= Mifare::BlockCount)
        return BadBlock;
    // The range check comes first, so that SectorOfBlock gets only blocks of the card. A block of
    // another sector is refused even when its key is the same.
    if (Mifare::SectorOfBlock(block) != m_authSector)
        return NotAuthenticated;
    if (m_card->HasReadFault(block))
        return ReadFailed;
    data = m_card->Block(block);
    // The caller gets zeros in place of key A. WriteBlock stores all 16 bytes, so a trailer
    // written back just as it was read would set key A to zeros; the key must be filled in first.
    if (Mifare::IsTrailer(block))
        for (int i = 0; i < 6; ++i)
            data[i] = 0; // key A never reads back
    return Ok;
}

int TSimMifareReader::WriteBlock(int block, const MifareBlock& data)
{
    QMutexLocker lock(&m_mutex);
    RefreshFromFileLocked();
    if (!m_card)
        return NoCard;
    if (block < 0 || block >= Mifare::BlockCount)
        return BadBlock;
    if (Mifare::SectorOfBlock(block) != m_authSector)
        return NotAuthenticated;
    // Block 0 fails like a faulty block, after the authentication check, and leaves both card and
    // file untouched.
    if (block == 0 || m_card->HasWriteFault(block))
        return WriteFailed;
    m_card->SetBlock(block, data);
    SaveToFileLocked();
    return Ok;
}

void TSimMifareReader::Eject()
{
    QMutexLocker lock(&m_mutex);
    RefreshFromFileLocked();
    if (!m_card)
        return;
    // The copy is kept before the slot is emptied, since m_card no longer holds the card
    // afterwards. Ejecting with no card in the field keeps the earlier m_ejected.
    m_ejected = m_card;
    // A card from the image file stays out until the file is changed or
    // removed and put back (the file's state is remembered as seen).
    ChangeCardLocked(std::nullopt);
}

void TSimMifareReader::Beep()
{
    QMutexLocker lock(&m_mutex);
    ++m_beeps;
}

int TSimMifareReader::BeepCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_beeps;
}
