/*
 * Enrols a finger in a modal dialog that is driven by the callbacks of the global enrolment
 * facade. RegisterFingerprint installs the callbacks, starts the enrolment and runs the dialog;
 * the finished event stores the outcome and starts the timer, which either accepts the dialog or
 * begins another attempt.
 */
#include "devices/ui/fm_EnrollRegister.h"

#include "devices/dm_Enroll.h"

#include <QTimer>

namespace {

// The facade's events and image target belong to the dialog while it is
// open; the previous receivers come back when it closes, also on failure.
class RegisterReceivers
{
public:
    explicit RegisterReceivers(Tdm_Enroll* facade)
        : m_facade(facade), m_status(facade->OnStatus), m_finished(facade->OnEnrollFinished)
    {}
    ~RegisterReceivers()
    {
        // Enrolment ends first, while the dialog's handlers are still installed and the dialog
        // still exists.
        m_facade->EndEnroll();
        m_facade->OnStatus = m_status;
        m_facade->OnEnrollFinished = m_finished;
        m_facade->AttachImageTarget(nullptr);
    }

private:
    Tdm_Enroll* m_facade;
    std::function<void(int)> m_status;
    std::function<void(bool, int)> m_finished;
};

} // namespace

Tfm_EnrollRegister::Tfm_EnrollRegister(int kind, int identityId, QWidget* parent)
    : Tfm_EnrollDialog(QStringLiteral("指纹登记"), 2000, parent), m_kind(kind), m_identityId(identityId)
{
    setObjectName(QStringLiteral("fm_EnrollRegister"));
    Timer_AfterComplete->setSingleShot(true);
    connect(Timer_AfterComplete, &QTimer::timeout, this, &Tfm_EnrollRegister::AfterComplete);
}

bool Tfm_EnrollRegister::RegisterFingerprint(int kind, int identityId, int& enrollId)
{
    // The parameter carries the old id in and the new id out, so the old one is kept before the
    // zero that an early return reports.
    const int replaced = enrollId;
    enrollId = 0;
    if (!dm_Enroll)
        return false;
    // The dialog is declared outside the block because the callbacks hold references to it: the
    // receivers must be put back before it is destroyed.
    Tfm_EnrollRegister dialog(kind, identityId);
    {
        RegisterReceivers receivers(dm_Enroll);
        dm_Enroll->OnStatus = [&dialog](int code) { dialog.StatusArrived(code); };
        dm_Enroll->OnEnrollFinished = [&dialog](bool ok, int id) { dialog.EnrollFinished(ok, id); };
        dm_Enroll->AttachImageTarget([&dialog](int phase, QPaintDevice*& device, int& w, int& h) {
            dialog.ImageTarget(phase, device, w, h);
        });
        dm_Enroll->BeginEnroll(kind, identityId);
        dialog.exec();
        enrollId = dialog.Success() ? dialog.NewEnrollId() : 0;
        // The old template goes only after a new one exists, so giving up keeps it. Success()
        // decides, not the dialog's result: Escape during the two seconds after a success still
        // returns the new id.
        if (dialog.Success() && replaced > 0)
            dm_Enroll->DeleteTemplate(kind, replaced);
    }
    return dialog.Success();
}

void Tfm_EnrollRegister::StatusArrived(int code)
{
    // Only an EnrollStarted that arrives inside the restarting BeginEnroll call is swallowed;
    // another status ends the suppression and is shown.
    const bool restart = m_restarting && code == EnrollStatus::EnrollStarted;
    m_restarting = false;
    if (!restart)
        ShowStatus(code);
}

void Tfm_EnrollRegister::EnrollFinished(bool success, int enrollId)
{
    m_success = success;
    m_newEnrollId = success ? enrollId : 0;
    Timer_AfterComplete->start();
}

void Tfm_EnrollRegister::AfterComplete()
{
    Timer_AfterComplete->stop();
    if (m_success) {
        accept();
        return;
    }
    // Try again; the failure's text stays until the next press.
    m_restarting = true;
    if (dm_Enroll)
        dm_Enroll->BeginEnroll(m_kind, m_identityId);
    m_restarting = false;
    ClearImage();
}
