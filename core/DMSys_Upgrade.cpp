// The database upgrade script of the system data module.
#include "core/DMSys.h"

#include "core/Log.h"
#include "core/vx_DataBaseUpgradeTools.h"

#include <QDateTime>
#include <QFile>
#include <QtDebug>

namespace {

// The database kind this program's database is.
constexpr int kDataBaseType = 1;

} // namespace

void TDMSys::RunUpgradeScript()
{
    ++m_upgradeScriptRuns;
    if (m_upgradeScriptDone)
        return;
    QFile script(GetAppPath() + QStringLiteral("UpgradeDataBase.bas"));
    if (!script.open(QIODevice::ReadOnly))
        return;
    Tvx_DataBaseUpgradeTools tools;
    tools.OnError = [](const QString& message) {
        qWarning().noquote() << "UpgradeDataBase.bas:" << message;
        // The program clock is still the local clock while the script runs.
        TLog::AppendStep(GetLogFileName(), QDateTime::currentDateTime(),
                         QStringLiteral("UpgradeDataBase=") + message);
    };
    tools.Execute(Connection(), script, kDataBaseType);
    m_upgradeScriptDone = true;
}
