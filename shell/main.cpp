#include "shell/ui/AppStartUp.h"
#include "shell/ui/MessageBoxMessenger.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Norv"));
    QApplication::setApplicationVersion(QStringLiteral(KORVANE_VERSION));
    MessageBoxMessenger messenger;
    SetMessenger(&messenger);
    int code = 0;
    {
        TAppStartUp startUp;
        code = startUp.Run(app);
    }
    SetMessenger(nullptr);
    return code;
}
