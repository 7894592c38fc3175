// The message editing dialog and the management page window 709.
#include "core/DMSys.h"
#include "core/dm_Common.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/WhenModal.h"
#include "online/WebServices.h"
#include "online/ui/FrmSMSSendContent.h"
#include "online/ui/OnlineWindows.h"
#include "online/ui/frmManageOnline.h"

#include "core/testsupport/TestRegistry.h"
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrlQuery>
#include <QtTest>

namespace tst_OnlineWindows_unit {

namespace {

// Drives two modal windows from inside their own event loops: whenModal() is given a callback
// before the call that opens the window, and the callback inspects the window and closes it so
// that the blocked call can return. The message dialog is run once with its send button and once
// with Esc. Window 709 is opened through the registered openers while a replaceable function
// stands in for the browser and records the addresses. The seen flags prove that the callbacks
// ran, since otherwise their checks would be skipped without notice.
void shot(QWidget* w, const QString& name)
{
    if (const QByteArray dir = qgetenv("KORVANE_SHOT_DIR"); !dir.isEmpty())
        w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name);
}

} // namespace

class tst_OnlineWindows : public QObject
{
    Q_OBJECT
private slots:
    void sendContentDialogHandsBackTheEdits_data();
    void sendContentDialogHandsBackTheEdits();
    void managementPageOpensInTheBrowser();
};

void tst_OnlineWindows::sendContentDialogHandsBackTheEdits_data()
{
    QTest::addColumn<bool>("send");
    QTest::newRow("发送") << true;
    QTest::newRow("Esc") << false;
}

void tst_OnlineWindows::sendContentDialogHandsBackTheEdits()
{
    QFETCH(bool, send);
    QStringList numbers = {"13900000001", "13900000002"};
    QString content = QStringLiteral("您好");
    bool seen = false;
    // Has to be set up before Execute(), which does not return until the dialog is closed.
    auto dialog = whenModal<TFrmSMSSendContent>([&](TFrmSMSSendContent* d) {
        seen = true;
        QCOMPARE(d->windowTitle(), QStringLiteral("发送短信"));
        QCOMPARE(d->HelpLabel()->text(), QStringLiteral("结算后发送短信"));
        QCOMPARE(d->ContentBox()->toPlainText(), QStringLiteral("您好"));
        QCOMPARE(d->NumbersBox()->toPlainText(), QStringLiteral("13900000001\n13900000002"));
        // The send button has the focus at the start, not one of the text boxes.
        QCOMPARE(d->focusWidget(), d->SendButton());
        shot(d, QStringLiteral("smscontent.png"));
        d->ContentBox()->setPlainText(QStringLiteral("您好，明天见"));
        // Covers two cases in one text: the blank line in the middle comes back as an empty entry,
        // while the final line break adds none, so three entries result.
        d->NumbersBox()->setPlainText(QStringLiteral("13900000003\n\n13900000004\n"));
        if (send)
            d->SendButton()->click();
        else
            QTest::keyClick(d, Qt::Key_Escape);
    });
    const int result = TFrmSMSSendContent::Execute(QStringLiteral("结算后发送短信"), numbers, content);
    QVERIFY(seen);
    // The result is the only thing that tells sending from cancelling, 1 against 2, so a caller
    // must look at it before using the returned texts.
    QCOMPARE(result, send ? 1 : 2);
    // Whatever the answer, the edits come back.
    QCOMPARE(numbers, QStringList({"13900000003", "", "13900000004"}));
    QCOMPARE(content, QStringLiteral("您好，明天见"));
}

void tst_OnlineWindows::managementPageOpensInTheBrowser()
{
    // The extra identifier holds an ampersand and a space, the characters that would damage the
    // query if they were inserted unescaped.
    TestHome home(TestHome::WithDatabase, QStringLiteral("[Online]\nClientExtra=A&B 1\n"));
    DMSys = new TDMSys;
    DMSys->SetShopIdentity(QStringLiteral("{5E3A0C11-7B2D-4F00-9C1A-AB12CD34EF56}"));
    dm_Common = new Tdm_Common;

    const QUrl page(TOnlineServices::ManagementPageUrl());
    QCOMPARE(page.path(), QStringLiteral("/Plaitshop/asp/OnlineStartInfo_Korvane.aspx"));
    QVERIFY(page.toString(QUrl::RemoveQuery).startsWith(TOnlineServices::OnlineSiteUrl()));
    // Compared in encoded form: braces become %7B and %7D, the ampersand %26 and the space %20. A
    // bare ampersand would cut the value to "A" and start another parameter.
    QCOMPARE(page.query(QUrl::FullyEncoded),
             QStringLiteral("SerialNumber=%7B5E3A0C11-7B2D-4F00-9C1A-AB12CD34EF56%7D&ClientExtraID=A%26B%201"
                            "&UKeyCategory=4"));
    const QUrlQuery query(page);
    QCOMPARE(query.queryItemValue("ClientExtraID", QUrl::FullyDecoded), QStringLiteral("A&B 1"));

    QList<QUrl> opened;
    // A static hook shared by all windows of this type. It refers to the local list, so it must be
    // reset before the function ends.
    TfrmManageOnline::OpenUrl = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    QMap<int, TWindowOpener> openers;
    RegisterOnlineWindows([&](int id, TWindowOpener opener) { openers.insert(id, std::move(opener)); });
    // QMap returns its keys sorted, so the order in which the windows are registered does not
    // matter here.
    QCOMPARE(openers.keys(), (QList<int>{429, 612, 709, 902}));

    bool seen = false;
    auto window = whenModal<TfrmManageOnline>([&](TfrmManageOnline* w) {
        seen = true;
        QCOMPARE(w->windowTitle(), QStringLiteral("管理在线"));
        // The page has already been opened once by the time the callback runs, without a click on
        // the button.
        QCOMPARE(opened, QList<QUrl>{page});
        QCOMPARE(w->findChild<QLabel*>("lblState")->text(), QStringLiteral("管理页面已在浏览器中打开："));
        shot(w, QStringLiteral("manageonline.png"));
        // Opening again from the window; a browser that fails says so.
        TfrmManageOnline::OpenUrl = [&](const QUrl&) { return false; };
        w->findChild<QPushButton*>("btnOpen")->click();
        QCOMPARE(w->findChild<QLabel*>("lblState")->text(),
                 QStringLiteral("无法打开浏览器，请在浏览器中访问以下地址："));
        w->findChild<QPushButton*>("btnClose")->click();
    });
    TWindowRequest request{709, 1, QString()};
    // Blocks until the callback clicks the close button, and still reports true although the
    // second attempt to open the page failed.
    QVERIFY(openers[709](request));
    QVERIFY(seen);
    // Still one entry, because the second attempt went to the replacement function, which records
    // nothing.
    QCOMPARE(opened.size(), 1);

    TfrmManageOnline::OpenUrl = nullptr;
    delete dm_Common;
    dm_Common = nullptr;
    delete DMSys;
    DMSys = nullptr;
}

KORVANE_TEST_MAIN(tst_OnlineWindows)

} // namespace tst_OnlineWindows_unit
#include "tst_OnlineWindows.moc"
