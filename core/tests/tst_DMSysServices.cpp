// The shared services of the system data module.
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/LunarCalendar.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"

#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include <QCoreApplication>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QtTest>
#include <stdexcept>

namespace tst_DMSysServices_unit {

namespace {

using TestSql::exec;

// The SMS service as the sender sees it, recording every call.
class RecordingSmsService final : public ISmsService
{
public:
    bool loggedIn = true;
    // The default lets a send go through. The tests set other numbers to try the account states.
    int state = Normal;
    QString failOnRefresh; // a service error raised by the status call
    QString failOnSend;    // a service error raised by the send
    // Raises an error of another type than ESmsServiceError, which SendSms has to treat
    // differently.
    bool otherErrorOnSend = false;

    int refreshCalls = 0;
    // The three lists grow together, one entry for each completed send, so equal positions belong
    // to the same call.
    QStringList contexts;
    QList<QStringList> numberLists;
    QStringList contents;

    bool IsLoggedIn() const override { return loggedIn; }
    void RefreshAccountStatus() override
    {
        // Counted before the error is raised, so a failed status call is recorded as well.
        ++refreshCalls;
        if (!failOnRefresh.isEmpty())
            throw ESmsServiceError(failOnRefresh);
        // Reached only without an error. A failed refresh leaves the service logged out.
        loggedIn = true;
    }
    int GetAccountState() const override { return state; }
    void SendSMSToList(const QString& context, QStringList& numbers, const QString& content, int& sendCount,
                       int& points) override
    {
        // Both errors are raised before anything is recorded, so a failed send leaves the lists
        // unchanged.
        if (otherErrorOnSend)
            throw std::runtime_error("socket gone");
        if (!failOnSend.isEmpty())
            throw ESmsServiceError(failOnSend);
        contexts << context;
        numberLists << numbers;
        contents << content;
        // Reports every number as sent, at a price of one point each.
        sendCount = int(numbers.size());
        points = int(numbers.size());
    }
};

// A waiting window that records what it was given.
struct WaitingLog
{
    // The log is kept apart from the window, because the module destroys windows whose record a
    // test still wants to read.
    QStringList infoTexts;
    QStringList animations;
    // Raised by the constructor and lowered by the destructor, so it gives the number of windows
    // that exist now. shown only ever grows.
    int alive = 0;
    int shown = 0;
};

class FakeWaitingWindow final : public IWaitingWindow
{
public:
    explicit FakeWaitingWindow(WaitingLog& log) : m_log(log) { ++m_log.alive; }
    ~FakeWaitingWindow() override { --m_log.alive; }
    void SetInfoText(const QString& text) override { m_log.infoTexts << text; }
    void SetAnimationFile(const QString& fileName) override { m_log.animations << fileName; }
    void ShowAndRepaint() override
    {
        ++m_log.shown;
        m_showing = true;
    }
    bool IsShowing() const override { return m_showing; }

private:
    // Must outlive the window: even the destructor writes to it.
    WaitingLog& m_log;
    // Never goes back to false. Hiding is done by destroying the window, not by a call to it.
    bool m_showing = false;
};

} // namespace

// init() and cleanup() also run for each row of a _data table, so a test may create its table T
// anew for every row.
class tst_DMSysServices : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void classifyText_data();
    void classifyText();
    void moneyToChineseCapital_data();
    void moneyToChineseCapital();
    void vocabularies();
    void roundOffAmount_data();
    void roundOffAmount();
    void compareMoney_data();
    void compareMoney();
    void hexTextToBytes_data();
    void hexTextToBytes();
    void lunarLeapMonth_data();
    void lunarLeapMonth();
    void lunarLeapMonthOfEveryTableYear();

    void fillComboFromSql_data();
    void fillComboFromSql();
    void fillComboAnswersDefaultRow();
    void fillComboLetsDatabaseErrorsThrough();
    void fillGridPickList();
    void copyQueryToDataSet();
    void copyMemDataRows_data();
    void copyMemDataRows();

    void shopInformation();
    void exeVersion_data();
    void exeVersion();
    void enrollAvailable();
    void waitingWindow();

    void sendSms_data();
    void sendSms();
    void sendSmsInteractive();
    void sendSmsInteractiveEmptyText();
    void sendSmsErrors();

    void scheduleTerminate();
    void upgraderMessagesOncePerCheck();

private:
    // Holds the home of the running test. It is created before the module and released after it.
    std::unique_ptr<TestHome> m_home;
};

void tst_DMSysServices::init()
{
    m_home = std::make_unique<TestHome>();
    DMSys = new TDMSys;
}

void tst_DMSysServices::cleanup()
{
    // waitingWindow() deletes the module itself and sets the pointer to null, and deleting a null
    // pointer does nothing.
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
}

// ---------------------------------------------------------------- texts and amounts

void tst_DMSysServices::classifyText_data()
{
    // One kind of character throughout gives its code: 0 digits, 1 upper case, 2 lower case, 3
    // Chinese. Any other character, such as a blank or a dash, gives 4. A mixture of the known
    // kinds gives 255.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("digits") << "123" << 0;
    QTest::newRow("upper") << "ABC" << 1;
    QTest::newRow("lower") << "abc" << 2;
    QTest::newRow("chinese") << "张三" << 3;
    QTest::newRow("space") << "A B" << 4;
    // A single other character decides the result, whatever else the text holds.
    QTest::newRow("punctuation wins over chinese") << "张-三" << 4;
    QTest::newRow("decimal point") << "1.5" << 4;
    QTest::newRow("upper and digit") << "A1" << 255;
    QTest::newRow("upper and lower") << "Ab" << 255;
    QTest::newRow("letter and chinese") << "a张" << 255;
    // An empty text has no kind of character and shares the code of mixed ones.
    QTest::newRow("empty") << "" << 255;
}

void tst_DMSysServices::classifyText()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(TDMSys::ClassifyText(text), expected);
}

void tst_DMSysServices::moneyToChineseCapital_data()
{
    // Amounts are given as text so that each can be parsed exactly and also be turned into a
    // double, see moneyToChineseCapital().
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << "0"
                          << "零元";
    // Digits after the second decimal are cut off, and what remains is treated like a plain 0.
    QTest::newRow("cut to zero") << "0.004"
                                 << "零元";
    QTest::newRow("fen only") << "0.05"
                              << "伍分";
    QTest::newRow("jiao and fen") << "0.29"
                                  << "贰角玖分";
    // The double next to 4.35 lies slightly below it. Cutting that value straight to two decimals
    // would give 4.34.
    QTest::newRow("4.35 not 4.34") << "4.35"
                                   << "肆元叁角伍分";
    // Rounding would make this 2.00; cutting keeps 1.99.
    QTest::newRow("cut not rounded") << "1.999"
                                     << "壹元玖角玖分";
    // 整 closes an amount that has no fen. With fen, as in 0.29, it is left out.
    QTest::newRow("half jiao") << "0.5"
                               << "伍角整";
    QTest::newRow("ten") << "10"
                         << "壹拾元整";
    // The empty tens place is read as one 零.
    QTest::newRow("hundred and one") << "101"
                                     << "壹佰零壹元整";
    QTest::newRow("ten thousand") << "10000"
                                  << "壹万元整";
    QTest::newRow("all units") << "12345.67"
                               << "壹万贰仟叁佰肆拾伍元陆角柒分";
    // The yuan digit is 0, so a 零 goes between 元 and the jiao. With 4.35, where that digit is 4,
    // there is none.
    QTest::newRow("wan then jiao") << "20000.5"
                                   << "贰万元零伍角整";
    // Split into groups of four digits this is 10 and 0010. The zeros at the start of the lower
    // group give one 零.
    QTest::newRow("zero inside") << "100010"
                                 << "壹拾万零壹拾元整";
    // The whole 万 group is zero, so its unit is dropped and its zeros join the following ones in a
    // single 零.
    QTest::newRow("yi and one") << "100000001"
                                << "壹亿零壹元整";
    QTest::newRow("yi and fen") << "1000000000.05"
                                << "壹拾亿元零伍分";
    // Thirteen digits before the decimal point are the limit. Doubles of this size are about 0.002
    // apart, so the fen still survive the way through a double.
    QTest::newRow("largest") << "9999999999999.99"
                             << "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分";
    // One digit more gives an empty text, as a negative amount does.
    QTest::newRow("too large") << "10000000000000"
                               << "";
    QTest::newRow("negative") << "-5"
                              << "";
}

void tst_DMSysServices::moneyToChineseCapital()
{
    QFETCH(QString, amount);
    QFETCH(QString, expected);
    Money m;
    // Checked so that a badly written row fails here and not as a wrong text.
    QVERIFY(Money::parse(amount, &m));
    QCOMPARE(TDMSys::MoneyToChineseCapital(m), expected);
    // The same from a float, as reports hand it over.
    QCOMPARE(TDMSys::MoneyToChineseCapital(amount.toDouble()), expected);
}

void tst_DMSysServices::vocabularies()
{
    const QStringList payModes = {"现金",   "会员卡", "卡积分充减", "老次卡", "优惠券",
                                  "银行卡", "次卡",   "免单",       "预存",   "会员挂账"};
    // Codes start at 1 and list positions at 0, hence code - 1: code 10 reads the last entry.
    for (int code = 1; code <= 10; ++code)
        QCOMPARE(TDMSys::GetPayModeName(code), payModes.at(code - 1));
    // A code outside 1 to 10 gives an empty name instead of an error.
    QCOMPARE(TDMSys::GetPayModeName(0), QString());
    QCOMPARE(TDMSys::GetPayModeName(11), QString());

    // Filled beforehand to show that the list functions append and do not clear. The entry must
    // still come first afterwards.
    QStringList names = {"已有"};
    QStringList codes;
    TDMSys::ListCentOperateKindNames(names);
    TDMSys::ListCentOperateKindCodes(codes);
    QCOMPARE(names, QStringList({"已有", "赠送积分", "积分换礼品", "修改积分", "购买积分", "消费积分",
                                 "积分冲减", "取消积分"}));
    // Seven codes for the seven appended names, in the same order, so both lists can be matched by
    // position.
    QCOMPARE(codes, QStringList({"1", "2", "3", "4", "5", "6", "7"}));
    QCOMPARE(TDMSys::GetCentOperateKindName(8), QString());
    QList<int> signs;
    // Runs past both ends on purpose. Kinds 2, 6 and 7 take points away and give -1, while 0, 8
    // and 9 are no known kinds and give 1.
    for (int kind = 0; kind <= 9; ++kind)
        signs << TDMSys::GetCentOperateKindSign(kind);
    QCOMPARE(signs, QList<int>({1, 1, -1, 1, 1, 1, -1, -1, 1, 1}));

    QCOMPARE(TDMSys::GetMsgCateParam(2), QStringLiteral("MsgCate=2"));
    QCOMPARE(TDMSys::GetMsgCateParam(255), QStringLiteral("MsgCate=255"));
}

void tst_DMSysServices::roundOffAmount_data()
{
    // The fraction is compared with the threshold. Below it, the fraction is dropped; from it on,
    // the amount goes up to the next whole one if "up" is set and stays as it is if not. dropped
    // is the amount minus the rounded amount.
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("threshold");
    QTest::addColumn<QString>("rounded");
    QTest::addColumn<QString>("dropped");
    QTest::newRow("up, below threshold") << true << "12.30"
                                         << "0.5"
                                         << "12.00"
                                         << "0.30";
    // 0.60 reaches 0.5, so 12.60 becomes 13.00. dropped is 12.60 - 13.00 = -0.40, negative because
    // the customer pays more.
    QTest::newRow("up, above threshold") << true << "12.60"
                                         << "0.5"
                                         << "13.00"
                                         << "-0.40";
    // A fraction equal to the threshold already goes up.
    QTest::newRow("up, at threshold") << true << "12.50"
                                      << "0.5"
                                      << "13.00"
                                      << "-0.50";
    // Without "up" the larger fraction is kept, not cut: 12.60 stays 12.60 and nothing is dropped.
    QTest::newRow("no up, above threshold") << false << "12.60"
                                            << "0.5"
                                            << "12.60"
                                            << "0.00";
    QTest::newRow("no up, below threshold") << false << "12.30"
                                            << "0.5"
                                            << "12.00"
                                            << "0.30";
    // Threshold 0 switches rounding off. Read as a limit it would send 0.34 up to 13.00.
    QTest::newRow("threshold 0") << true << "12.34"
                                 << "0"
                                 << "12.34"
                                 << "0.00";
    // Without a fraction nothing changes, although 0 is below the threshold.
    QTest::newRow("whole amount") << true << "12"
                                  << "0.5"
                                  << "12.00"
                                  << "0.00";
}

void tst_DMSysServices::roundOffAmount()
{
    QFETCH(bool, up);
    QFETCH(QString, amount);
    QFETCH(QString, threshold);
    QFETCH(QString, rounded);
    QFETCH(QString, dropped);
    Money a, t;
    QVERIFY(Money::parse(amount, &a));
    QVERIFY(Money::parse(threshold, &t));
    // Both results start with 99, a value no row expects, so an output that is not written shows
    // up.
    Money r = Money::fromInt(99), d = Money::fromInt(99);
    // The outputs stand between the inputs: the second argument takes the rounded amount and the
    // last one the dropped part.
    TDMSys::RoundOffAmount(up, r, a, t, d);
    QCOMPARE(r.toString(2), rounded);
    QCOMPARE(d.toString(2), dropped);
}

void tst_DMSysServices::compareMoney_data()
{
    // The answers are 1 for equal, 2 for first greater and 3 for first smaller, after both amounts
    // are rounded to two decimals.
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("second");
    QTest::addColumn<int>("expected");
    QTest::newRow("equal at two decimals") << 1.004 << 1.0 << 1;
    // The double for 1.005 lies just below it, so rounding the raw double would give 1.00 and
    // "equal". The conversion to Money has to bring back the decimal value first, which then
    // rounds to 1.01.
    QTest::newRow("half cent rounds up") << 1.005 << 1.0 << 2;
    // 0.994 rounds to 0.99, which is below 1.00.
    QTest::newRow("smaller") << 0.994 << 1.0 << 3;
    QTest::newRow("greater") << 2.0 << 1.0 << 2;
    // Rounding works on the size of a negative amount in the same way: -1.004 becomes -1.00.
    QTest::newRow("negative equal") << -1.004 << -1.0 << 1;
}

void tst_DMSysServices::compareMoney()
{
    QFETCH(double, first);
    QFETCH(double, second);
    QFETCH(int, expected);
    QCOMPARE(TDMSys::CompareMoney(Money::fromDouble(first), Money::fromDouble(second)), expected);
}

void tst_DMSysServices::hexTextToBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("raises");
    // Digits are read in pairs: 41 and 42 give "AB", and the single 4 at the end has no partner.
    QTest::newRow("odd last digit ignored") << "41424" << QByteArray("AB") << false;
    // The bytes contain a 00. A plain string literal would end there, so the expected value is
    // built with fromHex.
    QTest::newRow("drawer command") << "1B700041FF" << QByteArray::fromHex("1B700041FF") << false;
    QTest::newRow("lower case") << "ab" << QByteArray("\xab") << false;
    QTest::newRow("empty") << "" << QByteArray() << false;
    // No full pair, so the result is empty and no error is raised.
    QTest::newRow("one digit") << "4" << QByteArray() << false;
    // One bad digit refuses the whole text; the valid pair 41 before it is not returned.
    QTest::newRow("not hexadecimal") << "414G" << QByteArray() << true;
    // A sign or a blank is no hexadecimal digit. A general number conversion might accept both, so
    // they are tried separately.
    QTest::newRow("sign") << "+1" << QByteArray() << true;
    QTest::newRow("blank") << " 1" << QByteArray() << true;
}

void tst_DMSysServices::hexTextToBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, raises);
    if (raises) {
        QVERIFY_THROWS_EXCEPTION(EKorvaneError, TDMSys::HexTextToBytes(text));
        // No bytes come back from a refused text, so there is nothing left to compare.
        return;
    }
    QCOMPARE(TDMSys::HexTextToBytes(text), bytes);
}

void tst_DMSysServices::lunarLeapMonth_data()
{
    // The answer is the number of the lunar month that is repeated, or 0 for none.
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::newRow("2017: the sixth month repeats") << 2017 << 6;
    QTest::newRow("2006: the seventh month repeats") << 2006 << 7;
    QTest::newRow("2023: the second month repeats") << 2023 << 2;
    QTest::newRow("2014: the ninth month repeats") << 2014 << 9;
    // 0 also is the answer outside the table, so it does not tell "no leap month" from "year not
    // covered".
    QTest::newRow("2018: no leap month") << 2018 << 0;
    // The years at both ends of the table must still be answered, and the years next to them, 1989
    // and 2051, must give 0.
    QTest::newRow("1990: first year of the table") << 1990 << 5;
    QTest::newRow("2050: last year of the table") << 2050 << 3;
    // The eleventh month of 2033 repeats from 22 December 2033 to 19 January
    // 2034: no first of a month of 2033 lies in it, yet both years have days
    // in it.
    QTest::newRow("2033: leap month begins in late December") << 2033 << 11;
    QTest::newRow("2034: January lies in the leap month") << 2034 << 11;
    QTest::newRow("1989: before the table") << 1989 << 0;
    QTest::newRow("2051: after the table") << 2051 << 0;
}

void tst_DMSysServices::lunarLeapMonth()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QCOMPARE(TDMSys::GetLunarLeapMonth(year), month);
}

void tst_DMSysServices::lunarLeapMonthOfEveryTableYear()
{
    // Every leap month of the lunar table begins in the Gregorian year of its
    // lunar year, so that year reports it.
    for (int year = LunarCalendar::FirstYear; year <= LunarCalendar::LastYear; ++year) {
        // Years without a leap month of their own are left out, because they can still report one:
        // 2034 answers 11 for the leap month that began in 2033.
        if (LunarCalendar::leapMonth(year) > 0)
            QCOMPARE(TDMSys::GetLunarLeapMonth(year), LunarCalendar::leapMonth(year));
    }
}

// ---------------------------------------------------------------- lists and datasets

void tst_DMSysServices::fillComboFromSql_data()
{
    // keyed says whether the list keeps keys beside its items. before holds entries that are in
    // the list already when it is filled.
    QTest::addColumn<bool>("keyed");
    QTest::addColumn<QString>("keyField");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("keys");
    // Rows: 张三 (1), 李四 (2), 张三 (3).
    QTest::newRow("keyed, duplicate gets its key")
        << true << "intID" << QStringList() << QStringList{"张三", "李四", "张三(3)"}
        << QStringList{"1", "2", "3"};
    // Without a key the suffix is the number of items so far. Two are in the list when the second
    // 张三 arrives, so it becomes 张三(2), and no keys are stored.
    QTest::newRow("keyed, no key field: number of items")
        << true << "" << QStringList() << QStringList{"张三", "李四", "张三(2)"} << QStringList();
    // The entry from before counts as a duplicate too, so even row 1 gets a suffix. Keys are
    // stored for the three added rows only, which leaves four items and three keys.
    QTest::newRow("not cleared first")
        << true << "intID" << QStringList{"张三"} << QStringList{"张三", "张三(1)", "李四", "张三(3)"}
        << QStringList{"1", "2", "3"};
    // A list without keys has no need to tell equal names apart, and the key field is ignored.
    QTest::newRow("plain combo keeps duplicates")
        << false << "intID" << QStringList() << QStringList{"张三", "李四", "张三"} << QStringList();
}

void tst_DMSysServices::fillComboFromSql()
{
    QFETCH(bool, keyed);
    QFETCH(QString, keyField);
    QFETCH(QStringList, before);
    QFETCH(QStringList, items);
    QFETCH(QStringList, keys);
    // The table can be created for every data row because init() has made a new database.
    exec("create table T (intID INTEGER, vhrName TEXT)");
    exec("insert into T values (1, '张三'), (2, '李四'), (3, '张三')");
    TMemoryPickList list(keyed);
    for (const QString& s : before)
        list.AddItem(s);
    const int answer = DMSys->FillComboFromSql(list, "select * from T order by intID", "vhrName", keyField);
    // No default field is given, so the answer is 0, the first row.
    QCOMPARE(answer, 0);
    QCOMPARE(list.Items(), items);
    QCOMPARE(list.Keys(), keys);
}

void tst_DMSysServices::fillComboAnswersDefaultRow()
{
    exec("create table T (intID INTEGER, vhrName TEXT, bitDefault INTEGER)");
    // Two rows are marked as default, one with 1 and one with -1, to show which of them wins and
    // that both values count as set.
    exec("insert into T values (1, 'a', 0), (2, 'b', 1), (3, 'c', -1), (4, 'd', 0)");
    TMemoryPickList list;
    // The answer is a position counted from 0: b is 1 and c is 2. The last marked row wins.
    QCOMPARE(
        DMSys->FillComboFromSql(list, "select * from T order by intID", "vhrName", "intID", "bitDefault"), 2);
    // Filling appends, so the list has to be emptied between the calls.
    list.Clear();
    // Rows but no marked one: the answer falls back to the first row.
    QCOMPARE(
        DMSys->FillComboFromSql(list, "select * from T where intID = 1", "vhrName", "intID", "bitDefault"),
        0);
    list.Clear();
    // Row 2 is marked, but without the name of the default field the mark is not looked at.
    QCOMPARE(DMSys->FillComboFromSql(list, "select * from T where intID = 2", "vhrName", "intID"), 0);
    list.Clear();
    // -1 says that the query gave no rows, so there is no position to select.
    QCOMPARE(
        DMSys->FillComboFromSql(list, "select * from T where intID > 9", "vhrName", "intID", "bitDefault"),
        -1);
    QVERIFY(list.Items().isEmpty());
}

void tst_DMSysServices::fillComboLetsDatabaseErrorsThrough()
{
    TMemoryPickList list;
    // A failing query must reach the caller. Swallowed, it would look like an empty list.
    QVERIFY_THROWS_EXCEPTION(EKorvaneError,
                             DMSys->FillComboFromSql(list, "select * from NoSuchTable", "vhrName"));
    exec("create table T (intID INTEGER, vhrName TEXT)");
    // The query itself succeeds here; the field name is what does not exist. That has to raise as
    // well, instead of adding empty items.
    QVERIFY_THROWS_EXCEPTION(EKorvaneError,
                             DMSys->FillComboFromSql(list, "select * from T", "vhrNoSuchField"));
    QVERIFY_THROWS_EXCEPTION(EKorvaneError,
                             DMSys->FillGridPickList("select * from NoSuchTable", list, "vhrName", "", 2));
}

void tst_DMSysServices::fillGridPickList()
{
    exec("create table T (intID INTEGER, vhrName TEXT)");
    exec("insert into T values (7, '洗发'), (8, '染发'), (9, '洗发')");
    TMemoryPickList column;
    // Old content with a key, to show that mode 2 clears items and keys before it fills them.
    column.AddItem("old");
    column.AddKey("0");
    DMSys->FillGridPickList("select * from T order by intID", column, "vhrName", "intID", 2);
    // The repeated name gets no suffix here, unlike in a keyed list filled by FillComboFromSql.
    QCOMPARE(column.Items(), QStringList({"洗发", "染发", "洗发"}));
    QCOMPARE(column.Keys(), QStringList({"7", "8", "9"}));
    // Items and keys belong together by position: 染发 is the second item and gets the second key.
    QCOMPARE(column.KeyOf("染发"), QStringLiteral("8"));

    // Another mode appends; without a key field the key list stays.
    DMSys->FillGridPickList("select * from T where intID = 8", column, "vhrName", "", 1);
    // The lists now differ in length, four items against three keys, so the last item has no key
    // of its own.
    QCOMPARE(column.Items(), QStringList({"洗发", "染发", "洗发", "染发"}));
    QCOMPARE(column.Keys(), QStringList({"7", "8", "9"}));
}

void tst_DMSysServices::copyQueryToDataSet()
{
    exec("create table T (intID INTEGER, vhrName TEXT, decMoney NUMERIC)");
    exec("insert into T values (1, 'a', 1.5), (2, 'b', 2.25)");

    // Starts with one row, which must be gone after the copy: the source has two rows and the
    // target must end with two, not three.
    QStandardItemModel target(1, 4);
    // Columns are matched by field name without regard to letter case, so VHRNAME takes vhrName.
    // The last header has no field in the source.
    target.setHorizontalHeaderLabels({"intID", "VHRNAME", "余额", "vhrMissing"});
    target.setHeaderData(2, Qt::Horizontal, "decMoney", Qt::UserRole); // field name behind a label
    target.setData(target.index(0, 1), "stale");

    QSqlQuery q(DMSys->Connection());
    QVERIFY(q.exec("select intID, vhrName, decMoney from T order by intID"));
    TDMSys::CopyQueryToDataSet(q, &target);
    QCOMPARE(target.rowCount(), 2);
    // The first column is not copied; the others by field name.
    QVERIFY(!target.data(target.index(0, 0)).isValid());
    QCOMPARE(target.data(target.index(0, 1)).toString(), QStringLiteral("a"));
    // The second row is checked too, so that a copy repeating the first one would be noticed.
    QCOMPARE(target.data(target.index(1, 1)).toString(), QStringLiteral("b"));
    QCOMPARE(target.data(target.index(1, 2)).toDouble(), 2.25);
    // A column without a source field stays empty and raises no error.
    QVERIFY(!target.data(target.index(1, 3)).isValid());

    // A source that is not open leaves the target empty.
    QSqlQuery closed(DMSys->Connection());
    // This query was never executed. The two rows from before are removed all the same, so the
    // target does not keep outdated data.
    TDMSys::CopyQueryToDataSet(closed, &target);
    QCOMPARE(target.rowCount(), 0);
}

void tst_DMSysServices::copyMemDataRows_data()
{
    // count chooses the way: -1 copies every row, 0 copies the current row onto targetRow, and a
    // larger number appends that many rows starting at the current one.
    QTest::addColumn<int>("sourceRow");
    QTest::addColumn<int>("targetRow");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("targetNames"); // column 1 of the target afterwards
    // Source rows a, b, c; target starts with x, y.
    QTest::newRow("all rows") << 1 << 0 << -1 << QStringList{"x", "y", "a", "b", "c"};
    // With both rows at 1, b replaces y and the number of rows stays the same.
    QTest::newRow("current over current") << 1 << 1 << 0 << QStringList{"x", "b"};
    // A target row of -1 has nothing to overwrite, so the row is appended.
    QTest::newRow("current into empty position") << 2 << -1 << 0 << QStringList{"x", "y", "c"};
    QTest::newRow("two from current") << 1 << 0 << 2 << QStringList{"x", "y", "b", "c"};
    // Five rows are asked for, but only c is left from row 2 on. The copy stops at the end of the
    // source.
    QTest::newRow("past the end") << 2 << 0 << 5 << QStringList{"x", "y", "c"};
    // Without a current source row there is no place to start from, so nothing is copied.
    QTest::newRow("no current row") << -1 << 0 << 2 << QStringList{"x", "y"};
}

void tst_DMSysServices::copyMemDataRows()
{
    QFETCH(int, sourceRow);
    QFETCH(int, targetRow);
    QFETCH(int, count);
    QFETCH(QStringList, targetNames);
    QStandardItemModel source(0, 3);
    for (const QString name : {"a", "b", "c"})
        source.appendRow(
            {new QStandardItem("key-" + name), new QStandardItem(name), new QStandardItem(name + "2")});
    // The first column differs between the models, "key-" in the source and "own-" in the target,
    // so a copied key could be recognised.
    QStandardItemModel target(0, 3);
    for (const QString name : {"x", "y"})
        target.appendRow(
            {new QStandardItem("own-" + name), new QStandardItem(name), new QStandardItem(name + "2")});

    TDMSys::CopyMemDataRows(&source, sourceRow, &target, targetRow, count);
    QStringList names;
    for (int r = 0; r < target.rowCount(); ++r) {
        names << target.data(target.index(r, 1)).toString();
        // Both columns have to come from the same source row: b must stand beside b2.
        QCOMPARE(target.data(target.index(r, 2)).toString(), names.last() + "2");
        // The first column is never copied.
        QVERIFY(!target.data(target.index(r, 0)).toString().startsWith("key-"));
    }
    QCOMPARE(names, targetNames);

    // A closed source (none) changes nothing.
    TDMSys::CopyMemDataRows(nullptr, 0, &target, 0, -1);
    // The size is compared with the state after the first copy, since the target is used again.
    QCOMPARE(target.rowCount(), targetNames.size());
}

// ---------------------------------------------------------------- shop and program

void tst_DMSysServices::shopInformation()
{
    // Without a row in UseCompany the texts are empty and no error is raised.
    QCOMPARE(DMSys->GetShopName(), QString());
    QCOMPARE(DMSys->GetShopAddress(), QString());
    exec("insert into UseCompany (vhrCode, vhrName, vhrAddress) values ('01', '丽人坊', '中山路1号')");
    exec("insert into UseCompany (vhrCode, vhrName, vhrAddress) values ('02', '分店', '人民路')");
    // ShopName() gives the remembered name and does not look at the table, so the new rows are not
    // seen before a refresh.
    QCOMPARE(DMSys->ShopName(), QString());
    DMSys->RefreshShopInfo();
    // Name and address come from the first company row, although the query behind them holds both.
    QCOMPARE(DMSys->ShopName(), QStringLiteral("丽人坊"));
    QCOMPARE(DMSys->GetShopAddress(), QStringLiteral("中山路1号"));
    QCOMPARE(DMSys->ShopInfoQuery()->rowCount(), 2);
    exec("update UseCompany set vhrName = '新名' where vhrCode = '01'");
    // GetShopName() reads the table again and also renews the remembered name, as the next line
    // shows.
    QCOMPARE(DMSys->GetShopName(), QStringLiteral("新名"));
    QCOMPARE(DMSys->ShopName(), QStringLiteral("新名"));
}

void tst_DMSysServices::exeVersion_data()
{
    QTest::addColumn<QString>("appVersion");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("release");
    QTest::addColumn<int>("build");
    QTest::newRow("four parts") << "3.1.12.407"
                                << "3.1.12.407" << 12 << 407;
    // Missing parts are filled with 0.
    QTest::newRow("two parts") << "2.5"
                               << "2.5.0.0" << 0 << 0;
    QTest::newRow("none") << ""
                          << "" << 0 << 0;
    // One part that is no number makes the whole version unknown: the text is empty and both
    // numbers are 0, as with no version at all.
    QTest::newRow("not numeric") << "1.x"
                                 << "" << 0 << 0;
}

void tst_DMSysServices::exeVersion()
{
    QFETCH(QString, appVersion);
    QFETCH(QString, expected);
    QFETCH(int, release);
    QFETCH(int, build);
    // The version belongs to the whole application object, so it is kept here and put back at the
    // end for the tests that follow.
    const QString saved = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(appVersion);
    QCOMPARE(DMSys->GetExeVersion(), expected);
    QCOMPARE(DMSys->GetReleaseNumber(), release);
    QCOMPARE(DMSys->GetBuildNumber(), build);
    QCoreApplication::setApplicationVersion(saved);
}

void tst_DMSysServices::enrollAvailable()
{
    QVERIFY(!DMSys->IsEnrollAvailable()); // switch off, no driver
    // Both are needed, the switch and a driver. Each is tried alone before they are tried
    // together.
    DMSys->HasEnrollDriver = [] { return true; };
    QVERIFY(!DMSys->IsEnrollAvailable()); // switch off
    DMSys->SetEnrollEnabled(true);
    QVERIFY(DMSys->IsEnrollAvailable());
    // The driver is asked at every call and its answer is not kept, so the change shows at once.
    DMSys->HasEnrollDriver = [] { return false; };
    QVERIFY(!DMSys->IsEnrollAvailable());
    // An empty function must count as "no driver" and must not be called.
    DMSys->HasEnrollDriver = nullptr;
    QVERIFY(!DMSys->IsEnrollAvailable());
}

void tst_DMSysServices::waitingWindow()
{
    // Without a window factory nothing is shown.
    DMSys->ShowWaiting();
    // Asking for the window without a factory is allowed and simply does nothing.
    QVERIFY(!DMSys->IsWaitingShown());

    WaitingLog log;
    // The factory and the windows it makes refer to log, so the module must let go of its window
    // before log ends. This test deletes the module itself at the end.
    DMSys->CreateWaitingWindow = [&log] { return std::make_unique<FakeWaitingWindow>(log); };
    DMSys->ShowWaiting();
    QCOMPARE(log.alive, 1);
    QCOMPARE(log.shown, 1);
    // Nothing has been set so far, so these are the default caption and the default animation.
    QCOMPARE(log.infoTexts.last(), QStringLiteral("正在处理,请稍等... ..."));
    QCOMPARE(log.animations.last(), m_home->path() + "AVI/write.avi");

    // A second show replaces the window: one at a time.
    DMSys->SetWaitingCaption(QStringLiteral("正在组织数据，请稍等... ..."));
    DMSys->SetWaitingAnimationFile(m_home->path() + "AVI/find.avi");
    DMSys->ShowWaiting();
    // Two shows but one living window: the former one was destroyed, not left behind the new one.
    QCOMPARE(log.alive, 1);
    QCOMPARE(log.shown, 2);
    QCOMPARE(log.infoTexts.last(), QStringLiteral("正在组织数据，请稍等... ..."));
    QCOMPARE(log.animations.last(), m_home->path() + "AVI/find.avi");

    DMSys->HideWaiting();
    QCOMPARE(log.alive, 0);
    QVERIFY(!DMSys->IsWaitingShown());
    DMSys->HideWaiting(); // nothing to hide

    // The caption stays for later shows; an empty text means the default.
    DMSys->ShowWaitingText(QStringLiteral("正在备份"));
    DMSys->HideWaiting();
    DMSys->ShowWaiting();
    // ShowWaiting() takes no text and uses the caption of the last ShowWaitingText(), even though
    // the window was hidden in between.
    QCOMPARE(log.infoTexts.last(), QStringLiteral("正在备份"));
    DMSys->ShowWaitingText(QString());
    QCOMPARE(log.infoTexts.last(), QStringLiteral("正在处理,请稍等... ..."));
    QCOMPARE(log.alive, 1);
    // The window goes with the module.
    delete DMSys;
    // cleanup() deletes the pointer again, which is harmless only when it is null.
    DMSys = nullptr;
    QCOMPARE(log.alive, 0);
}

// ---------------------------------------------------------------- SMS

void tst_DMSysServices::sendSms_data()
{
    // refreshCalls counts the status calls the service must have received. message is the text
    // SendSms hands back, also when it succeeds.
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("context"); // of the send, empty when nothing is sent
    QTest::addColumn<int>("refreshCalls");
    const QStringList one = {"13800000001"};
    const QStringList two = {"13800000001", "13800000002"};
    // The text and the numbers are checked before the account, so a missing text is reported
    // without asking the service for anything.
    QTest::newRow("empty text") << one << "" << true << 1 << false << "没有短信内容 !"
                                << "" << 0;
    QTest::newRow("no numbers") << QStringList() << "hi" << true << 1 << false << "没有发现电话号码 !"
                                << "" << 0;
    // Entries that are empty or only blanks do not count as numbers, so this list is treated like
    // an empty one.
    QTest::newRow("blank numbers") << QStringList{" ", ""} << "hi" << true << 1 << false
                                   << "没有发现电话号码 !"
                                   << "" << 0;
    // Account state 0 is "not opened", 1 is usable and 2 is "unavailable". Each of the two
    // refusals has its own message.
    QTest::newRow("account not opened") << one << "hi" << true << 0 << false << "短信账户尚未开通 !"
                                        << "" << 0;
    QTest::newRow("account unavailable") << one << "hi" << true << 2 << false << "短信账户不可用 !"
                                         << "" << 0;
    QTest::newRow("one number") << one << "hi" << true << 1 << true << "短信发送完成 !"
                                << "MsgCate=2" << 0;
    // The context depends on the number of receivers: MsgCate=2 for one and MsgCate=3 for several.
    QTest::newRow("several numbers") << two << "hi" << true << 1 << true << "短信发送完成 !"
                                     << "MsgCate=3" << 0;
    // A service that is not logged in gets one status call first, and the send then goes on. In
    // the other rows that call is left out.
    QTest::newRow("not logged in: status first") << one << "hi" << false << 1 << true << "短信发送完成 !"
                                                 << "MsgCate=2" << 1;
    // A state outside 0 to 2 sends nothing and gives no message either, so the caller has only the
    // result to go by.
    QTest::newRow("unknown state") << one << "hi" << true << 5 << false << ""
                                   << "" << 0;
}

void tst_DMSysServices::sendSms()
{
    QFETCH(QStringList, numbers);
    QFETCH(QString, text);
    QFETCH(bool, loggedIn);
    QFETCH(int, state);
    QFETCH(bool, result);
    QFETCH(QString, message);
    QFETCH(QString, context);
    QFETCH(int, refreshCalls);
    ScriptedMessenger boxes;
    RecordingSmsService sms;
    sms.loggedIn = loggedIn;
    sms.state = state;
    // The service lives on the stack of this test; the module only borrows it.
    DMSys->SetSmsService(&sms);
    bool editorOpened = false;
    // Would confirm the dialog at once. The flag shows whether it was opened at all.
    DMSys->EditSmsContent = [&](const QString&, QStringList&, QString&) {
        editorOpened = true;
        return 1;
    };

    // Starts with an old text to show that SendSms always overwrites it, also with an empty one as
    // for the unknown state.
    QString out = QStringLiteral("old");
    QCOMPARE(DMSys->SendSms(numbers, text, QString(), false, out), result);
    QCOMPARE(out, message);
    // No context is expected where nothing may be sent, so the list of sends has to stay empty.
    QCOMPARE(sms.contexts, context.isEmpty() ? QStringList() : QStringList{context});
    if (result) {
        QCOMPARE(sms.numberLists.last(), numbers);
        QCOMPARE(sms.contents.last(), text);
    }
    QCOMPARE(sms.refreshCalls, refreshCalls);
    // Not interactive: no dialog, no message box.
    QVERIFY(!editorOpened);
    QCOMPARE(boxes.count(), 0);
}

void tst_DMSysServices::sendSmsInteractive()
{
    ScriptedMessenger boxes;
    RecordingSmsService sms;
    DMSys->SetSmsService(&sms);
    QString help;
    // The dialog reads this variable by reference, so the test can change its answer between
    // calls: 2 cancels and 1 confirms.
    int answer = 2;
    DMSys->EditSmsContent = [&](const QString& helpLine, QStringList& numbers, QString& content) {
        help = helpLine;
        // Acts like an operator who leaves one other number and adds to the text, so the edited
        // values differ from those passed in.
        numbers = QStringList{"13900000009"};
        content += QStringLiteral("(已改)");
        return answer;
    };
    QStringList numbers = {"13800000001", "13800000002"};
    QString out;

    // Cancelled in the dialog: nothing sent, nothing shown.
    QVERIFY(!DMSys->SendSms(numbers, "您好", "在【系统运行参数】中可以设置", true, out));
    QCOMPARE(help, QStringLiteral("在【系统运行参数】中可以设置"));
    QVERIFY(sms.contexts.isEmpty());
    QCOMPARE(boxes.count(), 0);
    // Cancelling is no error, so no message comes back.
    QCOMPARE(out, QString());

    // Confirmed: the edited numbers and text are sent, the outcome is shown.
    answer = 1;
    // Set again so that the second call starts with two numbers, whatever the first one did to the
    // list.
    numbers = QStringList{"13800000001", "13800000002"};
    QVERIFY(DMSys->SendSms(numbers, "您好", QString(), true, out));
    // Two numbers went in and one came out of the dialog. MsgCate=2 shows that the context is
    // chosen after editing; before it, it would be 3.
    QCOMPARE(sms.contexts, QStringList{"MsgCate=2"});
    QCOMPARE(sms.numberLists.last(), QStringList{"13900000009"});
    QCOMPARE(sms.contents.last(), QStringLiteral("您好(已改)"));
    QCOMPARE(boxes.messages, QStringList{"短信发送完成 !"});

    // Account states are shown too.
    boxes.clear();
    sms.state = 2;
    // The dialog still answers 1, so this refusal comes from the account state alone.
    QVERIFY(!DMSys->SendSms(numbers, "您好", QString(), true, out));
    QCOMPARE(boxes.messages, QStringList{"短信账户不可用 !"});

    // No dialog installed: nothing can be confirmed, nothing is sent.
    DMSys->EditSmsContent = nullptr;
    sms.state = 1;
    QVERIFY(!DMSys->SendSms(numbers, "您好", QString(), true, out));
    // Still the single send from above: neither the unavailable account nor the missing dialog has
    // added one.
    QCOMPARE(sms.contexts.size(), 1);
}

void tst_DMSysServices::sendSmsInteractiveEmptyText()
{
    ScriptedMessenger boxes;
    RecordingSmsService sms;
    DMSys->SetSmsService(&sms);
    // Confirms without entering a text, which leads to the question about sending an empty
    // message.
    DMSys->EditSmsContent = [](const QString&, QStringList&, QString&) { return 1; };
    QStringList numbers = {"13800000001"};
    QString out;

    boxes.scriptAnswers({IMessenger::No});
    QVERIFY(!DMSys->SendSms(numbers, QString(), QString(), true, out));
    QCOMPARE(boxes.questions, QStringList{"没有短信内容，是否继续发送？"});
    // After No the reason is only handed back. The operator has just answered the question, so no
    // further box appears.
    QCOMPARE(out, QStringLiteral("没有短信内容 !"));
    QVERIFY(boxes.messages.isEmpty());
    QVERIFY(sms.contexts.isEmpty());

    boxes.clear();
    boxes.scriptAnswers({IMessenger::Yes});
    // Yes sends the empty text. Only the interactive way can do this; without it an empty text is
    // always refused.
    QVERIFY(DMSys->SendSms(numbers, QString(), QString(), true, out));
    QCOMPARE(sms.contents, QStringList{QString()});
    QCOMPARE(out, QStringLiteral("短信发送完成 !"));
}

void tst_DMSysServices::sendSmsErrors()
{
    ScriptedMessenger boxes;
    RecordingSmsService sms;
    DMSys->SetSmsService(&sms);
    DMSys->EditSmsContent = [](const QString&, QStringList&, QString&) { return 1; };
    QStringList numbers = {"13800000001"};
    QString out;

    // A service error: its message is the result, and shown when interactive.
    sms.failOnSend = QStringLiteral("短信余额不足");
    // The text of the service error becomes the result text unchanged.
    QVERIFY(!DMSys->SendSms(numbers, "hi", QString(), false, out));
    QCOMPARE(out, QStringLiteral("短信余额不足"));
    QCOMPARE(boxes.count(), 0);
    QVERIFY(!DMSys->SendSms(numbers, "hi", QString(), true, out));
    QCOMPARE(boxes.messages, QStringList{"短信余额不足"});

    // The status call fails the same way.
    boxes.clear();
    sms.failOnSend.clear();
    // The status call is made only when the service is logged out, so without this line
    // failOnRefresh would have no effect.
    sms.loggedIn = false;
    sms.failOnRefresh = QStringLiteral("因为某种原因登录服务端失败");
    QVERIFY(!DMSys->SendSms(numbers, "hi", QString(), true, out));
    QCOMPARE(out, QStringLiteral("因为某种原因登录服务端失败"));
    QCOMPARE(boxes.messages, QStringList{"因为某种原因登录服务端失败"});

    // Any other error is swallowed.
    boxes.clear();
    sms.failOnRefresh.clear();
    // loggedIn is still false, but the status call now succeeds, so the error comes from the send
    // itself.
    sms.otherErrorOnSend = true;
    QVERIFY(!DMSys->SendSms(numbers, "hi", QString(), true, out));
    // An error of another type gives no text and no box, only the result false.
    QCOMPARE(out, QString());
    QCOMPARE(boxes.count(), 0);

    // No service installed: nothing sent.
    DMSys->SetSmsService(nullptr);
    // A null service is allowed and must be handled before any call to it.
    QVERIFY(!DMSys->SendSms(numbers, "hi", QString(), false, out));
}

// ---------------------------------------------------------------- shutdown and upgrader

void tst_DMSysServices::scheduleTerminate()
{
    int terminations = 0;
    // Replaces the real end of the program with a counter, so that the test process survives.
    DMSys->TerminateApplication = [&terminations] { ++terminations; };
    DMSys->ScheduleTerminate(20);
    // Nothing may happen inside the call itself. The end comes from a timer, which needs the event
    // loop to run.
    QCOMPARE(terminations, 0);
    // Runs the event loop until the count is right or the time limit of the macro is over.
    QTRY_COMPARE(terminations, 1);
    // Waits for three times the delay. A repeating timer would have fired again by then.
    QTest::qWait(60);
    QCOMPARE(terminations, 1);
}

void tst_DMSysServices::upgraderMessagesOncePerCheck()
{
    ScriptedMessenger boxes;
    // Quiet from creation: automatic checks show nothing.
    QVERIFY(DMSys->IsUpgraderQuiet());
    const QString address = QStringLiteral("http://update.norv.example/korvane/upgrade.inf");
    const QString cause = QStringLiteral("Host update.norv.example not found");
    // Both outcomes are tried while quiet, since each of them would otherwise show a box.
    DMSys->OnUpgraderNoUpdate();
    DMSys->OnUpgraderHostUnreachable(address, cause);
    QCOMPARE(boxes.count(), 0);

    // A check the operator starts shows one message.
    DMSys->SetUpgraderQuiet(false);
    // Two outcomes are reported for one check. Only the first is shown, because showing it makes
    // the upgrader quiet again.
    DMSys->OnUpgraderHostUnreachable(address, cause);
    DMSys->OnUpgraderNoUpdate();
    const QString unreachable = TDMSys::UpgraderUnreachableText(address, cause);
    // The message names just the host taken out of the address, not the whole address, and puts
    // the cause in brackets behind it.
    QVERIFY2(unreachable.startsWith("服务器连接失败！\n服务器 update.norv.example 没有应答（" + cause + "）"),
             qPrintable(unreachable));
    QCOMPARE(boxes.messages, QStringList{unreachable});
    // Quiet returns by itself, so the next automatic check shows nothing.
    QVERIFY(DMSys->IsUpgraderQuiet());

    // Each check the operator starts has to switch quiet off anew. After that the other outcome is
    // shown too.
    DMSys->SetUpgraderQuiet(false);
    DMSys->OnUpgraderNoUpdate();
    QCOMPARE(boxes.messages, QStringList({unreachable, "管理系统是最新的版本！"}));
    // Neither outcome brings an update, so no restart may be pending.
    QVERIFY(!DMSys->IsUpgradeRestarting());
}

KORVANE_TEST_MAIN(tst_DMSysServices)

} // namespace tst_DMSysServices_unit
#include "tst_DMSysServices.moc"
