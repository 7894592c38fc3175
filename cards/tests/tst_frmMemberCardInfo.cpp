// The card dialog: a card issued with its member (and the commission of the
// employees who sold it), the blank number, the protection code, a member
// kept when the card is refused, rights and captions.
#include "cards/testsupport/CardIssueTestRig.h"
#include "cards/ui/Fram_MemberCardInfo.h"
#include "cards/ui/fram_MemberCardNO.h"
#include "cards/ui/frmMemberCardInfo.h"
#include "cards/ui/frmMemberCardPSWSafe.h"
#include "cards/ui/frm_MultiPersGain.h"
#include "core/testsupport/WhenModal.h"
#include "members/DM_Member.h"
#include "members/dmImageOperate.h"
#include "members/ui/fram_MemberInfo.h"

#include "core/testsupport/TestRegistry.h"
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace tst_frmMemberCardInfo_unit {

namespace {

using cardtest::insert;
using cardtest::value;

// Adds a right for user 5. It inserts and does not update, so to change a right that init has
// given, the old row has to be deleted first.
void grant(int purview, bool write = true)
{
    TestSql::exec("insert into BasicData_UserPurview (intPurviewID, intUserID, bitRefuse, bitWrite)"
                  " values (?, 5, 0, ?)",
                  {purview, write ? 1 : 0});
}

// Returns the id of a card type that is in use (intIsStop 0). Name and sale type vary; the
// discount of 0.9 and the other terms are the same for every type made here.
int newType(const QString& name, int saleType)
{
    return insert("insert into Member_CardType (vhrCode, vhrName, intSaleType, intIsStop, decDiscount,"
                  " decTimeMoney, decTimeRate, intLifeDays, decBaseValue) values ('01', ?, ?, 0, 0.9, 100,"
                  " 10, 0, 0)",
                  {name, saleType});
}

// A new member typed into the dialog's member frame.
void typeNewMember(TfrmMemberCardInfo& dialog, const QString& code, const QString& name)
{
    dialog.Fram_MemberInfo1->Edit("DBEh_Code")->setText(code);
    dialog.Fram_MemberInfo1->Edit("DBEh_Name")->setText(name);
}

// QLineEdit sends textEdited for typing but not for setText, so the signal is sent by hand to let
// the card frame react as it does to an operator.
void typePaid(TFram_MemberCardInfo* card, const QString& amount)
{
    card->cxCE_FUNDMoney->setText(amount);
    emit card->cxCE_FUNDMoney->textEdited(amount);
}

// Saves a picture when KORVANE_SHOT_DIR is set and does nothing otherwise. The events are
// processed between show and grab so that the layout is settled and painted first.
void shot(QWidget* w, const char* name)
{
    if (const QByteArray dir = qgetenv("KORVANE_SHOT_DIR"); !dir.isEmpty()) {
        w->show();
        QApplication::processEvents();
        w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + ".png");
    }
}

} // namespace

class tst_frmMemberCardInfo : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void captionAndMemberButtons_data();
    void captionAndMemberButtons();
    void issuesCardWithNewMemberAndCommission();
    void blankNumberAndCancel();
    void memberStaysSavedWhenCardIsRefused();
    void readOnlyMemberIsNeverWritten_data();
    void readOnlyMemberIsNeverWritten();
    void protectionCodeBeforeSave();
    void existingCardNeedsEditRight_data();
    void existingCardNeedsEditRight();
    void badMoneyRefused_data();
    void badMoneyRefused();
    void fitsTheScreen();

private:
    // Built anew for each row. The tests read the operator messages through it, so the lists they
    // compare start out empty.
    std::unique_ptr<CardIssueTestRig> m_rig;
};

// The rig comes first because the image store works in a folder of the rig's home. Password
// protection is off by default; the one test about it switches it on before opening its dialog.
void tst_frmMemberCardInfo::init()
{
    m_rig = std::make_unique<CardIssueTestRig>();
    DM_Member->SetNeedCardPasswordProtection(false);
    dm_ImageOperate = new Tdm_ImageOperate;
    dm_ImageOperate->Start(m_rig->pos.home->filePath("LocalImages"), QString());
    // Purview 325, the right to edit an existing card, is left out here. Tests that open a saved
    // card grant it themselves.
    for (int purview : {301, 302, 306, 323, 207, 208})
        grant(purview);
}

// The image store goes before the rig, since its folder lies in the home that the rig holds.
void tst_frmMemberCardInfo::cleanup()
{
    delete dm_ImageOperate;
    dm_ImageOperate = nullptr;
    m_rig.reset();
}

void tst_frmMemberCardInfo::captionAndMemberButtons_data()
{
    QTest::addColumn<int>("saleType");
    QTest::addColumn<bool>("withMember");
    QTest::addColumn<QString>("caption");
    QTest::newRow("money, no member") << 1 << false << QStringLiteral("会员卡信息－－金额卡");
    QTest::newRow("time, member") << 2 << true << QStringLiteral("会员卡信息－－次卡");
    QTest::newRow("package, member") << 3 << true << QStringLiteral("会员卡信息－－套餐卡");
}

void tst_frmMemberCardInfo::captionAndMemberButtons()
{
    QFETCH(int, saleType);
    QFETCH(bool, withMember);
    QFETCH(QString, caption);
    newType(QStringLiteral("卡"), saleType);
    const int member =
        withMember ? insert("insert into Member_Info (vhrCode, vhrName, intIsDel) values ('0001', '张三', 0)")
                   : 0;
    // The arguments are card id, member id, sale type and card type id, with 0 for none. Here it
    // is a new card, with or without a member chosen beforehand.
    TfrmMemberCardInfo dialog(0, member, saleType, 0);
    QCOMPARE(dialog.windowTitle(), caption);
    // isVisibleTo asks whether the button would show once the dialog does. The dialog is not shown
    // here, so isVisible would be false for every button.
    QCOMPARE(dialog.btnSelMember->isVisibleTo(&dialog), !withMember);
    QCOMPARE(dialog.btnNewMember->isVisibleTo(&dialog), !withMember);
    QCOMPARE(dialog.Fram_MemberInfo1->MemberId(), member);
    QVERIFY(!dialog.btn_PSWSafe->isVisibleTo(&dialog));          // setting 609 off
    QVERIFY(!dialog.btnPublicCardBalance->isVisibleTo(&dialog)); // no card yet
    QVERIFY(dialog.Fram_MemberCardInfo1->grp_Emp->isVisibleTo(&dialog));
    const QByteArray name = "card-dialog-" + QByteArray::number(saleType);
    shot(&dialog, name.constData());
}

// Follows one sale through all its rows: member, card, deposit bill and commission. The paid 200
// at the employee's rate of 5 percent must give a commission of 10.
void tst_frmMemberCardInfo::issuesCardWithNewMemberAndCommission()
{
    const int type = newType(QStringLiteral("金卡"), 1);
    const int employee = insert("insert into Employee (vhrCode, vhrName, bitIsDel) values ('01', '王五', 0)");
    insert("insert into Member_CardTypeGainSetting (intCardTypeID, intEmployeeID, decCreateCardGain2)"
           " values (?, ?, 5)",
           {type, employee});
    DMSys->SetDefCardEmpGainType(1);

    TfrmMemberCardInfo dialog(0, 0, 1, type);
    TFram_MemberCardInfo* card = dialog.Fram_MemberCardInfo1;
    QVERIFY(dialog.BtnOK->isEnabled());
    typeNewMember(dialog, "0007", QStringLiteral("赵六"));
    // The number is written into the frame directly, so this test needs no card reader.
    card->fram_MemberCardNO1->SetCardNO("C200");
    typePaid(card, "200");
    // The employee's own rate on the card type is the grid's default.
    card->frm_MultiPersGain1->ChooseEmployee(0, employee);
    QCOMPARE(card->frm_MultiPersGain1->CellText(0, TMultiPersGainRows::GainRate), QStringLiteral("5"));
    dialog.Ok();

    // On failure the operator messages are printed, since they name the reason why the card was
    // not saved.
    QVERIFY2(dialog.Result() > 0, qPrintable(m_rig->pos.messenger.messages.join('|')));
    QCOMPARE(m_rig->pos.messenger.messages, QStringList{QStringLiteral("办卡成功,并成功充值200.00元")});
    const int member = value("select intID from Member_Info where vhrName='赵六'").toInt();
    QVERIFY(member > 0);
    // The new member's id did not exist when the dialog opened, so this shows that the member was
    // written first and the card was then tied to that id.
    QCOMPARE(value("select intMemberID from Member_CardInfo where intID=?", {dialog.Result()}).toInt(),
             member);
    QCOMPARE(value("select vhrCardNO from Member_CardInfo where intID=?", {dialog.Result()}).toString(),
             QStringLiteral("C200"));
    QCOMPARE(value("select count(*) from SaveMoneyBill where intMemberCardID=?", {dialog.Result()}).toInt(),
             1);
    QCOMPARE(value("select count(*) from Member_CardOperateGainDetails").toInt(), 1);
    QCOMPARE(Money::fromVariant(value("select decGainMoney from Member_CardOperateGainDetails"
                                      " where intEmployeeID=? and intCardID=?",
                                      {employee, dialog.Result()})),
             Money::fromInt(10));
    // After OK the frame holds the saved card.
    QCOMPARE(card->CardId(), dialog.Result());
}

void tst_frmMemberCardInfo::blankNumberAndCancel()
{
    const int type = newType(QStringLiteral("金卡"), 1);
    {
        // Without enrolment no number is made for a blank one; nothing is
        // written, the member neither.
        TfrmMemberCardInfo dialog(0, 0, 1, type);
        typeNewMember(dialog, "0007", QStringLiteral("赵六"));
        // MakeCardNo returns an empty text here, so Ok has no number to fall back on and stops
        // with the message.
        QVERIFY(dialog.MakeCardNo().isEmpty());
        dialog.Ok();
        QCOMPARE(dialog.Result(), 0);
        QCOMPARE(m_rig->pos.messenger.messages, QStringList{QStringLiteral("会员卡号不能为空")});
        // The number is checked before the member is saved; otherwise a refused card would leave
        // the typed customer behind.
        QCOMPARE(value("select count(*) from Member_Info").toInt(), 0);
        QVERIFY(dialog.BtnOK->isEnabled());
    }
    // The click has to be arranged before EditCard is called, because the modal dialog blocks
    // there until it is closed. EditCard then reports the cancel as 0.
    auto cancel = whenModal<TfrmMemberCardInfo>([](TfrmMemberCardInfo* d) { d->BtnCancel->click(); });
    QCOMPARE(TfrmMemberCardInfo::EditCard(0, 0, 1, type), 0);
    QCOMPARE(value("select count(*) from Member_CardInfo").toInt(), 0);
}

// Ok saves the member first and the card after it. A refusal while the card is being saved comes
// too late to take the member back, so the second Ok has to reuse that member.
void tst_frmMemberCardInfo::memberStaysSavedWhenCardIsRefused()
{
    const int type = newType(QStringLiteral("金卡"), 1);
    DM_Member->SetNeedVerifyMemberCredit(true);
    TfrmMemberCardInfo dialog(0, 0, 1, type);
    TFram_MemberCardInfo* card = dialog.Fram_MemberCardInfo1;
    // Stands in for the administrator's confirmation and refuses it. With credit verification
    // switched on, paying on the member's account depends on this answer.
    card->AdminCheck = [](const QString&) { return false; };
    typeNewMember(dialog, "0007", QStringLiteral("赵六"));
    card->fram_MemberCardNO1->SetCardNO("C300");
    typePaid(card, "100");
    // The pay mode is looked up by its code, 10, kept as item data, so the test does not depend on
    // the order of the list.
    card->C_PayMode->setCurrentIndex(card->C_PayMode->findData(10)); // 会员挂帐
    dialog.Ok();
    QCOMPARE(dialog.Result(), 0);
    QCOMPARE(m_rig->pos.messenger.messages, QStringList{QStringLiteral("验证失败")});
    QCOMPARE(value("select count(*) from Member_Info where vhrName='赵六'").toInt(), 1);
    QCOMPARE(value("select count(*) from Member_CardInfo").toInt(), 0);

    // Paid in cash the card goes to the member saved before, not a second one.
    card->C_PayMode->setCurrentIndex(card->C_PayMode->findData(1));
    // The same dialog is used again without retyping. Its member frame keeps the saved member, so
    // the count of members must stay at 1.
    dialog.Ok();
    QVERIFY(dialog.Result() > 0);
    QCOMPARE(value("select count(*) from Member_Info").toInt(), 1);
    QCOMPARE(value("select intMemberID from Member_CardInfo where intID=?", {dialog.Result()}).toInt(),
             value("select intID from Member_Info").toInt());
}

// The two unchanged rows cover both ways a member gets into the dialog. The changed row is the one
// in which saving would need a right that the operator lacks.
void tst_frmMemberCardInfo::readOnlyMemberIsNeverWritten_data()
{
    QTest::addColumn<bool>("openedWithMember"); // else picked after opening
    QTest::addColumn<bool>("changed");
    QTest::newRow("opened with her, unchanged") << true << false;
    QTest::newRow("picked, unchanged") << false << false;
    QTest::newRow("picked, changed") << false << true;
}

void tst_frmMemberCardInfo::readOnlyMemberIsNeverWritten()
{
    // The operator issues cards and adds customers but may only read
    // existing ones.
    QFETCH(bool, openedWithMember);
    QFETCH(bool, changed);
    // init has granted 323 with write, and grant only inserts, so the old row is removed before
    // the read-only one is added.
    TestSql::exec("delete from BasicData_UserPurview where intPurviewID = 323");
    grant(323, false);
    const int type = newType(QStringLiteral("金卡"), 1);
    const int member =
        insert("insert into Member_Info (vhrCode, vhrName, intIsDel) values ('0001', '张三', 0)");
    TfrmMemberCardInfo dialog(0, openedWithMember ? member : 0, 1, type);
    if (!openedWithMember)
        dialog.Fram_MemberInfo1->LoadMember(member); // as "选择老顾客" loads her
    if (changed)
        dialog.Fram_MemberInfo1->Edit("DBEh_Name")->setText(QStringLiteral("李四"));
    TFram_MemberCardInfo* card = dialog.Fram_MemberCardInfo1;
    card->fram_MemberCardNO1->SetCardNO("C400");
    typePaid(card, "100");
    dialog.Ok();

    // Her row is never written.
    QCOMPARE(
        value("select vhrName || '|' || coalesce(vhrEditMan, '-') from Member_Info where intID=?", {member})
            .toString(),
        QStringLiteral("张三|-"));
    QCOMPARE(value("select count(*) from Member_Info").toInt(), 1);
    // An edit that may not be saved stops Ok before the card. Going on would issue the card while
    // the typed change was silently lost.
    if (changed) {
        QCOMPARE(dialog.Result(), 0);
        QCOMPARE(m_rig->pos.messenger.messages, QStringList{QStringLiteral("顾客信息保存失败")});
        QCOMPARE(value("select count(*) from Member_CardInfo").toInt(), 0);
    } else {
        // Unchanged, the card is issued to her without a member write.
        QVERIFY2(dialog.Result() > 0, qPrintable(m_rig->pos.messenger.messages.join('|')));
        QCOMPARE(value("select intMemberID from Member_CardInfo where intID=?", {dialog.Result()}).toInt(),
                 member);
    }
}

void tst_frmMemberCardInfo::protectionCodeBeforeSave()
{
    DM_Member->SetNeedCardPasswordProtection(true);
    const int type = newType(QStringLiteral("金卡"), 1);
    const int member =
        insert("insert into Member_Info (vhrCode, vhrName, intIsDel) values ('0001', '张三', 0)");
    int asked = 0;
    // Issues one card to the member and returns its id. An empty code means that the operator
    // cancels the protection dialog.
    auto issue = [&](const QString& number, const QString& code) {
        TfrmMemberCardInfo dialog(0, member, 1, type);
        // A failing QVERIFY executes a plain return, which does not compile in a lambda that
        // returns an int. The inner lambda returns nothing, so the check can stand here; a failure
        // is recorded and the outer lambda carries on.
        [&] { QVERIFY(dialog.btn_PSWSafe->isVisibleTo(&dialog)); }();
        dialog.Fram_MemberCardInfo1->fram_MemberCardNO1->SetCardNO(number);
        // Set up before Ok, which opens the code dialog modally and waits for it. Counting in the
        // callback shows how often the dialog really appeared.
        auto answer = whenModal<TfrmMemberCardPSWSafe>([&](TfrmMemberCardPSWSafe* d) {
            ++asked;
            if (code.isEmpty()) {
                d->reject();
                return;
            }
            d->findChild<QLineEdit*>("DBEh_Key")->setText(code);
            d->findChild<QLineEdit*>("DBEh_ReKey")->setText(code);
            d->findChild<QPushButton*>("btn_OK")->click();
        });
        dialog.Ok();
        return dialog.Result();
    };
    // Cancelled: the card is saved without a code.
    const int plain = issue("C401", QString());
    QCOMPARE(asked, 1);
    QVERIFY(plain > 0);
    // coalesce makes a null and an empty code look the same, since either one means that the card
    // has no protection.
    QCOMPARE(value("select coalesce(vhrSafeKey, '') from Member_CardInfo where intID=?", {plain}).toString(),
             QString());
    // Given: saved with the card, never as typed.
    const int coded = issue("C402", "8888");
    QCOMPARE(asked, 2);
    const QString stored = value("select vhrSafeKey from Member_CardInfo where intID=?", {coded}).toString();
    QVERIFY(!stored.isEmpty());
    QVERIFY(stored != QLatin1String("8888"));

    // A card with a code shows it and asks nothing more.
    grant(325);
    TfrmMemberCardInfo edit(coded, 0, 1, 0);
    QCOMPARE(edit.btn_PSWSafe->text(), QStringLiteral("已设置会员卡密码保护"));
    QVERIFY(!edit.btn_PSWSafe->isEnabled());
    edit.Ok();
    // The count is still 2, so saving a card that has a code did not open the code dialog again.
    // The comparison with the stored text below shows that the save did not encode it a second
    // time either.
    QCOMPARE(asked, 2);
    QCOMPARE(edit.Result(), coded);
    QCOMPARE(value("select vhrSafeKey from Member_CardInfo where intID=?", {coded}).toString(), stored);
}

// -1 writes no purview row at all, while 0 writes one without the write flag. The dialog has to
// treat both as read-only.
void tst_frmMemberCardInfo::existingCardNeedsEditRight_data()
{
    QTest::addColumn<int>("right"); // on purview 325: -1 none, 0 read only, 1 write
    QTest::addColumn<bool>("editable");
    QTest::newRow("no right") << -1 << false;
    QTest::newRow("read only") << 0 << false;
    QTest::newRow("write") << 1 << true;
}

void tst_frmMemberCardInfo::existingCardNeedsEditRight()
{
    QFETCH(int, right);
    QFETCH(bool, editable);
    const int type = newType(QStringLiteral("套餐卡"), 3);
    const int member =
        insert("insert into Member_Info (vhrCode, vhrName, intIsDel) values ('0001', '张三', 0)");
    // The card is inserted directly, without remark or editor, so whatever these columns hold
    // later was written by the dialog.
    const int cardId = insert("insert into Member_CardInfo (vhrCardNO, intMemberID, intCardTypeID,"
                              " vhrCardTypeName, intSaleType, decDiscount, intStatus) values ('P001', ?, ?,"
                              " '套餐卡', 3, 1, 0)",
                              {member, type});
    if (right >= 0)
        grant(325, right == 1);
    // No member is passed, so the dialog has to find the member through the card row.
    TfrmMemberCardInfo dialog(cardId, 0, 3, 0);
    QCOMPARE(dialog.Fram_MemberInfo1->MemberId(), member); // the card's member
    QCOMPARE(dialog.CardReadOnly(), !editable);
    QCOMPARE(dialog.BtnOK->isEnabled(), editable);
    // The commission group belongs to the sale of a new card and is hidden for a saved one,
    // whatever the operator's right. The balance button is the other way round, as it needs a
    // card.
    QVERIFY(!dialog.Fram_MemberCardInfo1->grp_Emp->isVisibleTo(&dialog));
    QVERIFY(dialog.btnPublicCardBalance->isVisibleTo(&dialog));
    dialog.Fram_MemberCardInfo1->DBEh_Remark->setText(QStringLiteral("改过"));
    // Calls Ok directly and so goes past the disabled button. Without the right the method itself
    // must refuse: the result stays 0 and the remark is not written.
    dialog.Ok();
    QCOMPARE(dialog.Result(), editable ? cardId : 0);
    QCOMPARE(value("select coalesce(txtRemark, '') from Member_CardInfo where intID=?", {cardId}).toString(),
             editable ? QStringLiteral("改过") : QString());
    if (editable)
        QCOMPARE(value("select vhrEditMan from Member_CardInfo where intID=?", {cardId}).toString(),
                 QStringLiteral("李四"));
}

// Four bad texts for each of the two money fields make eight rows. -5 falls below 0, and the 17
// nines exceed the limit of 99999999.99. Ten thousand digits are reported as not being a number,
// not as too large.
void tst_frmMemberCardInfo::badMoneyRefused_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    const QString tooLong(10000, QChar('1'));
    // The caption is part of the message, so it also tells which of the two fields Ok complained
    // about.
    for (const char* caption : {"存款实收", "充值金额"}) {
        const QString c = QString::fromUtf8(caption);
        const QString field = c == "存款实收" ? "cxCE_FUNDMoney" : "cxCE_AccountMoney";
        QTest::newRow(qPrintable(c + " letters")) << field << "abc"
                                                  << "“" + c + "”必须是有效的数字.";
        QTest::newRow(qPrintable(c + " -5")) << field << "-5"
                                             << "“" + c + "”不能小于0.";
        QTest::newRow(qPrintable(c + " 1e17")) << field << "99999999999999999"
                                               << "“" + c + "”不能大于99999999.99.";
        QTest::newRow(qPrintable(c + " 10000 chars")) << field << tooLong << "“" + c + "”必须是有效的数字.";
    }
}

void tst_frmMemberCardInfo::badMoneyRefused()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    const int type = newType(QStringLiteral("金卡"), 1);
    TfrmMemberCardInfo dialog(0, 0, 1, type);
    TFram_MemberCardInfo* card = dialog.Fram_MemberCardInfo1;
    typeNewMember(dialog, "0007", QStringLiteral("赵六"));
    card->fram_MemberCardNO1->SetCardNO("C200");
    // A good amount goes in first, so the bad text is the one thing wrong with the form. That text
    // is then set without textEdited, which leaves it to Ok to find it.
    typePaid(card, "100");
    (field == "cxCE_FUNDMoney" ? card->cxCE_FUNDMoney : card->cxCE_AccountMoney)->setText(typed);
    dialog.Ok();
    QCOMPARE(dialog.Result(), 0);
    QCOMPARE(m_rig->pos.messenger.messages, QStringList(message));
    // Nothing is written: neither the member nor the card.
    QCOMPARE(value("select count(*) from Member_Info").toInt(), 0);
    QCOMPARE(value("select count(*) from Member_CardInfo").toInt(), 0);
    QCOMPARE(value("select count(*) from SaveMoneyBill").toInt(), 0);
}

void tst_frmMemberCardInfo::fitsTheScreen()
{
    newType(QStringLiteral("金卡"), 1);
    TfrmMemberCardInfo dialog(0, 0, 1, 0);
    // On a 1024x768 screen less the frame the buttons stay in view; the form
    // scrolls.
    dialog.show();
    // 768 less 38 for the window frame leaves 730. A dialog that is lower than that keeps its own
    // height.
    dialog.resize(dialog.width(), std::min(dialog.height(), 768 - 38));
    // The window system may apply a new size later, so the check is repeated for a while. It
    // cannot pass if the layout's minimum is above 730, and the next check then prints that
    // minimum.
    QTRY_VERIFY(dialog.height() <= 730);
    QVERIFY2(dialog.minimumSizeHint().height() <= 730,
             qPrintable(QString::number(dialog.minimumSizeHint().height())));
    for (QPushButton* b : {dialog.BtnOK, dialog.BtnCancel}) {
        // The button's corner is mapped into the dialog's coordinates, because the button may sit
        // inside nested panels. contains asks for the whole rectangle, so a button that is partly
        // cut off fails as well.
        const QRect at(b->mapTo(&dialog, QPoint(0, 0)), b->size());
        QVERIFY(QRect(QPoint(0, 0), dialog.size()).contains(at));
    }
    // Reads KORVANE_SHOTS, a different variable from the one that shot uses, so the two kinds of
    // pictures are switched on separately.
    if (const QByteArray dir = qgetenv("KORVANE_SHOTS"); !dir.isEmpty())
        dialog.grab().save(QString::fromLocal8Bit(dir) + "/card-issue-1024x768.png");
}

KORVANE_TEST_MAIN(tst_frmMemberCardInfo)

} // namespace tst_frmMemberCardInfo_unit
#include "tst_frmMemberCardInfo.moc"
