// The counted settlement: matching the bill's entries to the time items of
// the bound card, what may be ticked, and the payment line it fills; and the
// dialog binding a swiped card.
#include "cards/AccountRecords.h"
#include "core/Errors.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/WhenModal.h"
#include "sales/TimeCardPayOperation.h"
#include "sales/ui/fm_RefreshCard.h"
#include "sales/ui/fm_TimeCardPayOperate.h"

#include "core/testsupport/TestRegistry.h"
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

namespace tst_TimeCardPayOperation_unit {

namespace {

// The one card the fake handlers know. Its printed number is "P31"; a lookup of another number
// gives 0, which here stands for no card found.
constexpr int kCard = 31;

// A card holding time items: item id → (name, times left).
struct FakeCard
{
    QList<std::tuple<int, QString, double>> items;

    // Builds the callbacks the settlement and its dialog use in place of real card storage. The
    // time items are copied into the closure, so the returned handlers do not depend on this
    // object staying alive or unchanged.
    TCardPayHandlers Handlers() const
    {
        TCardPayHandlers h;
        // The comparison is case sensitive, while the dialog test types "p31". The number
        // therefore has to arrive here in capitals for that swipe to find the card.
        h.FindCardByNumber = [](const QString& no) { return no == QLatin1String("P31") ? kCard : 0; };
        h.GetCardSummary = [](int card) {
            TArgRecord r;
            r.SetInt(QStringLiteral("nCardID"), card);
            r.SetValue(QStringLiteral("sCardNo"), QStringLiteral("P31"));
            r.SetValue(QStringLiteral("sMemberName"), QStringLiteral("李四"));
            r.SetFlag(QStringLiteral("bIsMoneyCard"), false);
            return r.Text();
        };
        const auto list = items;
        // An unknown card gives nullopt, which differs from an empty list: a known card may simply
        // hold no items.
        h.GetCardTimeItems = [list](int card) -> std::optional<TStringObjectList> {
            if (card != kCard)
                return std::nullopt;
            TStringObjectList lines;
            // Incremented before use, so the first item gets account 101, the second 102. The
            // tests compare against 101, so the start value and the order of the items both
            // matter.
            int account = 100;
            for (const auto& [item, name, left] : list) {
                TArgRecord r;
                r.SetInt(QStringLiteral("intAccountID"), ++account);
                r.SetInt(QStringLiteral("intTimeCardPayItemID"), item);
                r.SetValue(QStringLiteral("vhrPayItem"), name);
                // The total and the valid remainder get the same figure, so these tests cannot
                // tell which of the two a calculation uses.
                r.SetMoney(QStringLiteral("decSurplusTime"), Money::fromDouble(left));
                r.SetMoney(QStringLiteral("decValidSurplusTime"), Money::fromDouble(left));
                lines.append({r.Text(), item});
            }
            return lines;
        };
        // Password "8" is accepted for the known card alone; the dialog test enters it.
        h.CheckCardPassword = [](int card, const QString& p) {
            return card == kCard && p == QLatin1String("8");
        };
        return h;
    }
};

// Makes one payable bill entry. The same id serves as item and pay item, which is what the card's
// lines are matched on. A paidBy other than 0 marks the entry as already settled by that pay line.
TTimePayableEntry entry(int item, double times, const char* money, int paidBy = 0)
{
    TTimePayableEntry e;
    e.intItemID = item;
    e.intPayItemID = item;
    e.vhrItemName = QStringLiteral("项目%1").arg(item);
    e.decShouldPayTime = times;
    e.decPayMoney = Money::fromDouble(QString::fromLatin1(money).toDouble());
    e.intPayDetailID = paidBy;
    return e;
}

// The id 5 is the value that completing the payment writes into intPayDetailID of the entries it
// settles.
TPayLine payLine()
{
    TPayLine l;
    l.intID = 5;
    l.intPayMode = 7;
    return l;
}

// Runs f and returns the message of the error it throws, or an empty string if it returns
// normally. Comparing with "" thus checks that a call is accepted. Other exception types pass
// through and fail the test.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EKorvaneError& e) {
        return e.message();
    }
    return QString();
}

} // namespace

// Most cases drive TTimeCardPayOperation directly: Open binds the card and groups the entries into
// rows, ticks adjust them, Complete writes the results. The operation works on the caller's line
// and entries, so the tests read the outcome from their own local variables. The last case goes
// through the dialog.
class tst_TimeCardPayOperation : public QObject
{
    Q_OBJECT
private slots:
    void rowCoversItsEntries_data();
    void rowCoversItsEntries();
    void completionFillsTheLine();
    void entriesTheCardCannotPay();
    void nothingChosen();
    void dialogBindsASwipedCard();
};

void tst_TimeCardPayOperation::rowCoversItsEntries_data()
{
    QTest::addColumn<double>("left");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("tickError");
    // Both entries want the same item, so the row needs 1 + 2 = 3 times. With 2 left it cannot be
    // ticked, and the remainder shows 0.00, not -1.00.
    QTest::newRow("2 left for 1 + 2") << 2.0 << false << "0.00"
                                      << "该计次项目余额不足";
    QTest::newRow("exactly 3 left") << 3.0 << true << "0.00"
                                    << "";
    // 4.5 - 3 = 1.50 stays on the card.
    QTest::newRow("4.5 left") << 4.5 << true << "1.50"
                              << "";
}

void tst_TimeCardPayOperation::rowCoversItsEntries()
{
    QFETCH(double, left);
    QFETCH(bool, ticked);
    QFETCH(QString, after);
    QFETCH(QString, tickError);
    FakeCard card{{{7, QStringLiteral("洗发"), left}}};
    TPayLine line = payLine();
    QList<TTimePayableEntry> entries{entry(7, 1, "30"), entry(7, 2, "60")};
    TTimeCardPayOperation op(line, entries, card.Handlers());
    op.Open(kCard);
    QCOMPARE(line.intTimeCardID, kCard);
    QVERIFY(!op.CanSwipe());
    // Completing is offered once a card is bound, even in the case where the row could not be
    // ticked; Complete itself does the refusing.
    QVERIFY(op.CanComplete());
    QCOMPARE(op.ShownRows(), QList<int>{0});
    const TTimeCardItemRow& row = op.Rows().at(0);
    QCOMPARE(row.decShouldPayTime.toString(2), QStringLiteral("3.00"));
    QCOMPARE(row.bitPayed, ticked);
    QCOMPARE(row.AfterPaySurplusTime().toString(2), after);
    // In the covered cases the row is already ticked, and ticking it again must be accepted
    // without an error.
    QCOMPARE(errorOf([&] { op.SetRowPayed(0, true); }), tickError);
    // A refused tick leaves the row as it was.
    QCOMPARE(op.Rows().at(0).bitPayed, ticked);
    for (const TTimePayableEntry& e : entries) {
        // This flag says that the card holds the item, not that enough times are left: it is set
        // even with 2 left for 3.
        QVERIFY(e.bitCurrCardCanPay);
        QCOMPARE(e.intAccountID, 101);
    }
}

void tst_TimeCardPayOperation::completionFillsTheLine()
{
    FakeCard card{
        {{7, QStringLiteral("洗发"), 3}, {8, QStringLiteral("护理"), 5}, {9, QStringLiteral("按摩"), 2}}};
    TPayLine line = payLine();
    QList<TTimePayableEntry> entries{entry(7, 1, "30"), entry(7, 2, "60"), entry(8, 1, "45.5"),
                                     entry(8, 1, "40", 3)};
    TTimeCardPayOperation op(line, entries, card.Handlers());
    op.Open(kCard);
    // The item nobody asks for is not shown.
    QCOMPARE(op.ShownRows(), (QList<int>{0, 1}));
    op.Complete();
    QCOMPARE(line.vhrAfterPayTimeCardSurplus, QStringLiteral("洗发,0.00;护理,4.00"));
    QCOMPARE(line.PayMoney(), Money::fromDouble(135.5));
    QCOMPARE(line.vhrCardCode, QStringLiteral("P31"));
    QCOMPARE(line.vhrMemberName, QStringLiteral("李四"));
    QCOMPARE(entries[0].intPayDetailID, 5);
    QCOMPARE(entries[1].intCardID, kCard);
    // Each settled entry also records what its item has left after the payment, here 5 - 1.
    QCOMPARE(entries[2].decCardPayItemSurplus, 4.0);
    // The entry paid by another line keeps its line.
    QCOMPARE(entries[3].intPayDetailID, 3);
    QCOMPARE(entries[3].intCardID, 0);
}

void tst_TimeCardPayOperation::entriesTheCardCannotPay()
{
    FakeCard card{{{7, QStringLiteral("洗发"), 3}}};
    TPayLine line = payLine();
    QList<TTimePayableEntry> entries{entry(7, 1, "30"), entry(12, 1, "80"), entry(7, 1, "30", 2)};
    TTimeCardPayOperation op(line, entries, card.Handlers());
    op.Open(kCard);
    QVERIFY(!entries[1].bitCurrCardCanPay);
    QVERIFY(!entries[1].bitShouldPay);
    QVERIFY(!entries[2].bitShouldPay);
    QCOMPARE(errorOf([&] { op.SetEntryShouldPay(1, true); }), QStringLiteral("当前卡不能用于支付该项目"));
    QCOMPARE(errorOf([&] { op.SetEntryShouldPay(2, true); }), QStringLiteral("该项目已经结算了"));
    QVERIFY(!entries[1].bitShouldPay);
    // Unticking an entry takes its times off the row.
    op.SetEntryShouldPay(0, false);
    // With no times asked for, the row stays in Rows() but leaves the shown ones, and its tick
    // goes too.
    QVERIFY(op.ShownRows().isEmpty());
    QVERIFY(!op.Rows().at(0).bitPayed);
    op.SetEntryShouldPay(0, true);
    QCOMPARE(op.Rows().at(0).decShouldPayTime.toString(2), QStringLiteral("1.00"));
    op.Complete();
    QCOMPARE(entries[1].intPayDetailID, 0);
    QCOMPARE(line.PayMoney(), Money::fromDouble(30));
}

void tst_TimeCardPayOperation::nothingChosen()
{
    FakeCard card{{{7, QStringLiteral("洗发"), 1}}};
    TPayLine line = payLine();
    // Two times are asked and one is left, so Open leaves the row unticked and there is nothing to
    // complete.
    QList<TTimePayableEntry> entries{entry(7, 2, "30")};
    TTimeCardPayOperation op(line, entries, card.Handlers());
    op.Open(kCard);
    QVERIFY(!op.Rows().at(0).bitPayed);
    QCOMPARE(errorOf([&] { op.Complete(); }), QStringLiteral("未选择当前次卡结算计次项目为支付"));
    // The refusal comes before anything is written: entry, amount and surplus text stay untouched.
    QCOMPARE(entries[0].intPayDetailID, 0);
    QVERIFY(!line.decPayMoney);
    QCOMPARE(line.vhrAfterPayTimeCardSurplus, QString());
}

void tst_TimeCardPayOperation::dialogBindsASwipedCard()
{
    // Not handed to the dialog, yet it collects the messages shown while the dialog runs.
    ScriptedMessenger msg;
    FakeCard card{{{7, QStringLiteral("洗发"), 2}}};
    TPayLine line = payLine();
    QList<TTimePayableEntry> entries{entry(7, 1, "30"), entry(7, 2, "60")};
    // Both flags start opposite to the expected result, so the checks at the end fail if the
    // dialog callback never ran.
    bool swipeWasEnabled = false;
    bool completeWasEnabled = true;
    // Has to be set up before Execute, which blocks until the dialog closes.
    const auto operate = whenModal<Tfm_TimeCardPayOperate>([&](Tfm_TimeCardPayOperate* d) {
        swipeWasEnabled = d->findChild<QPushButton*>("Btn_RefreshCard")->isEnabled();
        completeWasEnabled = d->findChild<QPushButton*>("Btn_PayComplete")->isEnabled();
        // The same holds for the inner dialog: the click on the swipe button returns after the
        // swipe dialog has closed, so its callback must be waiting beforehand.
        const auto swipe = whenModal<Tfm_RefreshCard>([](Tfm_RefreshCard* s) {
            // The keys go to the dialog itself, not to an edit field, and Return ends the number.
            QTest::keyClicks(s, QStringLiteral("p31"));
            QTest::keyClick(s, Qt::Key_Return);
            s->findChild<QLineEdit*>("Edit_Password")->setText(QStringLiteral("8"));
            s->findChild<QPushButton*>("Btn_CheckCardPwd")->click();
            s->findChild<QPushButton*>("Btn_Succeed")->click();
        });
        d->findChild<QPushButton*>("Btn_RefreshCard")->click();
        QVERIFY(!d->findChild<QPushButton*>("Btn_RefreshCard")->isEnabled());
        auto* rows = d->findChild<QTableWidget*>("DBGridEh_TimeCardPayItems");
        QCOMPARE(rows->rowCount(), 1);
        // Column 2 holds the times asked for, column 3 the tick and column 4 the times left after
        // paying. 1 + 2 = 3 exceeds the 2 on the card, so the row starts unticked.
        QCOMPARE(rows->item(0, 2)->text(), QStringLiteral("3.00"));
        QCOMPARE(rows->item(0, 3)->checkState(), Qt::Unchecked);
        // Ticking the row the card cannot cover is undone.
        rows->item(0, 3)->setCheckState(Qt::Checked);
        // Polled, because the message need not be there as soon as setCheckState returns.
        QTRY_COMPARE(msg.messages, QStringList{"该计次项目余额不足"});
        QCOMPARE(rows->item(0, 3)->checkState(), Qt::Unchecked);
        // Without the second entry the row is covered and ticked.
        auto* upper = d->findChild<QTableWidget*>("DBGridEh_CanTimeCardPayItems");
        // Column 7 is the tick of an entry. Without the second entry the row needs 1 of 2 times,
        // so 1.00 is left.
        upper->item(1, 7)->setCheckState(Qt::Unchecked);
        QTRY_COMPARE(rows->item(0, 3)->checkState(), Qt::Checked);
        QCOMPARE(rows->item(0, 4)->text(), QStringLiteral("1.00"));
        d->findChild<QPushButton*>("Btn_PayComplete")->click();
    });
    QVERIFY(Tfm_TimeCardPayOperate::Execute(0, line, entries, card.Handlers()));
    QVERIFY(swipeWasEnabled);
    QVERIFY(!completeWasEnabled);
    QCOMPARE(line.intTimeCardID, kCard);
    QCOMPARE(line.vhrAfterPayTimeCardSurplus, QStringLiteral("洗发,1.00"));
    QCOMPARE(entries[0].intPayDetailID, 5);
    // The entry unticked in the dialog remains unpaid and can still go to another pay line.
    QCOMPARE(entries[1].intPayDetailID, 0);
}

KORVANE_TEST_MAIN(tst_TimeCardPayOperation)

} // namespace tst_TimeCardPayOperation_unit
#include "tst_TimeCardPayOperation.moc"
