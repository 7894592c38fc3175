/*
 * Builds and runs the capture buttons and boxes of a fingerprint frame. The constructor leaves the
 * buttons disabled and opens a list of unsaved templates in dm_Enroll; Load then fills m_links and
 * the boxes and sets m_usable, without which capturing, keeping and saving do nothing. A click
 * goes through the registration window, and a successful capture lands in m_links and ticks its
 * box. The destructor deletes what the unsaved list still holds, so templates must be kept before
 * the frame goes.
 */
#include "devices/ui/Fram_PersonEnroll.h"

#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "devices/dm_Enroll.h"
#include "devices/ui/fm_EnrollRegister.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>

TFram_PersonEnroll::TFram_PersonEnroll(TEnrollLinks::Table table, QWidget* parent)
    : QWidget(parent), m_links(std::move(table))
{
    auto makeButton = [this](int finger) {
        auto* b = new QPushButton(QStringLiteral("采集指纹"), this);
        b->setObjectName(QStringLiteral("btnReg%1").arg(finger));
        // The tag carries the finger number to the click handler: btnReg5 holds 5, which becomes
        // m_finger and leads boxOf to chkReg5.
        b->setProperty("tag", finger);
        b->setEnabled(false);
        connect(b, &QPushButton::clicked, this, [this, b] {
            // Qt does not support exceptions leaving a slot, so a failed capture ends here as a
            // message.
            try {
                EnrollRegisterClick(b);
            } catch (const std::exception& e) {
                Messenger().showMessage(ErrorText(e));
            }
        });
        return b;
    };
    btnReg2 = makeButton(2);
    btnReg5 = makeButton(5);
    btnReg7 = makeButton(7);

    // The boxes only show which fingers are enrolled.
    pnlChecks = new QWidget(this);
    pnlChecks->setObjectName(QStringLiteral("pnlChecks"));
    // Disabling the panel disables the boxes in it, so the user cannot tick them while code still
    // can.
    pnlChecks->setEnabled(false);
    auto makeBox = [this](int finger, const QString& text) {
        auto* c = new QCheckBox(text, pnlChecks);
        c->setObjectName(QStringLiteral("chkReg%1").arg(finger));
        c->setProperty("tag", finger);
        return c;
    };
    chkReg2 = makeBox(2, QStringLiteral("右手食指指纹"));
    chkReg5 = makeBox(5, QStringLiteral("右手小指指纹"));
    chkReg7 = makeBox(7, QStringLiteral("左手食指指纹"));
    auto* checks = new QHBoxLayout(pnlChecks);
    checks->setContentsMargins(0, 0, 0, 0);
    checks->addWidget(chkReg2);
    checks->addWidget(chkReg5);
    checks->addWidget(chkReg7);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setVerticalSpacing(1);
    layout->addWidget(pnlChecks, 0, 0, 1, 3);
    layout->addWidget(btnReg2, 1, 0);
    layout->addWidget(btnReg5, 1, 1);
    layout->addWidget(btnReg7, 1, 2);

    // The list is opened for this frame's identity kind before any capture can take place; the
    // destructor empties it.
    if (dm_Enroll)
        dm_Enroll->BeginUnsavedList(m_links.IdentityKind());
}

TFram_PersonEnroll::~TFram_PersonEnroll()
{
    // Whatever is still on the list was never kept: a new capture of a form
    // closed without saving, or a replaced finger.
    if (dm_Enroll) {
        try {
            dm_Enroll->DeleteUnsavedTemplates();
        } catch (const std::exception&) {
            // A destructor raises nothing; the templates stay unbound.
        }
    }
}

QCheckBox* TFram_PersonEnroll::boxOf(int finger) const
{
    switch (finger) {
    case 2:
        return chkReg2;
    case 5:
        return chkReg5;
    case 7:
        return chkReg7;
    default:
        return nullptr;
    }
}

void TFram_PersonEnroll::Load(int ownerId)
{
    // Returning here leaves m_usable as it was, false on a first call, so the form can go on
    // calling the other methods without checking for fingerprint support.
    if (!DMSys || !DMSys->IsEnrollAvailable() || !dm_Enroll)
        return;
    for (QCheckBox* box : {chkReg2, chkReg5, chkReg7})
        box->setChecked(false);
    for (QPushButton* b : {btnReg2, btnReg5, btnReg7})
        b->setEnabled(!m_readOnly);
    m_links.Load(ownerId);
    // A row whose finger is not 2, 5 or 7 has no box and is passed over.
    for (const TEnrollLinks::Row& row : m_links.Rows())
        if (QCheckBox* box = boxOf(row.EnrollNO))
            box->setChecked(true);
    // Set last: if loading the links raises on the first call, the frame stays unusable instead of
    // working on half-loaded rows.
    m_usable = true;
}

void TFram_PersonEnroll::EnrollRegisterClick(QPushButton* button)
{
    if (!m_usable || m_readOnly || !button)
        return;
    m_finger = button->property("tag").toInt();
    int enrollId = 0;
    // A false result leaves links and boxes untouched. On success enrollId, filled by the window,
    // is the template recorded for the finger.
    if (!Tfm_EnrollRegister::RegisterFingerprint(m_links.IdentityKind(), m_links.OwnerId(), enrollId))
        return;
    m_links.AddCaptured(m_finger, enrollId);
    if (QCheckBox* box = boxOf(m_finger))
        box->setChecked(true);
}

bool TFram_PersonEnroll::HasFingerprint() const
{
    if (!m_usable)
        return false;
    // The boxes can stand in for the links because Load and a successful capture set them and the
    // user cannot.
    return chkReg2->isChecked() || chkReg5->isChecked() || chkReg7->isChecked();
}

void TFram_PersonEnroll::KeepEnrolledTemplates()
{
    if (m_usable)
        m_links.KeepEnrolledTemplates();
}

void TFram_PersonEnroll::SaveEnrollments(int ownerId)
{
    // On an unusable frame even an id below 1 passes silently, because the check that raises lies
    // behind this test.
    if (m_usable)
        m_links.Save(ownerId);
}

void TFram_PersonEnroll::DiscardNewEnrollments()
{
    if (m_usable)
        m_links.DiscardNew();
}

// Can be called before or after Load, which reads m_readOnly when it enables the buttons. The
// boxes stay greyed even when enabled here, since their panel is disabled; a click before a
// successful Load is stopped by the m_usable test.
void TFram_PersonEnroll::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    for (QCheckBox* box : {chkReg2, chkReg5, chkReg7})
        box->setEnabled(!readOnly);
    for (QPushButton* b : {btnReg2, btnReg5, btnReg7})
        b->setEnabled(!readOnly);
}

TFram_MemberEnroll::TFram_MemberEnroll(QWidget* parent)
    : TFram_PersonEnroll(TEnrollLinks::MemberTable(), parent)
{
    setObjectName(QStringLiteral("Fram_MemberEnroll"));
}

// Static, so a customer can be deleted without a frame having been built or loaded.
bool TFram_MemberEnroll::DeleteMemberEnrollments(int memberId)
{
    return TEnrollLinks::DeleteOwnerEnrollments(TEnrollLinks::MemberTable(), memberId);
}

TFram_UserEnroll::TFram_UserEnroll(QWidget* parent) : TFram_PersonEnroll(TEnrollLinks::UserTable(), parent)
{
    setObjectName(QStringLiteral("Fram_UserEnroll"));
}
