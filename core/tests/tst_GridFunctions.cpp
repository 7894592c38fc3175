/*
 * Tests the helpers that fill pick lists from SQL, sort a grid by its title, keep records on tree
 * nodes and fit column widths. Before each test init sets up a TestHome, the global DMSys and the
 * table P, and cleanup takes them down in reverse order. The tests call a helper and read the
 * outcome back from the widget or its model. The width tests on a long list go through PagedGrid,
 * whose model counts its page reads, so a fit that walks the whole list is caught.
 */
#include "core/DMSys.h"
#include "core/DataSetFields.h"
#include "core/Errors.h"
#include "core/SqlPageModel.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/ui/ComboBoxPickList.h"
#include "core/ui/FrozenColumns.h"
#include "core/ui/GridFunctions.h"

#include "core/testsupport/TestRegistry.h"
#include <QComboBox>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>

namespace tst_GridFunctions_unit {

namespace {

// A paged list of many rows in a window: a name column, whose rows 1 and
// 1501 (the first row and the one in the middle) hold a long name, and a
// code column.
struct PagedGrid
{
    // Must equal the 3000 written into the SQL of the constructor; pagesInView takes the last row
    // from here.
    static constexpr int kRows = 3000;
    static constexpr int kPageRows = 50;

    // The window owns the grid. Members go in reverse order, so the model is destroyed before the
    // window and its view; Qt's views let go of a destroyed model by themselves.
    QWidget window;
    TSqlPageModel model;
    QTableView* grid = new QTableView(&window);

    PagedGrid()
    {
        // Row index and intID differ by one: intID 1501 is row 1500, which begins page 30 (1500 /
        // 50). The texts are made in the query so that the long names lie on two pages far apart.
        TestSql::exec(QStringLiteral(
            "create table Q as with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000)"
            " select i as intID, case when i in (1, 1501) then 'a long name of the row ' || i else 'N' || i"
            " end as vhrName, printf('%05d', i) as vhrCode from n"));
        // intID is selected and serves as the key but is no shown column, so column 0 is the name
        // and column 1 the code.
        model.SetColumns({{QStringLiteral("vhrName"), QStringLiteral("姓名"), {}},
                          {QStringLiteral("vhrCode"), QStringLiteral("编号"), {}}});
        model.SetKeyField(QStringLiteral("intID"));
        model.SetPageSize(kPageRows, 4);
        model.Open(DMSys->Connection(), QStringLiteral("select intID, vhrName, vhrCode from Q"));
        grid->setModel(&model);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(grid);
        window.resize(600, 400);
    }

    // The pages the rows in view lie on, as the grid stands (shown or not).
    int pagesInView() const
    {
        // The row at the viewport's height lies one pixel below the view, so the count may take in
        // one row more than is seen. With top 1500 and bottom 1512 the result is 30 - 30 + 1 = 1
        // page; with bottom 1550 it is 2.
        const int top = grid->rowAt(0);
        int bottom = grid->rowAt(grid->viewport()->height());
        // rowAt answers -1 when the rows end above that point; the last row is then the lowest in
        // view.
        if (bottom < 0)
            bottom = kRows - 1;
        return bottom / kPageRows - top / kPageRows + 1;
    }

    // A double click on the right border of the column's title.
    static void doubleClickBorder(QHeaderView* header, int column)
    {
        // The last pixel that still belongs to the section: a column at 0 of width 30 gives x =
        // 29, within the reach of the resize handle.
        const QPoint border(header->sectionViewportPosition(column) + header->sectionSize(column) - 1,
                            header->height() / 2);
        // A header is a scroll area, so its mouse events have to go to the viewport.
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, border);
    }
};

} // namespace

class tst_GridFunctions : public QObject
{
    Q_OBJECT

private:
    // Has to exist before DMSys is made and to outlast it; init and cleanup keep that order.
    std::unique_ptr<TestHome> m_home;

    // Reads through the model the grid holds at the moment, so a sorting proxy set on the grid
    // shows its order here. A NULL comes out as an empty text.
    static QStringList column(const QTableView& grid, int c)
    {
        QStringList out;
        for (int r = 0; r < grid.model()->rowCount(); ++r)
            out << grid.model()->index(r, c).data().toString();
        return out;
    }

    // With Qt::UserRole the keys behind the items are read instead of their texts.
    static QStringList items(const QComboBox& combo, int role = Qt::DisplayRole)
    {
        QStringList out;
        for (int i = 0; i < combo.count(); ++i)
            out << combo.itemData(i, role).toString();
        return out;
    }

private slots:
    // Qt Test runs this before each test function and before each data row of one, so a test may
    // change P freely.
    void init()
    {
        m_home = std::make_unique<TestHome>();
        DMSys = new TDMSys;
        TestSql::exec(QStringLiteral("create table P (intID INTEGER, vhrName TEXT, txtRemark TEXT)"));
        // The rows cover the special cases: a name that occurs twice (1 and 3), a NULL, a name of
        // blanks only, and the key 10, which sorts before 2 as text but after 5 as a number.
        TestSql::exec(
            QStringLiteral("insert into P values (1, '张三', 'b'), (2, '李四', 'a'), (3, '张三', 'c'), "
                           "(4, NULL, 'd'), (5, '  ', 'e'), (10, 'Wang', 'f')"));
    }

    void cleanup()
    {
        // DMSys goes before the home it was made in.
        delete DMSys;
        m_home.reset();
    }

    // The query yields keys 1 to 5. The NULL of 4 and the blanks of 5 are left out, and the second
    // 张三 takes its key 3 in brackets. The item "old" is gone because the call does not append.
    void fillComboFromSql()
    {
        QComboBox combo;
        combo.addItem(QStringLiteral("old"));
        TComboBoxPickList keyed(&combo, true);
        FillPickListFromSql(keyed, "select intID, vhrName from P where intID <= :last order by intID",
                            QStringLiteral("vhrName"), QStringLiteral("intID"), false,
                            {{QStringLiteral("last"), 5}});
        QCOMPARE(items(combo), QStringList({"张三", "李四", "张三(3)"}));
        QCOMPARE(items(combo, Qt::UserRole), QStringList({"1", "2", "3"}));

        // Appending without a key field: a repeated text gets the number of
        // items already in the list.
        TComboBoxPickList plain(&combo, false);
        // Three items are in the list when 李四 comes again, hence 李四(3). Wang is new and stays as
        // it is.
        FillPickListFromSql(plain, "select vhrName from P where intID in (2, 10) order by intID",
                            QStringLiteral("vhrName"), QString(), true);
        QCOMPARE(items(combo), QStringList({"张三", "李四", "张三(3)", "李四(3)", "Wang"}));
    }

    // A failing query throws before the list is touched: the old item must survive even though the
    // call does not append.
    void fillComboFromSqlError()
    {
        QComboBox combo;
        combo.addItem(QStringLiteral("old"));
        TComboBoxPickList list(&combo, false);
        QVERIFY_THROWS_EXCEPTION(EKorvaneError, FillPickListFromSql(list, "select x from NoSuchTable",
                                                                    QStringLiteral("x"), QString(), false));
        QCOMPARE(items(combo), QStringList({"old"}));
    }

    void sortQueryGridByTitle()
    {
        QSqlQueryModel model;
        model.setQuery(QStringLiteral("select intID, vhrName, txtRemark from P order by intID"),
                       DMSys->Connection());
        QTableView grid;
        grid.setModel(&model);
        // The first call puts a sorting proxy between grid and query, since a QSqlQueryModel
        // cannot sort itself. The calls after it reuse that proxy and turn the direction round.
        SortGridByTitleAdo(&grid, 0);
        auto* proxy = qobject_cast<QSortFilterProxyModel*>(grid.model());
        QVERIFY(proxy);
        // The data set behind the grid must still be found through the proxy.
        QCOMPARE(DataSetFields::dataSet(grid.model()), &model);
        // Keys compare as numbers: as text, 10 would stand right after 1.
        QCOMPARE(column(grid, 0), QStringList({"1", "2", "3", "4", "5", "10"}));
        QCOMPARE(grid.horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
        SortGridByTitleAdo(&grid, 0);
        QCOMPARE(grid.model(), proxy);
        QCOMPARE(column(grid, 0), QStringList({"10", "5", "4", "3", "2", "1"}));
        QCOMPARE(grid.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        SortGridByTitleAdo(&grid, 0);
        QCOMPARE(column(grid, 0).first(), QStringLiteral("1"));

        // A memo column does not sort; the wrong kind of data set neither.
        SortGridByTitleAdo(&grid, 2);
        QCOMPARE(column(grid, 0).first(), QStringLiteral("1"));
        QCOMPARE(grid.horizontalHeader()->sortIndicatorSection(), 0);
        // Had this call sorted column 0, the direction would have turned and 10 would come first.
        SortGridByTitleMemData(&grid, 0);
        QCOMPARE(column(grid, 0).first(), QStringLiteral("1"));
    }

    // With a single row there is nothing to sort, so neither a proxy nor a sort arrow may appear.
    void queryWithOneRowDoesNotSort()
    {
        QSqlQueryModel model;
        model.setQuery(QStringLiteral("select intID from P where intID = 3"), DMSys->Connection());
        QTableView grid;
        grid.setModel(&model);
        SortGridByTitleAdo(&grid, 0);
        QCOMPARE(grid.model(), &model);
        QVERIFY(!grid.horizontalHeader()->isSortIndicatorShown());
    }

    // A memory table is sorted in place: the grid keeps the very same model, and a second call
    // reverses the order. The call meant for queries leaves it as it stands.
    void sortMemoryTableByTitle()
    {
        QStandardItemModel table;
        table.setHorizontalHeaderLabels({QStringLiteral("vhrName"), QStringLiteral("txtNote")});
        for (const char* name : {"b", "c", "a"})
            table.appendRow(
                {new QStandardItem(QString::fromLatin1(name)), new QStandardItem(QStringLiteral("n"))});
        QTableView grid;
        grid.setModel(&table);
        SortGridByTitleMemData(&grid, 0);
        QCOMPARE(grid.model(), &table);
        QCOMPARE(column(grid, 0), QStringList({"a", "b", "c"}));
        SortGridByTitleMemData(&grid, 0);
        QCOMPARE(column(grid, 0), QStringList({"c", "b", "a"}));
        SortGridByTitleAdo(&grid, 0);
        QCOMPARE(column(grid, 0), QStringList({"c", "b", "a"}));
        // Both notes columns hold "n" in every row, so the order could not tell whether a sort
        // took place; the arrow staying on column 0 does.
        SortGridByTitleMemData(&grid, 1);
        QCOMPARE(grid.horizontalHeader()->sortIndicatorSection(), 0);
    }

    void treeNodeRecords()
    {
        QTreeWidget tree;
        auto* node = new QTreeWidgetItem(&tree, {QStringLiteral("护理")});
        SetTreeNodeRecord(node, TTreeVRec{7, QStringLiteral("007"), QStringLiteral("护理"), 1});
        QCOMPARE(GetTreeNodeId(node), 7);
        QCOMPARE(GetTreeNodeCode(node), QStringLiteral("007"));
        QCOMPARE(GetTreeNodeName(node), QStringLiteral("护理"));
        QCOMPARE(GetTreeNodeKind(node), 1);
        // A node without a record answers 0 and empty texts, not its visible text "x"; a null node
        // does the same.
        auto* bare = new QTreeWidgetItem(&tree, {QStringLiteral("x")});
        QCOMPARE(GetTreeNodeId(bare), 0);
        QCOMPARE(GetTreeNodeName(bare), QString());
        QCOMPARE(GetTreeNodeKind(nullptr), 0);
        QCOMPARE(GetTreeNodeCode(nullptr), QString());
    }

    void autoFitGridColumns()
    {
        QStandardItemModel table;
        table.setHorizontalHeaderLabels({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        table.appendRow({new QStandardItem(QStringLiteral("1")),
                         new QStandardItem(QStringLiteral("a rather long text in the middle column")),
                         new QStandardItem(QStringLiteral("2"))});
        QTableView grid;
        grid.setModel(&table);
        // All columns start wide, so a column the call leaves out is known by its 300.
        for (int c = 0; c < 3; ++c)
            grid.setColumnWidth(c, 300);
        // Fits columns 0 to 1, both included. The single digit ends at 40, the long text between
        // 40 and 300, and column 2 is not touched.
        QVERIFY(AutoFitGridColumns(&grid, 0, 1));
        QCOMPARE(grid.columnWidth(0), 40);
        QVERIFY(grid.columnWidth(1) > 40 && grid.columnWidth(1) < 300);
        QCOMPARE(grid.columnWidth(2), 300);
        QVERIFY(AutoFitGridColumns(&grid, 2, 0)); // 0: up to the last column
        QCOMPARE(grid.columnWidth(2), 40);
    }

    // However a paged list's columns are fitted, shown or not, the list reads
    // no page besides those of the rows in view, and the rows in view are
    // measured.
    void fitsReadOnlyTheRowsInView_data()
    {
        QTest::addColumn<QString>("fit");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("topRow"); // scrolled to the top of the view; -1 not scrolled

        QTest::newRow("every column, hidden") << "columns" << false << -1;
        QTest::newRow("every column, shown") << "columns" << true << -1;
        // Row 1500 holds the second long name, so the width shows whether the rows in view were
        // measured or just the first ones.
        QTest::newRow("every column, in the middle") << "columns" << true << 1500;
        QTest::newRow("one column, hidden") << "column" << false << -1;
        QTest::newRow("one column, in the middle") << "column" << true << 1500;
        QTest::newRow("auto fit, hidden") << "auto" << false << -1;
        QTest::newRow("auto fit, in the middle") << "auto" << true << 1500;
        QTest::newRow("title border double click") << "border" << true << -1;
        QTest::newRow("title border double click, in the middle") << "border" << true << 1500;
        QTest::newRow("frozen title border double click") << "frozen" << true << -1;
        QTest::newRow("frozen title border double click, in the middle") << "frozen" << true << 1500;
    }

    void fitsReadOnlyTheRowsInView()
    {
        QFETCH(QString, fit);
        QFETCH(bool, shown);
        QFETCH(int, topRow);

        PagedGrid f;
        QTableView* grid = f.grid;
        if (fit == QLatin1String("border"))
            FitColumnsOnBorderDoubleClick(grid);
        // With a frozen column the double click goes to the title in the frozen view, yet the
        // width checked at the end is that of the main grid.
        if (fit == QLatin1String("frozen"))
            SetGridFrozenCols(grid, 1);
        if (shown) {
            f.window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        }
        if (topRow >= 0) {
            // The events let the view settle after the scroll; the check then makes sure the long
            // name really is the top row.
            grid->scrollTo(f.model.index(topRow, 0), QAbstractItemView::PositionAtTop);
            QCoreApplication::processEvents();
            QCOMPARE(grid->rowAt(0), topRow);
        }
        // Narrower than the long name, so the width at the end can only come from the fit.
        for (int c = 0; c < 2; ++c)
            grid->setColumnWidth(c, 30);
        QCoreApplication::processEvents();
        // Taken after the events, so that the pages read for showing and scrolling are not charged
        // to the fit.
        const int readBefore = f.model.PageReads();

        if (fit == QLatin1String("columns"))
            FitGridColumnsToContents(grid);
        else if (fit == QLatin1String("column"))
            FitGridColumnToContents(grid, 0);
        else if (fit == QLatin1String("auto"))
            AutoFitGridColumns(grid, 0, 0);
        else if (fit == QLatin1String("border"))
            PagedGrid::doubleClickBorder(grid->horizontalHeader(), 0);
        else
            PagedGrid::doubleClickBorder(GridFrozenView(grid)->horizontalHeader(), 0);
        // Reads caused by repainting at the new widths belong to the fit and have to happen before
        // the count is taken.
        QCoreApplication::processEvents();

        const int read = f.model.PageReads() - readBefore;
        // Fewer reads are fine, as the model may still hold the pages in view.
        QVERIFY2(read <= f.pagesInView(),
                 qPrintable(QStringLiteral("%1 pages read, %2 in view").arg(read).arg(f.pagesInView())));
        // Fetched after the count, because asking for the text may itself read a page.
        const QString longName = f.model.index(qMax(topRow, 0), 0).data().toString();
        QVERIFY(longName.startsWith(QLatin1String("a long name")));
        QVERIFY2(grid->columnWidth(0) >= grid->fontMetrics().horizontalAdvance(longName),
                 qPrintable(QString::number(grid->columnWidth(0))));
    }

    // A table without rows and one with a single column keep their widths, though the call still
    // answers true.
    void autoFitLeavesEmptyGridsAlone()
    {
        QStandardItemModel empty(0, 3);
        QTableView grid;
        grid.setModel(&empty);
        grid.setColumnWidth(0, 300);
        QVERIFY(AutoFitGridColumns(&grid, 0, 0));
        QCOMPARE(grid.columnWidth(0), 300);
        QStandardItemModel oneColumn(2, 1);
        // The width is set again after the change of model, because the header lays out its
        // sections anew for it.
        grid.setModel(&oneColumn);
        grid.setColumnWidth(0, 300);
        QVERIFY(AutoFitGridColumns(&grid, 0, 0));
        QCOMPARE(grid.columnWidth(0), 300);
    }
};

KORVANE_TEST_MAIN(tst_GridFunctions)

} // namespace tst_GridFunctions_unit
#include "tst_GridFunctions.moc"
