/*
 * Holds what the statistic sheets share: connection, buttons, grid and the way commands run. A
 * derived window must create its grid and both buttons before calling connectCommands, which uses
 * the button pointers at once. Calculation, class editing and preparation go through run, which
 * shows their errors; export is connected directly.
 */
#include "reports/ui/StatisticSheetWindow.h"

#include "reports/ui/ReportParts.h"
#include "reports/ui/TurnoverSheetGrid.h"

#include <QPushButton>
#include <QTimer>

TStatisticSheetWindow::TStatisticSheetWindow(const QSqlDatabase& db, QWidget* parent)
    : QDialog(parent), m_db(db)
{}

void TStatisticSheetWindow::ExportSheet()
{
    ReportParts::ExportGrid(m_grid->View());
}

QSqlDatabase TStatisticSheetWindow::db() const
{
    return TurnoverSheetConnection(m_db);
}

void TStatisticSheetWindow::run(const std::function<void()>& command)
{
    RunTurnoverSheetCommand(command);
}

void TStatisticSheetWindow::connectCommands(const std::function<void()>& calculate, QPushButton* classes,
                                            const std::function<void()>& editClasses)
{
    connect(m_total, &QPushButton::clicked, this, [this, calculate] { run(calculate); });
    if (classes)
        connect(classes, &QPushButton::clicked, this, [this, editClasses] { run(editClasses); });
    connect(m_export, &QPushButton::clicked, this, &TStatisticSheetWindow::ExportSheet);
}

// Single shot, so the preparation cannot repeat. The window owns the timer, and closing it down by
// deletion before the timeout drops the pending preparation.
QTimer* TStatisticSheetWindow::startPreparation(const std::function<void()>& prepare)
{
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(10);
    connect(timer, &QTimer::timeout, this, [this, prepare] { run(prepare); });
    timer->start();
    return timer;
}
