// The extra-record category editor: codes and names of new categories, the
// memory copy of the fields and its save and delete, the field rules and
// the two windows.
#include "core/DMSys.h"
#include "core/RunDateTime.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ErrorOf.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "members/ExtraRecordCateEditor.h"
#include "members/ui/fmExtraRecordCateFieldInput.h"
#include "members/ui/fmExtraRecordCateMgr.h"

#include "core/testsupport/TestRegistry.h"
#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>

namespace tst_ExtraRecordCategories_unit {

namespace {

// The local time during the tests. A category saved by the editor must carry it as its creation
// time, 2026-03-05 10:30:00.
const QDateTime kNow(QDate(2026, 3, 5), QTime(10, 30, 0));
// An editor works for one owner kind. Codes and names are separate per kind, so both kinds are
// needed to show that they do not mix.
constexpr int kShopKind = 1;
constexpr int kMemberKind = 2;

// SQLite keeps last_insert_rowid per connection and changes it with the next insert, so it is read
// straight after the statement and over the same helper.
int insert(const QString& sql, const QVariantList& values = {})
{
    TestSql::exec(sql, values);
    return TestSql::value("select last_insert_rowid()").toInt();
}

// Writes the row past the editor, so a test can start from stored data. The form of 400 by 300
// with 2 columns keeps to the limits that the editor checks at a save.
int storedCategory(int kind, const QString& code, const QString& name)
{
    return insert("insert into ExtraRecord_Category (intKind, vhrCode, vhrName, dtmCreateTime, intFormWidth,"
                  " intFormHeight, intColNumber) values (?, ?, ?, '2026-01-02 08:00:00', 400, 300, 2)",
                  {kind, code, name});
}

// Positions start at 1 and are given by the caller, who must number the fields of a category
// without gaps, as the editor does. The name also serves as the label.
int storedField(int cate, int index, const QString& name, int kind = 1)
{
    return insert(
        "insert into ExtraRecord_CateFields (intCateID, intIndex, intDataType, vhrName, vhrLabelName,"
        " intListWidth) values (?, ?, ?, ?, ?, 20)",
        {cate, index, kind, name, name});
}

// The fields as "position:name" in grid order.
QStringList shownFields(const TExtraRecordFieldTable* table)
{
    // The number comes from the row's intIndex and the order from its place in the table, so a row
    // that moved without being renumbered shows up in the comparison.
    QStringList out;
    for (int r = 0; r < table->Count(); ++r)
        out << QString("%1:%2").arg(table->At(r).intIndex).arg(table->At(r).vhrName);
    return out;
}

QStringList storedFields(int cate)
{
    // Reads the database and not the editor's copy. Comparing it with shownFields tells what has
    // been saved and what is only in memory.
    return TestSql::rows(
        "select intIndex, vhrName from ExtraRecord_CateFields where intCateID=? order by intIndex", {cate});
}

// Types into an edit as a user does (textEdited follows).
void type(QLineEdit* edit, const QString& text)
{
    // QLineEdit::setText emits textChanged but not textEdited, so the second signal has to be sent
    // by hand for code that listens to user input. The text is added to what the edit already
    // holds.
    edit->setText(edit->text() + text);
    emit edit->textEdited(edit->text());
}

// Appends and posts a short-text field.
void addField(TExtraRecordFieldTable* table, const QString& name)
{
    // Append makes the new row the current one, SetName writes to that row and Post completes it,
    // so the order of the three calls matters.
    table->Append();
    table->SetName(name);
    table->Post();
}

} // namespace

// QtTest calls init and cleanup around each test function and each data row, so each starts with a
// new home and new editor data. Its moc output is included at the end because the class is defined
// in a .cpp file.
class tst_ExtraRecordCategories : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void editorOpensOnTheCategory();
    void codesFollowPerOwnerKind();
    void newCategoryNames_data();
    void newCategoryNames();
    void categoryRowChecks_data();
    void categoryRowChecks();
    void fieldAddedAndRemovedBeforeSavingIsNeverStored();
    void removingAFieldClosesTheGap();
    void movingFields();
    void saveIsOneUnitOfWork();
    void deleteTakesCategoryAndFieldsTogether();
    void controlsFollowTheState();
    void managerWindow();
    void closingAsksToSave();

private:
    TestHome* m_home = nullptr;
    // Takes the place of the message boxes: it answers questions from a list set beforehand and
    // records the texts, so no test waits for a user.
    ScriptedMessenger* m_messenger = nullptr;
};

void tst_ExtraRecordCategories::init()
{
    TRunDateTime::SetLocalClock([] { return kNow; });
    m_home = new TestHome;
    DMSys = new TDMSys;
    dm_Common = new Tdm_Common;
    // Points the common module at the database file of this test's home, so m_home must be created
    // first.
    dm_Common->SetDataBaseFile(m_home->databasePath());
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    m_messenger = new ScriptedMessenger;
}

// Deletes in the reverse order of init. m_messenger and m_home are not set to null because init
// assigns both again before a test uses them.
void tst_ExtraRecordCategories::cleanup()
{
    delete m_messenger;
    delete dm_DAO;
    dm_DAO = nullptr;
    delete dm_Common;
    dm_Common = nullptr;
    delete DMSys;
    DMSys = nullptr;
    delete m_home;
    // Takes the fixed clock away so that it does not outlast this test.
    TRunDateTime::SetLocalClock(nullptr);
}

void tst_ExtraRecordCategories::editorOpensOnTheCategory()
{
    TestSql::exec(
        "insert into ExtraRecord_Category (intKind, vhrCode, vhrName) values (2, '01', '护理记录')");
    const int id = TestSql::value("select last_insert_rowid()").toInt();
    QString shown;
    // Must be set up before the window opens: ShowCategories does not return until the dialog is
    // closed, so only this callback can look at it. The returned object is kept in a variable
    // until then.
    auto timer = whenModal<Tfm_ExtraRecordCateMgr>([&shown](Tfm_ExtraRecordCateMgr* dialog) {
        shown =
            dialog->windowTitle() + "|" + dialog->findChild<QComboBox*>("ComboBox_CateSet")->currentText();
        // Ends the modal dialog. Without it ShowCategories would not return and the test would
        // hang.
        dialog->reject();
    });
    // The result is false because the window was closed with nothing changed.
    QVERIFY(!Tfm_ExtraRecordCateMgr::ShowCategories(nullptr, kMemberKind, id));
    QCOMPARE(shown, QString("附属记录种类管理|01:护理记录"));
}

void tst_ExtraRecordCategories::codesFollowPerOwnerKind()
{
    TExtraRecordCateEditor editor(kMemberKind);
    editor.NewCategory("护理记录", TPickList());
    // The code is given as soon as the category is made, while nothing has been stored yet, as the
    // count of 0 below shows.
    QCOMPARE(editor.Category().vhrCode, QString("01"));
    QVERIFY(editor.IsModified());
    QCOMPARE(TestSql::value("select count(*) from ExtraRecord_Category").toInt(), 0);
    editor.SaveCategory();
    // The two flags differ: IsModified means that the memory copy has unsaved changes, IsChanged
    // that this editor has written something to the database. A save clears the first and sets the
    // second.
    QVERIFY(editor.IsChanged());
    QVERIFY(!editor.IsModified());
    QVERIFY(editor.Category().intID > 0);
    // The test sets only the name, so the form size, the column number and the last two columns
    // are the values a new category gets by itself.
    QCOMPARE(
        TestSql::rows("select intID, intKind, vhrCode, vhrName, dtmCreateTime, intFormWidth, intFormHeight,"
                      " intColNumber, bitIsGlobal, intCanModify from ExtraRecord_Category"),
        QStringList{
            QString("%1|2|01|护理记录|2026-03-05 10:30:00|400|300|2|0|1").arg(editor.Category().intID)});

    // The list is filled before the second category is made, because NewCategory compares the new
    // name with the list it is given.
    TPickList listed;
    editor.FillCategoryList(listed);
    editor.NewCategory("皮肤检测", listed);
    QCOMPARE(editor.Category().vhrCode, QString("02"));
    // The unsaved category is listed last with id 0.
    TPickList withNew;
    editor.FillCategoryList(withNew);
    QCOMPARE(withNew.texts(), QStringList({"01:护理记录", "02:皮肤检测"}));
    // Id 0 tells the unsaved entry apart from stored ones until a save gives it a real id.
    QCOMPARE(withNew.idAt(1), 0);

    // The member kind already has 01 stored and 02 pending, yet the shop kind starts at 01.
    TExtraRecordCateEditor shop(kShopKind);
    shop.NewCategory("巡检日志", TPickList());
    QCOMPARE(shop.Category().vhrCode, QString("01"));
}

// The rows compare names within one owner kind, as whole names and without surrounding blanks. An
// empty message means that the name is accepted.
void tst_ExtraRecordCategories::newCategoryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << "  "
                           << "尚未指定新种类的名称";
    QTest::newRow("listed") << "护理记录"
                            << "已存在同名的种类";
    QTest::newRow("listed with blanks") << " 护理记录 "
                                        << "已存在同名的种类";
    QTest::newRow("name of the other owner kind") << "巡检日志"
                                                  << "";
    // The new name is contained in a listed one. A search for parts of the text would wrongly
    // report it as taken.
    QTest::newRow("part of a listed name") << "护理"
                                           << "";
}

void tst_ExtraRecordCategories::newCategoryNames()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    // One category per owner kind is stored, both with code 01, so the name of the shop category
    // can be tried in the member editor.
    storedCategory(kMemberKind, "01", "护理记录");
    storedCategory(kShopKind, "01", "巡检日志");
    TExtraRecordCateEditor editor(kMemberKind);
    TPickList listed;
    editor.FillCategoryList(listed);
    QCOMPARE(ErrorOf([&] { editor.NewCategory(name, listed); }), message);
    // A refused name leaves the editor without a category; no half-made one stays loaded.
    QCOMPARE(editor.IsLoaded(), message.isEmpty());
    if (message.isEmpty()) {
        // Blanks around the name are removed before it is kept. The code is 02 because the member
        // kind has one stored category; the shop's is not counted.
        QCOMPARE(editor.Category().vhrName, name.trimmed());
        QCOMPARE(editor.Category().vhrCode, QString("02"));
    }
}

void tst_ExtraRecordCategories::categoryRowChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("message");
    // The three limits themselves are allowed: 300 wide, 200 high, 1 column. The rows below go one
    // under a limit or blank the name, one rule at a time, so the message shows which rule
    // applied.
    QTest::newRow("smallest form") << "护理" << 300 << 200 << 1 << "";
    QTest::newRow("blank name") << " " << 400 << 300 << 2 << "种类名称不能为空";
    QTest::newRow("narrow") << "护理" << 299 << 300 << 2 << "编辑窗口的宽度不能小于 300";
    QTest::newRow("low") << "护理" << 400 << 199 << 2 << "编辑窗口的高度不能小于 200";
    QTest::newRow("no column") << "护理" << 400 << 300 << 0 << "编辑栏列数不能小于1";
}

void tst_ExtraRecordCategories::categoryRowChecks()
{
    QFETCH(QString, name);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, columns);
    QFETCH(QString, message);
    TExtraRecordCateEditor editor(kMemberKind);
    // Starts with a valid name, since NewCategory would refuse a blank one. The setters then
    // accept any of the values, and the check comes only with SaveCategory.
    editor.NewCategory("新种类", TPickList());
    editor.SetName(name);
    editor.SetFormWidth(width);
    editor.SetFormHeight(height);
    editor.SetColNumber(columns);
    QCOMPARE(ErrorOf([&] { editor.SaveCategory(); }), message);
    QCOMPARE(TestSql::value("select count(*) from ExtraRecord_Category").toInt(), message.isEmpty() ? 1 : 0);
    // After a refusal the changes are still pending, so the user can correct them and save again.
    QCOMPARE(editor.IsModified(), !message.isEmpty());
}

void tst_ExtraRecordCategories::fieldAddedAndRemovedBeforeSavingIsNeverStored()
{
    const int cate = storedCategory(kMemberKind, "01", "护理记录");
    // The id is kept to show after the save that an untouched field stays the same row and is not
    // deleted and inserted again.
    const int a = storedField(cate, 1, "肤质");
    storedField(cate, 2, "过敏史");
    TExtraRecordCateEditor editor(kMemberKind);
    editor.LoadCategory(cate, "01:护理记录");
    QVERIFY(!editor.IsModified());
    TExtraRecordFieldTable* fields = editor.Fields();
    addField(fields, "临时");
    QCOMPARE(shownFields(fields), QStringList({"1:肤质", "2:过敏史", "3:临时"}));
    // Rows count from 0 while positions count from 1, so the field at position 3 is row 2. An
    // added field becomes the current one.
    QCOMPARE(fields->CurrentRow(), 2);
    // Removes the field just added. It never had a row in the database, so the save has nothing to
    // delete for it.
    editor.RemoveCurrentField();
    // Row 1 is the stored field at position 2. Its place is free after the removal, and the next
    // field added takes that position.
    fields->SetCurrentRow(1);
    editor.RemoveCurrentField(); // a stored field goes at the save
    addField(fields, "护理项目");
    QCOMPARE(shownFields(fields), QStringList({"1:肤质", "2:护理项目"}));
    // Up to here the changes exist only in memory; the table still has both original fields.
    QCOMPARE(storedFields(cate), QStringList({"1|肤质", "2|过敏史"}));

    editor.SaveCategory();
    QCOMPARE(storedFields(cate), QStringList({"1|肤质", "2|护理项目"}));
    QCOMPARE(TestSql::value("select count(*) from ExtraRecord_CateFields where vhrName='临时'").toInt(), 0);
    // The new field took its stored id; the kept one its own.
    QCOMPARE(fields->At(0).intID, a);
    // The save writes the new row's id back into the memory copy, so a later save can find the row
    // it belongs to.
    QCOMPARE(fields->At(1).intID,
             TestSql::value("select intID from ExtraRecord_CateFields where vhrName='护理项目'").toInt());
    QCOMPARE(TestSql::value("select intCateID from ExtraRecord_CateFields where vhrName='护理项目'").toInt(),
             cate);
}

void tst_ExtraRecordCategories::removingAFieldClosesTheGap()
{
    const int cate = storedCategory(kMemberKind, "01", "护理记录");
    // Five fields leave some behind the removed one, so renumbering more than one row is tested.
    for (int i = 1; i <= 5; ++i)
        storedField(cate, i, QString("F%1").arg(i));
    TExtraRecordCateEditor editor(kMemberKind);
    editor.LoadCategory(cate, "01:护理记录");
    TExtraRecordFieldTable* fields = editor.Fields();
    // Row 1 is F2 at position 2. After its removal F3, F4 and F5 move from positions 3, 4, 5 to 2,
    // 3, 4.
    fields->SetCurrentRow(1);
    editor.RemoveCurrentField();
    QCOMPARE(shownFields(fields), QStringList({"1:F1", "2:F3", "3:F4", "4:F5"}));
    QCOMPARE(fields->At(fields->CurrentRow()).vhrName, QString("F1")); // removed at 2: the first
    // Row 3 is now F5, the last field, so nothing behind it needs a new number.
    fields->SetCurrentRow(3);
    editor.RemoveCurrentField();
    QCOMPARE(fields->At(fields->CurrentRow()).vhrName, QString("F4")); // removed at 4: the one before
    addField(fields, "F6");
    // F6 gets position 4, the next one after the three that are left, and not 6.
    QCOMPARE(shownFields(fields), QStringList({"1:F1", "2:F3", "3:F4", "4:F6"}));
    editor.SaveCategory();
    QCOMPARE(storedFields(cate), QStringList({"1|F1", "2|F3", "3|F4", "4|F6"}));
}

void tst_ExtraRecordCategories::movingFields()
{
    const int cate = storedCategory(kMemberKind, "01", "护理记录");
    // Stores A, B and C at positions 1 to 3.
    for (int i = 0; i < 3; ++i)
        storedField(cate, i + 1, QString(QChar('A' + i)));
    TExtraRecordCateEditor editor(kMemberKind);
    editor.LoadCategory(cate, "01:护理记录");
    TExtraRecordFieldTable* fields = editor.Fields();
    // After loading, the first field is current, so it can only go down.
    QVERIFY(!editor.Controls(true).fieldUp);
    QVERIFY(editor.Controls(true).fieldDown);
    // At the edge the move is refused with false and the order stays as it is.
    QVERIFY(!fields->MoveCurrent(-1));
    editor.MoveCurrentField(1);
    // The two neighbours swap their positions: A goes from 1 to 2 and B from 2 to 1.
    QCOMPARE(shownFields(fields), QStringList({"1:B", "2:A", "3:C"}));
    // The current row goes along with the field, so repeated moves carry the same field on.
    QCOMPARE(fields->At(fields->CurrentRow()).vhrName, QString("A"));
    editor.MoveCurrentField(1);
    QCOMPARE(shownFields(fields), QStringList({"1:B", "2:C", "3:A"}));
    QVERIFY(editor.Controls(true).fieldUp);
    QVERIFY(!editor.Controls(true).fieldDown);
    QVERIFY(!fields->MoveCurrent(1));
    editor.MoveCurrentField(-1);
    QCOMPARE(shownFields(fields), QStringList({"1:B", "2:A", "3:C"}));
    editor.SaveCategory();
    QCOMPARE(storedFields(cate), QStringList({"1|B", "2|A", "3|C"}));
}

void tst_ExtraRecordCategories::saveIsOneUnitOfWork()
{
    // The trigger lets the category and the first field through and fails on the second field. The
    // save therefore breaks off when part of it is already written, and that part has to be rolled
    // back.
    TestSql::exec("create trigger FailField before insert on ExtraRecord_CateFields when new.vhrName = '故障'"
                  " begin select raise(abort, 'disk I/O error'); end");
    TExtraRecordCateEditor editor(kMemberKind);
    editor.NewCategory("护理记录", TPickList());
    addField(editor.Fields(), "肤质");
    addField(editor.Fields(), "故障");
    QVERIFY(ErrorOf([&] { editor.SaveCategory(); }).contains("disk I/O error"));
    // Neither the category nor the field written before the error may remain.
    QCOMPARE(TestSql::value("select count(*) from ExtraRecord_Category").toInt(), 0);
    QCOMPARE(TestSql::value("select count(*) from ExtraRecord_CateFields").toInt(), 0);
    // The memory copy still describes what is not stored.
    QVERIFY(editor.IsModified());
    QVERIFY(!editor.IsChanged());
    // Ids from the failed save must not stay in the memory copy, because those rows no longer
    // exist. Both are -1, as for rows that were never stored.
    QCOMPARE(editor.Category().intID, -1);
    QCOMPARE(editor.Fields()->At(0).intID, -1);

    // With the trigger gone the same editor saves the same data, without anything being entered
    // again.
    TestSql::exec("drop trigger FailField");
    editor.SaveCategory();
    QCOMPARE(storedFields(editor.Category().intID), QStringList({"1|肤质", "2|故障"}));
}

void tst_ExtraRecordCategories::deleteTakesCategoryAndFieldsTogether()
{
    const int cate = storedCategory(kMemberKind, "01", "护理记录");
    const int field = storedField(cate, 1, "肤质");
    storedField(cate, 2, "过敏史");
    // A second category with its own field shows that the delete is limited to the chosen one.
    const int other = storedCategory(kMemberKind, "02", "皮肤检测");
    storedField(other, 1, "水分");
    const int record =
        insert("insert into ExtraRecord_Records (intOwnerID, intCateID) values (7, ?)", {cate});
    // The values are given by column position: the record, the field, then the text.
    TestSql::exec("insert into ExtraRecord_Values_varchar values (?, ?, '干性')", {record, field});

    // The delete of the category row itself fails. The fields must still be there afterwards,
    // whichever of the two the editor deletes first.
    TestSql::exec("create trigger KeepCategory before delete on ExtraRecord_Category"
                  " begin select raise(abort, 'database is locked'); end");
    TExtraRecordCateEditor editor(kMemberKind);
    editor.LoadCategory(cate, "01:护理记录");
    QVERIFY(ErrorOf([&] { editor.DeleteCategory(); }).contains("database is locked"));
    QCOMPARE(storedFields(cate), QStringList({"1|肤质", "2|过敏史"}));
    // After the failed delete the category is still loaded, so the user can try again.
    QVERIFY(editor.IsLoaded());

    TestSql::exec("drop trigger KeepCategory");
    editor.DeleteCategory();
    QVERIFY(editor.IsChanged());
    QVERIFY(!editor.IsLoaded());
    QCOMPARE(TestSql::rows("select vhrName from ExtraRecord_Category"), QStringList{"皮肤检测"});
    QCOMPARE(storedFields(cate), QStringList());
    QCOMPARE(storedFields(other), QStringList{"1|水分"});
    // Records and values stay; nothing shows them any more.
    QCOMPARE(TestSql::value("select count(*) from ExtraRecord_Values_varchar").toInt(), 1);
}

void tst_ExtraRecordCategories::controlsFollowTheState()
{
    using C = TExtraRecordCateEditor::TControls;
    // Turns the ten flags into a text of ones and zeros. QString::arg fills the lowest marker left
    // in each call and reads %10 as one marker, so the flags appear in the order of the calls.
    auto text = [](const C& c) {
        return QString("%1%2%3%4%5%6%7%8%9%10")
            .arg(c.newCategory)
            .arg(c.deleteCategory)
            .arg(c.save)
            .arg(c.cancel)
            .arg(c.categoryBox)
            .arg(c.newField)
            .arg(c.editField)
            .arg(c.fieldUp)
            .arg(c.fieldDown)
            .arg(c.categoryEdits);
    };
    // new, delete, save, cancel, box, new field, edit field, up, down, edits
    TExtraRecordCateEditor editor(kMemberKind);
    // With no category loaded only the button for a new one is enabled.
    QCOMPARE(text(editor.Controls(false)), QString("1000000000"));
    editor.NewCategory("护理记录", TPickList());
    // An unsaved new category can be saved or cancelled and can take fields. New, delete and the
    // category box are locked, so it cannot be left by accident; the field buttons are off because
    // there is no field yet.
    QCOMPARE(text(editor.Controls(false)), QString("0011010001"));
    addField(editor.Fields(), "A");
    addField(editor.Fields(), "B");
    editor.SaveCategory();
    editor.Fields()->SetCurrentRow(0);
    // After the save, new, delete and the box are back while save and cancel are off. Row 0 of two
    // fields can move down but not up.
    QCOMPARE(text(editor.Controls(true)), QString("1100111011"));
    editor.SetColNumber(3);
    // One changed value is enough to turn the first five flags round: 11001 becomes 00110. The
    // field flags do not change.
    QCOMPARE(text(editor.Controls(true)), QString("0011011011"));
}

void tst_ExtraRecordCategories::managerWindow()
{
    const int cate = storedCategory(kMemberKind, "01", "护理记录");
    storedField(cate, 1, "肤质");
    // Kind 2 is not the default, so the grid has to show its own text for it below.
    storedField(cate, 2, "体重", 2);
    Tfm_ExtraRecordCateMgr mgr(kMemberKind);
    mgr.Init(cate);
    // The widgets are found by object name. findChild gives null for a name that does not exist,
    // so renaming a widget in the window means changing it here too.
    auto* box = mgr.findChild<QComboBox*>("ComboBox_CateSet");
    auto* grid = mgr.findChild<QTableView*>("DBGridEh_Fields");
    auto* save = mgr.findChild<QPushButton*>("Btn_Save");
    auto* newCate = mgr.findChild<QPushButton*>("Btn_NewCate");
    auto* newName = mgr.findChild<QLineEdit*>("Edit_NewCateName");
    QCOMPARE(box->currentText(), QString("01:护理记录"));
    QCOMPARE(mgr.findChild<QLineEdit*>("DBEditEh_Name")->text(), QString("护理记录"));
    QCOMPARE(mgr.findChild<QLineEdit*>("DBEditEh_WWidth")->text(), QString("400"));
    QCOMPARE(grid->model()->rowCount(), 2);
    QCOMPARE(grid->model()->index(1, TExtraRecordFieldTable::ColKind).data().toString(), QString("数字"));
    QVERIFY(!save->isEnabled());
    QVERIFY(box->isEnabled());
    mgr.resize(640, 560);
    // The picture is only for looking at. The result of save is not checked, so the test does not
    // depend on the file being written.
    mgr.grab().save("/tmp/h59cate/cate_mgr.png");
    // The moved field stays current in the grid.
    mgr.findChild<QPushButton*>("Btn_FieldOrderDown")->click();
    // The click moved the first field from row 0 to row 1, and the selection went with it.
    QCOMPARE(grid->currentIndex().row(), 1);
    QCOMPARE(grid->currentIndex().siblingAtColumn(TExtraRecordFieldTable::ColName).data().toString(),
             QString("肤质"));
    // Now the last of two fields is current, so the two direction buttons have changed roles.
    QVERIFY(mgr.findChild<QPushButton*>("Btn_FieldOrderUp")->isEnabled());
    QVERIFY(!mgr.findChild<QPushButton*>("Btn_FieldOrderDown")->isEnabled());
    QVERIFY(save->isEnabled());
    // Cancel asks before it drops changes, so the answer must be ready before the click.
    m_messenger->scriptAnswers({IMessenger::Yes});
    mgr.findChild<QPushButton*>("Btn_Cancel")->click(); // back to the stored order
    QCOMPARE(grid->model()->index(0, TExtraRecordFieldTable::ColName).data().toString(), QString("肤质"));
    QVERIFY(!save->isEnabled());

    newName->setText("护理记录");
    newCate->click();
    // The name is taken, so the window shows the error as a message and makes no new category.
    QCOMPARE(m_messenger->messages, QStringList{"已存在同名的种类"});
    newName->setText("皮肤检测");
    newCate->click();
    QCOMPARE(box->currentText(), QString("02:皮肤检测"));
    // The name field is emptied once the category was made, and the grid starts without fields.
    QCOMPARE(newName->text(), QString());
    QCOMPARE(grid->model()->rowCount(), 0);
    QVERIFY(save->isEnabled());
    // Until the new category is saved or cancelled, no other can be chosen or made.
    QVERIFY(!box->isEnabled());
    QVERIFY(!newCate->isEnabled());

    // A field through the field dialog, each of its pages looked at.
    auto timer = whenModal<Tfm_ExtraRecordCateFieldInput>([](Tfm_ExtraRecordCateFieldInput* dialog) {
        // This runs while the click on Btn_NewField further down is waiting for the field dialog,
        // so it has to be set up before that click.
        auto* kind = dialog->findChild<QComboBox*>("DBComboBoxEh_FieldType");
        auto* pages = dialog->findChild<QStackedWidget*>("Notebook");
        type(dialog->findChild<QLineEdit*>("DBEditEh_Name"), "皮肤状况");
        const QStringList names{"ShortString", "Image", "Empty"};
        // Each kind belongs to the page name at the same place in the list above, for example 6 to
        // ShortString.
        const QList<int> kinds{6, 7, 4};
        for (int i = 0; i < kinds.size(); ++i) {
            // The entry is found by its data value and not by its position, so the order of
            // entries in the box does not matter here.
            kind->setCurrentIndex(kind->findData(kinds.at(i)));
            QCOMPARE(pages->currentWidget()->objectName(), names.at(i));
            dialog->grab().save(QString("/tmp/h59cate/field_%1.png").arg(names.at(i)));
        }
        // Sets the kind back to 1 after looking at the pages, so the field is saved with that kind
        // and not with the last one tried.
        kind->setCurrentIndex(kind->findData(1));
        dialog->grab().save("/tmp/h59cate/field_ShortText.png");
        dialog->findChild<QPushButton*>("Btn_Save")->click();
    });
    // The click returns only after the field dialog has closed, so the new row can be checked
    // straight away.
    mgr.findChild<QPushButton*>("Btn_NewField")->click();
    QCOMPARE(grid->model()->rowCount(), 1);
    QCOMPARE(grid->model()->index(0, TExtraRecordFieldTable::ColName).data().toString(), QString("皮肤状况"));
    mgr.grab().save("/tmp/h59cate/cate_mgr_new.png");

    m_messenger->scriptAnswers({IMessenger::Yes});
    save->click();
    // Only the last question is compared, because the earlier cancel has left its own question in
    // the record.
    QCOMPARE(m_messenger->questions.last(), QString("确定保存当前附加项目种类设置 ?"));
    const int stored =
        TestSql::value("select intID from ExtraRecord_Category where vhrName='皮肤检测'").toInt();
    QVERIFY(stored > 0);
    // The entry had id 0 while it was unsaved. After the save the box holds the stored id.
    QCOMPARE(box->currentData().toInt(), stored);
    QCOMPARE(storedFields(stored), QStringList{"1|皮肤状况"});
    QVERIFY(box->isEnabled());
    QVERIFY(!save->isEnabled());
}

void tst_ExtraRecordCategories::closingAsksToSave()
{
    {
        // The block destroys the first window before the second one is made, so the two do not
        // exist side by side.
        Tfm_ExtraRecordCateMgr mgr(kMemberKind);
        // With 0 no stored category is asked for; the table is empty here anyway.
        mgr.Init(0);
        mgr.findChild<QLineEdit*>("Edit_NewCateName")->setText("护理记录");
        mgr.NewCategory();
        m_messenger->scriptAnswers({IMessenger::No});
        mgr.reject();
        // The question is asked exactly once, and the answer No closes the window without writing
        // anything.
        QCOMPARE(m_messenger->questions, QStringList{"当前种类设置已被改动过是否在退出前保存修改 ?"});
        QVERIFY(!mgr.Editor()->IsChanged());
    }
    QCOMPARE(TestSql::value("select count(*) from ExtraRecord_Category").toInt(), 0);

    Tfm_ExtraRecordCateMgr mgr(kMemberKind);
    mgr.Init(0);
    mgr.findChild<QLineEdit*>("Edit_NewCateName")->setText("护理记录");
    mgr.NewCategory();
    // A value being edited is saved with the rest.
    type(mgr.findChild<QLineEdit*>("DBEditEh_Name"), "表");
    m_messenger->scriptAnswers({IMessenger::Yes});
    mgr.reject();
    QVERIFY(mgr.Editor()->IsChanged());
    // The stored name ends with the character typed last, though the edit was never left and no
    // save button was pressed. Closing with Yes must therefore take over the open edit before it
    // saves.
    QCOMPARE(TestSql::rows("select vhrCode, vhrName from ExtraRecord_Category"),
             QStringList{"01|护理记录表"});
}

KORVANE_TEST_MAIN(tst_ExtraRecordCategories)

} // namespace tst_ExtraRecordCategories_unit
#include "tst_ExtraRecordCategories.moc"
