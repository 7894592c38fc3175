// The rules of the front-desk bill window without widgets: the new bill,
// its codes and log lines, the checks before saving, the round-off, saving
// and what follows a save, the stock of product lines and the window's keys.
#include "core/BatchDataSet.h"
#include "core/dm_DAO.h"
#include "sales/BillMultiPay.h"
#include "sales/SaleBillController.h"
#include "sales/SaleBillSettle.h"
#include "sales/SvrItemEntryModel.h"
#include "sales/tests/SaleFixture.h"
#include "sales/tests/SaleTestData.h"

#include "core/testsupport/TestRegistry.h"
#include <QFile>
#include <QtTest>

namespace tst_SaleBillController_unit {

using TestSql::exec;

// Drives TSaleBillController against a test database, with a scripted messenger in place of
// message boxes. Each test calls open() to build the controller and, in the new mode, its item
// model. It then starts or loads a bill, changes it through the controller, the model or DM_Sale's
// data sets, and compares return values, edit state, messages, questions and stored rows. Signals
// meant for the window end up in m_calls as words, so a test can check what was requested and in
// which order. Bill, entries and settings sit behind the global DM_Sale, so init() and cleanup()
// rebuild the surroundings every time.
class tst_SaleBillController : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around every test function, and again for each data row,
    // so no row sees bills or answers left by the one before.
    void init();
    void cleanup();

    // Qt Test pairs a slot with its rows by name: X_data() fills the table that X() reads with
    // QFETCH. Renaming one without the other leaves the test without its rows.
    void newBillDefaults_data();
    void newBillDefaults();
    void newBillLogLines();
    void newModeNeedsAKnownGainMethod_data();
    void newModeNeedsAKnownGainMethod();
    void takenBillCodeStopsTheNewBill();
    void checksBeforeSaving_data();
    void checksBeforeSaving();
    void roundOff_data();
    void roundOff();
    void newModeSaveWritesBillAndEntries();
    void lineBeingTypedIsSavedWithTheTotals_data();
    void lineBeingTypedIsSavedWithTheTotals();
    void failedSaveAsksNothingMore();
    void browsedBillOnlyRestartsTheListRefresh();
    void saveQuestion_data();
    void saveQuestion();
    void untouchedBillGoesWithoutQuestion_data();
    void untouchedBillGoesWithoutQuestion();
    void productStockIsCheckedPerItem_data();
    void productStockIsCheckedPerItem();
    void settledBillIsShownLocked();
    void virtualKeys_data();
    void virtualKeys();
    void consumeItemInputOnlyInNewMode();

private:
    // A controller in the mode, with the item model of the new mode wired.
    void open(bool newMode);

    // Must be created first and released last, since the other members work on the connection and
    // the data modules while they live.
    std::unique_ptr<SaleFixture> m_fx;
    // Filled by open(true) only; a test that opens just the classic mode must not touch it.
    std::unique_ptr<TSvrItemEntryModel> m_items;
    std::unique_ptr<TSaleBillController> m_bill;
    // Signals received since the last clear, oldest first. Comparing the whole list also proves
    // that no other recorded signal came in between.
    QStringList m_calls;
    // Ids of the three items that init() stores anew for every test; their prices are 100, 60 and
    // 15.
    int m_cut = 0;
    int m_shampoo = 0;
    int m_comb = 0;
};

// Order matters: the fixture has to stand before DMSys->Connection() is asked for, and dm_DAO
// needs that connection before items and bills are used.
void tst_SaleBillController::init()
{
    m_fx = std::make_unique<SaleFixture>();
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    m_cut = SaleTest::item("001", "剪发", 0, 100, "JF");
    m_shampoo = SaleTest::item("101", "洗发水", 1, 60, "XFS");
    m_comb = SaleTest::item("102", "梳子", 1, 15, "SZ");
    m_calls.clear();
}

// Takes things down in the reverse order of their use, because the controller holds a raw pointer
// to the item model and both work on the fixture's database.
void tst_SaleBillController::cleanup()
{
    // The controller goes before the model it was given by raw pointer; the other way round it
    // would be left with a dangling pointer.
    m_bill.reset();
    m_items.reset();
    // The stock test installs a lambda that captures its own locals by reference. They are gone by
    // now, so the hook must not survive into the next test.
    DM_Sale->HasEnoughStock = nullptr;
    delete dm_DAO;
    // The global is set back to null so that nothing can reach the deleted object before init()
    // makes a new one.
    dm_DAO = nullptr;
    m_fx.reset();
}

// Signals are connected after construction, so m_calls holds nothing the constructor might emit.
// Calling it again replaces the controller but keeps the earlier entries of m_calls.
void tst_SaleBillController::open(bool newMode)
{
    m_bill = std::make_unique<TSaleBillController>(newMode);
    if (newMode) {
        m_items = std::make_unique<TSvrItemEntryModel>();
        m_items->SetConnection(DMSys->Connection());
        // Totals travel from the model to the bill through this callback. It looks up m_bill when
        // called, not when set, so the controller must exist whenever the model reports a change.
        m_items->OnTotalsChanged = [this] { m_bill->TotalsFromItemFrame(); };
        m_bill->SetItemModel(m_items.get());
    }
    TSaleBillController* bill = m_bill.get();
    connect(bill, &TSaleBillController::InputAccountMoney, this, [this] { m_calls << "input money"; });
    connect(&bill->Settlement(), &TSaleBillSettle::PostEditor, this, [this] { m_calls << "settle"; });
    connect(bill, &TSaleBillController::StartListRefresh, this, [this] { m_calls << "list refresh"; });
    connect(bill, &TSaleBillController::OpenConsumeItemInput, this, [this] { m_calls << "item input"; });
    // Only the field number is recorded, as "focus N"; the second argument of the signal is
    // dropped.
    connect(bill, &TSaleBillController::FocusField, this, [this](TSaleBillController::Field field, int) {
        m_calls << QStringLiteral("focus %1").arg(int(field));
    });
}

void tst_SaleBillController::newBillDefaults_data()
{
    QTest::addColumn<bool>("newMode");
    QTest::newRow("classic") << false;
    QTest::newRow("new mode") << true;
}

// Both codes continue from the stored bill: 000007 gives 000008, and extra code 20250305002 gives
// 20250305003.
void tst_SaleBillController::newBillDefaults()
{
    QFETCH(bool, newMode);
    // Asks for automatic extra codes; this has to be set before NewBill() fills in the bill.
    DM_Sale->SetIsAutoCalcAddCode(QStringLiteral("1"));
    SaleTest::bill("000007", 0, "20250305002");
    // The stored bill is dated to the same day as the new one, so its extra code belongs to the
    // running series of that day.
    exec("update Sale_Bill set dtmFillDate = ?, dtmCreateTime = ?",
         {"2025-03-05 00:00:00", "2025-03-05 09:00:00"});
    open(newMode);

    QVERIFY(m_bill->NewBill());
    QCOMPARE(m_bill->GetEditState(), int(ISaleBillWindow::New));
    QVERIFY(m_bill->IsEditable());
    QCOMPARE(m_bill->Value("dtmFillDate").toString(), QString("2025-03-05 00:00:00"));
    QCOMPARE(m_bill->Value("decGainMoneyRote").toDouble(), 1.0);
    QCOMPARE(m_bill->Value("intBuyerType").toInt(), 1);
    QCOMPARE(m_bill->Value("vhrBuyerName").toString(), QString("散客女"));
    QCOMPARE(m_bill->Value("vhrBillCode").toString(), QString("000008"));
    QCOMPARE(m_bill->Value("vhrAddCode").toString(), QString("20250305003"));
    // The classic bill gets its empty service and product line.
    QCOMPARE(DM_Sale->ServiceEntries()->RowCount(), newMode ? 0 : 1);
    // Tests that fill a product line in the classic mode rely on this row 0 being there and only
    // Append() from the second line on.
    QCOMPARE(DM_Sale->ProductEntries()->RowCount(), newMode ? 0 : 1);
    QCOMPARE(m_fx->messenger.messages, QStringList());
}

// Expects the whole log text, five numbered steps in order, with the fixed time of the test
// environment.
void tst_SaleBillController::newBillLogLines()
{
    // Logging is switched on in the configuration before the controller is made, so that the very
    // first step is already written.
    m_fx->home->writeConfig("[Log]\nIsLog=1\n");
    open(true);
    QVERIFY(m_bill->NewBill());
    QFile log(m_fx->home->filePath("Log.txt"));
    // Opened without the Text flag, so the bytes arrive unchanged and splitting at "\r\n" works on
    // every platform.
    QVERIFY(log.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(log.readAll()).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines,
             QStringList({"25-03-05 10:00:00 开单=1", "25-03-05 10:00:00 开单=2", "25-03-05 10:00:00 开单=3",
                          "25-03-05 10:00:00 开单=4", "25-03-05 10:00:00 开单=5"}));

    // A second "开单" on the unsaved new bill stops after its first line.
    QVERIFY(m_bill->NewBill());
    // The same open file is read again from the start, so the list now holds the five old lines
    // plus the new one.
    log.seek(0);
    lines = QString::fromUtf8(log.readAll()).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 6);
    QVERIFY(lines.last().endsWith("开单=1"));
}

void tst_SaleBillController::newModeNeedsAKnownGainMethod_data()
{
    QTest::addColumn<bool>("newMode");
    QTest::addColumn<QString>("gainType");
    QTest::addColumn<bool>("starts");
    QTest::newRow("new, own parameters") << true << "0" << true;
    QTest::newRow("new, split by shares") << true << "1" << true;
    QTest::newRow("new, unknown method") << true << "2" << false;
    QTest::newRow("classic ignores the method") << false << "2" << true;
}

// Sets the method on the controller directly and asks CanStartBill() alone, so no bill has to be
// created for the answer.
void tst_SaleBillController::newModeNeedsAKnownGainMethod()
{
    QFETCH(bool, newMode);
    QFETCH(QString, gainType);
    QFETCH(bool, starts);
    open(newMode);
    m_bill->calcItemGainType = gainType;
    QCOMPARE(m_bill->CanStartBill(), starts);
}

void tst_SaleBillController::takenBillCodeStopsTheNewBill()
{
    // A longer stored code is the highest while the code after it, in the
    // rule's width, is already in use.
    SaleTest::bill("000010");
    SaleTest::bill("0000009");
    // 0000009 counts as the highest code; one more is 10, which padded to six digits gives 000010,
    // the code of the first bill. NewBill() must then refuse instead of creating a duplicate.
    QCOMPARE(DM_Sale->NewBillCode(), QString("000010"));
    open(true);

    QVERIFY(!m_bill->NewBill());
    QCOMPARE(m_fx->messenger.messages, QStringList("单据号错误"));
}

// Each row spoils or sets one field of an otherwise valid bill. An empty message means the bill
// passes, and the focus number of such a row is not looked at.
void tst_SaleBillController::checksBeforeSaving_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("message"); // empty: the bill passes
    QTest::addColumn<int>("focus");

    using C = TSaleBillController;
    QTest::newRow("extra code with a letter")
        << "vhrAddCode" << QVariant("12a") << "附加号必须是数字，请重新输入！" << int(C::AddCodeField);
    QTest::newRow("empty extra code") << "vhrAddCode" << QVariant("") << "" << 0;
    QTest::newRow("digits") << "vhrAddCode" << QVariant("0012") << "" << 0;
    QTest::newRow("no buyer name") << "vhrBuyerName" << QVariant("") << "顾客姓名不能为空，请选择顾客！"
                                   << int(C::BuyerTypeField);
    // The limit is the total after discount, 8.00 here, not the 10 before it: 10 is refused, while
    // exactly 8 in the next row is accepted.
    QTest::newRow("preferential above the total")
        << "decPreferentialMoney" << QVariant(10) << "优惠金额不能大于折扣合计金额!"
        << int(C::PreferentialField);
    QTest::newRow("preferential equal to the total") << "decPreferentialMoney" << QVariant(8) << "" << 0;
    // An invalid QVariant stands for a date field without a value.
    QTest::newRow("no date") << "dtmFillDate" << QVariant() << "单据日期不正确，请重新输入！"
                             << int(C::DateField);
}

// Builds one valid classic bill, writes the row's value into it and expects ValidateBill() to give
// one message and one focus request, or neither.
void tst_SaleBillController::checksBeforeSaving()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, message);
    QFETCH(int, focus);
    open(false);
    QVERIFY(m_bill->NewBill());
    // A product line of 8 after discount.
    TBatchDataSet* products = DM_Sale->ProductEntries();
    products->SetValue(0, "intItemID", m_comb);
    products->SetValue(0, "vhrItemCode", "102");
    products->SetValue(0, "vhrItemName", "梳子");
    products->SetValue(0, "decAmount", 1);
    products->SetValue(0, "decTotal", 10);
    products->SetValue(0, "decDiscount", 0.8);
    // The line was written straight into the data set, so the bill must be told to add up its
    // entries: 10 times 0.8 gives the 8.00 checked next.
    m_bill->TotalsFromEntries();
    QCOMPARE(m_bill->MoneyValue("decDiscountTotal").toString(), QString("8.00"));
    // Written to the data set and not through the controller, so the value is on the bill as it
    // stands and ValidateBill() alone has to judge it.
    DM_Sale->Bill()->SetValue(0, field, value);
    // Drops what was recorded while the bill was set up, leaving only the focus request of the
    // check.
    m_calls.clear();

    QCOMPARE(m_bill->ValidateBill(), message.isEmpty());
    QCOMPARE(m_fx->messenger.messages, message.isEmpty() ? QStringList() : QStringList(message));
    QCOMPARE(m_calls, message.isEmpty() ? QStringList() : QStringList(QStringLiteral("focus %1").arg(focus)));
}

void tst_SaleBillController::roundOff_data()
{
    QTest::addColumn<double>("threshold");
    QTest::addColumn<bool>("roundUp");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("preferential");
    QTest::addColumn<QString>("receivable");
    QTest::newRow("up from 97.60") << 0.5 << true << "97.60"
                                   << "-0.40"
                                   << "98.00";
    QTest::newRow("down from 97.30") << 0.5 << true << "97.30"
                                     << "0.30"
                                     << "97.00";
    // With rounding up disabled, an amount over the threshold keeps its cents; it is not rounded
    // down instead.
    QTest::newRow("no rounding up") << 0.5 << false << "97.60"
                                    << "0.00"
                                    << "97.60";
    // A threshold of 0 turns the round-off off altogether, even with rounding up allowed.
    QTest::newRow("round-off off") << 0.0 << true << "97.60"
                                   << "0.00"
                                   << "97.60";
    QTest::newRow("nothing to pay") << 0.5 << true << "0.00"
                                    << "0.00"
                                    << "0.00";
}

// Needs no items: the discount total is handed over directly, and setting it must work out
// preferential and receivable at once.
void tst_SaleBillController::roundOff()
{
    QFETCH(double, threshold);
    QFETCH(bool, roundUp);
    QFETCH(QString, total);
    QFETCH(QString, preferential);
    QFETCH(QString, receivable);
    DM_Sale->SetRoundMiddleMoney(threshold);
    DM_Sale->SetAutoIntGreaterThanRound(roundUp);
    open(true);
    QVERIFY(m_bill->NewBill());
    Money money;
    QVERIFY(Money::parse(total, &money));
    m_bill->SetDiscountTotal(money);
    QCOMPARE(m_bill->MoneyValue("decPreferentialMoney").toString(), preferential);
    QCOMPARE(m_bill->MoneyValue("decAccountReceivable").toString(), receivable);
}

// Follows a new-mode sale from the picked item to the stored rows, including the question and the
// signals after the save.
void tst_SaleBillController::newModeSaveWritesBillAndEntries()
{
    open(true);
    QVERIFY(m_bill->NewBill());
    m_items->AddItem(m_cut);
    m_items->Post();
    // Posting the line reported its total through OnTotalsChanged, so the bill shows 100.00 before
    // anything is saved.
    QCOMPARE(m_bill->MoneyValue("decAccountReceivable").toString(), QString("100.00"));
    // Answers are queued before the call, because Save() asks its question while it runs.
    m_fx->messenger.scriptAnswers({IMessenger::Yes});

    QCOMPARE(m_bill->Save(), TSaleBillController::BillSaved);
    // Yes to the question runs the bill's own settle, which finds nothing paid.
    QCOMPARE(m_fx->messenger.messages, QStringList({"保存成功.单据号:000001", "账单应收款未结清!"}));
    QCOMPARE(m_fx->messenger.questions, QStringList("是否结算此单据？"));
    // The order is part of the rule: the money input is requested first, then the list refresh
    // restarts, and the settle editor comes last, after the Yes.
    QCOMPARE(m_calls, QStringList({"input money", "list refresh", "settle"}));
    QCOMPARE(m_bill->GetEditState(), int(ISaleBillWindow::Saved));
    // The id is known only once the row is stored; the entry query below uses it to show that the
    // line hangs on this bill.
    QVERIFY(m_bill->BillId() > 0);
    QCOMPARE(SaleFixture::rows(
                 "select vhrBillCode, decSaleTotal, decAccountReceivable, vhrBuyerName from Sale_Bill"),
             QStringList("000001|100|100|散客女"));
    QCOMPARE(
        SaleFixture::rows(
            QString("select vhrItemName from Sale_BillEntry where intBillID = %1").arg(m_bill->BillId())),
        QStringList("剪发"));
}

void tst_SaleBillController::lineBeingTypedIsSavedWithTheTotals_data()
{
    QTest::addColumn<bool>("amountTyped"); // else the item just picked
    QTest::newRow("item picked, 保存") << false;
    QTest::newRow("times typed, 保存") << true;
}

// 保存 while the cashier is still on the line (the new desk posts a line when
// its row is left): the line is saved, and the bill's totals stored and shown
// count it.
void tst_SaleBillController::lineBeingTypedIsSavedWithTheTotals()
{
    QFETCH(bool, amountTyped);
    open(true);
    QVERIFY(m_bill->NewBill());
    m_items->AddItem(m_cut);
    if (amountTyped) {
        m_items->Post();
        // Changing the amount of the posted line puts the model back into editing, which is the
        // state this row is about.
        m_items->SetAmount(0, 2);
    }
    // Guards the test itself: if the line were already posted here, the checks below would pass
    // without proving anything.
    QVERIFY(m_items->IsEditing());
    m_fx->messenger.scriptAnswers({IMessenger::No});
    QCOMPARE(m_bill->Save(), TSaleBillController::BillSaved);
    const QString total = amountTyped ? "200" : "100";
    QCOMPARE(SaleFixture::rows("select decTotal from Sale_BillEntry"), QStringList(total));
    QCOMPARE(SaleFixture::rows("select decSaleTotal || '|' || decDiscountTotal || '|' || decAccountReceivable"
                               " from Sale_Bill"),
             QStringList(total + "|" + total + "|" + total));
    // Read from the controller, not the database, so that the amount on screen and the stored one
    // are known to agree.
    QCOMPARE(m_bill->MoneyValue("decAccountReceivable").toString(0), total);
}

// Makes the entries fail after the bill row could be written, then checks that nothing is half
// stored and that the same bill can be saved later.
void tst_SaleBillController::failedSaveAsksNothingMore()
{
    open(true);
    QVERIFY(m_bill->NewBill());
    m_items->AddItem(m_cut);
    m_items->Post();
    // The entries cannot be written: the bill goes back with them.
    exec("create trigger no_entries before insert on Sale_BillEntry begin select raise(abort, '磁盘已满'); "
         "end");

    QCOMPARE(m_bill->Save(), TSaleBillController::SaveFailed);
    // No settle question and no "input money" may follow a failed save; only the list refresh is
    // started again.
    QCOMPARE(m_fx->messenger.questions, QStringList());
    QCOMPARE(m_calls, QStringList("list refresh"));
    // In SQLite, raise(abort) undoes just the failing statement, so the bill row disappears only
    // if the save rolls back its whole transaction.
    QCOMPARE(SaleFixture::rows("select count(*) from Sale_Bill"), QStringList("0"));
    QCOMPARE(m_bill->GetEditState(), int(ISaleBillWindow::New));
    // The lines must still count as changed; were the mark cleared by the failed attempt, the next
    // save could skip them.
    QVERIFY(m_items->IsModified());

    // Yes to the save question of a move fails as well: the bill stays.
    m_fx->messenger.clear();
    m_fx->messenger.scriptAnswers({IMessenger::Yes});
    // False tells the caller not to leave the bill, although the user agreed to save.
    QVERIFY(!m_bill->AskSaveCurrent());
    QCOMPARE(m_fx->messenger.questions, QStringList("是否保存当前单据[000001]？"));

    // Once the fault is gone the same bill saves.
    exec("drop trigger no_entries");
    m_fx->messenger.clear();
    m_fx->messenger.scriptAnswers({IMessenger::No});
    QCOMPARE(m_bill->Save(), TSaleBillController::BillSaved);
    // Exactly one entry shows that the failed attempts neither lost the line nor stored it twice.
    QCOMPARE(SaleFixture::rows("select count(*) from Sale_BillEntry"), QStringList("1"));
}

// A loaded bill without changes has nothing to write even though it may be edited, so Save()
// returns NothingToSave and shows no message.
void tst_SaleBillController::browsedBillOnlyRestartsTheListRefresh()
{
    const int id = SaleTest::bill("000003");
    // Neither settled nor backed out: the flags that leave a loaded bill editable.
    exec("update Sale_Bill set vhrBuyerName = '散客女', intIsAccount = 0, intBackOut = 0");
    open(false);
    m_bill->LoadBill(id);
    QCOMPARE(m_bill->GetEditState(), int(ISaleBillWindow::Browse));
    QVERIFY(m_bill->IsEditable());
    // Loading may have recorded signals of its own; only those of Save() are to be compared.
    m_calls.clear();

    QCOMPARE(m_bill->Save(), TSaleBillController::NothingToSave);
    QCOMPARE(m_calls, QStringList("list refresh"));
    QCOMPARE(m_fx->messenger.count(), 0);
}

// The result says whether the caller may leave the bill. Yes and No both allow it, with one and no
// stored bill; Cancel returns false and leaves the bill in the New state.
void tst_SaleBillController::saveQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("bills");
    QTest::addColumn<int>("state");
    QTest::newRow("yes saves") << int(IMessenger::Yes) << true << 1 << int(ISaleBillWindow::Saved);
    QTest::newRow("no drops the changes") << int(IMessenger::No) << true << 0 << int(ISaleBillWindow::Browse);
    QTest::newRow("cancel stays") << int(IMessenger::Cancel) << false << 0 << int(ISaleBillWindow::New);
}

void tst_SaleBillController::saveQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, result);
    QFETCH(int, bills);
    QFETCH(int, state);
    open(true);
    QVERIFY(m_bill->NewBill());
    // A remark makes the bill differ from a fresh one; without it AskSaveCurrent() would let it go
    // and never ask.
    m_bill->SetValue("vhrRemark", "烫发预约");
    m_bill->fingerprintIdentified = true;
    // The settle question after the save is answered No.
    m_fx->messenger.scriptAnswers({IMessenger::Button(answer), IMessenger::No});

    QCOMPARE(m_bill->AskSaveCurrent(), result);
    QCOMPARE(SaleFixture::rows("select count(*) from Sale_Bill"), QStringList(QString::number(bills)));
    QCOMPARE(m_bill->GetEditState(), state);
    // The identification belongs to the bill at hand: it is cleared when the bill is left and kept
    // when the user stays.
    QCOMPARE(m_bill->fingerprintIdentified, !result);
}

void tst_SaleBillController::untouchedBillGoesWithoutQuestion_data()
{
    QTest::addColumn<bool>("newMode");
    QTest::addColumn<QString>("touch");
    QTest::addColumn<bool>("asks");
    // Both modes must agree on what counts as touched, so the four cases are built for each, with
    // the mode in the row name.
    for (const bool newMode : {false, true}) {
        const QString mode = newMode ? "new mode, " : "classic, ";
        QTest::addRow("%s", qPrintable(mode + "untouched")) << newMode << QString() << false;
        QTest::addRow("%s", qPrintable(mode + "a name typed")) << newMode << QString("name") << true;
        QTest::addRow("%s", qPrintable(mode + "a man")) << newMode << QString("man") << true;
        QTest::addRow("%s", qPrintable(mode + "a line")) << newMode << QString("line") << true;
    }
    // The same value typed again is nothing new.
    QTest::newRow("classic, the same remark") << false << QString("same") << false;
}

// Compares IsUntouchedNewBill() with what AskSaveCurrent() then does, so the two cannot drift
// apart.
void tst_SaleBillController::untouchedBillGoesWithoutQuestion()
{
    QFETCH(bool, newMode);
    QFETCH(QString, touch);
    QFETCH(bool, asks);
    open(newMode);
    QVERIFY(m_bill->NewBill());
    if (touch == "name") {
        m_bill->SetValue("vhrBuyerName", "李女士");
    } else if (touch == "man") {
        m_bill->SetBuyerType(2);
    } else if (touch == "same") {
        // Writes back the remark the bill already has, and a preferential of 0; touched is decided
        // by values, not by whether a field was written.
        m_bill->SetValue("vhrRemark", m_bill->Value("vhrRemark"));
        m_bill->SetValue("decPreferentialMoney", 0);
    } else if (touch == "line" && newMode) {
        m_items->AddItem(m_cut);
        m_items->Post();
    } else if (touch == "line") {
        // Fills the empty line that NewBill() put there, since that line on its own does not make
        // a classic bill touched.
        TBatchDataSet* products = DM_Sale->ProductEntries();
        products->SetValue(0, "intItemID", m_shampoo);
        products->SetValue(0, "vhrItemCode", "101");
        products->SetValue(0, "vhrItemName", "洗发水");
    }
    QCOMPARE(m_bill->IsUntouchedNewBill(), !asks);
    m_bill->fingerprintIdentified = true;
    // Queued for every row; for an untouched bill it must stay unused, which the empty list of
    // questions shows.
    m_fx->messenger.scriptAnswers({IMessenger::Cancel});

    // Closing the window or leaving the bill: an untouched bill goes
    // without the question and is not saved; one with something on it asks
    // (Cancel keeps it).
    QCOMPARE(m_bill->AskSaveCurrent(), !asks);
    QCOMPARE(m_fx->messenger.questions, asks ? QStringList("是否保存当前单据[000001]？") : QStringList());
    QCOMPARE(SaleFixture::rows("select count(*) from Sale_Bill"), QStringList("0"));
    // An untouched bill is dropped and the window goes to Browse, while Cancel leaves the bill in
    // New.
    QCOMPARE(m_bill->GetEditState(), int(asks ? ISaleBillWindow::New : ISaleBillWindow::Browse));
    QCOMPARE(m_bill->fingerprintIdentified, asks);
}

// An amount equal to the stock is enough: 5 combs of 5 pass, 6 do not. In the last row each
// shampoo line of 2 would fit the stock of 3, but together they make 4, so the amounts must be
// added up per item before asking.
void tst_SaleBillController::productStockIsCheckedPerItem_data()
{
    QTest::addColumn<QList<int>>("lines"); // 0 shampoo, 1 comb, by line
    QTest::addColumn<QList<double>>("amounts");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("asked");
    QTest::newRow("within the stock")
        << QList<int>{0, 1} << QList<double>{2, 5} << "" << QStringList{"101:2", "102:5"};
    QTest::newRow("second line short")
        << QList<int>{0, 1} << QList<double>{2, 6} << "102梳子 库存量不足" << QStringList{"101:2", "102:6"};
    QTest::newRow("one item on two lines")
        << QList<int>{0, 1, 0} << QList<double>{2, 1, 2} << "101洗发水 库存量不足" << QStringList{"101:4"};
}

// Replaces the stock query with a small table and notes each question as "code:amount", which
// shows the amounts the check really asked for.
void tst_SaleBillController::productStockIsCheckedPerItem()
{
    QFETCH(QList<int>, lines);
    QFETCH(QList<double>, amounts);
    QFETCH(QString, message);
    QFETCH(QStringList, asked);
    // In stock: 3 bottles of shampoo, 5 combs.
    const QHash<int, double> stock = {{m_shampoo, 3}, {m_comb, 5}};
    QStringList questions;
    // Captures the locals of this test by reference, so it is valid only until the test ends;
    // cleanup() removes it.
    DM_Sale->HasEnoughStock = [&](int billType, int itemId, double amount) {
        // Only questions of bill type 2 are noted; others are answered from the same table without
        // a trace.
        if (billType == 2)
            questions << QStringLiteral("%1:%2").arg(itemId == m_shampoo ? "101" : "102").arg(amount);
        return amount <= stock.value(itemId);
    };
    open(false);
    QVERIFY(m_bill->NewBill());
    TBatchDataSet* products = DM_Sale->ProductEntries();
    for (int i = 0; i < lines.size(); ++i) {
        // The first line uses the empty row of the new bill; appending there too would leave a
        // blank line in front.
        const int row = i == 0 ? 0 : products->Append();
        const bool shampoo = lines[i] == 0;
        products->SetValue(row, "intItemID", shampoo ? m_shampoo : m_comb);
        products->SetValue(row, "vhrItemCode", shampoo ? "101" : "102");
        products->SetValue(row, "vhrItemName", shampoo ? "洗发水" : "梳子");
        products->SetValue(row, "decAmount", amounts[i]);
    }

    QCOMPARE(m_bill->ValidateBill(), message.isEmpty());
    QCOMPARE(m_fx->messenger.messages, message.isEmpty() ? QStringList() : QStringList(message));
    // Compares just the leading questions: after a shortage, whether further items are asked about
    // is left open.
    QCOMPARE(questions.mid(0, asked.size()), asked);
}

// Loads a bill with the settled flag and checks that the lock reaches the window's signal, the
// item model, the payment and the controller's own setter.
void tst_SaleBillController::settledBillIsShownLocked()
{
    const int id = SaleTest::bill("000005");
    exec("update Sale_Bill set vhrBuyerName = '散客男', intIsAccount = 1, intBackOut = 0");
    open(true);
    QList<bool> locks;
    // Connected before LoadBill(), since the lock is announced during loading. Only the last value
    // counts, so changes on the way do not matter.
    connect(m_bill.get(), &TSaleBillController::EditableChanged, this,
            [&](bool editable) { locks << editable; });
    m_bill->LoadBill(id);

    QVERIFY(!m_bill->IsEditable());
    QVERIFY(m_bill->IsSettled());
    QCOMPARE(locks.last(), false);
    QVERIFY(m_items->EntriesReadOnly());
    // The payment shows what the bill was paid.
    QCOMPARE(m_bill->Payment().BillID(), id);
    QVERIFY(m_bill->Payment().IsReadOnly());
    // Nothing typed reaches a settled bill, and a save refuses it.
    m_bill->SetValue("vhrRemark", "改");
    // The write is dropped silently: the remark is still empty afterwards.
    QVERIFY(m_bill->Value("vhrRemark").toString().isEmpty());
}

// The first column holds Windows virtual-key codes. Qt reports Key_Minus for both minus keys and
// tells them apart only by KeypadModifier, so code 109 matches with the modifier and fails without
// it. F12 and the letter A need no modifier.
void tst_SaleBillController::virtualKeys_data()
{
    QTest::addColumn<int>("virtualKey");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("keypad");
    QTest::addColumn<bool>("matches");
    QTest::newRow("keypad minus") << 109 << int(Qt::Key_Minus) << true << true;
    QTest::newRow("minus of the main keys") << 109 << int(Qt::Key_Minus) << false << false;
    QTest::newRow("keypad star") << 106 << int(Qt::Key_Asterisk) << true << true;
    QTest::newRow("star of the main keys") << 106 << int(Qt::Key_Asterisk) << false << false;
    QTest::newRow("keypad plus") << 107 << int(Qt::Key_Plus) << true << true;
    QTest::newRow("keypad 0") << 96 << int(Qt::Key_0) << true << true;
    QTest::newRow("F12") << 123 << int(Qt::Key_F12) << false << true;
    QTest::newRow("letter A") << 65 << int(Qt::Key_A) << false << true;
    // The keypad flag alone is not enough: 109 is the minus, so the keypad plus must not match.
    QTest::newRow("other key") << 109 << int(Qt::Key_Plus) << true << false;
}

void tst_SaleBillController::virtualKeys()
{
    QFETCH(int, virtualKey);
    QFETCH(int, key);
    QFETCH(bool, keypad);
    QFETCH(bool, matches);
    QCOMPARE(TSaleBillController::IsVirtualKey(virtualKey, key, keypad ? Qt::KeypadModifier : Qt::NoModifier),
             matches);
}

// The classic mode answers with a hint and sends no signal; the new mode sends the signal and
// shows nothing.
void tst_SaleBillController::consumeItemInputOnlyInNewMode()
{
    open(false);
    m_bill->ConsumeItemInput();
    QCOMPARE(m_fx->messenger.messages, QStringList("请使用新方式收银."));
    QCOMPARE(m_calls, QStringList());

    // The classic controller is gone before the second one is opened, so the signal recorded below
    // can come only from the new mode.
    m_bill.reset();
    m_fx->messenger.clear();
    open(true);
    m_bill->ConsumeItemInput();
    QCOMPARE(m_fx->messenger.count(), 0);
    QCOMPARE(m_calls, QStringList("item input"));
}

// The Q_OBJECT class is declared in a .cpp file, so moc's output has to be included at the end,
// after the full class definition.
KORVANE_TEST_MAIN(tst_SaleBillController)

} // namespace tst_SaleBillController_unit
#include "tst_SaleBillController.moc"
