// The base-data dictionary: code proposals, saving rules, the branch window
// with its edit dialog, and the tree frame.
#include "core/DMSys.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/WhenModal.h"
#include "core/ui/GridFunctions.h"
#include "shell/BaseDataDict.h"
#include "shell/ui/Fram_BaseDataTree.h"
#include "shell/ui/dmSystemWin.h"
#include "shell/ui/frmBaseData.h"
#include "shell/ui/frmBaseDataEdit.h"

#include "core/testsupport/TestRegistry.h"
#include <QAction>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace tst_frmBaseData_unit {

// Tests the dictionary from the bottom up: first TBaseDataDict by itself, then the edit dialog,
// the branch window and the tree frame that work on the same BaseData table. init() gives a test,
// or one row of a data-driven test, a fresh home, a scripted messenger and a new global DMSys, and
// cleanup() takes them down again, so entries do not leak between tests. Starting rows go in
// through addEntry(), which writes SQL past the dictionary; the results are then read back through
// the dictionary, the widgets and the texts the messenger recorded. Commands that open the modal
// edit dialog need their answer armed beforehand.
class tst_frmBaseData : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void proposals_data();
    void proposals();
    void savingRules();
    void editDialogFillsShortCodeAndSaves();
    void emptyBranchAndNewEntry();
    void stoppingAndEnabling();
    void rootNodeIsProtected();
    void applyThenCancelStillRefreshes();
    void treeFrame();

private:
    // Returns the id of the new row. A stopped value of 0 means in use; the tests pass -1 for a
    // stopped entry.
    int addEntry(int parent, const QString& code, const QString& name, int stopped = 0);

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_msg;
};

void tst_frmBaseData::init()
{
    // DMSys is made last and deleted first, so it lives wholly within the lifetime of the home and
    // the messenger.
    m_home = std::make_unique<TestHome>();
    m_msg = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
}

void tst_frmBaseData::cleanup()
{
    delete DMSys;
    // The global is cleared as well, so nothing that runs between two tests finds a pointer to the
    // deleted object.
    DMSys = nullptr;
    m_msg.reset();
    m_home.reset();
}

int tst_frmBaseData::addEntry(int parent, const QString& code, const QString& name, int stopped)
{
    QSqlQuery q(DMSys->Connection());
    // The row goes in without the checks of TBaseDataDict::Save, which lets a test store codes
    // such as 001AB. Type 2 is also what NewEntry() gives its entries.
    q.prepare("INSERT INTO BaseData (intParentID, intType, vhrCode, vhrName, intShowNO, bitIsStoped) "
              "VALUES (?, 2, ?, ?, 0, ?)");
    q.addBindValue(parent);
    q.addBindValue(code);
    q.addBindValue(name);
    q.addBindValue(stopped);
    // A failed insert does not stop the test; the warning shows the SQL error behind a comparison
    // that fails later.
    if (!q.exec())
        qWarning() << q.lastError().text();
    return q.lastInsertId().toInt();
}

void tst_frmBaseData::proposals_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("proposal");
    QTest::newRow("first child") << QStringList() << "00101";
    // The number after the branch code is padded to two digits: 9 is followed by 10, giving 001 +
    // 10.
    QTest::newRow("after nine") << QStringList({"00101", "00102", "00103", "00104", "00105", "00106", "00107",
                                                "00108", "00109"})
                                << "00110";
    // A code without the branch prefix still counts by its number: 12 is followed by 13, and the
    // proposal puts the prefix in front, 00113.
    QTest::newRow("two-character code") << QStringList({"12"}) << "00113";
    // As text 00199 sorts after 001100, but by number 100 is the larger, so the next code is 001 +
    // 101.
    QTest::newRow("past 99 by number") << QStringList({"00199", "001100"}) << "001101";
    // Neither 001AB nor X9999 yields a number here, which leaves 5 as the highest and 00106 as the
    // next.
    QTest::newRow("non-numeric ignored") << QStringList({"00105", "001AB", "X9999"}) << "00106";
}

void tst_frmBaseData::proposals()
{
    QFETCH(QStringList, codes);
    QFETCH(QString, proposal);
    for (const QString& c : codes)
        addEntry(1, c, "部门" + c);
    addEntry(2, "00299", "别的分支"); // another branch does not count
    const TBaseDataDict dict(DMSys->Connection());
    QCOMPARE(dict.ProposeCode(1, "001"), proposal);
    // NewEntry() has to arrive at the same code as ProposeCode(), and it also fills in the type,
    // the parent and a GUID.
    const TBaseDataDict::TEntry e = dict.NewEntry(1, "001");
    QCOMPARE(e.Code, proposal);
    QCOMPARE(e.Type, 2);
    QCOMPARE(e.ParentId, 1);
    QVERIFY(!e.Stopped);
    // The GUID is stored as 16 upper-case hex digits, without braces or dashes.
    QVERIFY(QRegularExpression("^[0-9A-F]{16}$").match(e.Guid).hasMatch());
}

void tst_frmBaseData::savingRules()
{
    const TBaseDataDict dict(DMSys->Connection());
    // Takes the entry by value, so a trial save leaves the caller's entry as it was. The result is
    // the text of the exception, or an empty string when the save went through; in that case the
    // row really is written.
    auto refused = [&](TBaseDataDict::TEntry e) -> QString {
        try {
            dict.Save(e);
        } catch (const std::exception& ex) {
            return QString::fromUtf8(ex.what());
        }
        return QString();
    };
    // The refused variants are copies of this valid entry with a single field spoilt, so the
    // message can be traced to that field.
    TBaseDataDict::TEntry e = dict.NewEntry(1, "001");
    e.Name = "前台";
    TBaseDataDict::TEntry noCode = e;
    // A code of blanks counts as empty.
    noCode.Code = "  ";
    QCOMPARE(refused(noCode), QString("编码不能为空！"));
    TBaseDataDict::TEntry noName = e;
    noName.Name.clear();
    QCOMPARE(refused(noName), QString("名称不能为空！"));
    // Codes are unique over the whole table: the jobs root uses 002.
    TBaseDataDict::TEntry used = e;
    // The blanks around 002 do not hide the clash: the code is compared without them.
    used.Code = " 002 ";
    QCOMPARE(refused(used), QString("编码已被使用，请重新输入未使用的编码！"));
    // A root is system data.
    TBaseDataDict::TEntry root = *dict.Load(1);
    root.Name = "改名";
    QCOMPARE(refused(root), QString("系统数据，不能修改！"));
    QCOMPARE(dict.NameOf(1), QString("部门信息"));

    // The refused attempts left nothing behind, so the code proposed before them, 00101, is still
    // free.
    dict.Save(e);
    QVERIFY(e.Id > 0);
    const auto stored = dict.Load(e.Id);
    QCOMPARE(stored->Code, QString("00101"));
    QCOMPARE(stored->Type, 2);
    // Saving an entry again under its own code is allowed.
    TBaseDataDict::TEntry again = *stored;
    again.Name = "收银台";
    QCOMPARE(refused(again), QString());
    QCOMPARE(dict.NameOf(e.Id), QString("收银台"));
}

void tst_frmBaseData::editDialogFillsShortCodeAndSaves()
{
    // The arguments are the branch name, the parent id, the branch code and the entry id; an entry
    // id of 0 starts a new entry.
    TfrmBaseDataEdit dialog("部门信息", 1, "001", 0);
    QCOMPARE(dialog.CurrentMode(), int(TfrmBaseDataEdit::ModeNew));
    QCOMPARE(dialog.CodeEdit()->text(), QString("00101"));
    // Chinese arrives through the input method, not as key presses.
    QInputMethodEvent typed;
    typed.setCommitString("张三");
    QApplication::sendEvent(dialog.NameEdit(), &typed);
    // The short code holds the pinyin initials of the name: Zhang San gives ZS.
    QCOMPARE(dialog.ShortCodeEdit()->text(), QString("ZS"));
    dialog.CodeEdit()->clear();
    // A refused save shows the rule's text and leaves the dialog usable: once the code is back,
    // the same dialog saves.
    QVERIFY(!dialog.Save());
    QCOMPARE(m_msg->messages.last(), QString("编码不能为空！"));
    dialog.CodeEdit()->setText("00101");
    QVERIFY(dialog.Save());
    QCOMPARE(dialog.CurrentMode(), int(TfrmBaseDataEdit::ModeSaved));
    // Read back through a new dictionary object, so the values come from the table and not from
    // the dialog's fields.
    const auto saved = TBaseDataDict(DMSys->Connection()).Load(dialog.SavedId());
    QCOMPARE(saved->Name, QString("张三"));
    QCOMPARE(saved->ShortCode, QString("ZS"));
    QCOMPARE(saved->Guid.size(), 16);

    // An entry that is not there.
    TfrmBaseDataEdit missing("部门信息", 1, "001", 9999);
    QCOMPARE(missing.CurrentMode(), int(TfrmBaseDataEdit::ModeNone));
    QCOMPARE(m_msg->messages.last(), QString("未找到对应的项目！"));
    // Without a loaded entry Save() refuses instead of creating a new row.
    QVERIFY(!missing.Save());
    // With 0 as the id both calls return their failure value at once. No dialog answer is armed
    // here, so a dialog that opened would block the test.
    QCOMPARE(TfrmBaseData::NewEntry("部门信息", 0, "001"), -1);
    QVERIFY(!TfrmBaseData::EditEntry("部门信息", 0, "001"));
}

void tst_frmBaseData::emptyBranchAndNewEntry()
{
    TfrmBaseData window("部门信息");
    QCOMPARE(window.Tree()->topLevelItemCount(), 1);
    // Tree nodes in this window carry the code in brackets before the name; the list shows the
    // name alone.
    QCOMPARE(window.Tree()->topLevelItem(0)->text(0), QString("〖001〗部门信息"));
    QCOMPARE(window.List()->count(), 0);
    QCOMPARE(window.StatusText(0), QString("部门信息"));
    // Panes 1 to 3 count all entries, those in use and those stopped.
    QCOMPARE(window.StatusText(1), QString("共：0 个"));
    QCOMPARE(window.StatusText(2), QString("启用：0 个"));
    QCOMPARE(window.StatusText(3), QString("禁用：0 个"));
    // Has to be armed before NewCommand(), which returns after the modal dialog has closed.
    auto answer = whenModal<TfrmBaseDataEdit>([](TfrmBaseDataEdit* d) {
        d->NameEdit()->setText("美发部");
        d->findChild<QPushButton*>("btnOK")->click();
    });
    window.NewCommand();
    QCOMPARE(window.List()->count(), 1);
    QCOMPARE(window.List()->item(0)->text(), QString("美发部"));
    // Column 1 of the details is the code and column 3 the stopped flag, shown as a word.
    QCOMPARE(window.Details()->topLevelItem(0)->text(1), QString("00101"));
    QCOMPARE(window.Details()->topLevelItem(0)->text(3), QString("否"));
    QCOMPARE(window.Tree()->topLevelItem(0)->child(0)->text(0), QString("〖00101〗美发部"));
    QCOMPARE(window.StatusText(1), QString("共：1 个"));

    // Without a branch name nothing loads.
    m_msg->clear();
    TfrmBaseData none("");
    // This notice is recorded among the messenger's questions, not its messages.
    QCOMPARE(m_msg->questions, QStringList({"未传入参数！"}));
    QCOMPARE(none.Tree()->topLevelItemCount(), 0);
}

void tst_frmBaseData::stoppingAndEnabling()
{
    addEntry(2, "00201", "店长");
    addEntry(2, "00202", "技师");
    addEntry(2, "00203", "学徒", -1);
    TfrmBaseData window("职务信息");
    // Three entries exist, but the stopped one is only counted in the status bar, not listed.
    QCOMPARE(window.List()->count(), 2);
    QCOMPARE(window.StatusText(3), QString("禁用：1 个"));
    // With no row selected the command just asks for one and changes nothing.
    window.StopCommand();
    QCOMPARE(m_msg->messages.last(), QString("请选择项目！"));
    // Row 1 is 技师. Stopping it moves one entry from the enabled count to the stopped count: 2 and
    // 1 become 1 and 2.
    window.List()->setCurrentRow(1);
    QCOMPARE(window.StopAction()->text(), QString("停用"));
    window.StopCommand();
    QCOMPARE(window.List()->count(), 1);
    QCOMPARE(window.List()->item(0)->text(), QString("店长"));
    QCOMPARE(window.StatusText(2), QString("启用：1 个"));
    QCOMPARE(window.StatusText(3), QString("禁用：2 个"));
    // The stopped mode lists the stopped ones; the same command enables.
    window.SetStoppedMode(true);
    QCOMPARE(window.StopAction()->text(), QString("启用"));
    QCOMPARE(window.List()->count(), 2);
    window.List()->setCurrentRow(0);
    // The name is noted before the command, because the entry leaves this list once it is enabled.
    // The order of the stopped list is left open, so either name is accepted below.
    const QString enabled = window.List()->item(0)->text();
    window.StopCommand();
    QCOMPARE(window.List()->count(), 1);
    window.SetStoppedMode(false);
    QCOMPARE(window.List()->count(), 2);
    QCOMPARE(window.StatusText(3), QString("禁用：1 个"));
    QVERIFY(enabled == "技师" || enabled == "学徒");
}

void tst_frmBaseData::rootNodeIsProtected()
{
    addEntry(3, "00301", "烫发");
    TfrmBaseData window("服务项目分类");
    // No node is current yet, which gives a different message from the one for the root.
    window.NodePropertiesCommand();
    QCOMPARE(m_msg->messages.last(), QString("请选择项目节点！"));
    window.Tree()->setCurrentItem(window.Tree()->topLevelItem(0));
    window.NodePropertiesCommand();
    QCOMPARE(m_msg->messages.last(), QString("该项目节点是系统数据，不能修改！"));
    // A child node is edited and recaptioned.
    window.Tree()->setCurrentItem(window.Tree()->topLevelItem(0)->child(0));
    auto answer = whenModal<TfrmBaseDataEdit>([](TfrmBaseDataEdit* d) {
        d->NameEdit()->setText("染烫");
        d->findChild<QPushButton*>("btnOK")->click();
    });
    window.NodePropertiesCommand();
    // The caption is rebuilt from the unchanged code and the new name, and the list beside the
    // tree follows.
    QCOMPARE(window.Tree()->topLevelItem(0)->child(0)->text(0), QString("〖00301〗染烫"));
    QCOMPARE(window.List()->item(0)->text(), QString("染烫"));
}

void tst_frmBaseData::applyThenCancelStillRefreshes()
{
    TfrmBaseData window("产品项目分类");
    auto answer = whenModal<TfrmBaseDataEdit>([](TfrmBaseDataEdit* d) {
        d->NameEdit()->setText("洗护用品");
        d->findChild<QPushButton*>("btnApply")->click();
        // The next new entry starts at once with the next code.
        QCOMPARE(d->CodeEdit()->text(), QString("00402"));
        QCOMPARE(d->NameEdit()->text(), QString());
        // Cancel drops just the second, empty entry. The one saved by Apply stays, so the window
        // must reload although the dialog ended with Cancel.
        d->findChild<QPushButton*>("btnCancel")->click();
    });
    window.NewCommand();
    QCOMPARE(window.List()->count(), 1);
    QCOMPARE(window.List()->item(0)->text(), QString("洗护用品"));
}

void tst_frmBaseData::treeFrame()
{
    // Inserted out of order on purpose: the children must come back by code, 00101 before 00102,
    // and without the stopped entry.
    addEntry(1, "00102", "美容部");
    addEntry(1, "00101", "美发部");
    addEntry(1, "00103", "停掉的", -1);
    TFram_BaseDataTree frame;
    QCOMPARE(frame.GetSelectedId(), 0);
    QList<int> changes;
    // Set before SetRootId(), so the single change expected at the end also shows that loading the
    // tree reports no change of its own.
    frame.OnNodeChange = [&](QObject*, QTreeWidgetItem* node) { changes << GetTreeNodeId(node); };
    frame.SetRootId(1);
    QTreeWidgetItem* root = frame.Tree()->topLevelItem(0);
    // Unlike the branch window, the frame shows the name without its code.
    QCOMPARE(root->text(0), QString("部门信息"));
    QCOMPARE(root->childCount(), 2);
    QCOMPARE(root->child(0)->text(0), QString("美发部"));
    frame.Tree()->setCurrentItem(root->child(1));
    QCOMPARE(frame.GetSelectedId(), GetTreeNodeId(root->child(1)));
    QCOMPARE(changes.size(), 1);

    // The four branches open through the dispatcher.
    TdmSystemWin win;
    for (int id : {102, 103, 105, 423})
        QVERIFY(win.HasOpener(id));
}

KORVANE_TEST_MAIN(tst_frmBaseData)

} // namespace tst_frmBaseData_unit
#include "tst_frmBaseData.moc"
