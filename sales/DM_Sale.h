#pragma once

#include "core/ConstSql.h"
#include "core/DAOQuery.h"
#include "core/Money.h"
#include "core/OwnWrites.h"
#include "core/TransactionGuard.h"
#include "core/WriteChecks.h"
#include "sales/BillLines.h"
#include "sales/SaleSettings.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTime>
#include <atomic>
#include <functional>
#include <memory>

class ISaleBillWindow;
struct TEntryCommissionCall;
class TBatchDataSet;
class TDBTableEx;

// The data module of the front-desk sale bill (前台收银). It owns the
// datasets the sale bill window shows and edits (the bill, its service and
// product entries, the serving employees of an entry) and the operations
// that write a bill: new, save, delete, mark settled, settle the bills
// merged into it, back out. It keeps the Sale settings 201-254, hands out
// bill and extra codes, and answers the window's small read-only questions.
// Work that changes several tables runs as one unit of work; what other
// modules are asked to do after a change (the business-day figures, the
// back calculation of item turnover, the upload hook) is asked only once
// that unit has committed. Created once by the start-up sequence and reached
// through the global DM_Sale.
class TDM_Sale : public QObject, private IOwnWriteHolder
{
    Q_OBJECT
public:
    explicit TDM_Sale(QObject* parent = nullptr);
    ~TDM_Sale() override;

    // ---- hooks into later modules, installed by the start-up ----
    // Backs out the stock bills made for one sale (by the sale's GUID, the
    // code only for a sale without one); false when one cannot be backed
    // out. Without it a sale has no stock bills.
    std::function<bool(const QString& billGuid, const QString& billCode)> BackOutStockBillsOfSale;
    // Writes the sale-out stock bills of a settled bill's product lines (by
    // its GUID when given, else its id), voiding those of an earlier
    // settlement first; call it before the payments are written, inside the
    // settlement's unit of work. Raises with the message to show (a
    // shortage, "结算失败,出库未完成!") and then writes nothing. Without it a
    // sale moves no stock.
    std::function<bool(int billId, const QString& billGuid)> PostSaleOutBill;
    // Called before a bill is backed out.
    std::function<void()> PrepareBillRecalc;
    // Rebuilds the employees' daily item turnover that a bill touches, after
    // the delay.
    std::function<void(int billId, int delayMs)> RecalcBillTurnover;
    // Recomputes the figures of a group (1 sales) for the business day of
    // the date, in the background.
    std::function<void(int group, const QDate& date)> StartBusinessDayRefresh;
    // Upload hooks.
    std::function<int()> PrepareUpload;
    std::function<void(int billId, bool upload)> UploadBackOutBill;
    // The stock check of a sale line: whether the stock of the item covers
    // the amount for an out bill of the type (2 sale). Without it every
    // amount is covered.
    std::function<bool(int billType, int itemId, double amount)> HasEnoughStock;
    // The windows: the sale bill and the business status.
    std::function<void()> OpenSaleBillWindow;
    std::function<void()> OpenBusinessStatusWindow;

    // ---- entry mode and the bill window ----
    // Set by whoever opens the bill window: false classic (window 501),
    // true new (508).
    bool GetNewMode() const { return m_newMode; }
    void SetNewMode(bool on) { m_newMode = on; }
    // The open bill window (not owned); nullptr when none.
    void SetSaleBillWindow(ISaleBillWindow* window) { m_window = window; }
    ISaleBillWindow* GetSaleBillWindow() const { return m_window; }
    // Opens the bill window modally in the current entry mode.
    void ShowSaleBill();
    void ShowBusinessStatus();

    // ---- datasets ----
    TBatchDataSet* Bill() const { return m_bill; }
    TBatchDataSet* ServiceEntries() const { return m_serviceEntries; }
    TBatchDataSet* ProductEntries() const { return m_productEntries; }
    TBatchDataSet* EntryEmployees() const { return m_entryEmployees; }
    // Edit state of the entry employees dialog: 1 after a row was appended,
    // 2 after one was edited or deleted.
    int GetEntryEmployeesEditState() const { return m_entryEmployeesEditState; }
    void SetEntryEmployeesEditState(int state) { m_entryEmployeesEditState = state; }

    // ---- bill life ----
    // Opens the bill dataset on a stored bill. What is stored of the bill
    // (its row and its lines) is taken first, as the state a later save of
    // it is based on.
    bool OpenBill(int billId);
    // Appends a new bill row (not settled, live, counted in statistics, a
    // fresh GUID) and, in the classic mode, one empty service and one empty
    // product entry.
    bool NewBill();
    // Classic mode: opens the service and product entries of the bill and
    // reads the lines of the bills merged into it (true in the new mode
    // without doing anything).
    bool OpenBillEntries(int billId);
    // Classic mode: the lines the bill is paid for: its open service and
    // product entries, then the stored lines of the bills merged into it as
    // OpenBillEntries read them (this desk shows them, it does not change
    // them).
    QList<TSaleEntry> ClassicLines() const;
    const QList<TSaleEntry>& ClassicMergedLines() const { return m_mergedLines; }
    // Opens the serving employees of a stored entry for the entry employees
    // dialog. The set stays bound to that entry and its bill: a save writes
    // its rows to them and to nothing else.
    bool OpenEntryEmployees(int entryId);
    // Closes the serving employees; no entry is bound any more. Done when
    // the dialog closes and whenever another bill is opened or started.
    void CloseEntryEmployees();
    // The entry (and its bill) the serving employees were opened for; 0
    // while they are closed.
    int EntryEmployeesEntryId() const { return m_entryEmployeesEntryId; }
    int EntryEmployeesBillId() const { return m_entryEmployeesBillId; }
    // Saves the open bill: header, entries and their serving employees in
    // one unit of work. A failure shows its message and writes nothing.
    // The flag does not change what is done. With SyncLater (a save right
    // before a settle) the commit does not wait for the disk: the caller
    // makes it durable with its own synced commit or with
    // TransactionGuard::syncCommitted().
    //
    // A stored bill is read again inside the save's unit: when another
    // workstation deleted it, backed it out, settled it or changed its row
    // or its lines since this desk loaded it (or last saved it), the save is
    // refused with nothing written (RequireBillAsLoaded). The bill window
    // then shows the bill as it is now stored and tells the cashier
    // (ISaleBillWindow::ShowStoredBill); SaveRefusedAsChanged() names it.
    bool SaveBill(bool fromCommand = true,
                  TransactionGuard::Durability durability = TransactionGuard::Synced);
    // What a write to the open stored bill checks inside its unit.
    enum class TBillWrite
    {
        Save,
        Settle,
        // A delete: whatever its status, the bill must read as loaded.
        Delete
    };
    // Inside the unit of a write to the stored bill: raises
    // EChangedElsewhere when the bill is gone ("单据已被其他工作站删除"),
    // backed out or settled (the save's or the settle's own message), or
    // (for the settle) merged into another bill, or when its row or its
    // lines no longer read as this desk loaded or last saved them ("单据已
    // 被其他工作站修改，请重新打开").
    void RequireBillAsLoaded(int billId, TBillWrite write) const;
    // The bill the last SaveBill was refused for because another
    // workstation had changed or deleted it; 0 when it was not.
    int SaveRefusedAsChanged() const { return m_refusedAsChanged; }
    // The open bill is no longer stored: the datasets let go of it as after
    // a delete.
    void DropGoneBill();
    // Deletes the open bill with its entries and their employees; bills
    // merged into it become unmerged. A stored bill is backed out first (its
    // stock bills restored), in the same unit of work as the delete: when a
    // step fails nothing is written, the bill stays in the dataset, and
    // failure (when given) names the step ("单据回滚失败！" or
    // "单据删除失败！"). The rebuild of the turnover its lines made is asked
    // while they still exist (the rebuild reads what they touch when it is
    // asked; its run writes in a unit of its own, which waits for this one,
    // and works from what is committed then, so a delete that rolled back
    // leaves the rows as they were); the other requests of the back out are
    // made once the unit committed. The dataset lets go of the bill once the
    // unit committed.
    bool DeleteBill(QString* failure = nullptr);
    // Marks the bill settled by the logged-in operator now; false on error.
    // Its link to a merged-into bill that is gone is dropped.
    bool MarkBillSettled(int billId);
    // Marks the bills merged into the parent settled, within the caller's
    // unit of work when one is open; false (and nothing marked) when one
    // cannot be marked. Raises EChangedElsewhere when a merged bill was
    // settled or voided meanwhile (read inside the unit).
    bool SettleUnionChildren(int parentBillId);
    // Backs the bill out: its stock bills first ("产品作废失败！" when they
    // cannot be), then the void mark. False when the bill is missing or a
    // step fails; nothing is then written.
    bool BackOutBill(int billId, bool upload);
    // Backs out every bill merged into the parent, all or none; false when
    // one fails.
    bool BackOutUnionChildren(int parentBillId);
    // The bills merged into the parent: id and GUID.
    QList<QPair<int, QString>> UnionChildGuids(int parentBillId) const;
    void ClearUnionChildren(int parentBillId);
    // Removes the entry's serving employees and empties its employee text;
    // true when the entry's text was emptied, false for a missing entry or a
    // failed delete.
    bool ClearEntryEmployees(int entryId);
    // Writes the entry employees dialog onto the entry they were opened for
    // and puts the employees' names into that service (kind 0) or product
    // (kind 1) entry. Refused, with nothing written, once that entry's bill
    // is settled or backed out: its employees change only through the bill
    // audit sheet.
    bool SaveEntryEmployees(int kind);
    // Makes the serving employees of a line follow the employee codes typed
    // into it ("." or ";" between codes).
    void SyncEntryEmployees(int billId, int entryId, const QString& codes);
    int InsertEntryEmployee(int billId, int entryId, int employeeId, const QString& code, const QString& name,
                            int gainType, double gainValue, Money gainMoney, bool designated);
    int DeleteEntryEmployeeRow(int rowId);
    // ---- commission of the serving employees ----
    // Works out the commission of a saved line's employees by the method of
    // employee setting 104 ("1" shared, else own) and writes it into their
    // rows; returns the employees' names joined by ";". Database errors
    // raise.
    QString CalcEntryCommission(int entryId);
    QString CalcEntryCommissionOwn(int entryId);
    QString CalcEntryCommissionShared(int entryId);
    // The commission engine of a line held in memory (the new-mode entry
    // frame, the bill audit): fills the call's money and base per employee
    // by setting 104 ("0" own, "1" shared; any other value leaves them).
    void CalcEntryCommissionCallback(TEntryCommissionCall& call) const;
    // Asks for the sale figures of the business day of the date.
    void RequestBusinessDayRefresh(int billId, const QDate& date);

    // Announces a written bill (saved, settled, backed out, deleted) once the
    // unit open on the connection commits: BillChanged then, once per bill
    // and unit; nothing when the unit rolls back.
    void AnnounceBillChanged(int billId);

    // ---- questions (read only) ----
    int GetBillSettleInfo(int billId) const;
    bool IsBillBackedOut(int billId) const;
    // Whether the bill is stored.
    bool IsBillStored(int billId) const;
    int GetBillTrialer(int billId) const;
    // The bill the bill is merged into (0 when none) and its code. A link
    // to a bill that is no longer there is no link: 0.
    int GetParentBill(int billId, QString& parentCode) const;
    struct TBillPayInfo
    {
        Money cardPaid;        // 会员储值卡
        Money balance;         // 余额
        int timesPaid = 0;     // 次卡
        int timesLeft = 0;     // 剩余次数
        Money countedReceived; // 计次结算实收额
        double points = 0;     // 积分
    };
    TBillPayInfo GetBillPayInfo(int billId) const;
    int GetBillCardID(int billId) const;
    // Whether a bill carries the code.
    bool IsBillCodeUsed(const QString& code) const;
    // The stored payment lines of a sale bill, in their order.
    struct TStoredPayment
    {
        int payMode = 0;
        Money payMoney;
        Money cashMoney;
        QString cardNo;
        QString memberName;
    };
    QList<TStoredPayment> GetBillPayments(int billId) const;
    // Kind 1: the bill's time-item payments with times left; kind 2: the
    // time accounts of the bill's card. Each as name + " 剩余次数:" + times.
    void ListCardTimeSurplus(int billId, int kind, QStringList& list) const;
    // Lines of the bill (and of the bills merged into it): false and 0 when
    // there are none.
    bool GetBillDiscountSummary(bool withChildren, int billId, Money& discountTotal) const;
    // Classic mode: the quantities of ClassicLines (0 in the new mode).
    double GetEntriesTotal() const;
    // The typed password against the stored password of the usable card.
    bool CheckCardPassword(const QString& cardId, const QString& password) const;
    int GetFirstBillID() const;
    int GetPriorBillID(int billId) const;
    int GetNextBillID(int billId) const;
    int GetLastBillID() const;

    // ---- settings (Sale 201-254) ----
    void LoadSettings();
    // The options of the item input window (Sale 231-234, 236, 241-244).
    struct TItemInputOptions
    {
        bool autoAppend = false;
        bool editAmount = true;
        bool editEmployee = true;
        int inputMode = 1; // 1 short code, 2 bar code
        bool sameAsLast = false;
        bool editPrice = false;
        bool editDiscount = false;
        bool editAfterDiscount = false;
        bool editNote = false;
    };
    TItemInputOptions ItemInputOptions() const;
    // Writes the window's options into their settings.
    void StoreItemInputOptions(const TItemInputOptions& options);
#define KORVANE_SALE_FLAG_ACCESSORS(id, key, def)                                                            \
    bool Get##key() const                                                                                    \
    {                                                                                                        \
        return m_##key;                                                                                      \
    }                                                                                                        \
    void Set##key(bool on);
#define KORVANE_SALE_INT_ACCESSORS(id, key, def)                                                             \
    int Get##key() const                                                                                     \
    {                                                                                                        \
        return m_##key;                                                                                      \
    }                                                                                                        \
    void Set##key(int value);
#define KORVANE_SALE_REAL_ACCESSORS(id, key, def)                                                            \
    double Get##key() const                                                                                  \
    {                                                                                                        \
        return m_##key;                                                                                      \
    }                                                                                                        \
    void Set##key(double value);
    KORVANE_SALE_FLAG_SETTINGS(KORVANE_SALE_FLAG_ACCESSORS)
    KORVANE_SALE_INT_SETTINGS(KORVANE_SALE_INT_ACCESSORS)
    KORVANE_SALE_REAL_SETTINGS(KORVANE_SALE_REAL_ACCESSORS)
#undef KORVANE_SALE_FLAG_ACCESSORS
#undef KORVANE_SALE_INT_ACCESSORS
#undef KORVANE_SALE_REAL_ACCESSORS

    // The round-off of a bill's after-discount total (219 and 240).
    TBillRoundOff RoundOff() const
    {
        return {m_RoundMiddleMoney, m_AutoIntGreaterThanRound};
    }
    // 202, read each time: "1" gives new bills an extra code.
    QString GetIsAutoCalcAddCode() const;
    void SetIsAutoCalcAddCode(const QString& value);
    // 203 and 204: a rate outside (0, 1] is stored and read as 1.
    double GetWomanDiscount() const
    {
        return m_womanDiscount;
    }
    void SetWomanDiscount(double value);
    double GetManDiscount() const
    {
        return m_manDiscount;
    }
    void SetManDiscount(double value);
    // 205, read each time.
    int GetSaleBillFirstFocus() const;
    void SetSaleBillFirstFocus(int value);
    // 207: the after-settle SMS text for buyers who are not members.
    QString GetAfterAccountSMS_SendContent() const
    {
        return m_afterAccountSmsContent;
    }
    void SetAfterAccountSMS_SendContent(const QString& value);
    // 209: money side of the points rate where 248 was never stored.
    double GetSetting209() const;
    // 237: the time of day a business day begins.
    QTime GetWorkdayBeginTime() const;
    void SetWorkdayBeginTime(const QTime& time);
    // 247 and 248: points and money side of the points rate; a value not
    // above 0 is stored as 1; 248 read as 0 takes 209.
    double GetCentExchangeIntegral() const
    {
        return m_centExchangeIntegral;
    }
    void SetCentExchangeIntegral(double value);
    double GetCentExchangeMoney() const
    {
        return m_centExchangeMoney;
    }
    void SetCentExchangeMoney(double value);

    // The after-settle SMS template for members (vhrValue1 of row 207); an
    // older stored text reads as the default deduction template.
    QString GetAfterAccountSMSTemplate() const;
    void SetAfterAccountSMSTemplate(const QString& text);
    static QString DefaultAfterAccountSMSTemplate();

    // The nine options of the consume-item input window.
    struct TConsumeItemInputOptions
    {
        bool autoAppendItem = false;            // 231
        bool amountAtTimeChange = true;         // 232
        bool gainEmployeeAtTimeSet = true;      // 233
        int inputMode = 1;                      // 234
        bool newItemSameLastItem = false;       // 236
        bool priceAtTimeChange = false;         // 241
        bool discountAtTimeChange = false;      // 242
        bool afterDiscountAtTimeChange = false; // 243
        bool noteAtTimeChange = false;          // 244
    };
    TConsumeItemInputOptions GetConsumeItemInputOptions() const;
    void SaveConsumeItemInputOptions(const TConsumeItemInputOptions& options);

    // ---- bill and extra codes ----
    // The query of the highest bill code so far (the recorded start code
    // after all bills were cleared).
    TConstSql GetMaxBillCodeSql() const;
    // The next bill code by the rule "前台收银单据号"; "000001" when the rule
    // gives nothing.
    QString NewBillCode() const;
    // The extra code of the newest coded bill, else of the bills of today,
    // else (a new day) of the last day with bills, else the largest; empty
    // when none. Errors end the search with what was found.
    void GetLastAddCode(bool& newDay, QString& code) const;
    // Empty unless setting 202 is "1": the last extra code + 1, else the
    // date of today followed by "0001" with a message naming it and the bill
    // date. Empty on any error.
    void GetNextAddCode(QString& code, const QDate& billDate) const;
    // True when the code is empty, setting 221 is off, or no other live bill
    // carries it.
    bool IsAddCodeFree(int billId, const QString& code) const;
    void SetBillCodeStart(const QString& beginBillCode, const QString& beginAddCode,
                          const QDateTime& beginTime);
    void GetBillCodeStart(QString& beginAddCode, QDateTime& beginTime, QString& beginBillCode) const;
    // With setting 213 on, a date before the last bill's date is refused
    // with the message.
    bool CheckBillDate(QString& message, const QDateTime& date) const;
    QDateTime GetLastBillDate() const;
    // The business day of the date: from its workday begin time to one
    // second before the next day's.
    void GetWorkdayRange(QDateTime& start, QDateTime& end, const QDate& date) const;
    // The business status query over the settled live bills whose fill date
    // lies in the days from date1 to date2. Its text goes into the list (when
    // given) and into sql; params (when given) get @date1 and @date2.
    void PrepareSaleStatusQuery(QStringList* lines, TDAOParams* params, const QDateTime& date1,
                                const QDateTime& date2, QString& sql) const;

    // The columns of the window's bill find list: field, caption, format.
    struct TFindColumn
    {
        QString field;
        QString caption;
        QString format;
    };
    static QList<TFindColumn> SaleBillFindColumns();
    static QString SaleBillFindSql();

signals:
    // A bill was written and its unit committed (see AnnounceBillChanged).
    void BillChanged(int billId);

private:
    QSqlDatabase connection() const;
    bool newMode() const;
    int editState() const;
    void setEditState(int state);
    void wireDataSets();
    // Runs the request to another module after the open unit commits.
    void queueRequest(std::function<void()> request);
    void clearEntryEmployees(int entryId, bool& emptied);
    // linesGoing: the bill's lines are deleted in the same unit, so the
    // turnover rebuild is asked at once (see DeleteBill).
    bool backOut(int billId, bool upload, bool linesGoing = false);
    // The bills merged into the parent, with their fill dates.
    QList<QPair<int, QDate>> unionChildren(int parentBillId) const;
    QString calcSavedLine(int entryId, bool shared);
    void installWorkdayBeginTime();

    // What is stored of the open bill as this desk loaded or last saved it.
    static TLoadedState loadedState(int billId, bool withMerged);
    // Taken outside a unit, when the bill is opened.
    TLoadedState takeLoadedState(int billId) const;
    bool hasMergedBills(int billId) const;
    // Inside the unit of a save of the stored bill, after its lines: the
    // totals of the bill it is merged into, or of the bills merged into it
    // and its own, follow their stored lines.
    void storeMergeTotals(int billId);
    // Its lines and, with withMerged, the lines of the bills merged into it.
    static TLoadedState linesState(int billId, bool withMerged);

    // ---- another window of this program writes on the open bill
    // (DM_Sale_OwnWrites.cpp): its code given again, its card's number
    // exchanged. The bill's own row follows the write where this desk has
    // not edited the same field; otherwise the next save is refused,
    // naming what this program changed. ----
    bool HoldsOneOf(const QSqlDatabase& db, const QList<TOwnRecord>& records) const override;
    bool ReadsAsHeld(const QSqlDatabase& db) override;
    void FollowOwnWrite(const QSqlDatabase& db, const QString& what) override;
    // The lines as they read right before that write.
    TLoadedState m_linesBeforeOwnWrite;
    void adoptSavedBill(int billId);
    void refuseSave(int billId, const QString& message);

    ISaleBillWindow* m_window = nullptr;
    bool m_newMode = false;
    TLoadedState m_loaded;
    int m_loadedBillId = 0;
    int m_refusedAsChanged = 0;
    TBatchDataSet* m_bill = nullptr;
    TBatchDataSet* m_serviceEntries = nullptr;
    TBatchDataSet* m_productEntries = nullptr;
    TBatchDataSet* m_entryEmployees = nullptr;
    int m_entryEmployeesEditState = 0;
    int m_entryEmployeesEntryId = 0;
    int m_entryEmployeesBillId = 0;
    std::unique_ptr<TDBTableEx> m_navigator;
    // Classic mode: the stored lines of the bills merged into the open bill.
    QList<TSaleEntry> m_mergedLines;

#define KORVANE_SALE_SETTING_MEMBER(id, key, def) decltype(def) m_##key = def;
    KORVANE_SALE_FLAG_SETTINGS(KORVANE_SALE_SETTING_MEMBER)
    KORVANE_SALE_INT_SETTINGS(KORVANE_SALE_SETTING_MEMBER)
    KORVANE_SALE_REAL_SETTINGS(KORVANE_SALE_SETTING_MEMBER)
#undef KORVANE_SALE_SETTING_MEMBER
    double m_womanDiscount = 1;
    double m_manDiscount = 1;
    QString m_afterAccountSmsContent;
    QString m_afterAccountSmsTemplate;
    double m_centExchangeIntegral = 1;
    double m_centExchangeMoney = 1;
    std::atomic<int> m_workdayBeginMs{0};
};

extern TDM_Sale* DM_Sale;
