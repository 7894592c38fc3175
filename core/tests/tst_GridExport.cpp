/*
 * Tests the export of a grid to text, CSV, HTML, RTF and .xlsx by writing a real file and reading
 * it back. Each reader turns its format into the same shape, a list of rows with the titles first,
 * so one expected grid can serve all formats; only workbook numbers differ, as they carry a "#".
 * ExportModel() is given bare data, while ExportView() also follows what the view hides, moves and
 * knows about its columns. The dialog tests put a function in place of the file dialog. That
 * function belongs to the class and not to an object, so it has to be taken out after each test.
 */
#include "core/Errors.h"
#include "core/dm_Common.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/XlsxSheet.h"
#include "core/ui/GridColumnKind.h"
#include "core/ui/GridExport.h"
#include "core/ui/MoneyDelegate.h"

#include "core/testsupport/TestRegistry.h"
#include <QHeaderView>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QXmlStreamReader>
#include <QtTest>

namespace tst_GridExport_unit {

namespace {

using Grid = QList<QStringList>;

// Titles and rows of the test model, as text.
const QStringList kTitles{QStringLiteral("编号"), QStringLiteral("姓名"), QStringLiteral("金额"),
                          QStringLiteral("备注")};

// The parent owns the model. The notes hold what the formats must escape: a comma and quotes for
// CSV, a tag and an entity for HTML, braces and a backslash for RTF, and a character that takes
// two UTF-16 units.
QStandardItemModel* makeModel(QObject* parent)
{
    auto* m = new QStandardItemModel(0, 4, parent);
    m->setHorizontalHeaderLabels(kTitles);
    auto add = [m](const QString& code, const QString& name, double money, const QString& note) {
        QList<QStandardItem*> row;
        row << new QStandardItem(code) << new QStandardItem(name);
        auto* amount = new QStandardItem;
        // Stored as a double and not as text, so that the exporter meets a real number and can
        // write it as one in the workbook.
        amount->setData(money, Qt::DisplayRole);
        row << amount << new QStandardItem(note);
        m->appendRow(row);
    };
    add(QStringLiteral("0001"), QStringLiteral("张三"), 12.5, QStringLiteral("a, \"quoted\" note"));
    add(QStringLiteral("0002"), QStringLiteral("李四"), -3, QStringLiteral("<b>&amp; {brace} \\slash"));
    add(QStringLiteral("0003"), QStringLiteral("王五"), 1000000, QStringLiteral("生日 😀"));
    return m;
}

// Numbers are expected in their shortest form: 12.5 without padding, -3 without decimals and
// 1000000 without an exponent or separators.
Grid expectedGrid()
{
    return {kTitles,
            {QStringLiteral("0001"), QStringLiteral("张三"), QStringLiteral("12.5"),
             QStringLiteral("a, \"quoted\" note")},
            {QStringLiteral("0002"), QStringLiteral("李四"), QStringLiteral("-3"),
             QStringLiteral("<b>&amp; {brace} \\slash")},
            {QStringLiteral("0003"), QStringLiteral("王五"), QStringLiteral("1000000"),
             QStringLiteral("生日 😀")}};
}

// A file that cannot be opened gives empty bytes, which then fail the comparison of the caller.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A small CSV reader (RFC 4180).
Grid parseCsv(QString text)
{
    // Reads character by character with one state, inside quotes or not. A row is handed over only
    // at its line feed, so a last line without one is lost and the comparison fails: the exporter
    // has to end every line.
    Grid out;
    QStringList row;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // A doubled quote inside quotes stands for one quote, and the second is skipped: "a,
            // ""quoted"" note" is read as a, "quoted" note. A single quote ends the quoted part.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\r')) {
            // Only a carriage return outside quotes is dropped; inside them it belongs to the
            // text.
            continue;
        } else if (c == QLatin1Char('\n')) {
            row << field;
            field.clear();
            out << row;
            row.clear();
        } else {
            field += c;
        }
    }
    return out;
}

Grid parseText(const QString& text)
{
    Grid out;
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // The split leaves an empty piece after the last line end. Just one is taken off, so a further
    // blank line would appear as a row of its own and be noticed.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString& l : lines)
        out << l.split(QLatin1Char('\t'));
    return out;
}

// The cells of the HTML table, read back through Qt's HTML reader.
Grid parseHtml(const QString& html)
{
    QTextDocument doc;
    doc.setHtml(html);
    Grid out;
    QTextFrame* root = doc.rootFrame();
    // A text table is a kind of text frame, so the cast picks the tables out of the frames at the
    // top level and passes over others.
    for (QTextFrame* f : root->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(f);
        if (!table)
            continue;
        for (int r = 0; r < table->rows(); ++r) {
            QStringList row;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                QTextCursor cur = cell.firstCursorPosition();
                // Selects from the start to the end of the cell. Entities are decoded by then, so
                // a note such as <b>&amp; comes back whole only if the exporter has escaped it.
                cur.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                row << cur.selectedText();
            }
            out << row;
        }
    }
    return out;
}

// The cells of an RTF table as written by the exporter: rows end with \row,
// cells with \cell; \uN? escapes and \'-free text.
Grid parseRtf(const QByteArray& rtf)
{
    Grid out;
    QStringList row;
    QString cell;
    bool inCell = false;
    int i = 0;
    // Reads a control word with its number from position p and moves p past it. One blank after
    // the word is its delimiter and is swallowed; a second blank would be text.
    auto word = [&](int& p) {
        QByteArray w;
        while (p < rtf.size() &&
               (std::isalpha(uchar(rtf[p])) || rtf[p] == '-' || std::isdigit(uchar(rtf[p]))))
            w += rtf[p++];
        if (p < rtf.size() && rtf[p] == ' ')
            ++p;
        return w;
    };
    QList<ushort> units;
    auto flushUnits = [&] {
        if (!units.isEmpty()) {
            cell += QString::fromUtf16(reinterpret_cast<const char16_t*>(units.constData()), units.size());
            units.clear();
        }
    };
    while (i < rtf.size()) {
        const char c = rtf[i];
        if (c == '\\') {
            ++i;
            if (rtf[i] == '\\' || rtf[i] == '{' || rtf[i] == '}') {
                // Units that are waiting go into the cell first, otherwise the brace or backslash
                // would land in front of them.
                flushUnits();
                cell += QChar(rtf[i++]);
                continue;
            }
            const QByteArray w = word(i);
            if (w.startsWith('u') && w.size() > 1 && (std::isdigit(uchar(w[1])) || w[1] == '-')) {
                // RTF writes the unit as a signed 16-bit number. The first half of the emoji,
                // 0xD83D or 55357, is written as -10179, and the cast to ushort turns it back into
                // 55357.
                units << ushort(w.mid(1).toInt());
                // The question mark is what a reader without Unicode would show in place of the
                // escape, so it is no part of the text.
                if (i < rtf.size() && rtf[i] == '?')
                    ++i;
            } else if (w == "intbl") {
                // Text counts only from here on. Whatever the document's head has put into the
                // cell is thrown away.
                inCell = true;
                cell.clear();
            } else if (w == "cell") {
                // Also reached for an empty cell, which adds an empty text and so keeps the
                // columns in step.
                flushUnits();
                row << cell;
                cell.clear();
            } else if (w == "row") {
                out << row;
                row.clear();
                inCell = false;
            }
            // word() has already moved i past the word, so the step at the end of the loop must
            // not run.
            continue;
        }
        // Unescaped braces and line feeds only give the file its structure; braces in the text
        // come escaped and are taken above.
        if (c == '{' || c == '}' || c == '\n') {
            ++i;
            continue;
        }
        if (inCell) {
            flushUnits();
            cell += QChar(c);
        }
        ++i;
    }
    return out;
}

// Numbers in the sheet are marked "#"; compare them as numbers.
Grid markNumbers(Grid g)
{
    // Row 0 holds the titles and stays as it is; column 2 holds the amounts of the test model, so
    // "12.5" becomes "#12.5". Works on a copy.
    for (int r = 1; r < g.size(); ++r)
        g[r][2] = QStringLiteral("#") + g[r][2];
    return g;
}

// Reads a file with the reader of its format. A file that fails a check of its frame comes back as
// an empty grid, which matches no expected one.
Grid readBack(TGridExport::Format format, const QString& path)
{
    const QByteArray bytes = readAll(path);
    switch (format) {
    case TGridExport::Text:
        return parseText(QString::fromUtf8(bytes));
    case TGridExport::Csv:
        // The file has to begin with the UTF-8 byte order mark. Its three bytes are cut off below,
        // as they would otherwise stick to the first title.
        if (!bytes.startsWith("\xEF\xBB\xBF"))
            return {};
        return parseCsv(QString::fromUtf8(bytes.mid(3)));
    case TGridExport::Html:
        return parseHtml(QString::fromUtf8(bytes));
    case TGridExport::Rtf:
        // Braces that open and close groups must balance. Escaped ones are taken out of the count:
        // a text with one \{ and one \} adds one to each raw count and one to each correction, so
        // the two sides stay equal.
        if (!bytes.startsWith("{\\rtf1") ||
            bytes.count('{') != bytes.count('}') - bytes.count("\\}") + bytes.count("\\{"))
            return {};
        return parseRtf(bytes);
    case TGridExport::Excel:
        return ReadXlsxSheet(path);
    }
    return {};
}

} // namespace

class tst_GridExport : public QObject
{
    Q_OBJECT

private slots:
    // The choosers set below hold references to local variables of their test, so none may stay
    // installed once the test has returned.
    void cleanup() { TGridExport::SetFileChooser({}); }

    void formats_data()
    {
        // The format travels as an int and is cast back in the test, so the enum need not be known
        // to the meta type system.
        QTest::addColumn<int>("format");
        QTest::newRow("text") << int(TGridExport::Text);
        QTest::newRow("csv") << int(TGridExport::Csv);
        QTest::newRow("html") << int(TGridExport::Html);
        QTest::newRow("rtf") << int(TGridExport::Rtf);
        QTest::newRow("xlsx") << int(TGridExport::Excel);
    }
    void formats()
    {
        QFETCH(int, format);
        const auto f = TGridExport::Format(format);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.") + TGridExport::Extension(f));
        // The test object is the parent, so the model is still freed when a failed comparison
        // returns before the delete below.
        QStandardItemModel* model = makeModel(this);
        TGridExport::ExportModel(model, f, path);
        Grid expected = expectedGrid();
        if (f == TGridExport::Excel)
            expected = markNumbers(expected);
        QCOMPARE(readBack(f, path), expected);
        delete model;
    }

    // A table view exports what it shows: visible columns in their shown
    // order, visible rows.
    void viewColumnsAndRows_data() { formats_data(); }
    void viewColumnsAndRows()
    {
        QFETCH(int, format);
        const auto f = TGridExport::Format(format);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("view.") + TGridExport::Extension(f));
        QTableView view;
        view.setModel(makeModel(&view));
        view.setColumnHidden(3, true);
        view.setColumnHidden(1, true);
        // moveSection() takes visual positions, which still equal the logical ones here. The order
        // becomes 2, 0, 1, 3, and with 1 and 3 hidden the file has the amount and then the code.
        view.horizontalHeader()->moveSection(2, 0); // 金额 first
        view.setRowHidden(1, true);
        TGridExport::ExportView(&view, f, path);
        Grid expected{{QStringLiteral("金额"), QStringLiteral("编号")},
                      {QStringLiteral("12.5"), QStringLiteral("0001")},
                      {QStringLiteral("1000000"), QStringLiteral("0003")}};
        // markNumbers() does not fit here, because the amounts have moved to the first column.
        if (f == TGridExport::Excel) {
            expected[1][0].prepend(QLatin1Char('#'));
            expected[2][0].prepend(QLatin1Char('#'));
        }
        QCOMPARE(readBack(f, path), expected);
    }

    void sqlModelExportsEveryRow()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("grid_export"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        {
            // The block destroys the query and the model before the connection is closed and
            // removed below.
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE t (intID INTEGER, vhrName TEXT)")));
            QVERIFY(db.transaction());
            for (int i = 1; i <= 700; ++i) {
                q.prepare(QStringLiteral("INSERT INTO t VALUES (?, ?)"));
                q.addBindValue(i);
                q.addBindValue(QStringLiteral("名%1").arg(i));
                QVERIFY(q.exec());
            }
            QVERIFY(db.commit());
            QSqlQueryModel model;
            model.setQuery(QStringLiteral("SELECT intID, vhrName FROM t ORDER BY intID"), db);
            // Makes sure that part of the 700 rows is not loaded yet; otherwise the test could not
            // tell whether the export fetches the rest.
            QVERIFY(model.canFetchMore());
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("all.csv"));
            TGridExport::ExportModel(&model, TGridExport::Csv, path);
            const Grid g = readBack(TGridExport::Csv, path);
            // 700 rows and the line of titles, which are the field names of the query since no
            // others were set.
            QCOMPARE(g.size(), 701);
            QCOMPARE(g.first(), (QStringList{QStringLiteral("intID"), QStringLiteral("vhrName")}));
            QCOMPARE(g.last(), (QStringList{QStringLiteral("700"), QStringLiteral("名700")}));
        }
        db.close();
        // Lets go of the last handle, as removeDatabase() warns while one is still held.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("grid_export"));
    }

    // A text that a spreadsheet would run as a formula stays text: with a
    // leading apostrophe in CSV, as a string cell in .xlsx. Numbers, and
    // numbers written as text, stay as they are.
    void formulaTextsStayText()
    {
        QStandardItemModel model(0, 2);
        model.setHorizontalHeaderLabels({QStringLiteral("姓名"), QStringLiteral("金额")});
        // The first four begin with =, +, - or @ and are no plain numbers. The next two begin with
        // a minus sign but are numbers, and the last has its = only in the middle.
        const QStringList names{"=HYPERLINK(\"x\")", "+1 555", "-2+3", "@SUM(A1)", "-3.00",
                                "-1,234.50",         "a=b"};
        for (const QString& name : names) {
            auto* amount = new QStandardItem;
            amount->setData(-3.0, Qt::DisplayRole);
            model.appendRow({new QStandardItem(name), amount});
        }
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("members.csv"));
        TGridExport::ExportModel(&model, TGridExport::Csv, csv);
        // Looks at the raw bytes, since the reader takes the quoting away: the apostrophe stands
        // inside the quotes, the inner quotes are doubled and the amount is written bare.
        QVERIFY(readAll(csv).contains("\r\n\"'=HYPERLINK(\"\"x\"\")\",-3\r\n"));
        const QStringList asText{"'=HYPERLINK(\"x\")", "'+1 555", "'-2+3", "'@SUM(A1)", "-3.00",
                                 "-1,234.50",          "a=b"};
        Grid expected{{QStringLiteral("姓名"), QStringLiteral("金额")}};
        for (const QString& name : asText)
            expected.append({name, QStringLiteral("-3")});
        QCOMPARE(readBack(TGridExport::Csv, csv), expected);

        const QString xlsx = dir.filePath(QStringLiteral("members.xlsx"));
        TGridExport::ExportModel(&model, TGridExport::Excel, xlsx);
        // In the workbook the texts stay without an apostrophe. The missing "#" shows that they
        // are string cells, while the amounts beside them are numbers.
        expected = {{QStringLiteral("姓名"), QStringLiteral("金额")}};
        for (const QString& name : names)
            expected.append({name, QStringLiteral("#-3")});
        QCOMPARE(readBack(TGridExport::Excel, xlsx), expected);
    }

    void writeFailureRaises_data() { formats_data(); }
    void writeFailureRaises()
    {
        QFETCH(int, format);
        QTemporaryDir dir;
        // The folder does not exist, so the file cannot be created in any of the formats.
        const QString path = dir.filePath(QStringLiteral("missing-folder/out.file"));
        QStandardItemModel* model = makeModel(this);
        QVERIFY_THROWS_EXCEPTION(EKorvaneError,
                                 TGridExport::ExportModel(model, TGridExport::Format(format), path));
        delete model;
    }

    // A name is kept only if it ends in the format's own extension, dot included and in capitals
    // or not; HTML accepts both .htm and .html. In all other cases the extension is added, even
    // after that of another format: report.txt as CSV becomes report.txt.csv.
    void withExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("excel appended") << "report" << int(TGridExport::Excel) << "report.xlsx";
        QTest::newRow("excel kept, upper case") << "report.XLSX" << int(TGridExport::Excel) << "report.XLSX";
        QTest::newRow("text appended") << "report" << int(TGridExport::Text) << "report.txt";
        QTest::newRow("html kept") << "a.HTM" << int(TGridExport::Html) << "a.HTM";
        QTest::newRow("html, long form kept") << "a.html" << int(TGridExport::Html) << "a.html";
        QTest::newRow("html, long form in capitals kept") << "a.HTML" << int(TGridExport::Html) << "a.HTML";
        QTest::newRow("html after another extension") << "a.xlsx" << int(TGridExport::Html) << "a.xlsx.htm";
        QTest::newRow("html, letters without dot") << "ahtml" << int(TGridExport::Html) << "ahtml.htm";
        QTest::newRow("text kept, capitals") << "a.TXT" << int(TGridExport::Text) << "a.TXT";
        QTest::newRow("other extension") << "report.txt" << int(TGridExport::Csv) << "report.txt.csv";
        QTest::newRow("letters without dot") << "reportrtf" << int(TGridExport::Rtf) << "reportrtf.rtf";
    }
    void withExtension()
    {
        QFETCH(QString, typed);
        QFETCH(int, format);
        QFETCH(QString, expected);
        QCOMPARE(TGridExport::WithExtension(typed, TGridExport::Format(format)), expected);
    }

    void dialogFlow()
    {
        QTemporaryDir dir;
        QTableView view;
        view.setModel(makeModel(&view));
        ScriptedMessenger msg;
        QString proposed;
        int proposedFormat = 0;
        // Name and format come in by reference with the proposal and go out with the choice; true
        // means that the user accepted. Here only the name is changed, so the proposed format
        // stays in force.
        TGridExport::SetFileChooser([&](QWidget*, QString& name, TGridExport::Format& format) {
            proposed = name;
            proposedFormat = format;
            name = dir.filePath(QStringLiteral("report"));
            return true;
        });
        Tdm_Common common;
        // Connects the export with the common module, so that ExportGrid() below takes the same
        // way through the chooser.
        TGridExport::Install(&common);
        common.ExportGrid(&view);
        QCOMPARE(proposed, QStringLiteral("file1"));
        QCOMPARE(proposedFormat, int(TGridExport::Excel));
        // The chooser gave "report" without an extension; the .xlsx comes from the format it left
        // unchanged.
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("report.xlsx"))));
        QCOMPARE(readBack(TGridExport::Excel, dir.filePath(QStringLiteral("report.xlsx"))),
                 markNumbers(expectedGrid()));
        QCOMPARE(msg.messages, QStringList{QStringLiteral("表格数据导出完成")});

        // The chosen format decides the extension.
        msg.clear();
        // This time the chooser changes the format too, and the file has to follow it: "list"
        // becomes list.csv.
        TGridExport::SetFileChooser([&](QWidget*, QString& name, TGridExport::Format& format) {
            name = dir.filePath(QStringLiteral("list"));
            format = TGridExport::Csv;
            return true;
        });
        QVERIFY(TGridExport::ExportGridWithDialog(&view));
        QCOMPARE(readBack(TGridExport::Csv, dir.filePath(QStringLiteral("list.csv"))), expectedGrid());
    }

    // A web page typed with the long extension is written under that name.
    void dialogKeepsTheTypedExtension()
    {
        QTemporaryDir dir;
        QTableView view;
        view.setModel(makeModel(&view));
        ScriptedMessenger msg;
        TGridExport::SetFileChooser([&](QWidget*, QString& name, TGridExport::Format& format) {
            name = dir.filePath(QStringLiteral("list.html"));
            format = TGridExport::Html;
            return true;
        });
        QVERIFY(TGridExport::ExportGridWithDialog(&view));
        // The whole folder is listed, so a second file or a name such as list.html.htm would fail
        // the test.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList(QStringLiteral("list.html")));
        QCOMPARE(readBack(TGridExport::Html, dir.filePath(QStringLiteral("list.html"))), expectedGrid());
    }

    // Money columns of a view go to a workbook as numbers shown as the grid
    // shows them (two decimals, up to four where the grid shows a value
    // with more, grouped where the grid groups); other numbers and texts
    // keep the general format. Found by the view's columns, whatever their
    // order.
    void moneyColumnsInTheWorkbook()
    {
        QStandardItemModel model(0, 4);
        model.setHorizontalHeaderLabels(
            {QStringLiteral("编号"), QStringLiteral("金额"), QStringLiteral("合计"), QStringLiteral("数量")});
        const auto number = [](const QVariant& v) {
            auto* item = new QStandardItem;
            item->setData(v, Qt::DisplayRole);
            return item;
        };
        model.appendRow({new QStandardItem(QStringLiteral("0001")), number(50), number(1250.5), number(3)});
        model.appendRow(
            {new QStandardItem(QStringLiteral("0002")), number(12.3456), number(450.0), number(1.5)});
        QTableView view;
        view.setModel(&model);
        ShowMoneyColumn(&view, 1);
        ShowMoneyColumn(&view, 2, true);
        // Turns the order into 3, 0, 1, 2. In the workbook the count is then column A, the code B,
        // the plain money C and the grouped money D, and the formats below are looked up at those
        // places.
        view.horizontalHeader()->moveSection(3, 0); // 数量 first
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("money.xlsx"));
        TGridExport::ExportView(&view, TGridExport::Excel, path);
        QCOMPARE(readBack(TGridExport::Excel, path),
                 (Grid{{QStringLiteral("数量"), QStringLiteral("编号"), QStringLiteral("金额"),
                        QStringLiteral("合计")},
                       {QStringLiteral("#3"), QStringLiteral("0001"), QStringLiteral("#50"),
                        QStringLiteral("#1250.5")},
                       {QStringLiteral("#1.5"), QStringLiteral("0002"), QStringLiteral("#12.3456"),
                        QStringLiteral("#450")}}));
        // Row 1 holds the titles, so the data begin in row 2. 50 gets two decimals, 12.3456 in C3
        // needs the form with up to four, and the grouped column keeps its separator. The counts
        // in column A are not listed, as they have the general format.
        const QMap<QString, QString> formats{{QStringLiteral("C2"), QStringLiteral("0.00")},
                                             {QStringLiteral("C3"), QStringLiteral("0.00##")},
                                             {QStringLiteral("D2"), QStringLiteral("#,##0.00")},
                                             {QStringLiteral("D3"), QStringLiteral("#,##0.00")}};
        QCOMPARE(ReadXlsxNumberFormats(path), formats);

        // The model alone knows no money: every number in the general format.
        const QString plain = dir.filePath(QStringLiteral("plain.xlsx"));
        // ShowMoneyColumn() was told to the view, and ExportModel() never sees a view, so the
        // amounts go out as ordinary numbers.
        TGridExport::ExportModel(&model, TGridExport::Excel, plain);
        QVERIFY(ReadXlsxNumberFormats(plain).isEmpty());
        QCOMPARE(ReadXlsxSheet(plain).value(1).value(1), QStringLiteral("#50"));
    }

    // A grid tells what its columns hold: money held as text (a sheet that
    // computes it) or as bare numbers is a number with two decimals in the
    // workbook and two decimals in the text exports, a count held as text
    // is a number, and a code or card number held as a number stays text.
    // A year or a count held as a number goes out as the grid draws it,
    // without a thousands' separator, also where the locale groups digits.
    void columnKindsInEveryFormat_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<Grid>("expected");
        const QStringList titles{QStringLiteral("卡号"), QStringLiteral("姓名"), QStringLiteral("工资"),
                                 QStringLiteral("提成"), QStringLiteral("次数"), QStringLiteral("备注"),
                                 QStringLiteral("年份")};
        // What the four text formats must give, namely the cell as drawn: 1234567.8 in the grouped
        // money column becomes 1,234,567.80 and -0.5 becomes -0.50, while the year 2025 gets no
        // separator.
        const Grid shown{titles,
                         {QStringLiteral("6222021234567890123"), QStringLiteral("张三"),
                          QStringLiteral("1234.50"), QStringLiteral("1,234,567.80"), QStringLiteral("3"),
                          QStringLiteral("12"), QStringLiteral("2025")},
                         {QStringLiteral("0007"), QStringLiteral("李四"), QStringLiteral("60.00"),
                          QStringLiteral("-0.50"), QStringLiteral("1.5"), QString(),
                          QStringLiteral("12000")}};
        // The workbook holds the bare values and leaves decimals and grouping to the cell format,
        // so the same amounts read #1234567.8 and #-0.5. The note 12 is a number in the model but
        // has no "#", because its column is of the kind Text.
        QTest::newRow("workbook") << int(TGridExport::Excel)
                                  << Grid{titles,
                                          {QStringLiteral("6222021234567890123"), QStringLiteral("张三"),
                                           QStringLiteral("#1234.5"), QStringLiteral("#1234567.8"),
                                           QStringLiteral("#3"), QStringLiteral("12"),
                                           QStringLiteral("#2025")},
                                          {QStringLiteral("0007"), QStringLiteral("李四"),
                                           QStringLiteral("#60"), QStringLiteral("#-0.5"),
                                           QStringLiteral("#1.5"), QString(), // an empty cell is not written
                                           QStringLiteral("#12000")}};
        QTest::newRow("text") << int(TGridExport::Text) << shown;
        QTest::newRow("csv") << int(TGridExport::Csv) << shown;
        QTest::newRow("html") << int(TGridExport::Html) << shown;
        QTest::newRow("rtf") << int(TGridExport::Rtf) << shown;
    }

    void columnKindsInEveryFormat()
    {
        QFETCH(int, format);
        QFETCH(Grid, expected);
        const QLocale before;
        // This locale groups digits, so a year formatted through it would come out as 2,025 and
        // fail the comparison.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Puts the former locale back on every way out, also when a failed check returns early;
        // the default locale holds for the whole process.
        const auto restore = qScopeGuard([&before] { QLocale::setDefault(before); });
        QStandardItemModel model(0, 7);
        model.setHorizontalHeaderLabels(expected.first());
        const auto cell = [](const QVariant& v) {
            auto* item = new QStandardItem;
            item->setData(v, Qt::DisplayRole);
            return item;
        };
        // The card number has 19 digits, more than a double can hold exactly. It survives only if
        // it is never turned into one on its way to the file.
        model.appendRow({cell(QVariant::fromValue(qulonglong(6222021234567890123ULL))),
                         cell(QStringLiteral("张三")), cell(QStringLiteral("1234.50")), cell(1234567.8),
                         cell(QStringLiteral("3")), cell(12), cell(2025)});
        model.appendRow({cell(QStringLiteral("0007")), cell(QStringLiteral("李四")),
                         cell(QStringLiteral("60.00")), cell(-0.5), cell(1.5), cell(QVariant()),
                         cell(12000)});
        QTableView view;
        view.setModel(&model);
        GridColumns::SetKind(&view, 0, TColumnKind::Text);
        GridColumns::SetKind(&view, 1, TColumnKind::Text);
        GridColumns::SetKind(&view, 2, TColumnKind::Money);
        GridColumns::SetKind(&view, 3, TColumnKind::GroupedMoney);
        GridColumns::SetKind(&view, 4, TColumnKind::Count);
        GridColumns::SetKind(&view, 5, TColumnKind::Text);
        GridColumns::SetKind(&view, 6, TColumnKind::Count);
        QTemporaryDir dir;
        const QString path =
            dir.filePath(QStringLiteral("kinds.") + TGridExport::Extension(TGridExport::Format(format)));
        TGridExport::ExportView(&view, TGridExport::Format(format), path);
        QCOMPARE(readBack(TGridExport::Format(format), path), expected);
        // Only the workbook has number formats to look at; for the other four the comparison above
        // was the whole test.
        if (format != TGridExport::Excel)
            return;
        const QMap<QString, QString> formats{{QStringLiteral("C2"), QStringLiteral("0.00")},
                                             {QStringLiteral("C3"), QStringLiteral("0.00")},
                                             {QStringLiteral("D2"), QStringLiteral("#,##0.00")},
                                             {QStringLiteral("D3"), QStringLiteral("#,##0.00")}};
        QCOMPARE(ReadXlsxNumberFormats(path), formats);

        // A kind set again or cleared is the grid's last word.
        GridColumns::SetKind(&view, 2, TColumnKind::Unset);
        // Column 3 was set to GroupedMoney and not touched since, so finding it Unset shows that
        // ClearKinds() covers columns that were not reset one by one.
        GridColumns::ClearKinds(&view);
        QCOMPARE(GridColumns::Kind(&view, 3), TColumnKind::Unset);
    }

    void dialogCancelledOrNoGrid()
    {
        QTemporaryDir dir;
        QTableView view;
        view.setModel(makeModel(&view));
        ScriptedMessenger msg;
        int asked = 0;
        // Changes the name and still returns false: a name left behind by a cancelled dialog must
        // not lead to a file.
        TGridExport::SetFileChooser([&](QWidget*, QString& name, TGridExport::Format&) {
            ++asked;
            name = dir.filePath(QStringLiteral("never"));
            return false;
        });
        QVERIFY(!TGridExport::ExportGridWithDialog(&view));
        QVERIFY(!TGridExport::ExportGridWithDialog(nullptr));
        // The chooser was asked for the real grid only; without a grid the export gives up before
        // it asks.
        QCOMPARE(asked, 1);
        QVERIFY(QDir(dir.path()).isEmpty());
        QVERIFY(msg.messages.isEmpty());
    }

    void dialogFailureShowsNoCompletion()
    {
        QTemporaryDir dir;
        QTableView view;
        view.setModel(makeModel(&view));
        ScriptedMessenger msg;
        TGridExport::SetFileChooser([&](QWidget*, QString& name, TGridExport::Format&) {
            // The chooser accepts, so the failure comes from the writing itself. The exception has
            // to pass through to the caller, and the message of completion must not appear before
            // it.
            name = dir.filePath(QStringLiteral("no/such/folder/report"));
            return true;
        });
        QVERIFY_THROWS_EXCEPTION(EKorvaneError, TGridExport::ExportGridWithDialog(&view));
        QVERIFY(msg.messages.isEmpty());
    }

    void fileDialogProposesFile1AndExcel()
    {
        QTableView view;
        view.setModel(makeModel(&view));
        bool seen = false;
        // No chooser is set here, so the real dialog opens and the export call blocks in the
        // dialog's event loop. The timer is started beforehand and fires inside that loop, where
        // the dialog is the active modal widget.
        QTimer::singleShot(0, this, [&] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            seen = true;
            QCOMPARE(dlg->selectedNameFilter(), TGridExport::DialogFilters().at(4));
            QCOMPARE(dlg->nameFilters(), TGridExport::DialogFilters());
            QCOMPARE(dlg->acceptMode(), QFileDialog::AcceptSave);
            QVERIFY(dlg->selectedFiles().value(0).endsWith(QStringLiteral("file1")));
            // Closes the dialog as cancelled, which ends the blocked call and makes it return
            // false.
            dlg->reject();
        });
        QVERIFY(!TGridExport::ExportGridWithDialog(&view));
        // The checks sit in the timer's function and would be skipped without a word if no file
        // dialog had been found; this shows that they were reached.
        QVERIFY(seen);
    }
};

KORVANE_TEST_MAIN(tst_GridExport)

} // namespace tst_GridExport_unit
#include "tst_GridExport.moc"
