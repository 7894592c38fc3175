#pragma once

#include "DialusbApi.h"

#include <string>

namespace dialink {

// The box's USB driver library, loaded at run time by an absolute path and
// bound function by function. Either every function is bound or the driver is
// not loaded at all.
class TDriverBinding
{
public:
    TDriverBinding() = default;
    TDriverBinding(const TDriverBinding&) = delete;
    TDriverBinding& operator=(const TDriverBinding&) = delete;
    ~TDriverBinding();

    // The driver to load: the absolute path in DIALINK_DRIVER, else libdialusb.so beside this
    // library. Empty when neither gives an absolute path.
    static std::string driverPath();

    // Loads the driver and looks up every function; false (and nothing loaded) when the file or
    // one of the functions is missing.
    bool load(const std::string& path);
    // Unloads the driver; true when it was loaded and released.
    bool unload();
    bool loaded() const { return m_library != nullptr; }

    DialusbInitUsbDevProc InitUsbDev = nullptr;
    DialusbPrintDeviceConfigurationsProc PrintDeviceConfigurations = nullptr;
    DialusbWriteUSBDevProc WriteUSBDev = nullptr;
    DialusbReadUSBDevProc ReadUSBDev = nullptr;
    DialusbUSBRecordProc USBRecord = nullptr;
    DialusbUSBReplayProc USBReplay = nullptr;
    DialusbUnInitUsbDevProc UnInitUsbDev = nullptr;
    DialusbGetStatusStringProc GetStatusString = nullptr;
    DialusbUSBHaltTransferProc USBHaltTransfer = nullptr;
    DialusbUsbPnpDevDetectProc UsbPnpDevDetect = nullptr;

private:
    void clear();

    void* m_library = nullptr;
};

} // namespace dialink
