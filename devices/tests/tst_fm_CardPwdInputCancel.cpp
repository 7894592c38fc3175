/*
 * Checks the PIN dialog alone: its fixed texts, the prompt chosen by the argument of Execute(),
 * and the ways it may close. Execute() blocks, so the tests queue a zero-delay timer first and act
 * on the open dialog from there. It returns true after a cancel and false when CloseInput()
 * completed the entry.
 */
#include "devices/ui/fm_CardPwdInputCancel.h"

#include "core/testsupport/TestRegistry.h"
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The PIN dialog on its own (no keyboard capture).
namespace tst_fm_CardPwdInputCancel_unit {

class tst_fm_CardPwdInputCancel : public QObject
{
    Q_OBJECT
private slots:
    void captions();
    void promptByKind_data();
    void promptByKind();
    void onlyCancelOrCompletionClose();
};

void tst_fm_CardPwdInputCancel::captions()
{
    Tfm_CardPwdInputCancel dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("持卡人输入密码"));
    QCOMPARE(dlg.Btn_Cancel->text(), QStringLiteral("取消卡密码输入"));
    QCOMPARE(dlg.Label_Info->text(), QStringLiteral("请持卡人在卡机键盘上输入卡\n的密码！"));
    QCOMPARE(dlg.Label_Info->palette().color(QPalette::WindowText), QColor(Qt::red));
    // The dialog is not shown here, so isVisible() would be false for every child; isVisibleTo()
    // tells whether the image itself is hidden.
    QVERIFY(!dlg.Image_Enroll->isVisibleTo(&dlg));
}

void tst_fm_CardPwdInputCancel::promptByKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("1 asks") << 1 << QStringLiteral("请持卡人在卡机键盘上输入卡\n的密码！");
    QTest::newRow("2 asks again") << 2 << QStringLiteral("请持卡人在卡机键盘上再次输\n入卡的密码");
    QTest::newRow("3 was wrong") << 3 << QStringLiteral("密码输入错误，请持卡人在卡\n机键盘上再次输出密码");
    QTest::newRow("other keeps the design text")
        << 9 << QStringLiteral("请持卡人在卡机键盘上输入卡\n的密码！");
}

void tst_fm_CardPwdInputCancel::promptByKind()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    Tfm_CardPwdInputCancel dlg;
    // Copied while the dialog is open, since Execute() returns only after it has closed.
    QString shown;
    QTimer::singleShot(0, &dlg, [&] {
        shown = dlg.Label_Info->text();
        dlg.CloseInput();
    });
    QVERIFY(!dlg.Execute(kind)); // completed
    QCOMPARE(shown, text);
    QVERIFY(dlg.Completed());
}

void tst_fm_CardPwdInputCancel::onlyCancelOrCompletionClose()
{
    Tfm_CardPwdInputCancel dlg;
    bool openAfterEscape = false;
    bool openAfterCloseBox = false;
    QTimer::singleShot(0, &dlg, [&] {
        // Escape and close() would normally end a QDialog; here both must leave it open. The
        // results are stored and checked after Execute(), because a failing QVERIFY would leave
        // only the lambda.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        openAfterEscape = dlg.isVisible();
        dlg.close();
        openAfterCloseBox = dlg.isVisible();
        QTest::mouseClick(dlg.Btn_Cancel, Qt::LeftButton);
    });
    QVERIFY(dlg.Execute(1)); // cancelled
    QVERIFY(openAfterEscape);
    QVERIFY(openAfterCloseBox);
    QVERIFY(dlg.Cancelled());
    QVERIFY(!dlg.isVisible());
}

KORVANE_TEST_MAIN(tst_fm_CardPwdInputCancel)

} // namespace tst_fm_CardPwdInputCancel_unit
#include "tst_fm_CardPwdInputCancel.moc"
