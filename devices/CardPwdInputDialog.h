#pragma once

#include <functional>
#include <memory>

// The small modal dialog shown while the card holder types a card password
// on the card machine's keypad (the window is Tfm_CardPwdInputCancel in
// devices/ui). The machines' keypad input, the serial machine's reply handler
// and the fingerprint match reach the dialog of the input in progress through
// Current().
class ICardPwdInputDialog
{
public:
    virtual ~ICardPwdInputDialog() = default;

    // Shows the dialog modally with the prompt of the kind (1 asks for the
    // password, 2 asks again, 3 says it was wrong). Answers true when the
    // input was cancelled, false when it was completed.
    virtual bool Execute(int promptKind) = 0;
    // Ends the input as completed and closes the dialog.
    virtual void CloseInput() = 0;

    // The dialog of the input in progress, or nullptr.
    static ICardPwdInputDialog* Current();
    static void SetCurrent(ICardPwdInputDialog* dialog);

    using Factory = std::function<std::unique_ptr<ICardPwdInputDialog>()>;
    // Installed by the start-up (Tfm_CardPwdInputCancel::RegisterAsPinDialog).
    static void SetFactory(Factory factory);
    // A new dialog, or nullptr when no factory is installed.
    static std::unique_ptr<ICardPwdInputDialog> Create();
};
