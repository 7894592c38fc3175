/*
 * Runs the card-device facade's password input with the real PIN dialog and checks the text it
 * returns, its match flag and the state it leaves behind. init builds a rig, a device and a second
 * window, and publishes machine and device through two global pointers that cleanup clears again.
 * InputCardPassword blocks until the input ends, so runInput queues the test's key presses on a
 * timer that fires inside that call. Keys sent by type go to an edit field in the second window
 * and become PIN text only if the capture takes them first.
 */
#include "MifareTestRig.h"
#include "devices/CardPwdInputDialog.h"
#include "devices/KeypadCapture.h"
#include "devices/dm_CardDevice.h"
#include "devices/ui/fm_CardPwdInputCancel.h"

#include "core/testsupport/TestRegistry.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace tst_KeypadCapture_unit {

namespace {

using Keys = QList<QPair<int, int>>; // key, modifiers

Tfm_CardPwdInputCancel* currentDialog()
{
    // The cast gives null when no dialog is up and also when the current one is of another class.
    // runInput checks for null before it calls during, which is why the callbacks use the result
    // unchecked.
    return dynamic_cast<Tfm_CardPwdInputCancel*>(ICardPwdInputDialog::Current());
}

} // namespace

// The card holder's PIN typed on the keypad of a Mifare machine, through the
// card-device facade, with the real PIN dialog.
class tst_KeypadCapture : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void typedPin_data();
    void typedPin();
    void keysThroughTheWindowSystem();
    void keepsTheLast256Characters();
    void cancelAnswersFalse();
    void closeBoxAndEscapeDoNothing();
    void fingerprintMatchEndsInput();
    void fingerprintOnlyWithDriverAndMember_data();
    void fingerprintOnlyWithDriverAndMember();

private:
    // Runs one password input; `during` runs once the dialog is up.
    bool runInput(const std::function<void()>& during, QString& pin, bool& matched,
                  bool useFingerprint = false, int memberId = 0);
    void type(const Keys& keys);

    std::unique_ptr<MifareTestRig> m_rig;
    std::unique_ptr<Tdm_CardDevice> m_device;
    std::unique_ptr<QWidget> m_other;
    QLineEdit* m_edit = nullptr;
};

void tst_KeypadCapture::init()
{
    Tfm_CardPwdInputCancel::RegisterAsPinDialog();
    m_rig = std::make_unique<MifareTestRig>(4);
    // This global and dm_CardDevice below point to objects the fixture owns, so they are valid
    // only until cleanup. The static_cast is unchecked and relies on the rig built with 4 holding
    // a machine of this class; the device is attached with the same 4.
    dm_ICCardMachine_MifareOne = static_cast<Tdm_ICCardMachine_MifareOne*>(m_rig->machine.get());
    m_device = std::make_unique<Tdm_CardDevice>();
    m_device->Attach(4, false, QString());
    dm_CardDevice = m_device.get();

    // Another window whose edit field has the focus when the input starts.
    m_other = std::make_unique<QWidget>();
    m_edit = new QLineEdit(m_other.get());
    m_other->show();
    m_other->activateWindow();
    m_edit->setFocus();
    QVERIFY(QTest::qWaitForWindowExposed(m_other.get()));
}

void tst_KeypadCapture::cleanup()
{
    // The globals are cleared before their objects die, and the device goes before the rig, the
    // reverse of the order in init. Qt Test runs this after each data row too, so a row starts
    // without leftovers from the one before.
    dm_CardDevice = nullptr;
    dm_ICCardMachine_MifareOne = nullptr;
    m_other.reset();
    m_device.reset();
    m_rig.reset();
    ICardPwdInputDialog::SetFactory({});
}

void tst_KeypadCapture::type(const Keys& keys)
{
    for (const auto& k : keys) {
        const auto mods = Qt::KeyboardModifiers(k.second);
        if (k.first >= Qt::Key_A && k.first <= Qt::Key_Z) {
            // As the desktop sends letters with Caps Lock off.
            const QChar c(u'a' + (k.first - Qt::Key_A));
            const QString text = mods.testFlag(Qt::ShiftModifier) ? QString(c.toUpper()) : QString(c);
            QTest::sendKeyEvent(QTest::Click, m_edit, Qt::Key(k.first), text, mods);
        } else {
            QTest::keyClick(m_edit, Qt::Key(k.first), mods);
        }
    }
}

bool tst_KeypadCapture::runInput(const std::function<void()>& during, QString& pin, bool& matched,
                                 bool useFingerprint, int memberId)
{
    // The timer must be set before the blocking call below: it fires once that call runs its event
    // loop, when the dialog is already up. The reference captures hold because runInput is still
    // on the stack then.
    QTimer::singleShot(0, this, [&] {
        QVERIFY(currentDialog());
        QVERIFY(currentDialog()->isVisible());
        during();
    });
    return m_device->InputCardPassword(pin, matched, useFingerprint, 1, memberId);
}

// Each row ends with Return or the keypad's Enter, as that is what ends the input. In the first
// row 1 and 2 give "12", Backspace leaves "1" and 3 makes it "13".
void tst_KeypadCapture::typedPin_data()
{
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<QString>("pin");
    const int none = Qt::NoModifier;
    const int shift = Qt::ShiftModifier;
    const int keypad = Qt::KeypadModifier;
    QTest::newRow("12, Backspace, 3") << Keys{{Qt::Key_1, none},
                                              {Qt::Key_2, none},
                                              {Qt::Key_Backspace, none},
                                              {Qt::Key_3, none},
                                              {Qt::Key_Return, none}}
                                      << QStringLiteral("13");
    QTest::newRow("Backspace first removes nothing")
        << Keys{{Qt::Key_Backspace, none}, {Qt::Key_5, none}, {Qt::Key_Enter, keypad}} << QStringLiteral("5");
    QTest::newRow("Shift+1 gives nothing")
        << Keys{{Qt::Key_1, shift}, {Qt::Key_Exclam, shift}, {Qt::Key_2, none}, {Qt::Key_Return, none}}
        << QStringLiteral("2");
    QTest::newRow("keypad digits, letters, punctuation") << Keys{{Qt::Key_7, keypad},
                                                                 {Qt::Key_A, shift},
                                                                 {Qt::Key_B, none},
                                                                 {Qt::Key_Semicolon, shift},
                                                                 {Qt::Key_Return, none}}
                                                         << QStringLiteral("7Ab:");
    // An empty PIN is a completed input, not a cancelled one: typedPin expects true here as well,
    // and the old text replaced by an empty one.
    QTest::newRow("Enter alone gives an empty text") << Keys{{Qt::Key_Return, none}} << QString();
}

void tst_KeypadCapture::typedPin()
{
    QFETCH(Keys, keys);
    QFETCH(QString, pin);
    QString typed = QStringLiteral("old");
    bool matched = true;
    QVERIFY(runInput([&] { type(keys); }, typed, matched));
    QCOMPARE(typed, pin);
    QVERIFY(!matched);
    // The keys never reached the focused field.
    QCOMPARE(m_edit->text(), QString());
    QCOMPARE(ICardPwdInputDialog::Current(), nullptr);

    // After the input the keyboard belongs to the windows again.
    m_edit->setFocus();
    QTest::keyClick(m_edit, Qt::Key_X);
    QCOMPARE(m_edit->text(), QStringLiteral("x"));
    QCOMPARE(m_rig->machine->KeypadCapture().Mode(), 0);
    QCOMPARE(m_rig->machine->KeypadCapture().Buffer(), QString());
}

void tst_KeypadCapture::keysThroughTheWindowSystem()
{
    // Keys as the desktop delivers them: to the active window, the modal
    // PIN dialog, whose focused cancel button would take Enter.
    QString typed;
    bool matched = false;
    QVERIFY(runInput(
        [&] {
            currentDialog()->Btn_Cancel->setFocus();
            // Events sent to the QWindow take Qt's normal route to the focused widget, unlike
            // those from type, which go straight to m_edit.
            QWindow* window = currentDialog()->windowHandle();
            QTest::keyClick(window, Qt::Key_8);
            QTest::keyClick(window, Qt::Key_Backspace);
            QTest::keyClick(window, Qt::Key_6);
            QTest::keyClick(window, Qt::Key_Return);
        },
        typed, matched));
    QCOMPARE(typed, QStringLiteral("6"));
}

void tst_KeypadCapture::keepsTheLast256Characters()
{
    Keys keys;
    QString expected;
    for (int i = 0; i < 300; ++i) {
        // The digits repeat 0 to 9, so the position of the cut shows in the result. Of 300
        // characters the first 44 drop out, and the 256 that remain start with the digit for i =
        // 44, a 4.
        keys.append({Qt::Key_0 + i % 10, Qt::NoModifier});
        expected.append(QChar(u'0' + i % 10));
    }
    keys.append({Qt::Key_Return, Qt::NoModifier});
    QString typed;
    bool matched = false;
    QVERIFY(runInput([&] { type(keys); }, typed, matched));
    QCOMPARE(typed, expected.right(256));
}

void tst_KeypadCapture::cancelAnswersFalse()
{
    QString typed = QStringLiteral("unchanged");
    bool matched = true;
    const bool completed = runInput(
        [&] {
            // Digits are typed first to show that a cancelled input drops them: the caller's text
            // stays "unchanged", while matched is still reset to false.
            type({{Qt::Key_1, Qt::NoModifier}, {Qt::Key_2, Qt::NoModifier}});
            QTest::mouseClick(currentDialog()->Btn_Cancel, Qt::LeftButton);
        },
        typed, matched);
    QVERIFY(!completed);
    QCOMPARE(typed, QStringLiteral("unchanged"));
    QVERIFY(!matched);
    QCOMPARE(m_rig->machine->KeypadCapture().Mode(), 0);
}

void tst_KeypadCapture::closeBoxAndEscapeDoNothing()
{
    QString typed;
    bool matched = false;
    bool stillOpen = false;
    QVERIFY(runInput(
        [&] {
            Tfm_CardPwdInputCancel* dlg = currentDialog();
            // Escape, Space on the cancel button and close() must leave the dialog open and add
            // nothing to the PIN, so the result is just "4". Only the Return typed after them ends
            // the input.
            QTest::keyClick(dlg, Qt::Key_Escape);
            QTest::keyClick(dlg->Btn_Cancel, Qt::Key_Space);
            dlg->close();
            stillOpen = dlg->isVisible();
            type({{Qt::Key_4, Qt::NoModifier}, {Qt::Key_Return, Qt::NoModifier}});
        },
        typed, matched));
    QVERIFY(stillOpen);
    QCOMPARE(typed, QStringLiteral("4"));
}

void tst_KeypadCapture::fingerprintMatchEndsInput()
{
    std::function<void(bool)> verifyResult = [](bool) {};
    int previousCalls = 0;
    verifyResult = [&](bool) { ++previousCalls; };
    QList<QPair<int, int>> begun;
    m_device->Fingerprint.HasDriver = [] { return true; };
    // Stands in for a single handler slot: the new handler goes in and the old one is handed back,
    // which is what lets the device restore it when the input ends.
    m_device->Fingerprint.SwapVerifyResult = [&](std::function<void(bool)> h) {
        auto old = std::move(verifyResult);
        verifyResult = std::move(h);
        return old;
    };
    m_device->Fingerprint.BeginVerify = [&](int identityType, int id) { begun.append({identityType, id}); };

    QString typed;
    bool matched = false;
    bool pictureShown = false;
    bool activeDuring = false;
    QVERIFY(runInput(
        [&] {
            pictureShown = currentDialog()->Image_Enroll->isVisible();
            activeDuring = m_device->FingerprintActive();
            type({{Qt::Key_9, Qt::NoModifier}});
            verifyResult(false); // a failed match changes nothing
            QVERIFY(currentDialog()->isVisible());
            // A match ends the input without Return, and the 9 typed so far is still returned.
            verifyResult(true);
        },
        typed, matched, true, 42));
    QVERIFY(matched);
    QVERIFY(m_device->FingerprintMatched());
    QCOMPARE(typed, QStringLiteral("9"));
    QCOMPARE(begun, (QList<QPair<int, int>>{{3, 42}}));
    QVERIFY(pictureShown);
    QVERIFY(activeDuring);
    QVERIFY(!m_device->FingerprintActive());
    // The fingerprint facade's handler is back.
    verifyResult(true);
    // verifyResult is called three times up to here, but the first two calls went to the handler
    // installed for the input. Only the third reaches the counter, so 1 proves the swap back.
    QCOMPARE(previousCalls, 1);

    // The next input without fingerprint starts from no match.
    QVERIFY(runInput([&] { type({{Qt::Key_Return, Qt::NoModifier}}); }, typed, matched));
    QVERIFY(!matched);
}

// Each row fails one condition and meets the other two: the caller's request, a driver and a
// non-zero member id. One missing condition is enough to keep the verification from starting.
void tst_KeypadCapture::fingerprintOnlyWithDriverAndMember_data()
{
    QTest::addColumn<bool>("useFingerprint");
    QTest::addColumn<bool>("hasDriver");
    QTest::addColumn<int>("memberId");
    QTest::newRow("no driver") << true << false << 42;
    QTest::newRow("member id 0") << true << true << 0;
    QTest::newRow("not asked for") << false << true << 42;
}

void tst_KeypadCapture::fingerprintOnlyWithDriverAndMember()
{
    QFETCH(bool, useFingerprint);
    QFETCH(bool, hasDriver);
    QFETCH(int, memberId);
    int begun = 0;
    int swaps = 0;
    m_device->Fingerprint.HasDriver = [&] { return hasDriver; };
    m_device->Fingerprint.SwapVerifyResult = [&](std::function<void(bool)>) {
        ++swaps;
        return std::function<void(bool)>();
    };
    m_device->Fingerprint.BeginVerify = [&](int, int) { ++begun; };
    QString typed;
    bool matched = false;
    bool pictureShown = true;
    QVERIFY(runInput(
        [&] {
            pictureShown = currentDialog()->Image_Enroll->isVisible();
            type({{Qt::Key_1, Qt::NoModifier}, {Qt::Key_Return, Qt::NoModifier}});
        },
        typed, matched, useFingerprint, memberId));
    QCOMPARE(typed, QStringLiteral("1"));
    QCOMPARE(begun, 0);
    QCOMPARE(swaps, 0);
    QVERIFY(!pictureShown);
}

KORVANE_TEST_MAIN(tst_KeypadCapture)

} // namespace tst_KeypadCapture_unit
#include "tst_KeypadCapture.moc"
