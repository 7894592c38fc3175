// A money card's stored balances (decMoneySurplus, decTimeSurplus,
// decFundSurplus of its account) stay equal to what its rows make, to the
// last unit, whatever the order of top-ups, sale charges, their back-outs,
// withdrawals, exchanges and returns; and the balance the card lists show
// is the same value.
#include "cards/CardDepositWithdrawal.h"
#include "cards/MemberCardManage.h"
#include "cards/dm_AccountMgr.h"
#include "core/testsupport/TestSql.h"
#include "devices/tests/PosTestRig.h"
#include "members/DM_Member.h"
#include "members/DM_Model_Member.h"
#include "members/MemberController.h"

#include "core/testsupport/TestRegistry.h"
#include <QStandardItemModel>
#include <QtTest>
#include <memory>

namespace tst_CardStoredBalance_unit {

namespace {

int insert(const QString& sql, const QVariantList& values = {})
{
    TestSql::exec(sql, values);
    return TestSql::value("select last_insert_rowid()").toInt();
}

// A money card of a type that allows withdrawals, with its account.
int moneyCard(const QString& number)
{
    const int member =
        insert("insert into Member_Info (vhrCode, vhrName, intIsDel) values (?, '张三', 0)", {number});
    const int type = insert("insert into Member_CardType (vhrCode, vhrName, intSaleType, intIsWithdrawal)"
                            " values ('01', '金卡', 1, 1)");
    const int card = insert("insert into Member_CardInfo (vhrCardNO, intMemberID, intCardTypeID, intSaleType,"
                            " intStatus, intTime) values (?, ?, ?, 1, 0, 0)",
                            {number, member, type});
    insert("insert into Member_Account (intMemberCardID) values (?)", {card});
    return card;
}

std::unique_ptr<QStandardItemModel> cardTable(int card)
{
    std::unique_ptr<QStandardItemModel> table(TDM_Member::NewCardTable(nullptr));
    TCardDepositWithdrawal::LoadCardRecord(card, table.get());
    return table;
}

// "money|times|fund" as the account row stores them and as its rows make
// them (opening values plus the signed movements; the paid part of the
// deposits that still hold money), in ten-thousandths.
QStringList storedAndComputed(int card)
{
    return TestSql::rows(
        "select cast(round(coalesce(a.decMoneySurplus, 0) * 10000) as integer) || '|' ||"
        " cast(round(coalesce(a.decTimeSurplus, 0) * 10000) as integer) || '|' ||"
        " cast(round(coalesce(a.decFundSurplus, 0) * 10000) as integer),"
        " (cast(round(coalesce(a.decStartMoney, 0) * 10000) as integer) + coalesce((select"
        "   sum(cast(round(coalesce(d.intProperty, 0) * coalesce(d.decAccountMoney, 0) * 10000) as integer))"
        "   from Member_AccountDetail d where d.intAccountID = a.intID), 0)) || '|' ||"
        " (cast(round(coalesce(a.decStartTime, 0) * 10000) as integer) + coalesce((select"
        "   sum(cast(round(coalesce(d.intProperty, 0) * coalesce(d.decAccountTime, 0) * 10000) as integer))"
        "   from Member_AccountDetail d where d.intAccountID = a.intID), 0)) || '|' ||"
        " (cast(round(coalesce(a.decStartFundMoney, 0) * 10000) as integer) + coalesce((select"
        "   sum(cast(round(d.decFundMoney * d.decSurplus / d.decAccountMoney * 10000) as integer))"
        "   from Member_AccountDetail d where d.intAccountID = a.intID and d.intDataType = 1"
        "   and d.decSurplus > 0 and d.decAccountMoney > 0), 0))"
        " from Member_Account a where a.intMemberCardID = ? order by a.intID",
        {card});
}

// The balance the card query gives the lists and windows, in cents.
qint64 listedCents(int card)
{
    DM_Member->OpenCardById(card);
    return Money::fromVariant(DM_Member->MemberCardByID()->record(0).value("Balance")).rounded2().raw() / 100;
}

} // namespace

class tst_CardStoredBalance : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void storedBalancesFollowTheRows_data();
    void storedBalancesFollowTheRows();

private:
    // Checks both cards' stored balances against their rows.
    void verifyCards(const QString& after);

    std::unique_ptr<PosTestRig> m_rig;
    QList<int> m_cards;
};

void tst_CardStoredBalance::init()
{
    m_rig = std::make_unique<PosTestRig>();
    DMSys->SetCurrentUser({"5", QStringLiteral("李四"), "3", QString()});
    DM_Member = new TDM_Member;
    DM_Member->LoadSettings();
    DM_Model_Member = new TDM_Model_Member;
    MemberController = new TMemberController;
    dm_AccountMgr = new Tdm_AccountMgr;
}

void tst_CardStoredBalance::cleanup()
{
    delete dm_AccountMgr;
    dm_AccountMgr = nullptr;
    delete MemberController;
    MemberController = nullptr;
    delete DM_Model_Member;
    DM_Model_Member = nullptr;
    delete DM_Member;
    DM_Member = nullptr;
    m_rig.reset();
}

void tst_CardStoredBalance::verifyCards(const QString& after)
{
    for (int card : std::as_const(m_cards)) {
        const QStringList both = storedAndComputed(card);
        QVERIFY2(both.size() == 1, qPrintable(after));
        const QStringList parts = both.first().split('|');
        const QString stored = parts.mid(0, 3).join('|');
        const QString computed = parts.mid(3, 3).join('|');
        QVERIFY2(stored == computed, qPrintable(QStringLiteral("after %1, card %2: stored %3, rows %4")
                                                    .arg(after)
                                                    .arg(card)
                                                    .arg(stored, computed)));
        // The lists show the same value, in cents.
        QCOMPARE(listedCents(card), parts.at(0).toLongLong() / 100);
    }
}

void tst_CardStoredBalance::storedBalancesFollowTheRows_data()
{
    // Steps: T<credited>/<paid> top-up (cash), S<amount> sale charge, B back
    // out the last sale by its booking, C back out the last sale by its
    // code (a booking without its id), W<amount> withdrawal, X exchange for
    // a new number, R return (refused while money is on the card).
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("balance"); // the card's balance at the end
    QTest::newRow("sale then top-up") << "T5000/5000 S137.83 T1000/1000"
                                      << "5862.17";
    QTest::newRow("top-up, sale, back-out") << "T200/180 S88 B"
                                            << "200.00";
    QTest::newRow("top-up between a sale and its back-out") << "T10.01/10 S10.01 T10.01/10 B"
                                                            << "20.02";
    QTest::newRow("withdrawal between sales") << "T300/300 S33.33 W66.67 S0.01 T0.99/0.99 B"
                                              << "200.99";
    QTest::newRow("exchange keeps the balance") << "T150/150 X S50 X T25.50/25.50 C"
                                                << "175.50";
    QTest::newRow("back-out by code") << "T100/100 S40 S40 C S20"
                                      << "40.00";
    QTest::newRow("withdraw everything, return") << "T75.25/70 S25.25 W50 R"
                                                 << "0.00";
    QTest::newRow("return refused with money on") << "T60/60 R W60 R"
                                                  << "0.00";
    QTest::newRow("many small steps")
        << "T0.01/0.01 S0.01 T1234.56/1200 S0.03 W0.02 X S999.99 B S1.11 C T3.33/3.33 W1.01"
        << "1236.83";
}

void tst_CardStoredBalance::storedBalancesFollowTheRows()
{
    QFETCH(QString, steps);
    QFETCH(QString, balance);
    const int card = moneyCard("C001");
    const int other = moneyCard("D001");
    m_cards = {card, other};
    QString number = "C001";
    TCardDepositWithdrawal desk;
    QString message;
    TCardDepositWithdrawal::TDepositResult result;
    // A card that stands by: nothing of the sequence may reach it.
    QVERIFY2(desk.Deposit(cardTable(other).get(), 0, {"D001", "500", "520", "", 1}, result, message),
             qPrintable(message));
    verifyCards("the other card's top-up");

    struct Sale
    {
        QString code;
        int detail;
    };
    QList<Sale> sales;
    int exchanges = 0;
    int saleCount = 0;
    for (const QString& step : steps.split(' ', Qt::SkipEmptyParts)) {
        const QChar kind = step.at(0);
        const QString arg = step.mid(1);
        auto table = cardTable(card);
        if (kind == 'T') {
            const QStringList amounts = arg.split('/');
            QVERIFY2(
                desk.Deposit(table.get(), 0, {number, amounts.at(1), amounts.at(0), "", 1}, result, message),
                qPrintable(message));
        } else if (kind == 'S') {
            Money amount;
            QVERIFY(Money::parse(arg, &amount));
            const QString code = QStringLiteral("S%1").arg(++saleCount, 6, 10, QLatin1Char('0'));
            Money charged;
            const int detail = DM_Member->ChargeCardForSale(card, amount, 0, code, &charged);
            QVERIFY(detail > 0);
            sales << Sale{code, detail};
        } else if (kind == 'B' || kind == 'C') {
            QVERIFY(!sales.isEmpty());
            const Sale sale = sales.takeLast();
            DM_Member->ReverseCardCharge(2, card, 0, sale.code, kind == 'B' ? sale.detail : 0);
        } else if (kind == 'W') {
            int recordId = 0;
            QVERIFY2(desk.Withdraw(table.get(), 0, number, arg, recordId, message), qPrintable(message));
        } else if (kind == 'X') {
            const QString next = QStringLiteral("N%1").arg(++exchanges);
            QVERIFY2(TMemberCardManage::DoExchange(table.get(), number, next, "888888", "888888", message),
                     qPrintable(message));
            number = next;
        } else if (kind == 'R') {
            const bool empty = listedCents(card) == 0;
            QCOMPARE(TMemberCardManage::DoReturn(table.get(), number, message), empty);
            if (!empty)
                QCOMPARE(message, QStringLiteral("会员卡有余额,不能退卡"));
        } else {
            QFAIL(qPrintable("unknown step " + step));
        }
        verifyCards(step);
    }
    Money expected;
    QVERIFY(Money::parse(balance, &expected));
    QCOMPARE(listedCents(card), expected.raw() / 100);
    QCOMPARE(listedCents(other), qint64(52000));
}

KORVANE_TEST_MAIN(tst_CardStoredBalance)

} // namespace tst_CardStoredBalance_unit
#include "tst_CardStoredBalance.moc"
