/*
 * Turns a command index and its data into one packet of bytes. The index picks the command byte
 * from a fixed table, then build goes one of three ways: no data, dial text translated character
 * by character, or bytes copied unchanged. Nothing is kept between calls, and an empty vector
 * means the request was refused.
 */
#include "CommandPacket.h"

#include <algorithm>
#include <cstring>

namespace dialink {

namespace {

const std::uint8_t kCommandBytes[TCommandPacket::kCommandCount] = {
    0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6D,
    0x6E, 0x21, 0x11, 0x12, 0x01, 0x02, 0x03, 0x6C, 0x22, 0x60, 0x6F, 0x23,
};

const std::uint8_t kDialCommand = 0x11;

} // namespace

std::uint8_t TCommandPacket::commandByte(int index)
{
    // The index is not checked here; build tests it before calling.
    return kCommandBytes[index];
}

std::uint8_t TCommandPacket::dialCode(char character)
{
    const char upper =
        (character >= 'a' && character <= 'z') ? static_cast<char>(character - 'a' + 'A') : character;
    if (upper >= '0' && upper <= '9')
        return static_cast<std::uint8_t>(upper - '0');
    switch (upper) {
    case '*':
        return 0x0A;
    case '#':
        return 0x0B;
    case 'P':
        return 0x0C;
    case 'B':
        return 0x0D;
    case 'C':
        return 0x0E;
    default:
        return static_cast<std::uint8_t>(upper);
    }
}

int TCommandPacket::clampDialTime(int time)
{
    return std::clamp(time, kMinDialTime, kMaxDialTime);
}

std::vector<std::uint8_t> TCommandPacket::build(int index, int length, const char* data, int dialTime)
{
    if (index < 0 || index >= kCommandCount || length < 0 || (length > 0 && !data))
        return {};
    const std::uint8_t command = commandByte(index);
    std::vector<std::uint8_t> packet{0xFF, 0x01, command};
    // L stays 1, and even the dial command then carries no time byte.
    if (length == 0)
        return packet;

    if (command == kDialCommand) {
        // The digits are encoded into the packet; the host's text stays as it is. The text ends at
        // its zero byte even when the length says more.
        const int digits = static_cast<int>(strnlen(data, std::min(length, kMaxDialDigits)));
        // L counts command, time and digits: "12*#" at time 100 gives FF 06 11 64 01 02 0A 0B.
        packet[1] = static_cast<std::uint8_t>(digits + 2);
        packet.push_back(static_cast<std::uint8_t>(dialTime));
        for (int i = 0; i < digits; ++i)
            packet.push_back(dialCode(data[i]));
        return packet;
    }

    // The three leading bytes count too, so at most 252 data bytes fit, with L at 253.
    if (length > kMaxPacket - 3)
        return {};
    packet[1] = static_cast<std::uint8_t>(length + 1);
    packet.insert(packet.end(), data, data + length);
    return packet;
}

} // namespace dialink
