#pragma once

#include "core/Money.h"
#include "platform/PosTerminalLibrary.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

// What the cashier sees while the terminal works: a modal wait that the
// terminal module fills with its messages and ends when the exchange is
// over. All calls come on the UI thread. CloseWait may come before
// ShowWait runs; ShowWait then returns at once.
class IBankPosWaitView
{
public:
    enum InfoKind
    {
        Info = 1, // blue
        Error = 2 // red
    };
    virtual ~IBankPosWaitView() = default;
    // Shows the message and waits (modally) until CloseWait.
    virtual void ShowWait(const QString& message) = 0;
    virtual void SetInfo(int kind, const QString& message) = 0;
    virtual void CloseWait() = 0;
};

// One row of the terminal's history, as the history window lists it.
struct TPosHistoryRow
{
    int id = 0;
    int transType = 0;
    QString kindText; // "银行卡消费", "消费撤销", "账户结算"
    QString billCode;
    QString cardNo; // masked
    QString issCode;
    QString received; // amount of a sale, "#.##"
    QString paidOut;  // amount of a void, "#.##"
    QString txnTime;  // "yyyy-MM-dd HH:mm:ss" or empty
    QString time;
};

// The bank-card POS terminal beside the cash desk. Every operation runs one
// exchange with the terminal on a worker thread while the cashier waits in
// a modal dialog; an approved sale, void or settlement is recorded through
// OnSaveRecord. A payment is reported only when the terminal approved it.
// A terminal that does not answer within the answer time-out (config.ini
// [BankPos] AnswerTimeOut, seconds, default 60) ends the wait with a message:
// the operation counts as not approved, and a sale the terminal approves
// after all is voided on it at once; both are recorded and the cashier is
// told.
//
// Request record (85 bytes): 0-1 transaction code, 2-16 the bill code
// (zero-terminated), 17-28 the amount in fen as 12 digits, the rest zero.
// Both records are cleared before every exchange, so nothing of an earlier
// exchange can be read as the answer to this one.
class Tdm_BankPosMachine : public QObject
{
    Q_OBJECT
public:
    enum TransType
    {
        Sale = 1,
        SaleVoid = 2,
        Balance = 3,
        SignInType = 4,
        Settlement = 5
    };

    // Without a library the workstation's (platform) library is used.
    explicit Tdm_BankPosMachine(QObject* parent = nullptr, std::shared_ptr<IPosTerminalLibrary> library = {});
    ~Tdm_BankPosMachine() override;

    // Marks the terminal as in use and signs it in; never raises (the
    // terminal's refusal is shown in the wait dialog only).
    void SignIn();
    // A card sale: the id of its record (0 when the record could not be
    // stored, which the cashier is told). Raises "Pos设备尚未签到" unless
    // signed in, "Pos机消费失败" when the terminal did not approve.
    int Consume(const QString& billCode, Money amount);
    // Raises "Pos机撤销消费失败" when not approved.
    void CancelConsume(const QString& billCode, Money amount);
    // The card's balance. Raises "Pos机提取卡余额失败" when not approved.
    Money QueryBalance();
    // The day's settlement. Raises "Pos机结算失败" when not approved.
    void Settle();
    // False when the shop does not use the terminal (never signed in); true
    // once signed in; raises "Pos设备尚未签到" in between.
    bool IsEnabled() const;

    bool InUse() const { return m_inUse; }
    bool SignedIn() const { return m_signedIn; }
    bool Approved() const { return m_approved; }
    int RecordId() const { return m_recordId; }
    // Why the terminal did not approve the last operation, as the cashier
    // saw it in the wait: the terminal's answer ("余额不足"), a wrong answer
    // order or the time-out; empty after an approval.
    QString LastRefusal() const { return m_lastRefusal; }
    Money LastBalance() const { return m_balance; }
    // The argument text of the current operation (TransType, BillCode, Money).
    QString Arguments() const { return m_args; }

    // Stores an approved operation's record argument text (BillCode,
    // TransType, CardType, CardNo, BatchNo, Money, IssCode, SysRefNo,
    // TxnDate, TxnTime) and answers the record id. Called on the UI thread.
    std::function<int(const QString& record)> OnSaveRecord;
    // Makes the wait dialog of one exchange; without it the wait is a plain
    // event loop with no window.
    std::function<std::unique_ptr<IBankPosWaitView>()> CreateWaitView;

    // How long the worker leaves an answer on screen before it closes the
    // dialog (1 s for an approval, 3 s for a refusal).
    void SetMessageTimes(int approvedMs, int refusedMs);
    // How long the cashier waits for the terminal's answer.
    void SetAnswerTimeout(int ms);
    int AnswerTimeout() const { return m_answerTimeoutMs; }
    // The configured answer time-out in seconds: [BankPos] AnswerTimeOut,
    // 60 when absent or not a positive number.
    static int ConfiguredAnswerTimeout();
    static QString TimeoutText(int seconds);

    // ---- the records (also for tests) ----
    static QString RequestCode(int transType);
    // The amount in fen, halves to even; -1 when it is negative or does not
    // fit 12 digits.
    static qint64 AmountInFen(Money amount);
    // Writes the request over a zero-filled record.
    static void WriteRequest(char* request, int transType, const QString& billCode, qint64 fen);
    // The field first..last of the response: its bytes up to the first zero,
    // trimmed of spaces and control characters.
    static QString ReadResponseField(const char* response, int first, int last);
    // The history of approved operations, newest first.
    static QList<TPosHistoryRow> ReadHistory(const QSqlDatabase& db);

private:
    struct Exchange;
    void RequireSignedIn() const;
    void Run(int transType, const QString& billCode, Money amount);
    // The worker's body: one exchange for the exchange's argument text, on
    // the worker thread, holding the module's lock for the whole of it.
    void RunTransaction(const std::shared_ptr<Exchange>& ex);
    void PostInfo(const std::shared_ptr<Exchange>& ex, int kind, const QString& message);
    void PostClose(const std::shared_ptr<Exchange>& ex);
    // An answer that came after the cashier stopped waiting: an approved
    // sale is voided on the terminal; what the terminal did is recorded and
    // told. On the worker thread, holding the lock.
    void HandleLateAnswer(int type, const QString& bill, qint64 fen);

    std::shared_ptr<IPosTerminalLibrary> m_lib;
    bool m_inUse = false;
    bool m_signedIn = false;
    QString m_args;
    bool m_approved = false;
    QString m_lastRefusal;
    int m_recordId = 0;
    Money m_balance;
    QByteArray m_request;
    QByteArray m_response;
    QMutex m_lock; // held by the worker for a whole exchange
    int m_approvedMs = 1000;
    int m_refusedMs = 3000;
    int m_answerTimeoutMs = 60000;
};

extern Tdm_BankPosMachine* dm_BankPosMachine;
