/*
 * Collects the bytes of several reads until they form whole frames, then reports each recognised
 * frame through the two handlers. readData() appends and asks completeness() whether to drop, wait
 * or dispatch; dispatch() cuts the buffer at each FF and lets recognise() pick the event.
 * readEmpty() must be called for reads without data, as it discards an assembly that never
 * completes. Handlers run on the calling thread, inside readData().
 */
#include "FrameReader.h"

#include "CallerNumber.h"

#include <algorithm>
#include <cstring>

namespace dialink {

namespace {

struct TCodeEvent
{
    std::uint8_t code;
    int event;
};

// Frames of one code byte (FF 01 code), in the order they are compared.
const TCodeEvent kOneCodeFrames[] = {
    {0xE3, 7},  {0xE4, 8},  {0xE7, 5},  {0xE8, 6},  {0xE9, 9},  {0xEA, 10},
    {0xD3, 15}, {0xEB, 22}, {0xE5, 11}, {0xD7, 27}, {0xE6, 29},
};

// The position in the table is the reported value, so the order matters: 0xEC gives 0, 0xBD gives
// 4 and 0xF7 gives 27.
const std::uint8_t kKeyTable[28] = {
    0xEC, 0x7D, 0x7C, 0x7B, 0xBD, 0xBC, 0xBB, 0xDD, 0xDC, 0xDB, 0xED, 0xEB, 0xAA, 0x7A,
    0x79, 0xBA, 0xB9, 0xDA, 0xD9, 0xEA, 0xE9, 0xF5, 0xF4, 0xF3, 0xF2, 0xF1, 0xF6, 0xF7,
};

int keyPosition(std::uint8_t p)
{
    const auto* found = std::find(std::begin(kKeyTable), std::end(kKeyTable), p);
    return found == std::end(kKeyTable) ? 255 : static_cast<int>(found - std::begin(kKeyTable));
}

int lineState(std::uint8_t p)
{
    switch (p) {
    case 0:
        return 0;
    case 2:
        return 1;
    case 6:
        return 2;
    case 7:
        return 3;
    default:
        return 255;
    }
}

// Values 1 to 9 stand for themselves, 10 gives 0, and 11 and 12 move down to 10 and 11. 0 is not a
// valid input and gives 255.
int dialDigit(std::uint8_t p)
{
    if (p >= 1 && p <= 9)
        return p;
    switch (p) {
    case 10:
        return 0;
    case 11:
        return 10;
    case 12:
        return 11;
    default:
        return 255;
    }
}

// Frames with one parameter (FF 02 code p): the event and its value.
bool oneParameterFrame(std::uint8_t code, std::uint8_t p, int& event, int& value)
{
    // A known code returns true even if its parameter is not, so the event is still raised, with
    // value 255. An unknown code leaves event and value untouched.
    switch (code) {
    case 0xE1:
        event = 12;
        value = keyPosition(p);
        return true;
    case 0xAB:
        event = 13;
        value = lineState(p);
        return true;
    case 0x81:
        event = 28;
        value = p;
        return true;
    case 0xD8:
        event = 16;
        value = dialDigit(p);
        return true;
    case 0xEC:
        event = 30;
        value = p <= 12 ? p : 255;
        return true;
    default:
        return false;
    }
}

int callerEvent(std::uint8_t code)
{
    switch (code) {
    case 0xD4:
        return 24;
    case 0xD5:
        return 25;
    case 0xD6:
        return 26;
    default:
        return 14;
    }
}

} // namespace

TFrameReader::TFrameReader(EventHandler events, CallerHandler callerNumber)
    : m_events(std::move(events)), m_callerNumber(std::move(callerNumber))
{}

// Counts the FF markers and adds up the lengths that follow them; a length above 32 is invalid. FF
// 01 E3 FF 02 E1 7D has 7 bytes, 2 markers and lengths adding up to 3: 7 - 2 * 2 = 3 is enough, so
// it is complete. Without the last byte only 2 remain, and it is incomplete. An FF among the
// parameters counts as a marker too.
TFrameReader::TCompleteness TFrameReader::completeness(const std::uint8_t* bytes, int length)
{
    int markers = 0;
    int following = 0;
    for (int i = 0; i < length; ++i) {
        if (bytes[i] != 0xFF)
            continue;
        ++markers;
        if (i + 1 < length) {
            if (bytes[i + 1] > 32)
                return TCompleteness::Invalid;
            following += bytes[i + 1];
        }
    }
    const int declared = length >= 2 ? bytes[1] : 0;
    if (length - 2 >= declared && length >= 3 * markers && length - 2 * markers >= following)
        return TCompleteness::Complete;
    return TCompleteness::Incomplete;
}

void TFrameReader::readData(const std::uint8_t* bytes, int length)
{
    if (length <= 0)
        return;
    m_emptyReads = 0;
    if (!m_assembling) {
        // The first read of a frame is bounded by the buffer like every
        // later one: a longer read is dropped.
        if (bytes[0] != 0xFF || length > kMaxAssembly)
            return;
        m_buffer.fill(0);
        m_length = 0;
    } else if (m_length + length > kMaxAssembly) {
        // The bytes collected so far are dropped together with the new read.
        reset();
        return;
    }
    std::memcpy(m_buffer.data() + m_length, bytes, length);
    m_length += length;

    switch (completeness(m_buffer.data(), m_length)) {
    case TCompleteness::Invalid:
        reset();
        break;
    case TCompleteness::Incomplete:
        m_assembling = true;
        break;
    case TCompleteness::Complete:
        dispatch();
        break;
    }
}

void TFrameReader::readEmpty()
{
    // Counts only during an assembly, and readData() sets the count back, so the empty reads must
    // come in a row.
    if (m_assembling && ++m_emptyReads >= kEmptyReadsBeforeDrop)
        reset();
}

void TFrameReader::reset()
{
    m_buffer.fill(0);
    m_length = 0;
    m_assembling = false;
    m_emptyReads = 0;
}

void TFrameReader::dispatch()
{
    for (int frames = 0; frames < kMaxFramesPerDispatch && m_length >= 3 && m_buffer[0] == 0xFF; ++frames) {
        recognise();
        // The next frame starts at the next FF.
        const auto* begin = m_buffer.data();
        // The search starts behind the current marker, as it would otherwise find the same frame
        // again. FF 01 E3 FF 02 E1 7D raises event 7, moves up by 3 and then raises event 12 with
        // value 1. Without another FF, skip equals m_length and the loop ends.
        const auto* next = std::find(begin + 1, begin + m_length, std::uint8_t{0xFF});
        const int skip = static_cast<int>(next - begin);
        std::memmove(m_buffer.data(), begin + skip, m_length - skip);
        m_length -= skip;
        std::fill(m_buffer.begin() + m_length, m_buffer.end(), 0);
    }
    // Frames beyond the ninth are dropped with the rest.
    reset();
}

void TFrameReader::recognise()
{
    const std::uint8_t declared = m_buffer[1];
    const std::uint8_t code = m_buffer[2];
    if (declared == 0x01) {
        for (const auto& frame : kOneCodeFrames) {
            if (frame.code == code) {
                m_events(frame.event, 0);
                return;
            }
        }
    }
    int event = 0;
    int value = 0;
    // A two-byte frame with an unknown code falls through to the caller check below.
    if (m_length >= 4 && declared == 0x02 && oneParameterFrame(code, m_buffer[3], event, value)) {
        m_events(event, value);
        return;
    }
    if (TCallerNumber::isCallerCode(code)) {
        // The limit keeps the decoder within this frame when others follow it, and within the
        // received bytes when the frame is cut short.
        const std::string number = TCallerNumber::decode(m_buffer.data(), std::min(declared + 2, m_length));
        m_callerNumber(number);
        m_events(callerEvent(code), static_cast<int>(number.size()));
    }
}

} // namespace dialink
