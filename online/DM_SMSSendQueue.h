#pragma once

#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

class QStandardItemModel;
class QTimer;
class TDAOQuery;

// The texts of the reminder messages (format texts of the system: "%s" and
// "%0:s" a text, "%0:d" an integer, "%1:n" a number with thousand
// separators and two decimals, "%1:m" an amount in the currency format).
struct TSMSContentTemplate
{
    QString Birthday = QStringLiteral("%s 全体员工,祝您生日快乐!");
    QString LowBalance = QStringLiteral("您好,您的会员卡%0:s余额不足,请充值.%1:s");
    QString LowTimes = QStringLiteral("您好,您的会员卡%0:s剩余次数不足,请充值.%1:s");
    QString Absence = QStringLiteral("您好,您有%0:d天未到我店消费,我们恭候您的光临.%1:s");
    QString StockAlertCount = QStringLiteral("库存报警数:%0:d个.");
    QString StockAlertLine = QStringLiteral("[%0:s,库存量=%1:n,下限=%2:n] %3:s");
    QString Debt = QStringLiteral("%0:s您好,您在本店累计欠款:%1:m元.%2:s");

    // A number with thousand separators and two decimals ("1,234.50").
    static QString NumberText(double value);
    // An amount in the currency format ("¥1,234.50").
    static QString CurrencyText(double value);
};

// The day's reminder messages sent by SMS. For each of seven categories the
// number still due today is the reminder counter of the work desk less the
// messages of the category already recorded today; the pending list holds
// the candidates of the category with their ready texts, less those already
// sent today. A message counts as sent once it is recorded in
// SMS_SendQueue, which happens only after the SMS client took it. Dates are
// compared as the stored ISO text, never in a regional format.
//
// A message is its category, number and text on one day: a customer with
// two reminders due today (two notes, two cards running low) gets both, and
// the same message goes out once. Two workstations may show the same list.
// Before a message goes out it is claimed in SMS_SendClaim, in a unit of its
// own: the claim is refused when the same message was sent or claimed today
// by either workstation, and the row is then left out and named to the
// operator. The send follows the claim's commit; a sent message is recorded
// and its claim removed in one unit, a failed send removes its claim so that
// a later send goes out. A claim left by a workstation that stopped between
// its send and the record keeps that message out for the rest of that day
// only. Numbers and texts are compared as they are stored (their first 50
// and 255 characters).
//
// A pending list is a memory table with the fields of SMS_SendQueue
// (intID, intCategory, vhrSMSTel, vhrContent, dtmSendTime), its send time
// empty. A candidate identical in number and text to one listed before it
// is listed once.
class TDM_SMSSendQueue : public QObject
{
    Q_OBJECT
public:
    enum Category
    {
        Birthday = 1,
        CustomerReminder = 2,
        LowBalance = 3,
        LowTimes = 4,
        Absence = 5,
        StockAlert = 6,
        Debt = 7
    };
    static constexpr int FirstCategory = 1;
    static constexpr int LastCategory = 7;
    static constexpr int AutoShowSettingId = 922;
    static constexpr int DefaultAutoShowDelayMs = 3000;

    explicit TDM_SMSSendQueue(QObject* parent = nullptr);
    ~TDM_SMSSendQueue() override;

    // Start-up: clears the list-open flag and the times-shown counter,
    // loads the auto-show option and makes the module ready.
    void Initialize();
    bool IsReady() const { return m_ready; }

    static QString GetCategoryName(int code);
    static void ListCategoryIds(QStringList& list);
    static void ListCategoryNames(QStringList& list);
    // The fields of a pending list, in order.
    static QStringList QueueFields();
    // A new empty pending list.
    static QStandardItemModel* NewPendingList(QObject* parent = nullptr);

    // Messages of the category recorded today; 0 on any failure.
    int GetSentTodayCount(int category) const;
    // Counter less the sent ones when positive, else 0; 0 on any failure.
    // The stock alerts count only while the alert phone is set.
    int GetPendingCount(int category) const;
    int GetPendingTotal() const;
    // True as soon as one category, in code order, has something pending.
    bool HasPending() const;

    // Empties the list and fills it with the category's pending messages.
    void BuildPendingList(int category, QStandardItemModel* list) const;

    // Records a message: the row of that id is rewritten, or one appended
    // (id 0 always appends). Answers the row's id.
    int SaveSentMessage(int rowId, int category, const QString& number, const QString& content,
                        const QDateTime& sendTime) const;

    // Claims the list's row, sends it through the system's SMS sender
    // (after its editing dialog when asked) and records it with the number
    // the send left and the text as listed. True when it was sent and
    // recorded; the result message tells the outcome (AlreadySentText()
    // when the row was sent or claimed today already).
    bool SendRow(const QStandardItemModel* list, int row, bool withDialog, QString& resultMessage) const;
    // Sends every row with a number, without the dialog, from the first
    // row on; a row sent or claimed today already is left out; the first
    // refused send shows its message and stops the run (false). The rows
    // left out are named in one message at the end of the run.
    bool SendList(const QStandardItemModel* list) const;
    // The same, adding the rows left out ("number  text") to leftOut for the
    // caller to name (LeftOutText) once its run is over.
    bool SendList(const QStandardItemModel* list, QStringList& leftOut) const;
    static QString AlreadySentText();
    // The message naming the rows a run left out.
    static QString LeftOutText(const QStringList& leftOut);

    // The connection the queue's records are read from and written to: the
    // program's own unless one is named (another workstation in the tests).
    void SetConnectionName(const QString& name) { m_connectionName = name; }

    // Setting 922: the list shows itself after start when something is due.
    bool GetAutoShowOption() const { return m_autoShow; }
    void SetAutoShowOption(bool on);
    // Arms the one-shot auto-show timer (the work desk calls it).
    void StartAutoShowTimer();
    QTimer* AutoShowTimer() const { return m_autoShowTimer; }
    // What the timer runs: stops it, and shows the list when the module is
    // ready, the option is on, something is pending and the list has not
    // been shown in this run.
    void AutoShowTimerFired();

    // The list window's bookkeeping.
    bool IsListOpen() const { return m_listOpen; }
    int TimesShown() const { return m_timesShown; }
    void NoteListShown();
    void NoteListClosed();

    const TSMSContentTemplate& Templates() const { return m_templates; }

    // The day's due number of a category from the work desk's reminder
    // counters (installed by the start-up; unset counts 0).
    std::function<int(int category)> ReminderCount;
    // Shows the list window (installed by the window side).
    std::function<void()> ShowList;
    // The time of the day's reckoning and of the records (the program clock
    // unless set).
    std::function<QDateTime()> Clock;

private:
    enum class TSendOutcome
    {
        Sent,
        AlreadySent,
        Failed
    };
    TSendOutcome sendRow(const QStandardItemModel* list, int row, bool withDialog,
                         QString& resultMessage) const;
    QSqlDatabase db() const;
    // In a unit of its own: the claim's id, 0 when the row was sent or
    // claimed today already.
    int claim(int category, const QString& number, const QString& content) const;
    void releaseClaim(int claimId) const;
    // The sent message's record and the end of its claim, in one unit.
    int recordSent(int claimId, int category, const QString& number, const QString& content) const;
    QDateTime now() const;
    QString shopName() const;
    QString alertPhone() const;
    // (number, text) of the category's candidates, in order.
    QList<QPair<QString, QString>> candidates(int category) const;
    void openSentToday(TDAOQuery& q, const QString& columns, const QString& tail, int category,
                       bool withClaims = false) const;
    // Numbers and texts recorded or claimed today in the category.
    QList<QPair<QString, QString>> sentToday(int category) const;
    // A message's number and text as the queue and the claims store them.
    static QPair<QString, QString> storedForm(const QString& number, const QString& content);

    TSMSContentTemplate m_templates;
    bool m_ready = false;
    bool m_listOpen = false;
    int m_timesShown = 0;
    bool m_autoShow = false;
    QTimer* m_autoShowTimer = nullptr;
    QString m_connectionName;
};

extern TDM_SMSSendQueue* DM_SMSSendQueue;
