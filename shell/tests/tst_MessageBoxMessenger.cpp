// The program's message boxes: titled "提示" (or their own title), and wide
// enough for the title bar to show the title also for a short text.
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/WhenModal.h"
#include "online/dm_CSSMS.h"
#include "shell/ui/MessageBoxMessenger.h"

#include <QMessageBox>
#include <QScreen>
#include <QtTest>

namespace tst_MessageBoxMessenger_unit {

class tst_MessageBoxMessenger : public QObject
{
    Q_OBJECT
private slots:
    void boxesCarryTheirTitle_data();
    void boxesCarryTheirTitle();
};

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
    bool seen = false;
    auto watch = whenModal<QMessageBox>([&](QMessageBox* box) {
        seen = true;
        QCOMPARE(box->windowTitle(), title);
        QCOMPARE(box->text(), text);
        QVERIFY2(box->width() >= MessageBoxMessenger::MinimumWidth,
                 qPrintable(QString::number(box->width())));
        QVERIFY(box->screen()->availableGeometry().contains(box->frameGeometry()));
        if (const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS"); !dir.isEmpty())
            box->grab().save(dir + "/messagebox-" + QString(QTest::currentDataTag()).replace(' ', '-') +
                             ".png");
        box->reject();
    });
    if (kind == "message") {
        messenger.showMessage(text);
    } else if (kind == "question") {
        QCOMPARE(messenger.ask(text, IMessenger::Yes | IMessenger::No | IMessenger::Cancel),
                 IMessenger::Cancel);
    } else {
        QCOMPARE(messenger.askTitled(title, text, IMessenger::Yes | IMessenger::No), IMessenger::Cancel);
    }
    QVERIFY(seen);
}

KORVANE_TEST_MAIN(tst_MessageBoxMessenger)

} // namespace tst_MessageBoxMessenger_unit

#include "tst_MessageBoxMessenger.moc"
