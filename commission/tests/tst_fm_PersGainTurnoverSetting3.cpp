// The section window: sections per category and turnover mode, values of
// the job and its employees, deleting and initialising.
#include "commission/ui/fm_PersGainTurnoverSetting3.h"
#include "core/DMSys.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"

#include "core/testsupport/TestRegistry.h"
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace tst_fm_PersGainTurnoverSetting3_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

namespace {

// Pictures are written only into the directory named by the environment variable; if it is unset
// or empty, the call has no effect.
void sectionShot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Fills the edits and calls AddSection() directly, without going through a button.
void addSectionThroughEdits(Tfm_PersGainTurnoverSetting3& w, const QString& lower, const QString& upper)
{
    w.LowerEdit()->setText(lower);
    w.UpperEdit()->setText(upper);
    w.AddSection();
}

} // namespace

// A section belongs to one category and one turnover mode, so the tests insert or add sections
// that differ in just one of these and check that the others stay out of sight and untouched. Job
// values are read from GainTurnoverByAreaJob and employee values from GainTurnoverByArea.
class tst_fm_PersGainTurnoverSetting3 : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void sectionsKeepTypedBounds();
    void sectionsShownInOrderOfTheirBounds();
    void modesAreApart();
    void deletingSection();
    void initialising();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_msg;
    int m_job = 0;
    int m_e1 = 0;
    // The first two categories of the window; the tests reach them as SelectCategory(0) and
    // SelectCategory(1).
    int m_hair = 0;
    int m_dye = 0;
};

// The job and categories are inserted first because the employee's row needs the job id. Ids are
// read back from the database, not assumed.
void tst_fm_PersGainTurnoverSetting3::init()
{
    m_home = std::make_unique<TestHome>();
    m_msg = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    exec("insert into BaseData (intParentID, intType, vhrCode, vhrName, bitIsStoped) values"
         " (2, 2, '01', '发型师', 0), (3, 2, '01', '美发', 0), (3, 2, '02', '染发', 0)");
    m_job = value("select intID from BaseData where vhrName='发型师'").toInt();
    m_hair = value("select intID from BaseData where vhrName='美发'").toInt();
    m_dye = value("select intID from BaseData where vhrName='染发'").toInt();
    exec("insert into Employee (vhrCode, vhrName, intJobID, intStatus, bitIsDel) values ('001', '张三', ?, "
         "1, 0)",
         {m_job});
    m_e1 = value("select intID from Employee").toInt();
}

// Runs after each test, also after a failed one, and undoes init() from the inside out: data
// access, system object, messenger, home.
void tst_fm_PersGainTurnoverSetting3::cleanup()
{
    delete dm_DAO;
    dm_DAO = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_msg.reset();
    m_home.reset();
}

// A section just added is listed with rounded bounds, but it is stored as typed, and the next
// opening shows the exact values.
void tst_fm_PersGainTurnoverSetting3::sectionsKeepTypedBounds()
{
    {
        Tfm_PersGainTurnoverSetting3 w(DMSys->Connection(), false, false);
        QCOMPARE(w.windowTitle(), QString("员工(工种)区分项目类别业绩分段提成设置"));
        // The rows of this grid are sections, not categories. Rate and fixed amount are therefore
        // at the fixed columns 3 and 4.
        QCOMPARE(w.ColumnTitles(),
                 (QStringList{"序号", "金额业绩分段\n(元)", "扣除成本率 %", "提成率 %", "固定提成"}));
        QVERIFY(!w.DeleteSectionButton()->isEnabled());
        addSectionThroughEdits(w, "100.5", "200");
        // 100.5 lies halfway between two whole numbers, so the expected text is left to the
        // formatting routine and does not assume a way of rounding.
        QCOMPARE(w.ShownSections(), QStringList{QString::asprintf("%.0f~%.0f", 100.5, 200.0)});
        // Every entry here must be refused, each with its own message: a duplicate, text that is
        // no number, a negative bound and equal bounds.
        const struct
        {
            const char* lower;
            const char* upper;
            const char* message;
        } refusals[] = {{"100.5", "200", "已经存在完全相同的提成区段"},
                        {"a", "1", "提成区段数值有误"},
                        {"-1", "1", "提成数值有误"},
                        {"5", "5", "提成上限不能小于或等于提成下限"}};
        for (const auto& r : refusals) {
            m_msg->clear();
            addSectionThroughEdits(w, r.lower, r.upper);
            QCOMPARE(m_msg->messages, QStringList{r.message});
        }
        // Rates are shown with two decimals, so 5.126 becomes 5.13.
        QVERIFY(w.EditCell(0, 3, "5.126"));
        QCOMPARE(w.CellText(0, 3), QString("5.13"));
        // The lower bound is stored as 100.5 in spite of the rounded list. Mode 1 marks a section
        // of the amount mode.
        QCOMPARE(rows("select intItemKind, decBeginTurnover, decEndTurnover, intTurnoverMode from "
                      "GainTurnoverByAreaJob"),
                 QStringList{QString("%1|100.5|200|1").arg(m_hair)});
        // Another category has sections of its own.
        w.SelectCategory(1);
        QVERIFY(w.ShownSections().isEmpty());
        // With no section there is no row to edit, so the grid is disabled.
        QVERIFY(!w.SectionGrid()->isEnabled());
        w.SelectCategory(0);
        sectionShot(&w, "turnover_sections");
    }
    Tfm_PersGainTurnoverSetting3 again(DMSys->Connection(), false, false);
    // Now the list is built from the stored row and gives the bound with its decimal.
    QCOMPARE(again.ShownSections(), QStringList{"100.5~200"});
    // The employee sees the job's section and value in grey, and cannot
    // delete sections.
    again.SelectOwner(1);
    QCOMPARE(again.ShownSections(), QStringList{"100.5~200"});
    QCOMPARE(again.CellText(0, 3), QString("5.13"));
    QVERIFY(again.CellInherited(0, 3));
    QVERIFY(!again.DeleteSectionButton()->isEnabled());
    // A Yes is ready in case the question comes, so a delete would really go through. The call
    // goes past the disabled button and must still stop before asking.
    m_msg->scriptAnswers({IMessenger::Yes});
    again.DeleteSection();
    QVERIFY(m_msg->questions.isEmpty());
    QCOMPARE(value("select count(*) from GainTurnoverByAreaJob").toInt(), 1);
    sectionShot(&again, "turnover_sections_employee");
}

// Entered in reverse, and chosen so that ordering as text would fail: "1000" comes before "500" as
// text but not as a number.
void tst_fm_PersGainTurnoverSetting3::sectionsShownInOrderOfTheirBounds()
{
    Tfm_PersGainTurnoverSetting3 w(DMSys->Connection(), false, false);
    addSectionThroughEdits(w, "1000", "2000");
    addSectionThroughEdits(w, "500", "1000");
    QCOMPARE(w.ShownSections(), (QStringList{"500~1000", "1000~2000"}));
}

// The same category has separate sections for amounts (mode 1) and customer counts (mode 2).
void tst_fm_PersGainTurnoverSetting3::modesAreApart()
{
    Tfm_PersGainTurnoverSetting3 w(DMSys->Connection(), true, true);
    // Number and bounds, then two halves of five columns, without and with card: 2 + 2 x 5 = 12.
    QCOMPARE(w.ColumnTitles().size(), 12);
    QCOMPARE(w.ColumnTitles().at(7), QString("划卡|扣除成本率 %"));
    w.SetTurnoverMode(2);
    QCOMPARE(w.ColumnTitles().at(1), QString("客数业绩分段\n(人)"));
    addSectionThroughEdits(w, "0", "10");
    // The card half starts at column 7 with the cost rate, so its undesignated rate is column 8.
    QVERIFY(w.EditCell(0, 8, "3")); // card bills, undesignated rate
    QCOMPARE(rows("select intBillKind, intTurnoverMode, decGainValue from GainTurnoverByAreaJob"),
             QStringList{"2|2|3"});
    w.SetTurnoverMode(1);
    // The section was added in mode 2 and must not show up here, though category and job are the
    // same.
    QVERIFY(w.ShownSections().isEmpty());
    w.SetTurnoverMode(2);
    // Going back finds the section again with its value, from the row stored by the edit.
    QCOMPARE(w.ShownSections(), QStringList{"0~10"});
    QCOMPARE(w.CellText(0, 8), QString("3"));
    sectionShot(&w, "turnover_sections_count");
}

// Deleting must match category and mode as well as bounds. The three rows share the bounds 0 to
// 1000 and differ in the rest: hair in mode 1, dye in mode 1, hair in mode 2.
void tst_fm_PersGainTurnoverSetting3::deletingSection()
{
    // Table and owner column are filled in as text because SQL parameters can stand only for
    // values; the ids themselves are bound.
    const QString insert = "insert into %1 (%2, intItemKind, intTurnoverCate, intBillKind, intTurnoverMode,"
                           " decBeginTurnover, decEndTurnover, intGainType, decGainValue) values"
                           " (?, ?, 0, 1, 1, 0, 1000, 19, 5), (?, ?, 0, 1, 1, 0, 1000, 19, 6),"
                           " (?, ?, 0, 2, 2, 0, 1000, 19, 7)";
    exec(insert.arg("GainTurnoverByAreaJob", "intJobID"), {m_job, m_hair, m_job, m_dye, m_job, m_hair});
    // The same three rows for the employee, to see that the delete covers both tables.
    exec(insert.arg("GainTurnoverByArea", "intEmployeeID"), {m_e1, m_hair, m_e1, m_dye, m_e1, m_hair});
    Tfm_PersGainTurnoverSetting3 w(DMSys->Connection(), false, false);
    // The window opens on the first category in mode 1, so one of the three stored sections is
    // listed.
    QCOMPARE(w.ShownSections(), QStringList{"0~1000"});
    QVERIFY(w.DeleteSectionButton()->isEnabled());
    m_msg->scriptAnswers({IMessenger::Yes});
    w.DeleteSection();
    QCOMPARE(m_msg->questions, QStringList{"确定删除当前提成区段以及已设定的该区段的所有提成参数 ?"});
    QVERIFY(w.ShownSections().isEmpty());
    const QString left = "select intItemKind, intTurnoverMode from %1 order by intID";
    // Both tables must end up alike: the other category and the other mode are left, in the order
    // of insertion.
    const QStringList expected{QString("%1|1").arg(m_dye), QString("%1|2").arg(m_hair)};
    QCOMPARE(rows(left.arg("GainTurnoverByAreaJob")), expected);
    QCOMPARE(rows(left.arg("GainTurnoverByArea")), expected);
}

// The first row has a null turnover mode and the second has mode 2. Initialising the amount mode
// takes the null row with it, so a row without a mode counts as an amount row.
void tst_fm_PersGainTurnoverSetting3::initialising()
{
    exec("insert into GainTurnoverByAreaJob (intJobID, intItemKind, intTurnoverCate, intBillKind, "
         "intTurnoverMode,"
         " decBeginTurnover, decEndTurnover, intGainType, decGainValue) values"
         " (?, 0, 0, 1, null, 0, 5000, 19, 1), (?, ?, 0, 1, 2, 0, 10, 19, 2)",
         {m_job, m_job, m_hair});
    Tfm_PersGainTurnoverSetting3 w(DMSys->Connection(), false, false);
    // The command is looked up by its caption among the window's actions. The QVERIFY after the
    // loop stops the test if it is not found, before the pointer is used.
    QAction* amount = nullptr;
    for (QAction* a : w.findChildren<QAction*>())
        if (a->text() == "初始化金额业绩分段提成设置")
            amount = a;
    QVERIFY(amount);
    // The answers are used in order: the first trigger is declined and leaves both rows, the
    // second is confirmed.
    m_msg->scriptAnswers({IMessenger::No, IMessenger::Yes});
    amount->trigger();
    QCOMPARE(value("select count(*) from GainTurnoverByAreaJob").toInt(), 2);
    amount->trigger();
    QCOMPARE(m_msg->questions, (QStringList{"确定初始化金额业绩的设置 ?", "确定初始化金额业绩的设置 ?"}));
    // Two questions but one message, since the declined run reports nothing.
    QCOMPARE(m_msg->messages, QStringList{"初始化金额业绩的设置已完成"});
    QCOMPARE(rows("select intTurnoverMode from GainTurnoverByAreaJob"), QStringList{"2"});
}

KORVANE_TEST_MAIN(tst_fm_PersGainTurnoverSetting3)

} // namespace tst_fm_PersGainTurnoverSetting3_unit
#include "tst_fm_PersGainTurnoverSetting3.moc"
