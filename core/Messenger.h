#pragma once

#include <QString>

// Message boxes asked for by data modules. The shell installs an
// implementation with real message boxes (title "提示"); tests install a
// scripted one; without either, messages go to the debug log and questions
// answer with the cautious choice (Cancel / No).
class IMessenger
{
public:
    enum Icon
    {
        Information,
        Warning,
        Critical,
        Question
    };
    enum Button
    {
        Ok = 0x1,
        Cancel = 0x2,
        Yes = 0x4,
        No = 0x8
    };

    virtual ~IMessenger() = default;
    virtual void showMessage(const QString& text, Icon icon = Information) = 0;
    // buttons: an or-ed set of Button; answers the button pressed.
    virtual Button ask(const QString& text, int buttons, Icon icon = Question) = 0;
    // A question in a box with a title of its own instead of "提示".
    virtual Button askTitled(const QString& title, const QString& text, int buttons, Icon icon = Question)
    {
        (void)title;
        return ask(text, buttons, icon);
    }
};

IMessenger& Messenger();
// Installs the implementation (not owned); nullptr restores the default.
void SetMessenger(IMessenger* messenger);
