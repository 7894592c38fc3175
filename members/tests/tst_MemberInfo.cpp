// The customer record on its form: checks, short code, stamps, photos and
// the soft delete; the lookup bar and the slimming file.
#include "core/DMSys.h"
#include "core/SqlPageModel.h"
#include "core/testsupport/ErrorOf.h"
#include "core/testsupport/OtherProgram.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "core/ui/FrozenColumns.h"
#include "core/ui/fQueryListFind.h"
#include "core/vx_StrTools.h"
#include "members/DM_Member.h"
#include "members/DM_Model_Member.h"
#include "members/MemberController.h"
#include "members/MemberList.h"
#include "members/dmImageOperate.h"
#include "members/tests/DeskBHoldsTheLock.h"
#include "members/ui/fram_FindByLookUp.h"
#include "members/ui/fram_MemberInfo.h"
#include "members/ui/fram_MemberPicture.h"
#include "members/ui/frmMemberInfo.h"
#include "members/ui/frmMemberList.h"
#include "members/ui/frmMember_Info_WeightLoss.h"
#include <QHeaderView>
#include <QLabel>
#include <QTableView>

#include "core/testsupport/TestRegistry.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace tst_MemberInfo_unit {

namespace {

// Inserts a bare member row and returns its intID. Creator and creation time are fixed so a test
// can tell later whether a save kept them. An isDel of QVariant() binds NULL, the empty flag that
// the tests treat as a live member; 1 makes a deleted one.
int newMember(const QString& code, const QString& name, const QVariant& isDel = 0)
{
    TestSql::exec("insert into Member_Info (vhrCode, vhrName, intIsDel, vhrCreateMan, dtmCreateTime)"
                  " values (?, ?, ?, '张三', '2024-01-02 03:04:05')",
                  {code, name, isDel});
    // last_insert_rowid() belongs to the connection and changes with the next insert, so it has to
    // be read straight after the member goes in.
    return TestSql::value("select last_insert_rowid()").toInt();
}

// Plain portrait image; the photo test only needs it to be non-null and storable, so its content
// does not matter.
QImage Picture()
{
    QImage image(300, 400, QImage::Format_RGB888);
    image.fill(Qt::red);
    return image;
}

// Sorted plain file names without subfolders. A folder that does not exist gives an empty list,
// the same as an empty folder.
QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

// QtTest runs each private slot between init() and cleanup(), once per row where a slot of the
// same name with _data exists. Tests share nothing but the fixture globals, which are rebuilt each
// time, so each one inserts its own members.
class tst_MemberInfo : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void validation_data();
    void validation();
    void duplicateNameAsks();
    void shortCodeFollowsTheName();
    void newAndEditedMemberStamps();
    void photoChangedThenCleared();
    void deleteRules();
    void dialogCancelAndReadOnly();
    void editWhileAnotherWorkstationWorks_data();
    void editWhileAnotherWorkstationWorks();
    void ownSavesInARow();

    void lookupCondition();
    void weightLossFile();

    void memberListAndFind();
    void memberListDelete();
    void memberListOrderOnLongList();
    void memberListReadsOnlyThePagesItShows();
    void memberChooser();
    void regenerateCodes();

    void birthdayStoredAndRead_data();
    void birthdayStoredAndRead();
    void codeTakenOnAnotherDesk_data();
    void codeTakenOnAnotherDesk();
    void proposedCodeSkipsStoredCodes_data();
    void proposedCodeSkipsStoredCodes();
    void memberListCountsFollowTheList();
    void textsWholeAt1024();

private:
    // Kept out of the private slots so that QtTest does not run it by itself; weightLossFile()
    // calls it inside a try block.
    void weightLossSteps();
    // Created first and released last, because the other fixture objects are built and torn down
    // while it exists.
    std::unique_ptr<TestHome> m_home;
    // Records messages and questions, and answers questions from the list given to
    // scriptAnswers().
    std::unique_ptr<ScriptedMessenger> m_messenger;
};

// Builds the globals the forms work through. cleanup() takes them down in reverse order, so an
// object added here needs its counterpart there.
void tst_MemberInfo::init()
{
    m_home = std::make_unique<TestHome>();
    DMSys = new TDMSys;
    // The id 5 is the one grant() writes rights for, and the name 李四 is what the stamp test
    // expects as creator and editor.
    DMSys->SetCurrentUser({"5", QStringLiteral("李四"), "3", QString()});
    m_messenger = std::make_unique<ScriptedMessenger>();
    DM_Member = new TDM_Member;
    DM_Model_Member = new TDM_Model_Member;
    MemberController = new TMemberController;
    dm_ImageOperate = new Tdm_ImageOperate;
    // photoChangedThenCleared() counts the files in this same LocalImages folder, so the two paths
    // must stay equal.
    dm_ImageOperate->Start(m_home->filePath("LocalImages"), QString());
}

// Runs after failed tests too. Each global is set to null once deleted, so no stale pointer is
// left between two tests.
void tst_MemberInfo::cleanup()
{
    delete dm_ImageOperate;
    dm_ImageOperate = nullptr;
    delete MemberController;
    MemberController = nullptr;
    delete DM_Model_Member;
    DM_Model_Member = nullptr;
    delete DM_Member;
    DM_Member = nullptr;
    m_messenger.reset();
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
}

// An empty error column means the input must pass; any other text must match the raised message
// exactly.
void tst_MemberInfo::validation_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("birthday"); // typed into the mask
    QTest::addColumn<QString>("error");
    QTest::newRow("empty code") << ""
                                << "王五"
                                << "" << QStringLiteral("编码不能为空");
    // The leading blank is not trimmed away: it counts as a character that is no digit and gives
    // the same message as a letter.
    QTest::newRow("blank in code") << " 12"
                                   << "王五"
                                   << "" << QStringLiteral("编码只能为数字");
    QTest::newRow("letters") << "12A"
                             << "王五"
                             << "" << QStringLiteral("编码只能为数字");
    // A name of blanks only is treated as empty, unlike the blank in the code above, which gets
    // the digits message.
    QTest::newRow("empty name") << "12"
                                << "  "
                                << "" << QStringLiteral("姓名不能为空");
    // Four blanks in the year's place mean that the year is unknown; month and day are checked all
    // the same, so month 13 is refused.
    QTest::newRow("month 13") << "12"
                              << "王五"
                              << "    -13-01" << QStringLiteral("生日格式不正确");
    QTest::newRow("day 00") << "12"
                            << "王五"
                            << "1980-01-00" << QStringLiteral("生日格式不正确");
    // With no year given, 30 February is accepted; the check is looser here than a calendar would
    // be.
    QTest::newRow("30 February, no year") << "12"
                                          << "王五"
                                          << "    -02-30" << QString();
    // An empty birthday column makes the test leave the field alone, so this row checks the mask
    // as the form itself sets it up.
    QTest::newRow("untouched mask") << "12"
                                    << "王五"
                                    << "" << QString();
    QTest::newRow("code of a live member")
        << "0001"
        << "王五"
        << "" << QStringLiteral("顾客编码【0001】已被使用,请重新输入新编码");
    // Member 0002 is stored with a NULL delete flag. A check that compared the flag with 0 alone
    // would miss it and let the code through.
    QTest::newRow("code of a member with empty flag")
        << "0002"
        << "王五"
        << "" << QStringLiteral("顾客编码【0002】已被使用,请重新输入新编码");
    // A deleted member's code may be typed again, although the form does not propose such a code
    // itself, see proposedCodeSkipsStoredCodes().
    QTest::newRow("code of a deleted member") << "0003"
                                              << "王五"
                                              << "" << QString();
}

// Stores one live member, one with an empty flag and one deleted, then enters one row of input in
// a new member's form and compares the error.
void tst_MemberInfo::validation()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, birthday);
    QFETCH(QString, error);
    newMember("0001", QStringLiteral("甲"));
    newMember("0002", QStringLiteral("乙"), QVariant());
    newMember("0003", QStringLiteral("丙"), 1);
    TFram_MemberInfo frame;
    frame.LoadMember(0);
    frame.StartNewMember();
    // Replaces the code StartNewMember() proposed; without this the empty code row would be
    // checked with a filled field.
    frame.Edit("DBEh_Code")->setText(code);
    frame.Edit("DBEh_Name")->setText(name);
    if (!birthday.isEmpty())
        frame.Edit("C_Birthday")->setText(birthday);
    bool passed = false;
    // passed starts as false and stays so when ValidateInput() throws, so the next line also
    // catches a check that returns false without raising an error.
    QCOMPARE(ErrorOf([&] { passed = frame.ValidateInput(); }), error);
    QCOMPARE(passed, error.isEmpty());
}

// A name already in use is a question, not an error: No makes ValidateInput() return false without
// throwing, Yes lets it return true.
void tst_MemberInfo::duplicateNameAsks()
{
    newMember("0001", QStringLiteral("王五"));
    TFram_MemberInfo frame;
    frame.LoadMember(0);
    frame.StartNewMember();
    frame.Edit("DBEh_Name")->setText(QStringLiteral("王五"));
    // Answers are used in order: No goes to the first ValidateInput(), Yes to the second.
    m_messenger->scriptAnswers({IMessenger::No, IMessenger::Yes});
    QVERIFY(!frame.ValidateInput());
    QCOMPARE(m_messenger->questions, QStringList{QStringLiteral("发现姓名已经存在,是否继续?")});
    QVERIFY(frame.ValidateInput());

    // The dialog stays open on No.
    TfrmMemberInfo dialog(0, false);
    dialog.Frame()->Edit("DBEh_Name")->setText(QStringLiteral("王五"));
    m_messenger->scriptAnswers({IMessenger::No});
    dialog.Ok();
    // Rejected is also the result of a dialog that was never closed, so this shows that Ok() did
    // not accept it; the count below shows that nothing was saved.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(TestSql::value("select count(*) from Member_Info").toInt(), 1);
}

// The short code is rebuilt from the whole name at each typed change: 张 gives Z, 张三 gives ZS, and
// a Latin letter is taken over as it is, giving ZSa.
void tst_MemberInfo::shortCodeFollowsTheName()
{
    TFram_MemberInfo frame;
    frame.LoadMember(0);
    QLineEdit* name = frame.Edit("DBEh_Name");
    QLineEdit* shortCode = frame.Edit("DBEh_ShortCode");
    // Sends the text as a key event, so the field sees it as typed by a user. QLineEdit does not
    // emit textEdited for setText(), and Chinese characters have no key code of their own.
    auto type = [&](const QString& text) {
        QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, text, Qt::NoModifier);
    };
    type(QStringLiteral("张"));
    QCOMPARE(shortCode->text(), QString("Z"));
    type(QStringLiteral("三"));
    QCOMPARE(shortCode->text(), QString("ZS"));
    shortCode->setText("XYZ"); // typed by hand: stays while the name rests
    QCOMPARE(frame.Record().ShortCode, QString("XYZ"));
    // The next key in the name replaces the hand-typed code as a whole: the result is ZSa, not
    // XYZa.
    type("a");
    QCOMPARE(shortCode->text(), QString("ZSa"));
}

// A new member gets creator and creation time but no editor; an edited one keeps both and gets the
// current user as editor.
void tst_MemberInfo::newAndEditedMemberStamps()
{
    QString next;
    // Asking for the next code does not use it up: the form opened afterwards must propose the
    // same one.
    DM_Member->NextMemberCode(next);
    TFram_MemberInfo frame;
    frame.LoadMember(0);
    frame.StartNewMember();
    QCOMPARE(frame.Edit("DBEh_Code")->text(), next);
    QCOMPARE(frame.SexBox()->currentText(), QStringLiteral("女"));
    frame.Edit("DBEh_Name")->setText(QStringLiteral("王五"));
    frame.LunarBox()->setChecked(true);
    QVERIFY(frame.ValidateInput());
    const int id = frame.SaveMember();
    QVERIFY(id > 0);
    // TestSql::rows() joins the columns with | and shows NULL as -. The last - is thus the empty
    // editor, and the 1 before it says that a creation time was set.
    QCOMPARE(TestSql::rows(
                 "select vhrCode, vhrSex, intIsCNBirth, intIsDel, vhrCreateMan, dtmCreateTime is not null,"
                 " vhrEditMan from Member_Info where intID = ?",
                 {id}),
             QStringList({next + QStringLiteral("|女|1|0|李四|1|-")}));

    // This member carries the fixed stamp of newMember(), so a save that overwrote creator or time
    // would show in the comparison below.
    const int old = newMember("0007", QStringLiteral("赵六"));
    TFram_MemberInfo edit;
    edit.LoadMember(old);
    edit.Edit("DBEh_MobilePhone")->setText("13800000000");
    QCOMPARE(edit.SaveMember(), old);
    QCOMPARE(TestSql::rows("select vhrCreateMan, dtmCreateTime, vhrEditMan, vhrMobilePhone from Member_Info"
                           " where intID = ?",
                           {old}),
             QStringList({QStringLiteral("张三|2024-01-02 03:04:05|李四|13800000000")}));
}

// Follows the two files of a photo, small and main, through three saves: untouched, replaced and
// cleared. Each step checks the folder as well as the columns, so a file left behind is noticed.
void tst_MemberInfo::photoChangedThenCleared()
{
    const QString folder = m_home->filePath("LocalImages");
    const int id = newMember("0001", QStringLiteral("王五"));
    QString thumb, main;
    dm_ImageOperate->SaveMemberImages(Picture(), thumb, main);
    TestSql::exec("update Member_Info set vhrSketchImage = ?, vhrMainImage = ? where intID = ?",
                  {thumb, main, id});

    // Saving without touching the photo leaves files and columns alone.
    {
        TFram_MemberInfo frame;
        frame.LoadMember(id);
        // Shows that the form really loaded the stored photo; otherwise the untouched save below
        // would prove nothing.
        QVERIFY(!frame.Picture()->GetPicture().isNull());
        frame.SaveMember();
        QCOMPARE(TestSql::rows("select vhrSketchImage, vhrMainImage from Member_Info"),
                 QStringList({thumb + "|" + main}));
        QCOMPARE(FilesIn(folder).size(), 2);
    }
    // A new picture replaces both files.
    {
        TFram_MemberInfo frame;
        frame.LoadMember(id);
        frame.Picture()->SetPicture(Picture());
        // Changed tells the save that the photo needs writing; the block above saves without
        // setting it and keeps both files.
        frame.Picture()->Changed = true;
        frame.SaveMember();
        const QStringList names =
            TestSql::rows("select vhrSketchImage || '|' || vhrMainImage from Member_Info");
        QVERIFY(!names.first().contains(thumb));
        // Still two files: the old pair was removed when the new one was written, otherwise there
        // would be four.
        QCOMPARE(FilesIn(folder).size(), 2);
    }
    // Changed and then cleared before saving: both files go, both columns
    // are emptied.
    TFram_MemberInfo frame;
    frame.LoadMember(id);
    frame.Picture()->SetPicture(Picture());
    frame.Picture()->Changed = true;
    // Clear() must leave the change noticeable to the save, or the old files and names would stay
    // although the form shows no photo.
    frame.Picture()->Clear();
    frame.SaveMember();
    // Both columns become NULL, not empty text, which rows() would show as nothing between the
    // bars.
    QCOMPARE(TestSql::rows("select vhrSketchImage, vhrMainImage from Member_Info"), QStringList({"-|-"}));
    QCOMPARE(FilesIn(folder), QStringList());
}

// A member with a card in use cannot be deleted; one whose cards are all marked 退卡 can. Deleting
// only sets intIsDel, so the member's row and cards remain.
void tst_MemberInfo::deleteRules()
{
    const int withCard = newMember("0001", QStringLiteral("甲"));
    const int returned = newMember("0002", QStringLiteral("乙"));
    // 挂失 is a status other than 退卡, so this card still blocks the delete.
    TestSql::exec(
        "insert into Member_CardInfo (intMemberID, vhrCardNO, vhrStatusReason) values (?, 'A1', '挂失')",
        {withCard});
    TestSql::exec(
        "insert into Member_CardInfo (intMemberID, vhrCardNO, vhrStatusReason) values (?, 'B1', '退卡')",
        {returned});
    // A second returned card, so the rule is tried on more than a single row.
    TestSql::exec(
        "insert into Member_CardInfo (intMemberID, vhrCardNO, vhrStatusReason) values (?, 'B2', '退卡')",
        {returned});
    QCOMPARE(ErrorOf([&] { TFram_MemberInfo::DeleteMember(withCard); }),
             QStringLiteral("已办理会员卡,不能删除"));
    QVERIFY(TFram_MemberInfo::DeleteMember(returned));
    QCOMPARE(TestSql::rows("select vhrCode, intIsDel from Member_Info order by intID"),
             QStringList({"0001|0", "0002|1"}));
    // The returned cards stay in the table and still point to the deleted member.
    QCOMPARE(TestSql::value("select count(*) from Member_CardInfo where intMemberID = ?", {returned}).toInt(),
             2);
}

// A cancelled dialog hands back the id it was opened with, 0 for a new member. A read-only one
// refuses input, saving and photo changes.
void tst_MemberInfo::dialogCancelAndReadOnly()
{
    const int id = newMember("0001", QStringLiteral("甲"));
    {
        // The watcher is set up first because ShowMemberInfo() comes back only after the dialog
        // has closed; the lambda acts as the user inside it.
        const auto cancel = whenModal<TfrmMemberInfo>([](TfrmMemberInfo* d) {
            d->Frame()->Edit("DBEh_Name")->setText(QStringLiteral("新人"));
            d->reject();
        });
        QCOMPARE(TfrmMemberInfo::ShowMemberInfo(0, false), 0);
    }
    {
        const auto cancel = whenModal<TfrmMemberInfo>([](TfrmMemberInfo* d) { d->reject(); });
        // Cancelling gives the member's own id, so a caller cannot tell from a non-zero result
        // that something was saved.
        QCOMPARE(TfrmMemberInfo::ShowMemberInfo(id, false), id);
    }
    // Only the member inserted at the start is there; the name typed before the cancel was not
    // stored.
    QCOMPARE(TestSql::value("select count(*) from Member_Info").toInt(), 1);

    TfrmMemberInfo readOnly(id, true);
    QVERIFY(!readOnly.OkButton()->isEnabled());
    QVERIFY(readOnly.Frame()->Edit("DBEh_Name")->isReadOnly());
    QVERIFY(!readOnly.Frame()->LunarBox()->isEnabled());
    // Calling the save directly, past the disabled button, gives 0 instead of the member's id.
    QCOMPARE(readOnly.Frame()->SaveMember(), 0);
    // Clear() has no effect on a read-only photo, so Changed stays false.
    readOnly.Frame()->Picture()->Clear();
    QVERIFY(!readOnly.Frame()->Picture()->Changed);
}

// In the stored column - is NULL and nothing is empty text. Where the form saved, the telephone
// turns from NULL into empty text, hence 13800000000||0|-; where it was refused, the mobile stays
// -.
void tst_MemberInfo::editWhileAnotherWorkstationWorks_data()
{
    QTest::addColumn<QString>("deskB"); // the member's id bound
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stored"); // mobile|tel|deleted|credit account
    QTest::addColumn<bool>("stays");     // the dialog stays open
    QTest::newRow("nothing elsewhere") << QString() << QString() << "13800000000||0|-" << false;
    QTest::newRow("deleted elsewhere") << "update Member_Info set intIsDel = 1 where intID = ?"
                                       << "会员已被其他工作站删除"
                                       << "-|-|1|-" << false;
    QTest::newRow("changed elsewhere") << "update Member_Info set vhrTel = '88888888' where intID = ?"
                                       << "会员已被其他工作站修改，请重新打开"
                                       << "-|88888888|0|-" << true;
    // Desk A did not touch the code, yet a change there refuses the whole save; the check is not
    // limited to the fields edited on this form.
    QTest::newRow("codes renumbered elsewhere") << "update Member_Info set vhrCode = '0009' where intID = ?"
                                                << "会员已被其他工作站修改，请重新打开"
                                                << "-|-|0|-" << true;
    // The credit account is left out of the comparison: linking one elsewhere refuses nothing, and
    // the save must leave the new 9 in place.
    QTest::newRow("credit account linked elsewhere")
        << "update Member_Info set intMemberCreditAccountID = 9 where intID = ?" << QString()
        << "13800000000||0|9" << false;
}

// Desk A edits the member in its dialog and presses 确定 after desk B
// worked on the same member: a member deleted or changed there is not
// written; the dialog shows the member as stored, or closes when it is gone.
void tst_MemberInfo::editWhileAnotherWorkstationWorks()
{
    QFETCH(QString, deskB);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    QFETCH(bool, stays);
    const int id = newMember("0001", QStringLiteral("甲"));
    TfrmMemberInfo dialog(id, false);
    // Needed for the isVisible() check further down, which tells a dialog that stayed open from
    // one that closed.
    dialog.show();
    dialog.Frame()->Edit("DBEh_MobilePhone")->setText("13800000000");
    // Runs after the form has loaded the member, so what the form holds is older than the row when
    // Ok() is pressed.
    if (!deskB.isEmpty())
        OtherProgram().exec(deskB, {id});

    dialog.Ok();
    QCOMPARE(m_messenger->messages.isEmpty() ? QString() : m_messenger->messages.last(), message);
    QCOMPARE(TestSql::rows("select vhrMobilePhone, vhrTel, intIsDel, intMemberCreditAccountID"
                           " from Member_Info where intID = ?",
                           {id}),
             QStringList{stored});
    QCOMPARE(dialog.isVisible(), stays);
    // Rows without a message were saved and the dialog is done; the rest deals with refused saves.
    if (message.isEmpty())
        return;
    TFram_MemberInfo* frame = dialog.Frame();
    // After a delete elsewhere the form lets go of the member and returns to id 0.
    QCOMPARE(frame->MemberId(), stays ? id : 0);
    // An empty record stands for the cleared form, so the same three comparisons serve both the
    // reloaded and the deleted case.
    const TMemberRecord now = stays ? TMemberInfo::Load(id) : TMemberRecord();
    // The 13800000000 typed before the refusal is gone; the field shows the stored value again.
    QCOMPARE(frame->Edit("DBEh_MobilePhone")->text(), now.MobilePhone);
    QCOMPARE(frame->Edit("DBEh_Tel")->text(), now.Tel);
    QCOMPARE(frame->Edit("DBEh_Code")->text(), now.Code);
    // The reloaded values become the new starting point, so the form has no unsaved edits.
    QVERIFY(!frame->IsChanged());
    if (!stays)
        return;
    // Edited again over what is stored now, it saves.
    frame->Edit("DBEh_MobilePhone")->setText("13900000000");
    // The same dialog saves now, because the reload also renewed the state the save compares the
    // row with.
    dialog.Ok();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(TestSql::value("select vhrMobilePhone from Member_Info where intID = ?", {id}).toString(),
             QString("13900000000"));
}

// The form's own saves, of a new member and then of the same one again
// (the card dialog saves the member before the card), do not refuse each
// other.
void tst_MemberInfo::ownSavesInARow()
{
    TFram_MemberInfo frame;
    frame.LoadMember(0);
    frame.StartNewMember();
    frame.Edit("DBEh_Name")->setText(QStringLiteral("王五"));
    const int id = frame.SaveMember();
    QVERIFY(id > 0);
    frame.Edit("DBEh_Tel")->setText("1234");
    // The form must compare with what its own last save stored. If it still used the state from
    // LoadMember(0), this second save would be refused as a foreign change.
    QCOMPARE(frame.SaveMember(), id);
    frame.Edit("DBEh_Tel")->setText("5678");
    QCOMPARE(frame.SaveMember(), id);
    QCOMPARE(TestSql::rows("select vhrName, vhrTel from Member_Info"), QStringList{"王五|5678"});
    // Written from outside after the form's last save: the row now holds 0000 where the form
    // expects 5678.
    OtherProgram().exec("update Member_Info set vhrTel = '0000' where intID = ?", {id});
    frame.Edit("DBEh_Tel")->setText("9999");
    QCOMPARE(ErrorOf([&] { frame.SaveMember(); }), QStringLiteral("会员已被其他工作站修改，请重新打开"));
    // The refused 9999 left no trace, and the other program's 0000 stands.
    QCOMPARE(TestSql::rows("select vhrName, vhrTel from Member_Info"), QStringList{"王五|0000"});
}

// The bar turns the chosen field and typed value into an encoded parameter text. It gives an empty
// condition while it has no fields or no value.
void tst_MemberInfo::lookupCondition()
{
    TFram_FindByLookUp bar;
    bar.Value()->setText("138");
    QCOMPARE(bar.GetCondition(), QString()); // not ready yet
    bar.SetFieldList({}, {});
    bar.SetupForKind(TFram_FindByLookUp::KindMember);
    QCOMPARE(bar.Fields()->count(), 4);
    bar.SetFieldText(QStringLiteral("移动电话"));
    bar.Value()->setText(" 138 ");
    const QString condition = bar.GetCondition();
    // A single field gives a single part; a second condition would be separated by a semicolon.
    QCOMPARE(condition.split(';').size(), 1);
    QVERIFY(condition.startsWith("mobilephone="));
    // The key is written in lower case but found as MobilePhone, so the lookup ignores case. The
    // blanks around 138 survive, as the bar does not trim the value.
    QCOMPARE(Tvx_StrTools::GetEncodedParamValue(condition, "MobilePhone"), QString(" 138 "));
    bar.Value()->clear();
    QCOMPARE(bar.GetCondition(), QString());

    bar.SetupForKind(TFram_FindByLookUp::KindCard);
    QCOMPARE(bar.Fields()->itemText(6), QStringLiteral("卡类型"));
    bar.SetFieldIndex(0);
    // The value contains the characters a parameter text is built with. Reading it back whole
    // shows that it is encoded; unencoded, it would be cut at the first separator.
    bar.Value()->setText("a&b=c;d");
    QCOMPARE(Tvx_StrTools::GetEncodedParamValue(bar.GetCondition(), "CardNO"), QString("a&b=c;d"));

    int entered = 0;
    // Return in the value field runs this callback exactly once, which lets the form around the
    // bar start its search.
    bar.OnEnterKey = [&] { ++entered; };
    QTest::keyClick(bar.Value(), Qt::Key_Return);
    QCOMPARE(entered, 1);
}

// Turns an exception from any step into an ordinary test failure that carries its text.
void tst_MemberInfo::weightLossFile()
{
    try {
        weightLossSteps();
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
}

// Each block opens the form anew, so what it shows comes from the database and not from the form
// before it.
void tst_MemberInfo::weightLossSteps()
{
    const int id = newMember("0001", QStringLiteral("甲"));
    // Collects the ticked entries in the order of the list, not in the order of the stored
    // numbers.
    auto ticked = [](QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked)
                out << list->item(i)->text();
        return out;
    };
    {
        TfrmMember_Info_WeightLoss file(id, QStringLiteral("甲"));
        file.Edit("Height")->setText("165");
        file.Save();
        // With nothing ticked the mode column is NULL, not an empty list of commas.
        QCOMPARE(TestSql::rows("select intMemberID, Height, WeightLossMode from Member_Info_WeightLoss"),
                 QStringList({QStringLiteral("%1|165|-").arg(id)}));
    }
    {
        TfrmMember_Info_WeightLoss file(id, QStringLiteral("甲"));
        QCOMPARE(file.Edit("Height")->text(), QString("165"));
        file.Methods()->item(0)->setCheckState(Qt::Checked);
        file.Methods()->item(2)->setCheckState(Qt::Checked);
        file.Save();
        // Entries are numbered from 1, so items 0 and 2 are stored as 1 and 3. The commas at both
        // ends let each number be searched for as ,n, without 1 matching 11.
        QCOMPARE(TestSql::value("select WeightLossMode from Member_Info_WeightLoss").toString(),
                 QString(",1,3,"));
    }
    // Mixes numbers that have an entry with numbers that have none: counting starts at 1, so 0
    // fits nothing, while 2 is the second entry, 运动. Numbers without an entry must be skipped
    // without an error.
    TestSql::exec("update Member_Info_WeightLoss set WeightLossMode = ',0,2,9,8,'");
    {
        TfrmMember_Info_WeightLoss file(id, QStringLiteral("甲"));
        QCOMPARE(ticked(file.Methods()), QStringList({QStringLiteral("运动"), QStringLiteral("其他")}));
        // Typing and closing leaves the row as it was.
        file.Edit("Weight")->setText("70");
        file.reject();
    }
    // SQLite allows a plain column beside count(*); with one row it is that row's Weight. It is
    // still NULL, and the repeated saves updated one row instead of adding more.
    QCOMPARE(TestSql::rows("select Weight, count(*) from Member_Info_WeightLoss"), QStringList({"-|1"}));
    {
        TfrmMember_Info_WeightLoss file(id, QStringLiteral("甲"));
        // Delete() asks first, and this confirmation is an Ok, not the Yes used when deleting a
        // member.
        m_messenger->scriptAnswers({IMessenger::Ok});
        file.Delete();
    }
    // The row is really removed here, while a deleted member only gets a flag.
    QCOMPARE(TestSql::value("select count(*) from Member_Info_WeightLoss").toInt(), 0);
}

namespace {

// Gives one right to user 5, the user init() logs in. Without such a row the delete in
// memberListDelete() is refused.
void grant(int purview)
{
    TestSql::exec("insert into BasicData_UserPurview (intPurviewID, intUserID, bitRefuse, bitWrite) values "
                  "(?, 5, 0, 1)",
                  {purview});
}

// Reads the shown text of every row through the model. On a long list this makes the model fetch
// further pages, so it does not fit a test that counts page reads.
QStringList column(const TfrmMemberList& list, int c)
{
    QStringList out;
    for (int r = 0; r < list.RowCount(); ++r)
        out << list.Grid()->model()->index(r, c).data().toString();
    return out;
}

} // namespace

// The list shows live members in code order and counts them by sex. A quick find narrows it, and
// its text is matched literally anywhere in the name.
void tst_MemberInfo::memberListAndFind()
{
    // Stored first though its code is the highest, so the expected order cannot come from the
    // order of insertion. The apostrophe tests the quoting in the search below.
    newMember("0003", "O'Neil");
    newMember("0001", QStringLiteral("张三"));
    newMember("0002", QStringLiteral("李四"), QVariant()); // empty flag: live
    newMember("0004", QStringLiteral("王五"), 1);          // deleted
    TestSql::exec("update Member_Info set vhrSex = '男' where vhrCode = '0001'");
    TestSql::exec("update Member_Info set vhrSex = '女' where vhrCode in ('0002', '0004')");
    TfrmMemberList list(0);
    QCOMPARE(column(list, 0), QStringList({"0001", "0002", "0003"}));
    // 0003 has no sex and is counted under 其它; 0004 is female but deleted, so there is one woman
    // and not two.
    QCOMPARE(list.StatusText()->text(),
             QStringLiteral("总顾客数：3人；　男顾客数：1人；　女顾客数：1人；　其它：1人"));

    list.Lookup()->SetFieldText(QStringLiteral("顾客姓名"));
    list.Lookup()->Value()->setText("O'Neil");
    list.QuickFind();
    QCOMPARE(column(list, 1), QStringList{"O'Neil"});
    // A name that broke the SQL would show up here as an error message.
    QVERIFY(m_messenger->messages.isEmpty());
    QCOMPARE(DM_Member->LastMemberFindItem(), QStringLiteral("顾客姓名"));
    // Blanks alone count as no condition, so the whole list comes back.
    list.Lookup()->Value()->setText("   ");
    list.QuickFind();
    QCOMPARE(list.RowCount(), 3);

    // The wildcards of a pattern and its escape character are found as
    // typed.
    newMember("0005", QStringLiteral("九5%折"));
    newMember("0006", "a_b");
    newMember("0007", "c\\d");
    newMember("0008", "axb");
    for (const auto& [typed, found] :
         QList<std::pair<QString, QStringList>>{{"%", {QStringLiteral("九5%折")}},
                                                {"_", {"a_b"}},
                                                {"a_b", {"a_b"}},
                                                {"\\", {"c\\d"}},
                                                {"\\d", {"c\\d"}}}) {
        // Taken as a wildcard, % would find every name and a_b would find axb too; each text must
        // match itself only. The doubled backslashes are single ones in the text typed.
        list.Lookup()->Value()->setText(typed);
        list.QuickFind();
        QCOMPARE(column(list, 1), found);
    }
}

// Tries the obstacles one by one: missing right, card, credit balance. Only the member with none
// of them is deleted, after a question.
void tst_MemberInfo::memberListDelete()
{
    const int plain = newMember("0001", QStringLiteral("甲"));
    const int withCard = newMember("0002", QStringLiteral("乙"));
    const int inDebt = newMember("0003", QStringLiteral("丙"));
    // This card has no status at all; that counts as held, since only a returned card frees the
    // member.
    TestSql::exec("insert into Member_CardInfo (intMemberID, vhrCardNO) values (?, 'C1')", {withCard});
    // Less than one whole unit, so a check that cut the balance to an integer would see 0 and
    // allow the delete.
    TestSql::exec("insert into Member_Account (decMoneySurplus) values (-0.40)");
    // last_insert_rowid() still means the account inserted just before; any insert in between
    // would link the wrong one.
    TestSql::exec("update Member_Info set intMemberCreditAccountID = last_insert_rowid() where intID = ?",
                  {inDebt});
    TfrmMemberList list(0);
    auto deleteRow = [&](int row) {
        // Drops what earlier attempts recorded, so each comparison below sees the messages of one
        // attempt only.
        m_messenger->clear();
        list.SetCurrentRow(row);
        list.DeleteCurrentMember();
    };
    deleteRow(0);
    QCOMPARE(m_messenger->messages, QStringList{QStringLiteral("没有操作权限")});
    grant(324);
    // Rows follow the codes, so row 1 is 0002 with the card and row 2 is 0003 with the debt.
    deleteRow(1);
    QCOMPARE(m_messenger->messages, QStringList{QStringLiteral("不能删除,该顾客已办理会员卡")});
    deleteRow(2);
    QCOMPARE(m_messenger->messages, QStringList{QStringLiteral("不能删除,该顾客有挂账")});
    // Scripted before deleteRow() calls clear(), so this step counts on clear() leaving the
    // waiting answer in place.
    m_messenger->scriptAnswers({IMessenger::Yes});
    deleteRow(0);
    QCOMPARE(m_messenger->questions, QStringList{QStringLiteral("是否确定要删除顾客：甲 0001")});
    QCOMPARE(m_messenger->messages, QStringList{QStringLiteral("删除成功")});
    QCOMPARE(TestSql::value("select intIsDel from Member_Info where intID = ?", {plain}).toInt(), 1);
    // The list refreshed itself after the delete; no new search was needed.
    QCOMPARE(column(list, 0), QStringList({"0002", "0003"}));
    QVERIFY(list.StatusText()->text().startsWith(QStringLiteral("总顾客数：2人")));
}

void tst_MemberInfo::memberListOrderOnLongList()
{
    // More members than the list reads at once; names run against codes.
    TestSql::exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 500)"
                  " insert into Member_Info (vhrCode, vhrName, intIsDel) select printf('%04d', i),"
                  " 'N' || (1000 - i), case when i % 100 = 0 then null else 0 end from n");
    // One deleted member leaves 499 rows and moves every code after 0250 up by one row.
    TestSql::exec("update Member_Info set intIsDel = 1 where vhrCode = '0250'");
    // Credit balances that order differently as numbers and as text.
    for (const auto& [code, balance] :
         QList<std::pair<QString, double>>{{"0003", -100}, {"0004", 20}, {"0005", 3}}) {
        TestSql::exec("insert into Member_Account (decMoneySurplus) values (?)", {balance});
        TestSql::exec(
            "update Member_Info set intMemberCreditAccountID = last_insert_rowid() where vhrCode = ?",
            {code});
    }
    TfrmMemberList list(0);
    QCOMPARE(list.RowCount(), 499);
    const QAbstractItemModel* model = list.Grid()->model();
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("0001"));
    QCOMPARE(model->index(498, 0).data().toString(), QStringLiteral("0500"));
    QCOMPARE(model->index(498, 1).data().toString(), QStringLiteral("N500"));
    QCOMPARE(list.CurrentMemberId(),
             TestSql::value("select intID from Member_Info where vhrCode = '0001'").toInt());

    // The condition dialog offers the list's fields.
    QStringList fields;
    // The dialog has to offer the same fields in the same order as TMemberList::Columns(), so a
    // column added there is checked here as well.
    for (const TQueryColumn& c : TfQueryListFind::ColumnsOf(list.Grid()))
        fields << c.FieldName;
    QStringList expected;
    for (const auto& [field, caption] : TMemberList::Columns())
        expected << field;
    QCOMPARE(fields, expected);

    // A title click orders the whole list by the column and keeps the
    // member that was current.
    list.SetCurrentRow(320); // 0322: 0250 is deleted
    const int current = list.CurrentMemberId();
    // 322 gives the name N678, as 1000 - 322 = 678.
    QCOMPARE(list.CurrentChoice(), TMemberList::MemberChoice(current, "0322", "N678"));
    list.Grid()->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("N500"));
    QCOMPARE(model->index(498, 1).data().toString(), QStringLiteral("N999"));
    QCOMPARE(list.CurrentMemberId(), current);
    // 678 - 500 = 178. The deleted 0250 was N750, which sorts after N678 and so does not shift its
    // row.
    QCOMPARE(list.Grid()->currentIndex().row(), 178); // N678 after N500..N677
    // Looks the column up by field and caption together; if either is changed, indexOf() gives -1
    // and the sort below no longer hits the balance.
    const int balance = int(TMemberList::Columns().indexOf({"decMoneySurplus", QStringLiteral("挂账余额")}));
    list.Grid()->horizontalHeader()->setSortIndicator(balance, Qt::DescendingOrder);
    // As text, 3 would come before 20. Members without an account have no balance and follow after
    // the negative one.
    QCOMPARE(column(list, balance).mid(0, 4), QStringList({"20", "3", "-100", ""}));
    QCOMPARE(list.CurrentMemberId(), current);

    // A new search keeps the order.
    list.Lookup()->SetFieldText(QStringLiteral("顾客编码"));
    list.Lookup()->Value()->setText("000");
    list.QuickFind();
    // 000 occurs only in 0001 to 0009. The three with balances come first as 20, 3 and -100, the
    // rest follow by code.
    QCOMPARE(column(list, 0),
             QStringList({"0004", "0005", "0003", "0001", "0002", "0006", "0007", "0008", "0009"}));
}

// Guards the speed of long lists: counting the rows, fitting the columns and showing the window
// must together cost a single page read.
void tst_MemberInfo::memberListReadsOnlyThePagesItShows()
{
    // Eight pages of members; the sixth has a long name.
    TestSql::exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 1500)"
                  " insert into Member_Info (vhrCode, vhrName, intIsDel) select printf('%04d', i),"
                  " case when i = 6 then '欧阳长长长长长长长长名字' else 'N' || i end, 0 from n");
    TfrmMemberList list(0);
    QTableView* grid = list.Grid();
    // PageReads() exists only on this model class, so the test depends on the grid using it
    // directly, with no sorting proxy in between.
    const auto* model = qobject_cast<const TSqlPageModel*>(grid->model());
    QVERIFY(model);
    // The full number is known although at most one page has been read, so it does not come from
    // loading the rows.
    QCOMPARE(list.RowCount(), 1500);
    // Read and fitted before it is shown: the first page at most.
    QVERIFY2(model->PageReads() <= 1, qPrintable(QString::number(model->PageReads())));

    list.resize(1024, 700);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // Lets pending layout and paint events finish, so that rowAt() works on the final size and
    // late page reads are counted.
    QCoreApplication::processEvents();
    const int lastInView = grid->rowAt(grid->viewport()->height() - 1);
    // Above 5 so that the long name, in row 5, is in view; below 200 so that the visible rows can
    // come from one page.
    QVERIFY(lastInView > 5 && lastInView < 200);
    QCOMPARE(model->PageReads(), 1);
    // Every cell in view is whole.
    const auto cellsWhole = [&] {
        for (int r = 0; r <= lastInView; ++r) {
            for (int c = 0; c < model->columnCount(); ++c) {
                const QString cell = model->index(r, c).data().toString();
                if (grid->columnWidth(c) < grid->fontMetrics().horizontalAdvance(cell) + 6)
                    return QStringLiteral("row %1: %2").arg(r).arg(cell);
            }
        }
        return QString();
    };
    QVERIFY2(cellsWhole().isEmpty(), qPrintable(cellsWhole()));

    // Columns narrowed, then fitted again by a double click on a title's
    // border, on the frozen titles and on the others: no page read.
    const int name = 1;
    const int lastColumn = model->columnCount() - 1;
    // The name column lies in the frozen view drawn over the grid, so its title has to be clicked
    // there and not on the grid's own header.
    QVERIFY(GridFrozenView(grid) && !GridFrozenView(grid)->isColumnHidden(name));
    for (const auto& [header, column] : {std::pair{GridFrozenView(grid)->horizontalHeader(), name},
                                         std::pair{grid->horizontalHeader(), lastColumn}}) {
        // Set to a width too small on purpose; a width above 30 afterwards proves that the double
        // click refitted the column.
        grid->setColumnWidth(column, 30);
        QCoreApplication::processEvents();
        // The last pixel of the title, where QHeaderView takes the mouse for its resize handle
        // instead of a click on the title.
        const QPoint border(header->sectionViewportPosition(column) + header->sectionSize(column) - 1,
                            header->height() / 2);
        // Sent to the viewport, since a header is a scroll area and gets its mouse events there;
        // the point is in viewport coordinates too.
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, border);
        QCoreApplication::processEvents();
        QVERIFY2(grid->columnWidth(column) > 30, qPrintable(QString::number(column)));
    }
    QVERIFY2(cellsWhole().isEmpty(), qPrintable(cellsWhole()));
    QCOMPARE(model->PageReads(), 1);
}

// As a chooser the list starts empty, and a search without a value fills it. Accepting gives the
// current member as encoded text, cancelling gives 0.
void tst_MemberInfo::memberChooser()
{
    newMember("0001", QStringLiteral("张三"));
    const int id = newMember("0002", "A&B");
    {
        TfrmMemberList chooser(1);
        QCOMPARE(chooser.RowCount(), 0); // empty until a search
    }
    {
        const auto escape = whenModal<TfrmMemberList>([](TfrmMemberList* w) { w->reject(); });
        QCOMPARE(TfrmMemberList::PickMemberId(), 0);
    }
    // Set up before PickMember() opens the window. Row 1 is 0002, since the rows follow the codes.
    const auto pick = whenModal<TfrmMemberList>([](TfrmMemberList* w) {
        w->QuickFind();
        w->SetCurrentRow(1);
        w->accept();
    });
    const QString choice = TfrmMemberList::PickMember(true);
    QCOMPARE(Tvx_StrTools::GetEncodedParamValue(choice, "MemberID").toInt(), id);
    QCOMPARE(Tvx_StrTools::GetEncodedParamValue(choice, "MemberCode"), QString("0002"));
    // The & in the name would end the value early if the choice were not encoded.
    QCOMPARE(Tvx_StrTools::GetEncodedParamValue(choice, "MemberName"), QString("A&B"));
}

// Live members, the empty flag included, get new distinct codes that rise with their ids. The old
// codes 0007 and 0003 ran the other way, so the order shows that they were replaced.
void tst_MemberInfo::regenerateCodes()
{
    newMember("0007", QStringLiteral("甲"));
    newMember("0003", QStringLiteral("乙"), QVariant());
    newMember("0009", QStringLiteral("丙"), 1);
    TMemberList::RegenerateCodes();
    const QStringList codes = TestSql::rows("select vhrCode from Member_Info order by intID");
    QCOMPARE(codes.size(), 3);
    QCOMPARE(codes.at(2), QString("0009")); // deleted: kept
    QVERIFY(codes.at(0) != codes.at(1));
    QVERIFY(codes.at(0) < codes.at(1));
}

void tst_MemberInfo::birthdayStoredAndRead_data()
{
    QTest::addColumn<QString>("typed"); // into the mask; "stored:" + text for a stored value
    // An invalid QVariant stands for NULL in the database.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("read");
    QTest::newRow("untouched mask") << QString() << QVariant() << QString();
    QTest::newRow("month and day") << "    -01-02" << QVariant("    -01-02") << "    -01-02";
    QTest::newRow("full date") << "1980-03-04" << QVariant("1980-03-04") << "1980-03-04";
    // An empty mask saved as text is read as no birthday, and the next save turns it into NULL.
    QTest::newRow("mask stored before") << "stored:    -  -  " << QVariant() << QString();
    QTest::newRow("blank stored before") << "stored:" << QVariant() << QString();
}

// Covers both ways: a birthday typed in a new member's form, and an old value already stored,
// which the form reads and saves again.
void tst_MemberInfo::birthdayStoredAndRead()
{
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    QFETCH(QString, read);
    int id = 0;
    if (typed.startsWith("stored:")) {
        id = newMember("0001", QStringLiteral("甲"));
        // The prefix stored: is seven characters long; what follows is written to the row as it
        // is, past the form.
        TestSql::exec("update Member_Info set vhrBirthday = ? where intID = ?", {typed.mid(7), id});
        TFram_MemberInfo frame;
        frame.LoadMember(id);
        QCOMPARE(frame.Record().Birthday, read);
        // Reading the old mask as empty must not count as an edit, or merely opening such a member
        // would mark it as changed.
        QVERIFY(!frame.IsChanged());
        frame.Edit("DBEh_MobilePhone")->setText("13800000000");
        frame.SaveMember();
    } else {
        TFram_MemberInfo frame;
        frame.LoadMember(0);
        frame.StartNewMember();
        frame.Edit("DBEh_Name")->setText(QStringLiteral("甲"));
        frame.Edit("C_Birthday")->setText(typed);
        QVERIFY(frame.ValidateInput());
        id = frame.SaveMember();
    }
    const QVariant value = TestSql::value("select vhrBirthday from Member_Info where intID = ?", {id});
    // Compared apart from the text, because NULL and empty text both give an empty string in the
    // next line.
    QCOMPARE(value.isNull(), stored.isNull());
    QCOMPARE(value.toString(), stored.toString());
    QCOMPARE(TMemberInfo::Load(id).Birthday, read);
    // The member list and the reminders read the same.
    TfrmMemberList list(0);
    QCOMPARE(column(list, 3), QStringList{read});
}

// The first two rows clash with a code another desk saves at the same moment. The third has two
// members sharing a code from before, which must not stop either from being saved.
void tst_MemberInfo::codeTakenOnAnotherDesk_data()
{
    QTest::addColumn<QString>("deskA");   // "new": a new member; else the code desk A gives member 0001
    QTest::addColumn<QString>("message"); // %1: the code
    QTest::newRow("new member, code made of the same numbering")
        << "new" << QStringLiteral("顾客编码【%1】已被使用,请重新输入新编码");
    QTest::newRow("changed code") << "0005" << QStringLiteral("顾客编码【%1】已被使用,请重新输入新编码");
    QTest::newRow("twin stored before keeps saving") << "0001" << QString();
}

void tst_MemberInfo::codeTakenOnAnotherDesk()
{
    QFETCH(QString, deskA);
    QFETCH(QString, message);
    const int first = newMember("0001", QStringLiteral("甲"));
    if (deskA == "0001")
        newMember("0001", QStringLiteral("甲二")); // twins of an older salon
    TFram_MemberInfo frame;
    frame.LoadMember(deskA == "new" ? 0 : first);
    if (deskA == "new") {
        frame.StartNewMember();
        frame.Edit("DBEh_Name")->setText(QStringLiteral("乙"));
    } else {
        // In the twin row this sets the code the member already has, so only the mobile number
        // really changes.
        frame.Edit("DBEh_Code")->setText(deskA);
        frame.Edit("DBEh_MobilePhone")->setText("13800000000");
    }
    // For a new member this is the proposed code; desk B then stores exactly the same one.
    const QString code = frame.Edit("DBEh_Code")->text();
    QString error;
    QStringList stored;
    {
        // Desk B, started on the same code, saves it while desk A's form
        // checks and saves.
        std::unique_ptr<DeskBHoldsTheLock> deskB;
        // The twin row needs no second desk, because its double is already stored.
        if (deskA != "0001")
            deskB = std::make_unique<DeskBHoldsTheLock>(QList<std::pair<QString, QVariantList>>{
                {"insert into Member_Info (vhrCode, vhrName, intIsDel) values (?, '丙', 0)", {code}}});
        // Passes although desk B is storing the code, as its insert is not yet visible here. The
        // check on the form alone is therefore not enough.
        QVERIFY(frame.ValidateInput());
        // The save has to check the code again once it can write; that is where the clash must
        // come up.
        error = ErrorOf([&] { frame.SaveMember(); });
        if (deskB)
            QCOMPARE(deskB->Wait(), QString());
    }
    // An empty message skips arg(), which would print a warning when there is no %1 to fill in.
    QCOMPARE(error, message.isEmpty() ? message : message.arg(code));
    if (!message.isEmpty())
        stored = QStringList{QStringLiteral("丙|") + code};
    // An unchanged code is not checked against its twin, so the edit goes through.
    if (message.isEmpty()) {
        QCOMPARE(TestSql::value("select vhrMobilePhone from Member_Info where intID = ?", {first}).toString(),
                 QStringLiteral("13800000000"));
        return;
    }
    // Nothing of desk A's save; desk B's member stored whole.
    QCOMPARE(
        TestSql::rows("select vhrName, vhrCode from Member_Info where intID <> ? order by intID", {first}),
        stored);
    // Member 0001 keeps its code and an empty mobile: the refused save wrote no part of the form.
    QCOMPARE(TestSql::rows("select vhrCode, vhrMobilePhone from Member_Info where intID = ?", {first}),
             QStringList{QStringLiteral("0001|-")});
    // The form keeps what was typed for another try.
    QCOMPARE(frame.Edit("DBEh_Code")->text(), code);
}

// The proposal is the highest stored number plus one, padded to six digits, with deleted members
// counted in.
void tst_MemberInfo::proposedCodeSkipsStoredCodes_data()
{
    QTest::addColumn<QStringList>("stored"); // code|deleted
    QTest::addColumn<QString>("proposed");
    QTest::newRow("none stored") << QStringList{} << "000001";
    QTest::newRow("live members") << QStringList{"000019|0", "000020|0"} << "000021";
    // The live members alone would lead to 000021, which the deleted member holds.
    QTest::newRow("a deleted member holds the next code") << QStringList{"000020|0", "000021|1"} << "000022";
    QTest::newRow("every member deleted") << QStringList{"000005|1"} << "000006";
    // Compared as text, 9 would be the highest and lead to 000010; as numbers it is 21, so 000022
    // follows.
    QTest::newRow("a short code beside padded ones") << QStringList{"9|0", "000021|0"} << "000022";
}

// A new member is offered a code no member holds, a deleted one's included.
void tst_MemberInfo::proposedCodeSkipsStoredCodes()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, proposed);
    for (const QString& row : stored)
        newMember(row.section('|', 0, 0), QStringLiteral("甲"), row.section('|', 1).toInt());
    TFram_MemberInfo frame;
    frame.LoadMember(0);
    frame.StartNewMember();
    QCOMPARE(frame.Edit("DBEh_Code")->text(), proposed);
}

// The counts must cover exactly the rows of the list and follow an edit and a delete made from it.
void tst_MemberInfo::memberListCountsFollowTheList()
{
    newMember("0001", QStringLiteral("甲"));
    const int man = newMember("0002", QStringLiteral("乙"));
    newMember("0003", QStringLiteral("丙"), 1);
    // The deleted 0003 becomes 女 as well, so counting it would show two women instead of one.
    TestSql::exec("update Member_Info set vhrSex = case when intID = ? then '男' else '女' end", {man});
    // A row the list never shows (no member of its own id).
    TestSql::exec("insert into Member_Info (intID, vhrCode, vhrName, vhrSex, intIsDel)"
                  " values (0, '0000', '散客', '男', 0)");
    // Rights for the edit and the delete below; memberListDelete() shows 324 opening the delete.
    grant(323);
    grant(324);
    TfrmMemberList list(0);
    auto counts = [&] { return list.StatusText()->text(); };
    QCOMPARE(list.RowCount(), 2);
    QCOMPARE(counts(), QStringLiteral("总顾客数：2人；　男顾客数：1人；　女顾客数：1人；　其它：0人"));

    // Changed in the member dialog: the counts follow.
    auto watch = whenModal<TfrmMemberInfo>([](TfrmMemberInfo* dialog) {
        dialog->Frame()->SexBox()->setCurrentIndex(0); // 女
        dialog->Ok();
    });
    // Row 1 is 0002, the only man; turned into 女 he moves the counts from 1 and 1 to 0 and 2.
    list.SetCurrentRow(1);
    list.EditMember();
    QCOMPARE(counts(), QStringLiteral("总顾客数：2人；　男顾客数：0人；　女顾客数：2人；　其它：0人"));

    m_messenger->scriptAnswers({IMessenger::Yes});
    list.SetCurrentRow(0);
    list.DeleteCurrentMember();
    QCOMPARE(list.RowCount(), 1);
    QCOMPARE(counts(), QStringLiteral("总顾客数：1人；　男顾客数：0人；　女顾客数：1人；　其它：0人"));
}

// Checks that on a screen 1024 pixels wide no date in the member dialog and no heading or
// first-row cell in the list is cut off.
void tst_MemberInfo::textsWholeAt1024()
{
    const int id = newMember("0001", QStringLiteral("甲"));
    // Month, day and hour forms with two digits and wide figures make the date texts long, so the
    // fields are measured near their worst case.
    TestSql::exec("update Member_Info set dtmCreateTime = '2026-12-18 05:18:07',"
                  " dtmEditTime = '2026-12-28 20:58:58', vhrEditMan = '张三' where intID = ?",
                  {id});
    {
        TfrmMemberInfo dialog(id, false);
        dialog.show();
        QApplication::processEvents();
        QVERIFY(dialog.width() <= 1024);
        for (QLineEdit* e : dialog.findChildren<QLineEdit*>()) {
            // Picks the date fields by the character 年 in their text; fields without it are not
            // measured.
            if (!e->text().contains(QStringLiteral("年")))
                continue;
            // What is left for the text is the inner width less the field's text margins, with
            // four more pixels kept in reserve.
            QVERIFY2(e->contentsRect().width() - e->textMargins().left() - e->textMargins().right() - 4 >=
                         e->fontMetrics().horizontalAdvance(e->text()),
                     qPrintable(e->text()));
        }
    }
    TfrmMemberList list(0);
    list.resize(1024, 700);
    list.show();
    QApplication::processEvents();
    QTableView* grid = list.Grid();
    QHeaderView* header = grid->horizontalHeader();
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        const QString heading = grid->model()->headerData(c, Qt::Horizontal).toString();
        // Heading and cell are measured each in its own font, since header and grid may use
        // different ones, and with a few pixels to spare.
        QVERIFY2(header->sectionSize(c) >= header->fontMetrics().horizontalAdvance(heading) + 8,
                 qPrintable(heading));
        const QString cell = grid->model()->index(0, c).data().toString();
        QVERIFY2(header->sectionSize(c) >= grid->fontMetrics().horizontalAdvance(cell) + 6, qPrintable(cell));
    }
}

KORVANE_TEST_MAIN(tst_MemberInfo)

} // namespace tst_MemberInfo_unit
#include "tst_MemberInfo.moc"
