#pragma once

#include "core/DBHelper.h"
#include "core/testsupport/TestHome.h"
#include "devices/dm_ICCardMachine_HCE201.h"
#include "devices/dm_ICCardMachine_HY14s.h"
#include "platform/PtyPair.h"
#include "platform/SimHY14sMachine.h"
#include "platform/SimMwic32Library.h"
#include "platform/SimSle4442Reader.h"

#include <QDeadlineTimer>
#include <QTest>
#include <memory>

// One SLE4442 card machine on a simulated card slot of its own: the serial
// HY14s (type 1) talking over a pseudo-terminal pair to the simulated
// machine, which sits at the program folder's "COM3", or the HCE201 (type 3)
// on the simulated MWIC_32 library.
struct ContactTestRig
{
    static QByteArray Key() { return QByteArray::fromHex("5A6B7C"); }
    static constexpr int Port = 3;

    // ownHome: a program folder of its own (else the one KORVANE_HOME
    // names already).
    explicit ContactTestRig(int deviceType, bool open = true, int cardType = 2, bool ownHome = true)
        : type(deviceType)
    {
        if (ownHome)
            home = std::make_unique<TestHome>(TestHome::WithoutDatabase);
        const QString folder = TDBHelper::GetAppPath();
        if (type == 1) {
            line = std::make_unique<TPtyPair>(folder + QStringLiteral("COM3"),
                                              folder + QStringLiteral("machine-end"));
            QString error;
            lineUp = line->Start(&error);
            if (!lineUp)
                qWarning("%s", qPrintable(error));
            sim = std::make_unique<TSimHY14sMachine>(slot);
            lineUp = lineUp && sim->Start(line->MachineEnd(), 19200, &error);
            hy14s = std::make_unique<Tdm_ICCardMachine_HY14s>();
        } else {
            library = std::make_shared<TSimMwic32Library>(slot);
            hce201 = std::make_unique<Tdm_ICCardMachine_HCE201>(nullptr, library);
        }
        if (open)
            Open(cardType);
    }
    ~ContactTestRig()
    {
        // The machine goes before the line it talks over.
        hy14s.reset();
        hce201.reset();
        sim.reset();
    }

    void Open(int cardType = 2)
    {
        if (hy14s)
            hy14s->Open(Key(), Port, 19200, 8, 1, cardType);
        else
            hce201->Open(Key(), Port, 9600, 8, 1, cardType);
    }

    QObject* Machine() const
    {
        return hy14s ? static_cast<QObject*>(hy14s.get()) : static_cast<QObject*>(hce201.get());
    }

    // Waits until the machine has asked for the card a few more times (its
    // polling has seen the present state).
    bool WaitForPolls(int passes = 2)
    {
        const int target = slot.PresenceQueries() + passes;
        QDeadlineTimer deadline(10000);
        while (slot.PresenceQueries() < target && !deadline.hasExpired())
            QTest::qWait(20);
        return slot.PresenceQueries() >= target;
    }

    TSimSle4442Card CardNow() { return *slot.Card(); }

    // A card whose user area holds the bytes, under the password.
    static TSimSle4442Card CardWith(const QByteArray& user, const QByteArray& psc)
    {
        TSimSle4442Card card = TSimSle4442Card::Blank();
        card.SetMemory(32, user);
        card.SetPsc(psc);
        return card;
    }

    int type;
    std::unique_ptr<TestHome> home;
    TSimSle4442Reader slot;
    bool lineUp = true;
    std::unique_ptr<TPtyPair> line;
    std::unique_ptr<TSimHY14sMachine> sim;
    std::shared_ptr<TSimMwic32Library> library;
    std::unique_ptr<Tdm_ICCardMachine_HY14s> hy14s;
    std::unique_ptr<Tdm_ICCardMachine_HCE201> hce201;
};
