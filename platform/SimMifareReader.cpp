#include "platform/SimMifareReader.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

TSimMifareReader& TSimMifareReader::Shared()
{
    static TSimMifareReader reader;
    return reader;
}

void TSimMifareReader::ChangeCardLocked(std::optional<TSimMifareCard> card)
{
    m_card = std::move(card);
    m_authSector = -1;
}

void TSimMifareReader::InsertCard(const TSimMifareCard& card)
{
    QMutexLocker lock(&m_mutex);
    ChangeCardLocked(card);
    m_cardFromFile = false;
}

void TSimMifareReader::RemoveCard()
{
    QMutexLocker lock(&m_mutex);
    ChangeCardLocked(std::nullopt);
    m_cardFromFile = false;
}

bool TSimMifareReader::HasCard()
{
    QMutexLocker lock(&m_mutex);
    RefreshFromFileLocked();
    return m_card.has_value();
}

std::optional<TSimMifareCard> TSimMifareReader::Card()
{
    QMutexLocker lock(&m_mutex);
    RefreshFromFileLocked();
    return m_card;
}

void TSimMifareReader::ModifyCard(const std::function<void(TSimMifareCard&)>& change)
{
    QMutexLocker lock(&m_mutex);
    RefreshFromFileLocked();
    if (!m_card)
        return;
    change(*m_card);
    SaveToFileLocked();
}

std::optional<TSimMifareCard> TSimMifareReader::EjectedCard() const
{
    QMutexLocker lock(&m_mutex);
    return m_ejected;
}

void TSimMifareReader::SetCardImageFile(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    if (path == m_file)
        return;
    if (m_cardFromFile)
        ChangeCardLocked(std::nullopt);
    m_file = path;
    m_cardFromFile = false;
    m_fileKnown = false;
}

QString TSimMifareReader::CardImageFile() const
{
    QMutexLocker lock(&m_mutex);
    return m_file;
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

void TSimMifareReader::RefreshFromFileLocked()
{
    if (m_file.isEmpty())
        return;
    const QFileInfo info(m_file);
    if (!info.exists()) {
        if (m_cardFromFile)
            ChangeCardLocked(std::nullopt);
        m_cardFromFile = false;
        m_fileKnown = false;
        return;
    }
    const QDateTime time = info.lastModified();
    const qint64 size = info.size();
    if (m_fileKnown && time == m_fileTime && size == m_fileSize)
        return; // unchanged (or ejected and not touched since)
    m_fileKnown = true;
    m_fileTime = time;
    m_fileSize = size;

    QFile f(m_file);
    if (!f.open(QIODevice::ReadOnly)) {
        ChangeCardLocked(std::nullopt);
        m_cardFromFile = true;
        return;
    }
    const QString text = QString::fromUtf8(f.readAll());
    f.close();
    m_cardFromFile = true;
    if (text.trimmed().isEmpty()) {
        ChangeCardLocked(TSimMifareCard::Blank(QRandomGenerator::global()->generate()));
        SaveToFileLocked();
        return;
    }
    ChangeCardLocked(TSimMifareCard::FromImageText(text));
}

void TSimMifareReader::SaveToFileLocked()
{
    if (!m_cardFromFile || !m_card || m_file.isEmpty())
        return;
    QSaveFile f(m_file);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(m_card->ToImageText().toUtf8());
    if (!f.commit())
        return;
    const QFileInfo info(m_file);
    m_fileKnown = true;
    m_fileTime = info.lastModified();
    m_fileSize = info.size();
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
    if (Mifare::SectorOfBlock(block) != m_authSector)
        return NotAuthenticated;
    if (m_card->HasReadFault(block))
        return ReadFailed;
    data = m_card->Block(block);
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
