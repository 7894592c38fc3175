// The printed sheet of a grid: every figure and footer sum stays whole, on
// one line inside its cell and inside the page, however many columns the
// grid has; a sheet that fits the page keeps its size, a wider one is drawn
// smaller.
#include "core/testsupport/TestRegistry.h"
#include "core/ui/GridFigureFit.h"
#include "core/ui/GridPrinter.h"

#include <QAbstractTextDocumentLayout>
#include <QPrinter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QtTest>

namespace tst_GridPrinter_unit {

class tst_GridPrinter : public QObject
{
    Q_OBJECT
private slots:
    void figuresWholeOnThePage_data();
    void figuresWholeOnThePage();
};

void tst_GridPrinter::figuresWholeOnThePage_data()
{
    QTest::addColumn<int>("figureColumns");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<bool>("smaller");

    QTest::newRow("a few columns") << 6 << QStringLiteral("1206652.97") << false;
    QTest::newRow("a month of days") << 31 << QStringLiteral("12891783.50") << true;
    QTest::newRow("grouped sums") << 14 << QStringLiteral("-1,250,000.00") << true;
}

void tst_GridPrinter::figuresWholeOnThePage()
{
    QFETCH(int, figureColumns);
    QFETCH(QString, sum);
    QFETCH(bool, smaller);

    // A name column, then figure columns of short figures over large sums.
    QStandardItemModel model(20, figureColumns + 1);
    QStringList footer{QStringLiteral("合计")};
    for (int c = 1; c <= figureColumns; ++c) {
        model.setHeaderData(c, Qt::Horizontal, QStringLiteral("%1日").arg(c));
        footer << sum;
    }
    for (int r = 0; r < model.rowCount(); ++r) {
        model.setData(model.index(r, 0), QStringLiteral("0042:李强娜 美发师"));
        for (int c = 1; c <= figureColumns; ++c)
            model.setData(model.index(r, c), r % 2 ? QStringLiteral("9.5") : QStringLiteral("14.5"));
    }
    QTableView grid;
    grid.setModel(&model);

    QTemporaryDir dir;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("sheet.pdf")));
    printer.setPageOrientation(QPageLayout::Landscape);
    const QSizeF body = printer.pageLayout().paintRectPixels(printer.resolution()).size() - QSizeF(0, 40);

    QTextDocument document;
    TGridPrinter::BuildDocument(document, &grid, {QStringLiteral("员工营业额月报"), QString(), QString()},
                                footer);
    const TGridSheetPages pages = TGridPrinter::LayOut(document, &printer, body);

    QTextTable* table = nullptr;
    for (QTextFrame* frame : document.rootFrame()->childFrames())
        if (!table)
            table = qobject_cast<QTextTable*>(frame);
    QVERIFY(table);
    QCOMPARE(table->rows(), model.rowCount() + 2);
    int figures = 0;
    for (int r = 1; r < table->rows(); ++r) {
        for (int c = 0; c < table->columns(); ++c) {
            const QTextBlock block = table->cellAt(r, c).firstCursorPosition().block();
            if (!LooksLikeFigure(block.text()))
                continue;
            ++figures;
            const QString where = QStringLiteral("row %1 column %2 \"%3\"").arg(r).arg(c).arg(block.text());
            const QTextLayout* lines = block.layout();
            QVERIFY2(lines->lineCount() == 1, qPrintable(where + " is broken over lines"));
            const QRectF cell = document.documentLayout()->blockBoundingRect(block);
            QVERIFY2(lines->lineAt(0).naturalTextWidth() <= cell.width(),
                     qPrintable(where + " overflows its cell"));
            QVERIFY2(cell.right() * pages.Scale <= body.width(), qPrintable(where + " lies beyond the page"));
        }
    }
    QCOMPARE(figures, (model.rowCount() + 1) * figureColumns);
    QCOMPARE(pages.Scale < 1, smaller);

    // And printed so.
    QVERIFY(TGridPrinter::Print(&printer, &grid, {QStringLiteral("员工营业额月报"), QString(), QString()},
                                footer) > 0);
    QVERIFY(QFileInfo(printer.outputFileName()).size() > 0);
}

KORVANE_TEST_MAIN(tst_GridPrinter)

} // namespace tst_GridPrinter_unit

#include "tst_GridPrinter.moc"
