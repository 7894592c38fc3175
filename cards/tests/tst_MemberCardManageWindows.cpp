// The card management window on its pages, the status log that opens for a
// number no card holds, the member's card chooser and the operation log.
#include "cards/MemberCardManage.h"
#include "cards/dm_AccountMgr.h"
#include "cards/ui/fram_MemberCardNO.h"
#include "cards/ui/frmCentEdit.h"
#include "cards/ui/frmInputMemberCardSafe.h"
#include "cards/ui/frmMemberCardManage.h"
#include "cards/ui/frmMemberCardManageList.h"
#include "cards/ui/frmMemberCardOpLog.h"
#include "cards/ui/frmMemberCardSel.h"
#include "core/DMSys.h"
#include "core/dm_DAO.h"
#include "core/tests/AccountTestTools.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/WhenModal.h"
#include "core/testsupport/XlsxSheet.h"
#include "core/ui/GridExport.h"
#include "core/ui/GridFooter.h"
#include "members/DM_Member.h"

#include "core/testsupport/TestRegistry.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_MemberCardManageWindows_unit {

using namespace AccountTest;

namespace {

// The text that the window reports after each successful operation in these tests.
const QString kOk = QStringLiteral("操作成功");

QString storedPassword()
{
    // Hashed once and reused, so that a card made by newCard opens with "111111" without a new
    // slow hash each time.
    static const QString stored = TDM_Member::CardSecretStoredForm(QStringLiteral("111111"));
    return stored;
}

int newMember()
{
    return insert("insert into Member_Info (vhrCode, vhrName, vhrSex) values ('M1', '张三', '女')");
}

int newCard(const QString& cardNo, int member, int status = 0, const QString& reason = QString())
{
    // A money card with an account but no movements. The member is passed in, because several
    // tests need more than one card for the same person.
    const int card =
        insert("insert into Member_CardInfo (intSaleType, vhrCardNO, intMemberID, intStatus,"
               " vhrStatusReason, vhrPassWord) values (1, ?, ?, ?, ?, ?)",
               {cardNo, member, status, reason.isEmpty() ? QVariant() : QVariant(reason), storedPassword()});
    insert("insert into Member_Account (intMemberCardID, vhrMemberCardNO) values (?, ?)", {card, cardNo});
    return card;
}

template <class T> T* child(QWidget* w, const char* name)
{
    // The search covers nested children and matches both type and name, so a renamed widget or a
    // changed class stops the run here. Callers may therefore use the result without a null check.
    T* found = w->findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

void click(QWidget* w, const char* name)
{
    // The click goes through the button as a user's would. Qt ignores it on a disabled button,
    // which then shows up as a missing message in the checks that follow.
    child<QPushButton>(w, name)->click();
}

int cardStatus(int card)
{
    return scalar("select intStatus from Member_CardInfo where intID = ?", {card}).toInt();
}

} // namespace

// The tests drive the real windows through their fields and buttons. What a user would read in a
// message box is collected by m_msg, so most tests clear it between steps and compare the whole
// list.
class tst_MemberCardManageWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void pagesAndWindowIds();
    void lossWithPassword();
    void numberOfExchangedCardShowsItsLog();
    void fingerprintThenEditedNumber();
    void pickedCardLoadsWithTypedPassword();
    void exchangePage();
    void forgottenPassword();
    void chooser();
    void pointsShownAsEverywhere_data();
    void pointsShownAsEverywhere();
    void operationLogWindow();

private:
    TestHome* m_home = nullptr;
    ScriptedMessenger* m_msg = nullptr;
};

void tst_MemberCardManageWindows::init()
{
    m_home = new TestHome;
    m_msg = new ScriptedMessenger;
    DMSys = new TDMSys;
    DMSys->SetCurrentUser({QStringLiteral("7"), QStringLiteral("收银员甲"), QString(), QString()});
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    dm_AccountMgr = new Tdm_AccountMgr;
    DM_Member = new TDM_Member;
    DM_Member->LoadSettings();
    // The links are shared by the windows of this class and not held by one of them. They are
    // emptied here so that each test starts without a fingerprint reader or a card picker.
    TfrmMemberCardManage::links() = {};
}

void tst_MemberCardManageWindows::cleanup()
{
    // Emptied again at the end, since a link may hold a reference to a local variable of the
    // finished test, as the counter in pickedCardLoadsWithTypedPassword does.
    TfrmMemberCardManage::links() = {};
    delete DM_Member;
    DM_Member = nullptr;
    delete dm_AccountMgr;
    dm_AccountMgr = nullptr;
    delete dm_DAO;
    delete DMSys;
    delete m_msg;
    delete m_home;
    m_home = nullptr;
}

void tst_MemberCardManageWindows::pagesAndWindowIds()
{
    // The window ids follow no rule that could be computed from the page, so both directions are
    // checked against this table: page 5 gives 303 and 303 gives page 5.
    const struct
    {
        int page, id;
        const char* caption;
    } pages[] = {{3, 304, "会员卡管理-挂失"},     {4, 311, "会员卡管理-激活"},
                 {5, 303, "会员卡管理-换卡"},     {6, 305, "会员卡管理-退卡"},
                 {7, 309, "会员卡管理-修改密码"}, {8, 802, "会员卡管理-兑换积分"}};
    for (const auto& p : pages) {
        QCOMPARE(TfrmMemberCardManage::WindowIdOfPage(p.page), p.id);
        QCOMPARE(TfrmMemberCardManage::PageOfWindowId(p.id), p.page);
        TfrmMemberCardManage window(p.page, QString());
        window.show();
        QCOMPARE(window.windowTitle(), QString::fromUtf8(p.caption));
        QTabWidget* tabs = window.Pages();
        // Pages count from 1 and tabs from 0. For page 3 the tab at index 2 has to be visible and
        // the others hidden.
        for (int i = 0; i < tabs->count(); ++i)
            QCOMPARE(tabs->isTabVisible(i), i == p.page - 1);
    }
    QCOMPARE(TfrmMemberCardManage::PageOfWindowId(999), 0);
}

void tst_MemberCardManageWindows::lossWithPassword()
{
    const int card = newCard("0012", newMember());
    TfrmMemberCardManage window(TfrmMemberCardManage::PageLoss, "0012");
    window.show();
    // Qt reports a focus widget only while one of the application's windows is active, so the
    // focus check has to wait for this.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(window.CardNoFrame()->CardNO(), QStringLiteral("0012"));
    // The number was handed to the constructor, so the cursor goes straight to the password, the
    // next thing to type.
    QCOMPARE(QApplication::focusWidget(), window.PasswordEdit());

    // A wrong password loads nothing and changes nothing.
    window.PasswordEdit()->setText("999999");
    click(&window, "btnLossCard");
    QCOMPARE(m_msg->messages, QStringList{"会员卡密码输入不正确,请重试."});
    QVERIFY(!window.CardLoaded());
    QCOMPARE(cardStatus(card), 0);

    // "验  证" loads the card and shows it; the loss then succeeds and resets.
    m_msg->clear();
    // The right password goes through the verify button first, which loads the card without
    // changing it. The loss that follows then works on a card already loaded.
    window.PasswordEdit()->setText("111111");
    click(&window, "btnFindCardNO");
    QVERIFY(m_msg->messages.isEmpty());
    QCOMPARE(TMemberCardManage::CardId(window.CardTable()), card);
    QCOMPARE(child<QLineEdit>(&window, "DBE_MemberName")->text(), QStringLiteral("张三"));
    QCOMPARE(child<QLineEdit>(&window, "DBE_Status")->text().trimmed(), QStringLiteral("启用"));
    click(&window, "btnLossCard");
    QCOMPARE(m_msg->messages, QStringList{kOk});
    QCOMPARE(cardStatus(card), 1);
    // After a success the window forgets card, number and password, so that the next customer's
    // operation cannot run on the previous card.
    QVERIFY(!window.CardLoaded());
    QVERIFY(window.CardNoFrame()->CardNO().isEmpty());
    QVERIFY(window.PasswordEdit()->text().isEmpty());

    // Loss of the stopped card: refused by the operation's check.
    m_msg->clear();
    // Number and password have to be entered again after the reset. The password is right and the
    // card can be loaded, so the refusal comes from its status.
    window.CardNoFrame()->SetCardNO("0012");
    window.PasswordEdit()->setText("111111");
    click(&window, "btnLossCard");
    QCOMPARE(m_msg->messages, QStringList{"会员卡已经禁用"});

    // A loaded card and another typed number: the pre-check refuses.
    m_msg->clear();
    // The refused loss left card 0012 loaded. Without the comparison of the loaded and the typed
    // number, the operation could hit a card other than the one on the screen.
    window.CardNoFrame()->SetCardNO("0013");
    click(&window, "btnLossCard");
    QCOMPARE(m_msg->messages, QStringList{"会员卡卡号输入有误"});
    // One log row remains from the single successful loss. The wrong password, the stopped card
    // and the differing number added none.
    QCOMPARE(scalar("select count(*) from Member_CardManage").toInt(), 1);
}

void tst_MemberCardManageWindows::numberOfExchangedCardShowsItsLog()
{
    const int card = newCard("0012", newMember());
    // The table gets the test object as its parent and is freed with it.
    QStandardItemModel* table = TDM_Member::NewCardTable(this);
    TMemberCardManage::LoadCard(card, table);
    QString message;
    QVERIFY(TMemberCardManage::DoExchange(table, "0012", "0034", "1", "1", message));

    TfrmMemberCardManage window(TfrmMemberCardManage::PageActivate, QString());
    window.show();
    QString title, firstRow;
    int shown = 0;
    // The watcher has to be set before the click, because the click does not return while the
    // modal log is open. The handler closes the log with reject, and its object stays in watch for
    // as long as it is needed.
    auto watch = whenModal<TfrmMemberCardManageList>([&](TfrmMemberCardManageList* log) {
        ++shown;
        title = log->Title()->text();
        const QAbstractItemModel* m = log->Grid()->model();
        // Columns 1 to 3 hold the reason, the new number and the operator, so the row reads
        // 换卡/0034/收银员甲.
        firstRow = m->index(0, 1).data().toString() + "/" + m->index(0, 2).data().toString() + "/" +
                   m->index(0, 3).data().toString();
        QCOMPARE(log->StatusBar()->text(), QStringLiteral("记录数:1"));
        log->reject();
    });
    window.CardNoFrame()->SetCardNO("0012");
    window.PasswordEdit()->setText("1");
    // No card holds 0012 after the exchange. The old number is still in the status log, so the
    // window shows that log in addition to the usual message about a wrong number.
    click(&window, "btnActivation");
    QCOMPARE(shown, 1);
    QCOMPARE(title, QStringLiteral("会员卡号[0012],已[换卡]"));
    QCOMPARE(firstRow, QStringLiteral("换卡/0034/收银员甲"));
    QCOMPARE(m_msg->messages, QStringList{"会员卡号不正确"});

    // A number never logged opens no window.
    m_msg->clear();
    watch = whenModal<TfrmMemberCardManageList>([&](TfrmMemberCardManageList* log) {
        ++shown;
        log->reject();
    });
    // 7777 has neither a card nor a log row. The counter stays at 1 from the first part, so a log
    // opened here would be noticed.
    window.CardNoFrame()->SetCardNO("7777");
    click(&window, "btnActivation");
    QCOMPARE(shown, 1);
    QCOMPARE(m_msg->messages, QStringList{"会员卡号不正确"});
}

void tst_MemberCardManageWindows::fingerprintThenEditedNumber()
{
    const int member = newMember();
    const int card = newCard("0012", member);
    // The link replaces the reader and returns the id of the recognised member. The window then
    // has to find the member's card by itself.
    TfrmMemberCardManage::links().SearchMemberFingerprint = [member] { return member; };
    TfrmMemberCardManage window(TfrmMemberCardManage::PageLoss, QString());
    window.show();
    window.FindCardByFingerprint();
    QVERIFY(m_msg->messages.isEmpty());
    QVERIFY(window.FingerprintVerified());
    QCOMPARE(TMemberCardManage::CardId(window.CardTable()), card);
    QCOMPARE(window.CardNoFrame()->CardNO(), QStringLiteral("0012"));
    // With the finger recognised no password is needed, so its field is locked until the number is
    // edited.
    QVERIFY(!window.PasswordEdit()->isEnabled());

    // The number edited (even back to the same): the password counts again.
    QTest::keyClick(window.CardNoFrame()->Edit(), Qt::Key_Backspace);
    QTest::keyClick(window.CardNoFrame()->Edit(), Qt::Key_2);
    QCOMPARE(window.CardNoFrame()->CardNO(), QStringLiteral("0012"));
    QVERIFY(!window.FingerprintVerified());
    QVERIFY(window.PasswordEdit()->isEnabled());
    // The password field is still empty, so the loss must fail. If the earlier fingerprint still
    // counted, the card would be stopped here.
    click(&window, "btnLossCard");
    QCOMPARE(m_msg->messages, QStringList{"会员卡密码输入不正确,请重试."});
    QCOMPARE(cardStatus(card), 0);

    // Finger again: the loss runs without a password.
    m_msg->clear();
    window.FindCardByFingerprint();
    click(&window, "btnLossCard");
    QCOMPARE(m_msg->messages, QStringList{kOk});
    QCOMPARE(cardStatus(card), 1);

    // A member without cards.
    m_msg->clear();
    // The link is replaced to return a member who exists but owns no card, which gets a message of
    // its own.
    const int nobody = newMember();
    TfrmMemberCardManage::links().SearchMemberFingerprint = [nobody] { return nobody; };
    window.FindCardByFingerprint();
    QCOMPARE(m_msg->messages, QStringList{"没有找到该顾客所属的会员卡"});
}

void tst_MemberCardManageWindows::pickedCardLoadsWithTypedPassword()
{
    const int card = newCard("0012", newMember(), 1, QStringLiteral("挂失"));
    int picks = 0;
    // The picker hands back a text record with number and sale type and without a card id. The
    // counter is captured by reference to see that one click asks once.
    TfrmMemberCardManage::links().PickCard = [&picks] {
        ++picks;
        return QStringLiteral("CardNO=0012;SaleType=1");
    };
    TfrmMemberCardManage window(TfrmMemberCardManage::PageActivate, QString());
    window.show();
    click(&window, "btnFindMember");
    QCOMPARE(picks, 1);
    QCOMPARE(window.CardNoFrame()->CardNO(), QStringLiteral("0012"));
    QVERIFY(window.CardLoaded());
    // The picked record fills the table, so a card counts as loaded, but its id reads 0. It is not
    // yet the card from the database, and the button has to load that one with the typed password.
    QCOMPARE(TMemberCardManage::CardId(window.CardTable()), 0);

    window.PasswordEdit()->setText("111111");
    click(&window, "btnActivation");
    QCOMPARE(m_msg->messages, QStringList{kOk});
    QCOMPARE(cardStatus(card), 0);
    // The log row has type 4 and the reason 激活, the same as when the operation is called without a
    // window.
    QCOMPARE(scalar("select intDateType || vhrReason from Member_CardManage").toString(),
             QStringLiteral("4激活"));
}

void tst_MemberCardManageWindows::exchangePage()
{
    const int member = newMember();
    const int card = newCard("0012", member);
    newCard("0099", member);
    TfrmMemberCardManage window(TfrmMemberCardManage::PageExchange, "0012");
    window.show();
    auto* newNo = child<QLineEdit>(&window, "C_NewCardNO");
    auto* label = child<QLabel>(&window, "lblCheckCardNO");
    // The check button answers in the label beside the field and changes nothing. The three tries
    // cover a number in use, a free one and an empty one.
    newNo->setText("0099");
    click(&window, "btnCheckCardNO");
    QCOMPARE(label->text(), QStringLiteral("该卡号已经被使用，请重新输入未使用的卡号！"));
    newNo->setText("0100");
    click(&window, "btnCheckCardNO");
    QCOMPARE(label->text(), QStringLiteral("该卡号可以使用！"));
    newNo->clear();
    click(&window, "btnCheckCardNO");
    QCOMPARE(label->text(), QStringLiteral("卡号不能为空！"));

    // The old password opens the card itself, while the two fields below set the new one. Both are
    // right here, so the used number is the only ground for refusal.
    window.PasswordEdit()->setText("111111");
    newNo->setText("0099");
    child<QLineEdit>(&window, "C_NewPsw")->setText("2");
    child<QLineEdit>(&window, "C_NewPswRe")->setText("2");
    click(&window, "btnChangeCard");
    QCOMPARE(m_msg->messages, QStringList{"卡号【0099】已经被使用，请重新输入未使用的卡号！"});
    // The exchange reports the used number in the message and repeats the verdict in the label,
    // where the check button had last shown the text for an empty number.
    QCOMPARE(label->text(), QStringLiteral("该卡号已经被使用，请重新输入未使用的卡号！"));

    m_msg->clear();
    // Only the number is replaced. The passwords typed before the refusal must still be in their
    // fields, or this second try would fail.
    newNo->setText("0100");
    click(&window, "btnChangeCard");
    QCOMPARE(m_msg->messages, QStringList{kOk});
    QCOMPARE(scalar("select vhrCardNO from Member_CardInfo where intID = ?", {card}).toString(), "0100");
    QVERIFY(newNo->text().isEmpty());
    QVERIFY(DM_Member->VerifyCardPassword(card, "2"));
}

void tst_MemberCardManageWindows::forgottenPassword()
{
    const int card = newCard("0012", newMember());
    DM_Member->SetCardSafeKey(card, "k9");
    TfrmMemberCardManage window(TfrmMemberCardManage::PagePassword, "0012");
    window.show();
    auto* forgot = child<QPushButton>(&window, "btn_ForgetPSW");
    QVERIFY(forgot->isVisible());
    QString code = QStringLiteral("k8");
    // The code is captured by reference and read when the dialog opens, so changing the variable
    // later is enough for the second try. The watcher has to be armed again before each click, as
    // the click waits for the dialog to close.
    auto answer = [&code] {
        return whenModal<TfrmInputMemberCardSafe>([&code](TfrmInputMemberCardSafe* d) {
            d->findChild<QLineEdit*>()->setText(code);
            d->accept();
        });
    };
    auto watch = answer();
    forgot->click();
    QCOMPARE(m_msg->messages, QStringList{"识别码错误,请重试"});
    // With the wrong code k8 no card is loaded, so the page cannot go on to change a password.
    QVERIFY(!window.CardLoaded());

    m_msg->clear();
    code = QStringLiteral("k9");
    watch = answer();
    forgot->click();
    QCOMPARE(m_msg->messages, QStringList{"识别码正确，请修改会员卡密码！"});
    QVERIFY(window.PasswordEdit()->text().isEmpty()); // never read back
    // The right code loads the card without the old password. The stored form cannot be turned
    // back into a password, so the field stays empty and the user sets a new one.
    QCOMPARE(TMemberCardManage::CardId(window.CardTable()), card);
    auto* protect = child<QPushButton>(&window, "btn_PSWSafe");
    // The card already has a protection code, so the button reports this and is locked.
    QCOMPARE(protect->text(), QStringLiteral("已设置会员卡密码保护"));
    QVERIFY(!protect->isEnabled());

    m_msg->clear();
    child<QLineEdit>(&window, "C_NewPsw2")->setText("777777");
    child<QLineEdit>(&window, "C_NewPswRe2")->setText("777777");
    // The change succeeds although the old password was never typed, because the card loaded
    // through the code is still in the window.
    click(&window, "btnEditPsw");
    QCOMPARE(m_msg->messages, QStringList{kOk});
    QVERIFY(DM_Member->VerifyCardPassword(card, "777777"));
}

void tst_MemberCardManageWindows::pointsShownAsEverywhere_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("points"); // as the ledger holds them
    QTest::addColumn<QString>("shown");
    // Three windows with three amounts each give nine rows, named after window and case, so a
    // failure tells which window formats differently.
    for (const char* window : {"会员卡管理", "选择会员卡", "修改积分"}) {
        QTest::addRow("%s, four decimals", window) << QString::fromUtf8(window) << "400.3195"
                                                   << "400.32";
        // Exactly half a cent: 12345.675 must go up to 12,345.68, and the row also needs the
        // thousands separator.
        QTest::addRow("%s, a half cent, thousands", window) << QString::fromUtf8(window) << "12345.675"
                                                            << "12,345.68";
        QTest::addRow("%s, whole", window) << QString::fromUtf8(window) << "80"
                                           << "80.00";
    }
}

// The card windows show a card's points as the card list does: "#,##0.00",
// the cent rounded half away from zero.
void tst_MemberCardManageWindows::pointsShownAsEverywhere()
{
    QFETCH(QString, window);
    QFETCH(QString, points);
    QFETCH(QString, shown);
    const int member = newMember();
    const int card = newCard("0012", member);
    Money held;
    // The amount is parsed from text, because a value such as 12345.675 has no exact binary form
    // and could fall just below the half cent as a double.
    QVERIFY(Money::parse(points, &held));
    dm_DAO->AddCardPoints(card, QString(), held);
    QString text;
    if (window == QStringLiteral("会员卡管理")) {
        TfrmMemberCardManage w(TfrmMemberCardManage::PageLoss, "0012");
        w.show();
        // The management window shows the points only with the card loaded, so the password has to
        // be verified first. The other two windows get by with the member's id or the values
        // passed to them.
        w.PasswordEdit()->setText("111111");
        click(&w, "btnFindCardNO");
        QVERIFY(w.CardLoaded());
        text = child<QLineEdit>(&w, "DBE_JF")->text();
    } else if (window == QStringLiteral("选择会员卡")) {
        TfrmMemberCardSel w(member);
        const QAbstractItemModel* m = w.Grid()->model();
        // The column is found by its heading, so moving it does not break the test. If the heading
        // is missing, the text stays empty and the comparison fails.
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == QStringLiteral("积分"))
                text = m->index(0, c).data().toString();
    } else {
        TfrmCentEdit w(card, "0012", QStringLiteral("张三"), QStringLiteral("金卡"), held);
        text = w.C_JF->text();
    }
    QCOMPARE(text, shown);
}

void tst_MemberCardManageWindows::chooser()
{
    const int member = newMember();
    const int normal = newCard("0012", member);
    newCard("0013", member, 1, QStringLiteral("挂失"));
    // The variable starts with a value, so that the check below shows the function emptying it and
    // not merely leaving it alone.
    QString number = QStringLiteral("x");
    // A lost card counts as well, so there are two candidates. With more than one the function
    // gives the count and no number, and the choice is left to the user.
    QCOMPARE(TfrmMemberCardSel::FindOnlyCardOfMember(member, number), 2);
    QVERIFY(number.isEmpty());
    {
        TfrmMemberCardSel window(member);
        QCOMPARE(window.windowTitle(), QStringLiteral("选择会员卡"));
        QCOMPARE(window.Tabs()->currentIndex(), 0);
        const struct
        {
            TfrmMemberCardSel::Filter filter;
            QStringList numbers;
        } tabs[] = {{TfrmMemberCardSel::Normal, {"0012"}},
                    {TfrmMemberCardSel::Lost, {"0013"}},
                    {TfrmMemberCardSel::All, {"0012", "0013"}}};
        for (const auto& t : tabs) {
            // The tab index equals the value of the filter, so a new filter has to keep both in
            // step. The lost card 0013 is missing from the first tab and appears in the other two.
            window.Tabs()->setCurrentIndex(int(t.filter));
            QStringList shown;
            for (int r = 0; r < window.VisibleRows(); ++r)
                shown << window.VisibleCardNo(r);
            QCOMPARE(shown, t.numbers);
        }
    }

    // Enter takes the current row; the close box gives nothing.
    auto watch = whenModal<TfrmMemberCardSel>(
        [](TfrmMemberCardSel* w) { QTest::keyClick(w->Grid(), Qt::Key_Return); });
    int cardId = 0;
    // The window opens on the tab of usable cards, where 0012 is the only row. Enter therefore
    // picks it although the member has a second card.
    QVERIFY(TfrmMemberCardSel::PickCardOfMember(member, cardId, number));
    QCOMPARE(cardId, normal);
    QCOMPARE(number, QStringLiteral("0012"));
    watch = whenModal<TfrmMemberCardSel>([](TfrmMemberCardSel* w) { w->close(); });
    QVERIFY(!TfrmMemberCardSel::PickCardOfMember(member, cardId, number));
    // Id and number still held the earlier choice before this call. They have to be cleared on
    // closing, so that a caller cannot go on with a card nobody picked.
    QCOMPARE(cardId, 0);
    QVERIFY(number.isEmpty());

    // One usable and one returned card: the usable one, without a window.
    const int other = newMember();
    newCard("0020", other);
    newCard("0021", other, 1, QStringLiteral("退卡"));
    // The returned card 0021 is not counted, unlike the lost one above, so one card is left and
    // its number can be used directly.
    QCOMPARE(TfrmMemberCardSel::FindOnlyCardOfMember(other, number), 1);
    QCOMPARE(number, QStringLiteral("0020"));
    // Member id 0 stands for no member: the count is 0 and the number from the previous call is
    // cleared.
    QCOMPARE(TfrmMemberCardSel::FindOnlyCardOfMember(0, number), 0);
    QVERIFY(number.isEmpty());
    TfrmMemberCardSel empty(newMember());
    QCOMPARE(empty.EmptyLabel()->text(), QStringLiteral("没有找到会员卡信息"));
}

void tst_MemberCardManageWindows::operationLogWindow()
{
    const int card = newCard("0012", newMember());
    QStandardItemModel* table = TDM_Member::NewCardTable(this);
    QString message;
    TMemberCardManage::LoadCard(card, table);
    QVERIFY(TMemberCardManage::DoExchange(table, "0012", "0013", "1", "1", message));
    // The first exchange gave the card the number 0013, so it is loaded again before the second
    // one starts from that number.
    TMemberCardManage::LoadCard(card, table);
    QVERIFY(TMemberCardManage::DoExchange(table, "0013", "0014", "1", "1", message));

    TfrmMemberCardOpLog window;
    // The entry is chosen by its text, so a new entry in the list does not shift the test to
    // another operation.
    window.C_OpType->setCurrentIndex(window.C_OpType->findText(QStringLiteral("换卡")));
    window.fram_MemberCardNO1->SetCardNO("0014");
    window.btnFindClick();
    QCOMPARE(window.windowTitle(), QStringLiteral("会员卡操作记录_换卡"));
    const QStandardItemModel* m = window.Model();
    QCOMPARE(m->rowCount(), 2);
    // Columns 12 and 13 hold the old and the new number. The filter names the present number 0014,
    // yet the first exchange, from 0012 to 0013, belongs to the result as well.
    QCOMPARE(m->index(0, 12).data().toString() + ">" + m->index(0, 13).data().toString(),
             QStringLiteral("0012>0013"));
    QCOMPARE(m->index(1, 12).data().toString() + ">" + m->index(1, 13).data().toString(),
             QStringLiteral("0013>0014"));
    QCOMPARE(m->index(0, 10).data().toString(), QStringLiteral("启用"));
    QCOMPARE(window.Footer->Text(0), QStringLiteral("合计"));
    QCOMPARE(window.Footer->Text(1), QStringLiteral("记录数:2"));
    // The date fields are locked until the box is ticked, which matches the search above having
    // run without dates.
    QVERIFY(!window.C_SDate->isEnabled());
    window.C_Date->setChecked(true);
    QVERIFY(window.C_SDate->isEnabled());

    // "导出Excel" writes the rows as shown to a workbook that reads back.
    QTemporaryDir dir;
    // The chooser replaces the file dialog, which would otherwise wait for a user. It returns a
    // name without extension, and the workbook is read back as oplog.xlsx, so the export adds the
    // ending for the format.
    TGridExport::SetFileChooser([&](QWidget*, QString& name, TGridExport::Format& format) {
        name = dir.filePath(QStringLiteral("oplog"));
        format = TGridExport::Excel;
        return true;
    });
    m_msg->messages.clear();
    window.btnExport->click();
    // The chooser is set for the class as a whole and refers to the local folder, so it is taken
    // out again before the test ends.
    TGridExport::SetFileChooser({});
    const QList<QStringList> sheet = ReadXlsxSheet(dir.filePath(QStringLiteral("oplog.xlsx")));
    // The heading and the two exchanges make three rows.
    QCOMPARE(sheet.size(), 3);
    QCOMPARE(sheet.at(0).size(), 15); // the hidden id is not exported
    QCOMPARE(sheet.at(0).at(2), QStringLiteral("会员卡号"));
    QCOMPARE(sheet.at(0).at(14), QStringLiteral("操作员"));
    // Columns 11 to 13 stand at the same positions in the sheet as in the model, so the hidden id
    // does not shift them. The first of the three is compared with the text the model shows.
    QCOMPARE(sheet.at(1).mid(11, 3), QStringList({m->index(0, 11).data().toString(), "0012", "0013"}));
    QCOMPARE(sheet.at(2).mid(11, 3), QStringList({m->index(1, 11).data().toString(), "0013", "0014"}));
    QCOMPARE(sheet.at(2).at(2), QStringLiteral("0014"));
    QCOMPARE(m_msg->messages, QStringList({QStringLiteral("表格数据导出完成")}));
}

KORVANE_TEST_MAIN(tst_MemberCardManageWindows)

} // namespace tst_MemberCardManageWindows_unit
#include "tst_MemberCardManageWindows.moc"
