#include "cards/CardReceipts.h"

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
    Hooks().Print(kind, id, mode);
}

} // namespace CardReceipts
