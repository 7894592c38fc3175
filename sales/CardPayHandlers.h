#pragma once

#include "core/StringObjectList.h"

#include <QString>
#include <functional>
#include <optional>

// The card handlers the payment side hands its card dialogs (the swipe check
// and the counted settlement): the dialogs read no database themselves. Every
// handler is optional.
struct TCardPayHandlers
{
    // The usable card with that number; 0 or below when none.
    std::function<int(const QString& cardNo)> FindCardByNumber;
    // The card's summary as an argument text (bIsMoneyCard, bTimeCard,
    // nMemberID, sCardNo, sMemberName, sCardTypeName, fSurplusMoney,
    // fValidSurplusMoney, fCreditMoney, fValidCreditMoney, fCentSurplus,
    // nCardID).
    std::function<QString(int cardId)> GetCardSummary;
    // The card's time-item accounts, one TimeItemAccountLine record a line
    // (the line's object is its item id); nothing when none are loaded.
    std::function<std::optional<TStringObjectList>(int cardId)> GetCardTimeItems;
    // True when the password is the card's.
    std::function<bool(int cardId, const QString& password)> CheckCardPassword;
    // Starts (start true) or stops a fingerprint watch of one identity (kind
    // 1: the holder of the card); a match calls onMatch with the matched id.
    // Answers the handle to pass back when stopping.
    std::function<int(int handle, int kind, int cardId, std::function<void(int matchedId)> onMatch,
                      bool start)>
        WatchFingerprint;
};
