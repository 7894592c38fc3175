/*
 * Exercises a card reader that listens to ordinary key events: a track typed as ';', data and '?'
 * must arrive as one swipe and leave nothing in the focused field. init() shows a window with one
 * focused line edit and builds a reader whose handler counts swipes in m_swipes. A test then calls
 * Open() with the Enter setting, feeds keys and compares the count, the swiped text, the capture
 * mode and the field. Withheld keys come back only after a delay, so results are polled with QTRY_
 * macros or checked after a wait. The last test puts Tdm_CardDevice on top of the same reader.
 */
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestRegistry.h"
#include "devices/CardPwdInputDialog.h"
#include "devices/dm_CardDevice.h"
#include "devices/dm_MagCardKeyboard.h"
#include "devices/ui/fm_CardPwdInputCancel.h"
#include "platform/SimMagCardReader.h"

#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

// The magnetic-card keyboard: swipes typed like keys into a focused field.
namespace tst_dm_MagCardKeyboard_unit {

class tst_dm_MagCardKeyboard : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void swipes_data();
    void swipes();
    void typedSemicolonComesBack();
    void longSwipeKeepsItsLast256();
    void semicolonDuringPinIsPartOfIt();
    void keysThroughTheWindowSystem();
    void facadeTakesEverySwipeAsSystemCard();

private:
    // Sends the keys straight to m_edit, bypassing the window; keysThroughTheWindowSystem() covers
    // the other route.
    void type(const QString& keys);

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window through Qt parentage, so it is valid only between init() and the reset of
    // the window in cleanup().
    QLineEdit* m_edit = nullptr;
    std::unique_ptr<Tdm_MagCardKeyboard> m_reader;
    int m_swipes = 0;
};

void tst_dm_MagCardKeyboard::init()
{
    m_home = std::make_unique<TestHome>(TestHome::WithoutDatabase);
    m_window = std::make_unique<QWidget>();
    m_edit = new QLineEdit(m_window.get());
    new QVBoxLayout(m_window.get());
    m_window->layout()->addWidget(m_edit);
    m_window->show();
    m_window->activateWindow();
    // Keyboard focus takes effect only in an active window, so the wait comes before setFocus().
    // If it times out, QtTest skips the test function.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_edit->setFocus();
    m_reader = std::make_unique<Tdm_MagCardKeyboard>();
    m_swipes = 0;
    m_reader->CardMachineEvent = [this](QObject* sender) {
        // Counts only events that name this reader as their sender, so a wrong sender shows up as
        // a missing swipe.
        if (sender == m_reader.get())
            ++m_swipes;
    };
}

void tst_dm_MagCardKeyboard::cleanup()
{
    // The reader goes first, while the field it may still return keys to and the home directory
    // exist.
    m_reader.reset();
    m_window.reset();
    m_home.reset();
}

void tst_dm_MagCardKeyboard::type(const QString& keys)
{
    for (QChar c : keys) {
        // Return goes out as a key code, so that the line edit sees a real Return press and can
        // emit returnPressed.
        if (c == QLatin1Char('\r'))
            QTest::keyClick(m_edit, Qt::Key_Return);
        else
            QTest::keyClick(m_edit, c.toLatin1());
    }
}

void tst_dm_MagCardKeyboard::swipes_data()
{
    QTest::addColumn<bool>("enterAfterMag");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("swiped");
    QTest::addColumn<int>("returns"); // Enter reaching the field
    QTest::newRow("Enter after the swipe, swallowed") << true << ";12345678?\r"
                                                      << "12345678" << 0;
    QTest::newRow("no Enter expected") << false << ";12345678?"
                                       << "12345678" << 0;
    QTest::newRow("reader sends Enter anyway: it reaches the field") << false << ";12345678?\r"
                                                                     << "12345678" << 1;
    // Only the framing ';' and '?' are cut off; the '=' inside the track stays in the swiped text.
    QTest::newRow("track with separator") << true << ";6225=1234?\r"
                                          << "6225=1234" << 0;
}

void tst_dm_MagCardKeyboard::swipes()
{
    QFETCH(bool, enterAfterMag);
    QFETCH(QString, keys);
    QFETCH(QString, swiped);
    QFETCH(int, returns);
    m_reader->Open(enterAfterMag);
    // Created before typing, so that an Enter at the end of the swipe is counted too.
    QSignalSpy entered(m_edit, &QLineEdit::returnPressed);
    type(keys);
    QTRY_COMPARE(m_swipes, 1);
    QCOMPARE(m_reader->SwipedText(), swiped);
    QCOMPARE(m_edit->text(), QString());
    // Gives withheld keys time to come back. Without the wait the next check would pass simply
    // because it ran too early.
    QTest::qWait(400);
    QCOMPARE(m_edit->text(), QString()); // nothing is given back after a swipe
    QCOMPARE(entered.count(), returns);
    // Typing goes on as usual.
    type("ab");
    QCOMPARE(m_edit->text(), QStringLiteral("ab"));
}

void tst_dm_MagCardKeyboard::typedSemicolonComesBack()
{
    m_reader->Open(true);
    // 'x' passes at once, ';' starts a capture, and 'a' and 'b' are held back with it. As no '?'
    // follows, the field goes from "x" to "x;ab" once the reader gives up waiting.
    type("x;ab");
    QCOMPARE(m_edit->text(), QStringLiteral("x"));
    QCOMPARE(m_reader->CaptureMode(), 1);
    QTRY_COMPARE(m_edit->text(), QStringLiteral("x;ab"));
    QCOMPARE(m_swipes, 0);
    type("c");
    QCOMPARE(m_edit->text(), QStringLiteral("x;abc"));
    // With the capture over, 'c' went directly into the field, without a delay.
    QCOMPARE(m_reader->CaptureMode(), 0);
}

void tst_dm_MagCardKeyboard::longSwipeKeepsItsLast256()
{
    m_reader->Open(false);
    QString track;
    // Repeating digits make the cut visible: of 300 characters the first 44 are dropped, so the
    // expected text starts with '4' (index 44) and ends with '9' (index 299).
    for (int i = 0; i < 300; ++i)
        track += QChar(u'0' + i % 10);
    type(";" + track + "?");
    QTRY_COMPARE(m_swipes, 1);
    QCOMPARE(m_reader->SwipedText(), track.right(256));
}

void tst_dm_MagCardKeyboard::semicolonDuringPinIsPartOfIt()
{
    Tfm_CardPwdInputCancel::RegisterAsPinDialog();
    m_reader->Open(true);
    // ReadKeypadPin() blocks until the dialog closes, so the key presses are queued beforehand and
    // run inside its event loop.
    QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<Tfm_CardPwdInputCancel*>(ICardPwdInputDialog::Current());
        QVERIFY(dlg);
        for (char c : QByteArray(";12"))
            QTest::keyClick(dlg->Btn_Cancel, c);
        // Backspace removes the '2': ";12" becomes ";1", then '9' makes ";19" and Return completes
        // the entry.
        QTest::keyClick(dlg->Btn_Cancel, Qt::Key_Backspace);
        QTest::keyClick(dlg->Btn_Cancel, '9');
        QTest::keyClick(dlg->Btn_Cancel, Qt::Key_Return);
    });
    QString pin;
    QVERIFY(m_reader->ReadKeypadPin(1, pin));
    QCOMPARE(pin, QStringLiteral(";19"));
    QCOMPARE(m_reader->CaptureMode(), 0);
    QCOMPARE(m_swipes, 0);
    // A ';' wrongly taken as the start of a swipe would reach the field only after a delay, hence
    // the wait before the last check.
    QTest::qWait(400);
    QCOMPARE(m_edit->text(), QString());
}

void tst_dm_MagCardKeyboard::keysThroughTheWindowSystem()
{
    // As the desktop delivers keys: to the window first, then the field.
    m_reader->Open(true);
    QSignalSpy entered(m_edit, &QLineEdit::returnPressed);
    // Clicking on the QWindow lets Qt route each key to the focus widget itself, so the reader
    // meets the same press at more than one stage and must still take it once.
    QWindow* window = m_window->windowHandle();
    for (int key : {Qt::Key_Semicolon, Qt::Key_4, Qt::Key_2, Qt::Key_Question})
        QTest::keyClick(window, Qt::Key(key), Qt::NoModifier);
    QTest::keyClick(window, Qt::Key_Return);
    QTRY_COMPARE(m_swipes, 1);
    QCOMPARE(m_reader->SwipedText(), QStringLiteral("42"));
    QCOMPARE(entered.count(), 0);
    // A lone ';' comes back through the window, in order.
    for (int key : {Qt::Key_Semicolon, Qt::Key_7})
        QTest::keyClick(window, Qt::Key(key), Qt::NoModifier);
    QTRY_COMPARE(m_edit->text(), QStringLiteral(";7"));
}

void tst_dm_MagCardKeyboard::facadeTakesEverySwipeAsSystemCard()
{
    // The global is set before Attach() selects the keyboard reader, and cleared at the end,
    // before cleanup() deletes the object.
    dm_MagCardKeyboard = m_reader.get();
    Tdm_CardDevice device;
    device.Attach(Tdm_CardDevice::MagCardKeyboard, true, QString());
    QVERIFY(!device.PasswordProtect());
    int events = 0;
    device.OnCardChanged = [&](QObject*) { ++events; };
    m_reader->Open(true);
    type(";88886666?\r");
    QTRY_COMPARE(events, 1);
    QVERIFY(device.IsCardPresent());
    QVERIFY(device.IsSystemCard());
    QCOMPARE(device.CardNo(), QStringLiteral("88886666"));
    QVERIFY(device.CardSign().isEmpty());
    QVERIFY(!device.IsChipCardDevice());
    // A swipe reader cannot write: making a card yields an empty number and restoring one reports
    // that nothing was done.
    QCOMPARE(device.MakeCard(QString(), QStringLiteral("1")), QString());
    QCOMPARE(device.RestoreBlankCard(), TCardRestoreResult::NothingDone);

    // The simulated reader of the program folder types a swipe written into
    // its file.
    QFile swipe(m_home->filePath(TSimMagCardReader::SwipeFileName()));
    QVERIFY(swipe.open(QIODevice::WriteOnly));
    swipe.write("1234567890\n");
    // Closing flushes the text to disk, so the simulated reader can find the whole line once the
    // event loop runs again.
    swipe.close();
    QTRY_COMPARE(events, 2);
    QCOMPARE(device.CardNo(), QStringLiteral("1234567890"));
    // The file is used up by the swipe, so the same card is not typed twice.
    QVERIFY(!swipe.exists());
    QCOMPARE(m_edit->text(), QString());
    dm_MagCardKeyboard = nullptr;
}

KORVANE_TEST_MAIN(tst_dm_MagCardKeyboard)

} // namespace tst_dm_MagCardKeyboard_unit
#include "tst_dm_MagCardKeyboard.moc"
