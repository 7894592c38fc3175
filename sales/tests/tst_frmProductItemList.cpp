// The item list, its edit window and the steps frame, offscreen.
#include "core/DMSys.h"
#include "core/DM_BaseData.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "sales/ui/Fram_ProductTypeTree.h"
#include "sales/ui/Fram_SvrItemOperate.h"
#include "sales/ui/frmProductItemEdit.h"
#include "sales/ui/frmProductItemList.h"

#include "core/testsupport/TestRegistry.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace tst_frmProductItemList_unit {

// Drives the item list and the edit window through their public accessors and judges the outcome
// by what the windows show, what the tables hold and what was said or asked through the scripted
// messenger. A test mostly seeds its rows first, logs in where a right or the cost flag matters,
// and then builds the window. Work that would leave these windows, such as opening the editor,
// rebuilding lots or editing units, goes through callbacks set on the classes, so a test can count
// the calls or make them fail.
class tst_frmProductItemList : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init before and cleanup after each test function, and again for each data row,
    // so every run starts with new globals and an empty message log.
    void init();
    void cleanup();
    void readOnlyRightRefusesChanges();
    void conditionsReplaceOneAnother();
    void costColumnFollowsTheRight();
    void pickingOne();
    void pickingMany_data();
    void pickingMany();
    void recalcCodesAsksFirst();
    void newItemUnderTheRoot();
    void stepsRefusedWriteNothing();
    void badNumbersRefused_data();
    void badNumbersRefused();
    void flagsShownAsWords();
    void productLotsRebuiltFromTheList();
    void unitButtonsOpenTheDictionary();
    void caretKeysMoveBetweenBoxes();

private:
    // Only "w" grants the write right; any other text, such as "r", leaves the user read-only.
    void logIn(const QString& right104, bool showCost = false);
    // Returns the intID of the new row. The defaults give a service item that is not stopped and
    // has category 0.
    int item(const QString& code, const QString& name, int stopped = 0, int category = 0);
    QStringList codes(const TfrmProductItemList& list) const;
    // Same as item, but with intDataType 1, the kind shown by a list built with type 1.
    int product(const QString& code, const QString& name);

    // Has to outlive the globals made in init, so cleanup releases it last.
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_msg;
    // Calls that reached the stub editor; 0 after a refused command proves that no edit window was
    // asked for.
    int m_editorCalls = 0;
};

// The order matters: the DAO is bound to the connection that DMSys owns, so DMSys has to exist
// before it.
void tst_frmProductItemList::init()
{
    m_home = std::make_unique<TestHome>();
    m_msg = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    DM_BaseData = new TDM_BaseData;
    m_editorCalls = 0;
    // Stands in for the edit window. It counts the call and returns 0 at once, so a command that
    // gets this far does not wait for a user.
    TfrmProductItemList::SetEditor([this](const QString&, int, int, int, int) {
        ++m_editorCalls;
        return 0;
    });
}

// The callbacks belong to the classes, not to a window, and the tests' lambdas capture locals by
// reference. Left in place, they would reach into the next test with references to variables that
// are gone.
void tst_frmProductItemList::cleanup()
{
    TfrmProductItemList::SetEditor({});
    TfrmProductItemList::SetLotRebuilder({});
    TfrmProductItemEdit::SetUnitEditor({});
    // Taken down in the reverse order of init, so nothing outlives the connection it was bound to.
    // The pointers are nulled because they are globals that other code can test.
    delete DM_BaseData;
    DM_BaseData = nullptr;
    delete dm_DAO;
    dm_DAO = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_msg.reset();
    m_home.reset();
}

void tst_frmProductItemList::logIn(const QString& right104, bool showCost)
{
    TestSql::addUserRow(5, "收银员", QVariant(), 0, showCost ? 1 : 0);
    // A granted right is stored as -1 and a missing one as 0; reading is granted in both cases, so
    // only writing differs.
    TestSql::exec("insert into BasicData_UserPurview (intPurviewID, intUserID, bitRead, bitWrite, bitRefuse) "
                  "values (104, 5, -1, ?, 0)",
                  {right104 == "w" ? -1 : 0});
    // The user row and the right are already in the tables at this point, so they can be found
    // whenever the rights of user 5 are looked up.
    TCurrentUser u;
    u.UserID = "5";
    DMSys->SetCurrentUser(u);
}

int tst_frmProductItemList::item(const QString& code, const QString& name, int stopped, int category)
{
    TestSql::exec(
        "insert into ProductItem (vhrCode, vhrName, intDataType, bitIsStop, intProItemType, vhrShortCode) "
        "values (?, ?, 0, ?, ?, '')",
        {code, name, stopped, category});
    // The highest intID is the row just added, since ids grow and nothing else inserts between the
    // two statements.
    return TestSql::value("select max(intID) from ProductItem").toInt();
}

int tst_frmProductItemList::product(const QString& code, const QString& name)
{
    TestSql::exec("insert into ProductItem (vhrCode, vhrName, intDataType, bitIsStop, vhrShortCode) "
                  "values (?, ?, 1, 0, '')",
                  {code, name});
    return TestSql::value("select max(intID) from ProductItem").toInt();
}

// Reads the rows in the order the grid shows them. The column is looked up by name in the query
// and used on the grid's model, so the two must keep the same column layout.
QStringList tst_frmProductItemList::codes(const TfrmProductItemList& list) const
{
    QStringList out;
    const int c = list.Query()->record().indexOf("vhrCode");
    for (int r = 0; r < list.Grid()->model()->rowCount(); ++r)
        out << list.Grid()->model()->index(r, c).data().toString();
    return out;
}

void tst_frmProductItemList::readOnlyRightRefusesChanges()
{
    logIn("r");
    item("001", "剪发");
    TfrmProductItemList list(0, TfrmProductItemList::Browse);
    // A row is selected so that the refusals below come from the missing right and not from an
    // empty selection.
    list.Grid()->selectRow(0);
    list.NewItem();
    list.EditItem();
    list.StopOrStart();
    QCOMPARE(m_msg->messages, QStringList({"没有操作权限", "没有操作权限", "没有操作权限"}));
    QCOMPARE(m_editorCalls, 0);
    // Stopping an item normally asks for confirmation; no question here means the right is checked
    // before the user is asked.
    QVERIFY(m_msg->questions.isEmpty());
    QCOMPARE(TestSql::value("select bitIsStop from ProductItem").toInt(), 0);
}

// The category, the search key and the stopped switch are changed in turn on one window. A
// category and a key replace each other, while the stopped switch is combined with the key in
// force.
void tst_frmProductItemList::conditionsReplaceOneAnother()
{
    logIn("w");
    // A category of its own, so that exactly one of the three items, 002, belongs to it.
    TestSql::exec("insert into BaseData (intParentID, intType, vhrCode, vhrName, intShowNO, bitIsStoped) "
                  "values (3, 2, '00301', '烫发类', 1, 0)");
    const int cate = TestSql::value("select max(intID) from BaseData").toInt();
    item("001", "剪发");
    item("002", "烫发12", 0, cate);
    item("003", "停用", 1);
    TfrmProductItemList list(0, TfrmProductItemList::Browse);
    QCOMPARE(codes(list), QStringList({"001", "002"}));
    list.Tree()->SelectCategory(cate);
    QCOMPARE(codes(list), QStringList({"002"}));
    list.QuickSearch("剪");
    QCOMPARE(codes(list), QStringList({"001"})); // the category no longer counts
    // The quote and semicolons must be taken as plain search text: no name matches, so the list is
    // empty, and the count below still finds all three items.
    list.QuickSearch("'; delete from ProductItem; --");
    QCOMPARE(codes(list), QStringList());
    QCOMPARE(TestSql::value("select count(*) from ProductItem").toInt(), 3);
    list.SetShowStopped(true);
    QCOMPARE(codes(list), QStringList()); // still the key
    // Clearing the key leaves only the stopped switch, so 003 appears; the category chosen earlier
    // does not come back.
    list.QuickSearch("");
    QCOMPARE(codes(list), QStringList({"003"}));
    // Stopping asks first and follows the row.
    list.SetShowStopped(false);
    list.Grid()->selectRow(0);
    QCOMPARE(list.Action("停用")->text(), QString("停用"));
    // The answer has to be scripted before the call, because StopOrStart asks while it runs.
    m_msg->scriptAnswers({IMessenger::Ok});
    list.StopOrStart();
    QCOMPARE(m_msg->questions, QStringList({"确定停用该项目吗?"}));
    // 001 is now stopped and drops out of the running items, which shows that the list was
    // reloaded after the update.
    QCOMPARE(codes(list), QStringList({"002"}));
}

void tst_frmProductItemList::costColumnFollowsTheRight()
{
    for (bool showCost : {false, true}) {
        // Both passes use user 5, so the rows of the first pass are removed before logIn inserts
        // them again with the other cost flag.
        TestSql::exec("delete from BasicData_UserPurview");
        TestSql::exec("delete from BasicData_SysUser where intID=5");
        logIn("w", showCost);
        TfrmProductItemList list(0, TfrmProductItemList::Browse);
        const int cost = list.Query()->record().indexOf("decCost");
        QCOMPARE(list.Grid()->isColumnHidden(cost), !showCost);
        QVERIFY(list.Grid()->isColumnHidden(list.Query()->record().indexOf("decTotalAmount")));
        TfrmProductItemEdit edit("服务项目", TfrmProductItemEdit::NewState, 0, 0, 0);
        // The edit window is never shown, so isVisible would be false for everything in it;
        // isVisibleTo tells whether the box would appear together with its window.
        QCOMPARE(edit.CostBox()->isVisibleTo(&edit), showCost);
        QVERIFY(!edit.GlobalCodeRow()->isVisibleTo(&edit));
    }
}

void tst_frmProductItemList::pickingOne()
{
    item("001", "剪发");
    item("002", "停用", 1);
    TfrmProductItemList list(0, TfrmProductItemList::PickOne);
    QVERIFY(list.SearchBox()->isVisibleTo(&list));
    QVERIFY(!list.MultiBox()->isVisibleTo(&list));
    list.SetShowStopped(true);
    list.Grid()->selectRow(0);
    list.Pick();
    QCOMPARE(m_msg->messages, QStringList({"该项目已经停用!"}));
    // A refused pick leaves the dialog undecided: the result stays 0 and no id is handed out, so a
    // caller cannot mistake it for a choice.
    QCOMPARE(list.result(), 0);
    QCOMPARE(list.PickedId(), 0);
    list.SetShowStopped(false);
    list.Grid()->selectRow(0);
    list.Pick();
    QCOMPARE(list.result(), int(QDialog::Accepted));
    QCOMPARE(list.PickedId(), TestSql::value("select intID from ProductItem where vhrCode='001'").toInt());
}

void tst_frmProductItemList::pickingMany_data()
{
    QTest::addColumn<bool>("multi");
    QTest::newRow("multi") << true;
    QTest::newRow("single") << false;
}

// In multi mode a pick is confirmed by a message and the window stays open for the next one; in
// single mode the same pick closes it silently. The callback gets the id either way.
void tst_frmProductItemList::pickingMany()
{
    QFETCH(bool, multi);
    const int a = item("001", "剪发");
    TfrmProductItemList list(0, TfrmProductItemList::PickMany);
    QList<int> got;
    list.SetCallback([&got](int id) {
        got << id;
        return true;
    });
    list.SetMultiSelect(multi);
    // The choice is kept in the system profile, row 411, as "1" or "0", and is written as soon as
    // it is switched.
    QCOMPARE(TestSql::value("select vhrValue from BasicData_SystemProfile where intID=411").toString(),
             QString(multi ? "1" : "0"));
    // Shown for real, because the last check tells the two modes apart by whether the window is
    // still visible.
    list.show();
    list.Grid()->selectRow(0);
    list.Pick();
    QCOMPARE(got, QList<int>({a}));
    QCOMPARE(m_msg->messages, multi ? QStringList({"选择成功."}) : QStringList());
    QCOMPARE(list.isVisible(), multi);
}

void tst_frmProductItemList::recalcCodesAsksFirst()
{
    logIn("w");
    item("0009", "甲");
    item("0005", "乙");
    TfrmProductItemList list(0, TfrmProductItemList::Browse);
    m_msg->scriptAnswers({IMessenger::Cancel});
    list.RecalcCodes();
    QCOMPARE(m_msg->questions.size(), 1);
    // Cancel must leave both codes as they were.
    QCOMPARE(TestSql::rows("select vhrCode from ProductItem order by intID"), QStringList({"0009", "0005"}));
    m_msg->scriptAnswers({IMessenger::Ok});
    list.RecalcCodes();
    QCOMPARE(m_msg->messages, QStringList({"操作成功"}));
    // Numbers are given in the order of intID and not of the old codes: 0009 was added first and
    // becomes 0001, while 0005 becomes 0002.
    QCOMPARE(TestSql::rows("select vhrCode from ProductItem order by intID"), QStringList({"0001", "0002"}));
}

void tst_frmProductItemList::newItemUnderTheRoot()
{
    TfrmProductItemEdit edit("服务项目", TfrmProductItemEdit::NewState, 0, 0, 0);
    QVERIFY(edit.IsOpen());
    QVERIFY(edit.StepsGroup()->isVisibleTo(&edit));
    QVERIFY(!edit.ProductPanel()->isVisibleTo(&edit));
    const QString code = edit.CodeBox()->text();
    QVERIFY(!code.isEmpty());
    // Text committed by an input method counts as typing, whereas setText would not emit the line
    // edit's textEdited signal. The short code is then built from the initials: 洗剪吹 gives XJC.
    QInputMethodEvent typed;
    typed.setCommitString("洗剪吹");
    QApplication::sendEvent(edit.NameBox(), &typed);
    QCOMPARE(edit.ShortCodeBox()->text(), QString("XJC"));
    QVERIFY(edit.Save(false)); // 应用: the next new item follows
    QCOMPARE(edit.State(), int(TfrmProductItemEdit::NewState));
    QVERIFY(edit.CodeBox()->text() != code);
    QCOMPARE(
        TestSql::rows("select vhrCode, vhrName, vhrShortCode, intProItemType, bitIsStop from ProductItem"),
        QStringList({code + "|洗剪吹|XJC|0|0"}));
    // Puts the code of the saved item back into the window, which has already moved on to the next
    // number, to provoke a duplicate.
    edit.CodeBox()->setText(code);
    edit.NameBox()->setText("另一个");
    QVERIFY(!edit.Save(true));
    QCOMPARE(m_msg->messages, QStringList({"服务项目编号已经存在,不能重复"}));
}

// The item and its steps are saved together or not at all: one bad rate in the second step must
// keep the item row out as well.
void tst_frmProductItemList::stepsRefusedWriteNothing()
{
    TfrmProductItemEdit edit("服务项目", TfrmProductItemEdit::NewState, 0, 0, 0);
    edit.NameBox()->setText("烫发");
    TFram_SvrItemOperate* steps = edit.StepsFrame();
    for (int i = 0; i < 3; ++i)
        steps->AddStep();
    // New steps are numbered by position with two digits, so the third row reads 03 and the fourth
    // 04.
    QCOMPARE(steps->Grid()->item(2, 0)->text(), QString("03"));
    steps->AddStep();
    QCOMPARE(steps->Grid()->item(3, 0)->text(), QString("04"));
    steps->DeleteStep();
    for (int r = 0; r < 3; ++r) {
        steps->Grid()->item(r, 1)->setText(QString("步骤%1").arg(r));
        // 0 and 100 are the ends of the allowed range and both must pass; the value under test is
        // the empty rate set next.
        steps->Grid()->item(r, 2)->setText(r == 0 ? "0" : "100");
    }
    steps->Grid()->item(1, 2)->setText("");
    QVERIFY(!edit.Save(true));
    QCOMPARE(m_msg->messages, QStringList({"比例必须在0～100之间"}));
    QCOMPARE(TestSql::value("select count(*) from ProductItem").toInt(), 0);
    QCOMPARE(TestSql::value("select count(*) from SvrItemOperate").toInt(), 0);
    steps->Grid()->item(1, 2)->setText("100");
    // A step code typed with one digit is padded when saved, so 7 is stored as 07 and still sorts
    // after 02.
    steps->Grid()->item(2, 0)->setText("7");
    QVERIFY(edit.Save(true));
    QCOMPARE(TestSql::rows("select vhrCode, decRate from SvrItemOperate order by vhrCode"),
             QStringList({"01|0", "02|100", "07|100"}));
}

void tst_frmProductItemList::badNumbersRefused_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // Far longer than any number the field could hold. It is reported as not a valid number,
    // unlike the 17 nines above the limit of 99999999.99, which are reported as too large.
    const QString tooLong(10000, QChar('9'));
    for (const auto& [field, caption] : {std::pair{"price", "零售价"}, std::pair{"cost", "成本价"}}) {
        const QString c = QString::fromUtf8(caption);
        QTest::newRow(qPrintable(QString(field) + " letters")) << field << "abc"
                                                               << "“" + c + "”必须是有效的数字.";
        QTest::newRow(qPrintable(QString(field) + " -5")) << field << "-5"
                                                          << "“" + c + "”不能小于0.";
        QTest::newRow(qPrintable(QString(field) + " 1e17")) << field << "99999999999999999"
                                                            << "“" + c + "”不能大于99999999.99.";
        QTest::newRow(qPrintable(QString(field) + " 10000 chars"))
            << field << tooLong << "“" + c + "”必须是有效的数字.";
    }
}

void tst_frmProductItemList::badNumbersRefused()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    // The cost field is shown (and read) only to a user who may see costs.
    logIn("w", true);
    TfrmProductItemEdit edit("服务项目", TfrmProductItemEdit::NewState, 0, 0, 0);
    edit.NameBox()->setText("洗剪吹");
    (field == "price" ? edit.PriceBox() : edit.CostBox())->setText(typed);
    QVERIFY(!edit.Save(true));
    QCOMPARE(m_msg->messages, QStringList(message));
    QCOMPARE(TestSql::rows("select count(*) from ProductItem"), QStringList("0"));
    // A price within its range is taken.
    (field == "price" ? edit.PriceBox() : edit.CostBox())->setText("35.5");
    // The same window is used again after the refusal, so a failed save must leave it open and
    // able to save once the field is corrected.
    QVERIFY(edit.Save(true));
    QCOMPARE(TestSql::rows(field == "price" ? "select decOutPrice from ProductItem"
                                            : "select decCost from ProductItem"),
             QStringList("35.5"));
}

void tst_frmProductItemList::flagsShownAsWords()
{
    item("001", "洗剪吹");
    TestSql::exec("update ProductItem set intNotSell = 1");
    logIn("w");
    TfrmProductItemList list(0, TfrmProductItemList::Browse);
    list.show();
    const QAbstractItemModel* model = list.Grid()->model();
    // The column is found by its caption, and -1 remains if no caption matches, which the check
    // after the loop turns into a failure.
    int stop = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == "是否停用")
            stop = c;
    QVERIFY(stop >= 0);
    const QModelIndex at = model->index(0, stop);
    const auto* delegate = qobject_cast<const QStyledItemDelegate*>(list.Grid()->itemDelegateForColumn(stop));
    QVERIFY(delegate);
    // The word comes from the column's delegate, so displayText is called with the cell's value as
    // the view does when painting; an unset flag must read 否.
    QCOMPARE(delegate->displayText(at.data(), QLocale()), QString("否"));
}

void tst_frmProductItemList::productLotsRebuiltFromTheList()
{
    // The commands are offered on the product list only.
    TfrmProductItemList services(0, TfrmProductItemList::Browse);
    QVERIFY(!services.Action("重新计算当前产品入出库"));
    QVERIFY(!services.Action("重新计算所有产品入出库"));

    // Rebuilding lots is tied to right 402, separate from the item right 104 that logIn grants.
    TestSql::exec("insert into BasicData_UserPurview (intPurviewID, intUserID, bitRead, bitWrite, bitRefuse) "
                  "values (402, 5, -1, -1, 0)");
    logIn("w");
    const int first = product("P01", "洗发水");
    const int second = product("P02", "护发素");
    QList<int> rebuilt;
    QList<int> failing;
    // Reports failure for the ids in failing, so one product can be made to fail while the others
    // succeed.
    TfrmProductItemList::SetLotRebuilder([&](int id) {
        rebuilt << id;
        return !failing.contains(id);
    });
    TfrmProductItemList list(1, TfrmProductItemList::Browse);
    QVERIFY(list.Action("重新计算当前产品入出库"));
    // The second row is chosen so that a command that simply took the first product would be
    // noticed.
    list.Grid()->selectRow(1);
    list.Action("重新计算当前产品入出库")->trigger();
    QCOMPARE(rebuilt, QList<int>({second}));
    QCOMPARE(m_msg->messages, QStringList({"操作成功"}));

    // Every row, first to last; a failed product is named and the others
    // stay rebuilt.
    rebuilt.clear();
    m_msg->clear();
    failing = {first};
    list.RebuildAllLots();
    QCOMPARE(rebuilt, QList<int>({first, second}));
    QCOMPARE(m_msg->messages, QStringList({"以下产品重新计算入出库失败：P01"}));

    // Without the stock module the command says so.
    TfrmProductItemList::SetLotRebuilder({});
    m_msg->clear();
    list.Grid()->selectRow(0);
    list.RebuildCurrentLots();
    QCOMPARE(m_msg->messages, QStringList({"库存管理模块不可用，不能重新计算产品入出库"}));

    // An empty list does nothing.
    TfrmProductItemList::SetLotRebuilder([&](int id) {
        rebuilt << id;
        return true;
    });
    rebuilt.clear();
    m_msg->clear();
    // No product is stopped, so this switch empties the list without deleting anything.
    list.SetShowStopped(true);
    list.RebuildAllLots();
    list.RebuildCurrentLots();
    QVERIFY(rebuilt.isEmpty());
    QVERIFY(m_msg->messages.isEmpty());

    // A read-only operator is refused.
    TestSql::exec("update BasicData_UserPurview set bitWrite = 0 where intPurviewID = 402");
    // The rows are back, so the refusal comes from the right and not from an empty list. The
    // window was built while writing was allowed, so the right must be looked up when the command
    // runs.
    list.SetShowStopped(false);
    list.RebuildAllLots();
    QCOMPARE(m_msg->messages, QStringList({"没有操作权限"}));
    QVERIFY(rebuilt.isEmpty());
}

void tst_frmProductItemList::unitButtonsOpenTheDictionary()
{
    // Units are children of the root entry named 单位, so its id is looked up instead of being
    // assumed.
    const auto addUnit = [](const QString& code, const QString& name) {
        TestSql::exec("insert into BaseData (intParentID, vhrCode, vhrName, bitIsStoped) values "
                      "((select intID from BaseData where intParentID = 0 and vhrName = '单位'), ?, ?, 0)",
                      {code, name});
    };
    addUnit("01", "瓶");
    TfrmProductItemEdit edit("产品项目", TfrmProductItemEdit::NewState, 0, 1, 0);
    QCOMPARE(edit.UnitButton(0)->toolTip(), QString("设置单位"));
    QCOMPARE(edit.UnitButton(1)->toolTip(), QString("设置单位"));
    // No unit editor has been set yet, so the button can only say that the dictionary is not
    // available.
    edit.UnitButton(0)->click();
    QCOMPARE(m_msg->messages, QStringList({"单位字典不可用"}));

    // The dictionary adds a unit; both lists show it and keep their choice.
    edit.UnitBox()->setCurrentIndex(edit.UnitBox()->findText("瓶"));
    int opened = 0;
    TfrmProductItemEdit::SetUnitEditor([&] {
        ++opened;
        addUnit("02", "盒");
    });
    edit.UnitButton(1)->click();
    QCOMPARE(opened, 1);
    QCOMPARE(edit.UnitBox()->currentText(), QString("瓶"));
    // findText gives -1 for a missing text, and asking for more than 0 also requires another entry
    // ahead of the new unit.
    QVERIFY(edit.UnitBox()->findText("盒") > 0);
    QVERIFY(edit.UnitUpBox()->findText("盒") > 0);
}

void tst_frmProductItemList::caretKeysMoveBetweenBoxes()
{
    TfrmProductItemEdit edit("服务项目", TfrmProductItemEdit::NewState, 0, 0, 0);
    edit.show();
    // Focus is only reported for a widget in the active window, so the window must be active
    // before any focusWidget check.
    QApplication::setActiveWindow(&edit);
    QVERIFY(QTest::qWaitForWindowActive(&edit));
    QLineEdit* name = edit.NameBox();
    name->setText("剪发");
    name->setFocus();
    // Inside the text the caret moves; at the start Left goes back a box.
    name->setCursorPosition(1);
    // From position 1 this press only moves the caret to 0; the next one finds it at the start and
    // leaves the box.
    QTest::keyClick(name, Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(), name);
    QCOMPARE(name->cursorPosition(), 0);
    QTest::keyClick(name, Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(), edit.CodeBox());
    // Right at the end goes on a box; not while text is selected.
    name->setFocus();
    // Selecting all puts the caret at the end, so only the selection keeps Right from moving on.
    // That press merely clears it.
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), name);
    name->setCursorPosition(name->text().size());
    QTest::keyClick(name, Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), edit.ShortCodeBox());
}

KORVANE_TEST_MAIN(tst_frmProductItemList)

} // namespace tst_frmProductItemList_unit
#include "tst_frmProductItemList.moc"
