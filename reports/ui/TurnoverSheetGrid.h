#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QWidget>
#include <functional>

class QTableView;
class TGridFooter;
class TTurnoverColumnModel;

// The grid of a statistic sheet over its column model: banded titles
// (levels split at "|"), columns hidden and sized as the fields say, the
// first columns frozen, read only, and a footer row with the sums of the
// summed fields over the shown rows and fixed captions.
class TTurnoverSheetGrid : public QWidget
{
    Q_OBJECT
public:
    TTurnoverSheetGrid(TTurnoverColumnModel* model, int frozenColumns, QWidget* parent = nullptr);

    QTableView* View() const { return m_view; }
    TGridFooter* Footer() const { return m_footer; }
    TTurnoverColumnModel* Model() const { return m_model; }

    // A fixed footer text under a field (e.g. "合计").
    void SetFooterCaption(const QString& fieldName, const QString& caption);
    // Recomputes the footer texts; shows or hides the footer row.
    void UpdateFooter();
    void SetFooterVisible(bool visible);

private:
    void applyColumns();

    TTurnoverColumnModel* m_model;
    int m_frozen;
    QTableView* m_view;
    TGridFooter* m_footer;
    QHash<QString, QString> m_captions;
};

// The connection a sheet window reads: the one it was given, else the
// common module's.
QSqlDatabase TurnoverSheetConnection(const QSqlDatabase& given);

// Runs a command of a sheet window: an error is shown to the operator, not
// raised.
void RunTurnoverSheetCommand(const std::function<void()>& command);
