/*
 * Holds the fixed tree of window ids and captions and answers questions about an id from it. The
 * tree is built once on first use; the flat id list and the caption lookup are derived from it and
 * cached as well, so a window added to the tree reaches both without further work. Which right
 * stands for a window, and why a window is refused, are instead worked out on each call from
 * settings and module state. The stock reports have a table of their own, tied to the tree only by
 * equal ids.
 */
#include "shell/WindowIdTable.h"

#include "core/DMSys.h"
#include "core/Model_BasicData_SystemProfile.h"
#include "stock/DM_Material.h"

#include <QHash>

namespace {

// Makes an entry without children. buildIds does not look at designHidden, so 433, the one entry
// that sets it, is still a known id with a caption.
TMenuTemplateItem leaf(int id, const QString& caption, bool designHidden = false)
{
    return {id, caption, designHidden, {}};
}

// A separator uses the same type as a window, with id 0. Code that walks the tree has to test
// IsSeparator before it takes an id, or 0 would get into the id list and the caption lookup.
TMenuTemplateItem sep()
{
    return {0, QStringLiteral("-"), false, {}};
}

QList<TMenuTemplateItem> buildMainMenu()
{
    // Position decides the order, not the number: 105 stands before 104, and group 800 between 300
    // and 400. buildIds passes this order on. A top entry with children is a heading, one without
    // is itself a window, as 901 at the end; giving 901 a child would take it out of the id list.
    return {
        {100,
         QStringLiteral("基础数据"),
         false,
         {
             leaf(101, QStringLiteral("单位信息")),
             leaf(102, QStringLiteral("部门信息")),
             leaf(103, QStringLiteral("职务信息")),
             sep(),
             leaf(105, QStringLiteral("服务项目分类")),
             leaf(104, QStringLiteral("服务项目信息")),
             leaf(106, QStringLiteral("项目操作种类设置")),
             sep(),
             leaf(107, QStringLiteral("项目价格设置")),
         }},
        {200,
         QStringLiteral("员工管理"),
         false,
         {
             leaf(201, QStringLiteral("员工基本信息")),
             leaf(203, QStringLiteral("员工提成设置")),
             sep(),
             leaf(206, QStringLiteral("业绩提成设置")),
             leaf(207, QStringLiteral("会员卡提成设置")),
             leaf(204, QStringLiteral("工资项目设置")),
             leaf(205, QStringLiteral("工资管理")),
             leaf(208, QStringLiteral("会员卡提成明细")),
             leaf(209, QStringLiteral("员工业绩(区分项目类别)提成计算明细")),
             leaf(211, QStringLiteral("员工工资项目设置")),
             leaf(210, QStringLiteral("员工服务销售汇总")),
             leaf(212, QStringLiteral("员工销售与卡提成明细表")),
         }},
        {300,
         QStringLiteral("会员管理"),
         false,
         {
             leaf(308, QStringLiteral("会员卡类型设置")),
             leaf(301, QStringLiteral("顾客信息管理")),
             leaf(302, QStringLiteral("会员办卡")),
             leaf(309, QStringLiteral("会员卡密码修改")),
             leaf(303, QStringLiteral("会员换卡")),
             leaf(304, QStringLiteral("会员卡挂失")),
             leaf(311, QStringLiteral("会员卡激活")),
             leaf(305, QStringLiteral("会员退卡")),
             leaf(306, QStringLiteral("会员存款")),
             leaf(307, QStringLiteral("会员取款")),
             leaf(313, QStringLiteral("会员卡类型折扣设置")),
             leaf(314, QStringLiteral("重新设置会员卡密码")),
             leaf(315, QStringLiteral("IC制卡")),
             leaf(322, QStringLiteral("可视卡制卡")),
             sep(),
             leaf(310, QStringLiteral("会员生日提醒")),
             leaf(312, QStringLiteral("会员综合报表")),
             leaf(316, QStringLiteral("会员挂帐操作汇总")),
             leaf(317, QStringLiteral("会员卡操作记录")),
             leaf(318, QStringLiteral("营业日会员卡存、取款明细")),
             leaf(319, QStringLiteral("卡类型统计表")),
         }},
        {800,
         QStringLiteral("积分管理"),
         false,
         {
             leaf(801, QStringLiteral("礼品管理")),
             leaf(802, QStringLiteral("积分兑换")),
             leaf(803, QStringLiteral("积分修改")),
             leaf(804, QStringLiteral("积分兑换礼品明细表")),
             leaf(805, QStringLiteral("积分兑换礼品统计表")),
         }},
        {400,
         QStringLiteral("进销存管理"),
         false,
         {
             leaf(401, QStringLiteral("供货商管理")),
             leaf(423, QStringLiteral("产品项目分类")),
             leaf(402, QStringLiteral("产品项目信息")),
             leaf(403, QStringLiteral("采购入库")),
             leaf(405, QStringLiteral("顾客退货入库")),
             leaf(406, QStringLiteral("销售出库")),
             leaf(425, QStringLiteral("领用出库")),
             leaf(408, QStringLiteral("退货供应商出库")),
             leaf(433, QStringLiteral("库存盘点"), true),
             leaf(431, QStringLiteral("库存调拨")),
             leaf(432, QStringLiteral("产品调拨申请")),
             sep(),
             leaf(429, QStringLiteral("上传本地所有库存")),
             leaf(430, QStringLiteral("确认库存调拨到本店")),
             sep(),
             leaf(409, QStringLiteral("库存查询")),
             leaf(410, QStringLiteral("库存报警")),
             leaf(411, QStringLiteral("采购入库明细表")),
             leaf(412, QStringLiteral("采购入库统计表")),
             leaf(415, QStringLiteral("顾客退货入库明细表")),
             leaf(416, QStringLiteral("顾客退货入库统计表")),
             leaf(417, QStringLiteral("销售出库明细表")),
             leaf(418, QStringLiteral("销售出库统计表")),
             leaf(426, QStringLiteral("领用出库明细表")),
             leaf(427, QStringLiteral("领用出库统计表")),
             leaf(421, QStringLiteral("退货供应商出库明细表")),
             leaf(422, QStringLiteral("退货供应商出库统计表")),
             leaf(413, QStringLiteral("盘盈入库明细表")),
             leaf(414, QStringLiteral("盘盈入库统计表")),
             leaf(419, QStringLiteral("盘亏出库明细表")),
             leaf(420, QStringLiteral("盘亏出库统计表")),
             leaf(424, QStringLiteral("库存统计表")),
             leaf(428, QStringLiteral("产品汇总")),
         }},
        {500,
         QStringLiteral("前台管理"),
         false,
         {
             leaf(501, QStringLiteral("前台收银")),
             leaf(508, QStringLiteral("前台收银(新方式)")),
             sep(),
             leaf(507, QStringLiteral("前台报表")),
             leaf(509, QStringLiteral("员工月营业额对比表")),
             leaf(510, QStringLiteral("项目种类月营业额比较表")),
             leaf(511, QStringLiteral("员工日业绩月度比较表")),
             leaf(512, QStringLiteral("日营业月度比较表")),
             leaf(513, QStringLiteral("营业日员工业绩总表")),
             leaf(514, QStringLiteral("营业月份员工业绩总表")),
             leaf(517, QStringLiteral("员工项目业绩汇总表")),
         }},
        {600,
         QStringLiteral("财务管理"),
         false,
         {
             leaf(601, QStringLiteral("店内收支")),
             leaf(607, QStringLiteral("店内收支报表")),
             sep(),
             leaf(602, QStringLiteral("班次设置")),
             leaf(606, QStringLiteral("考勤评定设置")),
             leaf(608, QStringLiteral("排班")),
             leaf(603, QStringLiteral("考勤登记")),
             leaf(604, QStringLiteral("考勤复核")),
             leaf(605, QStringLiteral("考勤报表")),
             leaf(609, QStringLiteral("收银账单审核表")),
             sep(),
             leaf(610, QStringLiteral("经营状况")),
             leaf(612, QStringLiteral("经营状况加入到上传队列")),
             leaf(613, QStringLiteral("店铺附属记录")),
         }},
        {700,
         QStringLiteral("系统管理"),
         false,
         {
             leaf(701, QStringLiteral("用户管理")),
             leaf(705, QStringLiteral("系统运行参数")),
             sep(),
             leaf(706, QStringLiteral("数据备份")),
             leaf(707, QStringLiteral("数据还原")),
             sep(),
             leaf(708, QStringLiteral("数据初始化")),
             leaf(709, QStringLiteral("管理在线")),
             leaf(712, QStringLiteral("数据压缩")),
             leaf(713, QStringLiteral("数据截断")),
             leaf(714, QStringLiteral("客户端与服务端项目同步")),
             leaf(715, QStringLiteral("客户端服务端员工数据同步")),
             sep(),
             leaf(902, QStringLiteral("服务器状态")),
             sep(),
             leaf(716, QStringLiteral("银联POS机操作")),
         }},
        {901, QStringLiteral("关于"), false, {}},
    };
}

// Flattens the tree into window ids in menu order, starting 101, 102, 103, 105, 104. Headings with
// children are left out, so 100 is no window id, but 901 is.
QList<int> buildIds()
{
    QList<int> ids;
    for (const TMenuTemplateItem& top : TWindowIdTable::MainMenu()) {
        if (top.Items.isEmpty())
            ids.append(top.Id);
        for (const TMenuTemplateItem& item : top.Items) {
            if (!item.IsSeparator())
                ids.append(item.Id);
            // The two stock bills without a menu item.
            if (item.Id == 403)
                ids.append(404);
            // With both additions this stretch runs 403, 404, 405, 406, 425, 408, 407, 433. The
            // two added ids have no caption in the tree, so Caption gives an empty string for them
            // although Contains accepts them.
            if (item.Id == 408)
                ids.append(407);
        }
    }
    return ids;
}

// Settings of modules that have their own getters elsewhere, read here from
// the settings table by id.
bool settingFlag(int id)
{
    // False is passed as the default, so a setting without a value is meant to read as off.
    TDM_Model_BasicData_SystemProfile store;
    return store.GetBool(id, false);
}

// The stock module's product-stock upload option: it always reads off in
// this system.
bool uploadProductStockOption()
{
    // Without a stock module the option counts as off too, and window 429 then gets its refusal
    // text.
    return DM_Material && DM_Material->GetUploadProductStock();
}

} // namespace

const QList<TMenuTemplateItem>& TWindowIdTable::MainMenu()
{
    // Never changed after the first call, so the reference stays good while the program runs, and
    // Ids and Caption work from the same tree.
    static const QList<TMenuTemplateItem> menu = buildMainMenu();
    return menu;
}

const QList<int>& TWindowIdTable::Ids()
{
    // buildIds calls MainMenu, which builds the tree if nobody has asked for it yet, so no set-up
    // call is needed.
    static const QList<int> ids = buildIds();
    return ids;
}

bool TWindowIdTable::Contains(int id)
{
    return Ids().contains(id);
}

QString TWindowIdTable::Caption(int id)
{
    // Filled once, on the first call. Unlike Ids it takes in the headings, so 100 has a caption
    // here although Contains(100) is false.
    static const QHash<int, QString> captions = [] {
        QHash<int, QString> h;
        for (const TMenuTemplateItem& top : MainMenu()) {
            h.insert(top.Id, top.Caption);
            for (const TMenuTemplateItem& item : top.Items) {
                if (!item.IsSeparator())
                    h.insert(item.Id, item.Caption);
            }
        }
        return h;
    }();
    // An id that is not in the table gives an empty string, and the lookup adds nothing to the
    // table.
    return captions.value(id);
}

int TWindowIdTable::RightIdFor(int id)
{
    // This 211 is a number in the settings table, not the menu entry 211. While that setting is
    // off, 508 goes by the right of 501; once it is on, 508 has a right of its own. Any other id
    // is returned unchanged.
    if (id == 508 && !settingFlag(211))
        return 501;
    return id;
}

// An empty string means that nothing here speaks against the window; any other text is the reason
// to show. Ids without a case, unknown ones included, also give the empty string, so this does not
// tell whether an id exists.
QString TWindowIdTable::ReasonFor(int id)
{
    switch (id) {
    case 209:
        return settingFlag(109) ? QString() : QStringLiteral("设置了区分项目类别后,才能使用!");
    case 429:
        return uploadProductStockOption() ? QString() : QStringLiteral("没有在系统运行参数中设置");
    // 604 and 606 exclude 608: when new attendance is on, those two get a reason and 608 gets
    // none; when it is off, it is the other way round. DMSys must exist before these three ids are
    // asked about.
    case 604:
    case 606:
        return DMSys->GetCanNewAttendance() ? QStringLiteral("该模块只能用于考勤旧方式") : QString();
    case 608:
        return DMSys->GetCanNewAttendance() ? QString() : QStringLiteral("该模块只能用于考勤新方式");
    default:
        return QString();
    }
}

// An id outside the table gives null, also for stock windows such as 424 and 428, so the caller
// has to test the result. The pointer leads into a static list: it stays valid while the program
// runs and must not be deleted.
const TStockReportList* TWindowIdTable::StockReportList(int id)
{
    // The reports come in pairs with one bill type each: the detail list (false) and the
    // statistics (true), such as 411 and 412 for intBillType 1. Types 1 to 7 have one pair each,
    // but not in the order of the ids: type 2 belongs to 417 and 418, type 3 to 413 and 414. The
    // captions repeat those of the menu tree, so a renamed report has to be changed in both
    // places.
    static const QList<TStockReportList> lists = {
        {411, false, QStringLiteral("采购入库明细表"), QStringLiteral("供货商"), QStringLiteral("采购员"),
         QStringLiteral(" (intBillType=1) ")},
        {412, true, QStringLiteral("采购入库统计表"), QStringLiteral("供货商"), QStringLiteral("采购员"),
         QStringLiteral(" (intBillType=1) ")},
        {413, false, QStringLiteral("盘盈入库明细表"), QStringLiteral("盘点人"), QStringLiteral("经办人"),
         QStringLiteral(" (intBillType=3) ")},
        {414, true, QStringLiteral("盘盈入库统计表"), QStringLiteral("盘点人"), QStringLiteral("经办人"),
         QStringLiteral(" (intBillType=3) ")},
        {415, false, QStringLiteral("顾客退货入库明细表"), QStringLiteral("顾客"), QStringLiteral("经办人"),
         QStringLiteral(" (intBillType=5) ")},
        {416, true, QStringLiteral("顾客退货入库统计表"), QStringLiteral("顾客"), QStringLiteral("经办人"),
         QStringLiteral(" (intBillType=5) ")},
        {417, false, QStringLiteral("销售出库明细表"), QStringLiteral("顾客"), QStringLiteral("销售员"),
         QStringLiteral(" (intBillType=2) ")},
        {418, true, QStringLiteral("销售出库统计表"), QStringLiteral("顾客"), QStringLiteral("销售员"),
         QStringLiteral(" intBillType=2 ")},
        {419, false, QStringLiteral("盘亏出库明细表"), QStringLiteral("盘点人"), QStringLiteral("经办人"),
         QStringLiteral(" (intBillType=4) ")},
        {420, true, QStringLiteral("盘亏出库统计表"), QStringLiteral("盘点人"), QStringLiteral("经办人"),
         QStringLiteral(" (intBillType=4) ")},
        {421, false, QStringLiteral("退货供应商出库明细表"), QStringLiteral("供应商"),
         QStringLiteral("经办人"), QStringLiteral(" (intBillType=6) ")},
        {422, true, QStringLiteral("退货供应商出库统计表"), QStringLiteral("供应商"),
         QStringLiteral("经办人"), QStringLiteral(" (intBillType=6) ")},
        {426, false, QStringLiteral("领用出库明细表"), QStringLiteral("领用人"), QStringLiteral("经办人"),
         QStringLiteral(" (intBillType=7) ")},
        {427, true, QStringLiteral("领用出库统计表"), QStringLiteral("领用人"), QStringLiteral("经办人"),
         QStringLiteral(" (intBillType=7) ")},
    };
    // Taken by reference on purpose: the address returned is that of the stored element. A copy in
    // the loop would be gone when the function returns.
    for (const TStockReportList& l : lists) {
        if (l.Id == id)
            return &l;
    }
    return nullptr;
}
