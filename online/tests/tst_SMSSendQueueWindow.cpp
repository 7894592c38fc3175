// The reminder message list window: the categories labelled with what is
// due, the grid of the selected one, the send commands with their
// questions, the auto-show option and the one-open rule.
#include "members/MemoryTable.h"
#include "online/tests/SmsQueueFixture.h"
#include "online/ui/Fram_SMSSendQueue.h"
#include "online/ui/frmNeedSMSSendQueue.h"

#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/WhenModal.h"
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace tst_SMSSendQueueWindow_unit {

namespace {

using SmsQueueTest::Fixture;

// Saves a picture of the window when KORVANE_SCREENSHOTS names a folder.
void shotSmsQueueWindow(QWidget* w, const QString& name)
{
    // With the variable unset the name is empty, so an ordinary run returns here and writes no
    // picture.
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    // Pending layout and paint events are handled first, so the grab shows the window in its
    // current state.
    QCoreApplication::processEvents();
    w->grab().save(dir + QLatin1Char('/') + name);
}

// Reads column 0 of the top-level items in display order, so one comparison checks the captions,
// their order and their number.
QStringList treeTextsSmsQueue(const QTreeWidget* tree)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts << tree->topLevelItem(i)->text(0);
    return texts;
}

// Gives one string per row, the first four columns joined with a bar. Cells are read through the
// model's display data, so the comparison sees what the grid shows. A row without a number keeps
// its empty cell and reads "2|会员生日提醒||text".
QStringList gridRowsSmsQueue(const QTableView* grid)
{
    QStringList rows;
    const QAbstractItemModel* m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << m->index(r, c).data().toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

// Qt Test runs init() before and cleanup() after each test slot, so every test starts with its own
// Fixture and sets the counters it needs before it creates the window.
class tst_SMSSendQueueWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opensOnTheFirstCategoryWithSomethingDue();
    void sendCategorySkipsRowsWithoutNumber();
    void cancelledQuestionSendsNothing();
    void sendAllStopsAtTheFirstRefusal();
    void optionBoxAndOneOpenList();
    void sendAllNamesWhatTheOtherDeskSent();

private:
    // Declared outside the private slots section, because Qt Test would run a slot found there as
    // a test of its own.
    void birthdaysDue();
    std::unique_ptr<Fixture> m_fix;
};

void tst_SMSSendQueueWindow::init()
{
    m_fix = std::make_unique<Fixture>();
}

void tst_SMSSendQueueWindow::cleanup()
{
    // The old fixture must be gone before the next init(): assigning from make_unique there would
    // build the new one while the old one still existed.
    m_fix.reset();
}

// Three birthdays today, one of them without a mobile; one absent member.
void tst_SMSSendQueueWindow::birthdaysDue()
{
    // The birth years differ and the day is the same, so being due rests on month and day alone.
    Fixture::newMember("0001", "13900000001", "1990-03-05");
    Fixture::newMember("0002", "", "1991-03-05");
    Fixture::newMember("0003", "13900000003", "1992-03-05");
    // Counters are keyed by category. The birthday count includes the member without a mobile, so
    // it is 3 although only two messages can go out.
    m_fix->counters[1] = 3;
    m_fix->counters[5] = 1;
    DMSys->SetRemindNoSaleMinDay(400);
}

void tst_SMSSendQueueWindow::opensOnTheFirstCategoryWithSomethingDue()
{
    // A counter of zero behaves like a missing one: category 3 gets no number in its caption and
    // is passed over when the first category is selected.
    m_fix->counters[3] = 0;
    m_fix->counters[5] = 2;
    m_fix->counters[7] = 4;
    TfrmNeedSMSSendQueue w;
    w.show();
    TFram_SMSSendQueue* f = w.Frame();
    QCOMPARE(w.windowTitle(), QStringLiteral("今日提醒短信发送列表"));
    QCOMPARE(treeTextsSmsQueue(f->Tree()),
             QStringList({"会员生日提醒", "顾客提醒", "会员卡余额提醒", "会员卡次数提醒",
                          "顾客久未来店提醒(2)", "库存报警", "顾客挂账(4)"}));
    QCOMPARE(f->SelectedCategory(), 5);
    // The total adds up the counters of all categories, here 0 + 2 + 4 = 6, and not the rows of
    // the selected one.
    QCOMPARE(f->StatusLine()->text(), QStringLiteral("总记录数:6"));
    QCOMPARE(DM_SMSSendQueue->TimesShown(), 1);
    QVERIFY(DM_SMSSendQueue->IsListOpen());
    // Closing is enough to clear the open mark; the window object itself still exists when the
    // next line checks it.
    w.close();
    QVERIFY(!DM_SMSSendQueue->IsListOpen());

    // Nothing due: the first category is selected.
    m_fix->counters.clear();
    TfrmNeedSMSSendQueue empty;
    empty.show();
    QCOMPARE(empty.Frame()->SelectedCategory(), 1);
    QCOMPARE(empty.Frame()->StatusLine()->text(), QStringLiteral("总记录数:0"));
}

void tst_SMSSendQueueWindow::sendCategorySkipsRowsWithoutNumber()
{
    birthdaysDue();
    TfrmNeedSMSSendQueue w;
    w.show();
    TFram_SMSSendQueue* f = w.Frame();
    QCOMPARE(f->SelectedCategory(), 1);
    const QString text = Fixture::birthdayText();
    // The row without a number stays in the list and takes a sequence number; it is left out only
    // when sending.
    QCOMPARE(gridRowsSmsQueue(f->Grid()),
             QStringList({"1|会员生日提醒|13900000001|" + text, "2|会员生日提醒||" + text,
                          "3|会员生日提醒|13900000003|" + text}));
    QCOMPARE(f->Grid()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("序号"));
    shotSmsQueueWindow(&w, QStringLiteral("sms_queue_list.png"));

    // Answers are scripted before the click, because the question is asked while click() is still
    // running.
    m_fix->boxes->scriptAnswers({IMessenger::Ok});
    w.SendCategoryButton()->click();
    QCOMPARE(m_fix->boxes->questions, QStringList{"确定发送已选分类的短信吗?"});
    // One entry for each send: the two numbers went out separately, in grid order, and member 0002
    // caused no request.
    QCOMPARE(m_fix->sms->destSets, QStringList({"13900000001", "13900000003"}));
    QCOMPARE(TestSql::rows("select intCategory, vhrSMSTel from SMS_SendQueue order by intID"),
             QStringList({"1|13900000001", "1|13900000003"}));
    // Refreshed: one birthday still counted, the one without a number.
    QCOMPARE(treeTextsSmsQueue(f->Tree()).first(), QStringLiteral("会员生日提醒(1)"));
    // The remaining row was number 2 before and is number 1 now, since the sequence is counted
    // anew on refresh.
    QCOMPARE(gridRowsSmsQueue(f->Grid()), QStringList({"1|会员生日提醒||" + text}));
    // One birthday left plus the one absent member counted in category 5.
    QCOMPARE(f->StatusLine()->text(), QStringLiteral("总记录数:2"));
}

void tst_SMSSendQueueWindow::cancelledQuestionSendsNothing()
{
    birthdaysDue();
    TfrmNeedSMSSendQueue w;
    w.show();
    // One answer for each button. Both questions must be asked, and cancelling the first must not
    // block the second command.
    m_fix->boxes->scriptAnswers({IMessenger::Cancel, IMessenger::Cancel});
    w.SendCategoryButton()->click();
    w.SendAllButton()->click();
    QCOMPARE(m_fix->boxes->questions, QStringList({"确定发送已选分类的短信吗?", "确定发送所有短信吗?"}));
    QVERIFY(m_fix->sms->destSets.isEmpty());
    // The queue table is checked as well as the service, so a cancelled command leaves no record
    // behind either.
    QCOMPARE(TestSql::value("select count(*) from SMS_SendQueue").toInt(), 0);
}

void tst_SMSSendQueueWindow::sendAllStopsAtTheFirstRefusal()
{
    birthdaysDue();
    // The first birthday goes; the service refuses the second send.
    m_fix->sms->onSend = [](int batch) -> std::optional<FakeSms::Response> {
        // Batches count from 1. An empty result leaves the reply to the fake service, so batch 1
        // succeeds in the normal way and batch 2 gets the refusal below.
        if (batch < 2)
            return std::nullopt;
        return FakeSms::Response::result(QStringLiteral("<Result Succeed=\"False\" Cause=\"余额不足\">") +
                                         FakeSms::statusXml(0, 70, 1) + QStringLiteral("</Result>"));
    };
    TfrmNeedSMSSendQueue w;
    w.show();
    m_fix->boxes->scriptAnswers({IMessenger::Ok});
    w.SendAllButton()->click();
    // The Cause text of the reply reaches the user unchanged, and once, because sending stops
    // there.
    QCOMPARE(m_fix->boxes->messages, QStringList{"余额不足"});
    // The refused number appears here because the service did receive that request; the table
    // below holds just the accepted one.
    QCOMPARE(m_fix->sms->destSets, QStringList({"13900000001", "13900000003"}));
    // The absent member of a later category was not reached.
    QCOMPARE(TestSql::rows("select intCategory, vhrSMSTel from SMS_SendQueue"), QStringList{"1|13900000001"});

    // Without refusals every category goes, in tree order.
    m_fix->sms->onSend = nullptr;
    // This second run uses the same window. The birthday message to 13900000001 was recorded by
    // the first run and is not repeated, so the first row below is the old one and the other three
    // are new.
    m_fix->boxes->scriptAnswers({IMessenger::Ok});
    w.SendAllButton()->click();
    QCOMPARE(TestSql::rows("select intCategory, vhrSMSTel from SMS_SendQueue order by intID"),
             QStringList({"1|13900000001", "1|13900000003", "5|13900000001", "5|13900000003"}));
}

void tst_SMSSendQueueWindow::optionBoxAndOneOpenList()
{
    // Switched on beforehand, so the click inside the window is a change from on to off that can
    // be checked afterwards.
    DM_SMSSendQueue->SetAutoShowOption(true);
    m_fix->counters[2] = 1;
    int opened = 0;
    // Starts at a value no count can have, so the check for 1 fails if the handler never gets that
    // far.
    int nested = -1;
    // Set up before Execute(), which does not return until the list is closed; the handler works
    // on the open window in the meantime.
    auto watcher = whenModal<TfrmNeedSMSSendQueue>([&](TfrmNeedSMSSendQueue* w) {
        ++opened;
        QVERIFY(w->AutoShowBox()->isChecked());
        w->AutoShowBox()->click();
        // A second list while one is open does not open.
        TfrmNeedSMSSendQueue::Execute();
        // The inner Execute() has returned by now. Had it opened another list, the count would
        // have gone past 1.
        nested = opened;
        // Ends the outer Execute(); without it the test would wait on the open list.
        w->CloseButton()->click();
    });
    TfrmNeedSMSSendQueue::Execute();
    QCOMPARE(opened, 1);
    QCOMPARE(nested, 1);
    QVERIFY(!DM_SMSSendQueue->GetAutoShowOption());
    // The new setting is checked in the database too, where it is stored as the text "0".
    QCOMPARE(TestSql::value("select vhrValue from BasicData_SystemProfile where intID = 922").toString(),
             QStringLiteral("0"));
    QVERIFY(!DM_SMSSendQueue->IsListOpen());
    // The inner call that opened nothing does not count as a showing.
    QCOMPARE(DM_SMSSendQueue->TimesShown(), 1);
}

// Two notes of one customer are due; the other workstation sends the first
// while this list is open. 全部发送 sends the second and names the first.
void tst_SMSSendQueueWindow::sendAllNamesWhatTheOtherDeskSent()
{
    const int member = Fixture::newMember("0001", "13900000001");
    for (const char* note : {"明天做护理", "取回烫发卡"})
        TestSql::exec("insert into Member_Remind (intMemberID, intRemindType, dtmOneOffTime, intRemindDay,"
                      " vhrRemindContent, dtmCreateTime) values (?, 0, '2026-03-05 00:00:00', 0, ?,"
                      " '2026-03-01 00:00:00')",
                      {member, QString::fromUtf8(note)});
    // Matches the two notes inserted above, so category 2 is the first with something due and is
    // selected on opening.
    m_fix->counters[2] = 2;
    TfrmNeedSMSSendQueue w;
    w.show();
    TFram_SMSSendQueue* f = w.Frame();
    QCOMPARE(f->SelectedCategory(), 2);
    // The message is the note, a space and the shop name, so the expected text is built the same
    // way.
    const QString first = QStringLiteral("明天做护理 ") + SmsQueueTest::kShopName;
    const QString second = QStringLiteral("取回烫发卡 ") + SmsQueueTest::kShopName;
    QCOMPARE(gridRowsSmsQueue(f->Grid()),
             QStringList({"1|顾客提醒|13900000001|" + first, "2|顾客提醒|13900000001|" + second}));
    shotSmsQueueWindow(&w, QStringLiteral("sms_two_notes_listed.png"));

    {
        // The other desk acts after this window has filled its grid, so the grid still lists both
        // notes when 全部发送 is clicked. The block ends the other desk's objects before that click.
        SmsQueueTest::OtherDeskQueue deskB;
        std::unique_ptr<QStandardItemModel> listB(TDM_SMSSendQueue::NewPendingList());
        MemoryTable::Append(listB.get(),
                            {{"intCategory", 2}, {"vhrSMSTel", "13900000001"}, {"vhrContent", first}});
        QVERIFY(deskB.queue->SendList(listB.get()));
    }
    m_fix->boxes->scriptAnswers({IMessenger::Ok});
    w.SendAllButton()->click();
    // The first text came from the other desk and the second from this window. A repeated send of
    // the first would make three entries.
    QCOMPARE(m_fix->sms->contents, QStringList({first, second}));
    QCOMPARE(TestSql::rows("select intCategory, vhrSMSTel, vhrContent from SMS_SendQueue order by intID"),
             QStringList({"2|13900000001|" + first, "2|13900000001|" + second}));
    // The user is told which row was left out: its number, two spaces and its text.
    QCOMPARE(m_fix->boxes->messages, QStringList{TDM_SMSSendQueue::LeftOutText({"13900000001  " + first})});
    // Index 1 is category 2 in tree order. Its caption has lost the count, as both notes are now
    // sent.
    QCOMPARE(treeTextsSmsQueue(f->Tree()).at(1), QStringLiteral("顾客提醒"));
    // Selected by hand so that the picture shows this category whichever one the refresh chose.
    f->SelectCategory(2);
    shotSmsQueueWindow(&w, QStringLiteral("sms_two_notes_sent.png"));
}

KORVANE_TEST_MAIN(tst_SMSSendQueueWindow)

} // namespace tst_SMSSendQueueWindow_unit
#include "tst_SMSSendQueueWindow.moc"
