/*
 * Integer division rounded up: 11 by 5 gives 3.
 */
#include "core/vx_Tools.h"

int Tvx_Tools::DivCeil(qint32 a, qint32 b)
{
    if (b <= 0)
        return 0;
    return a / b + (a % b > 0 ? 1 : 0);
}
