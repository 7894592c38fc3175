// Attendance kept by hand: class checks, registrations with their copies,
// audits and what the wage side reads of them.
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include "staff/ManualAttendance.h"

#include <QtTest>

namespace tst_ManualAttendance_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

namespace {

// Runs the step and turns its outcome into text: the message of an EKorvaneError, or "(stored)"
// when nothing is thrown. Refusals and successes can so be compared by the same QCOMPARE. An
// exception of another type is not caught here.
QString manualRefusal(const std::function<void()>& step)
{
    try {
        step();
    } catch (const EKorvaneError& e) {
        return e.message();
    }
    return QStringLiteral("(stored)");
}

// Parses to the minute, so the seconds are zero: "2024-06-10 09:30" is found in the database as
// "2024-06-10 09:30:00". A text of another shape gives an invalid QDateTime.
QDateTime manualAt(const char* text)
{
    return QDateTime::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd HH:mm"));
}

// What the wage sheet adds for the employee over June.
QString juneAmount(int employee)
{
    // The sign comes from intProperty, so a penalty of 20 adds -20. The first 10 characters are
    // the date alone, which keeps times late on 30 June in the sum. With no matching row the SQL
    // sum is null, and the result is an empty string, not "0".
    return value("select sum(intProperty * 考勤金额) from V_CheckWorkLog where intAuditing=1 and"
                 " intEmployeeID=? and substr(登记时间, 1, 10) between '2024-06-01' and '2024-06-30'",
                 {employee})
        .toString();
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and each data row. The row counts
// below rely on that: a test starts with one class, one status and no registrations.
class tst_ManualAttendance : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void classChecks_data();
    void classChecks();
    void registrationAndAudit();
    void refusedRegistrations();
    void monthCondition();

private:
    TestHome* m_home = nullptr;
    int m_class = 0;
    int m_penalty = 0;
};

// Order matters: the home comes first, and dm_DAO can be bound only once DMSys has a connection.
// Leaves employee 5, one class and one penalty of 20 behind.
void tst_ManualAttendance::init()
{
    m_home = new TestHome;
    DMSys = new TDMSys;
    dm_Common = new Tdm_Common;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    exec("insert into Employee (intID, vhrCode, vhrName, bitIsDel, intStatus) values (5, '005', 'Ann', 0, 0)");
    TManualAttendance m;
    // An id of 0 stands for a new class. The one-digit hour is on purpose: "9:00" is stored as
    // "09:00:00", which registrationAndAudit() reads back from the copy.
    TWorkClassRow cls{0, 1, "早班", "9:00", "18:00"};
    m.SaveWorkClass(cls);
    // SaveWorkClass writes the new id into the row it was given, so the id can be read only after
    // the call. SaveWorkStatus does the same below.
    m_class = cls.id;
    TWorkStatusRow penalty{0, 1, "迟到", 1, -1, Money::fromInt(20)};
    m.SaveWorkStatus(penalty);
    m_penalty = penalty.id;
}

// Tears down in the reverse order of init(), so dm_DAO goes before the DMSys whose connection it
// is bound to. The globals are set to null so that no dangling pointer is left between tests.
void tst_ManualAttendance::cleanup()
{
    delete dm_DAO;
    dm_DAO = nullptr;
    delete dm_Common;
    dm_Common = nullptr;
    delete DMSys;
    DMSys = nullptr;
    delete m_home;
    m_home = nullptr;
}

// "field" is the number CheckWorkClass hands back for the input at fault: 1 the name, 2 the begin,
// 3 the end, and 0 when the row passes.
void tst_ManualAttendance::classChecks_data()
{
    QTest::addColumn<bool>("own"); // edits the stored class instead of a new one
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("field");
    // A name of one blank counts as empty, so the name is trimmed before it is judged.
    QTest::newRow("empty name") << false << " " << "09:00" << "18:00" << "班次不能为空！" << 1;
    QTest::newRow("bad on-duty time") << false << "晚班" << "25:00" << "18:00" << "上班时间不正确，请重新输入！" << 2;
    QTest::newRow("empty on-duty time") << false << "晚班" << "" << "18:00" << "上班时间不正确，请重新输入！" << 2;
    QTest::newRow("bad off-duty time") << false << "晚班" << "09:00" << "9:61" << "下班时间不正确，请重新输入！" << 3;
    // The blanks around the name do not make it a different one: trimmed, it equals the class
    // stored by init().
    QTest::newRow("duplicate name") << false << " 早班 " << "09:00" << "18:00" << "班次已被使用，请重新输入！" << 1;
    QTest::newRow("own name") << true << "早班" << "08:30" << "17:30" << "" << 0;
    QTest::newRow("new name") << false << "晚班" << "18:00" << "23:00:00" << "" << 0;
}

void tst_ManualAttendance::classChecks()
{
    QFETCH(bool, own);
    QFETCH(QString, name);
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(QString, message);
    QFETCH(int, field);
    TManualAttendance m;
    // With the id of the stored class the duplicate check has to leave out that class itself; with
    // 0 the same name would be refused.
    TWorkClassRow row{own ? m_class : 0, 2, name, begin, end};
    int at = 0;
    QCOMPARE(m.CheckWorkClass(row, &at), message);
    QCOMPARE(at, field);
    const QString stored = message.isEmpty() ? QString("(stored)") : message;
    QCOMPARE(manualRefusal([&] { m.SaveWorkClass(row); }), stored);
    // init() stored one class. Only an accepted new class makes it 2; an edit and a refusal both
    // leave 1.
    QCOMPARE(value("select count(*) from CheckWorkClass").toInt(), message.isEmpty() && !own ? 2 : 1);
    if (message.isEmpty()) {
        const TWorkClassRow back = m.WorkClass(row.id);
        QCOMPARE(back.begin.size(), 8); // "HH:mm:ss"
        // Times are stored in the form ClassTime() gives, whatever form was typed: "08:30" comes
        // back as "08:30:00".
        QCOMPARE(back.begin, TManualAttendance::ClassTime(begin));
    }
}

void tst_ManualAttendance::registrationAndAudit()
{
    TManualAttendance m;
    TCheckWorkLogRow row;
    row.classId = m_class;
    row.inOut = 1;
    row.employeeId = 5;
    row.statusId = m_penalty;
    // The false leaves the registration unaudited. No time was given in the row, so the moment
    // passed in becomes the registration time.
    m.SaveLog(row, false, "店长", manualAt("2024-06-10 09:30"));
    // The registration holds its own copies of the class, employee and status values. intCheckType
    // starts at 1, and the editor stays null until the first edit.
    QCOMPARE(rows("select vhrWorkClass || '|' || dtmBeginTime || '|' || vhrEmployeeCode || '|' || vhrEmployeeName"
                  " || '|' || vhrStatus || '|' || intProperty || '|' || decCWMoney || '|' || dtmFactTime || '|' ||"
                  " intCheckType || '|' || intAuditing || '|' || ifnull(vhrEditMan, '-') from CheckWorkLog"),
             QStringList{"早班|09:00:00|005|Ann|迟到|-1|20|2024-06-10 09:30:00|1|0|-"});
    // Not audited: nothing reaches the wage sheet.
    QCOMPARE(juneAmount(5), QString());

    // Edited with the registration time box checked: counted again, the
    // editor recorded, the time kept.
    row.reason = "补登";
    // With the time given, the moment passed to SaveLog, 2 July, does not replace the stored 10
    // June.
    row.timeGiven = true;
    m.CheckCanEditLog(row.id);
    m.SaveLog(row, false, "店长", manualAt("2024-07-02 10:00"));
    QCOMPARE(rows("select intCheckType || '|' || vhrEditMan || '|' || dtmFactTime from CheckWorkLog"),
             QStringList{"2|店长|2024-06-10 09:30:00"});

    m.AuditLog(row.id);
    // One audited penalty in June: -1 * 20 = -20.
    QCOMPARE(juneAmount(5).toDouble(), -20.0);
    QCOMPARE(manualRefusal([&] { m.CheckCanEditLog(row.id); }), QString("不能修改，该考勤记录已经审核"));
    QCOMPARE(manualRefusal([&] { m.DeleteLog(row.id); }), QString("不能删除，该考勤记录已经审核"));
    QCOMPARE(manualRefusal([&] { m.AuditLog(row.id); }), QString("该考勤记录已经审核"));
    // SaveLog refuses an audited registration by itself, even without CheckCanEditLog being called
    // first. The count below shows that no second row was added instead.
    QCOMPARE(manualRefusal([&] { m.SaveLog(row, true, "店长", manualAt("2024-06-11 09:00")); }),
             QString("该考勤记录已经审核"));
    QCOMPARE(value("select count(*) from CheckWorkLog").toInt(), 1);

    // "全审" audits registrations of any month; one saved by "审核" is
    // audited at once.
    TCheckWorkLogRow may = row;
    // The copy still carries the id and state of the June registration. Without the reset, saving
    // it would be an edit of that audited row. The same holds for "july", copied after "may" got
    // its own id.
    may.id = 0;
    may.checkType = 0;
    may.audited = false;
    may.timeGiven = false;
    m.SaveLog(may, false, "店长", manualAt("2024-05-20 09:00"));
    TCheckWorkLogRow july = may;
    july.id = 0;
    july.checkType = 0;
    m.SaveLog(july, true, "店长", manualAt("2024-07-20 09:00"));
    QCOMPARE(rows("select intAuditing from CheckWorkLog order by intID"), (QStringList{"1", "0", "1"}));
    // The result counts only the registrations changed by this call: May was the one still open,
    // so it is 1 and not 3.
    QCOMPARE(m.AuditAll(), 1);
    QCOMPARE(value("select count(*) from CheckWorkLog where intAuditing=1").toInt(), 3);
    QCOMPARE(juneAmount(5).toDouble(), -20.0);
}

void tst_ManualAttendance::refusedRegistrations()
{
    TManualAttendance m;
    // The first four cases leave one choice out, the last two name an id that is not stored. A
    // missing choice is 0 for the ids but -1 for inOut, where 0 is a valid kind.
    struct Case
    {
        int classId;
        int inOut;
        int employee;
        int status;
        const char* message;
    } cases[] = {
        {0, 1, 5, m_penalty, "班次不能为空！"},
        {m_class, -1, 5, m_penalty, "考勤类型不能为空！"},
        {m_class, 1, 0, m_penalty, "员工不能为空！"},
        {m_class, 1, 5, 0, "考勤评定不能为空！"},
        {m_class, 1, 9, m_penalty, "[员工]信息不存在！"},
        {m_class, 1, 5, 99, "[考勤评定]信息不存在！"},
    };
    for (const Case& c : cases) {
        TCheckWorkLogRow row;
        row.classId = c.classId;
        row.inOut = c.inOut;
        row.employeeId = c.employee;
        row.statusId = c.status;
        QCOMPARE(manualRefusal([&] { m.SaveLog(row, false, "店长", manualAt("2024-06-10 09:30")); }),
                 QString::fromUtf8(c.message));
    }
    QCOMPARE(value("select count(*) from CheckWorkLog").toInt(), 0);

    // Editing after the class was deleted.
    TCheckWorkLogRow row;
    row.classId = m_class;
    row.inOut = 0;
    row.employeeId = 5;
    row.statusId = m_penalty;
    m.SaveLog(row, false, "店长", manualAt("2024-06-10 09:30"));
    // Deleting a class that a registration uses is allowed, and the registration stays readable
    // through Log().
    m.DeleteWorkClass(m_class);
    TCheckWorkLogRow again = m.Log(row.id);
    again.reason = "x";
    QCOMPARE(manualRefusal([&] { m.SaveLog(again, false, "店长", manualAt("2024-06-10 09:30")); }),
             QString("[班次]信息不存在！"));
    // The refused edit wrote nothing: the count of saves is still 1 and the reason is still empty.
    QCOMPARE(rows("select intCheckType || '|' || ifnull(vhrEditReason, '') from CheckWorkLog"),
             QStringList{"1|"});
    QCOMPARE(manualRefusal([&] { m.Log(0); }), QString("编辑时，未找到相应的数据对象！"));
}

void tst_ManualAttendance::monthCondition()
{
    // The times lie one second either side of both month borders. 2024 is a leap year, so February
    // ends on the 29th. The 17th passed below shows that any day of the month may stand for it.
    exec("insert into CheckWorkLog (dtmFactTime) values ('2024-01-31 23:59:59'), ('2024-02-01 00:00:00'),"
         " ('2024-02-29 23:59:59'), ('2024-03-01 00:00:00')");
    QCOMPARE(rows("select dtmFactTime from CheckWorkLog where " + TManualAttendance::MonthCondition(QDate(2024, 2, 17))
                  + " order by intID"),
             (QStringList{"2024-02-01 00:00:00", "2024-02-29 23:59:59"}));
}

KORVANE_TEST_MAIN(tst_ManualAttendance)

} // namespace tst_ManualAttendance_unit
#include "tst_ManualAttendance.moc"
