// The database of a salon that has run for years, for the benchmarks and
// for the tests that compare the reports' figures on many days of business.
#include "tools/bench/SalonGenerator.h"

#include "tools/bench/BenchSupport.h"

#include "core/DbSchema.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <cmath>
#include <deque>
#include <memory>

namespace Bench {

namespace {

double round2(double v)
{
    return double(std::llround(v * 100)) / 100.0;
}

const QDate kLastDay(2025, 12, 31);
const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周",
                                 "徐", "孙", "马", "朱", "胡", "郭", "何", "林", "罗", "高"};
const char* const kSurnameInitials = "WLZLCYHZWZXSMZHGHLLG";
const char* const kGiven[] = {"丽", "静", "敏", "婷", "娜", "芳", "伟", "强", "磊", "洋",
                              "艳", "勇", "军", "杰", "娟", "涛", "明", "超", "秀", "霞"};
const char* const kGivenInitials = "LJMTNFWQLYYYJJJTMCXX";

// One open top-up of a money account: what is left of it and its paid share.
struct OpenDeposit
{
    std::int64_t id;
    double left;
    double paidRatio;
};

struct Card
{
    int id = 0;
    int memberId = 0;
    int saleType = 1; // 1 money, 2 time, 3 package
    int typeId = 0;
    double discount = 1;
    std::string no;
    std::int64_t account = 0; // money, or the package's stored value
    std::int64_t points = 0;
    double balance = 0;
    double paid = 0;
    double pointsBalance = 0;
    int times = 0;
    std::deque<OpenDeposit> open;
};

struct Item
{
    int id;
    int kind; // 0 service, 1 product
    double price;
    std::string code, name;
};

class Generator
{
public:
    Generator(double scale, std::uint64_t seed, Db& db) : m_scale(scale), m_db(db), m_rnd(seed) {}

    void run(bool quiet)
    {
        m_days = std::max(3, int(std::lround(3650 * m_scale)));
        m_first = kLastDay.addDays(1 - m_days);
        const int members = std::max(20, int(std::lround(200000 * m_scale)));
        const int cards = std::max(25, int(std::lround(250000 * m_scale)));
        const int bills = std::max(50, int(std::lround(1000000 * m_scale)));

        // The bill numbers' counter is six digits long in a new database;
        // a shop that outgrows it lengthens it.
        m_billCodeWidth = std::max(6, int(std::to_string(bills + 100000).size()));
        m_db.exec("begin");
        m_db.exec("update BasicData_SystemProfile set vhrExplanation = '" + std::to_string(m_billCodeWidth) +
                  "' where vhrCategory = 'USERSET' and vhrKey = '前台收银单据号'");
        // The stock module converted the old stock data long ago.
        m_db.exec("insert or replace into BasicData_SystemProfile (intID, vhrCategory, vhrKey, vhrValue)"
                  " values (402, 'Material', 'UpgradeMaterialDB', '2009-03-16')");
        baseData();
        people(members, cards);
        sales(bills);
        finishCards();
        m_db.exec("commit");
        // The derived daily turnover, as the back calculation leaves it.
        m_db.exec("begin");
        m_db.exec(dayTurnoverSql());
        m_db.exec("commit");
        if (!quiet)
            std::printf("%d days from %s: %d members, %d cards, %d bills, %lld lines, %lld ledger rows\n",
                        m_days, qPrintable(m_first.toString(Qt::ISODate)), members, cards, bills,
                        (long long)m_db.scalar("select count(*) from Sale_BillEntry"),
                        (long long)m_db.scalar("select count(*) from Member_AccountDetail"));
    }

    // The daily item turnover of every employee from the sale tables.
    static std::string dayTurnoverSql()
    {
        return "insert into Empl_DayItemTurnover (intEmployeeID, intItemID, dtmDate, intGCount_M, "
               "intGCount_MS,"
               " intGCount_F, intGCount_FS, decServeTurnover, decServeTurnover_S, decProductTurnover,"
               " decProductTurnover_S, decServeGainMoney, decServeGainMoney_S, decProductGainMoney,"
               " decProductGainMoney_S, intUploadMark)"
               " select e.intEmployeeID, be.intItemID, substr(b.dtmFillDate, 1, 10) || ' 00:00:00',"
               " sum(b.intBuyerSex = 2 and coalesce(e.bitIsAssigner, 0) = 0),"
               " sum(b.intBuyerSex = 2 and coalesce(e.bitIsAssigner, 0) <> 0),"
               " sum(b.intBuyerSex <> 2 and coalesce(e.bitIsAssigner, 0) = 0),"
               " sum(b.intBuyerSex <> 2 and coalesce(e.bitIsAssigner, 0) <> 0),"
               " round(sum(case when p.intDataType = 0 and coalesce(e.bitIsAssigner, 0) = 0"
               "  then e.decTurnoverMoney else 0 end), 4),"
               " round(sum(case when p.intDataType = 0 and coalesce(e.bitIsAssigner, 0) <> 0"
               "  then e.decTurnoverMoney else 0 end), 4),"
               " round(sum(case when p.intDataType = 1 and coalesce(e.bitIsAssigner, 0) = 0"
               "  then e.decTurnoverMoney else 0 end), 4),"
               " round(sum(case when p.intDataType = 1 and coalesce(e.bitIsAssigner, 0) <> 0"
               "  then e.decTurnoverMoney else 0 end), 4),"
               " round(sum(case when p.intDataType = 0 and coalesce(e.bitIsAssigner, 0) = 0"
               "  then e.decGainMoney else 0 end), 4),"
               " round(sum(case when p.intDataType = 0 and coalesce(e.bitIsAssigner, 0) <> 0"
               "  then e.decGainMoney else 0 end), 4),"
               " round(sum(case when p.intDataType = 1 and coalesce(e.bitIsAssigner, 0) = 0"
               "  then e.decGainMoney else 0 end), 4),"
               " round(sum(case when p.intDataType = 1 and coalesce(e.bitIsAssigner, 0) <> 0"
               "  then e.decGainMoney else 0 end), 4), 0"
               " from Sale_EntryEmployee e join Sale_BillEntry be on be.intID = e.intSaleEntryID"
               " join Sale_Bill b on b.intID = be.intBillID join ProductItem p on p.intID = be.intItemID"
               " where coalesce(b.intBackOut, 0) = 0"
               " group by e.intEmployeeID, be.intItemID, substr(b.dtmFillDate, 1, 10)";
    }

private:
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
                        .bind(3, m_jobs[e % 6])
                        .bind(4, e % 3 ? "女" : "男")
                        .bind(5, m_first.addDays(-m_rnd.range(30, 2000)).toString(Qt::ISODate).toStdString())
                        .bind(6, phone())
                        .exec()));
        }

        Stmt item(m_db.handle(),
                  "insert into ProductItem (vhrCode, vhrName, intDataType, intProItemType, bitIsStop,"
                  " intNotSell, decOutPrice, vhrShortCode, vhrSpec, intGainType, decGainValue,"
                  " decCostPrice) values (?, ?, ?, ?, 0, 0, ?, ?, ?, 1, ?, ?)");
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
            const int kind = i < 800 ? 0 : 1;
            char code[16];
            std::snprintf(code, sizeof code, "%04d", i + 1);
            const std::string name =
                std::string(kind ? products[i % 6] : services[i % 8]) + std::to_string(i + 1);
            const double price = kind ? 20 + 10 * m_rnd.range(0, 48) : 30 + 10 * m_rnd.range(0, 77);
            const int id =
                int(item.bind(1, code)
                        .bind(2, name)
                        .bind(3, kind)
                        .bind(4, kind ? productCategories[size_t(i % 6)] : serviceCategories[size_t(i % 8)])
                        .bind(5, price)
                        .bind(6, code)
                        .bind(7, kind ? "500ml" : "")
                        .bind(8, kind ? 5.0 : 15.0)
                        .bind(9, kind ? round2(price * 0.45) : 0.0)
                        .exec());
            m_items.push_back(Item{id, kind, price, code, name});
        }
        // Commission: each job's rate for every service, and a personal row
        // for a tenth of the pairs of an employee and a service.
        Stmt job(m_db.handle(),
                 "insert into GainItemJob (intJobID, intItemID, intBillKind, decBeginTurnover,"
                 " decEndTurnover, intGainType, decGainValue, intItemType) values (?, ?, 0, 0, 0, 1, ?, 0)");
        for (int j : m_jobs)
            for (int i = 0; i < 800; ++i)
                job.bind(1, j).bind(2, m_items[i].id).bind(3, double(m_rnd.range(8, 30))).exec();
        Stmt own(m_db.handle(),
                 "insert into GainItem (intEmployeeID, intItemID, intBillKind, decBeginTurnover,"
                 " decEndTurnover, intGainType, decGainValue, intItemType) values (?, ?, 0, 0, 0, 1, ?, 0)");
        for (int e : m_employees)
            for (int i = 0; i < 800; i += 10)
                own.bind(1, e)
                    .bind(2, m_items[i + m_rnd.range(0, 9)].id)
                    .bind(3, double(m_rnd.range(10, 35)))
                    .exec();

        Stmt type(m_db.handle(), "insert into Member_CardType (vhrCode, vhrName, intSaleType, decDiscount,"
                                 " decJFRate, decAccountMinimumMoney, intIsStop, intShowNO, intIsWithdrawal)"
                                 " values (?, ?, ?, ?, ?, 0, 0, ?, 0)");
        struct T
        {
            const char* code;
            const char* name;
            int saleType;
            double discount;
        };
        static const T types[] = {{"001", "金卡", 1, 0.8},
                                  {"002", "银卡", 1, 0.9},
                                  {"003", "普通卡", 1, 1.0},
                                  {"004", "次卡", 2, 1.0},
                                  {"005", "套餐卡", 3, 0.85}};
        for (int t = 0; t < 5; ++t)
            m_types.push_back(int(type.bind(1, types[t].code)
                                      .bind(2, types[t].name)
                                      .bind(3, types[t].saleType)
                                      .bind(4, types[t].discount)
                                      .bind(5, 10.0)
                                      .bind(6, t + 1)
                                      .exec()));
    }

    // A code of the numbering rules: the counter in at least width digits.
    static std::string counter(long n, int width)
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%0*ld", width, n);
        return buf;
    }

    std::string phone()
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "1%d%09d", 3 + m_rnd.range(0, 5), m_rnd.range(0, 999999999));
        return buf;
    }

    // The time of a moment in the period, as the tables keep it.
    static std::string stamp(const QDate& day, int secondOfDay)
    {
        return QDateTime(day, QTime(0, 0).addSecs(secondOfDay))
            .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
            .toStdString();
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

    // ---------------------------------------------------------------- members and cards
    void people(int members, int cards)
    {
        Stmt member(m_db.handle(),
                    "insert into Member_Info (vhrCode, vhrName, vhrShortCode, vhrSex, vhrMobilePhone,"
                    " dtmBirthday, vhrCreateMan, dtmCreateTime, intIsDel, intDataType) values"
                    " (?, ?, ?, ?, ?, ?, '管理员', ?, 0, 1)");
        Stmt card(m_db.handle(),
                  "insert into Member_CardInfo (intCardTypeID, vhrCardNO, intMemberID, intSaleType,"
                  " decCredit, vhrCardTypeCode, vhrCardTypeName, decDiscount, intTime, intStatus,"
                  " vhrStatusReason, vhrCreateMan, dtmCreateTime) values (?, ?, ?, ?, 0, ?, ?, ?, ?,"
                  " ?, ?, '管理员', ?)");
        Stmt account(m_db.handle(), "insert into Member_Account (intType, intMemberCardID, intMemberID,"
                                    " vhrMemberCardNO, decMoneySurplus, decFundSurplus, dtmStartTime)"
                                    " values (?, ?, ?, ?, 0, 0, ?)");
        Stmt accountSet(m_db.handle(), "insert into Card_AccountSet (intCardID, intAccountCate, intAccountID,"
                                       " intItemID) values (?, 1, ?, -1)");
        Stmt centLink(m_db.handle(), "update Member_CardInfo set intCentAccountID = ? where intID = ?");
        static const char* const typeCodes[] = {"001", "002", "003", "004", "005"};
        static const char* const typeNames[] = {"金卡", "银卡", "普通卡", "次卡", "套餐卡"};
        static const double discounts[] = {0.8, 0.9, 1.0, 1.0, 0.85};
        static const std::array<double, 5> typeWeights = {20, 30, 25, 12, 13};

        int memberCount = 0;
        for (int i = 0; i < cards; ++i) {
            const QDate day = issueDay(i, cards);
            const std::string at = stamp(day, 10 * 3600 + m_rnd.range(0, 11 * 3600));
            int memberId;
            if (memberCount < members && (i < members || memberCount == 0)) {
                const int s = m_rnd.range(0, 19), g = m_rnd.range(0, 19);
                char code[16];
                std::snprintf(code, sizeof code, "%06d", memberCount + 1);
                const std::string initials = {kSurnameInitials[s], kGivenInitials[g]};
                const bool woman = m_rnd.chance(0.8);
                memberId =
                    int(member.bind(1, code)
                            .bind(2, std::string(kSurnames[s]) + kGiven[g])
                            .bind(3, initials)
                            .bind(4, woman ? "女" : "男")
                            .bind(5, phone())
                            .bind(6, QDate(1960 + m_rnd.range(0, 45), m_rnd.range(1, 12), m_rnd.range(1, 28))
                                         .toString(Qt::ISODate)
                                         .toStdString())
                            .bind(7, at)
                            .exec());
                m_memberSex.push_back(woman ? 1 : 2);
                ++memberCount;
            } else {
                memberId = m_rnd.range(1, memberCount);
            }
            const int t = m_rnd.pick(typeWeights);
            Card c;
            c.memberId = memberId;
            c.saleType = t < 3 ? 1 : t == 3 ? 2 : 3;
            c.typeId = m_types[t];
            c.discount = discounts[t];
            c.no = std::to_string(60000000 + i + 1);
            const bool returned = m_rnd.chance(0.02);
            c.times = c.saleType == 2 ? 10 * m_rnd.range(1, 3) : 0;
            card.bind(1, c.typeId)
                .bind(2, c.no)
                .bind(3, memberId)
                .bind(4, c.saleType)
                .bind(5, typeCodes[t])
                .bind(6, typeNames[t])
                .bind(7, c.discount)
                .bind(8, c.times)
                .bind(9, returned ? 1 : 0);
            if (returned)
                card.bind(10, "退卡");
            else
                card.bindNull(10);
            c.id = int(card.bind(11, at).exec());
            // The points account and a package's stored value name the card
            // in their owner column, a money account in its card column.
            c.points =
                account.bind(1, 3).bindNull(2).bind(3, c.id).bind(4, "CardCentAccount").bind(5, at).exec();
            centLink.bind(1, c.points).bind(2, c.id).exec();
            if (c.saleType == 1) {
                c.account = account.bind(1, 1).bind(2, c.id).bindNull(3).bind(4, c.no).bind(5, at).exec();
            } else if (c.saleType == 3) {
                c.account = account.bind(1, 4).bindNull(2).bind(3, c.id).bind(4, c.no).bind(5, at).exec();
                accountSet.bind(1, c.id).bind(2, c.account).exec();
            }
            m_cards.push_back(std::move(c));
            m_cardDays.push_back(day);
            // The opening top-up.
            if (m_cards.back().account)
                topUp(m_cards.back(), day, 10 * 3600 + m_rnd.range(0, 11 * 3600), 1);
            else
                cardOperation(m_cards.back(), 1, 100.0 * m_cards.back().times, day, 12 * 3600);
        }
    }

    // A top-up of a card with stored value: the ledger's deposit, the
    // top-up bill, the card operation and its commission.
    void topUp(Card& c, const QDate& day, int second, int operation)
    {
        static const std::array<double, 4> amounts = {1000, 2000, 3000, 5000};
        const double amount = amounts[size_t(m_rnd.range(0, 3))];
        const double paid = round2(amount * (m_rnd.range(80, 100) / 100.0));
        const std::string at = stamp(day, second);
        const std::string code = counter(++m_topUps, 6);
        if (!m_deposit)
            m_deposit = std::make_unique<Stmt>(
                m_db.handle(),
                "insert into Member_AccountDetail (intAccountID, intDataType, vhrOPType, vhrOPKey,"
                " intProperty, decAccountMoney, decFundMoney, decSurplus, dtmOPDateTime, vhrOPMan)"
                " values (?, 1, '账户充值', ?, 1, ?, ?, ?, ?, '收银员')");
        const std::int64_t id = m_deposit->bind(1, c.account)
                                    .bind(2, code)
                                    .bind(3, amount)
                                    .bind(4, paid)
                                    .bind(5, amount)
                                    .bind(6, at)
                                    .exec();
        c.open.push_back(OpenDeposit{id, amount, paid / amount});
        c.balance += amount;
        c.paid += paid;
        if (!m_saveBill)
            m_saveBill = std::make_unique<Stmt>(
                m_db.handle(),
                "insert into SaveMoneyBill (dtmCreateTime, vhrCode, intMemberCardID, vhrMemberCardNO,"
                " intSaleType, decFUNDMoney, decAccountMoney, intTime, decFundSurplus,"
                " decAccountSurplus, intTimeSurplus, intCreateManID, vhrCreateMan)"
                " values (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, 0, 5, '收银员')");
        m_saveBill->bind(1, at)
            .bind(2, code)
            .bind(3, c.id)
            .bind(4, c.no)
            .bind(5, c.saleType)
            .bind(6, paid)
            .bind(7, amount)
            .bind(8, c.paid)
            .bind(9, c.balance)
            .exec();
        cardOperation(c, operation, paid, day, second);
    }

    // A card operation (1 issue, 2 top-up) and the commission of the one
    // or two employees who made it.
    void cardOperation(const Card& c, int type, double amount, const QDate& day, int second)
    {
        if (!m_operation) {
            m_operation = std::make_unique<Stmt>(
                m_db.handle(),
                "insert into Card_OperateRecords (intType, intCardID, vhrCardNo, vhrCardType, decMoney,"
                " dtmTime, dtmBillDate) values (?, ?, ?, ?, ?, ?, ?)");
            m_operationGain = std::make_unique<Stmt>(
                m_db.handle(),
                "insert into Member_CardOperateGainDetails (intCORID, intGainType, intEmployeeID,"
                " intCardID, vhrCardNo, vhrCardTypeName, decAmount, decGainRate, decGainValue,"
                " decGainMoney, dtmTime, bitValid) values (?, 1, ?, ?, ?, ?, ?, 3, 3, ?, ?, 1)");
        }
        const std::string at = stamp(day, second);
        const std::int64_t cor = m_operation->bind(1, type)
                                     .bind(2, c.id)
                                     .bind(3, c.no)
                                     .bind(4, std::to_string(c.typeId))
                                     .bind(5, amount)
                                     .bind(6, at)
                                     .bind(7, day.toString(Qt::ISODate).toStdString())
                                     .exec();
        const int people = m_rnd.chance(0.3) ? 2 : 1;
        double left = amount;
        for (int p = 0; p < people; ++p) {
            const double share = p + 1 == people ? left : round2(amount / people);
            left = round2(left - share);
            m_operationGain->bind(1, cor)
                .bind(2, m_employees[size_t(m_rnd.range(0, 59))])
                .bind(3, c.id)
                .bind(4, c.no)
                .bind(5, std::to_string(c.typeId))
                .bind(6, share)
                .bind(7, round2(share * 0.03))
                .bind(8, at)
                .exec();
        }
    }

    // A debit of a card's stored value, matched first-in against its open
    // top-ups; the ledger row's id.
    std::int64_t debit(Card& c, double amount, const std::string& billCode, const std::string& at)
    {
        if (!m_debit) {
            m_debit = std::make_unique<Stmt>(
                m_db.handle(),
                "insert into Member_AccountDetail (intAccountID, intDataType, vhrOPType, vhrOPKey,"
                " intProperty, decAccountMoney, decFundMoney, dtmOPDateTime, vhrOPMan)"
                " values (?, 3, '前台收银', ?, -1, ?, ?, ?, '收银员')");
            m_match = std::make_unique<Stmt>(m_db.handle(),
                                             "insert into member_accountpaymoneydetails (intADID,"
                                             " intPayADID, decMoney, decFundMoney) values (?, ?, ?, ?)");
            m_left = std::make_unique<Stmt>(m_db.handle(),
                                            "update Member_AccountDetail set decSurplus = ? where intID = ?");
            m_paidPart = std::make_unique<Stmt>(
                m_db.handle(), "update Member_AccountDetail set decFundMoney = ? where intID = ?");
        }
        const std::int64_t id =
            m_debit->bind(1, c.account).bind(2, billCode).bind(3, amount).bind(4, 0.0).bind(5, at).exec();
        double left = amount, paid = 0;
        while (left > 0.004 && !c.open.empty()) {
            OpenDeposit& d = c.open.front();
            const double part = round2(std::min(left, d.left));
            const double partPaid = round2(part * d.paidRatio);
            m_match->bind(1, id).bind(2, d.id).bind(3, part).bind(4, partPaid).exec();
            d.left = round2(d.left - part);
            m_left->bind(1, d.left).bind(2, d.id).exec();
            left = round2(left - part);
            paid += partPaid;
            if (d.left < 0.005)
                c.open.pop_front();
        }
        m_paidPart->bind(1, round2(paid)).bind(2, id).exec();
        c.balance = round2(c.balance - amount);
        c.paid = round2(c.paid - paid);
        return id;
    }

    // ---------------------------------------------------------------- bills
    void sales(int bills)
    {
        // Bills per day: the week's rhythm (Monday first) and a slow growth.
        static const double week[] = {0.8, 0.8, 0.9, 0.9, 1.1, 1.5, 1.4};
        std::vector<double> weight(static_cast<size_t>(m_days));
        double total = 0;
        for (int d = 0; d < m_days; ++d)
            total += weight[size_t(d)] = week[m_first.addDays(d).dayOfWeek() - 1] * (0.7 + 0.6 * d / m_days);
        static const std::array<double, 12> hours = {3, 5, 4, 5, 7, 8, 8, 7, 6, 7, 5, 3}; // 10:00 to 21:59
        static const std::array<double, 8> lineCounts = {5, 8, 12, 18, 20, 17, 12, 8};

        Stmt bill(
            m_db.handle(),
            "insert into Sale_Bill (vhrBillCode, dtmFillDate, intBackOut, intBuyerType, intBuyerSex, "
            "intBuyerID,"
            " vhrBuyerCode, vhrBuyerName, vhrBuyerCardCode, intCardID, intCardTypeID, intFillManID, "
            "vhrFillMan,"
            " dtmCreateTime, decSaleTotal, decDiscountTotal, decPreferentialMoney, decAccountReceivable,"
            " intAccountType, decReceiveMoney, decGiveMoney, decJF, intIsAccount, intAccountManID,"
            " vhrAccountMan, dtmAccountTime, uGUID) values (?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, 5, '收银员', ?, "
            "?,"
            " ?, 0, ?, 1, ?, 0, ?, 1, 5, '收银员', ?, ?)");
        Stmt entry(
            m_db.handle(),
            "insert into Sale_BillEntry (intBillID, intItemID, decDiscountTotal, intItemType, vhrItemCode,"
            " vhrItemName, decAmount, decPrice, decTotal, decDiscount, intEmployeeID, decPayMoney)"
            " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        Stmt people(
            m_db.handle(),
            "insert into Sale_EntryEmployee (intSaleEntryID, intEmployeeID, bitIsAssigner, decTurnoverMoney,"
            " decTurnoverRate, intSaleBillID, intGainType, decGainValue, decGainMoney, decRate)"
            " values (?, ?, ?, ?, ?, ?, 1, ?, ?, 100)");
        Stmt pay(m_db.handle(),
                 "insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney, intCardID,"
                 " intCardDetailID, dtmPayTime, decCashMoney, intPayTime, vhrCardNo, decMoneyCardSurplus,"
                 " intTimeCardSurplus, decAddCent, decRealMoney) values (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                 "?, ?)");
        Stmt stock(m_db.handle(),
                   "insert into Material_Bill (intBillType, vhrBillCode, dtmBillDate, intAccountYear, "
                   "intAccountPeriod,"
                   " intDepotID, intCreateManID, vhrCreateMan, intIsAudit, intBackOut, vhrOPType, vhrOPKey,"
                   " uSaleBillGUID) values (2, ?, ?, ?, ?, 1, 5, '收银员', 1, 0, '销售出库', ?, ?)");
        Stmt stockLine(
            m_db.handle(),
            "insert into Material_BillEntry (intBillID, intMaterialID, vhrMaterialCode, vhrMaterialName,"
            " decAccountAmt, decTrueAmt, decAmount, intProperty, decPrice, decTotal, decUnitChangeRate)"
            " values (?, ?, ?, ?, ?, ?, ?, -1, ?, ?, 1)");

        int made = 0;
        double carried = 0;
        int cardsIssued = int(m_cards.size());
        for (int d = 0; d < m_days; ++d) {
            const QDate day = m_first.addDays(d);
            carried += weight[size_t(d)] / total * bills;
            int today = d + 1 == m_days ? bills - made : int(std::floor(carried)) - made;
            today = std::max(0, std::min(today, bills - made));
            // The cards issued by the end of the day.
            while (cardsIssued > 0 && m_cardDays[size_t(cardsIssued - 1)] > day)
                --cardsIssued;
            int available = cardsIssued;
            for (size_t k = size_t(cardsIssued); k < m_cards.size() && m_cardDays[k] <= day; ++k)
                available = int(k) + 1;
            std::vector<int> seconds(static_cast<size_t>(today));
            for (int& s : seconds)
                s = (10 + m_rnd.pick(hours)) * 3600 + m_rnd.range(0, 3599);
            std::sort(seconds.begin(), seconds.end());
            for (int n = 0; n < today; ++n) {
                const std::string at = stamp(day, seconds[size_t(n)]);
                ++made;
                const std::string code = counter(made, m_billCodeWidth);
                // The buyer: a member with a card, or a walk-in guest.
                Card* c = nullptr;
                if (available > 0 && m_rnd.chance(0.55)) {
                    c = &m_cards[size_t(m_rnd.range(0, available - 1))];
                    if (c->saleType == 2 && c->times <= 0)
                        c = nullptr;
                }
                const int sex = c ? m_memberSex[size_t(c->memberId - 1)] : m_rnd.chance(0.75) ? 1 : 2;
                const int lines = 1 + m_rnd.pick(lineCounts);
                struct Line
                {
                    const Item* item;
                    double amount, total, pay;
                };
                std::vector<Line> ls;
                double saleTotal = 0, payTotal = 0;
                for (int l = 0; l < lines; ++l) {
                    const bool service = m_rnd.chance(0.65);
                    const Item& it = m_items[size_t(service ? m_rnd.range(0, 799) : m_rnd.range(800, 1999))];
                    const double amount = service ? 1 : m_rnd.range(1, 2);
                    const double lineTotal = it.price * amount;
                    const double linePay = round2(lineTotal * (c ? c->discount : 1.0));
                    ls.push_back(Line{&it, amount, lineTotal, linePay});
                    saleTotal += lineTotal;
                    payTotal += linePay;
                }
                payTotal = round2(payTotal);
                const std::string guid = "{bench-" + std::to_string(made) + "}";
                const double points = c ? std::floor(payTotal / 10) : 0.0;
                bill.bind(1, code).bind(2, at).bind(3, c ? 3 : sex == 2 ? 2 : 1).bind(4, sex);
                if (c)
                    bill.bind(5, c->memberId)
                        .bind(6, "M")
                        .bind(7, "会员")
                        .bind(8, c->no)
                        .bind(9, c->id)
                        .bind(10, c->typeId);
                else
                    bill.bindNull(5).bindNull(6).bind(7, "散客").bindNull(8).bindNull(9).bindNull(10);
                const std::int64_t billId = bill.bind(11, at)
                                                .bind(12, round2(saleTotal))
                                                .bind(13, round2(saleTotal - payTotal))
                                                .bind(14, payTotal)
                                                .bind(15, payTotal)
                                                .bind(16, points)
                                                .bind(17, at)
                                                .bind(18, guid)
                                                .exec();
                bool hasProducts = false;
                for (const Line& l : ls) {
                    const int first = m_employees[size_t(m_rnd.range(0, 59))];
                    const std::int64_t entryId = entry.bind(1, billId)
                                                     .bind(2, l.item->id)
                                                     .bind(3, round2(l.total - l.pay))
                                                     .bind(4, l.item->kind)
                                                     .bind(5, l.item->code)
                                                     .bind(6, l.item->name)
                                                     .bind(7, l.amount)
                                                     .bind(8, l.item->price)
                                                     .bind(9, l.total)
                                                     .bind(10, c ? c->discount * 100 : 100.0)
                                                     .bind(11, first)
                                                     .bind(12, l.pay)
                                                     .exec();
                    hasProducts |= l.item->kind == 1;
                    const int count = l.item->kind == 0 && m_rnd.chance(0.3) ? 2 : 1;
                    double left = l.pay;
                    for (int p = 0; p < count; ++p) {
                        const double share = p + 1 == count ? left : round2(l.pay / count);
                        left = round2(left - share);
                        const double rate = l.item->kind ? 5 : m_rnd.range(10, 30);
                        people.bind(1, entryId)
                            .bind(2, p == 0 ? first : m_employees[size_t(m_rnd.range(0, 59))])
                            .bind(3, p == 0 && m_rnd.chance(0.25) ? 1 : 0)
                            .bind(4, share)
                            .bind(5, 100.0 / count)
                            .bind(6, billId)
                            .bind(7, rate)
                            .bind(8, round2(share * rate / 100))
                            .exec();
                    }
                }
                payments(pay, billId, c, payTotal, code, at);
                if (c && points > 0)
                    c->pointsBalance += points;
                if (hasProducts) {
                    const std::int64_t out = stock.bind(1, counter(++m_stockBills, 6))
                                                 .bind(2, at)
                                                 .bind(3, day.year())
                                                 .bind(4, day.month())
                                                 .bind(5, code)
                                                 .bind(6, guid)
                                                 .exec();
                    for (const Line& l : ls)
                        if (l.item->kind == 1)
                            stockLine.bind(1, out)
                                .bind(2, l.item->id)
                                .bind(3, l.item->code)
                                .bind(4, l.item->name)
                                .bind(5, l.amount)
                                .bind(6, l.amount)
                                .bind(7, l.amount)
                                .bind(8, round2(l.item->price * 0.45))
                                .bind(9, round2(l.item->price * 0.45 * l.amount))
                                .exec();
                }
            }
        }
    }

    // The pay lines of a bill, and what they book on its card.
    void payments(Stmt& pay, std::int64_t billId, Card* c, double total, const std::string& code,
                  const std::string& at)
    {
        auto line = [&](int mode, double money, std::int64_t detail, int times) {
            pay.bind(1, billId).bind(2, mode).bind(3, money);
            if (c && (mode == 2 || mode == 4 || mode == 3 || mode == 10))
                pay.bind(4, c->id).bind(9, c->no);
            else
                pay.bindNull(4).bindNull(9);
            if (detail)
                pay.bind(5, detail);
            else
                pay.bindNull(5);
            pay.bind(6, at)
                .bind(7, mode == 1 ? money : 0.0)
                .bind(8, times)
                .bind(10, c ? c->balance : 0.0)
                .bind(11, c ? c->times : 0)
                .bind(12, c && mode == 2 ? std::floor(money / 10) : 0.0)
                .bind(13, money)
                .exec();
        };
        if (!c) {
            // A walk-in guest: cash, bank card, coupons, a counted or a free bill.
            static const std::array<double, 5> modes = {55, 30, 8, 5, 2};
            static const int codes[] = {1, 6, 5, 7, 8};
            const int mode = codes[m_rnd.pick(modes)];
            if (mode == 5 && total > 50) {
                line(5, 50, 0, 0);
                line(1, round2(total - 50), 0, 0);
            } else {
                line(mode, total, 0, 0);
            }
            return;
        }
        if (c->saleType == 2) {
            line(4, total, 0, 1);
            --c->times;
            return;
        }
        // Stored value: all of it, or 60% on the card and the rest in cash;
        // now and then points, or the member's credit, pays a part.
        const double onCard = m_rnd.chance(0.7) ? total : round2(total * 0.6);
        while (c->balance < onCard)
            topUp(*c, QDate::fromString(QString::fromStdString(at.substr(0, 10)), Qt::ISODate),
                  std::max(10 * 3600, QTime::fromString(QString::fromStdString(at.substr(11)),
                                                        QStringLiteral("HH:mm:ss"))
                                                  .msecsSinceStartOfDay() /
                                              1000 -
                                          60),
                  2);
        line(2, onCard, debit(*c, onCard, code, at), 0);
        double rest = round2(total - onCard);
        if (rest > 0 && c->pointsBalance >= 100 && m_rnd.chance(0.1)) {
            line(3, 10, 0, 0);
            c->pointsBalance -= 100;
            rest = round2(rest - 10);
        }
        if (rest > 0)
            line(m_rnd.chance(0.05) ? 10 : 1, rest, 0, 0);
    }

    // The cards' balances as the accounts keep them.
    void finishCards()
    {
        Stmt account(m_db.handle(),
                     "update Member_Account set decMoneySurplus = ?, decFundSurplus = ? where intID = ?");
        Stmt times(m_db.handle(), "update Member_CardInfo set intTime = ? where intID = ?");
        for (const Card& c : m_cards) {
            if (c.account)
                account.bind(1, c.balance).bind(2, c.paid).bind(3, c.account).exec();
            account.bind(1, c.pointsBalance).bind(2, 0.0).bind(3, c.points).exec();
            if (c.saleType == 2)
                times.bind(1, c.times).bind(2, c.id).exec();
        }
    }

    double m_scale;
    Db& m_db;
    Random m_rnd;
    int m_days = 0;
    QDate m_first;
    std::vector<int> m_jobs, m_employees, m_types, m_memberSex;
    std::vector<Item> m_items;
    std::vector<Card> m_cards;
    std::vector<QDate> m_cardDays;
    long m_topUps = 0, m_stockBills = 0;
    int m_billCodeWidth = 6;
    std::unique_ptr<Stmt> m_deposit, m_saveBill, m_operation, m_operationGain, m_debit, m_match, m_left,
        m_paidPart;
};

} // namespace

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
