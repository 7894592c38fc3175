#include "CallerNumber.h"

#include <algorithm>
#include <array>

namespace dialink {

bool TCallerNumber::isCallerCode(std::uint8_t code)
{
    return code == 0xD1 || code == 0xD2 || code == 0xD4 || code == 0xD5 || code == 0xD6;
}

std::string TCallerNumber::decode(const std::uint8_t* frame, int frameLength)
{
    if (frameLength < 3 || !isCallerCode(frame[2]))
        return {};
    const std::uint8_t code = frame[2];
    const bool plain = code == 0xD6;
    if (frameLength <= (plain ? 4 : 9))
        return {};

    // The first four bytes are a fixed field of eight digits: bytes the frame lacks read as zeros.
    std::array<std::uint8_t, 4> fixed{};
    const int sourceStart = plain ? 3 : 5;
    for (int i = 0; i < 4 && sourceStart + i < frameLength; ++i)
        fixed[i] = frame[sourceStart + i];
    const int count = std::min(plain ? 2 * frame[1] - 2 : frame[4], kMaxLength);

    std::string number;
    for (const std::uint8_t byte : fixed) {
        int first = byte / 10;
        if (first > 9)
            first = plain ? first / 10 : 9;
        number += static_cast<char>('0' + first);
        number += static_cast<char>('0' + byte % 10);
    }
    // Then packed digits, up to the character count, a half-byte above 9 or the frame's end.
    for (int i = sourceStart + 4; i < frameLength && static_cast<int>(number.size()) < count; ++i) {
        const int high = frame[i] >> 4;
        if (high > 9)
            break;
        number += static_cast<char>('0' + high);
        if (static_cast<int>(number.size()) >= count)
            break;
        const int low = frame[i] & 0x0F;
        if (low > 9)
            break;
        number += static_cast<char>('0' + low);
    }
    return number;
}

} // namespace dialink
