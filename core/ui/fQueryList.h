#pragma once

#include "core/QueryCondition.h"

#include <QDialog>
#include <QElapsedTimer>
#include <memory>

class QAction;
class QLabel;
class QPrinter;
class QTableView;
class TSqlPageModel;
class QToolBar;
class TGridFooter;

// The list window of a query: the rows of a source under a fixed condition,
// counted with their load time, narrowed down through the condition builder
// ("查找"), with print, export and the column chooser. The rows are read a
// page at a time as the grid shows them; the count and the footer's sums
// come from queries of their own. The buttons "新增",
// "查看" and "删除" do nothing of their own: a caller connects or hides them.
class TfQueryList : public QDialog
{
    Q_OBJECT
public:
    explicit TfQueryList(QWidget* parent = nullptr);
    ~TfQueryList() override;

    // Sets the caption, keeps the source (a table name or a parenthesised
    // query with an alias), the fixed condition and the fields (which define
    // the columns), then shows the window modally. With openFindFirst the
    // builder comes up first; with loadAtOnce the rows of the fixed condition
    // are loaded as the window opens.
    void ShowQuery(const QString& caption, const QString& source, const QString& fixedCondition,
                   const TQueryFieldList& fields, bool openFindFirst, bool loadAtOnce);
    // The same without showing (ShowQuery calls it, then exec()).
    void Prepare(const QString& caption, const QString& source, const QString& fixedCondition,
                 const TQueryFieldList& fields, bool openFindFirst, bool loadAtOnce);

    // Hides "新增", "查看", "删除" and the separator after them.
    void HideEditButtons();

    // Loads "Select * From " + source + " " + where-clause with the values
    // bound; "条件：" shows the caption. False after "组织数据时出错！".
    bool Load(const QString& whereClause, const QList<QPair<QString, QVariant>>& params,
              const QString& conditionCaption);
    // "查找", "刷新", and what the window does when it comes up.
    void Find();
    void Refresh();
    void Activate();

    QTableView* Grid() const { return m_grid; }
    TSqlPageModel* Query() const { return m_query; }
    // The grid column of a field of the rows; -1 when they have none.
    int ColumnOf(const QString& field) const;
    TGridFooter* Footer() const { return m_footer; }
    QLabel* TitleLabel() const { return m_title; }
    QLabel* ConditionLabel() const { return m_condition; }
    QLabel* TotalLabel() const { return m_total; }
    QAction* Action(const QString& text) const;
    QString WhereClause() const { return m_whereClause; }
    const TQueryConditionRows& ConditionRows() const { return m_rows; }
    qint64 LastLoadMs() const { return m_lastLoadMs; }
    bool IsLoaded() const { return m_loaded; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The columns of the rows of sql, captioned as the fields say.
    bool setColumns(const QString& sql, const QList<QPair<QString, QVariant>>& params);
    void applyFields();
    // What a listed field's column holds, for the export.
    TColumnKind kindOf(const TQueryField& field, int column) const;
    void updateFooter();
    const TQueryField* fieldOf(const QString& name) const;
    void print(bool preview);

    QString m_source;
    QString m_fixedCondition;
    TQueryFieldList m_fields;
    QString m_whereClause;
    QList<QPair<QString, QVariant>> m_params;
    QString m_sql;
    TQueryConditionRows m_rows;
    bool m_openFindFirst = false;
    bool m_loadAtOnce = false;
    bool m_rowSelected = false;
    bool m_loaded = false;
    qint64 m_lastLoadMs = 0;

    QToolBar* m_toolBar;
    QAction* m_editSeparator = nullptr;
    QLabel* m_title;
    QLabel* m_condition;
    QLabel* m_total;
    QTableView* m_grid;
    TSqlPageModel* m_query;
    TGridFooter* m_footer;
    std::unique_ptr<QPrinter> m_printer;
};
