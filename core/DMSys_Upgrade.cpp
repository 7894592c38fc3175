// The database upgrade script of the system data module.
#include "core/DMSys.h"

#include "core/Log.h"
#include "core/Messenger.h"
#include "core/vx_DataBaseUpgradeTools.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>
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
    QStringList errors;
    tools.OnError = [&errors](const QString& message) {
        qWarning().noquote() << "UpgradeDataBase.bas:" << message;
        // The program clock is still the local clock while the script runs.
        TLog::AppendStep(GetLogFileName(), QDateTime::currentDateTime(),
                         QStringLiteral("UpgradeDataBase=") + message);
        errors << message;
    };
    tools.Execute(Connection(), script, kDataBaseType);
    m_upgradeScriptDone = true;
    // A statement left out, whether it failed or its date could not be read,
    // is told to the operator: the database may lack a change it needs.
    if (!errors.isEmpty()) {
        const int shown = 10;
        QString text =
            QStringLiteral("数据库升级脚本 UpgradeDataBase.bas 有 %1 处未能执行:").arg(errors.size());
        for (const QString& e : errors.mid(0, shown))
            text += QLatin1Char('\n') + e;
        if (errors.size() > shown)
            text += QStringLiteral("\n……");
        Messenger().showMessage(text, IMessenger::Warning);
    }
}
