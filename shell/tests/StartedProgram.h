#pragma once

#include "core/DMSys.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "shell/ui/AppStartUp.h"
#include "shell/ui/frmMDIMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <memory>

// The program started on a fresh program folder as at a workstation, its
// main window shown and the operation guide not shown at start (it is
// looked at on its own); shut down again in reverse order.
class StartedProgram
{
public:
    // False when the program did not start or its main window did not come
    // up. The program folder's database is a copy of the file when one is
    // given, else a new one.
    bool Start(const QString& database = QString())
    {
        m_home = std::make_unique<TestHome>(database.isEmpty() ? TestHome::WithDatabase
                                                               : TestHome::WithoutDatabase);
        if (!database.isEmpty()) {
            QDir().mkpath(QFileInfo(m_home->databasePath()).path());
            if (!QFile::copy(database, m_home->databasePath()))
                return false;
        }
        m_msg = std::make_unique<ScriptedMessenger>();
        m_startUp = std::make_unique<TAppStartUp>();
        if (m_startUp->Start() != TAppStartUp::Result::Started)
            return false;
        DMSys->SetAutoShowOPNavigation(false);
        m_startUp->Finish();
        return QTest::qWaitForWindowExposed(frmMDIMain);
    }
    ~StartedProgram()
    {
        if (m_startUp)
            m_startUp->Shutdown();
        m_startUp.reset();
        m_msg.reset();
        m_home.reset();
    }

    ScriptedMessenger& Messages() { return *m_msg; }

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_msg;
    std::unique_ptr<TAppStartUp> m_startUp;
};
