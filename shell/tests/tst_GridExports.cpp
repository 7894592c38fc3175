// Every window that offers the grid export, used as the manager uses it on a
// salon's data: its figures worked out or looked up, then its own export
// command. The workbook read back has money as numbers with two decimals,
// counts as numbers and codes and names as text; the text exports show money
// with two decimals. A grid whose columns were laid out without saying what
// they hold fails the test.
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/XlsxSheet.h"
#include "core/ui/GridExport.h"
#include "shell/tests/OfferedWindows.h"
#include "shell/tests/StartedProgram.h"
#include "tools/bench/ReportRuns.h"

#include "cards/ui/frmCentOperateDetailList.h"
#include "cards/ui/frmMemberCardOpLog.h"
#include "core/RunDateTime.h"
#include "members/ui/frmMemberCardSaleLog.h"
#include "members/ui/frmMemberImageLog.h"
#include "members/ui/frmMemberRankinglist.h"
#include "reports/ui/frmRB_EmpGain.h"
#include "reports/ui/frmRB_MemberMoney.h"
#include "reports/ui/frmRB_Revenue.h"
#include "reports/ui/frmRB_SaleBillTotal.h"
#include "reports/ui/frmRB_SaleItemTotal.h"
#include "reports/ui/frmTableReports.h"
#include "staff/ui/frmAccountMonthSet.h"
#include "staff/ui/frmEmployeeWage.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace tst_GridExports_unit {

namespace {

// The day the cases look at: lastDay() puts it into the date boxes and the wage case takes its
// year and month from it. initTestCase() writes the same date out again for the program's clock,
// so the two have to be changed together.
const QDate kLastDay(2025, 12, 31);

// What a column of the export holds.
enum class Holds
{
    // In the workbook a number cell whose format is one of kMoneyFormats, with at least one row
    // that is not zero. In a text export each filled cell has to match kMoneyText.
    Money,
    // In the workbook a number cell without any number format, so 12 may not show as 12.00. The
    // text exports are only asked for a filled cell in such a column.
    Count,
    // A cell that must not be stored as a number. A bill code such as 0012 would lose its zeros as
    // a number, and a card number of 19 digits is longer than a double can hold exactly.
    Text
};

using Step = std::function<void(QWidget* window)>;

// A window with its export: how it opens and its class, what is done in it
// before the export (in turn, each once the one before has ended), the
// export command, the columns looked at by their titles, and what is done
// in a dialog that comes up on the way.
struct ExportCase
{
    // Called once the polling timers of exportThrough() run, so it may return at once or stay in a
    // modal window's own event loop until that window closes.
    std::function<void()> open;
    // Compared through inherits(), so it is the name the meta-object gives, and a window of a
    // derived class matches too.
    const char* windowClass;
    QList<Step> steps;
    QString exportCommand;
    // The titles are compared whole with the first row of the export. A grouped heading is written
    // with its levels joined by a bar, as in 员工|姓名. An empty map fails the case with a message
    // that shows the titles found, which helps when a new case is written.
    QMap<QString, Holds> columns;
    // Gets each modal dialog other than the window once. One case may meet several kinds of
    // dialog, so the function has to find out by qobject_cast which one it was given. A dialog it
    // leaves open holds back the steps that follow.
    std::function<void(QDialog*)> inDialog = {};
    // Statements run on the salon before the window opens.
    QStringList seed = {};
    // Rows whose cell under the column holds what they say, by the text
    // in their first text column: for a column that mixes kinds.
    QString mixedColumn = {};
    // The keys are whole cell texts, spaces and colon included. Only Money is told apart here: a
    // row with any other value is checked as a count.
    QMap<QString, Holds> mixedRows = {};
};

bool runCommand(QWidget* window, const QString& name);

// The window's command named so.
Step command(const QString& name)
{
    // The name is captured by value because the step runs from a timer, long after command() has
    // returned. A command that is missing or disabled only warns here; the case then fails on what
    // the export lacks.
    return [name](QWidget* window) {
        if (!runCommand(window, name))
            qWarning("no command %s", qPrintable(name));
    };
}

// Every date box of the window shows the day: the last of the salon's
// business.
Step lastDay()
{
    return [](QWidget* window) {
        // The search goes through all nested children, so where a window has a first and a last
        // day both become the same day and the figures cover that day alone.
        for (QDateEdit* edit : window->findChildren<QDateEdit*>())
            edit->setDate(kLastDay);
    };
}

// The window's check box named so, ticked or not.
Step tick(const QString& name, bool on)
{
    return [name, on](QWidget* window) {
        if (auto* box = window->findChild<QCheckBox*>(name))
            box->setChecked(on);
        else
            qWarning("no check box %s", qPrintable(name));
    };
}

// A member card of the salon that the query finds.
QString salonCard(const char* sql)
{
    // The cases call this inside their open function, after the seed statements have run, so the
    // query can find rows the case itself put in.
    return TestSql::value(QString::fromUtf8(sql)).toString();
}

// Logs in with a right to the very window that is opened by the same number. A refusal only warns;
// no window then turns up, and exportThrough() gives up at its time limit.
void openId(int id)
{
    LogInWithRightsTo({{id, QString()}});
    QString message;
    if (!dmSystemWin->OpenWindow(id, message))
        qWarning("window %d did not open: %s", id, qPrintable(message));
}

// A coded report: the days chosen, 查找, then its 导出.
ExportCase report(std::function<void()> open, const char* windowClass, QMap<QString, Holds> columns)
{
    // The days are set before btnFind is clicked, as the lookup has to see them. The open function
    // is passed in, so windows opened by a static Execute and those opened by number share these
    // steps.
    return {std::move(open),
            windowClass,
            {lastDay(), command(QStringLiteral("btnFind"))},
            QStringLiteral("TBtnExport"),
            std::move(columns)};
}

// A statistic sheet: 提取数据, then 导出表格.
ExportCase sheet(int id, const char* windowClass, QMap<QString, Holds> columns)
{
    return {[id] { openId(id); },
            windowClass,
            {lastDay(), command(QStringLiteral("Btn_Total"))},
            QStringLiteral("Btn_ExportSheet"),
            std::move(columns)};
}

// The table is built on the first call and kept, so later calls return the same map. Its keys
// serve as the names of the test's rows and, as a QMap sorts them, they run in the order of the
// titles and not in the order written here.
QMap<QString, ExportCase>& cases()
{
    static QMap<QString, ExportCase> all;
    if (!all.isEmpty())
        return all;
    constexpr Holds money = Holds::Money;
    constexpr Holds count = Holds::Count;
    constexpr Holds text = Holds::Text;
    const auto title = [](const char* t) { return QString::fromUtf8(t); };

    // The calculation asks its questions in dialogs, so the step stays busy while the dialog
    // function answers them. The export command is named by its caption, which keeps the bracketed
    // letter once runCommand() has taken the ampersand out.
    all.insert(title("工资管理"), {[] { openId(205); },
                                   "TfrmEmployeeWage",
                                   {command(QStringLiteral("mnuCalcAll"))},
                                   QStringLiteral("导出到Excel(E)"),
                                   {{title("年份"), count},
                                    {title("员工编码"), text},
                                    {title("员工姓名"), text},
                                    {title("会员卡提成"), money},
                                    {title("项目提成"), money},
                                    {title("合计"), money}},
                                   [](QDialog* dialog) {
                                       if (auto* period = qobject_cast<TfrmWageAccountPeriod*>(dialog)) {
                                           // The period has to be the month of the salon's data,
                                           // or the wages would have no sales to work from. The
                                           // month box counts from zero: December is 12 - 1 = 11.
                                           period->edtYear->setValue(kLastDay.year());
                                           period->cbMonth->setCurrentIndex(kLastDay.month() - 1);
                                           period->btnOK->click();
                                       } else if (auto* calc = qobject_cast<TfrmEmployeeWageCalc*>(dialog))
                                           calc->btnCalc->click();
                                   }});
    all.insert(title("员工业绩汇总表"), {[] { openId(210); },
                                         "TfrmEmpSaleTotal",
                                         {lastDay(), command(QStringLiteral("btnFind"))},
                                         QStringLiteral("btnExport"),
                                         {{title("项目(服务、产品)"), text},
                                          {title("单数"), count},
                                          {title("业绩"), money},
                                          {title("提成额"), money}}});
    // The column 统计值 holds amounts in some rows and a number of customers in another, so it can't
    // stand among the columns with one kind. It is the mixed column, and its rows are found by
    // their labels.
    all.insert(title("经营状况"), {[] { openId(610); },
                                   "TfrmSaleStatus",
                                   {lastDay(), command(QStringLiteral("btnRef"))},
                                   QStringLiteral("btnExport"),
                                   {{title("分类"), text}, {title("项目"), text}},
                                   {},
                                   {},
                                   title("统计值"),
                                   {{title("现金消费："), money},
                                    {title("应收合计："), money},
                                    {title("总 客 数："), count},
                                    {title("客 单 价："), money},
                                    {title("存款实收："), money}}});
    // A report defined by table rows, its money columns by their formats.
    all.insert(
        title("自定义报表"),
        {[] {
             // This opens the list of reports, not the report itself. The list comes up as a
             // dialog, and the dialog function opens the report from there; only then does a
             // TfrmReport appear for the poll to find. The seeded columns follow the order of the
             // query's fields, so index 2 is decDiscountTotal and index 3 decSaleTotal, each with
             // a different money format.
             LogInWithRightsTo({{605, QString()}});
             TfrmReportList::ShowReports(605);
         },
         "TfrmReport",
         {},
         QStringLiteral("TBtnExport"),
         {{title("单据号"), text}, {title("折后合计"), money}, {title("消费合计"), money}},
         [](QDialog* dialog) {
             if (auto* list = qobject_cast<TfrmReportList*>(dialog)) {
                 // The seed files its report under the same number, 605, that the list is opened
                 // with. The selection goes by position in the list, so another report listed
                 // before it would be opened instead.
                 list->SelectReport(0);
                 list->OpenReport();
             }
         },
         {QStringLiteral("INSERT INTO Report_List (ID, FiPurviewID, FvName, FvTitle, FiCreator, FiModifier, "
                         "FtSQL) SELECT 900, 605, '单据金额', '单据金额', min(intID), min(intID), "
                         "'select vhrBillCode, vhrBuyerName, decDiscountTotal, decSaleTotal from Sale_Bill "
                         "where intIsAccount = 1' FROM BasicData_SysUser"),
          QStringLiteral("INSERT INTO Report_ColProp (FiReportID, FiColIndex, FbIsVisible, FvFieldName, "
                         "FvFormat) VALUES (900, 0, 1, '单据号', ''), (900, 1, 1, '顾客', ''), "
                         "(900, 2, 1, '折后合计', '#,##0.00'), (900, 3, 1, '消费合计', '0.00')")}});
    all.insert(title("员工提成明细"), {[] { openId(212); },
                                       "Tfm_EmployeeCardAndSaleGainDetails",
                                       {lastDay(), command(QStringLiteral("Btn_GetDetails"))},
                                       QStringLiteral("Btn_ExportData"),
                                       {{title("单据号"), text},
                                        {title("员工"), text},
                                        {title("项目业绩/充值金额"), money},
                                        {title("提成|金额"), money}}});
    all.insert(title("员工项目业绩汇总表"), {[] { openId(517); },
                                             "Tfm_EmployeeItemTurnoverTotal",
                                             {lastDay(), command(QStringLiteral("Btn_GetTotal"))},
                                             QStringLiteral("Btn_Export"),
                                             {{title("项目编号"), text}, {title("项目名称"), text}}});

    // The coded reports.
    all.insert(title("前台收银汇总表"),
               report(&TfrmRB_SaleBillTotal::Execute, "TfrmRB_SaleBillTotal",
                      {{title("单据号"), text}, {title("折后合计"), money}, {title("现金收入"), money}}));
    all.insert(title("前台收银每日汇总表"),
               report(&TfrmRB_SaleBillTotalByDay::Execute, "TfrmRB_SaleBillTotalByDay",
                      {{title("消费合计"), money}, {title("折后合计"), money}}));
    all.insert(title("收入明细表"), report(&TfrmRB_RevenueEntry::Execute, "TfrmRB_RevenueEntry",
                                           {{title("单据号"), text},
                                            {title("数量"), count},
                                            {title("金额"), money},
                                            {title("现金收入"), money}}));
    all.insert(title("收入统计表"), report(&TfrmRB_RevenueTotal::Execute, "TfrmRB_RevenueTotal",
                                           {{title("现金收入"), money}, {title("卡内消费"), money}}));
    all.insert(title("前台项目、产品汇总表"),
               report(&TfrmRB_SaleItemTotal::Execute, "TfrmRB_SaleItemTotal",
                      {{title("数量"), count}, {title("金额"), money}, {title("折后金额"), money}}));
    all.insert(title("前台项目、产品分类汇总表"),
               report(&TfrmRB_SaleItemTypeTotal::Execute, "TfrmRB_SaleItemTypeTotal",
                      {{title("金额"), money}, {title("折后金额"), money}}));
    all.insert(title("员工提成明细表"),
               report(&TfrmRB_EmpGainEntry::Execute, "TfrmRB_EmpGainEntry",
                      {{title("单据号"), text}, {title("业绩"), money}, {title("提成金额"), money}}));
    all.insert(title("员工提成统计表"), report(&TfrmRB_EmpGainTotal::Execute, "TfrmRB_EmpGainTotal",
                                               {{title("员工编码"), text},
                                                {title("数量"), count},
                                                {title("提成金额"), money},
                                                {title("业绩"), money}}));
    all.insert(title("店内收、支明细表"), report(&TfrmRB_ExpenseEntry::Execute, "TfrmRB_ExpenseEntry",
                                                 {{title("单据号"), text}, {title("收、支金额"), money}}));
    all.insert(title("店内收、支项目汇总表"),
               report(&TfrmRB_ExpenseItemTotal::Execute, "TfrmRB_ExpenseItemTotal",
                      {{title("收、支项目"), text}, {title("收、支金额"), money}}));
    all.insert(title("存、取款明细表"),
               report(&TfrmRB_MemberMoneyInOut::Execute, "TfrmRB_MemberMoneyInOut",
                      {{title("会员卡号"), text}, {title("充值金额"), money}, {title("实收金额"), money}}));
    all.insert(title("会员卡历史记录"), report(&TfrmRB_MemberHistory::Execute, "TfrmRB_MemberHistory",
                                               {{title("会员卡号"), text}, {title("折后金额"), money}}));
    ExportCase cards =
        report(&TfrmRB_MemberStat::Execute, "TfrmRB_MemberStat",
               {{title("会员卡号"), text}, {title("余额"), money}, {title("剩余次数"), count}});
    // Put in front of the steps from report(), so the box is already cleared when btnFind is
    // clicked. Added at the end it would come after the lookup.
    cards.steps.prepend(tick(QStringLiteral("chkCreateTime"), false));
    all.insert(title("会员卡统计表"), cards);
    all.insert(title("积分兑换明细表"), report([] { openId(804); }, "TfrmRB_CentConvertGiftEntry",
                                               {{title("会员卡号"), text}, {title("兑换积分"), count}}));
    all.insert(title("积分兑换汇总表"), report([] { openId(805); }, "TfrmRB_CentConvertGiftTotal",
                                               {{title("兑换产品"), text}, {title("兑换积分"), count}}));
    all.insert(title("会员卡类型统计"),
               report([] { openId(319); }, "TfrmRB_CardTypeSum",
                      {{title("卡类型编码"), text}, {title("剩余金额"), money}, {title("有效卡数"), count}}));

    // The statistic sheets.
    const QMap<QString, Holds> turnover{{title("员工|姓名"), text},
                                        {title("员工|工种"), text},
                                        {title("服务项目|洗剪吹|客数"), count},
                                        {title("服务项目|洗剪吹|业绩"), money},
                                        {title("服务项目|洗剪吹|提成"), money}};
    // The daily and the monthly sheet are one class and have the same headings; only the window
    // number tells them apart.
    all.insert(title("员工营业额日报"), sheet(513, "Tfm_DayEmployeeTurnoverSheet", turnover));
    all.insert(title("员工营业额月报"), sheet(514, "Tfm_DayEmployeeTurnoverSheet", turnover));
    all.insert(title("员工营业额月对比"), sheet(509, "Tfm_EmployeeMonthTurnoverContrastSheet",
                                                {{title("员工|编号"), text},
                                                 {title("各月营业情况|12月"), money},
                                                 {title("各月营业情况|总计"), money}}));
    all.insert(title("项目分类营业额月对比"), sheet(510, "Tfm_ItemKindTurnoverMonthContrastSheet",
                                                    {{title("项目种类|编号"), text},
                                                     {title("项目种类|名称"), text},
                                                     {title("各月营业情况|12月"), money}}));
    const QMap<QString, Holds> days{{title("日期|日"), text},
                                    {title("日期|周"), text},
                                    {title("服务项目|洗剪吹|客数"), count},
                                    {title("服务项目|洗剪吹|业绩"), money}};
    all.insert(title("员工每日营业额"), sheet(511, "Tfm_EmployeeDayTurnoverMonthSheet", days));
    // A copy, so that the extra heading is asked of the shop's sheet only and the employee's sheet
    // keeps the shorter list.
    QMap<QString, Holds> shopDays = days;
    shopDays.insert(title("当日业绩|业绩"), money);
    all.insert(title("每日营业额"), sheet(512, "Tfm_DayTurnoverMonthSheet", shopDays));

    // The member and card lists.
    all.insert(title("会员卡操作记录"),
               {[] { openId(TfrmMemberCardOpLog::WindowId); },
                "TfrmMemberCardOpLog",
                {command(QStringLiteral("btnFind"))},
                QStringLiteral("btnExport"),
                {{title("会员卡号"), text}, {title("信用额度"), money}, {title("折扣"), count}},
                {},
                {QStringLiteral("UPDATE Member_CardInfo SET decCredit = 300")}});
    all.insert(
        title("积分操作明细"),
        {[] {
             // The bill code here is the one the seed inserts, so the window opens for the seeded
             // card. Both codes consist of digits only, which makes them good proof that text
             // stays text: 0012 must keep its zeros and the long card number its last digits.
             TfrmCentOperateDetailList::ShowOperations(
                 salonCard("select vhrMemberCardNO from CentOperateDetail where vhrBillCode = '0012'"), 0);
         },
         "TfrmCentOperateDetailList",
         {command(QStringLiteral("查询"))},
         QStringLiteral("btnExport"),
         {{title("单据号"), text}, {title("卡号"), text}, {title("积分"), count}, {title("累计积分"), count}},
         {},
         {QStringLiteral("INSERT INTO CentOperateDetail (vhrBillCode, vhrMemberCardNO, vhrMemberName, "
                         "vhrMemberCardType, intOpMode, vhrOpModeName, decOpCent, decCentSurplus, "
                         "dtmOpTime, vhrOpManName) VALUES ('0012', '6222021234567890123', '张三', "
                         "'金卡', 1, '积分调整', 120, 480, '2025-12-31 10:00:00', '管理员')")}});
    all.insert(
        title("会员消费记录"),
        {[] {
             // The card is chosen so that the checks can be met: its bill is accounted and has an
             // entry with a discounted total above zero, as a money column with nothing but zeros
             // fails. Of the bills that qualify, the latest one is taken.
             TfrmMemberCardSaleLog::ShowSaleLog(
                 salonCard("select a.vhrBuyerCardCode from Sale_Bill a join Sale_BillEntry b "
                           "on a.intID = b.intBillID where a.vhrBuyerCardCode <> '' and a.intIsAccount = 1 "
                           "and b.decDiscountTotal > 0 order by a.dtmFillDate desc limit 1"),
                 QString());
         },
         "TfrmMemberCardSaleLog",
         {lastDay(), command(QStringLiteral("查询"))},
         QStringLiteral("导出"),
         {{title("会员卡号"), text}, {title("数量"), count}, {title("折扣金额"), money}}});
    all.insert(title("顾客消费排行"),
               {[] { TfrmMemberRankinglist::ShowMemberRankingList(); },
                "TfrmMemberRankinglist",
                {lastDay(), command(QStringLiteral("提取数据"))},
                QStringLiteral("导出"),
                {{title("顾客编码"), text}, {title("消费金额"), money}, {title("消费次数"), count}}});

    all.insert(
        title("顾客图片记录"),
        {[] {
             // The same min(intID) as in the seed, so the window opens for the member who was
             // given the record. The remark 0012 tests that digits in a text column aren't turned
             // into a number.
             TfrmMemberImageLog::ShowImageLog(
                 TestSql::value(QStringLiteral("select min(intID) from Member_Info")).toInt(), QString());
         },
         "TfrmMemberImageLog",
         {},
         QStringLiteral("导出"),
         {{title("顾客"), text}, {title("消费日期"), text}, {title("说明"), text}},
         {},
         {QStringLiteral("INSERT INTO Member_Log (intMemberID, dtmRegDate, vhrImageRemark, vhrCreateMan, "
                         "dtmCreateTime) SELECT min(intID), '2025-12-31 00:00:00', '0012', '管理员', "
                         "'2025-12-31 10:00:00' FROM Member_Info")}});

    // The item and stock lists.
    all.insert(title("产品项目"), {[] { openId(402); },
                                   "TfrmProductItemList",
                                   {},
                                   QStringLiteral("导出"),
                                   {{title("编码"), text}, {title("名称"), text}, {title("零售价"), money}}});
    all.insert(title("销售出库明细表"), {[] { openId(417); },
                                         "TfQueryList",
                                         {},
                                         QStringLiteral("导出"),
                                         {{title("单据号"), text},
                                          {title("产品编码"), text},
                                          {title("数量"), count},
                                          {title("单价"), money},
                                          {title("金额"), money}}});
    // The same window class as the case before, told apart by its number. The year counts as a
    // plain number: it must carry no format, or it could show as 2,025.00.
    all.insert(
        title("销售出库统计表"),
        {[] { openId(418); },
         "TfQueryList",
         {},
         QStringLiteral("导出"),
         {{title("单据号"), text}, {title("数量"), count}, {title("金额"), money}, {title("年份"), count}}});
    all.insert(title("库存表"), {[] { openId(409); },
                                 "TfrmMaterialAmt",
                                 {},
                                 QStringLiteral("导出"),
                                 {{title("编码"), text}, {title("名称"), text}, {title("成本单价"), money}}});
    all.insert(title("库存统计表"),
               {[] { openId(424); },
                "TfrmMaterialAmtTotal",
                {},
                QStringLiteral("导出"),
                {{title("年份"), count}, {title("编码"), text}, {title("当月出库数"), count}}});
    all.insert(title("产品汇总"),
               {[] { openId(428); },
                "TfrmMaterialTotal",
                {},
                QStringLiteral("导出"),
                {{title("编码"), text}, {title("出库|数量"), count}, {title("出库|金额"), money}}});
    return all;
}

// The control of the window named so (object name, or caption without its
// accelerator), clicked or triggered; false when it has none.
bool runCommand(QWidget* window, const QString& name)
{
    // Only the ampersand goes; a letter in brackets stays. A caption 导出到Excel(&E) becomes
    // 导出到Excel(E), and that is how a case has to write it.
    const auto caption = [](QString text) { return text.remove(QLatin1Char('&')).trimmed(); };
    // Actions are tried before buttons and the first enabled match wins, so a name shared by both
    // triggers the action. Disabled ones are passed over, as a user couldn't use them either.
    for (QAction* a : window->findChildren<QAction*>())
        if (a->isEnabled() && (a->objectName() == name || caption(a->text()) == name)) {
            // This returns only when the command has ended. If it opens a modal dialog, that may
            // be much later, which is why exportThrough() runs commands outside its poll handler.
            a->trigger();
            return true;
        }
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isEnabled() && (b->objectName() == name || caption(b->text()) == name)) {
            b->click();
            return true;
        }
    return false;
}

// A shown grid of the window with rows.
bool showsRows(QWidget* window)
{
    // Hidden grids, such as those on a page that is not in front, don't count, so their rows can't
    // start the export too early.
    for (QTableView* view : window->findChildren<QTableView*>())
        if (view->isVisible() && view->model() && view->model()->rowCount() > 0)
            return true;
    return false;
}

// Turns positions counted from zero into a sheet reference. Letters have no zero digit, hence the
// c - 1 in each round: column 27 starts with c = 28, gives B, goes on with c = 27 / 26 = 1, gives
// A and ends, so column 27 in row 4 is AB5.
QString cellName(int column, int row)
{
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

// The number formats that pass as money. Each shows at least two decimals; the longer ones let up
// to four appear where the value has them.
const QStringList kMoneyFormats{QStringLiteral("0.00"), QStringLiteral("#,##0.00"), QStringLiteral("0.00##"),
                                QStringLiteral("#,##0.00##")};

// Money as a text export writes it: two decimals, grouped or not.
const QRegularExpression kMoneyText(QStringLiteral("^-?\\d{1,3}(,?\\d{3})*\\.\\d{2}$"));

} // namespace

// One test function run over a table of windows. The salon is made once in initTestCase(), while
// init() starts a program on it for each row and cleanup() ends it. Each row seeds its data,
// drives the window through exportThrough() and then reads the exported file back to check the
// columns.
class tst_GridExports : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void moneyLeavesAsNumbers_data();
    void moneyLeavesAsNumbers();

private:
    // Opens the window, does its steps and exports its grid into the file;
    // false when it did not come to the export.
    bool exportThrough(const ExportCase& c, const QString& file, TGridExport::Format format);

    // Holds the salon file and is removed with this object. It is declared before m_program, so it
    // outlives the program that has the file open.
    QTemporaryDir m_salonDir;
    QString m_salon;
    std::unique_ptr<StartedProgram> m_program;
};

void tst_GridExports::initTestCase()
{
    // Two weeks of a salon's business ending on 2025-12-31, the program's
    // today.
    m_salon = m_salonDir.filePath(QStringLiteral("salon.mdb"));
    Bench::MakeFigureSalon(m_salon);
    // Set before the first program starts, so each row of the test sees the same moment, the
    // evening of the last day with data.
    TRunDateTime::SetLocalClock([] { return QDateTime(QDate(2025, 12, 31), QTime(20, 0)); });
}

void tst_GridExports::init()
{
    // Asked for again before each row, because Qt Test drops such patterns when a test function
    // ends. A warning that matches makes the row fail even if the file itself would pass.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("has no kind")));
    m_program = std::make_unique<StartedProgram>();
    QVERIFY(m_program->Start(m_salon));
}

void tst_GridExports::cleanup()
{
    // The chooser set in exportThrough() refers to that call's arguments, which no longer exist
    // here, so it is taken out before the program is ended.
    TGridExport::SetFileChooser({});
    m_program.reset();
}

// Opening a window may block until it closes, so the work is done from a timer started beforehand.
// Each tick takes at most one move forward: find the window, hand over a dialog, start the next
// step, wait for rows, export, and last close the window. Closing it lets a blocked open() return.
bool tst_GridExports::exportThrough(const ExportCase& c, const QString& file, TGridExport::Format format)
{
    // Stands in for the file dialog: it fills in the name and format and answers true, as if the
    // user had accepted.
    TGridExport::SetFileChooser([&](QWidget*, QString& name, TGridExport::Format& chosen) {
        name = file;
        chosen = format;
        return true;
    });
    QList<QWidget*> before;
    // Windows already on the screen are noted, so that one of them is not taken for the window
    // this case opens.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            before << w;
    // Turns null by itself if the window is destroyed, so the queued actions can check it before
    // they touch the window.
    QPointer<QWidget> window;
    int step = 0;
    int ticks = 0;
    bool exported = false;
    bool done = false;
    // True from the moment an action is queued until it has returned, including the time it spends
    // in a dialog's event loop. It keeps the next step from starting inside the one before.
    bool busy = false;
    // Guarded pointers, because a new dialog may get the address of a deleted one. A plain pointer
    // would make it look already handled, and the case would hang on it.
    QList<QPointer<QWidget>> seen;
    QTimer poll;
    poll.setInterval(20);
    QElapsedTimer clock;
    clock.start();
    connect(&poll, &QTimer::timeout, this, [&] {
        if (done)
            return;
        // A window that never comes to its export fails the case, and what
        // it left open closes.
        if (clock.elapsed() > 60000) {
            qWarning("the window did not come to its export");
            // Marks the run as over without an export. The timer for leftovers then rejects the
            // modal dialogs, which frees an open() that is still waiting on one.
            done = true;
            poll.stop();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!window) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (!window && w->isVisible() && !before.contains(w) && w->inherits(c.windowClass))
                    window = w;
            if (window) {
                // The count starts anew, so the time it took for the window to appear doesn't
                // shorten the wait for its rows.
                ticks = 0;
                if (qEnvironmentVariableIsSet("KORVANE_EXPORT_TRACE"))
                    qWarning("window %s %s", window->metaObject()->className(),
                             qPrintable(window->windowTitle()));
            }
        }
        // A dialog on the way to the window or one a step opened, looked at
        // once.
        if (modal && modal != window && !seen.contains(modal)) {
            // This block stands before the test of busy on purpose: a dialog opened by a step
            // comes up while that step is still running, and the step can't end until the dialog
            // is answered.
            seen << modal;
            if (qEnvironmentVariableIsSet("KORVANE_EXPORT_TRACE"))
                qWarning("dialog %s %s", modal->metaObject()->className(), qPrintable(modal->windowTitle()));
            // Run from the event loop and not within this handler, as the answer may open a
            // further dialog. With the dialog as context the call is dropped if the dialog is gone
            // by then.
            if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && c.inDialog)
                QTimer::singleShot(0, dialog, [&c, dialog] { c.inDialog(dialog); });
            return;
        }
        if (!window || busy)
            return;
        ++ticks;
        // Runs an action after this handler has returned. Called directly, a command that opens a
        // modal dialog would keep the handler from ending, and the poll is needed to answer that
        // dialog.
        const auto later = [&](const std::function<void()>& action) {
            busy = true;
            QTimer::singleShot(0, this, [&busy, action] {
                action();
                busy = false;
            });
        };
        // A dialog that was handed over and is still open: nothing more is done to the window
        // until it has closed.
        if (modal && modal != window)
            return;
        if (step < c.steps.size()) {
            // A copy, since the action runs after this call has ended. The counter moves on at
            // once, so a step is never started twice.
            const Step next = c.steps.at(step++);
            later([&window, next] {
                if (window)
                    next(window);
            });
            return;
        }
        // The rows come, read at once or in the background.
        if (!exported && !showsRows(window) && ticks < 500)
            return;
        // Reached when a visible grid has rows or after 500 ticks, at least 500 x 20 ms = 10
        // seconds. The export is tried even without rows, so that an empty grid fails on its
        // missing file or rows and doesn't use up the whole time limit.
        if (!exported) {
            exported = true;
            later([&window, &c] {
                if (window && !runCommand(window, c.exportCommand))
                    qWarning("no command %s", qPrintable(c.exportCommand));
            });
            return;
        }
        // Comes on a later tick than the export, because busy holds the poll back until the export
        // command has returned. The file is written by then if the command writes it before
        // returning.
        done = true;
        poll.stop();
        // KORVANE_SCREENSHOTS=folder keeps a picture of each window.
        if (const QString shots = qEnvironmentVariable("KORVANE_SCREENSHOTS"); !shots.isEmpty())
            window->grab().save(
                QStringLiteral("%1/export-%2.png")
                    .arg(shots, QString::fromUtf8(QTest::currentDataTag()).replace(' ', '-')));
        // Set just before closing, so that a question asked on the way out is answered with No and
        // doesn't keep the window open.
        m_program->Messages().setDefaultAnswer(IMessenger::No);
        // A dialog is ended with reject(), which also ends the exec() it may be running in.
        if (auto* dialog = qobject_cast<QDialog*>(window.data()))
            dialog->reject();
        else
            window->close();
    });
    poll.start();
    // What the window leaves open on its way back (a list it was opened
    // from) closes too.
    QTimer leftovers;
    leftovers.setInterval(50);
    connect(&leftovers, &QTimer::timeout, this, [&] {
        if (!done)
            return;
        // One dialog each 50 ms, the active one first, so nested dialogs close from the inside
        // out.
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    leftovers.start();
    // Both timers already run here. For a modal window this returns after the whole case has been
    // played through, for another one straight away; the wait below covers the second kind.
    c.open();
    if (!QTest::qWaitFor([&] { return done; }, 60000))
        return false;
    // The run also counts as done when the poll gives up, so it is the file that tells whether the
    // export took place.
    return QFile::exists(file);
}

void tst_GridExports::moneyLeavesAsNumbers_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("format");
    // Each window is exported as a workbook, since only there can numbers and text be told apart
    // by how they are stored. Two rows for the text formats follow, with tags of their own.
    for (auto it = cases().cbegin(); it != cases().cend(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key() << int(TGridExport::Excel);
    QTest::newRow("工资管理 csv") << QStringLiteral("工资管理") << int(TGridExport::Csv);
    QTest::newRow("员工提成明细表 text") << QStringLiteral("员工提成明细表") << int(TGridExport::Text);
}

void tst_GridExports::moneyLeavesAsNumbers()
{
    QFETCH(QString, window);
    QFETCH(int, format);
    // value() returns a copy, and binding it to a const reference keeps it alive to the end of the
    // function. The timers in exportThrough() refer to it all that time.
    const ExportCase& c = cases().value(window);
    // The program has been started by init() and the window isn't open yet, so the window reads
    // the seeded rows when it loads.
    for (const QString& statement : c.seed)
        TestSql::exec(statement);
    // A new folder for each row, so a file found there can only come from this export.
    QTemporaryDir dir;
    const QString file =
        dir.filePath(QStringLiteral("grid.") + TGridExport::Extension(TGridExport::Format(format)));
    QVERIFY2(exportThrough(c, file, TGridExport::Format(format)), "the grid was not exported");
    // KORVANE_SCREENSHOTS=folder keeps the file beside the pictures.
    if (const QString shots = qEnvironmentVariable("KORVANE_SCREENSHOTS"); !shots.isEmpty()) {
        const QString kept = QStringLiteral("%1/export-%2.%3")
                                 .arg(shots, QString::fromUtf8(QTest::currentDataTag()).replace(' ', '-'),
                                      QFileInfo(file).suffix());
        // QFile::copy() doesn't overwrite, so the picture folder would otherwise keep the file of
        // an earlier run.
        QFile::remove(kept);
        QFile::copy(file, kept);
    }

    QList<QStringList> rows;
    QMap<QString, QString> formats;
    if (format == TGridExport::Excel) {
        // By the cells' references: a row the grid leaves empty is not in
        // the sheet.
        const QMap<QString, QString> cells = ReadXlsxCells(file);
        static const QRegularExpression reference(QStringLiteral("^([A-Z]+)(\\d+)$"));
        for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
            const QRegularExpressionMatch m = reference.match(it.key());
            if (!m.hasMatch())
                continue;
            // The reverse of cellName(): the letters are read as digits from 1 to 26, so AB gives
            // 1 x 26 + 2 = 28, a count from one. That is why the cell is stored at column - 1,
            // here 27.
            int column = 0;
            for (const QChar letter : m.captured(1))
                column = column * 26 + (letter.unicode() - u'A' + 1);
            const int row = m.captured(2).toInt() - 1;
            // The cells come in the order of their references as text, where A10 stands before A2,
            // so rows and columns are filled up with blanks as far as needed. Cells absent from
            // the sheet stay empty strings.
            while (rows.size() <= row)
                rows << QStringList();
            while (rows[row].size() < column)
                rows[row] << QString();
            rows[row][column - 1] = it.value();
        }
        formats = ReadXlsxNumberFormats(file);
    } else {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(f.readAll());
        // A byte order mark left in place would become part of the first title, and a search for
        // that column would fail.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        const QChar separator = format == TGridExport::Csv ? QLatin1Char(',') : QLatin1Char('\t');
        for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            // Money grouped in thousands stands quoted in a CSV line.
            QStringList cells;
            QString cell;
            bool quoted = false;
            for (const QChar ch : line) {
                // Quotes switch the separator off and are not kept: the line "1,234.50",5 gives
                // the two cells 1,234.50 and 5.
                if (ch == QLatin1Char('"'))
                    quoted = !quoted;
                else if (ch == separator && !quoted) {
                    cells << cell;
                    cell.clear();
                } else
                    cell += ch;
            }
            // The last cell has no separator behind it, so it is added here.
            rows << (cells << cell);
        }
    }
    // The first row holds the titles, so a grid with data has at least two.
    QVERIFY2(rows.size() >= 2, "the export holds no row");
    const QStringList titles = rows.first();
    QVERIFY2(!c.columns.isEmpty(),
             qPrintable(QStringLiteral("columns: ") + titles.join(QLatin1Char(',')) +
                        QStringLiteral("; first row: ") + rows.at(1).join(QLatin1Char(','))));
    for (auto it = c.columns.cbegin(); it != c.columns.cend(); ++it) {
        const qsizetype column = titles.indexOf(it.key());
        QVERIFY2(column >= 0,
                 qPrintable(QStringLiteral("no column ") + it.key() + " in " + titles.join(',')));
        int filled = 0;
        bool someMoney = false;
        for (int r = 1; r < rows.size(); ++r) {
            // A row shorter than the title row gives an empty string here, the same as a blank
            // cell.
            const QString cell = rows.at(r).value(column);
            if (cell.isEmpty())
                continue;
            // Blank cells are allowed, but the count makes sure that not all are; a column without
            // any value would otherwise pass without a single check.
            ++filled;
            const QString where = it.key() + QStringLiteral(" row ") + QString::number(r) + ": " + cell;
            if (format != TGridExport::Excel) {
                // Both 1,234.50 and 1234.50 pass, while 12.5 and 12 fail for want of two decimals.
                if (it.value() == Holds::Money)
                    QVERIFY2(kMoneyText.match(cell).hasMatch(), qPrintable(where));
                continue;
            }
            // The title row is row 0, so r is the position in the sheet as well: column 2 with r =
            // 1 is cell C2.
            const QString numberFormat = formats.value(cellName(int(column), r));
            switch (it.value()) {
            case Holds::Money:
                // Number cells are read back with a # in front, as in #120.5, and text cells
                // without it. This mark is what tells 12 stored as a number from 12 stored as
                // text.
                QVERIFY2(cell.startsWith(QLatin1Char('#')), qPrintable(where + " is not a number"));
                QVERIFY2(kMoneyFormats.contains(numberFormat),
                         qPrintable(where + " shows as " + numberFormat));
                // The mark is cut off before the conversion. One amount other than zero in the
                // column is enough; #0 leaves the flag as it was.
                someMoney = someMoney || cell.mid(1).toDouble() != 0;
                break;
            case Holds::Count:
                QVERIFY2(cell.startsWith(QLatin1Char('#')), qPrintable(where + " is not a number"));
                QVERIFY2(numberFormat.isEmpty(), qPrintable(where + " shows as " + numberFormat));
                break;
            case Holds::Text:
                QVERIFY2(!cell.startsWith(QLatin1Char('#')), qPrintable(where + " is a number"));
                break;
            }
        }
        QVERIFY2(filled > 0, qPrintable(it.key() + QStringLiteral(" is empty in every row")));
        // Zeros in every row have the right format but would also come out if the figures had not
        // been worked out, so they don't count as proof.
        if (format == TGridExport::Excel && it.value() == Holds::Money)
            QVERIFY2(someMoney, qPrintable(it.key() + QStringLiteral(" holds no money")));
    }
    // The text exports carry no number formats, so the rows of a mixed column can be checked in
    // the workbook only.
    if (c.mixedColumn.isEmpty() || format != TGridExport::Excel)
        return;
    const qsizetype column = titles.indexOf(c.mixedColumn);
    QVERIFY(column >= 0);
    for (auto it = c.mixedRows.cbegin(); it != c.mixedRows.cend(); ++it) {
        int row = 1;
        // The label is compared with whole cells of the row, in whichever column it stands. The
        // search begins below the titles and takes the first row that has it.
        while (row < rows.size() && !rows.at(row).contains(it.key()))
            ++row;
        QVERIFY2(row < rows.size(), qPrintable(QStringLiteral("no row ") + it.key()));
        const QString cell = rows.at(row).value(column);
        const QString numberFormat = formats.value(cellName(int(column), row));
        const QString where =
            it.key() + QStringLiteral(": ") + cell + QStringLiteral(" shown as ") + numberFormat;
        QVERIFY2(cell.startsWith(QLatin1Char('#')), qPrintable(where));
        // The kind decides on the format alone, as both kinds must be numbers: money needs one of
        // the money formats, a count must have none.
        QVERIFY2(it.value() == Holds::Money ? kMoneyFormats.contains(numberFormat) : numberFormat.isEmpty(),
                 qPrintable(where));
    }
}

KORVANE_TEST_SCREEN(tst_GridExports, 1024, 768)
KORVANE_TEST_MAIN(tst_GridExports)

} // namespace tst_GridExports_unit

#include "tst_GridExports.moc"
