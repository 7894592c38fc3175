// The fingerprint registration and search dialogs and the member
// fingerprint frame, with fingers pressed on the simulated engine.
#include "core/testsupport/ErrorOf.h"
#include "core/testsupport/TestSql.h"
#include "devices/tests/EnrollCapture.h"
#include "devices/ui/Fram_PersonEnroll.h"
#include "devices/ui/fm_EnrollRegister.h"
#include "devices/ui/fm_EnrollSearch.h"
#include "devices/ui/frmUserEnrollReg.h"

#include "core/testsupport/TestRegistry.h"
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace tst_fm_Enroll_unit {

// Each test builds its own EnrollTestRig and judges the outcome mostly by the rows left in the
// database. EnrollData holds the templates, MemberEnroll and UserEnroll tie them to a person and a
// finger number. Templates of kind 3 belong to members, those of kind 1 to operators.
class tst_fm_Enroll : public QObject
{
    Q_OBJECT
private slots:
    void registerDialog();
    void registrationStartsOverAfterAFailure();
    void registrationGivenUp();
    void searchDialog();
    void searchGivenUp();

    void frameLoadsAndShows();
    void sameFingerTwiceBeforeSaving();
    void replacedFingerClosedWithoutSaving();
    void replacedFingerSaved();
    void newCustomer();
    void deleteMemberEnrollments();
    void unusableWithoutFingerprints();

    void operatorSameFingerTwice();
    void operatorDialogCancelled();
    void operatorReplacesTwoFingers();
    void operatorDialogWithoutUser();
};

void tst_fm_Enroll::registerDialog()
{
    EnrollTestRig rig;
    const int old = rig.Store(3, 5, "old");
    // Switched off for this run, yet the template whose id is passed in must still be gone at the
    // end.
    rig.facade->ReplaceOldTemplates = false;
    auto previous = rig.facade->OnStatus;
    QString caption;
    QStringList texts;
    QElapsedTimer clock;
    // RegisterFingerprint() blocks, so the presses are made from this callback while the dialog is
    // open. The locals it captures by reference outlive that call.
    WhenModal<Tfm_EnrollRegister>([&](Tfm_EnrollRegister* dialog) {
        caption = dialog->windowTitle();
        texts << dialog->Label_Status->text();
        // One finger needs three presses. The label is read right after each, so the four texts
        // are the prompts for presses one to three and the success message.
        rig.engine->Press("A");
        texts << dialog->Label_Status->text();
        rig.engine->Press("A");
        texts << dialog->Label_Status->text();
        rig.engine->Press("A");
        texts << dialog->Label_Status->text();
        clock.start();
    });
    // Goes in as the id to be replaced and comes out as the id of the new template.
    int enrollId = old;
    QVERIFY(Tfm_EnrollRegister::RegisterFingerprint(3, 5, enrollId));
    // The limit is 5% below two seconds, as a coarse Qt timer may fire that much early.
    QVERIFY(clock.elapsed() >= 1900); // closes two seconds after the success
    QCOMPARE(caption, QStringLiteral("指纹登记"));
    QCOMPARE(texts, QStringList({"请按指纹，进行第一次采集", "请按指纹，进行第二次采集",
                                 "请按指纹，进行第三次采集", "指纹注册成功"}));
    QVERIFY(enrollId > 0 && enrollId != old);
    // The template it replaces is gone; the receivers are back.
    QCOMPARE(TestSql::rows("select intEnrollID, datEnroll from EnrollData"),
             QStringList({QStringLiteral("%1|A").arg(enrollId)}));
    // Drops what was recorded so far, so that the list proves that a status sent after the dialog
    // closed reaches the rig's own receiver again.
    rig.statuses.clear();
    rig.facade->DriverStatus(7);
    QCOMPARE(rig.statuses, QList<int>({7}));
    QVERIFY(previous);
}

void tst_fm_Enroll::registrationStartsOverAfterAFailure()
{
    EnrollTestRig rig;
    // Finger "A" belongs to member 8, so registering it for member 5 has to fail as a duplicate.
    rig.Store(3, 8, "A");
    QStringList texts;
    WhenModal<Tfm_EnrollRegister>([&](Tfm_EnrollRegister* dialog) {
        // Shortens the pause before the restart to 200 ms. The looks at 100 and 400 ms then fall
        // on either side of it.
        dialog->Timer_AfterComplete->setInterval(200);
        rig.Enrol("A"); // enrolled for another member already
        texts << dialog->Label_Status->text();
        // The dialog pointer is copied, because the outer lambda's parameter is gone when the
        // timer fires; texts and rig are locals of the test and may stay references.
        QTimer::singleShot(100, dialog, [&, dialog] { texts << dialog->Label_Status->text(); });
        // After the restart the failure's text is still shown; three presses
        // of a new finger then succeed.
        QTimer::singleShot(400, dialog, [&, dialog] {
            texts << dialog->Label_Status->text();
            rig.Enrol("B");
            texts << dialog->Label_Status->text();
        });
    });
    int enrollId = 0;
    QVERIFY(Tfm_EnrollRegister::RegisterFingerprint(3, 5, enrollId));
    QCOMPARE(texts, QStringList({"该指纹已存在", "该指纹已存在", "该指纹已存在", "指纹注册成功"}));
    // Member 8 keeps "A", and the failed attempt left no row for member 5, only the later "B".
    QCOMPARE(TestSql::rows("select intIdentityID, datEnroll from EnrollData order by intID"),
             QStringList({"8|A", "5|B"}));
}

void tst_fm_Enroll::registrationGivenUp()
{
    EnrollTestRig rig;
    WhenModal<Tfm_EnrollRegister>([&](Tfm_EnrollRegister* dialog) {
        rig.engine->Press("A");
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    // Starts at a value other than zero, so the check below shows that giving up resets it.
    int enrollId = 77;
    QVERIFY(!Tfm_EnrollRegister::RegisterFingerprint(3, 5, enrollId));
    QCOMPARE(enrollId, 0);
    // Presses after giving up store nothing for the person.
    rig.engine->Press("A");
    // With the press made in the dialog this is the third of the same finger, so a capture still
    // running would now be complete and store a template.
    rig.engine->Press("A");
    QCOMPARE(TestSql::value("select count(*) from EnrollData").toInt(), 0);
}

void tst_fm_Enroll::searchDialog()
{
    EnrollTestRig rig;
    // Identity 0 means that the template is bound to nobody. The search can match it but has no
    // member to return.
    rig.Store(3, 0, "unbound");
    rig.Store(3, 42, "A");
    QStringList texts;
    QElapsedTimer clock;
    WhenModal<Tfm_EnrollSearch>([&](Tfm_EnrollSearch* dialog) {
        // Shortened so that the prompt is back by the look at 500 ms, after the failed search for
        // "X", which was never stored.
        dialog->RetryDelayMs = 300;
        texts << dialog->windowTitle() << dialog->Label_Status->text();
        rig.engine->Press("X");
        texts << dialog->Label_Status->text();
        QTimer::singleShot(500, dialog, [&, dialog] {
            texts << dialog->Label_Status->text();
            // A template bound to nobody: the dialog keeps waiting.
            rig.engine->Press("unbound");
            // Leaves time for the dialog to close if it wrongly accepted the unbound template; "1"
            // in the texts means it is still visible.
            QTimer::singleShot(200, dialog, [&, dialog] {
                texts << QString::number(dialog->isVisible());
                rig.engine->Press("A");
                clock.start();
            });
        });
    });
    QCOMPARE(Tfm_EnrollSearch::SearchFingerprint(3), 42);
    // The clock starts after the press that finds member 42, and the limit again allows a timer to
    // fire 5% early.
    QVERIFY(clock.elapsed() >= 950); // one second after the find
    QCOMPARE(texts, QStringList({"指纹搜索", "请按指纹", "指纹搜索失败", "请按指纹", "1"}));
}

void tst_fm_Enroll::searchGivenUp()
{
    EnrollTestRig rig;
    rig.Store(3, 42, "A");
    // Escape ends the search without a match, which the caller sees as member 0.
    WhenModal<Tfm_EnrollSearch>([](Tfm_EnrollSearch* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    QCOMPARE(Tfm_EnrollSearch::SearchFingerprint(3), 0);
    // The receivers are back.
    rig.facade->DriverSearchResult(0);
    // Polled, because the result may reach the receiver after the call that reports it has
    // returned.
    QTRY_COMPARE(rig.searches, QList<int>({0}));
}

void tst_fm_Enroll::frameLoadsAndShows()
{
    EnrollTestRig rig;
    const int a = rig.Store(3, 5, "A");
    const int b = rig.Store(3, 5, "B");
    // Finger numbers 2 and 7 match the names of the widgets: the row with number 2 ticks chkReg2,
    // the one with 7 ticks chkReg7, and chkReg5 stays clear.
    TestSql::exec(
        "insert into MemberEnroll (intMemberID, intEnrollID, intEnrollNO) values (5, ?, 2), (5, ?, 7)",
        {a, b});
    TFram_MemberEnroll frame;
    // Until a member is loaded no finger can be registered.
    QVERIFY(!frame.btnReg2->isEnabled());
    QVERIFY(!frame.HasFingerprint());
    frame.LoadMember(5);
    QVERIFY(frame.Usable());
    QVERIFY(frame.btnReg2->isEnabled() && frame.btnReg5->isEnabled() && frame.btnReg7->isEnabled());
    QVERIFY(frame.chkReg2->isChecked() && !frame.chkReg5->isChecked() && frame.chkReg7->isChecked());
    // The boxes only display what is enrolled; fingers change through the buttons, so the panel is
    // disabled even when the buttons are not.
    QVERIFY(!frame.pnlChecks->isEnabled());
    QVERIFY(frame.HasFingerprint());
    // Loading hands the ids of the stored fingers to the facade together with their kind, so the
    // list is not limited to new captures. DiscardNewEnrollments() empties it again.
    QCOMPARE(rig.facade->UnsavedTemplates(), QList<int>({a, b}));
    QCOMPARE(rig.facade->UnsavedKind(), 3);
    frame.SetReadOnly(true);
    QVERIFY(!frame.btnReg5->isEnabled());
    frame.SetReadOnly(false);
    QVERIFY(frame.btnReg5->isEnabled());
    // The form closes without changes: the stored fingers stay.
    frame.DiscardNewEnrollments();
    QVERIFY(rig.facade->UnsavedTemplates().isEmpty());
}

void tst_fm_Enroll::sameFingerTwiceBeforeSaving()
{
    EnrollTestRig rig;
    {
        // The inner block destroys the frame before the tables are read, so that its destructor is
        // covered by the checks as well.
        TFram_MemberEnroll frame;
        frame.LoadMember(5);
        CaptureFinger(frame, frame.btnReg2, rig, "first");
        CaptureFinger(frame, frame.btnReg2, rig, "second");
        QVERIFY(frame.chkReg2->isChecked());
        // The second capture does not overwrite the first: the first row is marked Replaced and a
        // New one is added. Saving then links only "second" and removes the template of "first".
        QCOMPARE(frame.Links().Rows().size(), 2);
        QCOMPARE(frame.Links().Rows().at(0).State, int(TEnrollLinks::Replaced));
        QCOMPARE(frame.Links().Rows().at(1).State, int(TEnrollLinks::New));
        // The saving order is keep, save, discard. The discard at the end must find nothing left
        // to remove, or the finger just saved would be lost.
        frame.KeepEnrolledTemplates();
        frame.SaveEnrollments(5);
        frame.DiscardNewEnrollments();
    }
    // The id of the captured template is looked up by its text, as the capture helper is not asked
    // for it.
    const QString second = TestSql::value("select intEnrollID from EnrollData where intIdentityID=5 and "
                                          "cast(datEnroll as text)='second'")
                               .toString();
    QCOMPARE(TestSql::rows("select intMemberID, intEnrollID, intEnrollNO from MemberEnroll"),
             QStringList({"5|" + second + "|2"}));
    QCOMPARE(TestSql::rows("select cast(datEnroll as text) from EnrollData"), QStringList({"second"}));
}

void tst_fm_Enroll::replacedFingerClosedWithoutSaving()
{
    EnrollTestRig rig;
    const int stored = rig.Store(3, 5, "old");
    TestSql::exec("insert into MemberEnroll (intMemberID, intEnrollID, intEnrollNO) values (5, ?, 2)",
                  {stored});
    {
        TFram_MemberEnroll frame;
        frame.LoadMember(5);
        CaptureFinger(frame, frame.btnReg2, rig, "new");
        // Closing without saving removes the template "new", which was stored on capture, and
        // leaves the old one with its link under the same id.
        frame.DiscardNewEnrollments();
    }
    QCOMPARE(TestSql::rows("select intMemberID, intEnrollID, intEnrollNO from MemberEnroll"),
             QStringList({QStringLiteral("5|%1|2").arg(stored)}));
    QCOMPARE(TestSql::rows("select intEnrollID, cast(datEnroll as text) from EnrollData"),
             QStringList({QStringLiteral("%1|old").arg(stored)}));
}

void tst_fm_Enroll::replacedFingerSaved()
{
    EnrollTestRig rig;
    const int stored = rig.Store(3, 5, "old");
    // Three cases in one save: finger 2 is replaced, finger 5 is left alone and finger 7 is added.
    const int kept = rig.Store(3, 5, "little");
    TestSql::exec(
        "insert into MemberEnroll (intMemberID, intEnrollID, intEnrollNO) values (5, ?, 2), (5, ?, 5)",
        {stored, kept});
    {
        TFram_MemberEnroll frame;
        frame.LoadMember(5);
        CaptureFinger(frame, frame.btnReg2, rig, "new");
        CaptureFinger(frame, frame.btnReg7, rig, "left");
        frame.KeepEnrolledTemplates();
        frame.SaveEnrollments(5);
        frame.DiscardNewEnrollments();
    }
    QCOMPARE(TestSql::rows(
                 "select cast(e.datEnroll as text), m.intEnrollNO from MemberEnroll m join EnrollData e on "
                 "e.intEnrollID=m.intEnrollID order by m.intEnrollNO"),
             QStringList({"new|2", "little|5", "left|7"}));
    // The join above would not show a template without a link, so the plain count proves that
    // "old" is really deleted: two before, two captured, one removed.
    QCOMPARE(TestSql::value("select count(*) from EnrollData").toInt(), 3);
}

void tst_fm_Enroll::newCustomer()
{
    EnrollTestRig rig;
    TFram_MemberEnroll frame;
    // A customer not yet saved has no id. Fingers can be captured all the same, and their
    // templates are stored under identity 0 for the time being.
    frame.LoadMember(0);
    CaptureFinger(frame, frame.btnReg5, rig, "A");
    QCOMPARE(TestSql::rows("select intIdentityID from EnrollData"), QStringList({"0"}));
    QVERIFY(frame.HasFingerprint());
    frame.KeepEnrolledTemplates();
    // Without an id the save raises an error and writes no link, but the captured finger stays in
    // the frame, so the next call can still succeed.
    QCOMPARE(ErrorOf([&] { frame.SaveEnrollments(0); }), QStringLiteral("顾客不存在"));
    QCOMPARE(TestSql::value("select count(*) from MemberEnroll").toInt(), 0);
    // Once the customer has an id, saving binds the waiting template to it: identity 0 becomes 9
    // in EnrollData, and finger 5 is linked in MemberEnroll.
    frame.SaveEnrollments(9);
    QCOMPARE(frame.MemberId(), 9);
    QCOMPARE(TestSql::rows("select intIdentityID from EnrollData"), QStringList({"9"}));
    QCOMPARE(TestSql::rows("select intMemberID, intEnrollNO from MemberEnroll"), QStringList({"9|5"}));
}

void tst_fm_Enroll::deleteMemberEnrollments()
{
    EnrollTestRig rig;
    const int a = rig.Store(3, 5, "A");
    const int b = rig.Store(3, 6, "B");
    // Same identity number as the member but of kind 1. It must survive, so the deletion has to
    // look at the kind and not just at the number.
    rig.Store(1, 5, "user");
    TestSql::exec(
        "insert into MemberEnroll (intMemberID, intEnrollID, intEnrollNO) values (5, ?, 2), (6, ?, 2)",
        {a, b});
    // Member 0 is refused with false and both links stay, so a missing id cannot wipe anything.
    QVERIFY(!TFram_MemberEnroll::DeleteMemberEnrollments(0));
    QCOMPARE(TestSql::value("select count(*) from MemberEnroll").toInt(), 2);
    QVERIFY(TFram_MemberEnroll::DeleteMemberEnrollments(5));
    QCOMPARE(TestSql::rows("select intMemberID from MemberEnroll"), QStringList({"6"}));
    QCOMPARE(TestSql::rows("select intType, intIdentityID from EnrollData order by intID"),
             QStringList({"3|6", "1|5"}));
}

void tst_fm_Enroll::unusableWithoutFingerprints()
{
    EnrollTestRig rig(false);
    TFram_MemberEnroll frame;
    frame.LoadMember(5);
    QVERIFY(!frame.Usable());
    QVERIFY(!frame.btnReg2->isEnabled());
    // The handler is called directly, because a disabled button would not emit a click. If a
    // dialog opened here, the test would block.
    frame.EnrollRegisterClick(frame.btnReg2); // nothing opens
    frame.KeepEnrolledTemplates();
    // With fingerprints in use the same call raises an error, as newCustomer() shows; here it
    // returns quietly.
    frame.SaveEnrollments(0); // nothing happens, nothing raised
    QVERIFY(!frame.HasFingerprint());
}

// The operators' dialog keeps its fingers in UserEnroll with templates of
// kind 1.
void tst_fm_Enroll::operatorSameFingerTwice()
{
    EnrollTestRig rig;
    const int stored = rig.Store(1, 12, "old");
    // Operator 12 starts with finger 2 enrolled, so two captures in a row replace first a saved
    // template and then an unsaved one.
    TestSql::exec("insert into UserEnroll (intUserID, intEnrollID, intEnrollNO) values (12, ?, 2)", {stored});
    {
        TfrmUserEnrollReg dialog;
        dialog.LoadUser(12);
        QVERIFY(dialog.Fram_UserEnroll->chkReg2->isChecked());
        QCOMPARE(rig.facade->UnsavedKind(), 1);
        CaptureFinger(*dialog.Fram_UserEnroll, dialog.Fram_UserEnroll->btnReg2, rig, "first");
        CaptureFinger(*dialog.Fram_UserEnroll, dialog.Fram_UserEnroll->btnReg2, rig, "second");
        // Covers the whole saving order in one call and closes the dialog as accepted.
        dialog.Save();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(TestSql::rows("select u.intUserID, u.intEnrollNO, cast(e.datEnroll as text), e.intType "
                           "from UserEnroll u join EnrollData e on e.intEnrollID = u.intEnrollID"),
             QStringList({"12|2|second|1"}));
    // Neither "old" nor "first" is left, although three templates had been stored by the time of
    // the save.
    QCOMPARE(TestSql::rows("select cast(datEnroll as text) from EnrollData"), QStringList({"second"}));
}

void tst_fm_Enroll::operatorDialogCancelled()
{
    EnrollTestRig rig;
    const int stored = rig.Store(1, 12, "old");
    TestSql::exec("insert into UserEnroll (intUserID, intEnrollID, intEnrollNO) values (12, ?, 2)", {stored});
    {
        TfrmUserEnrollReg dialog;
        dialog.LoadUser(12);
        CaptureFinger(*dialog.Fram_UserEnroll, dialog.Fram_UserEnroll->btnReg2, rig, "first");
        CaptureFinger(*dialog.Fram_UserEnroll, dialog.Fram_UserEnroll->btnReg2, rig, "second");
        // Cancelling has to drop both captures, including "first", which "second" had already
        // replaced, and to keep the stored finger with its link.
        dialog.btnCancel->click();
    }
    QCOMPARE(TestSql::rows("select intUserID, intEnrollID, intEnrollNO from UserEnroll"),
             QStringList({QStringLiteral("12|%1|2").arg(stored)}));
    QCOMPARE(TestSql::rows("select cast(datEnroll as text) from EnrollData"), QStringList({"old"}));
}

void tst_fm_Enroll::operatorReplacesTwoFingers()
{
    EnrollTestRig rig;
    const int right = rig.Store(1, 12, "right");
    const int left = rig.Store(1, 12, "left");
    TestSql::exec(
        "insert into UserEnroll (intUserID, intEnrollID, intEnrollNO) values (12, ?, 2), (12, ?, 7)",
        {right, left});
    {
        TfrmUserEnrollReg dialog;
        dialog.LoadUser(12);
        CaptureFinger(*dialog.Fram_UserEnroll, dialog.Fram_UserEnroll->btnReg2, rig, "right2");
        CaptureFinger(*dialog.Fram_UserEnroll, dialog.Fram_UserEnroll->btnReg7, rig, "left2");
        dialog.btnOK->click();
    }
    // The old ids are checked apart from the finger list, so that neither replaced template stays
    // linked beside its successor.
    QCOMPARE(TestSql::value(QStringLiteral("select count(*) from UserEnroll where intEnrollID in (%1, %2)")
                                .arg(right)
                                .arg(left))
                 .toInt(),
             0);
    QCOMPARE(TestSql::rows("select cast(e.datEnroll as text), u.intEnrollNO from UserEnroll u "
                           "join EnrollData e on e.intEnrollID = u.intEnrollID order by u.intEnrollNO"),
             QStringList({"right2|2", "left2|7"}));
}

void tst_fm_Enroll::operatorDialogWithoutUser()
{
    EnrollTestRig rig;
    TfrmUserEnrollReg dialog;
    dialog.LoadUser(0);
    // Saving for user 0 raises an error instead of closing the dialog, and no link is written.
    QCOMPARE(ErrorOf([&] { dialog.Save(); }), QStringLiteral("用户不存在"));
    QCOMPARE(TestSql::value("select count(*) from UserEnroll").toInt(), 0);
}

KORVANE_TEST_MAIN(tst_fm_Enroll)

} // namespace tst_fm_Enroll_unit
#include "tst_fm_Enroll.moc"
