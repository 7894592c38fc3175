// The filter rows of the attendance windows on a 1024x768 screen, as the
// operator opens them: every choice of the job, shift and month lists is
// drawn whole, also where the lists are filled after the window is up.
#include "core/DMSys.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/testsupport/CutFieldTexts.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include "staff/ui/fm_AttendanceEmployeeQueueClass.h"
#include "staff/ui/fm_EmployeeMonthAttentanceSheet.h"

#include <QComboBox>
#include <QDir>
#include <QTimer>
#include <QtTest>

namespace tst_AttendanceFilterTexts_unit {

using TestSql::exec;

class tst_AttendanceFilterTexts : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void monthSheetFilterWhole();
    void rotaFilterWhole();

private:
    TestHome* m_home = nullptr;
    ScriptedMessenger* m_messenger = nullptr;
};

void tst_AttendanceFilterTexts::init()
{
    m_home = new TestHome;
    m_messenger = new ScriptedMessenger;
    DMSys = new TDMSys;
    dm_Common = new Tdm_Common;
    dm_Common->ClockHandler = [] {
        return QDateTime::fromString(QStringLiteral("2024-06-05 12:00"), QStringLiteral("yyyy-MM-dd HH:mm"));
    };
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    exec("insert into BaseData (intID, intParentID, vhrCode, vhrName) values"
         " (901, 2, '91', '美发师'), (902, 2, '92', '高级形象设计师')");
    exec("insert into Employee (intID, vhrCode, vhrName, bitIsDel, intJobID) values"
         " (5, '005', '王小丽', 0, 901), (6, '006', '李明', 0, 902)");
    exec("insert into Attendance_ClassCategory (vhrCode, vhrName, vhrStartTime, vhrEndTime, bitDefaultClass,"
         " bitRestSaturday, bitRestSunday) values ('01', '早班', '09:00', '18:00', 1, 1, 1),"
         " ('02', '周末加班晚班', '18:00', '23:00', 0, 0, 0)");
}

void tst_AttendanceFilterTexts::cleanup()
{
    delete dm_DAO;
    dm_DAO = nullptr;
    delete dm_Common;
    dm_Common = nullptr;
    delete DMSys;
    DMSys = nullptr;
    delete m_messenger;
    m_messenger = nullptr;
    delete m_home;
    m_home = nullptr;
}

void tst_AttendanceFilterTexts::monthSheetFilterWhole()
{
    // As the menu opens it: the lists are filled once the window is up.
    Tfm_EmployeeMonthAttentanceSheet w(DMSys->Connection(), true, 15, 30);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Load();
    QCoreApplication::processEvents();
    QCOMPARE(w.cbJob->itemText(0), QString("00000:全部"));
    QCOMPARE(w.cbShift->itemText(0), QString("00:全部班次"));
    QCOMPARE(w.cbJob->count(), 3);
    QCOMPARE(w.cbShift->count(), 3);
    QCOMPARE(CutFieldTexts(&w).join(QLatin1Char('\n')), QString());
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w.grab().save(QDir(dir).filePath(QStringLiteral("month_attendance_filter_1024.png")));

    // The totals page hides the shift list; back on the sheet it is whole.
    w.pages->setCurrentIndex(1);
    w.pages->setCurrentIndex(0);
    QCOMPARE(CutFieldTexts(&w).join(QLatin1Char('\n')), QString());
}

void tst_AttendanceFilterTexts::rotaFilterWhole()
{
    Tfm_AttendanceEmployeeQueueClass w(DMSys->Connection());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(CutFieldTexts(&w).join(QLatin1Char('\n')), QString());
    // The day view shows the month and shift lists.
    w.SetView(Tfm_AttendanceEmployeeQueueClass::DayView);
    QVERIFY(w.cbShift->isVisible());
    QCOMPARE(CutFieldTexts(&w).join(QLatin1Char('\n')), QString());
}

KORVANE_TEST_SCREEN(tst_AttendanceFilterTexts, 1024, 768)
KORVANE_TEST_MAIN(tst_AttendanceFilterTexts)

} // namespace tst_AttendanceFilterTexts_unit
#include "tst_AttendanceFilterTexts.moc"
