#pragma once

#include <QString>
#include <QStringList>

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

// Prints a grid as a sheet: the title, the shop name and the condition line,
// then the grid's shown columns (in their shown order) and rows with the
// footer texts as a last row, and on every page the footer
// "第 n 页  共 m 页" on the right above a line. To a printer or a PDF file,
// directly or through the print preview.
class TGridPrinter
{
public:
    TGridPrinter() = delete;

    // The sheet as a text document (for printing and for looking at).
    // footer: texts by model column, or empty for no footer row.
    static void BuildDocument(QTextDocument& document, QTableView* grid, const TGridSheet& sheet,
                              const QStringList& footer);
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
