#pragma once

#include "core/QueryCondition.h"
#include "staff/ManualAttendance.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QSqlQueryModel;
class QStyledItemDelegate;
class QTableView;

// The windows of attendance kept by hand: the lists of work classes,
// attendance statuses and registrations, and their edit dialogs.

// A work class ("班次设置").
class TfrmCheckWorkClassEdit : public QDialog
{
    Q_OBJECT
public:
    // id 0: a new class.
    TfrmCheckWorkClassEdit(int id, const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);

    QSpinBox* edShowNo = nullptr;
    QLineEdit* edName = nullptr;
    QLineEdit* edBegin = nullptr;
    QLineEdit* edEnd = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnCancel = nullptr;

    // Checks and stores; false with the message shown and the focus on the
    // field when refused.
    bool Save();

private:
    TManualAttendance m_data;
    TWorkClassRow m_row;
};

// An attendance status ("考勤评定设置").
class TfrmCheckWorkStatusEdit : public QDialog
{
    Q_OBJECT
public:
    TfrmCheckWorkStatusEdit(int id, const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);

    QSpinBox* edShowNo = nullptr;
    QLineEdit* edName = nullptr;
    QComboBox* cbInOut = nullptr;
    QComboBox* cbProperty = nullptr;
    QSpinBox* edAmount = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnCancel = nullptr;

    bool Save();

private:
    TManualAttendance m_data;
    TWorkStatusRow m_row;
};

// A registration ("考勤登记").
class TfrmCheckWorkLogEdit : public QDialog
{
    Q_OBJECT
public:
    TfrmCheckWorkLogEdit(int id, const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);

    QComboBox* cbClass = nullptr;
    QLineEdit* edTimes = nullptr;
    QComboBox* cbInOut = nullptr;
    QComboBox* cbEmployee = nullptr;
    QComboBox* cbStatus = nullptr;
    QLineEdit* edProperty = nullptr;
    QLineEdit* edAmount = nullptr;
    QLineEdit* edReason = nullptr;
    QCheckBox* chkTime = nullptr;
    QDateTimeEdit* edTime = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnAudit = nullptr;
    QPushButton* btnCancel = nullptr;

    // Saves (auditing when asked); a new registration then starts another.
    bool Save(bool audit);

private:
    void showClass();
    void showStatus();
    void fill();
    // After a save refused because another workstation changed or deleted
    // the registration: shows it as stored, or closes when it is gone.
    void showStored();

    TManualAttendance m_data;
    TCheckWorkLogRow m_row;
};

// The three lists.
class TfrmCheckWorkList : public QDialog
{
    Q_OBJECT
public:
    enum Kind
    {
        Classes,
        Statuses,
        Logs
    };
    TfrmCheckWorkList(Kind kind, const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);

    static void ShowList(Kind kind, const QSqlDatabase& db = QSqlDatabase());

    QTableView* grid = nullptr;
    QSqlQueryModel* model = nullptr;
    // The commands (menu "操作(&O)", each with its toolbar button); the
    // registration list's own ones and its menu "参数" are null on the
    // other lists.
    QAction* mnuNew = nullptr;
    QAction* mnuEdit = nullptr;
    QAction* mnuDel = nullptr;
    QAction* mnuAudit = nullptr;
    QAction* mnuAuditAll = nullptr;
    QAction* mnuFind = nullptr;
    QAction* mnuReport = nullptr;
    QAction* mnuClasses = nullptr;
    QAction* mnuStatuses = nullptr;

    void Reload();
    int CurrentId() const;
    // The commands.
    void New();
    void Edit();
    void Delete();
    void Audit();
    void AuditAll();
    void Find();
    // Replaces the month filter by a condition (an empty one keeps it).
    void ApplyCondition(const TQueryWhere& where);
    // The cell value of a row by its field, and the text the grid shows.
    QString Text(int row, const QString& field) const;
    QString DisplayText(int row, const QString& field) const;

private:
    void run(const std::function<void()>& step);
    void goToId(int id, bool last);

    Kind m_kind;
    TManualAttendance m_data;
    TQueryWhere m_where;
    TQueryConditionRows m_findRows;
    QList<QStyledItemDelegate*> m_formats;
};
