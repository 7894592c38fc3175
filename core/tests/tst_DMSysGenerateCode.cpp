// Numbering rules of the system data module.
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/testsupport/TestHome.h"

#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace tst_DMSysGenerateCode_unit {

namespace {

using TestSql::exec;

const QString kRule = QStringLiteral("测试编码");

// The largest-code queries of the table below, by their index.
const TConstSql kQueries[] = {
    "SELECT Max(vhrBillCode) FROM Sale_Bill",
    // The counter part of today's bills of a date-prefixed rule.
    "SELECT substr(Max(vhrBillCode), 9) FROM Sale_Bill WHERE vhrBillCode LIKE '20240305%'",
    "SELECT Max(CAST(vhrBillCode AS INTEGER)) FROM Sale_Bill",
    "SELECT Max(x) FROM Nowhere",
};
// The date is also written into the LIKE pattern of kQueries, so both must change together. Month,
// day and minute have one digit, which makes missing zero padding show up.
const QDateTime kNow(QDate(2024, 3, 5), QTime(14, 7, 9));

// Writes a numbering rule as GenerateCodeAt reads it: value is the date pattern or the no-prefix
// mark, count the number of segments, and lengths their widths joined by dashes, as in 2-3-4. The
// category USERSET is part of the lookup.
void setRule(const QVariant& value, const QVariant& count, const QVariant& lengths)
{
    exec("INSERT INTO BasicData_SystemProfile (intID, vhrCategory, vhrKey, vhrValue, vhrValue1, "
         "vhrExplanation) "
         "VALUES (50, 'USERSET', ?, ?, ?, ?)",
         {kRule, value, count, lengths});
}

} // namespace

// Checks how TDMSys works out the next code. GenerateCodeAt finds the rule in the settings table,
// forms the leading text, takes the segment that follows the middle part as the counter's width,
// and raises the largest existing code by one. Two results stand for failure: "-1" when the rule
// is missing, has no segment count or does not suit the middle part, and an empty text when no
// counter can be formed. Qt Test calls init and cleanup around every test function and data row,
// so no row sees another's rule or bills.
class tst_DMSysGenerateCode : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void generate_data();
    void generate();
    void missingRule();
    void plainCallUsesToday();
    void seededRules();
    void padAndIncrement_data();
    void padAndIncrement();
    void incrementRaisesForText();

private:
    std::unique_ptr<TestHome> m_home;
};

// The home comes first because the TDMSys constructor connects to the database in it and raises
// when there is none.
void tst_DMSysGenerateCode::init()
{
    m_home = std::make_unique<TestHome>();
    DMSys = new TDMSys;
}

// Goes in the reverse order, so that the home is not taken down while DMSys still uses its
// database.
void tst_DMSysGenerateCode::cleanup()
{
    delete DMSys;
    m_home.reset();
}

// A result is put together from the leading text, the middle part and the counter, padded with
// zeros to its segment width. The counter comes from the query chosen by sql, so each row needs a
// query that fits its bills.
void tst_DMSysGenerateCode::generate_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("lengths");
    QTest::addColumn<QStringList>("bills"); // existing Sale_Bill codes
    QTest::addColumn<int>("sql");           // largest-code query (kQueries)
    QTest::addColumn<QString>("middle");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("expected");

    // These are positions in kQueries. Two rows near the end use 2 and 3 directly, so reordering
    // the array affects them as well.
    const int maxCode = 0;
    const int maxCounter = 1;

    // Max over no rows gives NULL, which counts as no code yet, so the counter starts at 1.
    QTest::newRow("date rule, no bill") << "yyyymmdd"
                                        << "1"
                                        << "4" << QStringList() << maxCounter << ""
                                        << ""
                                        << "202403050001";
    // LIKE drops the code of 4 March although its counter 0077 is higher. From 202403050041 substr
    // takes the text from the ninth character, 0041, which becomes 0042 behind the date.
    QTest::newRow("date rule, counter 0041")
        << "yyyymmdd"
        << "1"
        << "4" << QStringList{"202403040077", "202403050041"} << maxCounter << ""
        << ""
        << "202403050042";
    // 9999 plus 1 is 10000, five digits for a width of 4. The whole code is empty then, without
    // even the date, so no cut-off number is issued.
    QTest::newRow("date rule, counter 9999 is refused")
        << "yyyymmdd"
        << "1"
        << "4" << QStringList{"202403059999"} << maxCounter << ""
        << ""
        << "";
    QTest::newRow("no prefix, one 6-character segment") << "无"
                                                        << "1"
                                                        << "6" << QStringList() << maxCode << ""
                                                        << ""
                                                        << "000001";
    // Max compares text here. That agrees with the numeric order because both codes have the same
    // width.
    QTest::newRow("no prefix, next after 000120") << "无"
                                                  << "1"
                                                  << "6" << QStringList{"000007", "000120"} << maxCode << ""
                                                  << ""
                                                  << "000121";
    QTest::newRow("no prefix, 999999 is refused") << "无"
                                                  << "1"
                                                  << "6" << QStringList{"999999"} << maxCode << ""
                                                  << ""
                                                  << "";
    QTest::newRow("empty value is no prefix") << ""
                                              << "1"
                                              << "3" << QStringList() << maxCode << ""
                                              << ""
                                              << "001";
    QTest::newRow("one-character segment") << "无"
                                           << "1"
                                           << "1" << QStringList() << maxCode << ""
                                           << ""
                                           << "1";
    QTest::newRow("no prefix ignores the caller's prefix") << "无"
                                                           << "1"
                                                           << "4" << QStringList() << maxCode << ""
                                                           << "P"
                                                           << "0001";
    // The caller's prefix takes the place of the date: the result has X- and the counter, but no
    // 20240305.
    QTest::newRow("caller's prefix before the date") << "yyyymmdd"
                                                     << "1"
                                                     << "4" << QStringList() << maxCounter << ""
                                                     << "X-"
                                                     << "X-0001";
    // This value adds no text of its own but, unlike 无, lets the caller's P through.
    QTest::newRow("chinese value keeps the caller's prefix") << "年月日"
                                                             << "1"
                                                             << "4" << QStringList() << maxCode << ""
                                                             << "P"
                                                             << "P0001";
    QTest::newRow("chinese value without a prefix") << "年月日"
                                                    << "1"
                                                    << "4" << QStringList() << maxCode << ""
                                                    << ""
                                                    << "0001";
    // mm means the month after the year but minutes after hh. For kNow this gives 240305, the
    // quoted T, 14:07 and then the two-digit counter 01.
    QTest::newRow("short year, minutes after the hour, quoted text") << "yymmdd'T'hh:mm"
                                                                     << "1"
                                                                     << "2" << QStringList() << maxCode << ""
                                                                     << ""
                                                                     << "240305T14:0701";
    // The middle part is measured against the running sums of the lengths, 2, 5 and 9. AB fills
    // the first segment, so the second one, 3 wide, holds the counter.
    QTest::newRow("lengths 2-3-4, middle AB counts 3") << "无"
                                                       << "3"
                                                       << "2-3-4" << QStringList() << maxCode << "AB"
                                                       << ""
                                                       << "AB001";
    // A middle part shorter than the first segment still counts as filling it.
    QTest::newRow("lengths 2-3-4, middle A counts 3") << "无"
                                                      << "3"
                                                      << "2-3-4" << QStringList() << maxCode << "A"
                                                      << ""
                                                      << "A001";
    QTest::newRow("lengths 2-3-4, middle ABCDE counts 4") << "无"
                                                          << "3"
                                                          << "2-3-4" << QStringList() << maxCode << "ABCDE"
                                                          << ""
                                                          << "ABCDE0001";
    // Four characters end inside the second segment, between the sums 2 and 5. Unlike the short A
    // above, this is refused.
    QTest::newRow("lengths 2-3-4, middle ABCD is rejected") << "无"
                                                            << "3"
                                                            << "2-3-4" << QStringList() << maxCode << "ABCD"
                                                            << ""
                                                            << "-1";
    // 2 + 3 characters use up both segments, so none is left for the counter.
    QTest::newRow("middle fills every segment") << "无"
                                                << "2"
                                                << "2-3" << QStringList() << maxCode << "ABCDE"
                                                << ""
                                                << "";
    // The date is not measured: only AB counts against the first length.
    QTest::newRow("date, middle and counter") << "yyyymmdd"
                                              << "2"
                                              << "2-4" << QStringList() << maxCode << "AB"
                                              << ""
                                              << "20240305AB0001";
    // generate stores the empty count as NULL, which gives the same result as a missing rule. A
    // count that is there but is no number gives an empty text instead, as the next row shows.
    QTest::newRow("empty segment count") << "无"
                                         << ""
                                         << "4" << QStringList() << maxCode << ""
                                         << ""
                                         << "-1";
    QTest::newRow("segment count no number") << "无"
                                             << "x"
                                             << "4" << QStringList() << maxCode << ""
                                             << ""
                                             << "";
    QTest::newRow("fewer lengths than segments") << "无"
                                                 << "2"
                                                 << "4" << QStringList() << maxCode << ""
                                                 << ""
                                                 << "";
    // IncrementCode raises for text with letters when called directly, but here GenerateCodeAt
    // answers with an empty code and lets no exception out.
    QTest::newRow("largest code no number") << "无"
                                            << "1"
                                            << "6" << QStringList{"A00012"} << maxCode << ""
                                            << ""
                                            << "";
    // The query casts to INTEGER, so a number comes back rather than text; the result is still
    // padded to six places.
    QTest::newRow("largest code as a number") << "无"
                                              << "1"
                                              << "6" << QStringList{"41"} << 2 << ""
                                              << ""
                                              << "000042";
    // The table does not exist. A failed query must not look like an empty table, which would hand
    // out 000001 again.
    QTest::newRow("faulty largest-code query") << "无"
                                               << "1"
                                               << "6" << QStringList() << 3 << ""
                                               << ""
                                               << "";
}

void tst_DMSysGenerateCode::generate()
{
    QFETCH(QString, value);
    QFETCH(QString, count);
    QFETCH(QString, lengths);
    QFETCH(QStringList, bills);
    QFETCH(int, sql);
    QFETCH(QString, middle);
    QFETCH(QString, prefix);
    QFETCH(QString, expected);
    setRule(value, count.isEmpty() ? QVariant() : QVariant(count), lengths);
    for (const QString& code : bills)
        exec("INSERT INTO Sale_Bill (vhrBillCode) VALUES (?)", {code});
    QCOMPARE(DMSys->GenerateCodeAt(kNow, kQueries[sql], kRule, middle, prefix), expected);
}

void tst_DMSysGenerateCode::missingRule()
{
    QCOMPARE(DMSys->GenerateCodeAt(kNow, "SELECT Max(vhrBillCode) FROM Sale_Bill", "没有的规则"),
             QString("-1"));
    // A settings row of another category with the same key is no rule.
    exec("INSERT INTO BasicData_SystemProfile (intID, vhrCategory, vhrKey, vhrValue, vhrValue1, "
         "vhrExplanation) "
         "VALUES (51, 'Sale', ?, '无', '1', '4')",
         {kRule});
    // The row would be a valid rule giving 0001 if only the key were compared.
    QCOMPARE(DMSys->GenerateCodeAt(kNow, "SELECT Max(vhrBillCode) FROM Sale_Bill", kRule), QString("-1"));
}

// GenerateCode takes no time and uses the current date. The test reads the date before and after
// the call, so that a run across midnight still passes.
void tst_DMSysGenerateCode::plainCallUsesToday()
{
    setRule("yyyymmdd", "1", "4");
    const QString before = QDate::currentDate().toString("yyyyMMdd");
    const QString code = DMSys->GenerateCode("SELECT NULL", kRule);
    const QString after = QDate::currentDate().toString("yyyyMMdd");
    QVERIFY2(code == before + "0001" || code == after + "0001", qPrintable(code));
}

void tst_DMSysGenerateCode::seededRules()
{
    // A new database carries every rule the program uses.
    for (const char* rule :
         {"产品项目编码", "服务项目编码", "店内开支单据号", "库房单据号", "员工编码", "工资项目编码",
          "会员卡类型编码", "进货商编码", "用户编码", "前台收银单据号", "顾客编码"}) {
        // Either failure result would mean that the rule is not in the new database or cannot be
        // used.
        const QString code = DMSys->GenerateCodeAt(kNow, "SELECT NULL", QString::fromUtf8(rule));
        QVERIFY2(!code.isEmpty() && code != "-1", rule);
    }
    // This seeded rule has six places and no leading text, so 41 becomes 000042.
    exec("INSERT INTO Sale_Bill (vhrBillCode) VALUES ('000041')");
    QCOMPARE(DMSys->GenerateCodeAt(kNow, "SELECT Max(vhrBillCode) FROM Sale_Bill", "前台收银单据号"),
             QString("000042"));
}

// PadLeftZeros only adds zeros: text longer than the width gives an empty result, not a shortened
// one. IncrementCode follows the same width rule after adding one.
void tst_DMSysGenerateCode::padAndIncrement_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");

    QTest::newRow("pad 123 to 2 is empty") << "pad"
                                           << "123" << 2 << "";
    QTest::newRow("pad 123 to 5") << "pad"
                                  << "123" << 5 << "00123";
    QTest::newRow("pad 123 to 3") << "pad"
                                  << "123" << 3 << "123";
    QTest::newRow("pad empty") << "pad"
                               << "" << 3 << "000";
    QTest::newRow("increment empty starts at 1") << "inc"
                                                 << "" << 4 << "0001";
    QTest::newRow("increment 0041") << "inc"
                                    << "0041" << 4 << "0042";
    QTest::newRow("increment 9999 does not fit") << "inc"
                                                 << "9999" << 4 << "";
    // The value is far above 4294967295, the largest unsigned 32-bit number, so the sum needs a
    // wider type.
    QTest::newRow("increment beyond 32 bits") << "inc"
                                              << "202403050041" << 12 << "202403050042";
}

void tst_DMSysGenerateCode::padAndIncrement()
{
    QFETCH(QString, function);
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, expected);
    const QString result =
        function == "pad" ? TDMSys::PadLeftZeros(text, width) : TDMSys::IncrementCode(text, width);
    QCOMPARE(result, expected);
}

// Text that is no number raises, which keeps it apart from the empty result for a number that does
// not fit.
void tst_DMSysGenerateCode::incrementRaisesForText()
{
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, TDMSys::IncrementCode("12a", 4));
}

KORVANE_TEST_MAIN(tst_DMSysGenerateCode)

} // namespace tst_DMSysGenerateCode_unit
#include "tst_DMSysGenerateCode.moc"
