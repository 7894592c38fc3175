#pragma once

#include "staff/AttendanceMonth.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QProgressBar;
class QTabWidget;
class QTableWidget;

// The monthly attendance sheet ("员工月考勤表"): one symbol per employee,
// day and shift on the first page, the month's counts and deductions per
// employee and shift on the second. A double-click on a day cell opens the
// day review, which stores its changes when accepted.
class Tfm_EmployeeMonthAttentanceSheet : public QDialog
{
    Q_OBJECT
public:
    Tfm_EmployeeMonthAttentanceSheet(const QSqlDatabase& db, bool canWrite, int minutesBefore, int minutesAfter,
                                     QWidget* parent = nullptr);

    // Shows the sheet modally; it loads once it is up.
    static void ShowMonthSheet(const QSqlDatabase& db, bool canWrite, int minutesBefore, int minutesAfter);

    enum Page
    {
        SheetPage = 0,
        TotalsPage = 1
    };

    QComboBox* cbJob = nullptr;
    QComboBox* cbShift = nullptr;
    QComboBox* cbMonth = nullptr;
    QTabWidget* pages = nullptr;
    QTableWidget* grid = nullptr;
    QTableWidget* totals = nullptr;
    QProgressBar* progress = nullptr;

    // Fills the filters and builds the first page.
    void Load();
    // Rebuilds the first page, and the totals.
    void BuildSheet();
    void BuildTotals();
    bool Loaded() const { return m_loaded; }

    int EmployeeRow(int employeeId) const;
    int DayColumn(int shiftId, const QDate& date) const;
    // The cell's text as the rules give it (a line feed on a green cell, a
    // carriage return on a red one).
    QString CellText(int row, int column) const;
    // Opens the day review of a cell and stores what it gives back.
    void ReviewCell(int row, int column);

private:
    struct TSheetColumn
    {
        QDate date;
        TShiftRow shift;
    };

    void buildUi();
    void applyJobFilter();
    void paintCell(int row, int column);
    QDate selectedMonth() const;
    void runSheetStep(const std::function<void()>& step);

    TAttendanceMonth m_month;
    bool m_canWrite = false;
    int m_before = 0;
    int m_after = 0;
    bool m_loaded = false;
    bool m_loading = false;
    bool m_sheetDirty = true;
    QList<TRotaEmployee> m_employees;
    QList<TSheetColumn> m_columns;
    QList<TAttendanceTotalsRow> m_totals;
};
