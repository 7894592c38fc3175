// Every window that offers the grid export, used as the manager uses it on a
// salon's data: its figures worked out or looked up, then its own export
// command. The workbook read back has money as numbers with two decimals,
// counts as numbers and codes and names as text; the text exports show money
// with two decimals. A grid whose columns were laid out without saying what
// they hold fails the test.
#include "core/RunDateTime.h"
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/XlsxSheet.h"
#include "core/ui/GridExport.h"
#include "shell/tests/ExportWindows.h"
#include "shell/tests/StartedProgram.h"
#include "tools/bench/ReportRuns.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_GridExports_unit {

using namespace ExportWindows;

namespace {

// The windows, each asked for the last day of the salon's business.
const QMap<QString, ExportCase>& cases()
{
    static const QMap<QString, ExportCase> all = ExportCases(lastDay());
    return all;
}

QString cellName(int column, int row)
{
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

const QStringList kMoneyFormats{QStringLiteral("0.00"), QStringLiteral("#,##0.00"), QStringLiteral("0.00##"),
                                QStringLiteral("#,##0.00##")};

// Money as a text export writes it: two decimals, grouped or not.
const QRegularExpression kMoneyText(QStringLiteral("^-?\\d{1,3}(,?\\d{3})*\\.\\d{2}$"));
// A count (a year, a month, a number of guests) as the grids show it:
// without a thousands' separator.
const QRegularExpression kCountText(QStringLiteral("^-?\\d+(\\.\\d+)?$"));

} // namespace

class tst_GridExports : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void moneyLeavesAsNumbers_data();
    void moneyLeavesAsNumbers();

private:
    // Opens the window, does its steps and exports its grid into the file;
    // false when it did not come to the export.
    bool exportThrough(const ExportCase& c, const QString& file, TGridExport::Format format);

    QTemporaryDir m_salonDir;
    QString m_salon;
    std::unique_ptr<StartedProgram> m_program;
};

void tst_GridExports::initTestCase()
{
    // Two weeks of a salon's business ending on 2025-12-31, the program's
    // today.
    m_salon = m_salonDir.filePath(QStringLiteral("salon.mdb"));
    Bench::MakeFigureSalon(m_salon);
    TRunDateTime::SetLocalClock([] { return QDateTime(QDate(2025, 12, 31), QTime(20, 0)); });
}

void tst_GridExports::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("has no kind")));
    m_program = std::make_unique<StartedProgram>();
    QVERIFY(m_program->Start(m_salon));
}

void tst_GridExports::cleanup()
{
    TGridExport::SetFileChooser({});
    m_program.reset();
}

bool tst_GridExports::exportThrough(const ExportCase& c, const QString& file, TGridExport::Format format)
{
    TGridExport::SetFileChooser([&](QWidget*, QString& name, TGridExport::Format& chosen) {
        name = file;
        chosen = format;
        return true;
    });
    if (!RunWindowCase(c, c.exportCommand, m_program->Messages(), QStringLiteral("export")))
        return false;
    return QFile::exists(file);
}

void tst_GridExports::moneyLeavesAsNumbers_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("format");
    for (auto it = cases().cbegin(); it != cases().cend(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key() << int(TGridExport::Excel);
    QTest::newRow("工资管理 csv") << QStringLiteral("工资管理") << int(TGridExport::Csv);
    QTest::newRow("工资管理 text") << QStringLiteral("工资管理") << int(TGridExport::Text);
    QTest::newRow("员工提成明细表 text") << QStringLiteral("员工提成明细表") << int(TGridExport::Text);
}

void tst_GridExports::moneyLeavesAsNumbers()
{
    QFETCH(QString, window);
    QFETCH(int, format);
    const ExportCase& c = cases().value(window);
    for (const QString& statement : c.seed)
        TestSql::exec(statement);
    QTemporaryDir dir;
    const QString file =
        dir.filePath(QStringLiteral("grid.") + TGridExport::Extension(TGridExport::Format(format)));
    QVERIFY2(exportThrough(c, file, TGridExport::Format(format)), "the grid was not exported");
    // KORVANE_SCREENSHOTS=folder keeps the file beside the pictures.
    if (const QString shots = qEnvironmentVariable("KORVANE_SCREENSHOTS"); !shots.isEmpty()) {
        const QString kept = QStringLiteral("%1/export-%2.%3")
                                 .arg(shots, QString::fromUtf8(QTest::currentDataTag()).replace(' ', '-'),
                                      QFileInfo(file).suffix());
        QFile::remove(kept);
        QFile::copy(file, kept);
    }

    QList<QStringList> rows;
    QMap<QString, QString> formats;
    if (format == TGridExport::Excel) {
        // By the cells' references: a row the grid leaves empty is not in
        // the sheet.
        const QMap<QString, QString> cells = ReadXlsxCells(file);
        static const QRegularExpression reference(QStringLiteral("^([A-Z]+)(\\d+)$"));
        for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
            const QRegularExpressionMatch m = reference.match(it.key());
            if (!m.hasMatch())
                continue;
            int column = 0;
            for (const QChar letter : m.captured(1))
                column = column * 26 + (letter.unicode() - u'A' + 1);
            const int row = m.captured(2).toInt() - 1;
            while (rows.size() <= row)
                rows << QStringList();
            while (rows[row].size() < column)
                rows[row] << QString();
            rows[row][column - 1] = it.value();
        }
        formats = ReadXlsxNumberFormats(file);
    } else {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(f.readAll());
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        const QChar separator = format == TGridExport::Csv ? QLatin1Char(',') : QLatin1Char('\t');
        for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            // Money grouped in thousands stands quoted in a CSV line.
            QStringList cells;
            QString cell;
            bool quoted = false;
            for (const QChar ch : line) {
                if (ch == QLatin1Char('"'))
                    quoted = !quoted;
                else if (ch == separator && !quoted) {
                    cells << cell;
                    cell.clear();
                } else
                    cell += ch;
            }
            rows << (cells << cell);
        }
    }
    QVERIFY2(rows.size() >= 2, "the export holds no row");
    // The wage sheet's lines begin with the year and the month as the grid
    // shows them.
    if (window == QStringLiteral("工资管理") && format != TGridExport::Excel)
        QCOMPARE(rows.at(1).mid(0, 2), (QStringList{QStringLiteral("2025"), QStringLiteral("12")}));
    const QStringList titles = rows.first();
    QVERIFY2(!c.columns.isEmpty(),
             qPrintable(QStringLiteral("columns: ") + titles.join(QLatin1Char(',')) +
                        QStringLiteral("; first row: ") + rows.at(1).join(QLatin1Char(','))));
    for (auto it = c.columns.cbegin(); it != c.columns.cend(); ++it) {
        const qsizetype column = titles.indexOf(it.key());
        QVERIFY2(column >= 0,
                 qPrintable(QStringLiteral("no column ") + it.key() + " in " + titles.join(',')));
        int filled = 0;
        bool someMoney = false;
        for (int r = 1; r < rows.size(); ++r) {
            const QString cell = rows.at(r).value(column);
            if (cell.isEmpty())
                continue;
            ++filled;
            const QString where = it.key() + QStringLiteral(" row ") + QString::number(r) + ": " + cell;
            if (format != TGridExport::Excel) {
                if (it.value() == Holds::Money)
                    QVERIFY2(kMoneyText.match(cell).hasMatch(), qPrintable(where));
                else if (it.value() == Holds::Count)
                    QVERIFY2(kCountText.match(cell).hasMatch(), qPrintable(where));
                continue;
            }
            const QString numberFormat = formats.value(cellName(int(column), r));
            switch (it.value()) {
            case Holds::Money:
                QVERIFY2(cell.startsWith(QLatin1Char('#')), qPrintable(where + " is not a number"));
                QVERIFY2(kMoneyFormats.contains(numberFormat),
                         qPrintable(where + " shows as " + numberFormat));
                someMoney = someMoney || cell.mid(1).toDouble() != 0;
                break;
            case Holds::Count:
                QVERIFY2(cell.startsWith(QLatin1Char('#')), qPrintable(where + " is not a number"));
                QVERIFY2(numberFormat.isEmpty(), qPrintable(where + " shows as " + numberFormat));
                break;
            case Holds::Text:
                QVERIFY2(!cell.startsWith(QLatin1Char('#')), qPrintable(where + " is a number"));
                break;
            }
        }
        QVERIFY2(filled > 0, qPrintable(it.key() + QStringLiteral(" is empty in every row")));
        if (format == TGridExport::Excel && it.value() == Holds::Money)
            QVERIFY2(someMoney, qPrintable(it.key() + QStringLiteral(" holds no money")));
    }
    if (c.mixedColumn.isEmpty() || format != TGridExport::Excel)
        return;
    const qsizetype column = titles.indexOf(c.mixedColumn);
    QVERIFY(column >= 0);
    for (auto it = c.mixedRows.cbegin(); it != c.mixedRows.cend(); ++it) {
        int row = 1;
        while (row < rows.size() && !rows.at(row).contains(it.key()))
            ++row;
        QVERIFY2(row < rows.size(), qPrintable(QStringLiteral("no row ") + it.key()));
        const QString cell = rows.at(row).value(column);
        const QString numberFormat = formats.value(cellName(int(column), row));
        const QString where =
            it.key() + QStringLiteral(": ") + cell + QStringLiteral(" shown as ") + numberFormat;
        QVERIFY2(cell.startsWith(QLatin1Char('#')), qPrintable(where));
        QVERIFY2(it.value() == Holds::Money ? kMoneyFormats.contains(numberFormat) : numberFormat.isEmpty(),
                 qPrintable(where));
    }
}

KORVANE_TEST_SCREEN(tst_GridExports, 1024, 768)
KORVANE_TEST_MAIN(tst_GridExports)

} // namespace tst_GridExports_unit

#include "tst_GridExports.moc"
