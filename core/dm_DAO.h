#pragma once

#include "core/DAOQuery.h"
#include "core/Money.h"
#include "core/PickList.h"

#include <QDateTime>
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

    // ---- member account ledger (dm_DAO_Ledger.cpp) ----
    // Amounts are money in the fixed-point type; the decimal ledger's times
    // use the same type. A limit below 0 means no limit; 0 means the balance
    // alone must cover the amount.

    // Compares at two decimals (ties to even): -1, 0 or 1.
    static int CompareMoney(double a, double b);
    static int CompareMoney(Money a, Money b);

    // Whole-times ledger balances (rounded to two decimals).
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
    void fillPickList(TPickList& list, const QString& sql, const QVariant& param, int textMode);
    Money minimumBalance(const AccountRow& row);
    void settleOpenMatches(int accountId, bool whole);
    void cancelConsumption(int detailId, bool whole);

    QString m_connectionName;
    std::unique_ptr<TransactionGuard> m_ownTransaction;
    std::unique_ptr<TDAOStatementCache> m_statements;
};

extern Tdm_DAO* dm_DAO;
