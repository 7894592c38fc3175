#pragma once

#include <QSettings>
#include <memory>

// The machine's "Software\Norv" key: a few values that belong to the
// workstation rather than to the database (last logged-in user, desk
// background). Kept with QSettings under the organisation "Norv".
namespace Registry {

std::unique_ptr<QSettings> OpenNorvKey();

} // namespace Registry
