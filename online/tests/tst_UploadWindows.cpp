// The table-update upload window (612) and the manual upload window.
#include "core/DMSys.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "online/UpLoadData.h"
#include "online/ui/OnlineWindows.h"
#include "online/ui/frmManualUpLoad.h"
#include "online/ui/frmTableUpDateRecord_Upload.h"

#include "core/testsupport/TestRegistry.h"
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

namespace tst_UploadWindows_unit {

namespace {

// Does nothing unless KORVANE_SHOT_DIR is set and not empty, so ordinary runs write no files. The
// result of save() is not looked at: a folder that does not exist costs the picture, not the test.
void shotUploadWindow(QWidget* w, const QString& name)
{
    if (const QByteArray dir = qgetenv("KORVANE_SHOT_DIR"); !dir.isEmpty())
        w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name);
}

} // namespace

// QtTest calls init() and cleanup() around each test function and around each data row, so a row
// starts with an empty message list and no rows left over from the row before.
class tst_UploadWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void businessDayWindowHasNothingToQueue();
    void windowOfOtherTables_data();
    void windowOfOtherTables();
    void manualUploadEntryOpensNothing();
    void manualUploadStopsAtFiftyWaiting_data();
    void manualUploadStopsAtFiftyWaiting();
    void manualUploadRefusesWhileBusy();
    void rebuildButtonOnF12_data();
    void rebuildButtonOnF12();

private:
    TestHome* m_home = nullptr;
    ScriptedMessenger* m_messages = nullptr;
};

void tst_UploadWindows::init()
{
    m_home = new TestHome;
    DMSys = new TDMSys;
    m_messages = new ScriptedMessenger;
}

// Tears down in the reverse order of init(), and sets the pointers back to null so that nothing
// stale is left between two tests.
void tst_UploadWindows::cleanup()
{
    // The batch function is static and outlives the test that set it, while the lambdas capture
    // that test's locals by reference. Clearing it here also covers a test that a failed QCOMPARE
    // left early.
    TUpLoadData::SetBatch(nullptr);
    delete m_messages;
    m_messages = nullptr;
    delete DMSys;
    DMSys = nullptr;
    delete m_home;
    m_home = nullptr;
}

void tst_UploadWindows::businessDayWindowHasNothingToQueue()
{
    QMap<int, TWindowOpener> openers;
    RegisterOnlineWindows([&](int id, TWindowOpener opener) { openers.insert(id, std::move(opener)); });
    QVERIFY(openers.contains(612));

    // Shows that the lambda below really ran. Without this flag its checks would be skipped
    // unnoticed if the window did not open.
    bool seen = false;
    // The watch has to exist before the opener is called, because the opener does not return until
    // the modal window is closed. The reject() at the end of the lambda is what closes it.
    auto watch = whenModal<TfrmTableUpDateRecord_Upload>([&](TfrmTableUpDateRecord_Upload* w) {
        seen = true;
        QCOMPARE(w->windowTitle(), QStringLiteral("【经营状况】加入到上传队列"));
        QCOMPARE(w->HeaderLabel()->text(),
                 QStringLiteral("将【经营状况】需要上传的数据，加入到上传队列中，系统会自动上传。"));
        QVERIFY(w->HeaderLabel()->font().bold());
        QCOMPARE(w->AddButton()->text(), QStringLiteral("加入上传队列"));
        shotUploadWindow(w, QStringLiteral("tableupdate_upload.png"));
        w->AddButton()->click();
        // The second click shows that an empty result neither closes the window nor disables its
        // button: the message comes once per click, which makes the two copies expected below.
        w->AddButton()->click();
        w->reject();
    });
    TWindowRequest request{612, 1, QString()};
    QVERIFY(openers[612](request));
    QVERIFY(seen);
    QCOMPARE(m_messages->messages, QStringList(2, QStringLiteral("没有数据需要加入上传队列！")));
}

// The rows fix how the table name is treated: "business_day" finds the business figures despite
// its lower case, other names appear in the title as given, and an unknown name is refused when
// the button is clicked, not when the window is built.
void tst_UploadWindows::windowOfOtherTables_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::newRow("in/out summary") << "Material_InOut_Category_Day"
                                    << "【Material_InOut_Category_Day】加入到上传队列"
                                    << "没有数据需要加入上传队列！";
    QTest::newRow("business figures, other case") << "business_day"
                                                  << "【经营状况】加入到上传队列"
                                                  << "没有数据需要加入上传队列！";
    QTest::newRow("not a summary table") << "x"
                                         << "【x】加入到上传队列"
                                         << "无效的表名";
}

void tst_UploadWindows::windowOfOtherTables()
{
    QFETCH(QString, table);
    QFETCH(QString, title);
    QFETCH(QString, message);
    TfrmTableUpDateRecord_Upload w(table);
    QCOMPARE(w.windowTitle(), title);
    // The window is not shown here. click() works on a hidden button as long as it is enabled.
    w.AddButton()->click();
    QCOMPARE(m_messages->messages, QStringList{message});
}

void tst_UploadWindows::manualUploadEntryOpensNothing()
{
    int shown = 0;
    auto watch = whenModal<TfrmManualUpLoad>([&](TfrmManualUpLoad* w) {
        ++shown;
        w->reject();
    });
    TfrmManualUpLoad::Execute();
    // Gives the event loop 30 ms, so that a window opened by a queued call would be counted too.
    QTest::qWait(30);
    QCOMPARE(shown, 0);
    // Ends the watch before this test shows a window of its own, which the lambda would reject.
    watch.reset();

    // Built as it would show: a look at it.
    TfrmManualUpLoad w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("上传数据"));
    QCOMPARE(w.ProgressBar()->maximum(), 100);
    // A child of a hidden window reports isVisible() as false in any case, so this check means
    // something only after show().
    QVERIFY(!w.RebuildButton()->isVisible());
    shotUploadWindow(&w, QStringLiteral("manual_upload.png"));
}

// The loop goes on while more than 50 rows wait. From 120 the counts are 90, 60 and 30, so three
// batches; 80 stops at exactly 50 after one; 81 leaves 51 and needs a second batch, down to 21.
void tst_UploadWindows::manualUploadStopsAtFiftyWaiting_data()
{
    QTest::addColumn<int>("waiting");
    QTest::addColumn<int>("perBatch");
    // An empty text stands for a batch without result, and a leading "!" makes the batch throw the
    // rest of the text as its error.
    QTest::addColumn<QString>("result"); // of every batch
    QTest::addColumn<int>("batches");
    QTest::addColumn<int>("left");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("closed");

    QTest::newRow("nothing waiting") << 0 << 30 << "上传成功" << 0 << 0 << QStringList{"没有数据需要上传"}
                                     << false;
    QTest::newRow("120 waiting: three batches down to 30")
        << 120 << 30 << "上传成功" << 3 << 30 << QStringList{"上传成功"} << true;
    QTest::newRow("exactly 50 left after one batch")
        << 80 << 30 << "上传成功" << 1 << 50 << QStringList{"上传成功"} << true;
    QTest::newRow("51 left goes on") << 81 << 30 << "上传成功" << 2 << 21 << QStringList{"上传成功"} << true;
    QTest::newRow("batch without result ends the loop")
        << 120 << 30 << "" << 1 << 90 << QStringList{} << false;
    // The batch throws before it marks any row, so all 120 still wait. In the row above the 30
    // rows are marked first and 90 are left.
    QTest::newRow("batch error") << 120 << 30 << "!网络中断" << 1 << 120 << QStringList{"网络中断"} << false;
}

void tst_UploadWindows::manualUploadStopsAtFiftyWaiting()
{
    QFETCH(int, waiting);
    QFETCH(int, perBatch);
    QFETCH(QString, result);
    QFETCH(int, batches);
    QFETCH(int, left);
    QFETCH(QStringList, messages);
    QFETCH(bool, closed);
    for (int i = 0; i < waiting; ++i)
        TestSql::exec("insert into UpLoadData (bitIsUpLoad) values (0)");
    // A row already uploaded, which WaitingCount() must leave out. It also makes "nothing waiting"
    // a table that is not empty.
    TestSql::exec("insert into UpLoadData (bitIsUpLoad) values (1)");
    int ran = 0;
    QStringList infoDuring;
    bool startOffDuring = true;
    TfrmManualUpLoad w;
    TUpLoadData::SetBatch([&]() -> QString {
        ++ran;
        infoDuring << w.InfoLabel()->text();
        // Accumulates over the batches: one batch that finds the start button enabled leaves the
        // flag false for good.
        startOffDuring = startOffDuring && !w.StartButton()->isEnabled();
        if (result.startsWith(QLatin1Char('!')))
            throw EKorvaneError(result.mid(1));
        // Plays a successful upload by marking up to perBatch waiting rows. WaitingCount() falls
        // by that number, which is what brings the loop to its end.
        TestSql::exec("update UpLoadData set bitIsUpLoad=1 where intID in (select intID from UpLoadData"
                      " where bitIsUpLoad=0 limit ?)",
                      {perBatch});
        return result;
    });
    w.SetBatchPause(0);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The whole run happens inside this click, so the results can be compared directly afterwards.
    w.StartButton()->click();
    QCOMPARE(ran, batches);
    QVERIFY(startOffDuring);
    QCOMPARE(TUpLoadData::WaitingCount(), left);
    QCOMPARE(m_messages->messages, messages);
    QCOMPARE(w.result() == QDialog::Accepted, closed);
    // The button comes back and the label is emptied on each way out, the batch error included.
    QVERIFY(w.StartButton()->isEnabled());
    QCOMPARE(w.InfoLabel()->text(), QString());
    // Entry 1 is the label as the second batch found it, for example 120 - 30 = 90 remaining. The
    // condition keeps at(1) within the list.
    if (batches > 1)
        QCOMPARE(infoDuring.at(1),
                 QStringLiteral("批量上传成功,还剩余%1条数据需要上传").arg(waiting - perBatch));
}

void tst_UploadWindows::manualUploadRefusesWhileBusy()
{
    TestSql::exec("insert into UpLoadData (bitIsUpLoad) values (0)");
    TfrmManualUpLoad w;
    QStringList inner;
    // A second start and the check while a batch runs both say so.
    TUpLoadData::SetBatch([&]() -> QString {
        w.CheckButton()->click();
        // Called directly because the start button is disabled during a run and a click on it
        // would have no effect.
        w.StartUpload();
        // Copied here and compared after the run: QCOMPARE returns without a value and cannot
        // stand in a lambda that returns a QString.
        inner = m_messages->messages;
        return QString();
    });
    w.StartButton()->click();
    QCOMPARE(inner, QStringList(2, QStringLiteral("正在上传数据，请稍等... ...")));

    // The transfer callbacks are called by hand, without a batch: the start sets the bar's range
    // to the total and its value to 0, and the progress sets the value, here half of 2048.
    w.TransferStarted(2048);
    QCOMPARE(w.ProgressBar()->maximum(), 2048);
    QCOMPARE(w.ProgressBar()->value(), 0);
    w.TransferProgress(1024);
    QCOMPARE(w.ProgressBar()->value(), 1024);
    QCOMPARE(w.InfoLabel()->text(), QStringLiteral("正在上传数据，请稍等... ..."));
}

// User "11" is there to show that the whole ID is compared, not its first character. An empty ID
// does not get the button either.
void tst_UploadWindows::rebuildButtonOnF12_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("toggles");
    QTest::newRow("user 1") << "1" << true;
    QTest::newRow("administrator 11") << "11" << false;
    QTest::newRow("nobody") << "" << false;
}

void tst_UploadWindows::rebuildButtonOnF12()
{
    QFETCH(QString, user);
    QFETCH(bool, toggles);
    TCurrentUser current;
    current.UserID = user;
    DMSys->SetCurrentUser(current);
    TfrmManualUpLoad w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::keyClick(&w, Qt::Key_F12);
    QCOMPARE(w.RebuildButton()->isVisible(), toggles);
    // The second F12 hides the button again for user 1; for the others it was hidden throughout.
    QTest::keyClick(&w, Qt::Key_F12);
    QVERIFY(!w.RebuildButton()->isVisible());
}

KORVANE_TEST_MAIN(tst_UploadWindows)

} // namespace tst_UploadWindows_unit
#include "tst_UploadWindows.moc"
