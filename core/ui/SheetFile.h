#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

// A cell of an exported table: its text, and its value when it is a number,
// with the spreadsheet's number format it shows in ("0.00", "#,##0.00";
// empty: as the spreadsheet shows any number).
struct TSheetCell
{
    QString text;
    bool isNumber = false;
    double number = 0;
    QString numberFormat = {};
};

// An exported table: the column titles (none: the rows alone) and the rows.
struct TSheet
{
    QStringList titles;
    QList<QList<TSheetCell>> rows;
};

// The files of the exports: a table as the bytes of a text, CSV, HTML, RTF
// or Excel (.xlsx) file, and the writing of a file whole or not at all (a
// failure leaves what was there before). Failures raise EKorvaneError
// "无法写入文件%1: %2".
namespace SheetFile {

// Tab-separated lines (UTF-8, CRLF), the titles first when there are any.
QByteArray Text(const TSheet& sheet);
// RFC 4180 with a byte-order mark; texts a spreadsheet would run as a
// formula stay text.
QByteArray Csv(const TSheet& sheet);
QByteArray Html(const TSheet& sheet);
QByteArray Rtf(const TSheet& sheet);
// A text escaped for RTF: braces and backslashes escaped, other characters
// as \uN? (the signed 16-bit code unit).
QByteArray RtfText(const QString& text);

// An Excel workbook of one sheet: the titles in bold on the first row when
// there are any, and then each column as wide as its widest text; numbers
// as numbers in their number format, texts as strings; written whole.
void WriteXlsx(const TSheet& sheet, const QString& fileName);

// Writes the file whole, replacing it, or leaves it as it was.
void Write(const QString& fileName, const QByteArray& bytes);
// Writes every file or none of them. The bytes of each are made when it is
// written (by bytesOf, from its index in fileNames), so that one is held at
// a time.
void WriteAll(const QStringList& fileNames, const std::function<QByteArray(int index)>& bytesOf);

} // namespace SheetFile
