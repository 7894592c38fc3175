#pragma once

#include "devices/ui/fm_EnrollDialog.h"

// "指纹登记": enrols one finger of one person. A failed enrolment (or a
// finger enrolled already) keeps its text and starts over two seconds later;
// a successful one closes the dialog two seconds later. Escape gives up.
class Tfm_EnrollRegister : public Tfm_EnrollDialog
{
    Q_OBJECT
public:
    // Registers a finger of the person (identity id 0: a person not saved
    // yet). In: an enrol id to delete once the new one is registered (0 for
    // none); out: the new enrol id, 0 when nothing was registered. True when
    // a template was registered.
    static bool RegisterFingerprint(int kind, int identityId, int& enrollId);

    Tfm_EnrollRegister(int kind, int identityId, QWidget* parent = nullptr);

    // The facade's status event. The start of a repeated enrolment leaves
    // the failure's text until the next press.
    void StatusArrived(int code);
    // The facade's enrol-finished event.
    void EnrollFinished(bool success, int enrollId);
    bool Success() const { return m_success; }
    int NewEnrollId() const { return m_newEnrollId; }

private:
    void AfterComplete();

    int m_kind;
    int m_identityId;
    int m_newEnrollId = 0;
    bool m_success = false;
    bool m_restarting = false;
};
