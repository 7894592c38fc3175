// The extra-record list window and the input form: pages, adding, paging,
// deleting, refusals, the form's layout, pictures and check lists, and the
// ways in (member controller, window 613, member list).
#include "core/DMSys.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "core/ui/FrozenColumns.h"
#include "core/vx_StrTools.h"
#include "members/DM_Member.h"
#include "members/DM_Model_Member.h"
#include "members/ExtraRecords.h"
#include "members/MemberController.h"
#include "members/MemoryTable.h"
#include "members/dmImageOperate.h"
#include "members/tests/ExtraRecordTestData.h"
#include "members/ui/MembersWindows.h"
#include "members/ui/fmExtraRecordCateMgr.h"
#include "members/ui/fmExtraRecordInput.h"
#include "members/ui/fmExtraRecordList.h"
#include "members/ui/frmMemberList.h"

#include "core/testsupport/TestRegistry.h"
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QtTest>
#include <memory>

namespace tst_ExtraRecordWindows_unit {

using namespace ExtraRecordTest;

namespace {

// The moment dm_Common's clock handler reports as now, which makes the times of new records
// predictable.
const QDateTime kNow(QDate(2026, 3, 5), QTime(10, 30));

// Saves a picture of the window when KORVANE_SHOT_DIR names a folder, and otherwise does nothing.
// The widget is shown and pending events are handled first, so that the layout is finished before
// the grab.
void shot(QWidget* w, const char* name)
{
    if (const QByteArray dir = qgetenv("KORVANE_SHOT_DIR"); !dir.isEmpty()) {
        w->show();
        QApplication::processEvents();
        w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + ".png");
    }
}

// Writes bare records, without field values, directly into the database. The times start 100 days
// before kNow and go up a day each, so for the numbers used here a record made through the form is
// the newest. A list that is already open has to be reloaded to see them.
void newRecords(int owner, int category, int howMany)
{
    for (int i = 0; i < howMany; ++i)
        TestSql::exec(
            "insert into ExtraRecord_Records (intOwnerID, intCateID, dtmCreateTime) values (?, ?, ?)",
            {owner, category, kNow.addDays(-100 + i).toString("yyyy-MM-dd HH:mm:ss")});
}

// The least a field needs for a record table. The id also names its column: id 7 gives "F7", so a
// test has to use the same id in AddFieldControl.
TExtraRecordField fieldOf(int id, int kind)
{
    TExtraRecordField field;
    field.intID = id;
    field.intIndex = 1;
    field.intDataType = kind;
    return field;
}

// Typing into an edit, Chinese included.
void type(QWidget* edit, const QString& text)
{
    // insert puts the text at the cursor and replaces a selection. The control must be a
    // QLineEdit; for another widget the cast gives null.
    qobject_cast<QLineEdit*>(edit)->insert(text);
}

// Joins the page label and the record count into one text: "2/2 26" is page 2 of 2 with 26
// records.
QString state(const Tfm_ExtraRecordList& list)
{
    return list.PageIndexLabel()->text() + QLatin1Char(' ') + list.RecordCountLabel()->text();
}

} // namespace

// init builds the global modules on a temporary home and database, and the tests then drive the
// real windows. A modal form blocks the call that opens it, so its steps are handed to whenModal
// beforehand, and the results are checked afterwards in the window, in its record table and in the
// database through TestSql.
class tst_ExtraRecordWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void emptyPageAndTheCategoryEditor();
    void startingCategory_data();
    void startingCategory();
    void addingPagingAndDeleting();
    void refusals();
    void numberFieldRefusesWhatIsNoFiniteNumber_data();
    void numberFieldRefusesWhatIsNoFiniteNumber();
    void formLayout();
    void pictures_data();
    void pictures();
    void checkListShowsStoredKeys();
    void closingAsksToSave_data();
    void closingAsksToSave();
    void waysIn();

private:
    // Ends with a slash because the tests append bare file names to it.
    QString folder() const { return m_home->filePath("LocalImages/"); }
    QString pictureFile() const;

    // Holds the database and the picture folder, so it is created first and released last.
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_messenger;
};

void tst_ExtraRecordWindows::init()
{
    m_home = std::make_unique<TestHome>();
    DMSys = new TDMSys;
    // The first value is the user id; waysIn grants its rights to this user 5. The owner 5 used in
    // the list tests is a member, not this user.
    DMSys->SetCurrentUser({"5", QStringLiteral("李四"), "3", QString()});
    dm_Common = new Tdm_Common;
    // The database file is set before the data modules that are created next.
    dm_Common->SetDataBaseFile(m_home->databasePath());
    dm_Common->ClockHandler = [] { return kNow; };
    dm_DAO = new Tdm_DAO;
    dm_ImageOperate = new Tdm_ImageOperate;
    dm_ImageOperate->Start(folder(), QString());
    m_messenger = std::make_unique<ScriptedMessenger>();
}

void tst_ExtraRecordWindows::cleanup()
{
    // waysIn puts a lambda here that refers to its own local variables. It must not outlive the
    // test, even when a failed check ends that test early.
    TMemberController::ExtraRecordsWindow = nullptr;
    // From here on the objects go in the reverse order of init, and each global is set back to
    // null after its delete. The home comes last, once the modules that work on its files are
    // gone.
    m_messenger.reset();
    delete dm_ImageOperate;
    dm_ImageOperate = nullptr;
    delete dm_DAO;
    dm_DAO = nullptr;
    delete dm_Common;
    dm_Common = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
}

QString tst_ExtraRecordWindows::pictureFile() const
{
    // The file lies beside LocalImages, not in it, so it does not disturb the count of stored
    // pictures in pictures().
    const QString path = m_home->filePath("face.png");
    QImage image(200, 150, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    image.save(path);
    return path;
}

void tst_ExtraRecordWindows::emptyPageAndTheCategoryEditor()
{
    Tfm_ExtraRecordList list;
    // The arguments are the owner kind, the title, the owner's id, the right to manage categories,
    // the right to edit records and the starting category, where 0 asks for no particular one.
    list.Init(2, QStringLiteral("会员"), 5, true, true, 0);
    QCOMPARE(list.windowTitle(), QStringLiteral("[会员] 附属记录表"));
    QCOMPARE(list.Pages()->currentWidget()->objectName(), QStringLiteral("Empty"));
    QCOMPARE(
        list.EmptyText()->text(),
        QStringLiteral("当前尚未有可用的附属记录种类，可点击“管理分类”按钮定义一个新的附属记录的种类。"));
    QVERIFY(!list.CategoryBox()->isEnabled());
    QVERIFY(!list.Button(QStringLiteral("增加记录"))->isEnabled());
    QCOMPARE(state(list), QStringLiteral("0/0 0"));
    shot(&list, "extra_list_empty");

    // The category editor opens on the list; a category saved there is
    // listed and loaded when it closes.
    QWidget* editorOwner = nullptr;
    // The steps are set up before the click below, because the click returns only when the editor
    // has closed. The parent is noted in a variable while the editor is still open.
    auto editor = whenModal<Tfm_ExtraRecordCateMgr>([&](Tfm_ExtraRecordCateMgr* m) {
        editorOwner = m->parentWidget();
        m->findChild<QLineEdit*>("Edit_NewCateName")->setText(QStringLiteral("护理"));
        m->NewCategory();
        // The answer has to be queued before the call that asks, since nobody is there to press a
        // button.
        m_messenger->scriptAnswers({IMessenger::Yes});
        m->SaveCategory();
        m->close();
    });
    list.Button(QStringLiteral("管理分类"))->click();
    QCOMPARE(editorOwner, &list);
    QCOMPARE(list.Pages()->currentWidget()->objectName(), QStringLiteral("HasCate"));
    QCOMPARE(list.CategoryBox()->currentText(), QStringLiteral("01:护理"));
    // With a category but no records the label reads page 1 of 0; with no category at all it read
    // "0/0".
    QCOMPARE(state(list), QStringLiteral("1/0 0"));
    QVERIFY(list.Button(QStringLiteral("增加记录"))->isEnabled());
    // Adding needs only a category, while changing a record also needs a record to change.
    QVERIFY(!list.Button(QStringLiteral("修改记录"))->isEnabled());

    // Without the right the editor is not reached.
    Tfm_ExtraRecordList readOnly;
    readOnly.Init(2, QStringLiteral("会员"), 5, false, true, 0);
    m_messenger->clear();
    // The button still reacts without the right: the click gives the message instead of opening
    // the editor.
    readOnly.Button(QStringLiteral("管理分类"))->click();
    QCOMPARE(m_messenger->messages, QStringList(QStringLiteral("当前操作者没有该操作权限")));
    QVERIFY(!QApplication::activeModalWidget());
}

void tst_ExtraRecordWindows::startingCategory_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("selected");
    // The rows name the category by a word, because its id is only known once the test has
    // inserted it.
    QTest::newRow("0 takes the first") << "none"
                                       << "01:护理";
    QTest::newRow("a listed one") << "second"
                                  << "02:检查";
    QTest::newRow("one of the shop is not listed") << "shop"
                                                   << "";
}

void tst_ExtraRecordWindows::startingCategory()
{
    QFETCH(QString, given);
    QFETCH(QString, selected);
    const int first = newCategory(2, "01", QStringLiteral("护理"));
    const int second = newCategory(2, "02", QStringLiteral("检查"));
    // It has the same code "01" as a member category, but belongs to kind 1. The list of kind 2
    // must therefore show two entries, not three.
    const int shop = newCategory(1, "01", QStringLiteral("巡检"));
    newField(first, 1, 1, QStringLiteral("项目"));
    newField(second, 1, 1, QStringLiteral("部位"));
    // Anything but "second" or "shop" becomes 0, for which the list picks its first category.
    const int id = given == "second" ? second : given == "shop" ? shop : 0;

    Tfm_ExtraRecordList list;
    list.Init(2, QStringLiteral("会员"), 5, true, true, id);
    QCOMPARE(list.CategoryBox()->count(), 2);
    QCOMPARE(list.CategoryBox()->currentText(), selected);
    // An id that is not in the list does not fall back to the first category: nothing is selected,
    // the current id is 0 and no fields are loaded.
    QCOMPARE(list.CurrentCategoryId(), selected.isEmpty() ? 0 : (given == "second" ? second : first));
    QCOMPARE(list.Fields().size(), selected.isEmpty() ? 0 : 1);
}

void tst_ExtraRecordWindows::addingPagingAndDeleting()
{
    const int cate = newCategory(2, "01", QStringLiteral("护理"));
    const int text = newField(cate, 1, 1, QStringLiteral("项目"));
    const int number = newField(cate, 2, 2, QStringLiteral("体重"), QString(), QStringLiteral("kg"));
    // Record tables name a field's column "F" plus the field's id, so the name is built from the
    // id the insert returned.
    const QString textField = "F" + QString::number(text);
    // These must not be counted: the list of member 5 starts at "1/0 0" although the category
    // already holds three records.
    newRecords(6, cate, 3); // another member's

    Tfm_ExtraRecordList list;
    list.Init(2, QStringLiteral("会员"), 5, true, true, cate);
    QCOMPARE(state(list), QStringLiteral("1/0 0"));

    // The first record: the form starts on a new record of now.
    auto form = whenModal<Tfm_ExtraRecordInput>([&](Tfm_ExtraRecordInput* f) {
        QCOMPARE(f->CreateTimeEdit()->text(), QStringLiteral("2026-03-05 10:30"));
        // A new record can be saved at once, while an existing one must be changed first, as
        // refusals() shows.
        QVERIFY(f->SaveButton()->isEnabled());
        type(f->FieldControl(textField), QStringLiteral("面部护理"));
        QTest::keyClicks(f->FieldControl("F" + QString::number(number)), QStringLiteral("52.5"));
        f->SaveButton()->click();
    });
    list.Button(QStringLiteral("增加记录"))->click();
    QCOMPARE(state(list), QStringLiteral("1/1 1"));
    QCOMPARE(TestSql::rows("select intOwnerID, dtmCreateTime from ExtraRecord_Records where intOwnerID=5"),
             QStringList("5|2026-03-05 10:30:00"));
    // Values go to a table chosen by the field's kind: the text to the varchar table, the weight
    // to the number table.
    QCOMPARE(TestSql::rows("select vhrValue from ExtraRecord_Values_varchar"),
             QStringList(QStringLiteral("面部护理")));
    QCOMPARE(TestSql::rows("select decValue from ExtraRecord_Values_Number"), QStringList("52.5"));
    const QAbstractItemModel* grid = list.Grid()->model();
    QCOMPARE(grid->headerData(1, Qt::Horizontal).toString(), QStringLiteral("记录时间"));
    // The record time stays in place when the grid scrolls sideways.
    QCOMPARE(GridFrozenCols(list.Grid()), 1);
    // The frozen part shows column 1, the record time, and hides column 2, the first field, which
    // scrolls with the rest.
    QVERIFY(!GridFrozenView(list.Grid())->isColumnHidden(1));
    QVERIFY(GridFrozenView(list.Grid())->isColumnHidden(2));
    // The model holds raw values and the column's delegate does the formatting, so the text a user
    // sees has to be asked from the delegate.
    auto shown = [&](int column) {
        const QModelIndex index = grid->index(0, column);
        return static_cast<QStyledItemDelegate*>(list.Grid()->itemDelegateForIndex(index))
            ->displayText(index.data(), QLocale());
    };
    QCOMPARE(shown(1), QStringLiteral("2026-03-05 10:30"));
    QCOMPARE(shown(3), QStringLiteral("52.5"));
    QCOMPARE(MemoryTable::Value(list.Records(), 0, textField).toString(), QStringLiteral("面部护理"));
    // After saving, the row in the window carries the id the database gave it.
    QVERIFY(MemoryTable::Value(list.Records(), 0, "intID").toInt() > 0);

    // 25 fill one page; the 26th opens page 2 with one record.
    newRecords(5, cate, 24);
    list.GoToPage(0);
    QCOMPARE(state(list), QStringLiteral("1/1 25"));
    QVERIFY(!list.Button(QStringLiteral("下页"))->isEnabled());
    form = whenModal<Tfm_ExtraRecordInput>([&](Tfm_ExtraRecordInput* f) {
        type(f->FieldControl(textField), QStringLiteral("第26条"));
        f->SaveButton()->click();
    });
    list.Button(QStringLiteral("增加记录"))->click();
    // The list moves to the page of the new record: 26 records at 25 a page make 2 pages, and the
    // second holds 1.
    QCOMPARE(state(list), QStringLiteral("2/2 26"));
    QCOMPARE(list.Records()->rowCount(), 1);
    QCOMPARE(MemoryTable::Value(list.Records(), 0, textField).toString(), QStringLiteral("第26条"));
    QVERIFY(list.Button(QStringLiteral("首页"))->isEnabled());
    QVERIFY(list.Button(QStringLiteral("上页"))->isEnabled());
    // On the last page the ways back are enabled and the jump to the end is not.
    QVERIFY(!list.Button(QStringLiteral("尾页"))->isEnabled());
    shot(&list, "extra_list_hascate");

    // A cancelled new record leaves nothing.
    form = whenModal<Tfm_ExtraRecordInput>([](Tfm_ExtraRecordInput* f) { f->CancelButton()->click(); });
    list.Button(QStringLiteral("增加记录"))->click();
    QCOMPARE(state(list), QStringLiteral("2/2 26"));
    QCOMPARE(list.Records()->rowCount(), 1);

    // Deleting asks; No keeps the record, Yes deletes it and goes back a
    // page when this one is empty.
    m_messenger->scriptAnswers({IMessenger::No, IMessenger::Yes});
    list.Button(QStringLiteral("删除记录"))->click();
    QCOMPARE(state(list), QStringLiteral("2/2 26"));
    list.Button(QStringLiteral("删除记录"))->click();
    QCOMPARE(m_messenger->questions, QStringList(2, QStringLiteral("确定删除当前记录 ?")));
    // The only record of page 2 is gone, so the list falls back to page 1, which is full with 25.
    QCOMPARE(state(list), QStringLiteral("1/1 25"));
    QCOMPARE(list.Records()->rowCount(), 25);
    QCOMPARE(TestSql::value("select count(*) from ExtraRecord_Records where intOwnerID=5").toInt(), 25);
    // Deleting a record must also remove its field values, or they would stay behind without an
    // owner.
    QCOMPARE(TestSql::value("select count(*) from ExtraRecord_Values_varchar where vhrValue=?",
                            {QStringLiteral("第26条")})
                 .toInt(),
             0);
}

void tst_ExtraRecordWindows::refusals()
{
    const int bare = newCategory(2, "01", QStringLiteral("空种类"));
    // Modifying needs a record, so one is written directly. Without it the missing fields would
    // not be what stops ModifyRecord.
    newRecords(5, bare, 1);
    Tfm_ExtraRecordList list;
    list.Init(2, QStringLiteral("会员"), 5, true, true, bare);
    list.Button(QStringLiteral("增加记录"))->click();
    list.ModifyRecord();
    // Adding and modifying are both refused with the same text, hence the message twice.
    QCOMPARE(m_messenger->messages, QStringList(2, QStringLiteral("该附属记录种类尚未定义有效的字段")));

    // Without the right to edit records.
    const int cate = newCategory(2, "02", QStringLiteral("护理"));
    const QString field = "F" + QString::number(newField(cate, 1, 1, QStringLiteral("项目")));
    Tfm_ExtraRecordList readOnly;
    // This time categories may be managed but records may not be edited, the reverse of the window
    // tried in emptyPageAndTheCategoryEditor.
    readOnly.Init(2, QStringLiteral("会员"), 5, true, false, cate);
    m_messenger->clear();
    readOnly.Button(QStringLiteral("增加记录"))->click();
    QCOMPARE(m_messenger->messages, QStringList(QStringLiteral("当前操作者没有该操作权限")));
    // The window refuses to add, so the record is written directly and then loaded with GoToPage.
    newRecords(5, cate, 1);
    readOnly.GoToPage(0);
    m_messenger->clear();
    readOnly.Button(QStringLiteral("删除记录"))->click();
    QCOMPARE(m_messenger->messages, QStringList(QStringLiteral("当前操作这没有该操作权限")));
    // The right is checked before the confirmation, so the user is not asked about a deletion that
    // cannot happen.
    QCOMPARE(m_messenger->questions, QStringList());

    // The form shows the record and takes changes, but refuses to save.
    m_messenger->clear();
    bool stillOpen = false;
    auto form = whenModal<Tfm_ExtraRecordInput>([&](Tfm_ExtraRecordInput* f) {
        // An existing record opens with Save disabled, and the first change enables it, even
        // without the right to save.
        QVERIFY(!f->SaveButton()->isEnabled());
        type(f->FieldControl(field), QStringLiteral("改"));
        QVERIFY(f->SaveButton()->isEnabled());
        f->SaveButton()->click();
        // Noted while the form is open and checked after the click returns; Cancel then closes the
        // form so that the click can return.
        stillOpen = f->isVisible();
        f->CancelButton()->click();
    });
    readOnly.Button(QStringLiteral("修改记录"))->click();
    QVERIFY(stillOpen);
    QCOMPARE(m_messenger->messages, QStringList(QStringLiteral("当前操作者没有该操作权限")));
    QCOMPARE(TestSql::value("select count(*) from ExtraRecord_Values_varchar").toInt(), 0);
    // The text typed in the form reaches neither the database nor the list's own record table.
    QVERIFY(MemoryTable::Value(readOnly.Records(), 0, field).isNull());
}

void tst_ExtraRecordWindows::numberFieldRefusesWhatIsNoFiniteNumber_data()
{
    QTest::addColumn<QString>("typed");
    // "inf", "-inf" and "nan" are texts Qt's number conversion accepts, so a successful conversion
    // alone does not prove a usable number. 1e400 is beyond the range of a double, and "12a" is no
    // number at all.
    for (const char* typed : {"inf", "-inf", "nan", "1e400", "12a"})
        QTest::newRow(typed) << QString::fromLatin1(typed);
}

void tst_ExtraRecordWindows::numberFieldRefusesWhatIsNoFiniteNumber()
{
    QFETCH(QString, typed);
    const int cate = newCategory(2, "01", QStringLiteral("护理"));
    const int number = newField(cate, 1, 2, QStringLiteral("体重"));
    Tfm_ExtraRecordList list;
    list.Init(2, QStringLiteral("会员"), 5, true, true, cate);
    bool stillOpen = false;
    auto form = whenModal<Tfm_ExtraRecordInput>([&](Tfm_ExtraRecordInput* f) {
        // The control lets these characters in; the refusal comes when saving, and its message
        // quotes the text exactly as typed.
        QTest::keyClicks(f->FieldControl("F" + QString::number(number)), typed);
        f->SaveButton()->click();
        stillOpen = f->isVisible();
        f->CancelButton()->click();
    });
    list.Button(QStringLiteral("增加记录"))->click();
    QVERIFY(stillOpen);
    QCOMPARE(m_messenger->messages, QStringList(QStringLiteral("'%1' 不是有效的数值").arg(typed)));
    // The number is checked before anything is written: no record row is left behind without its
    // value.
    QCOMPARE(TestSql::value("select count(*) from ExtraRecord_Records").toInt(), 0);
    QCOMPARE(TestSql::value("select count(*) from ExtraRecord_Values_Number").toInt(), 0);
}

void tst_ExtraRecordWindows::formLayout()
{
    // The third employee is marked as deleted and must not appear among the choices of F2.
    TestSql::exec(
        "insert into Employee (vhrCode, vhrName, bitIsDel) values ('01', '张三', 0), ('02', '李四', 0),"
        " ('03', '离职', 1)");
    QStandardItemModel records;
    Tfm_ExtraRecordInput form;
    form.Bind(&records, 400, 300, 2);
    QCOMPARE(form.EditArea()->size(), QSize(400, 300));
    // The fields are laid out in the order of these calls, not by id: F5 is added before F4 and so
    // stands above it.
    form.AddFieldControl(1, 1, 0, 0, QString(), QString(), "F1", QStringLiteral("项目"));
    form.AddFieldControl(2, 1, 0, 0, "[{Employee}]", QString(), "F2", QStringLiteral("美容师"));
    form.AddFieldControl(3, 4, 0, 0, QString(), QString(), "F3", QStringLiteral("说明"));
    form.AddFieldControl(5, 2, 0, 0, QString(), QStringLiteral("毫克每千克体重每日"), "F5",
                         QStringLiteral("剂量"));
    // Items arrive in their stored form. The plus sign stands for a space, so "a+b" has to appear
    // as "a b".
    form.AddFieldControl(4, 1, 0, 0, "a+b&" + Tvx_StrTools::UrlEncode(QStringLiteral("脸"), true), QString(),
                         "F4", QStringLiteral("一二三四五六"));
    form.AddFieldControl(6, 3, 0, 0, QString(), QString(), "F6", QStringLiteral("复诊"));
    form.AddFieldControl(7, 7, 90, 120, QString(), QString(), "F7", QStringLiteral("照片"));
    form.AddFieldControl(8, 6, 0, 0,
                         "1," + Tvx_StrTools::UrlEncode(QStringLiteral("脸"), true) + "&2," +
                             Tvx_StrTools::UrlEncode(QStringLiteral("手"), true),
                         QString(), "F8", QStringLiteral("部位"));

    // Positions are relative to the control's parent, so the expected numbers are those of the
    // form's editing area.
    auto at = [&](const char* name) { return form.FieldControl(name)->geometry(); };
    // Two short texts share the first row, one cell each.
    QCOMPARE(at("F1").topLeft(), QPoint(80, 10));
    // The 400 pixels less 16 in reserve give two cells of 192. Within a cell the control starts
    // after a margin of 10 and a label of 70, so F1 stands at x 80 and F2 at 272. Each is 192 - 90
    // = 102 wide, which leaves 10 free at the end of the cell.
    QCOMPARE(at("F2").topLeft(), QPoint((400 - 16) / 2 + 10 + 70, 10));
    QCOMPARE(at("F1").width(), (400 - 16) / 2 - 90);
    // The long text has a row of its own, reaching to the reserve.
    QCOMPARE(at("F3").topLeft(), QPoint(80, 10 + 24));
    // Across both cells F3 runs from 80 to 374, so it is 294 wide.
    QCOMPARE(at("F3").right() + 1, 400 - 16 - 10);
    // The next field starts another row; a number with a long unit takes
    // both cells, so the next field starts another row again.
    QCOMPARE(at("F5").topLeft(), QPoint(80, 10 + 24 + 48));
    QCOMPARE(at("F4").topLeft(), QPoint(80, at("F5").y() + 24));
    QCOMPARE(at("F6").topLeft(), QPoint((400 - 16) / 2 + 10 + 70, at("F4").y()));
    QVERIFY(form.UnitLabel("F5")->x() > at("F5").right());
    // A picture and a check list share a row.
    QCOMPARE(at("F7").topLeft(), QPoint(80, at("F6").y() + 24));
    QCOMPARE(at("F8").y(), at("F7").y());
    // The rows are F1 with F2, F3, F5, F4 with F6, and F7 with F8.
    QCOMPARE(form.RowCount(), 5);
    QCOMPARE(form.FirstControl(), form.FieldControl("F1"));

    // Labels keep their first ten bytes.
    QCOMPARE(form.FieldLabel("F4")->text(), QStringLiteral("一二三四五"));
    QCOMPARE(form.FieldLabel("F1")->text(), Tvx_StrTools::PadText(QStringLiteral("项目"), 10, 2, ' '));
    // A shorter label is filled up with spaces on the left: two characters are 4 bytes, so six
    // spaces bring it to 10.
    QCOMPARE(form.FieldLabel("F1")->text(), QStringLiteral("      项目"));
    // Choices: the live employees as code "." name; items URL-decoded.
    auto* employees = qobject_cast<QComboBox*>(form.FieldControl("F2"));
    QStringList choices;
    for (int i = 0; i < employees->count(); ++i)
        choices << employees->itemText(i);
    QCOMPARE(choices, QStringList({QStringLiteral("01.张三"), QStringLiteral("02.李四")}));
    auto* items = qobject_cast<QComboBox*>(form.FieldControl("F4"));
    QCOMPARE(items->itemText(0), QStringLiteral("a b"));
    QCOMPARE(items->itemText(1), QStringLiteral("脸"));
    QCOMPARE(qobject_cast<QListWidget*>(form.FieldControl("F8"))->item(1)->text(), QStringLiteral("手"));
    shot(&form, "extra_input_form");
}

void tst_ExtraRecordWindows::pictures_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("oldKept");
    QTest::addColumn<bool>("newKept");
    // Saving drops the old picture file and cancelling drops the new one, so at most one file is
    // left. Clearing and saving leaves none.
    QTest::newRow("replace and save") << "replace" << true << false << true;
    QTest::newRow("replace and cancel") << "replace" << false << true << false;
    QTest::newRow("clear and save") << "clear" << true << false << false;
    QTest::newRow("clear and cancel") << "clear" << false << true << false;
}

void tst_ExtraRecordWindows::pictures()
{
    QFETCH(QString, action);
    QFETCH(bool, save);
    QFETCH(bool, oldKept);
    QFETCH(bool, newKept);

    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QString old;
    // Stores the picture and puts the name it was stored under into old; the record keeps that
    // name, not a path.
    dm_ImageOperate->SaveImage(image, old);
    const QList<TExtraRecordField> fields{fieldOf(7, 7)};
    // Created without a parent, so the unique_ptr is the sole owner.
    std::unique_ptr<QStandardItemModel> records(TExtraRecords::CreateRecordTable(fields, nullptr));
    MemoryTable::Append(records.get(), {{"intID", 3}, {"dtmCreateTime", kNow}, {"F7", old}});
    Tfm_ExtraRecordInput form;
    form.Bind(records.get(), 400, 300, 2);
    form.AddFieldControl(7, 7, 90, 120, QString(), QString(), "F7", QStringLiteral("照片"));
    QList<QVariantMap> posted;
    // Runs only when the form saves. No database record stands behind this form, so the posted
    // values are just collected.
    form.OnPost = [&](QVariantMap& record) { posted << record; };

    QString added;
    auto modal = whenModal<Tfm_ExtraRecordInput>([&](Tfm_ExtraRecordInput* f) {
        QVERIFY(f->Pictures().at(0).Image->isVisibleTo(f));
        if (action == "replace") {
            // The 0 is the position in Pictures(), not the field's id.
            f->UsePictureFile(0, pictureFile());
            // Choosing a file stores a copy at once, so the field already has a new name before
            // saving. That is why cancelling has a file to remove.
            added = f->Value("F7").toString();
        } else {
            f->ClearPicture(0);
            QVERIFY(!f->Pictures().at(0).Image->isVisibleTo(f));
        }
        (save ? f->SaveButton() : f->CancelButton())->click();
    });
    // EditRecord runs the form on row 0 and returns true only if the record was saved.
    QCOMPARE(form.EditRecord(0, true), save);
    QCOMPARE(posted.size(), save ? 1 : 0);
    QCOMPARE(QFile::exists(folder() + old), oldKept);
    if (action == "replace") {
        QVERIFY(Tdm_ImageOperate::IsStoredName(added));
        QCOMPARE(QFile::exists(folder() + added), newKept);
    }
    // Counting the whole folder also finds files left under a name the test does not know.
    QCOMPARE(QDir(folder()).entryList(QDir::Files).size(), (oldKept ? 1 : 0) + (newKept ? 1 : 0));
    const QString held = MemoryTable::Value(records.get(), 0, "F7").toString();
    // After cancelling the record still holds the old name; after saving it holds the new name, or
    // nothing if the picture was cleared.
    QCOMPARE(held, oldKept ? old : newKept ? added : QString());
    QVERIFY(form.PendingImages().isEmpty());
}

void tst_ExtraRecordWindows::checkListShowsStoredKeys()
{
    const QList<TExtraRecordField> fields{fieldOf(8, 6)};
    std::unique_ptr<QStandardItemModel> records(TExtraRecords::CreateRecordTable(fields, nullptr));
    // The stored value lists the ticked keys with a comma before and after each, so a search for
    // ",2," cannot hit key 12.
    MemoryTable::Append(records.get(), {{"intID", 3}, {"F8", ",2,"}});
    Tfm_ExtraRecordInput form;
    form.Bind(records.get(), 400, 300, 2);
    // The keys are 1, 2 and 4. Ticks go by key and not by position: key 2 is the second entry, so
    // only that one is ticked.
    form.AddFieldControl(8, 6, 0, 0, "1,%C1%B3&2,%CA%D6&4,%CD%C8", QString(), "F8", QStringLiteral("部位"));
    form.OnPost = [](QVariantMap&) {};
    QStringList ticks;
    auto modal = whenModal<Tfm_ExtraRecordInput>([&](Tfm_ExtraRecordInput* f) {
        auto* box = qobject_cast<QListWidget*>(f->FieldControl("F8"));
        for (int i = 0; i < box->count(); ++i)
            ticks << (box->item(i)->checkState() == Qt::Checked ? "x" : "-");
        QVERIFY(!f->SaveButton()->isEnabled());
        // Ticking the first entry adds key 1 in front, giving ",1,2,", and counts as the change
        // that enables Save.
        box->item(0)->setCheckState(Qt::Checked);
        QCOMPARE(f->Value("F8").toString(), QStringLiteral(",1,2,"));
        f->SaveButton()->click();
    });
    QVERIFY(form.EditRecord(0, true));
    QCOMPARE(ticks, QStringList({"-", "x", "-"}));
    QCOMPARE(MemoryTable::Value(records.get(), 0, "F8").toString(), QStringLiteral(",1,2,"));
}

void tst_ExtraRecordWindows::closingAsksToSave_data()
{
    // The answer travels as an int and is turned back into a button when it is queued in the test.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saved");
    QTest::newRow("yes saves") << int(IMessenger::Yes) << true;
    QTest::newRow("no drops the change") << int(IMessenger::No) << false;
}

void tst_ExtraRecordWindows::closingAsksToSave()
{
    QFETCH(int, answer);
    QFETCH(bool, saved);
    TExtraRecordField text = fieldOf(9, 1);
    std::unique_ptr<QStandardItemModel> records(TExtraRecords::CreateRecordTable({text}, nullptr));
    MemoryTable::Append(records.get(), {{"intID", 3}, {"F9", "old"}});
    Tfm_ExtraRecordInput form;
    form.Bind(records.get(), 400, 300, 2);
    form.AddFieldControl(9, 1, 0, 0, QString(), QString(), "F9", QStringLiteral("项目"));
    int posts = 0;
    form.OnPost = [&](QVariantMap&) { ++posts; };
    // Queued before the form runs, because closing a changed form asks its question from within
    // close().
    m_messenger->scriptAnswers({IMessenger::Button(answer)});
    auto modal = whenModal<Tfm_ExtraRecordInput>([&](Tfm_ExtraRecordInput* f) {
        // insert replaces the selected text. The saved value is expected to be the new character
        // alone, so the form has to open with the old text selected.
        type(f->FieldControl("F9"), QStringLiteral("新"));
        f->close();
    });
    QCOMPARE(form.EditRecord(0, true), saved);
    QCOMPARE(m_messenger->questions, QStringList(QStringLiteral("记录已被修改过是是否在关闭前进行保存 ?")));
    // Yes goes through the same OnPost as the Save button; No closes without calling it and leaves
    // the row as it was.
    QCOMPARE(posts, saved ? 1 : 0);
    QCOMPARE(MemoryTable::Value(records.get(), 0, "F9").toString(),
             saved ? QStringLiteral("新") : QStringLiteral("old"));
}

void tst_ExtraRecordWindows::waysIn()
{
    // The controller and its two data modules are needed in this test only, so they are made here
    // and not in init.
    DM_Member = new TDM_Member;
    DM_Model_Member = new TDM_Model_Member;
    MemberController = new TMemberController;
    // A failed check returns from the test early, and the guard still deletes the modules. It is
    // declared before the windows below, so those are destroyed first, while the modules still
    // exist.
    const auto modules = qScopeGuard([] {
        delete MemberController;
        MemberController = nullptr;
        delete DM_Model_Member;
        DM_Model_Member = nullptr;
        delete DM_Member;
        DM_Member = nullptr;
    });
    // Categories: 329 writes; records: 330 read only; the shop's 614 none,
    // 615 writes.
    TestSql::exec("insert into BasicData_UserPurview (intPurviewID, intUserID, bitRefuse, bitWrite) values"
                  " (329, 5, 0, 1), (330, 5, 0, 0), (615, 5, 0, 1)");
    QMap<int, TWindowOpener> openers;
    // Registration hands each opener to this callback together with its window id. It also fills
    // the controller's ExtraRecordsWindow, which cleanup has set to null after the previous test.
    RegisterMembersWindows([&](int id, TWindowOpener opener) { openers.insert(id, opener); });
    QVERIFY(openers.contains(613));
    QVERIFY(bool(TMemberController::ExtraRecordsWindow));

    // The real list on the member's remembered category; the category
    // chosen there is remembered.
    const int first = newCategory(2, "01", QStringLiteral("护理"));
    const int second = newCategory(2, "02", QStringLiteral("检查"));
    newField(first, 1, 1, QStringLiteral("项目"));
    MemberController->SetExtraRecordDefaultCate(first);
    QString title;
    auto modal = whenModal<Tfm_ExtraRecordList>([&](Tfm_ExtraRecordList* list) {
        title = list->windowTitle();
        // Picks the second category by hand; closing the list must hand that choice back to the
        // controller.
        list->CategoryBox()->setCurrentIndex(1);
        list->close();
    });
    MemberController->ShowMemberExtraRecords(8);
    QCOMPARE(title, QStringLiteral("[会员] 附属记录表"));
    QCOMPARE(MemberController->GetExtraRecordDefaultCate(), second);
    // The choice is also written to the stored profile, not just kept in memory.
    QCOMPARE(TestSql::value("select vhrValue from BasicData_SystemProfile where intID=619").toInt(), second);

    // What each way in hands the list.
    QList<QVariantList> calls;
    // From here on a recorder stands in for the real list, so the arguments can be compared
    // without opening a window. The category comes by reference: the list below keeps the value it
    // came with, and 77 plays the user's new choice.
    TMemberController::ExtraRecordsWindow = [&](int kind, const QString& owner, int id, bool manage,
                                                bool edit, int& category) {
        calls << QVariantList{kind, owner, id, manage, edit, category};
        category = 77;
    };
    MemberController->ShowMemberExtraRecords(8);
    // The shop remembers its category in DMSys, apart from the one the controller keeps for
    // members.
    DMSys->SetExtraRecordDefaultCate(12);
    TWindowRequest request{613, 1, QString()};
    QVERIFY(openers.value(613)(request));
    // Members have 329 with writing and 330 read only, so they may manage categories but not edit
    // records. The shop has no row for 614 and writing for 615, which gives the reverse. The shop
    // has no member behind it, so its owner id is 0.
    QCOMPARE(calls, QList<QVariantList>({{2, QStringLiteral("会员"), 8, true, false, second},
                                         {1, QStringLiteral("店铺"), 0, false, true, 12}}));
    QCOMPARE(DMSys->GetExtraRecordDefaultCate(), 77);
    // The 77 set by the recorder has come back through the reference and was stored under the
    // shop's own profile entry, 927 and not 619.
    QCOMPARE(TestSql::value("select vhrValue from BasicData_SystemProfile where intID=927").toInt(), 77);

    // The member list needs a member.
    TfrmMemberList members(0);
    QVERIFY(members.Action(QStringLiteral("会员附属记录"))->isEnabled());
    m_messenger->clear();
    members.Action(QStringLiteral("会员附属记录"))->trigger();
    QCOMPARE(m_messenger->messages, QStringList(QStringLiteral("没有选择顾客")));
    // The message replaces the window: the recorder still holds just the two earlier calls.
    QCOMPARE(calls.size(), 2);
}

KORVANE_TEST_MAIN(tst_ExtraRecordWindows)

} // namespace tst_ExtraRecordWindows_unit
#include "tst_ExtraRecordWindows.moc"
