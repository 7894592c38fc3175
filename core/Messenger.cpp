/*
 * Routes message boxes through a wrapper that asks TransactionGuard whether the calling thread has
 * a unit open. If so, messages are deferred with whenUnitsEnd, while questions are noted and
 * forwarded at once. Messenger() returns the wrapper itself, so a reference to it stays good when
 * SetMessenger swaps the target.
 */
#include "core/Messenger.h"

#include "core/TransactionGuard.h"

#include <QDebug>
#include <QMutex>

namespace {

class LogMessenger final : public IMessenger
{
public:
    void showMessage(const QString& text, Icon) override { qWarning().noquote() << "提示:" << text; }
    Button ask(const QString& text, int buttons, Icon) override
    {
        qWarning().noquote() << "提示 (question):" << text;
        // Cancel wins over No when both are offered; Yes | No answers No.
        if (buttons & Cancel)
            return Cancel;
        if (buttons & No)
            return No;
        return Ok;
    }
};

LogMessenger g_log;
IMessenger* g_current = &g_log;

QMutex g_promptsMutex;
QStringList g_prompts;

// Between the callers and the installed messenger.
class UnitAwareMessenger final : public IMessenger
{
public:
    void showMessage(const QString& text, Icon icon) override
    {
        if (TransactionGuard::unitOpenOnThisThread()) {
            // The text is captured by value, as the callback can outlive the caller's string;
            // g_current is read when it runs, so the messenger installed at that moment shows it.
            TransactionGuard::whenUnitsEnd([text, icon] { g_current->showMessage(text, icon); });
            return;
        }
        g_current->showMessage(text, icon);
    }
    Button ask(const QString& text, int buttons, Icon icon) override
    {
        if (TransactionGuard::unitOpenOnThisThread())
            NotePromptInsideUnit(QStringLiteral("question: ") + text);
        return g_current->ask(text, buttons, icon);
    }
    // Forwarded on its own, since the base class version would drop the title.
    Button askTitled(const QString& title, const QString& text, int buttons, Icon icon) override
    {
        if (TransactionGuard::unitOpenOnThisThread())
            NotePromptInsideUnit(QStringLiteral("question: ") + text);
        return g_current->askTitled(title, text, buttons, icon);
    }
};

UnitAwareMessenger g_unitAware;

} // namespace

IMessenger& Messenger()
{
    return g_unitAware;
}

QStringList PromptsInsideUnit()
{
    // Held while the list is copied, as another thread may be adding a note.
    QMutexLocker lock(&g_promptsMutex);
    return g_prompts;
}

void NotePromptInsideUnit(const QString& what)
{
    qWarning().noquote() << "waiting for a person while a unit of work holds the database:" << what;
    QMutexLocker lock(&g_promptsMutex);
    g_prompts.append(what);
}

void SetMessenger(IMessenger* messenger)
{
    g_current = messenger ? messenger : &g_log;
}

void ForgetPromptsInsideUnit()
{
    QMutexLocker lock(&g_promptsMutex);
    g_prompts.clear();
}
