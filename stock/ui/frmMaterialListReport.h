#pragma once

#include "core/ColumnKind.h"
#include "core/QueryCondition.h"
#include "stock/MaterialReports.h"

#include <QDialog>
#include <QList>
#include <memory>

class QAction;
class QHBoxLayout;
class QLabel;
class QPrinter;
class QSortFilterProxyModel;
class QStatusBar;
class QTableView;
class QToolBar;
class TGridFooter;
class TRecordTable;

// The skeleton of the stock list reports: a tool bar (预览, 打印, 导出, ±列,
// 查询 where offered, 刷新, the window's own commands, 退出) with the
// window's filter controls on its right, a blue title band with the caption,
// the condition line and the count line, one read-only grid with a footer
// row, and a status bar. The rows come from the stock module's report
// queries; the extra condition of the condition builder is bound, never
// written into the SQL.
class TfrmMaterialListReport : public QDialog
{
    Q_OBJECT
public:
    struct TColumn
    {
        QString Field;
        QString Caption; // "上|下" for a two-level title
        int Width = 60;
        Qt::Alignment Align = Qt::AlignLeft | Qt::AlignVCenter;
        int Decimals = -1;     // shown with that many decimals
        bool Grouped = false;  // with thousands separators
        bool Sortable = false; // the title sorts the list
        enum Footer
        {
            NoFooter,
            Sum,         // "#,##0.00" of the column's sum
            Count,       // the number of rows
            TotalCaption // "合计"
        } FooterKind = NoFooter;
        bool Hidden = false;
        // What the column holds, for the export.
        TColumnKind Kind = TColumnKind::Text;
    };

    TfrmMaterialListReport(const QString& caption, bool withFind, QWidget* parent = nullptr);
    ~TfrmMaterialListReport() override;

    // The first activation: the condition dialog first when openFind is
    // set, then the report without condition when runAtActivate is set and
    // the list is not open. Both are cleared after use.
    void SetActivation(bool openFind, bool runAtActivate);
    void Activate();
    // Whether the condition dialog runs as part of the first activation.
    bool IsActivating() const { return m_activating; }

    // Runs the report with the extra condition (":qvN" placeholders with
    // their values) and its readable text. On failure the list stays closed
    // and the error is shown; false then.
    bool RunReport(const QString& condition = {}, const TMaterialReports::TParams& params = {},
                   const QString& conditionText = {});
    // "查询": the condition dialog over the grid's columns, preloaded with
    // the conditions entered before; a confirmed, non-empty condition runs
    // the report with it.
    virtual void Find();
    // "刷新": reopens an open list and goes back to the row of the same id.
    void Refresh();

    bool IsOpen() const { return m_open; }
    void CloseList();
    int RowCount() const;
    // A value of a row (in the shown order) by field name.
    QVariant Value(int row, const QString& field) const;
    int CurrentRow() const;
    // The grid column of a field; -1 when the list has none.
    int ColumnOf(const QString& field) const;

    QAction* Action(const QString& text) const;
    QTableView* Grid() const { return m_grid; }
    QLabel* TitleLabel() const { return m_title; }
    QLabel* ConditionLabel() const { return m_condition; }
    QLabel* CountLabel() const { return m_count; }
    TGridFooter* Footer() const { return m_footer; }
    QWidget* FilterPanel() const { return m_filter; }
    qint64 LastLoadMs() const { return m_lastLoadMs; }

protected:
    // The window's SQL for an extra condition.
    virtual TMaterialReports::TSql BuildSql(const QString& condition,
                                            const TMaterialReports::TParams& params) = 0;
    // The statement "刷新" runs again for the list last run with the
    // condition: that statement itself, unless the window's statement
    // carries figures read when it was made.
    virtual TMaterialReports::TSql RefreshSql(const TMaterialReports::TSql& last, const QString& condition,
                                              const TMaterialReports::TParams& params)
    {
        Q_UNUSED(condition);
        Q_UNUSED(params);
        return last;
    }
    // The condition line's text after "条件：" for the readable condition.
    virtual QString ConditionText(const QString& conditionText) const { return conditionText; }
    // Windows that report a failure as "组织数据时出错！" (else the
    // database's message is shown).
    virtual bool ReportsOrganiseError() const { return true; }

    void SetColumns(const QList<TColumn>& columns);
    // Adds a command button before "退出".
    QAction* AddCommand(const QString& text);
    QHBoxLayout* FilterLayout() const { return m_filterLayout; }
    bool FindConditionEntered(QString& condition, TMaterialReports::TParams& params, QString& text);

    void showEvent(QShowEvent* event) override;

private:
    // Shows the rows of a table read whole instead of the list shown.
    void showTable(std::unique_ptr<TRecordTable> table);
    void applyColumns();
    void showCount();
    void updateFooter();
    void print(bool preview);

    QList<TColumn> m_columns;
    bool m_openFind = false;
    bool m_runAtActivate = false;
    bool m_activated = false;
    bool m_activating = false;
    bool m_open = false;
    qint64 m_lastLoadMs = 0;
    TMaterialReports::TSql m_lastSql;
    QString m_lastCondition;
    TMaterialReports::TParams m_lastParams;
    TQueryConditionRows m_rows;

    QToolBar* m_toolBar;
    QAction* m_exit = nullptr;
    QWidget* m_filter;
    QHBoxLayout* m_filterLayout;
    QLabel* m_title;
    QLabel* m_condition;
    QLabel* m_count;
    QTableView* m_grid;
    TRecordTable* m_table; // the rows shown, read whole
    QSortFilterProxyModel* m_shown;
    TGridFooter* m_footer;
    QStatusBar* m_status;
    std::unique_ptr<QPrinter> m_printer;
};
