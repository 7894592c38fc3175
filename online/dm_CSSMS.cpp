/*
 * Logs in to the SMS web service, reads the account status and daily account changes, and sends a
 * text to a list of numbers in batches. Each action takes a Session snapshot of endpoint,
 * identity, password and key, calls the service, logs in again at most once after a failure and
 * then reads the XML reply; service failures surface as ESmsServiceError. Long lists run on a
 * worker thread while a wait dialog holds the caller, others on the calling thread. m_jobLock
 * guards m_currentJob, which tells a worker whether its dialog is still waiting.
 */
#include "online/dm_CSSMS.h"

#include "core/DMSys.h"
#include "core/DataSetFields.h"
#include "core/SingleThreadTask.h"
#include "core/dm_Common.h"
#include "core/vx_StrTools.h"
#include "core/vx_WebTools.h"
#include "online/RecordTable.h"
#include "online/WebServices.h"
#include "online/vx_XMLTools.h"

#include <QDomDocument>
#include <QThread>

Tdm_CSSMS* dm_CSSMS = nullptr;

namespace {

QString unreadableReply()
{
    return QStringLiteral("短信服务端的回复无法识别");
}

QDomDocument parseReply(const QString& reply)
{
    QDomDocument doc;
    // Rejects text that is not XML as well as a document without a root, so callers can use the
    // root element untested. An empty reply would throw too, which is why callers that accept one
    // test for it first.
    if (!doc.setContent(reply) || doc.documentElement().isNull())
        throw ESmsServiceError(unreadableReply());
    return doc;
}

// Succeed of a reply; a flag that is not a boolean text is an unreadable
// reply.
bool succeeded(const QDomDocument& doc, QString& cause)
{
    try {
        return Tvx_XMLTools::CheckResult(doc, cause);
    } catch (const EKorvaneError&) {
        throw ESmsServiceError(unreadableReply());
    }
}

// A missing attribute reads as empty text, which toInt refuses, so it throws just like a value
// such as 3.5 or one too large for an int.
int intAttribute(const QDomElement& e, const QString& name)
{
    bool ok = false;
    const int v = e.attribute(name).trimmed().toInt(&ok);
    if (!ok)
        throw ESmsServiceError(unreadableReply());
    return v;
}

} // namespace

// State of one SendSMSToList call, shared by caller and worker through a shared_ptr so that it
// outlives a caller who breaks off. Stop is atomic because the caller sets it while the worker
// runs; the inputs are filled before the worker starts.
struct Tdm_CSSMS::SendJob
{
    Session Call;
    QString Context;
    QStringList Numbers; // the module's own copy
    QString Content;
    int SendCount = 0;
    int Points = 0;
    // Turns on the progress reports in RunBatches; a run on the calling thread leaves it false and
    // Hooks unset.
    bool OnWorker = false;
    TWaitDialogHooks Hooks;
    std::atomic<bool> Stop{false};
};

Tdm_CSSMS::Tdm_CSSMS(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dm_CSSMS"));
    // The column count 6 must agree with the fields array and the loop bound below.
    m_dayChanges = new TRecordTable(6, this);
    m_dayChanges->setObjectName(QStringLiteral("dmd_AccountDayChangeDetails"));
    const struct
    {
        const char* name;
        int type;
        const char* title;
    } fields[] = {{"dDate", DataSetFields::DateTime, "日期"},
                  {"nBuyPointCount", DataSetFields::Integer, "账户充值|次数"},
                  {"nBuyPointTotal", DataSetFields::Integer, "账户充值|短信数"},
                  {"fBuyPointMoney", DataSetFields::Float, "账户充值|金额"},
                  {"nSendCount", DataSetFields::Integer, "发送短信|次数"},
                  {"nSendTotal", DataSetFields::Integer, "发送短信|短信数"}};
    for (int c = 0; c < 6; ++c) {
        // The titles hold Chinese text and have to be decoded as UTF-8; the field names are ASCII,
        // for which Latin-1 is enough.
        m_dayChanges->setHeaderData(c, Qt::Horizontal, QString::fromUtf8(fields[c].title));
        m_dayChanges->setHeaderData(c, Qt::Horizontal, QString::fromLatin1(fields[c].name),
                                    DataSetFields::FieldNameRole);
        m_dayChanges->setHeaderData(c, Qt::Horizontal, fields[c].type, DataSetFields::FieldTypeRole);
    }
}

Tdm_CSSMS::~Tdm_CSSMS()
{
    // A worker left behind by a broken-off send still uses the module.
    {
        // Stop has to be set before the wait below, which would otherwise last until all remaining
        // batches are sent. A request already under way still runs to its end.
        std::lock_guard lock(m_jobLock);
        if (m_currentJob)
            m_currentJob->Stop = true;
    }
    // A pointer is null when its worker object is already deleted. The others must finish first,
    // since their function uses this object and its lock.
    for (const QPointer<TSingleThreadTask>& worker : std::as_const(m_workers))
        if (worker)
            worker->wait();
    // Both global references are cleared only if they point to this object, so another module
    // registered meanwhile stays in place.
    if (DMSys && DMSys->GetSmsService() == this)
        DMSys->SetSmsService(nullptr);
    if (dm_CSSMS == this)
        dm_CSSMS = nullptr;
}

QString Tdm_CSSMS::LoginKey()
{
    const QString key = TDMSys::ReadIniString(TDMSys::GetConfigFileName(), QStringLiteral("SMS"),
                                              QStringLiteral("SMSLoginKey"), QString())
                            .trimmed();
    return key.isEmpty() ? DefaultLoginKey() : key;
}

Tdm_CSSMS::Session Tdm_CSSMS::NewSession() const
{
    // Gathers on the caller's thread all that a login and a call need, so the worker reads this
    // copy and does not touch the configuration, DMSys or dm_Common.
    Session s;
    s.Endpoint = TOnlineServices::Endpoint(
        TOnlineServices::OnlineServiceUrl(TWebService_SMSOperateSoap::ServiceFile()));
    s.Endpoint.Proxy = m_proxy;
    // Category, semicolon, identity: the identity 123 gives 4;123.
    s.Serial = QString::number(TOnlineServices::ShopIdentityCategory) + QLatin1Char(';') +
               TOnlineServices::ShopIdentity();
    s.Password = dm_Common ? dm_Common->GetOnlineProtectPassword() : QString();
    s.Key = LoginKey();
    return s;
}

// ---------------------------------------------------------------- callbacks

void Tdm_CSSMS::RaiseMessage(const QString& text)
{
    // On the module's own thread the handler runs at once. From a worker the call is queued to the
    // module's thread with a copy of the text, so it runs later, when that thread processes
    // events, and is dropped if the module is destroyed before.
    if (QThread::currentThread() == thread()) {
        if (OnMessage)
            OnMessage(text);
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, text] {
            if (OnMessage)
                OnMessage(text);
        },
        Qt::QueuedConnection);
}

void Tdm_CSSMS::RaiseAccountStatusChanged()
{
    if (QThread::currentThread() == thread()) {
        if (OnAccountStatusChanged)
            OnAccountStatusChanged(this);
        return;
    }
    // Queued like the message above; when the handler runs, the stored figures may already be
    // those of a later reply.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (OnAccountStatusChanged)
                OnAccountStatusChanged(this);
        },
        Qt::QueuedConnection);
}

void Tdm_CSSMS::StoreAccountStatus(int surplus, int maxWords, int state)
{
    // The figures are stored before the notification, so that a handler called at once finds the
    // new ones.
    m_surplus = surplus;
    m_maxWords = maxWords;
    m_accountState = state;
    RaiseAccountStatusChanged();
}

// ---------------------------------------------------------------- login

QString Tdm_CSSMS::UnreachableText(const QString& url, const QString& cause)
{
    return Tvx_WebTools::UnreachableText(QStringLiteral("无法连接短信服务："), url, cause,
                                         QStringLiteral("[Online] OnlineSiteUrl"));
}

void Tdm_CSSMS::Login()
{
    LoginWith(NewSession());
}

void Tdm_CSSMS::LoginWith(const Session& session)
{
    // The token is fetched first, because the proof encodes serial, token and password joined
    // without separators: 4;123, T and p give 4;123Tp, encoded with the session's key. The login
    // then lives in the process-wide cookies, so service objects other than this one profit from
    // it.
    RaiseMessage(QStringLiteral("登录到服务端..."));
    TWebService_SMSOperateSoap service(session.Endpoint);
    bool accepted = false;
    try {
        const QString token = service.GetOperateToken();
        const QString proof =
            Tvx_StrTools::EncodeTextWithKey(session.Serial + token + session.Password, session.Key);
        accepted = service.OperateLogin(session.Serial, proof);
    } catch (const ESoapTransportError& e) {
        // When the host gave no answer, the text names the address and the setting behind it.
        // After an HTTP error the address did reach a host, so the cause alone is shown.
        if (!e.Answered())
            throw ESmsServiceError(UnreachableText(session.Endpoint.Url, e.message()));
        throw ESmsServiceError(QStringLiteral("访问服务端失败:") + e.message());
    } catch (const std::exception& e) {
        throw ESmsServiceError(QStringLiteral("访问服务端失败:") + ErrorText(e));
    }
    // A refusal is a plain false without a reason, hence the general text.
    if (!accepted)
        throw ESmsServiceError(QStringLiteral("因为某种原因登录服务端失败"));
    m_loggedIn = true;
    RaiseMessage(QStringLiteral("登录到服务端成功"));
}

QString Tdm_CSSMS::CallWithRelogin(const Session& session, const QString& operation)
{
    TWebService_SMSOperateSoap service(session.Endpoint);
    // Tries the call first and logs in only after a failure, whatever its cause; that first cause
    // is dropped, and the one of the second attempt is reported. The operation may thus reach the
    // service twice, so it has to be one that can be repeated, as the two status queries are.
    try {
        return service.Client().Call(operation, {});
    } catch (const ESoapCallError&) {
    }
    LoginWith(session);
    try {
        return service.Client().Call(operation, {});
    } catch (const ESoapCallError& e) {
        throw ESmsServiceError(e.message());
    }
}

// ---------------------------------------------------------------- status

void Tdm_CSSMS::ApplyStatusReply(const QString& reply)
{
    // An empty reply, a refusal or a reply without AccountStatus leaves the stored figures as they
    // were and raises no error; an unreadable reply throws.
    if (reply.trimmed().isEmpty())
        return;
    const QDomDocument doc = parseReply(reply);
    QString cause;
    if (!succeeded(doc, cause))
        return;
    const QDomElement status = doc.documentElement().firstChildElement(QStringLiteral("AccountStatus"));
    if (status.isNull())
        return;
    // All three values are read before one is stored, so a bad attribute cannot leave a mix of old
    // and new figures.
    const int surplus = intAttribute(status, QStringLiteral("nSurplus"));
    const int maxWords = intAttribute(status, QStringLiteral("nMaxWords"));
    const int state = intAttribute(status, QStringLiteral("nAccountStatus"));
    StoreAccountStatus(surplus, maxWords, state);
}

void Tdm_CSSMS::RefreshAccountStatus()
{
    const Session session = NewSession();
    ApplyStatusReply(CallWithRelogin(session, QStringLiteral("GetAccountStatus")));
}

void Tdm_CSSMS::LoadAccountDayChangeDetails()
{
    const Session session = NewSession();
    ApplyDayChangesReply(CallWithRelogin(session, QStringLiteral("GetAccountDayChangeDetails")));
}

void Tdm_CSSMS::ApplyDayChangesReply(const QString& reply)
{
    // The answer is read whole before the table changes: one that cannot be
    // read leaves the rows as they were.
    Tvx_XMLTools::TRows rows;
    // A blank reply skips the reading and leaves rows empty, so the table is cleared below,
    // whereas a blank status reply changes nothing.
    if (!QStringView(reply).trimmed().isEmpty()) {
        Tvx_XMLTools::TReplyState state = Tvx_XMLTools::TReplyState::NotXml;
        try {
            state = Tvx_XMLTools::ReadReplyRecordSet(
                reply, QStringLiteral("AccountDayChangeDetails/RecordSet"), m_dayChanges, {}, rows);
        } catch (const EKorvaneError& e) {
            throw ESmsServiceError(unreadableReply() + QStringLiteral("：") + e.message());
        }
        if (state == Tvx_XMLTools::TReplyState::NotXml)
            throw ESmsServiceError(unreadableReply());
    }
    m_dayChanges->Clear();
    Tvx_XMLTools::AppendRows(m_dayChanges, std::move(rows));
}

// ---------------------------------------------------------------- sending

bool Tdm_CSSMS::IsCurrentJob(const std::shared_ptr<SendJob>& job)
{
    // Turns false once the dialog has ended or another send has taken over. A worker asks this
    // before it uses the dialog hooks, so that a broken-off send stays silent.
    std::lock_guard lock(m_jobLock);
    return m_currentJob == job;
}

void Tdm_CSSMS::RunBatches(const std::shared_ptr<SendJob>& job)
{
    TWebService_SMSOperateSoap service(job->Call.Endpoint);
    // Counts for the whole run and not per batch: after one new login, the next failed send ends
    // the run.
    bool relogged = false;
    const int total = int(job->Numbers.size());
    // mid cuts the last batch short by itself: with a batch size of 50, 120 numbers would go out
    // as 50, 50 and 20.
    for (int first = 0; first < total; first += BatchSize) {
        if (job->Stop)
            throw ESmsServiceError(BrokenOffText());
        QStringList batch = job->Numbers.mid(first, BatchSize);
        for (QString& n : batch)
            n = n.trimmed();
        const QString destSet = batch.join(QLatin1Char(','));

        QString reply;
        try {
            reply = service.SendSMS_2(destSet, job->Content, job->Context);
        } catch (const ESoapCallError& failure) {
            if (relogged)
                throw ESmsServiceError(failure.message());
            relogged = true;
            bool loggedIn = false;
            // Tells a lost login from other failures. If the login still stands, the failure is
            // reported and the batch is not repeated; only a lost login leads to a new login and
            // one more attempt.
            try {
                loggedIn = service.IsLogined();
            } catch (const ESoapCallError& e) {
                throw ESmsServiceError(e.message());
            }
            if (loggedIn)
                throw ESmsServiceError(failure.message());
            LoginWith(job->Call);
            // The login takes requests of its own, during which the user may have broken off, so
            // the flag is tested again before the batch goes out.
            if (job->Stop)
                throw ESmsServiceError(BrokenOffText());
            try {
                reply = service.SendSMS_2(destSet, job->Content, job->Context);
            } catch (const ESoapCallError& e) {
                throw ESmsServiceError(e.message());
            }
        }

        // An empty reply counts as a batch done: sending the batch again
        // could text its members twice.
        if (!reply.trimmed().isEmpty()) {
            const QDomDocument doc = parseReply(reply);
            QString cause;
            if (!succeeded(doc, cause))
                throw ESmsServiceError(cause.isEmpty() ? QStringLiteral("短信服务端拒绝了发送") : cause);
            const QDomElement root = doc.documentElement();
            const QDomElement result = root.firstChildElement(QStringLiteral("SendResult"));
            // A successful reply without SendResult adds nothing to the totals, but its batch
            // still counts as done.
            int sent = 0;
            int points = 0;
            if (!result.isNull()) {
                sent = intAttribute(result, QStringLiteral("SendCount"));
                points = intAttribute(result, QStringLiteral("DescPoints"));
            }
            const QDomElement status = root.firstChildElement(QStringLiteral("AccountStatus"));
            if (!status.isNull()) {
                const int surplus = intAttribute(status, QStringLiteral("nSurplus"));
                const int maxWords = intAttribute(status, QStringLiteral("nMaxWords"));
                const int state = intAttribute(status, QStringLiteral("nAccountStatus"));
                StoreAccountStatus(surplus, maxWords, state);
            }
            // Added only after the whole reply has been read. The totals are the service's own
            // figures, not the number of receivers in the batch.
            job->SendCount += sent;
            job->Points += points;
        }
        // qMin keeps the last step from passing the total: 120 numbers in steps of 50 report 50,
        // 100 and 120.
        if (job->OnWorker && job->Hooks.ReportProgress && IsCurrentJob(job))
            job->Hooks.ReportProgress(0, total, qMin(first + BatchSize, total));
    }
}

void Tdm_CSSMS::SendSMSToList(const QString& context, QStringList& numbers, const QString& content,
                              int& sendCount, int& points)
{
    // Set again only at the very end, so both stay 0 when the send throws, even if earlier batches
    // went out.
    sendCount = 0;
    points = 0;
    // Trims the caller's own list and drops blank entries, so the caller sees which numbers were
    // used; duplicates stay. It runs backwards because removeAt shifts the entries behind the
    // removed one.
    for (qsizetype i = numbers.size() - 1; i >= 0; --i) {
        const QString trimmed = numbers[i].trimmed();
        if (trimmed.isEmpty())
            numbers.removeAt(i);
        else
            numbers[i] = trimmed;
    }

    auto job = std::make_shared<SendJob>();
    job->Call = NewSession();
    job->Context = context;
    job->Numbers = numbers;
    job->Content = content;

    // On this path errors are thrown straight to the caller and no progress is shown.
    if (numbers.size() < WorkerThreshold || !WaitDialog.IsInstalled()) {
        RunBatches(job);
    } else {
        job->OnWorker = true;
        // Job and worker function hold copies of the hooks, so a later change of WaitDialog does
        // not affect a running send.
        job->Hooks = WaitDialog;
        const TWaitDialogHooks hooks = WaitDialog;
        {
            std::lock_guard lock(m_jobLock);
            // Has to be set before the worker starts; a quick worker would otherwise not find
            // itself current, drop its result and leave the dialog waiting.
            m_currentJob = job;
        }
        if (hooks.Prepare)
            hooks.Prepare();
        m_batchMode = true;
        // Forgets workers whose objects are already deleted; those left are the ones the
        // destructor waits for.
        m_workers.removeIf([](const QPointer<TSingleThreadTask>& w) { return w.isNull(); });
        m_workers << TSingleThreadTask::RunMethodWithThread([this, job, hooks](TSingleThreadTask*) {
            bool done = false;
            QString error;
            // An exception must not leave the thread function, so it is turned into text and
            // handed to the dialog.
            try {
                RunBatches(job);
                done = true;
            } catch (const std::exception& e) {
                error = ErrorText(e);
            }
            if (IsCurrentJob(job))
                hooks.ReportResult(done, error);
        });
        QString error;
        // Holds the caller until the dialog ends. The tests below take 1 as success, 3 as broken
        // off and any other value as a failure described in error.
        const int result = hooks.ShowWait(WaitText(), error, 0, 3);
        {
            std::lock_guard lock(m_jobLock);
            m_currentJob.reset();
        }
        m_batchMode = false;
        if (result == 3) {
            // The worker stops before its next batch.
            job->Stop = true;
            throw ESmsServiceError(BrokenOffText());
        }
        if (result != 1)
            throw ESmsServiceError(error);
    }
    // Reached only after success. On the worker path the result is reported after RunBatches has
    // returned, so the totals no longer change.
    sendCount = job->SendCount;
    points = job->Points;
}
