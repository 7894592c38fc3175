#include "core/ui/SheetFile.h"

#include "core/Conversion.h"
#include "core/Errors.h"
#include "core/WholeFile.h"

#include <QFile>
#include <QHash>
#include <QTemporaryFile>
#include <algorithm>
#include <memory>
#include <xlsxwriter.h>

namespace {

QString flat(QString s)
{
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return s;
}

QString csvField(const QString& s)
{
    if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n')) ||
        s.contains(QLatin1Char('\r'))) {
        QString q = s;
        q.replace(QLatin1Char('"'), QLatin1String("\"\""));
        return QLatin1Char('"') + q + QLatin1Char('"');
    }
    return s;
}

// A spreadsheet program runs a CSV cell that starts with one of these as a
// formula; such a text gets a leading apostrophe so that it stays text. A
// number written as text ("-3.00", "-1,234.50") is no formula and stays
// as it is, like the number cells.
QString csvTextField(const QString& s)
{
    static const QString formulaStarts = QStringLiteral("=+-@");
    if (s.isEmpty() || !formulaStarts.contains(s.front()))
        return csvField(s);
    double number = 0;
    if (Conversion::TryToFloat(QString(s).remove(QLatin1Char(',')), &number))
        return csvField(s);
    return csvField(QLatin1Char('\'') + s);
}

QString htmlText(const QString& s)
{
    QString h = s.toHtmlEscaped();
    h.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return h;
}

[[noreturn]] void cannotWrite(const QString& fileName, const QString& why)
{
    RaiseError(QStringLiteral("无法写入文件%1: %2").arg(fileName, why));
}

} // namespace

namespace SheetFile {

QByteArray Text(const TSheet& sheet)
{
    QStringList lines;
    if (!sheet.titles.isEmpty()) {
        QStringList t;
        for (const QString& s : sheet.titles)
            t << flat(s);
        lines << t.join(QLatin1Char('\t'));
    }
    for (const auto& row : sheet.rows) {
        QStringList cells;
        for (const TSheetCell& c : row)
            cells << flat(c.text);
        lines << cells.join(QLatin1Char('\t'));
    }
    return (lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toUtf8();
}

QByteArray Csv(const TSheet& sheet)
{
    QStringList lines;
    QStringList t;
    for (const QString& s : sheet.titles)
        t << csvTextField(s);
    lines << t.join(QLatin1Char(','));
    for (const auto& row : sheet.rows) {
        QStringList cells;
        for (const TSheetCell& c : row)
            cells << (c.isNumber ? csvField(c.text) : csvTextField(c.text));
        lines << cells.join(QLatin1Char(','));
    }
    // The byte-order mark lets spreadsheet programs read the Chinese texts.
    return QByteArray("\xEF\xBB\xBF") + (lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toUtf8();
}

QByteArray Html(const TSheet& sheet)
{
    QString out =
        QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n</head>\n<body>\n"
                       "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<tr>");
    for (const QString& s : sheet.titles)
        out += QStringLiteral("<th>") + htmlText(s) + QStringLiteral("</th>");
    out += QStringLiteral("</tr>\n");
    for (const auto& row : sheet.rows) {
        out += QStringLiteral("<tr>");
        for (const TSheetCell& c : row)
            out += (c.isNumber ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>")) +
                   htmlText(c.text) + QStringLiteral("</td>");
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</table>\n</body>\n</html>\n");
    return out.toUtf8();
}

QByteArray RtfText(const QString& s)
{
    QByteArray out;
    for (const QChar ch : s) {
        const ushort u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\r') {
            continue;
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u < 0x20) {
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else {
            // RTF takes a signed 16-bit code unit and a fallback character.
            out += "\\u" + QByteArray::number(int(qint16(u))) + '?';
        }
    }
    return out;
}

QByteArray Rtf(const TSheet& sheet)
{
    const int columns = int(sheet.titles.size());
    // Column widths in twips from the longest text of each column.
    QList<int> widths(columns, 0);
    auto measure = [&](int c, const QString& s) { widths[c] = qMax(widths[c], qMin(int(s.size()), 40)); };
    for (int c = 0; c < columns; ++c)
        measure(c, sheet.titles.at(c));
    for (const auto& row : sheet.rows)
        for (int c = 0; c < columns && c < row.size(); ++c)
            measure(c, row.at(c).text);
    QByteArray rowDef = "\\trowd\\trgaph60";
    int right = 0;
    for (int c = 0; c < columns; ++c) {
        right += 400 + widths[c] * 200;
        rowDef += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx" +
                  QByteArray::number(right);
    }
    QByteArray out =
        "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\\uc1\\f0\\fs20\n";
    auto writeRow = [&](const QStringList& texts, bool bold) {
        out += rowDef + "\n";
        for (const QString& t : texts)
            out += "\\pard\\intbl" + QByteArray(bold ? "\\b " : " ") + RtfText(t) + (bold ? "\\b0" : "") +
                   "\\cell\n";
        out += "\\row\n";
    };
    if (columns > 0) {
        writeRow(sheet.titles, true);
        for (const auto& row : sheet.rows) {
            QStringList texts;
            for (const TSheetCell& c : row)
                texts << c.text;
            writeRow(texts, false);
        }
    }
    out += "\\pard\\par\n}\n";
    return out;
}

void WriteXlsx(const TSheet& sheet, const QString& fileName)
{
    // The library writes a file of its own: it is made aside and copied
    // into place whole.
    QTemporaryFile made;
    if (!made.open())
        cannotWrite(fileName, made.errorString());
    made.close();
    const QByteArray path = QFile::encodeName(made.fileName());
    lxw_workbook* book = workbook_new(path.constData());
    if (!book)
        cannotWrite(fileName, made.fileName());
    lxw_worksheet* ws = workbook_add_worksheet(book, nullptr);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    // One format of the workbook for each number format the cells name.
    QHash<QString, lxw_format*> numberFormats;
    auto numberFormat = [&](const QString& code) -> lxw_format* {
        if (code.isEmpty())
            return nullptr;
        lxw_format*& f = numberFormats[code];
        if (!f) {
            f = workbook_add_format(book);
            format_set_num_format(f, code.toUtf8().constData());
        }
        return f;
    };
    // A cell holds at most 32767 characters.
    auto text = [](const QString& s) { return s.left(32767).toUtf8(); };
    lxw_error err = LXW_NO_ERROR;
    for (int c = 0; c < sheet.titles.size() && err == LXW_NO_ERROR; ++c)
        err = worksheet_write_string(ws, 0, lxw_col_t(c), text(sheet.titles.at(c)).constData(), bold);
    const int first = sheet.titles.isEmpty() ? 0 : 1;
    for (int r = 0; r < sheet.rows.size() && err == LXW_NO_ERROR; ++r) {
        const auto& row = sheet.rows.at(r);
        for (int c = 0; c < row.size() && err == LXW_NO_ERROR; ++c) {
            const TSheetCell& cell = row.at(c);
            const auto at = lxw_row_t(r + first);
            if (cell.isNumber)
                err = worksheet_write_number(ws, at, lxw_col_t(c), cell.number,
                                             numberFormat(cell.numberFormat));
            else if (!cell.text.isEmpty())
                err = worksheet_write_string(ws, at, lxw_col_t(c), text(cell.text).constData(), nullptr);
        }
    }
    // A table's columns each as wide as its widest text (a wide character
    // counts two), so that no title or figure runs into the next column. A
    // sheet without titles is a printed page's lines, which keep the
    // spreadsheet's widths.
    QList<int> widths;
    const auto widen = [&widths](int column, const QString& shown) {
        int width = 0;
        for (const QChar ch : shown)
            width += ch.unicode() >= 0x1100 ? 2 : 1;
        while (widths.size() <= column)
            widths << 0;
        widths[column] = std::max(widths.at(column), width);
    };
    for (int c = 0; c < sheet.titles.size(); ++c)
        widen(c, sheet.titles.at(c));
    for (const auto& row : sheet.rows)
        for (int c = 0; c < row.size(); ++c)
            widen(c, row.at(c).text.left(200));
    if (sheet.titles.isEmpty())
        widths.clear();
    for (int c = 0; c < widths.size() && err == LXW_NO_ERROR; ++c)
        err = worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::clamp(widths.at(c) + 2, 8, 60),
                                   nullptr);
    const lxw_error closeErr = workbook_close(book);
    if (err == LXW_NO_ERROR)
        err = closeErr;
    if (err != LXW_NO_ERROR)
        cannotWrite(fileName, QString::fromUtf8(lxw_strerror(err)));
    QFile workbook(made.fileName());
    if (!workbook.open(QIODevice::ReadOnly))
        cannotWrite(fileName, workbook.errorString());
    Write(fileName, workbook.readAll());
}

void Write(const QString& fileName, const QByteArray& bytes)
{
    QString why;
    if (!WholeFile::Write(fileName, bytes, &why))
        cannotWrite(fileName, why);
}

void WriteAll(const QStringList& fileNames, const std::function<QByteArray(int index)>& bytesOf)
{
    // Every file is written beside its place first; only when all are
    // written do they take their names, and when one cannot, the files
    // they replaced are put back.
    WholeFile::TSet set;
    QString why;
    for (int i = 0; i < fileNames.size(); ++i)
        if (!set.Add(fileNames.at(i), bytesOf(i), &why))
            cannotWrite(fileNames.at(i), why);
    QString failed;
    if (!set.Commit(&failed, &why))
        cannotWrite(failed, why);
}

} // namespace SheetFile
