/*
 * Turns stored bills into documents ready to print. SQL rows become named datasets, a template is
 * picked and read, and Source joins datasets, variables and settings into what the layout engine
 * needs. A template comes from the program's report folder or the built-in resources; the built-in
 * one takes over when the file does not read or asks for a figure out of range. The print settings
 * are kept in members that follow the settings store once LoadPrintSettings has run. Edited
 * templates are saved to a file or to a database record opened beforehand, and the cash drawer is
 * opened by raw bytes sent to a device or print queue.
 */
#include "sales/DMBillPrint.h"

#include "core/Conversion.h"
#include "core/DAOQuery.h"
#include "core/DBHelper.h"
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/IniFile.h"
#include "core/Messenger.h"
#include "core/Model_BasicData_SystemProfile.h"
#include "core/Money.h"
#include "core/TransactionGuard.h"
#include "core/WholeFile.h"
#include "sales/DM_Sale.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QXmlStreamReader>

// The constructor does not set this pointer, so it stays null until the code that creates the
// module assigns it.
TDMBillPrint* DMBillPrint = nullptr;

// The built-in templates live in this library: their resource is made known
// by hand, since nothing else refers to it.
static void initTemplates()
{
    // Qt does not allow this macro inside a namespace, so the function stands outside the unnamed
    // one below. Repeated calls do no harm: the constructor and BuiltInTemplate both make one.
    Q_INIT_RESOURCE(BillTemplates);
}

namespace {

// Stored beside the number and key name by the setters; LoadPrintSettings reads by number alone.
const QString kCategory = QStringLiteral("Print");

// One built-in template. The table decides which names exist: LoadTemplate, BuiltInTemplate and
// Source refuse a name that has no row, so a new template needs a row here as well as its XML
// resource of the same name.
struct TTemplateRow
{
    // Compared as Latin-1, so it must stay plain ASCII, while the title is read as UTF-8.
    const char* name;
    // The rows are filled by position, and BuiltInPaper hands the values on in this same order:
    // left, right, top, bottom.
    double width, height, left, right, top, bottom;
    // Marks a page whose height follows its rows; RenderMaterialBill works the height out from the
    // number of entries when this is set.
    bool grows;
    // The kind of bill the template prints, as its files are named.
    const char* title;
};

// Paper and margins in millimetres.
const TTemplateRow kTemplates[] = {
    {"frxprt_Sale58", 58, 117, 2, 2, 2, 2, false, "收银单"},
    {"frxprt_Sale60", 60, 117, 2, 2, 2, 2, false, "收银单"},
    {"frxprt_SaleAll58", 58, 117, 2, 2, 2, 2, false, "收银单"},
    {"frxprt_Sale80", 80, 117, 2, 2, 2, 2, false, "收银单"},
    {"frxrprt_SaleBill", 80, 70, 3, 3, 2, 2, false, "收银单"},
    {"frxrprt_SaleBill58", 56, 117, 2, 2, 2, 2, false, "收银单"},
    {"frxrprt_SaleBill60", 58, 86, 3, 3, 2, 2, false, "收银单"},
    {"frxrprt_CardSaveMoney", 56, 80, 2, 3, 2, 2, false, "会员卡充值凭证"},
    {"frxrpt_Card_WithdrawalRecords", 56, 70, 2, 3, 2, 2, false, "会员卡取款凭证"},
    {"frxrprt_SaleOut_A4", 210, 297, 10, 10, 10, 10, false, "销售出库单"},
    {"frxrprt_SaleOut_B5", 182, 257, 10, 10, 10, 10, false, "销售出库单"},
    {"frxrprt_SaleOut_2214", 220, 140, 10, 10, 10, 10, false, "销售出库单"},
    {"frxrprt_SaleOut_58", 56, 90, 2, 2, 2, 2, true, "销售出库单"},
    {"frxrprt_UseOut_58", 56, 90, 2, 2, 2, 2, true, "领用出库单"},
    {"frxrprt_BuyIn_A4", 210, 297, 10, 10, 10, 10, false, "采购入库单"},
    {"frxrprt_BuyIn_B5", 182, 257, 10, 10, 10, 10, false, "采购入库单"},
    {"frxrprt_UseOut_B5", 182, 257, 10, 10, 10, 10, false, "领用出库单"},
    {"frxrprt_BuyerIn", 182, 257, 10, 10, 10, 10, false, "顾客退货入库单"},
    {"frxrprt_CompanyOut", 182, 257, 10, 10, 10, 10, false, "退货供应商出库单"},
    {"frxrprt_CheckIn", 182, 257, 10, 10, 10, 10, false, "盘盈入库单"},
    {"frxrprt_CheckOut", 182, 257, 10, 10, 10, 10, false, "盘亏出库单"},
    {"frxrprt_BuyIn", 182, 257, 10, 10, 10, 10, false, "采购入库单"},
    {"frxrprt_SaleOut", 182, 257, 10, 10, 10, 10, false, "销售出库单"},
    // The employee performance summary; its page grows with the item rows.
    {"frxrpt_EmpSaleTotal", 80, 84, 3, 3, 3, 3, true, "员工服务销售汇总"},
};

// Finds a row by its exact, case-sensitive name. The pointer leads into the static table, so it
// stays valid while the program runs; null means the name is unknown.
const TTemplateRow* templateRow(const QString& name)
{
    for (const TTemplateRow& t : kTemplates)
        if (name == QLatin1String(t.name))
            return &t;
    return nullptr;
}

// The sale settings that shape a receipt, as the sale module holds them
// (read from the settings while it is not up): 223 the package card's
// balance (0 the card's total, 1 its money, 2 none), 225 and 226 the
// counted-settlement lines, 238 the money of the items counted on a
// package card.
struct TReceiptOptions
{
    // receiptOptions fills these four by position, so a change of order here must be made there
    // too: swapped bools would still compile. The defaults equal the fallbacks used for settings
    // that are not stored.
    int packageBalance = 0;
    bool countedPayMoney = true;
    bool countedRealMoney = true;
    bool countedItemMoney = true;
};

// Asked anew for each entry list and each source, so a changed sale setting shows on the next
// print without reloading this module.
TReceiptOptions receiptOptions()
{
    if (DM_Sale)
        return {DM_Sale->GetSalePrintPCBType(), DM_Sale->GetSalePrintPCardTPMVisible(),
                DM_Sale->GetSalePrintPCardTRMVisible(), DM_Sale->GetPCardItemSalePrintMoney()};
    const auto& s = SettingsStore();
    return {s.GetInteger(223, 0), s.GetBool(225, true), s.GetBool(226, true), s.GetBool(238, true)};
}

// The code of the bill a source prints: the 单据号 of its main dataset, or
// of the variables a voucher answers; empty for a sheet without one.
QString billCode(const TRenderSource& source)
{
    // The first main dataset that has rows wins. The variables are the fallback, which is why
    // Source calls this only after it has filled them.
    const QString field = QStringLiteral("单据号");
    for (const TPrintDataSet& set : source.dataSets)
        if ((set.name == QStringLiteral("收银单主表") || set.name == QStringLiteral("单据主表")) &&
            !set.rows.isEmpty())
            return set.rows.first().value(field).toString().trimmed();
    return source.variables.value(field).trimmed();
}

bool isReceipt(const QString& name)
{
    // Receipts take margins and feed lines from the print settings. The second prefix is spelled
    // out to SaleBill so that frxrprt_SaleOut_58, a stock bill on narrow paper, is not taken for a
    // receipt.
    return name.startsWith(QLatin1String("frxprt_Sale")) ||
           name.startsWith(QLatin1String("frxrprt_SaleBill"));
}

} // namespace

// ---------------------------------------------------------------- settings

TDMBillPrint::TDMBillPrint(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DMBillPrint"));
    initTemplates();
    // Only the three texts get their defaults here, so that they are usable before
    // LoadPrintSettings replaces them with the stored ones.
    m_footerText = DefaultFooterText();
    m_drawerCommand = DefaultDrawerCommand();
    m_employeeTitle = DefaultEmployeeTitle();
}

TDMBillPrint::~TDMBillPrint() = default;

QString TDMBillPrint::DefaultFooterText()
{
    return QStringLiteral("多谢惠顾,欢迎再次光临!");
}

QString TDMBillPrint::DefaultDrawerCommand()
{
    // Text of hex digits, not raw bytes: OpenCashDrawer converts it with HexTextToBytes just
    // before sending.
    return QStringLiteral("1B700041FF");
}

QString TDMBillPrint::DefaultEmployeeTitle()
{
    return QStringLiteral("服务员工:");
}

void TDMBillPrint::LoadPrintSettings()
{
    const auto& s = SettingsStore();
    // An empty stored text counts as not set and gives the default. Setting 508 is read without
    // this helper, because an empty mark is a valid choice: designated employees then print
    // unmarked.
    auto text = [&s](int id, const QString& def) {
        const QString v = s.GetString(id);
        return v.isEmpty() ? def : v;
    };
    // The second argument is the value used when nothing is stored. Format 1 leads ReceiptTemplate
    // to frxprt_Sale58.
    m_format = s.GetInteger(507, 1);
    m_width = s.GetFloat(501, 5.6);
    // Margins are held in centimetres; Source multiplies them by 10, so 0.2 becomes 2 mm.
    m_top = s.GetFloat(502, 0.2);
    m_bottom = s.GetFloat(503, 0.2);
    m_left = s.GetFloat(504, 0.2);
    m_right = s.GetFloat(505, 0.2);
    m_nullRow = s.GetInteger(506, 0);
    m_assignerStr = s.GetString(508);
    m_footerText = text(509, DefaultFooterText());
    m_drawerCommand = text(510, DefaultDrawerCommand());
    m_employeeTitle = text(511, DefaultEmployeeTitle());
    m_memberSignVisible = s.GetBool(512, true);
}

void TDMBillPrint::SetSaleBillWidth(double cm)
{
    // This setter and those below store first and change the member afterwards, so if storing
    // raises, the member still agrees with the store.
    SettingsStore().SetFloat(501, kCategory, QStringLiteral("SaleBill_Width"), cm);
    m_width = cm;
}

void TDMBillPrint::SetSaleBillTopMargin(double cm)
{
    SettingsStore().SetFloat(502, kCategory, QStringLiteral("SaleBill_TopMargin"), cm);
    m_top = cm;
}

void TDMBillPrint::SetSaleBillBottomMargin(double cm)
{
    SettingsStore().SetFloat(503, kCategory, QStringLiteral("SaleBill_BottomMargin"), cm);
    m_bottom = cm;
}

void TDMBillPrint::SetSaleBillLeftMargin(double cm)
{
    SettingsStore().SetFloat(504, kCategory, QStringLiteral("SaleBill_LeftMargin"), cm);
    m_left = cm;
}

void TDMBillPrint::SetSaleBillRightMargin(double cm)
{
    SettingsStore().SetFloat(505, kCategory, QStringLiteral("SaleBill_RightMargin"), cm);
    m_right = cm;
}

void TDMBillPrint::SetSaleBillNullRow(int lines)
{
    SettingsStore().SetInteger(506, kCategory, QStringLiteral("SaleBill_NullRow"), lines);
    m_nullRow = lines;
}

void TDMBillPrint::SetSaleBillDefaultPrintFmt(int format)
{
    SettingsStore().SetInteger(507, kCategory, QStringLiteral("SaleBill_DefaultPrintFMT"), format);
    m_format = format;
}

void TDMBillPrint::SetPrintSaleAssignerStr(const QString& text)
{
    SettingsStore().SetString(508, kCategory, QStringLiteral("PrintSaleAssignerStr"), text);
    m_assignerStr = text;
}

void TDMBillPrint::SetPrintSaleFooterText(const QString& text)
{
    SettingsStore().SetString(509, kCategory, QStringLiteral("PrintSaleFooterText"), text);
    // The empty text itself is stored, but the member takes the default at once. This is what
    // LoadPrintSettings would give on the next start; the drawer command and employee title work
    // the same way.
    m_footerText = text.isEmpty() ? DefaultFooterText() : text;
}

void TDMBillPrint::SetOpenCashdrawerCommand(const QString& hexText)
{
    SettingsStore().SetString(510, kCategory, QStringLiteral("OpenCashdrawerCommand"), hexText);
    m_drawerCommand = hexText.isEmpty() ? DefaultDrawerCommand() : hexText;
}

void TDMBillPrint::SetPrintSaleEmployeeTitle(const QString& text)
{
    SettingsStore().SetString(511, kCategory, QStringLiteral("PrintSaleEmployeeTitle"), text);
    m_employeeTitle = text.isEmpty() ? DefaultEmployeeTitle() : text;
}

void TDMBillPrint::SetMemberSignVisible(bool on)
{
    SettingsStore().SetBool(512, kCategory, QStringLiteral("MemberSignVisible"), on);
    m_memberSignVisible = on;
}

// ---------------------------------------------------------------- datasets

TPrintDataSet TDMBillPrint::query(const QString& name, const QString& sql, const QVariantMap& values) const
{
    // Runs one statement and copies its whole result, so the dataset does not depend on the query
    // or connection afterwards. SQL failures are raised to the caller, not returned as an empty
    // set.
    const QSqlDatabase db = DMSys->Connection();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        TDAOQuery::raiseSqlError(db, q.lastError());
    // Keys are given without the colon. One bind serves each place the name occurs:
    // SaleBillEntries uses :bill three times and passes it once.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), it.value());
    if (!q.exec())
        TDAOQuery::raiseSqlError(db, q.lastError());
    TPrintDataSet set{name, {}, {}};
    // The columns are taken before any row is fetched, so a result without rows still tells the
    // field catalog which fields exist.
    const QSqlRecord columns = q.record();
    for (int i = 0; i < columns.count(); ++i)
        set.fields << columns.fieldName(i);
    while (q.next()) {
        TPrintRow row;
        const QSqlRecord record = q.record();
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), q.value(i));
        set.rows.append(row);
    }
    return set;
}

TPrintDataSet TDMBillPrint::SaleBillHeader(int billId) const
{
    // Payments are summed per bill in the subquery before the join, so several pay lines still
    // give one header row, and a bill without pay lines keeps its row with those columns null. The
    // sums have no else branch: a way of paying that was not used is null, not 0. For cash, 100
    // handed over against 86 to pay gives 现金实收 100 and 现金找零 14. 积分 is the bill's own figure when
    // above 0, otherwise the sum over the pay lines.
    static const QString sql = QStringLiteral(
        "select (select u.vhrName from UseCompany u order by u.intID limit 1) as \"单位名称\","
        " (select u.vhrAddress from UseCompany u order by u.intID limit 1) as \"地址\","
        " (select u.vhrLinkMan from UseCompany u order by u.intID limit 1) as \"联系人\","
        " (select u.vhrLinkTel from UseCompany u order by u.intID limit 1) as \"联系电话\","
        " b.vhrBillCode as \"单据号\", b.vhrBuyerCardCode as \"会员卡号\","
        " case when b.intBuyerType = 3 then b.vhrBuyerName else '' end as \"顾客姓名\","
        " b.decSaleTotal as \"消费合计\", b.decDiscountTotal as \"折后合计\","
        " b.decPreferentialMoney as \"优惠金额\", b.decAccountReceivable as \"应收\","
        " p.cashIn as \"现金实收\", p.cashBack as \"现金找零\", p.card as \"卡内消费\","
        " p.cent as \"积分消费\", p.times as \"次卡消费\", p.coupon as \"优惠券\", p.bank as \"银行卡\","
        " p.free as \"免单\", p.credit as \"会员挂账\", p.counted as \"计次结算额\","
        " p.countedReal as \"计次实收额\", p.cardSurplus as \"会员卡余额\", p.bandSurplus as \"卡总余额\","
        " p.timesLeft as \"剩余次数\","
        " case when coalesce(b.decJF, 0) > 0 then b.decJF else p.addCent end as \"积分\","
        " b.vhrFillMan as \"制单人\", b.dtmFillDate as \"制单时间\","
        // The bill's date carries no time of day: the receipt's 消费日期 is the
        // time the bill was made.
        " coalesce(b.dtmCreateTime, b.dtmFillDate) as \"消费时间\","
        " case when p.bandSurplus is not null then 1 else 0 end as \"套餐卡\", b.intIsAccount, b.intBackOut"
        " from Sale_Bill b left join ("
        "  select intBillID,"
        "  sum(case when intPayMode = 1 then decCashMoney end) as cashIn,"
        "  sum(case when intPayMode = 1 then decCashMoney - decPayMoney end) as cashBack,"
        "  sum(case when intPayMode = 2 then decPayMoney end) as card,"
        "  sum(case when intPayMode = 3 then decCentDesc end) as cent,"
        "  sum(case when intPayMode = 4 then cast(intPayTime as real) end) as times,"
        "  sum(case when intPayMode = 5 then decPayMoney end) as coupon,"
        "  sum(case when intPayMode = 6 then decPayMoney end) as bank,"
        "  sum(case when intPayMode = 8 then decPayMoney end) as free,"
        "  sum(case when intPayMode = 10 then decPayMoney end) as credit,"
        "  round(sum(case when intPayMode = 7 then decPayMoney end), 2) as counted,"
        "  round(sum(case when intPayMode = 7 then decRealMoney end), 2) as countedReal,"
        // A credit line keeps the member's credit balance in the card's
        // column: the card's balance is that of the other lines when there
        // are any.
        "  coalesce(min(case when intPayMode <> 10 then decMoneyCardSurplus end), min(decMoneyCardSurplus))"
        "  as cardSurplus, min(decBandCardSurplus) as bandSurplus,"
        "  min(case when intPayMode = 4 then intTimeCardSurplus end) as timesLeft,"
        "  sum(decAddCent) as addCent"
        "  from Sale_BillPayDetails where intType = 1 and intBillID = :bill group by intBillID"
        " ) p on p.intBillID = b.intID"
        " where b.intID = :bill");
    // The name is a key: billCode looks for it and Source adds a second dataset under its old
    // name, so it cannot be changed here alone. The same holds for the column aliases that
    // templates read.
    return query(QStringLiteral("收银单主表"), sql, {{QStringLiteral("bill"), billId}});
}

TPrintDataSet TDMBillPrint::SaleBillEntries(int billId) const
{
    // Takes the entries of the bill and of the bills that name it as parent, its own first: for
    // bill 10 with child 12, those of 10 and then those of 12, each by id. 节省 counts null as 0, so
    // 100 sold for 80 gives 20. 计次 uses exists rather than a join, because an entry with several
    // counted details would otherwise come out several times.
    static const QString sql = QStringLiteral(
        "select b.vhrBillCode as \"单据号\", e.vhrItemCode as \"项目编码\", e.vhrItemName as \"项目名称\","
        " e.intItemType as \"数据类型\", e.vhrItemType as \"项目分类\", e.vhrSpec as \"规格\","
        " e.vhrModel as \"型号\", e.vhrUnitName as \"单位\", e.decAmount as \"数量\", e.decPrice as \"单价\","
        " e.decTotal as \"金额\", e.decDiscount as \"折扣\", e.decDiscountTotal as \"折扣金额\","
        " e.vhrEmployeeName as \"服务员工\", e.intID,"
        " coalesce(e.decTotal, 0) - coalesce(e.decDiscountTotal, 0) as \"节省\", b.intIsAccount, "
        "b.intBackOut,"
        " case when exists (select 1 from Sale_PayItemTimeDetails t join Sale_BillPayDetails p"
        " on p.intID = t.intPayDetailID where t.intSaleEntryID = e.intID and p.intType = 1"
        " and p.intPayMode = 7) then 1 else 0 end as \"计次\""
        " from Sale_BillEntry e join Sale_Bill b on b.intID = e.intBillID"
        " where b.intID = :bill or b.intParentBillID = :bill"
        " order by case when b.intID = :bill then 0 else 1 end, b.intID, e.intID");
    TPrintDataSet set = query(QStringLiteral("收银单明细表"), sql, {{QStringLiteral("bill"), billId}});
    // The columns added in the loop are not in the SQL result, so they are listed by hand; a new
    // one must be put in both places.
    set.fields << QStringLiteral("票面单价") << QStringLiteral("票面金额") << QStringLiteral("票面原价")
               << QStringLiteral("票面节省") << QStringLiteral("员工");
    // Read once before the loop, so all lines of one bill follow the same setting.
    const bool countedItemMoney = receiptOptions().countedItemMoney;
    for (TPrintRow& row : set.rows) {
        // The money a line prints: none for an item counted on a package
        // card while sale setting 238 is off.
        const bool hidden = !countedItemMoney && row.value(QStringLiteral("计次")).toInt() == 1;
        // Hidden money is a null value, not 0, and the source columns stay as they were. For a
        // counted item of 100 sold at 80 with the setting off, 票面金额 is null while 折扣金额 still holds
        // 80.
        for (const auto& [shown, source] : {std::pair{"票面单价", "单价"}, std::pair{"票面金额", "折扣金额"},
                                            std::pair{"票面原价", "金额"}, std::pair{"票面节省", "节省"}})
            row.insert(QString::fromUtf8(shown), hidden ? QVariant() : row.value(QString::fromUtf8(source)));
        // 员工: the serving employees, the designated ones marked (setting 508).
        const TPrintDataSet employees = SaleEntryEmployees(row.value(QStringLiteral("intID")).toInt());
        // With "*" as the mark, a designated A and an undesignated B give "A*;B". This costs one
        // more query for each entry.
        QStringList names;
        for (const TPrintRow& e : employees.rows)
            names << e.value(QStringLiteral("vhrEmployeeName")).toString() +
                         (e.value(QStringLiteral("bitIsAssigner")).toInt() ? m_assignerStr : QString());
        // An entry without employee rows of its own falls back to the name stored on the entry.
        row.insert(QStringLiteral("员工"), names.isEmpty() ? row.value(QStringLiteral("服务员工")).toString()
                                                           : names.join(QLatin1Char(';')));
    }
    return set;
}

TPrintDataSet TDMBillPrint::SaleEntryEmployees(int entryId) const
{
    // The columns keep their database names because SaleBillEntries reads them by those names. The
    // order by id keeps the printed names in a steady order.
    return query(QStringLiteral("员工"),
                 QStringLiteral("select intID, vhrEmployeeName, bitIsAssigner from Sale_EntryEmployee"
                                " where intSaleEntryID = :entry order by intID"),
                 {{QStringLiteral("entry"), entryId}});
}

TPrintDataSet TDMBillPrint::TimeSurplus(int billId) const
{
    // Lists only items with uses left, so one that has come down to 0 does not appear. The left
    // join keeps a line whose sale entry is not found; its 项目 is then null.
    return query(
        QStringLiteral("会员卡剩余次数"),
        QStringLiteral("select e.vhrItemName as \"项目\", t.decTimeSurplus as \"剩余次数\""
                       " from Sale_PayItemTimeDetails t"
                       " join Sale_BillPayDetails p on p.intID = t.intPayDetailID"
                       " left join Sale_BillEntry e on e.intID = t.intSaleEntryID"
                       " where p.intBillID = :bill and p.intType = 1"
                       " and t.decTimeSurplus is not null and t.decTimeSurplus > 0 order by t.intID"),
        {{QStringLiteral("bill"), billId}});
}

TPrintDataSet TDMBillPrint::MaterialBill(int billId) const
{
    // Selects the raw columns as well as the aliases, so a template can use either name. billCode
    // reads 单据号 from this dataset.
    return query(
        QStringLiteral("单据主表"),
        QStringLiteral("select *, vhrBillCode as \"单据号\", dtmBillDate as \"单据日期\","
                       " intAccountYear as \"年份\", intAccountPeriod as \"月份\","
                       " vhrCreateMan as \"制单人\", vhrEditMan as \"修改人\", vhrAuditMan as \"审核人\","
                       " vhrBackOutMan as \"作废人\", vhrRemark as \"备注\""
                       " from Material_Bill where intID = :bill"),
        {{QStringLiteral("bill"), billId}});
}

TPrintDataSet TDMBillPrint::MaterialBillEntries(int billId) const
{
    // As with the bill, both raw and aliased columns are there. The number of rows also sets the
    // page height of growing templates.
    return query(QStringLiteral("单据明细表"),
                 QStringLiteral("select *, vhrMaterialCode as \"商品编码\", vhrMaterialName as \"商品名称\","
                                " vhrMaterialType as \"商品分类\", vhrSpec as \"规格\", vhrModel as \"型号\","
                                " vhrUnitName as \"单位\", decAmount as \"数量\", decPrice as \"单价\","
                                " decTotal as \"金额\" from Material_BillEntry where intBillID = :bill"
                                " order by intID"),
                 {{QStringLiteral("bill"), billId}});
}

// ---------------------------------------------------------------- templates

QStringList TDMBillPrint::TemplateNames()
{
    // The names come in table order.
    QStringList names;
    for (const TTemplateRow& t : kTemplates)
        names << QString::fromLatin1(t.name);
    return names;
}

QString TDMBillPrint::ReceiptTemplate(int format)
{
    // Format 1 has no case of its own: it and any unknown number fall to the default, so a bad
    // stored format still prints a receipt.
    switch (format) {
    case 2:
        return QStringLiteral("frxprt_Sale60");
    case 3:
        return QStringLiteral("frxprt_SaleAll58");
    case 4:
        return QStringLiteral("frxprt_Sale80");
    case 0:
        return QStringLiteral("frxrprt_SaleBill58");
    default:
        return QStringLiteral("frxprt_Sale58");
    }
}

QString TDMBillPrint::TemplateFolder() const
{
    return QDir(TDBHelper::GetAppPath()).filePath(QStringLiteral("FReports"));
}

QString TDMBillPrint::TemplateFile(const QString& name) const
{
    // LoadTemplate looks for a shop's own copy at this path and IsTemplateFile compares with it,
    // so both must get it from here.
    return QDir(TemplateFolder()).filePath(name + QStringLiteral(".xml"));
}

bool TDMBillPrint::BuiltInPaper(const QString& name, TBillPaper& paper, bool* grows)
{
    // For an unknown name the result is false and neither output is touched. The caller may pass
    // null for grows when it does not need it.
    const TTemplateRow* row = templateRow(name);
    if (!row)
        return false;
    paper = {row->width, row->height, row->left, row->right, row->top, row->bottom};
    if (grows)
        *grows = row->grows;
    return true;
}

TBillTemplate TDMBillPrint::BuiltInTemplate(const QString& name)
{
    // This method is static and may run before any TDMBillPrint has been built, so it cannot count
    // on the constructor having registered the resource.
    initTemplates();
    QFile f(QStringLiteral(":/reports/") + name + QStringLiteral(".xml"));
    TBillTemplate t;
    QString error;
    if (!templateRow(name) || !f.open(QIODevice::ReadOnly))
        RaiseError(QStringLiteral("找不到打印格式文件: %1").arg(name));
    if (!TBillTemplate::Parse(QString::fromUtf8(f.readAll()), t, &error))
        RaiseError(QStringLiteral("打印格式文件有误: %1 (%2)").arg(name, error));
    // Only the name is set here, not fileName: layOut and refuseInPart take an empty fileName as
    // the sign of a built-in template.
    t.name = name;
    return t;
}

TBillTemplate TDMBillPrint::LoadTemplate(const QString& name) const
{
    // Checked before looking at the folder, so a file with a name outside the table is refused
    // even if it exists.
    if (!templateRow(name))
        RaiseError(QStringLiteral("找不到打印格式文件: %1").arg(name));
    const QString own = TemplateFile(name);
    // For a link whose target is gone, exists gives false. The second test sends it to the read
    // below, which fails and warns the cashier, instead of the built-in template being used
    // without a word.
    if (QFileInfo::exists(own) || QFileInfo(own).isSymLink()) {
        TBillTemplate t;
        QString error;
        QByteArray bytes;
        // Reading stops at the size limit, and either step can fill the error text that passOver
        // shows.
        if (WholeFile::Read(own, BillLimits::MaxTemplateBytes, bytes, &error) &&
            TBillTemplate::Parse(QString::fromUtf8(bytes), t, &error)) {
            // Source finds the table row by this name, and the fileName lets layOut know there is
            // a built-in template to fall back on.
            t.name = name;
            t.fileName = own;
            return t;
        }
        // A damaged copy does not stop the print: the built-in template
        // prints, and the cashier is told which file to mend.
        passOver(own, error);
    }
    return BuiltInTemplate(name);
}

void TDMBillPrint::passOver(const QString& fileName, const QString& reason)
{
    // Only warns and does not raise, since both callers go on with the built-in template.
    Messenger().showMessage(QStringLiteral("打印格式文件有误: %1 (%2)，将使用系统内置的打印格式。")
                                .arg(QDir::toNativeSeparators(fileName), reason),
                            IMessenger::Warning);
}

TDMBillPrint::TDocument TDMBillPrint::layOut(TBillTemplate& tmpl, const TSourceOf& sourceOf) const
{
    // The source is made by a callback because it depends on the template: the variables asked for
    // include those its file names. The template is passed by reference, so after a fallback the
    // caller holds the one really used.
    TDocument doc = LayOutBill(tmpl, sourceOf(tmpl));
    // A template file that asks for a figure money cannot hold is passed
    // over as one that does not read: its figure would print as the end of
    // money's range.
    if (doc.figureOutOfRange && !tmpl.fileName.isEmpty()) {
        // The warning must come before the next line, which replaces the template and with it the
        // file name. There is no third attempt: a problem in the built-in layout stays in the
        // document for refuseInPart.
        passOver(tmpl.fileName, doc.problem);
        tmpl = BuiltInTemplate(tmpl.name);
        doc = LayOutBill(tmpl, sourceOf(tmpl));
    }
    return doc;
}

// ---------------------------------------------------------------- designer saves

void TDMBillPrint::CheckTemplate(const TBillTemplate& tmpl, const TBillFieldCatalog& catalog)
{
    // Gathers the problems into one message, so the designer's user can mend them in one go.
    const QStringList problems = tmpl.Check(catalog);
    if (!problems.isEmpty())
        RaiseError(QStringLiteral("打印格式有误，不能保存:\n") + problems.join(QLatin1Char('\n')));
}

QString TDMBillPrint::MakeTemplateFolder() const
{
    const QString folder = TemplateFolder();
    // mkpath also succeeds when the folder is already there, so this can be called before each
    // save.
    if (!QDir().mkpath(folder))
        RaiseError(QStringLiteral("不能建立报表格式文件夹: %1").arg(QDir::toNativeSeparators(folder)));
    return folder;
}

bool TDMBillPrint::IsTemplateFile(const QString& name, const QString& fileName) const
{
    // Both paths are made absolute and compared as text. A relative spelling is matched, but links
    // are not followed.
    return QFileInfo(fileName).absoluteFilePath() == QFileInfo(TemplateFile(name)).absoluteFilePath();
}

void TDMBillPrint::OpenTemplateRecord(const QString& table, const QString& keyColumn, const QVariant& key)
{
    // The old record is let go first, so a failed open leaves none open and a later save cannot
    // land in the previous record.
    CloseTemplateRecord();
    // The names come from the caller's code; anything but a plain name is a
    // fault of that code and never reaches the statement.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plainName.match(table).hasMatch() || !plainName.match(keyColumn).hasMatch())
        RaiseError(QStringLiteral("报表格式记录的表名或字段名无效: %1.%2").arg(table, keyColumn));
    const QSqlDatabase db = DMSys->Connection();
    // Table and column names cannot be bound as parameters, so the driver quotes them; only the
    // key is bound.
    const QSqlDriver* driver = db.driver();
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("select imgFsReportFmt from %1 where %2 = :key")
                       .arg(driver->escapeIdentifier(table, QSqlDriver::TableName),
                            driver->escapeIdentifier(keyColumn, QSqlDriver::FieldName))))
        TDAOQuery::raiseSqlError(db, q.lastError());
    q.bindValue(QStringLiteral(":key"), key);
    if (!q.exec())
        TDAOQuery::raiseSqlError(db, q.lastError());
    // The first next must find a row and the second must not, which accepts exactly one match
    // without a separate count.
    if (!q.next())
        RaiseError(QStringLiteral("报表格式记录不存在: %1 %2").arg(table, key.toString()));
    if (q.next())
        RaiseError(QStringLiteral("报表格式记录不唯一: %1 %2").arg(table, key.toString()));
    // Remembers only where the record is; no lock is kept, so saveTemplateRecord counts the rows
    // again when it writes.
    m_record = {table, keyColumn, key};
}

void TDMBillPrint::CloseTemplateRecord()
{
    m_record = {};
}

void TDMBillPrint::DesignerSaveReport(const TBillTemplate& tmpl, const TBillFieldCatalog& catalog,
                                      bool saveAs, const QString& fileName) const
{
    // Both checks come before any writing, so a refused template changes neither file nor record.
    // Saving as a file needs no open record, and fileName is used only then.
    if (!saveAs && !HasTemplateRecord())
        RaiseError(QStringLiteral("没有打开的报表格式记录，不能保存。"));
    CheckTemplate(tmpl, catalog);
    if (saveAs)
        saveTemplateFile(tmpl, fileName);
    else
        saveTemplateRecord(tmpl);
}

void TDMBillPrint::saveTemplateFile(const TBillTemplate& tmpl, const QString& fileName) const
{
    // Written beside the file and put in its place when whole: a failed
    // write leaves the file as it was.
    QString why;
    // The XML is written as UTF-8 because LoadTemplate decodes it as UTF-8.
    if (!WholeFile::Write(fileName, tmpl.ToXml().toUtf8(), &why))
        RaiseError(
            QStringLiteral("不能保存打印格式文件 %1: %2").arg(QDir::toNativeSeparators(fileName), why));
}

void TDMBillPrint::saveTemplateRecord(const TBillTemplate& tmpl) const
{
    const QSqlDatabase db = DMSys->Connection();
    const QSqlDriver* driver = db.driver();
    // One row or none: a key that has come to name several rows writes none.
    TransactionGuard unit(db);
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("update %1 set imgFsReportFmt = :fmt where %2 = :key")
                       .arg(driver->escapeIdentifier(m_record.table, QSqlDriver::TableName),
                            driver->escapeIdentifier(m_record.keyColumn, QSqlDriver::FieldName))))
        TDAOQuery::raiseSqlError(db, q.lastError());
    q.bindValue(QStringLiteral(":fmt"), tmpl.ToXml().toUtf8());
    q.bindValue(QStringLiteral(":key"), m_record.key);
    if (!q.exec())
        TDAOQuery::raiseSqlError(db, q.lastError());
    // Checked before the commit: if the key now matches two rows, the raise skips the commit and
    // the guard is left to undo the update.
    if (q.numRowsAffected() != 1)
        RaiseError(QStringLiteral("报表格式记录%1: %2 %3")
                       .arg(q.numRowsAffected() == 0 ? QStringLiteral("不存在") : QStringLiteral("不唯一"),
                            m_record.table, m_record.key.toString()));
    unit.commit();
}

QStringList TDMBillPrint::TemplateVariables(const QString& name)
{
    // These three are answered by Source itself for any template. The names added below need a
    // provider, or they print empty.
    QStringList names{QStringLiteral("Date"), QStringLiteral("FooterText"), QStringLiteral("EmployeeTitle")};
    const auto add = [&names](std::initializer_list<const char*> list) {
        for (const char* n : list)
            names << QString::fromUtf8(n);
    };
    // The last branch leaves receipts out because frxrprt_SaleBill shares the frxrprt_ prefix but
    // takes its figures from datasets. frxrpt_EmpSaleTotal matches no branch and keeps only the
    // three common names.
    if (name == QLatin1String("frxrprt_CardSaveMoney"))
        add({"单位名称", "单据号", "充值时间", "会员卡号", "顾客姓名", "卡类型", "充值金额", "实收金额",
             "结算方式", "卡余额", "联系地址"});
    else if (name == QLatin1String("frxrpt_Card_WithdrawalRecords"))
        add({"单位名称", "会员卡号", "卡类型", "取款金额", "卡余额", "顾客姓名", "取款时间", "单据号",
             "联系地址"});
    else if (name.startsWith(QLatin1String("frxrprt_")) && !isReceipt(name))
        add({"单位名称", "数量合计", "金额合计", "大写金额合计", "联系电话"});
    return names;
}

TDMBillPrint::TGetValue TDMBillPrint::providerOf(const QString& name) const
{
    // The vouchers are matched by full name, the stock bills by prefix, so frxrprt_SaleOut_A4 and
    // frxrprt_SaleOut_58 share one provider. frxrprt_BuyerIn does not begin with frxrprt_BuyIn and
    // gets none. An empty function means there is nothing to ask.
    if (name == QLatin1String("frxrprt_CardSaveMoney"))
        return OnCardSaveMoneyGetValue;
    if (name == QLatin1String("frxrpt_Card_WithdrawalRecords"))
        return OnWithdrawalGetValue;
    if (name.startsWith(QLatin1String("frxrprt_SaleOut")))
        return OnSaleOutGetValue;
    if (name.startsWith(QLatin1String("frxrprt_BuyIn")))
        return OnBuyInGetValue;
    return {};
}

TDMBillPrint::TEndDoc TDMBillPrint::endDocOf(const QString& name) const
{
    // These tests mirror providerOf; a template added to one should be weighed for the other, so
    // that its values and its closing step stay a pair.
    if (name == QLatin1String("frxrprt_CardSaveMoney"))
        return OnCardSaveMoneyEndDoc;
    if (name == QLatin1String("frxrpt_Card_WithdrawalRecords"))
        return OnWithdrawalEndDoc;
    if (name.startsWith(QLatin1String("frxrprt_SaleOut")))
        return OnSaleOutEndDoc;
    if (name.startsWith(QLatin1String("frxrprt_BuyIn")))
        return OnBuyInEndDoc;
    return {};
}

std::shared_ptr<TRenderSource> TDMBillPrint::Source(const TBillTemplate& tmpl,
                                                    const QList<TPrintDataSet>& dataSets,
                                                    const TGetValue& values,
                                                    const QStringList& variables) const
{
    const QString& templateName = tmpl.name;
    auto source = std::make_shared<TRenderSource>();
    source->templateName = templateName;
    const TTemplateRow* row = templateRow(templateName);
    // The row is needed for the title below, so an unknown name is refused before anything is read
    // from it.
    if (!row)
        RaiseError(QStringLiteral("找不到打印格式文件: %1").arg(templateName));
    BuiltInPaper(templateName, source->builtInPaper, &source->grows);
    source->title = QString::fromUtf8(row->title);
    const bool receipt = isReceipt(templateName);
    if (receipt) {
        source->settingMargins = true;
        // Only the margins come from the settings, turned from centimetres to millimetres; width
        // and height are passed as 0.
        source->settingPaper = {0, 0, m_left * 10, m_right * 10, m_top * 10, m_bottom * 10};
        source->feedLines = m_nullRow;
    }

    // The old templates read the sale datasets under their old names.
    source->dataSets = dataSets;
    // Walks the parameter, not source->dataSets, because the loop appends to the latter. An old
    // name gets the same rows and fields as the new one.
    for (const TPrintDataSet& s : dataSets) {
        static const std::pair<const char*, const char*> kOldNames[] = {{"收银单主表", "收银单据"},
                                                                        {"收银单明细表", "收银明细"},
                                                                        {"单据主表", "库房单据"},
                                                                        {"单据明细表", "库房明细"}};
        for (const auto& [now, old] : kOldNames)
            if (s.name == QString::fromUtf8(now))
                source->dataSets.append({QString::fromUtf8(old), s.rows, s.fields});
    }

    // The variables are asked once, now: those the print knows of the
    // template and any other its file names.
    const TGetValue provider = values ? values : providerOf(templateName);
    // A provider given by the caller replaces the template's own completely; it does not just fill
    // gaps. Names may repeat between the two lists, and then the later insert simply overwrites.
    QStringList names = TemplateVariables(templateName) + variables;
    // Built after the old dataset names are added, so the catalog knows them when the template is
    // searched for further variables.
    TBillFieldCatalog catalog = source->Catalog();
    catalog.variables = names;
    for (const QString& n : tmpl.Variables(catalog))
        if (!names.contains(n))
            names << n;
    // The time is taken once per source from DMSys, not from the local clock directly.
    const QDateTime now = DMSys->GetNow();
    // The three common names are settled before the provider is asked, so it cannot override them.
    // A name nobody answers is still inserted, with an empty value.
    for (const QString& name : names) {
        QString value;
        if (name == QLatin1String("Date"))
            value = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        else if (name == QLatin1String("FooterText"))
            value = m_footerText;
        else if (name == QLatin1String("EmployeeTitle"))
            value = m_employeeTitle;
        else if (provider)
            provider(name, value);
        source->variables.insert(name, value);
    }

    // Must follow the loop above, since a voucher carries its 单据号 in the variables.
    source->code = billCode(*source);

    const TReceiptOptions options = receiptOptions();
    // The balance choice becomes two flags: 0 sets PackageBalanceTotal, 1 sets
    // PackageBalanceMoney, and 2 leaves both false so that no balance is shown.
    source->settings = {{QStringLiteral("MemberSignVisible"), m_memberSignVisible},
                        {QStringLiteral("PackageBalanceTotal"), options.packageBalance == 0},
                        {QStringLiteral("PackageBalanceMoney"), options.packageBalance == 1},
                        {QStringLiteral("CountedPayMoneyVisible"), options.countedPayMoney},
                        {QStringLiteral("CountedRealMoneyVisible"), options.countedRealMoney}};
    return source;
}

TDMBillPrint::TDocument TDMBillPrint::Render(const QString& templateName,
                                             const QList<TPrintDataSet>& dataSets, const TGetValue& values,
                                             const QStringList& variables) const
{
    TBillTemplate tmpl = LoadTemplate(templateName);
    // The datasets are captured, not queried again, so a second layout with the built-in template
    // prints the same data.
    TDocument doc =
        layOut(tmpl, [&](const TBillTemplate& t) { return Source(t, dataSets, values, variables); });
    // The closing step comes before refuseInPart, so it also runs for a document that is then
    // refused.
    if (const TEndDoc end = endDocOf(templateName))
        end();
    refuseInPart(tmpl, doc);
    return doc;
}

TDMBillPrint::TDocument TDMBillPrint::RenderSaleBill(int billId) const
{
    return RenderSaleBill(billId, m_format);
}

TDMBillPrint::TDocument TDMBillPrint::RenderSaleBill(int billId, int format) const
{
    // The three datasets are read from the database on each call, so a reprint shows the bill as
    // it is stored now.
    return Render(ReceiptTemplate(format),
                  {SaleBillHeader(billId), SaleBillEntries(billId), TimeSurplus(billId)});
}

TDMBillPrint::TDocument TDMBillPrint::RenderMaterialBill(int billId, const QString& templateName) const
{
    // Read once, outside the callback, so a fallback layout uses the same rows. Render is not used
    // here because the page height must be set from the entry count between making the source and
    // laying it out.
    const TPrintDataSet entries = MaterialBillEntries(billId);
    const TPrintDataSet bill = MaterialBill(billId);
    TBillTemplate tmpl = LoadTemplate(templateName);
    TDocument doc = layOut(tmpl, [&](const TBillTemplate& t) {
        const std::shared_ptr<TRenderSource> source = Source(t, {bill, entries});
        if (source->grows)
            source->heightMm = AdjustTicketPageHeight(int(entries.rows.size()));
        return source;
    });
    if (const TEndDoc end = endDocOf(templateName))
        end();
    refuseInPart(tmpl, doc);
    return doc;
}

void TDMBillPrint::refuseInPart(const TBillTemplate& tmpl, const TDocument& doc)
{
    // A bill laid out only in part is not printed as if it were whole.
    if (!doc.problem.isEmpty())
        RaiseError(QStringLiteral("不能打印%1: %2")
                       .arg(tmpl.fileName.isEmpty() ? tmpl.name : QDir::toNativeSeparators(tmpl.fileName),
                            doc.problem));
}

double TDMBillPrint::AdjustTicketPageHeight(int entryCount)
{
    // In millimetres: 110 covers none or one entry and each further one adds 26.4, so three
    // entries give 110 + 52.8 = 162.8.
    if (entryCount <= 1)
        return 110;
    return 110 + 26.4 * (entryCount - 1);
}

// ---------------------------------------------------------------- cash drawer

QString TDMBillPrint::DrawerTarget()
{
    // Read from the configuration file on each call, so a changed target works without a restart.
    // A missing or blank value gives the default printer device.
    const auto v =
        IniFile(TDBHelper::GetConfigFileName()).value(QStringLiteral("CashDrawer"), QStringLiteral("Target"));
    return v && !v->trimmed().isEmpty() ? v->trimmed() : QStringLiteral("/dev/usb/lp0");
}

void TDMBillPrint::OpenCashDrawer() const
{
    const QByteArray bytes = TDMSys::HexTextToBytes(m_drawerCommand);
    const QString target = DrawerTarget();
    bool sent = false;
    // The prefix has six characters, which mid(6) cuts off: "queue:till" prints to the queue
    // "till". Other targets are opened as a device path.
    if (target.startsWith(QLatin1String("queue:"))) {
        // A raw print queue: the bytes go to the spooler unchanged.
        QProcess lp;
        lp.start(QStringLiteral("lp"),
                 {QStringLiteral("-d"), target.mid(6), QStringLiteral("-o"), QStringLiteral("raw")});
        // These waits block the caller, for up to 3 seconds to start and 10 to finish.
        if (lp.waitForStarted(3000)) {
            lp.write(bytes);
            // lp reads its input until the end, so without closing the channel it would go on
            // waiting for more.
            lp.closeWriteChannel();
            sent = lp.waitForFinished(10000) && lp.exitStatus() == QProcess::NormalExit && lp.exitCode() == 0;
        }
    } else {
        QFile device(target);
        // In Qt, WriteOnly alone would truncate the target; Append prevents that. Unbuffered sends
        // the bytes at once, so the count checked below is what the device took.
        if (device.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            // A partial write counts as a failure, because a cut-off command may not open the
            // drawer.
            sent = device.write(bytes) == bytes.size();
            device.close();
        }
    }
    // A failure is only shown as a warning and not raised, so the caller's work goes on with the
    // drawer shut.
    if (!sent)
        Messenger().showMessage(QStringLiteral("打开钱箱出错!"), IMessenger::Warning);
}
