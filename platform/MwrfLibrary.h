#pragma once

#include "platform/MifareTypes.h"

#include <QString>
#include <memory>

// The calls the program makes to the Mifare reader library mwrf32.dll
// (device type 6). rf_init answers a device handle (failure: below 1); the
// other calls answer 0 on success and a negative number on failure.
class IMwrfLibrary
{
public:
    virtual ~IMwrfLibrary() = default;

    // port counts from 0.
    virtual int rf_init(int port, int baud) = 0;
    virtual int rf_exit(int handle) = 0;
    // Requests and selects the card in the field; mode 0 only idle cards,
    // mode 1 all cards.
    virtual int rf_card(int handle, int mode, quint32* serial) = 0;
    // Stores a key in the reader for a sector under a key set (mode).
    virtual int rf_load_key(int handle, int mode, int sector, const MifareKey& key) = 0;
    // Authenticates a sector with the key stored for it under the key set.
    virtual int rf_authentication(int handle, int mode, int sector) = 0;
    virtual int rf_read(int handle, int block, MifareBlock& data) = 0;
    virtual int rf_write(int handle, int block, const MifareBlock& data) = 0;
    virtual int rf_beep(int handle, int msec) = 0;
};

// The library of this workstation: the simulated reader of
// TSimMifareReader::Shared(), watching the card image file in the given
// program folder.
std::shared_ptr<IMwrfLibrary> CreateMwrfLibrary(const QString& programFolder);
