#pragma once

#include "core/Money.h"
#include "core/PickList.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TDAOQuery;

struct TEntryCommissionCall;

// What the audit sheet is opened with.
struct TBillTrialOptions
{
    bool readOnly = false;
    // Titles of the employee slots of an item without operation steps;
    // empty: "第①个提成", "第②个提成", "第③个提成".
    QStringList slotTitles;
    bool commissionByBillKind = false; // system 906
    bool costByBillKind = false;       // system 920
    bool byCardType = false;           // system 924
    bool copyOperateRate = false;      // sales 217
    bool useAllJobsRow = false;        // system 905
    bool useItemDefaults = true;
    bool costBeforeTurnover = false; // sales 227
    int auditorId = 0;
    int turnoverBaseMode = 1; // employee 120
    int costBaseMode = 1;     // employee 121
    int gainBaseMode = 1;     // employee 122
    // The commission engine of one entry held in memory.
    std::function<void(TEntryCommissionCall& call)> calcCommission;
    // Told of every row posted (action 1) or deleted (action 2), inside the
    // unit on the sheet's connection that writes it; raises when the row
    // cannot be queued, and the change is then taken back.
    std::function<void(const QSqlDatabase& db, const QString& table, const QString& guid, const QString& key,
                       int action, int id)>
        upload;
};

// One settled, live bill of the business day.
struct TTrialBill
{
    int id = 0;
    QString billCode;
    QString billCode2; // a merged bill's code follows its parent's
    QString addCode;
    QString fillDate;
    QString createTime;
    QString accountTime;
    int buyerType = 0;
    int buyerSex = 0;
    int buyerId = 0;
    QString buyerCardCode;
    QString buyerName; // shown only for a buyer id above 0
    int cardTypeId = 0;
    Money saleTotal;
    Money discountTotal;
    Money accountReceivable;
    double gainFactor = 1; // the parent's for a merged bill
    int accountManId = 0;
    int fillManId = 0;
    int trialer = 0; // 0: not audited
    QString banker;
    QString fillBill;
    QString trialerName;
    int parentId = 0;
    bool unionBill = false;
    int billKind = 1; // 2 for buyer types 3 and 4
    QString guid;
};

// One line of a listed bill, or of a bill merged into it.
struct TTrialEntry
{
    int id = 0;
    int billId = 0;  // the bill the line belongs to
    int billId2 = 0; // the listed bill it is shown under
    bool unionBill = false;
    int itemId = 0;
    QString itemName;
    QString unitName;
    double amount = 0;
    Money price;
    Money total;
    double discount = 1;
    Money discountTotal;
    std::optional<Money> payMoney;
    std::optional<Money> payFundMoney;
    std::optional<double> itemGainRate; // the item's pool rate
    QString employeeName;
    QString note;
    Money turnoverBase;
    Money gainBase;
    Money costBase;
};

struct TTrialPayment
{
    int id = 0;
    int payMode = 0;
    Money payMoney;
    QString cardNo;
    QString memberName;
    std::optional<Money> cardSurplus;
    std::optional<Money> addCent;
};

struct TTrialTimeDetail
{
    QString itemName;
    double times = 0;
    Money payMoney;
    Money accountMoney;
    Money fundMoney;
    double timesLeft = 0;
};

// One operation step of an item.
struct TTrialOperation
{
    int operateId = 0;  // the item's own step
    int operateId2 = 0; // a step of an operation kind
    QString name;
    std::optional<double> rate;
};

// One commission row of the current entry: an employee slot or an
// operation step, with the employee who filled it.
struct TTrialCommissionRow
{
    QString operateName;
    int operateId = 0;
    int operateId2 = 0;
    std::optional<double> operateRate;
    int id = 0; // the stored Sale_EntryEmployee row; 0 for none
    int employeeId = 0;
    QString employeeCode;
    QString employeeName;
    bool specify = false;
    std::optional<double> gainRate;
    std::optional<Money> gainValue;
    std::optional<double> costRate;
    std::optional<Money> costValue;
    bool beforeCost = false;
    std::optional<Money> gainMoney;
    std::optional<double> turnoverRate;
    std::optional<Money> turnoverValue;
};

// The filter and order of the bill list.
struct TTrialFilter
{
    enum Audit
    {
        AnyAudit,
        Audited,
        NotAudited
    };
    enum Range
    {
        AnyBill,
        NonCard,
        Card
    };
    int cashierId = 0; // 0 all
    int audit = AnyAudit;
    QString addCodePrefix;
    int range = AnyBill;
    bool byAddCode = false;     // else by bill code
    bool unionTogether = false; // with the bill code: a merged bill after its parent
};

// The data of the cashier bill audit sheet: the settled, live bills of one
// business day with their lines, payments and serving employees; the
// commission rows of a line with their defaults and turnover money; and the
// writes the sheet makes (the audit mark, the extra code and sex of a bill,
// a line's note, a line's employees with their commission).
class TBillTrialSheet
{
public:
    TBillTrialSheet(const QSqlDatabase& db, TBillTrialOptions options);

    // Starts the rebuild of the employees' daily item turnover of the days
    // from start up to but not including end; installed by the start-up.
    static std::function<void(const QDate& start, const QDate& end)>& RecalcDaysTurnover();
    // Starts the rebuild of a bill's turnover after the delay; the sales
    // module's hook unless set.
    std::function<void(int billId, int delayMs)> RecalcBillTurnover;

    const TBillTrialOptions& Options() const { return m_options; }
    QSqlDatabase Connection() const { return m_db; }
    QStringList SlotTitles() const;

    // ---- the day ----
    // Business days "yyyy-MM-dd", newest first, and the one to begin with:
    // today when listed, else the newest.
    QStringList BusinessDays() const;
    static QString InitialDay(const QStringList& days, const QDate& today);
    // Loads the day's bills and lines (an empty day loads nothing).
    void OpenDay(const QString& day);
    // Reloads the current day.
    void Reload();
    QString Day() const { return m_day; }
    const QList<TTrialBill>& Bills() const { return m_bills; }
    // The bills that pass the filter, in its order.
    QList<TTrialBill> FilteredBills(const TTrialFilter& filter) const;
    const TTrialBill* Bill(int billId) const;
    // The lines shown under a listed bill: its own and those of the bills
    // merged into it.
    QList<TTrialEntry> EntriesOf(int billId) const;
    const TTrialEntry* Entry(int billId2, int entryId) const;
    QList<TTrialPayment> PaymentsOf(int billId) const;
    QList<TTrialTimeDetail> TimeDetailsOf(int paymentId) const;
    // Active users by id ("code:name" is the pick list's business).
    QString UserName(int userId) const { return m_users.value(userId); }
    // Employees not deleted, by code, as "code:name".
    const TPickList& EmployeeList() const { return m_employeeList; }

    // ---- commission rows ----
    // The item's steps: its own, else those of its operation kind, else of
    // its category's kind; none for a stopped item.
    QList<TTrialOperation> OperationsOf(int itemId) const;
    // The rows of a line: one per step (or per slot) filled from the stored
    // employee rows; stored rows with no place are left out.
    QList<TTrialCommissionRow> LoadCommissionRows(const TTrialEntry& entry) const;
    // Sets the row's employee (0 clears it) and looks its defaults up.
    void SetEmployee(TTrialCommissionRow& row, int employeeId, const TTrialEntry& entry,
                     const TTrialBill& bill) const;
    void LookupDefaults(TTrialCommissionRow& row, const TTrialEntry& entry, const TTrialBill& bill) const;
    // The turnover money of a row; none without an employee.
    std::optional<Money> TurnoverMoney(const TTrialCommissionRow& row, const TTrialEntry& entry) const;
    // What the grid shows greyed where the row stores no turnover rate or
    // amount: the derived value rounded to cents (none when no base).
    std::optional<double> DerivedTurnoverRate(const TTrialCommissionRow& row, const TTrialEntry& entry) const;
    std::optional<Money> DerivedTurnoverAmount(const TTrialCommissionRow& row,
                                               const TTrialEntry& entry) const;
    // Works the commission money out through the engine and writes the
    // line's employee rows and employee text in one unit of work; starts
    // the rebuild of the line's bill after it. Refused for an audited bill
    // or in the read-only mode. The bill's state is read again inside the
    // unit: a bill audited or backed out on another workstation since the
    // day was loaded is refused too (AuditedMessage(), BackedOutMessage()),
    // nothing written and the day read again.
    void SaveCommissionRows(int listedBillId, const TTrialEntry& entry, QList<TTrialCommissionRow>& rows);

    // ---- bill and line ----
    // These write only to a bill that is still settled and not backed out
    // when they write; otherwise they raise BackedOutMessage(), writing
    // nothing, after the day is read again.
    // Sets (or clears) the auditor of the bill.
    void SetAudited(int billId, bool audited);
    // The extra code and the customer's sex (1 女客, 2 男客).
    void SaveHeader(int billId, const QString& addCode, int buyerSex);
    // An empty note is stored as null.
    void SaveNote(int entryId, const QString& note);

    static QString AuditedMessage() { return QStringLiteral("本帐单已通过审核，不能修改"); }
    static QString BackedOutMessage() { return QStringLiteral("本帐单已作废，不能修改"); }

    // ---- the day's commands ----
    // Looks up every employee's defaults anew and saves the lines of each
    // listed bill that is not audited (bills audited or backed out on
    // another workstation meanwhile are passed over); answers the number
    // of lines saved.
    int RecalcDay(const TTrialFilter& filter);
    // Starts the rebuild of the day's turnover (the day to the next).
    void RefreshDayTurnover();

private:
    void loadUsers();
    void loadEmployees();
    void upload(const QString& table, const QString& guid, int id, int action) const;
    // The change and the upload entries that record it, in one unit; false,
    // writing nothing, when the change met no row.
    bool changeWithUpload(TDAOQuery& change, const std::function<void()>& queue);
    void refuseWrite(int billId) const;
    // Inside the writer unit: why the listed bill (and the line's own bill)
    // may no longer be written; empty when they may.
    QString storedRefusal(int listedBillId, int ownBillId, bool auditedRefused) const;
    [[noreturn]] void refuseStored(const QString& refusal);
    bool saveCommissionRows(int listedBillId, const TTrialEntry& entry, QList<TTrialCommissionRow>& rows,
                            QString& refusal);
    QList<std::optional<Money>> commissionMoney(const TTrialEntry& entry,
                                                const QList<TTrialCommissionRow>& rows,
                                                double gainFactor) const;
    int writeCommissionRow(const TTrialEntry& entry, const TTrialCommissionRow& r,
                           const std::optional<Money>& gainMoney);
    void keepSavedCommissionRows(int entryId, QList<TTrialCommissionRow>& rows,
                                 const QList<std::optional<Money>>& gainMoney, const QList<int>& newIds,
                                 const QStringList& names);
    void uploadCommissionRows(const TTrialEntry& entry, const QList<int>& posted,
                              const QList<int>& deleted) const;
    Money baseOf(int mode, const TTrialEntry& e) const;

    QSqlDatabase m_db;
    TBillTrialOptions m_options;
    QString m_day;
    QHash<int, QString> m_users;
    TPickList m_employeeList;
    QHash<int, QPair<QString, QString>> m_employees; // id: code, name
    QList<TTrialBill> m_bills;
    QList<TTrialEntry> m_entries;
};
