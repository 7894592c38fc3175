#include "sales/ui/BillPages.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>

namespace {

// The text of a bill reads nothing from outside. Its markup is our
// layout's (a prepared document's is checked to be, see BillMarkup), which
// names no picture, style sheet or other resource; should any be asked for,
// the answer is an empty one.
class TBillText : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl&) override { return QVariant(); }
};

// The text is laid out in the pixels of the screen's resolution, which the
// document takes its font sizes in; painting scales it to the device.
QSizeF layoutDotsPerMm()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double x = screen ? qRound(screen->logicalDotsPerInchX()) : 96;
    const double y = screen ? qRound(screen->logicalDotsPerInchY()) : 96;
    return {x / 25.4, y / 25.4};
}

} // namespace

TBillPages::TBillPages(const TBillDocument& doc) : TBillPages(doc, PageLayoutOf(doc.page)) {}

TBillPages::TBillPages(const TBillDocument& doc, const QPageLayout& layout) : m_doc(doc), m_layout(layout)
{
    m_text = LayOut(m_doc, m_layout);
}

TBillPages::~TBillPages() = default;

QPageLayout TBillPages::PageLayoutOf(const TBillPage& p)
{
    // A page size is given upright; a page wider than high is the upright
    // size turned.
    const bool landscape = p.widthMm > p.heightMm;
    const QSizeF upright = landscape ? QSizeF(p.heightMm, p.widthMm) : QSizeF(p.widthMm, p.heightMm);
    const QPageSize size(upright, QPageSize::Millimeter, p.name, QPageSize::ExactMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(p.leftMm, p.topMm, p.rightMm, p.bottomMm), QPageLayout::Millimeter);
}

std::unique_ptr<QTextDocument> TBillPages::LayOut(const TBillDocument& doc, QPageLayout& layout)
{
    std::unique_ptr<QTextDocument> text = std::make_unique<TBillText>();
    text->setDocumentMargin(0);
    text->setHtml(doc.html);
    // Laid out on the paper's printable area, page by page: printed, it
    // fills the paper within its margins and nothing else.
    const QSizeF dots = layoutDotsPerMm();
    const QRectF body = layout.paintRect(QPageLayout::Millimeter);
    const double width = body.width() * dots.width();
    double height = body.height() * dots.height();
    if (doc.page.grows) {
        text->setTextWidth(width);
        // The page grows up to the longest paper a bill may have; a bill
        // longer than that goes on on further pages of that length.
        const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
        const double longest =
            (BillLimits::MaxPaperHeightMm - margins.top() - margins.bottom()) * dots.height();
        const double content =
            std::min(std::ceil(text->documentLayout()->documentSize().height()) + 1, std::floor(longest));
        if (content > height) {
            height = content;
            const QRectF full = layout.fullRect(QPageLayout::Millimeter);
            const QMarginsF m = layout.margins(QPageLayout::Millimeter);
            const QSizeF grown(full.width(), height / dots.height() + m.top() + m.bottom());
            TBillPage page = doc.page;
            page.widthMm = grown.width();
            page.heightMm = grown.height();
            layout = PageLayoutOf(page);
            layout.setMargins(m);
        }
    }
    text->setPageSize(QSizeF(width, height));
    return text;
}

TBillDocument TBillPages::LaidOutDocument() const
{
    TBillDocument doc = m_doc;
    const QRectF full = m_layout.fullRect(QPageLayout::Millimeter);
    const QMarginsF m = m_layout.margins(QPageLayout::Millimeter);
    doc.page.widthMm = full.width();
    doc.page.heightMm = full.height();
    doc.page.leftMm = m.left();
    doc.page.rightMm = m.right();
    doc.page.topMm = m.top();
    doc.page.bottomMm = m.bottom();
    return doc;
}

int TBillPages::PageCount() const
{
    return m_text->pageCount();
}

QList<QTextCursor> TBillPages::FindAll(const QString& text) const
{
    QList<QTextCursor> places;
    if (text.isEmpty())
        return places;
    for (QTextCursor at = m_text->find(text); !at.isNull(); at = m_text->find(text, at))
        places.append(at);
    return places;
}

int TBillPages::PageOf(const QTextCursor& place) const
{
    const QTextBlock block = m_text->findBlock(place.selectionStart());
    const QTextLayout* lines = block.layout();
    if (!block.isValid() || !lines)
        return 0;
    // The block's place on the whole text (also inside a table's cell), and
    // the line of the place within the block.
    const QRectF blockRect = m_text->documentLayout()->blockBoundingRect(block);
    const QTextLine line = lines->lineForTextPosition(place.selectionStart() - block.position());
    const double y = blockRect.top() + (line.isValid() ? line.y() : 0);
    const double pageHeight = m_text->pageSize().height();
    return std::clamp(int(std::floor((y + 0.5) / pageHeight)), 0, PageCount() - 1);
}

void TBillPages::PaintPage(QPainter& painter, int index, const QRectF& body,
                           const QList<QTextCursor>& marks) const
{
    const QSizeF page = m_text->pageSize();
    painter.save();
    painter.translate(body.topLeft());
    painter.scale(body.width() / page.width(), body.height() / page.height());
    painter.translate(0, -index * page.height());
    const QRectF view(0, index * page.height(), page.width(), page.height());
    painter.setClipRect(view, Qt::IntersectClip);
    QAbstractTextDocumentLayout::PaintContext context;
    // Only what lies on this page is drawn: a line or row that ends where
    // the page begins, or begins where it ends, belongs to the page beside
    // it (drawn there, it would be in this page's text twice, though cut
    // off from sight).
    context.clip = view.adjusted(0, 0.5, 0, -0.5);
    // Black on the paper whatever the desktop's colours.
    context.palette.setColor(QPalette::Text, Qt::black);
    for (const QTextCursor& mark : marks) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = mark;
        selection.format.setBackground(QColor(255, 214, 0));
        selection.format.setForeground(Qt::black);
        context.selections.append(selection);
    }
    m_text->documentLayout()->draw(&painter, context);
    painter.restore();
}

bool TBillPages::PaintAll(QPagedPaintDevice& device) const
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const QRectF body(0, 0, device.width(), device.height());
    for (int i = 0; i < PageCount(); ++i) {
        if (i > 0 && !device.newPage())
            return false;
        PaintPage(painter, i, body);
    }
    return painter.end();
}

int TBillPages::ImageDotsPerInch(int dotsPerInch) const
{
    // The largest resolution up to the one asked for at which the page's
    // picture stays within MaxImagePixels and a picture's side within
    // MaxImageSide.
    const QRectF full = m_layout.fullRect(QPageLayout::Millimeter);
    const double inchesW = full.width() / 25.4;
    const double inchesH = full.height() / 25.4;
    double dpi = dotsPerInch;
    dpi = std::min(dpi, std::sqrt(double(MaxImagePixels) / (inchesW * inchesH)));
    dpi = std::min(dpi, MaxImageSide / std::max(inchesW, inchesH));
    return std::max(1, int(std::floor(dpi)));
}

QImage TBillPages::PageImage(int index, int dotsPerInch, const QList<QTextCursor>& marks,
                             QImage::Format format) const
{
    const double perMm = ImageDotsPerInch(dotsPerInch) / 25.4;
    const QRectF full = m_layout.fullRect(QPageLayout::Millimeter);
    const QRectF body = m_layout.paintRect(QPageLayout::Millimeter);
    QImage image(qRound(full.width() * perMm), qRound(full.height() * perMm), format);
    if (image.isNull())
        return image;
    image.setDotsPerMeterX(qRound(perMm * 1000));
    image.setDotsPerMeterY(qRound(perMm * 1000));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    PaintPage(painter, index,
              QRectF(body.left() * perMm, body.top() * perMm, body.width() * perMm, body.height() * perMm),
              marks);
    return image;
}
