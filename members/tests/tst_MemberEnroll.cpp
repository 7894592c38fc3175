// The customer's fingerprints on the member dialog: captured with the
// simulated reader, kept with the saved customer, dropped with a cancelled
// form and deleted with the customer.
#include "cards/testsupport/MemberModules.h"
#include "core/DMSys.h"
#include "core/testsupport/OtherProgram.h"
#include "core/testsupport/TestSql.h"
#include "devices/tests/EnrollCapture.h"
#include "devices/ui/Fram_PersonEnroll.h"
#include "devices/ui/fm_EnrollRegister.h"
#include "members/dmImageOperate.h"
#include "members/ui/fram_MemberInfo.h"
#include "members/ui/frmMemberInfo.h"

#include "core/testsupport/TestRegistry.h"
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace tst_MemberEnroll_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

namespace {

// Writes the row straight to the table, bypassing the dialog, and takes the highest intID as the
// new key. That holds because ids grow and nothing else inserts members in between. intIsDel is 0
// here; deleting the member turns it into 1.
int addMember(const QString& code, const QString& name)
{
    exec("insert into Member_Info (vhrCode, vhrName, intIsDel) values (?, ?, 0)", {code, name});
    return value("select max(intID) from Member_Info").toInt();
}

// Templates as "kind|identity|finger data", in store order.
QStringList templates()
{
    // The cast turns the stored finger bytes into text that can be compared with the literals
    // passed to CaptureFinger. An identity of 0 means the template belongs to nobody yet, so a
    // capture in an unsaved form reads "3|0|right-1".
    return rows("select intType, intIdentityID, cast(datEnroll as text) from EnrollData order by intID");
}

} // namespace

class tst_MemberEnroll : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newMemberKeepsItsFingers();
    void cancelledFormsKeepWhatWasStored_data();
    void cancelledFormsKeepWhatWasStored();
    void deletedMemberLosesItsFingers();
    void refusedSaveKeepsStoredFingers();
    void frameFollowsTheSwitchAndReadOnly();

private:
    std::unique_ptr<EnrollTestRig> m_rig;
    std::unique_ptr<TMemberModulesForTest> m_members;
};

// The rig has to come first: the following steps use DMSys, which is not created here, and the
// rig's home folder. The image store comes last and is started without a server address.
void tst_MemberEnroll::init()
{
    m_rig = std::make_unique<EnrollTestRig>();
    DMSys->SetCurrentUser({"5", QStringLiteral("李四"), "3", QString()});
    m_members = std::make_unique<TMemberModulesForTest>();
    dm_ImageOperate = new Tdm_ImageOperate;
    dm_ImageOperate->Start(m_rig->home->filePath("LocalImages"), QString());
}

// Takes everything down in the reverse order of init(). The global pointer is set to null so that
// it does not dangle until the next test.
void tst_MemberEnroll::cleanup()
{
    delete dm_ImageOperate;
    dm_ImageOperate = nullptr;
    m_members.reset();
    m_rig.reset();
}

void tst_MemberEnroll::newMemberKeepsItsFingers()
{
    {
        // Id 0 opens the form for a new customer and false leaves it editable. The enclosing block
        // matters: the dialog is destroyed at its end, and the later checks count on the leftover
        // capture being gone by then.
        TfrmMemberInfo dialog(0, false);
        dialog.show();
        TFram_MemberEnroll* fingers = dialog.Frame()->Enroll();
        QVERIFY(fingers->isVisibleTo(&dialog));
        QVERIFY(fingers->Usable());
        QVERIFY(!dialog.Frame()->HasFingerprintSelected());
        // The right index finger twice (the second replaces the first), and
        // the left index finger.
        CaptureFinger(*fingers, fingers->btnReg2, *m_rig, "right-1");
        CaptureFinger(*fingers, fingers->btnReg2, *m_rig, "right-2");
        CaptureFinger(*fingers, fingers->btnReg7, *m_rig, "left");
        QVERIFY(fingers->chkReg2->isChecked() && fingers->chkReg7->isChecked());
        QVERIFY(!fingers->chkReg5->isChecked());
        QVERIFY(dialog.Frame()->HasFingerprintSelected());
        // Not bound to anybody while the customer is not saved.
        QCOMPARE(templates(), (QStringList{"3|0|right-1", "3|0|right-2", "3|0|left"}));
        const QString shots = qEnvironmentVariable("KORVANE_SCREENSHOTS");
        if (!shots.isEmpty())
            dialog.grab().save(QDir(shots).filePath("member_dialog_fingerprints.png"));
        dialog.Frame()->Edit("DBEh_Name")->setText(QStringLiteral("王芳"));
        dialog.Ok();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    const int member = value("select intID from Member_Info where vhrName = '王芳'").toInt();
    QVERIFY(member > 0);
    // The finger number comes from the button: btnReg2 gives 2 and btnReg7 gives 7. For a customer
    // with id 1 the rows are "1|2" and "1|7"; the repeated capture of finger 2 adds no second row.
    QCOMPARE(rows("select intMemberID, intEnrollNO from MemberEnroll order by intEnrollNO"),
             (QStringList{QString("%1|2").arg(member), QString("%1|7").arg(member)}));
    // The replaced capture went with the form; the kept ones are the
    // customer's.
    QCOMPARE(templates(),
             (QStringList{QString("3|%1|right-2").arg(member), QString("3|%1|left").arg(member)}));
    // The row for finger 2 has to point at the second capture. A link left on "right-1" would
    // refer to a template that no longer exists.
    QCOMPARE(value("select intEnrollID from MemberEnroll where intEnrollNO = 2"),
             value("select intID from EnrollData where cast(datEnroll as text) = 'right-2'"));

    // Opened again, the form shows the two fingers.
    TfrmMemberInfo again(member, false);
    QVERIFY(again.Frame()->Enroll()->chkReg2->isChecked());
    QVERIFY(again.Frame()->Enroll()->chkReg7->isChecked());
    QVERIFY(!again.Frame()->Enroll()->chkReg5->isChecked());
}

void tst_MemberEnroll::cancelledFormsKeepWhatWasStored_data()
{
    QTest::addColumn<bool>("stored");
    QTest::newRow("new customer") << false;
    QTest::newRow("stored finger replaced") << true;
}

// Runs once for a customer that was never saved (id 0, nothing stored) and once for a customer
// with finger 2 on file. In both runs the finger tables must look the same after the cancel as
// before the form opened.
void tst_MemberEnroll::cancelledFormsKeepWhatWasStored()
{
    QFETCH(bool, stored);
    int member = 0;
    QStringList before;
    if (stored) {
        member = addMember("0001", QStringLiteral("王芳"));
        const int old = m_rig->Store(3, member, "old");
        exec("insert into MemberEnroll (intMemberID, intEnrollID, intEnrollNO) values (?, ?, 2)",
             {member, old});
        // The snapshot includes intEnrollID, so the later comparison also notices a row that kept
        // its finger number but was moved to another template.
        before = rows("select intMemberID, intEnrollID, intEnrollNO from MemberEnroll");
    }
    {
        TfrmMemberInfo dialog(member, false);
        dialog.show();
        TFram_MemberEnroll* fingers = dialog.Frame()->Enroll();
        QCOMPARE(fingers->chkReg2->isChecked(), stored);
        // In the second run finger 2 competes with the stored template, while finger 5 is a plain
        // addition. Captures reach EnrollData before any save, so the cancel has to remove both
        // again.
        CaptureFinger(*fingers, fingers->btnReg2, *m_rig, "new-2");
        CaptureFinger(*fingers, fingers->btnReg5, *m_rig, "new-5");
        // The changed name is a marker: if it turns up in Member_Info later, the cancelled form
        // was saved.
        dialog.Frame()->Edit("DBEh_Name")->setText(QStringLiteral("改名"));
        dialog.reject();
    }
    QCOMPARE(rows("select intMemberID, intEnrollID, intEnrollNO from MemberEnroll"), before);
    QCOMPARE(templates(), stored ? QStringList{QString("3|%1|old").arg(member)} : QStringList());
    QCOMPARE(value("select count(*) from Member_Info where vhrName = '改名'").toInt(), 0);
}

void tst_MemberEnroll::deletedMemberLosesItsFingers()
{
    const int member = addMember("0001", QStringLiteral("王芳"));
    const int other = addMember("0002", QStringLiteral("李娜"));
    // The template text is id * 10 + finger, which makes it differ for all three rows: with ids 1
    // and 2 it is 12, 17 and 22. After the delete just "3|2|22" may remain.
    for (const auto& [id, finger] : {std::pair{member, 2}, std::pair{member, 7}, std::pair{other, 2}}) {
        const int enrol = m_rig->Store(3, id, QByteArray::number(id * 10 + finger));
        exec("insert into MemberEnroll (intMemberID, intEnrollID, intEnrollNO) values (?, ?, ?)",
             {id, enrol, finger});
    }
    QVERIFY(TFram_MemberInfo::DeleteMember(member));
    // The customer row stays and is marked, while the finger rows and templates are really
    // removed.
    QCOMPARE(value("select intIsDel from Member_Info where intID = ?", {member}).toInt(), 1);
    QCOMPARE(rows("select intMemberID, intEnrollNO from MemberEnroll"),
             QStringList{QString("%1|2").arg(other)});
    QCOMPARE(templates(), QStringList{QString("3|%1|%2").arg(other).arg(other * 10 + 2)});
}

// The form saved a finger, then another workstation changed the member
// and the next save was refused: the form shows the member's stored
// fingers again, and when it closes the finger captured after the save
// goes while the stored ones stay.
void tst_MemberEnroll::refusedSaveKeepsStoredFingers()
{
    const int member = addMember("0001", QStringLiteral("王芳"));
    const int old = m_rig->Store(3, member, "old");
    exec("insert into MemberEnroll (intMemberID, intEnrollID, intEnrollNO) values (?, ?, 2)", {member, old});
    {
        TfrmMemberInfo dialog(member, false);
        dialog.show();
        TFram_MemberEnroll* fingers = dialog.Frame()->Enroll();
        CaptureFinger(*fingers, fingers->btnReg5, *m_rig, "new-5");
        // Saves without closing the form, so finger 5 becomes the member's. Finger 7 is captured
        // after this point and stays unsaved.
        QCOMPARE(dialog.Frame()->SaveMember(), member);
        CaptureFinger(*fingers, fingers->btnReg7, *m_rig, "new-7");
        // Changes the row while the form still holds the older state, which is what makes the save
        // in Ok() fail.
        OtherProgram().exec("update Member_Info set vhrTel = '88888888' where intID = ?", {member});
        dialog.Ok();
        QCOMPARE(m_rig->messenger.messages.last(), QStringLiteral("会员已被其他工作站修改，请重新打开"));
        QVERIFY(fingers->chkReg2->isChecked() && fingers->chkReg5->isChecked());
        QVERIFY(!fingers->chkReg7->isChecked());
    }
    QCOMPARE(rows("select intEnrollNO from MemberEnroll order by intEnrollNO"), (QStringList{"2", "5"}));
    QCOMPARE(templates(), (QStringList{QString("3|%1|old").arg(member), QString("3|%1|new-5").arg(member)}));
}

void tst_MemberEnroll::frameFollowsTheSwitchAndReadOnly()
{
    const int member = addMember("0001", QStringLiteral("王芳"));
    {
        TfrmMemberInfo readOnly(member, true);
        TFram_MemberEnroll* fingers = readOnly.Frame()->Enroll();
        // Read-only disables the capture buttons but keeps the frame in view. isVisibleTo() is
        // used because the dialog is never shown: it tells whether the frame would appear with it.
        QVERIFY(fingers->isVisibleTo(&readOnly));
        for (QWidget* w :
             std::initializer_list<QWidget*>{fingers->btnReg2, fingers->btnReg5, fingers->btnReg7})
            QVERIFY(!w->isEnabled());
    }
    // Fingerprints switched off: no frame, nothing captured or stored.
    DMSys->SetEnrollEnabled(false);
    TfrmMemberInfo dialog(0, false);
    QVERIFY(!dialog.Frame()->Enroll()->isVisibleTo(&dialog));
    QVERIFY(!dialog.Frame()->HasFingerprintSelected());
    dialog.Frame()->Edit("DBEh_Name")->setText(QStringLiteral("赵敏"));
    dialog.Ok();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(value("select count(*) from MemberEnroll").toInt(), 0);
}

KORVANE_TEST_MAIN(tst_MemberEnroll)

} // namespace tst_MemberEnroll_unit
#include "tst_MemberEnroll.moc"
