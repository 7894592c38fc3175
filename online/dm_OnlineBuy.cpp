/*
 * Checks, changes and has sent out the online protection password through SOAP calls that carry
 * the shop identity. The operations make a client with Service() and hand the XML answer to
 * checkedReply, which turns a refusal into an exception. Where a password must be proved, Proof
 * first fetches a token through the same client object that then makes the call. withPrefix puts
 * the operation's wording in front of a failure, while RefreshProtectInfo swallows it and keeps
 * the old values.
 */
#include "online/dm_OnlineBuy.h"

#include "core/Conversion.h"
#include "core/Errors.h"
#include "core/vx_StrTools.h"

#include <QDomDocument>

Tdm_OnlineBuy* dm_OnlineBuy = nullptr;

namespace {

// The reply document of an operation: Succeed read as an integer, not 0
// meaning success; otherwise the Cause is raised.
QDomDocument checkedReply(const QString& reply)
{
    QDomDocument doc;
    if (!doc.setContent(reply) || doc.documentElement().isNull())
        RaiseError(QStringLiteral("服务端的回复无法识别"));
    const QDomElement root = doc.documentElement();
    const QString succeed = root.attribute(QStringLiteral("Succeed"));
    bool ok = false;
    const int flag = succeed.trimmed().toInt(&ok);
    // A missing or non-numeric Succeed is an error of its own: "" fails the conversion and raises
    // here, "0" goes on to raise the Cause, and "1" or "-1" passes.
    if (!ok)
        Conversion::RaiseNotAnInteger(succeed);
    if (flag == 0)
        RaiseError(root.attribute(QStringLiteral("Cause")));
    return doc;
}

// Runs the call and raises a std::exception again with the prefix before its text. The result type
// is deduced from the call, so the bool check and the void operations share it.
template <typename Call> auto withPrefix(const QString& prefix, Call call)
{
    try {
        return call();
    } catch (const std::exception& e) {
        RaiseError(prefix + ErrorText(e));
    }
}

} // namespace

Tdm_OnlineBuy::Tdm_OnlineBuy(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dm_OnlineBuy"));
}

Tdm_OnlineBuy::~Tdm_OnlineBuy()
{
    // Another instance may have taken over the global, so it is cleared only while it still points
    // here.
    if (dm_OnlineBuy == this)
        dm_OnlineBuy = nullptr;
}

TWebService_ClientAccessSoap Tdm_OnlineBuy::Service() const
{
    // Built anew on request, so a proxy set later takes effect with the next operation.
    TSoapEndpoint e = TOnlineServices::Endpoint(
        TOnlineServices::OnlineServiceUrl(TWebService_ClientAccessSoap::ServiceFile()));
    e.Proxy = m_proxy;
    return TWebService_ClientAccessSoap(e);
}

QString Tdm_OnlineBuy::ProtectProof(const QString& password, const QString& token)
{
    // Lower-casing makes the proof independent of the token's case: "AB12" and "ab12" give the
    // same key.
    return Tvx_StrTools::EncodeTextWithKey(password, token.toLower());
}

QString Tdm_OnlineBuy::Proof(TWebService_ClientAccessSoap& service, const QString& password) const
{
    return ProtectProof(password, service.GetOperateToken());
}

void Tdm_OnlineBuy::RefreshProtectInfo()
{
    try {
        TWebService_ClientAccessSoap service = Service();
        const QDomDocument doc = checkedReply(service.GetOnlineProtectInfo(
            TOnlineServices::ShopIdentity(), TOnlineServices::ShopIdentityCategory));
        const QDomElement details =
            doc.documentElement().firstChildElement(QStringLiteral("OnlineProtectDetails"));
        // Reached only after an accepted answer, so a refusal keeps the previous pair. An accepted
        // answer without OnlineProtectDetails gives a null element, whose attributes read as
        // empty, and so clears both.
        m_bindMobilePhone = details.attribute(QStringLiteral("BindMobilePhone"));
        m_bindEmail = details.attribute(QStringLiteral("BindEmail"));
    } catch (...) {
        return;
    }
    // Outside the try block, so an exception from the callback reaches the caller instead of
    // passing for a failed request.
    if (OnProtectInfoChanged)
        OnProtectInfoChanged();
}

bool Tdm_OnlineBuy::CheckPassword(const QString& password)
{
    return withPrefix(QStringLiteral("检验在线保护密码失败："), [&] {
        TWebService_ClientAccessSoap service = Service();
        const QString proof = Proof(service, password);
        checkedReply(service.CheckOnlineProtectPassword(TOnlineServices::ShopIdentity(),
                                                        TOnlineServices::ShopIdentityCategory, proof));
        // A refused password has already left through checkedReply as an exception, so false is
        // never returned.
        return true;
    });
}

void Tdm_OnlineBuy::UpdatePassword(const QString& oldPassword, const QString& newPassword,
                                   const QString& mobilePhone, const QString& email)
{
    withPrefix(QStringLiteral("更新在线保护信息失败："), [&] {
        TWebService_ClientAccessSoap service = Service();
        const QString proof = Proof(service, oldPassword);
        checkedReply(service.UpdateOnlineProtectPassword(TOnlineServices::ShopIdentity(),
                                                         TOnlineServices::ShopIdentityCategory, proof,
                                                         newPassword, mobilePhone, email));
    });
}

void Tdm_OnlineBuy::SendPasswordToMobilePhone()
{
    withPrefix(QStringLiteral("发送在线保护密码到绑定手机失败："), [&] {
        checkedReply(Service().SendProtectPwdToMobilePhone(TOnlineServices::ShopIdentity(),
                                                           TOnlineServices::ShopIdentityCategory));
    });
}

void Tdm_OnlineBuy::SendPasswordToEmail()
{
    withPrefix(QStringLiteral("发送在线保护密码到绑定邮箱失败："), [&] {
        checkedReply(Service().SendProtectPwdToEmail(TOnlineServices::ShopIdentity(),
                                                     TOnlineServices::ShopIdentityCategory));
    });
}
