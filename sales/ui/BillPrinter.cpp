/*
 * Turns a bill into paper, PDF bytes or a preview window. Printing and PDF output both go through
 * TBillPages, which lays the text out once and then paints it on the device through PaintAll.
 * PrintOrPreview tries the printer first and falls back to the preview when there is none or
 * printing fails.
 */
#include "sales/ui/BillPrinter.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/ui/SheetFile.h"
#include "sales/ui/BillPages.h"
#include "sales/ui/frmBillPreview.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>

namespace BillPrinter {

QPageLayout PageLayout(const TDMBillPrint::TDocument& doc)
{
    return TBillPages::PageLayoutOf(doc.page);
}

std::unique_ptr<QTextDocument> Document(const TDMBillPrint::TDocument& doc)
{
    // LayOut may enlarge this local layout for a growing page; the caller gets the grown height
    // only through the text's page size.
    QPageLayout layout = PageLayout(doc);
    return TBillPages::LayOut(doc, layout);
}

QByteArray PdfBytes(const TBillPages& pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        // Set before painting, because PaintAll stretches each page to the device's width and
        // height.
        pdf.setPageLayout(pages.PageLayout());
        pdf.setResolution(300);
        pdf.setCreator(QStringLiteral("Korvane"));
        pdf.setTitle(pages.Document().page.Caption());
        if (!pages.PaintAll(pdf))
            RaiseError(QStringLiteral("无法生成PDF文件"));
    }
    return bytes;
}

bool PrintToPdf(const TDMBillPrint::TDocument& doc, const QString& fileName, QString* error)
{
    try {
        // The PDF is complete in memory before Write is called, so a painting failure never
        // reaches the file.
        SheetFile::Write(fileName, PdfBytes(TBillPages(doc)));
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = ErrorText(e);
        return false;
    }
}

bool HasPrinter()
{
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

bool Print(const TDMBillPrint::TDocument& doc, int copies)
{
    return Print(TBillPages(doc), copies);
}

bool Print(const TBillPages& pages, int copies)
{
    QPrinter printer(QPrinter::HighResolution);
    // Without a printer the painter cannot start and nothing would come out.
    if (!printer.isValid() || !HasPrinter() ||
        (printer.outputFormat() == QPrinter::NativeFormat && printer.printerName().isEmpty()))
        return false;
    return PrintOn(printer, pages, copies);
}

bool PrintOn(QPrinter& printer, const TBillPages& pages, int copies)
{
    printer.setPageLayout(pages.PageLayout());
    // A count of 0 or less still prints one copy.
    printer.setCopyCount(std::max(copies, 1));
    printer.setDocName(pages.Document().page.Caption());
    if (!pages.PaintAll(printer))
        return false;
    // Painting can end normally although the printer has failed or the job was aborted, so its
    // state decides too.
    return printer.printerState() != QPrinter::Error && printer.printerState() != QPrinter::Aborted;
}

void PrintOrPreview(const TDMBillPrint::TDocument& doc, int copies, QWidget* parent)
{
    if (HasPrinter()) {
        if (Print(doc, copies))
            return;
        Messenger().showMessage(QStringLiteral("打印机不能打印，请检查打印机；单据将显示在打印预览中."));
    }
    Preview(doc, parent, copies);
}

void Preview(const TDMBillPrint::TDocument& doc, QWidget* parent, int copies)
{
    TfrmBillPreview preview(doc, copies, parent);
    preview.exec();
}

} // namespace BillPrinter
