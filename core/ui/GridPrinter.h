#pragma once

#include <QSizeF>
#include <QString>
#include <QStringList>

class QPaintDevice;
class QPrinter;
class QTableView;
class QTextDocument;
class QWidget;

// What a printed grid sheet carries above the grid.
struct TGridSheet
{
    QString Title;       // centred, bold, 18 point
    QString CompanyName; // 11 point
    QString Condition;   // 11 point
};

// How a sheet lies on its pages: the document is laid out on pages of
// PageSize (in its own units) and drawn Scale times as large.
struct TGridSheetPages
{
    qreal Scale = 1;
    QSizeF PageSize;
    int Pages = 1;
};

// Prints a grid as a sheet: the title, the shop name and the condition line,
// then the grid's shown columns (in their shown order) and rows with the
// footer texts as a last row, and on every page the footer
// "第 n 页  共 m 页" on the right above a line. To a printer or a PDF file,
// directly or through the print preview. No figure is broken over two lines
// or cut at the page's edge: a sheet whose columns need more than the
// page's width is drawn smaller, as wide as the page.
class TGridPrinter
{
public:
    TGridPrinter() = delete;

    // The sheet as a text document (for printing and for looking at).
    // footer: texts by model column, or empty for no footer row.
    static void BuildDocument(QTextDocument& document, QTableView* grid, const TGridSheet& sheet,
                              const QStringList& footer);
    // Lays the document out for pages whose printed part (without the page
    // footer) has the body's size on the device: on the body's width, or,
    // when its table needs more to keep every figure on one line, on that
    // width (and up to a quarter more for the text columns' lines), drawn
    // smaller.
    static TGridSheetPages LayOut(QTextDocument& document, QPaintDevice* device, const QSizeF& body);
    // Prints on the printer as it is set up; answers the number of pages.
    static int Print(QPrinter* printer, QTableView* grid, const TGridSheet& sheet, const QStringList& footer);
    // The print preview dialog (modal), from which the sheet can be printed.
    static void Preview(QPrinter* printer, QTableView* grid, const TGridSheet& sheet,
                        const QStringList& footer, QWidget* parent);
    // The print dialog, then the print; false when cancelled.
    static bool PrintWithDialog(QPrinter* printer, QTableView* grid, const TGridSheet& sheet,
                                const QStringList& footer, QWidget* parent);
    // The page set-up dialog of the printer.
    static void PageSetup(QPrinter* printer, QWidget* parent);
    // The page footer text.
    static QString PageText(int page, int pages);
};
