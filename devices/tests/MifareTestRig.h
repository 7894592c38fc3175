#pragma once

#include "devices/dm_ICCardMachine_MifareOne.h"
#include "devices/dm_ICCardMachine_RCP1009.h"
#include "devices/dm_ICCardMachine_YP300U.h"
#include "platform/SimMifareReader.h"
#include "platform/SimMwrfLibrary.h"
#include "platform/SimRcpRfidLibrary.h"
#include "platform/SimWsrLibrary.h"

#include <QTest>
#include <memory>

// One Mifare card machine of a device type (4 MifareOne, 5 RCP1009,
// 6 YP300U) on a simulated reader of its own, opened with a test key over
// sectors 1-15 (YP300U: its data size decides).
struct MifareTestRig
{
    static QByteArray Key() { return QByteArray::fromHex("0A1B2C3D4E5F"); }
    static MifareKey KeyBytes() { return {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}; }

    explicit MifareTestRig(int deviceType, bool open = true) : type(deviceType)
    {
        switch (type) {
        case 4:
            machine = std::make_unique<Tdm_ICCardMachine_MifareOne>(nullptr,
                                                                    std::make_shared<TSimWsrLibrary>(reader));
            break;
        case 5:
            rcpLibrary = std::make_shared<TSimRcpRfidLibrary>(reader);
            machine = std::make_unique<Tdm_ICCardMachine_RCP1009>(nullptr, rcpLibrary);
            break;
        default:
            machine = std::make_unique<Tdm_ICCardMachine_YP300U>(nullptr,
                                                                 std::make_shared<TSimMwrfLibrary>(reader));
            break;
        }
        if (open)
            Open();
    }

    void Open()
    {
        if (auto* rcp = qobject_cast<Tdm_ICCardMachine_RCP1009*>(machine.get()))
            rcp->Open(0, Key(), 1, 15, 1, 9600, 8, 1);
        else
            machine->Open(Key(), 1, 15, 1, 9600, 8, 1);
    }

    // The card on the reader, or the one the printer pushed out.
    TSimMifareCard CardNow()
    {
        if (auto c = reader.Card())
            return *c;
        return *reader.EjectedCard();
    }

    // Waits until the reader has answered at least two more presence
    // queries (a full polling pass has seen the present state).
    bool WaitForPolls(int passes = 2)
    {
        const int target = reader.PresenceQueries() + passes;
        QDeadlineTimer deadline(10000);
        while (reader.PresenceQueries() < target && !deadline.hasExpired())
            QTest::qWait(20);
        return reader.PresenceQueries() >= target;
    }

    int type;
    TSimMifareReader reader;
    std::shared_ptr<TSimRcpRfidLibrary> rcpLibrary;
    std::unique_ptr<Tdm_ICCardMachine_Mifare> machine;
};
