// The printed sheet of a grid, read back from the PDF file as a PDF reader
// finds it: every cell as the grid draws it, names and figures whole on
// their row's line however many columns the sheet has, a long sheet under
// a wait box that stops it (a preview too, its printer kept for the next),
// and the work growing with the rows.
#include "core/testsupport/TestFiles.h"
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/WhenModal.h"
#include "core/ui/BandedHeaderView.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/MoneyDelegate.h"

#include <QApplication>
#include <QDateTime>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_GridPrinter_unit {

// Shows points with two decimals and times as their day, as the report
// grids do.
class TShownDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base class fills in the text first and this replaces it, so the order matters. The type
    // of the stored value decides: 151.6349 shows as 151.63, a time as its day, and other types
    // keep the text of the base class.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant value = index.data(Qt::EditRole);
        if (value.typeId() == QMetaType::QDateTime)
            option->text = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd"));
        else if (value.typeId() == QMetaType::Double)
            option->text = QString::number(value.toDouble(), 'f', 2);
    }
};

// A sheet shaped like the wage sheet: year, month, code and a name of three
// characters, then money of eight digits; every figure differs from row to
// row.
struct TWageShape
{
    // With the four leading columns this makes a sheet of 15.
    static constexpr int kMoneyColumns = 11;

    explicit TWageShape(int rows, bool grouped) : model(rows, 4 + kMoneyColumns)
    {
        const QStringList titles{QStringLiteral("年份"), QStringLiteral("月份"), QStringLiteral("员工编号"),
                                 QStringLiteral("员工姓名")};
        // The money titles count from 1: column 4 is 工资项目1 and column 14 is 工资项目11.
        for (int c = 0; c < model.columnCount(); ++c)
            model.setHeaderData(c, Qt::Horizontal,
                                c < 4 ? titles[c] : QStringLiteral("工资项目%1").arg(c - 3));
        static const QString family = QStringLiteral("王李张刘陈杨赵黄周吴");
        static const QString given = QStringLiteral("丽静伟芳娜敏强磊军洋");
        for (int r = 0; r < rows; ++r) {
            model.setData(model.index(r, 0), 2025);
            model.setData(model.index(r, 1), 12);
            // Five digits with leading zeros: row 0 has the code 00001, row 299 has 00300.
            model.setData(model.index(r, 2), QStringLiteral("%1").arg(r + 1, 5, 10, QLatin1Char('0')));
            // The three digits of the row number pick the three characters, so names repeat only
            // after 1,000 rows. Row 123 takes family 3, given 2 and given 1: 刘伟静.
            model.setData(model.index(r, 3),
                          QString(family[r % 10]) + given[(r / 10) % 10] + given[(r / 100) % 10]);
            // Row 0, column 4 holds 10031678.00 and the row below it 10031809.07. Even at 8,000
            // rows the figures stay at eight digits before the point.
            for (int c = 4; c < model.columnCount(); ++c)
                model.setData(model.index(r, c), 10000000.0 + r * 131.07 + c * 7919.5);
        }
        grid.setModel(&model);
        for (int c = 4; c < model.columnCount(); ++c)
            ShowMoneyColumn(&grid, c, grouped);
    }

    // One text for each column of the model. The totals are wider than the figures above them, so
    // the footer has its say in the width of a money column.
    QStringList Footer() const
    {
        QStringList footer{QStringLiteral("合计")};
        for (int c = 1; c < model.columnCount(); ++c)
            footer << (c < 4 ? QString() : QStringLiteral("￥1,250,000,000.00"));
        return footer;
    }

    // Declared before the grid, so that the grid goes first and never outlives its model.
    QStandardItemModel model;
    QTableView grid;
};

// The caller owns the printer. The tests declare their temporary directory before it, so the
// printer is gone before the directory with its file is removed.
std::unique_ptr<QPrinter> pdfPrinter(const QString& path, QPageLayout::Orientation orientation,
                                     QPrinter::PrinterMode mode = QPrinter::HighResolution)
{
    auto printer = std::make_unique<QPrinter>(mode);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(orientation);
    return printer;
}

// The line of a page's text that holds the text, or none.
QString lineWith(const QStringList& lines, const QString& text)
{
    // The first match wins, so the text sought has to be distinctive. With no match the empty
    // result makes a later check for a figure fail, as it should.
    for (const QString& line : lines)
        if (line.contains(text))
            return line;
    return QString();
}

// A PDF reader puts spaces between the glyphs of a text as it sees fit.
QString withoutSpaces(QString text)
{
    // Works on its own copy. Both sides of a comparison have to pass through here, as the text
    // expected may hold spaces too.
    return text.remove(QLatin1Char(' '));
}

// The tests keep nothing between them: each builds its own grid and printer or paper.
class tst_GridPrinter : public QObject
{
    Q_OBJECT
private slots:
    void cellsAsTheGridDrawsThem();
    void namesAndFiguresWhole_data();
    void namesAndFiguresWhole();
    void bandedHeadings();
    void workGrowsWithTheRows();
    void gridChangedWhileRead();
    void longSheetUnderAWaitBox_data();
    void longSheetUnderAWaitBox();
    void previewDrawsWithoutLayingOutAgain();
    void stoppedPreviewKeepsItsPrinter_data();
    void stoppedPreviewKeepsItsPrinter();
};

// Prints one small sheet and looks up every cell on the line of its row, in the text GridCellText
// gives for it. The stored values differ from the shown ones on purpose, so a print that bypassed
// the delegates would be noticed.
void tst_GridPrinter::cellsAsTheGridDrawsThem()
{
    // Names, codes, days stored as times, points of many decimals, money
    // and counts, each shown as the grid draws it.
    QStandardItemModel model(0, 6);
    model.setHorizontalHeaderLabels({QStringLiteral("会员"), QStringLiteral("卡号"), QStringLiteral("日期"),
                                     QStringLiteral("积分"), QStringLiteral("金额"), QStringLiteral("次数")});
    const QList<QList<QVariant>> rows{{QStringLiteral("王丽静"), QStringLiteral("000102"),
                                       QDateTime(QDate(2025, 12, 29), QTime(0, 0)), 151.63490000000002,
                                       2218.5, 3},
                                      {QStringLiteral("李强"), QStringLiteral("000103"),
                                       QDateTime(QDate(2025, 12, 30), QTime(0, 0)), 191.1685, 78.2, 0},
                                      {QStringLiteral("张敏"), QStringLiteral("000104"),
                                       QDateTime(QDate(2025, 12, 31), QTime(0, 0)), 44.064, 0.0, 12},
                                      {QStringLiteral("刘洋"), QStringLiteral("000105"),
                                       QDateTime(QDate(2026, 1, 2), QTime(0, 0)), 0.0, 440.0, 1}};
    for (const QList<QVariant>& values : rows) {
        QList<QStandardItem*> items;
        for (const QVariant& value : values) {
            auto* item = new QStandardItem;
            // Stored as a variant and not as text, because the delegate decides by the type of the
            // value.
            item->setData(value, Qt::EditRole);
            items << item;
        }
        model.appendRow(items);
    }
    QTableView grid;
    grid.setModel(&model);
    grid.setItemDelegate(new TShownDelegate(&grid));
    // Done after the delegate for the whole grid is set; a column's own delegate takes precedence
    // over that of the view.
    ShowMoneyColumn(&grid, 4, true);

    QTemporaryDir dir;
    auto printer = pdfPrinter(dir.filePath(QStringLiteral("sheet.pdf")), QPageLayout::Portrait);
    // The totals are ready texts that fit the rows above: the points add up to 386.8674, the money
    // to 2736.7 and the counts to 16.
    const QStringList footer{
        QStringLiteral("合计"),      QString(),           QString(), QStringLiteral("386.87"),
        QStringLiteral("¥2,736.70"), QStringLiteral("16")};
    // The answer is the number of pages printed.
    QCOMPARE(TGridPrinter::Print(printer.get(), &grid,
                                 {QStringLiteral("前台收银汇总表"), QStringLiteral("丽人美发店"),
                                  QStringLiteral("日期:从2025-12-29 到 2026-01-02")},
                                 footer),
             1);
    const QStringList pages = TestFiles::PdfPages(printer->outputFileName());
    QCOMPARE(pages.size(), 1);
    const QStringList lines = pages[0].split(QLatin1Char('\n'));
    for (const QString& part : {QStringLiteral("前台收银汇总表"), QStringLiteral("丽人美发店"),
                                QStringLiteral("日期:从2025-12-29 到 2026-01-02")})
        QVERIFY2(pages[0].contains(part), qPrintable(part));
    QVERIFY(withoutSpaces(pages[0]).contains(withoutSpaces(TGridPrinter::PageText(1, 1))));
    // The names differ, so each finds the line of its own row.
    for (int r = 0; r < model.rowCount(); ++r) {
        const QString line = lineWith(lines, GridCellText(&grid, model.index(r, 0)));
        QVERIFY2(!line.isEmpty(), qPrintable(pages[0]));
        for (int c = 1; c < model.columnCount(); ++c) {
            const QString shown = GridCellText(&grid, model.index(r, c));
            // The space in front makes sure that a cell begins there: the count 3 must not be
            // found in the tail of 151.63.
            QVERIFY2(line.contains(QLatin1Char(' ') + shown), qPrintable(shown + " not in: " + line));
        }
    }
    // In the list below, 78.2 is sought with spaces around it because the correct ¥78.20 contains
    // it too.
    QVERIFY(lineWith(lines, QStringLiteral("合计")).contains(QStringLiteral("¥2,736.70")));
    // The values as stored are nowhere.
    for (const QString& stored :
         {QStringLiteral("151.6349"), QStringLiteral("191.1685"), QStringLiteral("44.064"),
          QStringLiteral("00:00:00"), QStringLiteral("2218.5"), QStringLiteral(" 78.2 ")})
        QVERIFY2(!pages[0].contains(stored), qPrintable(stored));
}

void tst_GridPrinter::namesAndFiguresWhole_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("grouped");
    // Counts the columns hidden from the right end of the sheet.
    QTest::addColumn<int>("hidden");
    QTest::addColumn<QPageLayout::Orientation>("orientation");
    QTest::addColumn<QPrinter::PrinterMode>("resolution");
    // Tells whether the sheet is too wide for the page and has to be scaled down.
    QTest::addColumn<bool>("smaller");

    // The windows print at the screen's resolution, where the font's
    // widths are rounded to its dots.
    QTest::newRow("wage sheet, upright")
        << 120 << false << 0 << QPageLayout::Portrait << QPrinter::HighResolution << true;
    QTest::newRow("wage sheet grouped, across, as the windows print")
        << 120 << true << 0 << QPageLayout::Landscape << QPrinter::ScreenResolution << true;
    // Hiding 9 of the 15 columns leaves the four leading ones and two of money, which fit the page
    // at full size, while 80 rows still need more than one page.
    QTest::newRow("a few columns") << 80 << true << 9 << QPageLayout::Landscape << QPrinter::HighResolution
                                   << false;
}

// Checks the same print twice: first the measures the layout reports against the font and the
// page, then the text read back from the PDF file.
void tst_GridPrinter::namesAndFiguresWhole()
{
    QFETCH(int, rows);
    QFETCH(bool, grouped);
    QFETCH(int, hidden);
    QFETCH(QPageLayout::Orientation, orientation);
    QFETCH(QPrinter::PrinterMode, resolution);
    QFETCH(bool, smaller);

    TWageShape sheet(rows, grouped);
    // Goes backwards from the last column. As only the tail is hidden, a visible column has the
    // same number in the model and in the layout.
    for (int c = 0; c < hidden; ++c)
        sheet.grid.setColumnHidden(sheet.model.columnCount() - 1 - c, true);
    QTemporaryDir dir;
    auto printer = pdfPrinter(dir.filePath(QStringLiteral("wages.pdf")), orientation, resolution);
    TGridSheetLayout layout;
    // Reading takes the texts off the grid and places nothing yet; the footer is handed over for
    // the hidden columns too.
    QVERIFY(layout.Read(&sheet.grid, {QStringLiteral("工资表"), QStringLiteral("丽人美发店"), QString()},
                        sheet.Footer()));
    QCOMPARE(layout.RowCount(), rows);
    QCOMPARE(layout.ColumnCount(), sheet.model.columnCount() - hidden);
    // This overload lays out what was read for the given printer. The scale and the widths asked
    // for below belong to that print, so they come after it.
    const int pages = TGridPrinter::Print(printer.get(), layout);
    QVERIFY(pages > 1);
    QCOMPARE(layout.Pages().Scale < 1, smaller);

    // Every column holds its widest text with its margins, each text
    // measured at least as wide as it is laid out, and the sheet lies inside
    // the page.
    QFont font = QGuiApplication::font();
    // Measures anew with the application font at 9 points on the same printer, as a check that
    // does not depend on the layout's own figures.
    font.setPointSizeF(9);
    const QFontMetricsF metrics(font, printer.get());
    qreal width = 0;
    for (int c = 0; c < layout.ColumnCount(); ++c) {
        // The row numbered RowCount() is the footer, hence the <=.
        for (int r = 0; r <= layout.RowCount(); ++r) {
            const QString where = QStringLiteral("\"%1\"").arg(layout.Text(r, c));
            // The hundredth allows for rounding in the sums of floating point numbers.
            QVERIFY2(layout.TextWidth(r, c) + 2 * layout.CellMargin() <= layout.ColumnWidth(c) + 0.01,
                     qPrintable(where + " wider than its column"));
            QVERIFY2(metrics.horizontalAdvance(layout.Text(r, c)) <= layout.TextWidth(r, c) + 0.01,
                     qPrintable(where + " measured too narrow"));
        }
        width += layout.ColumnWidth(c);
    }
    // The column widths are those before scaling, so their sum has to be multiplied by the scale
    // before it is held against the printable width.
    const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution());
    QVERIFY(width * layout.Pages().Scale <= page.width() + 0.01);

    // Read back: each row on one line with its name and every figure whole;
    // the headings on every page.
    const QStringList text = TestFiles::PdfPages(printer->outputFileName());
    QCOMPARE(text.size(), pages);
    QStringList lines;
    // Each page must carry its own number with the total and the column titles, not just the first
    // one.
    for (int p = 0; p < pages; ++p) {
        QVERIFY2(withoutSpaces(text[p]).contains(withoutSpaces(TGridPrinter::PageText(p + 1, pages))),
                 qPrintable(text[p]));
        QVERIFY2(text[p].contains(QStringLiteral("工资项目1")), qPrintable(text[p]));
        lines << text[p].split(QLatin1Char('\n'));
    }
    for (int r = 0; r < rows; ++r) {
        const QString code = GridCellText(&sheet.grid, sheet.model.index(r, 2));
        // The spaces on both sides keep a code like 00012 from being found inside a longer run of
        // digits.
        const QString line = lineWith(lines, QLatin1Char(' ') + code + QLatin1Char(' '));
        QVERIFY2(line.contains(GridCellText(&sheet.grid, sheet.model.index(r, 3))), qPrintable(line));
        for (int c = 4; c < sheet.model.columnCount() - hidden; ++c) {
            const QString figure = GridCellText(&sheet.grid, sheet.model.index(r, c));
            // Eight digits, the point and two decimals make 11 characters. Without this check an
            // empty or shortened text would pass the next one, since any line contains the empty
            // text.
            QVERIFY2(figure.size() >= 11, qPrintable(figure));
            QVERIFY2(line.contains(figure), qPrintable(figure + " not whole in: " + line));
        }
    }
    // The widest text of the sheet must come through whole as well, even on a sheet that was
    // scaled down.
    QVERIFY(lineWith(lines, QStringLiteral("合计")).contains(QStringLiteral("￥1,250,000,000.00")));
}

// The bar in a title separates its levels: 金额|入账 is the title 入账 under the band 金额, and 次数|卡|次 has
// two bands above it.
void tst_GridPrinter::bandedHeadings()
{
    // Titles of levels print as the banded header shows them: the band once
    // over its columns, each column's own title under it.
    QStandardItemModel model(3, 5);
    const QStringList titles{QStringLiteral("会员"), QStringLiteral("金额|入账"), QStringLiteral("金额|出账"),
                             QStringLiteral("次数|卡|次"), QStringLiteral("备注")};
    for (int c = 0; c < titles.size(); ++c)
        model.setHeaderData(c, Qt::Horizontal, titles[c]);
    for (int r = 0; r < model.rowCount(); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            model.setData(model.index(r, c),
                          c == 0 ? QStringLiteral("会员%1").arg(r) : QString::number(r * 10 + c));
    QTableView grid;
    // The header is put in place before the model, which the view then passes on to it; the view
    // takes ownership of the header.
    grid.setHorizontalHeader(new TBandedHeaderView(&grid));
    grid.setModel(&model);

    QTemporaryDir dir;
    auto printer = pdfPrinter(dir.filePath(QStringLiteral("banded.pdf")), QPageLayout::Portrait);
    TGridSheetLayout layout;
    // Empty braces mean a sheet without a footer row.
    QVERIFY(layout.Read(&grid, {QStringLiteral("卡类型统计表"), QString(), QString()}, {}));
    QCOMPARE(TGridPrinter::Print(printer.get(), layout), 1);
    // Asked for a column, the layout gives just its lowest level; the bands are kept apart.
    QCOMPARE(layout.HeadingLines(1), QStringList{QStringLiteral("入账")});
    QCOMPARE(layout.HeadingLines(3), QStringList{QStringLiteral("次")});
    // Without a page this gives an empty text, and the counts below fail instead of the access.
    const QString text = TestFiles::PdfPages(printer->outputFileName()).value(0);
    QVERIFY2(!text.contains(QLatin1Char('|')), qPrintable(text));
    // Two columns share this band, so a second occurrence would mean it was drawn for each of
    // them.
    QCOMPARE(text.count(QStringLiteral("金额")), 1);
    QCOMPARE(text.count(QStringLiteral("入账")), 1);
    QCOMPARE(text.count(QStringLiteral("卡")), 2); // the band and the title
    QVERIFY(text.contains(QStringLiteral("出账")));
}

// Paper that counts what is drawn on it: A4 at 300 dots an inch.
class TCountingEngine : public QPaintEngine
{
public:
    // Claiming every feature makes QPainter hand its calls over as they are instead of emulating
    // some of them, which would distort the counts.
    TCountingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    // QPainter paints only when begin answers true.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // Changes of pen, font, clip and the like count as work too.
    void updateState(const QPaintEngineState&) override { ++operations; }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { ++operations; }
    void drawRects(const QRectF*, int count) override { operations += count; }
    void drawLines(const QLineF*, int count) override { operations += count; }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { ++operations; }
    void drawPath(const QPainterPath&) override { ++operations; }
    // A text may arrive in several items, so the characters are counted apart from the calls.
    void drawTextItem(const QPointF&, const QTextItem& text) override
    {
        ++operations;
        characters += text.text().size();
    }
    Type type() const override { return QPaintEngine::User; }

    // Nothing sets the counters back: they add up over the pages drawn on one paper, and each
    // measurement needs a new paper.
    qint64 operations = 0;
    qint64 characters = 0;
};

class TCountingPaper : public QPaintDevice
{
public:
    // Each painter on this paper gets the same engine, which is why its counters run on from page
    // to page. The method is const, so the engine has to be mutable.
    QPaintEngine* paintEngine() const override { return &engine; }
    // The dots and the millimetres have to agree: 210 mm / 25.4 * 300 gives 2480 dots and 297 mm
    // gives 3508. Fonts measured in points depend on the dots per inch given here.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return 2480;
        case PdmHeight:
            return 3508;
        case PdmWidthMM:
            return 210;
        case PdmHeightMM:
            return 297;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 300;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        // Qt expects this ratio multiplied by its own fixed factor, so that fractions survive in
        // an integer.
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

    mutable TCountingEngine engine;
};

// Counts work instead of taking the time, so the result does not depend on the speed of the
// machine.
void tst_GridPrinter::workGrowsWithTheRows()
{
    // The work of 8,000 rows is no more than eight times that of 1,000:
    // the cells read, the texts measured, the rows placed on pages and
    // painted, and what reaches the paper.
    TGridSheetWork work[2];
    qint64 operations[2] = {0, 0};
    int pages[2] = {0, 0};
    const int rows[2] = {1000, 8000};
    for (int i = 0; i < 2; ++i) {
        TWageShape sheet(rows[i], true);
        TGridSheetLayout layout;
        QVERIFY(layout.Read(&sheet.grid, {QStringLiteral("工资表"), QString(), QString()}, sheet.Footer()));
        TCountingPaper paper;
        // The pages have to be laid out for the paper before any of them can be painted.
        pages[i] = layout.LayOut(&paper, QSizeF(paper.width(), paper.height())).Pages;
        // Each page gets a painter of its own, which ends with the loop's scope before the next
        // one begins on the same paper.
        for (int n = 0; n < pages[i]; ++n) {
            QPainter painter(&paper);
            layout.PaintPage(painter, n);
        }
        // Read after the last page, as the counters for painted rows and drawn texts grow with the
        // painting.
        work[i] = layout.Work();
        operations[i] = paper.engine.operations;
        // The sheet is measured once, not once for each page.
        QCOMPARE(work[i].Measures, 1);
        // Each cell is read a single time: 15,000 reads for 1,000 rows of 15 columns.
        QCOMPARE(work[i].CellsRead, qint64(rows[i]) * sheet.model.columnCount());
        // The one more is the footer row.
        QCOMPARE(work[i].RowsPlaced, rows[i] + 1);
        QCOMPARE(work[i].RowsPainted, rows[i] + 1);
        // The 11 money figures alone have at least 11 characters each, so a row puts more than 120
        // on the paper; much less would mean that texts were skipped.
        QVERIFY(paper.engine.characters > rows[i] * 100);
    }
    const QString figures = QStringLiteral("pages %1 %2, operations %3 %4")
                                .arg(pages[0])
                                .arg(pages[1])
                                .arg(operations[0])
                                .arg(operations[1]);
    // The one page more leaves room for a last page that is only partly filled.
    QVERIFY2(pages[0] > 1 && pages[1] <= 8 * pages[0] + 1, qPrintable(figures));
    // The 64 leaves room for work that does not depend on the rows: 1,000 operations allow 8,064.
    // A count of 0 fails, since it would show that nothing was counted.
    const auto linear = [](qint64 small, qint64 large) { return small > 0 && large <= 8 * small + 64; };
    QVERIFY2(linear(operations[0], operations[1]), qPrintable(figures));
    QVERIFY(linear(work[0].TextsMeasured, work[1].TextsMeasured));
    QVERIFY(linear(work[0].TextsDrawn, work[1].TextsDrawn));
}

// The last argument of Read is called between its steps and answers whether to go on; here it
// changes the grid in the middle of the reading.
void tst_GridPrinter::gridChangedWhileRead()
{
    // Rows taken away while the events between steps are handled: the grid
    // is read again from its start, as it is now.
    TWageShape sheet(300, true);
    int steps = 0;
    TGridSheetLayout layout;
    // Ten rows vanish at the third step. A reading that simply went on would keep rows that are
    // gone or skip others.
    QVERIFY(layout.Read(&sheet.grid, {}, sheet.Footer(), [&](int, int) {
        if (++steps == 3)
            sheet.model.removeRows(0, 10);
        return true;
    }));
    // Shows that the reading went on after the change instead of ending with it.
    QVERIFY(steps > 3);
    // Of 300 rows 290 are left. The codes 00001 to 00010 are gone, so 00011 is now first, 00300
    // has the index 289 and the footer follows at 290.
    QCOMPARE(layout.RowCount(), 290);
    QCOMPARE(layout.Text(0, 2), QStringLiteral("00011"));
    QCOMPARE(layout.Text(289, 2), QStringLiteral("00300"));
    QCOMPARE(layout.Text(290, 0), QStringLiteral("合计"));

    // The window and its grid closed meanwhile: the reading stops.
    auto* grid = new QTableView;
    // The grid is made on the heap because the callback deletes it; the model belongs to the sheet
    // and lives on.
    grid->setModel(&sheet.model);
    steps = 0;
    // The callback still answers true, so Read has to find out by itself that the grid is gone. It
    // answers false and must not call again, which leaves the steps at 2.
    QVERIFY(!layout.Read(grid, {}, {}, [&](int, int) {
        if (++steps == 2)
            delete grid;
        return true;
    }));
    QCOMPARE(steps, 2);
}

void tst_GridPrinter::longSheetUnderAWaitBox_data()
{
    QTest::addColumn<int>("rows");
    // A piece of the box's text at which the print is to be stopped; an empty one lets it run to
    // its end.
    QTest::addColumn<QString>("stopAt");

    // The test chooses what it expects by TGridPrinter::kWaitRows, so this number of rows has to
    // stay within that limit and the 1,000 above it.
    QTest::newRow("a short sheet: no box") << 150 << QString();
    QTest::newRow("printed whole") << 1000 << QString();
    QTest::newRow("stopped while read") << 1000 << QStringLiteral("正在读取表格");
    QTest::newRow("stopped while printed") << 1000 << QStringLiteral("已完成");
}

void tst_GridPrinter::longSheetUnderAWaitBox()
{
    QFETCH(int, rows);
    QFETCH(QString, stopAt);

    // The box tells how far the print is while the program handles its
    // events (a timer of its own keeps running); 取消 stops it.
    TWageShape sheet(rows, true);
    // The texts of the box in the order they appeared, with repeats in a row left out.
    QStringList told;
    int ticks = 0;
    QTimer program;
    // A timer of 0 ms fires whenever events are handled, so its ticks prove that the print lets
    // the program run.
    program.setInterval(0);
    connect(&program, &QTimer::timeout, [&] {
        ++ticks;
        // Print makes the box itself and does not hand it out, so it has to be looked for among
        // the windows.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QProgressDialog*>(window);
            if (!box || !box->isVisible())
                continue;
            // On an empty list value(-1) gives an empty text, so the first label is taken in
            // without a special case.
            if (told.value(told.size() - 1) != box->labelText())
                told << box->labelText();
            QVERIFY(box->isModal());
            // The check for wasCanceled keeps the button from being clicked again while the print
            // is winding up.
            if (!stopAt.isEmpty() && box->labelText().contains(stopAt) && !box->wasCanceled()) {
                auto* cancel = box->findChild<QPushButton*>();
                QVERIFY(cancel);
                QCOMPARE(cancel->text(), QStringLiteral("取消"));
                cancel->click();
            }
        }
    });
    // Has to run before Print is called, as that call returns only when the print is finished or
    // stopped.
    program.start();
    QTemporaryDir dir;
    auto printer = pdfPrinter(dir.filePath(QStringLiteral("long.pdf")), QPageLayout::Portrait);
    const int pages = TGridPrinter::Print(printer.get(), &sheet.grid,
                                          {QStringLiteral("工资表"), QString(), QString()}, sheet.Footer());
    program.stop();
    const QString seen = told.join(QLatin1Char('\n'));
    // A sheet within the limit is printed without a box, so no text may have been noted.
    if (rows <= TGridPrinter::kWaitRows) {
        QVERIFY(pages > 1);
        QVERIFY2(told.isEmpty(), qPrintable(seen));
        return;
    }
    // A print stopped at its first text may see a single tick; a whole one must have handled
    // events several times.
    QVERIFY2(ticks >= (stopAt.isEmpty() ? 3 : 1), qPrintable(QString::number(ticks)));
    // The box has to appear before the first row is read, so its first text counts from 0.
    QVERIFY2(told.first().startsWith(QStringLiteral("正在读取表格：第 0 行，共 %1 行").arg(rows)),
             qPrintable(seen));
    if (stopAt.isEmpty()) {
        QVERIFY(pages > 5);
        // The last text has to reach the full count: with 20 pages it reads 20 of 20.
        QVERIFY2(told.last() == QStringLiteral("正在生成打印页：已完成 %1 页，共 %1 页").arg(pages),
                 qPrintable(seen));
        QCOMPARE(TestFiles::PdfPages(printer->outputFileName()).size(), pages);
        return;
    }
    // A stopped print answers 0 pages, whichever phase it was stopped in.
    QCOMPARE(pages, 0);
    QVERIFY2(told.last().contains(stopAt), qPrintable(seen));
    // Stopped while reading, the print must not have gone on to make pages.
    if (stopAt.contains(QStringLiteral("读取")))
        QVERIFY2(!seen.contains(QStringLiteral("已完成")), qPrintable(seen));
    // Nothing is left on the screen.
    for (QWidget* window : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<QProgressDialog*>(window) || !window->isVisible());
}

// Counts the cells read from it.
class TCountedModel : public QStandardItemModel
{
public:
    using QStandardItemModel::QStandardItemModel;
    // Mutable because data() is const.
    mutable int reads = 0;
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Other roles are let through uncounted, so the colour or font of a cell does not blur the
        // number of texts read.
        if (role == Qt::DisplayRole)
            ++reads;
        return QStandardItemModel::data(index, role);
    }
};

// Works the preview from inside: the callback drives the open dialog and notes the figures, and
// the checks follow once the dialog is closed.
void tst_GridPrinter::previewDrawsWithoutLayingOutAgain()
{
    // The preview reads the grid once: a zoom draws the same pages larger,
    // another orientation lays out the sheet as read again.
    TCountedModel model(300, 6);
    for (int r = 0; r < model.rowCount(); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            model.setData(model.index(r, c), c ? QString::number(r * 1000 + c) + QStringLiteral(".00")
                                               : QStringLiteral("王丽静"));
    QTableView grid;
    grid.setModel(&model);
    // The -1 stays if the callback never runs, and the first check below then fails.
    int reads = -1, paints = 0, upright = 0, across = 0, zoomed = 0;
    // Set up before Preview is called, because that call does not return until the dialog is
    // closed.
    auto preview = whenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog* dialog) {
        auto* view = dialog->findChild<QPrintPreviewWidget*>();
        // By now the sheet has been read; what the model counts from here on would be a second
        // reading.
        reads = model.reads;
        // Connected when the first pages are already made, so just the requests to make them anew
        // are counted.
        connect(view, &QPrintPreviewWidget::paintRequested, [&] { ++paints; });
        upright = view->pageCount();
        view->setZoomFactor(2.5);
        view->zoomIn();
        QCoreApplication::processEvents();
        // Noted before the orientation changes, to tell the requests made by zooming from those
        // made by turning the page.
        zoomed = paints;
        view->setLandscapeOrientation();
        QCoreApplication::processEvents();
        across = view->pageCount();
        // Without this Preview would not return and the test would hang.
        dialog->reject();
    });
    QPrinter printer;
    TGridPrinter::Preview(&printer, &grid, {QStringLiteral("员工销售明细"), QString(), QString()}, {},
                          nullptr);
    // Every one of the 300 * 6 = 1,800 cells was read at least once before the dialog was worked.
    QVERIFY(reads >= model.rowCount() * model.columnCount());
    QCOMPARE(zoomed, 0);
    // The one request comes from the change of orientation.
    QCOMPARE(paints, 1);
    // Laying out again for the other orientation used the texts already read.
    QCOMPARE(model.reads, reads);
    // A different number of pages shows that the sheet was laid out for the new orientation and
    // not just turned.
    QVERIFY2(upright != across && across > 1, qPrintable(QStringLiteral("%1 %2").arg(upright).arg(across)));
}

void tst_GridPrinter::stoppedPreviewKeepsItsPrinter_data()
{
    QTest::addColumn<QString>("stopAt");

    // The two texts belong to the two phases of the work, first the reading and then the making of
    // pages, and the stop has to work in both.
    QTest::newRow("stopped while read") << QStringLiteral("正在读取表格");
    QTest::newRow("stopped while the pages are made") << QStringLiteral("正在生成打印页");
}

void tst_GridPrinter::stoppedPreviewKeepsItsPrinter()
{
    QFETCH(QString, stopAt);

    // A window keeps its printer from one preview to the next: 取消 in the
    // first one's wait box closes it, and the next shows and draws every
    // page on the same printer, which goes last.
    TWageShape sheet(1000, true);
    // Held by a pointer so that the test can decide when it goes: after both previews.
    auto printer = std::make_unique<QPrinter>();
    bool stopped = false;
    QTimer hand;
    hand.setInterval(0);
    connect(&hand, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QProgressDialog*>(window);
            // Once stopped is set no box is touched any more, so the button is clicked a single
            // time.
            if (!stopped && box && box->isVisible() && box->labelText().startsWith(stopAt)) {
                box->findChild<QPushButton*>()->click();
                stopped = true;
            }
        }
    });
    hand.start();
    // A way out should the dialog stay open after the stop: after three seconds it is closed from
    // here, and leftOpen fails the test instead of letting it hang.
    QTimer late;
    late.setSingleShot(true);
    late.setInterval(3000);
    bool leftOpen = false;
    connect(&late, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
            leftOpen = true;
            dialog->reject();
        }
    });
    late.start();
    const TGridSheet title{QStringLiteral("工资表"), QString(), QString()};
    TGridPrinter::Preview(printer.get(), &sheet.grid, title, sheet.Footer(), nullptr);
    // Both timers have to be still before the second preview, which would otherwise be closed by
    // the late one if it took long.
    late.stop();
    hand.stop();
    QVERIFY(stopped);
    QVERIFY(!leftOpen);
    // No modal window may be left over, or it would block the next preview.
    QVERIFY(!QApplication::activeModalWidget());

    int pages = 0;
    auto preview = whenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog* dialog) {
        auto* view = dialog->findChild<QPrintPreviewWidget*>();
        pages = view->pageCount();
        // The first and the last page show that the printer still serves the whole sheet after the
        // stopped preview.
        for (int page : {1, pages}) {
            view->setCurrentPage(page);
            // Grabbing the dialog makes it paint the page at once, without waiting for events.
            QVERIFY(!dialog->grab().isNull());
        }
        dialog->reject();
    });
    TGridPrinter::Preview(printer.get(), &sheet.grid, title, sheet.Footer(), nullptr);
    // Also fails when the second dialog never opened, as the count is then still 0.
    QVERIFY2(pages > 5, qPrintable(QString::number(pages)));
    // Destroyed here, with both dialogs closed, so that trouble with letting go of the printer
    // shows up inside this test.
    printer.reset();
}

KORVANE_TEST_MAIN(tst_GridPrinter)

} // namespace tst_GridPrinter_unit

#include "tst_GridPrinter.moc"
