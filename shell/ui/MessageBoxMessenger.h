#pragma once

#include "core/Messenger.h"

#include <QChar>

// Message boxes titled "提示" for the running program. A box is never
// narrower than MinimumWidth, so that its title bar shows the title beside
// the window manager's buttons also for a short text. Its text is plain
// text and wraps inside the screen: a run with no place to break the line
// gets a zero-width break (BreakMark) after every LongestRun characters,
// and a text too long for the screen shows its beginning and its end, the
// whole of it behind the box's button for the details.
class MessageBoxMessenger final : public IMessenger
{
public:
    static constexpr int MinimumWidth = 300;
    static constexpr int LongestRun = 20;
    static constexpr QChar BreakMark = QChar(0x200B);

    void showMessage(const QString& text, Icon icon = Information) override;
    Button ask(const QString& text, int buttons, Icon icon = Question) override;
    Button askTitled(const QString& title, const QString& text, int buttons, Icon icon = Question) override;
};
