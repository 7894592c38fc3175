#pragma once

#include "staff/AttendanceSetup.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabBar;
class QTableWidget;

// The rota window ("员工排班"): the employees' default shifts, and the
// roster of one month day by day. A double-click on a cell switches the
// default or the day's shift, Delete returns it to what the defaults and
// the shift calendar give; every change is stored at once.
class Tfm_AttendanceEmployeeQueueClass : public QDialog
{
    Q_OBJECT
public:
    explicit Tfm_AttendanceEmployeeQueueClass(const QSqlDatabase& db = QSqlDatabase(),
                                              QWidget* parent = nullptr);

    static void ShowRota(const QSqlDatabase& db = QSqlDatabase());

    enum View
    {
        DefaultView = 0,
        DayView = 1
    };

    QComboBox* cbJob = nullptr;
    QComboBox* cbMonth = nullptr;
    QPushButton* btnAddMonth = nullptr;
    QComboBox* cbShift = nullptr;
    QLabel* lblCaption = nullptr;
    QTableWidget* grid = nullptr;
    QLabel* lblNote = nullptr;
    QTabBar* tabs = nullptr;
    QProgressBar* progress = nullptr;

    // The grid row of an employee, the column of a shift (default view) or
    // of a shift on a date (day view); -1 when none.
    int EmployeeRow(int employeeId) const;
    int DefaultColumn(int shiftId) const;
    int DayColumn(int shiftId, const QDate& date) const;
    // A cell's text as the rules give it (grey after a carriage return,
    // green day after a line feed).
    QString CellText(int row, int column) const;

    void SetView(int view);
    void AddMonth();
    void ToggleCell(int row, int column);
    void ClearCell(int row, int column);
    void Rebuild();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TDayColumn
    {
        QDate date;
        TShiftRow shift;
    };

    void buildUi();
    void loadFilters();
    void applyJobFilter();
    void paintCell(int row, int column);
    QDate selectedMonth() const;
    int fixedColumns() const;
    void runRotaStep(const std::function<void()>& step);

    TAttendanceSetup m_setup;
    TRotaView m_view;
    QList<TRotaEmployee> m_employees;
    QList<TDayColumn> m_dayColumns;
    bool m_loading = false;
};
