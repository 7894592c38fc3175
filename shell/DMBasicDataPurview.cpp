/*
 * Decides by fixed rules over window ids which modules are offered, with two switches read afresh
 * from the system data module at each call.
 */
#include "shell/DMBasicDataPurview.h"

#include "core/DMSys.h"

TDMBasicDataPurview* DMBasicDataPurview = nullptr;

TDMBasicDataPurview::TDMBasicDataPurview(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DMBasicDataPurview"));
}

TDMBasicDataPurview::~TDMBasicDataPurview()
{
    // Another instance's pointer is left untouched.
    if (DMBasicDataPurview == this)
        DMBasicDataPurview = nullptr;
}

bool TDMBasicDataPurview::IsAvailable(int purviewId)
{
    // Without the system data module the defaults apply (both switches on).
    const bool onLine = DMSys ? DMSys->IsOnLineVisible() : true;
    const bool newAttendance = DMSys ? DMSys->GetCanNewAttendance() : true;
    return IsAvailable(purviewId, onLine, newAttendance);
}

// Ids not listed are offered, so a new window needs no entry here.
bool TDMBasicDataPurview::IsAvailable(int purviewId, bool onLineVisible, bool canNewAttendance)
{
    switch (purviewId) {
    case 328:
    case 429:
    case 430:
    case 431:
    case 432:
    case 612:
    case 702:
    case 703:
    case 704:
    case 714:
    case 715:
    case 902:
        return false;
    case 709:
        return onLineVisible;
    // 604 and 606 are the counterpart of 608: the attendance switch offers either that pair or
    // 608, never both.
    case 604:
    case 606:
        return !canNewAttendance;
    case 608:
        return canNewAttendance;
    default:
        return true;
    }
}

bool TDMBasicDataPurview::IsAlwaysAllowed(int purviewId)
{
    return TDMSys::IsAlwaysAllowedPurview(purviewId);
}
