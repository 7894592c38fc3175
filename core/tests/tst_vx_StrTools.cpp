/*
 * Checks the text helpers of Tvx_StrTools: coded argument texts, id lists, padding, splitting,
 * list lookups and two scramblers. Most tests come in pairs: a slot ending in _data fills a table,
 * and Qt Test then runs the slot of the same name once for each row. QFETCH finds a cell by column
 * name and type, so both halves of a pair must be changed together. Several helpers change the
 * text they are given, so their tests compare what is left in the variable as well as the returned
 * value. Every slot builds its own data, so no test depends on another having run first.
 */
#include "core/Errors.h"
#include "core/Gb2312.h"
#include "core/vx_StrTools.h"

#include "core/testsupport/TestRegistry.h"
#include <QSet>
#include <QTest>

namespace tst_vx_StrTools_unit {

// Q_OBJECT is used in a .cpp here, so the generated .moc file has to be included at the end of the
// source; without it the slots would not link.
class tst_vx_StrTools : public QObject
{
    Q_OBJECT

private slots:
    void readArgumentText_data();
    void readArgumentText();
    void writeArgumentText_data();
    void writeArgumentText();
    void argumentTextRoundTrip_data();
    void argumentTextRoundTrip();
    void urlEncode_data();
    void urlEncode();
    void urlDecode_data();
    void urlDecode();
    void hexToInt64_data();
    void hexToInt64();
    void takeIdFromList_data();
    void takeIdFromList();
    void badIdListRaisesAndKeepsList_data();
    void badIdListRaisesAndKeepsList();
    void appendIdToList();
    void padText_data();
    void padText();
    void zeroPadInt_data();
    void zeroPadInt();
    void splitAtSeparator();
    void replaceAll_data();
    void replaceAll();
    void plainParameterText_data();
    void plainParameterText();
    void appendAndCondition();
    void listLookups();
    void characterClasses();
    void scramblersRoundTrip_data();
    void scramblersRoundTrip();
    void scramblersKeepTheirCoding();
    void keyedScramblerDependsOnKey();
    void decodingNonHexRaises();
    void shortGuidText();
};

// The text is a list of name=value pairs joined by semicolons, with both names and values
// percent-coded. A name that is not found and a name with only empty values both read as an empty
// text.
void tst_vx_StrTools::readArgumentText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::newRow("empty piece skipped, a") << "a=1;;b=2"
                                            << "a"
                                            << "1";
    QTest::newRow("empty piece skipped, b") << "a=1;;b=2"
                                            << "b"
                                            << "2";
    QTest::newRow("name case ignored") << "A=1"
                                       << "a"
                                       << "1";
    // %2E is the byte 0x2E, the decimal point, so 35%2E5 reads back as 35.5.
    QTest::newRow("asked name case ignored") << "money=35%2E5"
                                             << "MONEY"
                                             << "35.5";
    // The last pair with a value wins. Writing relies on this, because a new pair goes to the end
    // of the text.
    QTest::newRow("last pair wins") << "a=1;a=2"
                                    << "a"
                                    << "2";
    // The empty a= at the end is passed over and the earlier 1 is returned, so an empty value does
    // not hide an older one.
    QTest::newRow("empty last value skipped") << "a=1;a="
                                              << "a"
                                              << "1";
    QTest::newRow("absent name") << "a=1;b=2"
                                 << "c"
                                 << "";
    QTest::newRow("empty text") << ""
                                << "a"
                                << "";
    QTest::newRow("piece without = skipped") << "junk;a=1"
                                             << "a"
                                             << "1";
    // The whole name has to match: fundmoney ends in money but is a different argument.
    QTest::newRow("longer name not matched") << "fundmoney=3"
                                             << "money"
                                             << "";
    // The name in the text is decoded before it is compared, so bill%20code matches "Bill Code"
    // once case is ignored.
    QTest::newRow("coded name with space") << "bill%20code=x%20y"
                                           << "Bill Code"
                                           << "x y";
    // Each Chinese character takes two GB2312 bytes: %D5%C5 is the first one and %C8%FD the
    // second.
    QTest::newRow("GB2312 bytes of Chinese") << "name=%D5%C5%C8%FD"
                                             << "name" << QStringLiteral("张三");
    // Only the first bare = divides name from value. The rest, x%3Dy=z, is decoded afterwards, and
    // its own = stays in the value.
    QTest::newRow("value with = inside") << "a=x%3Dy=z"
                                         << "a"
                                         << "x=y=z";
}

void tst_vx_StrTools::readArgumentText()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QCOMPARE(Tvx_StrTools::GetEncodedParamValue(text, name), value);
}

// Setting a value removes the first pair of that name and appends the new pair at the end, so the
// order of pairs is not kept. Names are lower-cased on the way in, values are not.
void tst_vx_StrTools::writeArgumentText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("result");
    // A plain search for "money=" would also hit the end of fundmoney=3 and spoil that argument.
    QTest::newRow("longer name untouched") << "fundmoney=3"
                                           << "money"
                                           << "5"
                                           << "fundmoney=3;money=5";
    QTest::newRow("first pair moves to end") << "a=1;b=2"
                                             << "a"
                                             << "9"
                                             << "b=2;a=9";
    // This looks like a replacement in place, but it is the same remove and append: b=2 was
    // already at the end.
    QTest::newRow("last pair replaced") << "a=1;b=2"
                                        << "b"
                                        << "9"
                                        << "a=1;b=9";
    QTest::newRow("middle pair moves to end") << "b=2;a=1;c=3"
                                              << "a"
                                              << "7"
                                              << "b=2;c=3;a=7";
    QTest::newRow("only pair replaced") << "a=1"
                                        << "a"
                                        << "2"
                                        << "a=2";
    // The first pair written into an empty text gets no semicolon in front.
    QTest::newRow("space coded, name lower-cased") << ""
                                                   << "Bill Code"
                                                   << "x y"
                                                   << "bill%20code=x%20y";
    QTest::newRow("value keeps its case") << "a=1"
                                          << "A"
                                          << "Q"
                                          << "a=Q";
    QTest::newRow("decimal point coded") << ""
                                         << "money"
                                         << "35.5"
                                         << "money=35%2E5";
    QTest::newRow("Chinese value as GB2312 bytes") << ""
                                                   << "name" << QStringLiteral("张三") << "name=%D5%C5%C8%FD";
    // The older a=2 stays in the text. Reading still gives 3, because the reader takes the last
    // value.
    QTest::newRow("only the first pair removed") << "a=1;a=2"
                                                 << "a"
                                                 << "3"
                                                 << "a=2;a=3";
}

void tst_vx_StrTools::writeArgumentText()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, result);
    // QFETCH made text a local copy, so the call can change it in place without touching the row
    // data.
    Tvx_StrTools::SetEncodedParamValue(text, name, value);
    QCOMPARE(text, result);
}

// These values hold the characters that carry meaning in the coded text, so they survive only if
// writing codes exactly what reading decodes.
void tst_vx_StrTools::argumentTextRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("separators") << "x=1;y=2";
    // A literal plus must be coded on writing, because decoding turns a bare + into a space.
    QTest::newRow("percent and plus") << "100% + 5";
    QTest::newRow("Chinese and spaces") << QStringLiteral("王 小明, 会员卡");
    QTest::newRow("date and time") << "2024-03-01 07:15:20";
}

void tst_vx_StrTools::argumentTextRoundTrip()
{
    QFETCH(QString, value);
    QString text = QStringLiteral("billcode=A0012");
    Tvx_StrTools::SetEncodedParamValue(text, QStringLiteral("Remark"), value);
    // A second argument is written after the value under test, so that value must also survive a
    // later change to the same text.
    Tvx_StrTools::SetEncodedParamValue(text, QStringLiteral("transtype"), QStringLiteral("1"));
    QVERIFY(!text.contains(QLatin1Char(' ')));
    // Three pairs need two semicolons. If the value x=1;y=2 were stored uncoded, its own semicolon
    // would make the count three.
    QCOMPARE(text.count(QLatin1Char(';')), 2);
    // Stored as Remark and asked for as remark, which also checks that case does not matter here.
    QCOMPARE(Tvx_StrTools::GetEncodedParamValue(text, QStringLiteral("remark")), value);
    QCOMPARE(Tvx_StrTools::GetEncodedParamValue(text, QStringLiteral("billcode")), QStringLiteral("A0012"));
}

// Only ASCII letters and digits pass unchanged in these rows; everything else becomes % and two
// upper-case hex digits per GB2312 byte. The plus flag affects spaces alone.
void tst_vx_StrTools::urlEncode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("plus");
    QTest::addColumn<QString>("coded");
    // The hyphen is byte 0x2D and is coded too, although many URL encoders leave it as it is.
    QTest::newRow("space as %20") << "a b-c" << false << "a%20b%2Dc";
    QTest::newRow("space as +") << "a b-c" << true << "a+b%2Dc";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("unreserved marks coded too") << "._~" << false << "%2E%5F%7E";
    QTest::newRow("Chinese as two bytes") << QStringLiteral("张") << true << "%D5%C5";
    QTest::newRow("letters and digits kept") << "AZaz09" << false << "AZaz09";
}

void tst_vx_StrTools::urlEncode()
{
    QFETCH(QString, text);
    QFETCH(bool, plus);
    QFETCH(QString, coded);
    QCOMPARE(Tvx_StrTools::UrlEncode(text, plus), coded);
}

void tst_vx_StrTools::urlDecode_data()
{
    QTest::addColumn<QString>("coded");
    QTest::addColumn<QString>("text");
    // 4a and 4A are both 0x4A, the letter J. A bad escape gives a zero character instead of an
    // error; it is appended as QChar(0) because a zero inside a C string literal would end the
    // text there.
    QTest::newRow("hex both cases, plus, bad escape") << "%4a%4A+%zz" << QStringLiteral("JJ ") + QChar(0);
    // The two characters after % follow the same rule as HexToInt64: the final H is dropped and 1
    // is left.
    QTest::newRow("trailing H dropped") << "%1H" << QString(QChar(1));
    // An escape cut short gives a zero character, not the value of its single digit.
    QTest::newRow("one character after %") << "a%4" << QStringLiteral("a") + QChar(0);
    QTest::newRow("lone % at end") << "a%" << QStringLiteral("a") + QChar(0);
    QTest::newRow("GB2312 bytes") << "%D5%C5%C8%FD" << QStringLiteral("张三");
    // Characters that are already Chinese are copied as they stand; only + and % sequences are
    // changed.
    QTest::newRow("plain Chinese copied") << QStringLiteral("张+三") << QStringLiteral("张 三");
    QTest::newRow("escape after text") << "x%3Dy"
                                       << "x=y";
}

void tst_vx_StrTools::urlDecode()
{
    QFETCH(QString, coded);
    QFETCH(QString, text);
    QCOMPARE(Tvx_StrTools::UrlDecode(coded), text);
}

// Reading never fails with an error: one bad character makes the whole result 0. A caller
// therefore cannot tell a bad text from a real zero.
void tst_vx_StrTools::hexToInt64_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("lower case") << "ff" << qint64(255);
    QTest::newRow("trailing H") << "1FH" << qint64(31);
    QTest::newRow("trailing h") << "1fh" << qint64(31);
    // One H is dropped, leaving 1H. The remaining H is not a hex digit, so the result is 0, not 1.
    QTest::newRow("only one H dropped") << "1HH" << qint64(0);
    QTest::newRow("lone H") << "H" << qint64(0);
    QTest::newRow("bad digit gives 0") << "12G4" << qint64(0);
    QTest::newRow("space gives 0") << " 12" << qint64(0);
    // Sixteen F digits set all 64 bits, which a signed number reads as -1.
    QTest::newRow("16 digits") << "FFFFFFFFFFFFFFFF" << qint64(-1);
    // The leading 1 stands for 16 to the power 16, which is 2 to the power 64. It falls off the
    // top and only the final 1 remains.
    QTest::newRow("17 digits keep low 64 bits") << "10000000000000001" << qint64(1);
}

void tst_vx_StrTools::hexToInt64()
{
    QFETCH(QString, text);
    QFETCH(qint64, value);
    QCOMPARE(Tvx_StrTools::HexToInt64(text), value);
}

// An id list has a comma before, between and after its ids, and an empty list is an empty text.
// Ids are taken from the front.
void tst_vx_StrTools::takeIdFromList_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("rest");
    // Taking 12 leaves the comma that followed it, which becomes the leading comma of ",5,".
    QTest::newRow("first of two") << ",12,5," << true << 12 << ",5,";
    // After the last id the list must become empty, not a single comma, because a lone comma is
    // refused as malformed.
    QTest::newRow("last one") << ",5," << true << 5 << "";
    QTest::newRow("negative") << ",-3,4," << true << -3 << ",4,";
    // The -1 is the starting value of got in the test, so this row shows that the id is left alone
    // when nothing is taken.
    QTest::newRow("empty list") << "" << false << -1 << "";
}

void tst_vx_StrTools::takeIdFromList()
{
    QFETCH(QString, list);
    QFETCH(bool, taken);
    QFETCH(int, id);
    QFETCH(QString, rest);
    int got = -1;
    QCOMPARE(Tvx_StrTools::TakeIdFromList(list, got), taken);
    QCOMPARE(got, id);
    QCOMPARE(list, rest);
}

void tst_vx_StrTools::badIdListRaisesAndKeepsList_data()
{
    QTest::addColumn<QString>("list");
    QTest::newRow("no leading comma") << "12,";
    QTest::newRow("lone comma") << ",";
    QTest::newRow("two commas") << ",,";
    QTest::newRow("not a number") << ",x,5,";
    // 4294967296 is 2 to the power 32. Cut to 32 bits it would pass as id 0, so it has to be
    // refused.
    QTest::newRow("beyond 32 bits") << ",4294967296,";
}

void tst_vx_StrTools::badIdListRaisesAndKeepsList()
{
    QFETCH(QString, list);
    const QString before = list;
    // An arbitrary starting value, so that the last check can see whether the failed call wrote to
    // id.
    int id = 77;
    try {
        Tvx_StrTools::TakeIdFromList(list, id);
        // QFAIL leaves the test at once, so a call that wrongly succeeds is reported here and does
        // not reach the checks below.
        QFAIL("no error raised");
    } catch (const EKorvaneError& e) {
        QCOMPARE(e.message(), QStringLiteral("枚举字串有误 !"));
    }
    // A refused list must come back unchanged, with the id untouched, so both are checked after
    // the error.
    QCOMPARE(list, before);
    QCOMPARE(id, 77);
}

// An empty list gets commas on both sides of the id; later ids add only themselves and a closing
// comma. Taking them back returns them in the order they were added, and the call on the emptied
// list returns false.
void tst_vx_StrTools::appendIdToList()
{
    QString list;
    Tvx_StrTools::AppendIdToList(list, 7);
    QCOMPARE(list, QStringLiteral(",7,"));
    Tvx_StrTools::AppendIdToList(list, 8);
    QCOMPARE(list, QStringLiteral(",7,8,"));
    int id = 0;
    QVERIFY(Tvx_StrTools::TakeIdFromList(list, id));
    QCOMPARE(id, 7);
    QVERIFY(Tvx_StrTools::TakeIdFromList(list, id));
    QCOMPARE(id, 8);
    QVERIFY(!Tvx_StrTools::TakeIdFromList(list, id));
}

// Width is counted in GB2312 bytes, so a Chinese character fills two places. Mode 1 centres, 2
// aligns right, and the other modes tried here align left. Text that is too long is cut at its end
// whatever the alignment.
void tst_vx_StrTools::padText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("result");
    // Three fill characters are needed: one goes in front and two behind, so the odd one lands
    // after the text.
    QTest::newRow("centred, odd fill after") << "ab" << 5 << 1 << "*ab**";
    QTest::newRow("right-aligned") << "ab" << 5 << 2 << "***ab";
    QTest::newRow("left-aligned") << "ab" << 5 << 0 << "ab***";
    QTest::newRow("other mode left-aligned") << "ab" << 5 << 7 << "ab***";
    QTest::newRow("cut to width") << "abcdef" << 3 << 0 << "abc";
    QTest::newRow("exact width") << "abc" << 3 << 2 << "abc";
    QTest::newRow("Chinese counts two bytes") << QStringLiteral("张三") << 4 << 0 << QStringLiteral("张三");
    QTest::newRow("Chinese filled in front") << QStringLiteral("张三") << 6 << 2 << QStringLiteral("**张三");
    // The text needs four bytes and the width is three. Keeping half of the second character would
    // give a broken byte, so it is dropped whole and one fill character makes up the width.
    QTest::newRow("half character left out, filled after")
        << QStringLiteral("张三") << 3 << 0 << QStringLiteral("张*");
    QTest::newRow("half character left out, filled in front")
        << QStringLiteral("张三") << 3 << 2 << QStringLiteral("*张");
    // Seven characters take fourteen bytes. Ten bytes hold exactly five of them, so no fill is
    // needed even though the mode aligns right.
    QTest::newRow("label: five characters in ten bytes")
        << QStringLiteral("会员卡号码信息") << 10 << 2 << QStringLiteral("会员卡号码");
    // One byte, two bytes and one byte make four, so three are filled: one before and two after.
    QTest::newRow("mixed") << QStringLiteral("a张b") << 7 << 1 << QStringLiteral("*a张b**");
    QTest::newRow("width 0") << "ab" << 0 << 0 << "";
}

void tst_vx_StrTools::padText()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, mode);
    QFETCH(QString, result);
    QCOMPARE(Tvx_StrTools::PadText(text, width, mode, '*'), result);
}

// The result has exactly the asked width, and a width of zero or less gives an empty text.
void tst_vx_StrTools::zeroPadInt_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("text");
    QTest::newRow("filled") << 42 << 5 << "00042";
    // Digits that do not fit are lost from the front without an error: 12345 in three places
    // becomes 345.
    QTest::newRow("keeps last digits") << 12345 << 3 << "345";
    QTest::newRow("exact") << 999999 << 6 << "999999";
    QTest::newRow("zero") << 0 << 2 << "00";
    QTest::newRow("width 0") << 7 << 0 << "";
    QTest::newRow("negative width") << 7 << -2 << "";
    // The largest int has ten digits, so a width of twelve adds two zeros.
    QTest::newRow("largest number") << 2147483647 << 12 << "002147483647";
}

void tst_vx_StrTools::zeroPadInt()
{
    QFETCH(int, number);
    QFETCH(int, width);
    QFETCH(QString, text);
    QCOMPARE(Tvx_StrTools::ZeroPadInt(number, width), text);
}

void tst_vx_StrTools::splitAtSeparator()
{
    QString s = QStringLiteral("abc");
    // With no separator the whole text is returned and the variable is emptied, even though the
    // last argument is false.
    QCOMPARE(Tvx_StrTools::SplitAtChar(s, ';', false), QStringLiteral("abc"));
    QCOMPARE(s, QString());

    s = QStringLiteral("a;b;c");
    // When the separator is found, false only looks at the first piece, while true also removes
    // that piece and its separator.
    QCOMPARE(Tvx_StrTools::SplitAtChar(s, ';', false), QStringLiteral("a"));
    QCOMPARE(s, QStringLiteral("a;b;c"));
    QCOMPARE(Tvx_StrTools::SplitAtChar(s, ';', true), QStringLiteral("a"));
    QCOMPARE(s, QStringLiteral("b;c"));

    s = QStringLiteral("张;三");
    QCOMPARE(Tvx_StrTools::SplitAtCharW(s, ';', true), QStringLiteral("张"));
    QCOMPARE(s, QStringLiteral("三"));

    s = QStringLiteral("a::b::c");
    QCOMPARE(Tvx_StrTools::SplitAtText(s, QStringLiteral("::"), true), QStringLiteral("a"));
    QCOMPARE(s, QStringLiteral("b::c"));
    s = QStringLiteral("aab"); // the search restarts after a failed partial match
    QCOMPARE(Tvx_StrTools::SplitAtText(s, QStringLiteral("ab"), true), QStringLiteral("a"));
    QCOMPARE(s, QString());
    s = QStringLiteral("abc");
    QCOMPARE(Tvx_StrTools::SplitAtText(s, QStringLiteral("x"), false), QStringLiteral("abc"));
    QCOMPARE(s, QString());
    s = QStringLiteral("abc");
    // An empty separator returns nothing and leaves the text alone. A loop that splits until the
    // text is empty would therefore never end with one.
    QCOMPARE(Tvx_StrTools::SplitAtText(s, QString(), true), QString());
    QCOMPARE(s, QStringLiteral("abc"));
    s.clear();
    QCOMPARE(Tvx_StrTools::SplitAtText(s, QStringLiteral(";"), true), QString());
    QCOMPARE(s, QString());
}

void tst_vx_StrTools::replaceAll_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("result");
    QTest::newRow("every occurrence") << "aa"
                                      << "a"
                                      << "b"
                                      << "bb";
    // The search goes on behind the inserted text. Searching it again would find a in every aa and
    // never finish.
    QTest::newRow("inserted text not searched") << "aXa"
                                                << "a"
                                                << "aa"
                                                << "aaXaa";
    QTest::newRow("no occurrence") << "abc"
                                   << "x"
                                   << "y"
                                   << "abc";
    QTest::newRow("empty search") << "abc"
                                  << ""
                                  << "y"
                                  << "abc";
    // The first match uses up two letters, and the one left over is too short to match again.
    QTest::newRow("no overlap") << "aaa"
                                << "aa"
                                << "b"
                                << "ba";
    QTest::newRow("placeholder") << "where [sLookUp] and [sLookUp]"
                                 << "[sLookUp]"
                                 << "x=1"
                                 << "where x=1 and x=1";
}

void tst_vx_StrTools::replaceAll()
{
    QFETCH(QString, text);
    QFETCH(QString, search);
    QFETCH(QString, replacement);
    QFETCH(QString, result);
    QCOMPARE(Tvx_StrTools::ReplaceAll(text, search, replacement), result);
}

// The plain header format has other rules than the coded one: nothing is percent-coded, blanks
// around a value are trimmed, and the first of two equal names wins instead of the last.
void tst_vx_StrTools::plainParameterText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    // A header as the upgrade script writes it: pairs joined by "; ".
    QTest::newRow("first name") << "UpgradeDate"
                                << "2024-01-01 08:00:00";
    QTest::newRow("case ignored, spaces after ;") << "VERSION"
                                                  << "3";
    QTest::newRow("value trimmed") << "Note"
                                   << "x y";
    // The sample has a blank between Author and =, so the name does not match and the result is
    // empty.
    QTest::newRow("name must touch =") << "Author"
                                       << "";
    QTest::newRow("first of two wins") << "Dup"
                                       << "1";
    // "ate" is the end of UpgradeDate and directly touches the =, but a match has to begin where
    // the pair begins.
    QTest::newRow("name must start the pair") << "ate"
                                              << "";
    QTest::newRow("absent") << "Nothing"
                            << "";
}

void tst_vx_StrTools::plainParameterText()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    const QString text = QStringLiteral(
        "UpgradeDate=2024-01-01 08:00:00; Version=3;  Note=  x y \t; Author =me; Dup=1; Dup=2");
    QCOMPARE(Tvx_StrTools::GetParamValue(text, name), value);
}

// " and " is added only when both sides hold text, so callers may pass empty parts without
// checking. No brackets are added: a part containing "or" has to bring its own, or it would group
// differently.
void tst_vx_StrTools::appendAndCondition()
{
    QString c;
    Tvx_StrTools::AppendAndCondition(c, QString());
    QCOMPARE(c, QString());
    Tvx_StrTools::AppendAndCondition(c, QStringLiteral("a=1"));
    QCOMPARE(c, QStringLiteral("a=1"));
    Tvx_StrTools::AppendAndCondition(c, QStringLiteral("b=2"));
    QCOMPARE(c, QStringLiteral("a=1 and b=2"));
    Tvx_StrTools::AppendAndCondition(c, QString());
    QCOMPARE(c, QStringLiteral("a=1 and b=2"));
}

void tst_vx_StrTools::listLookups()
{
    const TStringObjectList pick{
        {QStringLiteral("01:现金"), 3}, {QStringLiteral("02:刷卡"), 9}, {QStringLiteral("03:现金"), 9}};
    // Two entries carry the number 9, and the first of them, at index 1, is returned.
    QCOMPARE(Tvx_StrTools::IndexOfObject(pick, 9), 1);
    QCOMPARE(Tvx_StrTools::IndexOfObject(pick, 4), -1);
    QCOMPARE(Tvx_StrTools::IndexOfText(pick, QStringLiteral("03:现金")), 2);
    const QStringList plain{QStringLiteral("Abc"), QStringLiteral("abc")};
    // Case counts here, unlike in the argument lookups: "abc" skips "Abc" at index 0, and "ABC"
    // finds nothing.
    QCOMPARE(Tvx_StrTools::IndexOfText(plain, QStringLiteral("abc")), 1);
    QCOMPARE(Tvx_StrTools::IndexOfText(plain, QStringLiteral("ABC")), -1);
}

void tst_vx_StrTools::characterClasses()
{
    QVERIFY(Tvx_StrTools::IsDigit(QLatin1Char('0')));
    QVERIFY(Tvx_StrTools::IsDigit(QLatin1Char('9')));
    QVERIFY(!Tvx_StrTools::IsDigit(QLatin1Char('a')));
    // Unicode classes this character as a digit and QChar::isDigit would accept it; only 0 to 9
    // may pass here.
    QVERIFY(!Tvx_StrTools::IsDigit(QChar(0x0661))); // Arabic-Indic one
    // The codes are decimal: 20 is the first accepted one, well below the space at 32, and 127 is
    // the last.
    QVERIFY(!Tvx_StrTools::IsPrintableChar(QChar(19)));
    QVERIFY(Tvx_StrTools::IsPrintableChar(QChar(20)));
    QVERIFY(Tvx_StrTools::IsPrintableChar(QChar(127)));
    QVERIFY(!Tvx_StrTools::IsPrintableChar(QChar(128)));
}

void tst_vx_StrTools::scramblersRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("ASCII") << "Korvane 2024";
    QTest::newRow("Chinese") << QStringLiteral("美发沙龙管理系统");
    QTest::newRow("display settings") << "Title=Korvane;LogoVisible=0;HelpVisible=1";
    QTest::newRow("255 bytes") << QString(255, QLatin1Char('z'));
    QTest::newRow("card key digits") << "A1B2C3";
}

void tst_vx_StrTools::scramblersRoundTrip()
{
    QFETCH(QString, text);
    const QString key = QStringLiteral("{3F2C9A41-07BE-4D19-9C5E-E0A4B7716F28}");

    const QString plain = Tvx_StrTools::EncodeText(text);
    // Each GB2312 byte becomes two hex digits, so a Chinese character adds four to the length.
    QCOMPARE(plain.size(), 2 * Gb2312::encode(text).size());
    QVERIFY(QRegularExpression(QStringLiteral("^([0-9A-F]{2})*$")).match(plain).hasMatch());
    QCOMPARE(Tvx_StrTools::DecodeText(plain), text);
    // Lower-case digits and a last odd digit are accepted.
    QCOMPARE(Tvx_StrTools::DecodeText(plain.toLower() + QLatin1Char('F')), text);

    const QString keyed = Tvx_StrTools::EncodeTextWithKey(text, key);
    // A key changes the digits but not the length.
    QCOMPARE(keyed.size(), plain.size());
    QCOMPARE(Tvx_StrTools::DecodeTextWithKey(keyed, key), text);
    // An empty key is the unkeyed scrambler.
    QCOMPARE(Tvx_StrTools::EncodeTextWithKey(text, QString()), plain);
}

void tst_vx_StrTools::scramblersKeepTheirCoding()
{
    // Texts already stored in config.ini must stay readable: the coding of
    // both scramblers is fixed.
    QCOMPARE(Tvx_StrTools::EncodeText(QStringLiteral("abc")), QStringLiteral("990FCE"));
    QCOMPARE(Tvx_StrTools::EncodeText(QStringLiteral("张")), QStringLiteral("0D72"));
    // The key has to stay exactly as written, since the expected digits depend on it.
    QCOMPARE(Tvx_StrTools::EncodeTextWithKey(QStringLiteral("A1B2C3"),
                                             QStringLiteral("{3F2C9A41-07BE-4D19-9C5E-E0A4B7716F28}")),
             QStringLiteral("97F65B7856EB"));
    // Each byte is scrambled: equal bytes do not give equal pairs.
    const QString same = Tvx_StrTools::EncodeText(QStringLiteral("aaaaaaaaaa"));
    // A set drops repeats, so ten equal letters must give ten different pairs for the count to
    // reach 10.
    QSet<QString> pairs;
    for (int i = 0; i < same.size(); i += 2)
        pairs.insert(same.mid(i, 2));
    QCOMPARE(pairs.size(), 10);
}

void tst_vx_StrTools::keyedScramblerDependsOnKey()
{
    const QString text = QStringLiteral("112233445566");
    const QString a = Tvx_StrTools::EncodeTextWithKey(text, QStringLiteral("BNLever_1957"));
    const QString b = Tvx_StrTools::EncodeTextWithKey(text, QStringLiteral("mf_1973"));
    QVERIFY(a != b);
    QVERIFY(a != Tvx_StrTools::EncodeText(text));
    // Decoding with the wrong key raises no error here; it just gives another text. A caller
    // cannot count on an exception to notice a wrong key.
    QVERIFY(Tvx_StrTools::DecodeTextWithKey(a, QStringLiteral("mf_1973")) != text);
}

void tst_vx_StrTools::decodingNonHexRaises()
{
    // Digits are read in pairs. The second and third texts start with a good pair, so the error
    // must also come when the fault lies further in, such as the blank in the pair " 7".
    for (const QString& bad : {QStringLiteral("zz"), QStringLiteral("CC7G"), QStringLiteral("CC 7")}) {
        try {
            Tvx_StrTools::DecodeText(bad);
            QFAIL(qPrintable(QStringLiteral("no error for ") + bad));
        } catch (const EKorvaneError& e) {
            // Only the end of the message is compared; its beginning is shown if the check fails.
            QVERIFY2(e.message().endsWith(QStringLiteral(" 不是有效的整数")), qPrintable(e.message()));
        }
        QVERIFY_THROWS_EXCEPTION(EKorvaneError, Tvx_StrTools::DecodeTextWithKey(bad, QStringLiteral("k")));
    }
}

void tst_vx_StrTools::shortGuidText()
{
    // The expected text keeps the first and last digit of every four in the GUID: a1b2 gives A2,
    // c3d4 gives C4, and so on to 8f90, which gives 80. That turns 32 digits into 16, in upper
    // case.
    QCOMPARE(Tvx_StrTools::ShortGuidHex(QUuid(QStringLiteral("{a1b2c3d4-e5f6-0718-293a-4b5c6d7e8f90}"))),
             QStringLiteral("A2C4E6082A4C6E80"));
    const QRegularExpression form(QStringLiteral("^[0-9A-F]{16}$"));
    QSet<QString> seen;
    for (int i = 0; i < 500; ++i) {
        const QString g = Tvx_StrTools::NewGuidHex();
        QVERIFY2(form.match(g).hasMatch(), qPrintable(g));
        seen.insert(g);
    }
    // A repeated value would be stored once, so any duplicate among the 500 makes the set smaller.
    QCOMPARE(seen.size(), 500);
}

KORVANE_TEST_MAIN(tst_vx_StrTools)

} // namespace tst_vx_StrTools_unit
#include "tst_vx_StrTools.moc"
