// Every window that offers the grid export, filled with a month of a busy
// salon's business on a 1024x768 screen at the size it opens in: short
// figures in the rows, sums of six and more digits under them. After the
// fill no footer text and no figure in the rows in view is cut short: each
// fits the column it is drawn in.
#include "core/RunDateTime.h"
#include "core/testsupport/CutFigures.h"
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include "core/ui/GridFooter.h"
#include "shell/tests/ExportWindows.h"
#include "shell/tests/StartedProgram.h"
#include "tools/bench/ReportRuns.h"

#include <QDateEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_GridFiguresWhole_unit {

using namespace ExportWindows;

namespace {

// The month of the salon's last day, as a manager asks for it: where a
// window takes a range (two or more date boxes side by side), the first
// box takes the month's first day and the others its last; a lone date box
// takes the last day.
Step lastMonth()
{
    return [](QWidget* window) {
        QMap<QObject*, QList<QDateEdit*>> byParent;
        for (QDateEdit* edit : window->findChildren<QDateEdit*>())
            byParent[edit->parent()] << edit;
        for (const QList<QDateEdit*>& edits : std::as_const(byParent))
            for (qsizetype i = 0; i < edits.size(); ++i)
                edits.at(i)->setDate(i == 0 && edits.size() > 1 ? QDate(kLastDay.year(), kLastDay.month(), 1)
                                                                : kLastDay);
    };
}

const QMap<QString, ExportCase>& cases()
{
    static const QMap<QString, ExportCase> all = ExportCases(lastMonth());
    return all;
}

} // namespace

class tst_GridFiguresWhole : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void noFigureIsCut_data();
    void noFigureIsCut();

private:
    QTemporaryDir m_salonDir;
    std::unique_ptr<StartedProgram> m_program;
};

void tst_GridFiguresWhole::initTestCase()
{
    // A month of the salon's business up to 2025-12-31, the program's today;
    // one program goes through every window.
    const QString salon = m_salonDir.filePath(QStringLiteral("salon.mdb"));
    Bench::MakeFigureSalon(salon, 31.0 / 3650);
    TRunDateTime::SetLocalClock([] { return QDateTime(QDate(2025, 12, 31), QTime(20, 0)); });
    m_program = std::make_unique<StartedProgram>();
    QVERIFY(m_program->Start(salon));
}

void tst_GridFiguresWhole::cleanupTestCase()
{
    m_program.reset();
}

void tst_GridFiguresWhole::noFigureIsCut_data()
{
    QTest::addColumn<QString>("window");
    for (auto it = cases().cbegin(); it != cases().cend(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key();
}

void tst_GridFiguresWhole::noFigureIsCut()
{
    QFETCH(QString, window);
    const ExportCase& c = cases().value(window);
    for (const QString& statement : c.seed)
        TestSql::exec(statement);
    QStringList cut;
    int grids = 0;
    const auto look = [&](QWidget* shown) {
        for (QTableView* view : shown->findChildren<QTableView*>()) {
            if (!view->isVisible() || !view->model() || view->model()->rowCount() == 0)
                continue;
            ++grids;
            QList<const TGridFooter*> footers;
            for (const TGridFooter* footer : shown->findChildren<TGridFooter*>())
                if (footer->isVisible())
                    footers << footer;
            cut << CutFooterTexts(view, footers) << CutRowFigures(view);
        }
    };
    QVERIFY2(RunWindowCase(c, QString(), m_program->Messages(), QStringLiteral("figures"), look),
             "the window did not show its rows");
    QVERIFY2(grids > 0, "no grid with rows was looked at");
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

KORVANE_TEST_SCREEN(tst_GridFiguresWhole, 1024, 768)
KORVANE_TEST_MAIN(tst_GridFiguresWhole)

} // namespace tst_GridFiguresWhole_unit

#include "tst_GridFiguresWhole.moc"
