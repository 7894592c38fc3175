#pragma once

#include "core/Money.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class QStandardItemModel;
class TPickList;

// The facade through which forms, the work desk, the reminder thread, the
// SMS queue, the reports and the sale bill reach the member model. Each
// operation forwards to the one model instance (DM_Model_Member).
//
// The counting operations of the reminder thread (CountTodayReminders,
// CountBirthdayMembers, CountLowBalanceCards, CountAbsentMembers,
// CountCreditMembers) and ListBirthdayMobiles open a connection of their
// own for the call, so they may run on any thread, and give 0 (nothing) on
// any error.
class TMemberController : public QObject
{
    Q_OBJECT
public:
    explicit TMemberController(QObject* parent = nullptr);
    ~TMemberController() override;

    // ---- Member settings held by the model (values as loaded) ----
    int GetBirthdayRemindDays() const;
    void SetBirthdayRemindDays(int days);
    bool GetNeedAdminPswForCardTypeChange() const;
    void SetNeedAdminPswForCardTypeChange(bool on);
    int GetTimeCardShowModeAfterSale() const;
    void SetTimeCardShowModeAfterSale(int mode);
    int GetTimeCardShowModeForSaleSms() const;
    void SetTimeCardShowModeForSaleSms(int mode);
    double GetRemindCreditBegin() const;
    void SetRemindCreditBegin(double amount);
    double GetRemindCreditEnd() const;
    void SetRemindCreditEnd(double amount);
    int GetTopUpSmsMode() const;
    void SetTopUpSmsMode(int mode);
    bool GetCardOperateClientConfirm() const;
    void SetCardOperateClientConfirm(bool on);
    int GetExtraRecordDefaultCate() const;
    void SetExtraRecordDefaultCate(int category);

    // ---- extra records ----
    // The extra-record list of an owner (owner kind, owner title, owner id,
    // may manage categories, may edit records, in out category id); the
    // member windows install it.
    static std::function<void(int, const QString&, int, bool, bool, int&)> ExtraRecordsWindow;
    // The member's records on the category chosen last (setting 619),
    // with the operator's rights 329 (categories) and 330 (records); the
    // category chosen there is kept.
    void ShowMemberExtraRecords(int memberId);
    // The shop's records on the category chosen last (system setting 927),
    // with the rights 614 (categories) and 615 (records).
    void ShowShopExtraRecords();

    // ---- reminders ----
    // Due today (the program clock's day).
    int CountTodayReminders() const;
    // Appends the member's (0: all) reminders to the table; with a valid
    // day only those due that day.
    void LoadReminders(int memberId, QStandardItemModel* table, const QDate& day = QDate()) const;
    // The table's row (fields TDM_Model_Member::ReminderFields), stored.
    int SaveReminder(const QStandardItemModel* table, int row) const;
    int DeleteReminder(int reminderId) const;

    // ---- birthdays ----
    // Now plus the birthday lead days (setting 604).
    QDateTime GetBirthdayRemindDate() const;
    // The condition and the values it binds (see TDM_Model_Member).
    void BuildBirthdayCondition(QString& condition, QVariantMap& values, const QDate& begin,
                                const QDate& end) const;
    int CountBirthdayMembers(const QDate& begin, const QDate& end) const;
    void ListBirthdayMobiles(QStringList& list, const QDate& day) const;

    // ---- low balances, absence, credit debts ----
    // kind 1 money, 2 times; -1 is an open bound.
    int CountLowBalanceCards(int kind, double lower, double upper) const;
    void LoadLowBalanceCards(int kind, QStandardItemModel* cardTable, double lower, double upper) const;
    // Days since the last sale (or enrolment) up to the program clock's
    // now; -1 is an open bound.
    int CountAbsentMembers(int fewest, int most) const;
    void LoadAbsentMembers(int fewest, int most, QStandardItemModel* table) const;
    // Bounds on the debt; 0 is an open bound, both 0 counts nothing.
    int CountCreditMembers(double lower, double upper) const;
    // All of them, or one page of pageSize rows (pages from 1).
    void LoadCreditMembers(QStandardItemModel* table, double lower, double upper, int page = 0,
                           int pageSize = 0) const;

    // ---- members and card types ----
    bool IsMemberCodeFree(int memberId, const QString& code) const;
    bool IsMemberNameFree(int memberId, const QString& name) const;
    void GetMemberMobilePhone(int memberId, QString& mobile) const;
    void GetCardOwnerMobilePhone(int cardId, QString& mobile) const;
    void FillCardTypeLists(int stopFilter, int saleType, QStringList& ids, QStringList& names) const;
    // The operator's right on purview 327 is above 0.
    bool HasPublicCardAdjustRight() const;
    // A card property text of at least 2 characters whose second one is "2".
    static bool IsSharedCardProperty(const QString& property);

    // ---- points and gifts (see TDM_Model_Member) ----
    int ApplyPointsOperation(int kind, int cardId, const QString& cardNo, const QString& memberName,
                             const QString& cardTypeName, Money points, Money cardPoints) const;
    void ClearCardPointsAccount(int cardId) const;
    void ClearAllPointsAccounts() const;
    void LoadPointsOperations(const QString& condition, QStandardItemModel* table) const;
    void GetGiftSql(QString& sql) const;
    void GetCentConvertGiftSql(QString& sql) const;
    bool DeleteGift(int giftId) const;
    bool IsGiftUsedInConversion(int giftId) const;
    void GetGiftPointsAndStock(int giftId, Money& points, Money& stock) const;
    void DecreaseGiftStock(int giftId, Money quantity) const;
    void FillGiftLists(QStringList& names, QStringList& ids) const;
    void LoadCardAccountHistory(int cardId, int accountId, QStandardItemModel* table, int& kind,
                                TPickList& accounts) const;

    // ---- top-up bill and SMS, withdrawal ----
    void LoadTopUpBill(int billId, QStandardItemModel* table) const;
    // The SMS of a top-up to the card owner's mobile: the amount credited,
    // the time, and the balance (or else the remaining times), with the shop
    // name when the text does not hold it. False for a bill without a card.
    bool SendTopUpSms(int billId, bool showDialog, QString& result) const;
    // The text of that SMS.
    static QString TopUpSmsText(Money credited, const QDateTime& time, Money balance, int timeSurplus,
                                const QString& shopName);
    // message is cleared; the detail id.
    int AddWithdrawalDetail(int cardId, const QString& billCode, QString& message, Money amount) const;

    // ---- card money statistics and report lists (see TDM_Model_Member) ----
    void SumDepositsAndWithdrawals(const QString& cardNo, const QVariant& beginDate, const QVariant& endDate,
                                   Money& paid, Money& coupon, Money& memberCredit, Money& freeBill,
                                   Money& cash, Money& bankCard, Money& withdrawn) const;
    void SumCreditRepayments(const QDate& begin, const QDate& end, Money& cash, Money& bankCard,
                             Money& freeBill) const;
    void LoadCardTypeTotals(QStandardItemModel* table) const;
    void ListTopUpTotalsByDate(const QString& condition, QStringList& list) const;
    void ListTopUpBills(const QString& condition, QStringList& list) const;
    void ListWithdrawalTotalsByDate(const QString& condition, QStringList& list) const;
    void ListWithdrawals(const QString& condition, QStringList& list) const;
};

extern TMemberController* MemberController;

// Starts the background refresh of the day's card-money figures; handed as
// the after-repayment and after-booking callback to card-money windows.
void RefreshCardMoneyFigures(const QDate& date);
