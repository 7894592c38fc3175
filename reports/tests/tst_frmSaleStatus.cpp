// The business status window 610 and the refresh window: the fixture day's
// rows against the stored totals, a range without bills, the owner's SMS,
// and the refresh of a range of days.
#include "core/DMSys.h"
#include "core/WaitingWindow.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "members/tests/RecordingSms.h"
#include "reports/DM_Business_Day.h"
#include "reports/tests/BusinessDayFixture.h"
#include "reports/ui/BusinessWindows.h"
#include "reports/ui/frmSaleStatus.h"
#include "sales/DM_Sale.h"
#include "stock/DM_Expense.h"

#include "core/testsupport/TestRegistry.h"
#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace tst_frmSaleStatus_unit {

namespace {

// Saves a picture only when the variable names a folder, so the tests can call it freely.
void shotSaleStatus(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(dir + QLatin1Char('/') + name);
}

// Records what the waiting window is told to show.
struct RecordedWaiting
{
    QStringList texts;
};

// Stands in for the waiting window without drawing anything. Code that shows progress creates and
// destroys its own window, so the texts go to a log outside it that can still be read afterwards.
class RecordingWaitingWindow final : public IWaitingWindow
{
public:
    // The log is borrowed, not owned, and has to outlive the window.
    explicit RecordingWaitingWindow(RecordedWaiting* log) : m_log(log) {}
    void SetInfoText(const QString& text) override { m_log->texts << text; }
    void SetAnimationFile(const QString&) override {}
    void ShowAndRepaint() override {}
    // Reports itself as showing from the start, since there is no real window whose state could be
    // asked.
    bool IsShowing() const override { return true; }

private:
    RecordedWaiting* m_log;
};

} // namespace

class tst_frmSaleStatus : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fixtureDayThroughTheDispatcher();
    void dayOfEveryPayMode();
    void rangeWithoutBillsShowsZeros();
    void valuesShowWhole();
    void sendToOwner_data();
    void sendToOwner();
    void refreshRefusesStartAfterEnd();
    void refreshRecomputesEveryDayInOrder();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_messenger;
    // A member and not a local, because the factory set in init() hands its address to each new
    // recorder.
    RecordedWaiting m_waiting;
};

// Builds the data modules anew for each test, DMSys ahead of those for sales, expenses and the
// business day. cleanup() deletes them in exactly the opposite order.
void tst_frmSaleStatus::init()
{
    m_home = std::make_unique<TestHome>();
    DMSys = new TDMSys;
    DM_Sale = new TDM_Sale;
    DM_Expense = new TDM_Expense;
    // The result is not kept here. The tests and cleanup() reach the object through the global
    // DM_Business_Day, which its constructor has to set.
    new TDM_Business_Day;
    m_messenger = std::make_unique<ScriptedMessenger>();
    // QtTest uses one test object for all functions, so the texts of an earlier test would
    // otherwise still be in the list.
    m_waiting.texts.clear();
    // Each call gives a new window over the same log, so the texts of one run stay in order even
    // if several windows are created.
    DMSys->CreateWaitingWindow = [this] { return std::make_unique<RecordingWaitingWindow>(&m_waiting); };
    TestSql::exec("insert into UseCompany (vhrName) values ('雅丝美发')");
}

void tst_frmSaleStatus::cleanup()
{
    m_messenger.reset();
    delete DM_Business_Day;
    delete DM_Expense;
    DM_Expense = nullptr;
    delete DM_Sale;
    DM_Sale = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
}

void tst_frmSaleStatus::fixtureDayThroughTheDispatcher()
{
    // The window opens on the program clock's day.
    const QDate day = DMSys->GetNow().date();
    // The day before gets the same bills but lies outside the window's range. Were it counted too,
    // the amounts would double, 200.00 instead of 100.00 in the first row.
    BusinessDayFixture::addDay(day);
    BusinessDayFixture::addDay(day.addDays(-1));
    DM_Business_Day->RecalcDay(day);

    QMap<int, TWindowOpener> openers;
    // Collects the openers by number in place of the program's dispatcher. The map also shows that
    // 610 is the only number registered.
    RegisterBusinessWindows([&](int id, TWindowOpener opener) { openers.insert(id, std::move(opener)); });
    QCOMPARE(openers.keys(), QList<int>{610});
    bool seen = false;
    // Looked at once the summary, built as soon as the window is up, is
    // there.
    QTimer watch;
    watch.setInterval(10);
    // The window is modal and holds up the test below, so this timer does the checking from inside
    // its event loop. It returns and tries again until the cash total is filled and the info text
    // is gone.
    connect(&watch, &QTimer::timeout, this, [&] {
        auto* w = qobject_cast<TfrmSaleStatus*>(QApplication::activeModalWidget());
        if (!w || w->ValueOf("合计", 20).isEmpty() || !w->InfoLabel()->text().isEmpty())
            return;
        // Stopped before the checks so that they run once and not again at the next tick.
        watch.stop();
        seen = true;
        QCOMPARE(w->windowTitle(), QStringLiteral("经营状况"));
        QCOMPARE(w->BeginEdit()->date(), day);
        QCOMPARE(w->EndEdit()->date(), day);
        const QMap<int, double> stored = BusinessDayFixture::storedDay(day);
        // Pairs a row of the totals table with the item number under which the recalculated day
        // stores the same amount, for example row 20 with item 33. Window and stored day are
        // computed separately and have to agree.
        const QList<QPair<int, int>> totals = {{20, 33}, {21, 34}, {22, 35}};
        for (const auto& [row, item] : totals)
            QCOMPARE(w->ValueOf("合计", row), QStringLiteral("￥%1").arg(stored.value(item), 0, 'f', 2));
        QCOMPARE(w->ValueOf("合计", 20), QStringLiteral("￥130.00"));
        QCOMPARE(w->ValueOf("合计", 21), QStringLiteral("￥0.00"));
        QCOMPARE(w->ValueOf("前台收银", 1), QStringLiteral("￥100.00"));
        // A number of customers has no currency sign. It is the one woman and one man of the
        // message text, and the 50.00 of row 26 fits it: 100.00 over 2.
        QCOMPARE(w->ValueOf("前台收银", 9), QStringLiteral("2"));
        QCOMPARE(w->ValueOf("前台收银", 26), QStringLiteral("￥50.00"));
        QCOMPARE(w->ValueOf("会员管理", 14), QStringLiteral("￥50.00"));
        QCOMPARE(w->ValueOf("开支管理", 1), QStringLiteral("￥15.00"));
        QCOMPARE(w->ValueOf("库存管理", 1), QStringLiteral("￥5.00"));
        QCOMPARE(w->Table("前台收银")->item(0, 1)->foreground().color(), QColor(Qt::blue));
        QCOMPARE(w->Table("会员管理")->item(6, 2)->foreground().color(), QColor(255, 0, 255));
        // The message is compared whole, down to the space inside one of its labels. Its amounts
        // come without currency sign or decimals.
        QCOMPARE(w->SmsText(), QStringLiteral("雅丝美发,现金消费100,划卡消费0,女客1,男客1,会员1,存款实收50,"
                                              "存款实收现金50,取款30,店内支出15,店内收入20,顾客退货5,"
                                              "现金合计130,银 行卡合计0,总计130"));
        QVERIFY(w->InfoLabel()->text().isEmpty());
        shotSaleStatus(w, QStringLiteral("frmSaleStatus.png"));
        // Ends the modal loop; without it the opener would not return.
        w->findChild<QPushButton*>("btnCancel")->click();
    });
    watch.start();
    TWindowRequest request{610, 1, QString()};
    // Returns only after the window has closed. The check of seen that follows catches a window
    // that closed without having been looked at.
    QVERIFY(openers[610](request));
    QVERIFY(seen);
    QVERIFY(m_messenger->messages.isEmpty());
}

void tst_frmSaleStatus::dayOfEveryPayMode()
{
    const QDate day = BusinessDayFixture::day();
    BusinessDayFixture::addDay(day);
    // The extra bills have to be there before RecalcDay(), or the stored totals would lack them
    // and differ from the window's.
    BusinessDayFixture::addOtherPayModes(day);
    DM_Business_Day->RecalcDay(day);
    TfrmSaleStatus w;
    // The range comes first, as BuildSummary() reads the bills for the range set at that moment.
    // The window is not shown here; its tables fill all the same.
    w.SetRange(day, day);
    w.BuildSummary();
    // Group and row number on the left, expected text on the right. The cash total in row 20 is
    // still 130.00 as on the plain fixture day, while row 21 rises from 0.00 to 76.00.
    const QList<QPair<QPair<const char*, int>, const char*>> rows = {
        {{"前台收银", 2}, "￥30.00"},  {{"前台收银", 3}, "￥8.00"},   {{"前台收银", 5}, "￥7.00"},
        {{"前台收银", 6}, "￥25.00"},  {{"前台收银", 32}, "￥12.00"}, {{"前台收银", 33}, "￥9.00"},
        {{"会员管理", 13}, "￥96.00"}, {{"会员管理", 15}, "￥40.00"}, {{"会员管理", 17}, "￥6.00"},
        {{"挂账还款", 30}, "￥11.00"}, {{"合计", 20}, "￥130.00"},    {{"合计", 21}, "￥76.00"},
        {{"合计", 22}, "￥260.00"}};
    for (const auto& [at, value] : rows)
        QCOMPARE(w.ValueOf(QString::fromUtf8(at.first), at.second), QString::fromUtf8(value));
    // The window's totals are the day's stored ones.
    const QMap<int, double> stored = BusinessDayFixture::storedDay(day);
    for (const auto& [row, item] : QList<QPair<int, int>>{{20, 33}, {21, 34}, {22, 35}})
        QCOMPARE(w.ValueOf("合计", row), QStringLiteral("￥%1").arg(stored.value(item), 0, 'f', 2));
}

void tst_frmSaleStatus::rangeWithoutBillsShowsZeros()
{
    BusinessDayFixture::addDay(BusinessDayFixture::day());
    TfrmSaleStatus w;
    // The database does hold bills, only not in this January, so the zeros come from the range and
    // not from empty tables.
    w.SetRange(QDate(2026, 1, 1), QDate(2026, 1, 31));
    w.BuildSummary();
    const QList<int> counts = {9, 10, 11, 12};
    for (const char* groupName : {"前台收银", "会员管理", "开支管理", "挂账还款", "库存管理", "合计"}) {
        const QString group = QString::fromUtf8(groupName);
        const QStandardItemModel* t = w.Table(group);
        QVERIFY(t->rowCount() > 0);
        for (int r = 0; r < t->rowCount(); ++r) {
            const QString label = t->item(r, 1)->text();
            const QString value = t->item(r, 2)->text();
            // The average bill is money as well.
            QString expected = QStringLiteral("￥0.00");
            // Only the customer and member counts show a bare 0; the other rows are money and show
            // ￥0.00. They are told apart by label, so a changed label has to be changed here too.
            if (group == QStringLiteral("前台收银") &&
                (label.contains(QStringLiteral("客 数")) || label == QStringLiteral("会 员 数：")))
                expected = "0";
            QVERIFY2(value == expected, qPrintable(group + "/" + label + ": " + value));
        }
    }
    // With no customers there is nothing to divide by, and the average must still come out as
    // 0.00.
    QCOMPARE(w.ValueOf("前台收银", 26), QStringLiteral("￥0.00"));
    QVERIFY(w.SmsText().startsWith(QStringLiteral("雅丝美发,现金消费0,")));
}

void tst_frmSaleStatus::valuesShowWhole()
{
    // A day of a large shop: takings of hundreds of millions and a
    // thousand-odd customers.
    BusinessDayFixture::addDay(BusinessDayFixture::day());
    // The factor turns the day's 100.00 in cash into 987,654,321.00, wide enough to test the
    // column and its thousands separators. The bills and expense entries are scaled by the same
    // factor.
    TestSql::exec("update Sale_BillPayDetails set decPayMoney = decPayMoney * 9876543.21");
    TestSql::exec("update Sale_Bill set decAccountReceivable = decAccountReceivable * 9876543.21");
    TestSql::exec("update Expense_BillEntry set decPayMoney = decPayMoney * 9876543.21");
    // The recursive query counts from 1 to 1200 and adds one bill for each number, all with amount
    // 0. The customer count becomes 2 + 1200 = 1202 while the takings stay as they are.
    TestSql::exec("insert into Sale_Bill (intBuyerSex, intBuyerType, intIsAccount, intBackOut, dtmFillDate,"
                  " decAccountReceivable, decPreferentialMoney)"
                  " with recursive n(i) as (select 1 union all select i + 1 from n where i < 1200)"
                  " select 1, 1, 1, 0, ?, 0, 0 from n",
                  {BusinessDayFixture::day().toString("yyyy-MM-dd") + " 10:00:00"});
    TfrmSaleStatus w;
    w.SetRange(BusinessDayFixture::day(), BusinessDayFixture::day());
    // Shown before the summary is built, because the widths measured below belong to a window that
    // has been laid out.
    w.show();
    w.BuildSummary();
    QCOMPARE(w.ValueOf("前台收银", 1), QStringLiteral("￥987,654,321.00"));
    QCOMPARE(w.ValueOf("前台收银", 9), QStringLiteral("1202"));
    for (const char* groupName : {"前台收银", "会员管理", "开支管理", "挂账还款", "库存管理", "合计"}) {
        const QString group = QString::fromUtf8(groupName);
        QTableView* grid = w.Grid(group);
        const QStandardItemModel* t = w.Table(group);
        // Every column shows in the grid, and each value in its column.
        QVERIFY(grid->viewport()->width() >=
                grid->columnWidth(0) + grid->columnWidth(1) + grid->columnWidth(2));
        // Measures each value in the grid's own font and asks for 8 pixels to spare, so that a
        // long amount is not cut off.
        for (int r = 0; r < t->rowCount(); ++r) {
            const QString value = t->item(r, 2)->text();
            QVERIFY2(grid->fontMetrics().horizontalAdvance(value) + 8 <= grid->columnWidth(2),
                     qPrintable(group + ": " + value));
        }
    }
    QVERIFY(w.width() <= 1016);
    shotSaleStatus(&w, QStringLiteral("frmSaleStatus-large.png"));
}

void tst_frmSaleStatus::sendToOwner_data()
{
    // An empty typed number means that the user leaves the dialog's list alone. The first case
    // thus has no number at all and must end in a message with nothing sent.
    QTest::addColumn<QString>("ownerNumber");
    QTest::addColumn<QString>("typedNumber");
    QTest::addColumn<QStringList>("sentTo");
    QTest::addColumn<QString>("message");
    QTest::newRow("no number") << "" << "" << QStringList() << "没有发现电话号码 !";
    QTest::newRow("typed in the dialog") << "" << "13900000009" << QStringList{"13900000009"} << "短信发送完成 !";
    QTest::newRow("owner's number") << "13800000001" << "" << QStringList{"13800000001"} << "短信发送完成 !";
    // Still a message to the owner: category 2.
    QTest::newRow("two numbers typed")
        << "13800000001"
        << "13800000001,13900000009" << QStringList{"13800000001", "13900000009"} << "短信发送完成 !";
}

void tst_frmSaleStatus::sendToOwner()
{
    QFETCH(QString, ownerNumber);
    QFETCH(QString, typedNumber);
    QFETCH(QStringList, sentTo);
    QFETCH(QString, message);
    BusinessDayFixture::addDay(BusinessDayFixture::day());
    DMSys->SetBossMobilePhone(ownerNumber);
    RecordingSms sms;
    QStringList hints;
    // Plays the user in the SMS dialog: notes what was offered, replaces the numbers if the case
    // has some, and returns 1 so that the sending goes on. It holds references to locals, which is
    // fine because cleanup() deletes DMSys right after the test.
    DMSys->EditSmsContent = [&](const QString& hint, QStringList& numbers, QString& content) {
        sms.dialogNumbers << numbers;
        sms.dialogTexts << content;
        hints << hint;
        if (!typedNumber.isEmpty())
            numbers = typedNumber.split(',');
        return 1;
    };
    TfrmSaleStatus w;
    w.SetRange(BusinessDayFixture::day(), BusinessDayFixture::day());
    w.BuildSummary();
    w.findChild<QPushButton*>("btnSMS")->click();
    // The dialog is asked once and gets a list with one entry, even when no number is set; the
    // entry is then an empty text.
    QCOMPARE(sms.dialogNumbers, QList<QStringList>{QStringList{ownerNumber}});
    QCOMPARE(sms.dialogTexts, QStringList{w.SmsText()});
    QCOMPARE(hints, QStringList{"在【系统运行参数】中可以设置老板接收短信的电话号码"});
    QCOMPARE(m_messenger->messages, QStringList{message});
    if (sentTo.isEmpty()) {
        QVERIFY(sms.sent.isEmpty());
    } else {
        // Two numbers make one sending with both in its list, not two sendings.
        QCOMPARE(sms.sent, QList<QStringList>{sentTo});
        QCOMPARE(sms.texts, QStringList{w.SmsText()});
        QCOMPARE(sms.contexts, QStringList{"MsgCate=2"});
    }
}

void tst_frmSaleStatus::refreshRefusesStartAfterEnd()
{
    BusinessDayFixture::addDay(BusinessDayFixture::day());
    TfrmBusiness_Day_Ref w;
    w.BeginEdit()->setDate(BusinessDayFixture::day());
    w.EndEdit()->setDate(BusinessDayFixture::day().addDays(-1));
    w.StartButton()->click();
    QCOMPARE(m_messenger->messages, QStringList{"开始日期不能大于结束日期"});
    // The dates are checked before anything else happens: no question, no stored rows, no waiting
    // text.
    QVERIFY(m_messenger->questions.isEmpty());
    QCOMPARE(BusinessDayFixture::rowCount(), 0);
    QVERIFY(m_waiting.texts.isEmpty());
}

void tst_frmSaleStatus::refreshRecomputesEveryDayInOrder()
{
    const QDate first(2026, 3, 1);
    // Bills on March 14 and 31, inside the range, and on April 1, one day past it.
    BusinessDayFixture::addDay(first.addDays(13));
    BusinessDayFixture::addDay(first.addDays(30));
    BusinessDayFixture::addDay(first.addDays(31)); // after the range
    // Answers are used in the order of the questions, so the first click on start is refused and
    // the second accepted.
    m_messenger->scriptAnswers({IMessenger::No, IMessenger::Yes});
    bool seen = false;
    auto watch = whenModal<TfrmBusiness_Day_Ref>([&](TfrmBusiness_Day_Ref* w) {
        seen = true;
        QCOMPARE(w->windowTitle(), QStringLiteral("刷新经营状况"));
        shotSaleStatus(w, QStringLiteral("frmBusiness_Day_Ref.png"));
        // "No" changes nothing; "Yes" runs the range and closes the window.
        w->StartButton()->click();
        QCOMPARE(BusinessDayFixture::rowCount(), 0);
        // This click runs the whole refresh and closes the window, which lets Execute() below
        // return.
        w->StartButton()->click();
    });
    TfrmBusiness_Day_Ref::Execute(first, first.addDays(30));
    QVERIFY(seen);
    QCOMPARE(m_messenger->questions, QStringList({"是否开始刷新经营状况？", "是否开始刷新经营状况？"}));
    QCOMPARE(m_messenger->messages, QStringList{"刷新数据完成"});
    // 31 days with 35 stored items each, 1085 rows. Days without bills get their rows as well;
    // only two days of the range have any.
    QCOMPARE(BusinessDayFixture::rowCount(), 31 * 35);
    QStringList expected{"开始刷新数据, 请稍候..."};
    // Both ends are included, so 31 texts are expected, in order of date. The day is formatted
    // through the locale here too, so the test does not depend on the machine's date format.
    for (int i = 0; i <= 30; ++i)
        expected << QStringLiteral("正在刷新%1数据, 请稍候...")
                        .arg(QLocale().toString(first.addDays(i), QLocale::ShortFormat));
    expected << "刷新数据完成";
    QCOMPARE(m_waiting.texts, expected);
    QCOMPARE(BusinessDayFixture::storedDay(first.addDays(13)).value(33), 130.0);
    QCOMPARE(BusinessDayFixture::storedDay(first.addDays(30)).value(35), 130.0);
    // April 1 has bills but no stored day, so the refresh stopped at the last day of the range.
    QVERIFY(BusinessDayFixture::storedDay(first.addDays(31)).isEmpty());
}

KORVANE_TEST_MAIN(tst_frmSaleStatus)

} // namespace tst_frmSaleStatus_unit
#include "tst_frmSaleStatus.moc"
