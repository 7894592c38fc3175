// One program working alone, in random order, through the paths its windows
// use: the front desk in both entry modes (bills, lines, saves, settles in
// cash and from a card, voids, deletes, merged bills), the card management
// window on money, time and package cards (top-up, withdrawal, password),
// the stock-room windows (stock bills, stock counts, income and expense
// bills: save, edit, audit), the wage sheet (calculate, edit, save) and the
// member form (edit, save). Each keeps what its window keeps between uses:
// the same controller and item lines over many bills, a card loaded until an
// operation went through, a sheet and a member loaded once and saved again
// and again.
//
// Nobody else works on the database, so nothing may ever be refused as
// changed, deleted or settled "by another workstation", nor raise
// EChangedElsewhere. Every other message must be a normal refusal of the
// desk (an empty bill, too little on the card, a settled bill left as it is)
// or a note of success. Bills are paid in cash and from money, time and
// package cards, merged parents at the classic desk too. Afterwards every
// settled bill is paid for its lines once, in money and in times; every
// bill with merged bills stores the totals of its lines; no returned card
// holds money or times; every reminder went out once. The run lasts KORVANE_DESK_SECONDS (20 by default)
// and its order follows KORVANE_RANDOM_SEED (the time by default); both the
// seed and the last steps are printed when it fails. Runs longer than four
// minutes raise QTest's function timeout themselves.
#include "cards/AccountRecords.h"
#include "cards/CardDepositWithdrawal.h"
#include "cards/CentConvertGift.h"
#include "cards/MemberCardManage.h"
#include "cards/dm_AccountMgr.h"
#include "core/BatchDataSet.h"
#include "core/DMSys.h"
#include "core/DM_BaseData.h"
#include "core/Errors.h"
#include "core/SharedCodes.h"
#include "core/WriteChecks.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestSql.h"
#include "members/DM_Member.h"
#include "members/DM_Model_Member.h"
#include "members/MemberController.h"
#include "members/dmImageOperate.h"
#include "members/ui/fram_MemberInfo.h"
#include "online/DM_SMSSendQueue.h"
#include "online/SoapClient.h"
#include "online/dm_CSSMS.h"
#include "online/tests/FakeSmsService.h"
#include "online/ui/Fram_SMSSendQueue.h"
#include "sales/BillMultiPay.h"
#include "sales/BillMultiPayModel.h"
#include "sales/ClassicEntries.h"
#include "sales/DM_Sale.h"
#include "sales/SaleBillCommands.h"
#include "sales/SaleBillController.h"
#include "sales/SaleBillSettle.h"
#include "sales/SvrItemEntryModel.h"
#include "sales/TimeCardPayOperation.h"
#include "sales/UnionBills.h"
#include "sales/tests/HeadlessDesk.h"
#include "sales/tests/PaymentRig.h"
#include "sales/tests/SaleTestData.h"
#include "sales/tests/SettledBillChecks.h"
#include "staff/DM_Employee.h"
#include "staff/WagePeriods.h"
#include "staff/WageSheet.h"
#include "stock/DM_Expense.h"
#include "stock/DM_Material.h"
#include "stock/DM_Material_TakeStock.h"
#include "stock/MaterialBillEntries.h"
#include "stock/ui/frmExpenseBill.h"
#include "stock/ui/frmMaterialBill.h"
#include "stock/ui/frmTakeStock.h"

#include "core/testsupport/TestRegistry.h"
#include <QDateTime>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace tst_OneDeskAtRandom_unit {

using AccountTest::scalar;
using TestSql::exec;

namespace {

constexpr int kDefaultSeconds = 20;
constexpr int kTrail = 30;
const QString kFirstPassword = QStringLiteral("123456");

// A message or refusal that blames another workstation: never right for
// one desk working alone.
bool blamesAnotherDesk(const QString& text)
{
    return text.contains(QStringLiteral("其他工作站")) || text.startsWith(QStringLiteral("卡余额已变更"));
}

// What one desk is told in the normal course of its own work: notes of
// success and the refusals of what it asked for.
bool normalMessage(const QString& text)
{
    static const QStringList patterns{
        // the front desk
        "保存成功\\.单据号:\\d+",
        "单据已结算,不能保存！",
        "单据已作废,不能保存！",
        "此单据已经结算！",
        "单据已作废[！.]",
        "输入金额不能小于等于零",
        "单据已结算！",
        "不能删除,单据已结算\\.",
        "不能删除,单据已作废\\.",
        "不能删除,当前单据已经被.*合单了",
        "不能结算,当前单据已经被.*合单了",
        ".*余额不足.*",
        ".*库存量不足.*",
        "没有消费项目.*",
        "请输入.*",
        "单据.*不能作废.*",
        "作废失败,当前单据已经被.*合单了",
        // a void cannot give times back to a card lost or returned since
        "会员卡【[^】]*】已(挂失|退卡),不能退回\\d+次",
        "没有当前消费项目",
        "不能操作  差异数量不能为0",
        "只能作废.*",
        // a card that does not cover the bill: the rest is to be paid
        "账单应收款未结清!",
        // the stored totals of a merged bill that the classic desk saved
        // from its own lines: the payment starts again from the bill
        "结算金额不正确,请重试\\.",
        // the card window
        "会员【.*】的【.*】号卡,本次成功存款【.*】元",
        "操作成功",
        "可取金额不足",
        "取款金额必须大于零",
        "会员卡已经禁用",
        "该卡类型不允许取款.*",
        "次卡.*",
        "会员卡为次卡,不能取款",
        "会员卡已经退卡",
        "会员卡状态正常",
        "会员卡有余额,不能退卡",
        "该会员卡有余额或剩余次数, 不能退卡",
        "积分余额不足",
        " 库存量不足",
        // the renumbering once payments, points or stock name bill codes
        "会员卡账户、积分、库房单据或银联记录引用了收银单据号，不能重新生成收银单据号\\.",
        // the stock room
        "保存成功",
        "审核成功!?",
        "单据已审核.*",
        "单据已经审核.*",
        "已审核.*",
        // the wage sheet and the member form
        "工资结转后，将不能修改当前期间的数据和工资！",
    };
    static const QRegularExpression normal(QStringLiteral("^(%1)$").arg(patterns.join(QLatin1Char('|'))));
    return normal.match(text).hasMatch();
}

// A card of the sale type (1 money, 2 times, 3 package) whose type allows
// withdrawals and gives points, for the member (a new one with a mobile
// number of his own when 0), with its password and the opening amount
// booked on it.
int newCard(int saleType, const QString& number, int opening, int member = 0)
{
    using AccountTest::insert;
    if (member == 0)
        member = insert("insert into Member_Info (vhrCode, vhrName, intIsDel, vhrMobilePhone,"
                        " dtmCreateTime) values (?, ?, 0, ?, '2025-01-01 00:00:00')",
                        {QStringLiteral("M") + number, QStringLiteral("会员") + number,
                         QStringLiteral("1390000") + number.mid(1)});
    const int type =
        insert("insert into Member_CardType (vhrCode, vhrName, intSaleType, intIsWithdrawal, decJFRate)"
               " values (?, '金卡', ?, 1, 10)",
               {number, saleType});
    const int card =
        insert("insert into Member_CardInfo (vhrCardNO, intMemberID, intCardTypeID, intSaleType,"
               " intStatus, decTimeMoney, decTimeRate, intTime, decCredit, vhrPassWord)"
               " values (?, ?, ?, ?, 0, 100, 10, 0, 0, ?)",
               {number, member, type, saleType, TDM_Member::CardSecretStoredForm(kFirstPassword)});
    if (saleType != 3)
        insert("insert into Member_Account (intMemberCardID, vhrMemberCardNO) values (?, ?)", {card, number});
    if (opening > 0)
        dm_DAO->DepositToCardMoney(card, QStringLiteral("K") + number, Money::fromInt(opening),
                                   Money::fromInt(opening));
    return card;
}

// The buyer of the bill is the member of the card, as a swipe sets it.
void takeCard(TSaleBillController& bill, int card)
{
    bill.SetBuyerType(3);
    const int member = scalar("select intMemberID from Member_CardInfo where intID = ?", {card}).toInt();
    const int type = scalar("select intCardTypeID from Member_CardInfo where intID = ?", {card}).toInt();
    bill.SetCard(card, type, member);
    bill.SetValue("intBuyerID", member);
    bill.SetValue("vhrBuyerName", scalar("select vhrName from Member_Info where intID = ?", {member}));
    bill.SetValue("intCardID", card);
    bill.SetValue("vhrBuyerCardCode",
                  scalar("select vhrCardNO from Member_CardInfo where intID = ?", {card}));
}

void typeLine(QTableWidget* grid, int row, const QString& name, const QString& money)
{
    if (grid->rowCount() <= row)
        grid->setRowCount(row + 1);
    grid->setItem(row, 0, new QTableWidgetItem(name));
    grid->setItem(row, 1, new QTableWidgetItem(money));
}

} // namespace

// The program: every module and window state one workstation keeps, and
// the operations picked at random.
class OneDesk
{
public:
    explicit OneDesk(quint32 seed) : m_random(seed) {}

    QMap<QString, int> counts;
    // What went wrong: texts blaming another desk, unexpected messages.
    QStringList faults;
    QStringList trail;

    void Setup();
    void TearDown();
    void Step();
    // What must hold of the stored bills, cards and reminders after the
    // run: the rows that break it, by rule.
    QStringList AfterRun();

private:
    int pick(int n) { return int(m_random.bounded(n)); }
    // One value of the query's rows picked by the run's seed; invalid when
    // there is none.
    QVariant pickRow(const QString& sql)
    {
        const QStringList all = TestSql::rows(sql);
        return all.isEmpty() ? QVariant() : QVariant(all.at(pick(int(all.size()))));
    }
    template <class T> const T& any(const QList<T>& list) { return list.at(pick(int(list.size()))); }
    void note(const QString& step);
    void count(const QString& kind) { ++counts[kind]; }
    // Runs an operation; a raised error counts as a message shown.
    void guarded(const std::function<void()>& operation);
    void judge();

    // ---- the front desk ----
    void openFrontDesk(bool newMode);
    void saleStep();
    void newBill();
    void addLine();
    void changeLine();
    void deleteLine();
    void classicEmployee();
    void saveBill();
    void settleBill(bool byCard);
    void openStoredBill();
    void backOutBill();
    void deleteBill();
    void unionBills();
    void settleMergedParent();
    void renumberBills();
    // The pay lines as the cashier completes them: a package card's items
    // through the 计次 dialog, and now and then the rest in cash.
    void completePayment();
    void entriesChanged();
    int lineCount() const;
    // A usable card of any kind, for a bill.
    int deskCard();

    // ---- the card management window ----
    void cardStep();
    bool loadCard();
    QVariant cardValue(const char* field) const
    {
        return TMemberCardManage::Value(m_cardTable.get(), QLatin1String(field));
    }
    // An operation of the window on the loaded card: false with the message
    // when it refused.
    bool cardOperation(int op, int saleType, const QString& number, QString& message);
    bool returnCard(const QString& number, QString& message);
    bool exchangePoints(QString& message);

    // ---- the reminder list ----
    void setupReminders();
    void reminderStep();

    // ---- the stock room ----
    void stockStep();
    void materialStep();
    void takeStockStep();
    void expenseStep();

    // ---- the wage sheet and the member form ----
    void wageStep();
    void openWageSheet();
    void memberStep();

    QRandomGenerator m_random;
    std::unique_ptr<SaleTest::SaleStockRig> m_rig;
    ScriptedMessenger* m_messenger = nullptr;
    QStringList m_caught;

    // The front desk: one window at a time, in one of the two modes.
    bool m_newMode = true;
    std::unique_ptr<SaleTest::HeadlessDesk> m_desk;
    std::unique_ptr<TSaleBillController> m_classic;
    TSaleBillController* m_bill = nullptr;
    TSaleBillCashierFunction m_cashier{
        [this](int, int, TSaleBillSettle::TChecker checker, int defaultId, const QString&, const QString&) {
            return checker(defaultId, m_passwords.value(m_bill ? m_bill->GetCardID() : 0, kFirstPassword));
        }};
    QList<int> m_services;
    int m_product = 0;
    QStringList m_employeeCodes;

    // The card window: the card loaded, the deposit page's desk.
    QList<int> m_cards;
    QMap<int, QString> m_passwords;
    int m_cardId = 0;
    bool m_cardLoaded = false;
    std::unique_ptr<QStandardItemModel> m_cardTable;
    TCardDepositWithdrawal m_depositPage;

    // The stock room's windows, open all along.
    std::unique_ptr<TfrmMaterialBill> m_materialBill;
    std::unique_ptr<TfrmTakeStock> m_takeStock;
    std::unique_ptr<TfrmExpenseBill> m_expenseBill;

    int m_exchanges = 0;
    int m_gift = 0;

    // The wage sheet and the member form.
    TWageSheet m_sheet;
    std::unique_ptr<TFram_MemberInfo> m_memberForm;
    int m_member = 0;

    // The reminder list on a local SMS service.
    std::unique_ptr<FakeSms::FakeSmsService> m_sms;
    std::unique_ptr<TFram_SMSSendQueue> m_reminders;
};

void OneDesk::Setup()
{
    m_rig = std::make_unique<SaleTest::SaleStockRig>();
    m_messenger = &m_rig->messenger;
    m_messenger->setDefaultAnswer(IMessenger::No);
    DM_Model_Member = new TDM_Model_Member;
    MemberController = new TMemberController;
    DM_BaseData = new TDM_BaseData;
    DM_Employee = new TDM_Employee;
    DM_Material_TakeStock = new TDM_Material_TakeStock;
    DM_Material_TakeStock->LoadSettings();
    DM_Expense = new TDM_Expense;
    dm_ImageOperate = new Tdm_ImageOperate;
    dm_ImageOperate->Start(m_rig->payment.home->filePath("LocalImages"), QString());
    TSaleBillCommands::ReversePayments() = &TSaleBillSettle::ReverseBillPayments;
    DM_Member->SetNeedCardPasswordOnPayment(true);

    // Items, stock and the employees who serve and are paid.
    exec("insert into BaseData (intID, intParentID, intType, vhrCode, vhrName, intShowNO, bitIsStoped) values"
         " (1020, 2, 2, '01', '发型师', 1, 0), (1050, 1, 2, '01', '美发部', 1, 0)");
    m_services = {SaleTest::item("S01", "剪发", 0, 50), SaleTest::item("S02", "烫发", 0, 200)};
    m_product = SaleTest::item("P01", "洗发水", 1, 30);
    SaleTest::item("P02", "护发素", 1, 20);
    SaleTest::item("P03", "发蜡", 1, 15);
    SaleTest::buyIn(m_product, 1000000);
    for (const auto& [code, name] : {std::pair{"E01", "小王"}, std::pair{"E02", "小李"}}) {
        exec("insert into Employee (vhrCode, vhrName, intJobID, intDeptID, decBasePay, bitIsDel, intStatus)"
             " values (?, ?, 1020, 1050, 3000, 0, 1)",
             {code, name});
        m_employeeCodes << QString::fromUtf8(code);
    }
    exec("insert into WageItem (vhrCode, vhrName, vhrKey, intIsAdd, decMoney, intShowNO, bitIsStop)"
         " values ('Item1', '补贴', 'Item1', 1, 10, 1, 0)");
    exec("insert into AccountMonth (intAccountYear, intAccountPeriod, dtmBeginDate, intIsPost, intIsThis)"
         " values (2025, 3, '2025-03-01', 0, 1)");

    // Cards of each kind, with money to pay and to take back; the two money
    // cards are one member's.
    int n = 0;
    for (int saleType : {1, 1, 2, 3}) {
        const int owner =
            saleType == 1 && !m_cards.isEmpty()
                ? scalar("select intMemberID from Member_CardInfo where intID = ?", {m_cards.first()}).toInt()
                : 0;
        const int card = newCard(saleType, QStringLiteral("C%1").arg(++n, 3, 10, QLatin1Char('0')),
                                 saleType == 2 ? 0 : 100000, owner);
        m_cards << card;
        m_passwords.insert(card, kFirstPassword);
    }
    m_cardTable.reset(TDM_Member::NewCardTable(nullptr));
    m_member = scalar("select intMemberID from Member_CardInfo where intID = ?", {m_cards.first()}).toInt();
    // The time card's first times are bought at the card window; the
    // package card holds cuts besides its stored value.
    m_cardId = m_cards.at(2);
    QString bought;
    TCardDepositWithdrawal::TDepositResult result;
    QVERIFY(loadCard() && m_depositPage.Deposit(m_cardTable.get(), 0, {"C003", "1000", "1000", QString(), 1},
                                                result, bought));
    m_cardId = 0;
    m_cardLoaded = false;
    TCardDepositLine cuts;
    cuts.Set(m_services.first(), Money::fromInt(100000), Money::fromInt(5000000), Money::fromInt(5000000));
    dm_AccountMgr->DepositToCardAccounts(m_cards.at(3), QStringLiteral("KC004"), {cuts.Text()});
    m_gift = AccountTest::insert("insert into Gift (vhrName, intStatus, decCentPrice, decTotalAmount)"
                                 " values ('毛巾', 1, 50, 100000)");

    openFrontDesk(true);
    m_materialBill = std::make_unique<TfrmMaterialBill>(0, TDM_Material::BuyIn, false);
    m_takeStock = std::make_unique<TfrmTakeStock>(0, false);
    m_expenseBill = std::make_unique<TfrmExpenseBill>(0, 1, false);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_materialBill.get(), m_takeStock.get(), m_expenseBill.get()})
        w->show();
    openWageSheet();
    m_memberForm = std::make_unique<TFram_MemberInfo>();
    m_memberForm->LoadMember(m_member);
    setupReminders();
    m_messenger->clear();
}

// The reminder list and what it sends through: the shop's SMS client on a
// local SMS service, the reminders due today (two notes of one member, the
// cards running low as the desk spends them), and the list's counters as the
// work desk counts them.
void OneDesk::setupReminders()
{
    TSoapClient::ClearCookies();
    m_sms = std::make_unique<FakeSms::FakeSmsService>();
    const QString config = TDMSys::GetConfigFileName();
    TDMSys::WriteIniString(config, QStringLiteral("Online"), QStringLiteral("OnlineSiteUrl"),
                           m_sms->server.url(QString()));
    TDMSys::WriteIniString(config, QStringLiteral("Online"), QStringLiteral("SoapNamespace"),
                           m_sms->server.nameSpace());
    DMSys->SetShopIdentity(FakeSms::kShop);
    dm_Common = new Tdm_Common;
    dm_Common->SaveOnlineProtectPassword(m_sms->password);
    dm_CSSMS = new Tdm_CSSMS;
    DMSys->SetSmsService(dm_CSSMS);
    exec("insert into UseCompany (vhrName) values ('丽人坊')");
    DMSys->RefreshShopInfo();
    for (const char* text : {"明天做护理", "取回烫发卡"})
        exec("insert into Member_Remind (intMemberID, intRemindType, dtmOneOffTime, intRemindDay,"
             " vhrRemindContent, dtmCreateTime) values (?, 0, '2025-03-05 00:00:00', 0, ?,"
             " '2025-03-01 00:00:00')",
             {m_member, QString::fromUtf8(text)});
    DMSys->SetRemindMinBalance(99000);
    DMSys->SetRemindMinTime(95);
    new TDM_SMSSendQueue;
    DM_SMSSendQueue->ReminderCount = [](int category) {
        std::unique_ptr<QStandardItemModel> due(TDM_SMSSendQueue::NewPendingList());
        DM_SMSSendQueue->BuildPendingList(category, due.get());
        return int(due->rowCount()) + DM_SMSSendQueue->GetSentTodayCount(category);
    };
    DM_SMSSendQueue->Initialize();
    m_reminders = std::make_unique<TFram_SMSSendQueue>();
    m_reminders->Prepare();
}

void OneDesk::TearDown()
{
    m_reminders.reset();
    delete DM_SMSSendQueue;
    if (DMSys)
        DMSys->SetSmsService(nullptr);
    delete dm_CSSMS;
    dm_CSSMS = nullptr;
    delete dm_Common;
    dm_Common = nullptr;
    m_memberForm.reset();
    m_expenseBill.reset();
    m_takeStock.reset();
    m_materialBill.reset();
    m_bill = nullptr;
    m_desk.reset();
    m_classic.reset();
    TSaleBillCommands::ReversePayments() = nullptr;
    delete dm_ImageOperate;
    dm_ImageOperate = nullptr;
    delete DM_Expense;
    DM_Expense = nullptr;
    delete DM_Material_TakeStock;
    DM_Material_TakeStock = nullptr;
    delete DM_Employee;
    DM_Employee = nullptr;
    delete DM_BaseData;
    DM_BaseData = nullptr;
    delete MemberController;
    MemberController = nullptr;
    delete DM_Model_Member;
    DM_Model_Member = nullptr;
    m_messenger = nullptr;
    m_rig.reset();
}

QStringList OneDesk::AfterRun()
{
    QStringList broken;
    const auto rule = [&](const QString& name, const QStringList& rows) {
        for (const QString& row : rows)
            broken << name + QStringLiteral(": ") + row;
    };
    rule(QStringLiteral("settled bill not paid for its lines"), SaleTest::BillsNotPaidForTheirLines());
    rule(QStringLiteral("settled bill not paid its times"), SaleTest::BillsNotPaidTheirTimes());
    rule(QStringLiteral("line not paid by its item once"), SaleTest::LinesNotPaidByTheirItemOnce());
    rule(QStringLiteral("merged parent off its lines"), SaleTest::ParentsOffTheirLines());
    int returned = 0;
    rule(QStringLiteral("returned card holding"), SaleTest::ReturnedCardsHolding(m_cards, &returned));
    counts[QStringLiteral("cards returned at the end")] = returned;
    // Everything due went out once: a last 全部发送 leaves nothing due, and
    // every message the service took is recorded once.
    m_messenger->clear();
    m_reminders->Refresh();
    m_reminders->SendAllCategories();
    rule(QStringLiteral("reminder list said"), m_messenger->messages);
    for (int category = TDM_SMSSendQueue::FirstCategory; category <= TDM_SMSSendQueue::LastCategory;
         ++category) {
        std::unique_ptr<QStandardItemModel> due(TDM_SMSSendQueue::NewPendingList());
        DM_SMSSendQueue->BuildPendingList(category, due.get());
        for (int row = 0; row < due->rowCount(); ++row)
            broken << QStringLiteral("reminder still due: %1 %2")
                          .arg(due->index(row, 2).data().toString(), due->index(row, 3).data().toString());
    }
    rule(QStringLiteral("reminder recorded twice"),
         TestSql::rows("select intCategory, vhrSMSTel, vhrContent, count(*) from SMS_SendQueue"
                       " group by intCategory, vhrSMSTel, vhrContent, substr(dtmSendTime, 1, 10)"
                       " having count(*) > 1"));
    rule(QStringLiteral("claim left"), TestSql::rows("select intID from SMS_SendClaim"));
    const int recorded = scalar("select count(*) from SMS_SendQueue").toInt();
    if (recorded != m_sms->contents.size())
        broken << QStringLiteral("the service took %1 messages, %2 recorded")
                      .arg(m_sms->contents.size())
                      .arg(recorded);
    counts[QStringLiteral("reminders sent")] = recorded;
    return broken;
}

void OneDesk::note(const QString& step)
{
    trail << step;
    while (trail.size() > kTrail)
        trail.removeFirst();
}

void OneDesk::guarded(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const EChangedElsewhere& e) {
        m_caught << QStringLiteral("EChangedElsewhere: ") + ErrorText(e);
    } catch (const std::exception& e) {
        m_caught << ErrorText(e);
    }
}

void OneDesk::Step()
{
    m_messenger->clear();
    m_messenger->scriptAnswers({});
    m_caught.clear();
    const int area = pick(100);
    if (area < 50)
        saleStep();
    else if (area < 65)
        cardStep();
    else if (area < 67)
        reminderStep();
    else if (area < 85)
        stockStep();
    else if (area < 93)
        wageStep();
    else
        memberStep();
    judge();
}

void OneDesk::judge()
{
    const QStringList said = m_messenger->messages + m_caught;
    for (const QString& text : said) {
        if (text.startsWith(QStringLiteral("EChangedElsewhere: ")) || blamesAnotherDesk(text))
            faults << QStringLiteral("refused as changed elsewhere: ") + text;
        else if (!normalMessage(text))
            faults << QStringLiteral("unexpected: ") + text;
        else
            ++counts[QStringLiteral("  told: ") + text.left(10)];
    }
    for (const QString& question : std::as_const(m_messenger->questions))
        if (blamesAnotherDesk(question))
            faults << QStringLiteral("asked as changed elsewhere: ") + question;
    if (!faults.isEmpty())
        note(QStringLiteral("  -> ") + (said + m_messenger->questions).join(QStringLiteral(" / ")));
}

// ---------------------------------------------------------------- the front desk

void OneDesk::openFrontDesk(bool newMode)
{
    // The window closes (the save question answered as it comes) and the
    // other one opens.
    if (m_bill)
        m_bill->AskSaveCurrent();
    m_bill = nullptr;
    m_desk.reset();
    m_classic.reset();
    m_newMode = newMode;
    DM_Sale->SetNewMode(newMode);
    if (newMode) {
        m_desk = std::make_unique<SaleTest::HeadlessDesk>();
        m_bill = m_desk->bill.get();
    } else {
        m_classic = std::make_unique<TSaleBillController>(false);
        m_bill = m_classic.get();
    }
    m_bill->SetCashier(&m_cashier);
}

void OneDesk::saleStep()
{
    if (pick(40) == 0) {
        note(QStringLiteral("front desk reopened in the %1 mode").arg(m_newMode ? "classic" : "new"));
        guarded([&] { openFrontDesk(!m_newMode); });
        count(QStringLiteral("sale: reopen"));
        return;
    }
    const int op = pick(105);
    if (op < 12)
        newBill();
    else if (op < 28)
        addLine();
    else if (op < 34)
        changeLine();
    else if (op < 40)
        deleteLine();
    else if (op < 44)
        classicEmployee();
    else if (op < 56)
        saveBill();
    else if (op < 64)
        settleBill(false);
    else if (op < 72)
        settleBill(true);
    else if (op < 82)
        openStoredBill();
    else if (op < 86)
        backOutBill();
    else if (op < 91)
        deleteBill();
    else if (op < 98)
        unionBills();
    else if (op < 102)
        settleMergedParent();
    else
        renumberBills();
}

int OneDesk::deskCard()
{
    const int card = pickRow("select intID from Member_CardInfo where intStatus = 0 order by intID").toInt();
    return card > 0 ? card : any(m_cards);
}

int OneDesk::lineCount() const
{
    if (m_newMode)
        return m_desk->items->rowCount();
    return TClassicEntries::Entries(TClassicEntries::Service)->RowCount() +
           TClassicEntries::Entries(TClassicEntries::Product)->RowCount();
}

void OneDesk::entriesChanged()
{
    if (!m_newMode)
        m_bill->TotalsFromEntries();
}

void OneDesk::newBill()
{
    const bool card = pick(2) == 0;
    const QString mode = m_newMode ? QStringLiteral("new") : QStringLiteral("classic");
    note(QStringLiteral("%1: new bill%2").arg(mode, card ? QStringLiteral(" for a card") : QString()));
    if (pick(2) == 0)
        m_messenger->scriptAnswers({IMessenger::Yes}); // the save question of the bill shown
    guarded([&] {
        if (!m_bill->NewBill())
            return;
        count(QStringLiteral("sale: new bill (%1)").arg(mode));
        if (card)
            takeCard(*m_bill, deskCard());
    });
}

void OneDesk::addLine()
{
    if (!m_bill->HasBill() || !m_bill->IsEditable())
        return;
    const bool product = pick(4) == 0;
    const int itemId = product ? m_product : any(m_services);
    note(QStringLiteral("add line of item %1").arg(itemId));
    guarded([&] {
        if (m_newMode) {
            m_desk->items->AddItem(itemId);
            m_desk->items->Post();
        } else {
            const int kind = product ? TClassicEntries::Product : TClassicEntries::Service;
            TBatchDataSet* e = TClassicEntries::Entries(kind);
            // The empty line a new bill starts with is filled first.
            int row = -1;
            for (int r = 0; r < e->RowCount() && row < 0; ++r)
                if (TClassicEntries::IsEntryEmpty(kind, r))
                    row = r;
            if (row < 0)
                row = TClassicEntries::AppendEntry(kind);
            TClassicEntries::EditCell(kind, row, QStringLiteral("intItemID"), itemId);
            entriesChanged();
        }
        count(QStringLiteral("sale: add line"));
    });
}

void OneDesk::changeLine()
{
    if (!m_bill->HasBill() || !m_bill->IsEditable() || lineCount() == 0)
        return;
    const int amount = 1 + pick(3);
    note(QStringLiteral("change a line's amount to %1").arg(amount));
    guarded([&] {
        if (m_newMode) {
            const int row = pick(m_desk->items->rowCount());
            m_desk->items->SetAmount(row, amount);
            m_desk->items->Post();
        } else {
            const int kind = pick(2);
            TBatchDataSet* e = TClassicEntries::Entries(kind);
            if (e->RowCount() == 0 || !e->Value(0, QStringLiteral("intItemID")).isValid())
                return;
            const int row = pick(e->RowCount());
            if (e->Value(row, QStringLiteral("intItemID")).toInt() <= 0)
                return;
            TClassicEntries::EditCell(kind, row, QStringLiteral("decAmount"), amount);
            entriesChanged();
        }
        count(QStringLiteral("sale: change line"));
    });
}

void OneDesk::deleteLine()
{
    if (!m_bill->HasBill() || !m_bill->IsEditable() || lineCount() == 0)
        return;
    guarded([&] {
        if (m_newMode) {
            const int row = pick(m_desk->items->rowCount());
            const bool saved = m_desk->items->Entry(row).KeyRef() > 0;
            note(QStringLiteral("delete line %1 (%2)").arg(row).arg(saved ? "saved" : "new"));
            m_desk->items->DeleteEntry(row);
            count(saved ? QStringLiteral("sale: delete saved line") : QStringLiteral("sale: delete line"));
        } else {
            const int kind = pick(2);
            TBatchDataSet* e = TClassicEntries::Entries(kind);
            if (e->RowCount() == 0)
                return;
            const int row = pick(e->RowCount());
            const bool saved = e->Value(row, TBatchDataSet::KeyField()).toInt() > 0;
            note(QStringLiteral("delete %1 line %2 (%3)")
                     .arg(kind == 0 ? "service" : "product")
                     .arg(row)
                     .arg(saved ? "saved" : "new"));
            TClassicEntries::DeleteEntry(kind, row);
            entriesChanged();
            count(saved ? QStringLiteral("sale: delete saved line") : QStringLiteral("sale: delete line"));
        }
    });
}

// The serving employee of a classic line, as the employee dialog sets it:
// the bill is saved first when it holds unsaved work, then the employee is
// stored on the line.
void OneDesk::classicEmployee()
{
    if (m_newMode || !m_bill->HasBill() || !m_bill->IsEditable())
        return;
    const int kind = pick(2);
    TBatchDataSet* entries = TClassicEntries::Entries(kind);
    if (!entries->IsOpen() || entries->RowCount() == 0)
        return;
    const int row = pick(entries->RowCount());
    if (entries->Value(row, QStringLiteral("intItemID")).toInt() < 1)
        return;
    note(QStringLiteral("classic: employee on %1 line %2").arg(kind == 0 ? "service" : "product").arg(row));
    guarded([&] {
        const int state = m_bill->GetEditState();
        if (state == ISaleBillWindow::New || state == ISaleBillWindow::Edited) {
            if (!m_bill->ValidateBill() || !DM_Sale->SaveBill(false))
                return;
            m_bill->LoadBill(DM_Sale->Bill()->Value(0, TBatchDataSet::KeyField()).toInt());
        }
        TBatchDataSet* reloaded = TClassicEntries::Entries(kind);
        if (row >= reloaded->RowCount())
            return;
        const int entryId = reloaded->Value(row, TBatchDataSet::KeyField()).toInt();
        if (entryId <= 0 || !DM_Sale->OpenEntryEmployees(entryId))
            return;
        TBatchDataSet* employees = DM_Sale->EntryEmployees();
        const QString code = any(m_employeeCodes);
        const int employeeId = scalar("select intID from Employee where vhrCode = ?", {code}).toInt();
        const int r = employees->Append();
        employees->SetValue(r, QStringLiteral("intEmployeeID"), employeeId);
        employees->SetValue(r, QStringLiteral("vhrEmployeeCode"), code);
        employees->SetValue(r, QStringLiteral("vhrEmployeeName"),
                            scalar("select vhrName from Employee where intID = ?", {employeeId}));
        DM_Sale->SetEntryEmployeesEditState(1);
        const bool saved = DM_Sale->SaveEntryEmployees(kind);
        DM_Sale->CloseEntryEmployees();
        if (saved)
            count(QStringLiteral("sale: classic employee"));
    });
}

void OneDesk::saveBill()
{
    if (!m_bill->HasBill())
        return;
    const int times = 1 + pick(2);
    note(QStringLiteral("save bill %1%2").arg(m_bill->BillId()).arg(times > 1 ? " twice" : ""));
    guarded([&] {
        for (int i = 0; i < times; ++i)
            if (m_bill->Save() == TSaleBillController::BillSaved)
                count(i == 0 ? QStringLiteral("sale: save") : QStringLiteral("sale: save again"));
    });
}

void OneDesk::settleBill(bool byCard)
{
    if (!m_bill->HasBill() || !m_bill->IsEditable() || lineCount() == 0)
        return;
    note(QStringLiteral("settle bill %1 %2").arg(m_bill->BillId()).arg(byCard ? "from the card" : "in cash"));
    guarded([&] {
        if (byCard && m_bill->GetCardID() <= 0)
            takeCard(*m_bill, deskCard());
        m_bill->ResetPayment();
        TBillMultiPayModel& pay = m_bill->Payment().Model();
        if (!byCard) {
            pay.SetPayMode(0, 1);
            pay.SetCashMoney(0, m_bill->MoneyValue("decAccountReceivable"));
        } else {
            completePayment();
        }
        const int billId = m_bill->BillId();
        const bool parent =
            billId > 0 &&
            scalar("select count(*) from Sale_Bill where intParentBillID = ?", {billId}).toInt() > 0;
        const int kind =
            scalar("select intSaleType from Member_CardInfo where intID = ?", {m_bill->GetCardID()}).toInt();
        if (m_bill->Settlement().Settle())
            count(byCard ? QStringLiteral("sale: settle by card, kind %1%2, %3")
                               .arg(kind)
                               .arg(parent ? QStringLiteral(", merged parent") : QString(),
                                    m_newMode ? QStringLiteral("new") : QStringLiteral("classic"))
                         : QStringLiteral("sale: settle in cash"));
    });
}

void OneDesk::completePayment()
{
    SaleTest::CountItemsAsTheDialogDoes(m_bill->Payment());
    if (pick(2) == 0)
        SaleTest::PayTheRestInCash(m_bill->Payment());
}

// The classic desk opens a bill with bills merged into it, bought with a
// card, and settles it from the card.
void OneDesk::settleMergedParent()
{
    if (m_newMode)
        return;
    const int parent = pickRow("select b.intID from Sale_Bill b where coalesce(b.intIsAccount, 0) = 0"
                               " and coalesce(b.intBackOut, 0) = 0 and b.intCardID > 0 and exists"
                               " (select 1 from Sale_Bill c where c.intParentBillID = b.intID)"
                               " order by b.intID")
                           .toInt();
    if (parent <= 0)
        return;
    note(QStringLiteral("classic: open merged bill %1").arg(parent));
    m_messenger->scriptAnswers({IMessenger::Yes});
    bool opened = false;
    guarded([&] {
        if (m_bill->AskSaveCurrent()) {
            m_bill->LoadBill(parent);
            opened = m_bill->HasBill();
        }
    });
    if (opened)
        settleBill(true);
}

// 重新生成收银单据号 from the desk's menu while the desk shows its bill.
void OneDesk::renumberBills()
{
    note(QStringLiteral("renumber the bill codes"));
    guarded([&] {
        QString message;
        if (TSaleBillCommands::RenumberBillCodes(message, {}))
            count(QStringLiteral("sale: renumber"));
        else
            m_messenger->showMessage(message);
    });
}

void OneDesk::openStoredBill()
{
    const int billId = pickRow("select intID from Sale_Bill order by intID").toInt();
    if (billId <= 0)
        return;
    note(QStringLiteral("open stored bill %1").arg(billId));
    if (pick(2) == 0)
        m_messenger->scriptAnswers({IMessenger::Yes});
    guarded([&] {
        if (m_bill->AskSaveCurrent()) {
            m_bill->LoadBill(billId);
            count(QStringLiteral("sale: open stored"));
        }
    });
}

void OneDesk::backOutBill()
{
    if (!m_bill->HasBill() || m_bill->GetEditState() == ISaleBillWindow::New || m_bill->BillId() <= 0)
        return;
    const int billId = m_bill->BillId();
    note(QStringLiteral("void bill %1").arg(billId));
    guarded([&] {
        const QString refusal = TSaleBillCommands::BackOutRefusal(billId, DMSys->GetBusinessDate());
        if (!refusal.isEmpty()) {
            m_messenger->showMessage(refusal);
            return;
        }
        QString message;
        if (!TSaleBillCommands::BackOutBill(billId, message)) {
            m_messenger->showMessage(message);
            return;
        }
        m_bill->LoadBill(billId);
        m_bill->SetEditState(ISaleBillWindow::Browse);
        count(QStringLiteral("sale: void"));
    });
}

void OneDesk::deleteBill()
{
    if (!m_bill->HasBill())
        return;
    const bool isNew = m_bill->GetEditState() == ISaleBillWindow::New;
    note(QStringLiteral("delete bill %1%2").arg(m_bill->BillId()).arg(isNew ? " (new)" : ""));
    guarded([&] {
        if (!isNew) {
            const QString refusal = TSaleBillCommands::DeleteRefusal(m_bill->BillId());
            if (!refusal.isEmpty()) {
                m_messenger->showMessage(refusal);
                return;
            }
        }
        QString message;
        if (m_bill->DeleteBill(message))
            count(QStringLiteral("sale: delete bill"));
        else if (!message.isEmpty())
            m_messenger->showMessage(message);
    });
}

// 合单 on the bill shown (new mode only): one bill joins it, or one of
// its merged bills leaves it (排除帐单); the desk then shows the bill's
// lines again, as the window does.
void OneDesk::unionBills()
{
    if (!m_newMode || !m_bill->HasBill())
        return;
    guarded([&] {
        if (m_bill->IsEditable()) {
            if (!m_bill->ValidateBill() || !DM_Sale->SaveBill(true))
                return;
            m_bill->LoadBill(DM_Sale->Bill()->Value(0, TBatchDataSet::KeyField()).toInt());
            m_bill->SetEditState(ISaleBillWindow::Saved);
        }
        const int billId = m_bill->BillId();
        if (billId <= 0 || m_bill->IsSettled() || m_bill->IsBackedOut())
            return;
        QString parentCode;
        if (DM_Sale->GetParentBill(billId, parentCode) > 0)
            return;
        TUnionBills links(DMSys->Connection());
        const QList<TUnionBills::TBill> before = links.MergedBills(billId);
        QList<TUnionBills::TBill> now = before;
        const QList<TUnionBills::TBill> candidates = links.Candidates(billId, QDateTime());
        const bool exclude = !before.isEmpty() && (candidates.isEmpty() || pick(2) == 0);
        if (exclude)
            now.removeAt(pick(int(now.size())));
        else if (!candidates.isEmpty())
            now << any(candidates);
        else
            return;
        note(QStringLiteral("%1 on bill %2").arg(exclude ? "排除帐单" : "合单").arg(billId));
        if (!links.SaveLinks(billId, before, now))
            return;
        count(exclude ? QStringLiteral("sale: 排除帐单") : QStringLiteral("sale: 合单"));
        m_bill->ShowMergeStored(billId);
    });
}

// ---------------------------------------------------------------- cards

bool OneDesk::loadCard()
{
    if (m_cardLoaded)
        return true;
    m_cardLoaded = TMemberCardManage::LoadCard(m_cardId, m_cardTable.get());
    return m_cardLoaded;
}

// The card management window: a card is typed and loaded for the first
// operation; it stays loaded after a refusal and is let go of after an
// operation that went through.
void OneDesk::cardStep()
{
    if (m_cardId == 0 || pick(4) == 0) {
        m_cardId = any(m_cards);
        m_cardLoaded = false;
    }
    const int saleType =
        scalar("select intSaleType from Member_CardInfo where intID = ?", {m_cardId}).toInt();
    const QString number =
        scalar("select vhrCardNO from Member_CardInfo where intID = ?", {m_cardId}).toString();
    static const QStringList kinds{"top-up",   "top-up", "top-up",    "withdrawal", "withdrawal",
                                   "password", "换卡",   "挂失/激活", "退卡",       "points exchange"};
    const int op = pick(int(kinds.size()));
    note(QStringLiteral("card %1 (kind %2): %3").arg(number).arg(saleType).arg(kinds.at(op)));
    guarded([&] {
        if (!loadCard())
            return;
        QString message;
        bool done = false;
        try {
            done = cardOperation(op, saleType, number, message);
        } catch (const EChangedElsewhere&) {
            // The window shows the card as stored now.
            m_cardLoaded = false;
            loadCard();
            throw;
        }
        if (!message.isEmpty())
            m_messenger->showMessage(message);
        if (done) {
            count(QStringLiteral("card: %1 (kind %2)").arg(kinds.at(op)).arg(saleType));
            m_cardLoaded = false;
        }
    });
    m_messenger->setDefaultAnswer(IMessenger::No);
}

bool OneDesk::cardOperation(int op, int saleType, const QString& number, QString& message)
{
    const QString amount = QString::number(10 * (1 + pick(20)));
    switch (op) {
    case 0:
    case 1:
    case 2: {
        TCardDepositWithdrawal::TDepositResult result;
        const QString paid = saleType == 3 && pick(2) == 0 ? QString() : amount;
        // Points given with the money now and then (never on a time card).
        const QString bonus = saleType != 2 && pick(3) == 0 ? QStringLiteral("100") : QString();
        return m_depositPage.Deposit(m_cardTable.get(), 0, {number, paid, amount, bonus, 1}, result, message);
    }
    case 3:
    case 4: {
        TCardDepositWithdrawal desk;
        int recordId = 0;
        return desk.Withdraw(m_cardTable.get(), 0, number, amount, recordId, message);
    }
    case 5: {
        const QString password = QString::number(100000 + pick(900000));
        const bool done = TMemberCardManage::DoChangePassword(m_cardTable.get(), password, password, message);
        if (done)
            m_passwords.insert(m_cardId, password);
        return done;
    }
    case 6: {
        const QString newNumber = QStringLiteral("X%1").arg(++m_exchanges, 3, 10, QLatin1Char('0'));
        const QString password = QString::number(100000 + pick(900000));
        const bool done =
            TMemberCardManage::DoExchange(m_cardTable.get(), number, newNumber, password, password, message);
        if (done)
            m_passwords.insert(m_cardId, password);
        return done;
    }
    case 7:
        return cardValue("Status").toInt() == 0
                   ? TMemberCardManage::DoLoss(m_cardTable.get(), number, message)
                   : TMemberCardManage::DoActivate(m_cardTable.get(), number, message);
    case 8:
        return returnCard(number, message);
    default:
        return exchangePoints(message);
    }
}

// 退卡 as the cashier does it: what may be taken is withdrawn first and the
// card shown again; the card is returned when it holds nothing, its times
// cleared when asked.
bool OneDesk::returnCard(const QString& number, QString& message)
{
    const Money withdrawable = Money::fromVariant(cardValue("FundSurplus2"));
    if (cardValue("Status").toInt() == 0 && withdrawable > Money()) {
        TCardDepositWithdrawal desk;
        int recordId = 0;
        if (!desk.Withdraw(m_cardTable.get(), 0, number, withdrawable.toString(2), recordId, message))
            return false;
        count(QStringLiteral("card: withdrawal before 退卡"));
        m_cardLoaded = false;
        if (!loadCard())
            return false;
    }
    m_messenger->setDefaultAnswer(IMessenger::Yes);
    return TMemberCardManage::DoReturn(m_cardTable.get(), number, message);
}

// 积分兑换: the points page takes the loaded card, the gift and a quantity,
// and books the exchange.
bool OneDesk::exchangePoints(QString& message)
{
    TCentConvertGiftExchange exchange;
    exchange.LoadCard(m_cardId, cardValue("CardNO").toString(), cardValue("MemberName").toString(),
                      cardValue("CardTypeName").toString(), Money::fromVariant(cardValue("JF")));
    const QStringList warnings = exchange.SetGift(m_gift);
    for (const QString& warning : warnings)
        m_messenger->showMessage(warning);
    exchange.SetAmount(Money::fromInt(1 + pick(3)));
    try {
        return exchange.CommitExchange() > 0;
    } catch (const EChangedElsewhere&) {
        throw;
    } catch (const std::exception& e) {
        message = ErrorText(e);
        return false;
    }
}

// ---------------------------------------------------------------- the reminder list

// 刷新 or 全部发送 (answered 确定) of the reminder list, which stays open.
void OneDesk::reminderStep()
{
    if (pick(3) == 0) {
        note(QStringLiteral("reminders: refresh"));
        guarded([&] { m_reminders->Refresh(); });
        return;
    }
    const int before = int(m_sms->contents.size());
    note(QStringLiteral("reminders: 全部发送 of %1").arg(m_reminders->Total()));
    guarded([&] {
        m_reminders->SendAllCategories();
        m_reminders->Refresh();
    });
    if (m_sms->contents.size() > before)
        count(QStringLiteral("reminders: sent"));
}

// ---------------------------------------------------------------- the stock room

void OneDesk::stockStep()
{
    const int window = pick(3);
    if (window == 0)
        materialStep();
    else if (window == 1)
        takeStockStep();
    else
        expenseStep();
}

void OneDesk::materialStep()
{
    TfrmMaterialBill* w = m_materialBill.get();
    TMaterialBillEntryModel* m = w->Entries();
    const int op = pick(5);
    const QString figure = QString::number(1 + pick(9));
    guarded([&] {
        if (op == 0) {
            note(QStringLiteral("stock bill: new, saved"));
            w->New();
            m->setData(m->index(0, TMaterialBillEntryModel::ColCode), "P03");
            m->setData(m->index(0, TMaterialBillEntryModel::ColAmount), figure);
            m->setData(m->index(0, TMaterialBillEntryModel::ColPrice), "8");
            if (w->Save())
                count(QStringLiteral("stock bill: new"));
        } else if (op == 1 || op == 2) {
            if (!w->HasBill() || w->IsLocked())
                return;
            note(QStringLiteral("stock bill: amount %1, saved").arg(figure));
            if (m->data(m->index(0, TMaterialBillEntryModel::ColCode)).toString().isEmpty()) {
                m->setData(m->index(0, TMaterialBillEntryModel::ColCode), "P03");
                m->setData(m->index(0, TMaterialBillEntryModel::ColPrice), "8");
            }
            m->setData(m->index(0, TMaterialBillEntryModel::ColAmount), figure);
            if (w->Save())
                count(QStringLiteral("stock bill: edit"));
        } else if (op == 3) {
            if (!w->HasBill() || w->IsLocked())
                return;
            note(QStringLiteral("stock bill: audit"));
            m_messenger->setDefaultAnswer(IMessenger::Yes);
            w->Audit();
            m_messenger->setDefaultAnswer(IMessenger::No);
            if (w->IsLocked())
                count(QStringLiteral("stock bill: audit"));
        } else {
            const QString code =
                pickRow("select vhrBillCode from Material_Bill where intBillType = 1 order by intID")
                    .toString();
            if (code.isEmpty())
                return;
            note(QStringLiteral("stock bill: go to %1").arg(code));
            w->GoToCode(code);
        }
    });
    m_messenger->setDefaultAnswer(IMessenger::No);
}

void OneDesk::takeStockStep()
{
    TfrmTakeStock* w = m_takeStock.get();
    const int op = pick(5);
    const QString figure = QString::number(1 + pick(9));
    guarded([&] {
        if (op == 0) {
            note(QStringLiteral("count: new, saved"));
            w->New();
            w->TypeCode(0, "P02");
            w->TypeTrueAmount(0, figure);
            if (w->Save())
                count(QStringLiteral("count: new"));
        } else if (op == 1 || op == 2) {
            if (!w->HasBill() || w->IsLocked())
                return;
            note(QStringLiteral("count: counted %1, saved").arg(figure));
            if (w->grdEntries->rowCount() == 0 || !w->grdEntries->item(0, TfrmTakeStock::ColCode) ||
                w->grdEntries->item(0, TfrmTakeStock::ColCode)->text().isEmpty())
                w->TypeCode(0, "P02");
            w->TypeTrueAmount(0, figure);
            if (w->Save())
                count(QStringLiteral("count: edit"));
        } else if (op == 3) {
            if (!w->HasBill() || w->IsLocked())
                return;
            note(QStringLiteral("count: audit"));
            m_messenger->setDefaultAnswer(IMessenger::Yes);
            w->Audit();
            m_messenger->setDefaultAnswer(IMessenger::No);
            if (w->IsLocked())
                count(QStringLiteral("count: audit"));
        } else {
            const QString code =
                pickRow("select vhrBillCode from Material_TakeStock_Bill order by intID").toString();
            if (code.isEmpty())
                return;
            note(QStringLiteral("count: go to %1").arg(code));
            w->GoToCode(code);
        }
    });
    m_messenger->setDefaultAnswer(IMessenger::No);
}

void OneDesk::expenseStep()
{
    TfrmExpenseBill* w = m_expenseBill.get();
    const int op = pick(5);
    const QString figure = QString::number(10 * (1 + pick(9)));
    guarded([&] {
        if (op == 0) {
            note(QStringLiteral("expense: new, saved"));
            w->New();
            typeLine(w->grdLines, 0, QStringLiteral("水电费"), figure);
            if (w->Save())
                count(QStringLiteral("expense: new"));
        } else if (op == 1 || op == 2) {
            if (!w->HasBill() || w->IsLocked())
                return;
            note(QStringLiteral("expense: money %1, saved").arg(figure));
            typeLine(w->grdLines, 0, QStringLiteral("水电费"), figure);
            if (w->Save())
                count(QStringLiteral("expense: edit"));
        } else if (op == 3) {
            if (!w->HasBill() || w->IsLocked())
                return;
            note(QStringLiteral("expense: audit"));
            m_messenger->setDefaultAnswer(IMessenger::Yes);
            w->Audit();
            m_messenger->setDefaultAnswer(IMessenger::No);
            if (w->IsLocked())
                count(QStringLiteral("expense: audit"));
        } else {
            const QString code =
                pickRow("select vhrBillCode from Expense_Bill where intIsDel = 0 order by intID").toString();
            if (code.isEmpty())
                return;
            note(QStringLiteral("expense: go to %1").arg(code));
            w->GoToCode(code);
        }
    });
    m_messenger->setDefaultAnswer(IMessenger::No);
}

// ---------------------------------------------------------------- wages and members

// The wage window's start: the rows of the current period brought up to
// date and shown.
void OneDesk::openWageSheet()
{
    const auto current = TWagePeriods::CurrentPeriod();
    QVERIFY(current);
    TWageSheet::EnsureWageRows(current->year, current->month,
                               TWageSheet::GroupEmployees(TWageSheet::ByDept, 0));
    m_sheet.Open(current->year, current->month, TWageSheet::ByDept, 0);
}

void OneDesk::wageStep()
{
    const int op = pick(4);
    guarded([&] {
        const auto current = TWagePeriods::CurrentPeriod();
        if (!current)
            return;
        const TWageSheet::TRange range = TWageSheet::CalcRange(*current);
        if (op == 0) {
            // 计算 of the listed employees: the rows brought up to date, the
            // sheet read again and worked out.
            note(QStringLiteral("wages: calculate the list"));
            TWageSheet::EnsureWageRows(current->year, current->month,
                                       TWageSheet::GroupEmployees(TWageSheet::ByDept, 0));
            m_sheet.Open(current->year, current->month, TWageSheet::ByDept, 0);
            m_sheet.CalculateAll(range);
            count(QStringLiteral("wages: calculate"));
        } else if (op == 1) {
            if (m_sheet.Rows().isEmpty())
                return;
            const int row = pick(int(m_sheet.Rows().size()));
            note(QStringLiteral("wages: calculate row %1").arg(row));
            m_sheet.CalculateRows({row}, range, false);
            count(QStringLiteral("wages: calculate row"));
        } else if (op == 2) {
            QStringList editable;
            for (const auto& c : m_sheet.Columns())
                if (c.editable)
                    editable << c.field;
            if (m_sheet.Rows().isEmpty() || editable.isEmpty())
                return;
            const int row = pick(int(m_sheet.Rows().size()));
            const QString field = any(editable);
            const int money = 10 * pick(50);
            note(QStringLiteral("wages: row %1 %2 = %3").arg(row).arg(field).arg(money));
            if (m_sheet.SetValue(row, field, money))
                count(QStringLiteral("wages: edit"));
        } else {
            note(QStringLiteral("wages: save"));
            try {
                if (m_sheet.Save())
                    count(QStringLiteral("wages: save"));
            } catch (const EChangedElsewhere&) {
                m_sheet.Open(current->year, current->month, TWageSheet::ByDept, 0);
                throw;
            }
        }
    });
}

// The member form: the member loaded once, edited and saved again and
// again; now and then the form is opened afresh.
void OneDesk::memberStep()
{
    guarded([&] {
        if (pick(10) == 0) {
            note(QStringLiteral("member: form opened again"));
            m_memberForm->LoadMember(m_member);
        }
        const QString tel = QString::number(10000000 + pick(89999999));
        note(QStringLiteral("member: tel %1, saved").arg(tel));
        m_memberForm->Edit(QStringLiteral("DBEh_Tel"))->setText(tel);
        if (m_memberForm->SaveMember() > 0)
            count(QStringLiteral("member: save"));
    });
}

// ---------------------------------------------------------------- the test

class tst_OneDeskAtRandom : public QObject
{
    Q_OBJECT
public:
    tst_OneDeskAtRandom()
    {
        // A run of minutes needs more than QTest's five-minute watchdog.
        const int seconds = runSeconds();
        if (seconds > 240 && !qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
            qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number((seconds + 300) * 1000));
    }

    static int runSeconds()
    {
        return qEnvironmentVariableIsSet("KORVANE_DESK_SECONDS")
                   ? qEnvironmentVariableIntValue("KORVANE_DESK_SECONDS")
                   : kDefaultSeconds;
    }

private slots:
    void oneProgramAtRandom();
};

void tst_OneDeskAtRandom::oneProgramAtRandom()
{
    const quint32 seed = qEnvironmentVariableIsSet("KORVANE_RANDOM_SEED")
                             ? quint32(qEnvironmentVariableIntValue("KORVANE_RANDOM_SEED"))
                             : quint32(QDateTime::currentMSecsSinceEpoch() % 1000000000);
    qInfo("KORVANE_RANDOM_SEED=%u", seed);
    OneDesk desk(seed);
    desk.Setup();
    if (QTest::currentTestFailed())
        return;
    QElapsedTimer clock;
    clock.start();
    int steps = 0;
    while (clock.elapsed() < runSeconds() * 1000LL && desk.faults.isEmpty()) {
        desk.Step();
        ++steps;
    }
    const QStringList broken = desk.AfterRun();
    desk.TearDown();
    for (const QString& rule : broken)
        qWarning("%s", qPrintable(rule));
    QStringList did{QStringLiteral("steps=%1").arg(steps)};
    for (auto it = desk.counts.cbegin(); it != desk.counts.cend(); ++it)
        did << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
    qInfo("%s", qPrintable(did.join(QStringLiteral("; "))));
    // A fault during the run and what the stored data shows afterwards,
    // together.
    QVERIFY2(desk.faults.isEmpty() && broken.isEmpty(),
             qPrintable(QStringLiteral("seed %1, step %2: %3\nlast steps:\n%4\nafter the run:\n%5")
                            .arg(seed)
                            .arg(steps)
                            .arg(desk.faults.join(QLatin1Char('\n')), desk.trail.join(QLatin1Char('\n')),
                                 broken.join(QLatin1Char('\n')))));
}

KORVANE_TEST_MAIN(tst_OneDeskAtRandom)

} // namespace tst_OneDeskAtRandom_unit
#include "tst_OneDeskAtRandom.moc"
