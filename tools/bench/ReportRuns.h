#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

namespace Bench {

// The figures a report shows, as text: a header line and one line per row,
// each value written the same way on every run (amounts to the cent), so
// that two runs that show the same figures give the same text.
struct TReportOutput
{
    QStringList header;
    QList<QStringList> rows;

    QString Text() const;
    // A short fingerprint of the text.
    QString Checksum() const;
};

// The ranges a report is asked for.
enum class TRangeKind
{
    Day,
    Month,
    Year,
    TenYears
};
struct TRange
{
    TRangeKind kind;
    QDate first;
    QDate last;
    QString Name() const;
};
// The day, month, year and ten years that end on the last day.
QList<TRange> RangesEndingOn(const QDate& lastDay);

// One report or sheet of the program as its window asks the data modules
// for it (the data side only: no window is made), with the ranges it takes.
// The data modules the program creates at start-up must exist (Modules).
struct TReportRun
{
    QString name;
    QList<TRangeKind> ranges;
    // The report's figures over the range (every row, for the comparison).
    std::function<TReportOutput(const QSqlDatabase& db, const TRange& range)> figures;
    // What the window does to show the report, when it is less than every
    // row (a list that shows its first page and its totals); none: figures.
    std::function<void(const QSqlDatabase& db, const TRange& range)> shown;
    // The report asks for no order of its rows: they are compared as a set.
    bool unordered = false;
};

// Every report and sheet the benchmarks and the figure comparison run.
QList<TReportRun> ReportRuns();

// The salon of the figure comparison: generated at the scale (two weeks of
// business at the default), the last day 2025-12-31, with bills left
// unsettled and bills merged into others, employees as the classic entry
// keeps them, and, booked by the program's own data modules on the evening
// of the last day, bills backed out, money taken back out of cards, member
// credit repaid, shop income and expenses, points exchanged for gifts and
// customer returns. Made in a program folder of its own while no data
// modules exist, then copied to the file; the program clock is the
// workstation's again afterwards.
constexpr double kFigureScale = 0.004;
void MakeFigureSalon(const QString& databaseFile, double scale = kFigureScale);
// Every report of ReportRuns for each of its ranges ending on the last day
// of the figure salon: "name/range" and "rows checksum" (and the figures'
// text through the callback when given).
QList<QPair<QString, QString>>
FigureFingerprints(const QSqlDatabase& db,
                   const std::function<void(const QString& key, const TReportOutput&)>& each = {});

// The program's data modules on the program folder's database (the folder
// given, else the one KORVANE_HOME names), created in the start-up's order
// with their settings loaded, and freed in reverse.
class Modules
{
public:
    explicit Modules(const QString& folder = QString());
    ~Modules();
    Modules(const Modules&) = delete;
    Modules& operator=(const Modules&) = delete;
};

} // namespace Bench
