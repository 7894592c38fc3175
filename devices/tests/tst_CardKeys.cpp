/*
 * Checks how the card passwords come out of the configuration and how a key is stored there. The
 * table-driven test writes scrambled settings to the ini file of a temporary program folder, then
 * asks for the 3-byte contact password and the 6-byte sector key. Both results are turned into
 * text, so a key and an error message can share one expected column. The remaining tests take
 * single keys through the stored form and back, and compare that form with the string tools'
 * scrambler.
 */
#include "core/Errors.h"
#include "core/IniFile.h"
#include "core/testsupport/TestHome.h"
#include "core/vx_StrTools.h"
#include "devices/CardKeys.h"

#include "core/testsupport/TestRegistry.h"
#include <QTest>

namespace tst_CardKeys_unit {

namespace {

// The key bytes as hex, or "error: <message>".
QString keyOrError(const std::function<QByteArray()>& f)
{
    // The hex conversion gives lower-case digits, so expected keys in the table are lower case
    // even where the typed text is not.
    try {
        return QString::fromLatin1(f().toHex());
    } catch (const std::exception& e) {
        return QStringLiteral("error: ") + ErrorText(e);
    }
}

// Carries the same prefix that keyOrError puts before a message, so that it compares equal to a
// caught error.
const QString kNotHex = QStringLiteral("error: IC卡读写密码不是有效的十六进制数");

} // namespace

class tst_CardKeys : public QObject
{
    Q_OBJECT
private slots:
    void keysFromConfiguration_data();
    void keysFromConfiguration();
    void storedFormHidesTheKey();
    void storedFormIsTheKeyedScramblerUnderTheCardKeyText();
};

void tst_CardKeys::keysFromConfiguration_data()
{
    // Key texts as an operator types them; they are stored scrambled. "-"
    // leaves the setting out.
    QTest::addColumn<QString>("writePwd");   // [CardDevice] ICCardWritePwd
    QTest::addColumn<QString>("defaultKey"); // [CardDevice] ICCardDefaultKey
    QTest::addColumn<QString>("defaultPwd"); // [CardDevice] ICCardDefaultPwd
    QTest::addColumn<QString>("contact");    // expected 3-byte password
    QTest::addColumn<QString>("sector");     // expected 6-byte key

    const QString builtInContact = QString::fromLatin1(TCardKeys::BuiltInContactPassword().toHex());
    const QString builtInSector = QString::fromLatin1(TCardKeys::BuiltInSectorKey().toHex());
    // Two hex digits a byte: 3 bytes give 6 digits and 6 bytes give 12. This guards the expected
    // values that the rows below are built from.
    QCOMPARE(builtInContact.size(), 6);
    QCOMPARE(builtInSector.size(), 12);

    QTest::newRow("nothing configured: built in") << "-"
                                                  << "-"
                                                  << "-" << builtInContact << builtInSector;
    QTest::newRow("configured key") << "0A1B2C3D4E5F"
                                    << "-"
                                    << "-"
                                    << "0a1b2c"
                                    << "0a1b2c3d4e5f";
    // Seven pairs are more than either key needs: the contact password takes the first three, the
    // sector key the first six, and the last pair 99 is ignored.
    QTest::newRow("lower-case pairs, longer text") << "ffeeddccbbaa99"
                                                   << "-"
                                                   << "-"
                                                   << "ffeedd"
                                                   << "ffeeddccbbaa";
    QTest::newRow("default settings") << "-"
                                      << "112233445566"
                                      << "778899"
                                      << "778899"
                                      << "112233445566";
    // Here the settings are present but empty, unlike "-" which leaves them out; both end at the
    // built-in keys.
    QTest::newRow("empty default settings: built in") << "-"
                                                      << ""
                                                      << "" << builtInContact << builtInSector;
    QTest::newRow("configured key beats the defaults") << "0A1B2C3D4E5F"
                                                       << "112233445566"
                                                       << "778899"
                                                       << "0a1b2c"
                                                       << "0a1b2c3d4e5f";
    // Four bytes cover the three of the contact password but not the six of the sector key, so one
    // text gives a key and an error.
    QTest::newRow("four pairs: enough for 4442 only") << "01020304"
                                                      << "-"
                                                      << "-"
                                                      << "010203" << kNotHex;
    // The bad pair is the third one, within the first three bytes, so the contact password fails
    // as well as the sector key.
    QTest::newRow("not hexadecimal") << "0102ZZ040506"
                                     << "-"
                                     << "-" << kNotHex << kNotHex;
    // The asterisk makes the test store the rest, "raw", without scrambling it.
    QTest::newRow("stored text not scrambled hex") << "*raw"
                                                   << "-"
                                                   << "-" << kNotHex << kNotHex;
    // The two defaults are judged separately: one byte is too short for the sector key, while the
    // missing password setting still falls back to the built-in one.
    QTest::newRow("broken default setting") << "-"
                                            << "12"
                                            << "-" << builtInContact << kNotHex;
}

void tst_CardKeys::keysFromConfiguration()
{
    QFETCH(QString, writePwd);
    QFETCH(QString, defaultKey);
    QFETCH(QString, defaultPwd);
    QFETCH(QString, contact);
    QFETCH(QString, sector);

    TestHome home(TestHome::WithoutDatabase);
    IniFile ini(home.configPath());
    const auto stored = [](const QString& text) {
        // Text after an asterisk is stored as it stands; other text is scrambled first, as a typed
        // key would be.
        return text.startsWith(QLatin1Char('*')) ? text.mid(1) : TCardKeys::StoredFromText(text);
    };
    if (defaultKey != QLatin1String("-"))
        ini.setValue(QStringLiteral("CardDevice"), QStringLiteral("ICCardDefaultKey"),
                     defaultKey.isEmpty() ? QString() : stored(defaultKey));
    if (defaultPwd != QLatin1String("-"))
        ini.setValue(QStringLiteral("CardDevice"), QStringLiteral("ICCardDefaultPwd"),
                     defaultPwd.isEmpty() ? QString() : stored(defaultPwd));
    // The write password is handed over as an argument, whereas the defaults reach the key
    // functions through the ini file. An empty text means that no key is configured.
    const QString configured = writePwd == QLatin1String("-") ? QString() : stored(writePwd);

    QCOMPARE(keyOrError([&] { return TCardKeys::ContactPassword(configured); }), contact);
    QCOMPARE(keyOrError([&] { return TCardKeys::SectorKey(configured); }), sector);
}

void tst_CardKeys::storedFormHidesTheKey()
{
    const QByteArray key = QByteArray::fromHex("0A1B2C3D4E5F");
    const QString stored = TCardKeys::StoredFromKey(key);
    // The key's hex text has 12 characters and the stored form is twice as long.
    QCOMPARE(stored.size(), 24);
    // Each half is looked for by itself, so a form that left only part of the key readable would
    // fail too.
    QVERIFY(!stored.contains(QLatin1String("0A1B2C")));
    QVERIFY(!stored.contains(QLatin1String("3D4E5F")));
    QCOMPARE(TCardKeys::KeyFromStored(stored, 6), key);
}

void tst_CardKeys::storedFormIsTheKeyedScramblerUnderTheCardKeyText()
{
    // Start-up and the settings window read and write [CardDevice]
    // ICCardWritePwd with the string tools' keyed scrambler under this key
    // text; the card keys must read and write the same form.
    const QString keyText = QStringLiteral("{3F2C9A41-07BE-4D19-9C5E-E0A4B7716F28}");
    const QString typed = QStringLiteral("0A1B2C3D4E5F");
    // Scrambled by the string tools, read by the card keys; the next check goes the opposite way.
    QCOMPARE(TCardKeys::KeyFromStored(Tvx_StrTools::EncodeTextWithKey(typed, keyText), 6),
             QByteArray::fromHex("0A1B2C3D4E5F"));
    QCOMPARE(Tvx_StrTools::DecodeTextWithKey(TCardKeys::StoredFromText(typed), keyText), typed);
    // A key given as bytes is stored as upper-case hex text, here six characters for three bytes.
    QCOMPARE(
        Tvx_StrTools::DecodeTextWithKey(TCardKeys::StoredFromKey(QByteArray::fromHex("3DA748")), keyText),
        QStringLiteral("3DA748"));
}

KORVANE_TEST_MAIN(tst_CardKeys)

} // namespace tst_CardKeys_unit
#include "tst_CardKeys.moc"
