#pragma once

#include "online/WebServices.h"

#include <QObject>
#include <QString>
#include <functional>

// The online protection password at the maker's client-access service:
// checking it, changing it with the bound mobile phone and e-mail, having it
// sent to them, and reading what is bound. Created once by the start-up
// sequence (global dm_OnlineBuy). Failures are raised as EKorvaneError with
// the operation's prefix; the module shows nothing itself.
class Tdm_OnlineBuy : public QObject
{
    Q_OBJECT
public:
    explicit Tdm_OnlineBuy(QObject* parent = nullptr);
    ~Tdm_OnlineBuy() override;

    // From the last successful GetOnlineProtectInfo.
    QString GetBindMobilePhone() const { return m_bindMobilePhone; }
    QString GetBindEmail() const { return m_bindEmail; }

    // Copied at start-up from config.ini [Online], used as the SMS client
    // uses them.
    void SetProxy(const TSoapProxy& proxy) { m_proxy = proxy; }
    const TSoapProxy& Proxy() const { return m_proxy; }

    // Set only while the protection password dialog is open.
    std::function<void()> OnProtectInfoChanged;

    // Reads the bound phone and e-mail; any failure changes nothing.
    void RefreshProtectInfo();
    // True when the service accepts the password; otherwise raises
    // "检验在线保护密码失败：" + the cause.
    bool CheckPassword(const QString& password);
    // The old password goes as its keyed proof, the rest as typed.
    void UpdatePassword(const QString& oldPassword, const QString& newPassword, const QString& mobilePhone,
                        const QString& email);
    void SendPasswordToMobilePhone();
    void SendPasswordToEmail();

    // The proof of a password under a token: EncodeTextWithKey with the
    // lower-cased token as the key.
    static QString ProtectProof(const QString& password, const QString& token);

private:
    TWebService_ClientAccessSoap Service() const;
    QString Proof(TWebService_ClientAccessSoap& service, const QString& password) const;

    QString m_bindMobilePhone;
    QString m_bindEmail;
    TSoapProxy m_proxy;
};

extern Tdm_OnlineBuy* dm_OnlineBuy;
