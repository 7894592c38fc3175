// The exported functions of the library. Each one hands over to the process's
// one TDialinkLibrary and never lets an exception out to the host.
#include "Dialink.h"

#include "DialinkLibrary.h"

using dialink::TDialinkLibrary;

namespace {

// Null before loadLibrary and after unloadLibrary; guarded tests for this, so a call at those
// times gets the failure value.
TDialinkLibrary* g_library = nullptr;

// Loading the library starts with a cleared state.
__attribute__((constructor)) void loadLibrary()
{
    g_library = new TDialinkLibrary;
}

// Unloading closes whatever the host left open.
__attribute__((destructor)) void unloadLibrary()
{
    if (!g_library)
        return;
    // Must come before the delete, as it works on the live object.
    g_library->unload();
    delete g_library;
    g_library = nullptr;
}

// Runs the call on the one library and passes its result through. The exports below all leave
// failure at 0, so a host cannot tell a caught exception from a 0 the library itself answered.
template <typename Call> int guarded(Call call, int failure = 0)
{
    if (!g_library)
        return failure;
    // The exports have C linkage and the host may be plain C, so an exception must end here rather
    // than unwind into its frames.
    try {
        return call(*g_library);
    } catch (...) {
        return failure;
    }
}

} // namespace

extern "C" {

int InitVkUsb(int mode, const DialinkWindow* window)
{
    // Capturing by reference is sound because guarded runs the lambda before this function
    // returns.
    return guarded([&](TDialinkLibrary& library) { return library.initVkUsb(mode, window); });
}

int InitVkUsbTelDev(const DialinkWindow* window)
{
    return guarded([&](TDialinkLibrary& library) { return library.initVkUsbTelDev(window); });
}

int TestInitVkUsb(int mode, const DialinkWindow* window, int watch)
{
    return guarded([&](TDialinkLibrary& library) { return library.testInitVkUsb(mode, window, watch); });
}

int GetVkUsbDeviceStatus(void)
{
    // A 0 from guarded reads as "closed" to the host.
    return guarded([](TDialinkLibrary& library) { return library.deviceStatus(); });
}

int EndVkUsb(void)
{
    return guarded([](TDialinkLibrary& library) { return library.endVkUsb(); });
}

int SendCmd(int index, int length, const char* data)
{
    return guarded([&](TDialinkLibrary& library) { return library.sendCmd(index, length, data); });
}

int SetDTMFDialTime(int time)
{
    // The header promises 80 to 150, so a 0 can be told apart from a time.
    return guarded([&](TDialinkLibrary& library) { return library.setDtmfDialTime(time); });
}

int ReadStatus(int count, unsigned char* buffer)
{
    return guarded([&](TDialinkLibrary& library) { return library.readStatus(count, buffer); });
}

int ReadCallId(char* buffer)
{
    // Without a library the buffer is left untouched, not even zero-terminated.
    return guarded([&](TDialinkLibrary& library) { return library.readCallId(buffer); });
}

int ReadCIDName(char* buffer)
{
    return guarded([&](TDialinkLibrary& library) { return library.readCidName(buffer); });
}

int StartPlay(int length, const unsigned char* data)
{
    return guarded([&](TDialinkLibrary& library) { return library.startPlay(length, data); });
}

int StopPlay(void)
{
    return guarded([](TDialinkLibrary& library) { return library.stopPlay(); });
}

int StartRecord(const DialinkSink* sink)
{
    return guarded([&](TDialinkLibrary& library) { return library.startRecord(sink); });
}

int StopRecord(void)
{
    return guarded([](TDialinkLibrary& library) { return library.stopRecord(); });
}

int UsbPnpDector(int first, int second)
{
    // 0 may be the driver's answer, a closed box or a caught exception.
    return guarded([&](TDialinkLibrary& library) { return library.usbPnpDector(first, second); });
}

} // extern "C"
