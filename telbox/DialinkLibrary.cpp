/*
 * Opens the telephone box through its driver, passes the host's commands and audio to it, and
 * turns what it sends into messages for the host's window. Opening takes the latch, the driver,
 * the device and then the threads; closing gives them back in the opposite order. The watch thread
 * feeds device reads to a TFrameReader, while the replay and record threads move audio in chunks.
 * These threads report through post(), which addresses the window saved at opening.
 */
#include "DialinkLibrary.h"

#include "CommandPacket.h"
#include "FrameReader.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace dialink {

namespace {

// Mode in which the box is opened for telephony.
const int kTelephonyMode = 2;
// Wait values handed to the driver.
const int kReadWait = 100;
const int kRecordWait = 50;
// Bytes asked for by one read of the device, and the size of the read buffer.
const int kReadSize = 16;
// Twice what one read asks for; the count the driver returns is still cut to kReadSize before it
// is used.
const int kReadBuffer = 32;

// Event codes of the audio threads.
const int kReplayStarted = 17;
const int kReplayEnded = 18;
// Sent in place of kReplayEnded when a stop request leaves chunks unplayed.
const int kReplayStopped = 19;
const int kRecordStarted = 20;
const int kRecordEnded = 21;

// Swaps the nibbles, then the pairs, then the bits of each pair: 0x12 becomes 0x21, then 0x84 and
// finally 0x48.
std::uint8_t reverseBits(std::uint8_t b)
{
    b = static_cast<std::uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<std::uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    b = static_cast<std::uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
    return b;
}

// The driver's wait value for playing a number of bytes: 20 per byte.
int replayWait(int bytes)
{
    // Multiplied as long long because 20 * bytes exceeds an int from 107,374,183 bytes on; such
    // lengths get INT_MAX.
    return static_cast<int>(std::min<long long>(20LL * bytes, INT_MAX));
}

bool isWindow(const DialinkWindow* window)
{
    return window && window->receiver;
}

} // namespace

// --- opening and closing --------------------------------------------------

TDialinkLibrary::TOpenFailure TDialinkLibrary::openDevice(int mode, const DialinkWindow* window)
{
    // Exclusive, because the bound function pointers change here and other threads may be calling
    // through them.
    std::unique_lock lock(m_driverLock);
    if (!m_driver.load(TDriverBinding::driverPath())) {
        m_latch.release();
        return TOpenFailure::NoDriver;
    }
    // The driver gets the host's own pointer, which may be null; post() works with the copy saved
    // below.
    const DialusbHandle handle = m_driver.InitUsbDev(mode, const_cast<DialinkWindow*>(window));
    if (handle == 0) {
        m_driver.unload();
        m_latch.release();
        return TOpenFailure::NoDevice;
    }
    m_device = handle;
    m_window = window ? *window : DialinkWindow{nullptr, nullptr};
    return TOpenFailure::None;
}

bool TDialinkLibrary::closeDevice()
{
    bool released = false;
    {
        std::unique_lock lock(m_driverLock);
        // Must come before unload(), which sets UnInitUsbDev to null.
        if (m_device != 0)
            m_driver.UnInitUsbDev(m_device);
        m_device = 0;
        released = m_driver.unload();
    }
    // Given up last, so that another process cannot open the box before this one has let go of the
    // driver.
    m_latch.release();
    return released;
}

bool TDialinkLibrary::startWatch()
{
    // The poster comes first, since the watch thread may post as soon as it runs.
    if (!m_poster.start())
        return false;
    if (!m_watch.create([this](const std::atomic<bool>& stop) { watchLoop(stop); }))
        return false;
    m_watch.release();
    return true;
}

int TDialinkLibrary::initVkUsb(int mode, const DialinkWindow* window)
{
    return testInitVkUsb(mode, window, 1);
}

// Returns 1 when the box is open, 0 on a worker thread or when driver or device fails, 2 when the
// latch cannot be taken, 3 for a window without a receiver and 4 when the threads do not start.
// The latch is tried before the window is checked, so 2 wins over 3.
int TDialinkLibrary::initVkUsbTelDev(const DialinkWindow* window)
{
    if (TWorkerThread::onWorkerThread())
        return 0;
    std::lock_guard control(m_control);
    if (!m_latch.acquire())
        return 2;
    if (!isWindow(window)) {
        m_latch.release();
        return 3;
    }
    if (openDevice(kTelephonyMode, window) != TOpenFailure::None) {
        m_status = 0;
        return 0;
    }
    if (!startWatch()) {
        // openDevice() has succeeded by now, so device, driver and latch must be given back here;
        // after its own failures it has already done so.
        m_watch.stop();
        closeDevice();
        m_status = 4;
        return 4;
    }
    m_status = 1;
    return 1;
}

// Every failure gives 0 here. With watch 0 only the poster is started: nothing reads the device in
// the background, so no line events arise, and the host fetches the bytes itself with
// readStatus().
int TDialinkLibrary::testInitVkUsb(int mode, const DialinkWindow* window, int watch)
{
    if (TWorkerThread::onWorkerThread())
        return 0;
    std::lock_guard control(m_control);
    if (!m_latch.acquire())
        return 0;
    const TOpenFailure failure = openDevice(mode, window);
    // Only a missing driver resets the status; when the device does not open, m_status keeps its
    // earlier value.
    if (failure == TOpenFailure::NoDriver)
        m_status = 0;
    if (failure != TOpenFailure::None)
        return 0;
    const bool started = watch != 0 ? startWatch() : m_poster.start();
    if (!started) {
        m_watch.stop();
        closeDevice();
        m_status = 0;
        return 0;
    }
    m_status = 1;
    return 1;
}

// The caller holds m_control. The threads stop before the device closes because their loops call
// the driver. The result is 1 only if a driver was released, so ending twice in a row gives 1 and
// then 0.
int TDialinkLibrary::endLocked()
{
    m_replay.stop();
    m_record.stop();
    m_watch.stop();
    m_status = 0;
    return closeDevice() ? 1 : 0;
}

int TDialinkLibrary::endVkUsb()
{
    if (TWorkerThread::onWorkerThread())
        return 0;
    int result = 0;
    {
        std::lock_guard control(m_control);
        result = endLocked();
    }
    // Outside the lock, so that a receiver may still call in while its messages are delivered.
    m_poster.flush();
    return result;
}

void TDialinkLibrary::unload()
{
    // Comes before the threads are stopped, because the replay and record loops post a closing
    // event on their way out.
    m_poster.shutdown();
    try {
        std::lock_guard control(m_control);
        endLocked();
    } catch (...) {
        // Unloaded from one of our own threads: nothing more can be done.
    }
}

// --- driver calls -----------------------------------------------------------

bool TDialinkLibrary::deviceOpen()
{
    // The lock ends with this call, but the answer holds for startPlay() and startRecord(): they
    // keep m_control, which opening and closing need as well.
    std::shared_lock lock(m_driverLock);
    return m_device != 0;
}

int TDialinkLibrary::readDevice(unsigned char* buffer, int size, int wait)
{
    // Held for the whole driver call, so closeDevice() waits until a read in progress has
    // returned. Without a device the result is 0, just like a read that brought nothing.
    std::shared_lock lock(m_driverLock);
    if (m_device == 0)
        return 0;
    return m_driver.ReadUSBDev(m_device, buffer, size, wait, nullptr);
}

int TDialinkLibrary::writeDevice(const std::uint8_t* bytes, int length)
{
    std::shared_lock lock(m_driverLock);
    if (m_device == 0)
        return 0;
    return m_driver.WriteUSBDev(m_device, bytes, length, nullptr);
}

int TDialinkLibrary::replayDevice(const unsigned char* bytes, int length, int wait)
{
    std::shared_lock lock(m_driverLock);
    if (m_device == 0)
        return 0;
    return m_driver.USBReplay(m_device, bytes, length, wait, nullptr);
}

int TDialinkLibrary::recordDevice(unsigned char* buffer, int size, int wait)
{
    std::shared_lock lock(m_driverLock);
    if (m_device == 0)
        return 0;
    return m_driver.USBRecord(m_device, buffer, size, wait, nullptr);
}

int TDialinkLibrary::usbPnpDector(int first, int second)
{
    std::shared_lock lock(m_driverLock);
    // The query takes no handle, but an open device guarantees that the function pointer is bound.
    if (m_device == 0)
        return 0;
    return m_driver.UsbPnpDevDetect(first, second);
}

void TDialinkLibrary::post(int code, std::intptr_t value)
{
    m_poster.post(m_window, code, value);
}

// --- commands and reads of the host -----------------------------------------

int TDialinkLibrary::sendCmd(int index, int length, const char* data)
{
    const auto packet = TCommandPacket::build(index, length, data, m_dialTime);
    if (packet.empty())
        return 0;
    const int size = static_cast<int>(packet.size());
    // A write that takes only part of the packet counts as a failure.
    return writeDevice(packet.data(), size) == size ? 1 : 0;
}

int TDialinkLibrary::setDtmfDialTime(int time)
{
    const int clamped = TCommandPacket::clampDialTime(time);
    // Atomic, as sendCmd() reads it without a lock; the new time applies to packets built from now
    // on.
    m_dialTime = clamped;
    return clamped;
}

int TDialinkLibrary::readStatus(int count, unsigned char* buffer)
{
    if (count <= 0 || !buffer)
        return 0;
    unsigned char bytes[kReadBuffer] = {};
    // The device is asked for 16 bytes whatever count is, and a negative result becomes 0. With
    // count 4 and 10 bytes read, 4 are copied and the other 6 are discarded; none of them reach
    // the frame reader.
    const int read = std::clamp(readDevice(bytes, kReadSize, kReadWait), 0, kReadSize);
    const int copied = std::min(read, count);
    std::memcpy(buffer, bytes, copied);
    return copied;
}

int TDialinkLibrary::readCallId(char* buffer)
{
    if (!buffer)
        return 0;
    std::lock_guard lock(m_callerLock);
    // Leaves room for the terminating zero, so buffer must hold DIALINK_CALLER_NUMBER_SIZE bytes.
    // The number is kept, and a second call returns it again.
    const std::size_t length = std::min<std::size_t>(m_callerNumber.size(), DIALINK_CALLER_NUMBER_SIZE - 1);
    std::memcpy(buffer, m_callerNumber.data(), length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

int TDialinkLibrary::readCidName(char* buffer)
{
    // The box sends no caller name.
    if (buffer)
        buffer[0] = '\0';
    return 0;
}

// --- watch thread -------------------------------------------------------------

void TDialinkLibrary::watchLoop(const std::atomic<bool>& stop)
{
    unsigned char buffer[kReadBuffer];
    // What the box sent before it was opened is dropped.
    while (!stop) {
        std::memset(buffer, 0, sizeof buffer);
        if (readDevice(buffer, kReadSize, kReadWait) <= 0)
            break;
    }

    // The reader hands over the number before it raises the event, so a host that calls
    // readCallId() on that event finds the new number.
    TFrameReader reader([this](int code, int value) { post(code, value); },
                        [this](const std::string& number) {
                            std::lock_guard lock(m_callerLock);
                            m_callerNumber = number;
                        });
    while (!stop) {
        std::memset(buffer, 0, sizeof buffer);
        const int read = readDevice(buffer, kReadSize, kReadWait);
        if (read <= 0)
            reader.readEmpty();
        else
            reader.readData(buffer, std::min(read, kReadSize));
    }
}

// --- audio ----------------------------------------------------------------------

int TDialinkLibrary::startPlay(int length, const unsigned char* data)
{
    // Functions that may wait for a thread turn worker threads away, which could otherwise end up
    // waiting for themselves.
    if (TWorkerThread::onWorkerThread())
        return 0;
    if (length < 0 || (length > 0 && !data))
        return 0;
    std::lock_guard control(m_control);
    if (!deviceOpen())
        return 0;
    // The box plays each byte with its bits in reverse order; the host's bytes stay as they are.
    std::vector<unsigned char> audio(data, data + length);
    std::transform(audio.begin(), audio.end(), audio.begin(), reverseBits);

    // A new replay replaces the one still running.
    m_replay.stop();
    // The thread owns the copied audio, so the host may free its buffer once startPlay() has
    // returned.
    if (!m_replay.create(
            [this, audio = std::move(audio)](const std::atomic<bool>& stop) { replayLoop(audio, stop); }))
        return 0;
    // Posted after create() has succeeded, so a replay that could not start is not announced.
    post(kReplayStarted, length);
    m_replay.release();
    return 1;
}

// Splits the audio into chunks of 800 and rounds their number up: 2000 bytes give 3 chunks with
// remainder 400. The first two are played with the wait for the whole length, 40000, and the last
// with 8000 for its 400 bytes. Length 0 gives no chunks, and the replay ends at once with 0
// played.
void TDialinkLibrary::replayLoop(const std::vector<unsigned char>& audio, const std::atomic<bool>& stop)
{
    const int length = static_cast<int>(audio.size());
    const int chunks = (length + kReplayChunk - 1) / kReplayChunk;
    const int remainder = length % kReplayChunk;
    std::int64_t played = 0;
    int chunk = 0;
    for (; chunk < chunks && !stop; ++chunk) {
        // With 1600 bytes the remainder is 0 and the last chunk is a full one; without this test
        // its size would be 0.
        const bool shortLast = chunk == chunks - 1 && remainder != 0;
        const int size = shortLast ? remainder : kReplayChunk;
        played += replayDevice(audio.data() + static_cast<std::size_t>(chunk) * kReplayChunk, size,
                               replayWait(shortLast ? remainder : length));
    }
    // A stop that arrives during the last chunk still reports kReplayEnded, because chunk has
    // reached chunks by then.
    post(chunk == chunks ? kReplayEnded : kReplayStopped, static_cast<std::intptr_t>(played));
}

int TDialinkLibrary::stopPlay()
{
    if (TWorkerThread::onWorkerThread())
        return 0;
    std::lock_guard control(m_control);
    m_replay.stop();
    return 1;
}

int TDialinkLibrary::startRecord(const DialinkSink* sink)
{
    if (TWorkerThread::onWorkerThread())
        return 0;
    if (!sink || !sink->write)
        return 0;
    std::lock_guard control(m_control);
    if (!deviceOpen())
        return 0;
    // Each recording writes to the sink it was started with.
    const DialinkSink target = *sink;
    m_record.stop();
    // Only the DialinkSink itself is copied; what its context points to must last until the
    // recording has stopped.
    if (!m_record.create([this, target](const std::atomic<bool>& stop) { recordLoop(target, stop); }))
        return 0;
    post(kRecordStarted, 0);
    m_record.release();
    return 1;
}

void TDialinkLibrary::recordLoop(const DialinkSink& sink, const std::atomic<bool>& stop)
{
    unsigned char buffer[kRecordChunk];
    std::int64_t recorded = 0;
    while (!stop) {
        const int read = recordDevice(buffer, kRecordChunk, kRecordWait);
        // An empty or failed read does not end the recording; the loop runs until stop is set.
        if (read <= 0)
            continue;
        const int count = std::min(read, kRecordChunk);
        // Runs on the record thread, so a stopRecord() called from inside the sink returns 0 and
        // changes nothing.
        sink.write(sink.context, buffer, count);
        recorded += count;
    }
    post(kRecordEnded, static_cast<std::intptr_t>(recorded));
}

int TDialinkLibrary::stopRecord()
{
    if (TWorkerThread::onWorkerThread())
        return 0;
    std::lock_guard control(m_control);
    m_record.stop();
    return 1;
}

} // namespace dialink
