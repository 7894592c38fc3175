#pragma once

#include "platform/MifareTypes.h"

#include <QString>
#include <memory>
#include <stdexcept>

// The contactless calls the program makes to the visual-card printer library
// RCPV11_VCDLL.dll (the RF reader inside the RCPV11 printer, device type 5).
// CommOpen answers a port handle (failure: not above 0); the card calls
// answer 0 on success. The library may also raise (ERcpLibraryError).
class IRcpRfidLibrary
{
public:
    virtual ~IRcpRfidLibrary() = default;

    virtual int CommOpen(int port, int baud) = 0;
    virtual int CommClose(int handle) = 0;
    // 2 when a card is in the printer's RF position.
    virtual int StatusDemand(int handle) = 0;
    // Requests the card, authenticates the block's sector with the key
    // (keyMode 0: key A) and reads or writes the block.
    virtual int RfidCardRequestAndReadData(int handle, int block, int keyMode, const MifareKey& key,
                                           MifareBlock& data) = 0;
    virtual int RfidCardRequestAndWriteData(int handle, int block, int keyMode, const MifareKey& key,
                                            const MifareBlock& data) = 0;
    // Moves the card out of the printer.
    virtual int RCPCardOut(int handle) = 0;
};

class ERcpLibraryError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The library of this workstation: the simulated reader of
// TSimMifareReader::Shared(), watching the card image file in the given
// program folder. The printer's own port handle (visual-card printer) is
// accepted by the card calls like a handle of CommOpen.
std::shared_ptr<IRcpRfidLibrary> CreateRcpRfidLibrary(const QString& programFolder);
