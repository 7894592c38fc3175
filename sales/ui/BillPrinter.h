#pragma once

#include "sales/DMBillPrint.h"

#include <QString>
#include <memory>

class QPageLayout;
class QPrinter;
class QTextDocument;
class QWidget;
class TBillPages;

// Puts the laid-out bills of the print module on paper (see TBillPages):
// printed on the default printer, written to a PDF file or shown in the
// preview window.
namespace BillPrinter {

// The text of the bill laid out on its paper.
std::unique_ptr<QTextDocument> Document(const TDMBillPrint::TDocument& doc);
QPageLayout PageLayout(const TDMBillPrint::TDocument& doc);
// The pages as a PDF file titled after the bill ("收银单 000123"); raises
// EKorvaneError when they cannot be drawn.
QByteArray PdfBytes(const TBillPages& pages);
// False when the file cannot be written (error: why).
bool PrintToPdf(const TDMBillPrint::TDocument& doc, const QString& fileName, QString* error = nullptr);
// Prints the copies on the default printer; false when it cannot print.
bool Print(const TDMBillPrint::TDocument& doc, int copies = 1);
bool Print(const TBillPages& pages, int copies = 1);
// Prints the copies on the printer as one job named after the bill ("收银单
// 000123": a PDF printer's title and file name); false when it fails.
bool PrintOn(QPrinter& printer, const TBillPages& pages, int copies = 1);
// Shows the preview window modally; its print command prints the copies.
void Preview(const TDMBillPrint::TDocument& doc, QWidget* parent = nullptr, int copies = 1);
// Whether a printer is installed to print on.
bool HasPrinter();
// Prints the copies on the default printer. Without a printer the preview
// shows instead (from where the bill is printed or saved as PDF); when the
// printer fails, the cashier is told so and the preview shows.
void PrintOrPreview(const TDMBillPrint::TDocument& doc, int copies = 1, QWidget* parent = nullptr);

} // namespace BillPrinter
