#pragma once

#include "devices/tests/EnrollTestRig.h"
#include "devices/ui/Fram_PersonEnroll.h"
#include "devices/ui/fm_EnrollRegister.h"

#include <QPushButton>

// Registers the finger in the registration dialog a fingerprint frame's
// capture button opens; the dialog closes quickly after the success.
inline void CaptureFinger(TFram_PersonEnroll& frame, QPushButton* button, EnrollTestRig& rig,
                          const QByteArray& finger)
{
    WhenModal<Tfm_EnrollRegister>([&rig, finger](Tfm_EnrollRegister* dialog) {
        dialog->Timer_AfterComplete->setInterval(20);
        rig.Enrol(finger);
    });
    frame.EnrollRegisterClick(button);
}
