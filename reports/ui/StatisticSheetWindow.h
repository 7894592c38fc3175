#pragma once

#include <QDialog>
#include <QSqlDatabase>
#include <functional>

class QPushButton;
class QTimer;
class TTurnoverSheetGrid;

// A statistic sheet window: its figures are worked out by "提取数据" into a
// sheet grid and leave by "导出表格"; its commands show their errors to the
// operator. Each sheet builds its filters, grid and buttons in its own
// layout.
class TStatisticSheetWindow : public QDialog
{
    Q_OBJECT
public:
    // "导出表格": the grid through the common export.
    void ExportSheet();

    bool IsCalculated() const { return m_calculated; }
    QPushButton* TotalButton() const { return m_total; }
    QPushButton* ExportButton() const { return m_export; }
    TTurnoverSheetGrid* Grid() const { return m_grid; }

protected:
    // Without a connection the sheet reads the common module's.
    TStatisticSheetWindow(const QSqlDatabase& db, QWidget* parent);

    QSqlDatabase db() const;
    // Runs a command; an error shows its message.
    void run(const std::function<void()>& command);
    // "提取数据" runs the calculation, "导出表格" exports, and the classes
    // button (where the sheet has one) edits the statistic classes.
    void connectCommands(const std::function<void()>& calculate, QPushButton* classes = nullptr,
                         const std::function<void()>& editClasses = {});
    // The preparation runs once, on a timer 10 ms after the window is made.
    QTimer* startPreparation(const std::function<void()>& prepare);

    QSqlDatabase m_db;
    bool m_calculated = false;
    QPushButton* m_total = nullptr;
    QPushButton* m_export = nullptr;
    TTurnoverSheetGrid* m_grid = nullptr;
};
