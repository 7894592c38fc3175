#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTimer;

// "在线保护密码的验证和修改": checks the online protection password at the
// service and keeps it, changes it with the bound phone and e-mail, and has
// the service send it to them. The stored password is never shown: the
// current-password box opens empty.
class Tfm_OnlineProtectPwdCheckChange : public QDialog
{
    Q_OBJECT
public:
    explicit Tfm_OnlineProtectPwdCheckChange(QWidget* parent = nullptr);
    ~Tfm_OnlineProtectPwdCheckChange() override;

    // Shows the dialog modally.
    static void Execute();

    // "验证密码", "更新密码", "发送密码到绑定手机", "发送密码到绑定邮箱".
    void CheckPassword();
    void UpdatePassword();
    void SendToMobilePhone();
    void SendToEmail();

    QLineEdit* CurrentPasswordBox() const { return m_current; }
    QLineEdit* NewPasswordBox() const { return m_new; }
    QLineEdit* AgainBox() const { return m_again; }
    QLineEdit* MobilePhoneBox() const { return m_mobile; }
    QLineEdit* EmailBox() const { return m_email; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowProtectInfo();

    QLineEdit* m_current = nullptr;
    QLineEdit* m_new = nullptr;
    QLineEdit* m_again = nullptr;
    QLineEdit* m_mobile = nullptr;
    QLineEdit* m_email = nullptr;
    QTimer* m_refreshTimer = nullptr;
};
