#pragma once

#include "reports/TableReports.h"
#include "reports/ui/frmReportBase.h"

#include <QDialog>

class QAction;
class QActionGroup;
class QListView;
class QMenu;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTableWidget;
class QTreeView;

// "报表条件值": asks for the values of a table-defined report's parameters.
// Date rows are proposed as today each time it shows; the values are kept in
// the parameter rows as they are typed or chosen. 确定 fills a copy of the
// report's SQL, so the stored SQL stays as it was for the next time.
class TfrmReportParam : public QDialog
{
    Q_OBJECT
public:
    // A dialog of a user who may only read keeps the values to itself.
    TfrmReportParam(int reportId, const QString& sql, QWidget* parent = nullptr, bool readOnly = false);

    bool HasParameters() const;
    // The SQL ready to run and its condition line, after 确定 (or the stored
    // SQL as it is when nothing is asked).
    const TTableReportQuery& Query() const { return m_query; }
    // Reads the rows anew and proposes the date values (also on showing).
    void LoadParameters();
    // 确定: stays open while a value is empty.
    void Confirm();

    QTableWidget* grdParams = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void storeValue(int row, const QString& value);

    int m_reportId = 0;
    QString m_sql;
    QList<TTableReportParam> m_params;
    TTableReportQuery m_query;
    bool m_loading = false;
    bool m_readOnly = false;
};

// "报表浏览" of a table-defined report: the result of its SQL in a grid styled
// by its table rows; "条件" asks for the values again and runs it anew.
class TfrmReport : public TfrmReportBase
{
    Q_OBJECT
public:
    TfrmReport(int reportId, const QString& title, const QString& templateSql, const TTableReportQuery& query,
               QWidget* parent = nullptr, bool readOnly = false);

    void RunQuery() override;
    // "条件": asks for the values and runs the report again (nothing changes
    // when the dialog is cancelled).
    void AskCondition();
    // Styles the grid from the report's rows; called after each run.
    void ApplyLayout();
    QStandardItemModel* Result() const { return m_result; }
    const TTableReportQuery& Query() const { return m_finalQuery; }

protected:
    void FormShow() override;

private:
    int m_reportId = 0;
    QString m_templateSql;
    TTableReportQuery m_finalQuery;
    TTableReportResult m_rows;
    QStandardItemModel* m_result = nullptr;
    bool m_opened = false;
    bool m_readOnly = false;
};

// The table-defined reports of one window id, shown as a list; a report opens
// with its parameter dialog and its viewer.
class TfrmReportList : public QDialog
{
    Q_OBJECT
public:
    // A read-only right (2) keeps the typed parameter values unsaved.
    explicit TfrmReportList(int windowId, QWidget* parent = nullptr, bool readOnly = false);

    enum ViewStyle
    {
        BigIcons = 0,
        SmallIcons = 1,
        List = 2,
        Details = 3
    };
    static void ShowReports(int windowId, QWidget* parent = nullptr, bool readOnly = false);

    // Empties the list and fills it again; a refused right leaves it empty.
    void Refresh();
    void SetViewStyle(int style);
    int ViewStyleNow() const { return m_style; }
    // Opens the selected report.
    void OpenReport();
    void SelectReport(int row);
    int ReportCount() const;
    int ReportIdAt(int row) const;

    QStandardItemModel* Reports() const { return m_model; }
    QListView* lvIcons = nullptr;
    QTreeView* lvDetails = nullptr;
    QAction* actOpen = nullptr;
    QAction* actRefresh = nullptr;
    QAction* actExit = nullptr;
    QActionGroup* grpView = nullptr;
    QMenu* mnuPopup = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QModelIndex selected() const;
    void preparePopup();

    int m_windowId = 0;
    bool m_readOnly = false;
    int m_style = BigIcons;
    bool m_shown = false;
    QStandardItemModel* m_model = nullptr;
    QStackedWidget* m_views = nullptr;
};
