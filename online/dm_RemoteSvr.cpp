/*
 * Carries remote calls to a main or a redundant server, chosen by reachability, settings and
 * measured times, and logs in when a failed call turns out to lack a login. InvokeService runs a
 * call on the caller's thread with kept clients, or files a TCallRecord that a worker takes from
 * the pending list, runs with clients of its own and answers by semaphore, callback or wait
 * window. Link state and login cookie are shared under m_stateLock, and workers reach the object's
 * thread through queued calls. Login also follows the shop when it is served from another address.
 */
#include "online/dm_RemoteSvr.h"

#include "core/vx_StrTools.h"
#include "online/vx_XMLTools.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

Tdm_RemoteSvr* dm_RemoteSvr = nullptr;

namespace {

const QString kNoServerText = QStringLiteral("当前主服务器无法访问，请稍后再试");

// The service paths begin with a slash, so slashes at the end of the base are dropped first to
// avoid a double one.
QString basicUrlOf(const QString& base)
{
    QString b = base;
    while (b.endsWith(QLatin1Char('/')))
        b.chop(1);
    return b + Tdm_RemoteSvr::ServicePath(Tdm_RemoteSvr::BasicService);
}

} // namespace

// One timed call, shared by the caller and its worker. The caller fills in the request before the
// record enters the pending list; the worker writes Success, Error and Reply before it signals.
// Shared ownership lets a caller that timed out leave while the worker still writes here. A record
// uses exactly one of Callback, NotifyWaitWindow and Event.
struct Tdm_RemoteSvr::TCallRecord
{
    int ServerKind = 0;
    int ServiceKind = 0;
    QVariantList Args;
    TInvoker Invoker;
    quint64 ThreadId = 0;
    bool Success = false;
    QString Error;
    QString Reply;
    TReplyCallback Callback;
    bool NotifyWaitWindow = false;
    std::unique_ptr<QSemaphore> Event; // the plain timed wait only
};

Tdm_RemoteSvr::Tdm_RemoteSvr(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dm_RemoteSvr"));
}

Tdm_RemoteSvr::~Tdm_RemoteSvr()
{
    // A worker reads the link state to the end of its call.
    for (QThread* worker : std::as_const(m_workers)) {
        // The wait has no limit, so destruction lasts until the slowest running call has ended.
        worker->wait();
        delete worker;
    }
    if (dm_RemoteSvr == this)
        dm_RemoteSvr = nullptr;
}

// ---- rules ----

QString Tdm_RemoteSvr::ServicePath(int serviceKind)
{
    switch (serviceKind) {
    case BasicService:
        return QLatin1Char('/') + TWSBasicSoap::ServiceFile();
    case MemberService:
        return QLatin1Char('/') + TWSMemberSoap::ServiceFile();
    case MemberCardService:
        return QLatin1Char('/') + TWSMemberCardSoap::ServiceFile();
    case MemberCardTypeService:
        return QLatin1Char('/') + TWSMemberCardTypeSoap::ServiceFile();
    default:
        // The empty path marks an unknown service; executeAsyncCall tests for it before it builds
        // a client.
        return QString();
    }
}

QString Tdm_RemoteSvr::mainAddress() const
{
    QMutexLocker lock(&m_stateLock);
    // The shop's own address wins as soon as it is set; the general main address serves until
    // then.
    return m_link.ShopBase.isEmpty() ? m_link.MainBase : m_link.ShopBase;
}

QString Tdm_RemoteSvr::ServiceUrl(int serverKind, int serviceKind) const
{
    QString base;
    if (serverKind == MainServer) {
        base = mainAddress();
    } else if (serverKind == RedundantServer) {
        QMutexLocker lock(&m_stateLock);
        base = m_link.RedundantBase;
    } else {
        // An unknown server gives an empty address without even the service path.
        return QString();
    }
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + ServicePath(serviceKind);
}

int Tdm_RemoteSvr::ChooseServer() const
{
    QMutexLocker lock(&m_stateLock);
    // A takeover rules out the main server even while it is reachable and allowed.
    const bool mainUsable = m_link.MainReachable && m_allowMain && !m_link.Takeover;
    const bool redundantUsable = m_link.RedundantReachable && m_allowRedu;
    if (mainUsable) {
        if (redundantUsable && m_link.SwapEnabled && m_link.MainTimedCalls > 3 &&
            m_link.RedundantTimedCalls > 3) {
            // The redundant server must win all three measures, and both servers need more than 3
            // timed calls before they are compared. With a factor of 2 and redundant measures of
            // 300, main measures of 900, 800 and 700 cause the swap; with 900, 800 and 600 the
            // main server stays, since 600 is not above 600.
            bool muchWorse = true;
            for (int i = 0; i < 3; ++i)
                muchWorse = muchWorse && m_link.MainMeasures[i] > m_swapFactor * m_link.RedundantMeasures[i];
            if (muchWorse)
                return RedundantServer;
        }
        return MainServer;
    }
    if (redundantUsable)
        return RedundantServer;
    // Thrown before a record or worker exists, so InvokeService has nothing to undo when no server
    // is usable.
    throw TRemoteSvrException(kNoServerText);
}

QString Tdm_RemoteSvr::LoginProof(const QString& password, const QString& token)
{
    // The token follows the password directly, without a separator, and the digest goes out as 32
    // lower-case hex digits. Unlike a case-blind key, the token must be used exactly as received.
    return QString::fromLatin1(
        QCryptographicHash::hash((password + token).toUtf8(), QCryptographicHash::Md5).toHex());
}

QString Tdm_RemoteSvr::BaseFromServerAnswer(const QString& answer)
{
    QString text = answer.trimmed();
    QString scheme = QStringLiteral("http://");
    for (const QString& s : {QStringLiteral("http://"), QStringLiteral("https://")}) {
        if (text.startsWith(s, Qt::CaseInsensitive)) {
            scheme = s;
            text = text.mid(s.size());
            break;
        }
    }
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    static const QRegularExpression hostPort(
        QStringLiteral("^(?:[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,"
                       "61}[A-Za-z0-9])?)*"
                       "(?::([0-9]{1,5}))?$"));
    const QRegularExpressionMatch m = hostPort.match(text);
    if (!m.hasMatch())
        return QString();
    // The pattern accepts up to five digits, so 0 and 70000 get this far and are refused here.
    if (m.hasCaptured(1) && (m.captured(1).toInt() < 1 || m.captured(1).toInt() > 65535))
        return QString();
    return scheme + text;
}

QString Tdm_RemoteSvr::TransportFailureText(const ESoapTransportError& e)
{
    // A timeout is recognised by the exception's flag or by its wording, so both forms give the
    // operator the same text.
    if (e.TimedOut() || e.message().contains(QLatin1String("The operation timed out")))
        return QStringLiteral("远程调用请求超时");
    return QStringLiteral("服务端调用出错: ") + e.message();
}

QString Tdm_RemoteSvr::FaultTail(const QString& message)
{
    // The text behind the first arrow is kept with its leading space: "A ---> B ---> C" gives " B
    // ---> C". A message without an arrow gives an empty string.
    const int at = message.indexOf(QLatin1String("--->"));
    return at < 0 ? QString() : message.mid(at + 4);
}

// ---- state ----

Tdm_RemoteSvr::TLinkState Tdm_RemoteSvr::Link() const
{
    // Returns a copy, so the caller works with a consistent snapshot and holds no lock during
    // network calls.
    QMutexLocker lock(&m_stateLock);
    return m_link;
}

void Tdm_RemoteSvr::SetLink(const TLinkState& link)
{
    QMutexLocker lock(&m_stateLock);
    m_link = link;
}

QString Tdm_RemoteSvr::LoginCookie() const
{
    QMutexLocker lock(&m_stateLock);
    return m_loginCookie;
}

void Tdm_RemoteSvr::setShopBase(const QString& base)
{
    {
        QMutexLocker lock(&m_stateLock);
        m_link.ShopBase = base;
    }
    // A login may store the address from a worker, which runs no event loop, so the timer is
    // started on the object's own thread. The lock is already released, and the signal follows
    // about 10 ms later.
    QMetaObject::invokeMethod(
        this, [this] { QTimer::singleShot(10, this, [this] { emit ShopAddressChanged(); }); },
        Qt::QueuedConnection);
}

void Tdm_RemoteSvr::setRedundantBase(const QString& base)
{
    {
        QMutexLocker lock(&m_stateLock);
        m_link.RedundantBase = base;
    }
    QMetaObject::invokeMethod(
        this, [this] { QTimer::singleShot(10, this, [this] { emit RedundantAddressChanged(); }); },
        Qt::QueuedConnection);
}

void Tdm_RemoteSvr::showStatus(const QString& text)
{
    // Queued even when called on the object's own thread, so receivers run after the current step
    // and not in the middle of a login.
    QMetaObject::invokeMethod(
        this, [this, text] { emit StatusText(text); }, Qt::QueuedConnection);
}

void Tdm_RemoteSvr::showError(const QString& text)
{
    showStatus(QStringLiteral("Error: ") + text);
}

// ---- settings ----

void Tdm_RemoteSvr::settingsChanged()
{
    emit SettingsChanged();
}

void Tdm_RemoteSvr::applyProxy()
{
    // The fixed clients take the proxy with their next address (endpointFor).
}

void Tdm_RemoteSvr::SetAllowMainSvr(bool allow)
{
    // Setting the present value again is no change and raises no SettingsChanged.
    if (m_allowMain == allow)
        return;
    m_allowMain = allow;
    settingsChanged();
}

void Tdm_RemoteSvr::SetAllowReduSvr(bool allow)
{
    if (m_allowRedu == allow)
        return;
    m_allowRedu = allow;
    settingsChanged();
}

void Tdm_RemoteSvr::SetUseProxy(bool use)
{
    if (m_useProxy == use)
        return;
    m_useProxy = use;
    if (m_started)
        applyProxy();
    settingsChanged();
}

void Tdm_RemoteSvr::SetProxyAddress(const QString& address)
{
    // Brought to the stored form before the comparison, so a mere difference in case or outer
    // spaces does not count as a change.
    const QString value = address.trimmed().toLower();
    if (m_proxyAddress == value)
        return;
    m_proxyAddress = value;
    if (m_started)
        applyProxy();
    settingsChanged();
}

void Tdm_RemoteSvr::SetProxyUserName(const QString& userName)
{
    // User names are kept in upper case, unlike the address; the password below is compared and
    // stored exactly as given.
    const QString value = userName.trimmed().toUpper();
    if (m_proxyUserName == value)
        return;
    m_proxyUserName = value;
    if (m_started)
        applyProxy();
    settingsChanged();
}

void Tdm_RemoteSvr::SetProxyPassword(const QString& password)
{
    if (m_proxyPassword == password)
        return;
    m_proxyPassword = password;
    if (m_started)
        applyProxy();
    settingsChanged();
}

TSoapEndpoint Tdm_RemoteSvr::endpointFor(const QString& url) const
{
    // Reads the proxy settings at the moment of the call, so a change reaches whichever endpoint
    // is built next. The time limits are 15 seconds for sending and 30 for receiving.
    TSoapEndpoint e;
    e.Url = url;
    e.Namespace = TOnlineServices::DefaultNamespace();
    e.SendTimeoutMs = 15000;
    e.ReceiveTimeoutMs = 30000;
    e.Proxy.Use = m_useProxy;
    if (m_useProxy) {
        e.Proxy.Address = m_proxyAddress;
        e.Proxy.UserName = m_proxyUserName;
        e.Proxy.Password = m_proxyPassword;
    }
    return e;
}

TSoapClient& Tdm_RemoteSvr::fixedClient(int serverKind, int serviceKind)
{
    // Kinds count from 1, with four services to a server: server 2 and service 3 give slot 6. Both
    // kinds must be in range before this call, since they index the array directly.
    auto& slot = m_fixed[size_t((serverKind - 1) * 4 + (serviceKind - 1))];
    if (!slot)
        slot = std::make_unique<TSoapClient>(endpointFor(QString()));
    // Set on each use, because a login may have moved the shop and the proxy may have changed
    // since the client was made.
    slot->SetEndpoint(endpointFor(ServiceUrl(serverKind, serviceKind)));
    return *slot;
}

// ---- login ----

bool Tdm_RemoteSvr::IsLoggedIn(int serverKind, TSoapClient* client)
{
    // A client passed in is asked at its own address, and serverKind plays no part.
    if (client)
        return TWSBasicSoap(client->Endpoint()).IsLogined();
    // Checked before fixedClient, which turns the kind into an array index.
    if (serverKind != MainServer && serverKind != RedundantServer)
        throw TRemoteSvrException(QStringLiteral("远程方法种类有误"));
    return TWSBasicSoap(fixedClient(serverKind, BasicService).Endpoint()).IsLogined();
}

void Tdm_RemoteSvr::Login(int serverKind, TSoapClient* client)
{
    if (serverKind != MainServer && serverKind != RedundantServer)
        throw TRemoteSvrException(QStringLiteral("远程方法种类有误"));
    TSoapClient* c = client ? client : &fixedClient(serverKind, BasicService);
    try {
        loginSteps(serverKind, client);
    } catch (const std::exception& e) {
        bool firstFailure = false;
        {
            // Test and set happen under one lock, so of two logins failing at once only one sees
            // the first failure and goes on to ask the general main address.
            QMutexLocker lock(&m_stateLock);
            firstFailure = !m_loginFailedBefore;
            m_loginFailedBefore = true;
        }
        const TLinkState link = Link();
        if (firstFailure && serverKind == MainServer && !link.ShopBase.isEmpty() &&
            link.ShopBase.compare(link.MainBase, Qt::CaseInsensitive) != 0) {
            // The shop's address may be out of date, so the general main server is asked for the
            // present one. This is worthwhile only when the two addresses differ.
            c->SetEndpoint(endpointFor(basicUrlOf(link.MainBase)));
            try {
                const QString base = BaseFromServerAnswer(
                    TWSBasicSoap(c->Endpoint()).Svr_GetShopServiceBaseURL(link.LoginUser));
                // A new address is merely stored. The present login still fails, and a later one
                // starts from the new address.
                if (!base.isEmpty() && base.compare(link.ShopBase, Qt::CaseInsensitive) != 0)
                    setShopBase(base);
            } catch (const std::exception&) {
                // the login's own failure is what the caller hears about
            }
        }
        throw TRemoteSvrException(ErrorText(e));
    }
}

void Tdm_RemoteSvr::loginSteps(int serverKind, TSoapClient* client)
{
    // A kept client and a caller's client take different paths on failure below, so the
    // distinction is noted before c hides it.
    const bool fixed = client == nullptr;
    TSoapClient* c = client ? client : &fixedClient(serverKind, BasicService);
    const bool main = serverKind == MainServer;
    const TLinkState link = Link();
    QString context;
    Tvx_StrTools::SetEncodedParamValue(context, QStringLiteral("ClientBuildNumber"),
                                       QString::number(link.ClientBuildNumber));
    auto shopAddress = [this](const TSoapClient* at, const QString& user) {
        const QString answer = TWSBasicSoap(at->Endpoint()).Svr_GetShopServiceBaseURL(user);
        const QString base = BaseFromServerAnswer(answer);
        if (base.isEmpty())
            throw TRemoteSvrException(QStringLiteral("服务端返回的店铺服务器地址无效"));
        return base;
    };

    bool addressChanged = false;
    // A turn ends the login, or points the client at another address and starts over. With shop
    // address A and an answer of B, B is stored, the client moves to B and the next turn logs in
    // there.
    for (;;) {
        QString reply;
        try {
            TWSBasicSoap service(c->Endpoint());
            // Fetched again in each turn, since the proof is computed from the token and the next
            // turn may talk to another server.
            const QString token = service.GetTOKEN();
            reply = service.Login3(link.LoginUser, LoginProof(link.LoginPassword, token),
                                   main ? LoginCookie() : QString(), context);
        } catch (const std::exception& e) {
            // With a caller's client the failure travels on to the worker's error handling. With a
            // kept client it is shown as a status text and Login returns normally.
            if (!fixed)
                throw;
            showError(
                (main ? QStringLiteral("Main Svr Login Fail: ") : QStringLiteral("Redu Svr Login Fail: ")) +
                ErrorText(e));
            return;
        }
        if (reply.isEmpty())
            return;
        QDomDocument document;
        QString parseError;
        if (!document.setContent(reply, &parseError))
            throw TRemoteSvrException(parseError);
        QString cause;
        if (Tvx_XMLTools::CheckResult(document, cause)) {
            const QString cookie = document.documentElement().attribute(QStringLiteral("ShopLoginCookie"));
            {
                QMutexLocker lock(&m_stateLock);
                m_loginCookie = cookie;
            }
            if (main)
                QMetaObject::invokeMethod(
                    this, [this, cookie] { emit LoginCookieChanged(cookie); }, Qt::QueuedConnection);
            break;
        }
        // Read afresh rather than from the snapshot in link, because an earlier turn may have
        // changed the shop address.
        const QString shopBase = Link().ShopBase;
        if (main && cause == QLatin1String("Err_Other_Service_Shop")) {
            // The server that disowns the shop is itself asked where the shop is served. If it
            // names the address already in use there is nowhere else to go, and the login ends
            // without an exception.
            const QString base = shopAddress(c, link.LoginUser);
            if (base.compare(shopBase, Qt::CaseInsensitive) == 0)
                return;
            setShopBase(base);
            c->SetEndpoint(endpointFor(basicUrlOf(base)));
            addressChanged = true;
            continue;
        }
        if (main && cause == QLatin1String("Err_Invalid_Shop_Identity") && !shopBase.isEmpty() &&
            shopBase.compare(link.MainBase, Qt::CaseInsensitive) != 0) {
            // The shop's server does not know the shop, so the general main server is asked. The
            // same address again means the shop itself is invalid; a different one is tried in the
            // next turn.
            c->SetEndpoint(endpointFor(basicUrlOf(link.MainBase)));
            const QString base = shopAddress(c, link.LoginUser);
            if (base.compare(shopBase, Qt::CaseInsensitive) == 0)
                throw TRemoteSvrException(QStringLiteral("无效的店铺"));
            setShopBase(base);
            c->SetEndpoint(endpointFor(basicUrlOf(base)));
            addressChanged = true;
            continue;
        }
        throw TRemoteSvrException(cause);
    }
    // A move of the shop can also change its redundant server, so the new server is asked for it.
    // An invalid answer throws here although the login itself has already succeeded.
    if (addressChanged) {
        const QString base =
            BaseFromServerAnswer(TWSBasicSoap(c->Endpoint()).GetUrlOfBackUpService(link.LoginUser));
        if (base.isEmpty())
            throw TRemoteSvrException(QStringLiteral("服务端返回的冗余服务器地址无效"));
        if (base.compare(Link().RedundantBase, Qt::CaseInsensitive) != 0)
            setRedundantBase(base);
    }
}

// ---- calls ----

QString Tdm_RemoteSvr::invokeInCallingThread(const QVariantList& args, int serverKind, int serviceKind,
                                             const TInvoker& invoker)
{
    if (serviceKind < BasicService || serviceKind > MemberCardTypeService)
        throw TRemoteSvrException(QStringLiteral("服务端种类有误"));
    // Runs the invoker twice at most. If the first attempt fails while the login still holds, the
    // fault is the service's own and is thrown; if the login is gone, Login runs and a second
    // failure is final.
    for (int attempt = 0;; ++attempt) {
        // Fetched inside the loop so that the second attempt uses an address the login may have
        // changed.
        TSoapClient& client = fixedClient(serverKind, serviceKind);
        QString message;
        try {
            return invoker(client, args);
        } catch (const std::exception& e) {
            message = ErrorText(e);
        }
        const QString tail = FaultTail(message);
        if (attempt > 0) {
            // The full message goes to the status text, while the exception carries just the part
            // behind the arrow.
            showError(QStringLiteral("Remote Function Call Error: ") + message);
            throw TRemoteSvrException(tail);
        }
        bool loggedIn = false;
        try {
            loggedIn = IsLoggedIn(serverKind, nullptr);
            if (!loggedIn) {
                Login(serverKind, nullptr);
                showStatus(QStringLiteral("Service Login Complete"));
            }
        } catch (const std::exception& e) {
            throw TRemoteSvrException(ErrorText(e));
        }
        if (loggedIn)
            throw TRemoteSvrException(tail);
    }
}

QString Tdm_RemoteSvr::InvokeService(const QVariantList& args, int serviceKind, const TInvoker& invoker,
                                     TReplyCallback callback, int timeoutMs)
{
    // Chosen once, on the calling thread; a repeat after a login stays with the same kind of
    // server.
    const int serverKind = ChooseServer();
    // Without a positive timeout the call runs right here and its reply is returned directly; the
    // callback is not used on this path.
    if (timeoutMs <= 0)
        return invokeInCallingThread(args, serverKind, serviceKind, invoker);

    auto record = std::make_shared<TCallRecord>();
    record->ServerKind = serverKind;
    record->ServiceKind = serviceKind;
    record->Args = args;
    record->Invoker = invoker;
    record->Callback = std::move(callback);
    const bool hasCallback = bool(record->Callback);
    // A callback takes precedence over the wait window, and the semaphore serves when neither
    // applies.
    record->NotifyWaitWindow = !hasCallback && m_stoppableWait && bool(m_wait.WaitForCall);
    if (!hasCallback && !record->NotifyWaitWindow)
        record->Event = std::make_unique<QSemaphore>(0);
    const quint64 threadId = ++m_nextThreadId;
    record->ThreadId = threadId;
    {
        QMutexLocker lock(&m_pendingLock);
        // Must come before the worker starts: it finds its call by id and ends at once if the
        // record is not in the list.
        m_pending.append(record);
    }
    QThread* worker = QThread::create([this, threadId] { executeAsyncCall(threadId); });
    m_workers.append(worker);
    // Runs on the object's thread and takes the worker off the list before deletion, so the
    // destructor does not meet a deleted thread. The list is changed without a lock, so timed
    // calls must be started on that same thread.
    connect(worker, &QThread::finished, this, [this, worker] {
        m_workers.removeOne(worker);
        worker->deleteLater();
    });
    ++m_startedWorkers;
    worker->start();

    if (hasCallback)
        return QString();
    if (record->NotifyWaitWindow) {
        // Whole seconds are passed on, rounded down: 2500 ms becomes 2. After a failed call the
        // reply is empty, which RemoteCall turns into an error of its own.
        m_wait.WaitForCall(threadId, timeoutMs / 1000);
        return record->Reply;
    }
    // On a timeout the worker is not stopped. It finishes with its own reference to the record,
    // and its result is dropped.
    if (!record->Event->tryAcquire(1, timeoutMs))
        throw TRemoteSvrException(QStringLiteral("远程调用失败，可能是网络原因，稍后重试"));
    if (!record->Success)
        throw TRemoteSvrException(record->Error);
    return record->Reply;
}

void Tdm_RemoteSvr::executeAsyncCall(quint64 threadId)
{
    std::shared_ptr<TCallRecord> record;
    {
        QMutexLocker lock(&m_pendingLock);
        for (int i = 0; i < m_pending.size(); ++i) {
            if (m_pending.at(i)->ThreadId == threadId) {
                // Taken out under the lock, so the record leaves the list once and the long
                // network call runs without holding it.
                record = m_pending.takeAt(i);
                break;
            }
        }
    }
    if (!record)
        return;

    QString error;
    QString reply;
    bool success = false;
    if (record->ServerKind != MainServer && record->ServerKind != RedundantServer) {
        error = QStringLiteral("远程方法种类有误");
    } else if (ServicePath(record->ServiceKind).isEmpty()) {
        error = QStringLiteral("远程服务端种类有误");
    } else {
        // A client of its own, because the kept ones are used by calls on the calling thread.
        TSoapClient client(endpointFor(ServiceUrl(record->ServerKind, record->ServiceKind)));
        try {
            reply = record->Invoker(client, record->Args);
            // A transport failure ends the call without a login check; other errors may merely
            // mean that the login has lapsed.
            success = true;
        } catch (const ESoapTransportError& e) {
            error = TransportFailureText(e);
        } catch (const std::exception& e) {
            const QString message = ErrorText(e);
            bool repeat = false;
            try {
                // Passing a client makes Login throw a failed request instead of just showing it,
                // and leaves the kept clients untouched.
                TSoapClient check(endpointFor(ServiceUrl(record->ServerKind, BasicService)));
                if (!IsLoggedIn(record->ServerKind, &check)) {
                    Login(record->ServerKind, &check);
                    repeat = true;
                } else {
                    error = FaultTail(message);
                }
            } catch (const std::exception& checkError) {
                error = ErrorText(checkError);
            }
            if (repeat) {
                try {
                    // The address is worked out again, since the login may have moved the shop.
                    client.SetEndpoint(endpointFor(ServiceUrl(record->ServerKind, record->ServiceKind)));
                    reply = record->Invoker(client, record->Args);
                    success = true;
                } catch (const ESoapTransportError& e2) {
                    error = TransportFailureText(e2);
                } catch (const std::exception& e2) {
                    error = ErrorText(e2);
                }
            }
        }
    }
    // The results must be complete before any of the signals below, because the receiver reads
    // them without a lock.
    record->Success = success;
    record->Error = success ? QString() : error;
    record->Reply = success ? reply : QString();
    if (record->Callback) {
        // The callback runs on the object's thread, and the captured record keeps it and its
        // results alive until then.
        QMetaObject::invokeMethod(
            this, [record] { record->Callback(record->Success, record->Error, record->Reply); },
            Qt::QueuedConnection);
    } else if (record->NotifyWaitWindow) {
        // Hooks and error text are copied into the queued call, so it depends on neither m_wait
        // nor the record when it runs.
        const TStoppableWait wait = m_wait;
        const QString failure = record->Error;
        QMetaObject::invokeMethod(
            this,
            [wait, threadId, success, failure] {
                if (success) {
                    if (wait.CallSucceeded)
                        wait.CallSucceeded(threadId);
                } else if (wait.CallFailed) {
                    wait.CallFailed(threadId, failure);
                }
            },
            Qt::QueuedConnection);
    }
    if (record->Event)
        record->Event->release();
}

QDomDocument Tdm_RemoteSvr::RemoteCall(const QString& callName, const QString& args, TReplyCallback callback)
{
    // The invoker reads these by position, so their order and types must match its a.at(0) to
    // a.at(2).
    const QVariantList values{0, callName, args};
    const TInvoker invoker = [](const TSoapClient& client, const QVariantList& a) {
        return TWSBasicSoap(client.Endpoint())
            .CommonRemoteCall(a.at(0).toInt(), a.at(1).toString(), a.at(2).toString());
    };
    if (callback) {
        // The callback gets the raw reply text. Parsing and the result check below apply to
        // waiting calls, so the caller has to do them itself.
        InvokeService(values, BasicService, invoker, std::move(callback), m_callTimeoutMs);
        return QDomDocument();
    }
    const QString reply = InvokeService(values, BasicService, invoker, {}, m_callTimeoutMs);
    if (reply.isEmpty())
        throw TRemoteSvrException(QStringLiteral("远程调用失败"));
    QDomDocument document;
    QString parseError;
    if (!document.setContent(reply, &parseError))
        throw TRemoteSvrException(parseError);
    QString cause;
    bool ok = false;
    // CheckResult can throw as well as return false; both end as a TRemoteSvrException, the type
    // used for the other failures here.
    try {
        ok = Tvx_XMLTools::CheckResult(document, cause);
    } catch (const std::exception& e) {
        throw TRemoteSvrException(ErrorText(e));
    }
    if (!ok)
        throw TRemoteSvrException(cause);
    return document;
}

QString Tdm_RemoteSvr::GetNewItemGlobalCode()
{
    try {
        // Passes no callback, so the document is there on return and a refusal has already been
        // thrown as an exception.
        const QDomDocument document = RemoteCall(QStringLiteral("Shop_GetNewItemGlobalCode"), QString());
        QString cause;
        if (!Tvx_XMLTools::CheckResult(document, cause))
            throw TRemoteSvrException(cause);
        return document.documentElement().attribute(QStringLiteral("NewItemGlobalCode"));
    } catch (const std::exception& e) {
        // The cause keeps its text behind the prefix: a refusal "X" arrives as "请求服务器失败: X".
        throw TRemoteSvrException(QStringLiteral("请求服务器失败: ") + ErrorText(e));
    }
}
