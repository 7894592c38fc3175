// The online protection password of the common module: held in memory and in
// config.ini, scrambled.
#include "core/dm_Common.h"

#include "core/DMSys.h"
#include "core/Errors.h"

namespace {

const QString kSection = QStringLiteral("SMS");
const QString kKey = QStringLiteral("OnlineProtectPwd");

} // namespace

QString Tdm_Common::ReadOnlineProtectPassword()
{
    try {
        const QString stored = TDMSys::ReadIniString(TDMSys::GetConfigFileName(), kSection, kKey, QString());
        if (stored.isEmpty())
            return QString();
        return TDMSys::UnscrambleProtectPassword(stored);
    } catch (...) {
        return QString();
    }
}

void Tdm_Common::SaveOnlineProtectPassword(const QString& password)
{
    const QString scrambled = TDMSys::ScrambleProtectPassword(password);
    // Only an empty password scrambles to nothing; anything else that does
    // not scramble would be lost at the next start.
    if (scrambled.isEmpty() && !password.isEmpty())
        RaiseError(QStringLiteral("在线保护密码中含有不能保存的字符"));
    TDMSys::WriteIniString(TDMSys::GetConfigFileName(), kSection, kKey, scrambled);
    m_onlineProtectPassword = password;
}
