/*
 * Serves the mwrf32 calls by keeping keys per open handle and passing the card work to the shared
 * Mifare reader. A caller opens with rf_init, loads a key, authenticates with the same mode and
 * sector, and then reads or writes. Loading a key does not touch the card; it is tried only in
 * rf_authentication. The opened sector is kept in the reader, not per handle, so handles share it.
 */
#include "platform/SimMwrfLibrary.h"

std::shared_ptr<IMwrfLibrary> CreateMwrfLibrary(const QString& programFolder)
{
    TSimMifareReader& reader = TSimMifareReader::Shared();
    reader.SetCardImageFile(programFolder + TSimMifareReader::CardImageFileName());
    return std::make_shared<TSimMwrfLibrary>(reader);
}

bool TSimMwrfLibrary::isOpen(int handle) const
{
    QMutexLocker lock(&m_mutex);
    return m_keys.contains(handle);
}

int TSimMwrfLibrary::rf_init(int port, int /*baud*/)
{
    if (port < 0)
        return BadHandle;
    QMutexLocker lock(&m_mutex);
    const int handle = m_nextHandle++;
    // The entry with no keys is what marks the handle as open; rf_exit removes it and the loaded
    // keys together.
    m_keys.insert(handle, {});
    return handle;
}

int TSimMwrfLibrary::rf_exit(int handle)
{
    QMutexLocker lock(&m_mutex);
    return m_keys.remove(handle) ? 0 : BadHandle;
}

int TSimMwrfLibrary::rf_card(int handle, int /*mode*/, quint32* serial)
{
    if (!isOpen(handle))
        return BadHandle;
    return m_reader.RequestCard(serial);
}

int TSimMwrfLibrary::rf_load_key(int handle, int mode, int sector, const MifareKey& key)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_keys.find(handle);
    if (it == m_keys.end())
        return BadHandle;
    if (sector < 0 || sector >= Mifare::SectorCount || mode < 0 || mode > 2)
        return TSimMifareReader::BadBlock;
    // Mode 2 and sector 5 give 205. Entries stay distinct as long as sector numbers are below 100,
    // and loading the same pair again replaces the key.
    it->insert(mode * 100 + sector, key);
    return 0;
}

int TSimMwrfLibrary::rf_authentication(int handle, int mode, int sector)
{
    MifareKey key;
    {
        // The key is copied out inside this block, so the mutex is free again before the reader
        // takes its own lock.
        QMutexLocker lock(&m_mutex);
        auto it = m_keys.find(handle);
        if (it == m_keys.end())
            return BadHandle;
        auto k = it->find(mode * 100 + sector);
        if (k == it->end())
            return NoKeyLoaded;
        key = *k;
    }
    return m_reader.Authenticate(sector, key);
}

int TSimMwrfLibrary::rf_read(int handle, int block, MifareBlock& data)
{
    if (!isOpen(handle))
        return BadHandle;
    return m_reader.ReadBlock(block, data);
}

int TSimMwrfLibrary::rf_write(int handle, int block, const MifareBlock& data)
{
    if (!isOpen(handle))
        return BadHandle;
    return m_reader.WriteBlock(block, data);
}

int TSimMwrfLibrary::rf_beep(int handle, int /*msec*/)
{
    if (!isOpen(handle))
        return BadHandle;
    m_reader.Beep();
    return 0;
}
