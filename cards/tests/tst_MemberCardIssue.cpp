// Issuing cards: number check, password, validity, times of a time card,
// the administrator prompts, the top-up and the commission of the issue;
// the split of a package card's top-up.
#include "cards/MemberCardIssue.h"
#include "cards/PackageAccountAdjust.h"
#include "cards/PackageTopUpSplit.h"
#include "cards/testsupport/CardIssueTestRig.h"
#include "cards/ui/Fram_MemberCardInfo.h"
#include "cards/ui/fm_AvailableCardAccountBalance.h"
#include "cards/ui/fm_AvailableCardSufficientSetting.h"
#include "cards/ui/fram_MemberCardNO.h"
#include "core/testsupport/ErrorOf.h"
#include "core/vx_StrTools.h"

#include "core/testsupport/TestRegistry.h"
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

namespace tst_MemberCardIssue_unit {

namespace {

using cardtest::insert;
using cardtest::value;

// For literals that are valid amounts: the result of parse() is not checked, so a typing mistake
// would not be reported here.
Money M(const char* text)
{
    Money m;
    Money::parse(QString::fromLatin1(text), &m);
    return m;
}

// The code is fixed, so a test creates the member once and reuses the id it gets.
int newMember()
{
    return insert(
        "insert into Member_Info (vhrCode, vhrName, intIsDel, vhrMobilePhone) values ('0001', '张三', 0,"
        " '13900001111')");
}

// The defaults describe a usable type where 100 yuan buy 10 times. No life days means the card
// does not expire. Each type gets the same code, so tests tell types apart by the returned id.
int newType(const QString& name, int saleType, int lifeDays = 0, const QVariant& timeMoney = 100,
            const QVariant& timeRate = 10)
{
    return insert(
        "insert into Member_CardType (vhrCode, vhrName, intSaleType, intIsStop, decDiscount,"
        " decTimeMoney, decTimeRate, intLifeDays, decBaseValue) values ('01', ?, ?, 0, 0.8, ?, ?, ?, 0)",
        {name, saleType, timeMoney, timeRate, lifeDays});
}

// Fills in what Validate() insists on and leaves payment, password and commission to the test. The
// sale type has to match that of the type row. The ratio of 100 for 10 times repeats the defaults
// of newType() and must be changed along with them.
TCardIssueInput newCardInput(int member, int type, int saleType, const QString& no = "C001")
{
    TCardIssueInput in;
    in.memberId = member;
    in.cardNo = no;
    in.cardTypeId = type;
    in.cardTypeName = QStringLiteral("金卡");
    in.saleType = saleType;
    in.timeMoney = M("100");
    in.timeRate = 10;
    return in;
}

// Saves a picture only when KORVANE_SHOT_DIR is set; the pending events run first, so that the
// grab sees a finished layout.
void show(QWidget* w, const char* name)
{
    if (const QByteArray dir = qgetenv("KORVANE_SHOT_DIR"); !dir.isEmpty()) {
        w->show();
        QApplication::processEvents();
        w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + ".png");
    }
}

} // namespace

// Each test function and each data row starts with a new rig, so counts over a whole table, such
// as that of Member_CardInfo, start from nothing.
class tst_MemberCardIssue : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void numberFree_data();
    void numberFree();
    void passwords();
    void validityAndTerms();
    void timeCardTimes();
    void timeTypeWithoutMoneyPart();
    void cardTypeChangeNeedsAdministrator();
    void issueWithTopUpAndCommission();
    void issueIsStoredWithItsOperationRecord();
    void frameIssuesAndEdits();
    void splitOfPackageTopUp();
    void packageAccountAdjustment();

private:
    std::unique_ptr<CardIssueTestRig> m_rig;
};

void tst_MemberCardIssue::init()
{
    m_rig = std::make_unique<CardIssueTestRig>();
}

void tst_MemberCardIssue::cleanup()
{
    m_rig.reset();
}

void tst_MemberCardIssue::numberFree_data()
{
    // A QVariant, so that the usable card can carry a null reason.
    QTest::addColumn<QVariant>("reason");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("free");
    // Returned and stopped cards share status 1. Only the reason separates them: the number of a
    // returned card may be issued again, that of a lost card may not.
    QTest::newRow("returned") << QVariant(QStringLiteral("退卡")) << 1 << true;
    QTest::newRow("stopped") << QVariant(QStringLiteral("挂失")) << 1 << false;
    QTest::newRow("usable") << QVariant() << 0 << false;
}

void tst_MemberCardIssue::numberFree()
{
    QFETCH(QVariant, reason);
    QFETCH(int, status);
    QFETCH(bool, free);
    const int card =
        insert("insert into Member_CardInfo (vhrCardNO, intStatus, vhrStatusReason) values ('C001', ?, ?)",
               {status, reason});
    // Id 0 stands for a card not stored yet, so any card found under the number counts as another
    // one.
    QCOMPARE(TMemberCardIssue::IsCardNoFree(0, "C001"), free);
    QVERIFY(TMemberCardIssue::IsCardNoFree(card, "C001")); // the card itself
    // A blank number is refused even though no card has it.
    QVERIFY(!TMemberCardIssue::IsCardNoFree(0, "  "));
    // The input is complete apart from the number, so the number check is the only one that can
    // fail. For the returned card Validate() must pass without an error.
    TCardIssueInput in = newCardInput(newMember(), newType("金卡", 1), 1);
    const QString error = ErrorOf([&] { TMemberCardIssue::Validate(in); });
    QCOMPARE(error, free ? QString() : QStringLiteral("卡号【C001】已被使用,请输入新卡号!"));
}

void tst_MemberCardIssue::passwords()
{
    const int member = newMember();
    const int type = newType("金卡", 1);
    TCardIssueInput in = newCardInput(member, type, 1);
    in.password = "1234";
    in.passwordConfirm = "1243";
    QCOMPARE(ErrorOf([&] { TMemberCardIssue::Validate(in); }), QStringLiteral("两次输入密码不一致"));

    // Two blank entries agree with each other and count as no password; the card then gets the
    // default one, as checked after Save().
    in.password = in.passwordConfirm = "  ";
    // Called without ErrorOf(), so an unexpected error ends the test here.
    TMemberCardIssue::Validate(in);
    QString message;
    // The 0 means there is no previous card type, as for a new card. The empty callback is enough
    // because nothing here asks for the administrator.
    const int card = TMemberCardIssue::Save(in, 0, {}, message);
    QVERIFY(card > 0);
    QVERIFY(DM_Member->VerifyCardPassword(card, DM_Member->DefaultCardPassword()));
    const QString stored = value("select vhrPassWord from Member_CardInfo where intID=?", {card}).toString();
    QVERIFY(!stored.contains(DM_Member->DefaultCardPassword())); // hashed
    // The money card has its account, the issue its operation record.
    QCOMPARE(value("select count(*) from Member_Account where intMemberCardID=?", {card}).toInt(), 1);
    QCOMPARE(value("select count(*) from Card_OperateRecords where intCardID=?", {card}).toInt(), 1);
    QCOMPARE(value("select vhrCreateMan from Member_CardInfo where intID=?", {card}).toString(),
             QStringLiteral("李四"));

    // Needs a number of its own, since C001 now belongs to the card just issued; otherwise the
    // number could be what is refused.
    TCardIssueInput noMember = newCardInput(0, type, 1, "C002");
    QCOMPARE(ErrorOf([&] { TMemberCardIssue::Save(noMember, 0, {}, message); }),
             QStringLiteral("顾客不能为空"));
}

void tst_MemberCardIssue::validityAndTerms()
{
    // The current time is passed in, so the end of validity can be worked out exactly: 365 days
    // after 5 March 2024.
    const QDateTime now(QDate(2024, 3, 5), QTime(15, 0));
    TCardTypeTerms terms;
    QVERIFY(TMemberCardIssue::ApplyCardType(newType("年卡", 1, 365), now, terms));
    QCOMPARE(terms.validity, now.addDays(365));
    // The discount of 0.8 comes from the type row that newType() writes.
    QCOMPARE(terms.discount, 0.8);
    QVERIFY(TMemberCardIssue::ApplyCardType(newType("长期卡", 1, 0), now, terms));
    // The terms object still holds the end date of the yearly card; a type with 0 life days must
    // clear it, not leave it standing.
    QVERIFY(!terms.validity.isValid());
    // The type is created usable and stopped afterwards, so the stop flag is all that sets it
    // apart from the accepted ones.
    const int stopped = newType("停用卡", 1);
    TestSql::exec("update Member_CardType set intIsStop=1 where intID=?", {stopped});
    // A stopped type is reported by the return value, not by an error.
    QVERIFY(!TMemberCardIssue::ApplyCardType(stopped, now, terms));

    // Starts empty and is filled step by step. Each Validate() names the first thing lacking,
    // which fixes the order of the checks: number, type, way of consumption, top-up amount.
    TCardIssueInput in;
    QCOMPARE(ErrorOf([&] { TMemberCardIssue::Validate(in); }), QStringLiteral("会员卡号不能为空"));
    in.cardNo = "C1";
    QCOMPARE(ErrorOf([&] { TMemberCardIssue::Validate(in); }), QStringLiteral("会员卡类型不能为空"));
    in.cardTypeId = 1;
    QCOMPARE(ErrorOf([&] { TMemberCardIssue::Validate(in); }), QStringLiteral("消费方式不能为空"));
    in.saleType = 1;
    // An amount paid without an amount credited is incomplete: Validate() asks for the top-up.
    in.hasPaid = true;
    in.paid = M("100");
    QCOMPARE(ErrorOf([&] { TMemberCardIssue::Validate(in); }), QStringLiteral("请输入充值金额"));
}

void tst_MemberCardIssue::timeCardTimes()
{
    // 250 / 100 × 10 = 25.
    QCOMPARE(TMemberCardIssue::TimesForPaid(M("250"), M("100"), 10), 25);
    // 255 would give 25.5; the half is cut off, not rounded up.
    QCOMPARE(TMemberCardIssue::TimesForPaid(M("255"), M("100"), 10), 25); // whole times
    TCardIssueInput in = newCardInput(newMember(), newType("次卡", 2), 2);
    in.hasPaid = in.hasCredited = true;
    in.paid = M("250");
    in.credited = M("1"); // the frame's copy; the paid amount counts
    // Bonus points are refused for a time card whatever their amount goes with, so the flag is
    // taken back before the card is issued.
    in.hasBonusPoints = true;
    in.bonusPoints = M("10");
    QCOMPARE(ErrorOf([&] { TMemberCardIssue::Validate(in); }), QStringLiteral("次卡不能送积分"));
    in.hasBonusPoints = false;
    // Validate() also corrects its input, so it has to run before the amounts are read or saved.
    TMemberCardIssue::Validate(in);
    QCOMPARE(in.credited, M("250")); // a time card is credited what is paid
    QString message;
    const int card = TMemberCardIssue::Save(in, 0, {}, message);
    QCOMPARE(message, QStringLiteral("办卡成功,并成功充值250.00元"));
    // The bill stores the times worked out from the 250 paid; the 1 first put into the credited
    // amount would have given none.
    QCOMPARE(value("select intTime from SaveMoneyBill where intMemberCardID=?", {card}).toInt(), 25);
}

void tst_MemberCardIssue::timeTypeWithoutMoneyPart()
{
    // The type's money part is 0. Times are the amount paid divided by that part, so no result
    // exists for this card.
    TCardIssueInput in = newCardInput(newMember(), newType("坏次卡", 2, 0, 0, 10), 2);
    // newCardInput() put 100 here; the input has to carry the same 0 as the type row.
    in.timeMoney = Money();
    in.hasPaid = in.hasCredited = true;
    in.paid = in.credited = M("100");
    QString message;
    QCOMPARE(ErrorOf([&] { TMemberCardIssue::Save(in, 0, {}, message); }), QStringLiteral("次卡比的金额为0"));
    // The error comes from a Save() with a payment. Neither the card nor its operation record may
    // remain, or a card without its top-up would be left behind.
    QCOMPARE(value("select count(*) from Member_CardInfo").toInt(), 0);
    QCOMPARE(value("select count(*) from Card_OperateRecords").toInt(), 0);
}

void tst_MemberCardIssue::cardTypeChangeNeedsAdministrator()
{
    const int member = newMember();
    const int gold = newType("金卡", 1);
    const int silver = newType("银卡", 1);
    TCardIssueInput in = newCardInput(member, gold, 1);
    QString message;
    // Later calls reuse the same input and change this very card, as the queries by its id show.
    const int card = TMemberCardIssue::Save(in, 0, {}, message);
    // Switched on only after the card has been issued with an empty callback.
    DM_Model_Member->SetNeedAdminPswForCardTypeChange(true);
    QStringList asked;
    // Stands in for the password prompt: it notes the caption Save() hands over and answers no.
    auto refuse = [&](const QString& caption) {
        asked << caption;
        return false;
    };
    // Unchanged type: no question.
    TMemberCardIssue::Save(in, gold, refuse, message);
    QVERIFY(asked.isEmpty());
    in.cardTypeId = silver;
    // The previous type is passed beside the new one, and their difference triggers the question.
    // A refused prompt ends Save() with an error.
    QCOMPARE(ErrorOf([&] { TMemberCardIssue::Save(in, gold, refuse, message); }), QStringLiteral("验证失败"));
    QCOMPARE(asked, QStringList{"验证会员卡类型更换"});
    // The refusal came before the change was stored.
    QCOMPARE(value("select intCardTypeID from Member_CardInfo where intID=?", {card}).toInt(), gold);
    TMemberCardIssue::Save(
        in, gold, [](const QString&) { return true; }, message);
    QCOMPARE(value("select intCardTypeID from Member_CardInfo where intID=?", {card}).toInt(), silver);
    // Editing records the user as editor, separately from the creator.
    QCOMPARE(value("select vhrEditMan from Member_CardInfo where intID=?", {card}).toString(),
             QStringLiteral("李四"));

    // Member credit as the pay mode asks too while setting 606 is on.
    DM_Member->SetNeedVerifyMemberCredit(true);
    // A new card with the gold type and no previous type, so the question about a type change
    // cannot arise and only the one about credit is left.
    TCardIssueInput credit = newCardInput(member, gold, 1, "C009");
    credit.payMode = 10;
    // Without this the caption of the type change would still be in the list.
    asked.clear();
    QCOMPARE(ErrorOf([&] { TMemberCardIssue::Save(credit, 0, refuse, message); }),
             QStringLiteral("验证失败"));
    QCOMPARE(asked, QStringList{"验证会员挂账"});
}

void tst_MemberCardIssue::issueWithTopUpAndCommission()
{
    const int member = newMember();
    const int type = newType("金卡", 1);
    const int employee = insert("insert into Employee (vhrCode, vhrName) values ('01', '王五')");
    TCardIssueInput in = newCardInput(member, type, 1);
    in.hasPaid = in.hasCredited = true;
    // 200 are paid and 220 credited. The two must differ so that the message and the commission
    // show which amount they use.
    in.paid = M("200");
    in.credited = M("220");
    in.gainBase = M("200");
    // The first entry earns 5 percent of the base of 200, which is 10. The second has employee id
    // 0, meaning nobody was chosen, and must not be stored.
    in.gains = {TCardEmployeeGain{1, employee, 5, Money()}, TCardEmployeeGain{2, 0, 3, Money()}};
    QString message;
    const int card = TMemberCardIssue::Save(in, 0, {}, message);
    // The message names the credited amount, not the paid one.
    QCOMPARE(message, QStringLiteral("办卡成功,并成功充值220.00元"));
    QCOMPARE(value("select count(*) from SaveMoneyBill where intMemberCardID=?", {card}).toInt(), 1);
    QCOMPARE(value("select count(*) from Member_CardOperateGainDetails").toInt(), 1); // rows with an employee
    QCOMPARE(Money::fromVariant(value(
                 "select decGainMoney from Member_CardOperateGainDetails where intEmployeeID=?", {employee})),
             M("10"));
    // The commission row points to the operation record of the issue, so the record has to exist
    // first.
    QCOMPARE(value("select intCORID from Member_CardOperateGainDetails").toInt(),
             value("select intID from Card_OperateRecords where intCardID=?", {card}).toInt());
}

// The card reports and the commission read an issue from its operation
// record: a record that cannot be written leaves no card behind.
void tst_MemberCardIssue::issueIsStoredWithItsOperationRecord()
{
    const int member = newMember();
    const int type = newType("金卡", 1);
    // The trigger lets SQLite refuse the operation record; its text has to come out of Save()
    // unchanged.
    TestSql::exec("create trigger records_refused before insert on Card_OperateRecords"
                  " begin select raise(abort, '磁盘已满'); end");
    TCardIssueInput in = newCardInput(member, type, 1);
    QString message;
    QCOMPARE(ErrorOf([&] { TMemberCardIssue::Save(in, 0, {}, message); }), QStringLiteral("磁盘已满"));
    QCOMPARE(value("select count(*) from Member_CardInfo").toInt(), 0);
    // Card and account must be undone together with the record. The condition leaves out accounts
    // that belong to no card.
    QCOMPARE(value("select count(*) from Member_Account where intMemberCardID is not null").toInt(), 0);

    // With the trigger gone the same number can be issued, which shows that the failed attempt did
    // not occupy it.
    TestSql::exec("drop trigger records_refused");
    in = newCardInput(member, type, 1);
    const int card = TMemberCardIssue::Save(in, 0, {}, message);
    QCOMPARE(value("select count(*) from Card_OperateRecords where intCardID=?", {card}).toInt(), 1);
}

void tst_MemberCardIssue::frameIssuesAndEdits()
{
    const int member = newMember();
    const int type = newType("年卡", 1, 365);
    // A card reported lost keeps its number taken, see numberFree().
    insert("insert into Member_CardInfo (vhrCardNO, intStatus, vhrStatusReason) values ('S001', 1, '挂失')");
    TFram_MemberCardInfo frame;
    frame.SetMember(member, QStringLiteral("张三"));
    // Card id 0 starts an issue; the given type is preselected and its terms are applied.
    frame.Load(0, 1, type);
    QCOMPARE(frame.C_CardType->currentText(), QStringLiteral("年卡"));
    // 365 life days counted from the rig's clock, not from the real date.
    QCOMPARE(frame.C_LiftTerminateTime->date(), PosTestRig::Now().date().addDays(365));
    // The note tells the operator which password a card gets when none is entered.
    QVERIFY(frame.lblPasswordNote->text().endsWith(DM_Member->DefaultCardPassword()));
    frame.fram_MemberCardNO1->SetCardNO("S001");
    QVERIFY(!frame.ShowCardNoCheck(true, true));
    // The label speaks of the number in general, while Validate() below repeats it in its message;
    // the two texts are separate.
    QCOMPARE(frame.lbl_CheckCardNo->text(), QStringLiteral("卡号已被使用,请输入新卡号!"));
    QCOMPARE(ErrorOf([&] { frame.Validate(); }), QStringLiteral("卡号【S001】已被使用,请输入新卡号!"));
    frame.fram_MemberCardNO1->SetCardNO("C100");
    QVERIFY(frame.ShowCardNoCheck(true, true));
    QCOMPARE(frame.lbl_CheckCardNo->text(), QStringLiteral("卡号可以使用!"));
    frame.cxCE_FUNDMoney->setText("300");
    // setText() does not emit textEdited, so the typing is signalled by hand; the credited amount
    // and the commission base follow from it.
    emit frame.cxCE_FUNDMoney->textEdited("300");
    QCOMPARE(frame.cxCE_AccountMoney->text(), QStringLiteral("300"));
    QCOMPARE(frame.cxCE_GainBase->text(), QStringLiteral("300.00"));
    show(&frame, "card-issue-money");
    frame.Validate();
    QString message;
    const int card = frame.Save(message);
    QVERIFY(card > 0);
    QCOMPARE(message, QStringLiteral("办卡成功,并成功充值300.00元"));

    // Editing: the issue panels hide, the number stays read-only.
    frame.Load(card, 1, 0);
    // The same frame object just issued the card, so Load() has to undo the issue state and not
    // merely start without it.
    QVERIFY(!frame.Issuing());
    // isHidden() reports an explicit hide, so it also works while the frame itself is not on
    // screen.
    QVERIFY(frame.pnl_NewCard->isHidden());
    QCOMPARE(frame.fram_MemberCardNO1->CardNO(), QStringLiteral("C100"));
    QCOMPARE(frame.lblCreateMan->text(), QStringLiteral("李四"));
    show(&frame, "card-edit-money");

    // Keeps the default ratio, which the time card's frame shows as 100.00 below.
    const int timeType = newType("次卡", 2);
    TFram_MemberCardInfo timeFrame;
    timeFrame.SetMember(member, QStringLiteral("张三"));
    timeFrame.Load(0, 2, timeType);
    // The panels swap with the sale type: a time card shows its ratio and has no credit panel.
    QVERIFY(timeFrame.pnl_Credit->isHidden());
    QVERIFY(!timeFrame.pnl_TimeRate->isHidden());
    QCOMPARE(timeFrame.DBNEh_TimeMoney->text(), QStringLiteral("100.00"));
    // A time card is credited exactly what is paid, so the credited amount cannot be typed.
    QVERIFY(!timeFrame.cxCE_AccountMoney->isEnabled());
    show(&timeFrame, "card-issue-time");
}

void tst_MemberCardIssue::splitOfPackageTopUp()
{
    // The category has to exist first, because the item refers to it by id.
    const int cat =
        insert("insert into BaseData (intParentID, intType, vhrCode, vhrName, intShowNO, bitIsStoped)"
               " values (3, 2, '01', '美容', 0, 0)");
    const int item =
        insert("insert into ProductItem (vhrCode, vhrName, intDataType, intProItemType, bitIsStop,"
               " decOutPrice) values ('0001', '面部护理', 1, ?, 0, 30)",
               {cat});
    const int type = newType("套餐卡", 3);
    // The rate for this item in this type: 10 times for 300, so 30 each. Load() makes one row of
    // the split from it.
    TestSql::exec("insert into CardType_ConsumeItemSet (intCardTypeID, intItemID, decTime, decMoney)"
                  " values (?, ?, 10, 300)",
                  {type, item});
    TPackageTopUpSplit split;
    split.Load(0, type, {}, M("1000"), M("1200"));
    QCOMPARE(split.rows.size(), 1);
    // What is credited beyond the payment is the gift: 1200 - 1000.
    QCOMPARE(split.gift(), M("200"));
    // Gives the item 600 of the 1200 credited; whatever the items do not take is the stored value.
    split.SetAccountMoney(0, M("600"));
    QCOMPARE(split.storedValue(), M("600"));
    // Paid money is spread in the proportion 1000 to 1200, so 600 credited stand for 500 paid.
    QCOMPARE(split.storedValueFund(), M("500"));
    QCOMPARE(split.rows[0].fundMoney, M("500"));
    QStringList lines;
    Money paid, total;
    split.SetFundTime(0, 20); // 20 times at 300 for 10
    QCOMPARE(split.rows[0].accountMoney, M("600"));
    split.Result(lines, paid, total);
    QCOMPARE(total, M("1200"));
    QCOMPARE(paid, M("1000"));
    // One line for the item and one for the stored value.
    QCOMPARE(lines.size(), 2);
    Money paidParts;
    for (const QString& l : lines) {
        Money m;
        // Each line is an encoded text of named parameters; the paid share is read back by its
        // name.
        Money::parse(Tvx_StrTools::GetEncodedParamValue(l, "FundMoney"), &m);
        QCOMPARE(m, M("500"));
        paidParts += m;
    }
    // The shares must add up to the amount paid, or the bookings would not match the till.
    QCOMPARE(paidParts, paid);

    // The type's rate already put this item into the split.
    QCOMPARE(ErrorOf([&] { split.AddItem(item); }), QStringLiteral("该项目已存在"));
    // SetFundTime() accepts the negative number; only CheckSave() refuses it, so it has to be
    // called before the result is used.
    split.SetFundTime(0, -1);
    QCOMPARE(ErrorOf([&] { split.CheckSave(); }), QStringLiteral("计次项目充值次数不能为负"));
    // 50 times at 30 are 1500, more than the 1200 credited; the stored value would fall to -300.
    split.SetFundTime(0, 50);
    QCOMPARE(ErrorOf([&] { split.CheckSave(); }),
             QStringLiteral("储值账户充值金额不能小于零,请调整实收总金额或赠送金额或计次项目金额"));

    // Issuing a package card books the split through the top-up.
    split.SetFundTime(0, 20);
    split.Result(lines, paid, total);
    TCardIssueInput in = newCardInput(newMember(), type, 3);
    in.hasPaid = in.hasCredited = true;
    in.paid = paid;
    in.credited = total;
    // The lines tell the top-up how much goes to which account; the totals alone would not.
    in.depositLines = lines;
    QString message;
    const int card = TMemberCardIssue::Save(in, 0, {}, message);
    QCOMPARE(message, QStringLiteral("办卡成功,并成功充值1200.00元"));
    // One account for the item and one for the stored value.
    QCOMPARE(value("select count(*) from Card_AccountSet where intCardID=?", {card}).toInt(), 2);
}

void tst_MemberCardIssue::packageAccountAdjustment()
{
    const int cat =
        insert("insert into BaseData (intParentID, intType, vhrCode, vhrName, intShowNO, bitIsStoped)"
               " values (3, 2, '01', '美容', 0, 0)");
    const int a = insert("insert into ProductItem (vhrCode, vhrName, intDataType, intProItemType, bitIsStop)"
                         " values ('0001', '面部护理', 1, ?, 0)",
                         {cat});
    const int b = insert("insert into ProductItem (vhrCode, vhrName, intDataType, intProItemType, bitIsStop)"
                         " values ('0002', '足浴', 1, ?, 0)",
                         {cat});
    // The two items get different rates below, 30 and 10 yuan a time, so mixing up the rows would
    // show in the amounts.
    const int type = newType("套餐卡", 3);
    TestSql::exec("insert into CardType_ConsumeItemSet (intCardTypeID, intItemID, decTime, decMoney)"
                  " values (?, ?, 10, 300), (?, ?, 10, 100)",
                  {type, a, type, b});
    TPackageTopUpSplit split;
    // Paid and credited are equal, so there is no gift and the shares need no proportion.
    split.Load(0, type, {}, M("1000"), M("1000"));
    // 10 times of the first item cost 300 and 10 of the second 100, which leaves 600 as stored
    // value.
    split.SetFundTime(0, 10);
    split.SetFundTime(1, 10);
    QStringList lines;
    Money paid, total;
    split.Result(lines, paid, total);
    TCardIssueInput in = newCardInput(newMember(), type, 3);
    in.hasPaid = in.hasCredited = true;
    in.paid = paid;
    in.credited = total;
    in.depositLines = lines;
    QString message;
    const int card = TMemberCardIssue::Save(in, 0, {}, message);

    TPackageAccountAdjust adjust;
    // Reads the accounts as the issue booked them, so the figures below also check the top-up.
    adjust.Load(card);
    QCOMPARE(adjust.rows.size(), 2);
    QCOMPARE(adjust.moneySurplus(), M("600"));
    QCOMPARE(adjust.rows[0].timeSurplus, 10.0);
    QCOMPARE(adjust.rows[0].accountSurplus, M("300"));
    // A rate of 100 yuan for 10 times: buying 5 proposes 50.
    adjust.SetChangeTime(1, 5);
    QCOMPARE(adjust.rows[1].changeMoney, M("50"));
    // Times are bought out of the stored value: 600 - 50.
    QCOMPARE(adjust.moneyAfterChanged(), M("550"));
    // 10 times are left, so taking 11 would end at -1.
    QCOMPARE(ErrorOf([&] { adjust.SetChangeTime(0, -11); }), QStringLiteral("调整后的次数不能小于 0"));
    // Turning the first item into the second would give the card two accounts for the same item.
    QCOMPARE(ErrorOf([&] { adjust.ChangeItem(0, b); }), QStringLiteral("目标计次项目在本卡内已存在"));
    adjust.SetChangeTime(1, 5);
    adjust.Exchange();
    // Only the 5 times of the second item were booked; the refused -11 for the first left nothing
    // behind.
    QCOMPARE(adjust.moneySurplus(), M("550"));
    QCOMPARE(adjust.rows[1].timeSurplus, 15.0);

    // Without a rate the average value per time left: 10 times for 300, -2 → -60.
    TestSql::exec("delete from CardType_ConsumeItemSet where intItemID=?", {a});
    // The rates and balances are read again here; without it the deleted rate would still be in
    // use.
    adjust.Load(card);
    adjust.SetChangeTime(0, -2);
    QCOMPARE(adjust.rows[0].changeMoney, M("-60"));
    // Times given back return their value to the stored value: 550 + 60.
    QCOMPARE(adjust.moneyAfterChanged(), M("610"));
    // Buying more than the stored value holds is refused.
    adjust.SetChangeTime(0, 0);
    // 600 times at 10 yuan are 6000, far beyond the 550 available.
    adjust.SetChangeTime(1, 600);
    QCOMPARE(ErrorOf([&] { adjust.Exchange(); }), QStringLiteral("储值账户可用余额不足不能进行调整"));
    // The item has lost its rate in the type but still has an account on the card, and that
    // counts.
    QCOMPARE(ErrorOf([&] { adjust.AddItem(a); }), QStringLiteral("项目已经存在了"));

    // The dialogs: a change typed in the grid moves "调后余额"; a dialog
    // opened without the right to change refuses the exchange.
    Tfm_AvailableCardAccountBalance balance(card, false, true);
    // The dialog reads the card itself: it starts from the booked 550 and knows nothing of the
    // changes pending in adjust.
    QCOMPARE(balance.edMoneySurplus->text(), QStringLiteral("550.00"));
    // Column 9 takes the change in times; 5 of the second item cost 50, so 550 becomes 500.
    balance.DBGridEh_Account->item(1, 9)->setText("5");
    QCOMPARE(balance.edMoneyAfter->text(), QStringLiteral("500.00"));
    // The button stays enabled, so it is TimeChange() that has to refuse.
    QVERIFY(balance.Btn_TimeChange->isEnabled());
    show(&balance, "package-account-adjustment");
    balance.TimeChange();
    QCOMPARE(m_rig->pos.messenger.messages.last(), QStringLiteral("不能进行该操作，可能没有操作权限"));

    Tfm_AvailableCardSufficientSetting dialog(0, type, {}, M("1000"), M("1200"), true);
    QCOMPARE(dialog.DBGridEh_Account->rowCount(), 1); // the type's rate of item b is left
    // Column 5 takes the number of times: 10 of the second item cost 100, and 1200 - 100 stay as
    // stored value.
    dialog.DBGridEh_Account->item(0, 5)->setText("10");
    QCOMPARE(dialog.edStoredValue->text(), QStringLiteral("1100.00"));
    show(&dialog, "package-topup-split");
    // The answer is queued before Save(), which asks for confirmation while it runs.
    m_rig->pos.messenger.scriptAnswers({IMessenger::Yes});
    dialog.Save();
    QVERIFY(dialog.Saved());
}

KORVANE_TEST_MAIN(tst_MemberCardIssue)

} // namespace tst_MemberCardIssue_unit
#include "tst_MemberCardIssue.moc"
