/*
 * Builds a complete fingerprint setup for tests: a temporary home with a database, the global data
 * modules, a simulated engine, the driver and the facade. Presses on the engine travel through the
 * driver to the facade, whose callbacks append to the lists that tests inspect. Since the rig sets
 * and clears the globals DMSys, dm_DAO and dm_Enroll, only one may exist at a time.
 */
#pragma once

#include "WhenModal.h"
#include "core/DMSys.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "devices/EnrollDriver_Biokey.h"
#include "devices/dm_Enroll.h"
#include "platform/SimFingerprintEngine.h"

#include <memory>

// The fingerprint facade on the simulated engine through the driver, with a
// database and fingerprints switched on; the facade's events are written
// down.
struct EnrollTestRig
{
    explicit EnrollTestRig(bool attach = true)
    {
        home =
            std::make_unique<TestHome>(TestHome::WithDatabase, QStringLiteral("[Enroll]\nEnrollEnabled=1\n"));
        DMSys = new TDMSys;
        dm_DAO = new Tdm_DAO;
        dm_DAO->BindConnection(DMSys->Connection());
        engine = std::make_unique<TSimFingerprintEngine>();
        // The driver holds a plain pointer to the engine, so the engine must outlive it.
        driver = std::make_shared<TEnrollDriver_Biokey>(engine.get());
        facade = std::make_unique<Tdm_Enroll>();
        dm_Enroll = facade.get();
        // Asks through the global, so it answers false once dm_Enroll is null.
        DMSys->HasEnrollDriver = [] { return dm_Enroll && dm_Enroll->HasDriver(); };
        if (attach)
            facade->SetDriver(driver);
        facade->ReplaceOldTemplates = false; // as the start-up leaves it
        facade->OnStatus = [this](int code) { statuses << code; };
        facade->OnVerifyResult = [this](bool matched) { verifies << matched; };
        facade->OnSearchResult = [this](int id) { searches << id; };
        facade->OnEnrollFinished = [this](bool ok, int id) {
            // Success for identity 7 is written as "1:7", a failure as "0:7".
            finished << QStringLiteral("%1:%2").arg(ok).arg(id);
        };
    }
    ~EnrollTestRig()
    {
        // Users go before what they use: the facade before the driver, the driver before the
        // engine, and dm_DAO before the DMSys whose connection it is bound to.
        facade.reset();
        dm_Enroll = nullptr;
        driver.reset();
        engine.reset();
        delete dm_DAO;
        dm_DAO = nullptr;
        delete DMSys;
        DMSys = nullptr;
        home.reset();
    }

    // Three good presses of the finger.
    void Enrol(const QByteArray& finger)
    {
        for (int i = 0; i < 3; ++i)
            engine->Press(finger);
    }
    // A template stored straight into the store.
    int Store(int kind, int identity, const QByteArray& finger)
    {
        // Bypasses engine and facade: the finger bytes themselves become the template.
        return dm_DAO->SaveEnrollData(kind, 0, identity, 0, finger);
    }

    std::unique_ptr<TestHome> home;
    std::unique_ptr<TSimFingerprintEngine> engine;
    std::shared_ptr<TEnrollDriver_Biokey> driver;
    std::unique_ptr<Tdm_Enroll> facade;
    ScriptedMessenger messenger;
    QList<int> statuses;
    QList<bool> verifies;
    QList<int> searches;
    QStringList finished;
};
