#pragma once

// What erasing the card in a card machine did.
enum class TCardRestoreResult
{
    Erased,       // the card is blank again
    AlreadyBlank, // the card was blank: nothing was changed, its key included
    NothingDone,  // no card the machine can erase (none in it, not an
                  // SLE4442 card, or the machine is not set up for one)
};
