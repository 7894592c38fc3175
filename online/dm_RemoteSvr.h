#pragma once

#include "core/Errors.h"
#include "online/WebServices.h"

#include <QDomDocument>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QVariantList>
#include <array>
#include <functional>
#include <memory>

class QThread;

// A failure of the server link.
class TRemoteSvrException : public EKorvaneError
{
public:
    using EKorvaneError::EKorvaneError;
};

// The link to the maker's basic service and the member services on the same
// servers: a main server (or the shop server it sends this shop to) and a
// redundant server that can stand in. Calls go to the server the rules
// choose; an asynchronous call runs on a worker thread of its own with a
// SOAP client of its own, and a call that fails because the login expired
// logs in again and is repeated once. Module state changes on the UI thread.
class Tdm_RemoteSvr : public QObject
{
    Q_OBJECT
public:
    enum ServerKind
    {
        MainServer = 1,
        RedundantServer = 2
    };
    enum ServiceKind
    {
        BasicService = 1,
        MemberService = 2,
        MemberCardService = 3,
        MemberCardTypeService = 4
    };

    // (success, error text, reply text), always on the UI thread.
    using TReplyCallback = std::function<void(bool success, const QString& error, const QString& reply)>;
    // Performs the SOAP operation on the given client with the arguments and
    // answers its result.
    using TInvoker = std::function<QString(const TSoapClient& client, const QVariantList& args)>;

    // What makes the link live: reachability, measures and addresses. The
    // running program leaves all of it at its initial values, so every call
    // fails before any network traffic; tests set it.
    struct TLinkState
    {
        QString MainBase;
        QString ShopBase;
        QString RedundantBase;
        QString LoginUser;
        QString LoginPassword;
        int ClientBuildNumber = 0;
        bool MainReachable = false;
        bool RedundantReachable = false;
        bool Takeover = false;
        int MainHeartbeatMs = 0;
        int RedundantHeartbeatMs = 0;
        bool SwapEnabled = false;
        int MainTimedCalls = 0;
        int RedundantTimedCalls = 0;
        std::array<int, 3> MainMeasures{0, 0, 0};
        std::array<int, 3> RedundantMeasures{0, 0, 0};
    };

    // The stoppable wait of a caller without a callback: shows the wait
    // window for the worker's id and answers true on success or raises.
    // CallSucceeded and CallFailed reach it on the UI thread.
    struct TStoppableWait
    {
        std::function<bool(quint64 threadId, int delaySec)> WaitForCall;
        std::function<void(quint64 threadId)> CallSucceeded;
        std::function<void(quint64 threadId, const QString& error)> CallFailed;
    };

    explicit Tdm_RemoteSvr(QObject* parent = nullptr);
    ~Tdm_RemoteSvr() override;

    // ---- what other modules call ----

    // CommonRemoteCall of the basic service. Without a callback it waits and
    // answers the reply document, whose result was checked (a failed result
    // raises its cause); with one it answers an empty document at once and
    // the callback gets the reply text later.
    QDomDocument RemoteCall(const QString& callName, const QString& args, TReplyCallback callback = {});
    // A new server-wide item code.
    QString GetNewItemGlobalCode();

    void SetCallTimeoutSec(int seconds) { m_callTimeoutMs = seconds * 1000; }
    int CallTimeoutMs() const { return m_callTimeoutMs; }
    void SetStoppableWait(bool on) { m_stoppableWait = on; }
    bool StoppableWait() const { return m_stoppableWait; }

    // ---- settings of the status window (memory only) ----
    void SetAllowMainSvr(bool allow);
    void SetAllowReduSvr(bool allow);
    void SetUseProxy(bool use);
    void SetProxyAddress(const QString& address);
    void SetProxyUserName(const QString& userName);
    void SetProxyPassword(const QString& password);
    bool AllowMainSvr() const { return m_allowMain; }
    bool AllowReduSvr() const { return m_allowRedu; }
    bool UseProxy() const { return m_useProxy; }
    QString ProxyAddress() const { return m_proxyAddress; }
    QString ProxyUserName() const { return m_proxyUserName; }
    QString ProxyPassword() const { return m_proxyPassword; }

    // ---- link state ----
    TLinkState Link() const;
    void SetLink(const TLinkState& link);
    void SetStarted(bool started) { m_started = started; }
    QString LoginCookie() const;
    void SetStoppableWaitWindow(TStoppableWait wait) { m_wait = std::move(wait); }

    // ---- the rules, for the windows and tests ----

    // The server kind of the next call; raises when none can be used.
    int ChooseServer() const;
    // The service address of a server and service kind ("" for an unknown
    // server kind, which the callers refuse).
    QString ServiceUrl(int serverKind, int serviceKind) const;
    static QString ServicePath(int serviceKind);
    // MD5 of the password followed by the token, 32 lower-case hex digits.
    static QString LoginProof(const QString& password, const QString& token);
    // The base address of a server's answer: host[:port], optionally after
    // "http://" or "https://"; "" when the answer is anything else.
    static QString BaseFromServerAnswer(const QString& answer);
    // What follows the first "--->" of a fault message ("" without one).
    static QString FaultTail(const QString& message);
    // The failure text of a call that got no SOAP answer.
    static QString TransportFailureText(const ESoapTransportError& error);

    QString InvokeService(const QVariantList& args, int serviceKind, const TInvoker& invoker,
                          TReplyCallback callback, int timeoutMs);
    // Logs in to the server through the client (none: the fixed basic client
    // of that server).
    void Login(int serverKind, TSoapClient* client);
    bool IsLoggedIn(int serverKind, TSoapClient* client);

    // Worker threads started so far (tests).
    int StartedWorkers() const { return m_startedWorkers; }

signals:
    void StatusText(const QString& text);
    void RedundantAddressChanged();
    void ShopAddressChanged();
    void LoginCookieChanged(const QString& cookie);
    void SettingsChanged();

private:
    struct TCallRecord;

    TSoapEndpoint endpointFor(const QString& url) const;
    TSoapClient& fixedClient(int serverKind, int serviceKind);
    void applyProxy();
    void settingsChanged();
    void showStatus(const QString& text);
    void showError(const QString& text);
    void executeAsyncCall(quint64 threadId);
    QString invokeInCallingThread(const QVariantList& args, int serverKind, int serviceKind,
                                  const TInvoker& invoker);
    void loginSteps(int serverKind, TSoapClient* client);
    QString mainAddress() const;
    void setShopBase(const QString& base);
    void setRedundantBase(const QString& base);

    mutable QMutex m_stateLock; // the link state and the login cookie
    TLinkState m_link;
    QString m_loginCookie;
    bool m_loginFailedBefore = false;

    bool m_allowMain = true;
    bool m_allowRedu = true;
    bool m_useProxy = false;
    QString m_proxyAddress;
    QString m_proxyUserName;
    QString m_proxyPassword;
    bool m_started = false;
    int m_swapFactor = 5;
    int m_callTimeoutMs = 5000;
    bool m_stoppableWait = true;
    TStoppableWait m_wait;

    std::array<std::unique_ptr<TSoapClient>, 8> m_fixed;

    QMutex m_pendingLock;
    QList<std::shared_ptr<TCallRecord>> m_pending;
    QList<QThread*> m_workers;
    quint64 m_nextThreadId = 0;
    int m_startedWorkers = 0;
};

extern Tdm_RemoteSvr* dm_RemoteSvr;
