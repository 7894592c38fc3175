#pragma once

#include <QList>
#include <QMap>
#include <QStringList>

// The first sheet of an .xlsx file as rows of text cells (read through the
// unzip command): shared and inline strings as they are, numbers marked
// with a leading "#". Empty when the file cannot be read.
QList<QStringList> ReadXlsxSheet(const QString& path);

// The cells of the first sheet by their reference ("A3"), as
// ReadXlsxSheet reads them.
QMap<QString, QString> ReadXlsxCells(const QString& path);

// The number format of each number cell of the first sheet, by its
// reference ("C2" -> "0.00"): the workbook's own formats and the built-in
// ones by their codes; cells in the general format are left out.
QMap<QString, QString> ReadXlsxNumberFormats(const QString& path);
