/*
 * Finds the driver library, loads it and fills the public function pointers through which
 * TDialinkLibrary calls the box. The path comes from driverPath() and goes to load(), which binds
 * the whole set or undoes everything. The pointers are valid only between a successful load() and
 * the next unload().
 */
#include "DriverBinding.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>

namespace dialink {

namespace {

const char* const kDriverFile = "libdialusb.so";

template <typename Proc> bool bind(void* library, const char* name, Proc& proc)
{
    void* symbol = dlsym(library, name);
    if (!symbol)
        return false;
    proc = reinterpret_cast<Proc>(symbol);
    return true;
}

} // namespace

TDriverBinding::~TDriverBinding()
{
    unload();
}

std::string TDriverBinding::driverPath()
{
    // A configured path that is not absolute gives an empty result instead of falling back to the
    // library's folder, so load() then fails.
    if (const char* configured = secure_getenv("DIALINK_DRIVER"); configured && configured[0] != '\0')
        return configured[0] == '/' ? std::string(configured) : std::string();

    Dl_info info{};
    // Looks up the file that holds this very function; realpath() then follows links, so the
    // driver is sought beside the real file.
    if (dladdr(reinterpret_cast<void*>(&TDriverBinding::driverPath), &info) == 0 || !info.dli_fname)
        return {};
    char resolved[PATH_MAX];
    if (!realpath(info.dli_fname, resolved))
        return {};
    std::string folder(resolved);
    const auto slash = folder.rfind('/');
    if (slash == std::string::npos)
        return {};
    folder.resize(slash + 1);
    return folder + kDriverFile;
}

bool TDriverBinding::load(const std::string& path)
{
    unload();
    if (path.empty() || path[0] != '/')
        return false;
    // RTLD_NOW makes a driver with unresolved functions fail here and not at a later call.
    m_library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_library)
        return false;
    const bool bound = bind(m_library, "InitUsbDev", InitUsbDev) &&
                       bind(m_library, "PrintDeviceConfigurations", PrintDeviceConfigurations) &&
                       bind(m_library, "WriteUSBDev", WriteUSBDev) &&
                       bind(m_library, "ReadUSBDev", ReadUSBDev) && bind(m_library, "USBRecord", USBRecord) &&
                       bind(m_library, "USBReplay", USBReplay) &&
                       bind(m_library, "UnInitUsbDev", UnInitUsbDev) &&
                       bind(m_library, "GetStatusString", GetStatusString) &&
                       bind(m_library, "USBHaltTransfer", USBHaltTransfer) &&
                       bind(m_library, "UsbPnpDevDetect", UsbPnpDevDetect);
    if (!bound) {
        // Also clears the pointers bound before the missing one was met.
        unload();
        return false;
    }
    return true;
}

bool TDriverBinding::unload()
{
    if (!m_library)
        return false;
    const bool released = dlclose(m_library) == 0;
    m_library = nullptr;
    // The pointers would otherwise lead into unmapped code.
    clear();
    return released;
}

void TDriverBinding::clear()
{
    InitUsbDev = nullptr;
    PrintDeviceConfigurations = nullptr;
    WriteUSBDev = nullptr;
    ReadUSBDev = nullptr;
    USBRecord = nullptr;
    USBReplay = nullptr;
    UnInitUsbDev = nullptr;
    GetStatusString = nullptr;
    USBHaltTransfer = nullptr;
    UsbPnpDevDetect = nullptr;
}

} // namespace dialink
