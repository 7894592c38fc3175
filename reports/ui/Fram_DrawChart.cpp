/*
 * Turns the rows of an item model into a Qt Charts picture and keeps the setting controls beside
 * it. SetDataSet fills the lists, the other setters preselect entries without drawing, and Draw
 * rebuilds series and axes from scratch. Draw does nothing until SetSeries has been called once;
 * from then on the checked items of the series list decide what is drawn, and m_series mirrors
 * them. User changes go through one handler that redraws and shows errors. Printing and saving
 * render the chart view as it stands.
 */
#include "reports/ui/Fram_DrawChart.h"

#include "core/DataSetFields.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/Money.h"

#include <QAbstractItemModel>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QListWidget>
#include <QPainter>
#include <QPrinter>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <QValueAxis>
#include <optional>

namespace {

bool isChartField(int typeCode)
{
    return typeCode == DataSetFields::Integer || typeCode == DataSetFields::Float ||
           typeCode == DataSetFields::DateTime;
}

// A value as a number on an axis: dates as milliseconds since the epoch.
std::optional<double> numberOf(const QVariant& v, bool dateTime)
{
    // No value is kept apart from zero: a line chart leaves the point out, while a bar chart puts
    // 0 in its place.
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    if (dateTime) {
        QDateTime dt;
        if (v.typeId() == QMetaType::QDateTime)
            dt = v.toDateTime();
        else if (v.typeId() == QMetaType::QDate)
            dt = QDateTime(v.toDate(), QTime(0, 0));
        else
            dt = DbTime::fromText(v.toString().trimmed());
        if (!dt.isValid())
            return std::nullopt;
        return double(dt.toMSecsSinceEpoch());
    }
    if (v.userType() == qMetaTypeId<Money>())
        return v.value<Money>().toDouble();
    bool ok = false;
    const double d =
        v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

QString defaultChooseSaveFile(QWidget* parent)
{
    QString selected;
    QString file =
        QFileDialog::getSaveFileName(parent, QStringLiteral("另存为"), QString(),
                                     QStringLiteral("图片(bmp) (*.bmp);;图片(png) (*.png)"), &selected);
    // A name typed without a suffix gets one from the chosen filter, since SaveToFile picks the
    // format by suffix: "sales" under the png filter becomes "sales.png". A cancelled dialog must
    // stay empty for SaveAs to stop.
    if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
        file += selected.contains(QLatin1String("png")) ? QStringLiteral(".png") : QStringLiteral(".bmp");
    return file;
}

} // namespace

std::function<QString(QWidget*)> TFram_DrawChart::ChooseSaveFile = defaultChooseSaveFile;

TFram_DrawChart::TFram_DrawChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Fram_DrawChart"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* toolbar = new QToolBar(this);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction* edit = toolbar->addAction(QStringLiteral("画图"));
    edit->setObjectName(QStringLiteral("BtnEdit"));
    toolbar->addSeparator();
    QAction* print = toolbar->addAction(QStringLiteral("打印"));
    print->setObjectName(QStringLiteral("BtnPrint"));
    QAction* save = toolbar->addAction(QStringLiteral("另存为"));
    save->setObjectName(QStringLiteral("BtnSave"));
    layout->addWidget(toolbar);

    auto* settings = new QHBoxLayout();
    auto* kindBox = new QGroupBox(QStringLiteral("统计图类型"), this);
    auto* kindLayout = new QVBoxLayout(kindBox);
    m_kind = new QButtonGroup(this);
    m_kind->setObjectName(QStringLiteral("C_SeriesType"));
    auto* line = new QRadioButton(QStringLiteral("折线图"), kindBox);
    auto* bar = new QRadioButton(QStringLiteral("柱型图"), kindBox);
    // The button ids are the values of m_chartKind: 0 draws lines, 1 draws bars.
    m_kind->addButton(line, 0);
    m_kind->addButton(bar, 1);
    kindLayout->addWidget(line);
    kindLayout->addWidget(bar);
    settings->addWidget(kindBox);

    auto* axisColumn = new QVBoxLayout();
    auto* labelBox = new QGroupBox(QStringLiteral("X标签"), this);
    auto* labelLayout = new QVBoxLayout(labelBox);
    m_labels = new QComboBox(labelBox);
    m_labels->setObjectName(QStringLiteral("C_XLabelsSource"));
    labelLayout->addWidget(m_labels);
    axisColumn->addWidget(labelBox);
    auto* valueBox = new QGroupBox(QStringLiteral("水平轴(列)"), this);
    auto* valueLayout = new QVBoxLayout(valueBox);
    m_values = new QComboBox(valueBox);
    m_values->setObjectName(QStringLiteral("C_XValueSource"));
    valueLayout->addWidget(m_values);
    axisColumn->addWidget(valueBox);
    settings->addLayout(axisColumn, 1);

    auto* seriesBox = new QGroupBox(QStringLiteral("图例项(行)"), this);
    auto* seriesLayout = new QVBoxLayout(seriesBox);
    m_seriesList = new QListWidget(seriesBox);
    m_seriesList->setObjectName(QStringLiteral("C_YValueSource"));
    m_seriesList->setMaximumHeight(90);
    seriesLayout->addWidget(m_seriesList);
    settings->addWidget(seriesBox, 1);
    layout->addLayout(settings);

    m_chart = new QChart();
    m_chart->setTitle(QStringLiteral("统计图"));
    m_chart->setBackgroundBrush(Qt::white);
    m_chart->legend()->setVisible(true);
    m_view = new QChartView(m_chart, this);
    m_view->setObjectName(QStringLiteral("DBChart1"));
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setBackgroundBrush(Qt::white);
    layout->addWidget(m_view, 1);

    // Every change of a setting draws again; a failure is shown.
    const auto drawShown = [this] {
        // Draw raises on an unknown field; exceptions are caught here so that they do not pass
        // through Qt's signal delivery. Code that calls Draw directly has to handle them itself.
        try {
            Draw();
        } catch (const std::exception& e) {
            Messenger().showMessage(ErrorText(e));
        }
    };
    connect(edit, &QAction::triggered, this, drawShown);
    connect(print, &QAction::triggered, this, &TFram_DrawChart::Print);
    connect(save, &QAction::triggered, this, &TFram_DrawChart::SaveAs);
    // activated and idClicked do not fire on setCurrentIndex or setChecked, so the setters can
    // change these controls without drawing. itemChanged also fires for changes made in code,
    // which is why SetDataSet and SetSeries block the list's signals.
    connect(m_labels, &QComboBox::activated, this, [this, drawShown](int index) {
        m_labelField = m_labels->itemData(index).toString();
        drawShown();
    });
    connect(m_values, &QComboBox::activated, this, [this, drawShown](int index) {
        m_valueField = m_values->itemData(index).toString();
        drawShown();
    });
    connect(m_seriesList, &QListWidget::itemChanged, this, drawShown);
    connect(m_kind, &QButtonGroup::idClicked, this, [this, drawShown](int id) {
        m_chartKind = id;
        drawShown();
    });
}

// Answers -1 when the name is blank or there is no dataset, which Draw reads as "not chosen". A
// name that is given but missing raises an error instead of being ignored.
int TFram_DrawChart::FieldColumn(const QString& name) const
{
    if (name.trimmed().isEmpty() || !m_dataSet)
        return -1;
    const int column = DataSetFields::fieldIndex(m_dataSet, name.trimmed());
    if (column < 0)
        RaiseError(QStringLiteral("Field '%1' not found").arg(name));
    return column;
}

bool TFram_DrawChart::IsDateTimeField(const QString& name) const
{
    if (!m_dataSet || name.trimmed().isEmpty())
        return false;
    const int column = DataSetFields::fieldIndex(m_dataSet, name.trimmed());
    return column >= 0 && DataSetFields::schemaTypeCode(m_dataSet, column) == DataSetFields::DateTime;
}

// Keeps the pointer without owning the model, so the model must stay alive while it is set here.
// The label, value and series choices made earlier are not reset; the setters called next replace
// them.
void TFram_DrawChart::SetDataSet(QAbstractItemModel* dataSet)
{
    m_dataSet = dataSet;
    const QSignalBlocker block(m_seriesList);
    m_labels->clear();
    m_values->clear();
    m_seriesList->clear();
    if (!dataSet)
        return;
    // The blank first entry carries an empty field name, so choosing it switches the label or
    // value field off.
    m_labels->addItem(QString(), QString());
    m_values->addItem(QString(), QString());
    for (int c = 0; c < dataSet->columnCount(); ++c) {
        const QString name = DataSetFields::fieldName(dataSet, c);
        QString caption = dataSet->headerData(c, Qt::Horizontal).toString();
        if (caption.isEmpty())
            caption = name;
        m_labels->addItem(caption, name);
        if (isChartField(DataSetFields::schemaTypeCode(dataSet, c))) {
            m_values->addItem(caption, name);
            auto* item = new QListWidgetItem(caption, m_seriesList);
            item->setData(Qt::UserRole, name);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    }
}

// The name is kept even when no entry matches it; Draw then looks it up and raises if the dataset
// lacks it.
void TFram_DrawChart::SetLabelField(const QString& name)
{
    for (int i = 0; i < m_labels->count(); ++i)
        if (m_labels->itemData(i).toString() == name)
            m_labels->setCurrentIndex(i);
    m_labelField = name;
}

void TFram_DrawChart::SetValueField(const QString& name)
{
    for (int i = 0; i < m_values->count(); ++i)
        if (m_values->itemData(i).toString() == name)
            m_values->setCurrentIndex(i);
    m_valueField = name;
}

// Only the check marks carry over to Draw: it rebuilds the series from the checked items, in the
// list's order and with the list's captions, so a field the list does not hold is dropped.
void TFram_DrawChart::SetSeries(const TChartSeriesList& series)
{
    const QSignalBlocker block(m_seriesList);
    for (int i = 0; i < m_seriesList->count(); ++i) {
        QListWidgetItem* item = m_seriesList->item(i);
        const QString field = item->data(Qt::UserRole).toString();
        const bool wanted = std::any_of(series.cbegin(), series.cend(),
                                        [&](const TChartSeriesItem& s) { return s.Field() == field; });
        item->setCheckState(wanted ? Qt::Checked : Qt::Unchecked);
    }
    m_series = series;
}

void TFram_DrawChart::SetChartKind(int kind)
{
    if (QAbstractButton* b = m_kind->button(kind)) {
        b->setChecked(true);
    } else if (QAbstractButton* checked = m_kind->checkedButton()) {
        // An exclusive group does not let its checked button be unchecked, so exclusiveness is
        // lifted for the moment. A kind without a button, such as 5, thus shows no choice and
        // draws as lines.
        m_kind->setExclusive(false);
        checked->setChecked(false);
        m_kind->setExclusive(true);
    }
    m_chartKind = kind;
}

void TFram_DrawChart::SetTitle(const QString& title)
{
    m_chart->setTitle(title);
}

void TFram_DrawChart::Draw()
{
    if (!m_series)
        return;
    m_chart->removeAllSeries();
    // removeAxis hands the axis back to the caller, so it is deleted here; removeAllSeries deletes
    // the series itself.
    for (QAbstractAxis* axis : m_chart->axes()) {
        m_chart->removeAxis(axis);
        delete axis;
    }
    TChartSeriesList series;
    for (int i = 0; i < m_seriesList->count(); ++i) {
        const QListWidgetItem* item = m_seriesList->item(i);
        if (item->checkState() == Qt::Checked)
            series.append({item->text(), item->data(Qt::UserRole).toString()});
    }
    m_series = series;
    if (!m_dataSet || series.isEmpty()) {
        m_view->update();
        return;
    }

    // A model that loads in steps counts only the rows fetched so far, so all are fetched before
    // rowCount.
    while (m_dataSet->canFetchMore(QModelIndex()))
        m_dataSet->fetchMore(QModelIndex());
    const int rows = m_dataSet->rowCount();
    // The lookups come after the old chart is cleared and before new axes are added, so an unknown
    // field leaves the chart empty.
    const int labelColumn = FieldColumn(m_labelField);
    const int valueColumn = FieldColumn(m_valueField);
    const bool valueIsDate = IsDateTimeField(m_valueField);
    QList<int> columns;
    // The series list is not empty here, so this stays true only if every checked field is a date;
    // one number field among them is enough for a plain value axis.
    bool allDates = true;
    for (const TChartSeriesItem& s : series) {
        columns << FieldColumn(s.Field());
        allDates = allDates && IsDateTimeField(s.Field());
    }
    QStringList labels;
    for (int r = 0; r < rows; ++r)
        labels << (labelColumn >= 0 ? m_dataSet->index(r, labelColumn).data().toString()
                                    : QString::number(r + 1));

    // Bars stand on a value axis; lines of date fields draw as date-times.
    QAbstractAxis* yAxis = nullptr;
    if (allDates && m_chartKind != 1) {
        auto* axis = new QDateTimeAxis;
        axis->setFormat(QStringLiteral("yyyy-MM-dd"));
        yAxis = axis;
    } else {
        yAxis = new QValueAxis;
    }
    m_chart->addAxis(yAxis, Qt::AlignLeft);

    if (m_chartKind == 1) {
        auto* bars = new QBarSeries(m_chart);
        for (int i = 0; i < series.size(); ++i) {
            auto* set = new QBarSet(series[i].Caption);
            // Each set needs one entry per row, since a bar stands at the category with the same
            // position; a missing value becomes 0 so that later rows do not shift.
            for (int r = 0; r < rows; ++r)
                set->append(numberOf(m_dataSet->index(r, columns[i]).data(Qt::EditRole),
                                     IsDateTimeField(series[i].Field()))
                                .value_or(0));
            bars->append(set);
        }
        m_chart->addSeries(bars);
        auto* xAxis = new QBarCategoryAxis;
        // The label field goes before the value field; bars use the latter only as text, as they
        // stand row by row whatever its size.
        if (valueColumn >= 0 && labelColumn < 0) {
            QStringList values;
            for (int r = 0; r < rows; ++r)
                values << m_dataSet->index(r, valueColumn).data().toString();
            xAxis->append(values);
        } else {
            xAxis->append(labels);
        }
        // Attaching works only once both the series and the axis belong to the chart, so both are
        // added first.
        m_chart->addAxis(xAxis, Qt::AlignBottom);
        bars->attachAxis(xAxis);
        bars->attachAxis(yAxis);
    } else {
        QAbstractAxis* xAxis = nullptr;
        // With a value field the points lie at its real distances and the label field is not used;
        // without one they lie at the row positions 0, 1, 2, which the category axis names by the
        // labels.
        if (valueColumn >= 0) {
            if (valueIsDate) {
                auto* axis = new QDateTimeAxis;
                axis->setFormat(QStringLiteral("yyyy-MM-dd"));
                xAxis = axis;
            } else {
                xAxis = new QValueAxis;
            }
        } else {
            auto* axis = new QBarCategoryAxis;
            axis->append(labels);
            xAxis = axis;
        }
        m_chart->addAxis(xAxis, Qt::AlignBottom);
        for (int i = 0; i < series.size(); ++i) {
            auto* line = new QLineSeries(m_chart);
            line->setName(series[i].Caption);
            for (int r = 0; r < rows; ++r) {
                const std::optional<double> x =
                    valueColumn >= 0
                        ? numberOf(m_dataSet->index(r, valueColumn).data(Qt::EditRole), valueIsDate)
                        : std::optional<double>(r);
                const std::optional<double> y = numberOf(m_dataSet->index(r, columns[i]).data(Qt::EditRole),
                                                         IsDateTimeField(series[i].Field()));
                // A point needs both numbers: for the values 5, none, 7 without a value field the
                // points are (0, 5) and (2, 7), joined by one straight line.
                if (x && y)
                    line->append(*x, *y);
            }
            m_chart->addSeries(line);
            line->attachAxis(xAxis);
            line->attachAxis(yAxis);
        }
        // The value axis spans every line, not only the first one attached.
        if (auto* values = qobject_cast<QValueAxis*>(yAxis)) {
            // Lines from 10 to 20 and from 50 to 80 give the range 10 to 80. If all values equal
            // 5, the top is raised by 1 to give 5 to 6. Only line series are in the chart in this
            // branch, so the cast below holds.
            std::optional<double> low, high;
            for (QAbstractSeries* s : m_chart->series())
                for (const QPointF& p : static_cast<QLineSeries*>(s)->points()) {
                    low = low ? qMin(*low, p.y()) : p.y();
                    high = high ? qMax(*high, p.y()) : p.y();
                }
            if (low && high)
                values->setRange(*low, *high > *low ? *high : *low + 1);
        }
    }
    m_chart->legend()->setVisible(true);
    m_view->update();
}

void TFram_DrawChart::Print()
{
    if (m_printing)
        return;
    // The flag turns away a second call while one is still running, so both ways out have to clear
    // it.
    m_printing = true;
    QPrinter printer;
    QPainter painter;
    if (!painter.begin(&printer)) {
        m_printing = false;
        Messenger().showMessage(QStringLiteral("没有可用的打印机"));
        return;
    }
    // The picture fills the printable width and keeps the view's proportions: an 800 by 400 view
    // on a page 4000 wide is drawn 4000 by 2000. qMax avoids dividing by zero.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    m_view->render(&painter,
                   QRectF(0, 0, page.width(), page.width() * m_view->height() / qMax(1, m_view->width())));
    painter.end();
    m_printing = false;
}

bool TFram_DrawChart::SaveToFile(const QString& fileName)
{
    QImage image(m_view->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter's scope ends before the save, because painting on the image must be finished
        // first.
        QPainter painter(&image);
        m_view->render(&painter);
    }
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return image.save(fileName, suffix == QLatin1String("png") ? "PNG" : "BMP");
}

void TFram_DrawChart::SaveAs()
{
    const QString file = ChooseSaveFile ? ChooseSaveFile(this) : QString();
    if (file.isEmpty())
        return;
    if (SaveToFile(file))
        Messenger().showMessage(QStringLiteral("  保存成功"));
    else
        Messenger().showMessage(QStringLiteral("保存统计图失败"));
}
