#pragma once

#include "devices/KeypadCapture.h"
#include "devices/PollingThread.h"
#include "platform/MifareTypes.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QRecursiveMutex>
#include <atomic>
#include <functional>

// What the three Mifare card machines (Tdm_ICCardMachine_MifareOne,
// Tdm_ICCardMachine_RCP1009, Tdm_ICCardMachine_YP300U) share: their state,
// the polling thread, the data space mirrored over sector pairs, key
// changes, erasing and the keyboard capture for the card holder's PIN. Each
// machine supplies its reader library's calls.
//
// Data space: at most 336 bytes; offset 48·i + 16·j (i = 0..6, j = 0..2) is
// block 8·i + 4 + j (sector 2i+1), copied in block 8·i + 8 + j (sector 2i+2).
// Erasing uses the linear mapping: offset 48·s + 16·j is block 4·s + j.
//
// Threads: the machine polls the reader on a thread of its own and passes a
// change in the card status to the main thread by a queued call of
// Timer_InsertCardStatusChangedTimer, which calls CardMachineEvent. Every
// library call is made under the machine's lock. Everything else runs on the
// main thread.
class Tdm_ICCardMachine_Mifare : public QObject
{
    Q_OBJECT
public:
    static constexpr int DataSpaceSize = 336;

    ~Tdm_ICCardMachine_Mifare() override;

    // Opens the reader with the configured key (6 bytes) and the sector
    // range that key changes and erasing cover, starts polling and the
    // keyboard capture, beeps. Data and stop bits are not used by these
    // readers. Raises "IC卡设备初始化失败" when the reader does not open.
    void Open(const QByteArray& key, int startSector, int sectorCount, int port, int baud, int dataBits,
              int stopBits);
    // Stops polling, closes the reader, removes the keyboard capture.
    void Close();
    bool IsOpened() const { return m_opened; }

    void PausePolling() { m_paused = true; }
    void ResumePolling() { m_paused = false; }
    bool IsPollingPaused() const { return m_paused; }

    void Beep();

    // Reads count bytes of the data space from start with the configured key,
    // each block from its primary place or else from its copy. Cut at 336.
    // Raises the reader's read failure when both places fail.
    QByteArray ReadData(int start, int count);
    // Linear write (erasing); an empty key means the configured key. Any
    // failed block raises.
    void WriteData(int start, const QByteArray& bytes, int count, const QByteArray& key);
    // Writes the data space, primary and copy; an empty key means the
    // configured key. Raises "写卡失败 错误号: " when both writes of a block
    // fail.
    void WriteDataMirrored(int start, const QByteArray& bytes, int count, const QByteArray& key);
    // Key A of every sector of the range from the old to the new key. A
    // sector that has the new key already stays as it is. A sector that
    // refuses stops the change: the sectors already changed are set back to
    // the old key (as far as the card lets them) and "修改卡读写密码不成功"
    // with the sector is raised, so a card is never left silently half
    // re-keyed.
    void ChangeSectorKeys(const QByteArray& oldKey, const QByteArray& newKey);
    void SetConfiguredKey(const QByteArray& oldKey);
    // Zeroes the data blocks of the sector range and sets key A back to six
    // 0xFF bytes, opening the card with the given key (empty: the configured
    // key). Raises the write failure of the first block that does not open.
    void RestoreBlankWithKey(const QByteArray& key);
    void RestoreBlank();

    // The card holder's PIN from the keypad (keyboard capture): false when
    // cancelled.
    bool ReadKeypadPin(int promptKind, QString& pin) { return m_capture.ReadKeypadPin(promptKind, pin); }
    void OnKeypadChar(QChar c) { m_capture.OnKeypadChar(c); }
    TKeypadCapture& KeypadCapture() { return m_capture; }

    // As the last status event left them: a card is in the field, and the
    // start sector opened with the configured key.
    bool IsPresent() const { return m_present; }
    bool IsValid() const { return m_valid; }

    int StartSector() const { return m_startSector; }
    int SectorCount() const { return m_sectorCount; }
    int Port() const { return m_port; }
    int Baud() const { return m_baud; }

    // Card-status event slot, called on the main thread with the machine as
    // sender. Set by the card-device facade.
    std::function<void(QObject*)> CardMachineEvent;

    static int PrimaryBlock(int offset) { return 8 * (offset / 48) + 4 + (offset % 48) / 16; }
    static int CopyBlock(int offset) { return PrimaryBlock(offset) + 4; }
    static int LinearBlock(int offset) { return 4 * (offset / 48) + (offset % 48) / 16; }
    // A key of 6 bytes from key bytes (cut or zero-filled).
    static MifareKey ToKey(const QByteArray& key);

    // The status event (main thread).
    void Timer_InsertCardStatusChangedTimer();

protected:
    explicit Tdm_ICCardMachine_Mifare(QObject* parent);

    struct BlockResult
    {
        bool ok = false;
        int code = 0;
        bool raised = false; // the library raised
        QString failure;     // read failure text
    };

    // Library steps of each machine. All are called under the lock.
    virtual void OpenReader() = 0;
    virtual void CloseReader() = 0;
    virtual int PollIntervalMs() const = 0;
    virtual bool PollCard(quint32& serial) = 0;
    virtual bool HasSerial() const { return true; }
    // The block's sector opens with the configured key and the block reads.
    virtual bool TestValidBlock(int block) = 0;
    virtual void BeepReader() = 0;
    virtual void BeginRead() {}
    virtual BlockResult ReadOneBlock(int block, MifareBlock& data) = 0;
    // Prepares the block writes with the key (empty: the configured key).
    virtual void BeginWrite(const QByteArray& key) = 0;
    virtual BlockResult WriteOneBlock(int block, const MifareBlock& data) = 0;
    virtual void BeginChangeKeys(const MifareKey& /*oldKey*/) {}
    // Changes key A of the sector; true when the card took it.
    virtual bool ChangeSectorKey(int sector, const MifareKey& oldKey, const MifareKey& newKey) = 0;
    // True when the sector opens with the key.
    virtual bool SectorOpensWith(int sector, const MifareKey& key) = 0;
    virtual void BeforeRestore(const MifareKey& /*key*/) {}
    virtual bool StatusEventWhilePaused() const { return true; }
    virtual int NormalizeSectorCount(int count) const { return count; }

    void SetSectorCount(int count) { m_sectorCount = count; }
    QByteArray ConfiguredKey() const;
    // Last sector (exclusive) of the range, never beyond the card.
    int SectorEnd() const;

    // Stops the polling thread and waits for it. Safe to call twice.
    void StopPolling();

    QRecursiveMutex m_lock;
    MifareKey m_key{};

private:
    void StartPolling();
    void PollOnce();
    void PostStatusEvent();
    bool TestValid();

    TKeypadCapture m_capture;
    bool m_opened = false;
    bool m_readerOpen = false;
    int m_startSector = 1;
    int m_sectorCount = 15;
    int m_port = 0;
    int m_baud = 0;

    TPollingThread m_poller;
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_present{false};
    std::atomic<quint32> m_serial{0};
    std::atomic<bool> m_eventPending{false};
    bool m_valid = false;
};
