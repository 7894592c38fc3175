#pragma once

#include "core/QueryCondition.h"
#include "core/WriteChecks.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <memory>

class TDBTableEx;

// One counted product of a take-stock bill.
struct TTakeStockEntry
{
    int Id = 0; // 0: not stored yet
    int MaterialId = 0;
    QString MaterialCode;
    QString MaterialName;
    QString MaterialType;
    QString Size; // the product's size (规格)
    QString Model;
    QVariant Unit;
    QString UnitName;
    QVariant AccountAmt; // the product's stock when it was added
    QVariant TrueAmt;    // the counted amount; null until typed
    QVariant AmountDiff; // counted - book; null while nothing is counted
};

// A take-stock bill (库存盘点) with its entries, as the window edits it.
struct TTakeStockBill
{
    int Id = 0; // 0: a new bill
    QString BillCode;
    QDate BillDate;
    int AccountYear = 0;
    int AccountPeriod = 0;
    QVariant CheckerId;
    QString CheckerCode;
    QString CheckerName;
    QVariant OperatorId;
    QString OperatorCode;
    QString OperatorName;
    QString Remark;
    int CreateManId = 0;
    QString CreateMan;
    QDateTime CreateTime;
    int EditManId = 0;
    QString EditMan;
    QDateTime EditTime;
    int AuditManId = 0;
    QString AuditMan;
    QDateTime AuditTime;
    int BackOutManId = 0;
    QString BackOutMan;
    QDateTime BackOutTime;
    QList<TTakeStockEntry> Entries;
    // What LoadBill read, which SaveBill writes over (shared by copies).
    TLoadedState Loaded;

    bool IsAudited() const { return AuditManId > 0; }
    bool IsBackedOut() const { return BackOutManId > 0; }
};

// Stock taking: numbering, saving and deleting take-stock bills, the tests
// of their state and lines, the audit that turns the counted differences
// into stock-gain and stock-loss bills, the back-out that voids those bills
// again, and moving between the bills. Created once by the start-up sequence
// and reached through the global DM_Material_TakeStock.
class TDM_Material_TakeStock : public QObject
{
    Q_OBJECT
public:
    // What the audit does with a line whose difference is 0 (setting 413).
    enum AmountDiffMode
    {
        RefuseZeroDiff = 0,
        DeleteZeroDiff = 1,
        KeepZeroDiff = 2
    };

    explicit TDM_Material_TakeStock(QObject* parent = nullptr);
    ~TDM_Material_TakeStock() override;

    // ---- setting 413 (category "Material") ----
    void LoadSettings();
    int GetAmountDiffNotValueMode() const { return m_amountDiffMode; }
    void SetAmountDiffNotValueMode(int mode);

    // The next code under the rule "库房单据号" after the highest code of the
    // take-stock bills; "000001" when the generator gives nothing.
    QString NextBillCode() const;

    // ---- state ----
    bool IsAudited(int billId) const;
    bool IsBackedOut(int billId) const;
    // Raise "单据已审核" or "单据已作废"; true otherwise.
    bool CheckCanEdit(int billId) const;
    bool CheckCanDelete(int billId) const;
    // The test of the stored lines: "没有库存盘点明细" without lines; with
    // setting 413 at 0, "差异数量不能为0" at a line without difference.
    // Changes nothing (the audit removes the lines that setting 413 at 1
    // drops); true otherwise.
    bool CheckEntries(int billId) const;
    // The stored lines without difference, which the audit removes when
    // setting 413 is 1.
    QList<int> ZeroDiffEntryIds(int billId) const;

    // Audits the bill in one unit of work: the line test (setting 413 at 1
    // drops the lines without difference here), the audit stamp, and the
    // audited stock-gain and stock-loss bills. Raises the refusal ("单据已审核",
    // "单据已作废", the line test's) or the failure, writing nothing; false
    // when there is no such bill. With the state the window loaded
    // (TTakeStockBill::Loaded), raises EChangedElsewhere, writing nothing,
    // when the bill was deleted or its head or lines changed since then.
    bool AuditBill(int billId, const TLoadedState& loaded = TLoadedState());
    // Raise "单据未审核", "单据已经作废", or with setting 926 on and a bill
    // date other than the business date "只能作废当天的单据"; true otherwise.
    bool CheckCanBackOut(int billId) const;
    // Voids the stock bills the audit wrote and stamps the bill voided, in
    // one unit of work. Raises the refusal of CheckCanBackOut, and
    // "作废盘点结果单据失败" (writing nothing) when one of the stock bills
    // cannot be voided; false when there is no such bill.
    bool BackOutBill(int billId);
    // The bill date; invalid when there is no such bill.
    QDate GetBillDate(int billId) const;

    // ---- bills ----
    // The bill with its lines, oldest line first, and its loaded state;
    // false when there is none.
    bool LoadBill(int billId, TTakeStockBill& bill) const;
    // Saves the head and the lines in one unit of work and answers the id.
    // A new bill draws its code here (written back into the bill) and gets
    // the creator; a stored one the editor and the time. Lines of the
    // stored bill that the bill no longer holds are removed; lines without
    // a product are dropped. The period columns take the bill date's year
    // and month, the checker's and the operator's code and name come from
    // the employee module. Raises, writing nothing, when the bill is
    // audited or voided, holds a product twice ("产品 %1 %2 在盘点明细中重复")
    // or the database refuses; EChangedElsewhere when the bill was deleted
    // ("单据已被其他工作站删除") or its head or lines changed ("单据已被其他
    // 工作站修改，请重新打开") since LoadBill read it. What it stored becomes
    // the bill's loaded state.
    int SaveBill(TTakeStockBill& bill);
    // Removes the bill and its lines in one unit of work; raises the
    // refusal of CheckCanDelete, then EChangedElsewhere as AuditBill does.
    void DeleteBill(int billId, const TLoadedState& loaded = TLoadedState());

    // The entry of a product as counting starts: its names, unit and its
    // stock now as the book amount; nothing counted. False when the id is
    // not a product.
    static bool EntryOfProduct(int productId, TTakeStockEntry& entry);
    // The difference of a counted amount: null when nothing is counted,
    // else counted - book.
    static QVariant Difference(const QVariant& trueAmt, const QVariant& accountAmt);
    // The first line of the other lines (all but skipRow) holding the
    // product; -1 when none.
    static int RowOfProduct(const QList<TTakeStockEntry>& entries, int productId, int skipRow = -1);

    // ---- moving ----
    int FirstBillId() const;
    int PriorBillId(int billId) const;
    int NextBillId(int billId) const;
    int LastBillId() const;
    // The bill of exactly that code; 0 when none.
    int FindBillIdByCode(const QString& code) const;

    // The search list: its source text and columns (ids, codes and the
    // depot hidden).
    static QString FindSql();
    static TQueryFieldList FindFields();

private:
    QSqlDatabase connection() const;
    TDBTableEx& navigator() const;
    void checkNoRepeat(const QList<TTakeStockEntry>& entries) const;
    // The stored bill may be edited and is as it was loaded.
    void checkBillEditable(const QSqlDatabase& db, const TTakeStockBill& bill) const;
    void stampBill(TTakeStockBill& bill) const;

    int m_amountDiffMode = RefuseZeroDiff;
    mutable std::unique_ptr<TDBTableEx> m_navigator;
    mutable QString m_navigatorConnection;
};

extern TDM_Material_TakeStock* DM_Material_TakeStock;
