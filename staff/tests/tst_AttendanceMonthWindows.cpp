// The monthly attendance sheet and its day review, offscreen on a test
// clock: symbols and colours, the totals page, and reviews stored or
// refused from a double-click.
#include "core/DMSys.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/testsupport/OtherProgram.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "staff/ui/fm_EmployeeDayClassTrial.h"
#include "staff/ui/fm_EmployeeMonthAttentanceSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QtTest>

namespace tst_AttendanceMonthWindows_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

namespace {

void monthSheetShot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

void sheetPunch(int shift, const char* at)
{
    bool recorded = false;
    bool abnormal = false;
    QString message;
    dm_DAO->PunchAttendance(5, shift, 15, 30,
                            QDateTime::fromString(QLatin1String(at), QStringLiteral("yyyy-MM-dd HH:mm")),
                            &recorded, &abnormal, &message);
}

QString sheetPunchRows()
{
    return rows("select intType || ' ' || dtmTime || ' ' || intResult from Attendance_EmployeeRecords"
                " order by intType")
        .join(QLatin1Char(','));
}

} // namespace

class tst_AttendanceMonthWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void sheetAndTotals();
    void reviewFromCell();
    void reviewWhileAPunchLands_data();
    void reviewWhileAPunchLands();

private:
    std::unique_ptr<Tfm_EmployeeMonthAttentanceSheet> sheet(bool canWrite);

    TestHome* m_home = nullptr;
    ScriptedMessenger* m_messenger = nullptr;
    int m_shift = 0;
};

void tst_AttendanceMonthWindows::init()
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
    exec("insert into Employee (intID, vhrCode, vhrName, bitIsDel, intJobID) values"
         " (5, '005', '王小丽', 0, 901), (6, '006', '李明', 0, 902)");
    exec("insert into BaseData (intID, intParentID, vhrCode, vhrName) values"
         " (901, 2, '91', '美发师'), (902, 2, '92', '美容师')");
    exec("insert into Attendance_ClassCategory (vhrCode, vhrName, vhrStartTime, vhrEndTime, bitDefaultClass,"
         " bitRestSaturday, bitRestSunday) values ('01', '早班', '09:00', '18:00', 1, 1, 1)");
    m_shift = value("select intID from Attendance_ClassCategory").toInt();
    // Monday 3rd: late, then early; Tuesday 4th: normal in, no out (over);
    // Wednesday 5th: normal in, shift not over yet.
    sheetPunch(m_shift, "2024-06-03 09:10");
    sheetPunch(m_shift, "2024-06-03 17:00");
    sheetPunch(m_shift, "2024-06-04 08:50");
    sheetPunch(m_shift, "2024-06-05 08:55");
    exec("insert into Attendance_EmployeeClassNature (intEmployeeID, dtmDate, intClassCategoryID, intNature,"
         " decDecMoney) values (6, '2024-06-04 00:00:00', ?, 5, 30)",
         {m_shift});
}

void tst_AttendanceMonthWindows::cleanup()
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

std::unique_ptr<Tfm_EmployeeMonthAttentanceSheet> tst_AttendanceMonthWindows::sheet(bool canWrite)
{
    auto w = std::make_unique<Tfm_EmployeeMonthAttentanceSheet>(DMSys->Connection(), canWrite, 15, 30);
    w->show();
    w->Load();
    return w;
}

void tst_AttendanceMonthWindows::sheetAndTotals()
{
    auto w = sheet(true);
    QCOMPARE(w->windowTitle(), QString("员工月考勤表"));
    QCOMPARE(w->cbMonth->currentText(), QString("2024-06"));
    QCOMPARE(w->cbShift->currentText(), QString("01:早班"));
    const int ann = w->EmployeeRow(5);
    const int li = w->EmployeeRow(6);
    auto cell = [&](int row, const char* day) {
        return w->grid->item(row, w->DayColumn(m_shift, QDate::fromString(day, "yyyy-MM-dd")));
    };
    const struct
    {
        int row;
        const char* day;
        QString text;
        bool green;
        bool red;
    } cases[] = {
        {ann, "2024-06-03", "△", false, false}, {ann, "2024-06-04", "◇", false, false},
        {ann, "2024-06-05", "√", false, false}, {ann, "2024-06-06", "", false, false},
        {ann, "2024-06-01", "", true, false},   {li, "2024-06-03", "×", false, false},
        {li, "2024-06-04", "○", false, true},   {li, "2024-06-08", "", true, false},
    };
    for (const auto& c : cases) {
        QTableWidgetItem* item = cell(c.row, c.day);
        QVERIFY(item);
        QCOMPARE(item->text(), c.text);
        QCOMPARE(item->background().color() == QColor(192, 220, 192), c.green);
        QCOMPARE(item->foreground().color() == QColor(Qt::red), c.red);
    }
    monthSheetShot(w.get(), "month_attendance_sheet");

    // Job filter hides the other employee.
    w->cbJob->setCurrentIndex(w->cbJob->findData(902));
    QVERIFY(w->grid->isRowHidden(ann) && !w->grid->isRowHidden(li));
    w->cbJob->setCurrentIndex(0);

    w->pages->setCurrentIndex(Tfm_EmployeeMonthAttentanceSheet::TotalsPage);
    QTRY_COMPARE(w->totals->rowCount(), 2);
    QStringList got;
    for (int r = 0; r < w->totals->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < w->totals->columnCount(); ++c)
            cells << w->totals->item(r, c)->text();
        got << cells.join('|');
    }
    // Ann: the 3rd late, the 4th early, the 5th attended so far; Li: absent on the 3rd, personal
    // leave on the 4th with 30 deducted. One shift: no subtotal rows.
    QCOMPARE(got, (QStringList{"005|王小丽|早班|1|1|1||||", "006|李明|早班||||1|1||30"}));
    monthSheetShot(w.get(), "month_attendance_totals");
}

void tst_AttendanceMonthWindows::reviewFromCell()
{
    const QString punches = sheetPunchRows();
    const QDate monday(2024, 6, 3);

    // Without the write flag nothing is stored.
    {
        auto w = sheet(false);
        auto change = whenModal<Tfm_EmployeeDayClassTrial>([](Tfm_EmployeeDayClassTrial* d) {
            d->edDeduction->setValue(12);
            d->btnSave->click();
        });
        w->ReviewCell(w->EmployeeRow(5), w->DayColumn(m_shift, monday));
        QCOMPARE(m_messenger->messages, QStringList{"当前操作者无此操作权限 !"});
        QCOMPARE(value("select count(*) from Attendance_EmployeeClassNature where intEmployeeID=5").toInt(), 0);
    }
    m_messenger->clear();

    auto w = sheet(true);
    const int row = w->EmployeeRow(5);
    const int column = w->DayColumn(m_shift, monday);
    // The dialog shows the day; a new deduction stores the proposed verdict.
    QString shown;
    auto change = whenModal<Tfm_EmployeeDayClassTrial>([&](Tfm_EmployeeDayClassTrial* d) {
        shown = QStringList{d->edEmployee->text(), d->edDate->text(), d->edShift->text(), d->cbVerdict->currentText(),
                            d->tmIn->time().toString("HH:mm"), d->chkOut->isChecked() ? "out" : "-",
                            d->chkManual->isChecked() ? "manual" : "-"}
                    .join('|');
        monthSheetShot(d, "day_review");
        d->edDeduction->setValue(12);
        d->btnSave->click();
    });
    w->ReviewCell(row, column);
    QCOMPARE(shown, QString("王小丽|2024-06-03|早班 (09:00~18:00)|迟到|09:10|out|-"));
    QCOMPARE(rows("select intNature || ' ' || decDecMoney from Attendance_EmployeeClassNature"
                  " where intEmployeeID=5"),
             QStringList{"2 12"});
    QCOMPARE(w->grid->item(row, column)->text(), QString("△"));
    QCOMPARE(w->grid->item(row, column)->foreground().color(), QColor(Qt::red));

    // A clock-in moved outside the punching window is refused; the day keeps
    // its punches and its verdict.
    auto outside = whenModal<Tfm_EmployeeDayClassTrial>([](Tfm_EmployeeDayClassTrial* d) {
        d->tmIn->setTime(QTime(7, 0));
        d->cbVerdict->setCurrentIndex(d->cbVerdict->findData(1));
        QVERIFY(d->chkIn->isChecked() && d->chkManual->isChecked());
        d->btnSave->click();
    });
    w->ReviewCell(row, column);
    QCOMPARE(m_messenger->messages, QStringList{"未在考勤时间段内"});
    QCOMPARE(sheetPunchRows(), punches);
    QCOMPARE(rows("select intNature || ' ' || decDecMoney from Attendance_EmployeeClassNature"
                  " where intEmployeeID=5"),
             QStringList{"2 12"});

    // Cancelling leaves everything; unchecking the clock-in removes the day's
    // punches.
    auto cancel = whenModal<Tfm_EmployeeDayClassTrial>([](Tfm_EmployeeDayClassTrial* d) {
        d->chkIn->setChecked(false);
        d->btnCancel->click();
    });
    w->ReviewCell(row, column);
    QCOMPARE(sheetPunchRows(), punches);
    auto remove = whenModal<Tfm_EmployeeDayClassTrial>([](Tfm_EmployeeDayClassTrial* d) {
        d->chkIn->setChecked(false);
        d->btnSave->click();
    });
    w->ReviewCell(row, column);
    QCOMPARE(value("select count(*) from Attendance_EmployeeRecords where dtmDate like '2024-06-03%'").toInt(), 0);
    QCOMPARE(w->grid->item(row, column)->text(), QString("△")); // the verdict stays
}

void tst_AttendanceMonthWindows::reviewWhileAPunchLands_data()
{
    QTest::addColumn<bool>("here");       // the punch from this workstation's reader, else another program's
    QTest::addColumn<bool>("moveIn");     // the review moves the clock-in, else types a deduction only
    QTest::addColumn<QString>("refusal"); // empty: stored
    QTest::newRow("this reader, a deduction typed") << true << false << QString();
    QTest::newRow("this reader, the clock-in moved")
        << true << true << "员工【王小丽】2024-06-04早班的考勤已被本机的考勤机打卡修改，请重新打开";
    QTest::newRow("another program, a deduction typed")
        << false << false << "员工【王小丽】2024-06-04早班的考勤已被其他工作站修改，请重新打开";
}

// The day review of Tuesday the 4th (clocked in, not out) is open when the
// employee clocks out. A clock-out from this workstation's reader is this
// program's own: a deduction typed in the review is stored with it, and
// only new times, which would wipe it, are refused, naming the punch.
// Another program's clock-out refuses the review, naming the other
// workstation. Either way the clock-out stays.
void tst_AttendanceMonthWindows::reviewWhileAPunchLands()
{
    QFETCH(bool, here);
    QFETCH(bool, moveIn);
    QFETCH(QString, refusal);
    auto w = sheet(true);
    const int row = w->EmployeeRow(5);
    const int column = w->DayColumn(m_shift, QDate(2024, 6, 4));
    auto review = whenModal<Tfm_EmployeeDayClassTrial>([&](Tfm_EmployeeDayClassTrial* d) {
        if (here) {
            sheetPunch(m_shift, "2024-06-04 18:05");
        } else {
            OtherProgram other;
            other.exec("insert into Attendance_EmployeeRecords (dtmDate, intClassCategoryID, intEmployeeID,"
                       " intType, dtmTime, vhrRefTime, intRangeMinute, intResult) values"
                       " ('2024-06-04 00:00:00', ?, 5, 2, '2024-06-04 18:05:00', '18:00', 30, 1)",
                       {m_shift});
        }
        if (moveIn)
            d->tmIn->setTime(QTime(8, 45));
        d->edDeduction->setValue(12);
        d->btnSave->click();
    });
    w->ReviewCell(row, column);
    QCOMPARE(m_messenger->messages, refusal.isEmpty() ? QStringList() : QStringList{refusal});
    QCOMPARE(value("select count(*) from Attendance_EmployeeClassNature where intEmployeeID=5").toInt(),
             refusal.isEmpty() ? 1 : 0);
    QCOMPARE(rows("select intType || ' ' || dtmTime from Attendance_EmployeeRecords"
                  " where intEmployeeID=5 and dtmDate like '2024-06-04%' order by intType"),
             (QStringList{"1 2024-06-04 08:50:00", "2 2024-06-04 18:05:00"}));
}

KORVANE_TEST_MAIN(tst_AttendanceMonthWindows)

} // namespace tst_AttendanceMonthWindows_unit
#include "tst_AttendanceMonthWindows.moc"
