/*
 * Keeps one dispatcher for the whole program and sends each window opened by id through it; an
 * exception derived from std::exception becomes the request's message, which is shown after the
 * dispatcher has returned, on success as well as on refusal.
 */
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

bool WindowDispatch::Open(int id, const QString& cardNo)
{
    if (!Installed())
        return false;
    TWindowRequest request(id, 0, QString(), cardNo);
    bool opened = false;
    try {
        opened = Installed()(request);
    } catch (const std::exception& e) {
        request.Message = QString::fromUtf8(e.what());
        opened = false;
    }
    if (!request.Message.isEmpty())
        Messenger().showMessage(request.Message);
    return opened;
}
