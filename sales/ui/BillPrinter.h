#pragma once

#include "sales/DMBillPrint.h"

#include <QString>
#include <memory>

class QPageLayout;
class QTextDocument;
class QWidget;

// Puts the laid-out bills of the print module on paper: the text document
// at the template's paper size and margins, printed on the default printer,
// written to a PDF file or shown in the print preview (print, zoom, page
// setup, pages, save as PDF).
namespace BillPrinter {

std::unique_ptr<QTextDocument> Document(const TDMBillPrint::TDocument& doc);
QPageLayout PageLayout(const TDMBillPrint::TDocument& doc);
// False when the file cannot be written.
bool PrintToPdf(const TDMBillPrint::TDocument& doc, const QString& fileName);
// Prints the copies on the default printer; false when it cannot print.
bool Print(const TDMBillPrint::TDocument& doc, int copies = 1);
// Shows the preview modally.
void Preview(const TDMBillPrint::TDocument& doc, QWidget* parent = nullptr);
// Whether a printer is installed to print on.
bool HasPrinter();
// Prints the copies on the default printer. Without a printer the preview
// shows instead (from where the bill is printed or saved as PDF); when the
// printer fails, the cashier is told so and the preview shows.
void PrintOrPreview(const TDMBillPrint::TDocument& doc, int copies = 1, QWidget* parent = nullptr);

} // namespace BillPrinter
