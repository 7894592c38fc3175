// Two programs on one database work at random for a while
// (KORVANE_DESKS_SECONDS, 20 by default; set it to run for minutes by hand,
// with QTEST_FUNCTION_TIMEOUT in milliseconds above it, as the test's
// watchdog stops it after five minutes). Each desk is a process of its own
// (this executable run as SaleRandomDeskWorker) driving the program's data
// modules without windows, on bills and cards of both desks: the front
// desk saves, settles, edits and deletes bills, merges bills into others
// (合单) and takes them out again (排除帐单), settling merged bills with
// their parent; the cards room tops up money, time and package cards,
// withdraws from them and returns them; the stock room saves, edits,
// audits and deletes stock and expense bills. A desk may be refused (the
// other desk deleted, settled, merged or changed the bill or card since),
// never anything else. Members pay from money cards, an old time card (次卡)
// and a package card (套餐卡, its cuts through 计次结算, the rest in cash).
// Afterwards no pay line, ledger row or stock bill names a bill that is
// gone; every settled bill is paid once, for its receivable, from what its
// pay lines say (a merged bill through its parent, never also on its own),
// in times where a card paid in times; every bill with merged bills stores
// its lines' totals; no unsettled bill has a payment; no money or times lie
// on a returned card; every audited bill is stored as it was audited.
#include "cards/AccountRecords.h"
#include "cards/CardDepositWithdrawal.h"
#include "cards/MemberCardManage.h"
#include "cards/dm_AccountMgr.h"
#include "core/DMSys.h"
#include "core/DM_BaseData.h"
#include "core/WriteChecks.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ErrorOf.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestSql.h"
#include "members/DM_Member.h"
#include "members/DM_Model_Member.h"
#include "members/MemberController.h"
#include "sales/BillMultiPay.h"
#include "sales/DM_Sale.h"
#include "sales/SaleBillCommands.h"
#include "sales/SaleBillController.h"
#include "sales/SaleBillSettle.h"
#include "sales/SvrItemEntryModel.h"
#include "sales/UnionBills.h"
#include "sales/tests/HeadlessDesk.h"
#include "sales/tests/PaymentRig.h"
#include "sales/tests/SaleTestData.h"
#include "sales/tests/SettledBillChecks.h"
#include "stock/DM_Expense.h"
#include "stock/DM_Material.h"
#include "stock/MaterialBillEntries.h"
#include "stock/MaterialBillStore.h"

#include "core/testsupport/TestRegistry.h"
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QThread>
#include <QtTest>
#include <memory>

namespace tst_SaleDesksAtRandom_unit {

using AccountTest::scalar;
using TestSql::exec;
using TestSql::rows;

namespace {

const QString kCardPassword = QStringLiteral("123456");
constexpr int kDefaultSeconds = 20;
constexpr double kDeposit = 1000000;

// What a desk may be told while the other desk works on the same bills and
// cards: a refusal naming what the other desk changed, the save's note,
// never a failure.
bool expectedMessage(const QString& text)
{
    // Another desk deleted, changed, settled, backed out or merged the
    // bill, or paid from its card, since this desk read it; or it saved
    // what the checks before the save and the settle meet (an extra code
    // taken, the bill's totals); and the note of a save.
    static const QStringList patterns{
        "单据已被其他工作站删除",
        "单据已被其他工作站修改，请重新打开",
        "单据已被其他工作站结算",
        "单据已被其他工作站作废",
        "单据已结算,不能保存！",
        "单据已作废,不能保存！",
        "此单据已经结算！",
        "单据已作废！",
        "卡余额已变更.*",
        "会员卡已被其他工作站删除",
        "不能结算,当前单据已经被.*合单了",
        "附加号无效,附加号重复了!",
        "折后金额合计不正确,请重试\\.",
        "结算金额不正确,请重试\\.",
        "保存成功\\.单据号:\\d+",
    };
    static const QRegularExpression expected(QStringLiteral("^(%1)$").arg(patterns.join(QLatin1Char('|'))));
    return expected.match(text).hasMatch();
}

// The delete's refusals of a bill the other desk deleted, changed or
// settled.
bool expectedDeleteRefusal(const QString& text)
{
    return text == QStringLiteral("单据已被其他工作站删除") ||
           text == QStringLiteral("单据已被其他工作站修改，请重新打开") ||
           text == QStringLiteral("不能删除,单据已结算.") || text == QStringLiteral("不能删除,单据已作废.");
}

// What a desk did, by kind ("save", "settle", "refused: ...", ...), what
// nobody expects, and what it audited with the figures it saw.
struct DeskLog
{
    QMap<QString, int> counts;
    QStringList faults;
    // "M<id>=<quantity>" of a stock bill, "E<id>=<total>" of an expense bill.
    QStringList audited;

    // A refusal counted by its shape: codes and figures left out.
    void refused(const QString& text)
    {
        static const QRegularExpression code(QStringLiteral("【[^】]*】"));
        static const QRegularExpression figure(QStringLiteral("[0-9][0-9.]*"));
        QString shape = text;
        shape.replace(code, QStringLiteral("【】")).replace(figure, QStringLiteral("#"));
        ++counts[QStringLiteral("refused: ") + shape.left(24)];
    }
};

// A refusal raised inside a unit: it names the other workstation or what it
// changed on a card.
bool namesOtherDesk(const QString& text)
{
    return text.contains(QStringLiteral("其他工作站")) || text.startsWith(QStringLiteral("卡余额已变更："));
}

// The stock room's own refusals of a bill that is audited or voided now:
// it was not when the desk loaded it, so the other desk did it. (Its saves
// and deletes test the status before the loaded state, with these texts.)
bool statusRefusal(const QString& text)
{
    static const QStringList texts{"不能删除 单据已审核或已作废", "单据已审核或已作废,不能保存！",
                                   "单据已审核,不能保存！", "单据已作废,不能保存！", "不能保存!"};
    return texts.contains(text);
}

// Runs one piece of work: a refusal because another desk changed what it was
// based on is counted, any other failure is a fault. True when it ran
// through.
bool attempt(DeskLog& log, const QString& kind, const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const EChangedElsewhere& e) {
        if (namesOtherDesk(ErrorText(e)))
            log.refused(ErrorText(e));
        else
            log.faults << kind + QStringLiteral(": ") + ErrorText(e);
    } catch (const std::exception& e) {
        if (statusRefusal(ErrorText(e)))
            log.refused(ErrorText(e));
        else
            log.faults << kind + QStringLiteral(": ") + ErrorText(e);
    }
    return false;
}

void pauseAtRandom(QRandomGenerator& random)
{
    QThread::msleep(random.bounded(15));
}

// The cards room: top-ups of money, time and package cards, withdrawals and
// returns (退卡) through the card management window's modules, on the card
// as the window loads it; a returned card is activated again, so that the
// cards go round.
class CardRoom
{
public:
    CardRoom(QRandomGenerator& random, DeskLog& log) : m_random(random), m_log(log) {}

    QList<int> cards;

    void Step(ScriptedMessenger& messenger)
    {
        const int card = cards.at(int(m_random.bounded(int(cards.size()))));
        std::unique_ptr<QStandardItemModel> table(TDM_Member::NewCardTable(nullptr));
        if (!TMemberCardManage::LoadCard(card, table.get())) {
            m_log.faults << QStringLiteral("card %1 gone").arg(card);
            return;
        }
        pauseAtRandom(m_random);
        if (field(table.get(), "StatusReason").toString() == QStringLiteral("退卡")) {
            run(QStringLiteral("activate"), [&](QString& message) {
                return TMemberCardManage::DoActivate(table.get(), cardNo(table.get()), message);
            });
            return;
        }
        const bool timeCard = field(table.get(), "SaleType").toInt() == 2;
        const int pick = int(m_random.bounded(10));
        if (pick < 5)
            topUp(table.get());
        else if (pick < 8 && !timeCard)
            withdraw(table.get(), false);
        else
            returnCard(card, table, messenger);
    }

private:
    static QVariant field(const QStandardItemModel* table, const char* name)
    {
        return TMemberCardManage::Value(table, QLatin1String(name));
    }
    static QString cardNo(const QStandardItemModel* table) { return field(table, "CardNO").toString(); }
    static QString kindOf(const QStandardItemModel* table)
    {
        switch (field(table, "SaleType").toInt()) {
        case 2:
            return QStringLiteral("time");
        case 3:
            return QStringLiteral("package");
        default:
            return QStringLiteral("money");
        }
    }

    // An operation that answers false with its message when it refuses.
    bool run(const QString& kind, const std::function<bool(QString&)>& work)
    {
        QString message;
        bool done = false;
        if (!attempt(m_log, kind, [&] { done = work(message); }))
            return false;
        if (done)
            ++m_log.counts[kind];
        else
            m_log.faults << kind + QStringLiteral(": ") + message;
        return done;
    }

    void topUp(const QStandardItemModel* table)
    {
        run(QStringLiteral("top-up ") + kindOf(table), [&](QString& message) {
            TCardDepositWithdrawal desk;
            const TCardDepositWithdrawal::TDepositInput in{cardNo(table), QStringLiteral("100"),
                                                           QStringLiteral("100"), QString(), 1};
            TCardDepositWithdrawal::TDepositResult result;
            return desk.Deposit(table, 0, in, result, message);
        });
    }

    // Part of what may be taken, or all of it; false when nothing was.
    bool withdraw(const QStandardItemModel* table, bool all)
    {
        const Money withdrawable = Money::fromVariant(field(table, "FundSurplus2"));
        if (!(withdrawable > Money()))
            return false;
        const Money amount =
            all || m_random.bounded(2) == 0 ? withdrawable : withdrawable.mulRatio(1, 2).rounded2();
        if (!(amount > Money()))
            return false;
        return run(QStringLiteral("withdraw ") + kindOf(table), [&](QString& message) {
            TCardDepositWithdrawal desk;
            int recordId = 0;
            return desk.Withdraw(table, 0, cardNo(table), amount.toString(2), recordId, message);
        });
    }

    // 退卡 as the cashier does it: what may be taken is withdrawn first, the
    // card shown again, and returned when it holds nothing.
    void returnCard(int card, std::unique_ptr<QStandardItemModel>& table, ScriptedMessenger& messenger)
    {
        if (withdraw(table.get(), true)) {
            table.reset(TDM_Member::NewCardTable(nullptr));
            if (!TMemberCardManage::LoadCard(card, table.get()))
                return;
            pauseAtRandom(m_random);
        }
        if (field(table.get(), "Status").toInt() != 0 ||
            Money::fromVariant(field(table.get(), "Balance")) != Money())
            return;
        // 是 to clearing the times of a time card.
        messenger.setDefaultAnswer(IMessenger::Yes);
        struct AnswerNo
        {
            ScriptedMessenger& messenger;
            ~AnswerNo() { messenger.setDefaultAnswer(IMessenger::No); }
        } answerNo{messenger};
        const QString kind = QStringLiteral("return ") + kindOf(table.get());
        QString message;
        bool done = false;
        if (!attempt(m_log, kind,
                     [&] { done = TMemberCardManage::DoReturn(table.get(), cardNo(table.get()), message); }))
            return;
        if (done)
            ++m_log.counts[kind];
        // A package card's accounts are read inside the unit: money put on
        // it by the other desk since it was shown.
        else if (message == QStringLiteral("该会员卡有余额或剩余次数, 不能退卡"))
            m_log.refused(message);
        else
            m_log.faults << kind + QStringLiteral(": ") + message;
    }

    QRandomGenerator& m_random;
    DeskLog& m_log;
};

// The stock room: purchase bills of one product and the shop's expense and
// income bills, saved, edited, audited and deleted as their windows do,
// each on the bill as loaded.
class StockRoom
{
public:
    StockRoom(QRandomGenerator& random, DeskLog& log, const QString& userId)
        : m_random(random), m_log(log), m_userId(userId)
    {}

    int product = 0;

    void Step()
    {
        switch (int(m_random.bounded(16))) {
        case 0:
        case 1:
            newStockBill();
            break;
        case 2:
        case 3:
        case 4:
            editStockBill();
            break;
        case 5:
        case 6:
            auditStockBill();
            break;
        case 7:
            deleteStockBill();
            break;
        case 8:
        case 9:
            newExpenseBill();
            break;
        case 10:
        case 11:
        case 12:
            editExpenseBill();
            break;
        case 13:
        case 14:
            auditExpenseBill();
            break;
        default:
            deleteExpenseBill();
        }
    }

private:
    static QDateTime billDay() { return QDateTime(QDate(2025, 3, 5), QTime(9, 0)); }
    void pause() { pauseAtRandom(m_random); }

    // ---- stock bills
    void setAmount(TMaterialBillEntryModel& entries, int row)
    {
        const double amount = 1 + m_random.bounded(9);
        entries.SetValue(row, QStringLiteral("decAmount"), amount);
        entries.SetValue(row, QStringLiteral("decPrice"), 10.0);
        entries.SetValue(row, QStringLiteral("decTotal"), amount * 10);
    }

    // A stored purchase bill neither audited nor voided, as its window
    // shows it; 0 when there is none (or it went meanwhile).
    int loadStockBill(TMaterialBillHead& head, TMaterialBillEntryModel& entries)
    {
        const int id =
            scalar("select intID from Material_Bill where intBillType = 1 and coalesce(intIsAudit, 0) = 0"
                   " and coalesce(intBackOut, 0) = 0 order by random() limit 1")
                .toInt();
        if (id <= 0 || !TMaterialBillStore::LoadBill(TDM_Material::BuyIn, id, head))
            return 0;
        entries.Load(id);
        if (head.IsAudit != 0 || head.BackOut != 0 || entries.rowCount() == 0)
            return 0;
        pause();
        return id;
    }

    void saveStockBill(TMaterialBillHead& head, TMaterialBillEntryModel& entries, const QString& kind)
    {
        const TMaterialBillStore::TCheck check = TMaterialBillStore::ValidateBill(head, entries);
        if (!check.Ok) {
            if (statusRefusal(check.Message))
                m_log.refused(check.Message);
            else
                m_log.faults << kind + QStringLiteral(": ") + check.Message;
            return;
        }
        if (attempt(m_log, kind, [&] { TMaterialBillStore::SaveBill(head, entries); }))
            ++m_log.counts[kind];
    }

    void newStockBill()
    {
        TMaterialBillHead head;
        head.BillType = TDM_Material::BuyIn;
        head.BillDate = billDay();
        TMaterialBillEntryModel entries(head.BillType);
        const int row = entries.AddEntry();
        entries.FillEntryFromProduct(row, product);
        setAmount(entries, row);
        saveStockBill(head, entries, QStringLiteral("stock bill"));
    }

    void editStockBill()
    {
        TMaterialBillHead head;
        TMaterialBillEntryModel entries(TDM_Material::BuyIn);
        if (loadStockBill(head, entries) <= 0)
            return;
        int row = 0;
        if (m_random.bounded(3) == 0) {
            row = entries.AddEntry(head.Id);
            entries.FillEntryFromProduct(row, product);
        }
        setAmount(entries, row);
        saveStockBill(head, entries, QStringLiteral("stock bill edit"));
    }

    void auditStockBill()
    {
        TMaterialBillHead head;
        TMaterialBillEntryModel entries(TDM_Material::BuyIn);
        const int id = loadStockBill(head, entries);
        if (id <= 0)
            return;
        double quantity = 0;
        for (const QVariantMap& e : entries.Entries())
            quantity += e.value(QStringLiteral("decAmount")).toDouble();
        bool audited = false;
        if (!attempt(m_log, QStringLiteral("stock audit"),
                     [&] { audited = DM_Material->AuditBill(id, head.Loaded); }))
            return;
        ++m_log.counts[audited ? QStringLiteral("stock audit") : QStringLiteral("stock audit: not done")];
        if (audited)
            m_log.audited << QStringLiteral("M%1=%2").arg(id).arg(quantity);
    }

    void deleteStockBill()
    {
        TMaterialBillHead head;
        TMaterialBillEntryModel entries(TDM_Material::BuyIn);
        const int id = loadStockBill(head, entries);
        if (id > 0 && attempt(m_log, QStringLiteral("stock delete"),
                              [&] { TMaterialBillStore::DeleteBill(id, head.Loaded); }))
            ++m_log.counts[QStringLiteral("stock delete")];
    }

    // ---- expense bills
    QVariant money() { return double(10 * (1 + m_random.bounded(50))); }

    int loadExpenseBill(TExpenseBill& bill)
    {
        const int id =
            scalar("select intID from Expense_Bill where coalesce(intIsDel, 0) = 0"
                   " and dtmAuditTime is null and dtmBackOutTime is null order by random() limit 1")
                .toInt();
        if (id <= 0 || !DM_Expense->LoadBill(id, bill) || bill.IsAudited() || bill.IsBackedOut())
            return 0;
        pause();
        return id;
    }

    void saveExpenseBill(TExpenseBill& bill, const QString& kind)
    {
        if (attempt(m_log, kind, [&] {
                DM_Expense->SaveBill(bill, m_userId, QStringLiteral("收银员"), QDateTime::currentDateTime());
            }))
            ++m_log.counts[kind];
    }

    void newExpenseBill()
    {
        TExpenseBill bill;
        bill.BillDate = billDay();
        bill.BillType = 1 + int(m_random.bounded(2));
        bill.Lines = {{0, QStringLiteral("房租"), money(), 1}};
        saveExpenseBill(bill, QStringLiteral("expense bill"));
    }

    void editExpenseBill()
    {
        TExpenseBill bill;
        if (loadExpenseBill(bill) <= 0)
            return;
        if (bill.Lines.isEmpty() || m_random.bounded(3) == 0)
            bill.Lines.append({0, QStringLiteral("水电"), money(), 1});
        else
            bill.Lines[0].PayMoney = money();
        saveExpenseBill(bill, QStringLiteral("expense bill edit"));
    }

    void auditExpenseBill()
    {
        TExpenseBill bill;
        const int id = loadExpenseBill(bill);
        if (id <= 0)
            return;
        Money total;
        for (const TExpenseLine& line : std::as_const(bill.Lines))
            total += line.Property.isNull() || line.Property.toInt() > 0 ? Money::fromVariant(line.PayMoney)
                                                                         : -Money::fromVariant(line.PayMoney);
        bool audited = false;
        if (!attempt(m_log, QStringLiteral("expense audit"), [&] {
                audited = DM_Expense->AuditBill(id, QStringLiteral("收银员"), QDateTime::currentDateTime(),
                                                bill.Loaded);
            }))
            return;
        ++m_log.counts[audited ? QStringLiteral("expense audit") : QStringLiteral("expense audit: not done")];
        if (audited)
            m_log.audited << QStringLiteral("E%1=%2").arg(id).arg(total.toString(2));
    }

    void deleteExpenseBill()
    {
        TExpenseBill bill;
        const int id = loadExpenseBill(bill);
        bool deleted = false;
        if (id > 0 && attempt(m_log, QStringLiteral("expense delete"),
                              [&] { deleted = DM_Expense->DeleteBill(id, bill.Loaded); }))
            ++m_log.counts[deleted ? QStringLiteral("expense delete")
                                   : QStringLiteral("expense delete: not done")];
    }

    QRandomGenerator& m_random;
    DeskLog& m_log;
    QString m_userId;
};

// One front desk: a new-mode bill window's controller, item lines, payment
// and settle on the program's modules; beside it the cards room and the
// stock room of the same program.
class RandomDesk
{
    QRandomGenerator m_random;

public:
    RandomDesk(quint32 seed, const QString& userId)
        : m_random(seed), cardRoom(m_random, log), stockRoom(m_random, log, userId),
          m_bill(m_desk.bill.get()), m_items(m_desk.items.get())
    {
        m_bill->SetCashier(&m_cashier);
    }

    QList<int> items;
    QList<int> cards;
    DeskLog log;
    CardRoom cardRoom;
    StockRoom stockRoom;

    // One operation picked at random.
    void Step(ScriptedMessenger& messenger)
    {
        messenger.clear();
        const int pick = int(m_random.bounded(100));
        m_doing = pick < 25   ? "new bill"
                  : pick < 35 ? "edit"
                  : pick < 50 ? "settle"
                  : pick < 58 ? "delete"
                  : pick < 68 ? "merge"
                              : "rooms";
        if (pick < 15)
            newBill(false);
        else if (pick < 25)
            newBill(true);
        else if (pick < 35)
            editBill();
        else if (pick < 50)
            settleBill();
        else if (pick < 58)
            deleteBill();
        else if (pick < 68)
            mergeBills();
        else if (pick < 82)
            cardRoom.Step(messenger);
        else
            stockRoom.Step();
        for (const QString& text : std::as_const(messenger.messages)) {
            if (!expectedMessage(text))
                log.faults
                    << QStringLiteral("%1 of bill %2 (receivable %3, merged %4): %5")
                           .arg(m_doing)
                           .arg(m_bill->BillId())
                           .arg(m_bill->MoneyValue("decAccountReceivable").toString(2))
                           .arg(scalar("select group_concat(intID) from Sale_Bill where intParentBillID = ?",
                                       {m_bill->BillId()})
                                    .toString())
                           .arg(text);
            else if (!text.startsWith(QStringLiteral("保存成功")))
                log.refused(text);
        }
        // The settle question after a save, the save question of a bill a
        // refused check left unsaved: answered 否; clearing the times of a
        // time card that is returned: 是.
        for (const QString& question : std::as_const(messenger.questions))
            if (question != QStringLiteral("是否结算此单据？") &&
                !question.startsWith(QStringLiteral("是否保存当前单据[")) &&
                question != QStringLiteral("会员卡的剩余次数将会清零,是否继续退卡?"))
                log.faults << question;
        messenger.clear();
    }

private:
    void pause() { pauseAtRandom(m_random); }
    int item() { return items.at(int(m_random.bounded(int(items.size())))); }

    // A new bill of one or two lines, a walk-in or a member card; saved,
    // or settled at once.
    void newBill(bool settle)
    {
        if (!m_bill->NewBill()) {
            log.faults << QStringLiteral("no new bill");
            return;
        }
        if (m_random.bounded(2) == 0)
            m_desk.TakeCard(cards.at(int(m_random.bounded(int(cards.size())))));
        const int lines = 1 + int(m_random.bounded(2));
        for (int i = 0; i < lines; ++i) {
            m_items->AddItem(item());
            m_items->Post();
        }
        m_bill->ResetPayment();
        if (settle)
            press();
        else
            save();
    }

    // A stored bill not settled, of either desk; false when there is none.
    // To settle or delete, one not merged into another: the cashier settles
    // the bill it is merged into, and takes it out of the merge first to
    // delete it.
    bool openStored(bool unmerged = false)
    {
        const int billId =
            scalar(QStringLiteral("select b.intID from Sale_Bill b where coalesce(b.intIsAccount, 0) = 0"
                                  " and coalesce(b.intBackOut, 0) = 0") +
                   (unmerged ? QStringLiteral(" and not exists (select 1 from Sale_Bill p"
                                              " where p.intID = b.intParentBillID)")
                             : QString()) +
                   QStringLiteral(" order by random() limit 1"))
                .toInt();
        if (billId <= 0)
            return false;
        m_bill->LoadBill(billId);
        pause();
        return m_bill->HasBill();
    }

    void editBill()
    {
        if (!openStored() || !m_bill->IsEditable())
            return;
        m_items->AddItem(item());
        m_items->Post();
        pause();
        save();
    }

    void settleBill()
    {
        if (!openStored(true) || !m_bill->IsEditable())
            return;
        press();
    }

    // Deleted a while after it was shown: the other desk may have edited,
    // merged or settled it meanwhile.
    void deleteBill()
    {
        if (!openStored(true))
            return;
        pause();
        QString message;
        if (m_bill->DeleteBill(message))
            ++log.counts[QStringLiteral("delete")];
        else if (expectedDeleteRefusal(message))
            ++log.counts[QStringLiteral("delete refused")];
        // Merged into another bill meanwhile (it was not when shown).
        else if (message.startsWith(QStringLiteral("不能删除,当前单据已经被【")) &&
                 message.endsWith(QStringLiteral("】单据合单了")))
            log.refused(message);
        else
            log.faults << QStringLiteral("delete: ") + message;
    }

    // 合单 onto an open bill of either desk, or 排除帐单 of one of its merged
    // bills, as the merge window does: the links it listed are saved and
    // the bill shown again.
    void mergeBills()
    {
        const int parent =
            scalar("select b.intID from Sale_Bill b where coalesce(b.intIsAccount, 0) = 0"
                   " and coalesce(b.intBackOut, 0) = 0 and not exists (select 1 from Sale_Bill p"
                   " where p.intID = b.intParentBillID) order by random() limit 1")
                .toInt();
        if (parent <= 0)
            return;
        const TUnionBills links(DMSys->Connection());
        const QList<TUnionBills::TBill> before = links.MergedBills(parent);
        QList<TUnionBills::TBill> now = before;
        QString kind = QStringLiteral("merge");
        if (!before.isEmpty() && m_random.bounded(2) == 0) {
            now.removeAt(int(m_random.bounded(int(now.size()))));
            kind = QStringLiteral("unmerge");
        } else {
            const QList<TUnionBills::TBill> candidates = links.Candidates(parent, QDateTime());
            if (candidates.isEmpty())
                return;
            now.append(candidates.at(int(m_random.bounded(int(candidates.size())))));
        }
        pause();
        bool written = false;
        if (attempt(log, kind, [&] { written = links.SaveLinks(parent, before, now); }) && written)
            ++log.counts[kind];
        m_bill->LoadBill(parent);
    }

    void save()
    {
        if (m_bill->Save() == TSaleBillController::BillSaved)
            ++log.counts[QStringLiteral("save")];
    }

    // 结算: a walk-in pays in cash, a member from the card.
    void press()
    {
        TBillMultiPay& pay = m_bill->Payment();
        // Nothing to pay for shows a bill whose lines went on the other
        // desk between its row and its lines being read: its settle is
        // refused.
        if (m_bill->Value("intBuyerType").toInt() != 3 &&
            !m_bill->MoneyValue("decAccountReceivable").isZero())
            pay.Model().SetCashMoney(0, m_bill->MoneyValue("decAccountReceivable"));
        // A package card pays the cuts it holds, the rest is paid in cash.
        else if (SaleTest::CountItemsAsTheDialogDoes(pay))
            SaleTest::PayTheRestInCash(pay);
        if (m_bill->Settlement().Settle())
            ++log.counts[QStringLiteral("settle")];
    }

    const char* m_doing = "";
    SaleTest::HeadlessDesk m_desk;
    TSaleBillController* m_bill = nullptr;
    TSvrItemEntryModel* m_items = nullptr;
    TSaleBillCashierFunction m_cashier{
        [this](int, int, TSaleBillSettle::TChecker checker, int defaultId, const QString&, const QString&) {
            // The card holder takes a moment to type.
            pause();
            return checker(defaultId, kCardPassword);
        }};
};

// A card of the cards room: sale type 1 money, 2 times (100 buys 10
// times), 3 package; its type allows withdrawals.
int roomCard(int saleType, const QString& number)
{
    using AccountTest::insert;
    const int member =
        insert("insert into Member_Info (vhrCode, vhrName, intIsDel) values (?, '王五', 0)", {number});
    const int type = insert("insert into Member_CardType (vhrCode, vhrName, intSaleType, intIsWithdrawal)"
                            " values (?, '银卡', ?, 1)",
                            {number, saleType});
    const int card =
        insert("insert into Member_CardInfo (vhrCardNO, intMemberID, intCardTypeID, intSaleType,"
               " intStatus, decTimeMoney, decTimeRate, intTime) values (?, ?, ?, ?, 0, 100, 10, 0)",
               {number, member, type, saleType});
    if (saleType != 3)
        insert("insert into Member_Account (intMemberCardID, vhrMemberCardNO) values (?, ?)", {card, number});
    return card;
}

// What the desks audited: "M<id>" or "E<id>" and the figures they saw, from
// their "audited: " lines; a bill audited twice is named twice.
QStringList auditedByDesks(const QList<QByteArray>& outputs)
{
    QStringList audited;
    for (const QByteArray& out : outputs) {
        const qsizetype at = out.indexOf("audited: ");
        if (at >= 0)
            audited << QString::fromUtf8(out.mid(at + 9, out.indexOf('\n', at) - at - 9))
                           .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return audited;
}

QList<int> idList(const QString& text)
{
    QList<int> out;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << part.toInt();
    return out;
}

} // namespace

// ---------------------------------------------------------------- one desk

// Run as a process of its own by tst_SaleDesksAtRandom on the program
// folder KORVANE_HOME names, for KORVANE_DESKS_SECONDS seconds, with the
// items KORVANE_DESK_ITEMS and the cards KORVANE_DESK_CARDS; prints what it
// did ("did: ...").
class SaleRandomDeskWorker : public QObject
{
    Q_OBJECT
private slots:
    void workAtRandom()
    {
        const int seconds = qEnvironmentVariableIntValue("KORVANE_DESKS_SECONDS");
        if (seconds <= 0 || qEnvironmentVariableIsEmpty("KORVANE_DESK_ITEMS"))
            QSKIP("started only by tst_SaleDesksAtRandom");
        ScriptedMessenger messenger;
        messenger.setDefaultAnswer(IMessenger::No);
        const QString user = qEnvironmentVariable("KORVANE_DESK_USER");
        SaleTest::DeskProcessModules modules(user);
        // The cards room's member controller, the stock room's item and
        // expense modules beside the program's modules.
        struct RoomModules
        {
            RoomModules()
            {
                DM_Model_Member = new TDM_Model_Member;
                MemberController = new TMemberController;
                DM_BaseData = new TDM_BaseData;
                DM_Expense = new TDM_Expense;
            }
            ~RoomModules()
            {
                delete DM_Expense;
                DM_Expense = nullptr;
                delete DM_BaseData;
                DM_BaseData = nullptr;
                delete MemberController;
                MemberController = nullptr;
                delete DM_Model_Member;
                DM_Model_Member = nullptr;
            }
        } roomModules;
        {
            const quint32 seed = quint32(qEnvironmentVariableIntValue("KORVANE_DESK_SEED"));
            RandomDesk desk(seed, user);
            desk.items = idList(qEnvironmentVariable("KORVANE_DESK_ITEMS"));
            desk.cards = idList(qEnvironmentVariable("KORVANE_DESK_CARDS"));
            desk.cardRoom.cards = idList(qEnvironmentVariable("KORVANE_DESK_ROOM_CARDS"));
            desk.stockRoom.product = qEnvironmentVariableIntValue("KORVANE_DESK_STOCK_ITEM");
            QElapsedTimer clock;
            clock.start();
            int steps = 0;
            while (clock.elapsed() < seconds * 1000LL && desk.log.faults.isEmpty()) {
                desk.Step(messenger);
                ++steps;
            }
            // The faults first: a failing desk's output is shown from its
            // start.
            if (!desk.log.faults.isEmpty())
                std::printf("faults: %s\n", qPrintable(desk.log.faults.join(QStringLiteral(" | "))));
            QStringList did{QStringLiteral("seed=%1").arg(seed), QStringLiteral("steps=%1").arg(steps)};
            for (auto it = desk.log.counts.cbegin(); it != desk.log.counts.cend(); ++it)
                did << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
            std::printf("did: %s\n", qPrintable(did.join(QStringLiteral("; "))));
            std::printf("audited: %s\n", qPrintable(desk.log.audited.join(QLatin1Char(' '))));
            std::fflush(stdout);
            QVERIFY2(desk.log.faults.isEmpty(), qPrintable(desk.log.faults.join('\n')));
        }
    }
};

// ---------------------------------------------------------------- the test

class tst_SaleDesksAtRandom : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void twoProgramsAtRandom();

private:
    void checkCardsRoom(const QList<int>& roomCards);
    void checkStockRoom(const QStringList& audited, int stockItem, int stockBillsBefore);

    std::unique_ptr<SaleTest::SaleStockRig> m_fixture;
    PaymentRig* m_rig = nullptr;
    ScriptedMessenger* m_messenger = nullptr;
};

void tst_SaleDesksAtRandom::init()
{
    m_fixture = std::make_unique<SaleTest::SaleStockRig>();
    m_rig = &m_fixture->payment;
    m_messenger = &m_fixture->messenger;
}

void tst_SaleDesksAtRandom::cleanup()
{
    m_messenger = nullptr;
    m_rig = nullptr;
    m_fixture.reset();
}

void tst_SaleDesksAtRandom::twoProgramsAtRandom()
{
    const int seconds = qEnvironmentVariableIsSet("KORVANE_DESKS_SECONDS")
                            ? qEnvironmentVariableIntValue("KORVANE_DESKS_SECONDS")
                            : kDefaultSeconds;
    const QList<int> items{SaleTest::item("S01", "剪发", 0, 50), SaleTest::item("S02", "烫发", 0, 200),
                           SaleTest::item("P01", "洗发水", 1, 30)};
    SaleTest::buyIn(items.last(), 1000000);
    // Cards with their password, paid from by both desks.
    DM_Member->SetNeedCardPasswordOnPayment(true);
    QList<int> cards;
    for (const char* number : {"A001", "A002", "A003"}) {
        const int card = PaymentRig::NewCard(1, number);
        exec("update Member_CardInfo set vhrPassWord = ? where intID = ?",
             {TDM_Member::CardSecretStoredForm(kCardPassword), card});
        dm_DAO->DepositToCardMoney(card, QStringLiteral("K") + number, Money::fromDouble(kDeposit),
                                   Money::fromDouble(kDeposit));
        cards << card;
    }
    // An old time card and a package card of cuts with money beside them,
    // paid from by both desks too.
    const int timeCard = PaymentRig::NewCard(2, "B001", 0, 0, 100000);
    const int packageCard = PaymentRig::NewCard(3, "B002");
    TCardDepositLine cuts;
    cuts.Set(items.first(), Money::fromInt(100000), Money::fromInt(5000000), Money::fromInt(5000000));
    dm_AccountMgr->DepositToCardAccounts(packageCard, QStringLiteral("KB002"), {cuts.Text()});
    dm_DAO->DepositToCardMoney(packageCard, QStringLiteral("KB002M"), Money::fromDouble(kDeposit),
                               Money::fromDouble(kDeposit));
    for (int card : {timeCard, packageCard})
        exec("update Member_CardInfo set vhrPassWord = ? where intID = ?",
             {TDM_Member::CardSecretStoredForm(kCardPassword), card});
    // The cards room's cards: two of each kind.
    QList<int> roomCards;
    for (int saleType : {1, 2, 3})
        for (int n = 0; n < 2; ++n)
            roomCards << roomCard(saleType, QStringLiteral("R%1%2").arg(saleType).arg(n));
    // The stock room buys a product the front desk never sells, in an open
    // month.
    const int stockItem = SaleTest::item("P02", "发蜡", 1, 20);
    exec("insert into Material_AccountMonth (intAccountYear, intAccountPeriod, dtmBeginDate, intIsPost, "
         "intIsThis)"
         " select 2025, 3, '2025-3-1', 0, 1 where not exists (select 1 from Material_AccountMonth"
         " where intAccountYear = 2025 and intAccountPeriod = 3)");
    const int stockBillsBefore = scalar("select coalesce(max(intID), 0) from Material_Bill").toInt();
    const auto joined = [](const QList<int>& ids) {
        QStringList out;
        for (int id : ids)
            out << QString::number(id);
        return out.join(QLatin1Char(','));
    };

    QList<QMap<QString, QString>> desks;
    for (int d = 0; d < 2; ++d)
        desks.append({{"KORVANE_DESKS_SECONDS", QString::number(seconds)},
                      {"KORVANE_DESK_ITEMS", joined(items)},
                      {"KORVANE_DESK_CARDS", joined(cards + QList<int>{timeCard, packageCard})},
                      {"KORVANE_DESK_ROOM_CARDS", joined(roomCards)},
                      {"KORVANE_DESK_STOCK_ITEM", QString::number(stockItem)},
                      {"KORVANE_DESK_USER", QString::number(10 + d)},
                      {"KORVANE_DESK_SEED", QString::number(QRandomGenerator::global()->bounded(1 << 30))}});
    QList<QByteArray> outputs;
    SaleTest::RunDeskProcesses("SaleRandomDeskWorker", desks, seconds * 1000 + 300000, &outputs);
    if (QTest::currentTestFailed())
        return;
    for (const QByteArray& out : std::as_const(outputs)) {
        const qsizetype at = out.indexOf("did: ");
        qInfo("%s", at >= 0 ? out.mid(at, out.indexOf('\n', at) - at).constData() : "did: ?");
    }
    const int bills = scalar("select count(*) from Sale_Bill").toInt();
    const int settled = scalar("select count(*) from Sale_Bill where intIsAccount = 1").toInt();
    const int settledMerged = scalar("select count(*) from Sale_Bill c where c.intIsAccount = 1 and exists"
                                     " (select 1 from Sale_Bill p where p.intID = c.intParentBillID)")
                                  .toInt();
    qInfo("bills left: %d, settled: %d, of them settled with the bill they are merged into: %d", bills,
          settled, settledMerged);
    QVERIFY(settled > 0);
    qInfo("pay lines by mode: %s",
          qPrintable(rows("select intPayMode || '=' || count(*) from Sale_BillPayDetails where intType = 1"
                          " group by intPayMode")
                         .join(QLatin1Char(' '))));

    // Nothing names a bill that is gone. (Pay lines of type 1 are a sale
    // bill's; those of a top-up name its top-up bill.)
    QCOMPARE(
        rows("select p.intID, p.intBillID from Sale_BillPayDetails p"
             " where p.intType = 1 and not exists (select 1 from Sale_Bill b where b.intID = p.intBillID)"),
        QStringList());
    QCOMPARE(rows("select m.intID, m.vhrOPKey from Material_Bill m where m.intBillType = 2"
                  " and not exists (select 1 from Sale_Bill b where b.uGUID = m.uSaleBillGUID)"),
             QStringList());
    // (A sale's charges are those on the front desk's cards; the cards
    // room's withdrawals are numbered on their own.)
    const QString onSaleCard =
        QStringLiteral(" and d.intAccountID in (select a.intID from Member_Account a join Member_CardInfo c"
                       " on c.intID = a.intMemberCardID where c.vhrCardNO like 'A%')");
    QCOMPARE(rows("select d.intID, d.vhrOPKey from Member_AccountDetail d where d.intProperty = -1"
                  " and not exists (select 1 from Sale_Bill b where b.vhrBillCode = d.vhrOPKey)" +
                  onSaleCard),
             QStringList());
    // Payments, charges and stock only for settled bills.
    QCOMPARE(
        rows("select b.intID from Sale_Bill b where coalesce(b.intIsAccount, 0) = 0 and (exists"
             " (select 1 from Sale_BillPayDetails p where p.intBillID = b.intID and p.intType = 1) or exists"
             " (select 1 from Material_Bill m where m.uSaleBillGUID = b.uGUID) or exists"
             " (select 1 from Member_AccountDetail d where d.vhrOPKey = b.vhrBillCode"
             " and d.intProperty = -1))"),
        QStringList());
    // A bill merged into another is settled with it and paid through it,
    // never on its own.
    QCOMPARE(rows("select c.intID, c.intIsAccount, p.intIsAccount from Sale_Bill c"
                  " join Sale_Bill p on p.intID = c.intParentBillID"
                  " where coalesce(c.intIsAccount, 0) <> coalesce(p.intIsAccount, 0) or exists"
                  " (select 1 from Sale_BillPayDetails d where d.intBillID = c.intID and d.intType = 1)"),
             QStringList());
    // Each other settled bill paid once, for its receivable, which is what
    // its lines and those of the bills merged into it come to (a bill
    // taken out of the merge is not), in times where a card paid in times;
    // a card line has its own charge of the same amount under the bill's
    // code. Every bill with bills merged into it, settled or not, stores
    // the totals of its lines and of theirs.
    QCOMPARE(SaleTest::BillsNotPaidForTheirLines(), QStringList());
    QCOMPARE(SaleTest::BillsNotPaidTheirTimes(), QStringList());
    QCOMPARE(SaleTest::LinesNotPaidByTheirItemOnce(), QStringList());
    QCOMPARE(SaleTest::ParentsOffTheirLines(), QStringList());
    QCOMPARE(
        rows("select p.intID from Sale_BillPayDetails p join Sale_Bill b on b.intID = p.intBillID"
             " left join Member_AccountDetail d on d.intID = p.intCardDetailID"
             " where p.intType = 1 and p.intPayMode = 2 and (d.intID is null or d.vhrOPKey <> b.vhrBillCode"
             " or abs(d.decAccountMoney - p.decPayMoney) > 0.004)"),
        QStringList());
    QCOMPARE(rows("select d.vhrOPKey, count(*) from Member_AccountDetail d where d.intProperty = -1" +
                  onSaleCard + " group by d.vhrOPKey having count(*) > 1"),
             QStringList());
    // Each card holds its deposit less what the settled bills took from it.
    for (int card : cards)
        QCOMPARE(rows("select round(sum(d.intProperty * d.decAccountMoney), 2) from Member_AccountDetail d"
                      " join Member_Account a on a.intID = d.intAccountID where a.intMemberCardID = ?",
                      {card}),
                 rows("select round(? - coalesce(sum(p.decPayMoney), 0), 2) from Sale_BillPayDetails p"
                      " join Sale_Bill b on b.intID = p.intBillID where p.intType = 1 and p.intPayMode = 2"
                      " and b.intCardID = ?",
                      {kDeposit, card}));
    // Each settled bill's products, and those of the bills merged into it,
    // left the stock once.
    QCOMPARE(
        rows("select b.intID from Sale_Bill b where b.intIsAccount = 1 and not exists (select 1 from"
             " Sale_Bill p where p.intID = b.intParentBillID) and coalesce((select sum(e.decAmount)"
             " from Sale_BillEntry e where e.intItemType = 2 and (e.intBillID = b.intID or e.intBillID in"
             " (select c.intID from Sale_Bill c where c.intParentBillID = b.intID))), 0)"
             " <> coalesce((select sum(me.decAmount) from Material_Bill m join Material_BillEntry me"
             " on me.intBillID = m.intID where m.intBillType = 2 and coalesce(m.intBackOut, 0) = 0"
             " and (m.uSaleBillGUID = b.uGUID or m.uSaleBillGUID in (select c.uGUID from Sale_Bill c"
             " where c.intParentBillID = b.intID))), 0)"),
        QStringList());

    checkCardsRoom(roomCards);
    checkStockRoom(auditedByDesks(outputs), stockItem, stockBillsBefore);
}

// No money and no times lie on a returned card: nothing was put on it
// after its return.
void tst_SaleDesksAtRandom::checkCardsRoom(const QList<int>& roomCards)
{
    int returned = 0;
    QCOMPARE(SaleTest::ReturnedCardsHolding(roomCards, &returned), QStringList());
    // A returned package card could be returned again: its accounts agree.
    for (int card : roomCards) {
        std::unique_ptr<QStandardItemModel> table(TDM_Member::NewCardTable(nullptr));
        QVERIFY(TMemberCardManage::LoadCard(card, table.get()));
        if (TMemberCardManage::Value(table.get(), "StatusReason").toString() == QStringLiteral("退卡") &&
            TMemberCardManage::Value(table.get(), "SaleType").toInt() == 3)
            QVERIFY2(dm_AccountMgr->CanReturnCard(card), qPrintable(QString::number(card)));
    }
    qInfo("cards returned at the end: %d of %d", returned, int(roomCards.size()));
}

// Every bill the desks audited was audited once, is stored as the desk saw
// it when it audited, and its stock is booked as its lines say.
void tst_SaleDesksAtRandom::checkStockRoom(const QStringList& audited, int stockItem, int stockBillsBefore)
{
    QStringList stored =
        rows("select 'M' || m.intID || '=' || (select sum(e.decAmount) from Material_BillEntry e"
             " where e.intBillID = m.intID) from Material_Bill m where m.intBillType = 1"
             " and m.intIsAudit = 1 and m.intID > ?",
             {stockBillsBefore}) +
        rows("select 'E' || b.intID || '=' || printf('%.2f', (select coalesce(sum(e.decPayMoney"
             " * coalesce(e.intProperty, 1)), 0) from Expense_BillEntry e where e.intBillID = b.intID))"
             " from Expense_Bill b where coalesce(b.intIsDel, 0) = 0 and b.dtmAuditTime is not null");
    QStringList seen = audited;
    for (QString& figure : stored) // a quantity as the desks print it
        if (figure.startsWith(QLatin1Char('M')))
            figure = figure.section(QLatin1Char('='), 0, 0) + QLatin1Char('=') +
                     QString::number(figure.section(QLatin1Char('='), 1).toDouble());
    stored.sort();
    seen.sort();
    qInfo("audited: %d stock bills, %d expense bills", int(stored.filter(QRegularExpression("^M")).size()),
          int(stored.filter(QRegularExpression("^E")).size()));
    QCOMPARE(stored, seen);
    // The product's stock is what the audited bills bought of it.
    QCOMPARE(rows("select printf('%g', coalesce(decTotalAmount, 0)) from ProductItem where intID = ?",
                  {stockItem}),
             rows("select printf('%g', coalesce(sum(e.decAmount * coalesce(e.decUnitChangeRate, 1)), 0))"
                  " from Material_BillEntry e join Material_Bill m on m.intID = e.intBillID"
                  " where m.intBillType = 1 and m.intIsAudit = 1 and coalesce(m.intBackOut, 0) = 0"
                  " and e.intMaterialID = ? and m.intID > ?",
                  {stockItem, stockBillsBefore}));
}

KORVANE_TEST_MAIN(tst_SaleDesksAtRandom)
KORVANE_TEST_MAIN(SaleRandomDeskWorker)

} // namespace tst_SaleDesksAtRandom_unit
#include "tst_SaleDesksAtRandom.moc"
