#pragma once

#include "core/QueryCondition.h"

#include <QDialog>

class QAction;
class QSqlQueryModel;
class QTableView;
class QTreeWidget;

// The employee list ("员工信息"): the jobs on the left, the employees not
// deleted on the right (those who left included), with the commands to add,
// edit, delete, find and change the status. Opened read only (right 2) it
// changes nothing.
class TfrmEmployeeList : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEmployeeList(bool readOnly = false, QWidget* parent = nullptr);
    ~TfrmEmployeeList() override;

    static void ShowEmployeeList(bool readOnly);

    // Reloads the list; keeps the employee of the id current when listed.
    void Reload(int keepId = 0);
    void SelectJob(int jobId);
    int CurrentId() const;
    int CurrentJobId() const;

    void NewClick();
    void EditClick();
    void DeleteClick();
    void FindClick();
    void SetStatusClick(int status);

    QTreeWidget* tvJobs = nullptr;
    QTableView* grid = nullptr;
    QAction* mnuNew = nullptr;
    QAction* mnuEdit = nullptr;
    QAction* mnuDel = nullptr;
    QAction* mnuFind = nullptr;
    QAction* mnuTryUse = nullptr;
    QAction* mnuTurnNormal = nullptr;
    QAction* mnuDimission = nullptr;
    QAction* mnuExit = nullptr;

private:
    void loadJobs();
    void run(const std::function<void()>& action);

    QSqlQueryModel* m_model = nullptr;
    QString m_condition;
    TQueryWhere m_where;
    TQueryConditionRows m_rows;
    bool m_readOnly = false;
};
