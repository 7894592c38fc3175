/*
 * Folds a buffer into 32 bits by XOR, building each word from single bytes, so neither alignment
 * nor the machine's byte order affects the result.
 */
#include "core/vx_DataTools.h"

quint32 Tvx_DataTools::XorFoldWords(const void* buffer, int length, quint32 start)
{
    if (!buffer || length <= 0)
        return start;
    const auto* p = static_cast<const unsigned char*>(buffer);
    quint32 value = start;
    int i = 0;
    for (; i + 4 <= length; i += 4)
        value ^= quint32(p[i]) | quint32(p[i + 1]) << 8 | quint32(p[i + 2]) << 16 | quint32(p[i + 3]) << 24;
    // Left-over bytes 01 02 give 0x0201.
    quint32 rest = 0;
    for (int shift = 0; i < length; ++i, shift += 8)
        rest |= quint32(p[i]) << shift;
    return value ^ rest;
}

quint32 Tvx_DataTools::XorFoldWords(const QByteArray& buffer, quint32 start)
{
    return XorFoldWords(buffer.constData(), int(buffer.size()), start);
}
