// The seeded keyed scrambler and the protection-password wrappers of the
// system data module.
#include "core/DMSys.h"
#include "core/SeededScrambler.h"
#include "core/testsupport/TestHome.h"

#include "core/testsupport/TestRegistry.h"
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace tst_SeededScrambler_unit {

// Each test makes a TestHome before it scrambles anything, since the configuration there can
// replace both the default key and the protection key.
class tst_SeededScrambler : public QObject
{
    Q_OBJECT
private slots:
    void knownTextUnscrambles_data();
    void knownTextUnscrambles();
    void roundTrip_data();
    void roundTrip();
    void sameTextScramblesDifferently();
    void emptyKeyIsTheDefaultKey();
    void defaultKeyComesFromConfig();
    void badInputLeavesResultUnchanged_data();
    void badInputLeavesResultUnchanged();
    void protectPasswordKey();
};

// Seed 0x10, key "mf_1973": 'A' -> ((0x10+0x41) mod 255) xor 'm' = 0x3C,
// 'B' -> ((0x3C+0x42) mod 255) xor 'f' = 0x18.
void tst_SeededScrambler::knownTextUnscrambles_data()
{
    QTest::addColumn<QString>("scrambled");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("plain");
    // Unscrambling goes back over the same chain: 0x3C xor 'm' = 0x51, less the seed 0x10 is 'A';
    // 0x18 xor 'f' = 0x7E, less the previous scrambled byte 0x3C is 'B'. The empty key must act as
    // "mf_1973", the key in the next row.
    QTest::newRow("default key") << "103C18"
                                 << ""
                                 << "AB";
    QTest::newRow("default key named") << "103C18"
                                       << "mf_1973"
                                       << "AB";
    QTest::newRow("lower-case digits") << "103c18"
                                       << ""
                                       << "AB";
    // Seven digits make three whole pairs, 10 3C 18. The 7 left over has no partner and adds no
    // character.
    QTest::newRow("last odd digit ignored") << "103C187"
                                            << ""
                                            << "AB";
    // Seed 0xF0 + 'z' (0x7A) = 0x16A mod 255 = 0x6B, xor 'k' (0x6B) = 0; back:
    // 0x6B - 0xF0 + 255 = 'z'.
    QTest::newRow("sum wraps at 255") << "F000"
                                      << "k"
                                      << "z";
}

void tst_SeededScrambler::knownTextUnscrambles()
{
    QFETCH(QString, scrambled);
    QFETCH(QString, key);
    QFETCH(QString, plain);
    TestHome home(TestHome::WithoutDatabase);
    // Starts empty, so a call that refused the input and left the result alone would fail the
    // comparison.
    QString result;
    UnscrambleSeeded(scrambled, key, result);
    QCOMPARE(result, plain);
}

void tst_SeededScrambler::roundTrip_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("key");
    QTest::newRow("ascii") << "Pass1234"
                           << "BNLever_1957";
    QTest::newRow("one character") << "x"
                                   << "k";
    // 36 characters against a key of 3 bytes, so the key has to be used over and over.
    QTest::newRow("longer than the key") << "abcdefghijklmnopqrstuvwxyz0123456789"
                                         << "key";
    // Four Chinese characters of two bytes each and three ASCII letters make 11 bytes, so 24
    // digits with the seed.
    QTest::newRow("chinese") << "在线密码abc"
                             << "";
    QTest::newRow("chinese key") << "secret"
                                 << "钥匙";
    // Each '~' is 0x7E, so a previous byte of 0x81 or more brings the sum to 255 or over and makes
    // it wrap. The row runs this case often, whatever the seed.
    QTest::newRow("high ascii") << "~~~~~~~~"
                                << "\x7f";
}

void tst_SeededScrambler::roundTrip()
{
    QFETCH(QString, plain);
    QFETCH(QString, key);
    TestHome home(TestHome::WithoutDatabase);
    QString scrambled;
    ScrambleSeeded(plain, key, scrambled);
    // The seed, then one byte a plain byte, two upper-case digits each.
    QVERIFY2(QRegularExpression("^[0-9A-F]+$").match(scrambled).hasMatch(), qPrintable(scrambled));
    // Text is scrambled as GB2312 bytes, not as UTF-16 units: one byte below 0x80 and two for the
    // other characters used in these rows.
    int gbBytes = 0;
    for (const QChar c : plain)
        gbBytes += c.unicode() < 0x80 ? 1 : 2;
    // "Pass1234" has 8 bytes, so 18 digits: 2 for the seed and 16 for the text.
    QCOMPARE(scrambled.size(), 2 * (gbBytes + 1));
    QString back;
    UnscrambleSeeded(scrambled, key, back);
    QCOMPARE(back, plain);
}

// The seed is drawn anew for each call and travels as the first pair, so unscrambling needs only
// the text and the key. Scrambled texts therefore can't be compared to see whether two passwords
// are equal; they have to be unscrambled first.
void tst_SeededScrambler::sameTextScramblesDifferently()
{
    TestHome home(TestHome::WithoutDatabase);
    QSet<QString> seen;
    for (int i = 0; i < 16; ++i) {
        QString scrambled;
        ScrambleSeeded(QStringLiteral("保护密码"), QStringLiteral("BNLever_1957"), scrambled);
        QString back;
        UnscrambleSeeded(scrambled, QStringLiteral("BNLever_1957"), back);
        QCOMPARE(back, QStringLiteral("保护密码"));
        seen.insert(scrambled);
    }
    // Sixteen equal seeds in a row would be a one in 256^15 chance.
    QVERIFY(seen.size() > 1);
}

// Checks both directions, as each function replaces an empty key by itself: scrambled with the
// empty key and read with the named one, then the other way round.
void tst_SeededScrambler::emptyKeyIsTheDefaultKey()
{
    TestHome home(TestHome::WithoutDatabase);
    QString scrambled;
    ScrambleSeeded(QStringLiteral("hello"), QString(), scrambled);
    QString back;
    UnscrambleSeeded(scrambled, QStringLiteral("mf_1973"), back);
    QCOMPARE(back, QStringLiteral("hello"));

    ScrambleSeeded(QStringLiteral("world"), QStringLiteral("mf_1973"), scrambled);
    UnscrambleSeeded(scrambled, QString(), back);
    QCOMPARE(back, QStringLiteral("world"));

    // Another key does not give the text back.
    UnscrambleSeeded(scrambled, QStringLiteral("other"), back);
    // back still holds "world" from the call before, so this also fails if the wrong key merely
    // left the result unchanged.
    QVERIFY(back != QStringLiteral("world"));
}

void tst_SeededScrambler::defaultKeyComesFromConfig()
{
    // The setting replaces the built-in key wherever an empty key is passed. Text scrambled under
    // it can then be read with "site-key" given by name, and not with "mf_1973".
    TestHome home(TestHome::WithoutDatabase, "[System]\nSeededScrambleKey=site-key\n");
    QCOMPARE(SeededScrambleDefaultKey(), QByteArray("site-key"));
    QString scrambled;
    ScrambleSeeded(QStringLiteral("hello"), QString(), scrambled);
    QString back;
    UnscrambleSeeded(scrambled, QStringLiteral("site-key"), back);
    QCOMPARE(back, QStringLiteral("hello"));
    UnscrambleSeeded(scrambled, QStringLiteral("mf_1973"), back);
    QVERIFY(back != QStringLiteral("hello"));

    // An empty value keeps the built-in default.
    home.writeConfig("[System]\nSeededScrambleKey=\n");
    // The same TestHome now gives another key, so the default has to follow the rewritten
    // configuration and can't stay at the value first read.
    QCOMPARE(SeededScrambleDefaultKey(), QByteArray("mf_1973"));
}

void tst_SeededScrambler::badInputLeavesResultUnchanged_data()
{
    // Chooses the function under test: true scrambles the input, false unscrambles it.
    QTest::addColumn<bool>("scramble");
    QTest::addColumn<QString>("input");
    // "103C" alone would give 'A'. The bad pair comes after it, so the row also shows that no
    // partly decoded text gets out.
    QTest::newRow("pair not hexadecimal") << false << "103CZZ";
    QTest::newRow("seed not hexadecimal") << false << "G03C18";
    // The pairs are 10, -1 and 18. A number parser that accepts a sign would read the middle one
    // as minus one, so the digits have to be checked as such.
    QTest::newRow("sign inside a pair") << false << "10-118";
    QTest::newRow("empty scrambled text") << false << "";
    QTest::newRow("empty plain text") << true << "";
    // "pw" could be encoded; the emoji after it can't. The whole text is refused, with no partial
    // result and no substitute character.
    QTest::newRow("character GB2312 lacks") << true << QString::fromUtf8("pw\xF0\x9F\x98\x80");
}

void tst_SeededScrambler::badInputLeavesResultUnchanged()
{
    QFETCH(bool, scramble);
    QFETCH(QString, input);
    TestHome home(TestHome::WithoutDatabase);
    // Not empty, so that a result left alone can be told from one that was cleared.
    QString result = QStringLiteral("kept");
    if (scramble)
        ScrambleSeeded(input, QString(), result);
    else
        UnscrambleSeeded(input, QString(), result);
    QCOMPARE(result, QStringLiteral("kept"));
}

void tst_SeededScrambler::protectPasswordKey()
{
    TestHome home(TestHome::WithoutDatabase);
    QCOMPARE(TDMSys::ProtectPasswordKey(), QStringLiteral("BNLever_1957"));
    const QString scrambled = TDMSys::ScrambleProtectPassword(QStringLiteral("pw-1"));
    QString back;
    UnscrambleSeeded(scrambled, QStringLiteral("BNLever_1957"), back);
    QCOMPARE(back, QStringLiteral("pw-1"));
    QCOMPARE(TDMSys::UnscrambleProtectPassword(scrambled), QStringLiteral("pw-1"));
    // An empty password gives an empty string, without even a seed pair.
    QCOMPARE(TDMSys::ScrambleProtectPassword(QString()), QString());

    // The key is a setting; the built-in one is its default.
    home.writeConfig("[SMS]\nOnlineProtectPwdKey=shop-key\n");
    QCOMPARE(TDMSys::ProtectPasswordKey(), QStringLiteral("shop-key"));
    // The text was scrambled under the built-in key. Changing the setting makes protection
    // passwords scrambled earlier unreadable, while new ones work with the new key, as the next
    // check shows.
    QVERIFY(TDMSys::UnscrambleProtectPassword(scrambled) != QStringLiteral("pw-1"));
    QCOMPARE(TDMSys::UnscrambleProtectPassword(TDMSys::ScrambleProtectPassword(QStringLiteral("pw-2"))),
             QStringLiteral("pw-2"));
}

KORVANE_TEST_MAIN(tst_SeededScrambler)

} // namespace tst_SeededScrambler_unit
#include "tst_SeededScrambler.moc"
