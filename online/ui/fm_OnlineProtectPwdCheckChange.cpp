/*
 * Puts a modal dialog in front of dm_OnlineBuy for checking, changing and resending the protection
 * password. The four button commands hand their work to run(), which turns an exception into a
 * message and answers with a bool, so a success text appears only after the whole call went
 * through. The bound phone and e-mail travel the other way: showing the dialog starts a short
 * timer, the timer asks dm_OnlineBuy to refresh, and the OnProtectInfoChanged callback fills the
 * two boxes. That callback holds the dialog's this pointer, so it is set in the constructor and
 * cleared in the destructor.
 */
#include "online/ui/fm_OnlineProtectPwdCheckChange.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/dm_Common.h"
#include "online/dm_OnlineBuy.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace {

// Builds an input of at most 30 characters; a masked one also gets a validator, which the edit
// owns and which goes with it.
QLineEdit* box(QWidget* parent, const char* name, bool masked)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(30);
    if (masked) {
        edit->setEchoMode(QLineEdit::Password);
        // Printable characters only (codes 20 to 127).
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[\\x{14}-\\x{7F}]*")), edit));
    }
    return edit;
}

// Runs a service call with the wait cursor; its failure is shown and the
// inputs stay.
bool run(const std::function<void()>& call)
{
    // Without both modules the call is skipped and no message is shown. The lambdas passed in rely
    // on this test and use the two pointers unchecked.
    if (!dm_OnlineBuy || !dm_Common)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        call();
    } catch (const std::exception& e) {
        // Override cursors stack, so each set needs its own restore. It comes before the message,
        // otherwise the wait cursor would stay on while the operator reads it.
        QApplication::restoreOverrideCursor();
        Messenger().showMessage(ErrorText(e));
        return false;
    }
    QApplication::restoreOverrideCursor();
    return true;
}

} // namespace

Tfm_OnlineProtectPwdCheckChange::Tfm_OnlineProtectPwdCheckChange(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fm_OnlineProtectPwdCheckChange"));
    setWindowTitle(QStringLiteral("在线保护密码的验证和修改"));
    setModal(true);

    auto* grid = new QGridLayout(this);
    m_current = box(this, "edtCurrentPassword", true);
    m_new = box(this, "edtNewPassword", true);
    m_again = box(this, "edtAgainPassword", true);
    m_mobile = box(this, "edtMobilePhone", false);
    m_mobile->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_mobile));
    m_email = box(this, "edtEmail", false);

    auto* check = new QPushButton(QStringLiteral("验证密码"), this);
    check->setObjectName(QStringLiteral("btnCheck"));
    auto* update = new QPushButton(QStringLiteral("更新密码"), this);
    update->setObjectName(QStringLiteral("btnUpdate"));
    auto* toMobile = new QPushButton(QStringLiteral("发送密码到绑定手机"), this);
    toMobile->setObjectName(QStringLiteral("btnSendToMobile"));
    auto* toEmail = new QPushButton(QStringLiteral("发送密码到绑定邮箱"), this);
    toEmail->setObjectName(QStringLiteral("btnSendToEmail"));

    grid->addWidget(new QLabel(QStringLiteral("当前密码"), this), 0, 0);
    grid->addWidget(m_current, 0, 1, 1, 3);
    grid->addWidget(check, 0, 4);
    grid->addWidget(new QLabel(QStringLiteral("新设密码"), this), 1, 0);
    grid->addWidget(m_new, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("再次输入"), this), 1, 2);
    grid->addWidget(m_again, 1, 3);
    grid->addWidget(update, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("绑定手机"), this), 2, 0);
    grid->addWidget(m_mobile, 2, 1, 1, 3);
    grid->addWidget(toMobile, 2, 4);
    grid->addWidget(new QLabel(QStringLiteral("绑定邮箱"), this), 3, 0);
    grid->addWidget(m_email, 3, 1, 1, 3);
    grid->addWidget(toEmail, 3, 4);

    connect(check, &QPushButton::clicked, this, &Tfm_OnlineProtectPwdCheckChange::CheckPassword);
    connect(update, &QPushButton::clicked, this, &Tfm_OnlineProtectPwdCheckChange::UpdatePassword);
    connect(toMobile, &QPushButton::clicked, this, &Tfm_OnlineProtectPwdCheckChange::SendToMobilePhone);
    connect(toEmail, &QPushButton::clicked, this, &Tfm_OnlineProtectPwdCheckChange::SendToEmail);

    // There is one callback slot: the dialog constructed last receives the refreshed phone and
    // e-mail.
    if (dm_OnlineBuy)
        dm_OnlineBuy->OnProtectInfoChanged = [this] { ShowProtectInfo(); };
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(100);
    // The module is tested again here because the timer fires later, from the event loop, and not
    // during construction.
    connect(m_refreshTimer, &QTimer::timeout, this, [] {
        if (dm_OnlineBuy)
            dm_OnlineBuy->RefreshProtectInfo();
    });
}

Tfm_OnlineProtectPwdCheckChange::~Tfm_OnlineProtectPwdCheckChange()
{
    // The callback captured this; left in place, the next refresh would write into a destroyed
    // dialog.
    if (dm_OnlineBuy)
        dm_OnlineBuy->OnProtectInfoChanged = nullptr;
}

void Tfm_OnlineProtectPwdCheckChange::Execute()
{
    Tfm_OnlineProtectPwdCheckChange dialog;
    dialog.exec();
}

void Tfm_OnlineProtectPwdCheckChange::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The refresh starts 100 ms after the show event, so the event is finished before the service
    // is asked. A repeated show restarts the single-shot timer and requests the values again.
    m_refreshTimer->start();
}

void Tfm_OnlineProtectPwdCheckChange::ShowProtectInfo()
{
    // Reached through the callback that was installed on dm_OnlineBuy, hence no null test. The
    // values replace whatever stands in both boxes.
    m_mobile->setText(dm_OnlineBuy->GetBindMobilePhone());
    m_email->setText(dm_OnlineBuy->GetBindEmail());
}

void Tfm_OnlineProtectPwdCheckChange::CheckPassword()
{
    const QString password = m_current->text();
    if (run([&] {
            // The order matters: when the check throws, the save below is skipped and the password
            // kept earlier stays as it was.
            dm_OnlineBuy->CheckPassword(password);
            dm_Common->SaveOnlineProtectPassword(password);
        }))
        Messenger().showMessage(QStringLiteral("在线保护密码正确"));
}

void Tfm_OnlineProtectPwdCheckChange::UpdatePassword()
{
    // Compared before the question and the service call, so a typing slip costs no round trip and
    // all inputs stay for correction.
    if (m_new->text() != m_again->text()) {
        Messenger().showMessage(QStringLiteral("两次输入的密码不一样"));
        return;
    }
    if (Messenger().ask(QStringLiteral("确定更新在线保护信息 ?"), IMessenger::Yes | IMessenger::No) !=
        IMessenger::Yes)
        return;
    const QString newPassword = m_new->text();
    if (run([&] {
            // Phone and e-mail are sent with every update, so a change of the password alone also
            // submits what these two boxes hold at that moment.
            dm_OnlineBuy->UpdatePassword(m_current->text(), newPassword, m_mobile->text(), m_email->text());
            // Stored only after the service took the update; if that throws, the local copy keeps
            // the former password.
            dm_Common->SaveOnlineProtectPassword(newPassword);
        })) {
        // The old password is no longer valid for a further update, so only this box is emptied;
        // after a failure it keeps its text for another try.
        m_current->clear();
        Messenger().showMessage(QStringLiteral("更改在线保护信息成功"));
    }
}

void Tfm_OnlineProtectPwdCheckChange::SendToMobilePhone()
{
    if (run([] { dm_OnlineBuy->SendPasswordToMobilePhone(); }))
        Messenger().showMessage(QStringLiteral("发送在线保护密码到绑定手机完成"));
}

void Tfm_OnlineProtectPwdCheckChange::SendToEmail()
{
    if (run([] { dm_OnlineBuy->SendPasswordToEmail(); }))
        Messenger().showMessage(QStringLiteral("发送在线保护密码到绑定邮箱完成"));
}
