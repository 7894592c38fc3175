// Simulated driver library of the telephone box: the driver functions Dialink
// binds, working on a box that tests script through DialusbSim.h.
#include "DialusbSim.h"

#include "../DialusbApi.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

// C linkage keeps the names unmangled, so that they can be looked up by name, and default
// visibility exports them even in a build that hides its symbols.
#define DIALUSB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Bytes = std::vector<unsigned char>;

struct TReplayCall
{
    Bytes bytes;
    int wait;
};

// One queued read: its bytes, or the failure the driver reports (below 0).
struct TEntry
{
    Bytes bytes;
    int failure = 0;
};

// A scripted queue with the counters that the tests wait on. calls counts the reads begun,
// emptyCalls those that ended with nothing (a failed read is not among them), and takenAtCall
// holds the value of calls when the last entry left the queue.
struct TQueue
{
    std::deque<TEntry> entries;
    int calls = 0;
    int emptyCalls = 0;
    int takenAtCall = 0;

    void clear() { *this = TQueue{}; }
};

// The whole state of the box. The exported functions hold mutex while they touch it, and the one
// condition variable serves both the driver's waiting reads and the tests' waits, so each waiter
// checks its own condition again after a wake-up.
struct TBox
{
    std::mutex mutex;
    std::condition_variable changed;

    int waitScale = 100;
    bool openSucceeds = true;
    // Below 0 the full length is reported; a value of 0 or more is reported as it stands. The
    // packet is logged in both cases.
    int writeResult = -1;
    int replayDelayMs = 0;
    int replayResult = -1;

    // Grows with each successful opening and is left alone by a reset, so a handle kept from an
    // earlier opening does not match the open one.
    DialusbHandle nextHandle = 0x5100;
    DialusbHandle openHandle = 0;
    int openCount = 0;
    int closeCount = 0;
    int lastMode = -1;
    void* lastWindow = nullptr;
    int badCalls = 0;
    int unusedCalls = 0;

    TQueue reads;
    TQueue records;
    std::vector<Bytes> written;
    std::vector<TReplayCall> replays;
};

TBox& box()
{
    static TBox instance;
    return instance;
}

std::chrono::milliseconds scaled(const TBox& b, int wait)
{
    // A negative wait counts as 0. The product is formed in long long, so a long wait does not
    // overflow: 34000 at a scale of 10 is 340000 / 100 = 3400 ms.
    return std::chrono::milliseconds(std::max(0, wait) * static_cast<long long>(b.waitScale) / 100);
}

// The caller must hold the mutex. With nothing open a handle of 0 is refused too, although it
// equals openHandle, and each refusal counts as a bad call.
bool validHandle(TBox& b, DialusbHandle handle)
{
    if (b.openHandle != 0 && handle == b.openHandle)
        return true;
    ++b.badCalls;
    b.changed.notify_all();
    return false;
}

// Cuts bytes into entries, moving offset only for lengths of 0 or more. Lengths {8, -5, 4} give
// bytes 0 to 7, a failure of -5, then bytes 8 to 11. The caller holds the mutex and wakes the
// waiting reads afterwards.
void queue(TQueue& q, const unsigned char* bytes, const int* lengths, int count)
{
    std::size_t offset = 0;
    for (int i = 0; i < count; ++i) {
        if (lengths[i] < 0) {
            q.entries.push_back({Bytes(), lengths[i]});
            continue;
        }
        const int length = lengths[i];
        q.entries.push_back({Bytes(bytes + offset, bytes + offset + length), 0});
        offset += static_cast<std::size_t>(length);
    }
}

// One read of a queue: the next entry (or its first size bytes), or nothing after the wait.
int take(TBox& b, std::unique_lock<std::mutex>& lock, TQueue& q, DialusbHandle handle, unsigned char* buffer,
         int size, int wait)
{
    // Counted before the wait, because the tests must see that the reader has come back for a
    // further read while that read is still waiting.
    ++q.calls;
    b.changed.notify_all();
    if (!buffer || size <= 0) {
        ++b.badCalls;
        return 0;
    }
    // The mutex is free during the wait, so entries can be queued and the box closed meanwhile.
    // Closing changes openHandle, which ends the wait before its time.
    b.changed.wait_for(lock, scaled(b, wait), [&] { return !q.entries.empty() || b.openHandle != handle; });
    if (q.entries.empty()) {
        ++q.emptyCalls;
        b.changed.notify_all();
        return 0;
    }
    // A failure uses up one call but brings no bytes, and it leaves emptyCalls as it was.
    if (q.entries.front().failure < 0) {
        const int failure = q.entries.front().failure;
        q.entries.pop_front();
        if (q.entries.empty())
            q.takenAtCall = q.calls;
        b.changed.notify_all();
        return failure;
    }
    Bytes& entry = q.entries.front().bytes;
    const int count = std::min(size, static_cast<int>(entry.size()));
    if (count > 0)
        std::memcpy(buffer, entry.data(), count);
    // An entry longer than the buffer keeps its rest for the next read: 20 bytes read with a size
    // of 16 leave 4 at the front of the queue.
    if (count < static_cast<int>(entry.size()))
        entry.erase(entry.begin(), entry.begin() + count);
    else
        q.entries.pop_front();
    // A queued entry of length 0 ends here without waiting, but counts as empty just like a read
    // whose time ran out.
    if (count == 0)
        ++q.emptyCalls;
    // Remembers which call emptied the queue. If it was call 5, the queue counts as dealt with
    // once call 6 has begun.
    if (q.entries.empty())
        q.takenAtCall = q.calls;
    b.changed.notify_all();
    return count;
}

// The condition is checked under the mutex, at once and after each wake-up, so one that already
// holds returns 1 without waiting. Code that changes what a condition looks at must notify
// changed, or the waiter may sleep until its time is up.
template <typename Pred> int waitFor(int timeoutMs, Pred pred)
{
    TBox& b = box();
    std::unique_lock lock(b.mutex);
    return b.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), pred) ? 1 : 0;
}

} // namespace

// --- the driver -------------------------------------------------------------

DIALUSB_EXPORT DialusbHandle InitUsbDev(int mode, void* window)
{
    TBox& b = box();
    std::lock_guard lock(b.mutex);
    // Stored before the checks, so the last mode and window are those of the latest attempt, even
    // a refused one.
    b.lastMode = mode;
    b.lastWindow = window;
    // Only one opening at a time is allowed; a second one without a closing counts as misuse and
    // does not disturb the open handle.
    if (b.openHandle != 0) {
        ++b.badCalls;
        return 0;
    }
    if (!b.openSucceeds)
        return 0;
    b.openHandle = b.nextHandle++;
    ++b.openCount;
    b.changed.notify_all();
    return b.openHandle;
}

DIALUSB_EXPORT int UnInitUsbDev(DialusbHandle handle)
{
    TBox& b = box();
    std::lock_guard lock(b.mutex);
    if (!validHandle(b, handle))
        return 0;
    // From here on a read waiting in take() sees a handle other than its own and returns after the
    // notification below.
    b.openHandle = 0;
    ++b.closeCount;
    b.changed.notify_all();
    return 1;
}

DIALUSB_EXPORT int WriteUSBDev(DialusbHandle handle, const unsigned char* bytes, int length,
                               void* /*reserved*/)
{
    TBox& b = box();
    std::lock_guard lock(b.mutex);
    if (!validHandle(b, handle) || !bytes || length <= 0)
        return 0;
    b.written.emplace_back(bytes, bytes + length);
    b.changed.notify_all();
    return b.writeResult < 0 ? length : b.writeResult;
}

DIALUSB_EXPORT int ReadUSBDev(DialusbHandle handle, unsigned char* buffer, int size, int wait,
                              void* /*reserved*/)
{
    TBox& b = box();
    std::unique_lock lock(b.mutex);
    if (!validHandle(b, handle))
        return 0;
    return take(b, lock, b.reads, handle, buffer, size, wait);
}

DIALUSB_EXPORT int USBRecord(DialusbHandle handle, unsigned char* buffer, int size, int wait,
                             void* /*reserved*/)
{
    TBox& b = box();
    std::unique_lock lock(b.mutex);
    if (!validHandle(b, handle))
        return 0;
    return take(b, lock, b.records, handle, buffer, size, wait);
}

#ifndef DIALUSB_SIM_WITHOUT_REPLAY
DIALUSB_EXPORT int USBReplay(DialusbHandle handle, const unsigned char* bytes, int length, int wait,
                             void* /*reserved*/)
{
    TBox& b = box();
    std::unique_lock lock(b.mutex);
    if (!validHandle(b, handle) || !bytes || length <= 0)
        return 0;
    // Logged before the delay, so a test can wait until a replay call has begun and then act while
    // it is still running.
    b.replays.push_back({Bytes(bytes, bytes + length), wait});
    b.changed.notify_all();
    // Both settings are copied under the lock and the sleep happens without it, so reads,
    // scripting and counters stay usable while a replay takes its time.
    const int delay = b.replayDelayMs;
    const int result = b.replayResult < 0 ? length : b.replayResult;
    lock.unlock();
    if (delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    return result;
}
static_assert(std::is_same_v<decltype(&USBReplay), DialusbUSBReplayProc>);
#endif

DIALUSB_EXPORT int UsbPnpDevDetect(int first, int second)
{
    // Both arguments can be told from the result: 3 and 4 give 3004, while 4 and 3 would give
    // 4003.
    return first * 1000 + second;
}

DIALUSB_EXPORT int PrintDeviceConfigurations(DialusbHandle /*handle*/)
{
    TBox& b = box();
    std::lock_guard lock(b.mutex);
    ++b.unusedCalls;
    return 0;
}

DIALUSB_EXPORT const char* GetStatusString(int /*status*/)
{
    TBox& b = box();
    std::lock_guard lock(b.mutex);
    ++b.unusedCalls;
    return "";
}

DIALUSB_EXPORT int USBHaltTransfer(DialusbHandle /*handle*/)
{
    TBox& b = box();
    std::lock_guard lock(b.mutex);
    ++b.unusedCalls;
    return 0;
}

// The build stops when a signature here differs from the type used for binding, a difference that
// a lookup by name would not notice.
static_assert(std::is_same_v<decltype(&InitUsbDev), DialusbInitUsbDevProc>);
static_assert(std::is_same_v<decltype(&UnInitUsbDev), DialusbUnInitUsbDevProc>);
static_assert(std::is_same_v<decltype(&WriteUSBDev), DialusbWriteUSBDevProc>);
static_assert(std::is_same_v<decltype(&ReadUSBDev), DialusbReadUSBDevProc>);
static_assert(std::is_same_v<decltype(&USBRecord), DialusbUSBRecordProc>);
static_assert(std::is_same_v<decltype(&UsbPnpDevDetect), DialusbUsbPnpDevDetectProc>);
static_assert(std::is_same_v<decltype(&PrintDeviceConfigurations), DialusbPrintDeviceConfigurationsProc>);
static_assert(std::is_same_v<decltype(&GetStatusString), DialusbGetStatusStringProc>);
static_assert(std::is_same_v<decltype(&USBHaltTransfer), DialusbUSBHaltTransferProc>);

// --- scripting ----------------------------------------------------------------

DIALUSB_EXPORT void dialusb_sim_reset(void)
{
    // An open device stays open, since openHandle is not touched; close the box before a reset
    // that is meant to start afresh.
    TBox& b = box();
    std::lock_guard lock(b.mutex);
    b.waitScale = 100;
    b.openSucceeds = true;
    b.writeResult = -1;
    b.replayDelayMs = 0;
    b.replayResult = -1;
    b.openCount = 0;
    b.closeCount = 0;
    b.lastMode = -1;
    b.lastWindow = nullptr;
    b.badCalls = 0;
    b.unusedCalls = 0;
    b.reads.clear();
    b.records.clear();
    b.written.clear();
    b.replays.clear();
    b.changed.notify_all();
}

DIALUSB_EXPORT void dialusb_sim_set_wait_scale(int percent)
{
    TBox& b = box();
    std::lock_guard lock(b.mutex);
    b.waitScale = std::max(0, percent);
}

DIALUSB_EXPORT void dialusb_sim_set_open_result(int succeed)
{
    TBox& b = box();
    std::lock_guard lock(b.mutex);
    b.openSucceeds = succeed != 0;
}

DIALUSB_EXPORT void dialusb_sim_set_write_result(int result)
{
    TBox& b = box();
    std::lock_guard lock(b.mutex);
    b.writeResult = result;
}

DIALUSB_EXPORT void dialusb_sim_set_replay(int delay_ms, int result)
{
    TBox& b = box();
    std::lock_guard lock(b.mutex);
    b.replayDelayMs = delay_ms;
    b.replayResult = result;
}

DIALUSB_EXPORT void dialusb_sim_queue_reads(const unsigned char* bytes, const int* lengths, int count)
{
    TBox& b = box();
    std::lock_guard lock(b.mutex);
    queue(b.reads, bytes, lengths, count);
    b.changed.notify_all();
}

DIALUSB_EXPORT void dialusb_sim_queue_records(const unsigned char* bytes, const int* lengths, int count)
{
    TBox& b = box();
    std::lock_guard lock(b.mutex);
    queue(b.records, bytes, lengths, count);
    b.changed.notify_all();
}

DIALUSB_EXPORT int dialusb_sim_wait_reads_taken(int timeout_ms)
{
    TBox& b = box();
    // An empty queue alone shows only that the last entry was handed out. The further call shows
    // that the reader has finished with it and come back.
    return waitFor(timeout_ms,
                   [&] { return b.reads.entries.empty() && b.reads.calls > b.reads.takenAtCall; });
}

DIALUSB_EXPORT int dialusb_sim_wait_empty_reads(int count, int timeout_ms)
{
    TBox& b = box();
    return waitFor(timeout_ms, [&] { return b.reads.emptyCalls >= count; });
}

DIALUSB_EXPORT int dialusb_sim_wait_records_taken(int timeout_ms)
{
    TBox& b = box();
    return waitFor(timeout_ms,
                   [&] { return b.records.entries.empty() && b.records.calls > b.records.takenAtCall; });
}

DIALUSB_EXPORT int dialusb_sim_wait_replays(int count, int timeout_ms)
{
    TBox& b = box();
    return waitFor(timeout_ms, [&] { return static_cast<int>(b.replays.size()) >= count; });
}

// Stands for a whole function body: the lock is held until the value to return has been computed.
#define DIALUSB_SIM_READ(expression)                                                                         \
    TBox& b = box();                                                                                         \
    std::lock_guard lock(b.mutex);                                                                           \
    return expression

DIALUSB_EXPORT int dialusb_sim_read_calls(void)
{
    DIALUSB_SIM_READ(b.reads.calls);
}

DIALUSB_EXPORT int dialusb_sim_record_calls(void)
{
    DIALUSB_SIM_READ(b.records.calls);
}

DIALUSB_EXPORT int dialusb_sim_written_count(void)
{
    DIALUSB_SIM_READ(static_cast<int>(b.written.size()));
}

DIALUSB_EXPORT int dialusb_sim_replay_count(void)
{
    DIALUSB_SIM_READ(static_cast<int>(b.replays.size()));
}

DIALUSB_EXPORT int dialusb_sim_open_count(void)
{
    DIALUSB_SIM_READ(b.openCount);
}

DIALUSB_EXPORT int dialusb_sim_close_count(void)
{
    DIALUSB_SIM_READ(b.closeCount);
}

DIALUSB_EXPORT int dialusb_sim_is_open(void)
{
    DIALUSB_SIM_READ(b.openHandle != 0 ? 1 : 0);
}

DIALUSB_EXPORT int dialusb_sim_last_mode(void)
{
    DIALUSB_SIM_READ(b.lastMode);
}

DIALUSB_EXPORT void* dialusb_sim_last_window(void)
{
    DIALUSB_SIM_READ(b.lastWindow);
}

DIALUSB_EXPORT int dialusb_sim_bad_calls(void)
{
    DIALUSB_SIM_READ(b.badCalls);
}

DIALUSB_EXPORT int dialusb_sim_unused_calls(void)
{
    DIALUSB_SIM_READ(b.unusedCalls);
}

DIALUSB_EXPORT int dialusb_sim_written(int index, unsigned char* out, int capacity)
{
    TBox& b = box();
    std::lock_guard lock(b.mutex);
    if (index < 0 || index >= static_cast<int>(b.written.size()))
        return -1;
    const Bytes& packet = b.written[index];
    // The copy is cut to capacity (a negative one counts as 0), but the full length is returned,
    // so a result above capacity shows that bytes are missing from out.
    std::memcpy(out, packet.data(), std::min<std::size_t>(packet.size(), std::max(0, capacity)));
    return static_cast<int>(packet.size());
}

DIALUSB_EXPORT int dialusb_sim_replay(int index, int* wait, unsigned char* out, int capacity)
{
    TBox& b = box();
    std::lock_guard lock(b.mutex);
    if (index < 0 || index >= static_cast<int>(b.replays.size()))
        return -1;
    const TReplayCall& call = b.replays[index];
    // Both wait and out may be null when the caller wants only the other value or the length.
    if (wait)
        *wait = call.wait;
    if (out)
        std::memcpy(out, call.bytes.data(), std::min<std::size_t>(call.bytes.size(), std::max(0, capacity)));
    return static_cast<int>(call.bytes.size());
}
