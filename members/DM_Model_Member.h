#pragma once

#include "core/Money.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantMap>

class QStandardItemModel;
class TPickList;

// The member model: its share of the Member settings (604, 612-619), read
// when the model is created and written through the settings store by each
// setter, and the member lists behind the work desk's counters and the SMS
// queue: due reminders, birthdays, low balances, long absence and member
// credit debts, with the member code and name checks and the card-type
// lists. Reached by the rest of the program only through TMemberController.
//
// The counting operations take the connection to run on: the reminder
// thread gives its own. They read nothing of the model's state and return 0
// on any error. Every other operation runs on the main connection, raises
// EKorvaneError on a database error and belongs to the main thread. Values
// are always bound.
class TDM_Model_Member : public QObject
{
    Q_OBJECT
public:
    explicit TDM_Model_Member(QObject* parent = nullptr);
    ~TDM_Model_Member() override;

    // Reads the settings into the model (also done on creation).
    void LoadSettings();

    // 604: days ahead of which birthdays are reminded (0).
    int GetBirthdayRemindDays() const { return m_birthdayRemindDays; }
    void SetBirthdayRemindDays(int days);
    // 612: an administrator's password when a card's type changes (off).
    bool GetNeedAdminPswForCardTypeChange() const { return m_needAdminPswForCardTypeChange; }
    void SetNeedAdminPswForCardTypeChange(bool on);
    // 613, 614: package-card times on the sale receipt and in the sale SMS:
    // 0 none, 1 the items of this sale, 2 all (0).
    int GetTimeCardShowModeAfterSale() const { return m_timeCardShowModeAfterSale; }
    void SetTimeCardShowModeAfterSale(int mode);
    int GetTimeCardShowModeForSaleSms() const { return m_timeCardShowModeForSaleSms; }
    void SetTimeCardShowModeForSaleSms(int mode);
    // 615, 616: bounds of the member-credit debt reminded (0 = open).
    double GetRemindCreditBegin() const { return m_remindCreditBegin; }
    void SetRemindCreditBegin(double amount);
    double GetRemindCreditEnd() const { return m_remindCreditEnd; }
    void SetRemindCreditEnd(double amount);
    // 617: SMS after a top-up: 0 none, 1 show the send window, 2 send, 3 send
    // and report (0; a text that is no number reads 0).
    int GetTopUpSmsMode() const { return m_topUpSmsMode; }
    void SetTopUpSmsMode(int mode);
    // 618: card operation results confirmed by the customer (on).
    bool GetCardOperateClientConfirm() const { return m_cardOperateClientConfirm; }
    void SetCardOperateClientConfirm(bool on);
    // 619: the extra-record category a member's list opens on (0).
    int GetExtraRecordDefaultCate() const { return m_extraRecordDefaultCate; }
    void SetExtraRecordDefaultCate(int category);

    // ---- reminders (Member_Remind) ----
    // Fields of a reminder table: intID, intMemberID, intRemindType (0
    // one-off, 1 periodic), dtmOneOffTime (the day, or the first day),
    // intRemindDay (the period), vhrRemindContent, dtmCreateTime.
    static QStringList ReminderFields();
    // Reminders due on the day: one-off ones of that day, and periodic ones
    // started on or before it whose day difference is a multiple of their
    // period.
    static int CountDueReminders(const QSqlDatabase& db, const QDate& day);
    // Appends the reminders of the member (0: all members) to the table
    // (rows already in it stay); with a valid day only those due that day.
    void LoadReminders(int memberId, QStandardItemModel* table, const QDate& day);
    // Stores a reminder row (fields as ReminderFields): the row with its
    // intID is edited, else a new one appended. Returns the stored intID.
    int SaveReminder(const QVariantMap& row);
    int DeleteReminder(int reminderId);

    // ---- birthdays ----
    // " and (...)": solar birthdays whose "MM-dd" lies between the bounds'
    // month and day, lunar ones whose lunar "MM-dd" lies between the
    // bounds' lunar month and day (none when a bound falls in a leap lunar
    // month). A range whose end sorts before its begin runs across the year
    // end. Uses the bound values :birthSolarBegin, :birthSolarEnd,
    // :birthLunarBegin and :birthLunarEnd; BirthdayBounds gives them.
    static QString BuildBirthdayCondition();
    static QVariantMap BirthdayBounds(const QDate& begin, const QDate& end);
    static int CountBirthdayMembers(const QSqlDatabase& db, const QDate& begin, const QDate& end);
    // The mobiles (empty ones too) of the live members whose birthday is
    // the day, by member code.
    static void ListBirthdayMobiles(const QSqlDatabase& db, QStringList& list, const QDate& day);

    // ---- low balances: kind 1 money (Balance), 2 times (intTime) ----
    // Bounds of -1 are open; with one bound a card without a value passes,
    // with both it does not. Stopped cards (status 1) are left out.
    static int CountLowBalanceCards(const QSqlDatabase& db, int kind, double lower, double upper);
    // Empties the card table (TDM_Member::NewCardTable) and fills it.
    void LoadLowBalanceCards(int kind, QStandardItemModel* cardTable, double lower, double upper);

    // ---- absence: days since the last settled sale, else since enrolment ----
    static QStringList AbsentMemberFields();
    static int CountAbsentMembers(const QSqlDatabase& db, int fewest, int most, const QDateTime& now);
    void LoadAbsentMembers(int fewest, int most, QStandardItemModel* table, const QDateTime& now);

    // ---- member credit debts (bounds on the debt, 0 open) ----
    static QStringList CreditMemberFields();
    static int CountCreditMembers(const QSqlDatabase& db, double lower, double upper);
    // The members in debt by code; with a page size above 0 only that page
    // (pages from 1).
    void LoadCreditMembers(QStandardItemModel* table, double lower, double upper, int page = 0,
                           int pageSize = 0);

    // ---- member checks and lists ----
    // True when no live member but the one being edited holds the code
    // (name).
    bool IsMemberCodeFree(int memberId, const QString& code);
    bool IsMemberNameFree(int memberId, const QString& name);
    QString GetMemberMobilePhone(int memberId);
    QString GetCardOwnerMobilePhone(int cardId);
    // Card types by show order and code; stop filter 0 or 1 (else all),
    // sale type above 0 (else all). Ids (as text) and names in step.
    void FillCardTypeLists(int stopFilter, int saleType, QStringList& ids, QStringList& names);

    // ---- points ----
    // Books a points operation of a kind 1-7 on the card: adding kinds add
    // (a negative amount deducts), taking kinds (2, 6, 7) deduct the
    // amount's size under the kind's name. Each booked operation also gets
    // its CentOperateDetail row (kind, name, points, points after, the
    // detail, a GUID). The detail id; 0 when nothing was booked. Raises
    // "积分操作方式未定义" for another kind and the ledger's refusal.
    static int ApplyPointsOperation(int kind, int cardId, const QString& cardNo, const QString& memberName,
                                    const QString& cardTypeName, Money points, Money cardPoints);
    // Empties the card's points account (created when missing).
    void ClearCardPointsAccount(int cardId);
    // Empties the points accounts (type 3) of every card; no other account
    // is touched.
    void ClearAllPointsAccounts();
    // Fills the table with the card's points operations; the condition is a
    // "CardNO=…;OperateMode=…" text. Raises "卡号不能为空".
    static QStringList PointsOperationFields();
    void LoadPointsOperations(const QString& condition, QStandardItemModel* table);

    // ---- gifts ----
    static QString GetGiftSql();
    static QString GetCentConvertGiftSql();
    bool IsGiftUsedInConversion(int giftId);
    // An offered gift used in a conversion is withdrawn (status 0), any
    // other removed. False when there is no offered gift of that id.
    bool DeleteGift(int giftId);
    void GetGiftPointsAndStock(int giftId, Money& points, Money& stock);
    void DecreaseGiftStock(int giftId, Money quantity);
    void FillGiftLists(QStringList& names, QStringList& ids);

    // ---- card account history ----
    // Kinds: 1 money, 2 plain time card, 3 counted item, 4 points, 5 member
    // credit, 0 other.
    static QStringList AccountHistoryFields();
    // The card's accounts into the list (when no account is given) and the
    // movements of one account (the first one listed when none is given)
    // with their running value: money and counted items only; a plain time
    // card raises "次卡没有账户明细".
    void LoadCardAccountHistory(int cardId, int accountId, QStandardItemModel* table, int& kind,
                                TPickList& accounts);

    // ---- top-up bill, withdrawal ----
    static QStringList TopUpBillFields();
    // Empties the table and copies the bill with its pay mode into it.
    void LoadTopUpBill(int billId, QStandardItemModel* table);
    // The debit of a withdrawal from a money card's stored value (its
    // account created when missing); the detail id.
    int AddWithdrawalDetail(int cardId, const QString& billCode, Money amount);

    // ---- card money statistics and report lists ----
    struct TCardMoneySums
    {
        Money paid, coupon, memberCredit, freeBill, cash, bankCard, withdrawn;
    };
    // The deposits and withdrawals of the dates' days (whole days), of one
    // card number or of all: money and time cards through their account
    // details, package cards through their bills and withdrawal records.
    // All 0 unless both dates are valid dates.
    static void SumDepositsAndWithdrawals(const QString& cardNo, const QVariant& beginDate,
                                          const QVariant& endDate, TCardMoneySums& sums);
    // The same on the given connection (a worker thread's own).
    static void SumDepositsAndWithdrawals(const QSqlDatabase& db, const QString& cardNo,
                                          const QVariant& beginDate, const QVariant& endDate,
                                          TCardMoneySums& sums);
    // The member-credit repayments of the days by pay mode.
    static void SumCreditRepayments(const QDate& begin, const QDate& end, Money& cash, Money& bankCard,
                                    Money& freeBill);
    static void SumCreditRepayments(const QSqlDatabase& db, const QDate& begin, const QDate& end, Money& cash,
                                    Money& bankCard, Money& freeBill);
    static QStringList CardTypeTotalFields();
    // One row per card type not stopped, with its usable cards' count,
    // money, times and paid money left (empty without usable cards).
    static void LoadCardTypeTotals(QStandardItemModel* table);
    // The same rows read on the given connection (a worker's own), by field.
    static QList<QVariantMap> ReadCardTypeTotals(const QSqlDatabase& db);
    // The report lists: one "name=value,..." text per row (TStrTools). The
    // condition holds CardNO, BeginDate, EndDate and EmpId; nothing unless
    // both dates are valid; an end date without a time takes in its day.
    static void ListTopUpTotalsByDate(const QString& condition, QStringList& list);
    static void ListTopUpBills(const QString& condition, QStringList& list);
    static void ListWithdrawalTotalsByDate(const QString& condition, QStringList& list);
    static void ListWithdrawals(const QString& condition, QStringList& list);

private:
    int m_birthdayRemindDays = 0;
    bool m_needAdminPswForCardTypeChange = false;
    int m_timeCardShowModeAfterSale = 0;
    int m_timeCardShowModeForSaleSms = 0;
    double m_remindCreditBegin = 0;
    double m_remindCreditEnd = 0;
    int m_topUpSmsMode = 0;
    bool m_cardOperateClientConfirm = true;
    int m_extraRecordDefaultCate = 0;
};

extern TDM_Model_Member* DM_Model_Member;
