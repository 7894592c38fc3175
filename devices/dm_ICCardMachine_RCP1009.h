#pragma once

#include "devices/dm_ICCardMachine_Mifare.h"
#include "platform/RcpRfidLibrary.h"

#include <memory>

// The Mifare card machine built into the RCPV11 visual-card printer, read
// through RCPV11_VCDLL.dll (card device type 5). It shares the printer's open
// port handle when the printer has one, else opens its own.
class Tdm_ICCardMachine_RCP1009 : public Tdm_ICCardMachine_Mifare
{
    Q_OBJECT
public:
    explicit Tdm_ICCardMachine_RCP1009(QObject* parent = nullptr,
                                       std::shared_ptr<IRcpRfidLibrary> library = {});
    ~Tdm_ICCardMachine_RCP1009() override;

    // printerHandle: the visual-card printer's open port handle, 0 when it
    // has none. The rest as Tdm_ICCardMachine_Mifare::Open.
    void Open(int printerHandle, const QByteArray& key, int startSector, int sectorCount, int port, int baud,
              int dataBits, int stopBits);

    // Moves the card out of the printer.
    void EjectCard();
    int Handle() const { return m_handle; }
    bool OwnsHandle() const { return m_ownHandle; }

protected:
    void OpenReader() override;
    void CloseReader() override;
    int PollIntervalMs() const override { return 300; }
    bool PollCard(quint32& serial) override;
    bool HasSerial() const override { return false; }
    bool TestValidBlock(int block) override;
    void BeepReader() override;
    BlockResult ReadOneBlock(int block, MifareBlock& data) override;
    void BeginWrite(const QByteArray& key) override;
    BlockResult WriteOneBlock(int block, const MifareBlock& data) override;
    bool ChangeSectorKey(int sector, const MifareKey& oldKey, const MifareKey& newKey) override;
    bool SectorOpensWith(int sector, const MifareKey& key) override;

private:
    std::shared_ptr<IRcpRfidLibrary> m_lib;
    int m_printerHandle = 0;
    int m_handle = 0;
    bool m_ownHandle = false;
    MifareKey m_writeKey{};
};

extern Tdm_ICCardMachine_RCP1009* dm_ICCardMachine_RCP1009;
