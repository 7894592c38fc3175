// The waiting window as the system data module shows it, and combo boxes
// filled through the pick-list adapter.
#include "core/DMSys.h"
#include "core/testsupport/TestHome.h"
#include "core/ui/ComboBoxPickList.h"
#include "core/ui/frmWaiting.h"

#include "core/testsupport/TestRegistry.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSqlQuery>
#include <QtTest>

namespace tst_frmWaiting_unit {

// The data module is asked to show and hide its waiting window, and the tests look among the
// application's top-level widgets to see what is really there. init() gives a new module the
// function that creates the window, without which these tests would have no TfrmWaiting to find.
// The module owns the window: the operator can close it, but it is freed only when the module
// hides it. The last test leaves the window aside and fills combo boxes from a query through the
// same module.
class tst_frmWaiting : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void showAndHide();
    void oneWindowAtATime();
    void pictureClickCloses();
    void animationFallsBackToGif();
    void comboBoxFilledFromSql();

private:
    static QList<TfrmWaiting*> waitingWindows();
    std::unique_ptr<TestHome> m_home;
};

void tst_frmWaiting::init()
{
    m_home = std::make_unique<TestHome>();
    DMSys = new TDMSys;
    DMSys->CreateWaitingWindow = &TfrmWaiting::Create;
}

void tst_frmWaiting::cleanup()
{
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
}

// Hidden windows are found as well, so an empty list means the window was freed, not merely
// closed.
QList<TfrmWaiting*> tst_frmWaiting::waitingWindows()
{
    QList<TfrmWaiting*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TfrmWaiting*>(w))
            found << f;
    return found;
}

void tst_frmWaiting::showAndHide()
{
    DMSys->ShowWaiting();
    QCOMPARE(waitingWindows().size(), 1);
    TfrmWaiting* w = waitingWindows().first();
    QVERIFY(w->isVisible());
    QCOMPARE(w->size(), QSize(473, 66));
    QVERIFY(w->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(w->LabelText(), QStringLiteral("正在处理,请稍等... ..."));
    QCOMPARE(w->ClosePicture()->size(), QSize(16, 16));
    QCOMPARE(w->ClosePicture()->cursor().shape(), Qt::PointingHandCursor);

    DMSys->HideWaiting();
    // No events run in between, so HideWaiting() must delete the window directly and not leave it
    // for the event loop.
    QVERIFY(waitingWindows().isEmpty());

    DMSys->ShowWaitingText(QStringLiteral("正在备份数据库,请稍等..."));
    QCOMPARE(waitingWindows().first()->LabelText(), QStringLiteral("正在备份数据库,请稍等..."));
}

// A second call without a hide must not stack windows: one remains, with the newer text.
void tst_frmWaiting::oneWindowAtATime()
{
    DMSys->ShowWaiting();
    DMSys->ShowWaitingText(QStringLiteral("第二次"));
    QCOMPARE(waitingWindows().size(), 1);
    QCOMPARE(waitingWindows().first()->LabelText(), QStringLiteral("第二次"));
    DMSys->HideWaiting();
    QVERIFY(waitingWindows().isEmpty());
}

void tst_frmWaiting::pictureClickCloses()
{
    DMSys->ShowWaiting();
    TfrmWaiting* w = waitingWindows().first();
    QTest::mouseClick(w->ClosePicture(), Qt::LeftButton);
    // The pointer is still used after the click, so closing must only hide the window and not
    // delete it.
    QVERIFY(!w->isVisible());
    // Closed by the operator, freed by the module.
    QVERIFY(DMSys->IsWaitingShown());
    DMSys->HideWaiting();
    QVERIFY(waitingWindows().isEmpty());
}

void tst_frmWaiting::animationFallsBackToGif()
{
    // No animation file: the window still shows.
    DMSys->ShowWaiting();
    QVERIFY(!waitingWindows().first()->IsAnimating());
    DMSys->HideWaiting();

    // write.avi is played from write.gif beside it.
    QVERIFY(QDir().mkpath(m_home->path() + "AVI"));
    QFile gif(m_home->path() + "AVI/write.gif");
    QVERIFY(gif.open(QIODevice::WriteOnly));
    gif.write(QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw=="));
    // Closing writes out the buffered bytes; the window reads the file by name and needs it
    // complete.
    gif.close();
    // The picture is looked for when a window is shown, so a file that appeared after the last one
    // is picked up.
    DMSys->ShowWaiting();
    QVERIFY(waitingWindows().first()->IsAnimating());
}

// Bills 1 and 3 share a name on purpose. A keyed list makes the second one distinct by adding its
// key, 张三(3), while a plain list keeps both as they are and has no keys to give.
void tst_frmWaiting::comboBoxFilledFromSql()
{
    QSqlQuery q(DMSys->Connection());
    QVERIFY(q.exec("create table T (intID INTEGER, vhrName TEXT, bitDefault INTEGER)"));
    QVERIFY(q.exec("insert into T values (1, '张三', 0), (2, '李四', 1), (3, '张三', 0)"));

    QComboBox keyed;
    TComboBoxPickList keyedList(&keyed, true);
    // The result is the index of the row whose bitDefault is set: 李四, second in ID order, so 1.
    QCOMPARE(DMSys->FillComboFromSql(keyedList, "select * from T order by intID", "vhrName", "intID",
                                     "bitDefault"),
             1);
    QCOMPARE(keyedList.Items(), QStringList({"张三", "李四", "张三(3)"}));
    QCOMPARE(TComboBoxPickList::KeyAt(&keyed, 2), QStringLiteral("3"));
    QCOMPARE(TComboBoxPickList::KeyAt(&keyed, 1), QStringLiteral("2"));

    QComboBox plain;
    TComboBoxPickList plainList(&plain, false);
    DMSys->FillComboFromSql(plainList, "select * from T order by intID", "vhrName", "intID");
    QCOMPARE(plainList.Items(), QStringList({"张三", "李四", "张三"}));
    QCOMPARE(TComboBoxPickList::KeyAt(&plain, 0), QString());

    // Clearing the adapter empties the combo box itself; the adapter has no separate list that
    // could differ from it.
    keyedList.Clear();
    QCOMPARE(keyed.count(), 0);
}

KORVANE_TEST_MAIN(tst_frmWaiting)

} // namespace tst_frmWaiting_unit
#include "tst_frmWaiting.moc"
