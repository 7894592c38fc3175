#pragma once

#include <QList>
#include <QStringList>

// The first sheet of an .xlsx file as rows of text cells (read through the
// unzip command): shared and inline strings as they are, numbers marked
// with a leading "#". Empty when the file cannot be read.
QList<QStringList> ReadXlsxSheet(const QString& path);
