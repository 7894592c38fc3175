#include "WindowOpener.h"

#include "Messenger.h"

#include <exception>

namespace {
WindowDispatch::Dispatcher& Installed()
{
    static WindowDispatch::Dispatcher dispatcher;
    return dispatcher;
}
} // namespace

void WindowDispatch::Install(Dispatcher dispatcher)
{
    Installed() = std::move(dispatcher);
}

bool WindowDispatch::Open(int id)
{
    if (!Installed())
        return false;
    QString message;
    bool opened = false;
    try {
        opened = Installed()(id, message);
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
        opened = false;
    }
    if (!message.isEmpty())
        Messenger().showMessage(message);
    return opened;
}
