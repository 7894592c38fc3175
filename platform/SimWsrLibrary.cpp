/*
 * Translates the port-based WSR calls into calls on a simulated Mifare reader. ws_openPort puts a
 * port number into a set, and the card, key and beep calls answer PortNotOpen for a port outside
 * it. The loaded key is one slot shared by all ports; each block read or write passes it to the
 * reader to authenticate the block's sector first. m_mutex guards the port set and the key.
 */
#include "platform/SimWsrLibrary.h"

std::shared_ptr<IWsrLibrary> CreateWsrLibrary(const QString& programFolder)
{
    TSimMifareReader& reader = TSimMifareReader::Shared();
    reader.SetCardImageFile(programFolder + TSimMifareReader::CardImageFileName());
    return std::make_shared<TSimWsrLibrary>(reader);
}

bool TSimWsrLibrary::isOpen(int port) const
{
    QMutexLocker lock(&m_mutex);
    return m_open.contains(port);
}

int TSimWsrLibrary::ws_openPort(int port)
{
    if (port < 1)
        return PortNotOpen;
    QMutexLocker lock(&m_mutex);
    m_open.insert(port);
    return 0;
}

int TSimWsrLibrary::ws_closePort(int port)
{
    QMutexLocker lock(&m_mutex);
    return m_open.remove(port) ? 0 : PortNotOpen;
}

int TSimWsrLibrary::ws_getCardNo_DWORD(int port, quint32* serial)
{
    if (!isOpen(port))
        return PortNotOpen;
    return m_reader.RequestCard(serial);
}

// Only the first six of the seven bytes are kept. A refused mode leaves the previously loaded key
// in place.
int TSimWsrLibrary::ws_loadKey(int port, const std::array<quint8, 7>& key, int mode)
{
    if (!isOpen(port))
        return PortNotOpen;
    if (mode != 0)
        return TSimMifareReader::AuthFailed; // only key A is used
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < 6; ++i)
        m_key[i] = key[i];
    return 0;
}

int TSimWsrLibrary::ws_readBlock(int port, int block, MifareBlock& data)
{
    if (!isOpen(port))
        return PortNotOpen;
    // The key is copied under the lock, so the mutex is not held during the reader calls.
    MifareKey key;
    {
        QMutexLocker lock(&m_mutex);
        key = m_key;
    }
    const int r = m_reader.Authenticate(Mifare::SectorOfBlock(block), key);
    if (r < 0)
        return r;
    return m_reader.ReadBlock(block, data);
}

int TSimWsrLibrary::ws_writeBlock(int port, int block, const MifareBlock& data)
{
    if (!isOpen(port))
        return PortNotOpen;
    MifareKey key;
    {
        QMutexLocker lock(&m_mutex);
        key = m_key;
    }
    const int r = m_reader.Authenticate(Mifare::SectorOfBlock(block), key);
    if (r < 0)
        return r;
    return m_reader.WriteBlock(block, data);
}

// Works with the keys passed in and leaves m_key alone, so block calls on this sector need
// ws_loadKey with the new key afterwards.
int TSimWsrLibrary::ws_changeKeyA(int port, int sector, const MifareKey& oldKey, const MifareKey& newKey)
{
    if (!isOpen(port))
        return PortNotOpen;
    int r = m_reader.Authenticate(sector, oldKey);
    if (r < 0)
        return r;
    // A block is written whole, so the trailer is read first to carry its other ten bytes over.
    MifareBlock trailer;
    r = m_reader.ReadBlock(Mifare::TrailerBlock(sector), trailer);
    if (r < 0)
        return r;
    for (int i = 0; i < 6; ++i)
        trailer[i] = newKey[i]; // access bytes and key B stay
    return m_reader.WriteBlock(Mifare::TrailerBlock(sector), trailer);
}

int TSimWsrLibrary::ws_beep(int port)
{
    if (!isOpen(port))
        return PortNotOpen;
    m_reader.Beep();
    return 0;
}
