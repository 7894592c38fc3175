#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace dialink {

// Turns what the watch thread reads from the box into line events: reads are
// assembled into frames (FF, L, code, parameters), a complete assembly is
// dispatched frame by frame, and each recognised frame raises its event.
// Malformed input is dropped without a word.
class TFrameReader
{
public:
    using EventHandler = std::function<void(int code, int value)>;
    using CallerHandler = std::function<void(const std::string& number)>;

    enum class TCompleteness
    {
        Invalid,
        Incomplete,
        Complete
    };

    static constexpr int kMaxAssembly = 255;
    static constexpr int kEmptyReadsBeforeDrop = 11;
    static constexpr int kMaxFramesPerDispatch = 9;

    // events: every recognised frame; callerNumber: the decoded number, before its event.
    TFrameReader(EventHandler events, CallerHandler callerNumber);

    // A read that brought length bytes.
    void readData(const std::uint8_t* bytes, int length);
    // A read that brought nothing.
    void readEmpty();
    bool assembling() const { return m_assembling; }

    static TCompleteness completeness(const std::uint8_t* bytes, int length);

private:
    void reset();
    void dispatch();
    void recognise();

    EventHandler m_events;
    CallerHandler m_callerNumber;
    std::array<std::uint8_t, 256> m_buffer{};
    int m_length = 0;
    bool m_assembling = false;
    int m_emptyReads = 0;
};

} // namespace dialink
