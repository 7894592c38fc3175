#include "core/Messenger.h"

#include <QDebug>

namespace {

class LogMessenger final : public IMessenger
{
public:
    void showMessage(const QString& text, Icon) override { qWarning().noquote() << "提示:" << text; }
    Button ask(const QString& text, int buttons, Icon) override
    {
        qWarning().noquote() << "提示 (question):" << text;
        if (buttons & Cancel)
            return Cancel;
        if (buttons & No)
            return No;
        return Ok;
    }
};

LogMessenger g_log;
IMessenger* g_current = &g_log;

} // namespace

IMessenger& Messenger()
{
    return *g_current;
}

void SetMessenger(IMessenger* messenger)
{
    g_current = messenger ? messenger : &g_log;
}
