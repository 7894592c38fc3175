#pragma once

#include "core/Messenger.h"

#include <QList>
#include <QStringList>
#include <functional>

// Records every message box and answers questions from a script. Installs
// itself while it lives.
class ScriptedMessenger final : public IMessenger
{
public:
    ScriptedMessenger();
    ~ScriptedMessenger() override;

    void showMessage(const QString& text, Icon icon = Information) override;
    Button ask(const QString& text, int buttons, Icon icon = Question) override;
    Button askTitled(const QString& title, const QString& text, int buttons, Icon icon = Question) override;

    // Answers given to the next questions, in order; when the script is
    // empty a question gets the default answer.
    void scriptAnswers(QList<Button> answers) { m_answers = std::move(answers); }
    void setDefaultAnswer(Button b) { m_defaultAnswer = b; }

    // Runs while a question waits for its answer: what another workstation
    // does meanwhile.
    std::function<void(const QString& question)> whileAsking;
    // Runs while a message is up, before the cashier closes it: what the
    // windows behind it show meanwhile.
    std::function<void(const QString& message)> whileShowing;

    QStringList messages;       // texts of shown messages
    QStringList questions;      // texts of asked questions
    QStringList questionTitles; // their box titles, in the same order
    int count() const { return int(messages.size() + questions.size()); }
    void clear()
    {
        messages.clear();
        questions.clear();
        questionTitles.clear();
    }

private:
    QList<Button> m_answers;
    Button m_defaultAnswer = Cancel;
};
