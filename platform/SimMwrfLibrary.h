#pragma once

#include "platform/MwrfLibrary.h"
#include "platform/SimMifareReader.h"

#include <QHash>
#include <QMutex>

// mwrf32.dll stand-in over a simulated reader. rf_init opens any port from 0
// up; keys are kept per key set (mode) and sector.
class TSimMwrfLibrary : public IMwrfLibrary
{
public:
    explicit TSimMwrfLibrary(TSimMifareReader& reader) : m_reader(reader) {}

    int rf_init(int port, int baud) override;
    int rf_exit(int handle) override;
    int rf_card(int handle, int mode, quint32* serial) override;
    int rf_load_key(int handle, int mode, int sector, const MifareKey& key) override;
    int rf_authentication(int handle, int mode, int sector) override;
    int rf_read(int handle, int block, MifareBlock& data) override;
    int rf_write(int handle, int block, const MifareBlock& data) override;
    int rf_beep(int handle, int msec) override;

    static constexpr int BadHandle = -10;
    static constexpr int NoKeyLoaded = -11;

private:
    bool isOpen(int handle) const;

    TSimMifareReader& m_reader;
    mutable QMutex m_mutex;
    QHash<int, QHash<int, MifareKey>> m_keys; // handle -> (mode * 100 + sector) -> key
    int m_nextHandle = 0x31;
};
