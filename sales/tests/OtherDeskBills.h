#pragma once

// Another workstation's work on the sale bills of the same database file:
// a connection of its own doing what that desk's program writes (a bill
// deleted, settled in cash, backed out, its lines or its remark changed, a
// card charged or topped up), each in a unit of its own.
#include "core/DBHelper.h"
#include "core/Money.h"
#include "core/dm_DAO.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <memory>

// The busy time-out is the connection's wait for a database another
// connection holds: a short one makes a write fail at once.
class OtherDeskBills
{
public:
    explicit OtherDeskBills(int busyMs = 20000)
    {
        QSqlDatabase db = TDBHelper::OpenConnection(TDBHelper::BuildConnectionString(), kName, busyMs);
        m_dao = std::make_unique<Tdm_DAO>();
        m_dao->BindConnection(db);
    }
    ~OtherDeskBills()
    {
        m_dao.reset();
        QSqlDatabase::database(kName, false).close();
        QSqlDatabase::removeDatabase(kName);
    }
    OtherDeskBills(const OtherDeskBills&) = delete;
    OtherDeskBills& operator=(const OtherDeskBills&) = delete;

    // The statements in one unit of its own; the error text, empty when it
    // committed.
    QString Write(const QStringList& statements, const QVariantList& binds = {})
    {
        QSqlDatabase db = QSqlDatabase::database(kName, false);
        QSqlQuery begin(db);
        if (!begin.exec(QStringLiteral("begin immediate")))
            return begin.lastError().text();
        for (const QString& sql : statements) {
            QSqlQuery q(db);
            q.prepare(sql);
            for (int i = 0; i < binds.size() && i < sql.count(QLatin1Char('?')); ++i)
                q.addBindValue(binds.at(i));
            if (!q.exec()) {
                const QString error = q.lastError().text();
                QSqlQuery(db).exec(QStringLiteral("rollback"));
                return error;
            }
        }
        QSqlQuery commit(db);
        return commit.exec(QStringLiteral("commit")) ? QString() : commit.lastError().text();
    }
    // The bill deleted with its lines, as its delete leaves an unsettled
    // bill.
    QString DeleteBill(int billId)
    {
        return Write({"delete from Sale_EntryEmployee where intSaleBillID = ?",
                      "delete from Sale_BillEntry where intBillID = ?",
                      "delete from Sale_Bill where intID = ?"},
                     {billId});
    }
    // The bill settled in cash for its receivable by 收银员乙.
    QString SettleInCash(int billId)
    {
        return Write(
            {"insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney,"
             " decCashMoney) select 1, intID, 1, decAccountReceivable, decAccountReceivable"
             " from Sale_Bill where intID = ?",
             "update Sale_Bill set intIsAccount = 1, intAccountManID = 6, vhrAccountMan = '收银员乙',"
             " dtmAccountTime = '2025-03-05 10:01:00' where intID = ?"},
            {billId, billId});
    }
    QString BackOut(int billId)
    {
        return Write({"update Sale_Bill set intBackOut = 1, vhrBackOutMan = '收银员乙' where intID = ?"},
                     {billId});
    }
    // The first line's quantity set to 3; the bill's totals follow its
    // lines, as the other desk's save writes them, and so do those of a
    // bill it is merged into (kParentTotals).
    QString ChangeLine(int billId)
    {
        return Write({"update Sale_BillEntry set decAmount = 3, decTotal = 3 * decPrice,"
                      " decDiscountTotal = 3 * decPrice where intID = (select min(intID) from Sale_BillEntry"
                      " where intBillID = ?)",
                      kTotals, kParentTotals},
                     {billId});
    }
    QString AddLine(int billId, int itemId)
    {
        return Write(
            {"insert into Sale_BillEntry (intBillID, intItemID, intItemType, decAmount, decPrice,"
             " decTotal, decDiscount, decDiscountTotal, vhrItemCode, vhrItemName) select ?, intID, 1, 1,"
             " decOutPrice, decOutPrice, 1, decOutPrice, vhrCode, vhrName from ProductItem where intID = ?",
             kTotals, kParentTotals},
            {billId, itemId});
    }
    QString RemoveLine(int billId)
    {
        return Write({"delete from Sale_BillEntry where intID = (select min(intID) from Sale_BillEntry"
                      " where intBillID = ?)",
                      kTotals, kParentTotals},
                     {billId});
    }
    QString ChangeRemark(int billId)
    {
        return Write({"update Sale_Bill set vhrRemark = '乙台备注' where intID = ?"}, {billId});
    }
    // Above 0 a top-up onto the card, below 0 a sale charged to it.
    void MoveCard(int card, Money amount)
    {
        if (amount > Money())
            m_dao->DepositToCardMoney(card, "K900", amount, amount);
        else
            m_dao->ChargeCardMoneyForSale(card, -amount, "Y900", QStringLiteral("收银员乙"));
    }
    // What another desk does to the bill, by name; the error text.
    QString Act(const QString& action, int billId, int card, int itemId)
    {
        if (action == QLatin1String("delete"))
            return DeleteBill(billId);
        if (action == QLatin1String("settle in cash"))
            return SettleInCash(billId);
        if (action == QLatin1String("back out"))
            return BackOut(billId);
        if (action == QLatin1String("change a line"))
            return ChangeLine(billId);
        if (action == QLatin1String("add a line"))
            return AddLine(billId, itemId);
        if (action == QLatin1String("remove a line"))
            return RemoveLine(billId);
        if (action == QLatin1String("change the remark"))
            return ChangeRemark(billId);
        if (action == QLatin1String("charge the card")) {
            MoveCard(card, Money::fromInt(-50));
            return QString();
        }
        if (action == QLatin1String("top the card up")) {
            MoveCard(card, Money::fromInt(100));
            return QString();
        }
        return QStringLiteral("unknown action ") + action;
    }

    // The bill taken out of the bill it is merged into, whose totals then
    // leave out its lines, as the other desk's 排除帐单 writes them.
    QString TakeOut(int billId)
    {
        return Write(
            {"update Sale_Bill set decSaleTotal = decSaleTotal - (select coalesce(sum(decTotal), 0)"
             " from Sale_BillEntry where intBillID = ?), decDiscountTotal = decDiscountTotal -"
             " (select coalesce(sum(decDiscountTotal), 0) from Sale_BillEntry where intBillID = ?),"
             " decAccountReceivable = decAccountReceivable - (select coalesce(sum(decDiscountTotal), 0)"
             " from Sale_BillEntry where intBillID = ?)"
             " where intID = (select intParentBillID from Sale_Bill where intID = ?)",
             "update Sale_Bill set intParentBillID = null where intID = ?"},
            {billId, billId, billId, billId});
    }
    // The bill merged into the parent, whose totals then count its lines,
    // as the other desk's 合单 writes them.
    QString MergeInto(int billId, int parentId)
    {
        return Write({"update Sale_Bill set intParentBillID = ? where intID = ?", kParentTotals},
                     {parentId, billId});
    }

private:
    // Every bill with merged bills: the totals of its lines and theirs.
    static constexpr const char* kParentTotals =
        "update Sale_Bill set decSaleTotal = (select coalesce(sum(e.decTotal), 0) from Sale_BillEntry e"
        " where e.intBillID = Sale_Bill.intID or e.intBillID in (select c.intID from Sale_Bill c"
        " where c.intParentBillID = Sale_Bill.intID)), decDiscountTotal = (select"
        " coalesce(sum(e.decDiscountTotal), 0) from Sale_BillEntry e where e.intBillID = Sale_Bill.intID"
        " or e.intBillID in (select c.intID from Sale_Bill c where c.intParentBillID = Sale_Bill.intID)),"
        " decAccountReceivable = (select coalesce(sum(e.decDiscountTotal), 0) from Sale_BillEntry e"
        " where e.intBillID = Sale_Bill.intID or e.intBillID in (select c.intID from Sale_Bill c"
        " where c.intParentBillID = Sale_Bill.intID))"
        " where exists (select 1 from Sale_Bill c where c.intParentBillID = Sale_Bill.intID)";
    static constexpr const char* kName = "desk_b";
    static constexpr const char* kTotals =
        "update Sale_Bill set decSaleTotal = (select coalesce(sum(e.decTotal), 0) from Sale_BillEntry e"
        " where e.intBillID = Sale_Bill.intID), decDiscountTotal = (select coalesce(sum(e.decDiscountTotal), "
        "0)"
        " from Sale_BillEntry e where e.intBillID = Sale_Bill.intID), decAccountReceivable = (select"
        " coalesce(sum(e.decDiscountTotal), 0) from Sale_BillEntry e where e.intBillID = Sale_Bill.intID)"
        " where intID = ?";
    std::unique_ptr<Tdm_DAO> m_dao;
};
