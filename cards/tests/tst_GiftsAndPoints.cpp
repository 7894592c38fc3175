// Gifts and their exchange for points, the points dialogs, the points
// operation list and the card account history, through their windows.
#include "cards/CentConvertGift.h"
#include "cards/GiftCatalogue.h"
#include "cards/testsupport/MemberModules.h"
#include "cards/ui/CardsWindows.h"
#include "cards/ui/Fram_CentConvertGift.h"
#include "cards/ui/fram_MemberCardNO.h"
#include "cards/ui/frmCardAccountHistoryDetails.h"
#include "cards/ui/frmCentEdit.h"
#include "cards/ui/frmCentOperate.h"
#include "cards/ui/frmCentOperateDetailList.h"
#include "cards/ui/frmGiftInfo.h"
#include "cards/ui/frmGiftList.h"
#include "core/testsupport/ErrorOf.h"
#include "core/testsupport/TestSql.h"
#include "devices/tests/PosTestRig.h"
#include "members/DM_Member.h"
#include "members/DM_Model_Member.h"
#include "members/MemberController.h"
#include "members/MemoryTable.h"

#include "core/testsupport/TestRegistry.h"
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace tst_GiftsAndPoints_unit {

namespace {

// Does nothing unless KORVANE_SHOT_DIR is set and not empty, so an ordinary run neither shows nor
// grabs the widget here. With the variable set, the widget stays visible after the call.
void shot(QWidget* w, const char* name)
{
    if (const QByteArray dir = qgetenv("KORVANE_SHOT_DIR"); !dir.isEmpty()) {
        // Showing the widget and running the pending events first lets layout and painting happen
        // before grab() reads the pixels.
        w->show();
        QApplication::processEvents();
        // The result of save() is not looked at: a folder that cannot be written costs the
        // picture, not the test.
        w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + ".png");
    }
}

// Runs one insert and returns the id SQLite gave the row, so that callers can link further rows to
// it.
int insert(const QString& sql, const QVariantList& values = {})
{
    TestSql::exec(sql, values);
    // last_insert_rowid() speaks of the latest insert on the connection, so it has to be read
    // before anything else is inserted.
    return TestSql::value("select last_insert_rowid()").toInt();
}

// A money card (sale type 1) of member 张三 with its own stored-value
// account, or a plain time card (2) or a package card (3).
struct Card
{
    int card = 0;
    // Id in Member_Account; stays 0 for a package card, because newCard() creates no account for
    // sale type 3.
    int account = 0;
};

// Creates member, card type and card in that order, because the card row holds the ids of the
// other two. The number is also the type's code and, behind an M, the member's code: "C001" gives
// member "MC001". Cards made with different numbers therefore never share a member or a type.
Card newCard(const QString& number, int saleType = 1)
{
    const int member = insert("insert into Member_Info (vhrCode, vhrName, intIsDel) values (?, '张三', 0)",
                              {QStringLiteral("M") + number});
    const int type =
        insert("insert into Member_CardType (vhrCode, vhrName, intSaleType) values (?, '金卡', ?)",
               {number, saleType});
    Card c;
    c.card = insert("insert into Member_CardInfo (vhrCardNO, intMemberID, intCardTypeID, intSaleType,"
                    " intStatus) values (?, ?, ?, ?, 0)",
                    {number, member, type, saleType});
    // Sale types 1 and 2 get one account tied straight to the card. The accounts of a package card
    // hang on Card_AccountSet, which accountHistory() fills itself.
    if (saleType != 3)
        c.account = insert("insert into Member_Account (intMemberCardID) values (?)", {c.card});
    return c;
}

// Asks the module for the card's points balance instead of adding up the rows, so the tests see
// the figure the program works with.
Money points(int card)
{
    Money m;
    // The balance is kept per account, so the card is first turned into its points account. The
    // three further outputs are not needed, hence the null pointers.
    dm_DAO->GetAccountSurplus(dm_DAO->EnsureCardPointsAccount(card), &m, nullptr, nullptr, nullptr);
    return m;
}

// Stores a gift directly, without the dialog. Price is in points per piece; status 1 is the one
// giftDialogRefusesAndStores() finds on a newly saved gift, and a used gift drops to 0 when it is
// deleted.
int newGift(const QString& name, int price, int stock)
{
    return insert("insert into Gift (vhrName, intStatus, decCentPrice, decTotalAmount) values (?, 1, ?, ?)",
                  {name, price, stock});
}

int count(const char* table)
{
    // A table name cannot be bound as a value, so it is put into the text; pass literals only.
    return TestSql::value(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt();
}

// The rows an exchange or a points booking writes, as text.
QString bookings()
{
    // Snapshot to compare before and after a refused or failed action. A changed stock, a new
    // exchange row, a new account movement or a new points operation each alters the text. The
    // slash keeps the tables apart, the semicolon the rows within one.
    return TestSql::rows("select intID, decTotalAmount from Gift").join(';') + '/' +
           TestSql::rows("select * from CentConvertGift").join(';') + '/' +
           TestSql::rows("select intID, decAccountMoney from Member_AccountDetail").join(';') + '/' +
           TestSql::rows("select intID from CentOperateDetail").join(';');
}

// The texts of a memory table's column.
QStringList columnOf(const QStandardItemModel* table, const QString& field)
{
    // Keeps the row order of the table, so a comparison with an expected list checks the sorting
    // as well as the values.
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        out << MemoryTable::Value(table, r, field).toString();
    return out;
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and, for exchangeChecks(), around
// each data row, so no booking of one case reaches the next.
class tst_GiftsAndPoints : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void windowRegistered();
    void giftDialogRefusesAndStores();
    void giftListDeletes();
    // Qt Test finds the rows for exchangeChecks() by this name with the suffix _data; renaming one
    // of the two means renaming the other.
    void exchangeChecks_data();
    void exchangeChecks();
    void exchangeFrameTakesPriceAtCommit();
    void exchangeFailureLeavesNothing();
    void pointsEdit();
    void pointsOperationAndList();
    void accountHistory();

private:
    // Declared before m_members, so that even without cleanup() the modules are destroyed first
    // and the rig after them.
    std::unique_ptr<PosTestRig> m_rig;
    std::unique_ptr<TMemberModulesForTest> m_members;
    // Not owned: points into m_rig and is valid only between init() and cleanup().
    ScriptedMessenger* m_msg = nullptr;
};

void tst_GiftsAndPoints::init()
{
    // The rig comes first because the messenger lives in it, and the user and the member modules
    // are set up on top of it.
    m_rig = std::make_unique<PosTestRig>();
    m_msg = &m_rig->messenger;
    // Id 5 and this name return in the exchange row that exchangeChecks() expects, as the creator
    // "5|李四".
    DMSys->SetCurrentUser({"5", QStringLiteral("李四"), "3", QString()});
    m_members = std::make_unique<TMemberModulesForTest>();
}

void tst_GiftsAndPoints::cleanup()
{
    // Reverse order of init(): the modules go while the rig still stands. From here until the next
    // init() m_msg points to nothing usable.
    m_members.reset();
    m_rig.reset();
}

// Opens the gift list the way a caller knowing only the window number would: through the
// registered opener and a request.
void tst_GiftsAndPoints::windowRegistered()
{
    QMap<int, TWindowOpener> openers;
    // The registration callback fills a map, so each opener can be looked up by its window id and
    // called directly.
    RegisterCardsWindows([&](int id, TWindowOpener opener) { openers.insert(id, opener); });
    QVERIFY(openers.contains(TfrmGiftList::WindowId));
    QString seen;
    // Starts as true, and the title as empty, so the checks at the end fail if the timer never met
    // the window.
    bool toolsEnabled = true;
    // The title is compared right after the opener returns, so the window must be handled while
    // the opener is still running. The zero timer does that from inside the modal event loop; it
    // has to be armed before the call, which otherwise would wait for someone to close the window.
    QTimer::singleShot(0, [&] {
        // Another modal widget gives a null pointer here and is left alone; the title then stays
        // empty and the comparison fails.
        if (auto* w = qobject_cast<TfrmGiftList*>(QApplication::activeModalWidget())) {
            seen = w->windowTitle();
            toolsEnabled = w->findChild<QAction*>("RbtnNew")->isEnabled();
            w->close();
        }
    });
    TWindowRequest request{801, 2, {}};
    QVERIFY(openers.value(801)(request));
    QCOMPARE(seen, QStringLiteral("礼品管理"));
    QVERIFY(!toolsEnabled); // read only: nothing to add
}

void tst_GiftsAndPoints::giftDialogRefusesAndStores()
{
    {
        // Id 0 means a new gift; the id it receives is read from SavedID() after a successful
        // Save().
        TfrmGiftInfo dialog(0);
        // Blanks alone count as no name. The price of 0 typed along with it draws no message.
        dialog.C_Name->setText("  ");
        dialog.C_CentPrice->setText("0");
        QVERIFY(!dialog.Save());
        dialog.C_Name->setText(QStringLiteral("毛巾"));
        dialog.C_TotalAmount->setText("-1");
        QVERIFY(!dialog.Save());
        dialog.C_TotalAmount->setText("abc");
        QVERIFY(!dialog.Save());
        // One message per refused Save(), in the order of the calls: blank name, stock -1, stock
        // "abc". Text that is not a number has its own message and is not read as 0.
        QCOMPARE(m_msg->messages, QStringList({"礼品名称不能为空", "库存量不能小于0", "库存量必须是数字"}));
        QCOMPARE(count("Gift"), 0);
        dialog.C_TotalAmount->setText("5");
        shot(&dialog, "gift-info");
        QVERIFY(dialog.Save()); // a points price of 0: a free gift
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The status 1 was not entered anywhere in this test: a new gift gets it when it is
        // stored.
        QCOMPARE(TestSql::rows("select intID, vhrName, intStatus, decCentPrice, decTotalAmount from Gift"),
                 QStringList({QString::number(dialog.SavedID()) + "|毛巾|1|0|5"}));
    }
    // Editing shows the stored gift and writes it back under its id.
    const int id = TestSql::value("select intID from Gift").toInt();
    TfrmGiftInfo edit(id);
    QCOMPARE(edit.C_Name->text(), QStringLiteral("毛巾"));
    edit.C_CentPrice->setText("120");
    QVERIFY(edit.Save());
    QCOMPARE(edit.SavedID(), id);
    // A single row with the old id shows that the edit updated the gift and did not add a second
    // one.
    QCOMPARE(TestSql::rows("select intID, decCentPrice from Gift"),
             QStringList({QString::number(id) + "|120"}));
}

// Deleting has two outcomes: a gift that was exchanged keeps its row with status 0, one never
// exchanged loses its row.
void tst_GiftsAndPoints::giftListDeletes()
{
    const Card c = newCard("C001");
    // The points must be booked before the exchange, which checks them against the gift's price of
    // 10.
    dm_DAO->AddCardPoints(c.card, QString(), Money::fromInt(100));
    const int used = newGift(QStringLiteral("毛巾"), 10, 5);
    const int unused = newGift(QStringLiteral("梳子"), 20, 3);
    TCentConvertGiftExchange exchange;
    exchange.LoadCard(c.card, "C001", QStringLiteral("张三"), QStringLiteral("金卡"), Money::fromInt(100));
    exchange.SetGift(used);
    // This exchange is what makes the towel a used gift; the comb has none.
    QVERIFY(exchange.CommitExchange() > 0);

    TfrmGiftList list(TfrmGiftList::Manage);
    QCOMPARE(list.DBGEh_GiftList->rowCount(), 2);
    shot(&list, "gift-list");
    // Finds the row by the gift id stored under Qt::UserRole in the first column, because row
    // numbers shift once a gift is gone. It is called anew before each deletion, so the test does
    // not depend on where the selection lands after one.
    auto select = [&](int id) {
        for (int r = 0; r < list.DBGEh_GiftList->rowCount(); ++r)
            if (list.DBGEh_GiftList->item(r, 0)->data(Qt::UserRole).toInt() == id)
                list.DBGEh_GiftList->setCurrentCell(r, 0);
        // A failed QCOMPARE returns from the lambda only: the failure is recorded, but the test
        // goes on with the next statement.
        QCOMPARE(list.CurrentID(), id);
    };
    select(used);
    list.DeleteCurrent(); // Cancel keeps it
    select(used);
    // The first attempt had no scripted answer and counted as Cancel; an Ok has to be queued
    // before each deletion that should go through.
    m_msg->scriptAnswers({IMessenger::Ok});
    list.DeleteCurrent();
    select(unused);
    m_msg->scriptAnswers({IMessenger::Ok});
    list.DeleteCurrent();
    // Two questions for the used gift, one cancelled and one confirmed, both with the warning
    // about its exchange; the unused gift gets the plain question.
    QCOMPARE(m_msg->questions, QStringList({"当前礼品已经在积分兑换中使用过了.确定删除当前礼品信息吗?",
                                            "当前礼品已经在积分兑换中使用过了.确定删除当前礼品信息吗?",
                                            "确定删除当前礼品信息吗?"}));
    QCOMPARE(m_msg->questionTitles.value(0), QStringLiteral("删除礼品"));
    // The used gift stays for its exchange, out of every list.
    QCOMPARE(TestSql::rows("select intID, intStatus from Gift"), QStringList({QString::number(used) + "|0"}));
    // Neither gift is left in the list: one row is gone, the other is filtered out by its status.
    QCOMPARE(list.DBGEh_GiftList->rowCount(), 0);
    TFram_CentConvertGift frame;
    frame.LoadCard(c.card, "C001", QStringLiteral("张三"), QStringLiteral("金卡"), Money::fromInt(90));
    // The exchange frame fills its choice by the same status, so a deleted gift cannot be
    // exchanged again.
    QCOMPARE(frame.C_Gift->count(), 0);
    // The exchange still refers to the gift by id, which is why the gift's row has to survive.
    QCOMPARE(TestSql::value("select intGiftID from CentConvertGift").toInt(), used);

    // Picking from an empty list gives nothing.
    TfrmGiftList pick(TfrmGiftList::Pick);
    // isVisibleTo() answers whether the toolbar would appear if the window were shown, so the pick
    // mode can be checked without showing it.
    QVERIFY(!pick.Toolbar->isVisibleTo(&pick));
}

void tst_GiftsAndPoints::exchangeChecks_data()
{
    // An empty error means the exchange goes through. The amount is text because it is typed into
    // the frame's field.
    QTest::addColumn<int>("giftStock");
    QTest::addColumn<bool>("chooseGift");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("error");
    // The card holds 100 points; the gift costs 10 points a piece.
    QTest::newRow("whole balance") << 20 << true << "10"
                                   << "";
    // 10.1 pieces at 10 points make 101, one more than the card holds. Stock 20 would do, so only
    // the balance can refuse.
    QTest::newRow("one point more") << 20 << true << "10.1"
                                    << "积分余额不足";
    // One piece costs 10 of the 100 points, so the stock alone decides. The messages about stock
    // begin with a blank, and the comparison is exact.
    QTest::newRow("no stock") << 0 << true << "1"
                              << " 库存量不足";
    // Four pieces cost 40 points, which the card has; three in stock are too few.
    QTest::newRow("stock below quantity") << 3 << true << "4"
                                          << " 库存量不足";
    // Without this refusal a negative quantity would turn the cost into a gain of 20 points.
    QTest::newRow("negative quantity") << 20 << true << "-2"
                                       << "兑换数量必须大于0";
    QTest::newRow("no gift") << 20 << false << "1"
                             << "请选择礼品";
}

// Each row takes the same path through the frame: load the card, choose the gift, type the amount,
// commit. Refused rows end at the unchanged snapshot; the one accepted row goes on to the stored
// values.
void tst_GiftsAndPoints::exchangeChecks()
{
    QFETCH(int, giftStock);
    QFETCH(bool, chooseGift);
    QFETCH(QString, amount);
    QFETCH(QString, error);
    const Card c = newCard("C001");
    dm_DAO->AddCardPoints(c.card, QString(), Money::fromInt(100));
    const int gift = newGift(QStringLiteral("毛巾"), 10, giftStock);
    TFram_CentConvertGift frame;
    // The frame can be used only after LoadCard() has given it a card.
    QVERIFY(!frame.isEnabled());
    frame.LoadCard(c.card, "C001", QStringLiteral("张三"), QStringLiteral("金卡"), points(c.card));
    QVERIFY(frame.isEnabled());
    // Choosing a gift without stock may already warn through the messenger; that is not checked
    // here, only the error of the commit is.
    if (chooseGift)
        frame.SelectGift(gift);
    frame.C_Amount->setText(amount);
    // setText() does not emit textEdited, which Qt sends for typing only. Without this line the
    // frame would not hear of the new amount.
    emit frame.C_Amount->textEdited(amount);
    // Taken after the points and the gift are set up, so only what the commit writes can make a
    // difference.
    const QString before = bookings();
    int id = 0;
    // ErrorOf() gives the error's text, or an empty string when the call succeeds; on a refusal id
    // stays 0.
    QCOMPARE(ErrorOf([&] { id = frame.CommitExchange(); }), error);
    if (!error.isEmpty()) {
        QCOMPARE(bookings(), before);
        return;
    }
    shot(&frame, "gift-exchange");
    // 10 pieces at 10 points use up all 100.
    QCOMPARE(points(c.card), Money());
    // Price 10, quantity 10, total 100, remaining 0. Card number, member name and card type are
    // stored as text beside the ids, as handed to LoadCard(), and the time is that of the rig's
    // fixed clock.
    QCOMPARE(TestSql::rows("select intID, intMemberCardID, vhrMemberCardNO, vhrMemberName, vhrMemberCardType,"
                           " intGiftID, decCentPrice, decAmount, decTotalCent, decCentSurplus, dtmCreateTime,"
                           " intCreateManID, vhrCreateMan from CentConvertGift"),
             QStringList({QStringLiteral("%1|%2|C001|张三|金卡|%3|10|10|100|0|2024-03-05 15:00:00|5|李四")
                              .arg(id)
                              .arg(c.card)
                              .arg(gift)}));
    // 20 in stock less the 10 handed out.
    QCOMPARE(TestSql::value("select decTotalAmount from Gift").toInt(), 10);
    // The points operation carries the sign: -100 taken, 0 left, under kind 2.
    QCOMPARE(
        TestSql::rows("select intOpMode, vhrOpModeName, decOpCent, decCentSurplus from CentOperateDetail"),
        QStringList({"2|积分换礼品|-100|0"}));
}

void tst_GiftsAndPoints::exchangeFrameTakesPriceAtCommit()
{
    const Card c = newCard("C001");
    dm_DAO->AddCardPoints(c.card, QString(), Money::fromInt(50));
    // A stock of 0 provokes the warning as soon as the gift is chosen.
    const int gift = newGift(QStringLiteral("毛巾"), 30, 0);
    TFram_CentConvertGift frame;
    frame.LoadCard(c.card, "C001", QStringLiteral("张三"), QStringLiteral("金卡"), Money::fromInt(50));
    // Before a gift is chosen the quantity 0 shows as an empty field.
    QCOMPARE(frame.C_Amount->text(), QString());
    frame.SelectGift(gift);
    // The quantity 0 became 1; the warnings do not stop the user.
    QCOMPARE(frame.C_Amount->text(), QStringLiteral("1"));
    QCOMPARE(frame.C_CentPrice->text(), QStringLiteral("30"));
    QCOMPARE(frame.C_TotalCent->text(), QStringLiteral("30"));
    QCOMPARE(frame.C_TotalAmount->text(), QStringLiteral("0.00"));
    // Only the stock is complained about: one piece costs 30 of the 50 points.
    QCOMPARE(m_msg->messages, QStringList({" 库存量不足"}));
    frame.C_Amount->setText("2");
    emit frame.C_Amount->textEdited("2");
    // 2 × 30 = 60 is shown although the card holds only 50; the frame calculates freely, and the
    // commit is where it is refused.
    QCOMPARE(frame.C_TotalCent->text(), QStringLiteral("60"));
    QCOMPARE(frame.Exchange().TotalCent(), Money::fromInt(60));

    // The gift is restocked and repriced after it was chosen: the exchange
    // takes the price as it stands at the commit.
    TestSql::exec("update Gift set decCentPrice = 20, decTotalAmount = 5");
    // At the new price 2 × 20 = 40 fits into the 50 points. With the 60 still on display the
    // commit would have been refused.
    QVERIFY(frame.CommitExchange() > 0);
    QCOMPARE(
        TestSql::rows("select decCentPrice, decAmount, decTotalCent, decCentSurplus from CentConvertGift"),
        QStringList({"20|2|40|10"}));
    QCOMPARE(points(c.card), Money::fromInt(10));
    // -1 × 5 gives zero, not -5, so a negative factor cannot yield a negative cost.
    QCOMPARE(TCentConvertGiftExchange::TotalPoints(Money::fromInt(-1), Money::fromInt(5)), Money());
}

void tst_GiftsAndPoints::exchangeFailureLeavesNothing()
{
    const Card c = newCard("C001");
    dm_DAO->AddCardPoints(c.card, QString(), Money::fromInt(100));
    const int gift = newGift(QStringLiteral("毛巾"), 10, 5);
    // The exchange row cannot be stored: the points were already taken.
    TestSql::exec("create trigger refuse before insert on CentConvertGift"
                  " begin select raise(abort, 'disk full'); end");
    // Works on the exchange object directly; the frame is not needed to see what a failed commit
    // leaves behind.
    TCentConvertGiftExchange exchange;
    exchange.LoadCard(c.card, "C001", QStringLiteral("张三"), QStringLiteral("金卡"), Money::fromInt(100));
    exchange.SetGift(gift);
    const QString before = bookings();
    // Only the presence of an error is checked, not its text.
    QVERIFY(!ErrorOf([&] { exchange.CommitExchange(); }).isEmpty());
    // Stock, points movement and operation record must be undone together with the refused row,
    // which requires the commit to be a single transaction.
    QCOMPARE(bookings(), before);
    // bookings() compares rows; this asks for the balance itself.
    QCOMPARE(points(c.card), Money::fromInt(100));
}

void tst_GiftsAndPoints::pointsEdit()
{
    const Card c = newCard("C001");
    dm_DAO->AddCardPoints(c.card, QString(), Money::fromInt(100));
    {
        TfrmCentEdit dialog(c.card, "C001", QStringLiteral("张三"), QStringLiteral("金卡"),
                            Money::fromInt(100));
        // The field starts with the points handed to the constructor and takes the new total, not
        // the difference.
        QCOMPARE(dialog.C_JFNew->value(), 100.0);
        dialog.Confirm(); // unchanged: not even the question
        QVERIFY(m_msg->questions.isEmpty());
        dialog.C_JFNew->setValue(40);
        dialog.Confirm(); // Cancel
        QCOMPARE(points(c.card), Money::fromInt(100));
        m_msg->scriptAnswers({IMessenger::Ok});
        shot(&dialog, "points-edit");
        dialog.Confirm();
        // The cancelled and the confirmed attempt each asked once; confirming the unchanged value
        // asked nothing.
        QCOMPARE(m_msg->questions, QStringList({"确定修改积分吗?", "确定修改积分吗?"}));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.NewPoints(), Money::fromInt(40));
    }
    QCOMPARE(points(c.card), Money::fromInt(40));
    // The new total is booked as a movement: from 100 to 40 is 60 with property -1. The amount
    // carries no sign of its own. The highest id picks this row, not the earlier one for the 100
    // points.
    QCOMPARE(TestSql::rows("select intProperty, decAccountMoney, vhrOPKey from Member_AccountDetail"
                           " where intID = (select max(intID) from Member_AccountDetail)"),
             QStringList({"-1|60|修改积分"}));

    // A window that believes the card holds more than it does: the
    // deduction is refused, nothing is booked and the dialog stays open.
    m_msg->clear();
    const QString before = bookings();
    // The dialog is told 100 while the account holds 40. Setting 10 therefore means deducting 90,
    // more than there is.
    TfrmCentEdit stale(c.card, "C001", QStringLiteral("张三"), QStringLiteral("金卡"), Money::fromInt(100));
    stale.C_JFNew->setValue(10);
    m_msg->scriptAnswers({IMessenger::Ok});
    stale.Confirm();
    QCOMPARE(m_msg->messages.size(), 1);
    QVERIFY(stale.result() != QDialog::Accepted);
    QCOMPARE(bookings(), before);
}

void tst_GiftsAndPoints::pointsOperationAndList()
{
    const Card c = newCard("C 01;"); // characters the condition text must carry
    TfrmCentOperate dialog(1, c.card, "C 01;", QStringLiteral("张三"), QStringLiteral("金卡"), Money());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("积分操作:赠送积分"));
    QCOMPARE(dialog.lblCent->text(), QStringLiteral("赠送积分:"));
    // Empty, zero and negative amounts are turned away before the question, so no answer needs to
    // be scripted.
    for (const char* amount : {"", "0", "-5"}) {
        dialog.C_Cent->setText(QString::fromLatin1(amount));
        dialog.Confirm();
    }
    QVERIFY(m_msg->questions.isEmpty());
    QCOMPARE(count("Member_AccountDetail"), 0);
    dialog.C_Cent->setText("10");
    m_msg->scriptAnswers({IMessenger::Ok});
    shot(&dialog, "points-operate");
    dialog.Confirm();
    QCOMPARE(m_msg->questions, QStringList({"确定赠送积分吗?"}));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(points(c.card), Money::fromInt(10));

    // The operation list: a card number is needed, then the booking shows.
    TfrmCentOperateDetailList list(QString(), 2);
    // The kind passed to the constructor is preselected, but the box stays disabled and the kind
    // does not filter until chkOperateMode is ticked. That is why the first query below finds a
    // booking of another kind.
    QCOMPARE(list.C_CentOperateMode->currentText(), QStringLiteral("积分换礼品"));
    QVERIFY(!list.C_CentOperateMode->isEnabled());
    list.Query();
    QCOMPARE(m_msg->messages, QStringList({"卡号不能为空"}));
    QCOMPARE(list.Table->rowCount(), 0);
    // The blank and the semicolon must reach the query unchanged, or the booking would not be
    // found.
    list.Fram_CardNO->SetCardNO("C 01;");
    list.Query();
    QCOMPARE(columnOf(list.Table, "vhrOpModeName"), QStringList({"赠送积分"}));
    QCOMPARE(columnOf(list.Table, "decCentSurplus"), QStringList({"10"}));
    list.chkOperateMode->setChecked(true);
    QVERIFY(list.C_CentOperateMode->isEnabled());
    list.Query(); // kind 2: none yet
    QCOMPARE(list.Table->rowCount(), 0);
    list.chkOperateMode->setChecked(false);
    list.Query();
    shot(&list, "points-operations");
}

void tst_GiftsAndPoints::accountHistory()
{
    const Card money = newCard("C001");
    // Property 1 puts money in, -1 takes it out and 0 marks a booking that was voided. The rows
    // are written directly, so dates and amounts are fixed.
    TestSql::exec("insert into Member_AccountDetail (intAccountID, intDataType, intProperty, decAccountMoney,"
                  " vhrOPType, vhrOPKey, dtmOPDateTime) values"
                  " (?, 1, 1, 100, '账户充值', 'T1', '2024-03-01 10:20:30'),"
                  " (?, 3, -1, 30, '前台收银', 'S1', '2024-03-02 11:00:00'),"
                  " (?, 3, 0, 10, '前台收银', 'S2', '2024-03-03 12:00:00')",
                  {money.account, money.account, money.account});
    {
        TfrmCardAccountHistoryDetails w(money.card, "C001");
        QCOMPARE(w.lbl_Info->text(), QStringLiteral("会员卡号：C001"));
        w.show();
        QCOMPARE(w.C_AccountSet->currentText(), QStringLiteral("卡金账户"));
        // A voided booking stays in the list and is marked by a prefix to its category.
        QCOMPARE(columnOf(w.Table, "vhrOperateCategory"),
                 QStringList({"账户充值", "前台收银", "(作废)前台收银"}));
        // Running balance: 100, then 100 - 30 = 70; the voided 10 leaves it at 70.
        QCOMPARE(columnOf(w.Table, "decSurplus"), QStringList({"100.00", "70.00", "70.00"}));
        // The backed-out sale shows what it took and what went back.
        QCOMPARE(columnOf(w.Table, "decInMoney"), QStringList({"100.00", "", "10.00"}));
        QCOMPARE(columnOf(w.Table, "decOutMoney"), QStringList({"", "30.00", "10.00"}));
        // The time is shown to the minute; the 30 seconds are dropped.
        QCOMPARE(columnOf(w.Table, "dtmTime").value(0), QStringLiteral("2024-03-01 10:20"));
        // Column 4 belongs to the money view and column 10 to the times view; an account shows one
        // set and hides the other.
        QVERIFY(!w.Grid->isColumnHidden(4));
        QVERIFY(w.Grid->isColumnHidden(10));
        shot(&w, "account-history");
    }

    // A package card: its stored value first, then each item by its name;
    // switching shows the times columns of the item's account.
    const Card package = newCard("P001", 3);
    const int item = insert("insert into ProductItem (vhrName) values ('洗发')");
    const int itemAccount =
        insert("insert into Member_Account (intType, intMemberCardID) values (6, ?)", {package.card});
    const int moneyAccount =
        insert("insert into Member_Account (intType, intMemberCardID) values (4, ?)", {package.card});
    TestSql::exec("insert into Card_AccountSet (intCardID, intAccountCate, intAccountID, intItemID) values"
                  " (?, 3, ?, ?), (?, 1, ?, null)",
                  {package.card, itemAccount, item, package.card, moneyAccount});
    TestSql::exec("insert into Member_AccountDetail (intAccountID, intDataType, intProperty, decAccountTime,"
                  " vhrOPType) values (?, 1, 1, 5, '账户充值'), (?, 3, -1, 2, '前台收银')",
                  {itemAccount, itemAccount});
    {
        TfrmCardAccountHistoryDetails w(package.card, "P001");
        w.show();
        QCOMPARE(w.C_AccountSet->count(), 2);
        // The item was linked to the card before the stored value, so this order comes from the
        // window and not from the order of the rows.
        QCOMPARE(w.C_AccountSet->itemText(0), QStringLiteral("卡金账户"));
        QCOMPARE(w.C_AccountSet->itemText(1), QStringLiteral("洗发"));
        // The stored-value account has no bookings; the times below belong to the item's account.
        QCOMPARE(w.Table->rowCount(), 0);
        w.C_AccountSet->setCurrentIndex(1);
        // 5 times booked in, then 5 - 2 = 3. Changing the index is enough to reload the table.
        QCOMPARE(columnOf(w.Table, "decTimeSurplus"), QStringList({"5.00", "3.00"}));
        QVERIFY(w.Grid->isColumnHidden(4));
        QVERIFY(!w.Grid->isColumnHidden(10));
        shot(&w, "account-history-package");
    }

    const Card time = newCard("T001", 2);
    TfrmCardAccountHistoryDetails w(time.card, "T001");
    w.show();
    // newCard() gave this card an account too, so the refusal goes by the card's sale type. The
    // messenger was not cleared in this test, so the two windows before gave no message.
    QCOMPARE(m_msg->messages, QStringList({"次卡没有账户明细"}));
}

KORVANE_TEST_MAIN(tst_GiftsAndPoints)

} // namespace tst_GiftsAndPoints_unit
#include "tst_GiftsAndPoints.moc"
