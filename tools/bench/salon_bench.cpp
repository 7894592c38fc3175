// The front desk and the manager on a salon's database of many years,
// through the program's own data modules, each measured side by side with
// plain prepared SQLite statements doing the same work on the same file.
//
//   korvane-bench-salon --dir FOLDER [--rounds R] [--cards N] [--only PART]
//
// FOLDER is a program folder the generator (korvane-bench-gen) filled. Every
// figure is the median of R rounds (default 5); PART is swipe, search,
// settle, backcalc, size or list. The settling writes bills into the database:
// run the generator again (--force) for untouched data.
//
// - swipe: card number to member, card type, status and every balance the
//   front desk shows, through the member module's lookup, for N random
//   cards (default 10,000), against the raw indexed reads of the same rows;
//   then the member search by a phone number's last digits and by the
//   initials of the name's pinyin, against the same query run plainly.
// - settle: a member bill of 3 services (2 employees each) and 2 products,
//   paid 60% from a money card and the rest in cash, settled through the
//   settle chain without windows, against the same rows written by plain
//   prepared statements in one transaction.
// - backcalc: the daily item turnover of every employee rebuilt for one day
//   and for one month, against the same aggregate as one plain statement.
// - size: the database size per year of business and the time of a backup
//   copy, against copying the file.
// - list: the member list window (offscreen) in a process of its own that
//   has the data modules up and a main window shown: the time from opening
//   the window to its first page painted, the resident memory it adds, the
//   time of a page down, of going to the last row and back to the first,
//   and of ordering the list by name with a title click.
#include "core/DbTime.h"
#include "tools/bench/BenchSupport.h"
#include "tools/bench/ReportRuns.h"

#include "cards/dm_AccountMgr.h"
#include "commission/dm_BackCalc.h"
#include "core/DMSys.h"
#include "core/DbBackup.h"
#include "core/Messenger.h"
#include "core/Money.h"
#include "core/SqlPageModel.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "members/DM_Member.h"
#include "members/MemberList.h"
#include "members/ui/frmMemberList.h"
#include "sales/BillMultiPay.h"
#include "sales/DM_Sale.h"
#include "sales/ISaleBillWindow.h"
#include "sales/SaleBillBuyer.h"
#include "sales/SaleBillController.h"
#include "sales/SaleBillSettle.h"
#include "sales/SvrItemEntryModel.h"
#include "staff/DM_Employee.h"
#include "stock/DM_Material.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QScrollBar>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <memory>

using namespace Bench;

namespace {

// What the command line asks for. An empty "only" runs all parts, and "profile" matters to the
// settling alone, where it prints the program's statements with their times.
struct Options
{
    QString dir;
    int rounds = 5;
    // How many card numbers one round of the swipe looks up, drawn at random with repeats. It is
    // not tied to how many cards the database holds, so a small database works too.
    int cards = 10000;
    QString only;
    bool profile = false;
};

// Starts at 1 because the first argument is the program itself. An option with a value takes the
// following argument and steps over it. A missing value reads as an empty text, so a trailing
// "--rounds" becomes 0 and is refused by the check at the end. Errors are thrown, and main prints
// them and returns 1.
Options parse(const QStringList& args)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const QString next = i + 1 < args.size() ? args.at(i + 1) : QString();
        if (a == QLatin1String("--dir"))
            o.dir = next, ++i;
        else if (a == QLatin1String("--rounds"))
            o.rounds = next.toInt(), ++i;
        else if (a == QLatin1String("--cards"))
            o.cards = next.toInt(), ++i;
        else if (a == QLatin1String("--only"))
            o.only = next, ++i;
        else if (a == QLatin1String("--profile"))
            o.profile = true;
        else
            throw std::runtime_error("usage: korvane-bench-salon --dir FOLDER [--rounds R] [--cards N]"
                                     " [--only swipe|search|settle|backcalc|size|list] [--profile]");
    }
    if (o.dir.isEmpty() || o.rounds < 1 || o.cards < 1)
        throw std::runtime_error("--dir is needed; --rounds and --cards must be at least 1");
    return o;
}

// The SQLite handle under a Qt connection.
sqlite3* handleOf(const QSqlDatabase& db)
{
    // Qt hands the driver's native handle over inside a QVariant. The type name is compared first
    // because the cast that follows is unchecked, and another driver's handle would be read as a
    // wrong pointer.
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        throw std::runtime_error("the connection has no SQLite handle");
    // constData() points at the variant's stored value, which is itself a pointer, so it takes one
    // more dereference to reach the connection.
    return *static_cast<sqlite3* const*>(h.constData());
}

// Messages of the data modules, kept for the report; questions answered
// with yes (the settle's "settle now?").
class BenchMessenger final : public IMessenger
{
public:
    // Registers itself on construction and clears both registrations on destruction, so one
    // messenger at a time may live. A second one would take over the messages, and its end would
    // leave the first unregistered.
    BenchMessenger()
    {
        SetMessenger(this);
        current = this;
    }
    ~BenchMessenger() override
    {
        SetMessenger(nullptr);
        current = nullptr;
    }
    // Lets settle() reach the messenger without being handed the DeskModules object. It is null
    // when no messenger lives.
    static inline BenchMessenger* current = nullptr;
    void showMessage(const QString& text, Icon) override { messages << text; }
    // Answers Yes wherever Yes is among the offered buttons and Ok otherwise, so no question can
    // hold up a measured run.
    Button ask(const QString&, int buttons, Icon) override { return buttons & Yes ? Yes : Ok; }
    // Grows until somebody clears it. settle() empties it before each step it checks, so that the
    // text of an exception holds just the messages of the step that failed.
    QStringList messages;
};

// The bill window as the settle sees it.
class BenchBillWindow final : public ISaleBillWindow
{
public:
    // The one thing this window remembers: SetEditState stores it and GetEditState gives it back.
    // The other answers are constants, a new bill with no card and zero totals.
    int state = Browse;
    bool IsNewMode() const override { return true; }
    int GetCardID() const override { return 0; }
    int GetCardTypeID() const override { return 0; }
    QString GetBuyerTypeKey() const override { return QStringLiteral("3"); }
    Money GetItemSaleTotal() const override { return {}; }
    Money GetItemDiscountTotal() const override { return {}; }
    int GetEditState() const override { return state; }
    void SetEditState(int s) override { state = s; }
    void SetEditable(bool) override {}
};

// The program's data modules on the folder's database, with the settle
// wired to the bench's bill window and the stock module.
class DeskModules
{
public:
    // The modules member is built before this body runs, so DM_Sale can be given its window and
    // its two stock callbacks here. Both callbacks must be in place before the first bill is
    // settled.
    explicit DeskModules(const QString& dir) : modules(dir)
    {
        DM_Sale->SetSaleBillWindow(&window);
        // Captures nothing and looks DM_Material up when it is called, so the sale module needs no
        // stock module at the moment of wiring.
        DM_Sale->PostSaleOutBill = [](int billId, const QString& guid) {
            return DM_Material->PostSaleOutBill(billId, guid);
        };
        DM_Sale->HasEnoughStock = [](int billType, int itemId, double amount) {
            return DM_Material->HasEnoughStock(billType, itemId, amount);
        };
    }
    // DM_Sale keeps a pointer to this window. Members are built in the order they are declared and
    // destroyed in reverse, so the window and the messenger are there before the modules start and
    // are still there while the modules shut down. Keep "modules" last.
    BenchBillWindow window;
    BenchMessenger messenger;
    Bench::Modules modules;
};

// The file ends in .mdb but is opened as SQLite. The main function opens it for the plain side,
// and size() measures and copies it.
QString databaseOf(const QString& dir)
{
    return QDir(dir).absoluteFilePath(QStringLiteral("Data/KorvaneDB.mdb"));
}

// ---------------------------------------------------------------- card swipe

void swipe(const Options& o, Db& db)
{
    // Three ways to read a card are timed on the same list of numbers: the card windows' full
    // read, plain indexed reads and the sale bill's own read. Each adds up what it read, so that
    // the values are really fetched and the sides can be compared afterwards.
    header("card swipe and member search");
    const int cards = int(db.scalar("select count(*) from Member_CardInfo"));
    // A constant seed, so that repeated runs on the same database look up the same cards and their
    // figures can be compared.
    Random rnd(7);
    std::vector<std::string> numbers;
    for (int i = 0; i < o.cards; ++i)
        numbers.push_back(std::to_string(60000000 + rnd.range(1, cards)));

    // Each sum is set back to zero at the start of a round. After the rounds it therefore holds
    // one round's total and not a multiple of it, whatever the number of rounds.
    double checksumOwn = 0, checksumPlain = 0;
    const double own = medianMs(o.rounds, [&] {
        checksumOwn = 0;
        for (const std::string& n : numbers) {
            // The first call runs the lookup and the second hands out the rows it found, so they
            // have to stay in this order. A number without a row adds nothing to the sum.
            DM_Member->OpenCardByCardNo(QString::fromStdString(n));
            const TRecordRows* m = DM_Member->MemberCardByCardNO();
            if (m->rowCount() == 0)
                continue;
            const QSqlRecord r = m->record(0);
            // Six values are added: balance, points, status, the lengths of the member's and the
            // card type's name, and the money left on the credit account. The plain side adds the
            // same six from its own statements, so a field changed here has to be changed there
            // too.
            checksumOwn += r.value(QStringLiteral("Balance")).toDouble() +
                           r.value(QStringLiteral("JF")).toDouble() +
                           r.value(QStringLiteral("intStatus")).toInt() +
                           r.value(QStringLiteral("vhrMemberName")).toString().size() +
                           r.value(QStringLiteral("vhrCardTypeName")).toString().size() +
                           r.value(QStringLiteral("decMoneySurplus")).toDouble();
        }
    });

    // The same rows read by the indexes: the card, its member, its type,
    // its accounts and their movements, the points and the credit account.
    Stmt card(db.handle(),
              "select intID, intMemberID, intCardTypeID, intSaleType, intStatus, vhrStatusReason,"
              " intCentAccountID, decDiscount, decCredit, intTime, vhrPassWord"
              " from Member_CardInfo where vhrCardNO = ?");
    Stmt member(db.handle(),
                "select vhrCode, vhrName, vhrShortCode, vhrSex, vhrMobilePhone,"
                " intMemberCreditAccountID, decCreditLimitMoney from Member_Info where intID = ?");
    Stmt type(db.handle(), "select vhrCode, vhrName, decJFRate, decAccountMinimumMoney, decGainMoneyRote"
                           " from Member_CardType where intID = ?");
    // A money card's balance is worked out from its movements. intProperty gives the direction, 1
    // for money in and -1 for money out: a deposit of 500 and a sale of 120 give 500 - 120 = 380.
    Stmt money(db.handle(),
               "select round(sum(y.decAccountMoney * y.intProperty), 2) from Member_Account x"
               " join Member_AccountDetail y on y.intAccountID = x.intID where x.intMemberCardID = ?");
    // Cards of sale type 3 have no single account of their own to add up. Their balance is the
    // money left on the accounts that Card_AccountSet links to the card, limited to categories 1
    // and 3.
    Stmt package(db.handle(),
                 "select round(sum(x.decMoneySurplus), 2) from Card_AccountSet s join Member_Account x"
                 " on x.intID = s.intAccountID where s.intCardID = ? and s.intAccountCate in (1, 3)");
    // Serves two accounts in turn, the points account named by the card and the credit account
    // named by the member.
    Stmt account(db.handle(), "select decMoneySurplus from Member_Account where intID = ?");
    const double plain = medianMs(o.rounds, [&] {
        checksumPlain = 0;
        for (const std::string& n : numbers) {
            card.bind(1, n);
            bool found = false;
            while (card.step()) {
                // A number can belong to several card rows. The first row that was neither
                // returned nor lost its member counts, and the later ones are passed over with
                // "continue", so that the statement still runs to its end and can be bound for the
                // next number.
                const std::string reason = card.text(5);
                if (found || reason == "退卡" || reason == "顾客信息删除")
                    continue;
                found = true;
                const int id = int(card.integer(0));
                checksumPlain += double(card.integer(4));
                member.bind(1, int(card.integer(1)));
                // Stays 0 when the member is not found or has no credit account. The loop over the
                // two accounts skips an id of 0.
                std::int64_t credit = 0;
                if (member.step()) {
                    // Converted to QString so that lengths are counted as on the program's side. A
                    // name of two Chinese characters counts 2 there, while its UTF-8 bytes would
                    // count 6.
                    checksumPlain += double(QString::fromStdString(member.text(1)).size());
                    credit = member.integer(5);
                    // SQLite refuses new values for a statement that still stands on a row. These
                    // reads stop at their first row, so each is reset once its values are taken.
                    member.reset();
                }
                type.bind(1, int(card.integer(2)));
                if (type.step()) {
                    checksumPlain += double(QString::fromStdString(type.text(1)).size());
                    type.reset();
                }
                // The sale type decides where the balance comes from: type 3 adds up the linked
                // accounts, any other type the card's movements. Both statements take the card's
                // id and give one column.
                Stmt& balance = card.integer(3) == 3 ? package : money;
                balance.bind(1, id);
                if (balance.step()) {
                    checksumPlain += balance.real(0);
                    balance.reset();
                }
                for (std::int64_t a : {card.integer(6), credit}) {
                    if (!a)
                        continue;
                    account.bind(1, a);
                    if (account.step()) {
                        checksumPlain += account.real(0);
                        account.reset();
                    }
                }
            }
        }
    });
    char what[64];
    std::snprintf(what, sizeof what, "swipe: %d cards", o.cards);
    // The sale bill's own read of a swiped card (the usable card of the
    // number, the columns the front desk shows): the swipe itself.
    double checksumDesk = 0;
    // Timed apart from the full read above, because this is the lookup the sale bill makes. Its
    // median is the one held against the target.
    const double desk = medianMs(o.rounds, [&] {
        checksumDesk = 0;
        for (const std::string& n : numbers) {
            const QVariantMap r = DM_Member->FindUsableCard(QString::fromStdString(n));
            checksumDesk += r.value(QStringLiteral("Balance")).toDouble();
        }
    });
    row(what, desk, plain, "<= 1.2x");
    row("  the full card read of the card windows", own, plain, "-");
    if (checksumDesk < 0)
        std::printf("  (negative balances read at the front desk)\n");

    // Where the difference lies: the desk's own statement run through
    // SQLite directly, prepared once, and the card windows' statement
    // prepared for every card.
    auto readAll = [](Stmt& q) {
        // Takes every column of every row as text, so that the time includes handing the values
        // over and not merely stepping through the rows.
        double sum = 0;
        while (q.step())
            for (int c = 0; c < q.columns(); ++c)
                sum += double(q.text(c).size());
        return sum;
    };
    // Prepared outside the clock, so a round has only binding and reading in it. What the desk's
    // own figure takes beyond this one is spent above SQLite.
    Stmt once(db.handle(), TDM_Member::UsableCardSql().toStdString());
    const double preparedOnce = medianMs(o.rounds, [&] {
        for (const std::string& n : numbers) {
            once.bind(1, n);
            readAll(once);
        }
    });
    // The card condition is added with "and", so the module's statement has to end inside a where
    // clause and call the card table "a". The status filter follows as further text of the same
    // clause.
    const std::string cardSql = (TDM_Member::GetMemberCardSql() + QStringLiteral(" and a.vhrCardNO = ?") +
                                 TDM_Member::CardStatusFilter())
                                    .toStdString();
    const double preparedEach = medianMs(o.rounds, [&] {
        for (const std::string& n : numbers) {
            // Built inside the loop on purpose: the time SQLite needs to parse and plan the
            // statement is then counted once per card.
            Stmt each(db.handle(), cardSql);
            each.bind(1, n);
            readAll(each);
        }
    });
    row("  the desk's statement alone, through SQLite", preparedOnce, plain, "(cause)");
    row("  the windows' statement, prepared each time", preparedEach, plain, "(cause)");
    // The two sums may differ by one percent of the plain one, so a plain sum of 200,000 allows
    // 2,000. The lower bound of 1.0 keeps the allowance above zero when the plain sum is close to
    // nothing. A larger difference is reported but does not stop the run.
    if (std::abs(checksumOwn - checksumPlain) > 0.01 * std::max(1.0, std::abs(checksumPlain)))
        std::printf("  (the two sides read different values: %.2f and %.2f)\n", checksumOwn, checksumPlain);
    // Divides the median of a whole round by its number of cards: 500 ms for 10,000 cards print as
    // 0.050 ms. The first figure is the sale bill's read, not the full read of the card windows.
    std::printf("  per card: %.3f ms and %.3f ms\n", desk / o.cards, plain / o.cards);
}

void search(const Options& o, Db& db)
{
    // A phone number's last four digits and a name's two initials of a
    // member in the middle of the list.
    const std::int64_t middle = std::max<std::int64_t>(1, db.scalar("select count(*) from Member_Info") / 2);
    Stmt one(db.handle(), "select vhrMobilePhone, vhrShortCode from Member_Info where intID = ?");
    one.bind(1, middle);
    // Used when no member has the middle id, so that both searches still run. They may then find
    // nothing.
    std::string phone = "1234", initials = "WL";
    if (one.step()) {
        // The last four characters of the number: 13912345678 has 11, so the text from position 7
        // on is "5678".
        phone = one.text(0).substr(one.text(0).size() - 4);
        initials = one.text(1);
        one.reset();
    }
    // The key is the name the quick find knows a field by, and the column is where the plain
    // statement looks. The two of a line must mean the same field, or the numbers of found members
    // will differ.
    const struct
    {
        const char* what;
        const char* key;
        const char* column;
        std::string value;
    } searches[] = {{"member search: phone tail", "MobilePhone", "vhrMobilePhone", phone},
                    {"member search: pinyin initials", "PYCode", "vhrShortCode", initials}};
    for (const auto& s : searches) {
        // A fresh model for each search, set up before the clock starts. The rounds measure
        // building the condition, opening the list and reading its rows.
        TSqlPageModel model;
        TMemberList::SetUp(&model);
        int found = 0;
        const double own = medianMs(o.rounds, [&] {
            // The quick find takes its condition as one text of key and value, such as
            // "MobilePhone=5678", and turns it into the where clause that the list is opened with.
            const TQueryWhere where = TMemberList::QuickFindCondition(
                QStringLiteral("%1=%2").arg(QLatin1String(s.key), QString::fromStdString(s.value)));
            TMemberList::Open(&model, where);
            found = model.rowCount();
            // Every found row read, as the plain side does.
            for (int r = 0; r < found; ++r)
                for (int c = 0; c < model.columnCount(); ++c)
                    (void)model.index(r, c).data();
        });
        // The two inner selects run for every member found: the number of cards not returned, and
        // the money left on the credit account. The column name comes from the table above and is
        // part of the text, while the searched value is bound.
        Stmt q(db.handle(),
               std::string("select m.*, (select count(*) from Member_CardInfo c where c.intMemberID = m.intID"
                           " and (c.vhrStatusReason is null or c.vhrStatusReason <> '退卡')) as CardCount,"
                           " (select a.decMoneySurplus from Member_Account a"
                           " where a.intID = m.intMemberCreditAccountID) as decMoneySurplus"
                           " from Member_Info m where coalesce(m.intIsDel, 0) = 0 and ") +
                   s.column + " like ? order by vhrCode");
        int plainFound = 0;
        const double plain = medianMs(o.rounds, [&] {
            // With a wildcard in front SQLite cannot use an index to find the rows, so every
            // member is looked at. It also means that "5678" is found in the middle of a number as
            // well as at its end.
            q.bind(1, "%" + s.value + "%");
            plainFound = 0;
            while (q.step()) {
                for (int c = 0; c < q.columns(); ++c)
                    (void)q.text(c);
                ++plainFound;
            }
        });
        char what[80];
        std::snprintf(what, sizeof what, "%s (%d found)", s.what, found);
        row(what, own, plain, "<= 2x");
        if (found != plainFound)
            std::printf("  (the plain search found %d)\n", plainFound);
    }
}

// ---------------------------------------------------------------- settling

struct SettleRig
{
    // The password prompt is a window: its answer is OK.
    TSaleBillCashierFunction cashier{
        [](int, int, TSaleBillSettle::TChecker, int, const QString&, const QString&) { return true; }};
    // Declared so that they go in the order the window lets them go.
    std::unique_ptr<TSvrItemEntryModel> items;
    // Holds plain pointers to the item model and the cashier. As the last owner declared it is
    // destroyed first, while both still exist.
    std::unique_ptr<TSaleBillController> bill;
    // This pointer and the next one lead to parts the controller owns. They are valid as long as
    // the bill is and must not be deleted.
    TBillMultiPay* pay = nullptr;
    TSaleBillSettle* settle = nullptr;

    SettleRig()
    {
        bill = std::make_unique<TSaleBillController>(true);
        items = std::make_unique<TSvrItemEntryModel>();
        items->SetConnection(DMSys->Connection());
        // The callbacks keep the address of this rig, so it has to stay where it was built and
        // must not be moved. They close the circle between the two objects: a changed line makes
        // the bill add up its totals, and a new line asks the bill for its price.
        items->OnTotalsChanged = [this] { bill->TotalsFromItemFrame(); };
        items->OnGetItemPrice = [this](int itemId, bool& discountable) {
            return bill->ItemPrice(itemId, discountable);
        };
        bill->SetItemModel(items.get());
        pay = &bill->Payment();
        settle = &bill->Settlement();
        bill->SetCashier(&cashier);
    }
};

// What is needed of a card picked for a bill. The program's side swipes the number and then checks
// the card and member ids it got, while the plain side writes all five values into its rows.
struct CardPick
{
    int card = 0, type = 0, member = 0;
    QString no, name;
};

// A money card with enough on it for the bill.
CardPick moneyCard(Db& db, Random& rnd)
{
    // Takes the first usable card at or above a given id. An account without a type counts as type
    // 1, the money account. The limit of 4000 leaves ample room for the 600 that a plain bill
    // takes from the card.
    Stmt q(db.handle(), "select c.intID, c.intCardTypeID, c.intMemberID, c.vhrCardNO, m.vhrName"
                        " from Member_CardInfo c join Member_Info m on m.intID = c.intMemberID"
                        " join Member_Account a on a.intMemberCardID = c.intID and coalesce(a.intType, 1) = 1"
                        " where c.intSaleType = 1 and c.intStatus = 0 and c.vhrStatusReason is null"
                        " and a.decMoneySurplus > 4000 and c.intID >= ? order by c.intID limit 1");
    const int cards = int(db.scalar("select count(*) from Member_CardInfo"));
    for (int attempt = 0; attempt < 50; ++attempt) {
        // A start close to the highest id may have no fitting card after it. With the last fitting
        // card at 9,950, a draw of 9,990 finds nothing and another start is drawn, up to 50 times
        // before giving up.
        q.bind(1, rnd.range(1, cards));
        if (q.step()) {
            CardPick p{int(q.integer(0)), int(q.integer(1)), int(q.integer(2)),
                       QString::fromStdString(q.text(3)), QString::fromStdString(q.text(4))};
            q.reset();
            return p;
        }
    }
    throw std::runtime_error("no money card with enough on it");
}

void settle(const Options& o, Db& db)
{
    header("settling a 5-line member bill");
    // One sequence serves both sides: the program's rounds draw their cards first, and the plain
    // side's cards come from the draws after them.
    Random rnd(11);
    // 3 services and 2 products of the catalogue, 2 employees.
    std::vector<int> services, products, employees;
    {
        // Skips the first 100 services by id and takes the next three, so the same items are sold
        // on every run. A catalogue that is too short gives fewer, which the check below the block
        // refuses.
        Stmt s(db.handle(),
               "select intID from ProductItem where intDataType = 0 order by intID limit 3 offset 100");
        while (s.step())
            services.push_back(int(s.integer(0)));
        Stmt p(db.handle(),
               "select intID from ProductItem where intDataType = 1 order by intID limit 2 offset 100");
        while (p.step())
            products.push_back(int(p.integer(0)));
        Stmt e(db.handle(), "select intID from Employee order by intID limit 2 offset 10");
        while (e.step())
            employees.push_back(int(e.integer(0)));
    }
    if (services.size() < 3 || products.size() < 2 || employees.size() < 2)
        throw std::runtime_error("the database has too few items or employees");

    // A salon sells from the shelf: each product gets a purchased lot to
    // take from when it has none left (both sides take from it). Without
    // one every sale would book negative stock that stays on the product.
    for (const int product : products) {
        const std::string id = std::to_string(product);
        // Looks for an audited purchase that was not backed out and still has at least 1000 units.
        // A purchase booked here brings 100,000, so later runs on the same database normally find
        // it and add none.
        if (db.scalar(
                "select count(*) from Material_Bill a join Material_BillEntry b on a.intID = b.intBillID"
                " where a.intIsAudit = 1 and (a.intBackOut is null or a.intBackOut = 0)"
                " and b.decStock >= 1000 and b.intMaterialID = " +
                id) > 0)
            continue;
        // Saved as the stock room saves a purchase, then audited by the
        // stock module: the lot and the product's stock totals.
        db.exec("begin immediate");
        db.exec("insert into Material_Bill (intBillType, vhrBillCode, dtmBillDate, intAccountYear,"
                " intAccountPeriod, intCustomOwnerID, intCustomEmployeeID, intCreateManID, vhrCreateMan,"
                " vhrOPType, intIsAudit, intBackOut) values (1, '" +
                DM_Material->NextBillCode().toStdString() +
                "', '2025-01-02 09:00:00', 2025, 1, 0, 0, 5, '收银员', '库房管理', 0, 0)");
        // Has to be read before the next insert, because SQLite keeps only the id of the latest
        // row inserted on the connection.
        const std::int64_t purchase = sqlite3_last_insert_rowid(db.handle());
        db.exec("insert into Material_BillEntry (intBillID, intMaterialID, decAmount, intProperty, decPrice,"
                " decTotal, decUnitChangeRate, decStock) values (" +
                std::to_string(purchase) + ", " + id + ", 100000, 1, 90, 9000000, 1, 100000)");
        // The stock module works on the program's own connection, not on this one. It can see the
        // purchase, and write to the database itself, only after this commit.
        db.exec("commit");
        if (!DM_Material->AuditBill(int(purchase)))
            throw std::runtime_error("the purchase of product " + id + " was not audited");
    }

    // The messenger belongs to the DeskModules object in the main function, which lives until all
    // parts have run.
    BenchMessenger* messenger = BenchMessenger::current;
    std::vector<double> ownTimes;
    int lastBill = 0;
    std::unique_ptr<StatementProfile> profile;
    // One round more than asked for: round 0 settles a real bill, but its time is not kept.
    for (int r = 0; r < o.rounds + 1; ++r) {
        // Made after the unmeasured round, so that the profile covers just the rounds whose times
        // are kept.
        if (r == 1 && o.profile)
            profile = std::make_unique<StatementProfile>(handleOf(DMSys->Connection()));
        // Off while the bill is put together. It is switched on right before the settle and off
        // right after it, so lookups made for the card, the items and the employees stay out of
        // the profile.
        if (profile)
            profile->on = false;
        // Every round gets its own controller and item model, so nothing of the previous bill is
        // left in them. Building and destroying them lies outside the measured time.
        SettleRig rig;
        const CardPick c = moneyCard(db, rnd);
        messenger->messages.clear();
        if (!rig.bill->NewBill())
            throw std::runtime_error("no new bill: " + messenger->messages.join(' ').toStdString());
        // The card as the cashier swipes it: the front desk reads it once.
        if (!rig.bill->Buyer().LoadCardByNumber(c.no) || rig.bill->GetCardID() != c.card ||
            rig.bill->Value(QStringLiteral("intBuyerID")).toInt() != c.member)
            throw std::runtime_error("the card was not taken: " +
                                     messenger->messages.join(' ').toStdString());
        for (int i = 0; i < 5; ++i) {
            const bool service = i < 3;
            rig.items->AddItem(service ? services[size_t(i)] : products[size_t(i - 3)]);
            // The line is posted before its key is read. The key then ties the employee rows to
            // this line, which is the last one in the model.
            rig.items->Post();
            const int key = rig.items->EntryAt(rig.items->EntryCount() - 1).KeyRef();
            // A service has two employees with 50 percent each and a product has one with 100, so
            // the shares of a line always add up to 100. A bill gets 3 x 2 + 2 x 1 = 8 employee
            // rows, the number the plain side writes as well.
            for (int e = 0; e < (service ? 2 : 1); ++e) {
                TEntryEmployee emp;
                emp.intEmployeeID = employees[size_t(e)];
                emp.vhrEmployeeCode = rig.items->EmployeeCode(emp.intEmployeeID);
                emp.vhrEmployeeName = rig.items->EmployeeName(emp.intEmployeeID);
                emp.bitIsAssigner = e == 0;
                emp.decTurnoverRate = service ? 50.0 : 100.0;
                rig.items->AppendEmployeeRow(key, emp);
            }
        }
        // Comes after all lines are entered, because the payment has to start from the finished
        // total. It leaves a first pay line, number 0, which becomes the card's part.
        rig.bill->ResetPayment();
        TBillMultiPayModel& m = rig.pay->Model();
        const Money total = rig.bill->MoneyValue(QStringLiteral("decAccountReceivable"));
        // Sixty percent rounded to the cent: a total of 1234.56 gives 74073.6, rounded 74074, so
        // 740.74.
        const Money onCard = Money::fromDouble(std::round(total.toDouble() * 60) / 100);
        m.SetCashMoney(0, onCard);
        const int cash = m.AppendLine();
        m.SetPayMode(cash, 1);
        // The cash part is what remains, 493.82 in the example above, and is not rounded by
        // itself. The two pay lines therefore add up to the total exactly.
        m.SetCashMoney(cash, total - onCard);
        messenger->messages.clear();
        if (profile)
            profile->on = true;
        // The clock covers the settle call alone. The bill, its lines and the payment are ready by
        // now, and the result is checked after the time is taken.
        const auto start = Clock::now();
        const bool settled = rig.settle->Settle();
        const double t = msSince(start);
        if (profile)
            profile->on = false;
        if (!settled)
            throw std::runtime_error("the bill was not settled: " +
                                     messenger->messages.join(' ').toStdString());
        if (r > 0) // the first warms the caches
            ownTimes.push_back(t);
        // Overwritten in each round, so after the loop it names the last bill, whose rows are
        // counted below.
        lastBill = rig.bill->BillId();
    }
    const double own = median(ownTimes);
    if (profile) {
        // Given the number of measured rounds, which is also the number of settles the profile has
        // seen.
        profile->print(25, o.rounds);
        profile.reset();
    }

    // What the settle wrote for its last bill, to write again plainly.
    std::printf(
        "  rows of one settled bill: %lld lines, %lld employee rows, %lld pay lines, %lld stock lines\n",
        (long long)db.scalar("select count(*) from Sale_BillEntry where intBillID = " +
                             std::to_string(lastBill)),
        (long long)db.scalar("select count(*) from Sale_EntryEmployee where intSaleBillID = " +
                             std::to_string(lastBill)),
        (long long)db.scalar("select count(*) from Sale_BillPayDetails where intBillID = " +
                             std::to_string(lastBill)),
        (long long)db.scalar("select count(*) from Material_BillEntry e join Material_Bill b on b.intID ="
                             " e.intBillID join Sale_Bill s on s.uGUID = b.uSaleBillGUID where s.intID = " +
                             std::to_string(lastBill)));

    // All statements of the plain side are prepared here, before its clock starts. The bill is
    // first written as not yet settled, with intIsAccount 0, and the last statement of the
    // transaction marks it as settled.
    Stmt bill(db.handle(),
              "insert into Sale_Bill (vhrBillCode, dtmFillDate, intBackOut, intBuyerType, intBuyerID,"
              " vhrBuyerName, vhrBuyerCardCode, intCardID, intCardTypeID, intFillManID, vhrFillMan,"
              " dtmCreateTime, decSaleTotal, decDiscountTotal, decPreferentialMoney,"
              " decAccountReceivable, decReceiveMoney, intIsAccount, uGUID)"
              " values (?, ?, 0, 3, ?, ?, ?, ?, ?, 5, '收银员', ?, ?, ?, 0, ?, ?, 0, ?)");
    Stmt entry(db.handle(),
               "insert into Sale_BillEntry (intBillID, intItemID, intItemType, vhrItemCode, vhrItemName,"
               " decAmount, decPrice, decTotal, decDiscount, decDiscountTotal) values (?, ?, ?, ?, ?, 1, ?,"
               " ?, 1, ?)");
    // One row for each employee on a line. It carries both the line's id and the bill's, so the
    // line has to be inserted first.
    Stmt people(db.handle(),
                "insert into Sale_EntryEmployee (intSaleEntryID, intEmployeeID, bitIsAssigner,"
                " decTurnoverMoney, decTurnoverRate, intSaleBillID, intGainType, decGainValue, decGainMoney)"
                " values (?, ?, ?, ?, ?, ?, 19, 10, ?)");
    // The last two values tie a payment to the points it earned: the id of the deposit and its
    // amount.
    Stmt pay(db.handle(),
             "insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney, intCardID,"
             " intCardDetailID, dtmPayTime, decRealMoney, intAddCentDetailID, decAddCent)"
             " values (1, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The points every payment earns: a deposit on the card's points
    // account (the card is its owner), its balance, and the pay line
    // pointing at the deposit.
    Stmt pointsAccount(db.handle(), "select intID from Member_Account where intType = 3 and intMemberID = ?"
                                    " order by intID limit 1");
    Stmt newPointsAccount(db.handle(), "insert into Member_Account (intType, intMemberID, vhrMemberCardNO)"
                                       " values (3, ?, 'CardCentAccount')");
    Stmt pointsIn(db.handle(),
                  "insert into Member_AccountDetail (intAccountID, intDataType, vhrOPType, vhrOPKey,"
                  " intProperty, decAccountMoney, decSurplus, decFundMoney, vhrOPMan, dtmOPDateTime)"
                  " values (?, 1, '账户充值', ?, 1, ?, ?, 0, '5', ?)");
    Stmt pointsLeft(db.handle(),
                    "update Member_Account set decMoneySurplus = coalesce(decMoneySurplus, 0) + ?"
                    " where intID = ?");
    // Writes the movement with direction -1 and a positive amount, which is how the balance sum of
    // the swipe expects money going out.
    Stmt debit(db.handle(),
               "insert into Member_AccountDetail (intAccountID, intDataType, vhrOPType, vhrOPKey,"
               " intProperty, decAccountMoney, vhrOPMan, dtmOPDateTime) values (?, 3, '前台收银', ?, -1, ?,"
               " '收银员', ?)");
    Stmt account(db.handle(), "select intID from Member_Account where intMemberCardID = ?"
                              " and coalesce(intType, 1) = 1");
    // The last value repeats the sale bill's uGUID. It is the link by which a stock bill is found
    // for its sale, as in the count of stock lines above.
    Stmt stock(db.handle(),
               "insert into Material_Bill (intBillType, vhrBillCode, dtmBillDate, intDepotID, vhrCreateMan,"
               " intIsAudit, intBackOut, vhrOPType, vhrOPKey, uSaleBillGUID) values (2, ?, ?, 1, '收银员', 1,"
               " 0, '前台销售', ?, ?)");
    // Written with a decStock of 0, so the search for an open lot, which wants more than 0, cannot
    // pick the line that has just been added.
    Stmt stockLine(db.handle(),
                   "insert into Material_BillEntry (intBillID, intMaterialID, decAmount, intProperty,"
                   " decPrice, decTotal, decStock) values (?, ?, 1, -1, ?, ?, 0)");
    Stmt mark(db.handle(),
              "update Sale_Bill set intIsAccount = 1, intAccountManID = 5, vhrAccountMan = '收银员',"
              " dtmAccountTime = ? where intID = ?");
    // The bill numbers: the sale bill's and each stock bill's next code, as
    // the program finds them (the longest, then highest, code of digits).
    Stmt saleCode(db.handle(), "select vhrBillCode from Sale_Bill where vhrBillCode <> ''"
                               " and vhrBillCode not glob '*[^0-9]*'"
                               " order by length(vhrBillCode) desc, vhrBillCode desc limit 1");
    // Length comes before value because the codes are text: compared as text alone, "99" would
    // rank above "100". Codes with anything but digits are left out.
    Stmt stockCode(db.handle(), "select vhrBillCode from Material_Bill where vhrBillCode <> ''"
                                " and vhrBillCode not glob '*[^0-9]*'"
                                " order by length(vhrBillCode) desc, vhrBillCode desc limit 1");
    // The ledger: a money card's sale debit and the account's balance.
    Stmt accountLeft(db.handle(),
                     "update Member_Account set decMoneySurplus = coalesce(decMoneySurplus, 0) - ?"
                     " where intID = ?");
    // The stock lots: the oldest open lot of each product gives the unit.
    Stmt lots(db.handle(), "select b.intID, b.decStock from Material_Bill a join Material_BillEntry b"
                           " on a.intID = b.intBillID where (a.intBackOut is null or a.intBackOut = 0)"
                           " and a.intIsAudit = 1 and b.decStock > 0 and b.intMaterialID = ?"
                           " order by a.intID, b.intID limit 1");
    Stmt lotLeft(db.handle(), "update Material_BillEntry set decStock = ? where intID = ?");
    Stmt lotUse(db.handle(), "insert into Material_ProductOutEntry (intProductID, intBillEntryID,"
                             " intOutBillEntryID, decOutAmount, dtmOutTime) values (?, ?, ?, 1, ?)");
    Stmt productLeft(db.handle(), "update ProductAccount set decAmount = coalesce(decAmount, 0) - 1"
                                  " where intProductID = ?");
    // The product's own stock totals.
    Stmt productTotals(db.handle(), "update ProductItem set decTotalAmount = coalesce(decTotalAmount, 0) - 1,"
                                    " decTotalMoney = coalesce(decTotalMoney, 0) - ? where intID = ?");
    // The highest code plus one, at the same width ("000005" → "000006").
    const auto nextCode = [](Stmt& q) {
        // A table without codes starts at "1". When the number grows a digit, as from "999" to
        // "1000", it is already longer than the old code and gets no zeros in front.
        std::string last = q.step() ? q.text(0) : std::string();
        // Ends the read after its first row, so that the statement can look again for the next
        // bill.
        q.reset();
        std::string next = std::to_string((last.empty() ? 0 : std::stoll(last)) + 1);
        if (next.size() < last.size())
            next.insert(0, last.size() - next.size(), '0');
        return next;
    };
    // The plain bills of earlier runs on the kept database keep their codes:
    // this run's follow them.
    int serial = int(db.scalar("select count(*) from Sale_Bill where vhrBillCode glob 'P[0-9]*'"));
    // The serial goes on from the number of plain bills already there. With 5 of them the first
    // round uses the first picked card and writes P6, the second round the second card and P7.
    const int firstSerial = serial;
    // The cards are picked before the clock runs, as on the program's side.
    std::vector<CardPick> picks;
    // A few more cards than rounds. The remainder taken when a card is chosen keeps the index
    // inside the list however often the body is called.
    for (int i = 0; i < o.rounds + 2; ++i)
        picks.push_back(moneyCard(db, rnd));
    const double plain = medianMs(o.rounds, [&] {
        const CardPick c = picks[size_t(serial - firstSerial) % picks.size()];
        const std::string code = "P" + std::to_string(++serial), at = "2025-12-31 20:00:00";
        // Takes the write lock at once and keeps all rows of the bill in one transaction, so that
        // a single commit at the end covers them.
        db.exec("begin immediate");
        // The result is dropped: the search for the next code is work the program does too, so it
        // belongs in the time, but this bill carries its own P code. Such a code has a letter in
        // it and is passed over when the next number is looked for.
        nextCode(saleCode);
        // Dated by its business day, as the front desk dates a bill.
        const std::int64_t id = bill.bind(1, code)
                                    .bind(2, "2025-12-31 00:00:00")
                                    .bind(3, c.member)
                                    .bind(4, c.name.toStdString())
                                    .bind(5, c.no.toStdString())
                                    .bind(6, c.card)
                                    .bind(7, c.type)
                                    .bind(8, at)
                                    .bind(9, 1000.0)
                                    .bind(10, 0.0)
                                    .bind(11, 1000.0)
                                    .bind(12, 1000.0)
                                    .bind(13, "{" + code + "}")
                                    .exec();
        for (int i = 0; i < 5; ++i) {
            const bool service = i < 3;
            const int item = service ? services[size_t(i)] : products[size_t(i - 3)];
            // exec() gives the id of the new row, which the employee rows below refer to. Five
            // lines of 200 make up the 1000 written on the bill.
            const std::int64_t e = entry.bind(1, id)
                                       .bind(2, item)
                                       .bind(3, service ? 1 : 2)
                                       .bind(4, "X")
                                       .bind(5, "item")
                                       .bind(6, 200.0)
                                       .bind(7, 200.0)
                                       .bind(8, 200.0)
                                       .exec();
            // Splits a service's 200 into 100 for each of two employees and gives a product's 200
            // to one, the same pattern as on the program's side.
            for (int k = 0; k < (service ? 2 : 1); ++k)
                people.bind(1, e)
                    .bind(2, employees[size_t(k)])
                    .bind(3, k == 0 ? 1 : 0)
                    .bind(4, service ? 100.0 : 200.0)
                    .bind(5, service ? 50.0 : 100.0)
                    .bind(6, id)
                    .bind(7, 10.0)
                    .exec();
        }
        // The card was picked by a join on the same kind of account, so a row is expected here.
        account.bind(1, c.card);
        std::int64_t acc = 0;
        if (account.step()) {
            acc = account.integer(0);
            account.reset();
        }
        const double onCard = 600.0;
        // The movement is written first because the card's pay line has to name it. The account's
        // stored balance is lowered by the same amount right after.
        const std::int64_t d = debit.bind(1, acc).bind(2, code).bind(3, onCard).bind(4, at).exec();
        accountLeft.bind(1, onCard).bind(2, acc).exec();
        pointsAccount.bind(1, c.card);
        std::int64_t points = 0;
        if (pointsAccount.step()) {
            points = pointsAccount.integer(0);
            pointsAccount.reset();
        } else {
            // A card without a points account gets one on its first payment. Later bills of the
            // same card find it by the query above.
            points = newPointsAccount.bind(1, c.card).exec();
        }
        // A pay line and the points it earns.
        const auto payLine = [&](int mode, double money, bool fromCard) {
            // A tenth of the payment in points, rounded to two decimals: 600 earn 60 and 400 earn
            // 40.
            const double earned = std::round(money * 10) / 100;
            // The deposit goes in before the pay line, which stores its id.
            const std::int64_t in =
                pointsIn.bind(1, points).bind(2, code).bind(3, earned).bind(4, earned).bind(5, at).exec();
            pointsLeft.bind(1, earned).bind(2, points).exec();
            pay.bind(1, id).bind(2, mode).bind(3, money);
            // SQLite keeps bound values when a statement is run again. Without the explicit nulls
            // the cash line would carry the card and the movement of the card payment before it.
            if (fromCard)
                pay.bind(4, c.card).bind(5, d);
            else
                pay.bindNull(4).bindNull(5);
            pay.bind(6, at).bind(7, money).bind(8, in).bind(9, earned).exec();
        };
        payLine(2, onCard, true);
        payLine(1, 400.0, false);
        // One stock-out bill per product line, as the program books them.
        for (int i = 0; i < 2; ++i) {
            // Asks for the next code separately for each stock bill. The second search sees the
            // first bill, although it is not committed yet, because both run on the same
            // connection.
            const std::int64_t out =
                stock.bind(1, nextCode(stockCode)).bind(2, at).bind(3, code).bind(4, "{" + code + "}").exec();
            const std::int64_t line =
                stockLine.bind(1, out).bind(2, products[size_t(i)]).bind(3, 90.0).bind(4, 90.0).exec();
            lots.bind(1, products[size_t(i)]);
            std::int64_t lot = 0;
            double left = 0;
            if (lots.step()) {
                lot = lots.integer(0);
                left = lots.real(1);
                lots.reset();
            }
            // With an open lot, one unit is taken from it, 100,000 becoming 99,999. Without one,
            // the new stock line itself is set to -1, so the missing unit is booked as negative
            // stock on the sale.
            lotLeft.bind(1, lot > 0 ? left - 1 : -1.0).bind(2, lot > 0 ? lot : line).exec();
            lotUse.bind(1, products[size_t(i)]).bind(2, line).bind(3, lot).bind(4, at).exec();
            productLeft.bind(1, products[size_t(i)]).exec();
            productTotals.bind(1, 90.0).bind(2, products[size_t(i)]).exec();
        }
        mark.bind(1, at).bind(2, id).exec();
        // Inside the measured time, because bringing the transaction to the disk is part of what a
        // settled bill costs.
        db.exec("commit");
    });
    row("settle: 5 lines, 60% card, rest cash", own, plain, "<= 2x");
}

// ---------------------------------------------------------------- back calculation

// The generator's bills: its salon ends on 2025-12-31 (the settling above
// adds bills of the day it runs).
const std::string kGeneratedBills = " where dtmFillDate < '2026-01-01'";

void backCalc(const Options& o, Db& db)
{
    // Each range is rebuilt by the program's module and then by one plain aggregate over the same
    // days. The plain side leaves its rows in the same table, which is why the module runs once
    // more at the end.
    header("back calculation of the daily item turnover");
    const QDate last = QDate::fromString(
        QString::fromStdString([&] {
            // The first ten characters of the stored time are its date: "2025-12-31 09:15:00"
            // gives "2025-12-31". Without any bill the text is no valid date and the part ends
            // with an error.
            Stmt s(db.handle(), "select substr(max(dtmFillDate), 1, 10) from Sale_Bill" + kGeneratedBills);
            std::string v = s.step() ? s.text(0) : std::string();
            s.reset();
            return v;
        }()),
        Qt::ISODate);
    if (!last.isValid())
        throw std::runtime_error("no bills to calculate");
    // Both ranges end with the last day of the bills. Going back 29 days and counting the last day
    // itself makes 30 days: for 2025-12-31 the month starts on 2025-12-02.
    const struct
    {
        const char* what;
        QDate start;
    } ranges[] = {{"back calculation: one day", last}, {"back calculation: one month", last.addDays(-29)}};
    for (const auto& r : ranges) {
        // The day after the last one, used as an end that is not itself included. That way bills
        // of any hour of the last day are taken in.
        const QDate end = last.addDays(1);
        const double own = medianMs(o.rounds, [&] {
            // The call only hands the work over, so the wait for its end belongs inside the clock.
            // Without it the figure would show no more than the start of the calculation.
            dm_BackCalc->RecalcDaysTurnover(r.start.startOfDay(), end.startOfDay());
            if (!dm_BackCalc->WaitForIdle(600000))
                throw std::runtime_error("the back calculation did not end");
        });
        // Times are stored as text with the year first and fixed widths, so comparing them as text
        // puts them in order of time.
        const std::string s = r.start.toString(Qt::ISODate).toStdString() + " 00:00:00";
        const std::string e = end.toString(Qt::ISODate).toStdString() + " 00:00:00";
        const double plain = medianMs(o.rounds, [&] {
            db.exec("begin immediate");
            // Clears the days before they are filled again. Otherwise every round would add the
            // same rows once more on top of those of the round before.
            db.exec("delete from Empl_DayItemTurnover where dtmDate >= '" + s + "' and dtmDate < '" + e +
                    "'");
            // One row per employee, item and day. A comparison is 1 or 0 in SQLite, so the sum of
            // "intBuyerSex = 2" counts the matching rows: three rows with 2, 1 and 2 give 2 and 1.
            // The case expressions send the money to the service or the product column by the
            // item's type.
            db.exec("insert into Empl_DayItemTurnover (intEmployeeID, intItemID, dtmDate, intGCount_M, "
                    "intGCount_F,"
                    " decServeTurnover, decProductTurnover, decServeGainMoney, decProductGainMoney, "
                    "intUploadMark)"
                    " select e.intEmployeeID, be.intItemID, substr(b.dtmFillDate, 1, 10) || ' 00:00:00',"
                    " sum(b.intBuyerSex = 2), sum(b.intBuyerSex <> 2),"
                    " round(sum(case when p.intDataType = 0 then e.decTurnoverMoney else 0 end), 4),"
                    " round(sum(case when p.intDataType = 1 then e.decTurnoverMoney else 0 end), 4),"
                    " round(sum(case when p.intDataType = 0 then e.decGainMoney else 0 end), 4),"
                    " round(sum(case when p.intDataType = 1 then e.decGainMoney else 0 end), 4), 0"
                    " from Sale_Bill b join Sale_BillEntry be on be.intBillID = b.intID"
                    " join Sale_EntryEmployee e on e.intSaleEntryID = be.intID"
                    " join ProductItem p on p.intID = be.intItemID"
                    " where b.dtmFillDate >= '" +
                    s + "' and b.dtmFillDate < '" + e +
                    "' and coalesce(b.intBackOut, 0) = 0"
                    " group by e.intEmployeeID, be.intItemID, substr(b.dtmFillDate, 1, 10)");
            db.exec("commit");
        });
        row(r.what, own, plain, "-");
    }
    // The plain side left rows of its own shape: the program's rows again.
    dm_BackCalc->RecalcDaysTurnover(last.addDays(-29).startOfDay(), last.addDays(1).startOfDay());
    // Waits until the program's rows are back, so the calculation does not run on into the parts
    // measured next. The 30 days include the single day, so one call restores both ranges.
    dm_BackCalc->WaitForIdle(600000);
}

// ---------------------------------------------------------------- size and backup

void size(const Options& o, Db& db)
{
    header("database size and backup");
    const QString file = databaseOf(o.dir);
    // Moves what still lies in the write-ahead log into the database file and empties the log.
    // Both the size and the plain file copy look at the main file alone and would miss those
    // pages.
    db.exec("pragma wal_checkpoint(truncate)");
    // The days from the first to the last bill with both counted, hence the added 1: bills of a
    // single day give 1 and not 0.
    const double days =
        double(db.scalar("select julianday(max(dtmFillDate)) - julianday(min(dtmFillDate)) + 1"
                         " from Sale_Bill" +
                         kGeneratedBills));
    const double mb = QFileInfo(file).size() / 1048576.0;
    // Scales the size to a year of 365.25 days: 200 MB over 730 days print as 100.1 MB per year.
    // At least one day is assumed, which avoids a division by zero.
    std::printf("%-44s %12.1f MB for %.0f days: %.1f MB per year\n", "database size", mb, days,
                mb / std::max(1.0, days) * 365.25);
    // Made inside the program folder, so the copies go to the same place as the database. The
    // folder and anything left in it are removed when this object goes out of scope.
    QTemporaryDir target(QDir(o.dir).absoluteFilePath(QStringLiteral("backup-XXXXXX")));
    if (!target.isValid())
        throw std::runtime_error("no folder for the backup copy");
    // Counts on through both measurements, so each copy gets a new name. QFile::copy does not
    // overwrite a file that is already there.
    int n = 0;
    const double own = medianMs(o.rounds, [&] {
        const QString copy = target.filePath(QStringLiteral("b%1.mdbbak").arg(++n));
        // Only a return value of 1 counts as a finished backup. Deleting the copy falls inside the
        // measured time on both sides, so it does not favour either.
        if (BackupDatabaseFile(copy) != 1)
            throw std::runtime_error("the backup copy failed");
        QFile::remove(copy);
    });
    const double plain = medianMs(o.rounds, [&] {
        const QString copy = target.filePath(QStringLiteral("c%1.mdb").arg(++n));
        if (!QFile::copy(file, copy))
            throw std::runtime_error("the file copy failed");
        QFile::remove(copy);
    });
    row("backup copy (against copying the file)", own, plain, "<= 1.5x the file copy");
}

// ---------------------------------------------------------------- member list

// Notes when a widget has painted.
class PaintWatch : public QObject
{
public:
    // Goes from false to true once and is not set back, so a watch serves for one first painting.
    bool painted = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // A filter sees the event before the widget does, so this is set as the painting starts.
        // The waiting loop looks at it after processEvents has returned, and by then the painting
        // is done.
        if (e->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(o, e);
    }
};

// The child process of the list figures: the modules up and a main window
// shown, then the member list opened; writes "name value" lines.
int listChild(int argc, char** argv)
{
    // Qt picks its platform when the application object is built, so this has to be set before
    // that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString dir;
    // Stops one short of the end, so there is always an argument after the one compared.
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--dir")
            dir = QString::fromLocal8Bit(argv[i + 1]);
    try {
        DeskModules modules(dir);
        // A main window with text on it: the fonts are loaded before the
        // list opens, as they are in the program.
        QMainWindow main;
        main.resize(1024, 700);
        for (const char* menu : {"系统", "顾客", "会员卡", "消费", "报表"})
            main.menuBar()->addMenu(QString::fromUtf8(menu));
        main.setCentralWidget(new QLabel(QStringLiteral("顾客信息管理 会员卡信息管理 消费单"), &main));
        main.statusBar()->showMessage(QStringLiteral("收银员"));
        main.show();
        // Keeps handling events for 300 ms, so that painting and other work still waiting in the
        // queue is done before the memory is read.
        const auto settle = [&] {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 300)
                app.processEvents(QEventLoop::AllEvents, 20);
        };
        settle();
        // Taken with the modules up and the main window painted. The difference to the later
        // reading is then what the list window added.
        const long before = residentKb();

        QElapsedTimer timer;
        // Started before the window is constructed, so the first figure includes building it,
        // loading its data and painting it.
        timer.start();
        TfrmMemberList list(0, &main);
        QTableView* grid = list.Grid();
        PaintWatch watch;
        // A table view paints its cells on its viewport and not on itself, so the viewport is
        // watched. The filter is in place before show(), so the first painting cannot be missed.
        grid->viewport()->installEventFilter(&watch);
        list.show();
        while (!watch.painted) {
            app.processEvents(QEventLoop::AllEvents, 20);
            if (timer.elapsed() > 600000)
                throw std::runtime_error("the member list was never painted");
        }
        const double first = double(timer.nsecsElapsed()) / 1e6;
        settle();
        const long after = residentKb();
        // The parent splits each line at its blank and looks the figures up by these names, so a
        // name changed here must be changed in memberList() as well. The memory is read in KB and
        // written in MB.
        std::printf("rows %d\nfirst %.3f\nrss %.3f\n", list.RowCount(), first, (after - before) / 1024.0);

        // A key on the grid and the rows it brings painted at once.
        const auto press = [&](int key, Qt::KeyboardModifiers modifiers) {
            // sendEvent returns after the key has been handled, and repaint paints at once instead
            // of queueing the painting. Both are therefore finished when the time is read.
            timer.restart();
            QKeyEvent down(QEvent::KeyPress, key, modifiers);
            QApplication::sendEvent(grid, &down);
            grid->viewport()->repaint();
            return double(timer.nsecsElapsed()) / 1e6;
        };
        grid->setFocus();
        std::vector<double> pages;
        // The steps from here on build on each other: 60 pages down from the top, then to the last
        // row, 20 pages up from there and back to the first row. Changing their order changes what
        // each of them measures.
        for (int i = 0; i < 60; ++i)
            pages.push_back(press(Qt::Key_PageDown, Qt::NoModifier));
        std::printf("page %.3f\npageworst %.3f\n", median(pages),
                    *std::max_element(pages.begin(), pages.end()));
        std::printf("end %.3f\n", press(Qt::Key_End, Qt::ControlModifier));
        std::vector<double> ups;
        for (int i = 0; i < 20; ++i)
            ups.push_back(press(Qt::Key_PageUp, Qt::NoModifier));
        std::printf("pageup %.3f\n", *std::max_element(ups.begin(), ups.end()));
        std::printf("home %.3f\n", press(Qt::Key_Home, Qt::ControlModifier));
        timer.restart();
        // Jumps by the scroll bar alone, without moving the current row as the keys do. Rows in
        // the middle have to be brought in without passing the ones between.
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() / 2);
        grid->viewport()->repaint();
        std::printf("middle %.3f\n", double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        // Sets the header's sort mark on the second column, which sends the header's signal for a
        // changed order without a mouse event.
        grid->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
        grid->viewport()->repaint();
        std::printf("sort %.3f\n", double(timer.nsecsElapsed()) / 1e6);
        std::fflush(stdout);
        // Checked after the figures are written. An empty list ends the child with an error, and
        // the parent then drops its output, so quick times of an empty window are not reported.
        if (list.RowCount() == 0 || list.StatusText()->text().isEmpty())
            throw std::runtime_error("the member list shows no members");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

void memberList(const Options& o)
{
    header("member list window (offscreen; above a shown main window)");
    // One value per kept round under each name the child writes.
    QMap<QString, std::vector<double>> figures;
    int rows = 0;
    // A first opening warms the file cache (not for a single round, which
    // only shows that it works).
    for (int r = 0; r < o.rounds + (o.rounds > 1 ? 1 : 0); ++r) {
        // Each round starts a new process, so the first opening and the added memory are measured
        // without anything left over from an earlier window.
        QProcess p;
        // Keeps error text apart from the figures, which are read from the standard output alone.
        p.setProcessChannelMode(QProcess::SeparateChannels);
        // Starts this same program again. The main function looks for "--list-child" as the first
        // argument only, so it has to stay in front.
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--list-child"), QStringLiteral("--dir"), o.dir});
        // Allows 900 seconds, longer than the 600 the child itself waits for its first painting,
        // so the child can report that failure in its own words. The end of its error text goes
        // into the exception.
        if (!p.waitForFinished(900000) || p.exitCode() != 0)
            throw std::runtime_error("the member list child failed: " +
                                     p.readAllStandardError().right(2000).toStdString());
        if (o.rounds > 1 && r == 0)
            continue;
        for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
            // Anything that is not exactly a name and a value is passed over, including the empty
            // text after the last line break.
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() != 2)
                continue;
            if (parts.at(0) == "rows")
                rows = parts.at(1).toInt();
            else
                figures[QString::fromLatin1(parts.at(0))].push_back(parts.at(1).toDouble());
        }
    }
    char what[80];
    std::snprintf(what, sizeof what, "member list: first page shown, %d rows (ms)", rows);
    figure(what, median(figures.value("first")), "<= 300 ms");
    figure("member list: memory added (MB)", median(figures.value("rss")), "<= 80 MB");
    figure("member list: page down (ms, median of 60)", median(figures.value("page")), "< 100 ms");
    // Each child gives its slowest page, and this is the median of those over the rounds, not the
    // slowest of them all.
    figure("member list: slowest page down (ms)", median(figures.value("pageworst")), "< 100 ms");
    figure("member list: to the last row, Ctrl+End (ms)", median(figures.value("end")), "< 100 ms");
    figure("member list: slowest page up from the end (ms)", median(figures.value("pageup")), "< 100 ms");
    figure("member list: back to the first row (ms)", median(figures.value("home")), "< 100 ms");
    figure("member list: scroll bar to the middle (ms)", median(figures.value("middle")), "< 100 ms");
    figure("member list: ordered by name, title click (ms)", median(figures.value("sort")), "-");
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before the branch below, so the child process of the member list gets it as well.
    DbTime::ReadTimeZoneOnce();
    // Decided before an application object exists: the child needs a QApplication for its windows,
    // and a process may have only one application object.
    if (argc > 1 && QByteArray(argv[1]) == "--list-child")
        return listChild(argc, argv);
    QCoreApplication app(argc, argv);
    try {
        const Options o = parse(app.arguments());
        // Checked before anything is opened, so that a wrong folder ends with a hint to run the
        // generator.
        if (!QFileInfo::exists(databaseOf(o.dir)))
            throw std::runtime_error("no database in " + o.dir.toStdString() +
                                     ": run korvane-bench-gen first");
        // The parts reach the modules through their global names, so this object has to live until
        // the last part is done. The plain side gets a connection of its own to the same file in
        // the next line.
        DeskModules modules(o.dir);
        Db db(databaseOf(o.dir));
        std::printf("%s: %lld members, %lld cards, %lld bills\n", qPrintable(databaseOf(o.dir)),
                    (long long)db.scalar("select count(*) from Member_Info"),
                    (long long)db.scalar("select count(*) from Member_CardInfo"),
                    (long long)db.scalar("select count(*) from Sale_Bill"));
        // Without --only every part is wanted, otherwise just the one whose name matches exactly.
        const auto wanted = [&](const char* part) {
            return o.only.isEmpty() || o.only == QLatin1String(part);
        };
        if (wanted("swipe"))
            swipe(o, db);
        if (wanted("search"))
            search(o, db);
        if (wanted("settle"))
            settle(o, db);
        if (wanted("backcalc"))
            backCalc(o, db);
        if (wanted("size"))
            size(o, db);
        // Needs no connection from here, since its child process opens the folder by itself.
        if (wanted("list"))
            memberList(o);
        return 0;
    } catch (const std::exception& e) {
        // Any failure in a part ends the whole run here with its message and exit code 1. The
        // figures of the parts before it are already printed.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
