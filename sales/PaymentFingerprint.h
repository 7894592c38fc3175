#pragma once

#include <QString>
#include <functional>

// Lets a card holder's finger stand for the card password in the payment
// dialogs (the swipe check and the time-card settlement). A watch verifies
// the fingers of the card's member on the fingerprint reader; a match calls
// back with the member id. No watch is started without a usable reader, for
// a card without a member, or while setting 603 asks the password even after
// a fingerprint.
class TPaymentFingerprint
{
public:
    // The payment dialogs' watch handler: starts (start) a watch for the
    // card, or stops the watch of the handle. kind 1 watches the holder of
    // the card. cardSummary answers the card's summary text (nMemberID).
    // Answers the handle of the started watch (0 when none was started), or
    // 0 after a stop.
    static int Watch(int handle, int kind, int cardId, std::function<void(int matchedId)> onMatch, bool start,
                     const std::function<QString(int cardId)>& cardSummary);
    // Whether a watch is running.
    static bool Watching();
};
