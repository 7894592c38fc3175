#pragma once

#include <QString>
#include <memory>

// The printer calls the program makes to RCPV11_VCDLL.dll, the library of
// the visual-card printer of kind 2 (its contactless reader is reached
// through RcpRfidLibrary.h on the same connection handle). CommOpen answers a
// handle (0 on failure); the card calls answer 0 on success.
class IRcpVisualCardLibrary
{
public:
    // Sizes of the track buffers.
    static constexpr int ReadBufferSize = 350;  // tracks at 0, 100 and 200
    static constexpr int WriteBufferSize = 216; // write mode 1: lines at 0, 69, 138
    static constexpr int WriteLineSize = 69;

    virtual ~IRcpVisualCardLibrary() = default;

    virtual int CommOpen(int port, int baud) = 0;
    virtual bool CommClose(int handle) = 0;
    virtual int StatusDemand(int handle) = 0;
    virtual int RCPCardInputAuto(int handle) = 0;
    virtual int RCPCardOut(int handle) = 0;
    virtual int RCPCardSingleErase(int handle) = 0;
    virtual int RCPCleaningAuto(int handle) = 0;
    // buffer: ReadBufferSize bytes
    virtual int MagCardReadTrackJis(int handle, char* buffer) = 0;
    virtual int MagCardReadTrackIso(int handle, char* buffer) = 0;
    // buffer: WriteBufferSize bytes
    virtual int MagCardWriteTrack_AllAuto(int handle, int writeMode, const char* buffer) = 0;
};

// The library of this workstation: the simulated printer whose card is the
// card file "SimVisualCard.txt" in the program folder; its handles are
// accepted by the contactless calls of RcpRfidLibrary.h, and putting a card
// out also takes it out of the shared simulated Mifare reader.
std::shared_ptr<IRcpVisualCardLibrary> CreateRcpVisualCardLibrary(const QString& programFolder);
