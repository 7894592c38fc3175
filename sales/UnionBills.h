#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

// The links of merged bills (合单): a merged bill's intParentBillID holds the
// bill it is settled with. One level only: a bill with merged bills of its
// own is never merged, and a merged bill receives none.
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
    // Writes the changed links in one unit of work: the bills in mergedNow
    // that were not in mergedBefore join the parent (unless they gained
    // merged bills of their own meanwhile), the bills of mergedBefore no
    // longer in mergedNow leave it. True when any link was written.
    // Database errors raise EKorvaneError and nothing is written.
    bool SaveLinks(int parentBillId, const QList<int>& mergedBefore, const QList<int>& mergedNow) const;
    // Stores an unsettled empty bill at once (not merged); its id.
    // The bill's code is checked inside the unit that saves it and taken
    // again once when another bill holds it; bill.billCode is the code saved.
    int AddEmptyBill(TEmptyBill& bill) const;
    // Removes bills made by AddEmptyBill that still have no lines.
    void DeleteEmptyBills(const QList<int>& ids) const;

private:
    QList<TBill> read(const QString& sql, const QVariantMap& values) const;

    QSqlDatabase m_db;
};
