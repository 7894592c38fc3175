/*
 * Carries out the reader steps of the shared Mifare logic through the ws_ library calls, with the
 * port number as handle. A negative result means failure and becomes a false, a failed BlockResult
 * or a raised error. Block reads and writes use the key loaded last, so each sequence starts by
 * loading its own.
 */
#include "devices/dm_ICCardMachine_MifareOne.h"

#include "core/DBHelper.h"
#include "core/Errors.h"

Tdm_ICCardMachine_MifareOne* dm_ICCardMachine_MifareOne = nullptr;

Tdm_ICCardMachine_MifareOne::Tdm_ICCardMachine_MifareOne(QObject* parent,
                                                         std::shared_ptr<IWsrLibrary> library)
    : Tdm_ICCardMachine_Mifare(parent),
      m_lib(library ? std::move(library) : CreateWsrLibrary(TDBHelper::GetAppPath()))
{}

Tdm_ICCardMachine_MifareOne::~Tdm_ICCardMachine_MifareOne()
{
    // Has to happen here: once the base destructor runs, the virtual CloseReader no longer reaches
    // this class.
    Close();
}

// The library takes seven bytes for a key to load; the last one stays zero.
std::array<quint8, 7> Tdm_ICCardMachine_MifareOne::Key7(const MifareKey& key)
{
    std::array<quint8, 7> k{};
    for (int i = 0; i < 6; ++i)
        k[i] = key[i];
    return k;
}

void Tdm_ICCardMachine_MifareOne::LoadKey(const MifareKey& key)
{
    // BeginRead and BeginWrite are called with m_lock already held, which works because the mutex
    // is recursive.
    QMutexLocker lock(&m_lock);
    const int r = m_lib->ws_loadKey(Port(), Key7(key), 0);
    if (r < 0)
        RaiseError(QStringLiteral("加载密码失败 错误号: %1").arg(r));
}

void Tdm_ICCardMachine_MifareOne::OpenReader()
{
    // The port number itself serves as the handle.
    if (Port() < 1)
        RaiseError(QStringLiteral("IC卡设备初始化失败"));
    m_lib->ws_openPort(Port());
}

void Tdm_ICCardMachine_MifareOne::CloseReader()
{
    if (Port() > 0)
        m_lib->ws_closePort(Port());
}

bool Tdm_ICCardMachine_MifareOne::PollCard(quint32& serial)
{
    quint32 s = 0;
    const bool present = m_lib->ws_getCardNo_DWORD(Port(), &s) >= 0;
    // Zero without a card, so no number of a removed card is passed on.
    serial = present ? s : 0;
    return present;
}

bool Tdm_ICCardMachine_MifareOne::TestValidBlock(int block)
{
    MifareBlock data{};
    // A key that does not load makes the card invalid without a read being tried.
    return m_lib->ws_loadKey(Port(), Key7(m_key), 0) >= 0 && m_lib->ws_readBlock(Port(), block, data) >= 0;
}

void Tdm_ICCardMachine_MifareOne::BeepReader()
{
    m_lib->ws_beep(Port());
}

void Tdm_ICCardMachine_MifareOne::BeginRead()
{
    // Loaded again for each ReadData, as a write or SectorOpensWith may have left another key in
    // use.
    LoadKey(m_key);
}

Tdm_ICCardMachine_Mifare::BlockResult Tdm_ICCardMachine_MifareOne::ReadOneBlock(int block, MifareBlock& data)
{
    BlockResult r;
    r.code = m_lib->ws_readBlock(Port(), block, data);
    r.ok = r.code >= 0;
    if (!r.ok)
        r.failure = QStringLiteral("读卡失败 错误号: %1").arg(r.code);
    return r;
}

void Tdm_ICCardMachine_MifareOne::BeginWrite(const QByteArray& key)
{
    LoadKey(key.isEmpty() ? m_key : ToKey(key));
}

Tdm_ICCardMachine_Mifare::BlockResult Tdm_ICCardMachine_MifareOne::WriteOneBlock(int block,
                                                                                 const MifareBlock& data)
{
    // raised stays false, so WriteData reports the code.
    BlockResult r;
    r.code = m_lib->ws_writeBlock(Port(), block, data);
    r.ok = r.code >= 0;
    return r;
}

bool Tdm_ICCardMachine_MifareOne::ChangeSectorKey(int sector, const MifareKey& oldKey,
                                                  const MifareKey& newKey)
{
    // Both keys go with the call, so no key is loaded beforehand and BeginChangeKeys needs no
    // override.
    return m_lib->ws_changeKeyA(Port(), sector, oldKey, newKey) >= 0;
}

bool Tdm_ICCardMachine_MifareOne::SectorOpensWith(int sector, const MifareKey& key)
{
    MifareBlock data{};
    // Three blocks before the trailer is the sector's first block; reading it proves the key
    // without changing the card.
    return m_lib->ws_loadKey(Port(), Key7(key), 0) >= 0 &&
           m_lib->ws_readBlock(Port(), Mifare::TrailerBlock(sector) - 3, data) >= 0;
}
