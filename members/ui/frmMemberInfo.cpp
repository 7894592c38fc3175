/*
 * Wraps the member frame in a dialog with OK and Cancel. The constructor loads the member or
 * starts a new one, Ok has the frame validate and save, and ShowMemberInfo returns the id the
 * frame holds after closing.
 */
#include "members/ui/frmMemberInfo.h"

#include "core/Messenger.h"
#include "members/ui/fram_MemberInfo.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmMemberInfo::TfrmMemberInfo(int memberId, bool readOnly, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMemberInfo"));
    setWindowTitle(QStringLiteral("顾客信息"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* header = new QLabel(QStringLiteral("顾客信息设置"), this);
    QFont font = header->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 3);
    header->setFont(font);
    layout->addWidget(header);
    m_frame = new TFram_MemberInfo(this);
    layout->addWidget(m_frame);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &TfrmMemberInfo::Ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_frame->LoadMember(memberId);
    // Id 0 stands for a new member.
    if (memberId == 0)
        m_frame->StartNewMember();
    m_ok->setEnabled(!readOnly);
    m_frame->SetReadOnly(readOnly);
    // The search takes in nested children but only those existing now, so it comes after the frame
    // is loaded and set up.
    for (QWidget* w : m_frame->findChildren<QWidget*>())
        w->installEventFilter(this);
}

// Enter moves to the next field on key release. Plain text edits are left out, so the key keeps
// its meaning there.
bool TfrmMemberInfo::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease && !qobject_cast<QPlainTextEdit*>(watched)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Closes the dialog only after a save returned a positive id. Failed validation or an exception
// leaves it open for correction.
void TfrmMemberInfo::Ok()
{
    m_ok->setEnabled(false);
    // Noted before saving, since afterwards an id of 0 in the frame must be told apart from a
    // member that was new all along.
    const int shown = m_frame->MemberId();
    int id = 0;
    try {
        if (!m_frame->IsReadOnly() && m_frame->ValidateInput())
            id = m_frame->SaveMember();
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
    }
    m_ok->setEnabled(true);
    if (id > 0)
        accept();
    else if (shown > 0 && m_frame->MemberId() == 0)
        reject(); // the member was deleted on another workstation
}

int TfrmMemberInfo::ShowMemberInfo(int memberId, bool readOnly)
{
    TfrmMemberInfo dialog(memberId, readOnly);
    dialog.exec();
    // Read while the dialog still exists; exec only hides it.
    return dialog.m_frame->MemberId();
}
