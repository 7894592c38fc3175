/*
 * Reads cells back from an .xlsx file by unpacking its XML parts with the unzip program. readCells
 * walks sheet1.xml, resolves shared texts and hands the values to callbacks, from which
 * ReadXlsxSheet builds a grid and ReadXlsxCells a map by reference. ReadXlsxNumberFormats goes
 * through the styles and the sheet on its own.
 */
#include "core/testsupport/XlsxSheet.h"

#include <QProcess>
#include <QXmlStreamReader>

static QByteArray unzipXlsxEntry(const QString& zip, const QString& entry)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, entry});
    // A failed run gives empty bytes; the XML reader then stops at once, so the callers find no
    // cells.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QByteArray();
    return p.readAllStandardOutput();
}

static int xlsxColumnOf(const QString& ref)
{
    int c = 0;
    for (QChar ch : ref) {
        if (!ch.isLetter())
            break;
        // Reads the letters as base 26 with A as 1: "AB12" gives 1, then 1 * 26 + 2 = 28, and 27
        // once made zero-based. Capital letters are expected.
        c = c * 26 + (ch.unicode() - 'A' + 1);
    }
    return c - 1;
}

static QStringList readSharedStrings(const QString& path)
{
    QStringList shared;
    QXmlStreamReader x(unzipXlsxEntry(path, QStringLiteral("xl/sharedStrings.xml")));
    QString current;
    bool inSi = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("si")) {
            inSi = true;
            current.clear();
        } else if (x.isStartElement() && x.name() == QLatin1String("t") && inSi) {
            // A text with mixed formatting is split over several t elements, so they are joined:
            // "To" and "tal" give "Total".
            current += x.readElementText();
        } else if (x.isEndElement() && x.name() == QLatin1String("si")) {
            // Empty texts are kept too, since cells name an entry by its position.
            shared << current;
            inSi = false;
        }
    }
    return shared;
}

// Calls cell(reference, text) for every cell with a value, row by row,
// and row() at the start of each row.
template <typename RowStart, typename Cell>
static void readCells(const QString& path, RowStart row, Cell cell)
{
    const QStringList shared = readSharedStrings(path);
    QXmlStreamReader x(unzipXlsxEntry(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref, type;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("row")) {
            row();
        } else if (x.isStartElement() && x.name() == QLatin1String("c")) {
            ref = x.attributes().value(QLatin1String("r")).toString();
            type = x.attributes().value(QLatin1String("t")).toString();
        } else if (x.isStartElement() && x.name() == QLatin1String("v")) {
            const QString v = x.readElementText();
            // A shared text is looked up by index. A value without a type is a number and gets
            // "#", so 12 reads "#12" and differs from the text "12"; other types pass unchanged.
            cell(ref, type == QLatin1String("s") ? shared.value(v.toInt())
                                                 : (type.isEmpty() ? QStringLiteral("#") + v : v));
        }
    }
}

QList<QStringList> ReadXlsxSheet(const QString& path)
{
    QList<QStringList> out;
    readCells(
        path, [&] { out << QStringList(); },
        [&](const QString& ref, const QString& text) {
            const int col = xlsxColumnOf(ref);
            QStringList& row = out.last();
            // Cells left out of the XML become empty texts: with only A and D present, the row
            // gets four fields and D lands at index 3.
            while (row.size() <= col)
                row << QString();
            row[col] = text;
        });
    return out;
}

QMap<QString, QString> ReadXlsxCells(const QString& path)
{
    QMap<QString, QString> out;
    readCells(
        path, [] {}, [&](const QString& ref, const QString& text) { out.insert(ref, text); });
    return out;
}

QMap<QString, QString> ReadXlsxNumberFormats(const QString& path)
{
    // The built-in formats a workbook names by number alone.
    QMap<int, QString> codes{{1, QStringLiteral("0")},
                             {2, QStringLiteral("0.00")},
                             {3, QStringLiteral("#,##0")},
                             {4, QStringLiteral("#,##0.00")}};
    QList<int> cellFormats;
    {
        QXmlStreamReader x(unzipXlsxEntry(path, QStringLiteral("xl/styles.xml")));
        // cellStyleXfs holds xf elements too; counting those would shift the positions that cells
        // refer to.
        bool inCellXfs = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("numFmt")) {
                codes.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                             x.attributes().value(QLatin1String("formatCode")).toString());
            } else if (x.isStartElement() && x.name() == QLatin1String("cellXfs")) {
                inCellXfs = true;
            } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            } else if (inCellXfs && x.isStartElement() && x.name() == QLatin1String("xf")) {
                cellFormats << x.attributes().value(QLatin1String("numFmtId")).toInt();
            }
        }
    }
    QMap<QString, QString> out;
    QXmlStreamReader x(unzipXlsxEntry(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement() || x.name() != QLatin1String("c"))
            continue;
        const QXmlStreamAttributes a = x.attributes();
        if (!a.value(QLatin1String("t")).isEmpty())
            continue;
        // The s attribute is a position in cellXfs: with formats 0, 4 and 164 there, s="1" gives 4
        // and so "#,##0.00". A missing s counts as 0. Format 0, the general one, is left out, and
        // an unknown number gives "?".
        const int format = cellFormats.value(a.value(QLatin1String("s")).toInt());
        if (format != 0)
            out.insert(a.value(QLatin1String("r")).toString(), codes.value(format, QStringLiteral("?")));
    }
    return out;
}
