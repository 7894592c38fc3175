#pragma once

#include <QDialog>
#include <QSqlDatabase>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class TGridFooter;
class Tfrm_DateRangePanel;

// A sheet of employees' figures over a range of days, read on a worker
// thread while the wait dialog shows: the day range and the job choosers,
// the read and export commands, the result grid with its footer row and a
// status line. Each sheet builds these parts in its own order and layout.
class Tfm_WaitedRangeSheet : public QDialog
{
    Q_OBJECT
public:
    // The shortest time the wait shows after the figures are read (seconds).
    void SetMinimumWait(int seconds) { m_minimumWait = seconds; }

    Tfrm_DateRangePanel* DateFrame() const { return m_dates; }
    QComboBox* JobBox() const { return m_job; }
    QPushButton* GetButton() const { return m_get; }
    QPushButton* ExportButton() const { return m_export; }
    QTableView* Grid() const { return m_grid; }
    TGridFooter* Footer() const { return m_footer; }
    QLabel* StatusText() const { return m_status; }

protected:
    // Without a connection the figures come from the common second
    // connection.
    Tfm_WaitedRangeSheet(const QSqlDatabase& db, QWidget* parent) : QDialog(parent), m_db(db) {}

    QSqlDatabase m_db;
    int m_minimumWait = 3;

    Tfrm_DateRangePanel* m_dates = nullptr;
    QComboBox* m_job = nullptr;
    QPushButton* m_get = nullptr;
    QPushButton* m_export = nullptr;
    QTableView* m_grid = nullptr;
    TGridFooter* m_footer = nullptr;
    QLabel* m_status = nullptr;
};
