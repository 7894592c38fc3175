#include "sales/ui/BillExport.h"

#include "core/Errors.h"
#include "core/ui/GridExport.h"
#include "sales/ui/BillPages.h"
#include "sales/ui/BillPrinter.h"

#include <QBuffer>
#include <QImageWriter>
#include <cstring>
#include <tiffio.h>

namespace BillExport {

namespace {

struct TFormatRow
{
    Format format;
    const char* caption;
    const char* extension;
    const char* filter;
};

// The text, HTML, RTF and Excel files are named as in the grids' export.
const TFormatRow kFormats[] = {
    {Text, "文本文件", "txt", nullptr},
    {Html, "网页文件", "htm", nullptr},
    {Excel, "Excel表格", "xlsx", nullptr},
    {Pdf, "PDF文件", "pdf", "PDF文件 (*.pdf)"},
    {Tiff, "TIFF图像", "tif", "TIFF图像文件 (*.tif *.tiff)"},
    {Jpeg, "JPEG图像", "jpg", "JPEG图像文件 (*.jpg *.jpeg)"},
    {Bmp, "BMP图像", "bmp", "BMP图像文件 (*.bmp)"},
    {Rtf, "RTF文件", "rtf", nullptr},
    {Xml, "XML文件", "xml", "XML格式文件 (*.xml)"},
};

const TFormatRow& rowOf(Format format)
{
    return kFormats[int(format)];
}

// A line of the bill in the text export.
const QString kRule(32, QLatin1Char('-'));

// ---------------------------------------------------------------- RTF

int twips(double mm)
{
    return qRound(mm * 1440 / 25.4);
}

QByteArray rtfPage(const TBillPage& page)
{
    return "\\paperw" + QByteArray::number(twips(page.widthMm)) + "\\paperh" +
           QByteArray::number(twips(page.heightMm)) + "\\margl" + QByteArray::number(twips(page.leftMm)) +
           "\\margr" + QByteArray::number(twips(page.rightMm)) + "\\margt" +
           QByteArray::number(twips(page.topMm)) + "\\margb" + QByteArray::number(twips(page.bottomMm)) +
           "\n";
}

// The right edges of a row's cells over the width: as the table's columns
// on the page (percent of the widths' sum), the last cell reaching to the
// right as it spans the columns the row does not fill; cells alike where
// the row has no widths for them.
QList<int> rtfCellEdges(const TLaidRow& row, int width)
{
    const int count = int(std::max<qsizetype>(row.cells.size(), 1));
    qint64 total = 0;
    for (int w : row.widths)
        total += std::max(w, 0);
    QList<int> edges;
    if (row.widths.size() >= count && total > 0) {
        qint64 sum = 0;
        for (int i = 0; i + 1 < count; ++i) {
            sum += std::max(row.widths.at(i), 0);
            edges << int(width * sum / total);
        }
    } else {
        for (int i = 1; i < count; ++i)
            edges << width * i / count;
    }
    return edges << width;
}

// The size of a row's text (half points), 9 points where it is not known.
QByteArray rtfSize(const TLaidRow& row)
{
    return "\\fs" + QByteArray::number(row.size > 0 ? row.size * 2 : 18);
}

// A row of cells as an RTF table row over the printable width: the first
// cell on the left, the values on the right, a head in bold; a gap of 20
// twips either side of a cell's text, about the page's space before a
// value. A table's heading is marked to repeat at the top of every page the
// table goes on to, as on the printed pages.
QByteArray rtfCells(const TLaidRow& row, int width)
{
    QByteArray out = row.IsHeading() ? "\\trowd\\trhdr\\trgaph20" : "\\trowd\\trgaph20";
    for (int edge : rtfCellEdges(row, width))
        out += "\\cellx" + QByteArray::number(edge);
    out += "\n";
    const bool bold = row.bold || row.kind == QLatin1String("head");
    for (int i = 0; i < row.cells.size(); ++i)
        out += QByteArray("\\pard\\intbl") + (i == 0 ? "\\ql" : "\\qr") + rtfSize(row) +
               (bold ? "\\b " : " ") + SheetFile::RtfText(row.cells.at(i).text) + (bold ? "\\b0" : "") +
               "\\cell\n";
    return out + "\\row\n";
}

// A line of text in its alignment and weight, as on the page.
QByteArray rtfLine(const TLaidRow& row)
{
    QStringList texts;
    for (const TLaidCell& cell : row.cells)
        texts << cell.text;
    const QByteArray align = row.align == QLatin1String("center")  ? "\\qc"
                             : row.align == QLatin1String("right") ? "\\qr"
                                                                   : "\\ql";
    return "\\pard" + align + rtfSize(row) + (row.bold ? "\\b " : " ") +
           SheetFile::RtfText(texts.join(QLatin1Char(' '))) + (row.bold ? "\\b0" : "") + "\\par\n";
}

// ---------------------------------------------------------------- TIFF

// libtiff writes the file into memory through these.
struct TMemoryFile
{
    QByteArray bytes;
    qint64 pos = 0;
};

TMemoryFile& fileOf(thandle_t handle)
{
    return *static_cast<TMemoryFile*>(handle);
}

tmsize_t readMemory(thandle_t handle, void* buffer, tmsize_t size)
{
    TMemoryFile& f = fileOf(handle);
    const qint64 n = std::clamp<qint64>(f.bytes.size() - f.pos, 0, size);
    std::memcpy(buffer, f.bytes.constData() + f.pos, size_t(n));
    f.pos += n;
    return tmsize_t(n);
}

tmsize_t writeMemory(thandle_t handle, void* buffer, tmsize_t size)
{
    TMemoryFile& f = fileOf(handle);
    if (f.pos + size > f.bytes.size())
        f.bytes.append(QByteArray(qsizetype(f.pos + size - f.bytes.size()), '\0'));
    std::memcpy(f.bytes.data() + f.pos, buffer, size_t(size));
    f.pos += size;
    return size;
}

toff_t seekMemory(thandle_t handle, toff_t offset, int whence)
{
    TMemoryFile& f = fileOf(handle);
    const auto delta = qint64(offset);
    const qint64 to = whence == SEEK_CUR   ? f.pos + delta
                      : whence == SEEK_END ? f.bytes.size() + delta
                                           : delta;
    if (to < 0)
        return toff_t(-1);
    f.pos = to;
    return toff_t(to);
}

int closeMemory(thandle_t)
{
    return 0;
}

toff_t sizeOfMemory(thandle_t handle)
{
    return toff_t(fileOf(handle).bytes.size());
}

int mapMemory(thandle_t, void**, toff_t*)
{
    return 0;
}

void unmapMemory(thandle_t, void*, toff_t) {}

bool writeTiffPage(TIFF* tif, const QImage& image, int number, int count)
{
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(number), uint16_t(count));
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(image.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(image.dotsPerMeterX() / 100.0));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(image.dotsPerMeterY() / 100.0));
    TIFFSetField(tif, TIFFTAG_SOFTWARE, "Korvane");
    for (int y = 0; y < image.height(); ++y) {
        QByteArray line(reinterpret_cast<const char*>(image.constScanLine(y)), qsizetype(image.width()) * 3);
        if (TIFFWriteScanline(tif, line.data(), uint32_t(y), 0) < 0)
            return false;
    }
    return TIFFWriteDirectory(tif) == 1;
}

QByteArray pictureBytes(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(90);
    if (!writer.write(image))
        RaiseError(QStringLiteral("无法生成图像: %1").arg(writer.errorString()));
    return bytes;
}

// A page's picture; one that cannot be had is refused before anything is
// written.
QImage pageImage(const TBillPages& pages, int index, int dotsPerInch, QImage::Format format)
{
    const QImage image = pages.PageImage(index, dotsPerInch, {}, format);
    if (image.isNull())
        RaiseError(QStringLiteral("第%1页太大，无法生成图像").arg(index + 1));
    return image;
}

// The pages one by one into TIFF pages, so that one picture is held at a
// time.
QByteArray tiffOfPages(const TBillPages& pages, int dotsPerInch)
{
    TMemoryFile file;
    TIFF* tif = TIFFClientOpen("bill.tif", "w", &file, readMemory, writeMemory, seekMemory, closeMemory,
                               sizeOfMemory, mapMemory, unmapMemory);
    if (!tif)
        RaiseError(QStringLiteral("无法生成TIFF图像"));
    bool written = true;
    try {
        for (int i = 0; i < pages.PageCount() && written; ++i)
            written = writeTiffPage(tif, pageImage(pages, i, dotsPerInch, QImage::Format_RGB888), i,
                                    pages.PageCount());
    } catch (...) {
        TIFFClose(tif);
        throw;
    }
    TIFFClose(tif);
    if (!written)
        RaiseError(QStringLiteral("无法生成TIFF图像"));
    return file.bytes;
}

} // namespace

QList<Format> Formats()
{
    return {Text, Html, Excel, Pdf, Tiff, Jpeg, Bmp, Rtf, Xml};
}

QString Caption(Format format)
{
    return QString::fromUtf8(rowOf(format).caption);
}

QString Extension(Format format)
{
    return QString::fromLatin1(rowOf(format).extension);
}

QString Filter(Format format)
{
    const QStringList grid = TGridExport::DialogFilters();
    switch (format) {
    case Text:
        return grid.at(TGridExport::Text - 1);
    case Html:
        return grid.at(TGridExport::Html - 1);
    case Rtf:
        return grid.at(TGridExport::Rtf - 1);
    case Excel:
        return grid.at(TGridExport::Excel - 1);
    default:
        return QString::fromUtf8(rowOf(format).filter);
    }
}

QStringList Extensions(Format format)
{
    switch (format) {
    case Text:
        return TGridExport::Extensions(TGridExport::Text);
    case Html:
        return TGridExport::Extensions(TGridExport::Html);
    case Rtf:
        return TGridExport::Extensions(TGridExport::Rtf);
    case Excel:
        return TGridExport::Extensions(TGridExport::Excel);
    case Tiff:
        return {QStringLiteral("tif"), QStringLiteral("tiff")};
    case Jpeg:
        return {QStringLiteral("jpg"), QStringLiteral("jpeg")};
    default:
        return {Extension(format)};
    }
}

QString WithExtension(Format format, const QString& fileName)
{
    return TGridExport::WithExtension(fileName, Extensions(format));
}

QStringList FileNames(Format format, const QString& fileName, int pageCount)
{
    QStringList names{fileName};
    if (format != Jpeg && format != Bmp)
        return names;
    // The page number goes before the extension the name ends with.
    qsizetype dot = fileName.size();
    for (const QString& extension : Extensions(format))
        if (fileName.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive))
            dot = fileName.size() - extension.size() - 1;
    for (int page = 2; page <= pageCount; ++page)
        names << fileName.left(dot) + QStringLiteral("_%1").arg(page) + fileName.mid(dot);
    return names;
}

namespace {

// A cell that shows one field in a number format ("0.00", "#,##0.00",
// "0.##") and nothing else goes to the sheet as a number, so that it can be
// added up there; money shows in its format (50.00), a count as any number
// (1, 1.5); codes and card numbers stay text.
TSheetCell sheetCell(const TLaidCell& cell)
{
    TSheetCell out{cell.text};
    if (cell.fields.size() != 1)
        return out;
    const QString format = TBillExpression::Parse(cell.fields.first()).format;
    if (format != QLatin1String("0.00") && format != QLatin1String("#,##0.00") &&
        format != QLatin1String("0.##"))
        return out;
    bool ok = false;
    const double number = QString(cell.text).remove(QLatin1Char(',')).trimmed().toDouble(&ok);
    if (ok) {
        out.isNumber = true;
        out.number = number;
        if (format != QLatin1String("0.##"))
            out.numberFormat = format;
    }
    return out;
}

} // namespace

TSheet Sheet(const TBillDocument& doc)
{
    TSheet sheet;
    for (const TLaidRow& row : doc.rows) {
        QList<TSheetCell> cells;
        for (const TLaidCell& cell : row.cells)
            cells.append(sheetCell(cell));
        sheet.rows.append(cells);
    }
    return sheet;
}

QByteArray TextBytes(const TBillDocument& doc)
{
    TSheet sheet = Sheet(doc);
    for (int i = 0; i < doc.rows.size(); ++i)
        if (doc.rows.at(i).kind == QLatin1String("line"))
            sheet.rows[i] = {{kRule}};
    return SheetFile::Text(sheet);
}

QByteArray HtmlBytes(const TBillDocument& doc)
{
    // The bill as the printer draws it, as wide as the paper's printable
    // area.
    const TBillPage& p = doc.page;
    const QString head =
        QStringLiteral("<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                       "<style>body { width: %2mm; }</style>\n</head>\n")
            .arg(p.Caption().toHtmlEscaped(), QString::number(p.widthMm - p.leftMm - p.rightMm, 'f', 1));
    QString html = doc.html;
    const qsizetype body = html.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
    html.insert(body < 0 ? 0 : body, head);
    return (QStringLiteral("<!DOCTYPE html>\n") + html).toUtf8();
}

QByteArray RtfBytes(const TBillDocument& doc)
{
    const TBillPage& p = doc.page;
    const int width = twips(p.widthMm - p.leftMm - p.rightMm);
    QByteArray out = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\\uc1\n" +
                     rtfPage(p) + "\\f0\\fs18\n";
    for (const TLaidRow& row : doc.rows) {
        if (row.kind == QLatin1String("line")) {
            out += "\\pard\\brdrb\\brdrs\\brdrw10\\brsp20\\par\n";
        } else if (row.kind == QLatin1String("cells") || row.kind == QLatin1String("head")) {
            out += rtfCells(row, width);
        } else {
            out += rtfLine(row);
        }
    }
    return out + "}\n";
}

void Write(const TBillPages& pages, Format format, const QString& fileName, int dotsPerInch)
{
    const TBillDocument doc = pages.LaidOutDocument();
    switch (format) {
    case Text:
        SheetFile::Write(fileName, TextBytes(doc));
        return;
    case Html:
        SheetFile::Write(fileName, HtmlBytes(doc));
        return;
    case Excel:
        SheetFile::WriteXlsx(Sheet(doc), fileName);
        return;
    case Pdf:
        SheetFile::Write(fileName, BillPrinter::PdfBytes(pages));
        return;
    case Tiff:
        SheetFile::Write(fileName, tiffOfPages(pages, dotsPerInch));
        return;
    case Jpeg:
    case Bmp: {
        // A picture a page, each written beside its place as it is made;
        // they take their names together, or the old pictures stay.
        SheetFile::WriteAll(FileNames(format, fileName, pages.PageCount()), [&](int page) {
            return pictureBytes(pageImage(pages, page, dotsPerInch, QImage::Format_RGB32),
                                format == Jpeg ? "jpeg" : "bmp");
        });
        return;
    }
    case Rtf:
        SheetFile::Write(fileName, RtfBytes(doc));
        return;
    case Xml:
        SheetFile::Write(fileName, doc.ToXml());
        return;
    }
}

} // namespace BillExport
