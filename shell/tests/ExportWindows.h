/*
 * Describes each export window as an ExportCase and drives one at a time by timers. ExportCases
 * builds the cases from small Step makers, with report and sheet filling in what the coded reports
 * and the statistic sheets share. RunWindowCase reads only open, windowClass, steps and inDialog:
 * the caller runs the seed first, passes the export command as lastCommand if it wants it run, and
 * looks at the columns itself. A 20 ms poll finds the window, answers dialogs, runs the steps
 * singly and closes the window, which also works while open() blocks in a modal loop.
 */
#pragma once

// The windows that offer the grid export, each with the way the manager
// comes to its figures on a salon's data, and a runner that opens one, does
// its steps and waits for its rows. Shared by the tests that go through
// every such window.
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestSql.h"
#include "shell/tests/OfferedWindows.h"

#include "cards/ui/frmCentOperateDetailList.h"
#include "cards/ui/frmMemberCardOpLog.h"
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
#include <QPointer>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace ExportWindows {

// The seeds below spell this day out as '2025-12-31' and the month sheets name their 12月 column,
// so a change of day has to reach those too.
inline const QDate kLastDay(2025, 12, 31);

// What a column of the export holds.
enum class Holds
{
    Money,
    Count,
    // Codes stay text even when they are all digits: as a number, '0012' would become 12 and a
    // 19-digit card number would lose its last digits in a double.
    Text
};

using Step = std::function<void(QWidget* window)>;

// A window with its export: how it opens and its class, what is done in it
// before the export (in turn, each once the one before has ended), the
// export command, the columns looked at by their titles, and what is done
// in a dialog that comes up on the way.
struct ExportCase
{
    // May return at once or block until the window closes, as a modal dialog's exec() does;
    // RunWindowCase copes with both.
    std::function<void()> open;
    // Compared through QObject::inherits, so it is the full class name of the meta-object, and a
    // derived class matches as well. A name that matches nothing leaves the runner waiting until
    // its time is up.
    const char* windowClass;
    QList<Step> steps;
    QString exportCommand;
    QMap<QString, Holds> columns;
    // Called once for each new modal QDialog, whatever its class, so the function has to test for
    // the classes it knows. This field and those after it have defaults: a case may end its braces
    // early, but must write {} for a field it skips, as 经营状况 does for two.
    std::function<void(QDialog*)> inDialog = {};
    // Statements run on the salon before the window opens.
    QStringList seed = {};
    // Rows whose cell under the column holds what they say, by the text
    // in their first text column: for a column that mixes kinds.
    QString mixedColumn = {};
    // In 经营状况 the column 统计值 holds money in the row 现金消费： but a count in 总 客 数：. The keys are
    // written with the inner spaces and the full-width colon.
    QMap<QString, Holds> mixedRows = {};
};

inline bool runCommand(QWidget* window, const QString& name);

// The window's command named so.
inline Step command(const QString& name)
{
    return [name](QWidget* window) {
        // A missing command only warns: the runner still takes the next step and then waits for
        // rows.
        if (!runCommand(window, name))
            qWarning("no command %s", qPrintable(name));
    };
}

// Every date box of the window shows the day: the last of the salon's
// business.
inline Step lastDay()
{
    // Reaches nested boxes too, so a from and a to box both get the day and the range is that
    // single day.
    return [](QWidget* window) {
        for (QDateEdit* edit : window->findChildren<QDateEdit*>())
            edit->setDate(kLastDay);
    };
}

// The window's check box named so, ticked or not.
inline Step tick(const QString& name, bool on)
{
    return [name, on](QWidget* window) {
        if (auto* box = window->findChild<QCheckBox*>(name))
            box->setChecked(on);
        else
            qWarning("no check box %s", qPrintable(name));
    };
}

// A member card of the salon that the query finds.
inline QString salonCard(const char* sql)
{
    return TestSql::value(QString::fromUtf8(sql)).toString();
}

inline void openId(int id)
{
    // The login names a right to this id alone, and each call logs in anew. A refusal is only a
    // warning, after which the runner finds no window and waits out its time.
    LogInWithRightsTo({{id, QString()}});
    QString message;
    if (!dmSystemWin->OpenWindow(id, message))
        qWarning("window %d did not open: %s", id, qPrintable(message));
}

// A coded report: the days chosen, 查找, then its 导出.
inline ExportCase report(std::function<void()> open, const char* windowClass, const Step& dates,
                         QMap<QString, Holds> columns)
{
    // dates is copied into the steps, so one step serves many cases. It comes before btnFind
    // because the query has to see the chosen days.
    return {std::move(open),
            windowClass,
            {dates, command(QStringLiteral("btnFind"))},
            QStringLiteral("TBtnExport"),
            std::move(columns)};
}

// A statistic sheet: 提取数据, then 导出表格.
inline ExportCase sheet(int id, const char* windowClass, const Step& dates, QMap<QString, Holds> columns)
{
    // The id alone tells sheets of one class apart: 513 and 514 both show
    // Tfm_DayEmployeeTurnoverSheet.
    return {[id] { openId(id); },
            windowClass,
            {dates, command(QStringLiteral("Btn_Total"))},
            QStringLiteral("Btn_ExportSheet"),
            std::move(columns)};
}

// Every window that offers the grid export, by its name, with the days it
// is asked for chosen by the step given.
inline QMap<QString, ExportCase> ExportCases(const Step& dates)
{
    // Keyed by window name: a second insert under the same name would replace the first, so 员工提成明细
    // (id 212) and 员工提成明细表 (a coded report) must stay different. Walking the map goes by key
    // order, not by the order written here.
    QMap<QString, ExportCase> all;
    constexpr Holds money = Holds::Money;
    constexpr Holds count = Holds::Count;
    constexpr Holds text = Holds::Text;
    const auto title = [](const char* t) { return QString::fromUtf8(t); };

    // dates has no part here: the wage period is set in a dialog instead, which inDialog answers.
    all.insert(title("工资管理"), {[] { openId(205); },
                                   "TfrmEmployeeWage",
                                   {command(QStringLiteral("mnuCalcAll"))},
                                   QStringLiteral("导出到Excel(E)"),
                                   {{title("年份"), count},
                                    {title("月份"), count},
                                    {title("员工编码"), text},
                                    {title("员工姓名"), text},
                                    {title("会员卡提成"), money},
                                    {title("项目提成"), money},
                                    {title("合计"), money}},
                                   [](QDialog* dialog) {
                                       // Each dialog arrives in a call of its own, so the two are
                                       // told apart by class. A dialog of another class is left
                                       // open and holds up the steps that follow.
                                       if (auto* period = qobject_cast<TfrmWageAccountPeriod*>(dialog)) {
                                           period->edtYear->setValue(kLastDay.year());
                                           // Combo box indexes start at 0, so month 12 gives index
                                           // 11; this counts on January being the first item.
                                           period->cbMonth->setCurrentIndex(kLastDay.month() - 1);
                                           period->btnOK->click();
                                       } else if (auto* calc = qobject_cast<TfrmEmployeeWageCalc*>(dialog))
                                           calc->btnCalc->click();
                                   }});
    all.insert(title("员工业绩汇总表"), {[] { openId(210); },
                                         "TfrmEmpSaleTotal",
                                         {dates, command(QStringLiteral("btnFind"))},
                                         QStringLiteral("btnExport"),
                                         {{title("项目(服务、产品)"), text},
                                          {title("单数"), count},
                                          {title("业绩"), money},
                                          {title("提成额"), money}}});
    all.insert(title("经营状况"), {[] { openId(610); },
                                   "TfrmSaleStatus",
                                   {dates, command(QStringLiteral("btnRef"))},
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
             // Goes through the report list instead of openId, with a login for 605, the
             // FiPurviewID of the seeded report 900. FiColIndex follows the order of the report's
             // select: index 0 is vhrBillCode under 单据号, 2 is decDiscountTotal under 折后合计 with
             // #,##0.00, 3 is decSaleTotal under 消费合计 with 0.00. dates is not used.
             LogInWithRightsTo({{605, QString()}});
             TfrmReportList::ShowReports(605);
         },
         "TfrmReport",
         {},
         QStringLiteral("TBtnExport"),
         {{title("单据号"), text}, {title("折后合计"), money}, {title("消费合计"), money}},
         [](QDialog* dialog) {
             // inherits compares whole class names, so the name TfrmReportList does not match the
             // awaited TfrmReport; the list comes here as a dialog on the way.
             if (auto* list = qobject_cast<TfrmReportList*>(dialog)) {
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
                                       {dates, command(QStringLiteral("Btn_GetDetails"))},
                                       QStringLiteral("Btn_ExportData"),
                                       {{title("单据号"), text},
                                        {title("员工"), text},
                                        {title("项目业绩/充值金额"), money},
                                        {title("提成|金额"), money}}});
    all.insert(title("员工项目业绩汇总表"), {[] { openId(517); },
                                             "Tfm_EmployeeItemTurnoverTotal",
                                             {dates, command(QStringLiteral("Btn_GetTotal"))},
                                             QStringLiteral("Btn_Export"),
                                             {{title("项目编号"), text}, {title("项目名称"), text}}});

    // The coded reports.
    all.insert(title("前台收银汇总表"),
               report(&TfrmRB_SaleBillTotal::Execute, "TfrmRB_SaleBillTotal", dates,
                      {{title("单据号"), text}, {title("折后合计"), money}, {title("现金收入"), money}}));
    // Execute is itself the open function, so nothing here logs in first as openId does; the login
    // current at that time applies.
    all.insert(title("前台收银每日汇总表"),
               report(&TfrmRB_SaleBillTotalByDay::Execute, "TfrmRB_SaleBillTotalByDay", dates,
                      {{title("消费合计"), money}, {title("折后合计"), money}}));
    all.insert(title("收入明细表"), report(&TfrmRB_RevenueEntry::Execute, "TfrmRB_RevenueEntry", dates,
                                           {{title("单据号"), text},
                                            {title("数量"), count},
                                            {title("金额"), money},
                                            {title("现金收入"), money}}));
    all.insert(title("收入统计表"), report(&TfrmRB_RevenueTotal::Execute, "TfrmRB_RevenueTotal", dates,
                                           {{title("现金收入"), money}, {title("卡内消费"), money}}));
    all.insert(title("前台项目、产品汇总表"),
               report(&TfrmRB_SaleItemTotal::Execute, "TfrmRB_SaleItemTotal", dates,
                      {{title("数量"), count}, {title("金额"), money}, {title("折后金额"), money}}));
    all.insert(title("前台项目、产品分类汇总表"),
               report(&TfrmRB_SaleItemTypeTotal::Execute, "TfrmRB_SaleItemTypeTotal", dates,
                      {{title("金额"), money}, {title("折后金额"), money}}));
    all.insert(title("员工提成明细表"),
               report(&TfrmRB_EmpGainEntry::Execute, "TfrmRB_EmpGainEntry", dates,
                      {{title("单据号"), text}, {title("业绩"), money}, {title("提成金额"), money}}));
    all.insert(title("员工提成统计表"), report(&TfrmRB_EmpGainTotal::Execute, "TfrmRB_EmpGainTotal", dates,
                                               {{title("员工编码"), text},
                                                {title("数量"), count},
                                                {title("提成金额"), money},
                                                {title("业绩"), money}}));
    all.insert(title("店内收、支明细表"), report(&TfrmRB_ExpenseEntry::Execute, "TfrmRB_ExpenseEntry", dates,
                                                 {{title("单据号"), text}, {title("收、支金额"), money}}));
    all.insert(title("店内收、支项目汇总表"),
               report(&TfrmRB_ExpenseItemTotal::Execute, "TfrmRB_ExpenseItemTotal", dates,
                      {{title("收、支项目"), text}, {title("收、支金额"), money}}));
    all.insert(title("存、取款明细表"),
               report(&TfrmRB_MemberMoneyInOut::Execute, "TfrmRB_MemberMoneyInOut", dates,
                      {{title("会员卡号"), text}, {title("充值金额"), money}, {title("实收金额"), money}}));
    all.insert(title("会员卡历史记录"), report(&TfrmRB_MemberHistory::Execute, "TfrmRB_MemberHistory", dates,
                                               {{title("会员卡号"), text}, {title("折后金额"), money}}));
    ExportCase cards =
        report(&TfrmRB_MemberStat::Execute, "TfrmRB_MemberStat", dates,
               {{title("会员卡号"), text}, {title("余额"), money}, {title("剩余次数"), count}});
    // Goes in front, so the steps are untick chkCreateTime, set the days, btnFind; appended, it
    // would come after the query had already been started.
    cards.steps.prepend(tick(QStringLiteral("chkCreateTime"), false));
    all.insert(title("会员卡统计表"), cards);
    all.insert(title("积分兑换明细表"), report([] { openId(804); }, "TfrmRB_CentConvertGiftEntry", dates,
                                               {{title("会员卡号"), text}, {title("兑换积分"), count}}));
    all.insert(title("积分兑换汇总表"), report([] { openId(805); }, "TfrmRB_CentConvertGiftTotal", dates,
                                               {{title("兑换产品"), text}, {title("兑换积分"), count}}));
    all.insert(title("会员卡类型统计"),
               report([] { openId(319); }, "TfrmRB_CardTypeSum", dates,
                      {{title("卡类型编码"), text}, {title("剩余金额"), money}, {title("有效卡数"), count}}));

    // The statistic sheets.
    const QMap<QString, Holds> turnover{{title("员工|姓名"), text},
                                        {title("员工|工种"), text},
                                        {title("服务项目|洗剪吹|客数"), count},
                                        {title("服务项目|洗剪吹|业绩"), money},
                                        {title("服务项目|洗剪吹|提成"), money}};
    all.insert(title("员工营业额日报"), sheet(513, "Tfm_DayEmployeeTurnoverSheet", dates, turnover));
    all.insert(title("员工营业额月报"), sheet(514, "Tfm_DayEmployeeTurnoverSheet", dates, turnover));
    all.insert(title("员工营业额月对比"), sheet(509, "Tfm_EmployeeMonthTurnoverContrastSheet", dates,
                                                {{title("员工|编号"), text},
                                                 {title("各月营业情况|12月"), money},
                                                 {title("各月营业情况|总计"), money}}));
    all.insert(title("项目分类营业额月对比"), sheet(510, "Tfm_ItemKindTurnoverMonthContrastSheet", dates,
                                                    {{title("项目种类|编号"), text},
                                                     {title("项目种类|名称"), text},
                                                     {title("各月营业情况|12月"), money}}));
    const QMap<QString, Holds> days{{title("日期|日"), text},
                                    {title("日期|周"), text},
                                    {title("服务项目|洗剪吹|客数"), count},
                                    {title("服务项目|洗剪吹|业绩"), money}};
    all.insert(title("员工每日营业额"), sheet(511, "Tfm_EmployeeDayTurnoverMonthSheet", dates, days));
    // A copy to extend: 512 is looked at in the columns of 511 and one more, while days stays as
    // it was.
    QMap<QString, Holds> shopDays = days;
    shopDays.insert(title("当日业绩|业绩"), money);
    all.insert(title("每日营业额"), sheet(512, "Tfm_DayTurnoverMonthSheet", dates, shopDays));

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
             // The card is looked up here, when the window opens, so the row seeded under bill
             // code 0012 is already there. Looked up while the map is built, it would still be
             // missing.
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
             // Takes the card of the newest bill that has a card, has intIsAccount 1, is not
             // backed out and has an entry with a discounted total above 0. coalesce lets a null
             // intBackOut count as 0.
             TfrmMemberCardSaleLog::ShowSaleLog(
                 salonCard("select a.vhrBuyerCardCode from Sale_Bill a join Sale_BillEntry b "
                           "on a.intID = b.intBillID where a.vhrBuyerCardCode <> '' and a.intIsAccount = 1 "
                           "and coalesce(a.intBackOut, 0) = 0 and b.decDiscountTotal > 0 "
                           "order by a.dtmFillDate desc limit 1"),
                 QString());
         },
         "TfrmMemberCardSaleLog",
         {dates, command(QStringLiteral("查询"))},
         QStringLiteral("导出"),
         {{title("会员卡号"), text}, {title("数量"), count}, {title("折扣金额"), money}}});
    all.insert(title("顾客消费排行"),
               {[] { TfrmMemberRankinglist::ShowMemberRankingList(); },
                "TfrmMemberRankinglist",
                {dates, command(QStringLiteral("提取数据"))},
                QStringLiteral("导出"),
                {{title("顾客编码"), text}, {title("消费金额"), money}, {title("消费次数"), count}}});

    all.insert(
        title("顾客图片记录"),
        {[] {
             // The seed picks its member by the same min(intID), so the picture record it adds
             // belongs to the member shown. Both have to change together.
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
    // 417 and 418 both open TfQueryList, so the id alone decides what it lists. 年份 is a count
    // because a year is a plain number, not an amount.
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
inline bool runCommand(QWidget* window, const QString& name)
{
    // Only the & goes: 导出到Excel(&E) becomes 导出到Excel(E), with the letter in brackets still there,
    // so a name has to be written with it.
    const auto caption = [](QString text) { return text.remove(QLatin1Char('&')).trimmed(); };
    // Actions come before buttons and the first match wins. Disabled ones are passed over, so a
    // command not yet enabled counts as absent; visibility is not checked, which lets a menu entry
    // be reached without opening its menu.
    for (QAction* a : window->findChildren<QAction*>())
        if (a->isEnabled() && (a->objectName() == name || caption(a->text()) == name)) {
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
inline bool showsRows(QWidget* window)
{
    // Invisible grids, as on a tab not shown, do not count, and one grid with rows is enough.
    for (QTableView* view : window->findChildren<QTableView*>())
        if (view->isVisible() && view->model() && view->model()->rowCount() > 0)
            return true;
    return false;
}

// Opens the case's window and does its steps (each once the one before has
// ended, answering the dialogs on the way), waits for its rows, runs the
// last command when one is named, then calls atEnd on the window (after
// KORVANE_SCREENSHOTS=folder kept a picture of it as <picture>-<row>.png)
// and closes it with what it left open. False when the window did not come
// to its end within a minute.
inline bool RunWindowCase(const ExportCase& c, const QString& lastCommand, ScriptedMessenger& messages,
                          const QString& picture, const std::function<void(QWidget*)>& atEnd = {})
{
    // Windows already on screen are remembered, so one of the same class left from before is not
    // taken for the new one.
    QList<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            before << w;
    QPointer<QWidget> window;
    int step = 0;
    int ticks = 0;
    bool last = false;
    bool done = false;
    bool busy = false;
    // Entries turn null when their dialog is deleted, so a new dialog at the same address still
    // counts as unseen.
    QList<QPointer<QWidget>> seen;
    // Receiver of the posted actions and the timer handlers. Declared after the variables they
    // capture, it is destroyed before them, so nothing still queued runs on dead locals after the
    // return.
    QObject context;
    QTimer poll;
    poll.setInterval(20);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&poll, &QTimer::timeout, &context, [&] {
        if (done)
            return;
        // A window that never comes to its end fails the case, and what it
        // left open closes.
        if (clock.elapsed() > 60000) {
            qWarning("the window did not come to its end");
            // The clock started before open(), so this also covers a case whose window never
            // appeared. done lets the leftovers timer reject the modal dialogs still open.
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
                // If the window is deleted and another of its class appears, that one is taken and
                // gets the full wait for rows; step is not set back.
                ticks = 0;
                if (qEnvironmentVariableIsSet("KORVANE_EXPORT_TRACE"))
                    qWarning("window %s %s", window->metaObject()->className(),
                             qPrintable(window->windowTitle()));
            }
        }
        // A dialog on the way to the window or one a step opened, looked at
        // once.
        if (modal && modal != window && !seen.contains(modal)) {
            // Marked before it is answered, since further ticks come while the dialog is up and
            // would otherwise answer it again.
            seen << modal;
            if (qEnvironmentVariableIsSet("KORVANE_EXPORT_TRACE"))
                qWarning("dialog %s %s", modal->metaObject()->className(), qPrintable(modal->windowTitle()));
            // Posted, not called: a QTimer does not fire again while its own handler is running,
            // so an answer that opened another modal dialog from here would stop the poll. With
            // dialog as the context, the call is dropped if the dialog goes first.
            if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && c.inDialog)
                QTimer::singleShot(0, dialog, [&c, dialog] { c.inDialog(dialog); });
            return;
        }
        // Dialogs are dealt with above this test, so one opened by a running step is answered
        // while busy holds back the next step.
        if (!window || busy)
            return;
        // At 20 ms a tick, the 500 allowed below are about 10 seconds, counted from finding the
        // window and not while an action runs. After that the case goes on without rows, so an
        // empty grid does not hold it up.
        ++ticks;
        const auto later = [&](const std::function<void()>& action) {
            busy = true;
            QTimer::singleShot(0, &context, [&busy, action] {
                action();
                // Reached only when the action has returned, with any modal loop it ran, which is
                // what makes the steps follow one another.
                busy = false;
            });
        };
        // A dialog still up after its step has ended holds the next step back, and the finish as
        // well.
        if (modal && modal != window)
            return;
        if (step < c.steps.size()) {
            const Step next = c.steps.at(step++);
            later([&window, next] {
                if (window)
                    next(window);
            });
            return;
        }
        // The rows come, read at once or in the background.
        if (!last && !showsRows(window) && ticks < 500)
            return;
        // The last command, or a tick for the rows to settle.
        if (!last) {
            // Set first, so the command is posted once. The finishing tick needs busy clear and no
            // other modal dialog up, so the command has returned by then.
            last = true;
            if (!lastCommand.isEmpty())
                later([&window, &lastCommand] {
                    if (window && !runCommand(window, lastCommand))
                        qWarning("no command %s", qPrintable(lastCommand));
                });
            return;
        }
        // From here the leftovers timer rejects the active modal dialog, which may be the window
        // itself. atEnd should therefore not run an event loop while it still needs the window.
        done = true;
        poll.stop();
        // The folder must exist already, as QPixmap::save makes none and its result is not looked
        // at. With the picture name salon and the data row "a b" the file is salon-a-b.png.
        if (const QString shots = qEnvironmentVariable("KORVANE_SCREENSHOTS"); !shots.isEmpty())
            window->grab().save(
                QStringLiteral("%1/%2-%3.png")
                    .arg(shots, picture, QString::fromUtf8(QTest::currentDataTag()).replace(' ', '-')));
        if (atEnd)
            atEnd(window);
        // Set before closing, so that it applies to a question asked on the way out. It is not set
        // back here: the caller's messenger keeps it.
        messages.setDefaultAnswer(IMessenger::No);
        if (auto* dialog = qobject_cast<QDialog*>(window.data()))
            dialog->reject();
        else
            window->close();
    });
    // Started before open(), because a modal window can keep open() from returning, and the whole
    // case then runs from timers inside its loop.
    poll.start();
    // What the window leaves open on its way back (a list it was opened
    // from) closes too.
    QTimer leftovers;
    leftovers.setInterval(50);
    QObject::connect(&leftovers, &QTimer::timeout, &context, [&] {
        if (!done)
            return;
        // Takes the active modal dialog only; one beneath it becomes active once it is gone and is
        // rejected at a later tick.
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    leftovers.start();
    c.open();
    // When open() blocked until the end, done is already true and this returns at once; otherwise
    // this wait runs the event loop that the timers need.
    return QTest::qWaitFor([&] { return done; }, 60000);
}

} // namespace ExportWindows
