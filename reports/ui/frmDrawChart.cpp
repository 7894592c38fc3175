/*
 * Hosts the chart frame in a dialog of fixed size. Execute hands the dataset and settings to the
 * frame before exec, because the drawing happens in showEvent, when the dialog appears, and needs
 * them in place.
 */
#include "reports/ui/frmDrawChart.h"

#include "core/Errors.h"
#include "core/Messenger.h"

#include <QVBoxLayout>

TfrmDrawChart::TfrmDrawChart(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmDrawChart"));
    setWindowTitle(QStringLiteral("统计图"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new TFram_DrawChart(this);
    m_frame->setObjectName(QStringLiteral("Fram_DrawChart1"));
    layout->addWidget(m_frame);
    setFixedSize(585, 513);
}

void TfrmDrawChart::Execute(QAbstractItemModel* dataSet, const QString& labelField, const QString& valueField,
                            const TChartSeriesList& series, int chartKind, const QString& title)
{
    TfrmDrawChart window;
    window.m_frame->SetDataSet(dataSet);
    window.m_frame->SetLabelField(labelField);
    window.m_frame->SetValueField(valueField);
    window.m_frame->SetSeries(series);
    window.m_frame->SetChartKind(chartKind);
    window.m_frame->SetTitle(title);
    window.exec();
}

void TfrmDrawChart::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // An exception must not escape from a Qt event handler, so a failed drawing is reported as a
    // message and the dialog still opens.
    try {
        m_frame->Draw();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
    }
}
