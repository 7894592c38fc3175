/*
 * Holds a card as 64 raw blocks and derives the rest from them: the serial comes out of block 0
 * and key A out of a sector's trailer, so SetBlock on either block changes them too. Blank builds
 * a card in memory, while ToImageText and FromImageText carry the blocks to text and back. Fault
 * marks lie beside the blocks and are not part of the text, so a card read from an image starts
 * without them.
 */
#include "platform/SimMifareCard.h"

#include "platform/HexDigits.h"

#include <QStringList>

TSimMifareCard TSimMifareCard::Blank(quint32 serial)
{
    TSimMifareCard card;
    MifareBlock b0{};
    // Serial undoes this byte order: 0x12345678 is stored as 78 56 34 12, and the check byte
    // becomes 78 ^ 56 ^ 34 ^ 12 = 08 (hexadecimal).
    for (int i = 0; i < 4; ++i)
        b0[i] = quint8(serial >> (8 * i));
    b0[4] = b0[0] ^ b0[1] ^ b0[2] ^ b0[3]; // check byte of the serial
    b0[5] = 0x08;                          // 1K card
    b0[6] = 0x04;
    b0[7] = 0x00;
    card.m_blocks[0] = b0;
    for (int s = 0; s < Mifare::SectorCount; ++s)
        card.m_blocks[Mifare::TrailerBlock(s)] = Mifare::MakeTrailer(Mifare::BlankKey);
    return card;
}

quint32 TSimMifareCard::Serial() const
{
    const MifareBlock& b0 = m_blocks[0];
    return quint32(b0[0]) | quint32(b0[1]) << 8 | quint32(b0[2]) << 16 | quint32(b0[3]) << 24;
}

MifareBlock TSimMifareCard::Block(int block) const
{
    Q_ASSERT(block >= 0 && block < Mifare::BlockCount);
    return m_blocks[block];
}

void TSimMifareCard::SetBlock(int block, const MifareBlock& data)
{
    Q_ASSERT(block >= 0 && block < Mifare::BlockCount);
    m_blocks[block] = data;
}

MifareKey TSimMifareCard::KeyA(int sector) const
{
    const MifareBlock& t = m_blocks[Mifare::TrailerBlock(sector)];
    MifareKey k{};
    for (int i = 0; i < 6; ++i)
        k[i] = t[i];
    return k;
}

void TSimMifareCard::SetKeyA(int sector, const MifareKey& key)
{
    // Only the first six bytes change; the access bytes and key B in the same trailer stay as they
    // were.
    MifareBlock& t = m_blocks[Mifare::TrailerBlock(sector)];
    for (int i = 0; i < 6; ++i)
        t[i] = key[i];
}

void TSimMifareCard::SetReadFault(int block, bool on)
{
    if (on)
        m_readFaults.insert(block);
    else
        m_readFaults.remove(block);
}

void TSimMifareCard::SetWriteFault(int block, bool on)
{
    if (on)
        m_writeFaults.insert(block);
    else
        m_writeFaults.remove(block);
}

QString TSimMifareCard::ToImageText() const
{
    QString text = QStringLiteral("# Simulated Mifare 1K card: 64 blocks, block 0 first\n");
    for (const MifareBlock& b : m_blocks) {
        const QByteArray bytes(reinterpret_cast<const char*>(b.data()), int(b.size()));
        text += QString::fromLatin1(bytes.toHex().toUpper()) + QLatin1Char('\n');
    }
    return text;
}

std::optional<TSimMifareCard> TSimMifareCard::FromImageText(const QString& text)
{
    TSimMifareCard card;
    int block = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Checked before any digit is used: a 65th data line would index past m_blocks, and a
        // short line would be read past its end.
        if (block >= Mifare::BlockCount || line.size() != 2 * Mifare::BlockSize)
            return std::nullopt;
        for (int i = 0; i < Mifare::BlockSize; ++i) {
            const int byte = HexDigits::Pair(line[2 * i], line[2 * i + 1]);
            if (byte < 0)
                return std::nullopt;
            card.m_blocks[block][i] = quint8(byte);
        }
        ++block;
    }
    // Too few lines are refused as well, so a half-written file never yields a card with zero
    // blocks at its end.
    if (block != Mifare::BlockCount)
        return std::nullopt;
    return card;
}
