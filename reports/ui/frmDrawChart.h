#pragma once

#include "reports/ui/Fram_DrawChart.h"

#include <QDialog>

// "统计图": a report's rows as a chart, in a dialog of its own.
class TfrmDrawChart : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDrawChart(QWidget* parent = nullptr);

    // Shows the chart of the dataset with the report's settings modally. The
    // caller keeps the dataset and the series list.
    static void Execute(QAbstractItemModel* dataSet, const QString& labelField, const QString& valueField,
                        const TChartSeriesList& series, int chartKind, const QString& title);

    TFram_DrawChart* Frame() const { return m_frame; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    TFram_DrawChart* m_frame = nullptr;
};
