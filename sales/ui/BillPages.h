#pragma once

#include "sales/BillDocument.h"

#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QTextCursor>
#include <memory>

class QPagedPaintDevice;
class QPainter;
class QTextDocument;

// A laid-out bill on paper: its text laid out page by page on the printable
// area of the paper, and each page painted into any painter, so that the
// printer, the PDF file, the pictures and the preview show the same pages.
// A page that grows (a ticket, a summary sheet) is at least as high as its
// content and so stays one page.
class TBillPages
{
public:
    // On the bill's own paper.
    explicit TBillPages(const TBillDocument& doc);
    // On the paper of a page setup.
    TBillPages(const TBillDocument& doc, const QPageLayout& layout);
    ~TBillPages();
    TBillPages(const TBillPages&) = delete;
    TBillPages& operator=(const TBillPages&) = delete;

    // The paper and margins of the bill (millimetres).
    static QPageLayout PageLayoutOf(const TBillPage& page);
    // The text of the bill laid out on the printable area of the layout;
    // the layout grows for a page that grows.
    static std::unique_ptr<QTextDocument> LayOut(const TBillDocument& doc, QPageLayout& layout);

    const TBillDocument& Document() const { return m_doc; }
    // The paper the pages are laid out on, grown as the content asks.
    const QPageLayout& PageLayout() const { return m_layout; }
    // The bill as it is laid out here: its page is this paper.
    TBillDocument LaidOutDocument() const;
    int PageCount() const;
    const QTextDocument& Text() const { return *m_text; }

    // The places a text is found, in reading order (letter case ignored).
    QList<QTextCursor> FindAll(const QString& text) const;
    // The page (from 0) a place of the text is on.
    int PageOf(const QTextCursor& place) const;

    // Paints the page (from 0) into body, the printable area of the page in
    // the painter's coordinates, with the places in marks highlighted.
    void PaintPage(QPainter& painter, int index, const QRectF& body,
                   const QList<QTextCursor>& marks = {}) const;
    // Paints every page on a device that has this paper; false when the
    // device cannot be painted on.
    bool PaintAll(QPagedPaintDevice& device) const;
    // A picture of the whole page, paper and margins, at the resolution, or
    // at a lower one where the page is so large that its picture would take
    // more than MaxImagePixels (see ImageDotsPerInch); a null image when
    // even that cannot be had.
    QImage PageImage(int index, int dotsPerInch, const QList<QTextCursor>& marks = {},
                     QImage::Format format = QImage::Format_RGB32) const;
    // The resolution a page's picture is made at when dotsPerInch is asked.
    int ImageDotsPerInch(int dotsPerInch) const;
    // The most pixels of one picture (128 MB at four bytes a pixel) and
    // the longest side a picture file may have.
    static constexpr qint64 MaxImagePixels = 32 * 1024 * 1024;
    static constexpr int MaxImageSide = 30000;

private:
    TBillDocument m_doc;
    QPageLayout m_layout;
    std::unique_ptr<QTextDocument> m_text;
};
