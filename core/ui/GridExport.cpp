#include "core/ui/GridExport.h"

#include "core/Conversion.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/SqlPageModel.h"
#include "core/dm_Common.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QTableView>
#include <QVariant>
#include <xlsxwriter.h>

namespace {

struct Cell
{
    QString text;
    bool isNumber = false;
    double number = 0;
};

struct Sheet
{
    QStringList titles;
    QList<QList<Cell>> rows;
};

Cell makeCell(const QVariant& v)
{
    Cell c;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        c.isNumber = true;
        c.number = v.toDouble();
        c.text = v.toString();
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        c.number = v.toDouble();
        if (!qIsFinite(c.number)) {
            c.text = v.toString();
            break;
        }
        // Plain decimals: 1000000, not 1e+06.
        c.isNumber = true;
        c.text = QString::number(c.number, 'f', QLocale::FloatingPointShortest);
        break;
    case QMetaType::QDateTime:
        c.text = DbTime::toText(v.toDateTime());
        break;
    case QMetaType::QDate:
        c.text = DbTime::toText(v.toDate());
        break;
    default:
        c.text = v.toString();
        break;
    }
    return c;
}

Sheet collect(QAbstractItemModel* model, QList<int> columns, const std::function<bool(int)>& rowHidden)
{
    Sheet sheet;
    if (!model)
        return sheet;
    if (auto* pages = qobject_cast<TSqlPageModel*>(model)) {
        // A paged list holds only the pages lately shown: its rows are
        // walked with one query of their own.
        if (columns.isEmpty()) {
            for (int c = 0; c < model->columnCount(); ++c)
                columns << c;
        }
        for (int c : columns)
            sheet.titles << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        pages->ForEachRow([&](const QVariantList& shown) {
            QList<Cell> row;
            for (int c : columns)
                row << makeCell(shown.value(c));
            sheet.rows << row;
            return true;
        });
        return sheet;
    }
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    if (columns.isEmpty()) {
        for (int c = 0; c < model->columnCount(); ++c)
            columns << c;
    }
    for (int c : columns)
        sheet.titles << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    for (int r = 0; r < model->rowCount(); ++r) {
        if (rowHidden && rowHidden(r))
            continue;
        QList<Cell> row;
        for (int c : columns)
            row << makeCell(model->data(model->index(r, c), Qt::DisplayRole));
        sheet.rows << row;
    }
    return sheet;
}

void writeFile(const QString& fileName, const QByteArray& bytes)
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        RaiseError(QStringLiteral("无法写入文件%1: %2").arg(fileName, f.errorString()));
    f.close();
}

QString flat(QString s)
{
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return s;
}

QByteArray asText(const Sheet& sheet)
{
    QStringList lines;
    QStringList t;
    for (const QString& s : sheet.titles)
        t << flat(s);
    lines << t.join(QLatin1Char('\t'));
    for (const auto& row : sheet.rows) {
        QStringList cells;
        for (const Cell& c : row)
            cells << flat(c.text);
        lines << cells.join(QLatin1Char('\t'));
    }
    return (lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toUtf8();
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

QByteArray asCsv(const Sheet& sheet)
{
    QStringList lines;
    QStringList t;
    for (const QString& s : sheet.titles)
        t << csvTextField(s);
    lines << t.join(QLatin1Char(','));
    for (const auto& row : sheet.rows) {
        QStringList cells;
        for (const Cell& c : row)
            cells << (c.isNumber ? csvField(c.text) : csvTextField(c.text));
        lines << cells.join(QLatin1Char(','));
    }
    // The byte-order mark lets spreadsheet programs read the Chinese texts.
    return QByteArray("\xEF\xBB\xBF") + (lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toUtf8();
}

QString htmlText(const QString& s)
{
    QString h = s.toHtmlEscaped();
    h.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return h;
}

QByteArray asHtml(const Sheet& sheet)
{
    QString out =
        QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n</head>\n<body>\n"
                       "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<tr>");
    for (const QString& s : sheet.titles)
        out += QStringLiteral("<th>") + htmlText(s) + QStringLiteral("</th>");
    out += QStringLiteral("</tr>\n");
    for (const auto& row : sheet.rows) {
        out += QStringLiteral("<tr>");
        for (const Cell& c : row)
            out += (c.isNumber ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>")) +
                   htmlText(c.text) + QStringLiteral("</td>");
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</table>\n</body>\n</html>\n");
    return out.toUtf8();
}

QByteArray rtfText(const QString& s)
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

QByteArray asRtf(const Sheet& sheet)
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
            out += "\\pard\\intbl" + QByteArray(bold ? "\\b " : " ") + rtfText(t) + (bold ? "\\b0" : "") +
                   "\\cell\n";
        out += "\\row\n";
    };
    if (columns > 0) {
        writeRow(sheet.titles, true);
        for (const auto& row : sheet.rows) {
            QStringList texts;
            for (const Cell& c : row)
                texts << c.text;
            writeRow(texts, false);
        }
    }
    out += "\\pard\\par\n}\n";
    return out;
}

void writeXlsx(const Sheet& sheet, const QString& fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    lxw_workbook* book = workbook_new(path.constData());
    if (!book)
        RaiseError(QStringLiteral("无法写入文件%1").arg(fileName));
    lxw_worksheet* ws = workbook_add_worksheet(book, nullptr);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    // A cell holds at most 32767 characters.
    auto text = [](const QString& s) { return s.left(32767).toUtf8(); };
    lxw_error err = LXW_NO_ERROR;
    for (int c = 0; c < sheet.titles.size() && err == LXW_NO_ERROR; ++c)
        err = worksheet_write_string(ws, 0, lxw_col_t(c), text(sheet.titles.at(c)).constData(), bold);
    for (int r = 0; r < sheet.rows.size() && err == LXW_NO_ERROR; ++r) {
        const auto& row = sheet.rows.at(r);
        for (int c = 0; c < row.size() && err == LXW_NO_ERROR; ++c) {
            const Cell& cell = row.at(c);
            if (cell.isNumber)
                err = worksheet_write_number(ws, lxw_row_t(r + 1), lxw_col_t(c), cell.number, nullptr);
            else if (!cell.text.isEmpty())
                err = worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c), text(cell.text).constData(),
                                             nullptr);
        }
    }
    const lxw_error closeErr = workbook_close(book);
    if (err == LXW_NO_ERROR)
        err = closeErr;
    if (err != LXW_NO_ERROR)
        RaiseError(QStringLiteral("无法写入文件%1: %2").arg(fileName, QString::fromUtf8(lxw_strerror(err))));
}

void exportSheet(const Sheet& sheet, TGridExport::Format format, const QString& fileName)
{
    switch (format) {
    case TGridExport::Text:
        writeFile(fileName, asText(sheet));
        break;
    case TGridExport::Csv:
        writeFile(fileName, asCsv(sheet));
        break;
    case TGridExport::Html:
        writeFile(fileName, asHtml(sheet));
        break;
    case TGridExport::Rtf:
        writeFile(fileName, asRtf(sheet));
        break;
    case TGridExport::Excel:
        writeXlsx(sheet, fileName);
        break;
    }
}

TGridExport::FileChooser& chooser()
{
    static TGridExport::FileChooser c;
    return c;
}

bool fileDialog(QWidget* parent, QString& fileName, TGridExport::Format& format)
{
    QFileDialog dlg(parent);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = TGridExport::DialogFilters();
    dlg.setNameFilters(filters);
    dlg.selectNameFilter(filters.value(int(format) - 1));
    dlg.selectFile(fileName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    fileName = dlg.selectedFiles().constFirst();
    const int index = int(filters.indexOf(dlg.selectedNameFilter()));
    format = index >= 0 ? TGridExport::Format(index + 1) : TGridExport::Excel;
    return true;
}

} // namespace

QString TGridExport::Extension(Format format)
{
    switch (format) {
    case Text:
        return QStringLiteral("txt");
    case Csv:
        return QStringLiteral("csv");
    case Html:
        return QStringLiteral("htm");
    case Rtf:
        return QStringLiteral("rtf");
    case Excel:
        return QStringLiteral("xlsx");
    }
    return QString();
}

QStringList TGridExport::DialogFilters()
{
    return {QStringLiteral("文本格式文件 (*.txt)"), QStringLiteral("CSV格式文件 (*.csv)"),
            QStringLiteral("网页格式文件 (*.htm)"), QStringLiteral("RTF格式文件 (*.rtf)"),
            QStringLiteral("Excel格式文件 (*.xlsx)")};
}

QString TGridExport::WithExtension(const QString& fileName, Format format)
{
    const QString suffix = QLatin1Char('.') + Extension(format);
    if (fileName.endsWith(suffix, Qt::CaseInsensitive))
        return fileName;
    return fileName + suffix;
}

void TGridExport::ExportModel(QAbstractItemModel* model, Format format, const QString& fileName,
                              const QList<int>& columns)
{
    exportSheet(collect(model, columns, {}), format, fileName);
}

void TGridExport::ExportView(QAbstractItemView* view, Format format, const QString& fileName)
{
    if (!view)
        return;
    QAbstractItemModel* model = view->model();
    QList<int> columns;
    std::function<bool(int)> rowHidden;
    if (auto* table = qobject_cast<QTableView*>(view); table && model) {
        QHeaderView* header = table->horizontalHeader();
        for (int v = 0; v < header->count(); ++v) {
            const int logical = header->logicalIndex(v);
            if (!header->isSectionHidden(logical))
                columns << logical;
        }
        if (columns.isEmpty()) {
            // Nothing shown: an empty sheet rather than every column.
            exportSheet(Sheet{}, format, fileName);
            return;
        }
        rowHidden = [table](int r) { return table->isRowHidden(r); };
    }
    exportSheet(collect(model, columns, rowHidden), format, fileName);
}

bool TGridExport::ExportGridWithDialog(QAbstractItemView* grid)
{
    if (!grid)
        return false;
    QString fileName = QStringLiteral("file1");
    Format format = Excel;
    const FileChooser& choose = chooser();
    const bool chosen =
        choose ? choose(grid->window(), fileName, format) : fileDialog(grid->window(), fileName, format);
    if (!chosen || fileName.isEmpty())
        return false;
    fileName = WithExtension(fileName, format);
    ExportView(grid, format, fileName);
    Messenger().showMessage(QStringLiteral("表格数据导出完成"));
    return true;
}

void TGridExport::SetFileChooser(FileChooser c)
{
    chooser() = std::move(c);
}

void TGridExport::Install(Tdm_Common* common)
{
    if (!common)
        return;
    common->GridExportHandler = [](QAbstractItemView* grid) { ExportGridWithDialog(grid); };
}
