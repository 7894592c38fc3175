#pragma once

#include "reports/ReportQuery.h"
#include "reports/ui/Fram_DrawChart.h"
#include "reports/ui/ReportParts.h"

#include <QDateTime>
#include <QDialog>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

class QAbstractItemModel;
class QAction;
class QGroupBox;
class QLabel;
class QPrinter;
class QPushButton;
class QSqlQueryModel;
class QStandardItemModel;
class QTableView;
class QToolBar;
class QWidget;
class TGridFooter;

// "报表浏览": the window every coded report is. The page looks like the
// printed sheet (title, shop name, condition line, the result grid with its
// footer row, maker and making time); the filter panel on the left takes the
// report's own filters and its "查 找(&F)" button; the toolbar and menus print,
// preview, export, chart, size rows, change fonts and colours and choose
// columns. A report overrides RunQuery: its search step builds the
// condition (fragments with bound values), then RunQuery opens the report
// query through OpenReportQuery and sets the footers.
class TfrmReportBase : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmReportBase(QWidget* parent = nullptr);
    ~TfrmReportBase() override;

    // The report's query: builds the SQL, opens it and sets the footers.
    virtual void RunQuery() = 0;

    // ---- members ----
    TReportCondition& Condition() { return m_condition; }
    QString ReportTitle() const { return m_reportTitle; }
    void SetReportTitle(const QString& title) { m_reportTitle = title; }
    QString ConditionLine() const { return m_conditionLine; }
    void SetConditionLine(const QString& text);
    QString ShopName() const { return m_shopName; }
    QString Maker() const { return m_maker; }
    QDateTime MakeTime() const { return m_makeTime; }
    void SetMakeTime(const QDateTime& time);
    // A complete SQL text of reports that assemble their whole query.
    QString FullQueryText() const { return m_fullQueryText; }
    void SetFullQueryText(const QString& sql) { m_fullQueryText = sql; }

    // Chart settings, set before the window is shown; no chart data means no
    // chart commands.
    int ChartKind = 0; // 0 line, 1 bar
    QString ChartValueField;
    QAbstractItemModel* ChartData = nullptr;
    TChartSeriesList ChartSeries;
    QString ChartLabelField;

    // ---- the result ----
    QTableView* Grid() const { return m_grid; }
    QSqlQueryModel* ReportQuery() const { return m_query; }
    TGridFooter* Footer() const { return m_footer; }
    // Builds the SQL from the template and the condition in one of the three
    // ways (or takes the full query text when the template is empty), runs
    // it with the condition's values, shows its rows and stamps the making
    // time. The wait cursor shows meanwhile. Database errors raise
    // EKorvaneError; the grid keeps its last result.
    void OpenReportQuery(const QString& templateSql, TReportSqlMode mode);
    // Shows an in-memory result (a memory table, or a list read as the
    // grid scrolls) instead of the query.
    void ShowMemoryResult(QAbstractItemModel* table);
    // Shows the report's rows read from the database into memory (a long
    // range read in parts) in place of the query, and stamps the making
    // time: the title buttons sort them as they sort the query.
    void ShowRowsRead(QStandardItemModel* table);
    // Shows a result read whole into memory with the count and the sums of
    // its footers as the report worked them out while reading it, and stamps
    // the making time: the footers take them, and the title buttons sort the
    // rows in memory.
    void ShowRowsWithTotals(QAbstractItemModel* table, const TReportSql::TTotals& totals);
    // A report whose rows run to years opens its query lazily: the grid reads
    // the rows as it scrolls to them, and the footers' count and sums come
    // from one statement over the whole result. Off (every row read at once)
    // unless a report turns it on; a report that walks its rows itself keeps
    // it off.
    void SetLazyQuery(bool on) { m_lazy = on; }
    // The count and the column sums of the last query's whole result (one
    // statement, made once per query).
    const TReportSql::TTotals& QueryTotals();
    // The count and the sums of the footers as the report has read them
    // itself (see TTotals::Read), in place of the statement over the last
    // query's result.
    void SetQueryTotals(const TReportSql::TTotals& totals);
    // Aggregate expressions over the last query's whole result "t", in one
    // statement: their values in order.
    QVariantList QueryAggregates(const QStringList& expressions);
    // Footer helpers: a text, "记录数:%d" of the rows, the money sum of a
    // field in the currency format.
    void SetFooterText(const QString& field, const QString& text);
    void SetFooterCount(const QString& field);
    void SetFooterSum(const QString& field, const QString& sumField = QString());
    // The sum of a field as a plain number: "1,234.00", or as a count ("25")
    // under a column shown as a count (see FooterNumberText).
    void SetFooterNumber(const QString& field, const QString& sumField = QString());
    // Title clicks sort by the column (on a query result only) for these
    // fields; reports enable them per column.
    void SetTitleButton(const QString& field, bool on);
    void SetAllTitleButtons(bool on);

    // ---- the filter panel ----
    QGroupBox* FilterBox() const { return m_filterBox; }
    QPushButton* FindButton() const { return m_find; }

    // ---- commands ----
    void Preview();
    void PrintReport();
    void ExportReport();
    void DrawChart();
    void ChangeRowHeight();
    void ChooseColumns();
    void ChangeTitleFont();
    void ChangeGridFont();
    void ChangeTitleColor();
    void ChangeGridColor();
    void PrinterSetup();
    void FindInGrid();
    // 0 until a row height is set in this window.
    int RowHeight() const { return m_rowHeight; }
    QAction* Action(const QString& objectName) const;
    QString MakeTimeText() const;

    // The column chooser the column command opens (grid, owner, default
    // visibility per column); installed by the start-up once it exists. The
    // command is off while none is installed.
    static std::function<void(QTableView*, QWidget*, const QList<bool>&)> ColumnChooser;

protected:
    void showEvent(QShowEvent* event) override;
    // The base's show step: chart commands, labels, making time.
    virtual void FormShow();
    // The search's first step: no condition, an empty condition line.
    void ClearCondition();
    // The search's last step: runs the query; a failure is shown and the
    // grid draws again.
    void RunSearch();
    // Closes the result (rows and footer) until the next search.
    void CloseResult();
    // The window's caption and the report's title.
    void SetCaption(const QString& title);

private:
    void BuildMenus();
    void OnTitleClicked(int column);

    TReportCondition m_condition;
    QString m_reportTitle;
    QString m_conditionLine;
    QString m_shopName;
    QString m_maker;
    QDateTime m_makeTime;
    QString m_fullQueryText;
    bool m_lazy = false;
    // The last query run, for its totals.
    QString m_openSql;
    QVariantMap m_openValues;
    std::optional<TReportSql::TTotals> m_totals;
    QStandardItemModel* m_rowsRead = nullptr; // shown by ShowRowsRead
    bool m_rowsWithTotals = false;            // shown by ShowRowsWithTotals
    // Whether the footers take the totals (QueryTotals) rather than sum the
    // grid's rows.
    bool footersFromTotals() const;
    int m_rowHeight = 0;
    bool m_shown = false;
    QSet<QString> m_titleButtons;
    bool m_allTitleButtons = false;

    QLabel* m_title = nullptr;
    QLabel* m_companyName = nullptr;
    QLabel* m_reportParam = nullptr;
    QLabel* m_makerLabel = nullptr;
    QLabel* m_makeDate = nullptr;
    QTableView* m_grid = nullptr;
    TGridFooter* m_footer = nullptr;
    QSqlQueryModel* m_query = nullptr;
    QGroupBox* m_filterBox = nullptr;
    QPushButton* m_find = nullptr;
    QToolBar* m_toolbar = nullptr;
    std::unique_ptr<QPrinter> m_printer;
};
