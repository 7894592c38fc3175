#pragma once

// Reading hexadecimal text: one digit, and the byte of two digits. Upper and
// lower case are read alike; anything else is no digit (-1), and each caller
// decides what such text means to it.
#include <QChar>

namespace HexDigits {

// The value 0-15 of a hexadecimal digit; -1 for any other character.
constexpr int Value(char32_t c)
{
    if (c >= U'0' && c <= U'9')
        return int(c - U'0');
    if (c >= U'A' && c <= U'F')
        return int(c - U'A') + 10;
    if (c >= U'a' && c <= U'f')
        return int(c - U'a') + 10;
    return -1;
}

inline int Value(QChar c)
{
    return Value(char32_t(c.unicode()));
}

inline int Value(char c)
{
    return Value(char32_t(static_cast<unsigned char>(c)));
}

// The byte 0-255 of two digits, high digit first; -1 unless both are digits.
template <typename Char>
int Pair(Char high, Char low)
{
    const int hi = Value(high);
    const int lo = Value(low);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

} // namespace HexDigits
