#pragma once

#include "online/SoapClient.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

// One message of the maker for this shop. A value the reply leaves out or
// leaves empty stays unset.
struct TClientMessage
{
    std::optional<int> ID;
    QString Caption;
    QString DownloadName;
    QString Url;
    std::optional<double> Size;
    std::optional<int> CheckWord;
    std::optional<QDateTime> MsgTime;
    QString Message;
};

// The client-access service of the maker's online site, asked once a run
// for the server's time and the messages for this shop that are newer than
// the stamp kept in ClientAccess. The fetch runs on a background thread on a
// database connection of its own; the UI thread reads the flags and the
// messages, which are guarded.
//
// The server's time is taken only from a reply that reports success.
class TDM_ClientAccess : public QObject
{
    Q_OBJECT
public:
    explicit TDM_ClientAccess(QObject* parent = nullptr);
    ~TDM_ClientAccess() override;

    static QString DefaultStamp() { return QStringLiteral("2007-01-01"); }

    // Asks the background thread to run the fetch once (installed by the
    // start-up as RunInBackground; nothing without it).
    void StartRefresh();
    std::function<void()> RunInBackground;

    // The fetch; any thread. Nothing when already fetched or when no shop
    // identity is configured. Errors become the last error and leave the
    // module unfetched.
    void FetchClientBasicInfo();
    // Reads a reply: the server time (successful replies only) and, when
    // it carries messages, replaces the messages and stores their stamp in
    // ClientAccess on the connection. Raises on a reply that does not read
    // or has no Result.
    void LoadClientBasicInfo(const QString& reply, const QSqlDatabase& db);

    // The argument text of the request for the stamp.
    QString BuildArguments(const QString& stamp) const;
    // Whether a server's message stamp reads as a date-time (a fraction of
    // a second of any length allowed). The stamp is kept as the text the
    // server sent.
    static bool IsStamp(const QString& text);

    bool IsFetched() const;
    QString GetLastError() const;
    std::optional<QDateTime> GetServerTime() const;
    QList<TClientMessage> Messages() const;
    // What the login's server-time check reads: completed once a fetch
    // brought the server's time; a fetch whose reply did not report success
    // counts as failed.
    static QString NoServerTimeMessage() { return QStringLiteral("服务器没有提供时间"); }
    void GetFetchState(bool& completed, QString& failureMessage) const;
    int GetMessageCount() const;

    // Called with the server's time (on the fetching thread).
    std::function<void(const QDateTime&)> OnServerTime;

    // Taken on the UI thread by the start-up before the fetch starts.
    void SetMainCaption(const QString& caption);
    void SetVersionNumber(int number);

    // The service's address (the online site's client-access service
    // unless set).
    void SetEndpoint(const TSoapEndpoint& endpoint);
    TSoapEndpoint Endpoint() const;
    static TSoapEndpoint DefaultEndpoint();

    // The local time for values that do not read (the machine's clock unless
    // set).
    std::function<QDateTime()> Clock;

private:
    QString readStamp(const QSqlDatabase& db) const;
    void storeStamp(const QSqlDatabase& db, const QString& stamp) const;
    QDateTime localNow() const;

    mutable std::mutex m_lock;
    bool m_fetched = false;
    QString m_lastError;
    std::optional<QDateTime> m_serverTime;
    QList<TClientMessage> m_messages;
    QString m_mainCaption;
    int m_versionNumber = 0;
    std::optional<TSoapEndpoint> m_endpoint;
    std::atomic<int> m_busy{0};
};

extern TDM_ClientAccess* DM_ClientAccess;
