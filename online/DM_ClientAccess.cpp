/*
 * Fetches the shop's basic information from the online service once per run: the server's time and
 * the messages for this client. FetchClientBasicInfo reads the stored stamp, sends it with the
 * shop's identity, and hands the reply to LoadClientBasicInfo, which publishes time and messages
 * and stores the new stamp. The fetch can run on a background thread, so the results and settings
 * are read and written under m_lock, which is released before network and database work. m_busy
 * counts running fetches so that the destructor can wait for them.
 */
#include "online/DM_ClientAccess.h"

#include "core/DAOQuery.h"
#include "core/DBHelper.h"
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/RunDateTime.h"
#include "core/vx_StrTools.h"
#include "online/WebServices.h"

#include <QDomDocument>
#include <QDomElement>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <atomic>
#include <cmath>
#include <exception>

TDM_ClientAccess* DM_ClientAccess = nullptr;

namespace {

// Numbers the connections so that each gets its own name; Qt would replace an existing connection
// of the same name. It is atomic because fetches can run on different threads.
std::atomic<int> g_clientAccessConnections{0};

// A Boolean text of a reply: true/false in any case, or a number (not 0 is
// true); anything else is false.
bool clientAccessBool(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    // Only whole numbers count: "1" and "-1" are true, while "0", "1.0" and an empty text are
    // false.
    bool ok = false;
    const long long n = t.toLongLong(&ok);
    return ok && n != 0;
}

// URL coding of the UTF-8 bytes of a text: ASCII letters and digits stay,
// every other byte becomes "%" and two upper-case hexadecimal digits.
QString utf8UrlEncodeClientAccess(const QString& text)
{
    QString out;
    for (const char c : text.toUtf8()) {
        // char may be signed, so UTF-8 bytes above 127 would be negative without the cast. "A 店"
        // becomes "A%20%E5%BA%97".
        const auto b = quint8(c);
        if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'))
            out += QLatin1Char(c);
        else
            out += QStringLiteral("%%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

// An own connection to the program's database for the fetch, closed and
// removed when the scope ends.
class TClientAccessConnection
{
public:
    // Qt allows a connection to be used only in the thread that created it, so the fetch opens one
    // of its own instead of sharing the program's.
    TClientAccessConnection()
        : m_name(QStringLiteral("korvane_client_access_%1").arg(g_clientAccessConnections.fetch_add(1)))
    {
        m_db = TDBHelper::OpenConnection(TDBHelper::BuildConnectionString(), m_name, 5000, false);
    }
    ~TClientAccessConnection()
    {
        m_db.close();
        // The handle must be dropped before removeDatabase, or Qt still sees the connection in
        // use. Queries on it must be gone as well; here they are locals of readStamp and
        // storeStamp.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    // A copy would close and remove the same named connection a second time.
    TClientAccessConnection(const TClientAccessConnection&) = delete;
    TClientAccessConnection& operator=(const TClientAccessConnection&) = delete;
    const QSqlDatabase& db() const { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
};

} // namespace

TDM_ClientAccess::TDM_ClientAccess(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DM_ClientAccess"));
    DM_ClientAccess = this;
}

// The global pointer is cleared first, then the destructor blocks until m_busy is 0, because a
// running fetch still uses this object's members.
TDM_ClientAccess::~TDM_ClientAccess()
{
    if (DM_ClientAccess == this)
        DM_ClientAccess = nullptr;
    // A fetch still running on the background thread ends first.
    while (m_busy.load() > 0)
        QThread::msleep(10);
}

// Starts nothing by itself: RunInBackground is supplied from outside and decides how and where the
// fetch runs. Unset, the call does nothing.
void TDM_ClientAccess::StartRefresh()
{
    if (RunInBackground)
        RunInBackground();
}

bool TDM_ClientAccess::IsFetched() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_fetched;
}

QString TDM_ClientAccess::GetLastError() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lastError;
}

std::optional<QDateTime> TDM_ClientAccess::GetServerTime() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_serverTime;
}

QList<TClientMessage> TDM_ClientAccess::Messages() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_messages;
}

void TDM_ClientAccess::GetFetchState(bool& completed, QString& failureMessage) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    completed = m_fetched && m_serverTime.has_value();
    // A fetch can finish without a server time, when the reply did not report success; that case
    // gets its own message. Before any fetch, completed is false and the message is empty.
    failureMessage = m_fetched && !completed ? NoServerTimeMessage() : m_lastError;
}

int TDM_ClientAccess::GetMessageCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return int(m_messages.size());
}

void TDM_ClientAccess::SetMainCaption(const QString& caption)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_mainCaption = caption;
}

void TDM_ClientAccess::SetVersionNumber(int number)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_versionNumber = number;
}

void TDM_ClientAccess::SetEndpoint(const TSoapEndpoint& endpoint)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_endpoint = endpoint;
}

// An endpoint given through SetEndpoint wins over the default. The inner block releases the lock
// before the default address is worked out.
TSoapEndpoint TDM_ClientAccess::Endpoint() const
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_endpoint)
            return *m_endpoint;
    }
    return DefaultEndpoint();
}

TSoapEndpoint TDM_ClientAccess::DefaultEndpoint()
{
    return TOnlineServices::Endpoint(
        TOnlineServices::OnlineServiceUrl(TWebService_ClientAccessSoap::ServiceFile()));
}

QDateTime TDM_ClientAccess::localNow() const
{
    return Clock ? Clock() : TRunDateTime::LocalNow();
}

// Builds the request's argument text. Caption and version are copied under the lock first, so the
// calls for the shop's identity and the client's extra id run without holding it.
QString TDM_ClientAccess::BuildArguments(const QString& stamp) const
{
    QString caption;
    int version = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        caption = m_mainCaption;
        version = m_versionNumber;
    }
    QString args;
    const auto put = [&args](const char* name, const QString& value) {
        Tvx_StrTools::SetEncodedParamValue(args, QString::fromLatin1(name), value);
    };
    put("SerialNumber", TOnlineServices::ShopIdentity());
    put("ExtraID", DMSys ? DMSys->GetClientExtra() : QString());
    put("UKeyCategory", QString::number(TOnlineServices::ShopIdentityCategory));
    put("ToClientMsgTimeStamp", stamp);
    put("IsManage", QStringLiteral("True"));
    put("VersionNumber", QString::number(version));
    // The caption goes as its UTF-8 bytes, URL-coded the same way.
    if (!args.isEmpty())
        args += QLatin1Char(';');
    // Appended by hand because the caption needs the UTF-8 coding above instead of the one
    // SetEncodedParamValue applies.
    args += QStringLiteral("mainformcaption=") + utf8UrlEncodeClientAccess(caption);
    return args;
}

// A missing row, a null and a blank stamp are treated alike: the default stamp is sent.
QString TDM_ClientAccess::readStamp(const QSqlDatabase& db) const
{
    TDAOQuery q(db, QStringLiteral("select ToClientMsgTimeStamp from ClientAccess limit 1"));
    q.open();
    const QString stamp = q.next() ? q.value(0).toString().trimmed() : QString();
    return stamp.isEmpty() ? DefaultStamp() : stamp;
}

void TDM_ClientAccess::storeStamp(const QSqlDatabase& db, const QString& stamp) const
{
    // The table holds one row: it is rewritten, or appended when missing.
    TDAOQuery update(db, QStringLiteral("update ClientAccess set ToClientMsgTimeStamp = :stamp"));
    update.bind(QStringLiteral("stamp"), stamp);
    // A result of 0 is taken to mean that the table has no row yet, so one is inserted.
    if (update.execute() > 0)
        return;
    TDAOQuery insert(db, QStringLiteral("insert into ClientAccess (ToClientMsgTimeStamp) values (:stamp)"));
    insert.bind(QStringLiteral("stamp"), stamp);
    insert.execute();
}

// The fraction is cut off before the date check only: "2024-01-02 10:20:30.1234567" is tested as
// "2024-01-02 10:20:30". The caller's text is not changed.
bool TDM_ClientAccess::IsStamp(const QString& text)
{
    // A date-time, its seconds with or without a fraction of any length.
    static const QRegularExpression fraction(QStringLiteral("(\\d{2}:\\d{2}:\\d{2})\\.\\d+$"));
    QString t = text.trimmed();
    t.replace(fraction, QStringLiteral("\\1"));
    return DbTime::fromText(t).isValid();
}

// Does nothing more once a fetch has succeeded. A failure keeps m_fetched false and its text in
// m_lastError, so a later call tries again. Without a shop identity no request is sent and no
// error is recorded.
void TDM_ClientAccess::FetchClientBasicInfo()
{
    m_busy.fetch_add(1);
    // Declared first and so run last, on each way out: the count falls only after the connection
    // is closed and the locks are released, when the fetch no longer touches this object.
    const auto done = qScopeGuard([this] { m_busy.fetch_sub(1); });
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lastError.clear();
        if (m_fetched)
            return;
    }
    if (TOnlineServices::ShopIdentity().trimmed().isEmpty())
        return;
    try {
        TClientAccessConnection connection;
        const QString stamp = readStamp(connection.db());
        TWebService_ClientAccessSoap service(Endpoint());
        const QString reply = service.GetClientBasicInfo(BuildArguments(stamp), 0);
        LoadClientBasicInfo(reply, connection.db());
        std::lock_guard<std::mutex> lock(m_lock);
        // Set only after the reply was processed without an exception. A reply that does not
        // report success also gets here, and is then not asked for again.
        m_fetched = true;
    } catch (const std::exception& e) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lastError = ErrorText(e);
    }
}

// Works in a fixed order: server time, messages, stamp. An exception at a later step keeps what
// earlier steps published, but the fetch counts as failed.
void TDM_ClientAccess::LoadClientBasicInfo(const QString& reply, const QSqlDatabase& db)
{
    QDomDocument doc;
    if (!doc.setContent(reply))
        RaiseError(QStringLiteral("服务器返回的数据无法读取"));
    const QDomElement result = doc.documentElement();
    if (result.isNull() || result.tagName() != QLatin1String("Result"))
        RaiseError(QStringLiteral("服务器返回的数据中没有 Result"));

    const bool succeed = clientAccessBool(result.attribute(QStringLiteral("Succeed")));
    if (!succeed)
        return;

    // Only a reply that reports success may move the program's clock.
    QDateTime serverTime = DbTime::fromText(result.attribute(QStringLiteral("ServiceNow")).trimmed());
    // An unreadable server time falls back to the local clock, so a successful reply always leaves
    // m_serverTime set, as GetFetchState requires.
    if (!serverTime.isValid())
        serverTime = localNow();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_serverTime = serverTime;
    }
    // Called outside the lock, since std::mutex is not recursive and a handler asking for
    // GetServerTime would otherwise block forever. It runs on the fetching thread.
    if (OnServerTime)
        OnServerTime(serverTime);

    const QDomElement list = result.firstChildElement(QStringLiteral("ToClientMessages"));
    // Without messages the stored stamp stays as it is, and so does m_messages.
    if (list.isNull() || list.firstChildElement().isNull())
        return;
    const QString newStamp = list.attribute(QStringLiteral("ToClientMsgTimeStamp"));

    QList<TClientMessage> messages;
    for (QDomElement e = list.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        TClientMessage m;
        const auto attr = [&e](const char* name) { return e.attribute(QString::fromLatin1(name)); };
        // An absent or empty attribute leaves the field at its default; text that is not a number
        // gives 0. One bad value therefore does not lose the message.
        if (const QString v = attr("ID"); !v.isEmpty()) {
            bool ok = false;
            const int n = v.trimmed().toInt(&ok);
            m.ID = ok ? n : 0;
        }
        m.Caption = attr("Caption").left(50);
        m.DownloadName = attr("DownloadName").left(50);
        m.Url = attr("Url").left(100);
        if (const QString v = attr("Size"); !v.isEmpty()) {
            bool ok = false;
            const double n = v.trimmed().toDouble(&ok);
            m.Size = ok && std::isfinite(n) ? n : 0.0;
        }
        if (const QString v = attr("CheckWord"); !v.isEmpty()) {
            bool ok = false;
            const int n = v.trimmed().toInt(&ok);
            m.CheckWord = ok ? n : 0;
        }
        if (const QString v = attr("MsgTime"); !v.isEmpty()) {
            const QDateTime t = DbTime::fromText(v.trimmed());
            // An unreadable time is replaced by the current local time, while an absent one leaves
            // the default.
            m.MsgTime = t.isValid() ? t : localNow();
        }
        m.Message = e.text();
        messages.append(m);
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The list is built aside and replaced as a whole, so a reader gets the old or the new
        // one, and a repeated fetch does not double the messages.
        m_messages = messages;
    }

    // The stamp is kept as the server wrote it (its fraction of a second
    // included) and sent back so at the next fetch: read and written again
    // as a date-time it would lose the fraction and bring the last messages
    // once more.
    if (!IsStamp(newStamp))
        RaiseError(QStringLiteral("“%1”不是有效的日期时间").arg(newStamp));
    // Stored last: if an earlier step throws, the old stamp remains and the next fetch sends it
    // again.
    storeStamp(db, newStamp.trimmed());
}
