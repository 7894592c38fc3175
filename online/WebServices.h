#pragma once

#include "online/SoapClient.h"

#include <QString>

// The maker's web services as this program calls them: where they are
// (config.ini [Online]), and one class per interface with the operations the
// program uses, each a SOAP call with the parameters named as the services
// declare them.
class TOnlineServices
{
public:
    TOnlineServices() = delete;

    // The XML namespace of all the services: [Online] SoapNamespace, else the
    // services' default namespace.
    static QString Namespace();
    static QString DefaultNamespace() { return QStringLiteral("http://tempuri.org/"); }
    // The maker's online site: [Online] OnlineSiteUrl, else the site of the
    // common module's online shop address.
    static QString OnlineSiteUrl();
    // The online services' base address: the site followed by "Plaitshop"
    // (the common module's address when no site is configured).
    static QString OnlineServiceBaseUrl();
    // The address of a service file below the online services' base.
    static QString OnlineServiceUrl(const QString& serviceFile);
    // The shop's identity at the services and its category, 4.
    static QString ShopIdentity();
    static constexpr int ShopIdentityCategory = 4;

    // The shop's management page at the online site, with the shop identity,
    // the extra client identity ([Online] ClientExtra) and the identity
    // category in its query, each value URL-encoded.
    static QString ManagementPageUrl();

    // An endpoint of the address in the services' namespace, without proxy.
    static TSoapEndpoint Endpoint(const QString& url);
};

// Base of the interface classes: one client, its endpoint replaceable.
class TWebServicePort
{
public:
    explicit TWebServicePort(TSoapEndpoint endpoint) : m_client(std::move(endpoint)) {}
    const TSoapEndpoint& Endpoint() const { return m_client.Endpoint(); }
    void SetEndpoint(const TSoapEndpoint& endpoint) { m_client.SetEndpoint(endpoint); }
    TSoapClient& Client() { return m_client; }
    // Any operation the service declares, by its name, with its parameters
    // named as the service names them: the result text.
    QString Call(const QString& operation, const QList<TSoapParam>& params) const
    {
        return m_client.Call(operation, params);
    }

protected:
    TSoapClient m_client;
};

// A service with a login of its own: its one-time login token and whether
// the caller's login is still valid.
class TWSLoginPort : public TWebServicePort
{
public:
    using TWebServicePort::TWebServicePort;
    QString GetTOKEN();
    bool IsLogined();
};

// The basic service (port WSBasicSoap, "/WSBasic.asmx" below a server's base
// address). The server link calls these; the member services below share
// its registration.
class TWSBasicSoap : public TWSLoginPort
{
public:
    using TWSLoginPort::TWSLoginPort;
    static QString ServiceFile() { return QStringLiteral("WSBasic.asmx"); }

    // XML reply; root attributes Succeed, Cause, ShopLoginCookie.
    QString Login3(const QString& user, const QString& password, const QString& sLoginCookie,
                   const QString& sContext);
    QString GetUrlOfBackUpService(const QString& strParm);
    // The shop server's address without its scheme, as the server sends it.
    QString Svr_GetShopServiceBaseURL(const QString& sUserName);
    // XML reply with Succeed and Cause on the root.
    QString CommonRemoteCall(int nShopID, const QString& sCallName, const QString& sArgs);
};

// The member services on the same servers as the basic service, each in the
// services' one namespace: member records, logs, reminders and member
// credit (port WSMemberSoap, "/WSMember.asmx"); member cards, their accounts
// and points (WSMemberCardSoap, "/WSMemberCard.asmx"); card types
// (WSMemberCardTypeSoap, "/WSMemberCardType.asmx"). This program calls none
// of their operations; they are reached by name through Call.
class TWSMemberSoap : public TWebServicePort
{
public:
    using TWebServicePort::TWebServicePort;
    static QString ServiceFile() { return QStringLiteral("WSMember.asmx"); }
};

// The card service has its own login token and login state.
class TWSMemberCardSoap : public TWSLoginPort
{
public:
    using TWSLoginPort::TWSLoginPort;
    static QString ServiceFile() { return QStringLiteral("WSMemberCard.asmx"); }
};

// The header the card-type service declares (WSSoapHeader, in the services'
// namespace): the shop and the user a call is made for. The password is sent
// as given and never written anywhere else.
struct TWSSoapHeader
{
    int ShopID = 0;
    QString UserName;
    QString Password;

    static QString Name() { return QStringLiteral("WSSoapHeader"); }
    TSoapHeaderBlock Block() const;
};

class TWSMemberCardTypeSoap : public TWebServicePort
{
public:
    using TWebServicePort::TWebServicePort;
    static QString ServiceFile() { return QStringLiteral("WSMemberCardType.asmx"); }

    // Every call from now on carries the header; none does before.
    void SetSoapHeader(const TWSSoapHeader& header) { m_client.SetHeader(header.Block()); }
    void ClearSoapHeader() { m_client.SetHeader({}); }
};

// The client-access service of the online site (port
// WebService_ClientAccessSoap, "/Plaitshop/WebService_ClientAccess.asmx").
class TWebService_ClientAccessSoap : public TWebServicePort
{
public:
    using TWebServicePort::TWebServicePort;
    static QString ServiceFile() { return QStringLiteral("WebService_ClientAccess.asmx"); }

    QString GetClientBasicInfo(const QString& sArgs, int nCheckWord);
    QString AfterCorrDataDownload(const QString& sArgs, int nCheckWord);
    QString GetOperateToken();
    QString UpdateOnlineProtectPassword(const QString& sSerialNumber, int nUKeyCategory,
                                        const QString& sOldPassword, const QString& sNewPassword,
                                        const QString& sMobilePhone, const QString& sEmail);
    QString CheckOnlineProtectPassword(const QString& sSerialNumber, int nUKeyCategory,
                                       const QString& sProtectPassword);
    QString GetOnlineProtectInfo(const QString& sSerialNumber, int nUKeyCategory);
    QString SendProtectPwdToMobilePhone(const QString& sSerialNumber, int nUKeyCategory);
    QString SendProtectPwdToEmail(const QString& sSerialNumber, int nUKeyCategory);
};

// The SMS service of the online site (port WebService_SMSOperateSoap,
// "WebService_SMSOperate.asmx" below the online services' base).
class TWebService_SMSOperateSoap : public TWebServicePort
{
public:
    using TWebServicePort::TWebServicePort;
    static QString ServiceFile() { return QStringLiteral("WebService_SMSOperate.asmx"); }

    QString GetOperateToken();
    bool IsLogined();
    bool OperateLogin(const QString& sSerialNumber, const QString& sResult);
    QString SendSMS_2(const QString& sDestSet, const QString& sContent, const QString& sContext);
    QString GetAccountStatus();
    QString GetAccountDayChangeDetails();
};
