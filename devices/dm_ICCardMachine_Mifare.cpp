/*
 * Drives a card reader whose library calls the derived machine supplies: a polling thread looks
 * for a card, and changes reach the main thread as one queued event that tests the card and calls
 * CardMachineEvent. Reads and writes walk the data space in 16-byte blocks, turn each offset into
 * a card block and pass it to the virtual steps. The matching Begin step must prepare the key
 * first, under the same hold of m_lock, so that no poll comes between. Erasing writes zeros by the
 * linear mapping, then changes the sector keys.
 */
#include "devices/dm_ICCardMachine_Mifare.h"

#include "core/Errors.h"
#include "core/Messenger.h"

#include <QThread>
#include <QTimer>

Tdm_ICCardMachine_Mifare::Tdm_ICCardMachine_Mifare(QObject* parent) : QObject(parent) {}

Tdm_ICCardMachine_Mifare::~Tdm_ICCardMachine_Mifare()
{
    // The machines close in their own destructors (the reader calls are
    // theirs); this only makes sure no thread outlives the object.
    StopPolling();
    m_capture.Remove();
}

MifareKey Tdm_ICCardMachine_Mifare::ToKey(const QByteArray& key)
{
    MifareKey k{};
    for (int i = 0; i < 6 && i < key.size(); ++i)
        k[i] = quint8(key[i]);
    return k;
}

QByteArray Tdm_ICCardMachine_Mifare::ConfiguredKey() const
{
    return QByteArray(reinterpret_cast<const char*>(m_key.data()), int(m_key.size()));
}

// With start sector 1 and count 3 this gives 4, so the key loop covers sectors 1 to 3.
int Tdm_ICCardMachine_Mifare::SectorEnd() const
{
    return qBound(0, m_startSector + m_sectorCount, int(Mifare::SectorCount));
}

void Tdm_ICCardMachine_Mifare::Open(const QByteArray& key, int startSector, int sectorCount, int port,
                                    int baud, int /*dataBits*/, int /*stopBits*/)
{
    // Runs while m_port still holds the old port, which CloseReader may need. When OpenReader
    // raises, m_readerOpen and m_opened stay false and no polling starts.
    Close();
    m_key = ToKey(key);
    m_startSector = startSector;
    m_sectorCount = NormalizeSectorCount(sectorCount);
    m_port = port;
    m_baud = baud;
    {
        QMutexLocker lock(&m_lock);
        OpenReader();
    }
    m_readerOpen = true;
    m_present = false;
    m_serial = 0;
    m_valid = false;
    m_paused = false;
    StartPolling();
    m_capture.Install();
    Beep();
    m_opened = true;
}

void Tdm_ICCardMachine_Mifare::Close()
{
    // Must come before m_lock is taken: a running poll needs that lock to finish, and the stop
    // waits for the poll.
    StopPolling();
    if (m_readerOpen) {
        QMutexLocker lock(&m_lock);
        try {
            CloseReader();
        } catch (...) {
        }
        m_readerOpen = false;
    }
    m_capture.Remove();
    m_opened = false;
}

// ---- polling ----

void Tdm_ICCardMachine_Mifare::StartPolling()
{
    m_poller.Start(QStringLiteral("MifarePolling"), PollIntervalMs(), [this] {
        if (!m_paused)
            PollOnce();
    });
}

void Tdm_ICCardMachine_Mifare::StopPolling()
{
    m_poller.Stop();
}

void Tdm_ICCardMachine_Mifare::PollOnce()
{
    quint32 serial = 0;
    bool present = false;
    {
        QMutexLocker lock(&m_lock);
        present = PollCard(serial);
    }
    // A card swapped between two polls leaves present true, so the serial number has to show the
    // change. Without serial numbers only arrival and removal count.
    const bool changed = present != m_present || (present && HasSerial() && serial != m_serial);
    m_serial = serial;
    if (changed) {
        m_present = present;
        PostStatusEvent();
    }
}

void Tdm_ICCardMachine_Mifare::PostStatusEvent()
{
    // Several changes before the main thread gets to it make one event.
    if (m_eventPending.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this, [this] { Timer_InsertCardStatusChangedTimer(); }, Qt::QueuedConnection);
}

bool Tdm_ICCardMachine_Mifare::TestValid()
{
    QMutexLocker lock(&m_lock);
    // The first block of the start sector; when only that block is damaged,
    // its copy in the next sector decides.
    return TestValidBlock(4 * m_startSector) || TestValidBlock(4 * (m_startSector + 1));
}

void Tdm_ICCardMachine_Mifare::Timer_InsertCardStatusChangedTimer()
{
    if (!StatusEventWhilePaused() && m_paused) {
        // Held while the facade talks to the card; comes again shortly.
        QTimer::singleShot(10, this, [this] { Timer_InsertCardStatusChangedTimer(); });
        // m_eventPending stays set, so polls in the meantime queue no second event beside this
        // retry.
        return;
    }
    // Cleared before m_present is read, so a change during the test below queues a fresh event
    // instead of being lost.
    m_eventPending = false;
    if (!m_opened)
        return;
    if (m_present) {
        bool valid = false;
        try {
            valid = TestValid();
        } catch (...) {
            valid = false;
        }
        m_valid = valid;
        if (valid)
            Beep();
    } else {
        m_valid = false;
    }
    CallCardMachineEvent(CardMachineEvent, this);
}

// ---- card access ----

void Tdm_ICCardMachine_Mifare::Beep()
{
    QMutexLocker lock(&m_lock);
    try {
        BeepReader();
    } catch (...) {
    }
}

QByteArray Tdm_ICCardMachine_Mifare::ReadData(int start, int count)
{
    QMutexLocker lock(&m_lock);
    BeginRead();
    const int end = qMin(start + count, DataSpaceSize);
    if (start < 0 || count <= 0 || start >= end)
        return QByteArray();
    // Whole blocks are read and the ends cut off afterwards. Start 20 and count 40 read offsets
    // 16, 32 and 48 (primary blocks 5, 6 and 12), and mid(4, 40) returns the wanted part.
    const int first = start / 16 * 16;
    QByteArray bytes;
    for (int offset = first; offset < end; offset += 16) {
        MifareBlock block{};
        BlockResult r = ReadOneBlock(PrimaryBlock(offset), block);
        if (!r.ok) {
            r = ReadOneBlock(CopyBlock(offset), block);
            if (!r.ok)
                RaiseError(r.failure);
        }
        bytes.append(reinterpret_cast<const char*>(block.data()), int(block.size()));
    }
    return bytes.mid(start - first, end - start);
}

namespace {

// Cuts out the 16 bytes for the block at blockOffset. With start 20 and blockOffset 16, b[4] gets
// bytes[0], while b[0] to b[3] are zero. Positions outside the data reach the card as zeros, so a
// write that covers a block only partly clears the rest of it.
MifareBlock blockBuffer(const QByteArray& bytes, int count, int start, int blockOffset)
{
    MifareBlock b{};
    const int n = qMin(count, int(bytes.size()));
    for (int i = 0; i < 16; ++i) {
        const int k = blockOffset + i - start;
        if (k >= 0 && k < n)
            b[i] = quint8(bytes[k]);
    }
    return b;
}

} // namespace

void Tdm_ICCardMachine_Mifare::WriteData(int start, const QByteArray& bytes, int count, const QByteArray& key)
{
    QMutexLocker lock(&m_lock);
    BeginWrite(key);
    // A zero or negative count puts end at or below start, so the check below also ends those
    // calls without a write.
    const int end = qMin(start + count, 48 * int(Mifare::SectorCount));
    if (start < 0 || start >= end)
        return;
    for (int offset = start / 16 * 16; offset < end; offset += 16) {
        const BlockResult r = WriteOneBlock(LinearBlock(offset), blockBuffer(bytes, count, start, offset));
        // Blocks written before the failing one keep their new content.
        if (!r.ok)
            RaiseError(r.raised ? QStringLiteral("写卡失败")
                                : QStringLiteral("写卡失败 错误号: %1").arg(r.code));
    }
}

void Tdm_ICCardMachine_Mifare::WriteDataMirrored(int start, const QByteArray& bytes, int count,
                                                 const QByteArray& key)
{
    QMutexLocker lock(&m_lock);
    BeginWrite(key);
    const int end = qMin(start + count, DataSpaceSize);
    if (start < 0 || start >= end)
        return;
    for (int offset = start / 16 * 16; offset < end; offset += 16) {
        const MifareBlock buffer = blockBuffer(bytes, count, start, offset);
        const BlockResult primary = WriteOneBlock(PrimaryBlock(offset), buffer);
        // Tried even when the primary write failed, since one good place is enough to go on.
        const BlockResult copy = WriteOneBlock(CopyBlock(offset), buffer);
        if (!primary.ok && !copy.ok)
            RaiseError(QStringLiteral("写卡失败 错误号: %1").arg(primary.code));
    }
}

void Tdm_ICCardMachine_Mifare::ChangeSectorKeys(const QByteArray& oldKey, const QByteArray& newKey)
{
    QMutexLocker lock(&m_lock);
    const MifareKey oldK = ToKey(oldKey);
    const MifareKey newK = ToKey(newKey);
    BeginChangeKeys(oldK);
    // Holds only the sectors re-keyed by this call, so the way back leaves alone those that had
    // the new key before. If sector 1 changes, 2 already has the new key and 3 refuses, only 1 is
    // set back.
    QList<int> changed;
    for (int s = m_startSector; s < SectorEnd(); ++s) {
        bool done = false;
        try {
            done = ChangeSectorKey(s, oldK, newK);
        } catch (...) {
        }
        if (done) {
            changed.append(s);
            continue;
        }
        // A sector that opens with the new key is where it should be (a card
        // made before); any other is a failure.
        bool keyedAlready = false;
        try {
            keyedAlready = SectorOpensWith(s, newK);
        } catch (...) {
        }
        if (keyedAlready)
            continue;
        // Set back what was changed, as far as the card lets it.
        try {
            // An exception ends the way back early, while a sector that merely returns false does
            // not stop the others.
            BeginChangeKeys(newK);
            for (int c : std::as_const(changed))
                ChangeSectorKey(c, newK, oldK);
        } catch (...) {
        }
        RaiseError(QStringLiteral("修改卡读写密码不成功, 第 %1 扇区的密码没有改变").arg(s));
    }
}

void Tdm_ICCardMachine_Mifare::SetConfiguredKey(const QByteArray& oldKey)
{
    ChangeSectorKeys(oldKey, ConfiguredKey());
}

void Tdm_ICCardMachine_Mifare::RestoreBlankWithKey(const QByteArray& givenKey)
{
    // Resolved here because ChangeSectorKeys, unlike WriteData, does not take an empty key for the
    // configured one.
    const QByteArray key = givenKey.isEmpty() ? ConfiguredKey() : givenKey;
    BeforeRestore(ToKey(key));
    const int count = m_sectorCount * 48;
    // The data goes first, while the sectors still open with key. Start sector 1 and count 15 give
    // offset 48 and 720 bytes; the linear mapping uses three blocks per sector (4, 5, 6, then 8)
    // and so skips the trailers.
    WriteData(48 * m_startSector, QByteArray(count, '\0'), count, key);
    try {
        const QByteArray blank(reinterpret_cast<const char*>(Mifare::BlankKey.data()), 6);
        ChangeSectorKeys(key, blank);
    } catch (const std::exception&) {
        RaiseError(QStringLiteral("修改卡读写密码不成功,恢复白卡失败"));
    }
    Beep();
}

void Tdm_ICCardMachine_Mifare::RestoreBlank()
{
    RestoreBlankWithKey(ConfiguredKey());
}
