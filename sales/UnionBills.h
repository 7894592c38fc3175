#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

// The links of merged bills (合单): a merged bill's intParentBillID holds the
// bill it is settled with. One level only: a bill with merged bills of its
// own is never merged, and a merged bill receives none. A link to a bill
// that is no longer there counts as no link.
class TUnionBills
{
public:
    struct TBill
    {
        int id = 0;
        QString code;
        QString addCode;
        QDateTime createTime;
    };

    // An empty bill made on the spot for a walk-in guest.
    struct TEmptyBill
    {
        QString billCode;
        QString addCode;
        int buyerType = 1; // 1 散客女, 2 散客男
        QString buyerName;
        QDateTime createTime;
        int operatorId = 0;
        QString operatorName;
        // The next free bill code, asked inside the saving unit when another
        // program has taken billCode meanwhile.
        std::function<QString()> nextCode;
    };

    explicit TUnionBills(const QSqlDatabase& db) : m_db(db) {}

    // The bills merged into the parent.
    QList<TBill> MergedBills(int parentBillId) const;
    // The bills that may join the parent: never settled, live, not merged,
    // without merged bills, not the parent itself and, when lastTime is
    // valid, created after it; newest first.
    QList<TBill> Candidates(int parentBillId, const QDateTime& lastTime) const;
    // Whether the bill may still receive merged bills: it is there and
    // neither settled, voided, audited nor merged into another bill.
    bool IsOpenParent(int parentBillId) const;
    // Writes the changed links in one unit of work: the bills in mergedNow
    // that were not in mergedBefore join the parent, the bills of
    // mergedBefore no longer in mergedNow leave it. True when any link was
    // written. In the same unit the parent's totals become those of its
    // lines and of the lines of the bills merged into it now, and a bill
    // that left keeps the totals of its own lines (BillLines::StoreTotals).
    // Inside the unit it reads again what the change is based on, since
    // another workstation may have changed it while the lists were shown:
    // the parent is an open parent (IsOpenParent) whose merged bills are
    // still those of mergedBefore, and every bill joining or leaving is
    // there, neither settled, voided nor audited; a joining bill is merged
    // nowhere and has no merged bills of its own. When any of them changed
    // it raises EChangedElsewhere naming the bill and what changed, and
    // nothing is written. Database errors raise EKorvaneError, nothing
    // written either.
    bool SaveLinks(int parentBillId, const QList<TBill>& mergedBefore, const QList<TBill>& mergedNow) const;
    // Inside the unit that settles the parent: raises EChangedElsewhere
    // when a bill merged into it was settled or voided (by another
    // workstation: a merged bill is settled only with its parent).
    void RequireMergedBillsOpen(int parentBillId) const;
    // Stores an unsettled empty bill at once (not merged); its id.
    // The bill's code is checked inside the unit that saves it and taken
    // again once when another bill holds it; bill.billCode is the code saved.
    int AddEmptyBill(TEmptyBill& bill) const;
    // Removes bills made by AddEmptyBill that still have no lines and no
    // merged bills.
    void DeleteEmptyBills(const QList<int>& ids) const;

private:
    QList<TBill> read(const QString& sql, const QVariantMap& values) const;

    QSqlDatabase m_db;
};
