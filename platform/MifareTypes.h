#pragma once

#include <QtGlobal>
#include <array>

// Shared shapes of a Mifare Classic 1K card as the reader libraries see it:
// 16 sectors of 4 blocks of 16 bytes; the last block of every sector (the
// trailer) holds key A (bytes 0-5), the access bytes (6-9) and key B (10-15).
using MifareKey = std::array<quint8, 6>;
using MifareBlock = std::array<quint8, 16>;

namespace Mifare {

constexpr int SectorCount = 16;
constexpr int BlocksPerSector = 4;
constexpr int BlockCount = SectorCount * BlocksPerSector;
constexpr int BlockSize = 16;

constexpr int TrailerBlock(int sector)
{
    return sector * BlocksPerSector + BlocksPerSector - 1;
}
constexpr int SectorOfBlock(int block)
{
    return block / BlocksPerSector;
}
constexpr bool IsTrailer(int block)
{
    return block % BlocksPerSector == BlocksPerSector - 1;
}

// The key every sector of a new card opens with.
constexpr MifareKey BlankKey = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// The access bytes of a new card (transport configuration: key A reads and
// writes the data blocks and writes the trailer).
constexpr std::array<quint8, 4> TransportAccessBytes = {0xFF, 0x07, 0x80, 0x69};

// A trailer with the given key A, the transport access bytes and key B of
// six 0xFF bytes.
inline MifareBlock MakeTrailer(const MifareKey& keyA)
{
    MifareBlock t{};
    for (int i = 0; i < 6; ++i)
        t[i] = keyA[i];
    for (int i = 0; i < 4; ++i)
        t[6 + i] = TransportAccessBytes[i];
    for (int i = 0; i < 6; ++i)
        t[10 + i] = 0xFF;
    return t;
}

} // namespace Mifare
