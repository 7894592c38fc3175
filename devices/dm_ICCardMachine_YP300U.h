#pragma once

#include "devices/dm_ICCardMachine_Mifare.h"
#include "platform/MwrfLibrary.h"

#include <memory>

// The Mifare card machine read through mwrf32.dll (card device type 6). Its
// key changes and erasing cover only the sectors the card data area needs
// (SetDataSize).
class Tdm_ICCardMachine_YP300U : public Tdm_ICCardMachine_Mifare
{
    Q_OBJECT
public:
    explicit Tdm_ICCardMachine_YP300U(QObject* parent = nullptr, std::shared_ptr<IMwrfLibrary> library = {});
    ~Tdm_ICCardMachine_YP300U() override;

    // Stores the key for the 15 sectors from the start sector under the key
    // set (0: the configured key, 1: a given key). Raises
    // "加载密码失败 错误号: " with the library's answer.
    void LoadKey(int mode, const MifareKey& key);
    // Waits up to the given time for the card to answer a card request;
    // raises "卡状态不稳定不能进行后续操作".
    void WaitCardStable(int milliseconds);
    // The sector range covers two sectors per started 48 bytes of data.
    void SetDataSize(int bytes);
    int Handle() const { return m_handle; }

protected:
    void OpenReader() override;
    void CloseReader() override;
    int PollIntervalMs() const override { return 200; }
    bool PollCard(quint32& serial) override;
    bool TestValidBlock(int block) override;
    void BeepReader() override;
    BlockResult ReadOneBlock(int block, MifareBlock& data) override;
    void BeginWrite(const QByteArray& key) override;
    BlockResult WriteOneBlock(int block, const MifareBlock& data) override;
    void BeginChangeKeys(const MifareKey& oldKey) override;
    bool ChangeSectorKey(int sector, const MifareKey& oldKey, const MifareKey& newKey) override;
    bool SectorOpensWith(int sector, const MifareKey& key) override;
    void BeforeRestore(const MifareKey& key) override;
    bool StatusEventWhilePaused() const override { return false; }
    int NormalizeSectorCount(int count) const override { return count - count % 2; }

private:
    std::shared_ptr<IMwrfLibrary> m_lib;
    int m_handle = 0;
    int m_writeMode = 0;
};

extern Tdm_ICCardMachine_YP300U* dm_ICCardMachine_YP300U;
