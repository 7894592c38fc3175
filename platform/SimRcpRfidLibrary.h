#pragma once

#include "platform/RcpRfidLibrary.h"
#include "platform/SimMifareReader.h"

#include <QMutex>
#include <QSet>

// Stand-in of the contactless part of RCPV11_VCDLL.dll over a simulated
// reader. CommOpen opens any port from 1 up; the card calls accept every
// handle above 0 (the printer's own handle included). When the reader is set
// to throw on faults, a failing block read or write raises ERcpLibraryError.
class TSimRcpRfidLibrary : public IRcpRfidLibrary
{
public:
    explicit TSimRcpRfidLibrary(TSimMifareReader& reader) : m_reader(reader) {}

    int CommOpen(int port, int baud) override;
    int CommClose(int handle) override;
    int StatusDemand(int handle) override;
    int RfidCardRequestAndReadData(int handle, int block, int keyMode, const MifareKey& key,
                                   MifareBlock& data) override;
    int RfidCardRequestAndWriteData(int handle, int block, int keyMode, const MifareKey& key,
                                    const MifareBlock& data) override;
    int RCPCardOut(int handle) override;

    static constexpr int BadHandle = -10;
    static constexpr int CardInPosition = 2;
    static constexpr int NoCardInPosition = 1;

    // Handles CommOpen gave out and CommClose has not closed.
    QSet<int> OpenHandles() const;

private:
    TSimMifareReader& m_reader;
    mutable QMutex m_mutex;
    QSet<int> m_open;
    int m_nextHandle = 0x51;
};
