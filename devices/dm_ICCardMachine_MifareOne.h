#pragma once

#include "devices/dm_ICCardMachine_Mifare.h"
#include "platform/WsrLibrary.h"

#include <memory>

// The Mifare card machine read through WSR.dll (card device type 4). The
// reader is addressed by its port number.
class Tdm_ICCardMachine_MifareOne : public Tdm_ICCardMachine_Mifare
{
    Q_OBJECT
public:
    // Without a library the workstation's (platform) library is used.
    explicit Tdm_ICCardMachine_MifareOne(QObject* parent = nullptr,
                                         std::shared_ptr<IWsrLibrary> library = {});
    ~Tdm_ICCardMachine_MifareOne() override;

    // Loads the key into the reader for the block calls. Raises
    // "加载密码失败 错误号: " with the library's answer.
    void LoadKey(const MifareKey& key);

protected:
    void OpenReader() override;
    void CloseReader() override;
    int PollIntervalMs() const override { return 300; }
    bool PollCard(quint32& serial) override;
    bool TestValidBlock(int block) override;
    void BeepReader() override;
    void BeginRead() override;
    BlockResult ReadOneBlock(int block, MifareBlock& data) override;
    void BeginWrite(const QByteArray& key) override;
    BlockResult WriteOneBlock(int block, const MifareBlock& data) override;
    bool ChangeSectorKey(int sector, const MifareKey& oldKey, const MifareKey& newKey) override;
    bool SectorOpensWith(int sector, const MifareKey& key) override;

private:
    static std::array<quint8, 7> Key7(const MifareKey& key);

    std::shared_ptr<IWsrLibrary> m_lib;
};

extern Tdm_ICCardMachine_MifareOne* dm_ICCardMachine_MifareOne;
