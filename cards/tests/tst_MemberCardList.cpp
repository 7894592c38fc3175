// The member card list in its three modes with its card type tree, and the
// batch creation of member cards.
#include "cards/BatchMemberCards.h"
#include "cards/MemberCardList.h"
#include "cards/testsupport/MemberModules.h"
#include "cards/ui/CardsWindows.h"
#include "cards/ui/Fram_CardTypeTree.h"
#include "cards/ui/fm_BatchGenerateMemberCard.h"
#include "cards/ui/frmMemberCardList.h"
#include "core/PasswordHash.h"
#include "core/SqlPageModel.h"
#include "core/testsupport/ErrorOf.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "core/ui/GridFooter.h"
#include "core/vx_StrTools.h"
#include "devices/tests/PosTestRig.h"
#include "members/DM_Member.h"
#include "members/DM_Model_Member.h"
#include "members/MemberController.h"
#include "members/ui/fram_FindByLookUp.h"

#include "core/testsupport/TestRegistry.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace tst_MemberCardList_unit {

namespace {

// Saves a picture of the widget when KORVANE_SHOT_DIR names a folder, and otherwise leaves the
// widget untouched, so ordinary runs show nothing. The events are processed between show and grab
// so that pending layout and painting are done before the picture is taken.
void shot(QWidget* w, const char* name)
{
    if (const QByteArray dir = qgetenv("KORVANE_SHOT_DIR"); !dir.isEmpty()) {
        w->show();
        QApplication::processEvents();
        w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + ".png");
    }
}

// Runs the insert and returns the new row's key. SQLite keeps last_insert_rowid per connection, so
// both statements must use the same connection with no other insert between them. The tests
// compare the result directly with intID.
int insert(const QString& sql, const QVariantList& values = {})
{
    TestSql::exec(sql, values);
    return TestSql::value("select last_insert_rowid()").toInt();
}

int newType(const QString& code, const QString& name, int saleType = 1)
{
    return insert("insert into Member_CardType (vhrCode, vhrName, intSaleType, intIsStop, decDiscount,"
                  " decTimeRate, decTimeMoney) values (?, ?, ?, 0, 0.9, 10, 100)",
                  {code, name, saleType});
}

// A card of the type, of a new member of the name (none when empty).
int newCard(const QString& number, int type, const QString& member, int status = 0,
            const QString& reason = QString())
{
    // Left invalid when there is no member, so the card is stored with a null intMemberID.
    // Otherwise the member's code is "M" plus the card number: card "A 01" belongs to member "MA
    // 01", which pickCard relies on.
    QVariant memberId;
    if (!member.isEmpty())
        memberId = insert("insert into Member_Info (vhrCode, vhrName, intIsDel) values (?, ?, 0)",
                          {QStringLiteral("M") + number, member});
    // The sale type is 1 whatever the card type says, and no Member_Account row is written. An
    // empty reason goes in as null rather than as an empty text.
    return insert(
        "insert into Member_CardInfo (vhrCardNO, intMemberID, intCardTypeID, intSaleType, intStatus,"
        " vhrStatusReason) values (?, ?, ?, 1, ?, ?)",
        {number, memberId, type, status, reason.isEmpty() ? QVariant() : QVariant(reason)});
}

// Reads the numbers in row order, so comparing the result with a list checks the sorting as well
// as which cards were found.
QStringList cardNumbers(const TSqlPageModel* model)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << TMemberCardList::Value(model, r, "vhrCardNO").toString();
    return out;
}

// User 5 is the one init signs in, so the right applies to the operator the windows see. Each call
// adds a row with write permission; a test that wants a look-only right clears bitWrite
// afterwards.
void grantRight(int purview)
{
    TestSql::exec("insert into BasicData_UserPurview (intPurviewID, intUserID, bitRefuse, bitWrite)"
                  " values (?, 5, 0, 1)",
                  {purview});
}

} // namespace

// Qt Test calls the private slots by name: init and cleanup run around each test and each data
// row, and a slot ending in _data fills the table for the test of the same name. Tests may
// therefore reuse codes and card numbers, and some count whole tables, so they depend on starting
// without cards.
class tst_MemberCardList : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void windowsRegistered();
    void typeTreeStatusAndQuickSearch();
    void titleClickOrdersAndKeepsCard();
    void longListCountsEveryRow_data();
    void longListCountsEveryRow();
    void pickCard();
    void cardOperationsNeedTheirRight();
    void pointsMode();
    void batchRanges_data();
    void batchRanges();
    void batchRefusesNumbersInUse();
    void batchWindow();

private:
    // Declared before m_members so that, if both are still set at destruction, the member modules
    // go first, the same order cleanup uses.
    std::unique_ptr<PosTestRig> m_rig;
    std::unique_ptr<TMemberModulesForTest> m_members;
    // Not owned: it points into the rig and is valid from init until cleanup resets the rig.
    ScriptedMessenger* m_msg = nullptr;
};

// The rig comes first because the messenger pointer is taken from it and the member modules are
// set up on top of it. The user id "5" must match the one grantRight writes.
void tst_MemberCardList::init()
{
    m_rig = std::make_unique<PosTestRig>();
    m_msg = &m_rig->messenger;
    DMSys->SetCurrentUser({"5", QStringLiteral("李四"), "3", QString()});
    m_members = std::make_unique<TMemberModulesForTest>();
}

// Tears down in the reverse order of init, so the member modules are gone before the rig they were
// created under.
void tst_MemberCardList::cleanup()
{
    m_members.reset();
    m_rig.reset();
}

void tst_MemberCardList::windowsRegistered()
{
    QMap<int, TWindowOpener> openers;
    // Collects the openers in a map by window id, so the test can call them directly instead of
    // going through a menu.
    RegisterCardsWindows([&](int id, TWindowOpener opener) { openers.insert(id, opener); });
    for (const auto& [id, title] : {std::pair{302, "会员卡信息管理"}, std::pair{803, "会员卡积分修改"}}) {
        QVERIFY(openers.contains(id));
        QString seen;
        // The opener blocks in a modal window, so the check has to be queued beforehand. The timer
        // fires inside that window's event loop, notes the title and closes it, which lets the
        // opener return. If no modal window is up, seen stays empty and the title comparison
        // fails.
        QTimer::singleShot(0, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                seen = w->windowTitle();
                w->close();
            }
        });
        TWindowRequest request{id, 1, {}};
        QVERIFY(openers.value(id)(request));
        QCOMPARE(seen, QString::fromUtf8(title));
    }
}

void tst_MemberCardList::typeTreeStatusAndQuickSearch()
{
    // The four cards cover both types and both states: A001 and B002 are usable, A002 and B001 are
    // stopped. Each filter below therefore leaves a different, predictable set.
    const int gold = newType("01", "金卡");
    const int silver = newType("02", "银卡");
    newCard("A001", gold, QStringLiteral("王五"));
    newCard("A002", gold, QStringLiteral("李明"), 1, QStringLiteral("挂失"));
    newCard("B001", silver, QStringLiteral("王小二"), 1, QStringLiteral("挂失"));
    newCard("B002", silver, QString()); // no member
    TfrmMemberCardList list(TfrmMemberCardList::Manage);
    QCOMPARE(list.TypeTree->Tree->topLevelItem(0)->text(0), QStringLiteral("会员卡类型"));
    QCOMPARE(list.TypeTree->Tree->topLevelItem(0)->childCount(), 2);
    // The list opens on usable cards of all types. B002 has no member and must still appear, so
    // the member data may not restrict which cards are listed.
    QCOMPARE(cardNumbers(list.Model), QStringList({"A001", "B002"}));
    QCOMPARE(list.Footer->Text(1), QStringLiteral("记录数:2"));
    // Row 1 is B002; its missing member name must show as empty text.
    QCOMPARE(list.Model->index(1, TMemberCardList::ColumnOf("vhrMemberName")).data().toString(), QString());
    shot(&list, "card-list");

    // The stopped cards of the chosen type only.
    list.TypeTree->SelectCardType(gold);
    // Type and state apply together: gold alone would give A001 and A002, and the state picks one
    // of them. Checking actShowStopped swaps the usable card for the stopped one instead of adding
    // it.
    QCOMPARE(cardNumbers(list.Model), QStringList({"A001"}));
    list.Action("actShowStopped")->setChecked(true);
    QCOMPARE(cardNumbers(list.Model), QStringList({"A002"}));
    QCOMPARE(list.Model->index(0, TMemberCardList::ColumnOf("intStatus")).data().toString(),
             QStringLiteral("停用"));

    // A quick search on the member name, whatever type was chosen.
    list.Action("actShowStopped")->setChecked(false);
    list.Lookup->SetFieldText(QStringLiteral("顾客姓名"));
    list.Lookup->Value()->setText(QStringLiteral("王"));
    list.QuickFind();
    // Two member names begin with 王, but B001 is stopped, so A001 alone remains while stopped
    // cards are off.
    QCOMPARE(cardNumbers(list.Model), QStringList({"A001"}));
    // The search drops the type chosen in the tree; 0 means no type is selected. Otherwise the
    // gold type would still hide B001 in the next check.
    QCOMPARE(list.TypeTree->GetSelectedCardTypeID(), 0);
    // Switching the state keeps the search: the result is B001 and not A002, whose member has
    // another name.
    list.SetShowStopped(true);
    QCOMPARE(cardNumbers(list.Model), QStringList({"B001"}));
    QCOMPARE(DM_Member->LastCardFindItem(), QStringLiteral("顾客姓名"));
    // A quote or a wildcard is searched for as typed.
    for (const QString& value : {QStringLiteral("王'"), QStringLiteral("%'--")}) {
        list.Lookup->Value()->setText(value);
        list.QuickFind();
        QCOMPARE(list.Model->rowCount(), 0);
    }
    QVERIFY(m_msg->messages.isEmpty());
}

// A list longer than the keys the model holds is counted: by the cards and
// their accounts where the search is on the card alone, as the whole select
// would count it (a card with two accounts shows twice, one without once).
void tst_MemberCardList::longListCountsEveryRow_data()
{
    // The search column is a keyword, not a text to look for: "type" and "name" choose a condition
    // in the test, and an empty value leaves the list unrestricted.
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("stopped");

    QTest::newRow("every usable card") << "" << false;
    QTest::newRow("the stopped cards") << "" << true;
    QTest::newRow("one card type") << "type" << false;
    QTest::newRow("a member name search") << "name" << false;
}

void tst_MemberCardList::longListCountsEveryRow()
{
    QFETCH(QString, search);
    QFETCH(bool, stopped);
    const int gold = newType("01", "金卡");
    const int silver = newType("02", "银卡");
    // 6,000 cards of two types, every seventh stopped, members on the even
    // ones; two accounts on every third card, one on every fifth.
    TestSql::exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 6000)"
                  " insert into Member_Info (intID, vhrCode, vhrName, intIsDel)"
                  " select i, 'M' || i, case when i % 4 = 0 then '王' || i else '李' || i end, 0"
                  " from n where i % 2 = 0");
    // The bound values follow the order of the placeholders: silver for cards divisible by 3, gold
    // for the rest. The silver cards are thus exactly those that get two accounts below.
    TestSql::exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 6000)"
                  " insert into Member_CardInfo (intID, vhrCardNO, intMemberID, intCardTypeID, intSaleType,"
                  " intStatus) select i, printf('C%05d', i), case when i % 2 = 0 then i end,"
                  " case when i % 3 = 0 then ? else ? end, 1, case when i % 7 = 0 then 1 else 0 end from n",
                  {silver, gold});
    // The first select gives one account to cards divisible by 3 or 5, the second adds another to
    // those divisible by 3. Card 5 has one, card 3 two, and card 15 also two rather than three.
    TestSql::exec("insert into Member_Account (intType, intMemberCardID) select 1, intID from Member_CardInfo"
                  " where intID % 3 = 0 or intID % 5 = 0 union all select 2, intID from Member_CardInfo"
                  " where intID % 3 = 0");
    TQueryWhere where;
    if (search == "type")
        where = TMemberCardList::CardTypeCondition(silver);
    else if (search == "name")
        where = {QStringLiteral(" and vhrMemberName like :name"),
                 QString(),
                 {{QStringLiteral(":name"), QStringLiteral("王%")}}};
    TSqlPageModel model;
    TMemberCardList::SetUp(&model);
    TMemberCardList::Open(&model, where, stopped);
    // The expected figure comes from counting the whole card select with the same condition and
    // state, so it does not depend on how the model arrives at its own count.
    const QString plain = QStringLiteral("select count(*) from (select * from (") +
                          TDM_Member::GetMemberCardSql() + ") a where intID>0 " + where.Text +
                          (stopped ? " and a.intStatus=1" : " and coalesce(a.intStatus, 0)=0") + ")";
    // The values are passed by position, so they must be taken in the order in which Params lists
    // them.
    QVariantList values;
    for (const auto& p : where.Params)
        values << p.second;
    const int expected = TestSql::value(plain, values).toInt();
    // Guards against a case that passes on a short list. The stopped cards are the smallest: 6,000
    // / 7 gives 857 cards, of which the 285 divisible by 21 show twice, making 1,142 rows.
    QVERIFY(expected > 1000);
    QCOMPARE(model.rowCount(), expected);
}

void tst_MemberCardList::titleClickOrdersAndKeepsCard()
{
    const int type = newType("01", "金卡");
    const int kept = newCard("A001", type, QStringLiteral("王五"));
    newCard("A002", type, QStringLiteral("李明"));
    newCard("A003", type, QStringLiteral("张三"));
    // Times that order differently as numbers and as text.
    TestSql::exec("update Member_CardInfo set intTime = case vhrCardNO when 'A001' then 5"
                  " when 'A002' then 20 else 3 end");
    TfrmMemberCardList list(TfrmMemberCardList::Manage);
    QCOMPARE(cardNumbers(list.Model), QStringList({"A001", "A002", "A003"}));
    QCOMPARE(list.CurrentCardID(), kept);
    // Setting the indicator has the effect of a title click. Descending by number gives 20, 5, 3,
    // so A002, A001, A003; as text it would be 5, 3, 20, which puts A002 last.
    list.Grid->horizontalHeader()->setSortIndicator(TMemberCardList::ColumnOf("intTime"),
                                                    Qt::DescendingOrder);
    QCOMPARE(cardNumbers(list.Model), QStringList({"A002", "A001", "A003"}));
    // The current card is followed by its id, not by its row: A001 was in row 0 and is still
    // current after moving to row 1.
    QCOMPARE(list.CurrentCardID(), kept);
    QCOMPARE(list.Grid->currentIndex().row(), 1);
    // A new search keeps the order.
    list.TypeFilter();
    QCOMPARE(cardNumbers(list.Model), QStringList({"A002", "A001", "A003"}));
}

void tst_MemberCardList::pickCard()
{
    const int gold = newType("01", "金卡");
    // Picking from the empty list gives nothing.
    {
        // The handler has to be in place before PickCard, which blocks until the window is closed.
        // The surrounding block ends this handler's life before the next one is set up.
        auto closer = whenModal<TfrmMemberCardList>([](TfrmMemberCardList* w) {
            QCOMPARE(w->Model->rowCount(), 0);
            w->accept();
        });
        QCOMPARE(TfrmMemberCardList::PickCard(), QString());
    }
    // The space in the number checks that values survive being packed into the choice string and
    // read back.
    const int card = newCard("A 01", gold, QStringLiteral("王五"));
    auto picker = whenModal<TfrmMemberCardList>([](TfrmMemberCardList* w) {
        // Picking needs just the search and the grid, so the type tree and main toolbar are
        // hidden. isVisibleTo asks about visibility relative to the window, whether or not the
        // window itself is on screen.
        QVERIFY(!w->TypeTree->isVisibleTo(w));
        QVERIFY(!w->MainTools->isVisibleTo(w));
        w->Lookup->SetFieldText(QStringLiteral("会员卡号"));
        w->Lookup->Value()->setText(QStringLiteral("A"));
        w->QuickFind();
        shot(w, "card-list-pick");
        w->accept();
    });
    const QString choice = TfrmMemberCardList::PickCard();
    QCOMPARE(Tvx_StrTools::GetEncodedParamValue(choice, "CardID").toInt(), card);
    QCOMPARE(Tvx_StrTools::GetEncodedParamValue(choice, "CardNO"), QStringLiteral("A 01"));
    QCOMPARE(Tvx_StrTools::GetEncodedParamValue(choice, "MemberCode"), QStringLiteral("MA 01"));
    QCOMPARE(Tvx_StrTools::GetEncodedParamValue(choice, "MemberName"), QStringLiteral("王五"));
    QCOMPARE(Tvx_StrTools::GetEncodedParamValue(choice, "SaleType"), QStringLiteral("1"));
}

void tst_MemberCardList::cardOperationsNeedTheirRight()
{
    const int gold = newType("01", "金卡");
    newCard("A001", gold, QStringLiteral("王五"));
    const int second = newCard("A002", gold, QStringLiteral("李明"));
    QStringList opened;
    const auto realOperation = TfrmMemberCardList::OpenOperation;
    // Replaces the static hook with a recorder, so no operation page opens and each call can be
    // compared as page, card number and read-only flag. The hook is shared by all lists, hence the
    // saved copy put back further down.
    TfrmMemberCardList::OpenOperation = [&](int page, const QString& cardNo, bool readOnly) {
        opened << QStringLiteral("%1|%2|%3").arg(page).arg(cardNo).arg(readOnly);
    };
    TfrmMemberCardList list(TfrmMemberCardList::Manage);
    // The second card is made current so that an operation wrongly taking the first row would be
    // noticed.
    list.GoToCard(second);
    list.Action("actDeposit")->trigger();
    // Without a right the action stops at the message and does not reach the hook.
    QCOMPARE(m_msg->messages, QStringList({"没有操作权限"}));
    QVERIFY(opened.isEmpty());
    grantRight(306);
    list.Action("actDeposit")->trigger();
    QCOMPARE(list.CurrentCardID(), second);
    // A right to look only opens the page without its operations.
    TestSql::exec("update BasicData_UserPurview set bitWrite = 0");
    list.Action("actDeposit")->trigger();
    // The first entry comes from the trigger with write permission, the second from the one after
    // bitWrite was cleared: same page and card, with the read-only flag turned from 0 to 1.
    QCOMPARE(opened, QStringList({"1|A002|0", "1|A002|1"}));
    TfrmMemberCardList::OpenOperation = realOperation;

    // The account history needs a card.
    m_msg->clear();
    // No card matches this text, so the list is empty and there is no current card for the history
    // action.
    list.Lookup->Value()->setText(QStringLiteral("none"));
    list.QuickFind();
    list.Action("actAccountHistory")->trigger();
    QCOMPARE(m_msg->messages, QStringList({"没有找到会员卡信息,请选择会员卡."}));
}

void tst_MemberCardList::pointsMode()
{
    const int gold = newType("01", "金卡");
    const int first = newCard("A001", gold, QStringLiteral("王五"));
    const int second = newCard("A002", gold, QStringLiteral("李明"));
    // Both cards start with 50 points, so clearing one can be told apart from clearing all.
    for (int card : {first, second})
        MemberController->ApplyPointsOperation(1, card, "", "", "", Money::fromInt(50), Money());
    TfrmMemberCardList list(TfrmMemberCardList::Points);
    QCOMPARE(list.windowTitle(), QStringLiteral("会员卡积分修改"));
    QVERIFY(list.PointsTools->isVisibleTo(&list));
    QVERIFY(!list.MainTools->isVisibleTo(&list));
    // The points toolbar offers giving points and the points operations;
    // a read-only operator may look at the operations only.
    for (const char* name : {"actGivePointsTool", "actPointsOperationsTool"}) {
        QVERIFY(list.Action(QLatin1String(name))->isVisible());
        QVERIFY(list.Action(QLatin1String(name))->isEnabled());
    }
    {
        // The second argument makes the list read-only: giving points is disabled, while the
        // operations button stays usable for looking.
        TfrmMemberCardList readOnly(TfrmMemberCardList::Points, true);
        QVERIFY(!readOnly.Action("actGivePointsTool")->isEnabled());
        QVERIFY(readOnly.Action("actPointsOperationsTool")->isEnabled());
    }
    QCOMPARE(list.Model->index(0, TMemberCardList::ColumnOf("JF")).data().toString(),
             QStringLiteral("50.00"));
    shot(&list, "card-list-points");

    list.GoToCard(second);
    list.ClearCardPoints(); // Cancel
    // The answer is scripted after the first call, so that call gets no consent and the second
    // gets Ok. Both ask the question, which is why it is expected twice.
    m_msg->scriptAnswers({IMessenger::Ok});
    list.ClearCardPoints();
    QCOMPARE(m_msg->questions, QStringList({"确定清除当前会员卡的积分吗?(卡号：A002)",
                                            "确定清除当前会员卡的积分吗?(卡号：A002)"}));
    QCOMPARE(list.CurrentCardID(), second);
    // Row 1 is A002, the card that was confirmed; row 0 must keep its 50 points.
    QCOMPARE(TMemberCardList::Value(list.Model, 1, "JF").toDouble(), 0.0);
    QCOMPARE(TMemberCardList::Value(list.Model, 0, "JF").toDouble(), 50.0);

    m_msg->clear();
    m_msg->scriptAnswers({IMessenger::Ok});
    list.ClearAllPoints();
    QCOMPARE(m_msg->questions, QStringList({"确定清除全部会员卡的积分吗?"}));
    QCOMPARE(m_msg->messages, QStringList({"积分清除成功!"}));
    // Row 0 was the one still holding points, so its zero shows that the clearing reached beyond
    // the current card and that the list was reloaded.
    QCOMPARE(TMemberCardList::Value(list.Model, 0, "JF").toDouble(), 0.0);
}

void tst_MemberCardList::batchRanges_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("numbers");
    // The start is typed in lower case and the end in upper case; both are brought to upper case
    // before they are compared, and the cards are stored that way.
    QTest::newRow("common prefix") << "a0001"
                                   << "A0010"
                                   << ""
                                   << QStringList({"A0001", "A0002", "A0003", "A0004", "A0005", "A0006",
                                                   "A0007", "A0008", "A0009", "A0010"});
    // The leading zero is kept: numbers are padded to the width of the input, so 0999 is followed
    // by 1000.
    QTest::newRow("no prefix") << "0998"
                               << "1002"
                               << "" << QStringList({"0998", "0999", "1000", "1001", "1002"});
    // An empty end means a run of one card, the same result as an end equal to the start.
    QTest::newRow("single") << "C7"
                            << ""
                            << "" << QStringList({"C7"});
    QTest::newRow("start is end") << "C7"
                                  << "C7"
                                  << "" << QStringList({"C7"});
    // The two share no leading characters, so the part to count through would be "A01", which is
    // not a number.
    QTest::newRow("rest no number") << "A01"
                                    << "B05"
                                    << "给出的卡号可能格式不有问题" << QStringList();
    QTest::newRow("lengths differ") << "123"
                                    << "12345"
                                    << "“起始卡号”和“结束卡号”位数应该一致" << QStringList();
    QTest::newRow("counting down") << "100"
                                   << "090"
                                   << "“结束卡号”不能小于“起始卡号”" << QStringList();
    QTest::newRow("no start") << " "
                              << "5"
                              << "未设置“起始卡号”" << QStringList();
}

void tst_MemberCardList::batchRanges()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, error);
    QFETCH(QStringList, numbers);
    const int type = newType("01", "金卡");
    int count = 0;
    // count is assigned only if CreateBatch returns, so a refused range leaves it at 0, matching
    // the empty list of numbers. Successful rows expect an empty error text.
    QCOMPARE(ErrorOf([&] { count = TBatchMemberCards::CreateBatch(type, start, end, "李四", "413729"); }),
             error);
    QCOMPARE(count, int(numbers.size()));
    // Ordering by intID shows that the cards were created in ascending number order; for a refused
    // range it shows that none were left behind.
    QCOMPARE(TestSql::rows("select vhrCardNO from Member_CardInfo order by intID"), numbers);
    if (numbers.isEmpty()) {
        QCOMPARE(TestSql::value("select count(*) from Member_Account").toInt(), 0);
        return;
    }
    // Each card with its own account; no member; the type's terms.
    QCOMPARE(
        TestSql::rows("select distinct c.intMemberID, c.intStatus, c.intSaleType, c.vhrCardTypeCode,"
                      " c.vhrCardTypeName, c.decDiscount, c.vhrCreateMan, c.dtmCreateTime, a.dtmStartTime"
                      " from Member_CardInfo c join Member_Account a on a.intMemberCardID = c.intID"
                      " and a.vhrMemberCardNO = c.vhrCardNO"),
        QStringList({"-|0|1|01|金卡|0.9|李四|2024-03-05 15:00:00|2024-03-05 15:00:00"}));
    // The join above would not reveal accounts that belong to no generated card, so the total is
    // compared too.
    QCOMPARE(TestSql::value("select count(*) from Member_Account").toInt(), numbers.size());
    // The default password, hashed once for the run, never in clear.
    const QStringList hashes = TestSql::rows("select distinct vhrPassWord from Member_CardInfo");
    // One distinct value shows that all cards of the run share the same stored hash.
    QCOMPARE(hashes.size(), 1);
    QVERIFY(hashes.first() != QLatin1String("413729"));
    QVERIFY(TPasswordHash::Verify(hashes.first(), "413729"));
    QCOMPARE(TBatchMemberCards::ReportText(count),
             QStringLiteral("成功生成指定卡类型的 %1 个会员卡").arg(numbers.size()));
}

void tst_MemberCardList::batchRefusesNumbersInUse()
{
    const int type = newType("01", "金卡");
    // Both cards are stopped, so the state alone cannot decide whether a number is free; the
    // difference lies in the reason, lost or returned.
    newCard("A0005", type, QString(), 1, QStringLiteral("挂失"));
    newCard("A0012", type, QString(), 1, QStringLiteral("退卡"));
    const QString before = TestSql::rows("select * from Member_CardInfo").join('\n');
    // A lost card keeps its number: the whole run is refused.
    QCOMPARE(ErrorOf([&] { TBatchMemberCards::CreateBatch(type, "A0001", "A0010", "李四", "1"); }),
             QStringLiteral("卡号：A0005 已存在"));
    // A0001 to A0004 come before the conflict, so unchanged rows show that no part of the run is
    // kept.
    QCOMPARE(TestSql::rows("select * from Member_CardInfo").join('\n'), before);
    QCOMPARE(TestSql::value("select count(*) from Member_Account").toInt(), 0);
    // A returned card's number is free again.
    QCOMPARE(TBatchMemberCards::CreateBatch(type, "a0012", "", "李四", "1"), 1);
    // Type 0 is what the tree reports when nothing is selected, and it is refused with its own
    // message.
    QCOMPARE(ErrorOf([&] { TBatchMemberCards::CreateBatch(0, "X1", "", "李四", "1"); }),
             QStringLiteral("未选择“所属卡类型”"));
}

void tst_MemberCardList::batchWindow()
{
    newType("01", "金卡");
    newType("02", "十次卡", 2);
    // Right 302 allows the batch action, so the list can open the window.
    grantRight(302);
    TfrmMemberCardList list(TfrmMemberCardList::Manage);
    bool created = false;
    auto batch = whenModal<Tfm_BatchGenerateMemberCard>([&](Tfm_BatchGenerateMemberCard* w) {
        // The window starts with the type of sale type 1; choosing rbTime changes the offer to the
        // type of sale type 2. Entries read as code, colon, name.
        QCOMPARE(w->C_CardType->currentText(), QStringLiteral("01:金卡"));
        w->rbTime->setChecked(true);
        QCOMPARE(w->C_CardType->currentText(), QStringLiteral("02:十次卡"));
        w->C_StartNO->setText("T100");
        w->C_EndNO->setText("T090");
        shot(w, "batch-cards");
        // One answer for each Generate call. The refused range also uses one up, because the
        // question is asked before the range is checked.
        m_msg->scriptAnswers({IMessenger::Yes, IMessenger::Yes});
        QVERIFY(!w->Generate()); // refused: the window stays with its input
        QCOMPARE(w->C_StartNO->text(), QStringLiteral("T100"));
        w->C_EndNO->setText("T102");
        created = w->Generate();
    });
    list.Action("actBatch")->trigger();
    // Set inside the handler, so this also fails if the window never opened.
    QVERIFY(created);
    QCOMPARE(m_msg->questions,
             QStringList({"确定马上生成这个号段的会员卡 ?", "确定马上生成这个号段的会员卡 ?"}));
    QCOMPARE(m_msg->messages,
             QStringList({"“结束卡号”不能小于“起始卡号”", "成功生成指定卡类型的 3 个会员卡"}));
    // The list was empty when it was opened, so the new cards show that it reloads after the batch
    // window is done.
    QCOMPARE(cardNumbers(list.Model), QStringList({"T100", "T101", "T102"}));
    // The last card created, T102 with the highest intID, becomes the current one.
    QCOMPARE(list.CurrentCardID(), TestSql::value("select max(intID) from Member_CardInfo").toInt());
    // The cards take the sale type from the chosen card type, here 2.
    QCOMPARE(TestSql::rows("select distinct intSaleType from Member_CardInfo"), QStringList({"2"}));
}

KORVANE_TEST_MAIN(tst_MemberCardList)

} // namespace tst_MemberCardList_unit
#include "tst_MemberCardList.moc"
