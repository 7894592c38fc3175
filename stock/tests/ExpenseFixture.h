/*
 * Fixes the local clock first, then opens the home and fills the globals DMSys and DM_Expense; the
 * destructor takes these down in reverse. Because the globals and the clock are shared, only one
 * fixture may live at a time. Day refreshes asked for through the module's hook are logged in
 * refreshes as group and date, for a test to compare. addBill goes round the module and writes its
 * rows by SQL.
 */
#pragma once

// The program folder, clock, operator and expense module of the expense
// tests, with a writer of bills as they stand after the bill window and the
// audit (dates as stored, lines of amounts).
#include "core/DMSys.h"
#include "core/RunDateTime.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "stock/DM_Expense.h"

#include <QDate>
#include <QList>
#include <QVariant>
#include <memory>
#include <utility>

class ExpenseFixture
{
public:
    static QDateTime clock() { return QDateTime(QDate(2025, 6, 10), QTime(10, 0, 0)); }
    static QDate day() { return clock().date(); }

    ExpenseFixture()
    {
        TRunDateTime::SetLocalClock([] { return clock(); });
        home = std::make_unique<TestHome>();
        DMSys = new TDMSys;
        DMSys->SetCurrentUser({QStringLiteral("7"), QStringLiteral("出纳"), QStringLiteral("3"), QString()});
        DM_Expense = new TDM_Expense;
        // The hook captures this, so the module must not outlive the fixture; the destructor
        // deletes it before the members go.
        DM_Expense->StartBusinessDayRefresh = [this](int group, const QDate& date) {
            refreshes << qMakePair(group, date);
        };
    }
    ~ExpenseFixture()
    {
        delete DM_Expense;
        delete DMSys;
        DMSys = nullptr;
        home.reset();
        TRunDateTime::SetLocalClock({});
    }

    // Voided bills keep their audit time and gain a back-out time; Deleted ones are audited too,
    // with intIsDel set to 1.
    enum State
    {
        Unaudited,
        Audited,
        Voided,
        Deleted
    };

    // A bill of the type (null: no type) dated at the time, with one line per
    // amount, in the state given.
    static int addBill(const QVariant& type, const QDateTime& date, const QList<double>& amounts,
                       State state = Audited)
    {
        // Braced values are evaluated left to right, so the GUID uses the number already raised
        // for the code: the first bill gets 000001 and {G-1}.
        TestSql::exec(QStringLiteral("insert into Expense_Bill (vhrBillCode, dtmBillDate, intBillType, intIsDel,"
                                     " dtmAuditTime, dtmBackOutTime, uGUID) values (?, ?, ?, ?, ?, ?, ?)"),
                      {QStringLiteral("%1").arg(++s_code, 6, 10, QLatin1Char('0')),
                       date.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), type, state == Deleted ? 1 : 0,
                       state == Unaudited ? QVariant(QMetaType(QMetaType::QString))
                                          : QVariant(QStringLiteral("2025-06-10 11:00:00")),
                       state == Voided ? QVariant(QStringLiteral("2025-06-10 12:00:00"))
                                       : QVariant(QMetaType(QMetaType::QString)),
                       QStringLiteral("{G-%1}").arg(s_code)});
        const int bill = TestSql::value(QStringLiteral("select max(intID) from Expense_Bill")).toInt();
        for (double a : amounts)
            TestSql::exec(QStringLiteral("insert into Expense_BillEntry (intBillID, vhrItemName, decPayMoney,"
                                         " intProperty) values (?, '房租', ?, 1)"),
                          {bill, a});
        return bill;
    }

    static QDateTime at(const QDate& d, int h, int m = 0, int s = 0) { return QDateTime(d, QTime(h, m, s)); }

    std::unique_ptr<TestHome> home;
    QList<QPair<int, QDate>> refreshes;

private:
    static inline int s_code = 0;
};
