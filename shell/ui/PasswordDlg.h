#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "密码对话框": the logged-in operator types the password to confirm who is
// at the keyboard (confirm mode) or to unlock the workstation (lock mode).
// The lock cannot be closed in any other way than by the right password or
// "退出系统", which logs the operator out and asks the program to end.
class TPasswordDlg : public QDialog
{
    Q_OBJECT
public:
    enum Mode
    {
        Confirm,
        Lock
    };
    // The result of "退出系统".
    enum
    {
        QuitResult = 2
    };

    explicit TPasswordDlg(Mode mode, QWidget* parent = nullptr);

    Mode DialogMode() const { return m_mode; }

    QLabel* lblPrompt = nullptr;
    QLineEdit* edtPassword = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnQuit = nullptr;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OkClick();
    void QuitClick();

    Mode m_mode;
    bool m_closeAllowed = false;
};

// False when nobody is logged in; true at once for an operator without a
// password; else whether the operator confirmed the password.
bool ConfirmCurrentUserPassword(QWidget* parent = nullptr);
// Locks the workstation until the operator's password is typed: true then;
// false when the operator chose "退出系统" (logged out already: the caller
// ends the program).
bool LockScreen(QWidget* parent = nullptr);
