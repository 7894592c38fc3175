#pragma once

#include "core/Money.h"
#include "core/QueryCondition.h"
#include "core/WriteChecks.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

// One line of an income or expense bill.
struct TExpenseLine
{
    int Id = 0; // 0: not stored yet
    QString ItemName;
    QVariant PayMoney; // null when no amount was typed
    QVariant Property; // sign of the amount in the totals; 1 when null
};

// The head of an income or expense bill with its lines, as the bill window
// edits it.
struct TExpenseBill
{
    int Id = 0; // 0: a new bill
    QString BillCode;
    QDateTime BillDate;
    QVariant BillType; // 1 expense, 2 income
    QVariant DoManId;
    QString DoMan;
    QString Remark;
    int FillManId = 0;
    QString FillMan;
    int EditManId = 0;
    QString EditMan;
    QDateTime EditTime;
    QDateTime AuditTime;
    QString AuditMan;
    QDateTime BackOutTime;
    QString BackOutMan;
    QString Guid;
    QList<TExpenseLine> Lines;
    // What LoadBill read, which SaveBill writes over (shared by copies).
    TLoadedState Loaded;

    bool IsAudited() const { return AuditTime.isValid(); }
    bool IsBackedOut() const { return BackOutTime.isValid(); }
};

// A bill of the batch-audit list: neither deleted, audited nor voided.
struct TExpensePendingBill
{
    int Id = 0;
    QString BillCode;
    int BillType = 0;
    QDateTime BillDate;
    QString Remark;
    QString DoMan;
    QString FillMan;
    QString EditMan;
    QString Guid;
};

// The shop's own income and expense bills (店内收入、支出): numbering, save,
// audit, void, delete and the audited totals of a date range. Created once by
// the start-up sequence and reached through the global DM_Expense.
class TDM_Expense : public QObject
{
    Q_OBJECT
public:
    enum BillType
    {
        Expense = 1,
        Income = 2
    };
    // The business-day group of the shop's income and expense figures.
    static constexpr int kBusinessDayGroup = 3;

    explicit TDM_Expense(QObject* parent = nullptr);
    ~TDM_Expense() override;

    // ---- hooks installed by the start-up sequence ----
    // Recomputes the business-day figures of a group for the date in the
    // background; asked after every audit and void.
    std::function<void(int group, const QDate& date)> StartBusinessDayRefresh;
    // The upload switch, and the queueing of one record (registry name, GUID
    // or empty, key id) for the server, written on the connection inside the
    // unit open there; it raises when the row cannot be written. Without
    // them nothing is queued.
    std::function<bool()> IsUploadMode;
    std::function<void(const QSqlDatabase& db, const QString& table, const QString& guid, int keyId)>
        EnqueueUpload;

    // "支出", "收入" and their codes "1", "2", appended in that order.
    static void ListBillTypeNames(QStringList& list);
    static void ListBillTypeCodes(QStringList& list);
    // The name of a type code; a null or unknown type reads as "支出".
    static QString BillTypeName(const QVariant& type);

    // The next bill number under the rule "店内开支单据号", after the highest
    // number ever given (deleted bills included); "-1" without the rule.
    QString NextBillCode() const;

    // Saves the head and all lines in one unit of work and answers the
    // bill's id. A new bill takes a fresh number here (written back into
    // the bill), a GUID and the filler; a stored one gets the editor and the
    // time. Lines of the stored bill that the bill no longer holds are
    // removed. Raises with the reason, writing nothing, when the bill is
    // audited or voided, is gone, or the database refuses; EChangedElsewhere
    // when the bill was deleted ("单据已被其他工作站删除") or its head or
    // lines changed ("单据已被其他工作站修改，请重新打开") since LoadBill read
    // it. What it stored becomes the bill's loaded state.
    int SaveBill(TExpenseBill& bill, const QString& userId, const QString& userName, const QDateTime& now);
    // The bill, its lines and its loaded state (false when there is no such
    // bill or it is deleted).
    bool LoadBill(int billId, TExpenseBill& bill) const;

    // Navigation over the bills not deleted: the lowest and highest ids, the
    // nearest below and above an id; 0 when there is none.
    int FirstBillId() const;
    int LastBillId() const;
    int PriorBillId(int billId) const;
    int NextBillId(int billId) const;
    // The bill (not deleted) of a number; 0 when none.
    int FindBillByCode(const QString& code) const;

    // Marks a bill audited (voided) in one unit of work; true when exactly
    // one row changed: a bill already audited (voided), also on another
    // workstation since it was shown, is left as it is. In upload mode the
    // bill (an audit also its lines) is queued for the server in the same
    // unit: when the queue cannot be written, nothing is audited (voided)
    // and the queue's failure is raised. Once committed, asks for the
    // business-day refresh of the bill date.
    // With the state the window loaded (TExpenseBill::Loaded), the audit
    // raises EChangedElsewhere, writing nothing, when the bill was deleted
    // ("单据已被其他工作站删除") or its head or lines changed ("单据已被其他
    // 工作站修改，请重新打开") since then; a state never taken checks nothing.
    bool AuditBill(int billId, const QString& auditMan, const QDateTime& auditTime,
                   const TLoadedState& loaded = TLoadedState());
    bool BackOutBill(int billId, const QString& backOutMan, const QDateTime& backOutTime);
    // Soft-deletes an unaudited bill; true when exactly one row changed
    // (false for an audited, voided or missing bill). The loaded state is
    // checked inside the unit as for AuditBill.
    bool DeleteBill(int billId, const TLoadedState& loaded = TLoadedState());

    bool IsAudited(int billId) const;
    bool IsBackedOut(int billId) const;
    QString GetBillGuid(int billId) const;
    void SetBillGuid(int billId, const QString& guid);
    // The date of a bill not deleted; invalid when there is none.
    QDateTime GetBillDate(int billId) const;

    void EnqueueBillUpload(int billId);
    void EnqueueEntriesUpload(int billId);

    // The audited expense and income sums of the bills of the days from..to
    // (both whole days, inclusive), read on a connection of its own: the
    // business-day worker calls it too. Both are positive; 0 without bills.
    void GetTotals(Money& expense, Money& income, const QDate& fromDate, const QDate& toDate) const;
    // The same on the caller's connection (one the caller's thread opened).
    static void GetTotals(const QSqlDatabase& db, Money& expense, Money& income, const QDate& fromDate,
                          const QDate& toDate);

    // Item names used by lines of bills neither deleted nor voided.
    QStringList ListItemNames() const;
    // Bills neither deleted, audited nor voided, by id.
    QList<TExpensePendingBill> ListPendingBills() const;

    // The search list of the find window: its source text and columns
    // (the id hidden, the type shown by its name).
    static QString FindSql();
    static TQueryFieldList FindFields();

private:
    QSqlDatabase connection() const;
    int oneId(const QString& sql, int billId) const;
    bool stamp(const QString& sql, int billId, const QString& man, const QDateTime& time, bool withLines,
               const TLoadedState& loaded);
};

extern TDM_Expense* DM_Expense;
