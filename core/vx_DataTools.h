#pragma once

#include <QByteArray>
#include <QtGlobal>

// Checksums over raw buffers.
class Tvx_DataTools
{
public:
    Tvx_DataTools() = delete;

    // The start value XOR every whole little-endian 32-bit word of the
    // buffer, then XOR the remaining 1 to 3 bytes taken as a little-endian
    // number (high bytes zero). A length of 0 or less gives the start value.
    static quint32 XorFoldWords(const void* buffer, int length, quint32 start);
    static quint32 XorFoldWords(const QByteArray& buffer, quint32 start = 0);
};
