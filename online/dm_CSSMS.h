#pragma once

#include "core/SmsService.h"
#include "online/SoapClient.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class TRecordTable;
class TSingleThreadTask;

// What a sender needs of the shared wait dialog while a worker runs: the
// dialog itself belongs to the windows, the start-up sequence installs these.
struct TWaitDialogHooks
{
    // Before the worker starts: a report that comes before the dialog shows
    // is kept for it.
    std::function<void()> Prepare;
    // Shows the dialog until the worker reports: 1 done, 2 failed (the error
    // text in the argument), 3 stopped by the operator.
    std::function<int(const QString& content, QString& error, int delaySec, int minimumDisplaySec)> ShowWait;
    std::function<void(bool done, const QString& error)> ReportResult;
    std::function<void(int first, int last, int current)> ReportProgress;

    bool IsInstalled() const { return ShowWait && ReportResult; }
};

// The client of the maker's SMS service: the login with a token and a keyed
// proof, sends of one text to a list of numbers in batches of at most 100,
// the account status every reply carries, and the account's daily changes.
// Every text message of the program leaves through it. Created once by the
// start-up sequence (global dm_CSSMS).
class Tdm_CSSMS : public QObject, public ISmsService
{
    Q_OBJECT
public:
    explicit Tdm_CSSMS(QObject* parent = nullptr);
    ~Tdm_CSSMS() override;

    // ---- the service ----
    // Logs in: "4;" + the shop identity, a token from the service and the
    // proof EncodeTextWithKey(serial + token + protection password, login
    // key). Throws ESmsServiceError: "因为某种原因登录服务端失败" when the
    // service refuses, UnreachableText when it cannot be reached, else
    // "访问服务端失败:" and the cause.
    void Login();
    bool IsLoggedIn() const override { return m_loggedIn; }
    void RefreshAccountStatus() override;
    int GetAccountState() const override { return m_accountState; }
    int GetSurplus() const { return m_surplus; }
    int GetMaxWords() const { return m_maxWords; }
    void SendSMSToList(const QString& context, QStringList& numbers, const QString& content, int& sendCount,
                       int& points) override;
    // Reloads the daily changes of the account and moves to the first row.
    void LoadAccountDayChangeDetails();
    // Puts the rows of a day-changes answer in place of the table's rows.
    // An answer that is not XML, or whose records cannot be read, throws
    // ESmsServiceError and leaves the rows as they were; one without the
    // record set empties the table.
    void ApplyDayChangesReply(const QString& reply);
    // The daily changes (dmd_AccountDayChangeDetails): dDate, nBuyPointCount,
    // nBuyPointTotal, fBuyPointMoney, nSendCount, nSendTotal.
    TRecordTable* AccountDayChangeDetails() const { return m_dayChanges; }
    // True while a send runs its batches on the worker thread.
    bool IsBatchMode() const { return m_batchMode; }

    // ---- proxy (copied at start-up from config.ini [Online]) ----
    void SetProxy(const TSoapProxy& proxy) { m_proxy = proxy; }
    const TSoapProxy& Proxy() const { return m_proxy; }

    // ---- callbacks, raised on the thread of the module ----
    std::function<void(Tdm_CSSMS*)> OnAccountStatusChanged;
    std::function<void(const QString&)> OnMessage;
    // The shared wait dialog of batch sends (installed by the start-up; sends
    // of any length run on the caller's thread without it).
    TWaitDialogHooks WaitDialog;

    // ---- settings ----
    // The login key agreed with the service: config.ini [SMS] SMSLoginKey,
    // else the default key.
    static QString LoginKey();
    static QString DefaultLoginKey() { return QStringLiteral("{6F1D8E42-93B7-4C0A-A5E3-2B7C90D41F68}"); }
    // Sends of this many numbers or more run on a worker thread.
    static constexpr int WorkerThreshold = 10;
    static constexpr int BatchSize = 100;

    // ---- texts ----
    static QString BrokenOffText() { return QStringLiteral("调用被手工中断"); }
    static QString WaitText() { return QStringLiteral("向服务端提交短信"); }
    // The login's message when the service's host could not be reached or
    // did not answer: the host of the address and what to check.
    static QString UnreachableText(const QString& url, const QString& cause);

    // Everything a call needs, taken on the module's thread when an operation
    // starts, so that a worker reads nothing the windows may change.
    struct Session
    {
        TSoapEndpoint Endpoint;
        QString Serial;
        QString Password;
        QString Key;
    };

private:
    struct SendJob;

    Session NewSession() const;
    void LoginWith(const Session& session);
    // Calls the operation; when the call fails, logs in once and calls again.
    QString CallWithRelogin(const Session& session, const QString& operation);
    void ApplyStatusReply(const QString& reply);
    void RunBatches(const std::shared_ptr<SendJob>& job);
    bool IsCurrentJob(const std::shared_ptr<SendJob>& job);
    void StoreAccountStatus(int surplus, int maxWords, int state);
    void RaiseMessage(const QString& text);
    void RaiseAccountStatusChanged();

    std::atomic<int> m_surplus{0};
    std::atomic<int> m_maxWords{0};
    std::atomic<int> m_accountState{0};
    std::atomic<bool> m_loggedIn{false};
    TSoapProxy m_proxy;
    std::atomic<bool> m_batchMode{false};
    TRecordTable* m_dayChanges = nullptr;
    // Workers of batch sends; one broken off may still be finishing its batch.
    QList<QPointer<TSingleThreadTask>> m_workers;
    std::mutex m_jobLock; // the job whose worker may report to the wait dialog
    std::shared_ptr<SendJob> m_currentJob;
};

extern Tdm_CSSMS* dm_CSSMS;
