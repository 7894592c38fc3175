#pragma once

#include "core/Money.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>

// The commissions earned on card issues and top-ups
// (Member_CardOperateGainDetails) and the card operations they belong to
// (Card_OperateRecords): the lists of the details report, the validity
// switch and the replacement of one operation's commissions.
class TCardOperateGainDetails
{
public:
    struct Filter
    {
        bool AllDates = true;
        QDate Begin;
        QDate End;
        int Kind = 0;     // 0 any, 1 card issue, 2 top-up
        int Employee = 0; // 0 any
        int State = 0;    // 0 any, 1 valid, 2 invalid
        bool OnlyWithGain = true;
    };
    struct Detail
    {
        int Id = 0;
        int OperateRecordId = 0;
        QDateTime Time;
        int Kind = 0;
        QString CardTypeName;
        QString CardNo;
        int CardId = 0;
        int EmployeeId = 0;
        QString EmployeeName;
        QVariant Amount, Rate, Value, Money;
        bool Valid = true;
        // The split by kind: fixed amount, base (only for a rate) and rate.
        QVariant IssueFixed, IssueBase, IssueRate, TopUpFixed, TopUpBase, TopUpRate;
    };
    struct Operation
    {
        int Id = 0;
        QDateTime Time;
        int Type = 0;
        QString CardNo;
        QString CardType;
        int CardId = 0;
        QVariant Money;
    };
    // One new commission of an operation.
    struct NewGain
    {
        int EmployeeId = 0;
        double Rate = 0;
        ::Money Fixed;
    };

    explicit TCardOperateGainDetails(const QSqlDatabase& db);

    QList<Detail> Details(const Filter& filter) const;
    QList<Operation> Operations(const Filter& filter) const;
    void SetValid(int detailId, bool valid);
    // The commissions of an operation in their stored order.
    QList<Detail> DetailsOfOperation(int operateRecordId) const;
    // Replaces the operation's commissions by new valid rows in one unit of
    // work: the old ones stay when anything fails. write adds the new rows.
    void ReplaceCommission(int operateRecordId, const std::function<void()>& write);

private:
    QSqlDatabase m_db;
};
