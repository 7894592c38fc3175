/*
 * Reads and writes Mifare blocks through the RCP library, filling in the hooks of the Mifare base
 * class. The block calls carry the handle, the block and the key together, so no separate login
 * comes before them, and an answer of 0 means success. The handle is either borrowed from the
 * printer or opened here, and m_ownHandle decides whether closing releases it. Exceptions from the
 * block calls are caught and turned into failed results.
 */
#include "devices/dm_ICCardMachine_RCP1009.h"

#include "core/DBHelper.h"
#include "core/Errors.h"
#include "platform/SystemBeep.h"

Tdm_ICCardMachine_RCP1009* dm_ICCardMachine_RCP1009 = nullptr;

Tdm_ICCardMachine_RCP1009::Tdm_ICCardMachine_RCP1009(QObject* parent,
                                                     std::shared_ptr<IRcpRfidLibrary> library)
    : Tdm_ICCardMachine_Mifare(parent),
      m_lib(library ? std::move(library) : CreateRcpRfidLibrary(TDBHelper::GetAppPath()))
{}

Tdm_ICCardMachine_RCP1009::~Tdm_ICCardMachine_RCP1009()
{
    // Closed here because a call from the base destructor would no longer reach this class's
    // CloseReader.
    Close();
}

void Tdm_ICCardMachine_RCP1009::Open(int printerHandle, const QByteArray& key, int startSector,
                                     int sectorCount, int port, int baud, int dataBits, int stopBits)
{
    Close();
    // Must be set before the base Open, since OpenReader picks the borrowed or the own handle by
    // this value.
    m_printerHandle = printerHandle;
    Tdm_ICCardMachine_Mifare::Open(key, startSector, sectorCount, port, baud, dataBits, stopBits);
}

void Tdm_ICCardMachine_RCP1009::EjectCard()
{
    QMutexLocker lock(&m_lock);
    if (m_handle > 0)
        m_lib->RCPCardOut(m_handle);
}

void Tdm_ICCardMachine_RCP1009::OpenReader()
{
    if (m_printerHandle > 0) {
        m_handle = m_printerHandle;
        m_ownHandle = false;
    } else {
        m_handle = m_lib->CommOpen(Port(), Baud());
        m_ownHandle = true;
    }
    // An answer of -1, for example, is stored as 0 without ownership before the raise, so a later
    // CloseReader has nothing to close.
    if (m_handle <= 0) {
        m_handle = 0;
        m_ownHandle = false;
        RaiseError(QStringLiteral("IC卡设备初始化失败"));
    }
}

void Tdm_ICCardMachine_RCP1009::CloseReader()
{
    // A borrowed handle is only forgotten, because the printer still uses it.
    if (m_ownHandle && m_handle > 0)
        m_lib->CommClose(m_handle);
    m_handle = 0;
    m_ownHandle = false;
}

bool Tdm_ICCardMachine_RCP1009::PollCard(quint32& serial)
{
    serial = 0;
    // Only status 2 counts as a card present; the serial stays 0 because this reader reports none.
    return m_lib->StatusDemand(m_handle) == 2;
}

bool Tdm_ICCardMachine_RCP1009::TestValidBlock(int block)
{
    MifareBlock data{};
    try {
        return m_lib->RfidCardRequestAndReadData(m_handle, block, 0, m_key, data) == 0;
    } catch (...) {
        return false;
    }
}

void Tdm_ICCardMachine_RCP1009::BeepReader()
{
    SystemBeep(); // the reader has no buzzer
}

Tdm_ICCardMachine_Mifare::BlockResult Tdm_ICCardMachine_RCP1009::ReadOneBlock(int block, MifareBlock& data)
{
    BlockResult r;
    try {
        r.code = m_lib->RfidCardRequestAndReadData(m_handle, block, 0, m_key, data);
        r.ok = r.code == 0;
        if (!r.ok)
            r.failure = QStringLiteral("读卡失败 错误号: %1").arg(r.code);
    } catch (...) {
        r.ok = false;
        // Marks an exception apart from a refusal by the library, which gives its own code; -1
        // fills in for the missing one.
        r.raised = true;
        r.code = -1;
        r.failure = QStringLiteral("读卡失败");
    }
    return r;
}

void Tdm_ICCardMachine_RCP1009::BeginWrite(const QByteArray& key)
{
    // The key stays in force for the WriteOneBlock calls that follow, so this must run before
    // them.
    m_writeKey = key.isEmpty() ? m_key : ToKey(key);
}

Tdm_ICCardMachine_Mifare::BlockResult Tdm_ICCardMachine_RCP1009::WriteOneBlock(int block,
                                                                               const MifareBlock& data)
{
    BlockResult r;
    try {
        r.code = m_lib->RfidCardRequestAndWriteData(m_handle, block, 0, m_writeKey, data);
        r.ok = r.code == 0;
    } catch (...) {
        r.ok = false;
        r.raised = true;
        r.code = -1;
    }
    return r;
}

bool Tdm_ICCardMachine_RCP1009::ChangeSectorKey(int sector, const MifareKey& oldKey, const MifareKey& newKey)
{
    try {
        // The old key opens the sector for the write that puts the new key into its trailer.
        return m_lib->RfidCardRequestAndWriteData(m_handle, Mifare::TrailerBlock(sector), 0, oldKey,
                                                  Mifare::MakeTrailer(newKey)) == 0;
    } catch (...) {
        return false;
    }
}

bool Tdm_ICCardMachine_RCP1009::SectorOpensWith(int sector, const MifareKey& key)
{
    MifareBlock data{};
    try {
        // Reads the sector's first block: in the four-block layout sector 2 has trailer 11, so
        // block 8 is tried.
        return m_lib->RfidCardRequestAndReadData(m_handle, Mifare::TrailerBlock(sector) - 3, 0, key, data) ==
               0;
    } catch (...) {
        return false;
    }
}
