// The figures of every report and sheet on a generated salon of two
// weeks (with unsettled, merged and backed-out bills, withdrawals, credit
// repayments, shop income and expenses, gifts and customer returns; see
// Bench::MakeFigureSalon), for a day, a month, a year
// and all of it, against the fingerprints they had when the reports were
// written: a change to how a report reads its rows must leave what it shows
// as it was. "korvane-bench-reports --figures FILE" writes the fingerprints
// (after a deliberate change of a figure).
#include "core/DMSys.h"
#include "core/testsupport/TestHome.h"
#include "tools/bench/ReportRuns.h"

#include "core/testsupport/TestRegistry.h"
#include <QFile>
#include <QtTest>
#include <memory>

namespace tst_ReportFigures_unit {

namespace {

QString figuresFile()
{
    return QStringLiteral(KORVANE_SOURCE_DIR "/reports/tests/data/report_figures.txt");
}

QMap<QString, QString> readFigures()
{
    QMap<QString, QString> known;
    QFile f(figuresFile());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return known;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const qsizetype bar = line.lastIndexOf(QLatin1Char('|'));
        if (bar > 0)
            known.insert(line.left(bar), line.mid(bar + 1));
    }
    return known;
}

} // namespace

class tst_ReportFigures : public QObject
{
    Q_OBJECT
private slots:
    void everyReportShowsTheFiguresItShowedBefore();
};

void tst_ReportFigures::everyReportShowsTheFiguresItShowedBefore()
{
    TestHome home(TestHome::WithoutDatabase);
    Bench::MakeFigureSalon(home.databasePath());
    Bench::Modules modules;
    const QMap<QString, QString> known = readFigures();
    QVERIFY2(!known.isEmpty(), qPrintable(figuresFile() + " has no figures"));
    QStringList differ;
    const auto figures = Bench::FigureFingerprints(DMSys->Connection());
    for (const auto& [key, value] : figures)
        if (known.value(key) != value)
            differ << key + QStringLiteral(": ") + value + QStringLiteral(", before ") + known.value(key);
    QVERIFY2(differ.isEmpty(), qPrintable(differ.join(QLatin1Char('\n'))));
    QCOMPARE(figures.size(), known.size());
}

KORVANE_TEST_MAIN(tst_ReportFigures)

} // namespace tst_ReportFigures_unit
#include "tst_ReportFigures.moc"
