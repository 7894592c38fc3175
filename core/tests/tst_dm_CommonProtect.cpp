// The online protection password that the common module keeps in config.ini.
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/IniFile.h"
#include "core/SeededScrambler.h"
#include "core/dm_Common.h"
#include "core/testsupport/TestHome.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_dm_CommonProtect_unit {

// The tests build their own TestHome and Tdm_Common instead of using shared globals, because they
// need to end an object's life and start another on the same config.ini.
class tst_dm_CommonProtect : public QObject
{
    Q_OBJECT
private slots:
    void savedPasswordReadsBackAfterRestart();
    void storedValueIsRead_data();
    void storedValueIsRead();
    void unstorablePasswordChangesNothing();
};

namespace {

// Reads config.ini through a new IniFile, so the answer comes from the file and not from the
// module's memory. The marker text tells an absent key from one that is stored empty.
QString storedValue(const TestHome& home)
{
    return IniFile(home.configPath()).value("SMS", "OnlineProtectPwd").value_or(QStringLiteral("<missing>"));
}

} // namespace

void tst_dm_CommonProtect::savedPasswordReadsBackAfterRestart()
{
    TestHome home(TestHome::WithoutDatabase);
    QString first;
    {
        // The inner block ends this object's life. The next one has to get the password from the
        // file, as after a program restart.
        Tdm_Common common;
        QCOMPARE(common.GetOnlineProtectPassword(), QString());
        common.SaveOnlineProtectPassword(QStringLiteral("Shop#2024"));
        QCOMPARE(common.GetOnlineProtectPassword(), QStringLiteral("Shop#2024"));
        first = storedValue(home);
        // Scrambled, never the password itself.
        QVERIFY(!first.contains(QStringLiteral("Shop")));
        // The stored text takes two characters for each of the nine password characters and one
        // extra pair, 20 in all.
        QCOMPARE(first.size(), 2 * (9 + 1));
    }
    {
        Tdm_Common restarted;
        QCOMPARE(restarted.GetOnlineProtectPassword(), QStringLiteral("Shop#2024"));
        // Saving the same password again writes another text.
        QString second;
        // Two saves may by chance give the same text, so up to eight are tried and the loop stops
        // at the first that differs.
        for (int i = 0; i < 8 && (second.isEmpty() || second == first); ++i) {
            restarted.SaveOnlineProtectPassword(QStringLiteral("Shop#2024"));
            second = storedValue(home);
        }
        QVERIFY(second != first);
    }
    Tdm_Common again;
    QCOMPARE(again.GetOnlineProtectPassword(), QStringLiteral("Shop#2024"));

    // An empty password is stored empty.
    again.SaveOnlineProtectPassword(QString());
    // The key must exist and be empty; a removed key would give the marker text and fail.
    QCOMPARE(storedValue(home), QString());
    QCOMPARE(Tdm_Common().GetOnlineProtectPassword(), QString());
}

void tst_dm_CommonProtect::storedValueIsRead_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("expected");
    QString scrambled;
    // The stored text is made at run time, since scrambling the same password can give different
    // texts. The Chinese characters check that more than Latin text survives the round trip.
    ScrambleSeeded(QStringLiteral("密码1"), QStringLiteral("BNLever_1957"), scrambled);
    QTest::newRow("scrambled value") << "[SMS]\nOnlineProtectPwd=" + scrambled + "\n"
                                     << "密码1";
    QTest::newRow("missing key") << ""
                                 << "";
    QTest::newRow("empty value") << "[SMS]\nOnlineProtectPwd=\n"
                                 << "";
    // A value that cannot be unscrambled reads as an empty password and raises no error.
    QTest::newRow("not scrambled") << "[SMS]\nOnlineProtectPwd=plain-pw\n"
                                   << "";
}

void tst_dm_CommonProtect::storedValueIsRead()
{
    QFETCH(QString, config);
    QFETCH(QString, expected);
    TestHome home(TestHome::WithoutDatabase, config);
    Tdm_Common common;
    QCOMPARE(common.GetOnlineProtectPassword(), expected);
    // A missing key is written back empty, like every config.ini key read.
    QVERIFY(IniFile(home.configPath()).contains("SMS", "OnlineProtectPwd"));
}

void tst_dm_CommonProtect::unstorablePasswordChangesNothing()
{
    TestHome home(TestHome::WithoutDatabase);
    Tdm_Common common;
    common.SaveOnlineProtectPassword(QStringLiteral("good"));
    const QString before = storedValue(home);
    // The four bytes are one character beyond the 16-bit range, which QString holds as two units.
    // The save must be refused before memory or file is touched, so both are compared with the
    // earlier password.
    QVERIFY_THROWS_EXCEPTION(EKorvaneError,
                             common.SaveOnlineProtectPassword(QString::fromUtf8("bad\xF0\x9F\x98\x80")));
    QCOMPARE(common.GetOnlineProtectPassword(), QStringLiteral("good"));
    QCOMPARE(storedValue(home), before);
}

KORVANE_TEST_MAIN(tst_dm_CommonProtect)

} // namespace tst_dm_CommonProtect_unit
#include "tst_dm_CommonProtect.moc"
