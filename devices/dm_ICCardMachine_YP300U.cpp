/*
 * Works a Mifare reader whose keys are loaded per sector beforehand; a block access then
 * authenticates its sector against a loaded key set. Set 0 receives the configured key when the
 * reader opens and serves the reads. Set 1 is shared by writes with a given key, key changes, key
 * probes and restores, so its content is whatever was loaded last and it has to be loaded before
 * each such use.
 */
#include "devices/dm_ICCardMachine_YP300U.h"

#include "core/DBHelper.h"
#include "core/Errors.h"
#include "core/vx_Tools.h"

#include <QThread>

Tdm_ICCardMachine_YP300U* dm_ICCardMachine_YP300U = nullptr;

Tdm_ICCardMachine_YP300U::Tdm_ICCardMachine_YP300U(QObject* parent, std::shared_ptr<IMwrfLibrary> library)
    : Tdm_ICCardMachine_Mifare(parent),
      m_lib(library ? std::move(library) : CreateMwrfLibrary(TDBHelper::GetAppPath()))
{}

Tdm_ICCardMachine_YP300U::~Tdm_ICCardMachine_YP300U()
{
    Close();
}

void Tdm_ICCardMachine_YP300U::LoadKey(int mode, const MifareKey& key)
{
    QMutexLocker lock(&m_lock);
    // The range is capped at the card's end: with 16 sectors, a start of 1 covers 1 to 15 and a
    // start of 5 covers 5 to 15.
    const int last = qMin(StartSector() + 15, int(Mifare::SectorCount));
    for (int s = StartSector(); s < last; ++s) {
        const int r = m_lib->rf_load_key(m_handle, mode, s, key);
        // The first negative answer ends the loop, when the sectors before it have already been
        // given the key.
        if (r < 0)
            RaiseError(QStringLiteral("加载密码失败 错误号: %1").arg(r));
    }
}

void Tdm_ICCardMachine_YP300U::WaitCardStable(int milliseconds)
{
    for (;;) {
        int r = 0;
        {
            // The inner scope gives up this lock before the pause below.
            QMutexLocker lock(&m_lock);
            quint32 serial = 0;
            r = m_lib->rf_card(m_handle, 0, &serial);
        }
        if (r == 0)
            return;
        QThread::msleep(100);
        milliseconds -= 100;
        // Raises only below zero, so 1000 allows eleven requests: the remainder reaches 0 after
        // the tenth and -100 after the last.
        if (milliseconds < 0)
            RaiseError(QStringLiteral("卡状态不稳定不能进行后续操作"));
    }
}

void Tdm_ICCardMachine_YP300U::SetDataSize(int bytes)
{
    // For example, 100 bytes start three blocks of 48 and so need 6 sectors.
    SetSectorCount(2 * Tvx_Tools::DivCeil(bytes, 48));
}

void Tdm_ICCardMachine_YP300U::OpenReader()
{
    // Ports are numbered from 1 here but from 0 in the library.
    m_handle = m_lib->rf_init(Port() - 1, Baud());
    if (m_handle < 1) {
        m_handle = 0;
        RaiseError(QStringLiteral("IC卡设备初始化失败"));
    }
    // LoadKey needs the open handle; if it raises, the port is released again so that a failed
    // open leaves nothing held.
    try {
        LoadKey(0, m_key);
    } catch (...) {
        m_lib->rf_exit(m_handle);
        m_handle = 0;
        throw;
    }
}

void Tdm_ICCardMachine_YP300U::CloseReader()
{
    if (m_handle > 0)
        m_lib->rf_exit(m_handle);
    m_handle = 0;
}

bool Tdm_ICCardMachine_YP300U::PollCard(quint32& serial)
{
    // A local serial keeps whatever the library writes without a card from reaching the caller,
    // who gets 0.
    quint32 s = 0;
    const bool present = m_lib->rf_card(m_handle, 1, &s) == 0;
    serial = present ? s : 0;
    return present;
}

bool Tdm_ICCardMachine_YP300U::TestValidBlock(int block)
{
    MifareBlock data{};
    // Block 9, for example, needs sector 2 authenticated first; a refusal skips the read.
    return m_lib->rf_authentication(m_handle, 0, Mifare::SectorOfBlock(block)) >= 0 &&
           m_lib->rf_read(m_handle, block, data) == 0;
}

void Tdm_ICCardMachine_YP300U::BeepReader()
{
    m_lib->rf_beep(m_handle, 20);
}

Tdm_ICCardMachine_Mifare::BlockResult Tdm_ICCardMachine_YP300U::ReadOneBlock(int block, MifareBlock& data)
{
    BlockResult r;
    const int auth = m_lib->rf_authentication(m_handle, 0, Mifare::SectorOfBlock(block));
    if (auth != 0) {
        r.code = auth;
        r.failure = QStringLiteral("读卡失败，读卡密码未通过验证");
        return r;
    }
    r.code = m_lib->rf_read(m_handle, block, data);
    r.ok = r.code >= 0;
    if (!r.ok)
        r.failure = QStringLiteral("读卡失败 错误号: %1").arg(r.code);
    return r;
}

void Tdm_ICCardMachine_YP300U::BeginWrite(const QByteArray& key)
{
    // Without a key the writes use set 0, loaded at opening. A given key goes into set 1, which
    // leaves the read key in place, and the mode changes only after the load succeeded.
    if (key.isEmpty()) {
        m_writeMode = 0;
    } else {
        LoadKey(1, ToKey(key));
        m_writeMode = 1;
    }
}

Tdm_ICCardMachine_Mifare::BlockResult Tdm_ICCardMachine_YP300U::WriteOneBlock(int block,
                                                                              const MifareBlock& data)
{
    BlockResult r;
    const int auth = m_lib->rf_authentication(m_handle, m_writeMode, Mifare::SectorOfBlock(block));
    if (auth != 0) {
        r.code = auth; // a refused authentication is a failed write
        return r;
    }
    r.code = m_lib->rf_write(m_handle, block, data);
    r.ok = r.code >= 0;
    return r;
}

void Tdm_ICCardMachine_YP300U::BeginChangeKeys(const MifareKey& oldKey)
{
    // Prepares set 1 for ChangeSectorKey, which ignores its own old key argument and relies on
    // this load.
    LoadKey(1, oldKey);
}

bool Tdm_ICCardMachine_YP300U::ChangeSectorKey(int sector, const MifareKey& /*oldKey*/,
                                               const MifareKey& newKey)
{
    // The trailer is written only after the sector has accepted the key in set 1.
    return m_lib->rf_authentication(m_handle, 1, sector) == 0 &&
           m_lib->rf_write(m_handle, Mifare::TrailerBlock(sector), Mifare::MakeTrailer(newKey)) >= 0;
}

bool Tdm_ICCardMachine_YP300U::SectorOpensWith(int sector, const MifareKey& key)
{
    // Key set 1 of this sector only; the key change loads the set again
    // before it goes on with other sectors.
    return m_lib->rf_load_key(m_handle, 1, sector, key) >= 0 &&
           m_lib->rf_authentication(m_handle, 1, sector) == 0;
}

void Tdm_ICCardMachine_YP300U::BeforeRestore(const MifareKey& key)
{
    // If the wait raises, set 1 stays as it was.
    WaitCardStable(1000);
    LoadKey(1, key);
}
