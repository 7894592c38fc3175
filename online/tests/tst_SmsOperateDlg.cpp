// The SMS send dialog against a local SMS service: the browse and compose
// states, the numbers, the confirmations before a send, the history written
// whatever the outcome, the saved texts and the daily changes.
#include "core/DMSys.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/WhenModal.h"
#include "core/ui/fm_DisposeWaitDlg.h"
#include "online/SmsSendHistory.h"
#include "online/SoapClient.h"
#include "online/dm_CSSMS.h"
#include "online/tests/FakeSmsService.h"
#include "online/ui/fm_FilteMemberMobileCode.h"
#include "online/ui/fm_SMSAccountDayChangeDetails.h"
#include "online/ui/fm_SMSContentDraft.h"
#include "online/ui/fm_SMSOperateDlg3.h"

#include "core/testsupport/TestRegistry.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

namespace tst_SmsOperateDlg_unit {

namespace {

// Pads the index to eight digits after 138, so 7 gives 13800000007. The numbers are distinct and
// eleven digits long.
QStringList phoneNumbersSmsDlg(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0'));
    return list;
}

// The tests drive the dialog without showing it, so it is shown here before the grab, and only
// when a folder is set.
void shotSmsDlg(QWidget* w, const QString& name)
{
    if (const QByteArray dir = qgetenv("KORVANE_SHOT_DIR"); !dir.isEmpty()) {
        w->show();
        QCoreApplication::processEvents();
        w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name);
    }
}

// The clock is fixed at this moment, which lets the tests compare log lines and history times
// exactly, such as "14:05:09" and "25-06-25 14:05:09".
const QDateTime kNowSmsDlg(QDate(2025, 6, 25), QTime(14, 5, 9));

} // namespace

// Each test gets a fresh service, home folder, database and dialog from init(). The tests press
// the dialog's real buttons and then check four places: the questions and messages shown, what the
// service received, the stored history and the log box.
class tst_SmsOperateDlg : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void browsingAndComposing();
    void numbers();
    void membersFromTheFilterAreAddedOnce();
    void confirmations_data();
    void confirmations();
    void refusals_data();
    void refusals();
    void sendWritesHistoryAndLog_data();
    void sendWritesHistoryAndLog();
    void failedSendStillWritesHistory();
    void resendAndClearHistory();
    void savedTexts();
    void accountDisplayAndDayChanges();

private:
    // These two helpers are not slots, so Qt Test does not run them as tests.
    void login();
    void compose(const QStringList& numbers, const QString& content);

    // Holds the address and password the client is configured with, so it is created first and
    // released last.
    std::unique_ptr<FakeSms::FakeSmsService> m_sms;
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_boxes;
    // The same object as the global fm_SMSOperateDlg3; cleanup() deletes it once through this
    // pointer and clears the global.
    Tfm_SMSOperateDlg3* m_dlg = nullptr;
};

void tst_SmsOperateDlg::init()
{
    // Cookies belong to the class and not to an object, so a session from the previous test's
    // service would otherwise carry over into this one.
    TSoapClient::ClearCookies();
    m_sms = std::make_unique<FakeSms::FakeSmsService>();
    // The service must already be running, because its address and namespace are written into the
    // configuration here.
    m_home = std::make_unique<TestHome>(TestHome::WithDatabase,
                                        QStringLiteral("[Online]\nOnlineSiteUrl=%1\nSoapNamespace=%2\n")
                                            .arg(m_sms->server.url(QString()), m_sms->server.nameSpace()));
    // Stands in for message boxes: it records questions and messages and gives the scripted
    // answers, so a click does not wait for a user.
    m_boxes = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
    DMSys->SetShopIdentity(FakeSms::kShop);
    dm_Common = new Tdm_Common;
    // dm_Common gets the password and file that TDMSys reports, so the history the tests read
    // through its connection comes from the database of this test home.
    dm_Common->SetDataBasePassword(TDMSys::GetDataBasePassword());
    dm_Common->SetDataBaseFile(TDMSys::GetDataBaseDir() + TDMSys::GetDataBaseFileName());
    // Must equal the password the fake service holds, or the login would not match.
    dm_Common->SaveOnlineProtectPassword(m_sms->password);
    dm_Common->ClockHandler = [] { return kNowSmsDlg; };
    DMSys->ConnectDatabase();
    // Created after ConnectDatabase(), since it is bound to the open connection.
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    fm_DisposeWaitDlg = new Tfm_DisposeWaitDlg;
    // The function returns a reference to a shared setting; zero removes the minimum wait, so
    // filtering members does not slow the test.
    Tfm_FilteMemberMobileCode::MinimumWaitSeconds() = 0;
    dm_CSSMS = new Tdm_CSSMS;
    m_dlg = new Tfm_SMSOperateDlg3;
    fm_SMSOperateDlg3 = m_dlg;
    // Both callbacks look up m_dlg when they are called, so they may run only while the dialog
    // exists. They carry account changes to the labels and messages to the log box.
    dm_CSSMS->OnAccountStatusChanged = [this](Tdm_CSSMS* sms) { m_dlg->ShowAccountStatus(sms); };
    dm_CSSMS->OnMessage = [this](const QString& text) { m_dlg->LogMessage(text); };
    // Runs last, when the database, the SMS module and the callbacks are all in place.
    m_dlg->Prepare();
}

void tst_SmsOperateDlg::cleanup()
{
    // Teardown runs roughly in reverse of init(): the dialog goes first, as it uses the modules
    // below, and the database is disconnected while DMSys still exists. The globals are set to
    // null so that none points to a deleted object.
    delete m_dlg;
    fm_SMSOperateDlg3 = nullptr;
    delete dm_CSSMS;
    dm_CSSMS = nullptr;
    delete fm_DisposeWaitDlg;
    fm_DisposeWaitDlg = nullptr;
    delete dm_DAO;
    dm_DAO = nullptr;
    DMSys->DisconnectDatabase();
    delete dm_Common;
    dm_Common = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_boxes.reset();
    // The home folder holds the database file, so it is released after the connection is closed.
    m_home.reset();
    m_sms.reset();
}

void tst_SmsOperateDlg::login()
{
    dm_CSSMS->Login();
    // Login alone is followed by a status request, which brings the word limit and the account
    // state checked below.
    dm_CSSMS->RefreshAccountStatus();
    QCOMPARE(dm_CSSMS->GetMaxWords(), 70);
    QCOMPARE(dm_CSSMS->GetAccountState(), 1);
}

// Puts the numbers straight into the list, past the checks of the add button, so a test can also
// compose with none. The draft must be started first, because it switches the dialog to composing.
void tst_SmsOperateDlg::compose(const QStringList& numbers, const QString& content)
{
    m_dlg->DraftButton()->click();
    m_dlg->NumberList()->addItems(numbers);
    m_dlg->ContentBox()->setPlainText(content);
}

void tst_SmsOperateDlg::browsingAndComposing()
{
    QVERIFY(!m_dlg->IsComposing());
    QVERIFY(m_dlg->DraftButton()->isEnabled());
    // These commands need a draft, a history row or a number, and a freshly prepared dialog has
    // none of them.
    for (QWidget* w : QList<QWidget*>{
             m_dlg->SendButton(), m_dlg->CancelDraftButton(), m_dlg->ClearHistoryButton(),
             m_dlg->ResendButton(), m_dlg->AddNumberButton(), m_dlg->ImportButton(), m_dlg->NumberEdit(),
             m_dlg->AddKindButton(), m_dlg->KindBox(), m_dlg->ClearAllButton(), m_dlg->ClearCurrentButton()})
        QVERIFY(!w->isEnabled());
    QVERIFY(m_dlg->ContentBox()->isReadOnly());
    QCOMPARE(m_dlg->StatusTexts(), QStringList({"历史记录数：0", "目的号码数：0", "内容字数：0"}));
    // init() does not log in, so the account labels show their starting texts.
    QCOMPARE(m_dlg->AccountLabel()->text(), QStringLiteral("客户尚未登录"));
    QCOMPARE(m_dlg->SurplusLabel()->text(), QStringLiteral("0 条"));

    m_dlg->DraftButton()->click();
    QVERIFY(m_dlg->IsComposing());
    QVERIFY(!m_dlg->DraftButton()->isEnabled());
    QVERIFY(m_dlg->SendButton()->isEnabled() && m_dlg->CancelDraftButton()->isEnabled());
    QVERIFY(!m_dlg->ContentBox()->isReadOnly());
    // Selecting a history row loads its text and numbers, so the grid is locked while a draft is
    // being written.
    QVERIFY(!m_dlg->HistoryGrid()->isEnabled());
    // Composing is not enough for this button; it needs at least one number and becomes enabled
    // after the first is added.
    QVERIFY(!m_dlg->ClearAllButton()->isEnabled());
    m_dlg->NumberEdit()->setText(QStringLiteral("13900000001"));
    m_dlg->AddNumberButton()->click();
    QVERIFY(m_dlg->ClearAllButton()->isEnabled());
    m_dlg->ContentBox()->setPlainText(QStringLiteral("你好"));
    // Content is counted in characters, so 你好 counts as 2.
    QCOMPARE(m_dlg->StatusTexts(), QStringList({"历史记录数：0", "目的号码数：1", "内容字数：2"}));
    shotSmsDlg(m_dlg, QStringLiteral("sms_send_dialog.png"));
    m_dlg->CancelDraftButton()->click();
    QVERIFY(!m_dlg->IsComposing());
}

void tst_SmsOperateDlg::numbers()
{
    m_dlg->DraftButton()->click();
    // Spaces are trimmed before the check, so this counts as no number: a message appears and the
    // list stays empty.
    m_dlg->NumberEdit()->setText(QStringLiteral("   "));
    m_dlg->AddNumberButton()->click();
    QCOMPARE(m_boxes->messages, QStringList{"未设置手机号码"});
    for (const char* n : {"13900000001", "13900000002"}) {
        m_dlg->NumberEdit()->setText(QString::fromLatin1(n));
        m_dlg->AddNumberButton()->click();
    }
    // A number already listed is selected, not added again.
    m_dlg->NumberEdit()->setText(QStringLiteral(" 13900000001 "));
    // The input is trimmed before it is compared, so it matches the first entry. The selection
    // moves to row 0, which shows the user where the number already is.
    m_dlg->AddNumberButton()->click();
    QCOMPARE(m_dlg->Numbers(), QStringList({"13900000001", "13900000002"}));
    QCOMPARE(m_dlg->NumberList()->currentRow(), 0);
    QVERIFY(m_dlg->ClearCurrentButton()->isEnabled());

    // Importing adds every line, repeated or not.
    const QString file = m_home->filePath(QStringLiteral("numbers.txt"));
    // The file has three lines, one repeated and one already listed. All three are added to the
    // two present, making five, and the final line break adds no empty entry.
    TestHome::writeFile(file, "13900000002\n13900000003\n13900000003\n");
    m_dlg->ImportNumbers(file);
    QCOMPARE(m_dlg->Numbers(),
             QStringList({"13900000001", "13900000002", "13900000002", "13900000003", "13900000003"}));
    // Row 1 is the first of two equal numbers. Removing the current row takes that entry alone, so
    // five become four.
    m_dlg->NumberList()->setCurrentRow(1);
    m_dlg->ClearCurrentButton()->click();
    QCOMPARE(m_dlg->Numbers().size(), 4);
    m_dlg->ClearAllButton()->click();
    QVERIFY(m_dlg->Numbers().isEmpty());
    QVERIFY(!m_dlg->ClearAllButton()->isEnabled());
}

void tst_SmsOperateDlg::membersFromTheFilterAreAddedOnce()
{
    // Member 2 has no mobile but a telephone number with spaces around it, which is used in
    // trimmed form.
    QSqlQuery q(DMSys->Connection());
    QVERIFY(
        q.exec("INSERT INTO Member_Info (intID, vhrCode, vhrName, vhrMobilePhone, vhrTel, intIsDel) VALUES "
               "(1, 'M1', 'a', '13900000001', '', 0), (2, 'M2', 'b', '', ' 0571-2222 ', 0), "
               "(3, 'M3', 'c', '13900000003', '', 0), (4, 'M4', 'd', '13900000004', '', 0), "
               "(5, 'M5', 'e', '13900000005', '', 0)"));
    dm_Common->SetMemberPhoneConnection(DMSys->Connection());
    int shown = 0;
    // Takes the place of opening the filter dialog for the user: it builds the real one, presses
    // its buttons and reports whether the choice was confirmed. Any row count but five returns
    // false, as if nothing had been chosen.
    dm_Common->MemberFilterDialog = [&](const QSqlDatabase& db) {
        ++shown;
        Tfm_FilteMemberMobileCode w(db);
        w.FilterButton()->click();
        if (w.Result()->rowCount() != 5)
            return false;
        // Two of five unticked.
        w.Result()->item(0, 0)->setCheckState(Qt::Unchecked);
        // Rows 0 and 2 are members 1 and 3, so members 2, 4 and 5 stay ticked.
        w.Result()->item(2, 0)->setCheckState(Qt::Unchecked);
        w.SelectButton()->click();
        return w.Confirmed();
    };
    // Adapts DescribeMemberNumberSource to the dialog: the caption is passed on by reference and
    // the kind is returned, staying 0 when no kind is set.
    m_dlg->AddKindHandler = [](int index, QString& caption) {
        int kind = 0;
        dm_Common->DescribeMemberNumberSource(index, kind, caption);
        return kind;
    };
    m_dlg->PhoneListHandler = [](int kind) { return dm_Common->GetMemberPhoneList(kind); };
    // init() has already prepared the dialog without these handlers, so it is prepared again to
    // fill the box of sources.
    m_dlg->Prepare();
    QCOMPARE(m_dlg->KindBox()->count(), 1);
    QCOMPARE(m_dlg->KindBox()->currentText(), QStringLiteral("查找会员..."));

    m_dlg->DraftButton()->click();
    // Member 4's number is typed in beforehand, so the filter later delivers one that is already
    // listed.
    m_dlg->NumberEdit()->setText(QStringLiteral("13900000004"));
    m_dlg->AddNumberButton()->click();
    m_dlg->AddKindButton()->click();
    // The second click opens the filter again and brings the same three numbers, none of which may
    // be added twice.
    m_dlg->AddKindButton()->click();
    QCOMPARE(shown, 2);
    QVERIFY2(m_boxes->messages.isEmpty(), qPrintable(m_boxes->messages.join('|')));
    QSqlQuery sel(DMSys->Connection());
    QVERIFY(sel.exec("SELECT COUNT(*) FROM Sel_Member") && sel.next());
    // Still three after two runs, so a new selection replaces the stored one and does not add to
    // it.
    QCOMPARE(sel.value(0).toInt(), 3);
    // The typed number keeps its place. The filter's copy of it is skipped, and members 2 and 5
    // follow in order.
    QCOMPARE(m_dlg->Numbers(), QStringList({"13900000004", "0571-2222", "13900000005"}));
}

// The rows sit on both sides of two limits: the group warning starts at 100 numbers, and the
// splitting question at 71 characters where 70 are allowed. The splitting question takes the place
// of the plain one, so "both" has two questions and not three.
void tst_SmsOperateDlg::confirmations_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("length");
    QTest::addColumn<QStringList>("questions");
    const QString plain = QStringLiteral("确认发送发出短信 ?");
    const QString split =
        QStringLiteral("短信字数已超出70个字如果发送将被切割成多条短信并产生多条的费用，确定要发送 ?");
    const QString warning = QStringLiteral("短信群发之前已发送过测试短信并且已经收到了是吗 ?");
    QTest::newRow("99 numbers") << 99 << 10 << QStringList{plain};
    QTest::newRow("100 numbers") << 100 << 10 << QStringList{warning, plain};
    QTest::newRow("exactly the maximum") << 1 << 70 << QStringList{plain};
    QTest::newRow("one more") << 1 << 71 << QStringList{split};
    QTest::newRow("both") << 100 << 71 << QStringList{warning, split};
}

void tst_SmsOperateDlg::confirmations()
{
    QFETCH(int, count);
    QFETCH(int, length);
    QFETCH(QStringList, questions);
    login();
    // Repeats one Chinese character, so the length in the row is the number of characters in the
    // message.
    compose(phoneNumbersSmsDlg(count), QString(length, QChar(0x4F60)));
    // Every question answered yes but the last.
    QList<IMessenger::Button> answers;
    // Starting at 1 gives one Yes fewer than there are questions. Two questions get Yes, No; a
    // single question gets just No.
    for (int i = 1; i < questions.size(); ++i)
        answers << IMessenger::Yes;
    answers << IMessenger::No;
    m_boxes->scriptAnswers(answers);
    m_dlg->SendButton()->click();
    QCOMPARE(m_boxes->questions.size(), questions.size());
    // Compares the beginning only, because the warning goes on with further advice, which is
    // checked separately below.
    for (int i = 0; i < questions.size(); ++i)
        QVERIFY2(m_boxes->questions.at(i).startsWith(questions.at(i)), qPrintable(m_boxes->questions.at(i)));
    if (count >= 100)
        QVERIFY(m_boxes->questions.first().contains(
            QStringLiteral("，请谨慎行事，如果一次发送给很多号码尤其要谨慎。")));
    // No ends the command: nothing sent, nothing written, still composing.
    QVERIFY(m_sms->batches.isEmpty());
    // History is written only once a send has been confirmed, so answering No leaves none.
    QVERIFY(SmsSendHistory::Load(dm_Common->Connection()).isEmpty());
    QVERIFY(m_dlg->IsComposing());
}

// An empty statusReply keeps the fake service's usual status, in which the account is usable, so
// the rows on content and numbers get past the account check.
void tst_SmsOperateDlg::refusals_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("statusReply");
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("numbers");
    QTest::addColumn<QString>("message");
    // Not logged in: the send logs in, and a service that cannot be reached
    // says so, naming its server and where it is set.
    QTest::newRow("service cannot be reached")
        << false << ""
        << "x" << 1 << "无法连接短信服务：服务器 127.0.0.1 没有应答（无法访问服务端：";
    // The last argument of statusXml is the account state: 0 gives "not opened", 2 gives "not
    // usable", and 1 is the state login() expects.
    QTest::newRow("not opened") << true << FakeSms::statusXml(0, 70, 0) << "x" << 1 << "短信账户尚未开通 !";
    QTest::newRow("not usable") << true << FakeSms::statusXml(0, 70, 2) << "x" << 1 << "短信账户不可用";
    // Spaces and line breaks alone count as no content, since the text is trimmed first.
    QTest::newRow("empty content") << true << ""
                                   << "  \n " << 1 << "尚未填写短信内容";
    QTest::newRow("no numbers") << true << ""
                                << "x" << 0 << "尚未设置接收短信的手机号码";
}

void tst_SmsOperateDlg::refusals()
{
    QFETCH(bool, loggedIn);
    QFETCH(QString, statusReply);
    QFETCH(QString, content);
    QFETCH(int, numbers);
    QFETCH(QString, message);
    if (loggedIn) {
        if (!statusReply.isEmpty())
            m_sms->statusReply = QStringLiteral("<Result Succeed=\"1\">") + statusReply + "</Result>";
        // Logs in step by step because login() insists on state 1, and two of the rows need a
        // different one.
        dm_CSSMS->Login();
        dm_CSSMS->RefreshAccountStatus();
    } else {
        // Replaces the address written by init(). Nothing is expected to listen on this local
        // port, so the login made by the send fails to connect.
        TDMSys::WriteIniString(m_home->configPath(), "Online", "OnlineSiteUrl", "http://127.0.0.1:1/");
    }
    compose(phoneNumbersSmsDlg(numbers), content);
    m_dlg->SendButton()->click();
    QCOMPARE(m_boxes->messages.size(), 1);
    // The text may continue with details of the network error that differ between systems, so only
    // the start is fixed.
    QVERIFY2(m_boxes->messages.first().startsWith(message), qPrintable(m_boxes->messages.first()));
    if (!loggedIn) {
        QVERIFY(m_boxes->messages.first().endsWith(
            "请检查本机的网络连接，以及 config.ini 中 [Online] OnlineSiteUrl 设置的服务器地址。"));
        QVERIFY(m_dlg->LogBox()->toPlainText().contains("<错误>无法连接短信服务"));
        shotSmsDlg(m_dlg, "sms-unreachable-dialog.png");
    }
    // A refusal comes before any confirmation question. The draft stays open for correction, and
    // neither the service nor the history sees it.
    QVERIFY(m_boxes->questions.isEmpty());
    QVERIFY(m_dlg->IsComposing());
    QVERIFY(m_sms->batches.isEmpty());
    QVERIFY(SmsSendHistory::Load(dm_Common->Connection()).isEmpty());
}

void tst_SmsOperateDlg::sendWritesHistoryAndLog_data()
{
    QTest::addColumn<bool>("loggedInFirst");
    QTest::newRow("logged in when the dialog opened") << true;
    // The login when the dialog opened failed; the send logs in.
    QTest::newRow("logged in by the send") << false;
}

void tst_SmsOperateDlg::sendWritesHistoryAndLog()
{
    QFETCH(bool, loggedInFirst);
    if (loggedInFirst)
        login();
    // The spaces around the text must be gone in what is sent, in the history and in the box
    // afterwards.
    compose({"13900000001", "13900000002"}, QStringLiteral("  周末店庆  "));
    // A default answer covers however many questions are asked; their number is the subject of
    // confirmations().
    m_boxes->setDefaultAnswer(IMessenger::Yes);
    // Without an earlier login the send logs in by itself, and the results below must be the same
    // in both rows.
    m_dlg->SendButton()->click();
    QCOMPARE(m_sms->contents, QStringList{"周末店庆"});
    QCOMPARE(m_sms->contexts, QStringList{"MsgCate=1"});
    const QList<TSmsHistoryRow> history = SmsSendHistory::Load(dm_Common->Connection());
    // One history row covers the whole message, with both numbers in it, and not one row per
    // number.
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.first().Content, QStringLiteral("周末店庆"));
    QCOMPARE(history.first().Numbers, QStringList({"13900000001", "13900000002"}));
    QCOMPARE(history.first().ToCount, 2);
    // The time comes from the fixed clock, so it can be compared exactly.
    QCOMPARE(history.first().SendTime, kNowSmsDlg);
    const QStringList log = m_dlg->LogBox()->toPlainText().split('\n');
    QVERIFY(log.contains(QStringLiteral("14:05:09 开始发送短信...")));
    QCOMPARE(log.last(), QStringLiteral("14:05:09 短信已发送给 2 个号码,消耗短信 4 条"));
    // A finished send returns to browsing. The new history row is on top and selected, so the box
    // shows the stored, trimmed text.
    QVERIFY(!m_dlg->IsComposing());
    QCOMPARE(m_dlg->StatusTexts().first(), QStringLiteral("历史记录数：1"));
    QCOMPARE(m_dlg->HistoryGrid()->model()->index(0, 0).data().toString(),
             QStringLiteral("25-06-25 14:05:09"));
    QCOMPARE(m_dlg->ContentBox()->toPlainText(), QStringLiteral("周末店庆"));
}

void tst_SmsOperateDlg::failedSendStillWritesHistory()
{
    login();
    // Answers each batch with an HTTP error, so the send is confirmed and started but no number
    // succeeds.
    m_sms->onSend = [](int) { return std::optional<FakeSms::Response>(FakeSms::Response::httpError(500)); };
    compose({"13900000001", "13900000002", "13900000003"}, QStringLiteral("通知"));
    m_boxes->setDefaultAnswer(IMessenger::Yes);
    m_dlg->SendButton()->click();
    const QList<TSmsHistoryRow> history = SmsSendHistory::Load(dm_Common->Connection());
    QCOMPARE(history.size(), 1);
    // Counts the numbers addressed and not those reached: 3 here, while the log reports 0 sent and
    // 3 failed.
    QCOMPARE(history.first().ToCount, 3);
    const QString log = m_dlg->LogBox()->toPlainText();
    QVERIFY2(log.contains(QStringLiteral("<错误>")), qPrintable(log));
    QVERIFY(log.endsWith(QStringLiteral("短信已发送给 0 个号码，有 3 个号码未发送成功,消耗短信 0 条")));
    // Unlike a refusal, a failed send ends the draft; the message can be taken up again from the
    // history.
    QVERIFY(!m_dlg->IsComposing());
}

void tst_SmsOperateDlg::resendAndClearHistory()
{
    const QSqlDatabase db = dm_Common->Connection();
    // The rows are written behind the dialog's back, one a day older than the other, so Prepare()
    // is needed to load them.
    SmsSendHistory::Append(db, kNowSmsDlg.addDays(-1), QStringLiteral("旧的"), {"1", "2"});
    SmsSendHistory::Append(db, kNowSmsDlg, QStringLiteral("新的"), {"3"});
    m_dlg->Prepare();
    // The newest message is at the top and selected at once, so its text and number are shown
    // without a click.
    QCOMPARE(m_dlg->ContentBox()->toPlainText(), QStringLiteral("新的"));
    QCOMPARE(m_dlg->Numbers(), QStringList{"3"});
    QVERIFY(m_dlg->ResendButton()->isEnabled() && m_dlg->ClearHistoryButton()->isEnabled());
    // Row 1 is the older message; making it current loads its text, and the resend below works on
    // it.
    m_dlg->HistoryGrid()->setCurrentIndex(m_dlg->HistoryGrid()->model()->index(1, 0));
    QCOMPARE(m_dlg->ContentBox()->toPlainText(), QStringLiteral("旧的"));

    m_boxes->scriptAnswers({IMessenger::No});
    m_dlg->ResendButton()->click();
    QVERIFY(!m_dlg->IsComposing());
    m_boxes->scriptAnswers({IMessenger::Yes});
    // Yes does not send anything yet. It opens a draft holding the old text and numbers, which the
    // user can still change.
    m_dlg->ResendButton()->click();
    QCOMPARE(m_boxes->questions.last(), QStringLiteral("确认重发此短信 ?"));
    QVERIFY(m_dlg->IsComposing());
    QCOMPARE(m_dlg->ContentBox()->toPlainText(), QStringLiteral("旧的"));
    QCOMPARE(m_dlg->Numbers(), QStringList({"1", "2"}));
    // Drops the draft, so the clear command below is tried from the browsing state.
    m_dlg->CancelDraftButton()->click();

    m_boxes->scriptAnswers({IMessenger::No});
    m_dlg->ClearHistoryButton()->click();
    QCOMPARE(SmsSendHistory::Load(db).size(), 2);
    m_boxes->scriptAnswers({IMessenger::Yes});
    m_dlg->ClearHistoryButton()->click();
    QCOMPARE(m_boxes->questions.last(), QStringLiteral("确定清除全部发送短信历史记录 ?"));
    QVERIFY(SmsSendHistory::Load(db).isEmpty());
    // With no history left there is no message to resend, so the button is disabled again.
    QVERIFY(!m_dlg->ResendButton()->isEnabled());
    QCOMPARE(m_dlg->StatusTexts().first(), QStringLiteral("历史记录数：0"));
}

void tst_SmsOperateDlg::savedTexts()
{
    const QSqlDatabase db = dm_Common->Connection();
    {
        Tfm_SMSContentDraft d(true);
        // With no text saved yet there is no row to delete or to choose.
        QVERIFY(!d.DeleteButton()->isEnabled() && !d.SelectButton()->isEnabled());
        d.NewButton()->click();
        // While a new text is being written, New is locked until Save or Cancel ends it.
        QVERIFY(d.SaveButton()->isEnabled() && d.CancelButton()->isEnabled() && !d.NewButton()->isEnabled());
        d.ContentBox()->setPlainText(QStringLiteral("第一条"));
        d.SaveButton()->click();
        d.NewButton()->click();
        d.ContentBox()->setPlainText(QStringLiteral("第二条"));
        d.SaveButton()->click();
        QCOMPARE(d.Grid()->rowCount(), 2);
        // Codes are four digits long and follow the order of saving, so the second text is 0002.
        QCOMPARE(d.Grid()->item(1, 0)->text(), QStringLiteral("0002"));
        // The count belongs to the current text: 第二条 has three characters.
        QCOMPARE(d.StatusTexts(), QStringList({"草稿数：2", "内容字数：3"}));
        // Editing the current text, then cancelling, keeps it.
        d.ContentBox()->setPlainText(QStringLiteral("改了"));
        QVERIFY(d.SaveButton()->isEnabled());
        d.CancelButton()->click();
        QCOMPARE(d.ContentBox()->toPlainText(), QStringLiteral("第二条"));
        shotSmsDlg(&d, QStringLiteral("sms_saved_texts.png"));
        m_boxes->scriptAnswers({IMessenger::Yes});
        // The second text was current until now. Moving to row 0 makes 第一条 the one deleted, so 第二条
        // is what remains.
        d.Grid()->setCurrentCell(0, 0);
        d.DeleteButton()->click();
        QCOMPARE(m_boxes->questions.last(), QStringLiteral("确定删除当前短信内容草稿 ?"));
    }
    QCOMPARE(SmsSendHistory::LoadDrafts(db).size(), 1);

    // While browsing the saved texts open with "选择" disabled.
    bool selectEnabled = true;
    auto watch = whenModal<Tfm_SMSContentDraft>([&](Tfm_SMSContentDraft* d) {
        selectEnabled = d->SelectButton()->isEnabled();
        // Closes the dialog so that the click on the drafts button below can return.
        d->reject();
    });
    m_dlg->DraftsButton()->click();
    QVERIFY(!selectEnabled);

    // While composing the chosen text, trimmed, replaces the content.
    SmsSendHistory::SaveDraft(db, {0, QStringLiteral("  选我  ")});
    m_dlg->DraftButton()->click();
    auto choose = whenModal<Tfm_SMSContentDraft>([&](Tfm_SMSContentDraft* d) {
        selectEnabled = d->SelectButton()->isEnabled();
        d->Grid()->setCurrentCell(1, 0);
        d->SelectButton()->click();
    });
    m_dlg->DraftsButton()->click();
    // The value was false after the first dialog, so true proves that the second handler ran.
    QVERIFY(selectEnabled);
    QCOMPARE(m_dlg->ContentBox()->toPlainText(), QStringLiteral("选我"));
}

void tst_SmsOperateDlg::accountDisplayAndDayChanges()
{
    // The labels below are filled through OnAccountStatusChanged, which needs the status from a
    // login.
    login();
    QCOMPARE(m_dlg->AccountLabel()->text(), QStringLiteral("短信账户正常"));
    QCOMPARE(m_dlg->SurplusLabel()->text(), QStringLiteral("1000 条"));
    // The limit of 70 in the caption is the word limit received with the account status.
    QCOMPARE(m_dlg->ContentCaption()->text(), QStringLiteral(" 短信内容(内容在 70 字以内)"));
    QVERIFY(m_dlg->DayChangesButton()->isEnabled());

    // Each value in a record is written as field index, length and text. In "0,19,2024-03-01
    // 00:00:00" the date has 19 characters, and in "5,3,100" the total 100 has three.
    m_sms->dayChanges = QStringLiteral(
        "<Result Succeed=\"True\"><AccountDayChangeDetails><RecordSet version=\"1.1\" Records=\"2\" "
        "Fields=\"6\">"
        "<Fields><Field Index=\"0\" Name=\"dDate\"/><Field Index=\"1\" Name=\"nBuyPointCount\"/>"
        "<Field Index=\"2\" Name=\"nBuyPointTotal\"/><Field Index=\"3\" Name=\"fBuyPointMoney\"/>"
        "<Field Index=\"4\" Name=\"nSendCount\"/><Field Index=\"5\" Name=\"nSendTotal\"/></Fields><Records>"
        "<Record>0,19,2024-03-01 00:00:00;1,1,1;2,3,500;3,2,40;4,1,3;5,2,12;</Record>"
        "<Record>0,19,2024-03-02 00:00:00;1,1,0;2,1,0;3,1,0;4,1,1;5,3,100;</Record>"
        "</Records></RecordSet></AccountDayChangeDetails></Result>");
    bool shown = false;
    auto watch = whenModal<Tfm_SMSAccountDayChangeDetails>([&](Tfm_SMSAccountDayChangeDetails* d) {
        shown = true;
        shotSmsDlg(d, QStringLiteral("sms_day_changes.png"));
        // The footer starts with the number of records, two here.
        QVERIFY2(d->Footer()->text().startsWith(QStringLiteral("序号：2")), qPrintable(d->Footer()->text()));
        // Sums nSendTotal over both days: 12 + 100 = 112.
        QVERIFY2(d->Footer()->text().contains(QStringLiteral("发送短信|短信数：112")),
                 qPrintable(d->Footer()->text()));
        d->reject();
    });
    // Returns only after the handler has closed the dialog, so its checks are finished by the next
    // line.
    m_dlg->DayChangesButton()->click();
    QVERIFY2(m_boxes->messages.isEmpty(), qPrintable(m_boxes->messages.join('|')));
    // Needed because the checks inside the handler would pass unnoticed if the dialog had never
    // opened.
    QVERIFY(shown);
}

KORVANE_TEST_MAIN(tst_SmsOperateDlg)

} // namespace tst_SmsOperateDlg_unit
#include "tst_SmsOperateDlg.moc"
