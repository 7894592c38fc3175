#include "cards/CardReceipts.h"

#include "core/Errors.h"
#include "core/Messenger.h"

#include <exception>

namespace CardReceipts {

THooks& Hooks()
{
    static THooks hooks;
    return hooks;
}

void Print(int kind, int id, int mode)
{
    if (mode == 0 || id <= 0 || !Hooks().Print)
        return;
    // What was booked stays booked: a failing print only says why.
    try {
        Hooks().Print(kind, id, mode);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
    }
}

} // namespace CardReceipts
