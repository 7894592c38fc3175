/*
 * Runs at most one fingerprint watch for the payment dialogs by borrowing the reader's verify
 * handler. Watch turns the card into a member id through the summary text, swaps in its own
 * handler and starts verifying. The static watch record keeps the replaced handler, which goes
 * back when the watch is stopped or another is asked for.
 */
#include "sales/PaymentFingerprint.h"

#include "core/DMSys.h"
#include "core/vx_StrTools.h"
#include "devices/dm_CardDevice.h"
#include "members/DM_Member.h"

namespace {

// The one running watch: its handle and the verify handler it replaced.
struct TRunningFingerprintWatch
{
    int handle = 0;
    std::function<void(bool)> replaced;
};

TRunningFingerprintWatch& runningFingerprintWatch()
{
    static TRunningFingerprintWatch watch;
    return watch;
}

int nextFingerprintWatchHandle()
{
    // Counting starts at 1, which leaves 0 free to mean that no watch runs.
    static int last = 0;
    return ++last;
}

void stopFingerprintWatch()
{
    TRunningFingerprintWatch& w = runningFingerprintWatch();
    if (w.handle == 0)
        return;
    w.handle = 0;
    if (dm_CardDevice && dm_CardDevice->Fingerprint.SwapVerifyResult)
        dm_CardDevice->Fingerprint.SwapVerifyResult(std::move(w.replaced));
    w.replaced = nullptr;
}

} // namespace

int TPaymentFingerprint::Watch(int handle, int kind, int cardId, std::function<void(int matchedId)> onMatch,
                               bool start, const std::function<QString(int cardId)>& cardSummary)
{
    if (!start) {
        // A late stop with the handle of an already replaced watch changes nothing, so one dialog
        // cannot end another's watch.
        if (handle != 0 && handle == runningFingerprintWatch().handle)
            stopFingerprintWatch();
        return 0;
    }
    // One watch at a time: a new one ends the one before.
    stopFingerprintWatch();
    if (kind != 1 || cardId <= 0 || !onMatch || !cardSummary || !DMSys || !DMSys->IsEnrollAvailable())
        return 0;
    if (!DM_Member || DM_Member->NeedCardPasswordOnEnroll())
        return 0;
    if (!dm_CardDevice)
        return 0;
    const Tdm_CardDevice::FingerprintLink& link = dm_CardDevice->Fingerprint;
    if (!link.HasDriver || !link.SwapVerifyResult || !link.BeginVerify || !link.HasDriver())
        return 0;
    const int memberId =
        Tvx_StrTools::GetEncodedParamValue(cardSummary(cardId), QStringLiteral("nMemberID")).toInt();
    if (memberId <= 0)
        return 0;

    TRunningFingerprintWatch& w = runningFingerprintWatch();
    w.handle = nextFingerprintWatchHandle();
    // The handler must be in place before BeginVerify, or an early result would reach the replaced
    // one. A match does not end the watch.
    w.replaced = link.SwapVerifyResult([memberId, onMatch](bool matched) {
        if (matched)
            onMatch(memberId);
    });
    // Identity type 3: a member's fingers.
    link.BeginVerify(3, memberId);
    return w.handle;
}

bool TPaymentFingerprint::Watching()
{
    return runningFingerprintWatch().handle != 0;
}
