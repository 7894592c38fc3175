// The query list window, its condition builder and the column chooser, on
// a small bill table.
#include "core/DMSys.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "core/ui/GridFooter.h"
#include "core/SqlPageModel.h"
#include "core/ui/fQueryList.h"
#include "core/ui/fQueryListFind.h"
#include "core/ui/frmSetDBGEhCols.h"

#include "core/testsupport/TestRegistry.h"
#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>
#include <memory>

namespace tst_fQueryList_unit {

// Each test builds a TBill table, puts a query list on it and reads back rows, captions and footer
// totals as an operator would see them. init() and cleanup() run around each test and each data
// row, so tests share no bills. prepare() sets up a list with a fixed condition, the window then
// loads while events run, and ids() turns the grid into a list of bill numbers to compare.
// Messages land in the scripted messenger, where a test can check the wording or that nothing was
// said. The condition builder and the column chooser are also driven alone, on hand-made models.
class tst_fQueryList : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void loadsAtOnce_data();
    void loadsAtOnce();
    void findNarrowsAndKeepsRows();
    void loadErrorKeepsWindow();
    void refreshReturnsToRow();
    void builderRules();
    void builderOffersVisibleColumns();
    void columnChooser();
    void manyRowsReadByPageCountedAndSummedWhole();

private:
    void prepare(TfQueryList& list, const QString& fixed, bool loadAtOnce = true);
    static QStringList ids(const TfQueryList& list);

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_msg;
};

// The bills are chosen so that each condition gives a different result: type 1 holds bills 1 to 3
// with amounts 5 + 12.5 + 7 = 24.5, type 2 holds bill 4 with 5, together 29.5. Bill 4 is named
// 'ab', so a name search that lost the type condition would bring it in.
void tst_fQueryList::init()
{
    m_home = std::make_unique<TestHome>();
    m_msg = std::make_unique<ScriptedMessenger>();
    // The table goes in only after the data module exists, and cleanup() undoes these steps in
    // reverse.
    DMSys = new TDMSys;
    TestSql::exec("create table TBill (intID INTEGER, intBillType INTEGER, vhrName TEXT, decAmount NUMERIC, "
                  "dtmBillDate TEXT)");
    TestSql::exec("insert into TBill values (1, 1, 'xaby', 5, '2026-01-05 10:30:00'), "
                  "(2, 1, 'abc', 12.5, '2026-01-06 09:00:00'), (3, 1, 'zz', 7, '2026-01-05 23:59:59'), "
                  "(4, 2, 'ab', 5, '2026-01-05 08:00:00')");
}

// The data module goes first, while the messenger and the home it was created under still exist.
// The global pointer is set to null so that nothing reaches the deleted module before the next
// init().
void tst_fQueryList::cleanup()
{
    delete DMSys;
    DMSys = nullptr;
    m_msg.reset();
    m_home.reset();
}

namespace {

// The defaults describe a plain visible column. In these tests tag 1 is given to decAmount alone,
// the column whose total is looked for in the footer.
TQueryField field(const QString& name, const QString& label, bool visible = true, int tag = 0)
{
    TQueryField f;
    f.Name = name;
    f.Label = label;
    f.Visible = visible;
    f.Tag = tag;
    return f;
}

} // namespace

// intBillType is left out of the fields although the query returns it, which lets loadsAtOnce()
// check that an undeclared column is hidden. The source is a subquery with its own order and the
// alias a; the fixed condition is passed separately and may be empty.
void tst_fQueryList::prepare(TfQueryList& list, const QString& fixed, bool loadAtOnce)
{
    const TQueryFieldList fields = {field("intID", "ID", false), field("dtmBillDate", "单据日期"),
                                    field("vhrName", "名称"), field("decAmount", "数量", true, 1)};
    list.HideEditButtons();
    list.Prepare("采购入库明细表", " (select * from TBill order by intID) a ", fixed, fields, false,
                 loadAtOnce);
}

// Reads column 0, which is intID because the query selects the table's columns in their own order.
// The model is read directly, so it works although the grid hides that column.
QStringList tst_fQueryList::ids(const TfQueryList& list)
{
    QStringList out;
    const QAbstractItemModel* m = list.Grid()->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, 0).data().toString();
    return out;
}

// The fixed condition comes with parentheses, without them and empty, and each form must give a
// valid query. The rows' totals are written with two decimals, as the footer shows them.
void tst_fQueryList::loadsAtOnce_data()
{
    QTest::addColumn<QString>("fixed");
    QTest::addColumn<QString>("ids");
    QTest::addColumn<QString>("sum");
    QTest::newRow("in parentheses") << " (intBillType=1) "
                                    << "1,2,3"
                                    << "24.50";
    QTest::newRow("without parentheses") << " intBillType=2 "
                                         << "4"
                                         << "5.00";
    QTest::newRow("none") << ""
                          << "1,2,3,4"
                          << "29.50";
}

void tst_fQueryList::loadsAtOnce()
{
    QFETCH(QString, fixed);
    QFETCH(QString, ids);
    QFETCH(QString, sum);
    TfQueryList list;
    prepare(list, fixed);
    list.show();
    // Polls with events running, since the load may finish only after show() has returned.
    QTRY_VERIFY(list.IsLoaded());
    QCOMPARE(list.windowTitle(), QString("采购入库明细表"));
    QCOMPARE(list.TitleLabel()->text(), QString("采购入库明细表"));
    for (const char* hidden : {"新增", "查看", "删除"})
        QVERIFY(!list.Action(QString::fromUtf8(hidden))->isVisible());
    QVERIFY(list.Action("查找")->isVisible());
    // The class name is needed here: the fetched QString named ids hides the static method.
    QCOMPARE(tst_fQueryList::ids(list).join(','), ids);
    QCOMPARE(list.ConditionLabel()->text(), QString("条件："));
    // Works because each data row expects at least one bill; splitting an empty string would still
    // give one part and so a count of 1.
    const int rows = int(ids.split(',').size());
    // The time taken differs from run to run, so only its form is matched, while the row count
    // must be exact.
    QVERIFY2(QRegularExpression(QStringLiteral("^共计：%1条记录\\(取数时间：[0-9.]+秒\\)$").arg(rows))
                 .match(list.TotalLabel()->text())
                 .hasMatch(),
             qPrintable(list.TotalLabel()->text()));
    // Columns as the fields say: the ID hidden, the date first, the sum column in the footer.
    const int idColumn = list.ColumnOf("intID");
    const int dateColumn = list.ColumnOf("dtmBillDate");
    const int amountColumn = list.ColumnOf("decAmount");
    QVERIFY(list.Grid()->isColumnHidden(idColumn));
    QVERIFY(list.Grid()->isColumnHidden(list.ColumnOf("intBillType")));
    // visualIndex() counts hidden sections too, so 0 means the date column was really moved to the
    // front, ahead of the hidden ID, and is not just the first one seen.
    QCOMPARE(list.Grid()->horizontalHeader()->visualIndex(dateColumn), 0);
    QCOMPARE(list.Query()->headerData(amountColumn, Qt::Horizontal).toString(), QString("数量"));
    QCOMPARE(list.Footer()->Text(amountColumn), sum);
    QCOMPARE(list.Footer()->Text(dateColumn), QString("合计"));
    QVERIFY(m_msg->messages.isEmpty());
}

// Three searches run in a row on one window, each starting from the conditions the last confirmed
// one left behind. Find() blocks in a modal dialog, so the handler that fills it in has to be set
// up before each call.
void tst_fQueryList::findNarrowsAndKeepsRows()
{
    TfQueryList list;
    prepare(list, " (intBillType=1) ");
    list.show();
    QTRY_VERIFY(list.IsLoaded());
    const int nameColumn = list.ColumnOf("vhrName");
    auto fill = whenModal<TfQueryListFind>([nameColumn](TfQueryListFind* find) {
        QCOMPARE(find->Rows().size(), 11);
        // The name cell holds the grid column's number as text, not its title. Choosing it fills
        // in the comparison, so the test only has to add the value in cell 3.
        find->SetCell(0, 1, QString::number(nameColumn));
        QCOMPARE(find->RowAt(0).Compare, QString("Like")); // the text column's default
        find->SetCell(0, 3, "ab");
        find->Confirm();
    });
    list.Find();
    // 'xaby' and 'abc' contain ab and 'zz' does not. Bill 4 would match by name but stays out, so
    // the search is added to the fixed condition and does not replace it.
    QCOMPARE(ids(list), QStringList({"1", "2"}));
    QCOMPARE(list.ConditionLabel()->text(), QString("条件：名称 包含 ab "));
    QVERIFY(list.TotalLabel()->text().startsWith("共计：2条记录(取数时间："));

    // The next search starts from these rows; a cancel changes nothing.
    TQueryConditionRows seen;
    // The value is changed to one that would match bill 3 before the dialog is rejected; if the
    // edit leaked out, both the rows and the kept conditions would show it.
    auto cancel = whenModal<TfQueryListFind>([&seen](TfQueryListFind* find) {
        seen = find->Rows();
        find->SetCell(0, 3, "zz");
        find->reject();
    });
    list.Find();
    QCOMPARE(seen.value(0).Value, QString("ab"));
    QCOMPARE(ids(list), QStringList({"1", "2"}));
    QCOMPARE(list.ConditionRows().value(0).Value, QString("ab"));

    // A quote in the value is a value like any other.
    auto quoted = whenModal<TfQueryListFind>([](TfQueryListFind* find) {
        find->SetCell(0, 3, "x' or '1'='1");
        find->Confirm();
    });
    list.Find();
    // No name contains that text, so an empty list without a message shows that the quote neither
    // broke the statement nor ended the value early.
    QCOMPARE(ids(list), QStringList());
    QVERIFY(m_msg->messages.isEmpty());
}

// Loading at once is switched off so that the test can call Load() itself and see its return
// value. The table doesn't exist, so the query must fail: one message appears, the window stays
// open, and the waiting window must be gone on this path too.
void tst_fQueryList::loadErrorKeepsWindow()
{
    TfQueryList list;
    const TQueryFieldList fields = {field("intID", "ID")};
    list.Prepare("列表", "NoSuchTable", QString(), fields, false, false);
    list.show();
    QVERIFY(!list.Load(QString(), {}, QString()));
    QCOMPARE(m_msg->messages, QStringList({"组织数据时出错！"}));
    QVERIFY(list.isVisible());
    QVERIFY(!DMSys->IsWaitingShown());
}

void tst_fQueryList::refreshReturnsToRow()
{
    TfQueryList list;
    prepare(list, " (intBillType=1) ");
    list.show();
    QTRY_VERIFY(list.IsLoaded());
    list.Grid()->selectRow(1); // bill 2
    // The new bill has ID 0 and sorts to the top, pushing bill 2 from row 1 to row 2. A refresh
    // that kept only the row number would end on bill 1.
    TestSql::exec("insert into TBill values (0, 1, 'first', 1, '2026-01-01 00:00:00')");
    list.Refresh();
    QCOMPARE(ids(list), QStringList({"0", "1", "2", "3"}));
    QCOMPARE(list.Grid()->currentIndex().row(), 2);
}

// The checks run when the current cell changes, so the test moves the cursor about as an operator
// would. A refused move is seen at once: the current index is back on the cell that was to be
// left. Cell 0 is the connector, 1 the name, 2 the comparison and 3 the value.
void tst_fQueryList::builderRules()
{
    TfQueryListFind find;
    // The first item of each entry is the number a name cell takes, so "3" picks 数量 and "2" picks
    // 名称.
    find.SetColumns({{2, "vhrName", "名称", 1, {}, {}}, {3, "decAmount", "数量", 3, {}, {}}});
    find.show();
    QTableView* grid = find.Grid();
    QStandardItemModel* model = find.Model();
    grid->setCurrentIndex(model->index(0, 1));
    find.SetCell(0, 1, "3");
    QCOMPARE(find.RowAt(0).Compare, QString("=")); // the number column's default
    // Half filled: the value column may not be left empty, the row not left at all.
    grid->setCurrentIndex(model->index(0, 3));
    grid->setCurrentIndex(model->index(0, 2));
    QCOMPARE(m_msg->messages, QStringList({"数值不能为空！"}));
    QCOMPARE(grid->currentIndex(), model->index(0, 3));
    // The comparisons look at the whole message list, so it is emptied after each expected
    // message.
    m_msg->clear();
    // Clearing the name leaves a non-blank row whose name column can't be left.
    find.SetCell(0, 3, "5");
    grid->setCurrentIndex(model->index(0, 1));
    find.SetCell(0, 1, ""); // a new column clears comparison and value
    // The value has to be put back, because emptying the name has just cleared it and a blank row
    // would not be held.
    find.SetCell(0, 3, "5");
    grid->setCurrentIndex(model->index(0, 2));
    QCOMPARE(m_msg->messages, QStringList({"名称不能为空！"}));
    QCOMPARE(grid->currentIndex(), model->index(0, 1));
    m_msg->clear();
    // Name before value: setting the name clears the value, so the other order would leave the row
    // half filled and the move to row 1 would be refused.
    find.SetCell(0, 1, "3");
    find.SetCell(0, 3, "5");
    grid->setCurrentIndex(model->index(0, 3));
    // A second row needs its connector.
    grid->setCurrentIndex(model->index(1, 1));
    QCOMPARE(grid->currentIndex(), model->index(1, 1));
    find.SetCell(1, 1, "2");
    find.SetCell(1, 3, "ab");
    grid->setCurrentIndex(model->index(2, 1));
    QCOMPARE(grid->currentIndex(), model->index(1, 1)); // refused silently...
    // Entering the empty connector cell is allowed; leaving it is what brings the message.
    grid->setCurrentIndex(model->index(1, 0));
    grid->setCurrentIndex(model->index(1, 1));
    QCOMPARE(m_msg->messages, QStringList({"逻辑不能为空！"})); // ...the connector with a message
    m_msg->clear();

    find.ClearAll();
    QCOMPARE(find.Rows(), TQueryCondition::EmptyRows());
    // The first row has no row before it to be joined to, so it is complete without a connector.
    find.SetCell(0, 1, "2");
    find.SetCell(0, 3, "ab");
    find.Confirm();
    QCOMPARE(find.result(), int(QDialog::Accepted));
    QCOMPARE(find.Where().Caption, QString("名称 包含 ab "));
}

// Only the header matters, so the model has no rows. With columns 0, 1 and 3 hidden, 2 and 4 are
// offered, and each keeps its model column number as ID instead of being renumbered.
void tst_fQueryList::builderOffersVisibleColumns()
{
    QStandardItemModel model(0, 5);
    for (int c = 0; c < 5; ++c)
        model.setHeaderData(c, Qt::Horizontal, QString("列%1").arg(c));
    // The field name is taken from the square brackets in the tooltip, while the title still comes
    // from the header text.
    model.setHeaderData(4, Qt::Horizontal, "单据 [a.vhrName]", Qt::ToolTipRole);
    QTableView grid;
    grid.setModel(&model);
    grid.setColumnHidden(0, true);
    grid.setColumnHidden(1, true);
    grid.setColumnHidden(3, true);
    const TQueryColumns columns = TfQueryListFind::ColumnsOf(&grid);
    QCOMPARE(columns.size(), 2);
    QCOMPARE(columns.at(0).ID, 2);
    QCOMPARE(columns.at(1).ID, 4);
    QCOMPARE(columns.at(1).FieldName, QString("a.vhrName"));
    QCOMPARE(columns.at(1).TitleName, QString("列4"));
}

// Three dialogs work on the same grid in turn, and each starts from the visibility the one before
// left: first a save with defaults restored, then a plain OK, then a cancel.
void tst_fQueryList::columnChooser()
{
    QStandardItemModel model(0, 4);
    const QStringList titles = {"ID", "名称", "数量", "金额"};
    for (int c = 0; c < 4; ++c)
        model.setHeaderData(c, Qt::Horizontal, titles.at(c));
    QTableView grid;
    grid.setModel(&model);
    grid.setColumnHidden(0, true);
    grid.setColumnHidden(3, true);
    const auto texts = [](QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    };
    {
        TfrmSetDBGEhCols dialog;
        // The flags are the default visibility per column: 名称 and 金额 shown, ID and 数量 not. The
        // hidden ID column turns up in neither list, so the operator can't bring it in.
        dialog.SetGrid(&grid, {false, true, false, true});
        QCOMPARE(texts(dialog.ShownList()), QStringList({"名称", "数量"}));
        QCOMPARE(texts(dialog.AvailableList()), QStringList({"金额"}));
        dialog.ShownList()->setCurrentRow(1);
        dialog.RemoveSelected();
        QCOMPARE(texts(dialog.ShownList()), QStringList({"名称"}));
        dialog.ShownList()->setCurrentRow(0);
        dialog.RemoveSelected(); // the last shown column stays
        QCOMPARE(texts(dialog.ShownList()), QStringList({"名称"}));
        dialog.RestoreDefaults();
        QCOMPARE(texts(dialog.ShownList()), QStringList({"名称", "金额"}));
        QCOMPARE(texts(dialog.AvailableList()), QStringList({"数量"}));
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        // With the save box left visible, OK gives SaveResult; the next dialog hides the box and
        // gets a plain Accepted.
        QCOMPARE(dialog.result(), TfrmSetDBGEhCols::SaveResult);
        QVERIFY(!grid.isColumnHidden(3));
        QVERIFY(grid.isColumnHidden(2));
        QVERIFY(grid.isColumnHidden(0));
    }
    {
        TfrmSetDBGEhCols dialog;
        dialog.SetSaveBoxVisible(false);
        // An empty default list is accepted. 数量 is the entry on offer now, since the first dialog
        // hid it.
        dialog.SetGrid(&grid, {});
        dialog.AvailableList()->setCurrentRow(0);
        dialog.AddSelected();
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!grid.isColumnHidden(2));
    }
    {
        TfrmSetDBGEhCols dialog;
        dialog.SetGrid(&grid, {});
        dialog.ShownList()->setCurrentRow(0);
        dialog.RemoveSelected();
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // The lists are only a draft until OK, so the column removed before the cancel is still
        // visible in the grid.
        QVERIFY(!grid.isColumnHidden(1));
    }
}

// The list now holds 3 + 1,000 bills, and the total is 24.5 + 1,000 × 0.5 = 524.5. Both must cover
// the whole result although few pages are read. The new bills run from ID 101, named n0999, to ID
// 1100, named n0000.
void tst_fQueryList::manyRowsReadByPageCountedAndSummedWhole()
{
    // 1,000 more bills of type 1, 0.5 each, with names that sort backwards.
    TestSql::exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)"
                  " INSERT INTO TBill SELECT 100 + i, 1, printf('n%04d', 1000 - i), 0.5, '2026-02-01 10:00:00'"
                  " FROM n");
    TfQueryList list;
    prepare(list, " (intBillType=1) ");
    list.show();
    QTRY_VERIFY(list.IsLoaded());
    QVERIFY2(list.TotalLabel()->text().startsWith("共计：1003条记录"), qPrintable(list.TotalLabel()->text()));
    QCOMPARE(list.Footer()->Text(list.ColumnOf("decAmount")), QString("524.50"));
    // Lets pending paint and layout events do their reads first, so that the page count includes
    // them.
    QCoreApplication::processEvents();
    QVERIFY2(list.Query()->PageReads() <= 2, qPrintable(QString::number(list.Query()->PageReads())));
    // Rows far down read in the query's own order.
    const int idColumn = list.ColumnOf("intID");
    const int nameColumn = list.ColumnOf("vhrName");
    // Bills 1 to 3 take rows 0 to 2 and bill 101 is row 3, so the ID is the row plus 98: 1002 + 98
    // = 1100.
    QCOMPARE(list.Query()->index(1002, idColumn).data().toInt(), 1100);
    // A title click orders the whole list, not the rows read.
    list.Grid()->horizontalHeader()->sectionClicked(nameColumn);
    QCOMPARE(list.Query()->index(0, nameColumn).data().toString(), QString("abc"));
    QCOMPARE(list.Query()->index(1, nameColumn).data().toString(), QString("n0000"));
    QCOMPARE(list.Query()->index(1001, nameColumn).data().toString(), QString("xaby"));
    QCOMPARE(list.Query()->index(1002, nameColumn).data().toString(), QString("zz"));
    list.Grid()->horizontalHeader()->sectionClicked(nameColumn);
    QCOMPARE(list.Query()->index(0, nameColumn).data().toString(), QString("zz"));
    QCOMPARE(list.Query()->index(1002, nameColumn).data().toString(), QString("abc"));
    QVERIFY(m_msg->messages.isEmpty());
}

KORVANE_TEST_MAIN(tst_fQueryList)

} // namespace tst_fQueryList_unit
#include "tst_fQueryList.moc"
