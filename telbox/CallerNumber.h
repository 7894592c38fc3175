#pragma once

#include <cstdint>
#include <string>

namespace dialink {

// Decodes the caller number of a caller-number frame (codes D1, D2, D4, D5 and
// D6): eight digits from the first four bytes (two decimal digits each), then
// decimal digits packed two to a byte, ending at a half-byte above 9, at the
// character count the frame gives, or at the frame's end.
class TCallerNumber
{
public:
    static constexpr int kMaxLength = 255;

    static bool isCallerCode(std::uint8_t code);
    // The number carried by one frame of frameLength bytes (FF, L, code, parameters); empty when
    // the frame is too short to carry one. Only the frame's own bytes are read.
    static std::string decode(const std::uint8_t* frame, int frameLength);
};

} // namespace dialink
