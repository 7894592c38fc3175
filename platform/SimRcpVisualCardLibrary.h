#pragma once

#include "platform/RcpVisualCardLibrary.h"
#include "platform/SimVisualCardPrinter.h"

#include <QSet>

class TSimMifareReader;

// Stand-in of the printer part of RCPV11_VCDLL.dll over a simulated printer.
// Handles start above those of the contactless stand-in and are accepted by
// it (any handle above 0), so the printer's handle serves its Mifare reader.
// Putting a card out also pushes it out of that reader's field. Texts go on
// the tracks as GB18030 bytes.
class TSimRcpVisualCardLibrary : public IRcpVisualCardLibrary
{
public:
    TSimRcpVisualCardLibrary(TSimVisualCardPrinter& printer, TSimMifareReader* rfReader)
        : m_printer(printer), m_rf(rfReader)
    {}

    int CommOpen(int port, int baud) override;
    bool CommClose(int handle) override;
    int StatusDemand(int handle) override;
    int RCPCardInputAuto(int handle) override;
    int RCPCardOut(int handle) override;
    int RCPCardSingleErase(int handle) override;
    int RCPCleaningAuto(int handle) override;
    int MagCardReadTrackJis(int handle, char* buffer) override;
    int MagCardReadTrackIso(int handle, char* buffer) override;
    int MagCardWriteTrack_AllAuto(int handle, int writeMode, const char* buffer) override;

    // ---- test knobs ----
    // When not negative, StatusDemand reports it.
    int ForcedStatus = -1;
    // When not 0, every card call answers it.
    int ForcedResult = 0;

    QSet<int> OpenHandles() const { return m_open; }
    int JisReads = 0;
    int IsoReads = 0;
    // The buffer of the last track write.
    QByteArray LastWriteBuffer;

    static constexpr int BadHandle = 0x70;
    static constexpr int NoCard = 0x31;

private:
    int Check(int handle) const;
    int ReadTracks(int handle, char* buffer);

    TSimVisualCardPrinter& m_printer;
    TSimMifareReader* m_rf;
    QSet<int> m_open;
    int m_nextHandle = 0x301;
};
