// The database initialisation's statements and their run.
#include "shell/InitDataBase.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/DbBackup.h"
#include "core/TransactionGuard.h"
#include "shell/DM_Thread.h"

#include <QDir>

namespace {

// Bills of the front desk and of the stock room, with the stock they made.
QList<TInitDataBase::TStatement> SaleAndStockStatements()
{
    // Each row holds the category tag, the table, the SQL and a label. Detail rows go before the
    // bills they belong to, as with Sale_EntryEmployee, Sale_BillEntry and then Sale_Bill.
    // Sale_BillPayDetails is shared with the card bills, so only intType 1 goes here; types 2 and
    // 3 belong to category 12. ProductItem is updated and not deleted: clearing the stock sets the
    // quantity and cost figures of products (intDataType 1) to null but keeps the products
    // themselves, which only category 7 removes.
    return {
        {1, QStringLiteral("Sale_BillPayDetails"),
         QStringLiteral("delete from Sale_BillPayDetails where intType=1"),
         QStringLiteral("收银单_结算数据")},
        {1, QStringLiteral("Sale_EntryEmployee"), QStringLiteral("delete from Sale_EntryEmployee"),
         QStringLiteral("收银单_项目_员工")},
        {1, QStringLiteral("Sale_BillEntry"), QStringLiteral("delete from Sale_BillEntry"),
         QStringLiteral("收银单_项目")},
        {1, QStringLiteral("Sale_Bill"), QStringLiteral("delete from Sale_Bill"), QStringLiteral("收银单")},
        {1, QStringLiteral("Sale_PayItemTimeDetails"), QStringLiteral("delete from Sale_PayItemTimeDetails"),
         QStringLiteral("收银单_计次项目结算")},
        {1, QStringLiteral("Sale_BillAccount"), QStringLiteral("delete from Sale_BillAccount"),
         QStringLiteral("收银单账户")},
        {1, QStringLiteral("UpLoadData"), QStringLiteral("delete from UpLoadData"),
         QStringLiteral("收银单上传记录")},
        {1, QStringLiteral("Calc_EmployeeTurnoverGainCalcDetails"),
         QStringLiteral("delete from Calc_EmployeeTurnoverGainCalcDetails"),
         QStringLiteral("员工业绩提成计算明细")},
        {2, QStringLiteral("Material_ProductOutEntry"),
         QStringLiteral("delete from Material_ProductOutEntry"), QStringLiteral("库房_出库明细")},
        {2, QStringLiteral("Material_BillEntry"), QStringLiteral("delete from Material_BillEntry"),
         QStringLiteral("库房_单据项目")},
        {2, QStringLiteral("Material_Bill"), QStringLiteral("delete from Material_Bill"),
         QStringLiteral("库房_单据")},
        {2, QStringLiteral("Material_TakeStock_BillEntry"),
         QStringLiteral("delete from Material_TakeStock_BillEntry"), QStringLiteral("库房_库存盘点明细")},
        {2, QStringLiteral("Material_TakeStock_Bill"), QStringLiteral("delete from Material_TakeStock_Bill"),
         QStringLiteral("库房_库存盘点")},
        {2, QStringLiteral("Material_BillAccount"), QStringLiteral("delete from Material_BillAccount"),
         QStringLiteral("库房_单据账户")},
        {2, QStringLiteral("ProductAccount"), QStringLiteral("delete from ProductAccount"),
         QStringLiteral("产品_账户")},
        {2, QStringLiteral("ProductItem"),
         QStringLiteral("update ProductItem set decTotalAmount = null, decCostPrice = null, decTotalMoney = "
                        "null where intDataType = 1"),
         QStringLiteral("产品库存")},
        {2, QStringLiteral("Material_AccountMonth"), QStringLiteral("delete from Material_AccountMonth"),
         QStringLiteral("库房会计期间")},
        {2, QStringLiteral("Material_InOut_Category_Day"),
         QStringLiteral("delete from Material_InOut_Category_Day"), QStringLiteral("产品入出库汇总表")},
    };
}

// Employees with their commission settings, attendance and wages; the shop's income and expense bills.
QList<TInitDataBase::TStatement> StaffAndExpenseStatements()
{
    // Tables shared with other kinds of data are narrowed by a type column: EnrollData loses only
    // intType 2, while type 3 goes with the members in category 12, and Sys_GlobalKeyCorrRecords
    // loses only the rows of intTableID 63. Calc_EmployeeTurnoverGainCalcDetails is also listed
    // under category 1, so choosing either category empties it; with both chosen, the second
    // delete simply runs again on the emptied table. In category 4 the expense entries go before
    // their bills.
    return {
        {3, QStringLiteral("GainItem"), QStringLiteral("delete from GainItem"),
         QStringLiteral("员工项目提成设置")},
        {3, QStringLiteral("GainTurnover"), QStringLiteral("delete from GainTurnover"),
         QStringLiteral("员工业绩提成设置")},
        {3, QStringLiteral("GainTurnoverByArea"), QStringLiteral("delete from GainTurnoverByArea"),
         QStringLiteral("员工业绩分段提成设置")},
        {3, QStringLiteral("Employee_Wage"), QStringLiteral("delete from Employee_Wage"),
         QStringLiteral("员工工资表")},
        {3, QStringLiteral("CheckWorkLog"), QStringLiteral("delete from CheckWorkLog"),
         QStringLiteral("员工考勤记录")},
        {3, QStringLiteral("Attendance_EmployeeRecords"),
         QStringLiteral("delete from Attendance_EmployeeRecords"), QStringLiteral("员工考勤记录(新)")},
        {3, QStringLiteral("EmployeeEnroll"), QStringLiteral("delete from EmployeeEnroll"),
         QStringLiteral("员工指纹数据")},
        {3, QStringLiteral("EnrollData"), QStringLiteral("delete from EnrollData where intType = 2"),
         QStringLiteral("员工指纹图像数据")},
        {3, QStringLiteral("Employee"), QStringLiteral("delete from Employee"), QStringLiteral("员工信息")},
        {3, QStringLiteral("AccountMonth"), QStringLiteral("delete from AccountMonth"),
         QStringLiteral("会计期间")},
        {3, QStringLiteral("Member_CardOperateGainDetails"),
         QStringLiteral("delete from Member_CardOperateGainDetails"), QStringLiteral("员工提成(会员卡)")},
        {3, QStringLiteral("Empl_DayItemTurnover"), QStringLiteral("delete from Empl_DayItemTurnover"),
         QStringLiteral("员工每天项目业绩")},
        {3, QStringLiteral("CltSvrCompare_Employee"), QStringLiteral("delete from CltSvrCompare_Employee"),
         QStringLiteral("客户端与服务器员工对比")},
        {3, QStringLiteral("Calc_EmployeeTurnoverGainCalcDetails"),
         QStringLiteral("delete from Calc_EmployeeTurnoverGainCalcDetails"),
         QStringLiteral("员工业绩提成计算明细")},
        {3, QStringLiteral("Sys_GlobalKeyCorrRecords"),
         QStringLiteral("delete from Sys_GlobalKeyCorrRecords where intTableID=63"),
         QStringLiteral("公共Key_员工")},
        {4, QStringLiteral("Expense_BillEntry"), QStringLiteral("delete from Expense_BillEntry"),
         QStringLiteral("店内收支单据明细")},
        {4, QStringLiteral("Expense_Bill"), QStringLiteral("delete from Expense_Bill"),
         QStringLiteral("店内收支单据")},
    };
}

// Service items, products and their categories, suppliers, departments and jobs.
QList<TInitDataBase::TStatement> CatalogueStatements()
{
    // ProductItem holds both service items (intDataType null or 0) and products (1), and BaseData
    // holds four lists told apart by intParentID: 1 departments, 2 jobs, 3 service categories, 4
    // product categories. The dependent rows are found by a subselect on these tables, so they
    // must be deleted before the rows they refer to. For a product with intID 12, its
    // Item_PriceSet rows go first; if ProductItem were cleared earlier, the subselect would return
    // nothing and those rows would stay.
    return {
        {5, QStringLiteral("CltSvrCompare_Item"),
         QStringLiteral("delete from CltSvrCompare_Item where intDataType is null or intDataType = 0"),
         QStringLiteral("客户端与服务器服务项目对比")},
        {5, QStringLiteral("Item_PriceSet"),
         QStringLiteral("delete from Item_PriceSet where intItemID in (select intID from ProductItem where "
                        "intDataType is null or intDataType = 0)"),
         QStringLiteral("服务项目价格设置")},
        {5, QStringLiteral("Item_DefaultOperate"),
         QStringLiteral("delete from Item_DefaultOperate where intItemID in (select intID from ProductItem "
                        "where intDataType is null or intDataType = 0)"),
         QStringLiteral("服务项目默认操作")},
        {5, QStringLiteral("Sys_GlobalKeyCorrRecords"),
         QStringLiteral("delete from Sys_GlobalKeyCorrRecords where intTableID=46 and intLocalKey in (select "
                        "intID from ProductItem where intDataType is null or intDataType = 0)"),
         QStringLiteral("公共Key_服务项目")},
        {5, QStringLiteral("ProductItem"),
         QStringLiteral("delete from ProductItem where intDataType is null or intDataType = 0"),
         QStringLiteral("服务项目信息")},
        {6, QStringLiteral("ItemCate_DefaultOperate"),
         QStringLiteral("delete from ItemCate_DefaultOperate where intCateID in (select intID from BaseData "
                        "where intParentID = 3)"),
         QStringLiteral("服务项目分类默认操作")},
        {6, QStringLiteral("Sys_GlobalKeyCorrRecords"),
         QStringLiteral("delete from Sys_GlobalKeyCorrRecords where intTableID=47 and intLocalKey in (select "
                        "intID from BaseData where intParentID = 3)"),
         QStringLiteral("公共Key_服务项目分类")},
        {6, QStringLiteral("BaseData"), QStringLiteral("delete from BaseData where intParentID = 3"),
         QStringLiteral("服务项目分类")},
        {7, QStringLiteral("CltSvrCompare_Item"),
         QStringLiteral("delete from CltSvrCompare_Item where intDataType = 1"),
         QStringLiteral("客户端与服务器产品对比")},
        {7, QStringLiteral("Item_PriceSet"),
         QStringLiteral("delete from Item_PriceSet where intItemID in (select intID from ProductItem where "
                        "intDataType = 1)"),
         QStringLiteral("产品价格设置")},
        {7, QStringLiteral("Item_DefaultOperate"),
         QStringLiteral("delete from Item_DefaultOperate where intItemID in (select intID from ProductItem "
                        "where intDataType = 1)"),
         QStringLiteral("产品默认操作")},
        {7, QStringLiteral("Sys_GlobalKeyCorrRecords"),
         QStringLiteral("delete from Sys_GlobalKeyCorrRecords where intTableID=46 and intLocalKey in (select "
                        "intID from ProductItem where intDataType = 1)"),
         QStringLiteral("公共Key_产品")},
        {7, QStringLiteral("ProductItem"), QStringLiteral("delete from ProductItem where intDataType = 1"),
         QStringLiteral("产品信息")},
        {8, QStringLiteral("ItemCate_DefaultOperate"),
         QStringLiteral("delete from ItemCate_DefaultOperate where intCateID in (select intID from BaseData "
                        "where intParentID = 4)"),
         QStringLiteral("产品分类默认操作")},
        {8, QStringLiteral("Sys_GlobalKeyCorrRecords"),
         QStringLiteral("delete from Sys_GlobalKeyCorrRecords where intTableID=47 and intLocalKey in (select "
                        "intID from BaseData where intParentID = 4)"),
         QStringLiteral("公共Key_产品分类")},
        {8, QStringLiteral("BaseData"), QStringLiteral("delete from BaseData where intParentID = 4"),
         QStringLiteral("产品分类")},
        {9, QStringLiteral("Material_Company"), QStringLiteral("delete from Material_Company"),
         QStringLiteral("供应商数据")},
        {10, QStringLiteral("BaseData"), QStringLiteral("delete from BaseData where intParentID = 1"),
         QStringLiteral("部门信息")},
        {11, QStringLiteral("BaseData"), QStringLiteral("delete from BaseData where intParentID = 2"),
         QStringLiteral("职务信息")},
        {11, QStringLiteral("GainItemJob"), QStringLiteral("delete from GainItemJob"),
         QStringLiteral("工种项目提成设置")},
        {11, QStringLiteral("GainTurnoverByAreaJob"), QStringLiteral("delete from GainTurnoverByAreaJob"),
         QStringLiteral("工种业绩分段提成设置")},
        {11, QStringLiteral("Sys_GlobalKeyCorrRecords"),
         QStringLiteral("delete from Sys_GlobalKeyCorrRecords where intTableID=64"),
         QStringLiteral("公共Key_职务")},
    };
}

// Members, their cards and card types, and the business figures.
QList<TInitDataBase::TStatement> MemberStatements()
{
    // Category 12 clears members together with their cards, accounts and bills, again with details
    // before their parents, such as Member_AccountDetail before Member_Account. It takes only
    // intType 2 and 3 of Sale_BillPayDetails and intType 3 of EnrollData, leaving the front desk's
    // payments and the employees' rows to categories 1 and 3. Card types are a category of their
    // own, 13, so members can be cleared while the card types and their discount settings remain.
    return {
        {12, QStringLiteral("member_accountpaymoneydetails"),
         QStringLiteral("delete from member_accountpaymoneydetails"), QStringLiteral("扣款明细")},
        {12, QStringLiteral("SaveMoneyBill"), QStringLiteral("delete from SaveMoneyBill"),
         QStringLiteral("存款单")},
        {12, QStringLiteral("Card_WithdrawalRecords"), QStringLiteral("delete from Card_WithdrawalRecords"),
         QStringLiteral("取款单")},
        {12, QStringLiteral("Sale_BillPayDetails"),
         QStringLiteral("delete from Sale_BillPayDetails where intType = 2 or intType = 3"),
         QStringLiteral("会员卡结算数据")},
        {12, QStringLiteral("Member_AccountDetail"), QStringLiteral("delete from Member_AccountDetail"),
         QStringLiteral("卡账户明细数据")},
        {12, QStringLiteral("Member_Account"), QStringLiteral("delete from Member_Account"),
         QStringLiteral("卡账户数据")},
        {12, QStringLiteral("Card_AccountSet"), QStringLiteral("delete from Card_AccountSet"),
         QStringLiteral("卡账户集")},
        {12, QStringLiteral("Member_CardManage"), QStringLiteral("delete from Member_CardManage"),
         QStringLiteral("卡更换记录")},
        {12, QStringLiteral("Card_MakeCardRecords"), QStringLiteral("delete from Card_MakeCardRecords"),
         QStringLiteral("被制作过的卡号")},
        {12, QStringLiteral("Member_CardInfo"), QStringLiteral("delete from Member_CardInfo"),
         QStringLiteral("会员卡信息")},
        {12, QStringLiteral("Member_Info_WeightLoss"), QStringLiteral("delete from Member_Info_WeightLoss"),
         QStringLiteral("顾客减肥美体记录")},
        {12, QStringLiteral("Member_Remind"), QStringLiteral("delete from Member_Remind"),
         QStringLiteral("顾客提醒数据")},
        {12, QStringLiteral("Member_Log"), QStringLiteral("delete from Member_Log"),
         QStringLiteral("顾客记录")},
        {12, QStringLiteral("MemberEnroll"), QStringLiteral("delete from MemberEnroll"),
         QStringLiteral("顾客指纹")},
        {12, QStringLiteral("EnrollData"), QStringLiteral("delete from EnrollData where intType = 3"),
         QStringLiteral("顾客指纹图像")},
        {12, QStringLiteral("Member_Info"), QStringLiteral("delete from Member_Info"),
         QStringLiteral("顾客档案")},
        {12, QStringLiteral("Member_CreditAccountBackMoneyRecords"),
         QStringLiteral("delete from Member_CreditAccountBackMoneyRecords"),
         QStringLiteral("顾客挂账还款记录")},
        {12, QStringLiteral("CentConvertGift"), QStringLiteral("delete from CentConvertGift"),
         QStringLiteral("会员积分兑换礼品")},
        {12, QStringLiteral("Card_OperateRecords"), QStringLiteral("delete from Card_OperateRecords"),
         QStringLiteral("会员卡操作记录")},
        {12, QStringLiteral("CentOperateDetail"), QStringLiteral("delete from CentOperateDetail"),
         QStringLiteral("积分操作明细")},
        {13, QStringLiteral("Member_CardTypeDiscountSet"),
         QStringLiteral("delete from Member_CardTypeDiscountSet"), QStringLiteral("卡类型折扣设置")},
        {13, QStringLiteral("Member_CardTypeGainSetting"),
         QStringLiteral("delete from Member_CardTypeGainSetting"), QStringLiteral("卡类型提成设置")},
        {13, QStringLiteral("Member_CardType"), QStringLiteral("delete from Member_CardType"),
         QStringLiteral("会员卡类型数据")},
        {14, QStringLiteral("Business_Day"), QStringLiteral("delete from Business_Day"),
         QStringLiteral("经营数据")},
    };
}

} // namespace

// The clearing statements in the order they run, grouped by category.
const QList<TInitDataBase::TStatement>& TInitDataBase::Statements()
{
    // Built once, on the first call, and shared by later callers. Only the order of rows within
    // one tag matters to Run; the order between tags comes from Categories(). Tag 5 stands before
    // tag 7 here, for example, yet 7 runs first when both are chosen.
    static const QList<TStatement> statements = [] {
        QList<TStatement> all = SaleAndStockStatements();
        all += StaffAndExpenseStatements();
        all += CatalogueStatements();
        all += MemberStatements();
        return all;
    }();
    return statements;
}

// The order of this list is the order in which chosen categories run, and it is not numeric:
// products (7) come before product categories (8), service items (5) before their categories (6),
// members (12) before card types (13). Each tag must match the one used in the statement rows,
// since a statement whose tag is absent here would never be run.
const QList<TInitDataBase::TCategory>& TInitDataBase::Categories()
{
    static const QList<TCategory> categories = {
        {1, QStringLiteral("前台收银"), true},      {2, QStringLiteral("库房管理"), true},
        {9, QStringLiteral("供应商信息"), false},   {7, QStringLiteral("产品信息"), false},
        {4, QStringLiteral("店内收支"), true},      {3, QStringLiteral("员工数据"), true},
        {5, QStringLiteral("服务项目信息"), false}, {10, QStringLiteral("部门信息"), false},
        {11, QStringLiteral("职务信息"), false},    {6, QStringLiteral("服务项目分类"), false},
        {8, QStringLiteral("产品分类"), false},     {12, QStringLiteral("会员信息"), false},
        {13, QStringLiteral("卡类型"), false},      {14, QStringLiteral("经营数据"), false},
    };
    return categories;
}

// Walks the category list and not the given tags, which sorts, removes duplicates and drops
// unknown tags in one pass. With {8, 7, 7, 99} the result is {7, 8}. An empty input gives an empty
// list.
QList<int> TInitDataBase::InRunOrder(const QList<int>& tags)
{
    QList<int> ordered;
    for (const TCategory& c : Categories()) {
        if (tags.contains(c.Tag))
            ordered << c.Tag;
    }
    return ordered;
}

// The name is precise to the minute: at 14:07 it ends in " 1407.mdbbak", and a second call within
// that minute returns the same name. The time is written without a colon because Windows does not
// allow one in file names. The folder is joined without adding a separator, so GetAppPath has to
// end with one.
QString TInitDataBase::BackupFileName(const QDateTime& now)
{
    return TDMSys::GetAppPath() + QStringLiteral("Init") + now.toString(QStringLiteral("yyyyMMdd HHmm")) +
           QStringLiteral(".mdbbak");
}

// Closes the program's connection, copies the file and connects again, in that order. DMSys must
// exist, and no transaction or half-read query should be open on its connection when this is
// called. The result is true only for a completed copy; a failure of the copy itself is reported
// as false and not as an exception.
bool TInitDataBase::Backup(const QString& file)
{
    // No background run may be inside the file while it is copied.
    const TBackgroundPause pause;
    // The workers are held before this point, so neither they nor the main connection use the file
    // during the copy.
    DMSys->DisconnectDatabase();
    int made = 0;
    try {
        made = BackupDatabaseFile(file);
    } catch (...) {
        // Everything is caught so that the reconnect below is reached after a failed copy too;
        // otherwise the program would go on without its database. The reason for the failure is
        // not passed on.
        made = 0;
    }
    // Connects while the workers are still held: the pause ends only when the function returns,
    // because its object is destroyed last.
    DMSys->ConnectDatabase();
    // Any count other than 1 is a failure, including the 0 set after an exception.
    return made == 1;
}

// Runs the statements of the chosen categories as one unit of work. For the tags {8, 7} it runs
// the five statements of category 7, then the three of category 8, which makes sixteen progress
// calls and two categoryDone calls. Both callbacks are optional and run synchronously, inside the
// open transaction. No backup is taken here, so a caller that wants one has to call Backup first.
void TInitDataBase::Run(const QList<int>& tags, const TProgress& progress, const TCategoryDone& categoryDone)
{
    // Uses the main connection, so it must be open; after Backup that depends on its reconnect.
    const QSqlDatabase db = DMSys->Connection();
    // Opened outside the loops so that all categories share one transaction. An exception from a
    // statement or a callback leaves the function before the commit, and the earlier categories
    // are then not committed either.
    TransactionGuard guard(db);
    for (int tag : InRunOrder(tags)) {
        // The full list is scanned for each tag, which keeps the statements of a category in their
        // listed order, as the subselects in the catalogue rows require.
        for (const TStatement& s : Statements()) {
            if (s.Category != tag)
                continue;
            // Called with false before the statement and with true after it, so a false without a
            // following true marks the statement that raised.
            if (progress)
                progress(s, false);
            // Must run on the same connection as the guard, or the delete would fall outside its
            // transaction.
            TDAOQuery(db, s.Sql).execute();
            if (progress)
                progress(s, true);
        }
        // The category's statements have run but are not yet committed, so the callback must not
        // treat the clearing as final; a later category can still fail.
        if (categoryDone)
            categoryDone(tag);
    }
    // Reached only when every chosen category has run. With no valid tag it commits an empty
    // transaction.
    guard.commit();
}
