// Table-defined reports: placeholders become bound values (quoted or bare,
// several times, exact letter case), the stored SQL runs read-only, the
// parameter dialog's proposals and its repeated 确定, the list's rights and
// users, the viewer's styling and 605 through the dispatcher.
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/dm_Common.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "core/ui/BandedHeaderView.h"
#include "reports/TableReports.h"
#include "reports/ui/ReportsWindows.h"
#include "reports/ui/frmTableReports.h"
#include "staff/ui/AttendanceWindows.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>
#include <memory>

// The macro has to stand at global scope, so it comes before the test namespace opens. It makes
// the type known to QVariant, which the QList<TTableReportParam> column of substitute_data() and
// its QFETCH depend on.
Q_DECLARE_METATYPE(TTableReportParam)

namespace tst_TableReports_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

namespace {

// Renders the widget only when KORVANE_SCREENSHOTS names a folder; an ordinary run returns without
// taking a picture.
void tableReportShot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Builds a parameter row in memory. Id and InitSql keep their defaults, which is enough for
// Substitute() but not for StoreValue(), whose row is chosen by Id.
TTableReportParam tableReportParam(const QString& name, const QString& placeholder, const QString& value,
                                   const QString& type = QStringLiteral("varchar"))
{
    TTableReportParam p;
    p.Name = name;
    p.ParamName = placeholder;
    p.Value = value;
    p.DataType = type;
    return p;
}

// Two reports of 605: the users by name (with parameters) and the window
// names without any.
void seedTableReports()
{
    // Quotes are doubled because the report's SQL is itself written as an SQL literal: ''[姓名]''
    // arrives in FtSQL as '[姓名]'. The name stands twice in quotes and the number once bare, so a
    // full substitution binds three values in the order name, number, name. Creator 11 and
    // modifier 1 differ, which lets the list test tell the two user columns apart.
    exec(
        "insert into Report_List (ID, FiPurviewID, FvName, FvTitle, FiCreator, FiModifier, FdCreateDate,"
        " FdModifyDate, FvDescribe, FtSQL, FvTFontStyle, FbMultiTitle, FiRowHeight, FiTitleColor)"
        " values (1, 605, '用户查询', '操作员一览', 11, 1, '2026-01-02 08:00:00', '2026-01-03 09:00:00', "
        "'按姓名',"
        " 'select vhrCode, vhrName, intID from BasicData_SysUser where vhrName = ''[姓名]'' or intID = [编号]"
        " or vhrName = ''[姓名]'' order by intID', 'bi', 1, 22, 255)");
    // Field 2 is stored as not visible, so the viewer shows two columns although the statement
    // selects three. The "|" in the titles splits them into levels because report 1 has
    // FbMultiTitle 1.
    exec("insert into Report_ColProp (FiReportID, FiColIndex, FbIsVisible, FvFieldName, FiColWidth, "
         "FiAlignment,"
         " FiTitleAlignment, FvFormat) values (1, 0, 1, '用户|编码', 80, 2, 2, ''),"
         " (1, 1, 1, '用户|姓名', 120, 0, 2, ''), (1, 2, 0, '编号', 40, 1, 2, '')");
    // The tests address these rows by position: 0 is the name, 1 the number, 2 the date. The date
    // has no placeholder in the report's SQL, yet it is loaded, shown in the dialog and listed in
    // the condition line like the other two.
    exec("insert into Report_InputParam (FiReportID, FvName, FvParamName, FvDataType, FvValue, FtInitSQL)"
         " values (1, '姓名', '[姓名]', 'varchar', '管理员', ''), (1, '编号', '[编号]', 'int', '0', ''),"
         " (1, '日期', '[日期]', 'date', '2001-01-01', '')");
    // Here [编号] is a column alias in brackets, not a placeholder: no parameter row of report 2
    // bears that name, so the text must go through unchanged. FbMultiTitle 0 leaves "|" in the
    // titles as plain text.
    exec("insert into Report_List (ID, FiPurviewID, FvName, FvTitle, FiCreator, FiModifier, FtSQL, "
         "FbMultiTitle)"
         " values (2, 605, '窗口', '窗口一览', 1, 1,"
         " 'select intID as [编号], vhrName from BasicData_Purview where intID in (605, 607) order by "
         "intID', 0)");
    exec("insert into Report_ColProp (FiReportID, FiColIndex, FbIsVisible, FvFieldName, FiColWidth)"
         " values (2, 0, 1, '窗口|编号', 60), (2, 1, 1, '名称', 120)");
    // The placeholder of this parameter does not occur in the report's statement.
    exec("insert into Report_InputParam (FiReportID, FvName, FvParamName, FvDataType, FvValue)"
         " values (2, '无用', '[无用]', 'varchar', 'x')");
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function and each data row, so a test
// may rewrite the seeded reports without harming the next one. Some tests call TTableReports
// directly; others drive the parameter dialog, the viewer and the list, and read the tables back
// to see what was stored.
class tst_TableReports : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void substitute_data();
    void substitute();
    void valuesNeverChangeTheStatement();
    void storedSqlOnlyReads_data();
    void storedSqlOnlyReads();
    void reportWithDatesRuns();
    void proposals();
    void listChecksRightAndUsers();
    void reportWithoutPlaceholdersOpensWithoutDialog();
    void placeholderWithoutRowsRunsAsStored();
    void confirmAfterEmptyValue();
    void dropDownValues();
    void viewerStyling();
    void windowThroughDispatcher();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_msg;
};

void tst_TableReports::init()
{
    // Home, messenger, DMSys and dm_Common are made in this order and cleanup() releases them in
    // reverse. The seeding comes last because its statements need the database to be there.
    m_home = std::make_unique<TestHome>();
    m_msg = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
    dm_Common = new Tdm_Common;
    DMSys->SetCurrentUser({"11", QStringLiteral("管理员"), "2", QString()});
    seedTableReports();
}

void tst_TableReports::cleanup()
{
    // The pointers are global, so each is set to null right after its delete and nothing can reach
    // the old object before the next init().
    delete dm_Common;
    dm_Common = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_msg.reset();
    m_home.reset();
}

void tst_TableReports::substitute_data()
{
    // "expected" is the statement with a ? for each replaced placeholder; "values" lists what is
    // bound to them, from left to right.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QList<TTableReportParam>>("params");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QVariantList>("values");

    // The apostrophe would end an SQL literal early if the value were pasted into the text. As a
    // bound value it needs no escaping and must arrive unchanged.
    const auto name = tableReportParam("姓名", "[姓名]", "张'三");
    QTest::newRow("quoted") << "select * from t where a = '[姓名]'" << QList<TTableReportParam>{name}
                            << "select * from t where a = ?" << QVariantList{"张'三"};
    // A parameter of type int is bound as the number 12, although it was entered as text.
    QTest::newRow("bare int") << "select * from t where id = [编号]"
                              << QList<TTableReportParam>{tableReportParam("编号", "[编号]", "12", "int")}
                              << "select * from t where id = ?" << QVariantList{12};
    // The values follow the question marks, not the parameters: one parameter used twice gives two
    // entries. The quoted and the bare form both become a plain ?, so the quotes must go together
    // with the placeholder.
    QTest::newRow("twice") << "select '[姓名]' as a, [姓名] as b" << QList<TTableReportParam>{name}
                           << "select ? as a, ? as b" << QVariantList{"张'三", "张'三"};
    // [ab] is replaced, while '[AB]' stays behind with its quotes as an ordinary literal, so one
    // value is bound and not two.
    QTest::newRow("other letter case stays")
        << "select '[ab]', '[AB]'" << QList<TTableReportParam>{tableReportParam("a", "[ab]", "1")}
        << "select ?, '[AB]'" << QVariantList{"1"};
    // Inside quotes a ? would be plain text to SQLite, so the literal is cut at the placeholder
    // and its pieces are joined with ||. The percent signs stay in the statement, and the
    // parentheses keep the pieces together as one operand of "like".
    QTest::newRow("inside a longer literal")
        << "select * from t where a like '%[姓名]%'" << QList<TTableReportParam>{name}
        << "select * from t where a like ('%' || ? || '%')" << QVariantList{"张'三"};
    // The date is bound as yyyy-MM-dd text. Text in this form sorts in date order, so >= gives the
    // right answer on dates stored the same way.
    QTest::newRow("date is ISO") << "select * from t where d >= '[起始日期]'"
                                 << QList<TTableReportParam>{tableReportParam("起始日期", "[起始日期]",
                                                                              "2026-12-01", "date")}
                                 << "select * from t where d >= ?" << QVariantList{"2026-12-01"};
    // Without parameter rows nothing counts as a placeholder: the alias [值] survives and no value
    // is bound.
    QTest::newRow("no rows: as stored")
        << "select 1 as [值]" << QList<TTableReportParam>{} << "select 1 as [值]" << QVariantList{};
}

void tst_TableReports::substitute()
{
    QFETCH(QString, sql);
    QFETCH(QList<TTableReportParam>, params);
    QFETCH(QString, expected);
    QFETCH(QVariantList, values);
    TTableReportQuery q;
    QVERIFY(TTableReports::Substitute(sql, params, q));
    QCOMPARE(q.Sql, expected);
    QCOMPARE(q.Values, values);
    // Condition is put together in the order of the list as name, full-width colon, value and two
    // blanks, the trailing ones included: the int row gives "编号：12  ". An empty list gives an
    // empty line.
    QString line;
    for (const TTableReportParam& p : params)
        line += p.Name + "：" + p.Value + "  ";
    QCOMPARE(q.Condition, line);

    // An empty value: false and nothing filled.
    if (!params.isEmpty()) {
        // One empty value refuses the whole query, and the output object must be left alone, which
        // the preset "kept" shows. The row without parameters is skipped because last() needs a
        // list that is not empty.
        params.last().Value.clear();
        TTableReportQuery untouched;
        untouched.Sql = "kept";
        QVERIFY(!TTableReports::Substitute(sql, params, untouched));
        QCOMPARE(untouched.Sql, QString("kept"));
        QVERIFY(untouched.Condition.isEmpty());
    }
}

void tst_TableReports::valuesNeverChangeTheStatement()
{
    const QString sql = TTableReports::ReportSql(1);
    for (const QString& typed :
         {QString("a'b"), QString("x'; delete from Report_List; --"), QString("; delete from Report_List")}) {
        QList<TTableReportParam> params = TTableReports::Params(1);
        params[0].Value = typed;
        // Pasted into the statement, this text would match every user. Zero rows below show that
        // neither "1=1" took effect nor the leading 11, which is the number of an existing user.
        params[1].Value = "11 or 1=1";
        TTableReportQuery q;
        QVERIFY(TTableReports::Substitute(sql, params, q));
        QCOMPARE(
            q.Sql,
            QString("select vhrCode, vhrName, intID from BasicData_SysUser where vhrName = ? or intID = ?"
                    " or vhrName = ? order by intID"));
        QCOMPARE(TTableReports::Run(q).Rows.size(), 0); // the report still runs
    }
    // Two of the typed texts contain a delete of Report_List; both seeded reports must still be
    // there.
    QCOMPARE(value("select count(*) from Report_List").toInt(), 2);

    // A stored statement that writes changes nothing.
    TTableReportQuery update;
    // The statement goes to Run() directly, without Substitute(). No report id is passed either,
    // so the expected message names the report with empty quotes.
    update.Sql = "update Report_List set FvName = 'x'";
    QString refusal;
    try {
        TTableReports::Run(update);
    } catch (const std::exception& e) {
        refusal = QString::fromUtf8(e.what());
    }
    QCOMPARE(refusal, QString("报表“”只能读取数据，不能执行 UPDATE Report_List。"));
    // Two statements in one string. The test leaves open whether Run() throws here; what counts is
    // the last comparison, which must find both reports with their names unchanged after the
    // update and the delete.
    TTableReportQuery two;
    two.Sql = "select 1; delete from Report_List";
    try {
        TTableReports::Run(two);
    } catch (const std::exception&) {
    }
    QCOMPARE(rows("select FvName from Report_List order by ID"), (QStringList{"用户查询", "窗口"}));
}

void tst_TableReports::storedSqlOnlyReads_data()
{
    QTest::addColumn<QString>("sql"); // %1: a folder no report may write to
    QTest::addColumn<QString>("refused");
    QTest::newRow("vacuum into") << "vacuum into '%1/copy.db'"
                                 << "VACUUM";
    QTest::newRow("vacuum") << "vacuum"
                            << "VACUUM";
    QTest::newRow("attach") << "attach database '%1/other.db' as other"
                            << "ATTACH";
    QTest::newRow("insert") << "insert into Report_List (ID, FiPurviewID) values (99, 605)"
                            << "INSERT Report_List";
    // The statement begins with "with", so its first word does not tell reading from writing. The
    // refusal must still name the delete and its table.
    QTest::newRow("delete under with")
        << "with x as (select 1) delete from Report_InputParam where ID in (select * from x)"
        << "DELETE Report_InputParam";
    QTest::newRow("temporary table") << "create temp table t as select 1 as FvName"
                                     << "CREATE";
    QTest::newRow("journal mode") << "pragma journal_mode=delete"
                                  << "PRAGMA journal_mode";
    QTest::newRow("schema writes") << "pragma writable_schema=1"
                                   << "PRAGMA writable_schema";
    // In form a plain select; it is refused for the function it calls.
    QTest::newRow("load_extension") << "select load_extension('%1/evil.so') as FvName"
                                    << "load_extension()";
}

// A stored statement that would do more than read is refused, as a report
// and as a parameter's drop-down list: a message names the report, no file
// appears and the database stays as it was.
void tst_TableReports::storedSqlOnlyReads()
{
    QFETCH(QString, sql);
    QFETCH(QString, refused);
    QTemporaryDir outside;
    sql = sql.arg(outside.path());
    // The state is noted before the first attempt: the journal mode, the rows of both report
    // tables and the file names in Data. Comparing them afterwards also reveals a change that came
    // with no error, such as a switched journal mode.
    const QString journal = value("pragma journal_mode").toString();
    const QStringList before = rows("select * from Report_List") + rows("select * from Report_InputParam");
    const QStringList dataFiles = QDir(m_home->filePath("Data")).entryList(QDir::Files);
    const QString message = QString("报表“用户查询”只能读取数据，不能执行 %1。").arg(refused);
    // Round 0 runs the statement as a report, round 1 as a drop-down list. "shown" starts empty in
    // each round, so a call that does not throw fails the comparison.
    for (int asked = 0; asked < 2; ++asked) {
        QString shown;
        try {
            if (asked == 0)
                TTableReports::Run(TTableReportQuery{sql, {}, {}}, 1);
            else
                TTableReports::PickValues(sql, 1);
        } catch (const EKorvaneError& e) {
            shown = e.message();
        }
        QCOMPARE(shown, message);
    }
    // QDir::Hidden is included so that a file with a leading dot would be noticed too.
    QVERIFY(QDir(outside.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QCOMPARE(QDir(m_home->filePath("Data")).entryList(QDir::Files), dataFiles);
    QCOMPARE(value("pragma journal_mode").toString(), journal);
    QCOMPARE(rows("select * from Report_List") + rows("select * from Report_InputParam"), before);

    // The viewer says so and shows nothing.
    TfrmReport viewer(1, "操作员一览", sql, TTableReportQuery{sql, {}, {}});
    // The two calls above threw their refusal and showed nothing, so the messenger must hold
    // exactly one message, the viewer's own.
    viewer.show();
    QCOMPARE(m_msg->messages, QStringList{message});
    QCOMPARE(viewer.Result()->rowCount(), 0);
}

// An ordinary report over a date range still runs under the guard, with its
// views, functions and a drop-down list.
void tst_TableReports::reportWithDatesRuns()
{
    // n counts 1 and 2, so max(i) is 2. With both dates at 2026-01-02 the range ends before
    // date('2026-01-02', '+1 day'), that is 2026-01-03. Report 1, created on 2026-01-02 at 08:00,
    // lies inside; the other two are inserted without a creation date and drop out, so count(*)
    // over () gives 1.
    exec("insert into Report_List (ID, FiPurviewID, FvName, FvTitle, FiCreator, FiModifier, FtSQL)"
         " values (3, 605, '新建报表', '按日期', 1, 1,"
         " 'with recursive n(i) as (select 1 union all select i + 1 from n where i < 2)"
         " select FvName, substr(FdCreateDate, 1, 10) as 日, count(*) over () as 共, (select max(i) from n)"
         " from Report_List where FdCreateDate >= ''[起始日期]'' and FdCreateDate < date(''[截止日期]'', "
         "''+1 day'')"
         " order by ID')");
    exec("insert into Report_InputParam (FiReportID, FvName, FvParamName, FvDataType, FvValue, FtInitSQL)"
         " values (3, '起始日期', '[起始日期]', 'date', '', 'select ''2026-01-02'' as FvName'),"
         " (3, '截止日期', '[截止日期]', 'date', '', '')");
    QList<TTableReportParam> params = TTableReports::LoadParameters(3, DMSys->GetNow());
    QCOMPARE(TTableReports::PickValues(params.at(0).InitSql, 3), QStringList{"2026-01-02"});
    // Replaces the loaded proposals with the day on which report 1 was created.
    params[0].Value = "2026-01-02";
    params[1].Value = "2026-01-02";
    TTableReportQuery q;
    QVERIFY(TTableReports::Substitute(TTableReports::ReportSql(3), params, q));
    const TTableReportResult r = TTableReports::Run(q, 3);
    QCOMPARE(r.Rows.size(), 1);
    QCOMPARE(r.Rows.first(), (QVariantList{"用户查询", "2026-01-02", 1, 2}));
    QVERIFY(m_msg->messages.isEmpty());
}

void tst_TableReports::proposals()
{
    const QDate today = DMSys->GetNow().date();
    // Turns the number into a date with a time. Its proposal takes today's date but keeps the
    // stored time 07:30:00.
    exec("update Report_InputParam set FvDataType = 'datetime', FvValue = '2001-01-01 07:30:00' where FvName "
         "= '编号'");
    // The first round sees the seeded values and stores new ones at its end, which the second
    // round then loads. The name comes back as stored, 李四, while the date stored as 2000-02-02
    // gives way to today again.
    for (int round = 0; round < 2; ++round) {
        const QList<TTableReportParam> params = TTableReports::LoadParameters(1, DMSys->GetNow());
        QCOMPARE(params.at(0).Value, QString(round == 0 ? "管理员" : "李四")); // the last value
        QCOMPARE(params.at(1).Value, today.toString("yyyy-MM-dd") + " 07:30:00");
        QCOMPARE(params.at(2).Value, today.toString("yyyy-MM-dd")); // today, whatever was entered
        // Loading also writes today's date back to the table, which the call with false further
        // down must not do.
        QCOMPARE(value("select FvValue from Report_InputParam where FvName = '日期'").toString(),
                 today.toString("yyyy-MM-dd"));
        TTableReports::StoreValue(params.at(0).Id, "李四");
        TTableReports::StoreValue(params.at(2).Id, "2000-02-02");
    }
    // A user who may only read gets the proposals without storing them.
    const QList<TTableReportParam> readOnly = TTableReports::LoadParameters(1, DMSys->GetNow(), false);
    QCOMPARE(readOnly.at(2).Value, today.toString("yyyy-MM-dd"));
    QCOMPARE(value("select FvValue from Report_InputParam where FvName = '日期'").toString(),
             QString("2000-02-02"));
    TfrmReportParam d(1, TTableReports::ReportSql(1), nullptr, true);
    d.show();
    // The dialog was made with its last argument true, so this edit must not reach the table: 李四
    // from the rounds above stays.
    d.grdParams->item(0, 2)->setText("王五");
    QCOMPARE(value("select FvValue from Report_InputParam where FvName = '姓名'").toString(),
             QString("李四"));
}

void tst_TableReports::listChecksRightAndUsers()
{
    exec("insert into BasicData_SysUser (intID, vhrCode, vhrName) values (5, '005', '李四')");
    // Neither report may be listed. Report 3 belongs to 605, but its creator 99 has no user row;
    // report 4 belongs to window 607. The count therefore stays at 2.
    exec("insert into Report_List (ID, FiPurviewID, FvName, FiCreator, FiModifier, FtSQL)"
         " values (3, 605, '创建人已删', 99, 11, 'select 1'), (4, 607, '别的窗口', 11, 11, 'select 1')");
    TfrmReportList list(605);
    list.show();
    QCOMPARE(list.windowTitle(), QStringLiteral("考勤报表"));
    QCOMPARE(list.ReportCount(), 2);
    QCOMPARE(list.ReportIdAt(0), 1);
    // Column 2 shows the creator, id 11, and column 4 the modifier, id 1, both resolved to names.
    QCOMPARE(list.Reports()->index(0, 2).data().toString(), QStringLiteral("管理员"));
    QCOMPARE(list.Reports()->index(0, 4).data().toString(), QStringLiteral("系统"));
    list.SetViewStyle(TfrmReportList::Details);
    tableReportShot(&list, "table-report-list");
    QVERIFY(m_msg->messages.isEmpty());

    // A user refused on the window sees nothing.
    DMSys->SetCurrentUser({"5", QStringLiteral("李四"), "3", QString()});
    // The right is checked again on each refresh, not just on opening: the rows already listed
    // must go, with one message.
    list.Refresh();
    QCOMPARE(list.ReportCount(), 0);
    QCOMPARE(m_msg->messages, QStringList{"没有操作权限"});
}

void tst_TableReports::reportWithoutPlaceholdersOpensWithoutDialog()
{
    // Changes the statement and leaves the three parameter rows of report 1 in place. Whether the
    // dialog opens must depend on the placeholders in the SQL, not on those rows.
    exec("update Report_List set FtSQL = 'select vhrCode, vhrName, intID from BasicData_SysUser order by "
         "intID'"
         " where ID = 1");
    TfrmReportList list(605);
    list.show();
    list.SelectReport(0);
    bool dialogShown = false;
    // OpenReport() runs modal windows and returns after they close, so both handlers are set up
    // first. Rejecting the dialog keeps the test from hanging should it appear after all.
    auto dialog = whenModal<TfrmReportParam>([&](TfrmReportParam* d) {
        dialogShown = true;
        d->reject();
    });
    // -1 means that no viewer opened and cannot be mistaken for an empty result.
    int found = -1;
    auto viewer = whenModal<TfrmReport>([&](TfrmReport* v) {
        found = v->Result()->rowCount();
        v->close();
    });
    list.OpenReport();
    QVERIFY(!dialogShown);
    QCOMPARE(found, 2);
}

void tst_TableReports::placeholderWithoutRowsRunsAsStored()
{
    // The dialog is made while the parameter row still exists and is asked after it has been
    // deleted. Query() then has to hand on the stored statement with [编号] still in it as a column
    // alias.
    TfrmReportParam dialog(2, TTableReports::ReportSql(2));
    exec("delete from Report_InputParam where FiReportID = 2");
    QVERIFY(!dialog.HasParameters());
    TfrmReport viewer(2, "窗口一览", TTableReports::ReportSql(2), dialog.Query());
    viewer.show();
    QCOMPARE(viewer.Result()->rowCount(), 2);
    QCOMPARE(viewer.Result()->index(0, 0).data().toString(), QString("605"));
    QCOMPARE(viewer.Result()->index(1, 1).data().toString(), QStringLiteral("店内收支报表"));
    QVERIFY(m_msg->messages.isEmpty());
}

void tst_TableReports::confirmAfterEmptyValue()
{
    const QString sql = TTableReports::ReportSql(1);
    TTableReportQuery first;
    {
        // A dialog confirmed without any change supplies the query to compare with. The inner
        // block destroys it before the second dialog is made.
        TfrmReportParam d(1, sql);
        d.show();
        d.btnOk->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        first = d.Query();
    }
    TfrmReportParam d(1, sql);
    d.show();
    QCOMPARE(d.grdParams->rowCount(), 3);
    QCOMPARE(d.grdParams->item(2, 2)->text(), DMSys->GetNow().date().toString("yyyy-MM-dd"));
    tableReportShot(&d, "table-report-param");
    d.grdParams->item(0, 2)->setText(QString());
    d.btnOk->click();
    QVERIFY(d.isVisible()); // stays open
    // The empty value has been stored although the dialog refused to close.
    QCOMPARE(value("select FvValue from Report_InputParam where FvName = '姓名'").toString(), QString());
    d.grdParams->item(0, 2)->setText("管理员");
    d.btnOk->click();
    QVERIFY(!d.isVisible());
    // After the refused attempt the query must equal that of the untouched dialog, with nothing
    // left over in the statement, the values or the condition line.
    QCOMPARE(d.Query().Sql, first.Sql);
    QCOMPARE(d.Query().Values, first.Values);
    QCOMPARE(d.Query().Condition, first.Condition);
    QVERIFY(first.Condition.startsWith(QStringLiteral("姓名：管理员  编号：0  日期：")));
}

void tst_TableReports::dropDownValues()
{
    QCOMPARE(TTableReports::PickValues("select vhrName as FvName from BasicData_SysUser order by intID"),
             (QStringList{"系统", "管理员"}));
    exec("update Report_InputParam set FtInitSQL = 'select vhrName as FvName from BasicData_SysUser order by "
         "intID'"
         " where FvName = '姓名'");
    TfrmReportParam d(1, TTableReports::ReportSql(1));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    const QModelIndex cell = d.grdParams->model()->index(0, 2);
    d.grdParams->setCurrentIndex(cell);
    // edit() creates the cell's editor as a child inside the grid, where findChild() picks it up.
    // With a plain line editor the search would give null.
    d.grdParams->edit(cell);
    auto* box = d.grdParams->findChild<QComboBox*>();
    QVERIFY(box);
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->currentText(), QStringLiteral("管理员")); // the stored value
    // The test does not close the editor itself; the click on 确定 has to work with the choice made
    // in it.
    box->setCurrentIndex(0);
    d.btnOk->click();
    QVERIFY(!d.isVisible());
    QCOMPARE(value("select FvValue from Report_InputParam where FvName = '姓名'").toString(),
             QStringLiteral("系统"));
    QVERIFY(d.Query().Condition.startsWith(QStringLiteral("姓名：系统  ")));
}

void tst_TableReports::viewerStyling()
{
    TfrmReportParam dialog(1, TTableReports::ReportSql(1));
    // The dialog is not shown: loading and confirming are called directly. The seeded values 管理员
    // and 0 match one user, hence one row in the viewer.
    dialog.LoadParameters();
    dialog.Confirm();
    TfrmReport viewer(1, "操作员一览", TTableReports::ReportSql(1), dialog.Query());
    viewer.resize(900, 600);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QStandardItemModel* m = viewer.Result();
    // The hidden field has no column; titles split at "|" as the report asks.
    QCOMPARE(m->columnCount(), 2);
    QCOMPARE(m->rowCount(), 1);
    QCOMPARE(m->index(0, 1).data().toString(), QStringLiteral("管理员"));
    auto* banded = qobject_cast<TBandedHeaderView*>(viewer.Grid()->horizontalHeader());
    QVERIFY(banded);
    QCOMPARE(banded->LevelsOf(1), (QStringList{"用户", "姓名"}));
    // The style 'bi' of report 1 makes the titles bold and italic; underlining must stay off.
    const QFont titles = viewer.Grid()->horizontalHeader()->viewport()->font();
    QVERIFY(titles.bold());
    QVERIFY(titles.italic());
    QVERIFY(!titles.underline());
    QCOMPARE(viewer.Grid()->columnWidth(1), 120);
    QCOMPARE(viewer.Grid()->verticalHeader()->defaultSectionSize(), 22);
    // FiAlignment 2 of the first column becomes centred text.
    QCOMPARE(m->index(0, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    tableReportShot(&viewer, "table-report-viewer");

    // "条件" runs it again with the new values; cancelling keeps the result.
    auto again = whenModal<TfrmReportParam>([](TfrmReportParam* d) {
        d->grdParams->item(0, 2)->setText("系统");
        d->grdParams->item(1, 2)->setText("11");
        d->btnOk->click();
    });
    // The new name matches 系统 and the number 11 matches 管理员, so the rerun finds two rows. The test
    // keeps reading through the same pointer m, so the viewer has to refill its model instead of
    // replacing it.
    viewer.AskCondition();
    QCOMPARE(m->rowCount(), 2);
    QVERIFY(viewer.ConditionLine().startsWith(QStringLiteral("姓名：系统  编号：11  ")));
    auto cancel = whenModal<TfrmReportParam>([](TfrmReportParam* d) { d->reject(); });
    viewer.AskCondition();
    QCOMPARE(m->rowCount(), 2);

    // Without multi-level titles "|" stays in the title.
    TfrmReport plain(2, "窗口一览", TTableReports::ReportSql(2),
                     TTableReportQuery{TTableReports::ReportSql(2), {}, {}});
    plain.show();
    QVERIFY(!qobject_cast<TBandedHeaderView*>(plain.Grid()->horizontalHeader()));
    QCOMPARE(plain.Result()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("窗口|编号"));
    QVERIFY(!plain.Grid()->horizontalHeader()->viewport()->font().bold());
}

void tst_TableReports::windowThroughDispatcher()
{
    DMSys->SetCanNewAttendance(false);
    QMap<int, TWindowOpener> openers;
    // Collects the openers by window id. A later registration replaces an earlier one with the
    // same id, so the order of the two calls below matters for an id that both register.
    const TOpenerSink sink = [&](int id, TWindowOpener opener) { openers.insert(id, std::move(opener)); };
    RegisterAttendanceWindows(sink);
    RegisterReportsWindows(sink);
    QVERIFY(openers.contains(605));
    int listed = -1;
    QString caption;
    // The opener returns after the modal list has closed, so count and caption are read in the
    // handler and Escape ends the wait.
    auto list = whenModal<TfrmReportList>([&](TfrmReportList* w) {
        listed = w->ReportCount();
        caption = w->windowTitle();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    TWindowRequest request{605, 1, QString()};
    QVERIFY(openers.value(605)(request));
    QCOMPARE(listed, 2);
    QCOMPARE(caption, QStringLiteral("考勤报表"));
    // Empties this hook by hand, since cleanup() does not touch it.
    AttendanceReportListOpener() = {};
}

KORVANE_TEST_MAIN(tst_TableReports)

} // namespace tst_TableReports_unit

#include "tst_TableReports.moc"
