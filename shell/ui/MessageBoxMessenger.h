#pragma once

#include "core/Messenger.h"

// Message boxes titled "提示" for the running program.
class MessageBoxMessenger final : public IMessenger
{
public:
    void showMessage(const QString& text, Icon icon = Information) override;
    Button ask(const QString& text, int buttons, Icon icon = Question) override;
    Button askTitled(const QString& title, const QString& text, int buttons, Icon icon = Question) override;
};
