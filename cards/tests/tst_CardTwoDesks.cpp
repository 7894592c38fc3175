// Two workstations on one card: desk A has the card loaded in the card
// management window (or a member picked for a new card) while desk B, on a
// connection of its own, charges a sale to the card, tops it up, loses or
// returns it, or deletes the member. Desk A's withdrawal, return, exchange,
// loss, activation, password change, top-up, times exchange and card issue
// read the card (the member) again inside their unit: a change refuses them
// with a message naming it, nothing of desk A's operation is stored, desk
// B's work stays, and the window shows the card as it is stored now. Gifts,
// points and the time items of a package card follow the same rule.
#include "cards/CardDepositWithdrawal.h"
#include "cards/CentConvertGift.h"
#include "cards/MemberCardIssue.h"
#include "cards/MemberCardManage.h"
#include "cards/PackageAccountAdjust.h"
#include "cards/dm_AccountMgr.h"
#include "cards/testsupport/CardIssueTestRig.h"
#include "cards/ui/CardMoneyPages.h"
#include "cards/ui/Fram_CardDeposit.h"
#include "cards/ui/Fram_MemberCardInfo.h"
#include "cards/ui/fram_MemberCardNO.h"
#include "cards/ui/frmGiftInfo.h"
#include "cards/ui/frmMemberCardInfo.h"
#include "cards/ui/frmMemberCardManage.h"
#include "core/DBHelper.h"
#include "core/SharedCodes.h"
#include "core/WriteChecks.h"
#include "core/testsupport/ErrorOf.h"
#include "members/MemoryTable.h"
#include "members/dmImageOperate.h"
#include "members/tests/DeskBHoldsTheLock.h"
#include "members/ui/fram_MemberInfo.h"
#include "sales/tests/OtherDesk.h"

#include "core/testsupport/TestRegistry.h"
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDriver>
#include <QStandardItemModel>
#include <QtTest>
#include <functional>
#include <memory>
#include <sqlite3.h>

namespace tst_CardTwoDesks_unit {

namespace {

using cardtest::insert;
using cardtest::value;

// The tests compare refusals with these texts for full equality, so a wording change in the card
// code, even of one punctuation mark, must be made here as well.
const QString kCardChanged = QStringLiteral("会员卡已被其他工作站修改，请重新打开");
const QString kMemberGone = QStringLiteral("会员已被其他工作站删除");
// Name under which init opens desk B's connection. The tests fetch it by this name when they need
// it, and cleanup closes and removes it.
const char kDeskB[] = "card_desk_b";

// What desk A does with the card it loaded.
enum Operation
{
    // The values travel through the data table as int, because the columns are declared as int,
    // and are cast back to Operation before run() gets them.
    Withdraw300,
    Loss,
    Activate,
    Exchange,
    Return,
    ChangePassword,
    TopUp,        // 500 paid and credited
    ExchangeTimes // 100 of the stored value for 2 times of an item
};

// What desk B does meanwhile.
enum Elsewhere
{
    // The number in a name is the amount or count that elsewhere() applies: Sale400 becomes a move
    // of -400 and TopUp50 a move of +50. These values pass through the data table as int too.
    Sale400,
    Sale100,
    TopUp500,
    TopUp50,
    FiveTimesMore,
    Lose,
    ReturnIt
};

// A card of the sale type (1 money, 2 times, 3 package) whose type allows
// withdrawals, with a deposit of the opening amount booked on it (paid in
// full) and the times, status and reason given.
int newCard(int saleType, int opening, int times = 0, int status = 0, const QString& reason = QString())
{
    // Rows go in parent first, because the card needs the ids of its member and its type, and the
    // account needs the id of the card.
    const int member =
        insert("insert into Member_Info (vhrCode, vhrName, intIsDel) values ('0001', '王五', 0)");
    const int type = insert("insert into Member_CardType (vhrCode, vhrName, intSaleType, intIsWithdrawal)"
                            " values ('01', '金卡', ?, 1)",
                            {saleType});
    // An empty reason is stored as null rather than as an empty text. Status and reason are
    // written as given, so a caller who wants a stopped card must pass both, for example 1 with
    // 挂失.
    const int card = insert("insert into Member_CardInfo (vhrCardNO, intMemberID, intCardTypeID, intSaleType,"
                            " intStatus, vhrStatusReason, decTimeMoney, decTimeRate, intTime)"
                            " values ('C001', ?, ?, ?, ?, ?, 100, 10, ?)",
                            {member, type, saleType, status, reason.isEmpty() ? QVariant() : reason, times});
    // A package card gets no Member_Account row here; money and time cards start with one that
    // carries the card's number.
    if (saleType != 3)
        insert("insert into Member_Account (intMemberCardID, vhrMemberCardNO) values (?, 'C001')", {card});
    // With an opening of 0 no deposit is booked at all, so such a card starts without movement
    // rows. Otherwise the same amount is passed as paid and as credited.
    if (opening > 0)
        dm_DAO->DepositToCardMoney(card, QStringLiteral("K001"), Money::fromInt(opening),
                                   Money::fromInt(opening));
    return card;
}

// The card as stored: status, reason, times and the balance a card
// management window shows (a package card's paid part).
QString storedCard(int card)
{
    // Reads the card again into a new table through LoadCard, so the result never reflects the
    // copy desk A holds. A lost card with 500 on it gives "1|挂失|0|500.00", and a card that
    // LoadCard cannot load gives "gone".
    std::unique_ptr<QStandardItemModel> table(TDM_Member::NewCardTable(nullptr));
    if (!TMemberCardManage::LoadCard(card, table.get()))
        return QStringLiteral("gone");
    auto field = [&](const char* name) { return TMemberCardManage::Value(table.get(), QLatin1String(name)); };
    return QStringLiteral("%1|%2|%3|%4")
        .arg(field("Status").toInt())
        .arg(field("StatusReason").toString())
        .arg(field("Time").toInt())
        .arg(Money::fromVariant(field("Balance")).toString());
}

// Every table desk A's operations write.
QString stored()
{
    // Builds one text of all rows of these tables, so that two snapshots are equal exactly when no
    // row was added, removed or altered in between. Ordering by intID keeps the text stable. A
    // table that a new operation writes has to be added here, or its leftovers go unnoticed.
    // ProductItem is not in the list, which lets run() insert an item after the snapshot was
    // taken.
    QString out;
    for (const char* table : {"Member_CardInfo", "Member_CardManage", "Member_Account",
                              "Member_AccountDetail", "member_accountpaymoneydetails", "Card_AccountSet",
                              "Card_WithdrawalRecords", "Sale_Bill", "SaveMoneyBill", "Sale_BillPayDetails",
                              "Card_OperateRecords", "CentConvertGift", "CentOperateDetail", "Gift"})
        out += QLatin1String(table) + QLatin1Char('\n') +
               TestSql::rows(QStringLiteral("select * from %1 order by intID").arg(QLatin1String(table)))
                   .join(QLatin1Char('\n')) +
               QLatin1Char('\n');
    return out;
}

// Desk B writes in a unit it has not committed yet; it commits the moment
// desk A's connection has to wait for it (SQLite's busy handler), so that
// desk A's work runs on either side of desk B's commit exactly where it
// waits for the write lock.
class CommitWhenWaitedFor
{
public:
    // The order matters: the old timeout is read before the handler replaces it, desk B takes the
    // write lock and writes, and the handler is installed last, when there is something for desk A
    // to wait for. The write callback must use connection b, since it runs inside b's open
    // transaction.
    CommitWhenWaitedFor(const QSqlDatabase& a, const QSqlDatabase& b, const std::function<void()>& write)
        : m_b(b)
    {
        // Qt hands out the native handle inside a QVariant. The type name is checked first because
        // the cast below is valid for an sqlite3 pointer and nothing else.
        const QVariant h = a.driver()->handle();
        QVERIFY(qstrcmp(h.typeName(), "sqlite3*") == 0);
        // constData() points at the stored pointer, not at the database object, hence the cast to
        // a pointer to a pointer and the dereference.
        m_a = *static_cast<sqlite3* const*>(h.constData());
        // SQLite keeps one busy handler per connection and the timeout is itself such a handler,
        // so installing ours discards it. The value is kept for the destructor to put back.
        m_timeout = TestSql::valueOn(a, "pragma busy_timeout").toInt();
        // "immediate" takes the write lock at once rather than at the first write, so from here on
        // desk A cannot start writing until desk B commits.
        TestSql::execOn(m_b, "begin immediate");
        write();
        // SQLite keeps the raw pointer to this object, so the object must stay at its address
        // until the destructor replaces the handler.
        sqlite3_busy_handler(m_a, &CommitWhenWaitedFor::onBusy, this);
    }
    ~CommitWhenWaitedFor()
    {
        // Setting the timeout replaces the handler, so desk A's connection no longer points at
        // this object when it goes away.
        sqlite3_busy_timeout(m_a, m_timeout);
        // If desk A never had to wait, desk B's transaction is still open; rolling it back
        // releases the write lock for whatever runs next.
        if (!m_committed)
            TestSql::execOn(m_b, "rollback");
    }
    bool committed() const { return m_committed; }

private:
    // SQLite calls this on desk A's connection when it meets the lock. A result of 1 makes it try
    // again, now after desk B's commit; 0 makes the waiting statement fail as busy. A second wait
    // therefore ends at once instead of looping, as there is nothing left to commit.
    static int onBusy(void* self, int)
    {
        auto* me = static_cast<CommitWhenWaitedFor*>(self);
        if (me->m_committed)
            return 0;
        me->m_committed = true;
        // The commit runs on desk B's connection. A busy handler must not touch the connection
        // that is waiting in it.
        TestSql::execOn(me->m_b, "commit");
        return 1;
    }

    QSqlDatabase m_b;
    sqlite3* m_a = nullptr;
    int m_timeout = 0;
    // Decides whether the destructor rolls back, and tells a test through committed() that desk A
    // really waited.
    bool m_committed = false;
};

// Finds a descendant by object name and type. A missing one ends the whole test program through
// qFatal, so callers may use the result without a null check.
template <class T> T* child(QWidget* w, const char* name)
{
    T* found = w->findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// Does nothing unless KORVANE_SHOT_DIR names a folder, so ordinary runs write no pictures. The
// result of save() is ignored: a picture that cannot be written does not fail a test.
void shot(QWidget* w, const char* name)
{
    if (const QByteArray dir = qgetenv("KORVANE_SHOT_DIR"); !dir.isEmpty()) {
        w->show();
        // Lets the pending show and layout events run first, so that the grab has the laid-out
        // window.
        QApplication::processEvents();
        w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + ".png");
    }
}

// The card dialog's desk: the operator's rights on members and cards, no
// protection code asked, the photo store, and a money card type (its id).
class CardDialogDesk
{
public:
    // Rights are written for user 5, one row per purview number, neither refused nor read-only.
    // Tests choose the list because a right can change what the dialog does, as number 323 does
    // for existing members.
    CardDialogDesk(const QString& imageFolder, const QList<int>& purviews)
    {
        for (int purview : purviews)
            TestSql::exec("insert into BasicData_UserPurview (intPurviewID, intUserID, bitRefuse, bitWrite)"
                          " values (?, 5, 0, 1)",
                          {purview});
        DM_Member->SetNeedCardPasswordProtection(false);
        // The photo store is a global that this object creates and deletes, so the desk must
        // outlive any dialog that uses it. The tests declare the desk first and keep the dialog in
        // an inner block.
        dm_ImageOperate = new Tdm_ImageOperate;
        dm_ImageOperate->Start(imageFolder, QString());
        type = insert("insert into Member_CardType (vhrCode, vhrName, intSaleType, intIsStop,"
                      " decDiscount, decTimeMoney, decTimeRate, intLifeDays, decBaseValue)"
                      " values ('01', '金卡', 1, 0, 1, 100, 10, 0, 0)");
    }
    ~CardDialogDesk()
    {
        delete dm_ImageOperate;
        dm_ImageOperate = nullptr;
    }
    // A copy would delete the shared photo store in its destructor while the first object still
    // counts on it, so copying is ruled out.
    CardDialogDesk(const CardDialogDesk&) = delete;
    CardDialogDesk& operator=(const CardDialogDesk&) = delete;

    int type = 0;
};

} // namespace

// Most tests follow one pattern: desk A loads its copy of the data, desk B changes the database,
// desk A then acts on the old copy, and the test compares the message and the stored rows. Desk A
// works through the global modules, desk B through m_other or the connection named kDeskB. The
// lock tests differ in that desk B's change becomes visible while desk A is already at work.
class tst_CardTwoDesks : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init and cleanup around each data row, not just around each test function, so
    // every row starts with a new rig and new connections.
    void init();
    void cleanup();

    void operationOnACardChangedElsewhere_data();
    void operationOnACardChangedElsewhere();
    void withdrawalWindowShowsTheBalanceNowStored();
    void exchangeWindowShowsTheCardReturnedElsewhere();
    void cardIssueForAMemberDeletedElsewhere();
    void cardDialogLeavesTheDeletedMember();
    void packageCardToppedUpTwice();
    void giftEditedWhileExchangedElsewhere_data();
    void giftEditedWhileExchangedElsewhere();
    void giftEditedTwice();
    void pointsExchangeWhilePointsMoveElsewhere_data();
    void pointsExchangeWhilePointsMoveElsewhere();
    void timeItemMovedOnBothDesks_data();
    void timeItemMovedOnBothDesks();
    void numberGivenOnAnotherDesk_data();
    void numberGivenOnAnotherDesk();
    void cardDialogNumberGivenOnAnotherDesk_data();
    void cardDialogNumberGivenOnAnotherDesk();

private:
    // Desk B: its own connection and ledger.
    void elsewhere(Elsewhere what, int card);
    // Desk A: the operation on the loaded card; its refusal's message,
    // empty when done.
    QString run(Operation operation, const QStandardItemModel* card);

    // Created first in init and released last in cleanup, so the other fixtures live within its
    // lifetime.
    std::unique_ptr<CardIssueTestRig> m_rig;
    // Desk B's money movements go through this object; its status, times and member changes are
    // plain statements on the kDeskB connection.
    std::unique_ptr<OtherDesk> m_other;
    // The card's accounts as the package account window loaded them.
    std::unique_ptr<TPackageAccountAdjust> m_adjust;
};

void tst_CardTwoDesks::init()
{
    m_rig = std::make_unique<CardIssueTestRig>();
    dm_AccountMgr = new Tdm_AccountMgr;
    // links() is state shared by all windows of the class and outlives them. It is emptied here
    // and again in cleanup so that nothing carries over between rows.
    TfrmMemberCardManage::links() = {};
    InstallCardMoneyPages();
    m_other = std::make_unique<OtherDesk>();
    // Opened under a name of its own, because two handles with the same name would share one
    // connection, and one connection cannot stand for two desks that see each other's commits.
    TDBHelper::OpenConnection(TDBHelper::BuildConnectionString(), QLatin1String(kDeskB), 20000);
}

void tst_CardTwoDesks::cleanup()
{
    // The false argument fetches the connection without opening it again. No QSqlDatabase copy may
    // be alive when removeDatabase runs, so a test must not store one in a member.
    QSqlDatabase::database(QLatin1String(kDeskB), false).close();
    QSqlDatabase::removeDatabase(QLatin1String(kDeskB));
    // The loaded package accounts are dropped while dm_AccountMgr still exists; it is deleted
    // further down.
    m_adjust.reset();
    m_other.reset();
    TfrmMemberCardManage::links() = {};
    delete dm_AccountMgr;
    dm_AccountMgr = nullptr;
    m_rig.reset();
}

// Applies one change as desk B and returns when it is done. No transaction is opened here, so
// callers can take a snapshot directly afterwards and count the change as stored.
void tst_CardTwoDesks::elsewhere(Elsewhere what, int card)
{
    const QSqlDatabase b = QSqlDatabase::database(QLatin1String(kDeskB));
    // Stops the card and records the matching entry in Member_CardManage, as loss and return both
    // need. The type tells the two entries apart, while intStatus becomes 1 in both cases, so
    // afterwards only the reason on the card distinguishes them.
    auto setStatus = [&](int type, const char* reason) {
        TestSql::execOn(b, "update Member_CardInfo set intStatus = 1, vhrStatusReason = ? where intID = ?",
                        {QString::fromUtf8(reason), card});
        TestSql::execOn(b,
                        "insert into Member_CardManage (intMemberCardID, vhrMemberCardNO, intDateType,"
                        " vhrReason, vhrOPMan) values (?, 'C001', ?, ?, '收银员乙')",
                        {card, type, QString::fromUtf8(reason)});
    };
    switch (what) {
    case Sale400:
        m_other->Move(card, Money::fromInt(-400));
        break;
    case Sale100:
        m_other->Move(card, Money::fromInt(-100));
        break;
    case TopUp500:
        m_other->Move(card, Money::fromInt(500));
        break;
    case TopUp50:
        m_other->Move(card, Money::fromInt(50));
        break;
    case FiveTimesMore:
        TestSql::execOn(b, "update Member_CardInfo set intTime = intTime + 5 where intID = ?", {card});
        break;
    case Lose:
        setStatus(TMemberCardManage::LogLoss, "挂失");
        break;
    case ReturnIt:
        // A returned card keeps no times: one loaded with 3 times is stored as "1|退卡|0|0.00"
        // afterwards.
        TestSql::execOn(b, "update Member_CardInfo set intTime = 0 where intID = ?", {card});
        setStatus(TMemberCardManage::LogReturn, "退卡");
        break;
    }
}

// Folds three outcomes into one text: the error's own text when the operation throws, "not done: "
// plus the message when it returns false, and an empty text when it succeeds. The prefix lets a
// data row pin down which way an operation refuses. Numbers and amounts are fixed here, so the
// rows have to fit C001, C002, 300 and 500.
QString tst_CardTwoDesks::run(Operation operation, const QStandardItemModel* card)
{
    QString message;
    bool done = false;
    const QString error = ErrorOf([&] {
        switch (operation) {
        case Withdraw300: {
            TCardDepositWithdrawal desk;
            int recordId = 0;
            // Passes the table loaded earlier, so the withdrawal sees the old balance in it and
            // has to find the new one in the database.
            done = desk.Withdraw(card, 0, "C001", "300", recordId, message);
            break;
        }
        case Loss:
            done = TMemberCardManage::DoLoss(card, "C001", message);
            break;
        case Activate:
            done = TMemberCardManage::DoActivate(card, "C001", message);
            break;
        case Exchange:
            done = TMemberCardManage::DoExchange(card, "C001", "C002", "9", "9", message);
            break;
        case Return:
            // The Yes is queued before the call, so that a question asked during the return is
            // answered without an operator.
            m_rig->pos.messenger.scriptAnswers({IMessenger::Yes});
            done = TMemberCardManage::DoReturn(card, "C001", message);
            break;
        case ChangePassword:
            done = TMemberCardManage::DoChangePassword(card, "9", "9", message);
            break;
        case TopUp: {
            TCardDepositWithdrawal desk;
            // The paid amount comes before the credited one. They are equal here, so a swap would
            // not show in these rows.
            TCardDepositWithdrawal::TDepositInput in{"C001", "500", "500", QString(), 1};
            TCardDepositWithdrawal::TDepositResult result;
            done = desk.Deposit(card, 0, in, result, message);
            break;
        }
        case ExchangeTimes:
            // This case works on m_adjust and ignores the card argument. The caller must have
            // loaded m_adjust before desk B's change, or there would be no old state to test.
            m_adjust->AddItem(
                cardtest::insert("insert into ProductItem (vhrCode, vhrName) values ('01', '剪发')"));
            // The row of the item just added is addressed as the last one. It asks for 2 times
            // against 100 of the stored value.
            m_adjust->SetChangeTime(int(m_adjust->rows.size()) - 1, 2);
            m_adjust->SetChangeMoney(int(m_adjust->rows.size()) - 1, Money::fromInt(100));
            m_adjust->Exchange();
            // Exchange() reports nothing that is read here, so getting past it without an
            // exception counts as done.
            done = true;
            break;
        }
    });
    // A thrown error comes first, because done is still false then and the text would otherwise
    // gain the "not done: " prefix.
    if (!error.isEmpty())
        return error;
    return done ? QString() : QStringLiteral("not done: ") + message;
}

void tst_CardTwoDesks::operationOnACardChangedElsewhere_data()
{
    // The last column has the form storedCard() returns, status|reason|times|balance, and is
    // checked for refused and completed operations alike.
    QTest::addColumn<int>("saleType");
    QTest::addColumn<int>("opening");
    QTest::addColumn<int>("times");
    QTest::addColumn<QString>("reason"); // empty: usable, else stopped for it
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("elsewhere");
    QTest::addColumn<QString>("refusal"); // empty: done
    QTest::addColumn<QString>("cardAfter");

    const QString lost = QStringLiteral("挂失");
    // 取款
    QTest::newRow("withdrawal, a sale leaves too little")
        << 1 << 500 << 0 << QString() << int(Withdraw300) << int(Sale400)
        << "卡余额已变更：卡上余额100.00，本次取款300.00，余额不足200.00"
        << "0||0|100.00";
    // 500 - 100 leaves 400, enough for 300, and still the withdrawal is refused: what counts is
    // that the balance differs from the one the operator saw, not whether the money suffices.
    QTest::newRow("withdrawal, a sale leaves enough")
        << 1 << 500 << 0 << QString() << int(Withdraw300) << int(Sale100)
        << "卡余额已变更：卡上余额400.00，本次取款300.00，请核对后再取款"
        << "0||0|400.00";
    // A balance that went up refuses as well: 500 + 500 = 1000 is not the 500 that was loaded.
    QTest::newRow("withdrawal, a top-up") << 1 << 500 << 0 << QString() << int(Withdraw300) << int(TopUp500)
                                          << "卡余额已变更：卡上余额1000.00，本次取款300.00，请核对后再取款"
                                          << "0||0|1000.00";
    QTest::newRow("withdrawal from a package card, a top-up")
        << 3 << 500 << 0 << QString() << int(Withdraw300) << int(TopUp50)
        << "卡余额已变更：卡上余额550.00，本次取款300.00，请核对后再取款"
        << "0||0|550.00";
    // The balance is still 500 here, so this row proves that the status is checked apart from the
    // money.
    QTest::newRow("withdrawal, the card lost")
        << 1 << 500 << 0 << QString() << int(Withdraw300) << int(Lose) << kCardChanged << "1|挂失|0|500.00";
    // 退卡
    QTest::newRow("return, a top-up") << 1 << 0 << 0 << QString() << int(Return) << int(TopUp500)
                                      << "卡余额已变更：卡上余额500.00，不能退卡"
                                      << "0||0|500.00";
    QTest::newRow("return of a time card, times added")
        << 2 << 0 << 0 << QString() << int(Return) << int(FiveTimesMore)
        << "卡余额已变更：剩余次数5，请核对后再退卡"
        << "0||5|0.00";
    // The card had 3 times when it was loaded, so the message must give the count now stored, 3 +
    // 5 = 8, and not the difference of 5.
    QTest::newRow("return of a time card with times, more added")
        << 2 << 0 << 3 << QString() << int(Return) << int(FiveTimesMore)
        << "卡余额已变更：剩余次数8，请核对后再退卡"
        << "0||8|0.00";
    // Unlike the money and time cards above, a package card is refused by a false result with a
    // message, which is why the expected text starts with "not done: ".
    QTest::newRow("return of a package card, a top-up")
        << 3 << 0 << 0 << QString() << int(Return) << int(TopUp50)
        << "not done: 该会员卡有余额或剩余次数, 不能退卡"
        << "0||0|50.00";
    QTest::newRow("return, the card lost")
        << 1 << 0 << 0 << QString() << int(Return) << int(Lose) << kCardChanged << "1|挂失|0|0.00";
    // 换卡, 挂失, 激活
    QTest::newRow("exchange, the card returned")
        << 1 << 0 << 0 << QString() << int(Exchange) << int(ReturnIt) << kCardChanged << "1|退卡|0|0.00";
    // The card is stopped before and after, so intStatus is 1 both times and only the reason moves
    // from 挂失 to 退卡. A check of the status alone would let this exchange through; the activation
    // row below rests on the same difference.
    QTest::newRow("exchange of a lost card, returned")
        << 1 << 0 << 0 << lost << int(Exchange) << int(ReturnIt) << kCardChanged << "1|退卡|0|0.00";
    QTest::newRow("loss, the card returned")
        << 1 << 0 << 0 << QString() << int(Loss) << int(ReturnIt) << kCardChanged << "1|退卡|0|0.00";
    QTest::newRow("activation of a lost card, returned")
        << 1 << 0 << 0 << lost << int(Activate) << int(ReturnIt) << kCardChanged << "1|退卡|0|0.00";
    // 修改密码
    QTest::newRow("password, the card returned") << 1 << 0 << 0 << QString() << int(ChangePassword)
                                                 << int(ReturnIt) << kCardChanged << "1|退卡|0|0.00";
    QTest::newRow("password, the card lost") << 1 << 500 << 0 << QString() << int(ChangePassword) << int(Lose)
                                             << kCardChanged << "1|挂失|0|500.00";
    // 存款: the card's status is read inside the unit for every card kind.
    QTest::newRow("top-up of a package card, the card returned")
        << 3 << 0 << 0 << QString() << int(TopUp) << int(ReturnIt) << kCardChanged << "1|退卡|0|0.00";
    QTest::newRow("top-up of a package card, the card lost")
        << 3 << 500 << 0 << QString() << int(TopUp) << int(Lose) << kCardChanged << "1|挂失|0|500.00";
    QTest::newRow("top-up of a money card, the card lost")
        << 1 << 500 << 0 << QString() << int(TopUp) << int(Lose) << kCardChanged << "1|挂失|0|500.00";
    // The times drop from 3 to 0 through desk B's return. Had the refused top-up written its own
    // count back, the 3 would show up again here.
    QTest::newRow("top-up of a time card, the card returned")
        << 2 << 0 << 3 << QString() << int(TopUp) << int(ReturnIt) << kCardChanged << "1|退卡|0|0.00";
    // 计次数量调整 on a package card.
    QTest::newRow("times exchange, the card lost")
        << 3 << 500 << 0 << QString() << int(ExchangeTimes) << int(Lose) << kCardChanged << "1|挂失|0|500.00";
    // What the operation does not depend on does not refuse it.
    QTest::newRow("top-up of a package card, a top-up")
        << 3 << 500 << 0 << QString() << int(TopUp) << int(TopUp50) << QString() << "0||0|1050.00";
    // Both desks' work adds up: 500 + 50 from desk B - 100 exchanged by desk A = 450. Writing back
    // a balance computed from the loaded 500 would give 400.
    QTest::newRow("times exchange, a top-up")
        << 3 << 500 << 0 << QString() << int(ExchangeTimes) << int(TopUp50) << QString() << "0||0|450.00";
    // An exchanged card stays usable: status 0 with the reason 换卡. The 400 shows that desk B's
    // sale survived the exchange.
    QTest::newRow("exchange, a sale")
        << 1 << 500 << 0 << QString() << int(Exchange) << int(Sale100) << QString() << "0|换卡|0|400.00";
    QTest::newRow("loss, a sale") << 1 << 500 << 0 << QString() << int(Loss) << int(Sale100) << QString()
                                  << "1|挂失|0|400.00";
    // The changed password is not part of the stored text, so this row shows that the operation
    // was accepted and left status and balance alone.
    QTest::newRow("password, a sale")
        << 1 << 500 << 0 << QString() << int(ChangePassword) << int(Sale100) << QString() << "0||0|400.00";
}

void tst_CardTwoDesks::operationOnACardChangedElsewhere()
{
    QFETCH(int, saleType);
    QFETCH(int, opening);
    QFETCH(int, times);
    QFETCH(QString, reason);
    QFETCH(int, operation);
    QFETCH(int, elsewhere);
    QFETCH(QString, refusal);
    QFETCH(QString, cardAfter);
    // The status follows from the reason: a row with a reason starts with a stopped card, one
    // without starts with a usable card.
    const int card = newCard(saleType, opening, times, reason.isEmpty() ? 0 : 1, reason);
    std::unique_ptr<QStandardItemModel> table(TDM_Member::NewCardTable(nullptr));
    // This table is desk A's view. It is loaded before desk B acts and deliberately not refreshed;
    // loading it later would remove the conflict under test.
    QVERIFY(TMemberCardManage::LoadCard(card, table.get()));
    if (operation == ExchangeTimes) {
        m_adjust = std::make_unique<TPackageAccountAdjust>();
        m_adjust->Load(card);
    }

    // The fetched column is a local variable named elsewhere and hides the method, hence the
    // explicit this.
    this->elsewhere(Elsewhere(elsewhere), card);
    // Taken after desk B's change and before desk A's attempt, so a match later proves two things
    // at once: nothing was added by desk A and nothing of desk B was undone.
    const QString afterDeskB = stored();
    QCOMPARE(run(Operation(operation), table.get()), refusal);
    if (!refusal.isEmpty())
        QCOMPARE(stored(), afterDeskB); // nothing of desk A's operation, all of desk B's work
    QCOMPARE(storedCard(card), cardAfter);
}

void tst_CardTwoDesks::withdrawalWindowShowsTheBalanceNowStored()
{
    const int card = newCard(1, 500);
    TfrmMemberCardManage window(TfrmMemberCardManage::PageWithdrawal, "C001");
    auto* page = child<TFram_CardWithdrawal>(&window, "Fram_CardWithdrawal");
    auto* balance = child<QLineEdit>(&window, "DBE_Balance");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The number given to the constructor is looked up through the window's own button, so the
    // card is loaded the way an operator loads it.
    child<QPushButton>(&window, "btnFindCardNO")->click();
    QVERIFY2(window.CardLoaded(), qPrintable(m_rig->pos.messenger.messages.join('|')));
    QCOMPARE(balance->text(), QStringLiteral("￥500.00"));
    page->C_WithdrawalMoneyInput->setText("300");

    // A sale on desk B takes 400 while desk A has the page open.
    elsewhere(Sale400, card);
    const QString afterDeskB = stored();
    QString shownMeanwhile;
    // The callback runs while the message is on screen. Reading the balance at that moment proves
    // that the window was refreshed before the message appeared, which the check after the click
    // could not tell.
    m_rig->pos.messenger.whileShowing = [&](const QString&) {
        shownMeanwhile = balance->text();
        shot(&window, "withdrawal_refused");
    };
    page->btnWithdrawalMoney->click();
    QCOMPARE(m_rig->pos.messenger.messages,
             QStringList{QStringLiteral("卡余额已变更：卡上余额100.00，本次取款300.00，余额不足200.00")});
    QCOMPARE(stored(), afterDeskB);
    // The card as stored now, behind the message and after it; the amount
    // typed stays for the operator to correct.
    QCOMPARE(shownMeanwhile, QStringLiteral("￥100.00"));
    QCOMPARE(balance->text(), QStringLiteral("￥100.00"));
    QVERIFY(window.CardLoaded());
    QCOMPARE(page->C_WithdrawalMoneyInput->text(), QStringLiteral("300"));

    // Now the page's own check speaks, and what fits is withdrawn.
    m_rig->pos.messenger.whileShowing = nullptr;
    // The list of messages is emptied before each further click, so that the next comparison sees
    // the messages of that click alone.
    m_rig->pos.messenger.clear();
    // The field still holds 300 and the refreshed window holds 100, so this time the amount is
    // turned down with the short message and not with the one about a changed balance.
    page->btnWithdrawalMoney->click();
    QCOMPARE(m_rig->pos.messenger.messages, QStringList{QStringLiteral("可取金额不足")});
    m_rig->pos.messenger.clear();
    page->C_WithdrawalMoneyInput->setText("100");
    page->btnWithdrawalMoney->click();
    QCOMPARE(m_rig->pos.messenger.messages, QStringList{QStringLiteral("操作成功")});
    // The single record has 100 taken and 0 left. A row left behind by either of the two refused
    // attempts would make the list longer.
    QCOMPARE(TestSql::rows("select decMoney, decFundSurplus from Card_WithdrawalRecords"),
             QStringList{QStringLiteral("100|0")});
    QCOMPARE(storedCard(card), QStringLiteral("0||0|0.00"));
}

void tst_CardTwoDesks::exchangeWindowShowsTheCardReturnedElsewhere()
{
    const int card = newCard(1, 0);
    TfrmMemberCardManage window(TfrmMemberCardManage::PageExchange, "C001");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    child<QPushButton>(&window, "btnFindCardNO")->click();
    QVERIFY2(window.CardLoaded(), qPrintable(m_rig->pos.messenger.messages.join('|')));
    // New number and password are typed before desk B returns the card, so the click below is the
    // first step that can notice the return.
    child<QLineEdit>(&window, "C_NewCardNO")->setText("C002");
    child<QLineEdit>(&window, "C_NewPsw")->setText("9");
    child<QLineEdit>(&window, "C_NewPswRe")->setText("9");

    elsewhere(ReturnIt, card);
    const QString afterDeskB = stored();
    child<QPushButton>(&window, "btnChangeCard")->click();
    QCOMPARE(m_rig->pos.messenger.messages, QStringList{kCardChanged});
    QCOMPARE(stored(), afterDeskB);
    QCOMPARE(storedCard(card), QStringLiteral("1|退卡|0|0.00"));
    // Both show the same stopped state, so the reason has to be on display too: it tells the
    // operator that the card was returned and not lost.
    QCOMPARE(child<QLineEdit>(&window, "DBE_Status")->text(), QStringLiteral("禁用  退卡"));
    QCOMPARE(child<QLineEdit>(&window, "C_NewCardNO")->text(), QStringLiteral("C002"));
}

void tst_CardTwoDesks::cardIssueForAMemberDeletedElsewhere()
{
    const int member =
        insert("insert into Member_Info (vhrCode, vhrName, intIsDel) values ('0001', '张三', 0)");
    const int type = insert("insert into Member_CardType (vhrCode, vhrName, intSaleType, intIsStop)"
                            " values ('01', '金卡', 1, 0)");
    TCardIssueInput in;
    // The input is filled by hand and passed straight to Save, without Validate, so the refusal
    // has to come from Save itself.
    in.memberId = member;
    in.cardNo = QStringLiteral("C001");
    in.cardTypeId = type;
    in.cardTypeName = QStringLiteral("金卡");
    in.saleType = 1;
    in.hasPaid = in.hasCredited = true;
    in.paid = in.credited = Money::fromInt(200);
    in.gainBase = in.paid;

    // Desk B deletes the member picked on desk A.
    TestSql::execOn(QSqlDatabase::database(QLatin1String(kDeskB)),
                    "update Member_Info set intIsDel = 1 where intID = ?", {member});
    QString message;
    // Deleting a member sets a flag and leaves the row in place, so the id picked on desk A still
    // finds a row. Save has to look at the flag, not at whether the member exists.
    QCOMPARE(ErrorOf([&] { TMemberCardIssue::Save(in, 0, {}, message); }), kMemberGone);
    // No card was made beforehand, so a count of 0 in all these tables means that the refused
    // issue left neither a card nor any trace of its 200 deposit.
    for (const char* table : {"Member_CardInfo", "Member_Account", "Member_AccountDetail", "SaveMoneyBill",
                              "Sale_BillPayDetails", "Card_OperateRecords"})
        QCOMPARE(value(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt(), 0);
    // Guards against a save that writes the member back from desk A's data and thereby revives
    // her.
    QCOMPARE(value("select intIsDel from Member_Info where intID = ?", {member}).toInt(), 1);
}

void tst_CardTwoDesks::cardDialogLeavesTheDeletedMember()
{
    const CardDialogDesk desk(m_rig->pos.home->filePath("LocalImages"), {301, 302, 306, 323});
    const int type = desk.type;
    const int member =
        insert("insert into Member_Info (vhrCode, vhrName, intIsDel) values ('0001', '张三', 0)");
    const int other =
        insert("insert into Member_Info (vhrCode, vhrName, intIsDel) values ('0002', '李红', 0)");
    {
        TfrmMemberCardInfo dialog(0, 0, 1, type);
        dialog.Fram_MemberInfo1->LoadMember(member); // as "选择老顾客" loads her
        TFram_MemberCardInfo* card = dialog.Fram_MemberCardInfo1;
        card->fram_MemberCardNO1->SetCardNO("C001");
        card->cxCE_FUNDMoney->setText("200");
        // setText() does not emit textEdited, which a QLineEdit sends for typing alone. The signal
        // is emitted by hand so that whatever listens to it reacts as it would to an operator.
        emit card->cxCE_FUNDMoney->textEdited("200");

        TestSql::execOn(QSqlDatabase::database(QLatin1String(kDeskB)),
                        "update Member_Info set intIsDel = 1 where intID = ?", {member});
        dialog.Ok();
        // A result of 0 means that no card was issued; after a successful save further down it is
        // greater than 0.
        QCOMPARE(dialog.Result(), 0);
        QCOMPARE(m_rig->pos.messenger.messages, QStringList{kMemberGone});
        QCOMPARE(value("select count(*) from Member_CardInfo").toInt(), 0);
        QCOMPARE(value("select count(*) from SaveMoneyBill").toInt(), 0);
        QCOMPARE(value("select intIsDel from Member_Info where intID = ?", {member}).toInt(), 1);
        // The deleted member left the form; the card's entries stay.
        QCOMPARE(dialog.Fram_MemberInfo1->MemberId(), 0);
        QCOMPARE(dialog.Fram_MemberInfo1->Edit("DBEh_Name")->text(), QString());
        // The dialog is never shown at this point, so isVisible() would be false in any case.
        // isVisibleTo() tells whether the button would appear if the dialog were.
        QVERIFY(dialog.btnSelMember->isVisibleTo(&dialog));
        QCOMPARE(card->cxCE_FUNDMoney->text(), QStringLiteral("200"));
        shot(&dialog, "card_issue_member_deleted");

        // Another member picked, the card is issued to her with its deposit.
        m_rig->pos.messenger.clear();
        dialog.Fram_MemberInfo1->LoadMember(other);
        dialog.Ok();
        QVERIFY2(dialog.Result() > 0, qPrintable(m_rig->pos.messenger.messages.join('|')));
        // The join gives one row per card with a deposit bill. Exactly one row, with the second
        // member's id and 200, shows that the amount typed before the refusal was used and was
        // booked once.
        QCOMPARE(TestSql::rows("select c.intMemberID, b.decAccountMoney from Member_CardInfo c"
                               " join SaveMoneyBill b on b.intMemberCardID = c.intID"),
                 QStringList{QStringLiteral("%1|200").arg(other)});
    }
}

// One desk alone: its own top-up is no change made elsewhere.
void tst_CardTwoDesks::packageCardToppedUpTwice()
{
    // The same table serves both top-ups. After the first the database holds 500 while the table
    // still says 0, and the second must go through all the same: 0 + 500 + 500 = 1000, with two
    // bills.
    const int card = newCard(3, 0);
    std::unique_ptr<QStandardItemModel> table(TDM_Member::NewCardTable(nullptr));
    QVERIFY(TMemberCardManage::LoadCard(card, table.get()));
    QCOMPARE(run(TopUp, table.get()), QString());
    QCOMPARE(run(TopUp, table.get()), QString());
    QCOMPARE(storedCard(card), QStringLiteral("0||0|1000.00"));
    QCOMPARE(cardtest::value("select count(*) from SaveMoneyBill").toInt(), 2);
}

void tst_CardTwoDesks::giftEditedWhileExchangedElsewhere_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stock"); // as typed; the dialog shows 10.00
    QTest::addColumn<int>("exchanged"); // on desk B meanwhile
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("giftAfter");

    // The rows expect the change of stock to be applied, not the number typed. Here 10.00 is left
    // as shown, a change of 0, so desk B's 10 - 2 = 8 stays while the name is saved.
    QTest::newRow("name changed, 2 exchanged") << "浴巾"
                                               << "10.00" << 2 << QString() << "浴巾|30|8";
    // 15 typed over 10 is a change of +5, and 10 - 2 + 5 = 13. Storing the typed 15 would bring
    // back the two gifts already handed out.
    QTest::newRow("stock raised by 5, 2 exchanged") << "毛巾"
                                                    << "15" << 2 << QString() << "毛巾|30|13";
    QTest::newRow("stock lowered by 3, 2 exchanged") << "毛巾"
                                                     << "7" << 2 << QString() << "毛巾|30|5";
    // 1 typed over 10 is a change of -9, but 8 are left and 8 - 9 would fall below zero. The whole
    // save is refused, so the new name is not stored either.
    QTest::newRow("stock lowered by 9, 2 exchanged: none left to take")
        << "浴巾"
        << "1" << 2 << QStringLiteral("礼品已被其他工作站修改，请重新打开") << "毛巾|30|8";
    // Marks the limit of the rule above: a change of -10 on a stock of 10 gives exactly 0 and is
    // allowed.
    QTest::newRow("stock cleared, nothing exchanged") << "毛巾"
                                                      << "0" << 0 << QString() << "毛巾|30|0";
}

void tst_CardTwoDesks::giftEditedWhileExchangedElsewhere()
{
    QFETCH(QString, name);
    QFETCH(QString, stock);
    QFETCH(int, exchanged);
    QFETCH(QString, refusal);
    QFETCH(QString, giftAfter);
    const int gift = cardtest::insert(
        "insert into Gift (vhrName, intStatus, decCentPrice, decTotalAmount) values ('毛巾', 1, 30, 10)");
    // The dialog must be opened before desk B's update: it shows the 10 that the typed stock is
    // measured against.
    TfrmGiftInfo dialog(gift);
    QCOMPARE(dialog.C_TotalAmount->text(), QStringLiteral("10.00"));
    dialog.C_Name->setText(name);
    dialog.C_TotalAmount->setText(stock);

    // Desk B hands out gifts meanwhile.
    if (exchanged > 0)
        TestSql::execOn(QSqlDatabase::database(QLatin1String(kDeskB)),
                        "update Gift set decTotalAmount = decTotalAmount - ? where intID = ?",
                        {exchanged, gift});
    QCOMPARE(dialog.Save(), refusal.isEmpty());
    // Success must be silent and a refusal must give exactly one message, so the full list is
    // compared and not just its last entry.
    QCOMPARE(m_rig->pos.messenger.messages, refusal.isEmpty() ? QStringList() : QStringList{refusal});
    QCOMPARE(TestSql::rows("select vhrName, decCentPrice, decTotalAmount from Gift"), QStringList{giftAfter});
}

void tst_CardTwoDesks::giftEditedTwice()
{
    const int gift = cardtest::insert(
        "insert into Gift (vhrName, intStatus, decCentPrice, decTotalAmount) values ('毛巾', 1, 30, 10)");
    // A new dialog is opened for each value, so the change is measured from the stock saved last:
    // 10 to 12, then 12 to 4.
    for (const char* typed : {"12", "4"}) {
        TfrmGiftInfo dialog(gift);
        dialog.C_TotalAmount->setText(QLatin1String(typed));
        QVERIFY(dialog.Save());
        QCOMPARE(TestSql::value("select decTotalAmount from Gift").toString(), QLatin1String(typed));
    }
    // Saved twice in one dialog: the second save stores no change again.
    TfrmGiftInfo dialog(gift);
    // From 4 to 6 is a change of +2. If the second save applied it again the stock would end at 8,
    // so the dialog has to measure from its own first save.
    dialog.C_TotalAmount->setText("6");
    QVERIFY(dialog.Save());
    QVERIFY(dialog.Save());
    QCOMPARE(TestSql::value("select decTotalAmount from Gift").toInt(), 6);
    QVERIFY(m_rig->pos.messenger.messages.isEmpty());
}

void tst_CardTwoDesks::pointsExchangeWhilePointsMoveElsewhere_data()
{
    QTest::addColumn<int>("quantity"); // of a gift of 25 points; the card loaded with 100
    QTest::addColumn<int>("moved");    // points added (taken below 0) on desk B meanwhile
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("pointsAfter");
    QTest::addColumn<QString>("recorded"); // the exchange's total and surplus

    // Four gifts at 25 cost 100, and 100 + 50 - 100 leaves 50. The record must show this surplus
    // and not the 0 that the loaded 100 points would give.
    QTest::newRow("points added") << 4 << 50 << QString() << "50"
                                  << "100|50";
    // Two gifts cost 50, and 100 - 30 - 50 leaves 20: points taken elsewhere do not refuse the
    // exchange as long as the rest covers it.
    QTest::newRow("points taken, enough left") << 2 << -30 << QString() << "20"
                                               << "50|20";
    // 100 - 30 leaves 70 against a cost of 100. The exchange is refused, and the empty last column
    // means that no record may exist.
    QTest::newRow("points taken, too few left") << 4 << -30 << kCardChanged << "70" << QString();
    QTest::newRow("nothing moved") << 4 << 0 << QString() << "0"
                                   << "100|0";
}

void tst_CardTwoDesks::pointsExchangeWhilePointsMoveElsewhere()
{
    QFETCH(int, quantity);
    QFETCH(int, moved);
    QFETCH(QString, refusal);
    QFETCH(QString, pointsAfter);
    QFETCH(QString, recorded);
    const int card = newCard(1, 0);
    dm_DAO->AddCardPoints(card, QString(), Money::fromInt(100));
    const int gift = cardtest::insert(
        "insert into Gift (vhrName, intStatus, decCentPrice, decTotalAmount) values ('毛巾', 1, 25, 10)");
    TCentConvertGiftExchange exchange;
    // The points are handed over as a value read now, so the exchange keeps the 100 even when desk
    // B changes them below.
    exchange.LoadCard(card, "C001", QStringLiteral("王五"), QStringLiteral("金卡"),
                      dm_DAO->GetCardPointsSurplus(card));
    exchange.SetGift(gift);
    exchange.SetAmount(Money::fromInt(quantity));

    // Desk B books points on the card meanwhile.
    Tdm_DAO deskB;
    // This second ledger object is bound to desk B's connection; without the binding its bookings
    // would not come from a desk of their own.
    deskB.BindConnection(QSqlDatabase::database(QLatin1String(kDeskB)));
    // The sign picks the direction, and the deduction takes a positive amount, so -30 is passed as
    // 30. With 0 nothing is booked.
    if (moved > 0)
        deskB.AddCardPoints(card, QString(), Money::fromInt(moved));
    else if (moved < 0)
        deskB.DeductCardPoints(card, QStringLiteral("积分扣减"), Money::fromInt(-moved));
    const QString afterDeskB = stored();

    QCOMPARE(ErrorOf([&] { exchange.CommitExchange(); }), refusal);
    if (!refusal.isEmpty())
        QCOMPARE(stored(), afterDeskB);
    QCOMPARE(dm_DAO->GetCardPointsSurplus(card).toString(0), pointsAfter);
    QCOMPARE(TestSql::rows("select decTotalCent, decCentSurplus from CentConvertGift"),
             recorded.isEmpty() ? QStringList() : QStringList{recorded});
    // The exchange's entry in the points log must carry the same surplus as the card; a value
    // worked out from the loaded points would differ in the rows where desk B moved some.
    if (!recorded.isEmpty())
        QCOMPARE(
            TestSql::value("select decCentSurplus from CentOperateDetail where intOpMode = 2").toString(),
            pointsAfter);
}

void tst_CardTwoDesks::timeItemMovedOnBothDesks_data()
{
    // The expected items are read as "row id|item". Row 1 starts as 剪发 and row 2 as 烫发, following
    // the order in which the test inserts them.
    QTest::addColumn<QString>("deskBMoves"); // the item desk B moves its account onto
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QStringList>("itemsAfter"); // account: item

    // Desk A moves the account of 剪发 to 染发 while desk B moves 烫发's.
    QTest::newRow("both onto the same item")
        << "染发"
        << "目标计次项目在本卡内已存在" << QStringList{"1|剪发", "2|染发"};
    // Different targets do not clash, so desk A's move must succeed even though it had to wait for
    // desk B.
    QTest::newRow("onto other items") << "护理" << QString() << QStringList{"1|染发", "2|护理"};
}

void tst_CardTwoDesks::timeItemMovedOnBothDesks()
{
    QFETCH(QString, deskBMoves);
    QFETCH(QString, refusal);
    QFETCH(QStringList, itemsAfter);
    const int card = newCard(3, 0);
    // Maps each name to the id of its inserted item, so that the data rows can use names. The code
    // is the map's size plus one, giving 1 to 4.
    QMap<QString, int> items;
    for (const char* name : {"剪发", "烫发", "染发", "护理"})
        items.insert(QString::fromUtf8(name),
                     cardtest::insert("insert into ProductItem (vhrCode, vhrName) values (?, ?)",
                                      {QString::number(items.size() + 1), QString::fromUtf8(name)}));
    for (const char* name : {"剪发", "烫发"}) {
        // For this kind of account the card's id goes into intMemberID. The item itself is linked
        // through the Card_AccountSet row below.
        const int account =
            cardtest::insert("insert into Member_Account (intType, intMemberID) values (?, ?)",
                             {int(MemberAccountType::PackageTimeItem), card});
        cardtest::insert("insert into Card_AccountSet (intCardID, intAccountCate, intAccountID, intItemID)"
                         " values (?, 3, ?, ?)",
                         {card, account, items.value(QString::fromUtf8(name))});
    }
    const QSqlDatabase b = QSqlDatabase::database(QLatin1String(kDeskB));
    QString error;
    {
        // Desk B has changed its row but not committed when desk A starts. For the shared target
        // this is the decisive moment: a search for 染发 made before desk A holds the write lock
        // would find it free, so the answer has to come from a read after the wait.
        CommitWhenWaitedFor deskB(DMSys->Connection(), b, [&] {
            TestSql::execOn(b,
                            "update Card_AccountSet set intItemID = ? where intCardID = ? and intItemID = ?",
                            {items.value(deskBMoves), card, items.value(QStringLiteral("烫发"))});
        });
        error = ErrorOf([&] {
            dm_DAO->ChangeCardTimeItem(card, items.value(QStringLiteral("剪发")),
                                       items.value(QStringLiteral("染发")));
        });
        // Without this check the test could pass although desk A never met the lock, and it would
        // then say nothing about the two desks. The inner block ends right after it, so the normal
        // timeout is back before the result is read.
        QVERIFY(deskB.committed());
    }
    QCOMPARE(error, refusal);
    QCOMPARE(
        TestSql::rows("select s.intID, p.vhrName from Card_AccountSet s"
                      " join ProductItem p on p.intID = s.intItemID where s.intCardID = ? order by s.intID",
                      {card}),
        itemsAfter);
}

void tst_CardTwoDesks::numberGivenOnAnotherDesk_data()
{
    QTest::addColumn<QString>("deskA");   // issue, auto (a number made of the clock), exchange, activate
    QTest::addColumn<bool>("withIndex");  // false: a salon whose update left the index out
    QTest::addColumn<QString>("refusal"); // %1: the number
    // %1 is filled with the number the test really used, because the automatic one is not known
    // when the rows are written. The other two texts contain fixed numbers.
    const QString issued = QStringLiteral("卡号【%1】已被使用,请输入新卡号!");
    const QString exchanged = QStringLiteral("not done: 卡号【C002】已经被使用，请重新输入未使用的卡号！");
    const QString activated = QStringLiteral("not done: 卡号【C001】已被其他会员卡使用,不能激活");
    QTest::newRow("issue, typed number") << "issue" << true << issued;
    // With the index gone the database itself does not reject the duplicate, so the same message
    // has to come from a check made by the operation.
    QTest::newRow("issue, index left out") << "issue" << false << issued;
    QTest::newRow("issue, number made in the same second") << "auto" << true << issued;
    QTest::newRow("exchange") << "exchange" << true << exchanged;
    QTest::newRow("exchange, index left out") << "exchange" << false << exchanged;
    QTest::newRow("activate a returned card") << "activate" << true << activated;
    QTest::newRow("activate, index left out") << "activate" << false << activated;
}

void tst_CardTwoDesks::numberGivenOnAnotherDesk()
{
    QFETCH(QString, deskA);
    QFETCH(bool, withIndex);
    QFETCH(QString, refusal);
    if (!withIndex)
        TestSql::exec("drop index UX_Member_CardInfo_LiveCardNO");
    const int memberB =
        insert("insert into Member_Info (vhrCode, vhrName, intIsDel) values ('0009', '赵六', 0)");
    // For the activation the card starts as returned, which is what allows desk B to give its
    // number C001 to somebody else.
    const int card = newCard(1, 0, 0, deskA == "activate" ? 1 : 0, deskA == "activate" ? "退卡" : QString());
    const int member = value("select intMemberID from Member_CardInfo where intID = ?", {card}).toInt();
    std::unique_ptr<QStandardItemModel> table(TDM_Member::NewCardTable(nullptr));
    QVERIFY(TMemberCardManage::LoadCard(card, table.get()));
    TCardIssueInput in;
    in.memberId = member;
    // in.cardNo is the number both desks want, also when no card is issued: C002 for the exchange,
    // C001 for the activation. Desk B's insert and the final checks read it from here.
    in.cardNo = deskA == "exchange" ? QStringLiteral("C002") : QStringLiteral("C001");
    if (deskA == "issue" || deskA == "auto") {
        in.cardNo = QStringLiteral("60000002");
        // Replaces the fixed number with one made from the clock. It is made once and used for
        // both desks, so the clash does not depend on timing.
        if (deskA == "auto")
            DM_Member->MakeAutoCardNo(in.cardNo); // desk B made the same of the same second
        in.cardTypeId = value("select intCardTypeID from Member_CardInfo where intID = ?", {card}).toInt();
        in.cardTypeName = QStringLiteral("金卡");
        in.saleType = 1;
        in.hasPaid = in.hasCredited = true;
        in.paid = in.credited = Money::fromInt(200);
        in.gainBase = in.paid;
    }
    // Taken before desk B inserts its card, unlike in the other tests, so that card has to be
    // removed again before the final comparison.
    const QString before = stored();

    QString error;
    {
        // Desk B's card for the other member is inserted under a held lock, so desk A starts its
        // work while the number still reads as free.
        DeskBHoldsTheLock deskB(
            {{"insert into Member_CardInfo (vhrCardNO, intMemberID, intStatus, vhrPassWord)"
              " values (?, ?, 0, 'b')",
              {in.cardNo, memberB}}});
        if (deskA == "issue" || deskA == "auto") {
            error = ErrorOf([&] {
                TMemberCardIssue::Validate(in); // the form's check: the number reads free
                QString message;
                TMemberCardIssue::Save(in, 0, {}, message);
            });
        } else {
            error = run(deskA == "exchange" ? Exchange : Activate, table.get());
        }
        // An empty text means that desk B's own insert went through. Had it failed, desk A's
        // refusal would have some other cause.
        QCOMPARE(deskB.Wait(), QString());
    }
    // arg() on a text without a %1 leaves it unchanged but prints a warning, so it is called only
    // where there is a place to fill.
    QCOMPARE(error, refusal.contains("%1") ? refusal.arg(in.cardNo) : refusal);
    // Desk B's card stands alone on its number; nothing of desk A's work.
    QCOMPARE(TestSql::rows("select intMemberID, intStatus from Member_CardInfo where vhrCardNO = ?"
                           " and coalesce(vhrStatusReason, '') <> '退卡'",
                           {in.cardNo}),
             QStringList{QStringLiteral("%1|0").arg(memberB)});
    // With desk B's card gone the tables must equal the first snapshot, which shows that desk A
    // added no card, bill or log entry and left its own card as it was.
    TestSql::exec("delete from Member_CardInfo where intMemberID = ?", {memberB});
    QCOMPARE(stored(), before);
}

void tst_CardTwoDesks::cardDialogNumberGivenOnAnotherDesk_data()
{
    // false lets desk B's card be stored before the save starts; true brings it in while the save
    // is under way, when a check made at the start can no longer see it.
    QTest::addColumn<bool>("duringTheSave"); // else before 确定
    QTest::newRow("given before 确定") << false;
    QTest::newRow("given while 确定 saves") << true;
}

// Desk A checked the number ("卡号可以使用!") and desk B issues a card under
// it: desk A's 确定 is refused with a message naming the number, and the
// note under the number says it is taken.
void tst_CardTwoDesks::cardDialogNumberGivenOnAnotherDesk()
{
    QFETCH(bool, duringTheSave);
    // Without the right on existing members (323) the member is taken as
    // picked: desk A writes nothing before the card.
    const CardDialogDesk desk(m_rig->pos.home->filePath("LocalImages"), {301, 302, 306});
    const int type = desk.type;
    const int member =
        insert("insert into Member_Info (vhrCode, vhrName, intIsDel) values ('0001', '张三', 0)");
    const int memberB =
        insert("insert into Member_Info (vhrCode, vhrName, intIsDel) values ('0002', '李红', 0)");
    const QString number = QStringLiteral("60000002");
    {
        TfrmMemberCardInfo dialog(0, 0, 1, type);
        dialog.Fram_MemberInfo1->LoadMember(member);
        TFram_MemberCardInfo* card = dialog.Fram_MemberCardInfo1;
        card->fram_MemberCardNO1->SetCardNO(number);
        card->cxCE_FUNDMoney->setText("200");
        emit card->cxCE_FUNDMoney->textEdited("200");
        // The check is made while the number is still free, so the note under it is out of date as
        // soon as desk B acts.
        card->btnCheckCardNO->click();
        QCOMPARE(card->lbl_CheckCardNo->text(), QStringLiteral("卡号可以使用!"));

        // Both ways use the same statement and values, so they differ in nothing but the moment at
        // which desk B's card appears.
        const QList<std::pair<QString, QVariantList>> deskBIssues{
            {"insert into Member_CardInfo (vhrCardNO, intMemberID, intStatus, vhrPassWord)"
             " values (?, ?, 0, 'b')",
             {number, memberB}}};
        if (duringTheSave) {
            DeskBHoldsTheLock deskB(deskBIssues);
            dialog.Ok();
            // Waits inside the block while deskB exists, and confirms that its card was really
            // stored before the dialog's answer is judged.
            QCOMPARE(deskB.Wait(), QString());
        } else {
            for (const auto& [sql, values] : deskBIssues)
                TestSql::execOn(QSqlDatabase::database(QLatin1String(kDeskB)), sql, values);
            dialog.Ok();
        }
        QCOMPARE(dialog.Result(), 0);
        QCOMPARE(m_rig->pos.messenger.messages,
                 QStringList{QStringLiteral("卡号【60000002】已被使用,请输入新卡号!")});
        // The same label said that the number was free before the save; a refused save must
        // correct it and not just show the message.
        QCOMPARE(card->lbl_CheckCardNo->text(), QStringLiteral("卡号已被使用,请输入新卡号!"));
        // One row with the second member's id proves both that desk B's card stayed and that desk
        // A stored none under the same number.
        QCOMPARE(TestSql::rows("select intMemberID from Member_CardInfo where vhrCardNO = ?", {number}),
                 QStringList{QString::number(memberB)});
        QCOMPARE(value("select count(*) from SaveMoneyBill").toInt(), 0);
        // Two file names, so that the picture of one data row does not overwrite that of the
        // other.
        shot(&dialog, duringTheSave ? "card_issue_number_taken_in_save" : "card_issue_number_taken");
    }
}

KORVANE_TEST_MAIN(tst_CardTwoDesks)

} // namespace tst_CardTwoDesks_unit
#include "tst_CardTwoDesks.moc"
