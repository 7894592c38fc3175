// Dialink against the simulated box: driver binding and opening, command
// packets, device frames and line events, caller numbers, and the audio threads.

#include "Dialink.h"
#include "FrameReader.h"
#include "InUseLatch.h"
#include "TestHarness.h"
#include "sim/DialusbSim.h"

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <iomanip>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Upper limit in milliseconds for one wait. A wait ends as soon as its condition holds, so only a
// failing test uses the time up.
const int kWait = 10000;

// One posted message, reduced to its code and value. The defaulted comparison lets whole event
// lists be compared in order.
struct TEvent
{
    int code;
    std::intptr_t value;
    bool operator==(const TEvent&) const = default;
};

using Events = std::vector<TEvent>;

std::ostream& operator<<(std::ostream& out, const TEvent& e)
{
    return out << "(" << e.code << "," << e.value << ")";
}

// harness::show() finds this operator by argument-dependent lookup: the element type ties the
// vector to this namespace.
std::ostream& operator<<(std::ostream& out, const Events& events)
{
    for (const auto& e : events)
        out << e;
    return out;
}

// There is no operator<< for Bytes, so CHECK_EQ compares and prints byte strings as text: {0xFF,
// 0x01} becomes "ff 01 ".
std::string hex(const Bytes& bytes)
{
    std::ostringstream out;
    // setw holds for one output only and is set again for each byte. The cast is needed because an
    // unsigned char would be written as a character.
    for (const unsigned char b : bytes)
        out << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(b) << ' ';
    return out.str();
}

// The host's window: keeps every message Dialink posts to it.
class THost
{
public:
    // A window closes the box before it goes: messages may still be on their way to it.
    ~THost() { EndVkUsb(); }

    // The context is this host's address, so the host must not move or go while messages can still
    // come.
    DialinkWindow window() { return {&THost::receive, this}; }

    // Runs inside the receiver for every event, on Dialink's message thread.
    std::function<void(const TEvent&)> onEvent;

    bool waitForEvents(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(kWait),
                                  [&] { return m_events.size() >= count; });
    }

    // Returns a copy, so the caller can compare it without holding the lock. The message number is
    // checked here, on the caller's thread, and not in receive().
    Events events()
    {
        std::lock_guard lock(m_mutex);
        for (const unsigned message : m_messages)
            CHECK_EQ(message, 1803u);
        return m_events;
    }

private:
    static void receive(void* context, unsigned int message, std::uintptr_t wparam, std::intptr_t lparam)
    {
        auto* host = static_cast<THost*>(context);
        const TEvent event{static_cast<int>(wparam), lparam};
        // The handler runs before the event is recorded and without the mutex. So when
        // waitForEvents() returns, the handler of each counted event has finished and what it
        // stored can be read.
        if (host->onEvent)
            host->onEvent(event);
        std::lock_guard lock(host->m_mutex);
        host->m_messages.push_back(message);
        host->m_events.push_back(event);
        host->m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<unsigned> m_messages;
    Events m_events;
};

// The host's output stream for recordings.
class TSink
{
public:
    DialinkSink sink() { return {&TSink::write, this}; }
    std::function<void()> onWrite;

    Bytes bytes()
    {
        std::lock_guard lock(m_mutex);
        return m_bytes;
    }

private:
    static void write(void* context, const unsigned char* bytes, int count)
    {
        auto* sink = static_cast<TSink*>(context);
        // Called before the bytes are stored and without the lock, so onWrite may call into the
        // library or read bytes() without blocking itself.
        if (sink->onWrite)
            sink->onWrite();
        std::lock_guard lock(sink->m_mutex);
        // The bytes are copied, so the sink does not depend on the caller's buffer after this
        // call.
        sink->m_bytes.insert(sink->m_bytes.end(), bytes, bytes + count);
    }

    std::mutex m_mutex;
    Bytes m_bytes;
};

// Opens the box for telephony and waits until the watch thread has drained what the box held.
void openTelephony(DialinkWindow& window)
{
    REQUIRE(InitVkUsbTelDev(&window) == 1);
    // Frames queued before this first empty read could be dropped together with what the box held
    // at its opening, so a test sends its own only after this wait.
    REQUIRE(dialusb_sim_wait_empty_reads(1, kWait) == 1);
}

// The box sends these reads, one after another without a pause; returns when the watch thread
// has dealt with the last one.
void boxSends(const std::vector<Bytes>& reads)
{
    // The reads are joined into one run of bytes and a list of lengths; an empty read becomes a
    // length of 0, an entry that brings nothing.
    Bytes bytes;
    std::vector<int> lengths;
    for (const Bytes& read : reads) {
        bytes.insert(bytes.end(), read.begin(), read.end());
        lengths.push_back(static_cast<int>(read.size()));
    }
    dialusb_sim_queue_reads(bytes.data(), lengths.data(), static_cast<int>(lengths.size()));
    // The frames have been read by now, but their events may still be on the way to the host.
    // Tests close the box or wait for events before they look at them.
    REQUIRE(dialusb_sim_wait_reads_taken(kWait) == 1);
}

// The bytes count up across the chunks and wrap at 256: two chunks of 64 from 0x40 run from 0x40
// to 0xBF, so a lost or swapped chunk shows.
void queueRecords(int count, int chunk, unsigned char first)
{
    Bytes bytes;
    for (int i = 0; i < count * chunk; ++i)
        bytes.push_back(static_cast<unsigned char>(first + i));
    const std::vector<int> lengths(count, chunk);
    dialusb_sim_queue_records(bytes.data(), lengths.data(), count);
}

// The simulator answers with the length of the whole packet, so the local buffer must hold all of
// it. The longest packet expected here has 255 bytes; an index without a packet gives an empty
// result.
Bytes written(int index)
{
    unsigned char packet[512];
    const int length = dialusb_sim_written(index, packet, sizeof packet);
    return length < 0 ? Bytes{} : Bytes(packet, packet + length);
}

struct TReplayCall
{
    Bytes bytes;
    int wait = 0;
};

// The buffer holds 1024 bytes and the largest chunk expected is 800, so no call is cut. An unknown
// index gives no bytes and a wait of 0.
TReplayCall replayCall(int index)
{
    static unsigned char bytes[1024];
    TReplayCall call;
    const int length = dialusb_sim_replay(index, &call.wait, bytes, sizeof bytes);
    if (length > 0)
        call.bytes.assign(bytes, bytes + length);
    return call;
}

// Checks on the way that the returned length and the terminator agree, which means that
// ReadCallId() has to end the text even when there is no number.
std::string callerNumber()
{
    char buffer[DIALINK_CALLER_NUMBER_SIZE];
    const int length = ReadCallId(buffer);
    CHECK_EQ(static_cast<int>(std::strlen(buffer)), length);
    return std::string(buffer);
}

// Mirrors a byte bit by bit: bit 0 goes to bit 7, bit 1 to bit 6, and so on. 0x01 becomes 0x80 and
// 0x0F becomes 0xF0.
unsigned char reversed(unsigned char b)
{
    unsigned char r = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (b & (1 << bit))
            r = static_cast<unsigned char>(r | (0x80 >> bit));
    return r;
}

// --- driver binding and opening ------------------------------------------------

TEST_CASE(missingDriverFailsEveryOpening)
{
    THost host;
    DialinkWindow window = host.window();
    // The variable works on the next opening, not just on the first in the process: further down,
    // an opening succeeds once it has been removed.
    setenv("DIALINK_DRIVER", "/nonexistent/libdialusb.so", 1);
    CHECK_EQ(InitVkUsb(1, &window), 0);
    CHECK_EQ(InitVkUsbTelDev(&window), 0);
    // The third argument, here 1, makes no difference to the result, as the driver is missing
    // before a thread could matter.
    CHECK_EQ(TestInitVkUsb(1, &window, 1), 0);
    CHECK_EQ(GetVkUsbDeviceStatus(), 0);

    // Only an absolute path is taken: a bare name would be looked up along the search path.
    setenv("DIALINK_DRIVER", "libdialusb.so", 1);
    CHECK_EQ(InitVkUsbTelDev(&window), 0);
    CHECK_EQ(dialusb_sim_open_count(), 0);

    // The failed openings left the box free.
    unsetenv("DIALINK_DRIVER");
    CHECK_EQ(InitVkUsbTelDev(&window), 1);
}

TEST_CASE(driverLackingAFunctionIsNotUsed)
{
    THost host;
    DialinkWindow window = host.window();
    setenv("DIALINK_DRIVER", DIALUSB_NOREPLAY_PATH, 1);
    CHECK_EQ(InitVkUsb(1, &window), 0);
    CHECK_EQ(InitVkUsbTelDev(&window), 0);
    // Each kind of opening has to refuse the driver, including the one that would start no thread.
    CHECK_EQ(TestInitVkUsb(1, &window, 0), 0);
    CHECK_EQ(GetVkUsbDeviceStatus(), 0);
    CHECK_EQ(SendCmd(0, 0, nullptr), 0);

    // The incomplete driver was never asked to open its device.
    void* driver = dlopen(DIALUSB_NOREPLAY_PATH, RTLD_NOW | RTLD_LOCAL);
    REQUIRE(driver != nullptr);
    // The count is looked up in this very library. Calling dialusb_sim_open_count() directly would
    // ask the simulator that the test itself is linked with.
    auto openCount = reinterpret_cast<int (*)()>(dlsym(driver, "dialusb_sim_open_count"));
    REQUIRE(openCount != nullptr);
    CHECK_EQ(openCount(), 0);
    dlclose(driver);

    unsetenv("DIALINK_DRIVER");
    CHECK_EQ(InitVkUsbTelDev(&window), 1);
}

TEST_CASE(deviceThatDoesNotOpen)
{
    THost host;
    DialinkWindow window = host.window();
    dialusb_sim_set_open_result(0);
    CHECK_EQ(InitVkUsbTelDev(&window), 0);
    CHECK_EQ(InitVkUsb(1, &window), 0);
    CHECK_EQ(GetVkUsbDeviceStatus(), 0);
    dialusb_sim_set_open_result(1);
    CHECK_EQ(InitVkUsbTelDev(&window), 1);
    // The simulated driver counts only openings that succeed, so the two refused ones do not
    // appear.
    CHECK_EQ(dialusb_sim_open_count(), 1);
}

TEST_CASE(exportsBeforeOpeningDoNothing)
{
    THost host;
    unsigned char status[16] = {};
    const unsigned char audio[3] = {1, 2, 3};
    TSink sink;
    const DialinkSink target = sink.sink();
    // Both texts start with a letter, so that an empty string afterwards is the work of the call
    // and not the initial state.
    char number[DIALINK_CALLER_NUMBER_SIZE] = "x";
    char name[DIALINK_CALLER_NAME_SIZE] = "x";

    CHECK_EQ(SendCmd(0, 0, nullptr), 0);
    CHECK_EQ(SendCmd(14, 4, "12*#"), 0);
    CHECK_EQ(ReadStatus(5, status), 0);
    CHECK_EQ(StartPlay(3, audio), 0);
    CHECK_EQ(StartRecord(&target), 0);
    CHECK_EQ(UsbPnpDector(1, 2), 0);
    CHECK_EQ(ReadCallId(number), 0);
    CHECK_EQ(number[0], '\0');
    CHECK_EQ(ReadCIDName(name), 0);
    CHECK_EQ(name[0], '\0');
    // Stopping reports 1 when nothing runs, unlike the starting and sending calls above, which
    // answer 0 without an open box.
    CHECK_EQ(StopPlay(), 1);
    CHECK_EQ(StopRecord(), 1);
    CHECK_EQ(GetVkUsbDeviceStatus(), 0);
    CHECK_EQ(EndVkUsb(), 0);
    CHECK_EQ(dialusb_sim_written_count(), 0);
    CHECK_EQ(dialusb_sim_read_calls(), 0);
    CHECK(host.events().empty());
}

TEST_CASE(telephonyOpeningNeedsAWindow)
{
    CHECK_EQ(InitVkUsbTelDev(nullptr), 3);
    const DialinkWindow noReceiver{nullptr, nullptr};
    // A window whose receiver is null is treated like no window at all: both give 3, and the
    // driver is not opened.
    CHECK_EQ(InitVkUsbTelDev(&noReceiver), 3);
    CHECK_EQ(GetVkUsbDeviceStatus(), 0);
    CHECK_EQ(dialusb_sim_open_count(), 0);
}

TEST_CASE(openEndAndOpenAgain)
{
    THost host;
    DialinkWindow window = host.window();
    CHECK_EQ(InitVkUsbTelDev(&window), 1);
    CHECK_EQ(GetVkUsbDeviceStatus(), 1);
    // The telephony opening uses mode 2 by itself, while InitVkUsb() passes on the mode of its
    // caller, as the 7 further down shows.
    CHECK_EQ(dialusb_sim_last_mode(), 2);
    // The driver is given the address of the host's own structure, so the pointers are compared
    // and not the contents.
    CHECK(dialusb_sim_last_window() == &window);

    // The box is in use until EndVkUsb.
    CHECK_EQ(InitVkUsb(1, &window), 0);
    // The telephony opening tells a box in use (2) from a failure (0); the other two openings
    // answer 0 for both.
    CHECK_EQ(InitVkUsbTelDev(&window), 2);
    CHECK_EQ(TestInitVkUsb(1, &window, 0), 0);
    // The box in use is reported before the window is looked at: null gives 2 here, but 3 when the
    // box is free.
    CHECK_EQ(InitVkUsbTelDev(nullptr), 2);
    // The refused openings did not reach the driver at all. It would have counted them as bad
    // calls, and the check after each case expects none.
    CHECK_EQ(dialusb_sim_open_count(), 1);

    CHECK_EQ(EndVkUsb(), 1);
    CHECK_EQ(GetVkUsbDeviceStatus(), 0);
    CHECK_EQ(dialusb_sim_close_count(), 1);
    CHECK_EQ(dialusb_sim_is_open(), 0);
    // The first closing answered 1; with nothing left to close the answer is 0 and the driver is
    // not called again.
    CHECK_EQ(EndVkUsb(), 0);

    CHECK_EQ(InitVkUsbTelDev(&window), 1);
    CHECK_EQ(EndVkUsb(), 1);
    CHECK_EQ(InitVkUsb(7, &window), 1);
    CHECK_EQ(dialusb_sim_last_mode(), 7);
    CHECK_EQ(GetVkUsbDeviceStatus(), 1);
    CHECK_EQ(EndVkUsb(), 1);
    // Three openings succeeded: two for telephony and one with mode 7. Each has its own closing.
    CHECK_EQ(dialusb_sim_open_count(), 3);
    CHECK_EQ(dialusb_sim_close_count(), 3);
}

// Only the telephony opening insists on a window; without one the events go nowhere.
TEST_CASE(openingWithoutAWindow)
{
    CHECK_EQ(InitVkUsb(1, nullptr), 1);
    REQUIRE(dialusb_sim_wait_empty_reads(1, kWait) == 1);
    // An off-hook frame and a caller frame go through the reader although nobody receives their
    // events.
    boxSends({{0xFF, 0x01, 0xE3}, {0xFF, 0x0A, 0xD1, 0x00, 0x0B, 0x0C, 0x19, 0x09, 0x1E, 0x13, 0x8F, 0x00}});
    const unsigned char audio[2] = {1, 2};
    CHECK_EQ(StartPlay(2, audio), 1);
    REQUIRE(dialusb_sim_wait_replays(1, kWait) == 1);
    CHECK_EQ(EndVkUsb(), 1);
    // The number is decoded and kept even though no window could be told about it, and it outlives
    // the closing.
    CHECK_EQ(callerNumber(), std::string("12250930138"));
}

TEST_CASE(openingWithoutWatchAndReadStatus)
{
    THost host;
    DialinkWindow window = host.window();
    // The 0 leaves out the watch thread, which would otherwise take the queued bytes before
    // ReadStatus() could.
    CHECK_EQ(TestInitVkUsb(3, &window, 0), 1);
    CHECK_EQ(GetVkUsbDeviceStatus(), 1);

    // With no watch thread, ReadStatus alone reads the box.
    Bytes twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back(static_cast<unsigned char>(0xA0 + i));
    const int lengths[1] = {20};
    dialusb_sim_queue_reads(twenty.data(), lengths, 1);

    unsigned char buffer[32];
    // The fill value makes a write past the 16 bytes visible in buffer[16].
    std::memset(buffer, 0xEE, sizeof buffer);
    // 20 bytes are wanted and queued, but one call brings at most 16. The other four wait in the
    // box, so the next call starts with 0xB0.
    CHECK_EQ(ReadStatus(20, buffer), 16);
    CHECK_EQ(hex(Bytes(buffer, buffer + 16)), hex(Bytes(twenty.begin(), twenty.begin() + 16)));
    CHECK_EQ(buffer[16], 0xEE);
    CHECK_EQ(ReadStatus(2, buffer), 2);
    CHECK_EQ(hex(Bytes(buffer, buffer + 2)), hex({0xB0, 0xB1}));
    CHECK_EQ(ReadStatus(0, buffer), 0);
    CHECK_EQ(ReadStatus(4, nullptr), 0);
    // A length of 0 and a null buffer are refused before the driver is called, so four
    // ReadStatus() calls made two reads.
    CHECK_EQ(dialusb_sim_read_calls(), 2);

    // The simulated driver answers 3 * 1000 + 4, which shows that both arguments arrive in their
    // order.
    CHECK_EQ(UsbPnpDector(3, 4), 3004);
    CHECK_EQ(EndVkUsb(), 1);
    CHECK_EQ(dialusb_sim_read_calls(), 2);
}

// --- command packets -----------------------------------------------------------

TEST_CASE(commandPackets)
{
    struct TRow
    {
        const char* name;
        int index;
        std::string data;
        int length;
        int result;
        Bytes packet; // empty: nothing written
    };
    const std::string forty = "0123456789012345678901234567890123456789";
    // The second byte counts what follows it: the code 0x11, the dial time 100 and 32 digits make
    // 34. The 100 is the time that main() sets before each case.
    Bytes fortyPacket{0xFF, 34, 0x11, 100};
    for (int i = 0; i < 32; ++i)
        fortyPacket.push_back(static_cast<unsigned char>(i % 10));
    // 0xFD is 253: one code byte and 252 data bytes. With the two leading bytes the packet has
    // 255, and one more data byte is refused.
    Bytes fullPacket{0xFF, 0xFD, 0x01};
    fullPacket.insert(fullPacket.end(), 252, 0xAB);

    // Index 14 translates its text: digits become 0 to 9, * and # become 0x0A and 0x0B, P, B and C
    // of either case become 0x0C, 0x0D and 0x0E, and other characters stay. A zero byte ends the
    // text, so "12\0 9" with length 5 sends two digits and a length byte of 4. Without digits the
    // dial time is left out too. The other indexes send their data unchanged, zero bytes included.
    const std::vector<TRow> rows = {
        {"dial 12*#", 14, "12*#", 4, 1, {0xFF, 0x06, 0x11, 100, 0x01, 0x02, 0x0A, 0x0B}},
        {"dial letters of any case", 14, "p9bC", 4, 1, {0xFF, 0x06, 0x11, 100, 0x0C, 0x09, 0x0D, 0x0E}},
        {"dial other characters unchanged", 14, "1-2", 3, 1, {0xFF, 0x05, 0x11, 100, 0x01, '-', 0x02}},
        {"dial the first 32 of 40", 14, forty, 40, 1, fortyPacket},
        {"dial ends at the text's end",
         14,
         std::string("12\0 9", 5),
         5,
         1,
         {0xFF, 0x04, 0x11, 100, 0x01, 0x02}},
        {"dial without digits", 14, "", 0, 1, {0xFF, 0x01, 0x11}},
        {"first command", 0, "", 0, 1, {0xFF, 0x01, 0x61}},
        {"last command", 23, "", 0, 1, {0xFF, 0x01, 0x23}},
        {"command 13", 13, "", 0, 1, {0xFF, 0x01, 0x21}},
        {"data sent unchanged",
         15,
         std::string("\x00\xFF\x7Fz", 4),
         4,
         1,
         {0xFF, 0x05, 0x12, 0x00, 0xFF, 0x7F, 'z'}},
        {"252 bytes fill the packet", 16, std::string(252, '\xAB'), 252, 1, fullPacket},
        {"253 bytes are refused", 16, std::string(253, '\xAB'), 253, 0, {}},
        {"300 bytes are refused", 17, std::string(300, 'x'), 300, 0, {}},
        {"index 24 is no command", 24, "", 0, 0, {}},
        {"negative index", -1, "", 0, 0, {}},
        {"negative length", 15, "12", -2, 0, {}},
    };

    THost host;
    DialinkWindow window = host.window();
    REQUIRE(TestInitVkUsb(1, &window, 0) == 1);
    for (const TRow& row : rows) {
        harness::currentRow() = row.name;
        // The log grows over all rows, so each row measures from the count before its call; that
        // count is also the index of the packet it adds.
        const int before = dialusb_sim_written_count();
        // The host's bytes in a buffer of exactly their size, so that any write or over-read shows.
        std::vector<char> hostData(row.data.begin(), row.data.end());
        const std::vector<char> original = hostData;
        // A row without data passes a null pointer, which is accepted together with a length of 0.
        CHECK_EQ(SendCmd(row.index, row.length, hostData.empty() ? nullptr : hostData.data()), row.result);
        CHECK(hostData == original);
        if (row.packet.empty()) {
            // A refused command must not leave even a partial packet behind.
            CHECK_EQ(dialusb_sim_written_count(), before);
        } else {
            CHECK_EQ(dialusb_sim_written_count(), before + 1);
            CHECK_EQ(hex(written(before)), hex(row.packet));
        }
    }
    harness::currentRow().clear();

    // A dial text in read-only memory is only read.
    CHECK_EQ(SendCmd(14, 4, "12*#"), 1);
}

TEST_CASE(dialTimeIsKeptBetween80And150)
{
    // Each pair holds the time asked for and the time returned. Values outside the range move to
    // its nearer end, so 60 and -5 both give 80.
    const int rows[][2] = {{60, 80}, {200, 150}, {80, 80}, {150, 150}, {120, 120}, {-5, 80}};
    for (const auto& row : rows) {
        harness::currentRow() = std::to_string(row[0]);
        CHECK_EQ(SetDTMFDialTime(row[0]), row[1]);
    }
    harness::currentRow().clear();

    THost host;
    DialinkWindow window = host.window();
    REQUIRE(TestInitVkUsb(1, &window, 0) == 1);
    // The setting is made after the opening and still applies to the next dial packet. It outlasts
    // the case, so main() sets 100 again before each one.
    SetDTMFDialTime(60);
    CHECK_EQ(SendCmd(14, 1, "5"), 1);
    // The fourth byte is the raised time 80, not the 60 asked for. The length byte 3 covers the
    // code, the time and one digit.
    CHECK_EQ(hex(written(0)), hex({0xFF, 0x03, 0x11, 80, 0x05}));
}

TEST_CASE(shortWriteIsReported)
{
    THost host;
    DialinkWindow window = host.window();
    REQUIRE(TestInitVkUsb(1, &window, 0) == 1);
    // Command 0 without data is a packet of three bytes (FF 01 61), so a driver that reports 2 has
    // written one too few.
    dialusb_sim_set_write_result(2);
    CHECK_EQ(SendCmd(0, 0, nullptr), 0);
    dialusb_sim_set_write_result(-1);
    CHECK_EQ(SendCmd(0, 0, nullptr), 1);
}

// --- device frames and line events -------------------------------------------------

TEST_CASE(deviceFramesPostLineEvents)
{
    struct TRow
    {
        const char* name;
        std::vector<Bytes> reads;
        Events events;
        const char* number = nullptr; // caller number afterwards, when given
    };
    // 0x0A counts the ten bytes after it and 0x0B announces 11 digits. The next four bytes are
    // read as decimal values, 0C 19 09 1E giving 12 25 09 30; the following ones are read by half
    // bytes, 13 giving 1 and 3, and 8F giving 8 and the end mark F. Together that is 12250930138.
    const Bytes caller{0xFF, 0x0A, 0xD1, 0x00, 0x0B, 0x0C, 0x19, 0x09, 0x1E, 0x13, 0x8F, 0x00};
    const Bytes callerHead(caller.begin(), caller.begin() + 8);
    const Bytes callerTail(caller.begin() + 8, caller.end());
    // The empty reads go between the two halves of the caller frame. After ten the tail still
    // completes it; at the eleventh the head is dropped, the tail alone starts no frame, and only
    // the frame added at the end gives an event.
    std::vector<Bytes> tenEmpty(10), elevenEmpty(11);
    std::vector<Bytes> afterTen{callerHead}, afterEleven{callerHead};
    afterTen.insert(afterTen.end(), tenEmpty.begin(), tenEmpty.end());
    afterTen.push_back(callerTail);
    afterEleven.insert(afterEleven.end(), elevenEmpty.begin(), elevenEmpty.end());
    afterEleven.push_back(callerTail);
    afterEleven.push_back({0xFF, 0x01, 0xE3});
    // Markers followed by 0 keep an assembly incomplete until it passes 255 bytes.
    std::vector<Bytes> overflow(16, Bytes{0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF,
                                          0x00, 0xFF, 0x00, 0xFF, 0x00});
    // 16 reads of 16 bytes make 256, one above the limit. This last frame shows that the reader
    // starts afresh after dropping them.
    overflow.push_back({0xFF, 0x01, 0xE3});
    // Ten frames that complete only with the second read.
    Bytes tenFramesHead, tenFramesTail{0x01, 0xE3};
    for (int i = 0; i < 5; ++i)
        tenFramesHead.insert(tenFramesHead.end(), {0xFF, 0x01, 0xE3});
    // The single marker at the end keeps the whole first read waiting. The tail completes it as
    // the sixth frame, then brings three more E3 frames and one E4, ten in all. The lost tenth
    // would have been the event {8, 0}.
    tenFramesHead.push_back(0xFF);
    for (int i = 0; i < 3; ++i)
        tenFramesTail.insert(tenFramesTail.end(), {0xFF, 0x01, 0xE3});
    tenFramesTail.insert(tenFramesTail.end(), {0xFF, 0x01, 0xE4});
    // Every entry of the key table, each at its own position.
    const Bytes keyTable{0xEC, 0x7D, 0x7C, 0x7B, 0xBD, 0xBC, 0xBB, 0xDD, 0xDC, 0xDB, 0xED, 0xEB, 0xAA, 0x7A,
                         0x79, 0xBA, 0xB9, 0xDA, 0xD9, 0xEA, 0xE9, 0xF5, 0xF4, 0xF3, 0xF2, 0xF1, 0xF6, 0xF7};
    std::vector<Bytes> keyFrames;
    Events keyEvents;
    for (std::size_t i = 0; i < keyTable.size(); ++i) {
        // The event carries the position of the key in the table, not its byte: 0xEC gives 0 and
        // 0xF7 gives 27.
        keyFrames.push_back({0xFF, 0x02, 0xE1, keyTable[i]});
        keyEvents.push_back({12, static_cast<std::intptr_t>(i)});
    }

    // A value of 255 reports a byte that is not known for its frame, such as key 0x00 or line
    // state 0x01; frame 81 passes its byte on as it is. A length byte of 32 is accepted, so the
    // reader goes on waiting and takes the next frame as part of it, while 33 drops the read at
    // once. For caller frames the announced count, the mark F and the end of the frame each limit
    // the digits: a frame of 8 bytes that announces 11 digits gives 10.
    const std::vector<TRow> rows = {
        {"FF 01 E3", {{0xFF, 0x01, 0xE3}}, {{7, 0}}},
        {"every one-code frame",
         {{0xFF, 0x01, 0xE4},
          {0xFF, 0x01, 0xE7},
          {0xFF, 0x01, 0xE8},
          {0xFF, 0x01, 0xE9},
          {0xFF, 0x01, 0xEA},
          {0xFF, 0x01, 0xD3},
          {0xFF, 0x01, 0xEB},
          {0xFF, 0x01, 0xE5},
          {0xFF, 0x01, 0xD7},
          {0xFF, 0x01, 0xE6}},
         {{8, 0}, {5, 0}, {6, 0}, {9, 0}, {10, 0}, {15, 0}, {22, 0}, {11, 0}, {27, 0}, {29, 0}}},
        {"digit frames",
         {{0xFF, 0x02, 0xD8, 0x0A},
          {0xFF, 0x02, 0xD8, 0x05},
          {0xFF, 0x02, 0xD8, 0x0B},
          {0xFF, 0x02, 0xD8, 0x0C},
          {0xFF, 0x02, 0xD8, 0x00}},
         {{16, 0}, {16, 5}, {16, 10}, {16, 11}, {16, 255}}},
        {"key frames",
         {{0xFF, 0x02, 0xE1, 0x7D},
          {0xFF, 0x02, 0xE1, 0xEC},
          {0xFF, 0x02, 0xE1, 0xF7},
          {0xFF, 0x02, 0xE1, 0x00}},
         {{12, 1}, {12, 0}, {12, 27}, {12, 255}}},
        {"line state frames",
         {{0xFF, 0x02, 0xAB, 0x00},
          {0xFF, 0x02, 0xAB, 0x02},
          {0xFF, 0x02, 0xAB, 0x06},
          {0xFF, 0x02, 0xAB, 0x07},
          {0xFF, 0x02, 0xAB, 0x01}},
         {{13, 0}, {13, 1}, {13, 2}, {13, 3}, {13, 255}}},
        {"value frames",
         {{0xFF, 0x02, 0x81, 0x5A}, {0xFF, 0x02, 0xEC, 0x0C}, {0xFF, 0x02, 0xEC, 0x0D}},
         {{28, 0x5A}, {30, 12}, {30, 255}}},
        {"every key of the key table", keyFrames, keyEvents},
        {"81 values above 127 stay positive",
         {{0xFF, 0x02, 0x81, 0x80}, {0xFF, 0x02, 0x81, 0xC8}, {0xFF, 0x02, 0x81, 0xFE}},
         {{28, 128}, {28, 200}, {28, 254}}},
        {"the next frame starts at the second FF",
         {{0xFF, 0x01, 0xE3, 0x00, 0x00, 0xFF, 0x01, 0xE4}, {0xFF, 0x02, 0xAB, 0x02, 0x77, 0xFF, 0x01, 0xE4}},
         {{7, 0}, {8, 0}, {13, 1}, {8, 0}}},
        {"a length byte above 32 makes the whole read invalid",
         {{0xFF, 0x01, 0xE3, 0xFF, 0x21, 0xE4}, {0xFF, 0x01, 0xE4}},
         {{8, 0}}},
        {"a length byte of 32 waits for its frame", {{0xFF, 0x20, 0xE3}, {0xFF, 0x01, 0xE4}}, {}},
        {"frame over three reads", {{0xFF}, {0x01}, {0xE3}}, {{7, 0}}},
        {"two frames in one read", {{0xFF, 0x01, 0xE3, 0xFF, 0x02, 0xAB, 0x02}}, {{7, 0}, {13, 1}}},
        {"unknown frame before a known one", {{0xFF, 0x01, 0x50, 0xFF, 0x01, 0xE4}}, {{8, 0}}},
        {"length byte 0x40 is dropped", {{0xFF, 0x40, 0xE3}, {0xFF, 0x01, 0xE3}}, {{7, 0}}},
        {"frame over two reads", {{0xFF, 0x02}, {0xE1, 0x7D}}, {{12, 1}}},
        {"read that starts no frame is dropped", {{0x01, 0xE3, 0x02}, {0xFF, 0x01, 0xE3}}, {{7, 0}}},
        {"assembly over 255 bytes is dropped", overflow, {{7, 0}}},
        {"ten frames in one assembly: the tenth is lost", {tenFramesHead, tenFramesTail}, Events(9, {7, 0})},
        {"caller number", {caller}, {{14, 11}}, "12250930138"},
        {"caller number over two reads", {callerHead, callerTail}, {{14, 11}}, "12250930138"},
        {"caller frame after 10 empty reads", afterTen, {{14, 11}}, "12250930138"},
        {"caller frame dropped after 11 empty reads", afterEleven, {{7, 0}}},
        {"caller number of D2, D4 and D5",
         {{0xFF, 0x0A, 0xD2, 0x00, 0x0B, 0x0C, 0x19, 0x09, 0x1E, 0x13, 0x8F, 0x00},
          {0xFF, 0x0A, 0xD4, 0x00, 0x0B, 0x0C, 0x19, 0x09, 0x1E, 0x13, 0x8F, 0x00},
          {0xFF, 0x0A, 0xD5, 0x00, 0x0A, 0x0C, 0x19, 0x09, 0x1E, 0x13, 0x8F, 0x00}},
         {{14, 11}, {24, 11}, {25, 10}},
         "1225093013"},
        {"first digit above 9 is 9",
         {{0xFF, 0x0A, 0xD1, 0x00, 0x0B, 0x96, 0x19, 0x09, 0x1E, 0x13, 0x8F, 0x00}},
         {{14, 11}},
         "90250930138"},
        {"plain caller number D6",
         {{0xFF, 0x06, 0xD6, 0x0C, 0x19, 0x09, 0x1E, 0x13}},
         {{26, 10}},
         "1225093013"},
        {"D6 byte above 99", {{0xFF, 0x06, 0xD6, 0x96, 0x19, 0xFA, 0x1E, 0x13}}, {{26, 10}}, "1025203013"},
        {"digits end at F",
         {{0xFF, 0x0A, 0xD1, 0x00, 0x0B, 0x0C, 0x19, 0x09, 0x1E, 0x1F, 0x00, 0x00}},
         {{14, 9}},
         "122509301"},
        {"number ends with its frame",
         {{0xFF, 0x08, 0xD1, 0x00, 0x0B, 0x0C, 0x19, 0x09, 0x1E, 0x13, 0xFF, 0x01, 0xE3}},
         {{14, 10}, {7, 0}},
         "1225093013"},
        {"too short a caller frame clears the number",
         {caller, {0xFF, 0x03, 0xD1, 0x00, 0x08}},
         {{14, 11}, {14, 0}},
         ""},
    };

    for (const TRow& row : rows) {
        harness::currentRow() = row.name;
        THost host;
        DialinkWindow window = host.window();
        openTelephony(window);
        boxSends(row.reads);
        // The box is closed before the comparison, so the list of events is final and one too many
        // would show as well.
        CHECK_EQ(EndVkUsb(), 1);
        CHECK_EQ(host.events(), row.events);
        if (row.number)
            CHECK_EQ(callerNumber(), std::string(row.number));
        // The counters must start at 0 for the next row: openTelephony() waits for the first empty
        // read, and an old count would end that wait at once.
        dialusb_sim_reset();
        // The reset has put the scale back to 100, so the short waits are set again.
        dialusb_sim_set_wait_scale(10);
    }
}

// A read the driver reports as failed counts as a read that brought nothing.
TEST_CASE(driverReadFailuresCountAsEmptyReads)
{
    const Bytes caller{0xFF, 0x0A, 0xD1, 0x00, 0x0B, 0x0C, 0x19, 0x09, 0x1E, 0x13, 0x8F, 0x00};
    struct TRow
    {
        const char* name;
        int failures; // failed reads between the two halves of a caller frame
        Events events;
    };
    const std::vector<TRow> rows = {
        {"10 failed reads keep the frame", 10, {{14, 11}, {7, 0}}},
        {"the 11th failed read drops it", 11, {{7, 0}}},
    };
    for (const TRow& row : rows) {
        harness::currentRow() = row.name;
        THost host;
        DialinkWindow window = host.window();
        openTelephony(window);
        // The frame is split after 8 of its 12 bytes. The failures add only lengths, because a
        // failed read takes no bytes: the buffer ends up with 15 bytes for 8, 4 and 3.
        Bytes bytes(caller.begin(), caller.begin() + 8);
        std::vector<int> lengths{8};
        for (int i = 0; i < row.failures; ++i)
            lengths.push_back(-5);
        bytes.insert(bytes.end(), caller.begin() + 8, caller.end());
        lengths.push_back(4);
        bytes.insert(bytes.end(), {0xFF, 0x01, 0xE3});
        lengths.push_back(3);
        // Queued directly, since boxSends() derives each length from a byte string and cannot
        // express a failure.
        dialusb_sim_queue_reads(bytes.data(), lengths.data(), static_cast<int>(lengths.size()));
        REQUIRE(dialusb_sim_wait_reads_taken(kWait) == 1);
        CHECK_EQ(EndVkUsb(), 1);
        CHECK_EQ(host.events(), row.events);
        dialusb_sim_reset();
        dialusb_sim_set_wait_scale(10);
    }

    // ReadStatus copies nothing of a failed read.
    THost host;
    DialinkWindow window = host.window();
    REQUIRE(TestInitVkUsb(1, &window, 0) == 1);
    const int failed[1] = {-3};
    // The bytes may be null here, because an entry with a negative length does not read them.
    dialusb_sim_queue_reads(nullptr, failed, 1);
    unsigned char buffer[16];
    std::memset(buffer, 0xEE, sizeof buffer);
    CHECK_EQ(ReadStatus(4, buffer), 0);
    CHECK_EQ(buffer[0], 0xEE);
}

// The reader itself: a first read longer than its buffer is dropped, whoever passes it.
TEST_CASE(frameReaderBoundsItsFirstRead)
{
    Events events;
    // The reader is used without a box or threads: its events arrive during readData(), so the
    // list needs no lock. The second callback takes texts, which do not matter here.
    dialink::TFrameReader reader(
        [&](int code, int value) {
            events.push_back({code, value});
        },
        [](const std::string&) {});
    // The buffer starts with a complete frame, so the read can only be dropped for its length and
    // not for its content.
    Bytes longRead(300, 0x00);
    longRead[0] = 0xFF;
    longRead[1] = 0x01;
    longRead[2] = 0xE3;
    reader.readData(longRead.data(), static_cast<int>(longRead.size()));
    CHECK(!reader.assembling());
    CHECK(events.empty());
    // 255 bytes still fit: the frame is read.
    reader.readData(longRead.data(), 255);
    CHECK_EQ(events, (Events{{7, 0}}));
    // A following frame is added to the events already there, so the zeros after the first frame
    // left nothing behind.
    const Bytes next{0xFF, 0x01, 0xE4};
    reader.readData(next.data(), 3);
    CHECK_EQ(events, (Events{{7, 0}, {8, 0}}));
}

TEST_CASE(openingDropsWhatTheBoxHeld)
{
    const Bytes stale{0xFF, 0x01, 0xE3};
    const int lengths[1] = {3};
    // Queued before the opening, this frame stands for what the box still holds from earlier. If
    // it were kept, the list below would start with {7, 0}.
    dialusb_sim_queue_reads(stale.data(), lengths, 1);
    THost host;
    DialinkWindow window = host.window();
    openTelephony(window);
    boxSends({{0xFF, 0x01, 0xE4}});
    EndVkUsb();
    CHECK_EQ(host.events(), (Events{{8, 0}}));
}

TEST_CASE(callerNumberIsCopiedWithItsEnd)
{
    THost host;
    DialinkWindow window = host.window();
    openTelephony(window);
    boxSends({{0xFF, 0x0A, 0xD1, 0x00, 0x0B, 0x0C, 0x19, 0x09, 0x1E, 0x13, 0x8F, 0x00}});
    // The number stays readable after the box is closed.
    CHECK_EQ(EndVkUsb(), 1);
    CHECK_EQ(host.events(), (Events{{14, 11}}));

    char buffer[DIALINK_CALLER_NUMBER_SIZE];
    std::memset(buffer, 'x', sizeof buffer);
    CHECK_EQ(ReadCallId(buffer), 11);
    CHECK_EQ(std::string(buffer), std::string("12250930138"));
    // The 11 digits and the terminator fill positions 0 to 11, so position 12 is the first that
    // must be untouched.
    CHECK_EQ(buffer[12], 'x');

    char name[DIALINK_CALLER_NAME_SIZE];
    std::memset(name, 'x', sizeof name);
    CHECK_EQ(ReadCIDName(name), 0);
    CHECK_EQ(name[0], '\0');
    // Without a name only the terminator is written.
    CHECK_EQ(name[1], 'x');
}

// The receiver may call back into the library: messages are posted, so the
// threads that post them never wait for the host.
TEST_CASE(receiverMayCallTheLibrary)
{
    // Each replay call takes 5 ms, so the 200 chunks of the audio below last at least a second and
    // the key frame arrives while it is still playing.
    dialusb_sim_set_replay(5, -1);
    THost host;
    std::string numberInReceiver;
    int stopResult = -1;
    // This runs on the message thread. The results are compared only after waitForEvents() has
    // counted the events and the box is closed.
    host.onEvent = [&](const TEvent& event) {
        if (event.code == 14)
            numberInReceiver = callerNumber();
        if (event.code == 12)
            stopResult = StopPlay();
    };
    DialinkWindow window = host.window();
    openTelephony(window);

    boxSends({{0xFF, 0x0A, 0xD1, 0x00, 0x0B, 0x0C, 0x19, 0x09, 0x1E, 0x13, 0x8F, 0x00}});
    const Bytes audio(800 * 200, 0x55);
    REQUIRE(StartPlay(static_cast<int>(audio.size()), audio.data()) == 1);
    REQUIRE(dialusb_sim_wait_replays(1, kWait) == 1);
    boxSends({{0xFF, 0x02, 0xE1, 0x7D}});
    // The four events are the caller number, the start of the replay, the key, and the stop that
    // the key handler caused.
    REQUIRE(host.waitForEvents(4));
    CHECK_EQ(EndVkUsb(), 1);

    const Events events = host.events();
    REQUIRE(events.size() == 4);
    CHECK_EQ(events[0], (TEvent{14, 11}));
    CHECK_EQ(events[1], (TEvent{17, 160000}));
    CHECK_EQ(events[2], (TEvent{12, 1}));
    // Only the code is compared, because the value depends on how many chunks had gone out when
    // the stop came.
    CHECK_EQ(events[3].code, 19);
    CHECK_EQ(numberInReceiver, std::string("12250930138"));
    CHECK_EQ(stopResult, 1);
}

TEST_CASE(receiverMayCloseTheBox)
{
    THost host;
    int endResult = -1;
    // The closing comes from the message thread itself, so it must not wait for the delivery of
    // the very event that is being handled.
    host.onEvent = [&](const TEvent& event) {
        if (event.code == 8)
            endResult = EndVkUsb();
    };
    DialinkWindow window = host.window();
    openTelephony(window);
    const unsigned char onHook[3] = {0xFF, 0x01, 0xE4};
    const int lengths[1] = {3};
    // boxSends() would wait for a further read after this one, which may never begin because the
    // receiver closes the box.
    dialusb_sim_queue_reads(onHook, lengths, 1);
    REQUIRE(host.waitForEvents(1));
    // The result is already set, since the host records an event only after its handler has
    // returned.
    CHECK_EQ(endResult, 1);
    CHECK_EQ(GetVkUsbDeviceStatus(), 0);
    CHECK_EQ(dialusb_sim_is_open(), 0);
    CHECK_EQ(host.events(), (Events{{8, 0}}));
}

// --- audio ------------------------------------------------------------------------

TEST_CASE(replayPlaysInChunks)
{
    struct TRow
    {
        const char* name;
        int length;
        std::vector<int> sizes;
        std::vector<int> waits;
    };
    // Full chunks have 800 bytes and wait 20 for each byte of the whole audio, 1700 * 20 = 34000;
    // a shorter last chunk waits 20 for each byte of its own, 100 * 20 = 2000. Audio of 1600 bytes
    // has no shorter chunk, so both wait 32000.
    const std::vector<TRow> rows = {
        {"1700 bytes", 1700, {800, 800, 100}, {34000, 34000, 2000}},
        {"1600 bytes", 1600, {800, 800}, {32000, 32000}},
        {"100 bytes", 100, {100}, {2000}},
        {"no bytes", 0, {}, {}},
    };
    for (const TRow& row : rows) {
        harness::currentRow() = row.name;
        THost host;
        DialinkWindow window = host.window();
        REQUIRE(TestInitVkUsb(1, &window, 0) == 1);
        Bytes audio;
        // The added i / 256 shifts the pattern with every 256 bytes, and the second chunk starts
        // with 227 instead of 0, so repeated or swapped chunks do not pass.
        for (int i = 0; i < row.length; ++i)
            audio.push_back(static_cast<unsigned char>(i * 7 + i / 256));
        const Bytes original = audio;

        CHECK_EQ(StartPlay(row.length, audio.data()), 1);
        // The start event 17 and the end event 18 come in each row, also for audio of no bytes,
        // which makes no replay call.
        REQUIRE(host.waitForEvents(2));
        CHECK_EQ(EndVkUsb(), 1);
        CHECK_EQ(host.events(), (Events{{17, row.length}, {18, row.length}}));
        CHECK(audio == original);

        // A REQUIRE, because the loop below uses the expected sizes to index the calls.
        REQUIRE(dialusb_sim_replay_count() == static_cast<int>(row.sizes.size()));
        int offset = 0;
        for (std::size_t i = 0; i < row.sizes.size(); ++i) {
            const TReplayCall call = replayCall(static_cast<int>(i));
            CHECK_EQ(static_cast<int>(call.bytes.size()), row.sizes[i]);
            CHECK_EQ(call.wait, row.waits[i]);
            Bytes expected;
            // The expected bytes are computed from the copy made before the call, so a library
            // that reversed the host's buffer in place would not pass unseen.
            for (int b = 0; b < row.sizes[i]; ++b)
                expected.push_back(reversed(original[offset + b]));
            CHECK(call.bytes == expected);
            offset += row.sizes[i];
        }
        dialusb_sim_reset();
        dialusb_sim_set_wait_scale(10);
    }
}

TEST_CASE(replaySendsBitReversedBytesAndKeepsTheHostBuffer)
{
    THost host;
    DialinkWindow window = host.window();
    REQUIRE(TestInitVkUsb(1, &window, 0) == 1);
    const unsigned char audio[3] = {0x01, 0x80, 0x0F};
    // The same buffer played twice sounds the same twice.
    for (int run = 0; run < 2; ++run) {
        CHECK_EQ(StartPlay(3, audio), 1);
        // The simulator counts over the whole case, so the second run waits for two calls and
        // reads the one at index 1.
        REQUIRE(dialusb_sim_wait_replays(run + 1, kWait) == 1);
        CHECK_EQ(hex(replayCall(run).bytes), hex({0x80, 0x01, 0xF0}));
        CHECK_EQ(hex(Bytes(audio, audio + 3)), hex({0x01, 0x80, 0x0F}));
        // Each run posts a start and an end event. Waiting for both keeps the next StartPlay()
        // from stopping a run that is not over.
        REQUIRE(host.waitForEvents(2 * (run + 1)));
    }
    // A negative length and a null buffer are refused, whereas a length of 0 is a valid, empty
    // replay.
    CHECK_EQ(StartPlay(-1, audio), 0);
    CHECK_EQ(StartPlay(3, nullptr), 0);
}

TEST_CASE(stopPlayEndsTheReplayOnce)
{
    // With 5 ms for each of the 200 chunks there is ample time to stop in the middle.
    dialusb_sim_set_replay(5, -1);
    THost host;
    DialinkWindow window = host.window();
    REQUIRE(TestInitVkUsb(1, &window, 0) == 1);
    CHECK_EQ(StopPlay(), 1); // nothing playing

    const Bytes audio(800 * 200, 0x33);
    CHECK_EQ(StartPlay(static_cast<int>(audio.size()), audio.data()), 1);
    REQUIRE(dialusb_sim_wait_replays(1, kWait) == 1);
    CHECK_EQ(StopPlay(), 1);
    // No chunk goes out after StopPlay() has returned, so this count is final and the stop event
    // must report exactly that many chunks of 800 bytes.
    const int played = dialusb_sim_replay_count();
    CHECK(played < 200);
    // Stopping again is answered with 1 but adds no second stop event, as the list below shows.
    CHECK_EQ(StopPlay(), 1);
    CHECK_EQ(EndVkUsb(), 1);
    CHECK_EQ(host.events(), (Events{{17, 160000}, {19, played * 800}}));
}

TEST_CASE(newReplayOrEndStopsTheRunningOne)
{
    dialusb_sim_set_replay(5, -1);
    THost host;
    DialinkWindow window = host.window();
    REQUIRE(TestInitVkUsb(1, &window, 0) == 1);
    const Bytes longAudio(800 * 200, 0x33);
    const Bytes shortAudio(3, 0x11);

    CHECK_EQ(StartPlay(static_cast<int>(longAudio.size()), longAudio.data()), 1);
    REQUIRE(dialusb_sim_wait_replays(1, kWait) == 1);
    // Starting a replay while another runs stops the older one first, so its stop event 19 comes
    // before the new start event 17.
    CHECK_EQ(StartPlay(3, shortAudio.data()), 1);
    REQUIRE(host.waitForEvents(4));
    // All chunks so far belong to the first run except the last, the single call of the 3-byte
    // audio.
    const int firstRun = dialusb_sim_replay_count() - 1;

    // EndVkUsb during a replay: the run still ends with its one event.
    CHECK_EQ(StartPlay(static_cast<int>(longAudio.size()), longAudio.data()), 1);
    // Counts the chunks of the first run, the one of the short run and the first of this run, so
    // the long audio is surely playing when the box is closed.
    REQUIRE(dialusb_sim_wait_replays(firstRun + 2, kWait) == 1);
    CHECK_EQ(EndVkUsb(), 1);
    // Takes away the first run and the one short call, which leaves the chunks of the third run.
    const int thirdRun = dialusb_sim_replay_count() - firstRun - 1;

    CHECK_EQ(
        host.events(),
        (Events{{17, 160000}, {19, firstRun * 800}, {17, 3}, {18, 3}, {17, 160000}, {19, thirdRun * 800}}));
}

TEST_CASE(recordingWritesToTheSink)
{
    THost host;
    DialinkWindow window = host.window();
    REQUIRE(TestInitVkUsb(1, &window, 0) == 1);
    queueRecords(3, 64, 0x10);
    TSink sink;
    const DialinkSink target = sink.sink();
    CHECK_EQ(StartRecord(&target), 1);
    // The wait ends when a further record read has begun, so the sink has been given all three
    // chunks before the recording stops.
    REQUIRE(dialusb_sim_wait_records_taken(kWait) == 1);
    CHECK_EQ(StopRecord(), 1);
    CHECK_EQ(StopRecord(), 1);
    CHECK_EQ(EndVkUsb(), 1);

    // The end event reports the bytes written, 3 * 64 = 192. The second StopRecord() adds no
    // event.
    CHECK_EQ(host.events(), (Events{{20, 0}, {21, 192}}));
    Bytes expected;
    for (int i = 0; i < 192; ++i)
        expected.push_back(static_cast<unsigned char>(0x10 + i));
    CHECK(sink.bytes() == expected);
    // A recording without a sink is refused. The box is closed by now as well.
    CHECK_EQ(StartRecord(nullptr), 0);
}

TEST_CASE(secondRecordingWritesToTheSecondSink)
{
    THost host;
    DialinkWindow window = host.window();
    REQUIRE(TestInitVkUsb(1, &window, 0) == 1);
    TSink first, second;
    const DialinkSink firstTarget = first.sink();
    const DialinkSink secondTarget = second.sink();

    queueRecords(1, 64, 0x00);
    CHECK_EQ(StartRecord(&firstTarget), 1);
    REQUIRE(dialusb_sim_wait_records_taken(kWait) == 1);
    // Starting the second recording ends the first, whose end event then comes before the new
    // start event.
    CHECK_EQ(StartRecord(&secondTarget), 1);
    // Queued only after the second start, so the first recording cannot take these chunks.
    queueRecords(2, 64, 0x40);
    REQUIRE(dialusb_sim_wait_records_taken(kWait) == 1);
    CHECK_EQ(StopRecord(), 1);
    CHECK_EQ(EndVkUsb(), 1);

    CHECK_EQ(host.events(), (Events{{20, 0}, {21, 64}, {20, 0}, {21, 128}}));
    CHECK_EQ(first.bytes().size(), 64u);
    const Bytes secondBytes = second.bytes();
    CHECK_EQ(secondBytes.size(), 128u);
    // The second pair of chunks starts at 0x40 and the first at 0x00, so this byte shows that the
    // sinks were not mixed up.
    CHECK_EQ(static_cast<int>(secondBytes.front()), 0x40);
}

// The sink runs on the record thread: stopping from there is refused instead of waiting for itself.
TEST_CASE(sinkCannotStopItsOwnRecording)
{
    THost host;
    DialinkWindow window = host.window();
    REQUIRE(TestInitVkUsb(1, &window, 0) == 1);
    TSink sink;
    int stopResult = -1;
    sink.onWrite = [&] { stopResult = StopRecord(); };
    const DialinkSink target = sink.sink();
    queueRecords(1, 64, 0);
    CHECK_EQ(StartRecord(&target), 1);
    REQUIRE(dialusb_sim_wait_records_taken(kWait) == 1);
    // The refusal is 0, while StopRecord() from the test's thread gives 1 even when nothing
    // records. The recording goes on after it, which the next line relies on.
    CHECK_EQ(stopResult, 0);
    CHECK_EQ(StopRecord(), 1);
    CHECK_EQ(EndVkUsb(), 1);
    CHECK_EQ(host.events(), (Events{{20, 0}, {21, 64}}));
}

// The record thread runs the host's sink: from there nothing may start or stop a thread of the
// library (it would wait for itself) or open or close the box.
TEST_CASE(recordThreadCannotStartOrStop)
{
    const unsigned char audio[3] = {1, 2, 3};
    struct TRow
    {
        const char* name;
        std::function<int(const DialinkSink&, const DialinkWindow&)> call;
    };
    // Each call must give 0 on the record thread. Elsewhere StopRecord() and StopPlay() give 1,
    // and InitVkUsbTelDev() gives 2 for an open box, so the 0 comes from the thread check and not
    // from the state of the box.
    const std::vector<TRow> rows = {
        {"StartRecord", [](const DialinkSink& s, const DialinkWindow&) { return StartRecord(&s); }},
        {"StopRecord", [](const DialinkSink&, const DialinkWindow&) { return StopRecord(); }},
        {"StartPlay", [&](const DialinkSink&, const DialinkWindow&) { return StartPlay(3, audio); }},
        {"StopPlay", [](const DialinkSink&, const DialinkWindow&) { return StopPlay(); }},
        {"EndVkUsb", [](const DialinkSink&, const DialinkWindow&) { return EndVkUsb(); }},
        {"InitVkUsbTelDev", [](const DialinkSink&, const DialinkWindow& w) { return InitVkUsbTelDev(&w); }},
        {"InitVkUsb", [](const DialinkSink&, const DialinkWindow& w) { return InitVkUsb(1, &w); }},
        {"TestInitVkUsb", [](const DialinkSink&, const DialinkWindow& w) { return TestInitVkUsb(1, &w, 0); }},
    };
    for (const TRow& row : rows) {
        harness::currentRow() = row.name;
        THost host;
        DialinkWindow window = host.window();
        REQUIRE(TestInitVkUsb(1, &window, 0) == 1);
        TSink sink;
        const DialinkSink target = sink.sink();
        int result = -1;
        sink.onWrite = [&] {
            // Only the first write makes the call, so a later one cannot replace the result that
            // is compared.
            if (result == -1)
                result = row.call(target, window);
        };
        queueRecords(1, 64, 0);
        CHECK_EQ(StartRecord(&target), 1);
        REQUIRE(dialusb_sim_wait_records_taken(kWait) == 1);
        CHECK_EQ(result, 0);
        CHECK_EQ(GetVkUsbDeviceStatus(), 1);
        CHECK_EQ(StopRecord(), 1);
        CHECK_EQ(EndVkUsb(), 1);
        CHECK_EQ(host.events(), (Events{{20, 0}, {21, 64}}));
        // The refused StartPlay() has not sent audio either.
        CHECK_EQ(dialusb_sim_replay_count(), 0);
        dialusb_sim_reset();
        dialusb_sim_set_wait_scale(10);
    }
}

// The latch file of a user is the same in every environment a process of the user may run in.
TEST_CASE(latchIsTheSameInEveryEnvironment)
{
    const char* saved = std::getenv("DIALINK_TEST_LATCH_DIR");
    // Copied into a string, because the pointer from getenv() may no longer be valid once the
    // variable is removed.
    const std::string testFolder = saved ? saved : "";
    unsetenv("DIALINK_TEST_LATCH_DIR");
    // The path in this process's normal environment, without the test folder; each changed
    // environment below has to give the same one.
    const std::string own = dialink::TInUseLatch::path();

    struct TRow
    {
        const char* name;
        const char* variable;
        const char* value; // nullptr: removed
    };
    const std::vector<TRow> rows = {
        {"another runtime folder", "XDG_RUNTIME_DIR", "/tmp"},
        {"no runtime folder", "XDG_RUNTIME_DIR", nullptr},
        {"another home", "HOME", "/tmp"},
        {"no home", "HOME", nullptr},
    };
    for (const TRow& row : rows) {
        harness::currentRow() = row.name;
        int channel[2];
        REQUIRE(pipe(channel) == 0);
        // The environment is changed in a child process, so the variables of the test process stay
        // as they are for the next row. The path comes back through the pipe.
        const pid_t child = fork();
        REQUIRE(child >= 0);
        if (child == 0) {
            if (row.value)
                setenv(row.variable, row.value, 1);
            else
                unsetenv(row.variable);
            const std::string path = dialink::TInUseLatch::path();
            const ssize_t written = write(channel[1], path.data(), path.size());
            // _exit() ends the child without running exit handlers or static destructors, which
            // belong to the parent's copy of the test.
            _exit(written == static_cast<ssize_t>(path.size()) ? 0 : 1);
        }
        // The parent has to close its own writing end, or the loop below would never see the end
        // of the data.
        close(channel[1]);
        std::string path;
        char buffer[512];
        // One read may bring only part of the path, so the parts are joined until read() returns 0
        // (the child has ended) or fails.
        for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
            path.append(buffer, static_cast<std::size_t>(n));
        close(channel[0]);
        int status = 0;
        // Collects the child and makes sure that it wrote the whole path; otherwise a comparison
        // with a partial path would mislead.
        CHECK(waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0);
        CHECK_EQ(path, own);
    }
    harness::currentRow().clear();
    // Not in a folder another user could make first.
    CHECK(own.rfind("/tmp/", 0) != 0 || own.find("/dialink-") != std::string::npos);
    // Put back before the case ends, because later openings must not meet the latch of the user's
    // real box.
    if (!testFolder.empty())
        setenv("DIALINK_TEST_LATCH_DIR", testFolder.c_str(), 1);
    // Needs the variable to be set when the tests start: with an empty folder this would expect
    // the latch in the root folder.
    CHECK_EQ(dialink::TInUseLatch::path(), testFolder + "/.dialink.lock");
}

} // namespace

int main(int argc, char** argv)
{
    return harness::runTests(
        argc, argv,
        [] {
            // The box is closed before the reset, because a reset leaves an open device open.
            EndVkUsb();
            dialusb_sim_reset();
            // Driver waits take a tenth of their value, so the empty reads that many cases wait
            // for come quickly.
            dialusb_sim_set_wait_scale(10);
            unsetenv("DIALINK_DRIVER");
            SetDTMFDialTime(100);
        },
        [] {
            EndVkUsb();
            // A case must leave the box closed, must not have misused a driver handle and must not
            // have called a function that is only looked up. A failure here counts against the
            // case that has just run.
            CHECK_EQ(dialusb_sim_is_open(), 0);
            CHECK_EQ(dialusb_sim_bad_calls(), 0);
            CHECK_EQ(dialusb_sim_unused_calls(), 0);
        });
}
