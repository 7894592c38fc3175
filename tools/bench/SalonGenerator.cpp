// The database of a salon that has run for years, for the benchmarks and
// for the tests that compare the reports' figures on many days of business.
//
// The rows are written straight through SQLite, many at a time, but each is
// one the program writes itself, column by column: a bill as the front desk
// saves and settles it (lines of type 1 for services and 2 for products,
// totals that add up its lines, pay lines as the settle books them), the
// ledger's movements and matches as core's ledger and the member module
// book them, the accounts' stored balances as the ledger recalculates them
// after each booking, a sale-out bill per product line taking from the
// stock room's lots, top-ups and card operations as the card windows make
// them. The generator keeps what it needs of each account and lot in
// memory, so the balances it stores are those the rows give.
#include "tools/bench/SalonGenerator.h"

#include "tools/bench/BenchSupport.h"

#include "commission/dm_BackCalc.h"
#include "core/DbSchema.h"
#include "core/Money.h"
#include "core/MoneyRounding.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <optional>

namespace Bench {

namespace {

const QDate kLastDay(2025, 12, 31);
// The cashier who does the work: the ledger's own bookings name him by his
// id, the member module's and the bills by his name.
const char* const kUserName = "收银员";
const char* const kUserMark = "5";

const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周",
                                 "徐", "孙", "马", "朱", "胡", "郭", "何", "林", "罗", "高"};
const char* const kSurnameInitials = "WLZLCYHZWZXSMZHGHLLG";
const char* const kGiven[] = {"丽", "静", "敏", "婷", "娜", "芳", "伟", "强", "磊", "洋",
                              "艳", "勇", "军", "杰", "娟", "涛", "明", "超", "秀", "霞"};
const char* const kGivenInitials = "LJMTNFWQLYYYJJJTMCXX";

// The card types: code, name, kind (1 money, 2 times, 3 package), discount
// and whether money may be taken back out.
struct CardType
{
    const char* code;
    const char* name;
    int saleType;
    double discount;
    bool withdrawal;
};
const CardType kCardTypes[] = {{"001", "金卡", 1, 0.8, true},
                               {"002", "银卡", 1, 0.9, true},
                               {"003", "普通卡", 1, 1.0, false},
                               {"004", "次卡", 2, 1.0, false},
                               {"005", "套餐卡", 3, 0.85, true}};
// A times card buys one time for every 100.
constexpr int kTimeMoney = 100;
// Points a card earns on 100 of money paid.
constexpr double kPointsRate = 10;
// The commission rate of card issues and top-ups, in percent.
constexpr double kCardGainRate = 3;

std::string stamp(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

// The midnight that opens a business day, as bill dates keep it.
std::string dayStart(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd")).toStdString() + " 00:00:00";
}

// A code of the numbering rules: the counter in at least width digits.
std::string counter(long n, int width)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*ld", width, n);
    return buf;
}

int digits(long n)
{
    return int(std::to_string(n).size());
}

// ---------------------------------------------------------------- the ledger in memory

// A deposit that still holds money: its amount, paid part, what is left of
// it and the paid shares its matches took.
struct Deposit
{
    std::int64_t id = 0;
    Money amount, fund, left, shared;

    Money paidHeld(Money held) const { return fund.mulRatio(held.raw(), amount.raw()); }
};

// An account as the ledger keeps it: its balance (no opening value, so the
// sum of its movements) and its deposits that still hold money, oldest
// first. stored: a booking has stored its balances.
struct Account
{
    std::int64_t id = 0;
    int type = 1;
    Money balance;
    std::deque<Deposit> open;
    bool stored = false;
    bool consumed = false;

    // The paid part the open deposits hold.
    Money paidPart() const
    {
        Money paid;
        for (const Deposit& d : open)
            paid += d.paidHeld(d.left);
        return paid;
    }
};

struct Member
{
    int id = 0;
    std::string code, name, phone;
    int sex = 1; // 1 woman, 2 man, as the bills keep it
    Account credit;
};

struct Card
{
    int id = 0;
    int member = 0; // index into the members
    int type = 0;   // index into the card types
    std::string no;
    bool returned = false;
    Account money; // a money or time card's account, a package's stored value
    Account points;
    int times = 0;
};

struct Item
{
    int id = 0;
    int kind = 0; // the item's data type: 0 service, 1 product
    Money price, cost;
    std::string code, name, category, packSize;
    double gainRate = 0;
};

// A purchased line that still holds units.
struct Lot
{
    std::int64_t entry = 0;
    double left = 0;
};

// A line of a bill as the front desk computed it.
struct Line
{
    const Item* item = nullptr;
    double amount = 1;
    Money total, discounted;
};

// A pay line of a bill as the settle writes it.
struct PayRow
{
    int mode = 1;
    Money pay;
    std::optional<Money> cash, moneyCardSurplus, addCent, bandSurplus;
    std::optional<int> payTime, timeCardSurplus;
    std::optional<double> centSurplus, centDesc, centRate;
    std::int64_t cardDetail = 0, cardId = 0, addCentDetail = 0;
    std::string cardNo, memberName;
    Money real, account;
};

class Generator
{
public:
    Generator(double scale, std::uint64_t seed, Db& db)
        : m_scale(scale), m_db(db), m_rnd(seed), m_guids(seed ^ 0x5DEECE66Dull)
    {}

    void run(bool quiet)
    {
        m_days = std::max(3, int(std::lround(3650 * m_scale)));
        m_first = kLastDay.addDays(1 - m_days);
        const int members = std::max(20, int(std::lround(200000 * m_scale)));
        const int cards = std::max(25, int(std::lround(250000 * m_scale)));
        const int bills = std::max(50, int(std::lround(1000000 * m_scale)));

        // The numbering rules' counters are six digits long in a new
        // database; a shop that outgrows them lengthens them. A bill has at
        // most 8 product lines, each a sale-out bill of its own.
        m_billCodeWidth = std::max(6, digits(bills + 100000));
        m_stockCodeWidth = std::max(6, digits(8L * bills + m_days * 4L + 100000));
        m_db.exec("begin");
        m_db.exec("update BasicData_SystemProfile set vhrExplanation = '" + std::to_string(m_billCodeWidth) +
                  "' where vhrCategory = 'USERSET' and vhrKey = '前台收银单据号'");
        m_db.exec("update BasicData_SystemProfile set vhrExplanation = '" + std::to_string(m_stockCodeWidth) +
                  "' where vhrCategory = 'USERSET' and vhrKey = '库房单据号'");
        // The stock module converted the old stock data long ago.
        m_db.exec("insert or replace into BasicData_SystemProfile (intID, vhrCategory, vhrKey, vhrValue)"
                  " values (402, 'Material', 'UpgradeMaterialDB', '2009-03-16')");
        prepare();
        baseData();
        purchase(m_first.addDays(-1), 9 * 3600, m_products, 60);
        people(members, cards);
        sales(bills);
        finishAccounts();
        finishStock();
        m_db.exec("commit");
        RebuildDayTurnover(m_db);
        if (!quiet)
            std::printf("%d days from %s: %d members, %d cards, %d bills, %lld lines, %lld ledger rows,"
                        " %lld stock bills\n",
                        m_days, qPrintable(m_first.toString(Qt::ISODate)), members, cards, bills,
                        (long long)m_db.scalar("select count(*) from Sale_BillEntry"),
                        (long long)m_db.scalar("select count(*) from Member_AccountDetail"),
                        (long long)m_db.scalar("select count(*) from Material_Bill"));
    }

private:
    // ---------------------------------------------------------------- statements
    void prepare()
    {
        const auto stmt = [this](std::unique_ptr<Stmt>& s, const char* sql) {
            s = std::make_unique<Stmt>(m_db.handle(), sql);
        };
        stmt(m_detail, "insert into Member_AccountDetail (intAccountID, intDataType, vhrOPType, vhrOPKey,"
                       " intProperty, decAccountMoney, intAccountTime, decFundMoney, decSurplus,"
                       " dtmOPDateTime, vhrOPMan) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        stmt(m_match, "insert into member_accountpaymoneydetails (intADID, intPayADID, decMoney,"
                      " decFundMoney) values (?, ?, ?, ?)");
        stmt(m_remainder, "update Member_AccountDetail set decSurplus = ? where intID = ?");
        stmt(m_paidPart, "update Member_AccountDetail set decFundMoney = ? where intID = ?");
        stmt(m_newAccount, "insert into Member_Account (intType, intMemberCardID, intMemberID,"
                           " vhrMemberCardNO, dtmStartTime) values (?, ?, ?, ?, ?)");
        stmt(m_saveBill, "insert into SaveMoneyBill (dtmCreateTime, uGUID, vhrCode, intMemberCardID,"
                         " vhrMemberCardNO, vhrMemberCardType, vhrMemberName, intSaleType, decFUNDMoney,"
                         " decAccountMoney, intTime, decFundSurplus, decAccountSurplus, intTimeSurplus,"
                         " intCreateManID, vhrCreateMan, dtmBillDate)"
                         " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 5, '收银员', ?)");
        stmt(m_topUpPay, "insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney,"
                         " intExtraID, intPosOperateID, intCardDetailID, dtmPayTime, vhrGUID)"
                         " values (2, ?, ?, ?, ?, null, ?, ?, ?)");
        stmt(m_operation,
             "insert into Card_OperateRecords (intType, intCardID, vhrCardNo, vhrCardType, decMoney,"
             " dtmTime, dtmBillDate) values (?, ?, ?, ?, ?, ?, ?)");
        stmt(m_operationGain,
             "insert into Member_CardOperateGainDetails (intCORID, intGainType, intEmployeeID, intCardID,"
             " vhrCardNo, vhrCardTypeName, decAmount, decGainRate, decGainValue, decGainMoney, dtmTime,"
             " bitValid) values (?, ?, ?, ?, ?, ?, ?, ?, null, ?, ?, 1)");
        stmt(m_cardTimes, "update Member_CardInfo set intTime = ? where intID = ?");
        stmt(m_stockBill,
             "insert into Material_Bill (intBillType, vhrBillCode, dtmBillDate, intAccountYear, "
             "intAccountPeriod,"
             " intCustomOwnerID, vhrCustomOwnerCode, vhrCustomOwnerName, intCustomEmployeeID,"
             " vhrCustomEmployeeName, intCreateManID, vhrCreateMan, intIsAudit, intAuditManID, vhrAuditMan,"
             " intBackOut, vhrOPType, vhrOPKey, uSaleBillGUID) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 5,"
             " '收银员', 1, 5, '收银员', 0, ?, ?, ?)");
        stmt(m_stockLine,
             "insert into Material_BillEntry (intBillID, intMaterialID, vhrMaterialCode,"
             " vhrMaterialName, vhrMaterialType, vhrSpec, decAmount, intProperty, decPrice,"
             " decTotal, decUnitChangeRate, decStock) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?)");
        stmt(m_lotLeft, "update Material_BillEntry set decStock = ? where intID = ?");
        stmt(m_lotUse,
             "insert into Material_ProductOutEntry (intProductID, intBillEntryID, intOutBillEntryID,"
             " decOutAmount, dtmOutTime) values (?, ?, ?, ?, ?)");
    }

    // ---------------------------------------------------------------- base
    void baseData()
    {
        Stmt base(m_db.handle(), "insert into BaseData (intParentID, intType, vhrCode, vhrName, intShowNO,"
                                 " bitIsStoped) values (?, 2, ?, ?, ?, 0)");
        static const char* const jobs[] = {"店长", "发型师", "助理", "美容师", "技师", "收银员"};
        for (int j = 0; j < 6; ++j)
            m_jobs.push_back(int(base.bind(1, 2)
                                     .bind(2, "ZW0" + std::to_string(j + 1))
                                     .bind(3, jobs[j])
                                     .bind(4, j + 1)
                                     .exec()));

        Stmt emp(m_db.handle(),
                 "insert into Employee (vhrCode, vhrName, intJobID, bitIsDel, vhrSex, intStatus,"
                 " dtmWork, vhrMobile) values (?, ?, ?, 0, ?, 0, ?, ?)");
        for (int e = 0; e < 60; ++e) {
            char code[16];
            std::snprintf(code, sizeof code, "%04d", e + 1);
            const std::string name =
                std::string(kSurnames[e % 20]) + kGiven[(e * 7) % 20] + kGiven[(e * 3 + 1) % 20];
            m_employees.push_back(
                int(emp.bind(1, code)
                        .bind(2, name)
                        .bind(3, m_jobs[size_t(e % 6)])
                        .bind(4, e % 3 ? "女" : "男")
                        .bind(5, m_first.addDays(-m_rnd.range(30, 2000)).toString(Qt::ISODate).toStdString())
                        .bind(6, phone())
                        .exec()));
            m_employeeCodes.push_back(code);
            m_employeeNames.push_back(name);
        }

        // Items: a commission rate of their own (rate type 19) for whoever
        // has no setting of his own or of his job.
        Stmt item(m_db.handle(),
                  "insert into ProductItem (vhrCode, vhrName, intDataType, intProItemType, bitIsStop,"
                  " intNotSell, decOutPrice, vhrShortCode, vhrSpec, intGainType, decGainValue,"
                  " decCostPrice) values (?, ?, ?, ?, 0, 0, ?, ?, ?, 19, ?, ?)");
        static const char* const services[] = {"洗剪吹",   "烫发", "染发", "护理",
                                               "面部护理", "按摩", "美甲", "头皮养护"};
        static const char* const products[] = {"洗发水", "护发素", "发蜡", "面膜", "精华液", "爽肤水"};
        // The item categories: one per kind of service and of product.
        std::vector<int> serviceCategories, productCategories;
        for (int c = 0; c < 8; ++c)
            serviceCategories.push_back(int(base.bind(1, 3)
                                                .bind(2, "FW0" + std::to_string(c + 1))
                                                .bind(3, services[c])
                                                .bind(4, c + 1)
                                                .exec()));
        for (int c = 0; c < 6; ++c)
            productCategories.push_back(int(base.bind(1, 4)
                                                .bind(2, "CP0" + std::to_string(c + 1))
                                                .bind(3, products[c])
                                                .bind(4, c + 1)
                                                .exec()));
        for (int i = 0; i < 2000; ++i) {
            Item it;
            it.kind = i < 800 ? 0 : 1;
            char code[16];
            std::snprintf(code, sizeof code, "%04d", i + 1);
            it.code = code;
            it.category = it.kind ? products[i % 6] : services[i % 8];
            it.name = it.category + std::to_string(i + 1);
            it.packSize = it.kind ? "500ml" : "";
            it.price = Money::fromInt(it.kind ? 20 + 10 * m_rnd.range(0, 48) : 30 + 10 * m_rnd.range(0, 77));
            it.cost = it.kind ? it.price.mul(0.45).rounded2() : Money();
            it.gainRate = it.kind ? 5 : 15;
            it.id = int(
                item.bind(1, it.code)
                    .bind(2, it.name)
                    .bind(3, it.kind)
                    .bind(4, it.kind ? productCategories[size_t(i % 6)] : serviceCategories[size_t(i % 8)])
                    .bind(5, it.price.toDouble())
                    .bind(6, it.code)
                    .bind(7, it.packSize)
                    .bind(8, it.gainRate)
                    .bind(9, it.cost.toDouble())
                    .exec());
            m_items.push_back(it);
        }
        for (size_t i = 800; i < m_items.size(); ++i)
            m_products.push_back(int(i));
        m_lots.resize(m_items.size());
        m_stock.assign(m_items.size(), 0.0);

        // Commission: each job's rate for every service, and a personal row
        // for a tenth of the pairs of an employee and a service, for bills
        // without a card (the kind every bill is looked up by while the
        // shop does not tell the kinds apart).
        Stmt job(m_db.handle(),
                 "insert into GainItemJob (intJobID, intItemID, intBillKind, decBeginTurnover,"
                 " decEndTurnover, intGainType, decGainValue, intItemType) values (?, ?, 1, 0, 0, 19, ?, 0)");
        for (int j : m_jobs)
            for (int i = 0; i < 800; ++i) {
                const double rate = double(m_rnd.range(8, 30));
                job.bind(1, j).bind(2, m_items[size_t(i)].id).bind(3, rate).exec();
                m_jobRates[{j, i}] = rate;
            }
        Stmt own(m_db.handle(),
                 "insert into GainItem (intEmployeeID, intItemID, intBillKind, decBeginTurnover,"
                 " decEndTurnover, intGainType, decGainValue, intItemType) values (?, ?, 1, 0, 0, 19, ?, 0)");
        for (size_t e = 0; e < m_employees.size(); ++e)
            for (int i = 0; i < 800; i += 10) {
                const int index = i + m_rnd.range(0, 9);
                const double rate = double(m_rnd.range(10, 35));
                own.bind(1, m_employees[e]).bind(2, m_items[size_t(index)].id).bind(3, rate).exec();
                m_ownRates[{int(e), index}] = rate;
            }

        Stmt type(m_db.handle(), "insert into Member_CardType (vhrCode, vhrName, intSaleType, decDiscount,"
                                 " decJFRate, decAccountMinimumMoney, intIsStop, intShowNO, intIsWithdrawal,"
                                 " decTimeMoney, decTimeRate) values (?, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?)");
        Stmt typeGain(m_db.handle(), "insert into Member_CardTypeGainSetting (intCardTypeID, intJobID,"
                                     " decCreateCardGain2, decSufficientGain) values (?, ?, ?, ?)");
        for (int t = 0; t < 5; ++t) {
            const CardType& c = kCardTypes[t];
            type.bind(1, c.code)
                .bind(2, c.name)
                .bind(3, c.saleType)
                .bind(4, c.discount)
                .bind(5, kPointsRate)
                .bind(6, t + 1)
                .bind(7, c.withdrawal ? 1 : 0);
            if (c.saleType == 2)
                type.bind(8, double(kTimeMoney)).bind(9, 1.0);
            else
                type.bindNull(8).bindNull(9);
            m_types.push_back(int(type.exec()));
            for (int j : m_jobs)
                typeGain.bind(1, m_types.back())
                    .bind(2, j)
                    .bind(3, kCardGainRate)
                    .bind(4, kCardGainRate)
                    .exec();
        }
    }

    std::string phone()
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "1%d%09d", 3 + m_rnd.range(0, 5), m_rnd.range(0, 999999999));
        return buf;
    }

    // A GUID as the program makes them: 32 hexadecimal digits in braces.
    std::string guid()
    {
        const std::uint64_t a = m_guids.next(), b = m_guids.next();
        char buf[48];
        std::snprintf(buf, sizeof buf, "{%08X-%04X-4%03X-8%03X-%012llX}", unsigned(a >> 32),
                      unsigned((a >> 16) & 0xFFFF), unsigned(a & 0xFFF), unsigned((b >> 48) & 0xFFF),
                      (unsigned long long)(b & 0xFFFFFFFFFFFFull));
        return buf;
    }

    // The short GUID of the pay lines of top-ups: 32 hexadecimal digits.
    std::string guidHex()
    {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%016llX%016llX", (unsigned long long)m_guids.next(),
                      (unsigned long long)m_guids.next());
        return buf;
    }

    static QDateTime at(const QDate& day, int secondOfDay)
    {
        return QDateTime(day, QTime(0, 0).addSecs(secondOfDay));
    }

    // The day a card was issued: a twentieth before the period, the rest
    // spread evenly over it.
    QDate issueDay(int index, int count) const
    {
        const int opening = count / 20;
        if (index < opening)
            return m_first.addDays(-1);
        return m_first.addDays(qint64(double(index - opening) / std::max(1, count - opening) * (m_days - 1)));
    }

    // ---------------------------------------------------------------- ledger bookings

    std::int64_t movement(const Account& a, int dataType, const char* opType, const std::string& key,
                          int property, std::optional<Money> money, std::optional<int> wholeTimes,
                          std::optional<Money> fund, std::optional<Money> surplus, const std::string& when,
                          const char* opMan)
    {
        Stmt& s = *m_detail;
        s.bind(1, a.id).bind(2, dataType).bind(3, opType).bind(4, key).bind(5, property);
        const auto money4 = [&s](int i, std::optional<Money> m) {
            if (m)
                s.bind(i, m->toDouble());
            else
                s.bindNull(i);
        };
        money4(6, money);
        if (wholeTimes)
            s.bind(7, *wholeTimes);
        else
            s.bindNull(7);
        money4(8, fund);
        money4(9, surplus);
        return s.bind(10, when).bind(11, opMan).exec();
    }

    void match(std::int64_t movementId, std::int64_t depositId, Money money, Money paid)
    {
        Stmt& s = m_match->bind(1, movementId);
        if (depositId > 0)
            s.bind(2, depositId);
        else
            s.bindNull(2);
        if (money > Money())
            s.bind(3, money.toDouble());
        else
            s.bindNull(3);
        s.bind(4, paid.toDouble()).exec();
    }

    // A deposit of the ledger in money (a package card's stored value,
    // points, a credit repayment): it holds its amount until taken.
    std::int64_t ledgerDeposit(Account& a, const std::string& key, Money money, Money paid,
                               const std::string& when)
    {
        const std::int64_t id =
            movement(a, 1, "账户充值", key, 1, money, std::nullopt, paid, money, when, kUserMark);
        a.open.push_back(Deposit{id, money, paid, money, Money()});
        a.balance += money;
        a.stored = true;
        return id;
    }

    // A consumption of the ledger in money, matched first-in against the
    // account's deposits: each share of a deposit's paid part by its
    // ratio, the share that uses it up taking what it still holds. Money
    // the deposits do not cover stays open. Answers the movement and the
    // paid part it took.
    std::int64_t consume(Account& a, const std::string& key, Money money, const std::string& when,
                         Money* paidPart)
    {
        // Money is taken in cents; points keep their four decimals.
        if (a.type != 3)
            money = money.rounded2();
        const std::int64_t id = movement(a, 3, "账户消费", key, -1, money, std::nullopt, std::nullopt,
                                         std::nullopt, when, kUserMark);
        Money left = money, paid;
        while (left > Money() && !a.open.empty()) {
            Deposit& d = a.open.front();
            const Money part = std::min(d.left, left);
            Money share;
            if (part == d.left) {
                const Money held = std::clamp(d.fund - d.shared, Money(), std::max(d.fund, Money()));
                share = std::max(Money(), held);
            } else {
                share = d.paidHeld(d.left) - d.paidHeld(d.left - part);
            }
            match(id, d.id, part, share);
            d.left -= part;
            d.shared += share;
            m_remainder->bind(1, d.left.toDouble()).bind(2, d.id).exec();
            left -= part;
            paid += share;
            if (!(d.left > Money()))
                a.open.pop_front();
        }
        if (left > Money())
            match(id, 0, left, Money());
        m_paidPart->bind(1, paid.toDouble()).bind(2, id).exec();
        a.balance -= money;
        a.stored = true;
        a.consumed = true;
        if (paidPart)
            *paidPart = paid;
        return id;
    }

    // The member's credit account, opened at its first use.
    Account& creditOf(Member& m)
    {
        if (!m.credit.id) {
            m.credit.type = 2;
            m.credit.id =
                m_newAccount->bind(1, 2).bindNull(2).bind(3, m.id).bind(4, "MemberCredit").bindNull(5).exec();
            m_db.exec("update Member_Info set intMemberCreditAccountID = " + std::to_string(m.credit.id) +
                      " where intID = " + std::to_string(m.id));
        }
        return m.credit;
    }

    // ---------------------------------------------------------------- members and cards
    void people(int members, int cards)
    {
        Stmt member(m_db.handle(),
                    "insert into Member_Info (vhrCode, vhrName, vhrShortCode, vhrSex, vhrMobilePhone,"
                    " dtmBirthday, vhrCreateMan, dtmCreateTime, intIsDel, intDataType) values"
                    " (?, ?, ?, ?, ?, ?, '收银员', ?, 0, 1)");
        Stmt card(m_db.handle(),
                  "insert into Member_CardInfo (intCardTypeID, vhrCardNO, intMemberID, intSaleType,"
                  " decCredit, vhrCardTypeCode, vhrCardTypeName, decDiscount, decTimeMoney, decTimeRate,"
                  " intStatus, vhrCreateMan, dtmCreateTime) values (?, ?, ?, ?, 0, ?, ?, ?, ?, ?, 0,"
                  " '收银员', ?)");
        Stmt centLink(m_db.handle(), "update Member_CardInfo set intCentAccountID = ? where intID = ?");
        Stmt returned(m_db.handle(), "update Member_CardInfo set intTime = 0, intStatus = 1,"
                                     " vhrStatusReason = '退卡' where intID = ?");
        Stmt returnLog(m_db.handle(), "insert into Member_CardManage (intMemberCardID, vhrMemberCardNO,"
                                      " vhrNewCardNO, intDateType, vhrReason, vhrOPMan, dtmOPDateTime)"
                                      " values (?, ?, null, 3, '退卡', '收银员', ?)");
        static const std::array<double, 5> typeWeights = {20, 30, 25, 12, 13};

        for (int i = 0; i < cards; ++i) {
            const QDate day = issueDay(i, cards);
            const QDateTime when = at(day, 10 * 3600 + m_rnd.range(0, 11 * 3600));
            int memberIndex;
            if (int(m_members.size()) < members && (i < members || m_members.empty())) {
                const int s = m_rnd.range(0, 19), g = m_rnd.range(0, 19);
                Member m;
                char code[16];
                std::snprintf(code, sizeof code, "%06d", int(m_members.size()) + 1);
                m.code = code;
                m.name = std::string(kSurnames[s]) + kGiven[g];
                m.phone = phone();
                const bool woman = m_rnd.chance(0.8);
                m.sex = woman ? 1 : 2;
                m.id =
                    int(member.bind(1, m.code)
                            .bind(2, m.name)
                            .bind(3, std::string{kSurnameInitials[s], kGivenInitials[g]})
                            .bind(4, woman ? "女" : "男")
                            .bind(5, m.phone)
                            .bind(6, QDate(1960 + m_rnd.range(0, 45), m_rnd.range(1, 12), m_rnd.range(1, 28))
                                         .toString(Qt::ISODate)
                                         .toStdString())
                            .bind(7, stamp(when))
                            .exec());
                m_members.push_back(std::move(m));
                memberIndex = int(m_members.size()) - 1;
            } else {
                memberIndex = m_rnd.range(0, int(m_members.size()) - 1);
            }
            Card c;
            c.member = memberIndex;
            c.type = m_rnd.pick(typeWeights);
            c.no = std::to_string(60000000 + i + 1);
            c.returned = m_rnd.chance(0.02);
            const CardType& t = kCardTypes[c.type];
            card.bind(1, m_types[size_t(c.type)])
                .bind(2, c.no)
                .bind(3, m_members[size_t(memberIndex)].id)
                .bind(4, t.saleType)
                .bind(5, t.code)
                .bind(6, t.name)
                .bind(7, t.discount);
            if (t.saleType == 2)
                card.bind(8, double(kTimeMoney)).bind(9, 1.0);
            else
                card.bindNull(8).bindNull(9);
            c.id = int(card.bind(10, stamp(when)).exec());
            // A money or times card keeps its account by its card; points
            // and a package's stored value name the card as their owner.
            if (t.saleType != 3) {
                c.money.type = 1;
                c.money.id = m_newAccount->bindNull(1)
                                 .bind(2, c.id)
                                 .bind(3, m_members[size_t(memberIndex)].id)
                                 .bind(4, c.no)
                                 .bindNull(5)
                                 .exec();
            }
            c.points.type = 3;
            c.points.id = m_newAccount->bind(1, 3)
                              .bindNull(2)
                              .bind(3, c.id)
                              .bind(4, "CardCentAccount")
                              .bindNull(5)
                              .exec();
            centLink.bind(1, c.points.id).bind(2, c.id).exec();
            m_cards.push_back(std::move(c));
            m_cardDays.push_back(day);
            Card& issued = m_cards.back();

            // The issue's operation record, its opening top-up and the
            // commission of those who issued it. A card given back the
            // same day was issued with nothing on it.
            const Money paid = issued.returned ? Money() : openingPaid(issued);
            const std::int64_t record = operation(issued, 1, paid, when);
            if (!issued.returned)
                topUp(issued, when, paid);
            operationGains(issued, record, 1, paid, when.date());
            if (issued.returned) {
                const QDateTime back = when.addSecs(600);
                returned.bind(1, issued.id).exec();
                returnLog.bind(1, issued.id).bind(2, issued.no).bind(3, stamp(back)).exec();
            }
        }
    }

    // What a card's opening top-up is paid.
    Money openingPaid(const Card& c)
    {
        if (kCardTypes[c.type].saleType == 2)
            return Money::fromInt(kTimeMoney * 10 * m_rnd.range(1, 3));
        static const std::array<int, 4> amounts = {1000, 2000, 3000, 5000};
        m_nextCredited = Money::fromInt(amounts[size_t(m_rnd.range(0, 3))]);
        return m_nextCredited.mul(m_rnd.range(80, 100) / 100.0).rounded2();
    }

    std::int64_t operation(const Card& c, int type, Money amount, const QDateTime& when)
    {
        return m_operation->bind(1, type)
            .bind(2, c.id)
            .bind(3, c.no)
            .bind(4, kCardTypes[c.type].name)
            .bind(5, amount.toDouble())
            .bind(6, stamp(when))
            .bind(7, dayStart(when.date()))
            .exec();
    }

    // The commission of the one or two employees who made a card
    // operation, dated by the operation's day.
    void operationGains(const Card& c, std::int64_t record, int kind, Money amount, const QDate& day)
    {
        const int people = m_rnd.chance(0.3) ? 2 : 1;
        for (int p = 0; p < people; ++p)
            m_operationGain->bind(1, record)
                .bind(2, kind)
                .bind(3, m_employees[size_t(m_rnd.range(0, 59))])
                .bind(4, c.id)
                .bind(5, c.no)
                .bind(6, kCardTypes[c.type].name)
                .bind(7, amount.toDouble())
                .bind(8, kCardGainRate)
                .bind(9, amount.mul(kCardGainRate / 100.0).toDouble())
                .bind(10, dayStart(day))
                .exec();
    }

    // A top-up as the card windows book it: a member-credit charge when
    // credit pays it, the deposit, the top-up bill and its pay line. A
    // money card credits what m_nextCredited says, a times card the times
    // its money buys.
    void topUp(Card& c, const QDateTime& when, Money paid)
    {
        const std::string time = stamp(when);
        const std::string code = counter(++m_topUps, 6);
        if (m_topUps >= 1000000)
            throw std::runtime_error("the top-up bills' six-digit codes are used up");
        Member& m = m_members[size_t(c.member)];
        const CardType& t = kCardTypes[c.type];
        static const std::array<double, 4> modeWeights = {60, 30, 5, 5};
        static const int modes[] = {1, 6, 5, 10};
        const int mode = modes[m_rnd.pick(modeWeights)];
        std::int64_t creditDetail = 0;
        if (mode == 10)
            creditDetail = consume(creditOf(m), code, paid, time, nullptr);

        const Money credited = t.saleType == 2 ? paid : m_nextCredited;
        int times = 0;
        Money fundSurplus, accountSurplus;
        std::int64_t deposit = 0;
        if (t.saleType == 3) {
            if (!c.money.id) {
                c.money.type = 4;
                c.money.id =
                    m_newAccount->bind(1, 4).bindNull(2).bind(3, c.id).bind(4, c.no).bindNull(5).exec();
                m_db.exec("insert into Card_AccountSet (intCardID, intAccountCate, intAccountID, intItemID)"
                          " values (" +
                          std::to_string(c.id) + ", 1, " + std::to_string(c.money.id) + ", -1)");
            }
            deposit = ledgerDeposit(c.money, code, credited, paid, time);
        } else if (t.saleType == 2) {
            times = int(paid.mulRatio(Money::fromDouble(1.0).raw(), Money::fromInt(kTimeMoney).raw()).raw() /
                        Money::Scale);
            deposit =
                movement(c.money, 1, "账户充值", code, 0, paid, times, paid, std::nullopt, time, kUserName);
            c.times += times;
            m_cardTimes->bind(1, c.times).bind(2, c.id).exec();
        } else {
            // The card's balance as the top-up window shows it, in cents.
            accountSurplus = c.money.balance.rounded2() + credited;
            fundSurplus = accountSurplus;
            deposit =
                movement(c.money, 1, "账户充值", code, 1, credited, 0, paid, std::nullopt, time, kUserName);
            c.money.balance += credited;
            c.money.stored = true;
        }
        const std::int64_t bill = m_saveBill->bind(1, time)
                                      .bind(2, guid())
                                      .bind(3, code)
                                      .bind(4, c.id)
                                      .bind(5, c.no)
                                      .bind(6, t.name)
                                      .bind(7, m.name)
                                      .bind(8, t.saleType)
                                      .bind(9, paid.toDouble())
                                      .bind(10, credited.toDouble())
                                      .bind(11, times)
                                      .bind(12, fundSurplus.toDouble())
                                      .bind(13, t.saleType == 2 ? 0.0 : accountSurplus.toDouble())
                                      .bind(14, t.saleType == 2 ? c.times : 0)
                                      .bind(15, dayStart(when.date()))
                                      .exec();
        m_topUpPay->bind(1, bill).bind(2, mode).bind(3, paid.toDouble()).bind(4, deposit);
        if (creditDetail)
            m_topUpPay->bind(5, creditDetail);
        else
            m_topUpPay->bindNull(5);
        m_topUpPay->bind(6, time).bind(7, guidHex()).exec();
    }

    // A later top-up of a card whose stored value does not cover a bill:
    // the top-up, its operation record and its commission.
    void topUpAgain(Card& c, const QDateTime& when)
    {
        const Money paid = openingPaid(c);
        topUp(c, when, paid);
        operationGains(c, operation(c, 2, paid, when), 2, paid, when.date());
    }

    // ---------------------------------------------------------------- stock
    std::string nextStockCode() { return counter(++m_stockBills, m_stockCodeWidth); }

    // A purchase bill of the stock room, saved and audited: a lot of units
    // of each product at its cost price.
    void purchase(const QDate& day, int second, const std::vector<int>& products, int units)
    {
        if (products.empty())
            return;
        const QDateTime when = at(day, second);
        const std::int64_t bill = m_stockBill->bind(1, 1)
                                      .bind(2, nextStockCode())
                                      .bind(3, stamp(when))
                                      .bind(4, day.year())
                                      .bind(5, day.month())
                                      .bind(6, 0)
                                      .bindNull(7)
                                      .bindNull(8)
                                      .bind(9, 0)
                                      .bindNull(10)
                                      .bind(11, "库房管理")
                                      .bindNull(12)
                                      .bindNull(13)
                                      .exec();
        for (int p : products) {
            const Item& it = m_items[size_t(p)];
            const std::int64_t entry = m_stockLine->bind(1, bill)
                                           .bind(2, it.id)
                                           .bind(3, it.code)
                                           .bind(4, it.name)
                                           .bind(5, it.category)
                                           .bind(6, it.packSize)
                                           .bind(7, double(units))
                                           .bind(8, 1)
                                           .bind(9, it.cost.toDouble())
                                           .bind(10, it.cost.mul(units).toDouble())
                                           .bind(11, double(units))
                                           .exec();
            m_lots[size_t(p)].push_back(Lot{entry, double(units)});
            m_stock[size_t(p)] += units;
        }
    }

    // The sale-out bill of a product line as the settle posts and audits
    // it: the line's money at its price, the units taken from the oldest
    // lots.
    void saleOut(const Line& l, int itemIndex, const std::string& code, const std::string& billGuid,
                 int buyerId, const std::string& buyerCode, const std::string& buyerName,
                 const std::string& names, const QDateTime& when)
    {
        if (m_stock[size_t(itemIndex)] < l.amount)
            purchase(when.date(), std::max(9 * 3600, when.time().msecsSinceStartOfDay() / 1000 - 60),
                     {itemIndex}, 60);
        const std::string time = stamp(when);
        const std::int64_t bill = m_stockBill->bind(1, 2)
                                      .bind(2, nextStockCode())
                                      .bind(3, time)
                                      .bind(4, when.date().year())
                                      .bind(5, when.date().month())
                                      .bind(6, buyerId)
                                      .bind(7, buyerCode)
                                      .bind(8, buyerName)
                                      .bindNull(9)
                                      .bind(10, names)
                                      .bind(11, "前台销售")
                                      .bind(12, code)
                                      .bind(13, billGuid)
                                      .exec();
        const Item& it = *l.item;
        const std::int64_t entry =
            m_stockLine->bind(1, bill)
                .bind(2, it.id)
                .bind(3, it.code)
                .bind(4, it.name)
                .bind(5, it.category)
                .bind(6, it.packSize)
                .bind(7, l.amount)
                .bind(8, -1)
                .bind(9, MoneyRounding::HalfEven(l.discounted.toDouble() / l.amount, 2).toDouble())
                .bind(10, l.discounted.toDouble())
                .bind(11, 0.0)
                .exec();
        double need = l.amount;
        std::deque<Lot>& lots = m_lots[size_t(itemIndex)];
        while (need > 0) {
            Lot& lot = lots.front();
            const double used = std::min(lot.left, need);
            lot.left -= used;
            need -= used;
            m_lotLeft->bind(1, lot.left).bind(2, lot.entry).exec();
            m_lotUse->bind(1, it.id).bind(2, entry).bind(3, lot.entry).bind(4, used).bind(5, time).exec();
            if (!(lot.left > 0))
                lots.pop_front();
        }
        m_stock[size_t(itemIndex)] -= l.amount;
    }

    // The products running short are bought in before the shop opens.
    void restock(const QDate& day)
    {
        std::vector<int> low;
        for (int p : m_products)
            if (m_stock[size_t(p)] < 10)
                low.push_back(p);
        purchase(day, 9 * 3600, low, 60);
    }

    // ---------------------------------------------------------------- bills

    // The commission rate of an employee for an item: his own setting, his
    // job's, or the item's.
    double gainRate(int employeeIndex, int itemIndex) const
    {
        if (const auto own = m_ownRates.find({employeeIndex, itemIndex}); own != m_ownRates.end())
            return own->second;
        if (const auto job = m_jobRates.find({m_jobs[size_t(employeeIndex % 6)], itemIndex});
            job != m_jobRates.end())
            return job->second;
        return m_items[size_t(itemIndex)].gainRate;
    }

    void sales(int bills)
    {
        // Bills per day: the week's rhythm (Monday first) and a slow growth.
        static const double week[] = {0.8, 0.8, 0.9, 0.9, 1.1, 1.5, 1.4};
        std::vector<double> weight(static_cast<size_t>(m_days));
        double total = 0;
        for (int d = 0; d < m_days; ++d)
            total += weight[size_t(d)] = week[m_first.addDays(d).dayOfWeek() - 1] * (0.7 + 0.6 * d / m_days);
        static const std::array<double, 12> hours = {3, 5, 4, 5, 7, 8, 8, 7, 6, 7, 5, 3}; // 10:00 to 21:59

        m_bill = std::make_unique<Stmt>(
            m_db.handle(),
            "insert into Sale_Bill (vhrBillCode, dtmFillDate, intBackOut, intBuyerType, intBuyerSex,"
            " intBuyerID, vhrBuyerCode, vhrBuyerName, vhrBuyerCardCode, vhrBuyerTel, bitIsAssigner,"
            " intCardID, intCardTypeID, intFillManID, vhrFillMan, dtmCreateTime, decSaleTotal,"
            " decDiscountTotal, decAccountReceivable, intAccountType, decReceiveMoney, decGiveMoney,"
            " decGainMoneyRote, intIsAccount, intAccountManID, vhrAccountMan, dtmAccountTime, intInStati,"
            " uGUID) values (?, ?, 0, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, 5, '收银员', ?, ?, ?, ?, ?, ?, ?, 1, 1, "
            "5,"
            " '收银员', ?, 1, ?)");
        m_entry = std::make_unique<Stmt>(
            m_db.handle(),
            "insert into Sale_BillEntry (intBillID, intItemType, intItemID, vhrItemCode, vhrItemName,"
            " vhrItemType, vhrSpec, decAmount, decPrice, decTotal, decDiscount, decDiscountTotal,"
            " vhrEmployeeName, intTempID) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        m_people = std::make_unique<Stmt>(
            m_db.handle(),
            "insert into Sale_EntryEmployee (intSaleBillID, intSaleEntryID, intEmployeeID, vhrEmployeeCode,"
            " vhrEmployeeName, bitIsAssigner, intGainType, decGainValue, decGainMoney, intItemOperate,"
            " intItemOperate2, bitBeforeCostGain, decTurnoverRate, decTurnoverMoney)"
            " values (?, ?, ?, ?, ?, ?, 19, ?, ?, 0, 0, 0, ?, ?)");
        m_pay = std::make_unique<Stmt>(
            m_db.handle(),
            "insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney, decCashMoney,"
            " intPayTime, decPayTime, intCardDetailID, decExchangeRate, vhrCardNo, vhrMemberName,"
            " decMoneyCardSurplus, intCardID, intTimeCardSurplus, decCardCentSurplus, decRealMoney,"
            " decAccountMoney, decAddCent, intAddCentDetailID, dtmPayTime, decCentExchangeRate, decCentDesc,"
            " intTempID, decBandCardSurplus) values (1, ?, ?, ?, ?, ?, ?, ?, 100, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?,"
            " ?, ?, ?, ?, ?)");

        int made = 0;
        double carried = 0;
        int available = 0;
        for (int d = 0; d < m_days; ++d) {
            const QDate day = m_first.addDays(d);
            carried += weight[size_t(d)] / total * bills;
            int today = d + 1 == m_days ? bills - made : int(std::floor(carried)) - made;
            today = std::max(0, std::min(today, bills - made));
            // The cards issued by the end of the day.
            while (size_t(available) < m_cards.size() && m_cardDays[size_t(available)] <= day)
                ++available;
            restock(day);
            std::vector<int> seconds(static_cast<size_t>(today));
            for (int& s : seconds)
                s = (10 + m_rnd.pick(hours)) * 3600 + m_rnd.range(0, 3599);
            std::sort(seconds.begin(), seconds.end());
            for (int n = 0; n < today; ++n) {
                ++made;
                sale(made, at(day, seconds[size_t(n)]), available);
            }
        }
    }

    // One bill: its lines, the cashier's choice of payment, and what the
    // settle writes.
    void sale(int number, const QDateTime& when, int available)
    {
        static const std::array<double, 8> lineCounts = {5, 8, 12, 18, 20, 17, 12, 8};
        // The buyer: a member with a usable card, or a walk-in guest.
        Card* c = nullptr;
        if (available > 0 && m_rnd.chance(0.55)) {
            c = &m_cards[size_t(m_rnd.range(0, available - 1))];
            if (c->returned || (kCardTypes[c->type].saleType == 2 && c->times <= 0))
                c = nullptr;
        }
        const int walkInSex = m_rnd.chance(0.75) ? 1 : 2;
        const int lineCount = 1 + m_rnd.pick(lineCounts);
        std::vector<Line> lines;
        std::vector<int> itemIndexes;
        for (int l = 0; l < lineCount; ++l) {
            const bool service = m_rnd.chance(0.65);
            const int index = service ? m_rnd.range(0, 799) : m_rnd.range(800, 1999);
            Line line;
            line.item = &m_items[size_t(index)];
            line.amount = service ? 1 : m_rnd.range(1, 2);
            lines.push_back(line);
            itemIndexes.push_back(index);
        }
        // A times card pays a time for each unit; one without enough times
        // is not used.
        double units = 0;
        for (const Line& l : lines)
            units += l.amount;
        if (c && kCardTypes[c->type].saleType == 2 && c->times < int(std::ceil(units - 1e-6)))
            c = nullptr;
        const double discount = c ? kCardTypes[c->type].discount : 1.0;
        Money saleTotal, discounted;
        for (Line& l : lines) {
            l.total = l.item->price.mul(l.amount);
            l.discounted = l.item->price.mul(l.amount * discount);
            saleTotal += l.total;
            discounted += l.discounted;
        }
        const Money receivable = discounted > Money() ? discounted.rounded2() : Money();
        const std::string code = counter(number, m_billCodeWidth);
        const std::string billGuid = guid();
        const std::string time = stamp(when);
        const QDateTime opened =
            std::max(when.addSecs(-m_rnd.range(300, 2700)), QDateTime(when.date(), QTime(9, 30)));

        // A stored-value card without enough on it for its part is topped up
        // before the bill.
        const int saleType = c ? kCardTypes[c->type].saleType : 0;
        const bool storedValue = saleType == 1 || saleType == 3;
        Money onCard;
        if (storedValue) {
            onCard = m_rnd.chance(0.7) ? receivable : receivable.mul(0.6).rounded2();
            while (c->money.balance < onCard)
                topUpAgain(*c, when.addSecs(-60));
        }
        Member* member = c ? &m_members[size_t(c->member)] : nullptr;

        // The bill as saved and settled.
        Stmt& b = *m_bill;
        b.bind(1, code).bind(2, dayStart(when.date()));
        if (c) {
            // What the card shows at the desk: its balance in cents.
            const Money received = saleType == 2 ? Money() : c->money.balance.rounded2();
            b.bind(3, 3)
                .bind(4, member->sex)
                .bind(5, member->id)
                .bind(6, member->code)
                .bind(7, member->name)
                .bind(8, c->no)
                .bind(9, member->phone)
                .bind(10, c->id)
                .bind(11, m_types[size_t(c->type)])
                .bind(16, saleType == 2 ? 4 : 2)
                .bind(17, received.toDouble())
                .bind(18, (saleType == 2 ? received : received - receivable).toDouble());
        } else {
            b.bind(3, walkInSex)
                .bind(4, walkInSex)
                .bind(5, 0)
                .bind(6, std::to_string(walkInSex))
                .bind(7, walkInSex == 1 ? "散客女" : "散客男")
                .bindNull(8)
                .bindNull(9)
                .bind(10, 0)
                .bind(11, 0)
                .bind(16, 1)
                .bindNull(17)
                .bindNull(18);
        }
        const std::int64_t billId = b.bind(12, stamp(opened))
                                        .bind(13, saleTotal.toDouble())
                                        .bind(14, discounted.toDouble())
                                        .bind(15, receivable.toDouble())
                                        .bind(19, time)
                                        .bind(20, billGuid)
                                        .exec();

        // The lines and the employees who served them.
        std::vector<std::string> lineNames;
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            const int itemIndex = itemIndexes[i];
            const int count = l.item->kind == 0 && m_rnd.chance(0.3) ? 2 : 1;
            int staff[2] = {m_rnd.range(0, 59), 0};
            if (count == 2)
                staff[1] = m_rnd.range(0, 59);
            std::string names = m_employeeNames[size_t(staff[0])];
            if (count == 2 && staff[1] != staff[0])
                names += ";" + m_employeeNames[size_t(staff[1])];
            lineNames.push_back(names);
            const std::int64_t entryId = m_entry->bind(1, billId)
                                             .bind(2, l.item->kind + 1)
                                             .bind(3, l.item->id)
                                             .bind(4, l.item->code)
                                             .bind(5, l.item->name)
                                             .bind(6, l.item->category)
                                             .bind(7, l.item->packSize)
                                             .bind(8, l.amount)
                                             .bind(9, l.item->price.toDouble())
                                             .bind(10, l.total.toDouble())
                                             .bind(11, discount)
                                             .bind(12, l.discounted.toDouble())
                                             .bind(13, names)
                                             .bind(14, -int(i) - 1)
                                             .exec();
            // Two who share a service share its turnover; each earns his
            // rate of the line's money.
            const double turnoverRate = count == 2 ? 50 : 100;
            for (int p = 0; p < count; ++p) {
                const int e = staff[p];
                const double rate = gainRate(e, itemIndex);
                m_people->bind(1, billId)
                    .bind(2, entryId)
                    .bind(3, m_employees[size_t(e)])
                    .bind(4, m_employeeCodes[size_t(e)])
                    .bind(5, m_employeeNames[size_t(e)])
                    .bind(6, p == 0 && m_rnd.chance(0.25) ? 1 : 0)
                    .bind(7, rate)
                    .bind(8, Money::fromDouble(l.discounted.toDouble() * 1.0 * rate / 100).toDouble());
                if (count == 2)
                    m_people->bind(9, turnoverRate);
                else
                    m_people->bindNull(9);
                m_people->bind(10, l.discounted.mul(turnoverRate / 100).toDouble()).exec();
            }
        }

        // The settle: the sale-out bills of the product lines, the
        // payments with the points they earn, the balances they leave.
        const int buyerId = member ? member->id : 0;
        const std::string buyerCode = member ? member->code : std::to_string(walkInSex);
        const std::string buyerName = member ? member->name : walkInSex == 1 ? "散客女" : "散客男";
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].item->kind == 1)
                saleOut(lines[i], itemIndexes[i], code, billGuid, buyerId, buyerCode, buyerName, lineNames[i],
                        when);
        std::vector<PayRow> rows = payments(c, member, receivable, onCard, code, time, units);
        for (size_t i = 0; i < rows.size(); ++i)
            writePay(billId, rows[i], int(i) + 1, time);
    }

    // The pay lines of a bill, booked as the settle books them.
    std::vector<PayRow> payments(Card* c, Member* member, Money receivable, Money onCard,
                                 const std::string& code, const std::string& time, double units)
    {
        std::vector<PayRow> rows;
        const auto line = [&rows](int mode, Money pay) -> PayRow& {
            PayRow r;
            r.mode = mode;
            r.pay = pay;
            r.real = pay;
            r.account = pay;
            if (mode == 1 || mode == 5)
                r.cash = pay;
            rows.push_back(r);
            return rows.back();
        };
        if (!c) {
            // A walk-in guest: cash, bank card, a coupon with the rest in
            // cash, or a free bill.
            static const std::array<double, 4> weights = {55, 30, 8, 2};
            static const int modes[] = {1, 6, 5, 8};
            const int mode = modes[m_rnd.pick(weights)];
            if (mode == 5 && receivable > Money::fromInt(50)) {
                line(5, Money::fromInt(50));
                line(1, receivable - Money::fromInt(50));
            } else {
                line(mode, receivable);
            }
            return rows;
        }
        const int saleType = kCardTypes[c->type].saleType;
        if (saleType == 2) {
            const int times = int(std::ceil(units - 1e-6));
            c->times -= times;
            m_cardTimes->bind(1, c->times).bind(2, c->id).exec();
            PayRow& r = line(4, Money());
            r.payTime = times;
            r.cardId = c->id;
            r.cardDetail = -1;
            r.cardNo = c->no;
            r.memberName = member->name;
            r.real = receivable;
            r.account = receivable;
            r.timeCardSurplus = c->times;
            return rows;
        }
        // Stored value, all of it or a part; now and then points pay a
        // part, and the member's credit or cash the rest.
        {
            PayRow& r = line(2, onCard);
            r.cardId = c->id;
            r.cardNo = c->no;
            r.memberName = member->name;
            if (saleType == 1) {
                r.cardDetail = movement(c->money, 3, "前台收银", code, -1, onCard.rounded2(), std::nullopt,
                                        std::nullopt, std::nullopt, time, kUserName);
                c->money.balance -= onCard.rounded2();
                c->money.stored = true;
            } else {
                Money paid;
                r.cardDetail = consume(c->money, code, onCard, time, &paid);
                r.real = paid;
            }
            award(*c, r, code, time);
        }
        Money rest = receivable - onCard;
        if (rest > Money() && c->points.balance >= Money::fromInt(100) && m_rnd.chance(0.1)) {
            const Money pay = std::min(rest, Money::fromInt(10));
            PayRow& r = line(3, pay);
            r.cardId = c->id;
            r.cardNo = c->no;
            r.memberName = member->name;
            r.account = Money();
            r.centRate = 1;
            r.centDesc = pay.toDouble();
            r.cardDetail = consume(c->points, code, Money::fromDouble(pay.toDouble()), time, nullptr);
            rest -= pay;
        }
        if (rest > Money()) {
            PayRow& r = line(m_rnd.chance(0.05) ? 10 : 1, rest);
            if (r.mode == 10) {
                r.cardId = member->id;
                r.cardDetail = consume(creditOf(*member), code, rest, time, nullptr);
            }
            award(*c, r, code, time);
        }
        // The balances the lines keep, read after all the bill's bookings.
        for (PayRow& r : rows) {
            if (r.mode == 2)
                r.moneyCardSurplus = c->money.balance;
            else if (r.mode == 3)
                r.centSurplus = c->points.balance.toDouble();
            else if (r.mode == 10)
                r.moneyCardSurplus = member->credit.balance;
            if (saleType == 3) {
                r.bandSurplus = c->money.balance;
                r.moneyCardSurplus = c->money.balance;
            }
        }
        return rows;
    }

    // The points a pay line earns on the bill's card.
    void award(Card& c, PayRow& r, const std::string& code, const std::string& time)
    {
        const bool earning = r.mode == 1 || r.mode == 2 || r.mode == 6 || r.mode == 10;
        if (!earning || !(r.real > Money()))
            return;
        const Money points = r.real.mul(kPointsRate).div(100);
        if (!(points > Money()))
            return;
        r.addCent = points;
        r.addCentDetail = ledgerDeposit(c.points, code, points, Money(), time);
    }

    void writePay(std::int64_t billId, const PayRow& r, int number, const std::string& time)
    {
        Stmt& s = *m_pay;
        const auto money = [&s](int i, const std::optional<Money>& m) {
            if (m)
                s.bind(i, m->toDouble());
            else
                s.bindNull(i);
        };
        const auto id = [&s](int i, std::int64_t v) {
            if (v)
                s.bind(i, v);
            else
                s.bindNull(i);
        };
        const auto text = [&s](int i, const std::string& v) {
            if (v.empty())
                s.bindNull(i);
            else
                s.bind(i, v);
        };
        s.bind(1, billId).bind(2, r.mode).bind(3, r.pay.toDouble());
        money(4, r.cash);
        if (r.payTime)
            s.bind(5, *r.payTime).bind(6, double(*r.payTime));
        else
            s.bindNull(5).bindNull(6);
        id(7, r.cardDetail);
        text(8, r.cardNo);
        text(9, r.memberName);
        money(10, r.moneyCardSurplus);
        id(11, r.cardId);
        if (r.timeCardSurplus)
            s.bind(12, *r.timeCardSurplus);
        else
            s.bindNull(12);
        if (r.centSurplus)
            s.bind(13, *r.centSurplus);
        else
            s.bindNull(13);
        s.bind(14, r.real.toDouble()).bind(15, r.account.toDouble());
        money(16, r.addCent);
        id(17, r.addCentDetail);
        s.bind(18, time);
        if (r.centRate)
            s.bind(19, *r.centRate).bind(20, *r.centDesc);
        else
            s.bindNull(19).bindNull(20);
        s.bind(21, number);
        money(22, r.bandSurplus);
        s.exec();
    }

    // ---------------------------------------------------------------- the stored balances

    // Each account's balances as the ledger stored them after its last
    // booking. Money and times cards' accounts recalculate in the decimal
    // columns (times cards' top-ups leave them as they were); points, credit
    // and a package's deposits in the whole-number ones, its consumptions in
    // the decimal ones.
    void finishAccounts()
    {
        Stmt decimal(m_db.handle(), "update Member_Account set decMoneySurplus = ?, decTimeSurplus = 0,"
                                    " decFundSurplus = ? where intID = ?");
        Stmt whole(m_db.handle(), "update Member_Account set decMoneySurplus = ?, intTimeSurplus = 0,"
                                  " decFundSurplus = ? where intID = ?");
        Stmt both(m_db.handle(), "update Member_Account set decMoneySurplus = ?, intTimeSurplus = 0,"
                                 " decTimeSurplus = 0, decFundSurplus = ? where intID = ?");
        const auto store = [](Stmt& s, const Account& a) {
            s.bind(1, a.balance.toDouble()).bind(2, a.paidPart().toDouble()).bind(3, a.id).exec();
        };
        for (const Card& c : m_cards) {
            if (c.money.stored)
                store(c.money.type == 4 ? (c.money.consumed ? both : whole) : decimal, c.money);
            if (c.points.stored)
                store(whole, c.points);
        }
        for (const Member& m : m_members)
            if (m.credit.stored)
                store(whole, m.credit);
    }

    // The products' stock and its value as the stock room reckons them:
    // the units left in the audited lots and their cost.
    void finishStock()
    {
        Stmt lots(
            m_db.handle(),
            "select b.intMaterialID, sum(b.decStock), sum(b.decStock * b.decPrice * 1.0 / (case when"
            " b.decUnitChangeRate is null or b.decUnitChangeRate = 0 then 1 else b.decUnitChangeRate end))"
            " from Material_Bill a join Material_BillEntry b on a.intID = b.intBillID"
            " where (a.intBackOut is null or a.intBackOut <> 1) and a.intIsAudit = 1"
            " and (b.decStock > 0 or b.decStock < 0) group by b.intMaterialID");
        Stmt account(m_db.handle(),
                     "insert into ProductAccount (intProductID, decAmount, decMoney, decCostPrice)"
                     " values (?, ?, ?, ?)");
        Stmt item(m_db.handle(),
                  "update ProductItem set decCostPrice = ?, decTotalAmount = ?, decTotalMoney = ?"
                  " where intID = ?");
        std::map<int, std::pair<double, double>> held;
        while (lots.step())
            held[int(lots.integer(0))] = {lots.real(1), lots.real(2)};
        for (int p : m_products) {
            const int id = m_items[size_t(p)].id;
            const auto found = held.find(id);
            const double amount =
                found == held.end() ? 0 : std::round(found->second.first * 10000.0) / 10000.0;
            const double money = found == held.end() ? 0 : found->second.second;
            Money value = Money::fromDouble(money), cost;
            if (amount != 0 && !value.isZero())
                cost = MoneyRounding::HalfEven(std::fabs(money / amount), 2);
            if (amount == 0)
                value = Money();
            account.bind(1, id).bind(2, amount).bind(3, value.toDouble()).bind(4, cost.toDouble()).exec();
            item.bind(1, cost.toDouble()).bind(2, amount).bind(3, value.toDouble()).bind(4, id).exec();
        }
    }

    double m_scale;
    Db& m_db;
    Random m_rnd;
    Random m_guids;
    int m_days = 0;
    QDate m_first;
    std::vector<int> m_jobs, m_employees, m_types, m_products;
    std::vector<std::string> m_employeeCodes, m_employeeNames;
    std::map<std::pair<int, int>, double> m_jobRates, m_ownRates;
    std::vector<Item> m_items;
    std::vector<Member> m_members;
    std::vector<Card> m_cards;
    std::vector<QDate> m_cardDays;
    std::vector<std::deque<Lot>> m_lots;
    std::vector<double> m_stock;
    Money m_nextCredited;
    long m_topUps = 0, m_stockBills = 0;
    int m_billCodeWidth = 6, m_stockCodeWidth = 6;
    std::unique_ptr<Stmt> m_detail, m_match, m_remainder, m_paidPart, m_newAccount, m_saveBill, m_topUpPay,
        m_operation, m_operationGain, m_cardTimes, m_stockBill, m_stockLine, m_lotLeft, m_lotUse, m_bill,
        m_entry, m_people, m_pay;
};

} // namespace

void RebuildDayTurnover(Db& db)
{
    db.exec("begin");
    db.exec("delete from Empl_DayItemTurnover");
    // As the settle's runs leave the rows: every one marked for upload.
    Stmt insert(db.handle(), Tdm_BackCalc::DayTurnoverInsertSql(QStringLiteral("1 = 1")).toStdString());
    insert.bind(sqlite3_bind_parameter_index(insert.handle(), ":mark"), 1).exec();
    db.exec("commit");
}

void GenerateSalon(const QString& file, double scale, std::uint64_t seed, bool quiet)
{
    if (!(scale > 0) || scale > 10)
        throw std::runtime_error("the scale must lie above 0 and up to 10");
    QDir().mkpath(QFileInfo(file).absolutePath());
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
    DbSchema::createDatabase(file);
    Db db(file);
    db.exec("pragma journal_mode = off; pragma synchronous = off; pragma cache_size = -262144;"
            " pragma temp_store = memory");
    Generator g(scale, seed, db);
    g.run(quiet);
    // The planner's statistics of the tables as they now are.
    db.exec("analyze");
    db.exec("pragma journal_mode = wal");
}

} // namespace Bench
