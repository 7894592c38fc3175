#pragma once

#include "platform/SimMifareReader.h"
#include "platform/WsrLibrary.h"

#include <QMutex>
#include <QSet>

// WSR.dll stand-in over a simulated reader. Any port from 1 up opens; the
// block calls authenticate the block's sector with the loaded key.
class TSimWsrLibrary : public IWsrLibrary
{
public:
    explicit TSimWsrLibrary(TSimMifareReader& reader) : m_reader(reader) {}

    int ws_openPort(int port) override;
    int ws_closePort(int port) override;
    int ws_getCardNo_DWORD(int port, quint32* serial) override;
    int ws_loadKey(int port, const std::array<quint8, 7>& key, int mode) override;
    int ws_readBlock(int port, int block, MifareBlock& data) override;
    int ws_writeBlock(int port, int block, const MifareBlock& data) override;
    int ws_changeKeyA(int port, int sector, const MifareKey& oldKey, const MifareKey& newKey) override;
    int ws_beep(int port) override;

    static constexpr int PortNotOpen = -10;

private:
    bool isOpen(int port) const;

    TSimMifareReader& m_reader;
    mutable QMutex m_mutex;
    QSet<int> m_open;
    MifareKey m_key = Mifare::BlankKey;
};
