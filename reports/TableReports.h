#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// Reports defined by table rows: Report_List holds each report's SQL, title
// and grid styling, Report_ColProp its shown columns, Report_InputParam the
// parameters asked before it runs. A parameter's placeholder ("[起始日期]",
// written bare or between single quotes in the SQL) becomes a bound value when
// the report runs, and the SQL runs on a read-only connection under the guard
// that lets stored SQL only read (no write, ATTACH, VACUUM, setting pragma or
// extension), so a report can only read.
struct TTableReport
{
    int Id = 0;
    QString Name;
    QString Title;
    QString Creator;
    QString CreateDate;
    QString Modifier;
    QString ModifyDate;
    QString Describe;
};

struct TTableReportParam
{
    int Id = 0;
    QString Name;      // shown to the user
    QString ParamName; // the placeholder exactly as the SQL writes it
    QString DataType;  // "date", "datetime", "varchar" or "int"
    QString Value;
    QString InitSql; // rows whose FvName fill a drop-down list
};

struct TTableReportColumn
{
    int ColIndex = 0;
    bool Visible = true;
    QString Title;
    int Width = 0;
    int Alignment = 0; // 0 left, 1 right, 2 centre
    int TitleAlignment = 0;
    QString Format;
};

// A report's SQL ready to run: each placeholder a "?" with its value beside,
// and the condition line of the values.
struct TTableReportQuery
{
    QString Sql;
    QVariantList Values;
    QString Condition;
};

struct TTableReportResult
{
    QStringList Fields;
    QList<QVariantList> Rows;
};

class TTableReports
{
public:
    TTableReports() = delete;

    // The name of the window id that owns a list of reports.
    static QString WindowName(int windowId);
    // The reports of a window id whose creator and modifier still exist.
    static QList<TTableReport> List(int windowId);
    static QString ReportSql(int reportId);
    // The report's Report_List row (styling columns by name).
    static QVariantMap Layout(int reportId);
    // The column rows in the order of their result positions.
    static QList<TTableReportColumn> Columns(int reportId);
    static QList<TTableReportParam> Params(int reportId);
    // Whether the SQL asks for values: it has a "[" and the report has
    // parameter rows.
    static bool HasParameters(int reportId, const QString& sql);
    // The parameter rows with today proposed for "date" rows and today at
    // the stored time for "datetime" rows; the proposals are stored unless
    // the user may only read.
    static QList<TTableReportParam> LoadParameters(int reportId, const QDateTime& now, bool store = true);
    static void StoreValue(int paramId, const QString& value);
    // Puts each row's value where its placeholder stands, as a bound value;
    // placeholders match exactly (letter case included). False at the first
    // row without a value, with the result untouched.
    static bool Substitute(const QString& sql, const QList<TTableReportParam>& params,
                           TTableReportQuery& result);
    // Runs the SQL with its values on a read-only connection, reading only;
    // database errors raise EKorvaneError with the database's text, a
    // statement that would do more than read raises RefusedMessage() of the
    // report.
    static TTableReportResult Run(const TTableReportQuery& query, int reportId = 0);
    // The FvName values of a parameter's drop-down SQL of the report (run
    // the same way).
    static QStringList PickValues(const QString& initSql, int reportId = 0);
    // "报表“<name>”只能读取数据，不能执行 <what was refused>。"
    static QString RefusedMessage(int reportId, const QString& refused);
    // The value bound for a parameter of a data type.
    static QVariant BoundValue(const QString& dataType, const QString& value);
};
