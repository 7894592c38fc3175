#pragma once

#include "platform/MifareTypes.h"

#include <QSet>
#include <QString>
#include <optional>

// A simulated Mifare Classic 1K card: 64 blocks of 16 bytes with their
// sector trailers. Key A of a sector is the first six bytes of its trailer;
// the access bytes and key B are stored but not interpreted: every sector
// behaves as in the transport configuration (key A reads and writes the data
// blocks and writes the trailer; key A itself never reads back). Block 0
// (serial number and maker data) cannot be written.
//
// Tests can mark blocks as failing to read or to write, and read or set any
// block directly (Block, SetBlock, KeyA), which a real card does not allow.
//
// Image text (the card image file of the simulated reader): 64 lines of 32
// hexadecimal digits, block 0 first; empty lines and lines starting with '#'
// are ignored. The serial number is the first four bytes of block 0
// (least significant byte first).
class TSimMifareCard
{
public:
    // A new card with the given serial: data blocks zero, every trailer
    // FF×6 / FF 07 80 69 / FF×6.
    static TSimMifareCard Blank(quint32 serial);

    quint32 Serial() const;

    MifareBlock Block(int block) const;
    void SetBlock(int block, const MifareBlock& data);
    MifareKey KeyA(int sector) const;
    void SetKeyA(int sector, const MifareKey& key);
    bool OpensWith(int sector, const MifareKey& key) const { return KeyA(sector) == key; }

    void SetReadFault(int block, bool on);
    bool HasReadFault(int block) const { return m_readFaults.contains(block); }
    void SetWriteFault(int block, bool on);
    bool HasWriteFault(int block) const { return m_writeFaults.contains(block); }

    QString ToImageText() const;
    // Nothing when the text is not a complete card image.
    static std::optional<TSimMifareCard> FromImageText(const QString& text);

    bool operator==(const TSimMifareCard& other) const { return m_blocks == other.m_blocks; }

private:
    TSimMifareCard() = default;

    std::array<MifareBlock, Mifare::BlockCount> m_blocks{};
    QSet<int> m_readFaults;
    QSet<int> m_writeFaults;
};
