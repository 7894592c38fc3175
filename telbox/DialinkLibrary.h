#pragma once

#include "Dialink.h"
#include "DriverBinding.h"
#include "InUseLatch.h"
#include "MessagePoster.h"
#include "WorkerThread.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace dialink {

// The state of the library in one process and the work behind its exported
// functions: opening and closing the box through its driver, the watch thread
// that turns device frames into line events, the replay and record threads,
// and the commands of the host.
//
// Locks: m_control orders the functions that open, close, start or stop
// (they may wait for threads); m_driverLock is held shared around every driver
// call and exclusively while the driver is bound or released; m_callerLock
// guards the caller number. Worker threads only post messages, which never
// waits for the host.
class TDialinkLibrary
{
public:
    // Audio chunk of one replay call, and the size of one record read.
    static constexpr int kReplayChunk = 800;
    static constexpr int kRecordChunk = 64;

    TDialinkLibrary() = default;
    TDialinkLibrary(const TDialinkLibrary&) = delete;
    TDialinkLibrary& operator=(const TDialinkLibrary&) = delete;

    int initVkUsb(int mode, const DialinkWindow* window);
    int initVkUsbTelDev(const DialinkWindow* window);
    int testInitVkUsb(int mode, const DialinkWindow* window, int watch);
    int deviceStatus() const { return m_status; }
    int endVkUsb();

    int sendCmd(int index, int length, const char* data);
    int setDtmfDialTime(int time);
    int readStatus(int count, unsigned char* buffer);
    int readCallId(char* buffer);
    int readCidName(char* buffer);
    int startPlay(int length, const unsigned char* data);
    int stopPlay();
    int startRecord(const DialinkSink* sink);
    int stopRecord();
    int usbPnpDector(int first, int second);

    // The library is being unloaded: close what is open and deliver nothing more.
    void unload();

private:
    enum class TOpenFailure
    {
        None,
        NoDriver,
        NoDevice
    };

    // With the latch taken: loads the driver and opens the device; undoes its steps and releases
    // the latch when one fails.
    TOpenFailure openDevice(int mode, const DialinkWindow* window);
    // Closes the device and releases the driver and the latch. True when a driver was released.
    bool closeDevice();
    bool startWatch();
    int endLocked();
    bool deviceOpen();

    int readDevice(unsigned char* buffer, int size, int wait);
    int writeDevice(const std::uint8_t* bytes, int length);
    int replayDevice(const unsigned char* bytes, int length, int wait);
    int recordDevice(unsigned char* buffer, int size, int wait);

    void watchLoop(const std::atomic<bool>& stop);
    void replayLoop(const std::vector<unsigned char>& audio, const std::atomic<bool>& stop);
    void recordLoop(const DialinkSink& sink, const std::atomic<bool>& stop);
    void post(int code, std::intptr_t value);

    std::mutex m_control;
    std::shared_mutex m_driverLock;
    TDriverBinding m_driver;
    DialusbHandle m_device = 0;
    TInUseLatch m_latch;
    TMessagePoster m_poster;
    std::atomic<int> m_status{0};
    std::atomic<int> m_dialTime{100};

    // The window of the current opening; written under m_control while no worker runs.
    DialinkWindow m_window{nullptr, nullptr};

    std::mutex m_callerLock;
    std::string m_callerNumber;

    TWorkerThread m_watch;
    TWorkerThread m_replay;
    TWorkerThread m_record;
};

} // namespace dialink
