/*
 * Keeps the material module's settings, starts the day-summary rebuild after a bill, and supplies
 * the SQL behind daily sums and sale cost. Settings live in members filled by LoadSettings, and
 * each setter writes the store and the member together. The rebuild reads one bill's date and
 * materials, then either recomputes at once or hands both to a hook. The cost figures are layered:
 * a unit price per bill line, on top of it a price per consumed lot, and on top of that the cost
 * query which GetSaleOutCost runs and formats as text.
 */
#include "stock/DM_Material.h"

#include "core/DAOQuery.h"
#include "core/DBHelper.h"
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Model_BasicData_SystemProfile.h"
#include "core/Money.h"
#include "core/dm_Common.h"
#include "stock/DM_Material_InOut_Category_Day.h"
#include "stock/StockAlertSmsSource.h"

#include <QFileInfo>

TDM_Material* DM_Material = nullptr;

namespace {

const QString kCategory = QStringLiteral("Material");

} // namespace

// The conversion runs only if DMSys already exists and is connected at this moment, so the module
// has to be created after the database connection is up for it to happen here.
TDM_Material::TDM_Material(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DM_Material"));
    InstallStockAlertSmsSource();
    // Old stock data is converted once, when the module first meets it.
    if (DMSys && DMSys->IsConnected())
        ConvertStockData();
}

TDM_Material::~TDM_Material()
{
    // Clears the global only when it points to this object, so destroying a second instance leaves
    // the registered one reachable.
    if (DM_Material == this)
        DM_Material = nullptr;
}

// The sign that turns a bill's amount into a stock change. Whatever IsInType does not list gives
// -1, an unknown code included, although IsOutType answers false for such a code; a new incoming
// type must therefore be added to IsInType.
int TDM_Material::StockDirection(int billType)
{
    return IsInType(billType) ? 1 : -1;
}

bool TDM_Material::IsInType(int billType)
{
    return billType == BuyIn || billType == CheckIn || billType == BuyerBackIn || billType == AllotIn;
}

bool TDM_Material::IsOutType(int billType)
{
    return billType == SaleOut || billType == CheckOut || billType == CompanyBackOut || billType == UseOut;
}

// ---------------------------------------------------------------- settings

void TDM_Material::LoadSettings()
{
    // Settings are found by number, and the same number stands in the matching setter; change both
    // or the saved value is no longer read back.
    const TDM_Model_BasicData_SystemProfile& s = SettingsStore();
    m_isMaterialOutOfZero = s.GetBool(401, false);
    m_saleOutPrintFmtNo = s.GetInteger(403, 0);
    m_buyInPrintFmtN = s.GetInteger(404, 0);
    m_usePrintFmtNo = s.GetInteger(409, 0);
    m_buyInPriceFromCost = s.GetBool(405, false);
    m_outAmountFromStock = s.GetBool(406, false);
    m_amtAlertSmsTel = s.GetString(407);
    m_materialBillIntellisense = s.GetBool(410, true);
    m_billDefaultRemark = s.GetString(414);
    m_materialUsePriceCalcMode = s.GetInteger(415, 1);
    m_materialBillDateIsReadOnly = s.GetBool(416, false);
}

// As in the setters below, the store is written before the member: if the write throws, the member
// keeps the old value and still agrees with what was stored before.
void TDM_Material::SetIsMaterialOutOfZero(bool on)
{
    SettingsStore().SetBool(401, kCategory, QStringLiteral("IsMaterialOutOfZero"), on);
    m_isMaterialOutOfZero = on;
}

void TDM_Material::SetSaleOutPrintFMTNO(int value)
{
    SettingsStore().SetInteger(403, kCategory, QStringLiteral("SaleOutPrintFMTNO"), value);
    m_saleOutPrintFmtNo = value;
}

void TDM_Material::SetBuyInPrintFMTN(int value)
{
    SettingsStore().SetInteger(404, kCategory, QStringLiteral("BuyInPrintFMTN"), value);
    m_buyInPrintFmtN = value;
}

void TDM_Material::SetBuyInPriceFromCost(bool on)
{
    SettingsStore().SetBool(405, kCategory, QStringLiteral("BuyInPriceFromCost"), on);
    m_buyInPriceFromCost = on;
}

void TDM_Material::SetOutAmountFromStock(bool on)
{
    SettingsStore().SetBool(406, kCategory, QStringLiteral("OutAmountFromStock"), on);
    m_outAmountFromStock = on;
}

void TDM_Material::SetAmtAlertSMSTel(const QString& value)
{
    SettingsStore().SetString(407, kCategory, QStringLiteral("AmtAlertSMSTel"), value);
    m_amtAlertSmsTel = value;
}

void TDM_Material::SetUsePrintFMTNO(int value)
{
    SettingsStore().SetInteger(409, kCategory, QStringLiteral("UsePrintFMTNO"), value);
    m_usePrintFmtNo = value;
}

void TDM_Material::SetMaterialBillIntellisense(bool on)
{
    SettingsStore().SetBool(410, kCategory, QStringLiteral("MaterialBillIntellisense"), on);
    m_materialBillIntellisense = on;
}

void TDM_Material::SetBillDefaultRemark(const QString& value)
{
    SettingsStore().SetString(414, kCategory, QStringLiteral("BillDefaultRemark"), value);
    m_billDefaultRemark = value;
}

void TDM_Material::SetMaterialUsePriceCalcMode(int value)
{
    SettingsStore().SetInteger(415, kCategory, QStringLiteral("MaterialUsePriceCalcMode"), value);
    m_materialUsePriceCalcMode = value;
}

void TDM_Material::SetMaterialBillDateIsReadOnly(bool on)
{
    SettingsStore().SetBool(416, kCategory, QStringLiteral("MaterialBillDateIsReadOnly"), on);
    m_materialBillDateIsReadOnly = on;
}

// ---------------------------------------------------------------- daily summary

void TDM_Material::RebuildBillDaySummary(int billId, bool atOnce)
{
    QDate date;
    QStringList materials;
    // Every joined row repeats the bill's date, so the first one is enough. A material on two
    // lines is listed twice, and a bill without lines still yields one row through the left join,
    // whose null material is listed as "0". The lambda fills the locals by reference.
    const auto read = [&](QSqlDatabase& db) {
        TDAOQuery q(db, QStringLiteral("select a.dtmBillDate, b.intMaterialID from Material_Bill a"
                                       " left join Material_BillEntry b on a.intID = b.intBillID"
                                       " where a.intID = :nBillID order by b.intID"));
        q.bind(QStringLiteral("nBillID"), billId);
        q.open();
        bool first = true;
        while (q.next()) {
            if (first)
                date = DbTime::fromText(q.value(0).toString()).date();
            first = false;
            materials << QString::number(q.value(1).toInt());
        }
    };
    // Read on a connection other than the one whose commit calls this: the
    // common module's second connection when it is on this database (every
    // settle with products comes here, and opening a connection costs more
    // than the read), else a connection opened for it.
    const QString file = TDBHelper::GetDataBaseFilePath();
    // Comparing QFileInfo objects rather than strings lets two spellings of the same path count as
    // one file.
    if (dm_Common && !dm_Common->GetDataBaseFile().isEmpty() &&
        QFileInfo(dm_Common->GetDataBaseFile()) == QFileInfo(file)) {
        QSqlDatabase db = dm_Common->Connection();
        read(db);
    } else {
        TDBHelper::WithFileConnection(file, true, read);
    }
    // The date stays invalid when the bill does not exist or its date cannot be read; without a
    // day there is nothing to rebuild.
    if (!date.isValid())
        return;
    if (atOnce) {
        TDM_Material_InOut_Category_Day::RebuildNow(materials, date);
        return;
    }
    // Without an installed hook the deferred refresh is simply not requested.
    if (StartMaterialDayRefresh)
        StartMaterialDayRefresh(materials, date);
}

// Sums one material per bill type over a half-open range: dAfter is the day after the last one
// wanted, so bills at any hour of the last day count.
QString TDM_Material::BuildDayTypeSumsSql()
{
    // "intBackOut <> 1" on purpose: a bill whose flag is empty does not
    // count in the daily sums.
    return QStringLiteral("select a.intBillType, b.intMaterialID,\n"
                          " sum(b.decAmount) as decAmount, sum(b.decTotal) as decToTal\n"
                          "from Material_Bill a\n"
                          "left join Material_BillEntry b on a.intID = b.intBillID\n"
                          "where b.intMaterialID = :nMaterialID\n"
                          "and a.dtmBillDate >= :dFirst and a.dtmBillDate < :dAfter\n"
                          "and a.intBackOut <> 1 and a.intIsAudit = 1\n"
                          "group by a.intBillType, b.intMaterialID");
}

// The argument is a table alias put into the text at each %1, so the surrounding query must define
// it. The null and zero tests keep the division from running on an unusable rate.
QString TDM_Material::EntryUnitPriceSql(const QString& entry)
{
    // A whole price over a whole rate is divided as a real number (10.00 a
    // box of 3 is 3.33 and a third a piece, not 3); at a rate of 1 the price
    // stays as it is, a whole price whole.
    return QStringLiteral("(case when %1.decUnitChangeRate is null or %1.decUnitChangeRate = 0"
                          " or %1.decUnitChangeRate = 1 then %1.decPrice"
                          " else %1.decPrice * 1.0 / %1.decUnitChangeRate end)")
        .arg(entry);
}

// The price of one piece taken from stock. A use row with lot id -1 has no lot line to look up and
// carries its own price, null counting as 0; other rows take the unit price of the lot line.
QString TDM_Material::LotUnitPriceSql(const QString& use, const QString& lot)
{
    return QStringLiteral(
               "(case when %1.intOutBillEntryID = -1 then coalesce(%1.decOutPrice, 0) else %2 end)")
        .arg(use, EntryUnitPriceSql(lot));
}

// Cost is summed in a subquery per sale line, because joining the lot rows directly would repeat
// the line's amount and total. A line of 5 sold for 50, taken as 3 at 4 and 2 at 5, costs 12 + 10
// = 22 and still counts 5 and 50 once. A line without matching lot rows has a null cost, which the
// outer sum skips.
QString TDM_Material::BuildSaleOutCostSql()
{
    return QStringLiteral("select sum(z.decAmount) as decAmount, sum(z.decTotal) as decTotal, sum(z.decCost) "
                          "as decCost\n"
                          "from (\n"
                          "  select b.decAmount, b.decTotal,\n"
                          "  (\n"
                          "    select sum(r.decOutAmount * ") +
           LotUnitPriceSql(QStringLiteral("r"), QStringLiteral("y")) +
           QStringLiteral(")\n"
                          "    from Material_ProductOutEntry r\n"
                          "    left join Material_BillEntry y on r.intOutBillEntryID = y.intID\n"
                          "    where r.intBillEntryID = b.intID and (r.intOutBillEntryID > 0 or "
                          "r.intOutBillEntryID = -1)\n"
                          "  ) as decCost\n"
                          "  from Material_Bill a\n"
                          "  left join Material_BillEntry b on a.intID = b.intBillID\n"
                          "  where b.intMaterialID = :nMaterialID\n"
                          "  and a.dtmBillDate >= :dFirst and a.dtmBillDate < :dAfter\n"
                          "  and a.intBillType = 2 and a.intBackOut <> 1 and a.intIsAudit = 1\n"
                          ") z");
}

// Both days are inclusive for the caller.
QString TDM_Material::GetSaleOutCost(const QSqlDatabase& db, int materialId, const QDate& first,
                                     const QDate& last)
{
    TDAOQuery q(db, BuildSaleOutCostSql());
    q.bind(QStringLiteral("nMaterialID"), materialId);
    q.bind(QStringLiteral("dFirst"), DbTime::toText(first));
    // Moves the inclusive last day to the query's exclusive bound: for 1 to 31 March it binds 1
    // April, so a bill of 31 March at 18:00 is included.
    q.bind(QStringLiteral("dAfter"), DbTime::toText(last.addDays(1)));
    q.open();
    double amount = 0;
    Money total;
    Money cost;
    // An aggregate without grouping returns one row even when no bill matches, with null sums; the
    // amount then reads as 0.
    if (q.next()) {
        amount = q.value(0).toDouble();
        total = Money::fromVariant(q.value(1));
        cost = Money::fromVariant(q.value(2));
    }
    // The amount passes through Money only to get the same four-decimal form as the sums. Profit
    // is total less cost, 50 - 22 = 28 for the line above.
    return QStringLiteral("decAmount=%1,decTotal=%2,decCost=%3,decProfit=%4")
        .arg(Money::fromDouble(amount).toString(4), total.toString(4), cost.toString(4),
             (total - cost).toString(4));
}
