/*
 * Opens the workstation's settings as a per-user INI file, not the Windows registry.
 */
#include "core/Registry.h"

namespace Registry {

std::unique_ptr<QSettings> OpenNorvKey()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Norv"),
                                       QStringLiteral("Korvane"));
}

} // namespace Registry
