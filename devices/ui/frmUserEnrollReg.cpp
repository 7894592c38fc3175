/*
 * Lets the fingers of one operator be enrolled through an embedded TFram_UserEnroll frame.
 * LoadUser must come before Save, because it sets the id that Save checks and passes on. Save has
 * a usable frame keep and store its captures and then accepts, while reject has the frame discard
 * them.
 */
#include "devices/ui/frmUserEnrollReg.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "devices/ui/Fram_PersonEnroll.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfrmUserEnrollReg::TfrmUserEnrollReg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUserEnrollReg"));
    setWindowTitle(QStringLiteral("登记指纹"));
    Fram_UserEnroll = new TFram_UserEnroll(this);
    btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Fram_UserEnroll);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(360);

    // Save raises on a bad id; an exception must not leave a Qt slot, so it ends here as a message
    // and the dialog stays open.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        try {
            Save();
        } catch (const std::exception& e) {
            Messenger().showMessage(ErrorText(e), IMessenger::Warning);
        }
    });
    connect(btnCancel, &QPushButton::clicked, this, &TfrmUserEnrollReg::reject);
}

void TfrmUserEnrollReg::LoadUser(int userId)
{
    m_userId = userId;
    Fram_UserEnroll->LoadUser(userId);
}

void TfrmUserEnrollReg::Save()
{
    if (m_userId < 1)
        RaiseError(QStringLiteral("用户不存在"));
    // An unusable frame skips the storing, yet the dialog is still accepted and
    // ShowUserEnrollDialog returns true.
    if (Fram_UserEnroll->Usable()) {
        Fram_UserEnroll->KeepEnrolledTemplates();
        Fram_UserEnroll->SaveEnrollments(m_userId);
    }
    accept();
}

// The cancel button, Escape and the window's close button all arrive here.
void TfrmUserEnrollReg::reject()
{
    // Only the stored fingers stay; this dialog's captures go with the frame.
    Fram_UserEnroll->DiscardNewEnrollments();
    QDialog::reject();
}

bool ShowUserEnrollDialog(int userId, QWidget* parent)
{
    TfrmUserEnrollReg dialog(parent);
    dialog.LoadUser(userId);
    return dialog.exec() == QDialog::Accepted;
}
