#pragma once

#include "core/DAOQuery.h"
#include "core/EnrollData.h"
#include "core/Money.h"
#include "core/PickList.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

class TransactionGuard;
class TDAOStatementCache;

// The data-access object: the SQL-backed operations that many subsystems
// share. Created once by the start-up sequence and reached through the global
// dm_DAO. Until BindConnection is called its queries run on the common
// module's connection; start-up binds it to the main connection, so that its
// operations and the transactions of the account ledger share one
// connection. Operations run on the caller's thread, one at a time; they are
// not re-entrant across threads.
class Tdm_DAO : public QObject
{
    Q_OBJECT
public:
    explicit Tdm_DAO(QObject* parent = nullptr);
    ~Tdm_DAO() override;

    // ---- frame ----
    // Keeps the connection as the one every query of the module runs on.
    void BindConnection(const QSqlDatabase& db);
    // The bound connection (the common module's until one is bound).
    QSqlDatabase Connection() const;
    QString ConnectionName() const;

    // Sets the parameter named "@" + name (letter case not counting) to the
    // value, unchanged and typed. Raises when the text has no such parameter.
    static void SetAtParameter(TDAOParams& params, const QString& name, const QVariant& value);
    // The operator a ledger movement is recorded for: the logged-in user's
    // id, "-" while nobody is logged in.
    static QString OperatorMark();
    // Deletes the rows of the table whose key column equals the value. Table
    // and column must be plain names; the value is bound.
    void DeleteRecordByKey(const QString& tableName, const QString& keyName, int value);

    // ---- pick lists (appended to the caller's list; the row id attached) ----
    void FillJobList(TPickList& list);
    void FillServiceCategoryList(TPickList& list);
    void FillProductCategoryList(TPickList& list);
    // parent 0: the service and the product categories.
    void FillItemCategoryList(TPickList& list, int parent, bool withCode);
    // dataKind 1 services, 2 products; saleFilter 1 for sale, 2 not for sale,
    // any other value all; category 0 for none.
    void FillItemList(TPickList& list, int dataKind, int saleFilter, int category);
    void FillServiceItemList(TPickList& list);
    // job 0: all employees.
    void FillEmployeeList(TPickList& list, int job);
    void FillItemOperateKindList(TPickList& list);

    // ---- fixed pick lists (the code attached) ----
    static void FillSalePayModeList(TPickList& list, bool withCountedSettlement);
    static void FillDepositPayModeList(TPickList& list);
    static void FillCreditRepayPayModeList(TPickList& list);
    static void FillCardSaleTypeList(TPickList& list);
    static void FillCardOperateGainKindList(TPickList& list);
    static void FillPriceCategoryList(TPickList& list);
    static void FillExtraFieldKindList(TPickList& list);

    // ---- next codes: highest existing code + 1, zero-filled ----
    QString NextBaseDataCode(int parent, int width);
    QString NextCardTypeCode();
    QString NextFundModeCode();
    QString NextItemOperateKindCode();
    QString NextItemOperationCode(int operateKind);
    QString NextExtraRecordCategoryCode(int kind);

    // ---- commission lookups and upkeep, card-operation commission, key
    // correspondence, report periods and wage items (dm_DAO_Commission.cpp,
    // dm_DAO_CardGain.cpp, dm_DAO_Lookups.cpp) ----

    // A looked-up commission or turnover value: a rate in percent or a fixed
    // amount, at most one of them set; nothing is 0 and 0.
    struct TGainValue
    {
        double rate = 0;
        Money amount;
        // Whether a row set the rate or the amount (a set value may be 0);
        // kept by the turnover lookup.
        bool rateSet = false;
        bool amountSet = false;
    };
    // The three values of an item for one serving employee.
    struct TItemGain
    {
        TGainValue undesignated; // commission when the customer did not ask for the employee
        TGainValue designated;   // commission when the customer asked for him
        TGainValue cost;         // the employee's cost share
    };
    // Switches of the item commission lookup; the sales module passes the
    // system settings 905 (all-jobs row), 906 (commission by bill kind) and
    // 920 (cost by bill kind).
    struct TItemGainOptions
    {
        bool useItemDefaults = true;
        bool useAllJobsRow = false;
        bool commissionByBillKind = false;
        bool costByBillKind = false;
    };

    // The commissions and the cost of an item for an employee, each found on
    // its own: the employee's row, his job's row (then the all-jobs row), the
    // same with card type 0, then the item's own defaults. billKind is 1 for
    // a bill without card, 2 for a card bill; the turnover takes no part.
    TItemGain GetEmployeeItemGain(int employeeId, int itemId, int operateId, int operateId2, int billKind,
                                  int cardTypeId, Money turnover, const TItemGainOptions& options);
    // The turnover credited to an employee for an item.
    TGainValue GetEmployeeItemTurnoverRate(int employeeId, int itemId, int operateId, int operateId2,
                                           int billKind, int cardTypeId, bool designated,
                                           bool useOperateDefault, bool useAllJobsRow);
    // Pushes a job's cleared commission (which 1 designated, any other value
    // undesignated) to the job's employees: their rows left empty go, the
    // others lose the value. One unit of work.
    void ClearJobEmployeesItemGain(int jobId, int itemId, int operateId, int operateId2, int billKind,
                                   int cardTypeId, Money tierBegin, Money tierEnd, int which);
    // Pushes a job's cleared cost to the job's employees (any tier).
    void ClearJobEmployeesItemCost(int jobId, int itemId, int operateId, int operateId2, int billKind,
                                   int cardTypeId);
    // Deletes a turnover tier from every job and employee row.
    void DeleteItemGainTier(Money tierBegin, Money tierEnd);
    // Appends the tiers "begin~end" of the job (0: all jobs), then those of
    // its employees placed by text order.
    void ListItemGainTiers(QStringList& list, int jobId);
    void DeleteJobEmployeesItemTurnover(int jobId, int itemId, int operateId, int operateId2, int billKind,
                                        int cardTypeId, bool designated);
    // Deletes an operation kind's steps and its category and item links; the
    // kind itself stays.
    void DeleteItemOperateKindDetails(int operateKindId);
    // Sum of the valid card-operation commissions of an employee; kind 0 all,
    // 1 card issue, 2 top-up. A null begin counts every time, else
    // begin <= time < end.
    Money GetEmployeeCardOperateGainTotal(int employeeId, int kind, const QDateTime& begin,
                                          const QDateTime& end);

    // Card issue (kind 1) or top-up (kind 2) commission setting of an
    // employee for a card type: his own when it has either value of the
    // kind, else his job's; empty values are 0. Raises for another kind.
    void GetEmployeeCardTypeGain(int cardTypeId, int employeeId, int kind, double* rate, Money* fixedAmount);
    // Deletes the card type's settings of every employee of the job.
    void DeleteJobEmployeesCardTypeGain(int jobId, int cardTypeId);
    // Records one earned card-operation commission (a rate takes precedence
    // over a fixed amount); returns the new row id.
    int AddCardOperateGainDetail(int operateRecordId, int kind, Money amount, Money fixedAmount, double rate,
                                 const QString& cardTypeName, const QString& cardNo, int cardId,
                                 int employeeId);
    void DeleteCardOperateGainDetails(int operateRecordId);
    // Appends a payment line of a top-up bill; returns its id.
    int AddTopUpPayDetail(int billId, int payMode, Money amount, int extraId, int cardDetailId,
                          int posOperateId);
    static void FillBuyerTypeList(TPickList& list);
    // Active system users as "code:name".
    void FillSysUserList(TPickList& list);

    // Key correspondence: table ids 46 items, 47 item categories,
    // 63 employees, 64 jobs.
    void SaveGlobalKey(int tableId, int globalKey, const QString& guid);
    int GetGlobalKey(int tableId, int localId);
    int GetLocalKey(int tableId, int globalKey);
    void ClearGlobalKeys();
    // Periods with sales ("yyyy", "yyyy-MM", "yyyy-MM-dd"), appended; the
    // current period when there is none.
    void ListSaleYears(QStringList& list);
    void ListSaleMonths(QStringList& list);
    void ListEmployeeSaleMonths(QStringList& list);
    void ListBusinessDays(QStringList& list);
    // The employee's own amount of the wage item, else his job's, else the
    // item's default; 0 when the item does not exist.
    Money GetEmployeeWageItemAmount(int wageItemId, int employeeId);
    void DeleteJobEmployeesWageItem(int wageItemId, int jobId);
    void FillExtraRecordCategoryList(TPickList& list, int kind);

    // ---- turnover tiers and the tier commission of a period
    // (dm_DAO_Tiers.cpp, dm_DAO_TierPeriod.cpp) ----

    // One tier of the tier cache: the values v with begin <= v < end, under
    // the job whose tiers it is (0 the general tiers).
    struct TTurnoverTier
    {
        int jobId = 0;
        double begin = 0;
        double end = 0;
    };
    // The parameters of the tier that holds a value: the undesignated and
    // the designated commission (each a rate in percent or a fixed amount)
    // and the cost rate in percent; 0 where none is found.
    struct TTierGain
    {
        double rate = 0;
        Money amount;
        double rateA = 0;
        Money amountA;
        double costRate = 0;
    };
    // Count and sums of the per-entry calculation rows.
    struct TTurnoverGainSum
    {
        int guestCount = 0;
        Money turnover;
        Money moneyGain; // from the money-amount tiers
        Money countGain; // from the customer-count tiers
    };

    // Appends the distinct valid tiers of the job (0: the general tiers of
    // every job and employee) as "begin,end" in whole numbers, ascending by
    // begin. The employees' tiers come first, then the job's that they lack.
    void ListTurnoverTiers(QStringList& list, int jobId);
    // Deletes a tier: for job 0 every general row of it, for a job the job's
    // and its employees' rows of it that have an item kind or a statistics
    // category. One unit of work.
    void DeleteJobTurnoverTier(int jobId, Money tierBegin, Money tierEnd);
    // Pushes a job's cleared value (which: 1 cost rate, 2 undesignated,
    // 3 designated) to its employees' rows of the item kind (0 any),
    // statistics category (0 any), bill kind and tier: rows that keep
    // another value lose this one, rows that keep none go. One unit of work.
    void ClearJobEmployeesTurnoverGain(int jobId, int itemKind, int turnoverCate, int billKind,
                                       Money tierBegin, Money tierEnd, int which);
    // The same for the rows of one turnover mode.
    void ClearJobEmployeesTurnoverModeGain(int jobId, int itemKind, int turnoverCate, int billKind,
                                           Money tierBegin, Money tierEnd, int which, int turnoverMode);
    // Reads the employees' jobs and the tiers of the general rows and of
    // every job into the tier cache. The calculations below load it when it
    // was never loaded; changes made later count from the next load.
    void LoadTurnoverTierCache();
    const QList<TTurnoverTier>& TurnoverTierCache() const { return m_tierCache; }

    // The parameters of the tier holding the value, from the employee's row
    // of the item kind or statistics category, his job's, his general row,
    // then his job's general row; each commission on its own, the cost
    // rate only from the first two. With strict modes a row without a
    // turnover mode serves no mode.
    TTierGain LookupTurnoverTierGain(int employeeId, bool strictModes, int itemKind, int turnoverCate,
                                     int billKind, int turnoverMode, double value);
    // The commission on a money turnover: tier by tier (each tier's part of
    // the turnover, the last tier open upwards) or on the whole turnover by
    // the tier that holds it. With an item kind or a statistics category the
    // tiers of the employee's job, else the general tiers.
    Money CalcTierGain(int employeeId, bool strictModes, int itemKind, int turnoverCate, int billKind,
                       Money turnover, bool designated, bool tierByTier);

    // Sales of settled bills counted in the statistics, not backed out,
    // filled in [start, end): the sum of the lines' totals of the employee
    // (0 all) for the item kind and statistics category (0 all), bill kind
    // (0 all, 1 without card, 2 card bills) and specify mode (0 all,
    // 1 undesignated, 2 designated); a line counts once per employee. Out:
    // the credited turnover (core/CreditedTurnover.h) and the number of
    // bills.
    Money GetEmployeeItemKindTurnover(int employeeId, int itemKind, int turnoverCate, const QDateTime& start,
                                      const QDateTime& end, int billKind, int specifyMode, Money* turnover,
                                      int* customerCount);
    // The same over all lines (no employee); out: the number of bills.
    Money GetItemKindTurnover(int itemKind, int billKind, const QDateTime& start, const QDateTime& end,
                              int* billCount);

    // The totals of those two for many employees, item kinds, days or
    // months at once, from one statement over the bills of [start, end):
    // the rows grouped by key, a text of the key's values joined by "|".
    struct TTurnoverTotal
    {
        Money sales;    // the lines' totals
        Money credited; // the credited turnover (per employee only)
        int bills = 0;
    };
    using TTurnoverTotals = QHash<QString, TTurnoverTotal>;
    enum class TTurnoverKey
    {
        Employee = 1, // the employee's id
        ItemKind = 2, // the item's kind
        Day = 4,      // the day whose midnight-to-midnight range holds the fill time
        Month = 8,    // its month ("yyyy-MM")
    };
    // Per employee (a line counts once per employee, as above), keyed by the
    // parts given (Employee among them), for one employee when the id is
    // above 0.
    TTurnoverTotals GetEmployeeTurnoverTotals(int keys, int employeeId, int itemKind, const QDateTime& start,
                                              const QDateTime& end, int billKind);
    // Over all lines, keyed by the parts given (not Employee).
    TTurnoverTotals GetTurnoverTotals(int keys, const QDateTime& start, const QDateTime& end, int billKind);
    // The day a stored time falls in, as the ranges of one day count it:
    // from the day's midnight ("yyyy-MM-dd 00:00:00") up to the next one.
    static QString DayOfTimeSql(const QString& column);
    // The tier commission on the employee's credited turnover of one item
    // kind or statistics category. A specify mode other than 0 to 2 gives 0.
    void CalcItemKindTierGain(int employeeId, bool strictModes, int billKind, const QDateTime& start,
                              const QDateTime& end, bool tierByTier, int specifyMode, int turnoverCate,
                              int itemKind, Money* commission, Money* turnover);
    // The same with the number of bills; no turnover gives no commission.
    // The fourth value is always 0.
    void CalcItemKindTierGainWithCount(int employeeId, bool strictModes, int billKind, const QDateTime& start,
                                       const QDateTime& end, bool tierByTier, int specifyMode,
                                       int turnoverCate, int itemKind, Money* commission, Money* turnover,
                                       int* customerCount, Money* fourth = nullptr);
    // Sums over the statistics categories (when there are any), else over
    // the item categories the employee sold in the range.
    void CalcEmployeeKindsTierGain(int employeeId, bool strictModes, int billKind, const QDateTime& start,
                                   const QDateTime& end, bool tierByTier, int specifyMode, Money* commission,
                                   Money* turnover);
    // Calculation mode 1, from the sales totals. The filters are 0 for both
    // values or the one value (bill kind 1 or 2, specify mode 1 or 2).
    void CalcTurnoverGainFromTotals(int employeeId, bool strictModes, bool tierByTier, int billKindFilter,
                                    int specifyFilter, bool billKindsApart, bool designatedApart,
                                    bool perCategory, const QDateTime& start, const QDateTime& end,
                                    Money* commission, Money* turnover);
    // Calculation modes 2 to 4, per sale entry: fills the calculation table
    // of this connection with the employee's entries of the range (each
    // with its credited turnover, core/CreditedTurnover.h) and the
    // commission of each from the tiers of its group (2 all entries,
    // 3 services and products apart, 4 per category), at the group's
    // running (running on) or whole turnover and bill count.
    void BuildTurnoverGainCalcDetails(int calcMode, int employeeId, const QDateTime& start,
                                      const QDateTime& end, bool running, bool strictModes,
                                      bool billKindsApart, bool designatedApart);
    // Sums the calculation table's rows of the specify mode, bill kind, item
    // kind and statistics category (0 all for each).
    TTurnoverGainSum SumTurnoverGainCalcDetails(int specifyMode, int billKind, int itemKind,
                                                int turnoverCate);
    // The tier commission of an employee over [start, end) by calculation
    // mode 1 to 4 (mode 1 gives no count and no count-tier commission).
    TTurnoverGainSum CalcEmployeeTurnoverGain(int calcMode, int employeeId, const QDateTime& start,
                                              const QDateTime& end, bool tierByTier, int billKind,
                                              int specifyMode, int turnoverCate, int itemKind,
                                              bool strictModes, bool billKindsApart, bool designatedApart,
                                              bool perCategory);

    // While one lives, GetEmployeeItemKindTurnover reads the totals of every
    // employee at once for each range and filter it is asked and keeps them:
    // a sheet that asks its employees one by one reads each filter once.
    // What is written meanwhile counts from the next batch.
    class TEmployeeTurnoverBatch
    {
    public:
        explicit TEmployeeTurnoverBatch(Tdm_DAO* dao);
        ~TEmployeeTurnoverBatch();
        TEmployeeTurnoverBatch(const TEmployeeTurnoverBatch&) = delete;
        TEmployeeTurnoverBatch& operator=(const TEmployeeTurnoverBatch&) = delete;

    private:
        Tdm_DAO* m_dao;
        bool m_outer;
    };

private:
    QList<TTurnoverTier> m_tierCache;
    QHash<int, int> m_tierEmployeeJobs; // employee -> job, as loaded with the cache
    bool m_tierCacheLoaded = false;
    // The batch's totals: per range and filter, per employee.
    struct TBatchTurnover
    {
        Money sales;
        Money credited;
        int bills = 0;
    };
    bool m_turnoverBatch = false;
    QHash<QString, QHash<int, TBatchTurnover>> m_batchTurnovers;

public:
    // ---- attendance by shifts (dm_DAO_Attendance.cpp) ----
    // Shifts start and end at "HH:mm" texts; a shift whose end is not later
    // than its start runs past midnight and belongs to the day it starts
    // (its attendance date). The minutes before the start and after the end
    // (the system's punching window settings) are passed in by the caller.

    // Where a punch lies against a shift.
    enum TPunchKind
    {
        PunchOutside = 0,     // outside the punching window
        PunchInShift = 1,     // between the start and the end
        PunchBeforeStart = 2, // in the window before the start
        PunchAfterEnd = 3     // in the window after the end
    };

    // The code of a new shift: the highest code + 1 in two digits, "01"
    // without shifts. Refuses when the two digits are used up.
    QString NextShiftCode();
    // The first shift marked default; 0 when none.
    int GetDefaultShiftID();
    // Appends every shift as "code:name" with its id, by code.
    void FillShiftList(TPickList& list);
    // Appends the six attendance results with their codes.
    static void FillAttendanceResultList(TPickList& list);
    // Months "yyyy-MM" of the shift calendar (and of the day roster) from
    // the current month to the last one, month by month; appended.
    void ListWorkCalendarMonths(QStringList& list);
    void ListRosterMonths(QStringList& list);
    // Months with punches or verdicts, newest first, with the current month
    // in its place; appended.
    void ListAttendanceMonths(QStringList& list);
    // The shifts the employee works on the date: his day roster, else his
    // default shifts (or the default shift) as the shift calendar and the
    // weekly rest days leave them. No value when he works none.
    std::optional<QList<int>> GetEmployeeShiftsOfDay(int employeeId, const QDate& date);
    // The shifts whose punching window holds the time: the shifts of its
    // day, and those of the day before whose window reaches past midnight
    // into it. No value when there is none.
    std::optional<QList<int>> GetEmployeeShiftsAt(int employeeId, int minutesBefore, int minutesAfter,
                                                  const QDateTime& time);
    // Places a punch against a shift: the attendance date it belongs to
    // (the punch's day, the day before or the day after) and the kind.
    static QDate ClassifyPunchTime(const QString& startTime, const QString& endTime, int minutesBefore,
                                   int minutesAfter, const QDateTime& punch, int* kind);
    // Whether a punch of the employee for the shift at the time would be
    // recorded as a clock-out (he has clocked in and the punch is not
    // before the start), as PunchAttendance decides.
    bool PunchIsClockOut(int employeeId, int shiftId, const QString& startTime, const QString& endTime,
                         int minutesBefore, int minutesAfter, const QDateTime& punch);
    // Records a clock-in or clock-out of the employee for the shift and
    // returns its attendance date; the message tells the result ("正常上班",
    // "迟到 …", "正常下班", "早退 …") and abnormal is false only for the
    // normal ones. A punch outside the shift's window raises
    // "未在考勤时间段内" and records nothing.
    QDate PunchAttendance(int employeeId, int shiftId, int minutesBefore, int minutesAfter,
                          const QDateTime& punch, bool* recorded, bool* abnormal, QString* message);
    // Sums of the deductions of the employee's day verdicts with
    // start <= date < end: of one shift, and of all shifts.
    Money GetEmployeeShiftDeduction(int employeeId, int shiftId, const QDate& start, const QDate& end);
    Money GetEmployeeAttendanceDeduction(int employeeId, const QDate& start, const QDate& end);
    // ---- member account ledger (dm_DAO_Ledger.cpp) ----
    // Amounts are money in the fixed-point type; the decimal ledger's times
    // use the same type. A limit below 0 means no limit; 0 means the balance
    // alone must cover the amount.

    // Compares at two decimals (rounded half away from zero): -1, 0 or 1.
    static int CompareMoney(double a, double b);
    static int CompareMoney(Money a, Money b);

    // Whole-times ledger balances, at the ledger's four decimals (rounded
    // only where they are shown).
    Money GetAccountMoneySurplus(int accountId, Money* paidPart = nullptr);
    int GetAccountTimesSurplus(int accountId, Money* paidPart = nullptr);
    // Decimal ledger balances (not rounded) and the account's minimum balance.
    void GetAccountSurplus(int accountId, Money* money, Money* times, Money* paidPart, Money* minimum);
    // Stores the balances in Member_Account. mode 1 money, 2 times, other both.
    void RecalcAccountWhole(int accountId, int mode);
    void RecalcAccount(int accountId);
    // The full recalculation, for repair: rebuilds from every movement and
    // match of the account the sums its row keeps for the bookings, then
    // stores its balances (both units for member credit and points).
    void RepairAccount(int accountId);

    // Books a deposit; returns the new detail id.
    int DepositAccountWhole(int accountId, int times, const QString& key, Money paidPart, Money money);
    int DepositAccount(int accountId, const QString& key, Money money, Money times, Money paidPart);
    // Books a consumption matched first-in against the deposits; returns the
    // detail id, 0 in check-only mode (nothing is then kept).
    int ConsumeAccountWhole(int accountId, int timesLimit, Money moneyLimit, Money money, int times,
                            const QString& key, bool checkOnly, Money* paidPart = nullptr);
    // dataType 3 consumption or 5 service charge.
    int ConsumeAccount(int accountId, int dataType, Money moneyLimit, Money timesLimit, Money money,
                       Money times, const QString& key, bool checkOnly, Money* paidPart = nullptr,
                       Money* moneyEquivalent = nullptr);
    // Why a card may not be charged now ("会员卡【0001】已挂失,不能扣款"), read
    // on the ledger's connection; empty while its status is empty or 0.
    QString CardChargeRefusal(int cardId);
    // Raises CardChargeRefusal when there is one.
    void RequireChargeableCard(int cardId);
    // The sale debit of a money card (data type 3, "前台收银", the bill code
    // as key, property -1, by the operator `opMan`), one unit: the card
    // must be chargeable, and its balance (the movements of the accounts
    // linked to it) must cover the amount, less the card type's minimum
    // balance when it has one, else with the card's credit. Refused with the
    // ledger's messages; returns the debit's id, or 0 when the same live
    // debit (account, key, amount) is already booked.
    int ChargeCardMoneyForSale(int cardId, Money amount, const QString& key, const QString& opMan);
    // The most that sale debit takes from a card with this balance, credit
    // and card type's minimum balance: the balance less the minimum when
    // there is one, else the balance with the credit; no bound under a
    // negative minimum. An amount is compared with it by CompareMoney.
    static std::optional<Money> SaleDebitLimit(Money balance, Money credit, Money minimum);
    // What a taking of money asked for in cents books from an account or a
    // card holding `balance`, of which at most `limit` may be taken (none:
    // no bound): where the bound meets the amount at the cent, the bound, so
    // that nothing is taken past it; where the balance meets it, the whole
    // balance, so that no part below the cent is left behind; else the
    // amount asked.
    static Money AmountAtTheCent(Money asked, Money balance, std::optional<Money> limit);
    // The money a withdrawal of `asked` (rounded to cents) takes from a
    // money card, read on the caller's unit: the card's balance (as the sale
    // debit counts it) less its type's minimum balance must cover the amount
    // at the cent, else "账户余额不足或取款后余额低于账户最低限额" is raised.
    Money CardMoneyWithdrawal(int cardId, Money asked);
    // Settles the account's open matches with its deposits.
    void SettleOpenMatchesWhole(int accountId);
    void SettleOpenMatches(int accountId);
    // Reverses a consumption (or service charge).
    void CancelConsumptionWhole(int detailId);
    void CancelConsumption(int detailId);
    // Reverses an untouched deposit.
    void CancelDeposit(int detailId);
    // Appends one match row (money and times only when above 0).
    void AddPayMoneyDetail(int adId, int payAdId, Money money, Money times, Money paidPart);
    void AddPayMoneyDetailWhole(int adId, int payAdId, Money money, int times, Money paidPart);

    // Transaction of a caller that books several movements as one unit:
    // begins (as a writer) only when none is open on the connection, and then
    // the module owns it; commit and rollback end only a transaction the
    // module owns. When the database rolled the unit back by itself, every
    // booking refuses until the caller ends it, and the commit raises.
    void BeginTransaction();
    void CommitTransaction();
    void RollbackTransaction();
    bool OwnsTransaction() const { return m_ownTransaction != nullptr; }

    // ---- account services (dm_DAO_Accounts.cpp) ----
    // Find the account of the owner, or create it; a new credit or points
    // account is linked to its member or card row when that row exists.
    int EnsureMemberCreditAccount(int memberId);
    int EnsureCardPointsAccount(int cardId);
    int EnsureCardMoneyAccount(int cardId);
    // Argument texts: accountid, membercode, membername, accountsurplus,
    // limitmoney ("-1" without a limit), canused, cause.
    QString GetMemberCreditInfo(int memberId);
    // Argument text of the card's balances (ncardid, bismoneycard, ...).
    QString GetCardAccountSummary(int cardId);
    // A consumption on the member's credit account within the credit limit.
    int ChargeMemberCredit(int memberId, const QString& key, Money amount, bool checkOnly,
                           Money* paidPart = nullptr);
    void CancelMemberCreditCharge(int detailId);
    QString NextCreditRepayBillCode();
    // Records a repayment with its ledger deposit and payment line; a ledger
    // detail id above 0 is a deposit the caller booked already.
    void AddCreditRepayment(int memberId, const QString& billCode, const QDateTime& billDate, Money amount,
                            int payMode, int ledgerDetailId, int posOperateId);
    int AddCardPoints(int cardId, const QString& operation, Money points);
    int DeductCardPoints(int cardId, const QString& operation, Money points);
    void CancelPointsDeposit(int detailId);
    void CancelPointsDeduction(int detailId);
    // A consumption on the card's stored value within the card's credit.
    int PayFromCardMoney(int cardId, const QString& key, Money money, Money times, bool checkOnly,
                         Money* paidPart = nullptr, Money* moneyEquivalent = nullptr);
    void CancelCardMoneyPayment(int detailId);

    // ---- withdrawal (dm_DAO_Withdrawal.cpp) ----
    // Takes value out of a decimal-ledger account; the unit (times or money)
    // follows the account's balances. In fund mode money is an amount of
    // paid money to give back. Returns the withdrawal's detail id.
    int WithdrawAccount(int accountId, const QString& key, bool fundMode, Money times, Money money,
                        Money* moneyEquivalent = nullptr, Money* paidPart = nullptr);

    // ---- card types, schemes and card accounts (dm_DAO_CardAccounts.cpp) ----
    // Account lines are argument texts: itemid, money, fundmoney, fundtime,
    // time, accountmoney, accountid, operatekind, detailid.
    void FillCardTypeList(TPickList& list, int saleType);
    bool CardTypeNameExists(int cardTypeId, const QString& name);
    int GetCardTypeOfCard(int cardId);
    void FillFundModeList(TPickList& list, int cardType);
    void GetFundModeSplit(int fundModeId, QStringList& lines, Money* paid, Money* total);
    void GetCardTypeOpeningSplit(int cardTypeId, QStringList& lines, Money* deposit, Money* total);
    void DeleteFundModeDetails(int fundModeId);
    // category 1 stored value, 2 second money, 3 time item; 0 for another.
    int NewCardAccount(int cardId, int category, int itemId);
    // Raises "该卡没有卡金账户" when the card has none.
    int GetCardMoneyAccountID(int cardId);
    void DepositToCardAccounts(int cardId, const QString& key, const QStringList& lines);
    int DepositToCardMoney(int cardId, const QString& key, Money money, Money paidPart);
    int WithdrawFromCardMoney(int cardId, const QString& key, Money money);
    void ExchangeCardTimesAndMoney(int cardId, const QString& key, QStringList& lines);
    void ApplyAccountOperations(const QString& key, bool checkOnly, QStringList& lines);
    void CancelAccountOperations(const QStringList& lines);
    // No value when the card has no time-item account.
    std::optional<QStringList> ListCardTimeItemAccounts(int cardId);
    void ChangeCardTimeItem(int cardId, int oldItemId, int newItemId);
    void DeleteUsedUpTimeItemAccounts(int cardId);
    Money GetCardPointsSurplus(int cardId);
    bool CanReturnCard(int cardId);
    // The rests below what a card shows (money below half a cent, times
    // below a hundredth) that its accounts still hold, booked off under the
    // key as one unit: a card returned keeps nothing on its accounts.
    void ClearCardRests(int cardId, const QString& key);

    // ---- balances as they stand (dm_DAO_CardAccounts.cpp) ----
    // Read on the ledger's connection, so that inside the unit that booked a
    // sale they count its bookings; each is the balance the front desk shows
    // of that account, at the ledger's four decimals.
    // The stored value of a card: a package card's stored-value account (0
    // without one); any other card the movements of the accounts linked to
    // it, without opening money, as the member-card query and the sale debit
    // count it.
    Money GetCardStoredValue(int cardId);
    // A package card's stored-value and time-item accounts together.
    Money GetPackageCardTotal(int cardId);
    // The times left on an old time card (0 without the card).
    int GetCardTimesLeft(int cardId);
    // The balance of the member's credit account (below 0 while in debt).
    Money GetMemberCreditSurplus(int memberId);

    // ---- payment links, card operation records, prices (dm_DAO_Prices.cpp) ----
    void DeletePayTimeDetails(int payDetailId);
    QStringList ListPayTimeDetails(int payDetailId);
    void SetTopUpPayMode(int billId, int payMode, int cardDetailId);
    int AddCardOperateRecord(int cardId, int type, Money money, const QString& cardNo,
                             const QString& cardType);
    Money GetItemSalePrice(int itemId);
    // Member and card-type price are -1 when not set.
    void GetItemPrices(int priceCategory, int itemId, int cardType, Money* basePrice, Money* memberPrice,
                       Money* cardTypePrice);

    // ---- made-card records (dm_DAO_MadeCards.cpp) ----
    // The card number was made into a card at this shop.
    bool IsCardNoMade(const QString& cardNo);
    // Records a made card with the time of the program clock. Raises
    // "该卡号已被制作过了" when the number is recorded already (also when
    // another desk recorded it a moment ago).
    void AddMadeCardRecord(const QString& cardNo, const QString& cardSign);
    // Forgets the card of the sign (after it was erased).
    void DeleteMadeCardRecord(const QString& cardSign);
    // ---- device records (dm_DAO_PosRecords.cpp) ----
    // Appends the record of an approved bank POS operation (an argument text
    // with BillCode, TransType, CardType, CardNo, BatchNo, Money, IssCode,
    // SysRefNo, TxnDate, TxnTime); the card number is stored masked, the
    // time stamp is the program clock's. Returns the new row's id.
    int SavePosRecord(const QString& record);

    // ---- fingerprint templates (dm_DAO_Enroll.cpp) ----
    // kind: 1 system user, 2 employee, 3 member; enrolKind is 0 in this
    // system. An identity id of 0 stands for a person not yet saved.

    // Stores a template: the row of the enrol id when it exists (of any
    // kind), else a new row with that enrol id; an enrol id of 0 or less
    // gives the new row its own intID as enrol id. An empty template leaves
    // the stored bytes and check word as they were. Returns the enrol id.
    int SaveEnrollData(int kind, int enrollKind, int identityId, int enrollId, const QByteArray& templ);
    // Appends the stored templates of the identity (0: every identity of the
    // kind); rows without a template are skipped.
    void LoadEnrollTemplates(int kind, int identityId, QList<TEnrollData>& list);
    // A cursor over the templates of a kind: with kind 1 or more it starts
    // (and answers true without reading); with kind 0 it hands out the next
    // stored template, false at the end. The rows are read at the first
    // step, all at once, so no statement stays open between presses.
    bool NextEnrollTemplate(int kind, int enrollKind, TEnrollData* out);
    // The template of the enrol id; none when there is no such row.
    std::optional<TEnrollData> FindEnrollTemplate(int enrollId);
    // The identity the template belongs to; 0 when none.
    int GetEnrollIdentity(int enrollId);
    // Deletes every template of the identity. An identity id below 1 (which
    // would stand for every identity) deletes nothing.
    void DeleteIdentityEnrollData(int kind, int identityId);
    // Deletes the template of the kind and enrol id; nothing for an id below 1.
    void DeleteEnrollData(int kind, int enrollId);
    void SetEnrollIdentity(int kind, int enrollId, int identityId);
signals:
    // An account's balances changed: announced once per account after the
    // unit that changed it commits, never for a unit that was rolled back
    // (nor for a check-only booking).
    void AccountChanged(int accountId);

private:
    class LedgerUnit;
    class LedgerRows;
    friend class LedgerRows;
    // The account of a type that belongs to an owner (a member or a card),
    // found by type and owner id, or created and linked to its owner as one
    // unit.
    int EnsureLinkedAccount(int type, int ownerId, const QString& label, const QString& linkSql);
    struct AccountRow;
    QString nextCode(const QString& table, const QString& filter, const QVariant& filterValue, int width,
                     bool raiseOnNonNumber);
    // A code that is a whole number: decimal digits (at most 18) with
    // optional spaces around them.
    static bool codeNumber(const QString& code, qint64* out);
    void fillPickList(TPickList& list, const QString& sql, const QVariant& param, int textMode);
    Money minimumBalance(const AccountRow& row);
    void settleOpenMatches(int accountId, bool whole);
    void cancelConsumption(int detailId, bool whole);
    void clearMoneyCardRests(int cardId, const QString& key);
    void readCardMoney(int cardId, Money* balance, Money* credit, Money* minimum);

    QString m_connectionName;
    std::unique_ptr<TransactionGuard> m_ownTransaction;
    // The template cursor of NextEnrollTemplate.
    int m_enrollCursorKind = 0;
    int m_enrollCursorEnrollKind = 0;
    bool m_enrollCursorPending = false;
    QList<TEnrollData> m_enrollCursorRows;
    int m_enrollCursorPos = 0;
    std::unique_ptr<TDAOStatementCache> m_statements;
};

extern Tdm_DAO* dm_DAO;
