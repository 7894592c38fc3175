#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractItemModel;
class QButtonGroup;
class QChart;
class QChartView;
class QComboBox;
class QListWidget;
class QToolButton;

// One series of a chart: the caption shown in the lists and the legend, and
// the field it draws (the caption when no field is named).
struct TChartSeriesItem
{
    QString Caption;
    QString FieldName;

    QString Field() const { return FieldName.isEmpty() ? Caption : FieldName; }
};
using TChartSeriesList = QList<TChartSeriesItem>;

// Draws the rows of a dataset as a line or bar chart: one series per checked
// numeric or date field, optionally labelled and placed along the horizontal
// axis by other fields. "打印" prints it, "另存为" saves it as a picture.
class TFram_DrawChart : public QWidget
{
    Q_OBJECT
public:
    explicit TFram_DrawChart(QWidget* parent = nullptr);

    // In the order the chart window calls them.
    void SetDataSet(QAbstractItemModel* dataSet);
    void SetLabelField(const QString& name);
    void SetValueField(const QString& name);
    void SetSeries(const TChartSeriesList& series);
    void SetChartKind(int kind); // 1 bar chart, anything else line chart
    void SetTitle(const QString& title);
    void Draw();

    // "画图", "打印", "另存为".
    void Print();
    void SaveAs();

    // The file "另存为" writes (a .bmp or .png name); empty when cancelled.
    // Replaceable by tests; by default the save dialog.
    static std::function<QString(QWidget* parent)> ChooseSaveFile;
    // Writes the chart as shown on white to the file; false on failure.
    bool SaveToFile(const QString& fileName);

    int ChartKind() const { return m_chartKind; }
    QString LabelField() const { return m_labelField; }
    QString ValueField() const { return m_valueField; }
    std::optional<TChartSeriesList> Series() const { return m_series; }
    QChart* Chart() const { return m_chart; }
    QChartView* ChartView() const { return m_view; }
    QComboBox* LabelList() const { return m_labels; }
    QComboBox* ValueList() const { return m_values; }
    QListWidget* SeriesList() const { return m_seriesList; }
    QButtonGroup* KindGroup() const { return m_kind; }
    // True when the dataset's field of that name holds dates or times.
    bool IsDateTimeField(const QString& name) const;

private:
    int FieldColumn(const QString& name) const;

    int m_chartKind = 0;
    QAbstractItemModel* m_dataSet = nullptr;
    QString m_labelField;
    std::optional<TChartSeriesList> m_series;
    QString m_valueField;
    bool m_printing = false;

    QComboBox* m_labels = nullptr;
    QComboBox* m_values = nullptr;
    QListWidget* m_seriesList = nullptr;
    QButtonGroup* m_kind = nullptr;
    QChart* m_chart = nullptr;
    QChartView* m_view = nullptr;
};
