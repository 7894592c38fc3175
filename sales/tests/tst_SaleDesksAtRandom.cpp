// Two programs on one database save, settle and delete bills at random,
// each on bills of both desks, for a while (KORVANE_DESKS_SECONDS, 20 by
// default; set it to run for minutes by hand, with QTEST_FUNCTION_TIMEOUT
// in milliseconds above it, as the test's watchdog stops it after five
// minutes). Each desk is a process of its
// own (this executable run as SaleRandomDeskWorker) driving the front desk's
// bill, payment and settle without windows. A desk may be refused (the
// other desk deleted, settled or changed the bill, or paid from the card
// since), never anything else. Afterwards no pay line, ledger row or stock
// bill names a bill that is gone; every settled bill is paid once, for its
// receivable, from what its pay lines say; no unsettled bill has a payment.
#include "cards/dm_AccountMgr.h"
#include "core/DMSys.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestSql.h"
#include "members/DM_Member.h"
#include "sales/BillMultiPay.h"
#include "sales/DM_Sale.h"
#include "sales/SaleBillCommands.h"
#include "sales/SaleBillController.h"
#include "sales/SaleBillSettle.h"
#include "sales/SvrItemEntryModel.h"
#include "sales/tests/HeadlessDesk.h"
#include "sales/tests/PaymentRig.h"
#include "sales/tests/SaleTestData.h"
#include "stock/DM_Material.h"

#include "core/testsupport/TestRegistry.h"
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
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

// One front desk: a new-mode bill window's controller, item lines, payment
// and settle on the program's modules.
class RandomDesk
{
public:
    explicit RandomDesk(quint32 seed) : m_random(seed), m_bill(m_desk.bill.get()), m_items(m_desk.items.get())
    {
        m_bill->SetCashier(&m_cashier);
    }

    QList<int> items;
    QList<int> cards;
    // What happened, by kind: "save", "settle", "delete", "refused", ...
    QMap<QString, int> counts;
    // Messages and refusals nobody expects.
    QStringList faults;

    // One operation picked at random.
    void Step(ScriptedMessenger& messenger)
    {
        messenger.clear();
        const int pick = int(m_random.bounded(100));
        if (pick < 25)
            newBill(false);
        else if (pick < 40)
            newBill(true);
        else if (pick < 55)
            editBill();
        else if (pick < 80)
            settleBill();
        else
            deleteBill();
        for (const QString& text : std::as_const(messenger.messages)) {
            if (!expectedMessage(text))
                faults << text;
            else if (!text.startsWith(QStringLiteral("保存成功")))
                ++counts[QStringLiteral("refused: ") + text.left(12)];
        }
        // The settle question after a save, the save question of a bill a
        // refused check left unsaved: answered 否.
        for (const QString& question : std::as_const(messenger.questions))
            if (question != QStringLiteral("是否结算此单据？") &&
                !question.startsWith(QStringLiteral("是否保存当前单据[")))
                faults << question;
    }

private:
    void pause() { QThread::msleep(m_random.bounded(15)); }
    int item() { return items.at(int(m_random.bounded(int(items.size())))); }

    // A new bill of one or two lines, a walk-in or a member card; saved,
    // or settled at once.
    void newBill(bool settle)
    {
        if (!m_bill->NewBill()) {
            faults << QStringLiteral("no new bill");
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
    bool openStored()
    {
        const int billId = scalar("select intID from Sale_Bill where coalesce(intIsAccount, 0) = 0"
                                  " and coalesce(intBackOut, 0) = 0 order by random() limit 1")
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
        if (!openStored() || !m_bill->IsEditable())
            return;
        press();
    }

    void deleteBill()
    {
        if (!openStored())
            return;
        QString message;
        if (m_bill->DeleteBill(message))
            ++counts[QStringLiteral("delete")];
        else if (expectedDeleteRefusal(message))
            ++counts[QStringLiteral("delete refused")];
        else
            faults << QStringLiteral("delete: ") + message;
    }

    void save()
    {
        if (m_bill->Save() == TSaleBillController::BillSaved)
            ++counts[QStringLiteral("save")];
    }

    // 结算: a walk-in pays in cash, a member from the card.
    void press()
    {
        TBillMultiPay& pay = m_bill->Payment();
        if (m_bill->Value("intBuyerType").toInt() != 3)
            pay.Model().SetCashMoney(0, m_bill->MoneyValue("decAccountReceivable"));
        if (m_bill->Settlement().Settle())
            ++counts[QStringLiteral("settle")];
    }

    QRandomGenerator m_random;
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
        SaleTest::DeskProcessModules modules(qEnvironmentVariable("KORVANE_DESK_USER"));
        {
            RandomDesk desk(quint32(qEnvironmentVariableIntValue("KORVANE_DESK_SEED")));
            desk.items = idList(qEnvironmentVariable("KORVANE_DESK_ITEMS"));
            desk.cards = idList(qEnvironmentVariable("KORVANE_DESK_CARDS"));
            QElapsedTimer clock;
            clock.start();
            int steps = 0;
            while (clock.elapsed() < seconds * 1000LL && desk.faults.isEmpty()) {
                desk.Step(messenger);
                ++steps;
            }
            QStringList did{QStringLiteral("steps=%1").arg(steps)};
            for (auto it = desk.counts.cbegin(); it != desk.counts.cend(); ++it)
                did << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
            std::printf("did: %s\n", qPrintable(did.join(QStringLiteral("; "))));
            std::fflush(stdout);
            QVERIFY2(desk.faults.isEmpty(), qPrintable(desk.faults.join('\n')));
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
                      {"KORVANE_DESK_CARDS", joined(cards)},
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
    qInfo("bills left: %d, settled: %d", bills, settled);
    QVERIFY(settled > 0);

    // Nothing names a bill that is gone.
    QCOMPARE(rows("select p.intID, p.intBillID from Sale_BillPayDetails p"
                  " where not exists (select 1 from Sale_Bill b where b.intID = p.intBillID)"),
             QStringList());
    QCOMPARE(rows("select m.intID, m.vhrOPKey from Material_Bill m where m.intBillType = 2"
                  " and not exists (select 1 from Sale_Bill b where b.uGUID = m.uSaleBillGUID)"),
             QStringList());
    QCOMPARE(rows("select d.intID, d.vhrOPKey from Member_AccountDetail d where d.intProperty = -1"
                  " and not exists (select 1 from Sale_Bill b where b.vhrBillCode = d.vhrOPKey)"),
             QStringList());
    // Payments, charges and stock only for settled bills.
    QCOMPARE(rows("select b.intID from Sale_Bill b where coalesce(b.intIsAccount, 0) = 0 and (exists"
                  " (select 1 from Sale_BillPayDetails p where p.intBillID = b.intID) or exists"
                  " (select 1 from Material_Bill m where m.uSaleBillGUID = b.uGUID) or exists"
                  " (select 1 from Member_AccountDetail d where d.vhrOPKey = b.vhrBillCode"
                  " and d.intProperty = -1))"),
             QStringList());
    // Each settled bill paid once, for its receivable; a card line has its
    // own charge of the same amount under the bill's code.
    QCOMPARE(
        rows("select b.intID, b.decAccountReceivable, (select sum(p.decPayMoney) from Sale_BillPayDetails p"
             " where p.intBillID = b.intID and p.intType = 1) as paid from Sale_Bill b"
             " where b.intIsAccount = 1 and abs(coalesce(paid, 0) - b.decAccountReceivable) > 0.004"),
        QStringList());
    QCOMPARE(rows("select p.intID from Sale_BillPayDetails p join Sale_Bill b on b.intID = p.intBillID"
                  " left join Member_AccountDetail d on d.intID = p.intCardDetailID"
                  " where p.intPayMode = 2 and (d.intID is null or d.vhrOPKey <> b.vhrBillCode"
                  " or abs(d.decAccountMoney - p.decPayMoney) > 0.004)"),
             QStringList());
    QCOMPARE(rows("select d.vhrOPKey, count(*) from Member_AccountDetail d where d.intProperty = -1"
                  " group by d.vhrOPKey having count(*) > 1"),
             QStringList());
    // Each card holds its deposit less what the settled bills took from it.
    for (int card : cards)
        QCOMPARE(rows("select round(sum(d.intProperty * d.decAccountMoney), 2) from Member_AccountDetail d"
                      " join Member_Account a on a.intID = d.intAccountID where a.intMemberCardID = ?",
                      {card}),
                 rows("select round(? - coalesce(sum(p.decPayMoney), 0), 2) from Sale_BillPayDetails p"
                      " join Sale_Bill b on b.intID = p.intBillID where p.intPayMode = 2 and b.intCardID = ?",
                      {kDeposit, card}));
    // Each settled bill's products left the stock once.
    QCOMPARE(
        rows("select b.intID from Sale_Bill b where b.intIsAccount = 1 and coalesce((select sum(e.decAmount)"
             " from Sale_BillEntry e where e.intBillID = b.intID and e.intItemType = 2), 0)"
             " <> coalesce((select sum(me.decAmount) from Material_Bill m join Material_BillEntry me"
             " on me.intBillID = m.intID where m.uSaleBillGUID = b.uGUID and m.intBillType = 2"
             " and coalesce(m.intBackOut, 0) = 0), 0)"),
        QStringList());
}

KORVANE_TEST_MAIN(tst_SaleDesksAtRandom)
KORVANE_TEST_MAIN(SaleRandomDeskWorker)

} // namespace tst_SaleDesksAtRandom_unit
#include "tst_SaleDesksAtRandom.moc"
