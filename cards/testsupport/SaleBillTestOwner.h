#pragma once

#include "cards/SaleCardPayments.h"

// The sale bill's card handlers for the tests of the card and payment
// frames: the real ones, with every booking they asked for recorded.
class TSaleBillTestOwner : public TSaleCardPayments
{
public:
    // Every booking the handlers asked for, as "what:detail" texts.
    QStringList calls;

protected:
    void booked(const QString& what) override { calls << what; }
};
