#pragma once

#include "platform/MifareTypes.h"

#include <QString>
#include <array>
#include <memory>

// The calls the program makes to the Mifare reader library WSR.dll (device
// type 4). The reader is addressed by its serial port number. Every call
// answers a negative number on failure.
class IWsrLibrary
{
public:
    virtual ~IWsrLibrary() = default;

    virtual int ws_openPort(int port) = 0;
    virtual int ws_closePort(int port) = 0;
    // The serial number of the card in the field.
    virtual int ws_getCardNo_DWORD(int port, quint32* serial) = 0;
    // Loads the key (six key bytes and a zero) used by the block calls;
    // mode 0 is key A.
    virtual int ws_loadKey(int port, const std::array<quint8, 7>& key, int mode) = 0;
    virtual int ws_readBlock(int port, int block, MifareBlock& data) = 0;
    virtual int ws_writeBlock(int port, int block, const MifareBlock& data) = 0;
    // Changes key A of a sector from the old to the new key.
    virtual int ws_changeKeyA(int port, int sector, const MifareKey& oldKey, const MifareKey& newKey) = 0;
    virtual int ws_beep(int port) = 0;
};

// The library of this workstation. No vendor library exists here: this is
// the simulated reader of TSimMifareReader::Shared(), watching the card image
// file in the given program folder.
std::shared_ptr<IWsrLibrary> CreateWsrLibrary(const QString& programFolder);
