#pragma once

#include <QtGlobal>

// Small arithmetic helpers.
class Tvx_Tools
{
public:
    Tvx_Tools() = delete;

    // a divided by b rounded up (a page count for a record count a and a
    // page size b); 0 when b is not above 0.
    static int DivCeil(qint32 a, qint32 b);
};
