/*
 * Works out the addresses, namespace and shop identity of the web services from the configuration
 * file, with the common module as fallback, and turns typed methods into SOAP calls. The addresses
 * build on each other: the site gives the service base, the base gives the address of a service
 * file, and Endpoint adds the namespace to form what a port object is constructed with. The port
 * methods only name an operation and its parameters and pass them to the client held by their base
 * class. They return its result unparsed, and its ESoapCallError goes through to the caller.
 */
#include "online/WebServices.h"

#include "core/DMSys.h"
#include "core/dm_Common.h"
#include "core/vx_WebTools.h"

#include <QUrl>

namespace {

const QString kOnline = QStringLiteral("Online");

// A missing key and a value of blanks both come back empty, so callers need one isEmpty test to
// find out that nothing is configured.
QString iniValue(const QString& key)
{
    return TDMSys::ReadIniString(TDMSys::GetConfigFileName(), kOnline, key, QString()).trimmed();
}

// The online shop address of the common module when there is none
// configured here.
QString commonServiceBase()
{
    return dm_Common ? dm_Common->GetOnlineShopUrl() : QString();
}

} // namespace

QString TOnlineServices::Namespace()
{
    const QString ns = iniValue(QStringLiteral("SoapNamespace"));
    return ns.isEmpty() ? DefaultNamespace() : ns;
}

QString TOnlineServices::OnlineSiteUrl()
{
    const QString site = iniValue(QStringLiteral("OnlineSiteUrl"));
    // A configured site is returned as written; the path trimming below is for the fallback
    // address alone.
    if (!site.isEmpty())
        return site;
    // The common module's address is the site followed by the path word.
    QUrl base(commonServiceBase());
    QString path = base.path();
    // Trailing slashes must go first, or the cut below would find the closing slash and keep the
    // path word: /Plaitshop/ becomes /Plaitshop here and / after the cut.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // Keeps the path up to and including its last slash: in /a/Plaitshop that slash is at index 2,
    // so the 3 characters /a/ stay. Without a slash the index is -1, the path becomes empty and
    // the next line sets it to /.
    path.truncate(path.lastIndexOf(QLatin1Char('/')) + 1);
    base.setPath(path.isEmpty() ? QStringLiteral("/") : path);
    return base.toString();
}

QString TOnlineServices::OnlineServiceBaseUrl()
{
    const QString site = iniValue(QStringLiteral("OnlineSiteUrl"));
    // The common module's address already ends in the path word, so it is returned whole; adding
    // the word here too would double it.
    if (site.isEmpty())
        return commonServiceBase();
    return Tvx_WebTools::JoinUrl(site, QStringLiteral("Plaitshop"));
}

QString TOnlineServices::OnlineServiceUrl(const QString& serviceFile)
{
    return Tvx_WebTools::JoinUrl(OnlineServiceBaseUrl(), serviceFile);
}

QString TOnlineServices::ShopIdentity()
{
    // Without a DMSys object the identity is empty and no error is raised, so the addresses and
    // parameters built from it carry an empty value.
    return DMSys ? DMSys->GetShopIdentity() : QString();
}

QString TOnlineServices::ManagementPageUrl()
{
    // Escapes everything but letters, digits and a few marks, so an & or = inside a value cannot
    // end its query field: A&B becomes A%26B. The escaped text is pure ASCII, so the Latin-1
    // conversion loses nothing.
    const auto encoded = [](const QString& value) {
        return QString::fromLatin1(QUrl::toPercentEncoding(value));
    };
    // Starts from the site and not from the service base, because the page path brings its own
    // /Plaitshop.
    return Tvx_WebTools::JoinUrl(OnlineSiteUrl(),
                                 QStringLiteral("/Plaitshop/asp/OnlineStartInfo_Korvane.aspx")) +
           QStringLiteral("?SerialNumber=") + encoded(ShopIdentity()) + QStringLiteral("&ClientExtraID=") +
           encoded(DMSys ? DMSys->GetClientExtra() : QString()) + QStringLiteral("&UKeyCategory=") +
           QString::number(ShopIdentityCategory);
}

TSoapEndpoint TOnlineServices::Endpoint(const QString& url)
{
    // Time limits and proxy keep the defaults of TSoapEndpoint. A caller that needs a proxy sets
    // it on the returned copy, as Tdm_CSSMS::NewSession does.
    TSoapEndpoint e;
    e.Url = url;
    e.Namespace = Namespace();
    return e;
}

// ---------------------------------------------------------------- WSBasic

QString TWSLoginPort::GetTOKEN()
{
    return m_client.Call(QStringLiteral("GetTOKEN"), {});
}

bool TWSLoginPort::IsLogined()
{
    // A failed call throws, so false is an answer of the service and not a sign that it could not
    // be reached.
    return m_client.CallBoolean(QStringLiteral("IsLogined"), {});
}

QString TWSBasicSoap::Login3(const QString& user, const QString& password, const QString& sLoginCookie,
                             const QString& sContext)
{
    // A refused login comes back as an ordinary result: the caller has to read Succeed in the
    // returned XML, since only a failed call throws.
    return m_client.Call(QStringLiteral("Login3"),
                         {TSoapParam::Text(QStringLiteral("user"), user),
                          TSoapParam::Text(QStringLiteral("password"), password),
                          TSoapParam::Text(QStringLiteral("sLoginCookie"), sLoginCookie),
                          TSoapParam::Text(QStringLiteral("sContext"), sContext)});
}

QString TWSBasicSoap::GetUrlOfBackUpService(const QString& strParm)
{
    return m_client.Call(QStringLiteral("GetUrlOfBackUpService"),
                         {TSoapParam::Text(QStringLiteral("strParm"), strParm)});
}

QString TWSBasicSoap::Svr_GetShopServiceBaseURL(const QString& sUserName)
{
    return m_client.Call(QStringLiteral("Svr_GetShopServiceBaseURL"),
                         {TSoapParam::Text(QStringLiteral("sUserName"), sUserName)});
}

QString TWSBasicSoap::CommonRemoteCall(int nShopID, const QString& sCallName, const QString& sArgs)
{
    // The remote call's name and arguments travel as plain text values of one fixed SOAP
    // operation, so another remote call needs no new method here. As with Login3, a refusal is in
    // the returned XML.
    return m_client.Call(QStringLiteral("CommonRemoteCall"),
                         {TSoapParam::Integer(QStringLiteral("nShopID"), nShopID),
                          TSoapParam::Text(QStringLiteral("sCallName"), sCallName),
                          TSoapParam::Text(QStringLiteral("sArgs"), sArgs)});
}

// ---------------------------------------------------------------- member services

TSoapHeaderBlock TWSSoapHeader::Block() const
{
    // Copies the present values, so a later change to the struct reaches a client only through
    // another SetSoapHeader. The name is what makes the client send the block.
    return {Name(),
            {TSoapParam::Integer(QStringLiteral("ShopID"), ShopID),
             TSoapParam::Text(QStringLiteral("UserName"), UserName),
             TSoapParam::Text(QStringLiteral("Password"), Password)}};
}

// ---------------------------------------------------------------- client access

namespace {

// The two parameters that open all five protect-password operations. Each call builds a new list,
// so a caller can append its own parameters to the result.
QList<TSoapParam> identityParams(const QString& sSerialNumber, int nUKeyCategory)
{
    return {TSoapParam::Text(QStringLiteral("sSerialNumber"), sSerialNumber),
            TSoapParam::Integer(QStringLiteral("nUKeyCategory"), nUKeyCategory)};
}

} // namespace

QString TWebService_ClientAccessSoap::GetClientBasicInfo(const QString& sArgs, int nCheckWord)
{
    // The check word is passed on as given; nothing here derives it from sArgs or compares the
    // two.
    return m_client.Call(QStringLiteral("GetClientBasicInfo"),
                         {TSoapParam::Text(QStringLiteral("sArgs"), sArgs),
                          TSoapParam::Integer(QStringLiteral("nCheckWord"), nCheckWord)});
}

QString TWebService_ClientAccessSoap::AfterCorrDataDownload(const QString& sArgs, int nCheckWord)
{
    return m_client.Call(QStringLiteral("AfterCorrDataDownload"),
                         {TSoapParam::Text(QStringLiteral("sArgs"), sArgs),
                          TSoapParam::Integer(QStringLiteral("nCheckWord"), nCheckWord)});
}

QString TWebService_ClientAccessSoap::GetOperateToken()
{
    return m_client.Call(QStringLiteral("GetOperateToken"), {});
}

QString TWebService_ClientAccessSoap::UpdateOnlineProtectPassword(
    const QString& sSerialNumber, int nUKeyCategory, const QString& sOldPassword, const QString& sNewPassword,
    const QString& sMobilePhone, const QString& sEmail)
{
    QList<TSoapParam> params = identityParams(sSerialNumber, nUKeyCategory);
    // Neither password is checked here, not even for being empty; the outcome is in the returned
    // text.
    params << TSoapParam::Text(QStringLiteral("sOldPassword"), sOldPassword)
           << TSoapParam::Text(QStringLiteral("sNewPassword"), sNewPassword)
           << TSoapParam::Text(QStringLiteral("sMobilePhone"), sMobilePhone)
           << TSoapParam::Text(QStringLiteral("sEmail"), sEmail);
    return m_client.Call(QStringLiteral("UpdateOnlineProtectPassword"), params);
}

QString TWebService_ClientAccessSoap::CheckOnlineProtectPassword(const QString& sSerialNumber,
                                                                 int nUKeyCategory,
                                                                 const QString& sProtectPassword)
{
    QList<TSoapParam> params = identityParams(sSerialNumber, nUKeyCategory);
    params << TSoapParam::Text(QStringLiteral("sProtectPassword"), sProtectPassword);
    return m_client.Call(QStringLiteral("CheckOnlineProtectPassword"), params);
}

QString TWebService_ClientAccessSoap::GetOnlineProtectInfo(const QString& sSerialNumber, int nUKeyCategory)
{
    return m_client.Call(QStringLiteral("GetOnlineProtectInfo"),
                         identityParams(sSerialNumber, nUKeyCategory));
}

QString TWebService_ClientAccessSoap::SendProtectPwdToMobilePhone(const QString& sSerialNumber,
                                                                  int nUKeyCategory)
{
    // Only the shop identity goes out. The phone number is no parameter, so a caller cannot choose
    // the receiver here.
    return m_client.Call(QStringLiteral("SendProtectPwdToMobilePhone"),
                         identityParams(sSerialNumber, nUKeyCategory));
}

QString TWebService_ClientAccessSoap::SendProtectPwdToEmail(const QString& sSerialNumber, int nUKeyCategory)
{
    return m_client.Call(QStringLiteral("SendProtectPwdToEmail"),
                         identityParams(sSerialNumber, nUKeyCategory));
}

// ---------------------------------------------------------------- SMS

QString TWebService_SMSOperateSoap::GetOperateToken()
{
    // Has to come before OperateLogin, because the proof sent there is built from this token.
    return m_client.Call(QStringLiteral("GetOperateToken"), {});
}

bool TWebService_SMSOperateSoap::IsLogined()
{
    return m_client.CallBoolean(QStringLiteral("IsLogined"), {});
}

bool TWebService_SMSOperateSoap::OperateLogin(const QString& sSerialNumber, const QString& sResult)
{
    // sResult is the proof that Tdm_CSSMS::LoginWith encodes from serial, token and password; the
    // serial sent beside it must be the same text that went into the proof.
    return m_client.CallBoolean(QStringLiteral("OperateLogin"),
                                {TSoapParam::Text(QStringLiteral("sSerialNumber"), sSerialNumber),
                                 TSoapParam::Text(QStringLiteral("sResult"), sResult)});
}

QString TWebService_SMSOperateSoap::SendSMS_2(const QString& sDestSet, const QString& sContent,
                                              const QString& sContext)
{
    // RunBatches passes the numbers of a whole batch as one comma-joined text, so one call serves
    // several receivers.
    return m_client.Call(QStringLiteral("SendSMS_2"),
                         {TSoapParam::Text(QStringLiteral("sDestSet"), sDestSet),
                          TSoapParam::Text(QStringLiteral("sContent"), sContent),
                          TSoapParam::Text(QStringLiteral("sContext"), sContext)});
}

QString TWebService_SMSOperateSoap::GetAccountStatus()
{
    // Tdm_CSSMS calls this operation by its name through CallWithRelogin and not through this
    // method, so a change of its parameters has to be made there as well. The same holds for the
    // day change details below.
    return m_client.Call(QStringLiteral("GetAccountStatus"), {});
}

QString TWebService_SMSOperateSoap::GetAccountDayChangeDetails()
{
    return m_client.Call(QStringLiteral("GetAccountDayChangeDetails"), {});
}
