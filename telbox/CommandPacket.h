#pragma once

#include <cstdint>
#include <vector>

namespace dialink {

// Builds the packets the host's commands are sent as: FF, L (the number of
// bytes after it), the command byte and the parameters.
class TCommandPacket
{
public:
    static constexpr int kCommandCount = 24;
    static constexpr int kDialCommandIndex = 14;
    static constexpr int kMaxPacket = 255;
    static constexpr int kMaxDialDigits = 32;
    static constexpr int kDefaultDialTime = 100;
    static constexpr int kMinDialTime = 80;
    static constexpr int kMaxDialTime = 150;

    // The command byte of an index 0 to 23.
    static std::uint8_t commandByte(int index);
    // The code sent for one dial character.
    static std::uint8_t dialCode(char character);
    static int clampDialTime(int time);

    // The packet of command index with length bytes of data (for the dial command: the digit text
    // ended by a zero byte, of which at most 32 characters are dialled). Empty when the index is
    // not a command or the data does not fit one packet. The data is only read.
    static std::vector<std::uint8_t> build(int index, int length, const char* data, int dialTime);
};

} // namespace dialink
