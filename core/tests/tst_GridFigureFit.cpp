// A grid keeps its figures and footer texts whole after every fill: sums
// under columns fitted to short rows, figures in columns the window made
// narrow, rows read as the grid scrolls, a paged list (which must read no
// more pages than the view shows), frozen columns under banded titles; and
// columns are only widened, never where text or a wider width was given.
#include "core/SqlPageModel.h"
#include "core/testsupport/CutFigures.h"
#include "core/testsupport/TestRegistry.h"
#include "core/ui/BandedHeaderView.h"
#include "core/ui/FrozenColumns.h"
#include "core/ui/GridColumnKind.h"
#include "core/ui/GridFooter.h"

#include <QHeaderView>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

namespace tst_GridFigureFit_unit {

namespace {

enum Column
{
    CodeCol,   // text
    DateCol,   // date
    MoneyCol,  // money
    CountCol,  // count
    NumberCol, // no kind, numbers
    NoteCol,   // no kind, text
    ColumnCount
};

// Rows read a batch at a time as the grid scrolls to them.
class TBatchTable : public QStandardItemModel
{
public:
    using QStandardItemModel::QStandardItemModel;
    QList<QStringList> waiting;

    bool canFetchMore(const QModelIndex& parent) const override
    {
        return !parent.isValid() && !waiting.isEmpty();
    }
    void fetchMore(const QModelIndex& parent) override
    {
        for (int i = 0; !parent.isValid() && i < 20 && !waiting.isEmpty(); ++i) {
            QList<QStandardItem*> cells;
            for (const QString& text : waiting.takeFirst())
                cells << new QStandardItem(text);
            appendRow(cells);
        }
    }
};

// A window's result grid with its footer: a column of each kind, rows of
// short figures as a busy day has them.
struct FigureGrid
{
    QWidget window;
    TBatchTable model{0, ColumnCount};
    QTableView* grid = new QTableView(&window);
    TGridFooter* footer = nullptr;

    FigureGrid()
    {
        grid->setObjectName(QStringLiteral("Grid"));
        model.setHorizontalHeaderLabels({QStringLiteral("单据号"), QStringLiteral("日期"),
                                         QStringLiteral("金额"), QStringLiteral("次数"),
                                         QStringLiteral("折扣"), QStringLiteral("备注")});
        grid->setModel(&model);
        GridColumns::SetKinds(grid,
                              {TColumnKind::Text, TColumnKind::Date, TColumnKind::Money, TColumnKind::Count});
        footer = new TGridFooter(grid, &window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(grid, 1);
        layout->addWidget(footer);
        window.resize(900, 400);
    }

    static QStringList shortRow(int r)
    {
        return {QStringLiteral("%1").arg(3700 + r, 6, 10, QChar('0')),
                QStringLiteral("2025-12-31"),
                QStringLiteral("9.5"),
                QStringLiteral("2"),
                QStringLiteral("0.9"),
                QStringLiteral("烫发")};
    }

    void fill(int rows)
    {
        model.setRowCount(0);
        for (int r = 0; r < rows; ++r) {
            QList<QStandardItem*> cells;
            for (const QString& text : shortRow(r))
                cells << new QStandardItem(text);
            model.appendRow(cells);
        }
    }

    void show()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    QStringList cut() const { return CutFooterTexts(grid, {footer}) + CutRowFigures(grid); }
};

} // namespace

class tst_GridFigureFit : public QObject
{
    Q_OBJECT
private slots:
    void wholeAfterTheFill_data();
    void wholeAfterTheFill();
    void onlyWidensFigureColumns();
    void rowsReadLaterAndRowsGone();
    void pagedListStaysLazy();
    void frozenColumnsUnderBandedTitles();
};

void tst_GridFigureFit::wholeAfterTheFill_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("figure"); // in one row; the others are short
    QTest::addColumn<int>("ownKind");    // the cell's own kind, -1 none
    QTest::addColumn<QString>("footerText");
    QTest::addColumn<int>("windowWidth"); // set after the fill; -1: fitted to the rows

    QTest::newRow("sum under a column fitted to short rows")
        << int(MoneyCol) << QString() << -1 << QStringLiteral("31180.63") << -1;
    QTest::newRow("count sum under a column fitted to short rows")
        << int(CountCol) << QString() << -1 << QStringLiteral("21094") << -1;
    QTest::newRow("caption under a text column")
        << int(CodeCol) << QString() << -1 << QStringLiteral("记录数:24702") << -1;
    QTest::newRow("money in a column made narrow")
        << int(MoneyCol) << QStringLiteral("12891783.50") << -1 << QString() << 20;
    QTest::newRow("count in a column made narrow")
        << int(CountCol) << QStringLiteral("123456") << -1 << QString() << 12;
    QTest::newRow("number in a column of no kind")
        << int(NumberCol) << QStringLiteral("-98765.4321") << -1 << QString() << 20;
    QTest::newRow("percent in a column of no kind")
        << int(NumberCol) << QStringLiteral("112.5%") << -1 << QString() << 10;
    QTest::newRow("money by the cell's own kind in a text column")
        << int(CodeCol) << QStringLiteral("1,250,000.00") << int(TColumnKind::GroupedMoney) << QString()
        << 20;
    QTest::newRow("wide figure and wider sum")
        << int(MoneyCol) << QStringLiteral("99999.99") << -1 << QStringLiteral("1206652.97") << 30;
}

void tst_GridFigureFit::wholeAfterTheFill()
{
    QFETCH(int, column);
    QFETCH(QString, figure);
    QFETCH(int, ownKind);
    QFETCH(QString, footerText);
    QFETCH(int, windowWidth);

    FigureGrid f;
    f.show();
    // The window's fill: rows, footer sums, then its own widths.
    f.fill(30);
    if (!figure.isEmpty()) {
        f.model.item(3, column)->setText(figure);
        if (ownKind >= 0)
            f.model.item(3, column)->setData(ownKind, GridColumns::CellKindRole);
    }
    f.footer->SetText(column, footerText);
    f.grid->resizeColumnsToContents();
    if (windowWidth >= 0)
        f.grid->setColumnWidth(column, windowWidth);
    QCoreApplication::processEvents();
    const QStringList cut = f.cut();
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));

    // The same after the next fill, with the window's widths again.
    f.fill(30);
    f.footer->SetText(column, footerText.isEmpty() ? QString() : footerText + QStringLiteral("1"));
    if (!figure.isEmpty())
        f.model.item(29, column)->setText(figure + QStringLiteral("1"));
    if (ownKind >= 0)
        f.model.item(29, column)->setData(ownKind, GridColumns::CellKindRole);
    f.grid->resizeColumnsToContents();
    if (windowWidth >= 0)
        f.grid->setColumnWidth(column, windowWidth);
    f.grid->scrollToBottom();
    QCoreApplication::processEvents();
    const QStringList cutAgain = f.cut();
    QVERIFY2(cutAgain.isEmpty(), qPrintable(cutAgain.join('\n')));
}

void tst_GridFigureFit::onlyWidensFigureColumns()
{
    FigureGrid f;
    f.show();
    f.fill(30);
    const QString longText = QStringLiteral("会员生日当月消费满三次赠送护理一次");
    f.model.item(2, NoteCol)->setText(longText);
    f.model.item(2, CodeCol)->setText(QStringLiteral("2025123100012"));
    f.model.item(2, DateCol)->setText(QStringLiteral("2025-12-31 20:00:00"));
    f.model.item(2, MoneyCol)->setText(QStringLiteral("180.5"));
    f.grid->setColumnWidth(NoteCol, 40);
    f.grid->setColumnWidth(CodeCol, 30);
    f.grid->setColumnWidth(DateCol, 30);
    f.grid->setColumnWidth(MoneyCol, 300);
    f.grid->setColumnHidden(NumberCol, true);
    f.model.item(4, NumberCol)->setText(QStringLiteral("123456789.25"));
    f.footer->SetText(NumberCol, QStringLiteral("123456789.25"));
    QCoreApplication::processEvents();

    // Text and dates keep the widths the window gave them; a money column
    // made wider than its figures stays so; a hidden column stays hidden.
    QCOMPARE(f.grid->columnWidth(NoteCol), 40);
    QCOMPARE(f.grid->columnWidth(CodeCol), 30);
    QCOMPARE(f.grid->columnWidth(DateCol), 30);
    QCOMPARE(f.grid->columnWidth(MoneyCol), 300);
    QVERIFY(f.grid->isColumnHidden(NumberCol));
}

void tst_GridFigureFit::rowsReadLaterAndRowsGone()
{
    FigureGrid f;
    for (int r = 0; r < 200; ++r)
        f.model.waiting << FigureGrid::shortRow(r);
    f.model.waiting[150][MoneyCol] = QStringLiteral("7654321.25");
    f.grid->resize(f.grid->width(), 200);
    f.show();
    f.grid->resizeColumnsToContents();
    QCoreApplication::processEvents();
    QVERIFY2(f.model.rowCount() < 150, "the grid read every row at once");

    // The rows come in batches as the grid scrolls down to them.
    while (f.model.canFetchMore({})) {
        f.grid->scrollToBottom();
        QCoreApplication::processEvents();
    }
    f.grid->scrollTo(f.model.index(150, MoneyCol));
    QCoreApplication::processEvents();
    const QStringList cut = f.cut();
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));

    // A new fill of short rows fitted by the window keeps the window's
    // widths: the wide figure is gone with its rows.
    f.fill(30);
    f.grid->scrollToTop();
    f.grid->resizeColumnsToContents();
    const int fitted = f.grid->columnWidth(MoneyCol);
    QCoreApplication::processEvents();
    QCOMPARE(f.grid->columnWidth(MoneyCol), fitted);
}

void tst_GridFigureFit::pagedListStaysLazy()
{
    QSqlDatabase db =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tst_GridFigureFit"));
    const auto closeDb = qScopeGuard([&db] {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("tst_GridFigureFit"));
    });
    db.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(db.open());
    QSqlQuery q(db);
    QVERIFY(q.exec(
        QStringLiteral("create table TBill (intID INTEGER PRIMARY KEY, vhrCode TEXT, decMoney NUMERIC)")));
    QVERIFY(q.exec(
        QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
                       "insert into TBill select i, printf('%06d', i), "
                       "case when i % 500 = 0 then 98765432.5 else 9.5 end from n")));
    {
        QWidget window;
        TSqlPageModel model;
        model.SetColumns({{QStringLiteral("vhrCode"), QStringLiteral("单据号"), {}},
                          {QStringLiteral("decMoney"), QStringLiteral("金额"), {}}});
        model.SetKeyField(QStringLiteral("intID"));
        model.SetPageSize(100, 4);
        model.Open(db, QStringLiteral("select intID, vhrCode, decMoney from TBill where intID > 0"));
        auto* grid = new QTableView(&window);
        grid->setObjectName(QStringLiteral("Grid"));
        grid->setModel(&model);
        GridColumns::SetKinds(grid, {TColumnKind::Text, TColumnKind::Money});
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(grid);
        window.resize(500, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        grid->setColumnWidth(1, 20);
        QCoreApplication::processEvents();
        // The list reads the page in view and no other.
        QCOMPARE(model.PageReads(), 1);
        QVERIFY2(CutRowFigures(grid).isEmpty(), qPrintable(CutRowFigures(grid).join('\n')));

        grid->scrollTo(model.index(1499, 1));
        QCoreApplication::processEvents();
        QVERIFY2(CutRowFigures(grid).isEmpty(), qPrintable(CutRowFigures(grid).join('\n')));
        QVERIFY2(model.PageReads() <= 3, qPrintable(QString::number(model.PageReads())));
    }
}

void tst_GridFigureFit::frozenColumnsUnderBandedTitles()
{
    FigureGrid f;
    f.grid->setHorizontalHeader(new TBandedHeaderView(f.grid));
    f.model.setHorizontalHeaderLabels({QStringLiteral("单据|号"), QStringLiteral("单据|日期"),
                                       QStringLiteral("金额|入账"), QStringLiteral("金额|次数"),
                                       QStringLiteral("折扣"), QStringLiteral("备注")});
    // The money column comes first and stays in place.
    f.grid->horizontalHeader()->moveSection(MoneyCol, 0);
    SetGridFrozenCols(f.grid, 1);
    f.window.resize(300, 300);
    f.show();
    f.fill(30);
    f.footer->SetText(MoneyCol, QStringLiteral("12891783.5"));
    f.footer->SetText(NumberCol, QStringLiteral("-45678.25"));
    f.grid->resizeColumnsToContents();
    QCoreApplication::processEvents();

    const QTableView* frozen = GridFrozenView(f.grid);
    QVERIFY(frozen);
    QCOMPARE(frozen->columnWidth(MoneyCol), f.grid->columnWidth(MoneyCol));
    const QStringList cut = f.cut() + CutRowFigures(frozen);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
}

KORVANE_TEST_MAIN(tst_GridFigureFit)

} // namespace tst_GridFigureFit_unit

#include "tst_GridFigureFit.moc"
