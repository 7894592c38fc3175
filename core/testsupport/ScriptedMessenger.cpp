/*
 * Makes itself the current messenger, notes what it is shown or asked, and answers at once instead
 * of waiting.
 */
#include "ScriptedMessenger.h"

ScriptedMessenger::ScriptedMessenger()
{
    SetMessenger(this);
}

ScriptedMessenger::~ScriptedMessenger()
{
    SetMessenger(nullptr);
}

void ScriptedMessenger::showMessage(const QString& text, Icon)
{
    messages << text;
    if (whileShowing)
        whileShowing(text);
}

IMessenger::Button ScriptedMessenger::ask(const QString& text, int buttons, Icon icon)
{
    return askTitled(QStringLiteral("提示"), text, buttons, icon);
}

IMessenger::Button ScriptedMessenger::askTitled(const QString& title, const QString& text, int, Icon)
{
    questions << text;
    questionTitles << title;
    // The hook runs before an answer is taken, so it can still script this question's answer.
    if (whileAsking)
        whileAsking(text);
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    return m_defaultAnswer;
}
