/*
 * Starts the program: prepares the time zone, the application object and the messenger, lets
 * TAppStartUp run, and returns its code as the exit code.
 */
#include "core/DbTime.h"
#include "shell/ui/AppStartUp.h"
#include "shell/ui/KorvaneApplication.h"
#include "shell/ui/MessageBoxMessenger.h"

int main(int argc, char** argv)
{
    DbTime::ReadTimeZoneOnce();
    TKorvaneApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Norv"));
    QApplication::setApplicationVersion(QStringLiteral(KORVANE_VERSION));
    TKorvaneApplication::InstallQtTranslation();
    MessageBoxMessenger messenger;
    SetMessenger(&messenger);
    int code = 0;
    {
        // The block ends startUp while the messenger is still set.
        TAppStartUp startUp;
        code = startUp.Run(app);
    }
    SetMessenger(nullptr);
    return code;
}
