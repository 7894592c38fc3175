/*
 * Tests the columns of a table view that stay in place while it scrolls sideways, and a header
 * that draws titles split by "|" as bands. The frozen part is a second table view, handed out by
 * GridFrozenView(), which has to follow the grid in scrolling, sizes, hidden and moved columns,
 * model and selection. Input goes the other way: clicks on the frozen view must act on the grid
 * and raise the grid's signals. The tests build a grid, set the number of frozen columns, show the
 * window and then compare the two views or pictures of them. The band tests need no frozen part
 * and question the header alone.
 */
#include "core/ui/BandedHeaderView.h"
#include "core/ui/FrozenColumns.h"

#include "core/testsupport/TestRegistry.h"
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

namespace tst_FrozenColumns_unit {

// A grid of 20 columns and 40 rows; column c is painted in its own colour
// so that a picture shows which column lies where.
struct FrozenGridFixture
{
    // Declared before the grid, so it is destroyed after it and the view never outlives its model.
    QStandardItemModel model{40, 20};
    QTableView grid;

    explicit FrozenGridFixture(bool banded = false)
    {
        grid.setObjectName(QStringLiteral("Grid"));
        // The header has to be exchanged before the widths are set below, because a table view
        // keeps its column widths in the header.
        if (banded)
            grid.setHorizontalHeader(new TBandedHeaderView(&grid));
        for (int c = 0; c < model.columnCount(); ++c) {
            // Columns 0 and 1 share the part before "|", so in a banded header they form one band,
            // just as wide as two frozen columns.
            model.setHorizontalHeaderItem(c, new QStandardItem(c < 2 ? QStringLiteral("客户|列%1").arg(c)
                                                                     : QStringLiteral("列%1").arg(c)));
            for (int r = 0; r < model.rowCount(); ++r) {
                auto* item = new QStandardItem(QStringLiteral("%1-%2").arg(r).arg(c));
                // Hues go up by 37 degrees: column 0 has 0, column 9 has 333, column 10 has 370 %
                // 360 = 10. No two of the 20 columns get the same hue.
                item->setBackground(QColor::fromHsv((c * 37) % 360, 200, 230));
                model.setItem(r, c, item);
            }
        }
        grid.setModel(&model);
        for (int c = 0; c < model.columnCount(); ++c)
            grid.setColumnWidth(c, 60);
        // The columns take 20 * 60 = 1200 pixels against a window of 420, so there is plenty to
        // scroll.
        grid.resize(420, 300);
    }

    void show()
    {
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QCoreApplication::processEvents();
    }

    // Logical numbers of the columns the frozen view shows, from left to right. It walks the
    // visual positions, so a moved column appears at its new place; without a frozen view the list
    // is empty.
    QStringList shownFrozen() const
    {
        QStringList out;
        const QTableView* view = GridFrozenView(&grid);
        for (int v = 0; view && v < view->horizontalHeader()->count(); ++v) {
            const int logical = view->horizontalHeader()->logicalIndex(v);
            if (!view->isColumnHidden(logical))
                out << QString::number(logical);
        }
        return out;
    }
};

class tst_FrozenColumns : public QObject
{
    Q_OBJECT

private slots:
    // The left part of the grid looks the same before and after the grid
    // scrolls sideways; the part beside it shows other columns.
    void frozenColumnsStayWhenScrolledSideways()
    {
        FrozenGridFixture f(true);
        SetGridFrozenCols(&f.grid, 2);
        f.show();
        QTableView* frozen = GridFrozenView(&f.grid);
        QVERIFY(frozen);
        QCOMPARE(GridFrozenCols(&f.grid), 2);
        QCOMPARE(f.shownFrozen(), QStringList({"0", "1"}));
        // Two columns of 60 pixels and nothing else: neither a frame nor row titles widen the
        // frozen part.
        QCOMPARE(frozen->width(), 120);
        // With headers of different height the rows of the two views would not line up.
        QCOMPARE(frozen->horizontalHeader()->height(), f.grid.horizontalHeader()->height());

        const QImage before = f.grid.grab().toImage();
        f.grid.horizontalScrollBar()->setValue(f.grid.horizontalScrollBar()->maximum());
        // A value this high means the bar counts pixels; counted in columns it could not pass 19.
        QVERIFY(f.grid.horizontalScrollBar()->value() > 300);
        QCoreApplication::processEvents();
        const QImage after = f.grid.grab().toImage();
        const QString shots = QDir::temp().filePath(QStringLiteral("korvane_frozen_%1.png"));
        before.save(shots.arg(QStringLiteral("before")));
        after.save(shots.arg(QStringLiteral("after")));

        // Leaves out the last pixel column and row of the frozen part, so that its edge is not
        // compared.
        const QRect frozenArea = frozen->geometry().adjusted(0, 0, -1, -1);
        const QRect beside(frozenArea.right() + 20, frozenArea.top(), 60, frozenArea.height());
        QCOMPARE(after.copy(frozenArea), before.copy(frozenArea));
        // Without this, two equal pictures of a grid that never scrolled would pass as well.
        QVERIFY(after.copy(beside) != before.copy(beside));
        // The first frozen cell still shows the first column's colour.
        const QRect cell = frozen->visualRect(f.model.index(0, 0));
        // The picture is of the whole grid, so the point is carried from the frozen viewport to
        // the grid's coordinates.
        const QPoint inCell = frozen->viewport()->mapTo(&f.grid, cell.center());
        QCOMPARE(after.pixel(inCell), f.model.item(0, 0)->background().color().rgb());
    }

    void followsRowsColumnsAndModel()
    {
        FrozenGridFixture f;
        SetGridFrozenCols(&f.grid, 2);
        f.show();
        QTableView* frozen = GridFrozenView(&f.grid);

        // Scrolling down moves both; row heights follow.
        f.grid.verticalScrollBar()->setValue(10);
        QCOMPARE(frozen->verticalScrollBar()->value(), 10);
        f.grid.setRowHeight(3, 50);
        QCOMPARE(frozen->rowHeight(3), 50);

        // Hidden columns are not counted; a widened column widens the part.
        f.grid.setColumnHidden(0, true);
        QCOMPARE(f.shownFrozen(), QStringList({"1", "2"}));
        f.grid.setColumnWidth(1, 90);
        QCOMPARE(frozen->columnWidth(1), 90);
        // 90 for the widened column 1 and 60 for column 2; the hidden column 0 adds nothing.
        QCOMPARE(frozen->width(), 150);

        // Moving a column into the first places freezes it.
        f.grid.horizontalHeader()->moveSection(f.grid.horizontalHeader()->visualIndex(7), 0);
        // The order is now 7, 0, 1, 2 and so on. Column 0 is still hidden, so the two places go to
        // 7 and 1.
        QCOMPARE(f.shownFrozen(), QStringList({"7", "1"}));

        // Another model is taken in; 0 unfreezes.
        QStandardItemModel other(3, 4);
        f.grid.setModel(&other);
        SetGridFrozenCols(&f.grid, 1);
        // The pointer was fetched before the change of model, so the same frozen view must have
        // taken over the new one.
        QCOMPARE(frozen->model(), &other);
        QCOMPARE(frozen->selectionModel(), f.grid.selectionModel());
        QCOMPARE(f.shownFrozen(), QStringList({"0"}));
        SetGridFrozenCols(&f.grid, 0);
        QVERIFY(!GridFrozenView(&f.grid));
        // The old pointer is still used here: unfreezing hides the view and does not delete it on
        // the spot.
        QVERIFY(!frozen->isVisible());
    }

    void currentCellAndMouseReachTheGrid()
    {
        FrozenGridFixture f;
        SetGridFrozenCols(&f.grid, 2);
        f.show();
        QTableView* frozen = GridFrozenView(&f.grid);

        // A current cell that would lie under the frozen part is scrolled out.
        f.grid.horizontalScrollBar()->setValue(f.grid.horizontalScrollBar()->maximum());
        f.grid.setCurrentIndex(f.model.index(0, 3));
        // Column 3 begins at pixel 180, far left of the scrolled view. Scrolled just into sight it
        // would stand at 0, covered by the 120 frozen pixels, so it has to stop at 120 or later.
        QVERIFY(f.grid.columnViewportPosition(3) >= frozen->width());

        // Clicks on the frozen part select the grid's row and reach its signals.
        QSignalSpy doubles(&f.grid, &QAbstractItemView::doubleClicked);
        const QPoint at = frozen->visualRect(f.model.index(2, 1)).center();
        QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(f.grid.currentIndex(), f.model.index(2, 1));
        QTest::mouseDClick(frozen->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(doubles.count(), 1);
        QCOMPARE(doubles.at(0).at(0).toModelIndex(), f.model.index(2, 1));

        // A title click on the frozen part sorts like one on the grid.
        f.grid.setSortingEnabled(true);
        // Created after sorting is switched on, so it counts the title click alone.
        QSignalSpy titles(f.grid.horizontalHeader(), &QHeaderView::sectionClicked);
        QHeaderView* frozenTitles = frozen->horizontalHeader();
        QTest::mouseClick(frozenTitles->viewport(), Qt::LeftButton, {},
                          QPoint(frozenTitles->sectionViewportPosition(0) + 10, 5));
        QCOMPARE(titles.count(), 1);
        QCOMPARE(f.grid.horizontalHeader()->sortIndicatorSection(), 0);
        QCOMPARE(frozenTitles->sortIndicatorSection(), 0);
    }

    void bandLevels_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("depth");
        const QStringList mixed = {"序号",
                                   "提成项目|单位",
                                   "提成项目|项目操作|操作名称",
                                   "提成项目|项目操作|份额",
                                   "员工提成|员工姓名",
                                   "员工提成|提成比率|提成率",
                                   "员工提成|提成比率|固定"};
        // A first and last of -1 stand for no band. The depth is that of the deepest title in the
        // header, 3 here, even for a column whose own title has one level.
        QTest::newRow("plain title has no band") << mixed << 0 << 0 << -1 << -1 << 3;
        QTest::newRow("top band spans the group") << mixed << 2 << 0 << 1 << 3 << 3;
        QTest::newRow("second band spans its pair") << mixed << 3 << 1 << 2 << 3 << 3;
        // The title of column 1 ends at level 1, so that part is the column's own title and not a
        // band.
        QTest::newRow("a leaf level is no band") << mixed << 1 << 1 << -1 << -1 << 3;
        QTest::newRow("next group starts anew") << mixed << 4 << 0 << 4 << 6 << 3;
        // Both titles have the same second part, but the tops differ, so the band of column 0 ends
        // at column 0 itself.
        QTest::newRow("same name lower under another top")
            << QStringList({"甲|金额|入", "乙|金额|入"}) << 0 << 1 << 0 << 0 << 3;
        QTest::newRow("two levels") << QStringList({"金额|入账", "金额|出帐", "时间"}) << 1 << 0 << 0 << 1
                                    << 2;
    }

    void bandLevels()
    {
        QFETCH(QStringList, titles);
        QFETCH(int, column);
        QFETCH(int, level);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, depth);
        QStandardItemModel model(1, int(titles.size()));
        model.setHorizontalHeaderLabels(titles);
        QTableView grid;
        auto* header = new TBandedHeaderView(&grid);
        grid.setHorizontalHeader(header);
        grid.setModel(&model);
        QCOMPARE(header->LevelCount(), depth);
        QCOMPARE(header->BandRange(column, level), qMakePair(first, last));
        QCOMPARE(header->LevelsOf(column), titles.at(column).split(QLatin1Char('|')));
        // A hidden column inside a band does not split it.
        if (titles.size() > 3) {
            // Only the list of seven titles gets here. The range keeps counting logical columns,
            // so the top band is still 1 to 3 with column 2 hidden inside it.
            grid.setColumnHidden(2, true);
            QCOMPARE(header->BandRange(3, 0), qMakePair(1, 3));
        }
        // Titles with more levels need a taller header.
        grid.show();
        QVERIFY(header->sizeHint().height() >= depth * header->fontMetrics().height());
    }
};

KORVANE_TEST_MAIN(tst_FrozenColumns)

} // namespace tst_FrozenColumns_unit
#include "tst_FrozenColumns.moc"
