/*
 * Builds one password dialog that serves two modes, and the two functions that run it modally.
 * Confirm mode can be cancelled, while lock mode refuses to close until m_closeAllowed is set by a
 * right password or by the quit button. The password is checked through DMSys against the user
 * logged in at that moment, and the callers read the outcome from the dialog's result code.
 */
#include "shell/ui/PasswordDlg.h"

#include "core/DMSys.h"
#include "core/Messenger.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TPasswordDlg::TPasswordDlg(Mode mode, QWidget* parent) : QDialog(parent), m_mode(mode)
{
    setObjectName(QStringLiteral("PasswordDlg"));
    setWindowTitle(QStringLiteral("密码对话框"));
    lblPrompt = new QLabel(this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    lblPrompt->setWordWrap(true);
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnQuit = new QPushButton(QStringLiteral("退出系统"), this);
    btnQuit->setObjectName(QStringLiteral("btnQuit"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnQuit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblPrompt);
    layout->addWidget(edtPassword);
    layout->addLayout(buttons);
    setMinimumWidth(380);

    // DMSys may be null; the lock prompt then shows an empty name.
    const QString user = DMSys ? DMSys->CurrentUser().UserName : QString();
    if (mode == Lock) {
        lblPrompt->setText(QStringLiteral("用户“%1”已将本机锁定，请输入密码后解锁！").arg(user));
        btnCancel->hide();
        // No close box: the lock ends by the password or by leaving the program.
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    } else {
        lblPrompt->setText(QStringLiteral("修改前，请输入登陆密码以确认身份："));
        btnQuit->hide();
        m_closeAllowed = true;
    }
    connect(btnOK, &QPushButton::clicked, this, &TPasswordDlg::OkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TPasswordDlg::reject);
    connect(btnQuit, &QPushButton::clicked, this, &TPasswordDlg::QuitClick);
}

void TPasswordDlg::OkClick()
{
    // With no DMSys or nobody logged in, the answer is the same as for a wrong password, so a lock
    // stays up.
    const bool right = DMSys && DMSys->CurrentUser().IsLoggedIn() &&
                       DMSys->CheckUserPassword(DMSys->CurrentUser().UserID, edtPassword->text());
    if (!right) {
        Messenger().showMessage(QStringLiteral("密码不正确，请检查Caps Lock是否被按下，再重新输入！"));
        edtPassword->selectAll();
        edtPassword->setFocus();
        return;
    }
    m_closeAllowed = true;
    accept();
}

void TPasswordDlg::QuitClick()
{
    if (DMSys)
        DMSys->MarkCurrentUserLoggedOut();
    m_closeAllowed = true;
    // QuitResult is 2, apart from QDialog's Rejected (0) and Accepted (1), which lets LockScreen
    // tell leaving from unlocking.
    done(QuitResult);
}

void TPasswordDlg::reject()
{
    // Esc and "取消" end the confirmation; the lock refuses them.
    if (m_mode == Lock && !m_closeAllowed)
        return;
    QDialog::reject();
}

void TPasswordDlg::closeEvent(QCloseEvent* event)
{
    // A close request for the window arrives here and not at reject() first, so the lock needs the
    // same test in both places. Ignoring the event keeps the dialog open.
    if (m_mode == Lock && !m_closeAllowed) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool ConfirmCurrentUserPassword(QWidget* parent)
{
    if (!DMSys || !DMSys->CurrentUser().IsLoggedIn())
        return false;
    // An operator without a password has nothing to confirm.
    if (DMSys->CheckUserPassword(DMSys->CurrentUser().UserID, QString()))
        return true;
    TPasswordDlg dialog(TPasswordDlg::Confirm, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool LockScreen(QWidget* parent)
{
    TPasswordDlg dialog(TPasswordDlg::Lock, parent);
    // Every result but QuitResult counts as unlocked. That holds because reject() does nothing in
    // lock mode, which leaves accept() in OkClick as the dialog's other way to end.
    return dialog.exec() != TPasswordDlg::QuitResult;
}
