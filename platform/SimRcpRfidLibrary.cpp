/*
 * Joins the separate steps of the Mifare reader into single read and write calls and adds the
 * eject of a printer reader. Each transfer requests the card, opens the block's sector with the
 * given key and then moves the data, so callers need no authentication of their own. Results are
 * the reader's codes, or an exception for a failed transfer when ThrowOnFault is set.
 */
#include "platform/SimRcpRfidLibrary.h"

std::shared_ptr<IRcpRfidLibrary> CreateRcpRfidLibrary(const QString& programFolder)
{
    TSimMifareReader& reader = TSimMifareReader::Shared();
    reader.SetCardImageFile(programFolder + TSimMifareReader::CardImageFileName());
    return std::make_shared<TSimRcpRfidLibrary>(reader);
}

int TSimRcpRfidLibrary::CommOpen(int port, int /*baud*/)
{
    // Ports start at 1 here, and 0 is the answer for a failed open, not a handle.
    if (port < 1)
        return 0;
    QMutexLocker lock(&m_mutex);
    const int handle = m_nextHandle++;
    m_open.insert(handle);
    return handle;
}

int TSimRcpRfidLibrary::CommClose(int handle)
{
    QMutexLocker lock(&m_mutex);
    return m_open.remove(handle) ? 0 : BadHandle;
}

QSet<int> TSimRcpRfidLibrary::OpenHandles() const
{
    QMutexLocker lock(&m_mutex);
    return m_open;
}

int TSimRcpRfidLibrary::StatusDemand(int handle)
{
    if (handle <= 0)
        return BadHandle;
    // This query also raises the reader's PresenceQueries count, as the card request inside each
    // transfer does.
    return m_reader.CardInField() ? CardInPosition : NoCardInPosition;
}

int TSimRcpRfidLibrary::RfidCardRequestAndReadData(int handle, int block, int keyMode, const MifareKey& key,
                                                   MifareBlock& data)
{
    if (handle <= 0)
        return BadHandle;
    // Only key mode 0 is served; any other is answered as a failed authentication before the card
    // is touched.
    if (keyMode != 0)
        return TSimMifareReader::AuthFailed;
    // Each step runs only if the one before returned 0, so the first failure is the code returned.
    // Block 6, for example, opens sector 1 first.
    int r = m_reader.RequestCard(nullptr);
    if (r == 0)
        r = m_reader.Authenticate(Mifare::SectorOfBlock(block), key);
    if (r == 0)
        r = m_reader.ReadBlock(block, data);
    // Only a failed read throws; a missing card or a wrong key still comes back as a code.
    if (r == TSimMifareReader::ReadFailed && m_reader.ThrowOnFault())
        throw ERcpLibraryError("RF read fault");
    return r;
}

int TSimRcpRfidLibrary::RfidCardRequestAndWriteData(int handle, int block, int keyMode, const MifareKey& key,
                                                    const MifareBlock& data)
{
    if (handle <= 0)
        return BadHandle;
    if (keyMode != 0)
        return TSimMifareReader::AuthFailed;
    int r = m_reader.RequestCard(nullptr);
    if (r == 0)
        r = m_reader.Authenticate(Mifare::SectorOfBlock(block), key);
    if (r == 0)
        r = m_reader.WriteBlock(block, data);
    // Block 0 counts here too, because the reader answers WriteFailed for it even without a fault
    // mark.
    if (r == TSimMifareReader::WriteFailed && m_reader.ThrowOnFault())
        throw ERcpLibraryError("RF write fault");
    return r;
}

int TSimRcpRfidLibrary::RCPCardOut(int handle)
{
    if (handle <= 0)
        return BadHandle;
    // Answers 0 even with no card in the field, as Eject then does nothing.
    m_reader.Eject();
    return 0;
}
