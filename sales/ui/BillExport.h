#pragma once

#include "core/ui/SheetFile.h"
#include "sales/BillDocument.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

class TBillPages;

// The exports of a laid-out bill: its laid-out rows as text, an Excel sheet
// (one sheet row a laid row, its cells in columns), RTF and XML; its HTML
// as the printer draws it; its pages as PDF, one multi-page TIFF file, or a
// JPEG or BMP picture a page (a page too large for its picture at the
// resolution asked is made at a lower one, see TBillPages::PageImage). Each
// export is written whole or not at all.
namespace BillExport {

enum Format
{
    Text,
    Html,
    Excel,
    Pdf,
    Tiff,
    Jpeg,
    Bmp,
    Rtf,
    Xml
};

QList<Format> Formats();
// The command's caption ("文本文件"), the file's extension and the filter of
// its save dialog.
QString Caption(Format format);
QString Extension(Format format);
QString Filter(Format format);
// Every extension a file of the format is known by ("jpg", "jpeg"), the one
// it is given first.
QStringList Extensions(Format format);
// The name typed, with the format's extension added unless it ends with one
// of them (in any letter case).
QString WithExtension(Format format, const QString& fileName);

// The files the export writes for a name: JPEG and BMP write a picture a
// page, page 1 under the name and page n of several as "name_n.ext", with
// the extension the name has.
QStringList FileNames(Format format, const QString& fileName, int pageCount);
// Writes the export of the pages (pictures at the resolution); raises
// EKorvaneError "无法写入文件%1: %2" and leaves nothing when a file cannot
// be written.
void Write(const TBillPages& pages, Format format, const QString& fileName, int dotsPerInch);

// The contents of the exports.
TSheet Sheet(const TBillDocument& doc);
QByteArray TextBytes(const TBillDocument& doc);
QByteArray HtmlBytes(const TBillDocument& doc);
QByteArray RtfBytes(const TBillDocument& doc);

} // namespace BillExport
