// The chart frame and window: which fields are offered, series as lines or
// bars, date-time values, saving the picture.
#include "core/DataSetFields.h"
#include "core/Errors.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/WhenModal.h"
#include "reports/ui/Fram_DrawChart.h"
#include "reports/ui/frmDrawChart.h"

#include "core/testsupport/TestRegistry.h"
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QListWidget>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QValueAxis>
#include <QtTest>

namespace tst_Fram_DrawChart_unit {

namespace {

// Builds three rows with one column per field kind: text, date-time, float, integer and boolean.
// The frame takes a plain pointer to the table, so each test keeps the returned owner in a local
// declared before the frame; locals go in reverse order, and the table outlives its reader.
std::unique_ptr<QStandardItemModel> salesTable()
{
    // The type decides what is offered: the date, float and integer columns may be values or
    // series, while the wide string and the boolean can only be labels. The order here is the
    // order in which the lists show the fields.
    const QList<QPair<QString, int>> fields = {{"vhrName", DataSetFields::WideString},
                                               {"dtmDay", DataSetFields::DateTime},
                                               {"decMoney", DataSetFields::Float},
                                               {"intCount", DataSetFields::Integer},
                                               {"bitOn", DataSetFields::Boolean}};
    const QStringList titles = {"名称", "日期", "金额", "单数", "标志"};
    auto table = std::make_unique<QStandardItemModel>(3, int(fields.size()));
    for (int c = 0; c < fields.size(); ++c) {
        // Three things sit on one header: the caption under the default role, the field name and
        // the field type under roles of their own. The lists show captions, while fields are set
        // and found by name.
        table->setHeaderData(c, Qt::Horizontal, titles[c]);
        table->setHeaderData(c, Qt::Horizontal, fields[c].first, DataSetFields::FieldNameRole);
        table->setHeaderData(c, Qt::Horizontal, fields[c].second, DataSetFields::FieldTypeRole);
    }
    // Row r holds 第(r+1)天, the (r+1)th of March 2024 at midnight, 100.5 times (r+1), r+7 and a
    // flag set on even rows. The money column is therefore 100.5, 201, 301.5 and the count column
    // 7, 8, 9, the figures that the drawing tests compare with.
    for (int r = 0; r < 3; ++r) {
        table->setData(table->index(r, 0), QStringLiteral("第%1天").arg(r + 1));
        table->setData(table->index(r, 1), QDateTime(QDate(2024, 3, r + 1), QTime(0, 0)));
        table->setData(table->index(r, 2), 100.5 * (r + 1));
        table->setData(table->index(r, 3), r + 7);
        table->setData(table->index(r, 4), r % 2 == 0);
    }
    return table;
}

// Gives the entries in their order, the blank one included, so a comparison also checks that the
// blank entry is there and comes first.
QStringList texts(const QComboBox* box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

// Marks each checked entry with a trailing "+", so one comparison covers both what is offered and
// what is ticked.
QStringList texts(const QListWidget* list)
{
    QStringList result;
    for (int i = 0; i < list->count(); ++i)
        result << list->item(i)->text() + (list->item(i)->checkState() == Qt::Checked ? "+" : "");
    return result;
}

} // namespace

// Every test makes its own frame and data, so their order does not matter. What they do share is
// the static TFram_DrawChart::ChooseSaveFile, which the test that sets it has to put back.
class tst_Fram_DrawChart : public QObject
{
    Q_OBJECT
private slots:
    void textOnlyDataSetOffersLabelsOnly();
    void offersNumericAndDateFields();
    void linesWithLabelsAndDateValues();
    void barsRedrawTheSameSeries();
    void queryColumnsByTheirNames();
    void unknownFieldIsAnError();
    void savesThePicture();
    void windowDrawsOnShow();
};

// With two text columns, one WideString and one String, the label list has both after its blank
// entry, the value list keeps the blank entry alone and the series list is empty.
void tst_Fram_DrawChart::textOnlyDataSetOffersLabelsOnly()
{
    QStandardItemModel table(2, 2);
    table.setHeaderData(0, Qt::Horizontal, QStringLiteral("vhrName"), DataSetFields::FieldNameRole);
    table.setHeaderData(0, Qt::Horizontal, int(DataSetFields::WideString), DataSetFields::FieldTypeRole);
    table.setHeaderData(0, Qt::Horizontal, QStringLiteral("名称"));
    table.setHeaderData(1, Qt::Horizontal, QStringLiteral("vhrMemo"), DataSetFields::FieldNameRole);
    table.setHeaderData(1, Qt::Horizontal, int(DataSetFields::String), DataSetFields::FieldTypeRole);
    table.setHeaderData(1, Qt::Horizontal, QStringLiteral("备注"));
    TFram_DrawChart frame;
    frame.SetDataSet(&table);
    QCOMPARE(texts(frame.LabelList()), QStringList({"", "名称", "备注"}));
    QCOMPARE(texts(frame.ValueList()), QStringList({""}));
    QCOMPARE(frame.SeriesList()->count(), 0);

    // No dataset: nothing offered, nothing drawn.
    frame.SetDataSet(nullptr);
    // Without a dataset even the blank entry goes, unlike the text-only case above, where it
    // stays.
    QCOMPARE(frame.LabelList()->count(), 0);
    frame.SetSeries({});
    // Drawing with neither data nor series must pass without an error and leave the chart empty.
    frame.Draw();
    QVERIFY(frame.Chart()->series().isEmpty());
}

// The boolean column shows where the lists differ: it may label the rows but is no value and no
// series. The series list has no blank entry, since choosing nothing there means ticking nothing.
void tst_Fram_DrawChart::offersNumericAndDateFields()
{
    auto table = salesTable();
    TFram_DrawChart frame;
    frame.SetDataSet(table.get());
    QCOMPARE(texts(frame.LabelList()), QStringList({"", "名称", "日期", "金额", "单数", "标志"}));
    QCOMPARE(texts(frame.ValueList()), QStringList({"", "日期", "金额", "单数"}));
    QCOMPARE(texts(frame.SeriesList()), QStringList({"日期", "金额", "单数"}));

    // The setters take field names, and the lists answer with the captions of those fields:
    // vhrName selects 名称 and intCount selects 单数.
    frame.SetLabelField(QStringLiteral("vhrName"));
    frame.SetValueField(QStringLiteral("intCount"));
    frame.SetSeries(
        {{QStringLiteral("金额"), QStringLiteral("decMoney")}, {QStringLiteral("单数"), QString()}});
    frame.SetChartKind(1);
    QCOMPARE(frame.LabelList()->currentText(), QStringLiteral("名称"));
    QCOMPARE(frame.ValueList()->currentText(), QStringLiteral("单数"));
    // Matched by field name: the second entry has none, so its caption is
    // taken as the name and matches nothing.
    QCOMPARE(texts(frame.SeriesList()), QStringList({"日期", "金额+", "单数"}));
    QCOMPARE(frame.KindGroup()->checkedId(), 1);
    QCOMPARE(frame.ChartKind(), 1);
    // Not drawn before asked.
    QVERIFY(frame.Chart()->series().isEmpty());
}

// Follows one frame through a chain of changes: a money series with text labels, a date series,
// dates along the horizontal axis, then the blank entries and no series at all. Each step starts
// from the state the one before it left, so the steps cannot be reordered freely.
void tst_Fram_DrawChart::linesWithLabelsAndDateValues()
{
    auto table = salesTable();
    TFram_DrawChart frame;
    frame.SetDataSet(table.get());
    frame.SetLabelField(QStringLiteral("vhrName"));
    frame.SetSeries({{QStringLiteral("金额"), QStringLiteral("decMoney")}});
    frame.SetChartKind(0);
    frame.SetTitle(QStringLiteral("日营业额"));
    frame.Draw();
    QCOMPARE(frame.Chart()->title(), QStringLiteral("日营业额"));
    QCOMPARE(frame.Chart()->series().size(), 1);
    // The cast gives null for any other kind of series, so the check after it is what proves that
    // kind 0 draws lines.
    auto* line = qobject_cast<QLineSeries*>(frame.Chart()->series().first());
    QVERIFY(line);
    QCOMPARE(line->name(), QStringLiteral("金额"));
    // With no value field set, x is the row's index counted from 0 and y is the series field:
    // 100.5 times 1, 2 and 3.
    QCOMPARE(line->points(), QList<QPointF>({{0, 100.5}, {1, 201}, {2, 301.5}}));
    // value(0) gives a null pointer when there is no horizontal axis, so the check below fails in
    // the ordinary way instead of the test crashing on an empty list.
    auto* labels = qobject_cast<QBarCategoryAxis*>(frame.Chart()->axes(Qt::Horizontal).value(0));
    QVERIFY(labels);
    QCOMPARE(labels->categories(), QStringList({"第1天", "第2天", "第3天"}));

    // A date series draws as date-times; date values along the axis.
    QListWidgetItem* dates = frame.SeriesList()->item(0);
    // The items stand in the order 日期, 金额, 单数, so item 0 is dtmDay and item 1 is decMoney.
    QListWidgetItem* money = frame.SeriesList()->item(1);
    money->setCheckState(Qt::Unchecked); // each check change draws
    dates->setCheckState(Qt::Checked);
    // The ticks write back to the frame's own series list: only the date is left in it, although
    // SetSeries() had been given the money.
    QCOMPARE(frame.Series()->size(), 1);
    QCOMPARE(frame.Series()->first().FieldName, QStringLiteral("dtmDay"));
    // The line is taken from the chart again, because each check change has drawn anew since the
    // last look.
    line = qobject_cast<QLineSeries*>(frame.Chart()->series().first());
    QVERIFY(line);
    // A date is drawn as milliseconds since the epoch, the unit QDateTimeAxis works in. The second
    // row is midnight of 2 March, local time.
    QCOMPARE(line->at(1).y(), double(QDateTime(QDate(2024, 3, 2), QTime(0, 0)).toMSecsSinceEpoch()));
    QVERIFY(qobject_cast<QDateTimeAxis*>(frame.Chart()->axes(Qt::Vertical).value(0)));

    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the signal is sent by hand. Index 1 is the first field after the blank entry.
    frame.ValueList()->setCurrentIndex(1); // 日期
    emit frame.ValueList()->activated(1);
    QCOMPARE(frame.ValueField(), QStringLiteral("dtmDay"));
    // The label field is still vhrName here, yet the axis shows date-times: a value field goes
    // before the labels on the horizontal axis.
    QVERIFY(qobject_cast<QDateTimeAxis*>(frame.Chart()->axes(Qt::Horizontal).value(0)));
    line = qobject_cast<QLineSeries*>(frame.Chart()->series().first());
    // With a value field, x comes from that field instead of the row's index: the first point
    // stands at midnight of 1 March.
    QCOMPARE(line->at(0).x(), double(QDateTime(QDate(2024, 3, 1), QTime(0, 0)).toMSecsSinceEpoch()));

    // The blank entries: no labels, no values.
    emit frame.ValueList()->activated(0);
    // The combo's current index is not moved, so the result rests on the index that the signal
    // carries, not on the entry the list shows.
    emit frame.LabelList()->activated(0);
    QCOMPARE(frame.LabelField(), QString());
    labels = qobject_cast<QBarCategoryAxis*>(frame.Chart()->axes(Qt::Horizontal).value(0));
    QVERIFY(labels);
    // With neither a label nor a value field the rows are numbered from 1 for the reader, although
    // the points of a line count from 0.
    QCOMPARE(labels->categories(), QStringList({"1", "2", "3"}));

    // No series checked: an empty chart.
    dates->setCheckState(Qt::Unchecked);
    QVERIFY(frame.Chart()->series().isEmpty());
    QCOMPARE(frame.Series()->size(), 0);
}

// Both kinds draw the same fields but are built differently: lines take one QLineSeries per field,
// bars take a single QBarSeries with one set per field. Two fields therefore give a count of 2,
// then 1, then 2 again as the kind changes.
void tst_Fram_DrawChart::barsRedrawTheSameSeries()
{
    auto table = salesTable();
    TFram_DrawChart frame;
    frame.SetDataSet(table.get());
    frame.SetLabelField(QStringLiteral("vhrName"));
    frame.SetSeries(
        {{QStringLiteral("金额"), QStringLiteral("decMoney")}, {QStringLiteral("单数"), "intCount"}});
    frame.Draw();
    QCOMPARE(frame.Chart()->series().size(), 2);
    // The click alone has to redraw; Draw() is not called again. The button's id in the group is
    // the chart kind, 1 for bars and 0 for lines.
    frame.KindGroup()->button(1)->click();
    QCOMPARE(frame.ChartKind(), 1);
    QCOMPARE(frame.Chart()->series().size(), 1);
    auto* bars = qobject_cast<QBarSeries*>(frame.Chart()->series().first());
    QVERIFY(bars);
    QCOMPARE(bars->count(), 2);
    QCOMPARE(bars->barSets().at(0)->label(), QStringLiteral("金额"));
    // Set 1 is intCount, the second series given, and its third row is 2 + 7 = 9.
    QCOMPARE(bars->barSets().at(1)->at(2), 9.0);
    frame.KindGroup()->button(0)->click();
    QCOMPARE(frame.Chart()->series().size(), 2);
    QVERIFY(qobject_cast<QLineSeries*>(frame.Chart()->series().first()));
}

// A query model has none of the header roles that salesTable() sets, so the column names serve as
// captions. vhrName and dtmDay are both TEXT in the table, yet only dtmDay is offered as a value:
// the declared type alone does not decide.
void tst_Fram_DrawChart::queryColumnsByTheirNames()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("chartquery"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(db.open());
    {
        // The inner block ends the life of the query, the model and the frame before the
        // connection is removed below. Qt warns about a connection still in use if any query on it
        // is alive then.
        QSqlQuery q(db);
        QVERIFY(q.exec("CREATE TABLE T (vhrName TEXT, dtmDay TEXT, decMoney NUMERIC)"));
        // The two rows hold the two forms of a stored date, with and without a time of day.
        QVERIFY(q.exec("INSERT INTO T VALUES ('a', '2024-03-01', 5), ('b', '2024-03-02 12:00:00', 7.25)"));
        QSqlQueryModel query;
        query.setQuery(QStringLiteral("select vhrName, dtmDay, decMoney from T"), db);
        TFram_DrawChart frame;
        frame.SetDataSet(&query);
        QCOMPARE(texts(frame.ValueList()), QStringList({"", "dtmDay", "decMoney"}));
        frame.SetValueField(QStringLiteral("dtmDay"));
        frame.SetSeries({{QStringLiteral("金额"), QStringLiteral("decMoney")}});
        frame.Draw();
        auto* line = qobject_cast<QLineSeries*>(frame.Chart()->series().first());
        QVERIFY(line);
        // The stored text '2024-03-02 12:00:00' has to come out as noon of that day in
        // milliseconds, paired with the money of the same row, 7.25.
        QCOMPARE(line->at(1),
                 QPointF(double(QDateTime(QDate(2024, 3, 2), QTime(12, 0)).toMSecsSinceEpoch()), 7.25));
    }
    db.close();
    // The local handle counts as a use of the connection too, so it is let go before
    // removeDatabase().
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("chartquery"));
}

// SetLabelField() accepts a name the dataset lacks; the error comes only when the chart is drawn.
// A caller of Draw() gets the exception, while the action turns the same failure into a message.
void tst_Fram_DrawChart::unknownFieldIsAnError()
{
    auto table = salesTable();
    TFram_DrawChart frame;
    frame.SetDataSet(table.get());
    frame.SetLabelField(QStringLiteral("vhrNoSuchField"));
    frame.SetSeries({{QStringLiteral("金额"), QStringLiteral("decMoney")}});
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, frame.Draw());

    // "画图" shows it.
    ScriptedMessenger boxes;
    // The action is found by its object name, so renaming it in the frame makes findChild() return
    // null here.
    frame.findChild<QAction*>(QStringLiteral("BtnEdit"))->trigger();
    QCOMPARE(boxes.messages, QStringList{"Field 'vhrNoSuchField' not found"});
}

// Goes from the save action to the file on disk, with a function in the place of the file dialog.
// Both file types must load again, have the size of the chart view and be announced by one message
// each.
void tst_Fram_DrawChart::savesThePicture()
{
    auto table = salesTable();
    TFram_DrawChart frame;
    frame.resize(585, 480);
    // The frame is shown and exposed first, so that the layout has given the chart view the size
    // the picture is measured against.
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.SetDataSet(table.get());
    frame.SetSeries({{QStringLiteral("金额"), QStringLiteral("decMoney")}});
    frame.Draw();
    QTemporaryDir dir;
    ScriptedMessenger boxes;
    for (const QString& name : {QStringLiteral("chart.bmp"), QStringLiteral("chart.png")}) {
        const QString path = dir.filePath(name);
        // The function holds path by reference and so is valid only within this pass of the loop;
        // each pass sets its own before the action runs.
        TFram_DrawChart::ChooseSaveFile = [&](QWidget*) { return path; };
        frame.findChild<QAction*>(QStringLiteral("BtnSave"))->trigger();
        QImage saved(path);
        QVERIFY2(!saved.isNull(), qPrintable(path));
        QCOMPARE(saved.size(), frame.ChartView()->size());
        // A pixel near the corner lies on the background: white there means the background was
        // painted into the picture, not left black or transparent.
        QCOMPARE(QColor(saved.pixel(1, 1)), QColor(Qt::white));
    }
    QFile bmp(dir.filePath("chart.bmp"));
    QVERIFY(bmp.open(QIODevice::ReadOnly));
    // The first two bytes prove that the file really is a bitmap. Loading it is not enough, since
    // QImage can recognise a picture by its content when the suffix misleads.
    QCOMPARE(bmp.read(2), QByteArray("BM"));
    QCOMPARE(boxes.messages, QStringList({"  保存成功", "  保存成功"}));

    // Cancelled: nothing written, nothing said.
    TFram_DrawChart::ChooseSaveFile = [](QWidget*) { return QString(); };
    frame.SaveAs();
    // Still the two messages of the loop: an empty path stands for a cancelled dialog.
    QCOMPARE(boxes.messages.size(), 2);
    // The function is static and would stay in place for whatever saves a chart later in the same
    // process.
    TFram_DrawChart::ChooseSaveFile = nullptr;
}

// Execute() blocks while its window is open, so the checks are handed to whenModal() beforehand
// and run from inside that wait. Closing the window at their end lets Execute() return.
void tst_Fram_DrawChart::windowDrawsOnShow()
{
    auto table = salesTable();
    bool seen = false;
    auto closer = whenModal<TfrmDrawChart>([&](TfrmDrawChart* window) {
        seen = true;
        QCOMPARE(window->windowTitle(), QStringLiteral("统计图"));
        QCOMPARE(window->size(), QSize(585, 513));
        QCOMPARE(window->Frame()->Chart()->title(), QStringLiteral("营业额统计"));
        QCOMPARE(window->Frame()->Chart()->series().size(), 1);
        QVERIFY(qobject_cast<QBarSeries*>(window->Frame()->Chart()->series().first()));
        // The picture of the window is written only when KORVANE_SHOT_DIR is set; an ordinary run
        // leaves no file.
        if (const QByteArray dir = qgetenv("KORVANE_SHOT_DIR"); !dir.isEmpty())
            window->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/chart.png"));
        window->close();
    });
    // The value field is empty, so the rows are labelled by vhrName. The 1 is the chart kind,
    // which is why a QBarSeries is expected above.
    TfrmDrawChart::Execute(table.get(), QStringLiteral("vhrName"), QString(),
                           {{QStringLiteral("金额"), QStringLiteral("decMoney")}}, 1,
                           QStringLiteral("营业额统计"));
    // Without this check the test would also pass if no window had come up, since all the other
    // checks on it sit in the callback.
    QVERIFY(seen);
    // The window only reads the table: the caller still owns it and finds its three rows in place.
    QCOMPARE(table->rowCount(), 3);
}

KORVANE_TEST_MAIN(tst_Fram_DrawChart)

} // namespace tst_Fram_DrawChart_unit
#include "tst_Fram_DrawChart.moc"
