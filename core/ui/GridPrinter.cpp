#include "core/ui/GridPrinter.h"

#include <QAbstractItemModel>
#include <QAbstractTextDocumentLayout>
#include <QHeaderView>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTableView>
#include <QTextDocument>
#include <QTextOption>
#include <memory>

namespace {

QString cellHtml(const QString& text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

// The grid's columns as shown: visible, in their shown order.
QList<int> shownColumns(const QTableView* grid)
{
    QList<int> columns;
    const QHeaderView* header = grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!grid->isColumnHidden(logical))
            columns << logical;
    }
    return columns;
}

} // namespace

QString TGridPrinter::PageText(int page, int pages)
{
    return QStringLiteral("第 %1 页  共 %2 页").arg(page).arg(pages);
}

void TGridPrinter::BuildDocument(QTextDocument& document, QTableView* grid, const TGridSheet& sheet,
                                 const QStringList& footer)
{
    QString html = QStringLiteral("<html><body>");
    html += QStringLiteral("<p align=\"center\" style=\"font-family:'楷体_GB2312','KaiTi','AR PL UKai CN';"
                           "font-size:18pt;font-weight:bold;\">") +
            cellHtml(sheet.Title) + QStringLiteral("</p>");
    html += QStringLiteral("<p style=\"font-family:'宋体','SimSun';font-size:11pt;\">") +
            cellHtml(sheet.CompanyName) + QStringLiteral("<br>") + cellHtml(sheet.Condition) +
            QStringLiteral("</p>");
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\" "
                           "style=\"border-collapse:collapse;font-size:9pt;\">");
    QAbstractItemModel* model = grid->model();
    const QList<int> columns = model ? shownColumns(grid) : QList<int>();
    html += QStringLiteral("<thead><tr>");
    for (int c : columns)
        html += QStringLiteral("<th bgcolor=\"#e0e0e0\">") +
                cellHtml(model->headerData(c, Qt::Horizontal).toString()) + QStringLiteral("</th>");
    html += QStringLiteral("</tr></thead>");
    if (model) {
        while (model->canFetchMore(QModelIndex()))
            model->fetchMore(QModelIndex());
        for (int r = 0; r < model->rowCount(); ++r) {
            if (grid->isRowHidden(r))
                continue;
            html += QStringLiteral("<tr>");
            for (int c : columns)
                html += QStringLiteral("<td>") + cellHtml(model->index(r, c).data().toString()) +
                        QStringLiteral("</td>");
            html += QStringLiteral("</tr>");
        }
    }
    if (!footer.isEmpty()) {
        html += QStringLiteral("<tr>");
        for (int c : columns)
            html += QStringLiteral("<td bgcolor=\"#ffffe1\">") + cellHtml(footer.value(c)) +
                    QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table></body></html>");
    // Lines break between words only: a figure is never broken, and a
    // column is at least as wide as its widest figure.
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(option);
    document.setHtml(html);
}

namespace {

// The width of the document's table with no line broken, at the device's
// resolution.
qreal unbrokenWidth(const QTextDocument& document, QPaintDevice* device)
{
    std::unique_ptr<QTextDocument> unbroken(document.clone());
    QTextOption option = unbroken->defaultTextOption();
    option.setWrapMode(QTextOption::NoWrap);
    unbroken->setDefaultTextOption(option);
    unbroken->documentLayout()->setPaintDevice(device);
    unbroken->setPageSize(QSizeF(1, 1e6));
    return unbroken->size().width();
}

} // namespace

TGridSheetPages TGridPrinter::LayOut(QTextDocument& document, QPaintDevice* device, const QSizeF& body)
{
    document.documentLayout()->setPaintDevice(device);
    document.setPageSize(body);
    TGridSheetPages pages;
    pages.PageSize = body;
    const qreal needed = document.size().width();
    if (needed > body.width() && body.width() > 0) {
        // Laid out wider than its figures need, the text columns break
        // fewer lines: up to a quarter more, drawn that much smaller.
        const qreal width = qMax(needed, qMin(unbrokenWidth(document, device), needed * 1.25));
        pages.Scale = body.width() / width;
        pages.PageSize = QSizeF(width, body.height() / pages.Scale);
        document.setPageSize(pages.PageSize);
    }
    pages.Pages = qMax(1, document.pageCount());
    return pages;
}

int TGridPrinter::Print(QPrinter* printer, QTableView* grid, const TGridSheet& sheet,
                        const QStringList& footer)
{
    QTextDocument document;
    BuildDocument(document, grid, sheet, footer);
    QPainter painter;
    if (!painter.begin(printer))
        return 0;
    const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution());
    const int footerHeight = painter.fontMetrics().height() * 2;
    const QRectF body(0, 0, page.width(), page.height() - footerHeight);
    const TGridSheetPages layout = LayOut(document, printer, body.size());
    const int pages = layout.Pages;
    for (int n = 1; n <= pages; ++n) {
        if (n > 1)
            printer->newPage();
        painter.save();
        painter.scale(layout.Scale, layout.Scale);
        const qreal pageTop = layout.PageSize.height() * (n - 1);
        painter.translate(0, -pageTop);
        document.drawContents(&painter, QRectF(QPointF(0, pageTop), layout.PageSize));
        painter.restore();
        // The page footer: a line, and the page numbers on the right.
        const qreal top = body.height() + footerHeight / 4.0;
        painter.drawLine(QPointF(0, top), QPointF(body.width(), top));
        painter.drawText(QRectF(0, top, body.width(), footerHeight * 0.75), Qt::AlignRight | Qt::AlignVCenter,
                         PageText(n, pages));
    }
    painter.end();
    return pages;
}

void TGridPrinter::Preview(QPrinter* printer, QTableView* grid, const TGridSheet& sheet,
                           const QStringList& footer, QWidget* parent)
{
    QPrintPreviewDialog dialog(printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&](QPrinter* target) { Print(target, grid, sheet, footer); });
    dialog.exec();
}

bool TGridPrinter::PrintWithDialog(QPrinter* printer, QTableView* grid, const TGridSheet& sheet,
                                   const QStringList& footer, QWidget* parent)
{
    QPrintDialog dialog(printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Print(printer, grid, sheet, footer);
    return true;
}

void TGridPrinter::PageSetup(QPrinter* printer, QWidget* parent)
{
    QPageSetupDialog dialog(printer, parent);
    dialog.exec();
}
