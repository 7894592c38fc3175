#pragma once

#include "core/Messenger.h"

// Message boxes titled "提示" for the running program. A box is never
// narrower than MinimumWidth, so that its title bar shows the title beside
// the window manager's buttons also for a short text.
class MessageBoxMessenger final : public IMessenger
{
public:
    static constexpr int MinimumWidth = 300;

    void showMessage(const QString& text, Icon icon = Information) override;
    Button ask(const QString& text, int buttons, Icon icon = Question) override;
    Button askTitled(const QString& title, const QString& text, int buttons, Icon icon = Question) override;
};
