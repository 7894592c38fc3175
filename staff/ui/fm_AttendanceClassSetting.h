#pragma once

#include "staff/AttendanceSetup.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// The shift window ("考勤班次定制"): the shifts in a grid edited in place, and,
// while the calendar is being set, the days of the listed months with one
// column per shift, where a double-click turns a day of a shift into work or
// rest and Delete returns it to the shift's weekly pattern. Every change is
// stored at once.
class Tfm_AttendanceClassSetting : public QDialog
{
    Q_OBJECT
public:
    explicit Tfm_AttendanceClassSetting(const QSqlDatabase& db = QSqlDatabase(), QWidget* parent = nullptr);

    // Shows the window modally on the connection (the data-access object's
    // when none is given).
    static void ShowShifts(const QSqlDatabase& db = QSqlDatabase());

    // Shift grid columns.
    enum ShiftColumn
    {
        ColCode,
        ColName,
        ColStart,
        ColEnd,
        ColRestSaturday,
        ColRestSunday,
        ColDefault,
        ShiftColumnCount
    };

    QTableWidget* gridShifts = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnDefault = nullptr;
    QPushButton* btnCalendar = nullptr;
    QTableWidget* gridMonths = nullptr;
    QPushButton* btnAddMonth = nullptr;
    QTableWidget* gridDays = nullptr;
    QLabel* lblCount = nullptr;

    // Appends a new shift row in edit (saving the edited row first).
    void AddShift();
    // Stores the edited row; false (the row stays in edit) when refused.
    bool SaveShift();
    void CancelEdit();
    void DeleteShift();
    void SetDefault();
    void ToggleCalendar();
    void AddNextMonth();
    bool Editing() const { return m_editRow >= 0; }
    bool CalendarOn() const { return m_calendar; }

    // The day grid: the row of a date of the shown month, the column of a
    // shift (-1 when none), and a cell's text as the rules give it.
    int DayRow(const QDate& date) const;
    int ShiftColumnOf(int shiftId) const;
    QString DayCellText(int row, int column) const;
    // Shows the month of the month list's row.
    void SelectMonth(int row);
    // The day cell's double-click and Delete.
    void ToggleDayCell(int row, int column);
    void ClearDayCell(int row, int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void reloadShifts(int keepId);
    void fillShiftRow(int row, const TShiftRow& shift);
    TShiftRow rowShift(int row) const;
    int currentShiftId() const;
    void updateButtons();
    void rebuildLists();
    void fillDays();
    void paintDayCell(int row, int column);
    void shiftItemChanged(QTableWidgetItem* item);
    void shiftCurrentChanged(int row, int previousRow);
    void applyGridColours();

    TAttendanceSetup m_setup;
    QList<TShiftRow> m_shifts;
    TAttendanceSetup::TWorkDays m_workDays;
    QStringList m_months;
    QList<QDate> m_shownDays;
    int m_editRow = -1;
    bool m_inserting = false;
    bool m_calendar = false;
    bool m_loading = false;
};
