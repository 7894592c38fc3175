#pragma once

#include <QString>
#include <QStringList>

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

// The installed messenger, seen through one rule: nothing waits for a person
// while a unit of work holds the database. A message asked for inside a
// unit is shown once the unit has ended (committed or rolled back); a
// question cannot wait, so one asked inside a unit is asked at once and
// noted (PromptsInsideUnit) as the fault it is.
IMessenger& Messenger();
// Installs the implementation (not owned); nullptr restores the default.
void SetMessenger(IMessenger* messenger);

// Questions and windows that were put before a person while a unit of work
// of their thread was open, in order (the tests fail on any).
QStringList PromptsInsideUnit();
void NotePromptInsideUnit(const QString& what);
// For a test that puts one there on purpose.
void ForgetPromptsInsideUnit();
