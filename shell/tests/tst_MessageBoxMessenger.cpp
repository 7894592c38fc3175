// The program's message boxes: titled "提示" (or their own title), wide
// enough for the title bar to show the title also for a short text, and
// inside a 1024x768 screen with the whole text wrapped, whatever it quotes.
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/WhenModal.h"
#include "online/dm_CSSMS.h"
#include "sales/DMBillPrint.h"
#include "sales/tests/SaleFixture.h"
#include "sales/tests/SaleTestData.h"
#include "shell/ui/MessageBoxMessenger.h"

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QUrl>
#include <QtTest>

namespace tst_MessageBoxMessenger_unit {

namespace {

// Appends the part as often as asked, so a part of several letters works as well as one; zero or
// less gives an empty string.
QString repeated(const QString& part, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

// Relies on the object name Qt gives the text label of a QMessageBox. It returns null when no
// child has that name, so callers check the result before using it.
QLabel* textLabel(QMessageBox* box)
{
    return box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
}

// Works on a copy, so the box keeps its text. The marks have to go before a text is compared with
// the one handed in, which has none.
QString withoutBreaks(QString text)
{
    return text.remove(MessageBoxMessenger::BreakMark);
}

// Fails the running test unless the box lies inside its screen and every
// line of its text inside the label.
void verifyInsideTheScreen(QMessageBox* box)
{
    // The available area leaves out what the desktop reserves. Checking its size first ties the
    // bounds below to a known screen. A failed check returns from this helper only: the calling
    // lambda goes on after it.
    const QRect screen = box->screen()->availableGeometry();
    QCOMPARE(screen.size(), QSize(1024, 768));
    // The frame geometry includes the title bar and borders, so a box whose contents fit but whose
    // frame sticks out fails too.
    QVERIFY2(screen.contains(box->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                   .arg(box->frameGeometry().x())
                                                                   .arg(box->frameGeometry().y())
                                                                   .arg(box->frameGeometry().width())
                                                                   .arg(box->frameGeometry().height())));
    QLabel* label = textLabel(box);
    QVERIFY(label);
    QVERIFY(box->rect().contains(label->geometry()));
    const QRect room = label->contentsRect();
    // Measures the text as wrapped into the label's real width. The height of 1 << 24 (16777216)
    // is practically no limit, so the result is the height the text really needs. A run that
    // cannot be broken comes out wider than the room and fails the width check.
    const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, room.width(), 1 << 24),
                                                           Qt::TextWordWrap, label->text());
    QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
             qPrintable(QStringLiteral("needs %1x%2 in %3x%4")
                            .arg(needed.width())
                            .arg(needed.height())
                            .arg(room.width())
                            .arg(room.height())));
}

// Does nothing unless KORVANE_SCREENSHOTS names a folder. Spaces in the name become hyphens:
// "backup made" is saved as messagebox-backup-made.png.
void saveShot(QMessageBox* box, const QString& name)
{
    if (const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS"); !dir.isEmpty())
        box->grab().save(dir + "/messagebox-" + QString(name).replace(' ', '-') + ".png");
}

} // namespace

// Each test arms a watcher and then makes a call that blocks while its box is open. The watcher's
// lambda runs during that call, checks the box and rejects it, which lets the call return.
class tst_MessageBoxMessenger : public QObject
{
    Q_OBJECT
private slots:
    void boxesCarryTheirTitle_data();
    void boxesCarryTheirTitle();
    void longTextsWrapInsideTheScreen_data();
    void longTextsWrapInsideTheScreen();
    void markupIsShownAsItIs();
    void badTemplateMessageInsideTheScreen();
};

// The kind picks the messenger call the test makes; the title is what the box must then carry,
// whether it was passed in or not.
void tst_MessageBoxMessenger::boxesCarryTheirTitle_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::newRow("stock taking saved") << "message"
                                        << "保存成功"
                                        << "提示";
    QTest::newRow("stock taking audited") << "message"
                                          << "审核成功"
                                          << "提示";
    QTest::newRow("backup made") << "message"
                                 << "数据备份成功!"
                                 << "提示";
    QTest::newRow("question") << "question"
                              << "是否保存当前单据？"
                              << "提示";
    QTest::newRow("question with its own title") << "titled"
                                                 << "是否审核？"
                                                 << "库存盘点";
    // The text comes from the function that words this message, so the row follows any change to
    // its wording.
    QTest::newRow("SMS service cannot be reached")
        << "message"
        << Tdm_CSSMS::UnreachableText("http://shop.norv.example/Plaitshop/SMSOperate.asmx",
                                      "无法访问服务端：Host shop.norv.example not found")
        << "提示";
}

void tst_MessageBoxMessenger::boxesCarryTheirTitle()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, title);
    MessageBoxMessenger messenger;
    // The checks live in the lambda. If no box came up, none of them would run and the test would
    // pass, so the flag is verified at the end.
    bool seen = false;
    auto watch = whenModal<QMessageBox>([&](QMessageBox* box) {
        seen = true;
        // A failed check returns from the lambda at once. The guard rejects the box on that path
        // too; otherwise the blocking call would never come back.
        const auto close = qScopeGuard([box] { box->reject(); });
        QCOMPARE(box->windowTitle(), title);
        QCOMPARE(withoutBreaks(box->text()), text);
        QVERIFY2(box->width() >= MessageBoxMessenger::MinimumWidth,
                 qPrintable(QString::number(box->width())));
        QVERIFY(box->screen()->availableGeometry().contains(box->frameGeometry()));
        saveShot(box, QTest::currentDataTag());
    });
    if (kind == "message") {
        messenger.showMessage(text);
    } else if (kind == "question") {
        // The guard's reject presses no button, and that has to come back as Cancel.
        QCOMPARE(messenger.ask(text, IMessenger::Yes | IMessenger::No | IMessenger::Cancel),
                 IMessenger::Cancel);
    } else {
        // Only Yes and No are offered here, yet closing the box without choosing must still be
        // reported as Cancel, not as one of the two.
        QCOMPARE(messenger.askTitled(title, text, IMessenger::Yes | IMessenger::No), IMessenger::Cancel);
    }
    QVERIFY(seen);
}

void tst_MessageBoxMessenger::longTextsWrapInsideTheScreen_data()
{
    QTest::addColumn<QString>("text");
    // True where the box must show the full text, false where it must shorten it and keep the full
    // text behind the details button.
    QTest::addColumn<bool>("whole");
    const QString quoted =
        QStringLiteral("第3行的<band>元素: 对齐方式“%1”无法识别（应为 left、center 或 right）");
    // Plain word wrapping finds no place to break in such a run. The wide W in the next row needs
    // more lines for the same number of letters.
    QTest::newRow("600 letters without a space") << quoted.arg(QString(600, 'x')) << true;
    QTest::newRow("600 wide letters without a space") << quoted.arg(QString(600, 'W')) << true;
    // 100 times six characters gives 600, which must be shown as typed and not taken as
    // formatting.
    QTest::newRow("a long run of nested markup") << quoted.arg(repeated("<b><i>", 100)) << true;
    // The part has 37 characters, so 11 of them make a path of 407.
    QTest::newRow("a path of 400 characters")
        << QStringLiteral("无法打开文件 ") + repeated("/abcdefghijklmnopqrstuvwxyz0123456789", 11) << true;
    QTest::newRow("300 Chinese characters") << repeated("打印格式文件有误将使用系统内置格式", 20) << true;
    // Each letter is an e followed by a combining accent: 600 code units for 300 visible letters.
    QTest::newRow("letters with accents without a space") << quoted.arg(repeated("e\u0301", 300)) << true;
    QTest::newRow("a value of 100000 letters") << quoted.arg(QString(100000, 'x')) << false;
    // Only 12 characters a line, 2400 in all, but 200 lines on 768 pixels would leave less than 4
    // pixels each: here the height is too much, not the width.
    QTest::newRow("200 lines") << repeated("打印格式有误，不能保存\n", 200) << false;
}

void tst_MessageBoxMessenger::longTextsWrapInsideTheScreen()
{
    QFETCH(QString, text);
    QFETCH(bool, whole);
    MessageBoxMessenger messenger;
    bool seen = false;
    auto watch = whenModal<QMessageBox>([&](QMessageBox* box) {
        seen = true;
        const auto close = qScopeGuard([box] { box->reject(); });
        verifyInsideTheScreen(box);
        const QString shown = withoutBreaks(box->text());
        if (whole) {
            QCOMPARE(shown, text);
            // A text shown in full must not bring a details button with it.
            QCOMPARE(box->detailedText(), QString());
        } else {
            // The beginning and the end, and the whole behind the details.
            QVERIFY(shown.startsWith(text.left(40)));
            QVERIFY(shown.endsWith(text.right(40)));
            // This mark stands for the middle that was left out.
            QVERIFY(shown.contains(QStringLiteral(" …… ")));
            QCOMPARE(box->detailedText(), text);
        }
        saveShot(box, QTest::currentDataTag());
        if (!whole) {
            // Opened, the whole text stays inside the screen too.
            QAbstractButton* details = nullptr;
            // Qt adds the details button itself once a detailed text is set, and gives it the
            // action role, so it can be found without knowing its caption.
            for (QAbstractButton* button : box->buttons())
                if (box->buttonRole(button) == QMessageBox::ActionRole)
                    details = button;
            QVERIFY(details);
            details->click();
            auto* wholeText = box->findChild<QTextEdit*>();
            QVERIFY(wholeText);
            QTRY_VERIFY(wholeText->isVisible());
            QCOMPARE(wholeText->toPlainText(), text);
            // Opening the details makes the box grow, and the new size may take some turns of the
            // event loop to settle, hence the retry.
            QTRY_VERIFY(box->screen()->availableGeometry().contains(box->frameGeometry()));
            saveShot(box, QString(QTest::currentDataTag()) + " details");
        }
    });
    messenger.showMessage(text, IMessenger::Warning);
    QVERIFY(seen);
}

// A message quoting markup from a file shows the markup, and never the
// picture it names.
void tst_MessageBoxMessenger::markupIsShownAsItIs()
{
    QTemporaryDir dir;
    // The picture really exists on disk, so a box that read the text as rich text could load it
    // and would paint up to 3600 red pixels.
    QImage red(60, 60, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString picture = dir.filePath(QStringLiteral("red.png"));
    QVERIFY(red.save(picture));
    const QString text =
        QStringLiteral("第3行的<table>元素: 列宽“<img src=\"%1\">”应是用逗号分开的 0 到 100 的整数")
            .arg(QUrl::fromLocalFile(picture).toString());
    MessageBoxMessenger messenger;
    bool seen = false;
    auto watch = whenModal<QMessageBox>([&](QMessageBox* box) {
        seen = true;
        const auto close = qScopeGuard([box] { box->reject(); });
        QCOMPARE(withoutBreaks(box->text()), text);
        // Comparing the text is not enough, since a label returns its source even when it renders
        // it as markup. RGB32 makes each pixel opaque, so it can be compared with qRgb.
        const QImage shown = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int redPixels = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                redPixels += shown.pixel(x, y) == qRgb(255, 0, 0);
        QCOMPARE(redPixels, 0);
        saveShot(box, QStringLiteral("markup"));
    });
    messenger.showMessage(text);
    QVERIFY(seen);
}

// A template in the program folder whose align holds a long run of markup:
// printing names the file and quotes the value in a box that fits the screen.
void tst_MessageBoxMessenger::badTemplateMessageInsideTheScreen()
{
    SaleFixture fx;
    TDMBillPrint print;
    print.LoadPrintSettings();
    const int bill = AccountTest::insert(
        "insert into Sale_Bill (vhrBillCode, intBuyerType, vhrBuyerName, decSaleTotal, decAccountReceivable,"
        " vhrFillMan, dtmFillDate, dtmCreateTime, intIsAccount)"
        " values ('XS20250305001', 1, '散客', 100, 100, '收银员', '2025-03-05 00:00:00',"
        " '2025-03-05 09:30:00', 1)");
    QVERIFY(QDir().mkpath(print.TemplateFolder()));
    const QString file = print.TemplateFile(QStringLiteral("frxprt_Sale58"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The first band is sound; the second carries the bad align. An XML attribute cannot hold a
    // bare "<", so the value is written with entities and reads back as "<b><i>" 100 times, 600
    // characters.
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report name=\"frxprt_Sale58\" size=\"8\">\n"
            "<band>[收银单主表.单据号]</band>\n<band align=\"" +
            repeated("&lt;b&gt;&lt;i&gt;", 100).toUtf8() + "\">x</band>\n</report>\n");
    // Closing flushes the template to disk before the printing reads it.
    f.close();

    MessageBoxMessenger messenger;
    // The program now holds a pointer to a local object. It is taken back right after the
    // rendering, before any check that could leave the function early.
    SetMessenger(&messenger);
    bool seen = false;
    auto watch = whenModal<QMessageBox>([&](QMessageBox* box) {
        seen = true;
        const auto close = qScopeGuard([box] { box->reject(); });
        const QString shown = withoutBreaks(box->text());
        QVERIFY2(shown.startsWith(QStringLiteral("打印格式文件有误: ") + QDir::toNativeSeparators(file)),
                 qPrintable(shown));
        // The value is expected as parsed, with its entities turned back into markup characters.
        QVERIFY(shown.contains(QStringLiteral("对齐方式“") + repeated("<b><i>", 100) + QStringLiteral("”")));
        QVERIFY(shown.endsWith(QStringLiteral("将使用系统内置的打印格式。")));
        verifyInsideTheScreen(box);
        saveShot(box, QStringLiteral("bad-template"));
        // The whole screen with the box on it (on a screen of a display server).
        if (const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS"); !dir.isEmpty()) {
            // Gives the display time to draw the box before the whole screen is grabbed.
            QTest::qWait(300);
            box->screen()->grabWindow(0).save(dir + "/messagebox-bad-template-screen.png");
        }
    });
    // The box opens during this call, which goes on once the lambda has closed it.
    const TDMBillPrint::TDocument doc = print.RenderSaleBill(bill, 1);
    SetMessenger(nullptr);
    QVERIFY(seen);
    // The bill's number in the result shows that a bad template does not stop the printing: the
    // bill is still rendered.
    QVERIFY(doc.html.contains(QStringLiteral("XS20250305001")));
}

// The 1024 and 768 given here are the figures verifyInsideTheScreen insists on, so they must
// change together.
KORVANE_TEST_MAIN(tst_MessageBoxMessenger)
KORVANE_TEST_SCREEN(tst_MessageBoxMessenger, 1024, 768)

} // namespace tst_MessageBoxMessenger_unit

#include "tst_MessageBoxMessenger.moc"
