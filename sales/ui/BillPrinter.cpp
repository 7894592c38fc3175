#include "sales/ui/BillPrinter.h"

#include "core/Messenger.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QTextDocument>
#include <QToolBar>

namespace BillPrinter {

QPageLayout PageLayout(const TDMBillPrint::TDocument& doc)
{
    const auto& p = doc.page;
    const QPageSize size(QSizeF(p.widthMm, p.heightMm), QPageSize::Millimeter, p.name, QPageSize::ExactMatch);
    return QPageLayout(size, p.widthMm > p.heightMm ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(p.leftMm, p.topMm, p.rightMm, p.bottomMm), QPageLayout::Millimeter);
}

std::unique_ptr<QTextDocument> Document(const TDMBillPrint::TDocument& doc)
{
    auto text = std::make_unique<QTextDocument>();
    text->setDocumentMargin(0);
    text->setHtml(doc.html);
    // The document is laid out on the paper's printable area, page by page:
    // printed, it fills the paper within the template's margins and nothing
    // else (a document without pages would be printed inside margins of its
    // own, 2 cm a side, and with page numbers).
    const auto& p = doc.page;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpiX = screen ? qRound(screen->logicalDotsPerInchX()) : 96;
    const double dpiY = screen ? qRound(screen->logicalDotsPerInchY()) : 96;
    text->setPageSize(QSizeF((p.widthMm - p.leftMm - p.rightMm) / 25.4 * dpiX,
                             (p.heightMm - p.topMm - p.bottomMm) / 25.4 * dpiY));
    return text;
}

namespace {

void printOn(const TDMBillPrint::TDocument& doc, QPagedPaintDevice* device)
{
    auto text = Document(doc);
    text->print(device);
}

} // namespace

bool PrintToPdf(const TDMBillPrint::TDocument& doc, const QString& fileName)
{
    QPdfWriter pdf(fileName);
    if (!pdf.setPageLayout(PageLayout(doc)))
        return false;
    pdf.setResolution(300);
    pdf.setCreator(QStringLiteral("Korvane"));
    pdf.setTitle(doc.page.name);
    printOn(doc, &pdf);
    return QFileInfo(fileName).size() > 0;
}

bool HasPrinter()
{
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

bool Print(const TDMBillPrint::TDocument& doc, int copies)
{
    QPrinter printer(QPrinter::HighResolution);
    // Without a printer the painter cannot start and nothing would come out.
    if (!printer.isValid() || !HasPrinter() ||
        (printer.outputFormat() == QPrinter::NativeFormat && printer.printerName().isEmpty()))
        return false;
    printer.setPageLayout(PageLayout(doc));
    printer.setCopyCount(std::max(copies, 1));
    printOn(doc, &printer);
    return printer.printerState() != QPrinter::Error && printer.printerState() != QPrinter::Aborted;
}

void PrintOrPreview(const TDMBillPrint::TDocument& doc, int copies, QWidget* parent)
{
    if (HasPrinter()) {
        if (Print(doc, copies))
            return;
        Messenger().showMessage(QStringLiteral("打印机不能打印，请检查打印机；单据将显示在打印预览中."));
    }
    Preview(doc, parent);
}

void Preview(const TDMBillPrint::TDocument& doc, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(PageLayout(doc));
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&doc](QPrinter* p) { printOn(doc, p); });
    // Save as PDF beside the preview's own print and page setup.
    if (auto* bar = dialog.findChild<QToolBar*>()) {
        bar->addSeparator();
        bar->addAction(QStringLiteral("存为PDF"), &dialog, [&doc, &dialog] {
            const QString file = QFileDialog::getSaveFileName(&dialog, QStringLiteral("存为PDF"),
                                                              doc.page.name + QStringLiteral(".pdf"),
                                                              QStringLiteral("PDF文件(*.pdf)"));
            if (!file.isEmpty() && !PrintToPdf(doc, file))
                Messenger().showMessage(QStringLiteral("不能保存PDF文件: %1").arg(file));
        });
    }
    dialog.resize(720, 800);
    dialog.exec();
}

} // namespace BillPrinter
